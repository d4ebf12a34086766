#include <QApplication>
#include <QIcon>

#include "form1.h"
#include "qt_french.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvendel"));
    QApplication::setDesktopFileName(QStringLiteral("orvendel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvendel.png")));
    installQtFrenchTexts(app);

    Form1 form;
    form.showMaximized();
    return QApplication::exec();
}
