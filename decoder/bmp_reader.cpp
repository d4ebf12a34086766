// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/bmp_reader.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <variant>

using namespace picture_limits;

namespace {

constexpr qint64 kFileHeaderBytes = 14;
constexpr quint32 kRgb = 0;
constexpr quint32 kRle8 = 1;
constexpr quint32 kRle4 = 2;
constexpr quint32 kBitFields = 3;
constexpr quint32 kJpeg = 4;
constexpr quint32 kPng = 5;
constexpr quint32 kAlphaBitFields = 6;

quint32 little32(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 little16(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// One channel of a pixel held in bit fields: where it is, and how to widen it to 8 bits.
struct Field {
    quint32 mask = 0;
    int shift = 0;
    quint32 most = 0; // the channel's largest value

    explicit Field(quint32 bits = 0) : mask(bits)
    {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            most = mask >> static_cast<unsigned>(shift);
        }
    }
    [[nodiscard]] int of(quint32 pixel) const
    {
        if (mask == 0) {
            return 0;
        }
        return static_cast<int>((((pixel & mask) >> static_cast<unsigned>(shift)) * 255U + most / 2) / most);
    }
};

struct Layout {
    qint64 headerBytes = 0; // of the information header
    bool os2 = false;       // an OS/2 header: 12 bytes, or 16 to 64 but the Windows sizes
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    quint32 compression = kRgb;
    qint64 pixelOffset = 0;
    qint64 paletteAt = 0;
    qint64 paletteEntries = 0;
    int paletteEntryBytes = 4;
    std::array<quint32, 4> masks{}; // red, green, blue, alpha
};

// The header sizes the format has had: OS/2 1.x (12), OS/2 2.x (16 to 64),
// Windows 3 (40), its versions with bit fields inside (52, 56), 4 (108) and 5 (124).
bool knownHeader(qint64 size)
{
    return size == 12 || (size >= 16 && size <= 64 && size % 4 == 0) || size == 108 || size == 124;
}

bool windowsHeader(qint64 size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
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
    if (!knownHeader(layout.headerBytes)) {
        return Refusal{Reason::BmpHeader, {QString::number(layout.headerBytes)}};
    }
    if (kFileHeaderBytes + layout.headerBytes > size) {
        return Refusal{Reason::Truncated, {}};
    }
    layout.os2 = !windowsHeader(layout.headerBytes);
    qint64 height = 0;
    if (layout.headerBytes == 12) { // 16-bit sizes, unsigned; 3-byte palette entries
        layout.width = little16(bytes, 18);
        height = little16(bytes, 20);
        layout.bitsPerPixel = little16(bytes, 24);
        layout.paletteEntryBytes = 3;
    } else {
        layout.width = static_cast<qint32>(little32(bytes, 18));
        // OS/2 2.x sizes are unsigned, and its pictures are bottom-up.
        height = layout.os2 ? static_cast<qint64>(little32(bytes, 22)) : static_cast<qint32>(little32(bytes, 22));
        layout.bitsPerPixel = little16(bytes, 28);
        layout.compression = layout.headerBytes >= 20 ? little32(bytes, 30) : kRgb;
        layout.paletteEntries = layout.headerBytes >= 36 ? little32(bytes, 46) : 0;
    }
    if (layout.os2 && layout.headerBytes > 12 && layout.compression > kRle4) {
        // OS/2's methods 3 and 4 are Huffman 1D and RLE24.
        return Refusal{Reason::BmpCompression, {QString::number(layout.compression)}};
    }
    if (layout.compression == kJpeg || layout.compression == kPng) {
        return Refusal{Reason::BmpCompressedAs,
                       {layout.compression == kJpeg ? QStringLiteral("JPEG") : QStringLiteral("PNG")}};
    }
    if (layout.compression > kAlphaBitFields) {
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
    const bool fields = layout.compression == kBitFields || layout.compression == kAlphaBitFields;
    if ((layout.compression == kRle8 && bits != 8) || (layout.compression == kRle4 && bits != 4) ||
        (rle && layout.topDown) || (fields && bits != 16 && bits != 32)) {
        return Refusal{Reason::Damaged, {}};
    }
    // Bit fields: in the header from version 2 on, else right after it.
    layout.paletteAt = kFileHeaderBytes + layout.headerBytes;
    if (fields) {
        const int count = layout.compression == kAlphaBitFields ? 4 : 3;
        qint64 at = kFileHeaderBytes + 40;
        const qint64 fieldBytes = qint64{4} * count;
        if (layout.headerBytes == 40) {
            layout.paletteAt += fieldBytes;
        } else if (layout.headerBytes < 40 + fieldBytes) {
            return Refusal{Reason::Damaged, {}}; // an OS/2 header has no fields
        }
        if (layout.paletteAt > size) {
            return Refusal{Reason::Truncated, {}};
        }
        for (int i = 0; i < count; ++i, at += 4) {
            layout.masks[static_cast<std::size_t>(i)] = little32(bytes, at);
        }
    }
    if (bits <= 8) {
        const qint64 most = qint64(1) << bits;
        layout.paletteEntries = layout.paletteEntries == 0 ? most : std::min(layout.paletteEntries, most);
    } else {
        layout.paletteEntries = 0;
    }
    // The palette and the fields lie before the pixels.
    if (layout.pixelOffset < layout.paletteAt + layout.paletteEntries * layout.paletteEntryBytes) {
        return Refusal{Reason::Damaged, {}};
    }
    if (layout.pixelOffset > size) {
        return Refusal{Reason::Truncated, {}};
    }
    return layout;
}

qint64 rowBytes(const Layout& layout)
{
    return (static_cast<qint64>(layout.width) * layout.bitsPerPixel + 31) / 32 * 4;
}

// The palette as opaque colours; entries the file does not give are black.
std::array<QRgb, 256> palette(const QByteArray& bytes, const Layout& layout)
{
    std::array<QRgb, 256> colours;
    colours.fill(qRgb(0, 0, 0));
    for (qint64 i = 0; i < layout.paletteEntries; ++i) {
        const auto* entry =
            reinterpret_cast<const unsigned char*>(bytes.constData() + layout.paletteAt + i * layout.paletteEntryBytes);
        colours[static_cast<std::size_t>(i)] = qRgb(entry[2], entry[1], entry[0]);
    }
    return colours;
}

// Decodes uncompressed rows (with or without bit fields) into `image`, the
// picture's top-left part, upright.
void decodeRows(const QByteArray& bytes, const Layout& layout, QImage& image)
{
    const auto colours = palette(bytes, layout);
    const bool fields = layout.compression == kBitFields || layout.compression == kAlphaBitFields;
    std::array<Field, 4> field;
    if (fields) {
        for (std::size_t i = 0; i < 4; ++i) {
            field[i] = Field(layout.masks[i]);
        }
    } else if (layout.bitsPerPixel == 16) {
        field = {Field(0x7C00), Field(0x03E0), Field(0x001F), Field(0)};
    }
    const bool alpha = field[3].mask != 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qint64 stride = rowBytes(layout);
    const int bits = layout.bitsPerPixel;
    for (int y = 0; y < image.height(); ++y) {
        const int stored = layout.topDown ? y : layout.height - 1 - y;
        const unsigned char* row = data + layout.pixelOffset + stored * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgb colour = 0;
            if (bits <= 8) {
                const int bit = x * bits;
                const unsigned index = (row[bit / 8] >> static_cast<unsigned>(8 - bits - bit % 8)) & ((1U << bits) - 1);
                colour = colours[index];
            } else if (bits == 24) {
                const unsigned char* at = row + static_cast<std::ptrdiff_t>(x) * 3;
                colour = qRgb(at[2], at[1], at[0]);
            } else {
                const quint32 pixel = bits == 16 ? qFromLittleEndian<quint16>(row + static_cast<std::ptrdiff_t>(x) * 2)
                                                 : qFromLittleEndian<quint32>(row + static_cast<std::ptrdiff_t>(x) * 4);
                if (bits == 32 && !fields) {
                    colour = qRgb(static_cast<int>((pixel >> 16U) & 0xFFU), static_cast<int>((pixel >> 8U) & 0xFFU),
                                  static_cast<int>(pixel & 0xFFU));
                } else {
                    colour = qRgba(field[0].of(pixel), field[1].of(pixel), field[2].of(pixel),
                                   alpha ? field[3].of(pixel) : 255);
                }
            }
            out[x] = colour;
        }
    }
}

// Decodes RLE8 or RLE4 data into `image`, the picture's top-left part,
// upright. Pixels the data skips or leaves (a move, a line or the picture
// ended early) are the palette's first colour, as the format has them.
std::optional<Refusal> decodeRunLength(const QByteArray& bytes, const Layout& layout, QImage& image)
{
    const auto colours = palette(bytes, layout);
    image.fill(colours[0]);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qint64 end = bytes.size();
    const bool four = layout.compression == kRle4;
    qint64 pos = layout.pixelOffset;
    qint64 x = 0;
    qint64 y = 0; // from the bottom row
    // Writes count pixels from x on row y; index(i) gives the i-th.
    const auto put = [&](qint64 count, auto index) {
        const qint64 row = layout.height - 1 - y;
        if (row >= 0 && row < image.height()) {
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(row)));
            for (qint64 i = 0; i < count && x + i < image.width(); ++i) {
                out[x + i] = colours[index(i)];
            }
        }
        x += count;
    };
    while (y < layout.height) {
        if (end - pos < 2) {
            return Refusal{Reason::Truncated, {}};
        }
        const unsigned char count = data[pos];
        const unsigned char value = data[pos + 1];
        pos += 2;
        if (count > 0) { // a run of one value (two alternating ones in RLE4)
            put(count, [&](qint64 i) {
                return four ? static_cast<unsigned>((i % 2 == 0) ? value >> 4U : value & 0x0FU) : value;
            });
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of picture: what is left is as the format leaves it
            y = layout.height;
            break;
        case 2: // a move right and up, over pixels the file leaves as they are
            if (end - pos < 2) {
                return Refusal{Reason::Truncated, {}};
            }
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            break;
        default: { // value pixels as they are, padded to a 16-bit boundary
            const qint64 stored = four ? (value + 1) / 2 : value;
            const qint64 padded = (stored + 1) / 2 * 2;
            if (end - pos < padded) {
                return Refusal{Reason::Truncated, {}};
            }
            const unsigned char* at = data + pos;
            put(value, [&](qint64 i) {
                return four ? static_cast<unsigned>((i % 2 == 0) ? at[i / 2] >> 4U : at[i / 2] & 0x0FU) : at[i];
            });
            pos += padded;
            break;
        }
        }
    }
    return std::nullopt;
}

} // namespace

PictureRead readBmp(const QByteArray& bytes, QSize visible, PictureFit fit)
{
    std::variant<Layout, Refusal> read = readLayout(bytes);
    if (auto* refusal = std::get_if<Refusal>(&read)) {
        return refusedRead(std::move(*refusal));
    }
    const Layout& layout = std::get<Layout>(read);
    if (std::optional<Refusal> refusal = sizeRefusal(layout.width, layout.height)) {
        return refusedRead(std::move(*refusal));
    }
    const QSize size(layout.width, layout.height);
    const QSize seen = size.boundedTo(visible);
    // The pixels are made as 32-bit ones, every one of the part seen.
    if (std::optional<Refusal> refusal =
            workRefusal(static_cast<qint64>(seen.width()) * seen.height() * 4 + fitWork(size, fit), size)) {
        return refusedRead(std::move(*refusal));
    }
    const bool rle = layout.compression == kRle8 || layout.compression == kRle4;
    if (!rle && layout.pixelOffset + rowBytes(layout) * layout.height > bytes.size()) {
        return refusedRead(Reason::Truncated);
    }
    const bool alpha =
        layout.compression == kAlphaBitFields || (layout.compression == kBitFields && layout.masks[3] != 0);
    QImage image(seen, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        return refusedRead(memoryRefusal(static_cast<qint64>(seen.width()) * seen.height() * 4));
    }
    if (rle) {
        if (std::optional<Refusal> refusal = decodeRunLength(bytes, layout, image)) {
            return refusedRead(std::move(*refusal));
        }
    } else {
        decodeRows(bytes, layout, image);
    }
    return {std::move(image), size, std::nullopt};
}
