#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "form1.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvendel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvendel"));
    QApplication::setDesktopFileName(QStringLiteral("orvendel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvendel.png")));

    // Qt's own texts (the text box's context menu) in French.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }

    Form1 form;
    form.showMaximized();
    return QApplication::exec();
}
