#include "picture.h"

#include <QFileInfo>
#include <QImageReader>

PictureRead readPicture(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return {{}, QStringLiteral("le fichier est introuvable")};
    }
    if (info.isDir()) {
        return {{}, QStringLiteral("c'est un dossier, pas une image")};
    }
    QImageReader reader(path);
    if (!reader.canRead()) {
        if (reader.error() == QImageReader::DeviceError) {
            return {{}, QStringLiteral("le fichier ne peut pas être lu")};
        }
        return {{}, QStringLiteral("le fichier n'est pas une image reconnue")};
    }
    const QSize size = reader.size();
    if (!size.isValid()) {
        return {{}, QStringLiteral("la taille de l'image est illisible")};
    }
    if (static_cast<qint64>(size.width()) * size.height() > kMaxPicturePixels) {
        return {
            {},
            QStringLiteral("l'image est beaucoup trop grande (%1 × %2 pixels)").arg(size.width()).arg(size.height())};
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {{}, QStringLiteral("l'image est endommagée et ne peut pas être décodée")};
    }
    return {std::move(image), {}};
}
