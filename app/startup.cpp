#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include "app/qt_french.h"
#include "oracle/deck.h"

void prepareApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("orvendel"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvendel.Orvendel"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icon-64.png"), QSize(64, 64));
    icon.addFile(QStringLiteral(":/icon-128.png"), QSize(128, 128));
    QApplication::setWindowIcon(icon);
    installQtFrenchTexts(app);
}

namespace {

bool holdsACardPicture(const QDir& folder)
{
    for (int k = 1; k <= oracle::kCardCount; ++k) {
        for (int scale : {1, 2}) {
            const QFileInfo picture(folder, QString::fromStdString(oracle::pictureFileName(k, scale)));
            if (picture.exists() || picture.isSymLink()) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool useInstalledDeckIfNeeded(const QString& installedDeck)
{
    if (holdsACardPicture(QDir::current()) || !QFileInfo(installedDeck).isDir()) {
        return false;
    }
    return QDir::setCurrent(installedDeck);
}
