#include "app/startup.h"

#include <QApplication>
#include <QIcon>

#include "app/qt_french.h"

void prepareApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("orvendel"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvendel.Orvendel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvendel-64.png")));
    installQtFrenchTexts(app);
}
