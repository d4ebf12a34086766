// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/bmp_reader.h"

#include "protocol/formats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <variant>

using namespace picture_limits;

namespace {

constexpr std::int64_t kFileHeaderBytes = 14;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kJpeg = 4;
constexpr std::uint32_t kPng = 5;
constexpr std::uint32_t kAlphaBitFields = 6;

std::uint32_t little32(ByteView bytes, std::int64_t at)
{
    return littleEndian32(bytes.data() + at);
}

std::uint16_t little16(ByteView bytes, std::int64_t at)
{
    return littleEndian16(bytes.data() + at);
}

// One channel of a pixel held in bit fields: where it is, and how to widen it to 8 bits.
struct Field {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t most = 0; // the channel's largest value

    explicit Field(std::uint32_t bits = 0) : mask(bits)
    {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            most = mask >> static_cast<unsigned>(shift);
        }
    }
    [[nodiscard]] int of(std::uint32_t pixel) const
    {
        if (mask == 0) {
            return 0;
        }
        return static_cast<int>((((pixel & mask) >> static_cast<unsigned>(shift)) * 255U + most / 2) / most);
    }
};

struct Layout {
    std::int64_t headerBytes = 0; // of the information header
    bool os2 = false;             // an OS/2 header: 12 bytes, or 16 to 64 but the Windows sizes
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::int64_t pixelOffset = 0;
    std::int64_t paletteAt = 0;
    std::int64_t paletteEntries = 0;
    int paletteEntryBytes = 4;
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha
};

// The header sizes the format has had: OS/2 1.x (12), OS/2 2.x (16 to 64),
// Windows 3 (40), its versions with bit fields inside (52, 56), 4 (108) and 5 (124).
bool knownHeader(std::int64_t size)
{
    return size == 12 || (size >= 16 && size <= 64 && size % 4 == 0) || size == 108 || size == 124;
}

bool windowsHeader(std::int64_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// The headers, or why the file is refused from them.
std::variant<Layout, DecodeRefusal> readLayout(ByteView bytes)
{
    const std::int64_t size = bytes.size();
    if (size < kFileHeaderBytes + 4) {
        return DecodeRefusal{Reason::Truncated, {}};
    }
    Layout layout;
    layout.pixelOffset = little32(bytes, 10);
    layout.headerBytes = little32(bytes, 14);
    if (layout.headerBytes < 12 || layout.headerBytes > 1024) {
        return DecodeRefusal{Reason::Damaged, {}};
    }
    if (!knownHeader(layout.headerBytes)) {
        return DecodeRefusal{Reason::BmpHeader, {layout.headerBytes}};
    }
    if (kFileHeaderBytes + layout.headerBytes > size) {
        return DecodeRefusal{Reason::Truncated, {}};
    }
    layout.os2 = !windowsHeader(layout.headerBytes);
    std::int64_t height = 0;
    if (layout.headerBytes == 12) { // 16-bit sizes, unsigned; 3-byte palette entries
        layout.width = little16(bytes, 18);
        height = little16(bytes, 20);
        layout.bitsPerPixel = little16(bytes, 24);
        layout.paletteEntryBytes = 3;
    } else {
        layout.width = static_cast<std::int32_t>(little32(bytes, 18));
        // OS/2 2.x sizes are unsigned, and its pictures are bottom-up.
        height = layout.os2 ? static_cast<std::int64_t>(little32(bytes, 22))
                            : static_cast<std::int32_t>(little32(bytes, 22));
        layout.bitsPerPixel = little16(bytes, 28);
        layout.compression = layout.headerBytes >= 20 ? little32(bytes, 30) : kRgb;
        layout.paletteEntries = layout.headerBytes >= 36 ? little32(bytes, 46) : 0;
    }
    if (layout.os2 && layout.headerBytes > 12 && layout.compression > kRle4) {
        // OS/2's methods 3 and 4 are Huffman 1D and RLE24.
        return DecodeRefusal{Reason::BmpCompression, {layout.compression}};
    }
    if (layout.compression == kJpeg || layout.compression == kPng) {
        return DecodeRefusal{
            Reason::BmpCompressedAs,
            {static_cast<std::int64_t>(layout.compression == kJpeg ? NamedFormat::Jpeg : NamedFormat::Png)}};
    }
    if (layout.compression > kAlphaBitFields) {
        return DecodeRefusal{Reason::BmpCompression, {layout.compression}};
    }
    layout.topDown = height < 0;
    height = std::abs(height);
    if (layout.width <= 0 || height == 0 || height > INT_MAX) {
        return DecodeRefusal{Reason::SizeUnreadable, {}};
    }
    layout.height = static_cast<int>(height);
    const int bits = layout.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return DecodeRefusal{Reason::Damaged, {}};
    }
    const bool rle = layout.compression == kRle8 || layout.compression == kRle4;
    const bool fields = layout.compression == kBitFields || layout.compression == kAlphaBitFields;
    if ((layout.compression == kRle8 && bits != 8) || (layout.compression == kRle4 && bits != 4) ||
        (rle && layout.topDown) || (fields && bits != 16 && bits != 32)) {
        return DecodeRefusal{Reason::Damaged, {}};
    }
    // Bit fields: in the header from version 2 on, else right after it.
    layout.paletteAt = kFileHeaderBytes + layout.headerBytes;
    if (fields) {
        const int count = layout.compression == kAlphaBitFields ? 4 : 3;
        std::int64_t at = kFileHeaderBytes + 40;
        const std::int64_t fieldBytes = std::int64_t{4} * count;
        if (layout.headerBytes == 40) {
            layout.paletteAt += fieldBytes;
        } else if (layout.headerBytes < 40 + fieldBytes) {
            return DecodeRefusal{Reason::Damaged, {}}; // an OS/2 header has no fields
        }
        if (layout.paletteAt > size) {
            return DecodeRefusal{Reason::Truncated, {}};
        }
        for (int i = 0; i < count; ++i, at += 4) {
            layout.masks[static_cast<std::size_t>(i)] = little32(bytes, at);
        }
    }
    if (bits <= 8) {
        const std::int64_t most = std::int64_t(1) << bits;
        layout.paletteEntries = layout.paletteEntries == 0 ? most : std::min(layout.paletteEntries, most);
    } else {
        layout.paletteEntries = 0;
    }
    // The palette and the fields lie before the pixels.
    if (layout.pixelOffset < layout.paletteAt + layout.paletteEntries * layout.paletteEntryBytes) {
        return DecodeRefusal{Reason::Damaged, {}};
    }
    if (layout.pixelOffset > size) {
        return DecodeRefusal{Reason::Truncated, {}};
    }
    return layout;
}

std::int64_t rowBytes(const Layout& layout)
{
    return (static_cast<std::int64_t>(layout.width) * layout.bitsPerPixel + 31) / 32 * 4;
}

// The palette as opaque colours; entries the file does not give are black.
std::array<std::uint32_t, 256> palette(ByteView bytes, const Layout& layout)
{
    std::array<std::uint32_t, 256> colours;
    colours.fill(rgb(0, 0, 0));
    for (std::int64_t i = 0; i < layout.paletteEntries; ++i) {
        const auto* entry =
            reinterpret_cast<const unsigned char*>(bytes.data() + layout.paletteAt + i * layout.paletteEntryBytes);
        colours[static_cast<std::size_t>(i)] = rgb(entry[2], entry[1], entry[0]);
    }
    return colours;
}

// Decodes uncompressed rows (with or without bit fields) into `image`, the
// picture's top-left part, upright.
void decodeRows(ByteView bytes, const Layout& layout, Image& image)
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
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::int64_t stride = rowBytes(layout);
    const int bits = layout.bitsPerPixel;
    for (int y = 0; y < image.size.height; ++y) {
        const int stored = layout.topDown ? y : layout.height - 1 - y;
        const unsigned char* row = data + layout.pixelOffset + stored * stride;
        auto* out = image.row(y);
        for (int x = 0; x < image.size.width; ++x) {
            std::uint32_t colour = 0;
            if (bits <= 8) {
                const int bit = x * bits;
                const unsigned index = (row[bit / 8] >> static_cast<unsigned>(8 - bits - bit % 8)) & ((1U << bits) - 1);
                colour = colours[index];
            } else if (bits == 24) {
                const unsigned char* at = row + static_cast<std::ptrdiff_t>(x) * 3;
                colour = rgb(at[2], at[1], at[0]);
            } else {
                const auto* at = reinterpret_cast<const char*>(row);
                const std::uint32_t pixel = bits == 16 ? littleEndian16(at + static_cast<std::ptrdiff_t>(x) * 2)
                                                       : littleEndian32(at + static_cast<std::ptrdiff_t>(x) * 4);
                if (bits == 32 && !fields) {
                    colour = rgb(static_cast<int>((pixel >> 16U) & 0xFFU), static_cast<int>((pixel >> 8U) & 0xFFU),
                                 static_cast<int>(pixel & 0xFFU));
                } else {
                    colour = rgba(field[0].of(pixel), field[1].of(pixel), field[2].of(pixel),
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
std::optional<DecodeRefusal> decodeRunLength(ByteView bytes, const Layout& layout, Image& image)
{
    const auto colours = palette(bytes, layout);
    std::fill(image.pixels.begin(), image.pixels.end(), colours[0]);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::int64_t end = bytes.size();
    const bool four = layout.compression == kRle4;
    std::int64_t pos = layout.pixelOffset;
    std::int64_t x = 0;
    std::int64_t y = 0; // from the bottom row
    // Writes count pixels from x on row y; index(i) gives the i-th.
    const auto put = [&](std::int64_t count, auto index) {
        const std::int64_t row = layout.height - 1 - y;
        if (row >= 0 && row < image.size.height) {
            auto* out = image.row(static_cast<int>(row));
            for (std::int64_t i = 0; i < count && x + i < image.size.width; ++i) {
                out[x + i] = colours[index(i)];
            }
        }
        x += count;
    };
    while (y < layout.height) {
        if (end - pos < 2) {
            return DecodeRefusal{Reason::Truncated, {}};
        }
        const unsigned char count = data[pos];
        const unsigned char value = data[pos + 1];
        pos += 2;
        if (count > 0) { // a run of one value (two alternating ones in RLE4)
            put(count, [&](std::int64_t i) {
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
                return DecodeRefusal{Reason::Truncated, {}};
            }
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            break;
        default: { // value pixels as they are, padded to a 16-bit boundary
            const std::int64_t stored = four ? (value + 1) / 2 : value;
            const std::int64_t padded = (stored + 1) / 2 * 2;
            if (end - pos < padded) {
                return DecodeRefusal{Reason::Truncated, {}};
            }
            const unsigned char* at = data + pos;
            put(value, [&](std::int64_t i) {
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

Decoded readBmp(ByteView bytes, PictureFit fit)
{
    std::variant<Layout, DecodeRefusal> read = readLayout(bytes);
    if (auto* refusal = std::get_if<DecodeRefusal>(&read)) {
        return refusedDecode(std::move(*refusal));
    }
    const Layout& layout = std::get<Layout>(read);
    if (std::optional<DecodeRefusal> refusal = sizeRefusal(layout.width, layout.height)) {
        return refusedDecode(std::move(*refusal));
    }
    const Size size{layout.width, layout.height};
    // The pixels are made as 32-bit ones, every one.
    if (std::optional<DecodeRefusal> refusal =
            workRefusal(size.area() * kBmpPixelWork + heldWork(size) + fitWork(size, fit), size)) {
        return refusedDecode(std::move(*refusal));
    }
    const bool rle = layout.compression == kRle8 || layout.compression == kRle4;
    if (!rle && layout.pixelOffset + rowBytes(layout) * layout.height > bytes.size()) {
        return refusedDecode(Reason::Truncated);
    }
    const bool alpha =
        layout.compression == kAlphaBitFields || (layout.compression == kBitFields && layout.masks[3] != 0);
    Decoded decoded;
    decoded.size = size;
    if (!decoded.image.allocate(size, alpha)) {
        return refusedDecode(memoryRefusal(size.area() * 4));
    }
    if (rle) {
        if (std::optional<DecodeRefusal> refusal = decodeRunLength(bytes, layout, decoded.image)) {
            return refusedDecode(std::move(*refusal));
        }
    } else {
        decodeRows(bytes, layout, decoded.image);
    }
    return decoded;
}
