/*
 * Wraps a resource's raw pixel bytes in an image that reads them in place, without copying.
 */
#include "window/compiled_picture.h"

#include <QResource>

QImage compiledPicture(const QString& resource, QSize size, QImage::Format format)
{
    const QResource raw(resource);
    const qsizetype bytesPerLine = static_cast<qsizetype>(size.width()) * 4;
    // Four bytes per pixel: 150 x 250 needs exactly 150000 uncompressed bytes.
    if (!raw.isValid() || raw.compressionAlgorithm() != QResource::NoCompression ||
        raw.size() != bytesPerLine * size.height()) {
        return {};
    }
    return {raw.data(), size.width(), size.height(), bytesPerLine, format};
}
