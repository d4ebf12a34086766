/*
 * Turns an uncompressed compiled resource into a QImage that points at the program's own data,
 * once the header's magic, its sides and a byte count of exactly width × height × 4 after the
 * header have been checked.
 */
#include "pictures/compiled_picture.h"

#include <QResource>

#include <cstring>

QImage compiledPicture(const QString& resource)
{
    const QResource raw(resource);
    CompiledPictureHeader header;
    if (!raw.isValid() || raw.compressionAlgorithm() != QResource::NoCompression ||
        raw.size() < static_cast<qint64>(sizeof header)) {
        return {};
    }
    std::memcpy(&header, raw.data(), sizeof header);
    const qint64 bytesPerLine = static_cast<qint64>(header.width) * 4;
    // Sides of at most 0x8000 keep bytesPerLine × height well within qint64 and let the int casts
    // below hold them.
    if (header.magic != CompiledPictureHeader::kMagic || header.width > 0x8000 || header.height > 0x8000 ||
        raw.size() != static_cast<qint64>(sizeof header) + bytesPerLine * header.height) {
        return {};
    }
    return {raw.data() + sizeof header, static_cast<int>(header.width), static_cast<int>(header.height),
            static_cast<qsizetype>(bytesPerLine), static_cast<QImage::Format>(header.format)};
}
