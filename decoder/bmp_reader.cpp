// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/bmp_reader.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <climits>
#include <cstdlib>
#include <variant>

using namespace picture_limits;

namespace {

constexpr qint64 kFileHeaderBytes = 14;
constexpr quint32 kRgb = 0;
constexpr quint32 kRle8 = 1;
constexpr quint32 kRle4 = 2;
constexpr quint32 kJpeg = 4;
constexpr quint32 kPng = 5;
constexpr quint32 kBitFields = 3; // the last method Qt's decoder reads

quint32 little32(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 little16(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

struct Layout {
    qint64 headerBytes = 0; // of the information header
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    quint32 compression = kRgb;
    qint64 pixelOffset = 0;
    qint64 paletteEntries = 0;
    int paletteEntryBytes = 4;
};

PictureRead refused(Reason reason, QStringList figures = {})
{
    return {{}, {}, Refusal{reason, std::move(figures)}};
}

// The headers, or why the file is refused from them.
std::variant<Layout, Refusal> readLayout(const QByteArray& bytes)
{
    const qint64 size = bytes.size();
    if (size < kFileHeaderBytes + 4) {
        return Refusal{Reason::Truncated, {}};
    }
    Layout layout;
    layout.pixelOffset = little32(bytes, 10);
    layout.headerBytes = little32(bytes, 14);
    if (layout.headerBytes < 12 || layout.headerBytes > 1024) {
        return Refusal{Reason::Damaged, {}};
    }
    if (kFileHeaderBytes + layout.headerBytes > size) {
        return Refusal{Reason::Truncated, {}};
    }
    qint64 height = 0;
    if (layout.headerBytes == 12) { // the first version's header: 16-bit sizes, 3-byte palette entries
        layout.width = little16(bytes, 18);
        height = little16(bytes, 20);
        layout.bitsPerPixel = little16(bytes, 24);
        layout.paletteEntryBytes = 3;
    } else {
        if (layout.headerBytes < 16) {
            return Refusal{Reason::Damaged, {}};
        }
        layout.width = static_cast<qint32>(little32(bytes, 18));
        height = static_cast<qint32>(little32(bytes, 22));
        layout.bitsPerPixel = little16(bytes, 28);
        layout.compression = layout.headerBytes >= 20 ? little32(bytes, 30) : kRgb;
        layout.paletteEntries = layout.headerBytes >= 36 ? little32(bytes, 46) : 0;
    }
    if (layout.compression == kJpeg || layout.compression == kPng) {
        return Refusal{Reason::BmpCompressedAs,
                       {layout.compression == kJpeg ? QStringLiteral("JPEG") : QStringLiteral("PNG")}};
    }
    if (layout.compression > kBitFields) {
        return Refusal{Reason::BmpCompression, {QString::number(layout.compression)}};
    }
    layout.topDown = height < 0;
    height = std::abs(height);
    if (layout.width <= 0 || height == 0 || height > INT_MAX) {
        return Refusal{Reason::SizeUnreadable, {}};
    }
    layout.height = static_cast<int>(height);
    const int bits = layout.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return Refusal{Reason::Damaged, {}};
    }
    const bool rle = layout.compression == kRle8 || layout.compression == kRle4;
    if ((layout.compression == kRle8 && bits != 8) || (layout.compression == kRle4 && bits != 4) ||
        (rle && layout.topDown)) {
        return Refusal{Reason::Damaged, {}};
    }
    if (layout.pixelOffset < kFileHeaderBytes + layout.headerBytes) {
        return Refusal{Reason::Damaged, {}};
    }
    if (layout.pixelOffset > size) {
        return Refusal{Reason::Truncated, {}};
    }
    if (bits <= 8) {
        const qint64 most = qint64(1) << bits;
        layout.paletteEntries = layout.paletteEntries == 0 ? most : std::min(layout.paletteEntries, most);
    } else {
        layout.paletteEntries = 0;
    }
    return layout;
}

qint64 rowBytes(const Layout& layout)
{
    return (static_cast<qint64>(layout.width) * layout.bitsPerPixel + 31) / 32 * 4;
}

// Decodes RLE8 or RLE4 data into an 8-bit picture, upright.
PictureRead decodeRunLength(const QByteArray& bytes, const Layout& layout)
{
    const qint64 paletteAt = kFileHeaderBytes + layout.headerBytes;
    if (paletteAt + layout.paletteEntries * layout.paletteEntryBytes > bytes.size()) {
        return refused(Reason::Truncated);
    }
    QList<QRgb> colours(256, qRgb(0, 0, 0));
    for (qint64 i = 0; i < layout.paletteEntries; ++i) {
        const auto* entry =
            reinterpret_cast<const unsigned char*>(bytes.constData() + paletteAt + i * layout.paletteEntryBytes);
        colours[static_cast<qsizetype>(i)] = qRgb(entry[2], entry[1], entry[0]);
    }
    QImage image(layout.width, layout.height, QImage::Format_Indexed8);
    if (image.isNull()) {
        return {{}, {}, memoryRefusal(static_cast<qint64>(layout.width) * layout.height)};
    }
    image.setColorTable(colours);
    image.fill(0);

    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qint64 end = bytes.size();
    const bool four = layout.compression == kRle4;
    qint64 pos = layout.pixelOffset;
    qint64 x = 0;
    qint64 y = 0; // from the bottom row
    // Writes count pixels from x on row y; pixel(i) gives the i-th.
    const auto put = [&](qint64 count, auto pixel) {
        if (y < layout.height) {
            uchar* row = image.scanLine(static_cast<int>(layout.height - 1 - y));
            for (qint64 i = 0; i < count && x + i < layout.width; ++i) {
                row[x + i] = pixel(i);
            }
        }
        x += count;
    };
    while (y < layout.height) {
        if (end - pos < 2) {
            return refused(Reason::Truncated);
        }
        const unsigned char count = data[pos];
        const unsigned char value = data[pos + 1];
        pos += 2;
        if (count > 0) { // a run of one value (two alternating ones in RLE4)
            put(count, [&](qint64 i) {
                return four ? static_cast<uchar>((i % 2 == 0) ? value >> 4U : value & 0x0FU) : value;
            });
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of picture
            if (y < layout.height - 1) {
                return refused(Reason::Truncated);
            }
            y = layout.height;
            break;
        case 2: // a move right and up, over pixels the file leaves as they are
            if (end - pos < 2) {
                return refused(Reason::Truncated);
            }
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            break;
        default: { // value pixels as they are, padded to a 16-bit boundary
            const qint64 stored = four ? (value + 1) / 2 : value;
            const qint64 padded = (stored + 1) / 2 * 2;
            if (end - pos < padded) {
                return refused(Reason::Truncated);
            }
            const unsigned char* at = data + pos;
            put(value, [&](qint64 i) {
                return four ? static_cast<uchar>((i % 2 == 0) ? at[i / 2] >> 4U : at[i / 2] & 0x0FU) : at[i];
            });
            pos += padded;
            break;
        }
        }
    }
    return {std::move(image), QSize(layout.width, layout.height), std::nullopt};
}

} // namespace

PictureRead readBmp(const QByteArray& bytes, QSize visible)
{
    std::variant<Layout, Refusal> read = readLayout(bytes);
    if (auto* refusal = std::get_if<Refusal>(&read)) {
        return {{}, {}, std::move(*refusal)};
    }
    const Layout& layout = std::get<Layout>(read);
    if (std::optional<Refusal> refusal = sizeRefusal(layout.width, layout.height)) {
        return {{}, {}, std::move(refusal)};
    }
    // Qt makes 8-bit pictures of palettes, 32-bit ones of the others.
    const qint64 pixelBytes = layout.bitsPerPixel <= 8 ? 1 : 4;
    if (std::optional<Refusal> refusal = workRefusal(static_cast<qint64>(layout.width) * layout.height * pixelBytes,
                                                     QSize(layout.width, layout.height))) {
        return {{}, {}, std::move(refusal)};
    }
    const QSize size(layout.width, layout.height);
    const QSize seen = size.boundedTo(visible);
    PictureRead picture;
    if (layout.compression == kRle8 || layout.compression == kRle4) {
        picture = decodeRunLength(bytes, layout);
    } else {
        // Uncompressed, with or without bit fields: every row in the file.
        if (layout.pixelOffset + rowBytes(layout) * layout.height > bytes.size()) {
            return refused(Reason::Truncated);
        }
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        reader.setAutoDetectImageFormat(false);
        picture.image = reader.read();
        picture.size = size;
        if (picture.image.isNull()) {
            return refused(Reason::Damaged);
        }
    }
    if (picture.image.isNull()) {
        return picture;
    }
    if (picture.image.size() != seen) {
        picture.image = picture.image.copy(QRect(QPoint(0, 0), seen));
    }
    return picture;
}
