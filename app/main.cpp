#include <QApplication>

#include "app/startup.h"
#include "window/form1.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    prepareApplication(app);
    useInstalledDeckIfNeeded(QStringLiteral(ORVENDEL_INSTALLED_DECK));
    Form1 form;
    form.showMaximized();
    return QApplication::exec();
}
