#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QScreen>

#include "app/qt_french.h"
#include "oracle/deck.h"
#include "window/compiled_picture.h"

void prepareApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("orvendel"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvendel.Orvendel"));
    // The icon's pixels are compiled in: no image decoder is loaded at start.
    QIcon icon(QPixmap::fromImage(
        compiledPicture(QStringLiteral(":/icon-64.argb32"), QSize(64, 64), QImage::Format_ARGB32_Premultiplied)));
    if (QGuiApplication::primaryScreen() != nullptr && QGuiApplication::primaryScreen()->devicePixelRatio() > 1) {
        icon.addPixmap(QPixmap::fromImage(compiledPicture(QStringLiteral(":/icon-128.argb32"), QSize(128, 128),
                                                          QImage::Format_ARGB32_Premultiplied)));
    }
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
