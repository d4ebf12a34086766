// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/png_reader.h"

#include <QtEndian>

#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>
#include <zlib.h>

using namespace picture_limits;

namespace {

constexpr qsizetype kSignatureBytes = 8;
constexpr qsizetype kChunkFrame = 12; // length, type, then the CRC after the data

struct Header {
    quint32 width = 0;
    quint32 height = 0;
    int depth = 0;
    int colourType = 0;
    bool interlaced = false;
};

int channels(int colourType)
{
    switch (colourType) {
    case 0: return 1; // grey
    case 2: return 3; // RGB
    case 3: return 1; // palette
    case 4: return 2; // grey and alpha
    case 6: return 4; // RGBA
    default: return 0;
    }
}

bool validDepth(int colourType, int depth)
{
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

// Bytes the image data inflates to: each row of each pass with its filter byte.
qint64 inflatedBytes(const Header& header)
{
    const qint64 bitsPerPixel = static_cast<qint64>(channels(header.colourType)) * header.depth;
    const auto rowBytes = [&](qint64 columns) { return (columns * bitsPerPixel + 7) / 8 + 1; };
    if (!header.interlaced) {
        return rowBytes(header.width) * header.height;
    }
    qint64 total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const qint64 columns = PNG_PASS_COLS(static_cast<qint64>(header.width), pass);
        const qint64 rows = PNG_PASS_ROWS(static_cast<qint64>(header.height), pass);
        if (columns > 0) {
            total += rowBytes(columns) * rows;
        }
    }
    return total;
}

// The file's chunks: what libpng is given, and how the walk ended.
struct Chunks {
    Header header;
    qint64 dataBytes = 0;      // of the IDAT chunks
    bool transparency = false; // a tRNS chunk
    QByteArray kept;           // the signature and the chunks that draw the picture
    std::optional<Reason> fault;
};

constexpr quint32 chunkType(const char (&name)[5])
{
    return (quint32(static_cast<unsigned char>(name[0])) << 24U) |
           (quint32(static_cast<unsigned char>(name[1])) << 16U) |
           (quint32(static_cast<unsigned char>(name[2])) << 8U) | quint32(static_cast<unsigned char>(name[3]));
}
constexpr quint32 kHeader = chunkType("IHDR");
constexpr quint32 kData = chunkType("IDAT");
constexpr quint32 kEnd = chunkType("IEND");

bool isKept(quint32 type)
{
    return type == kHeader || type == chunkType("PLTE") || type == chunkType("tRNS") || type == kData || type == kEnd;
}

Chunks walkChunks(QByteArrayView bytes)
{
    Chunks chunks;
    chunks.kept.reserve(bytes.size());
    chunks.kept.append(bytes.first(kSignatureBytes));
    qsizetype pos = kSignatureBytes;
    bool first = true;
    for (;;) {
        if (bytes.size() - pos < kChunkFrame) {
            chunks.fault = Reason::Truncated;
            return chunks;
        }
        const auto length = qFromBigEndian<quint32>(bytes.data() + pos);
        const auto type = qFromBigEndian<quint32>(bytes.data() + pos + 4);
        if (length > 0x7FFFFFFFU) {
            chunks.fault = Reason::Damaged;
            return chunks;
        }
        if (bytes.size() - pos - kChunkFrame < static_cast<qsizetype>(length)) {
            chunks.fault = Reason::Truncated;
            return chunks;
        }
        if (first != (type == kHeader)) {
            chunks.fault = Reason::Damaged; // IHDR first, and once
            return chunks;
        }
        if (first) {
            if (length != 13) {
                chunks.fault = Reason::Damaged;
                return chunks;
            }
            const char* data = bytes.data() + pos + 8;
            chunks.header.width = qFromBigEndian<quint32>(data);
            chunks.header.height = qFromBigEndian<quint32>(data + 4);
            chunks.header.depth = static_cast<unsigned char>(data[8]);
            chunks.header.colourType = static_cast<unsigned char>(data[9]);
            chunks.header.interlaced = data[12] != 0;
            first = false;
        }
        if (type == kData) {
            chunks.dataBytes += length;
            // Deflate stores data it cannot shrink with a few bytes of its own
            // a block, and a poor encoder's fixed codes take at most 9 bits a
            // byte: compressed data beyond that is not the rows' (empty blocks,
            // say), and is neither kept nor inflated.
            const qint64 inflated = inflatedBytes(chunks.header);
            if (chunks.dataBytes > inflated + inflated / 8 + 1024) {
                chunks.fault = Reason::Damaged;
                return chunks;
            }
        }
        if (type == chunkType("tRNS")) {
            chunks.transparency = true;
        }
        if (isKept(type)) {
            chunks.kept.append(bytes.sliced(pos, kChunkFrame + length));
        }
        pos += kChunkFrame + length;
        if (type == kEnd) {
            return chunks;
        }
    }
}

// Inflates the IDAT chunks of the kept bytes to know their exact size without
// keeping it: the stream must end where the last row does.
std::optional<Reason> checkImageData(const QByteArray& kept, qint64 expected)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return Reason::Damaged;
    }
    std::array<unsigned char, std::size_t{32} * 1024> out{};
    qint64 produced = 0;
    bool ended = false;
    std::optional<Reason> fault;
    for (qsizetype pos = kSignatureBytes; pos + kChunkFrame <= kept.size() && !ended && !fault;) {
        const auto length = qFromBigEndian<quint32>(kept.constData() + pos);
        if (qFromBigEndian<quint32>(kept.constData() + pos + 4) == kData) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(kept.constData() + pos + 8));
            stream.avail_in = length;
            while (stream.avail_in > 0) {
                stream.next_out = out.data();
                stream.avail_out = out.size();
                const int result = inflate(&stream, Z_NO_FLUSH);
                produced += static_cast<qint64>(out.size() - stream.avail_out);
                if (produced > expected) {
                    fault = Reason::Damaged; // the data goes on after the last row
                    break;
                }
                if (result == Z_STREAM_END) {
                    ended = true;
                    break;
                }
                if (result != Z_OK) {
                    fault = result == Z_BUF_ERROR ? std::nullopt : std::optional(Reason::Damaged);
                    break;
                }
            }
        }
        pos += kChunkFrame + length;
    }
    inflateEnd(&stream);
    if (!fault && (!ended || produced < expected)) {
        fault = Reason::Truncated; // the data ends before the last row
    }
    return fault;
}

struct Source {
    const char* data;
    std::size_t size;
    std::size_t pos = 0;
};

void readData(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->size - source->pos) {
        png_error(png, "past the end");
    }
    std::memcpy(out, source->data + source->pos, length);
    source->pos += length;
}

[[noreturn]] void onError(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

void onWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// The colours of a palette picture's indices, or of a grey picture's levels,
// with the transparency a tRNS chunk gives; indices past the palette are black.
std::array<QRgb, 256> colourTable(png_structp png, png_infop info, int colourType, int depth)
{
    std::array<QRgb, 256> table;
    table.fill(qRgb(0, 0, 0));
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    png_color_16p transparentGrey = nullptr;
    png_get_tRNS(png, info, &alpha, &alphaCount, &transparentGrey);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &palette, &count);
        for (int i = 0; i < count && i < 256; ++i) {
            const int a = i < alphaCount && alpha != nullptr ? alpha[i] : 255;
            table[static_cast<std::size_t>(i)] = qRgba(palette[i].red, palette[i].green, palette[i].blue, a);
        }
        return table;
    }
    const int levels = 1 << depth;
    for (int level = 0; level < levels; ++level) {
        const int grey = level * 255 / (levels - 1);
        const bool clear = transparentGrey != nullptr && png_get_valid(png, info, PNG_INFO_tRNS) != 0 &&
                           transparentGrey->gray == level;
        table[static_cast<std::size_t>(level)] = qRgba(grey, grey, grey, clear ? 0 : 255);
    }
    return table;
}

// Decodes the first rows of image (all of them when interlaced) straight
// into the screen's 32-bit pixels: RGB32 when the picture is opaque, ARGB32
// when it has alpha. When `whole`, the rest of the file is read too, and data
// after the last row is an error. Only plain data is made past setjmp (the
// index rows go in `indices`); false when libpng stopped.
bool decodeRows(Source& source, QImage& image, bool whole, std::vector<png_byte>& indices)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, readData);
    // libpng's own bounds, beside the walk: no chunk but those that draw is
    // kept, stored or inflated; what it calls a benign error stops it.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_cache_max(png, 8);
    png_set_chunk_malloc_max(png, png_alloc_size_t{64} * 1024);
    png_set_benign_errors(png, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    static const png_byte ignored[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0"
                                      "sPLT\0sRGB\0tEXt\0tIME\0zTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, ignored, static_cast<int>(sizeof ignored / 5));
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const auto width = static_cast<std::size_t>(image.width());
    // Palette and grey pictures of up to 8 bits are read as indices, a byte
    // each, and made pixels through a table; others through libpng's own
    // transformations.
    if (colourType == PNG_COLOR_TYPE_PALETTE || (colourType == PNG_COLOR_TYPE_GRAY && depth <= 8)) {
        const std::array<QRgb, 256> table = colourTable(png, info, colourType, depth);
        png_set_packing(png);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != width) {
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        // Interlaced, every pass adds to every row: all rows are kept as
        // indices. (The buffer is the caller's: libpng leaves by longjmp.)
        indices.resize(passes > 1 ? width * static_cast<std::size_t>(image.height()) : width);
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < image.height(); ++y) {
                png_byte* row = passes > 1 ? indices.data() + width * static_cast<std::size_t>(y) : indices.data();
                png_read_row(png, row, nullptr);
                if (passes == 1 || pass == passes - 1) {
                    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
                    for (std::size_t x = 0; x < width; ++x) {
                        out[x] = table[row[x]];
                    }
                }
            }
        }
    } else {
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png); // B, G, R, A in memory: Qt's 32-bit pixels on this machine
        if (image.format() == QImage::Format_RGB32) {
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        }
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != width * 4) {
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < image.height(); ++y) {
                png_read_row(png, image.scanLine(y), nullptr);
            }
        }
    }
    if (whole) {
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

PictureRead readPng(QByteArrayView bytes, QSize visible, PictureFit fit)
{
    const Chunks chunks = walkChunks(bytes);
    if (chunks.fault) {
        return refusedRead(*chunks.fault);
    }
    const Header& header = chunks.header;
    if (!validDepth(header.colourType, header.depth) || chunks.dataBytes == 0) {
        return refusedRead(Reason::Damaged); // no image data at all is no picture
    }
    if (std::optional<Refusal> refusal = sizeRefusal(header.width, header.height)) {
        return refusedRead(std::move(*refusal));
    }
    const qint64 inflated = inflatedBytes(header);
    const QSize size(static_cast<int>(header.width), static_cast<int>(header.height));
    const QSize seen = size.boundedTo(visible);
    const int rows = header.interlaced ? size.height() : seen.height();
    // All of the picture is decoded: it is inflated once, by libpng, whose
    // errors are then told apart (cut or damaged) from the data itself. Only
    // its top rows: the data's size is checked first, since libpng does not
    // read past them.
    const bool whole = rows == size.height();
    const qint64 work =
        (whole ? inflated : 2 * inflated) + static_cast<qint64>(size.width()) * rows * 4 + fitWork(size, fit);
    if (std::optional<Refusal> refusal = workRefusal(work, size)) {
        return refusedRead(std::move(*refusal));
    }
    if (!whole) {
        if (std::optional<Reason> fault = checkImageData(chunks.kept, inflated)) {
            return refusedRead(*fault);
        }
    }
    const bool alpha = header.colourType == 4 || header.colourType == 6 || chunks.transparency;
    QImage image(size.width(), rows, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        return refusedRead(memoryRefusal(static_cast<qint64>(size.width()) * rows * 4));
    }
    Source source{chunks.kept.constData(), static_cast<std::size_t>(chunks.kept.size())};
    std::vector<png_byte> indices;
    if (!decodeRows(source, image, whole, indices)) {
        const std::optional<Reason> fault = whole ? checkImageData(chunks.kept, inflated) : std::nullopt;
        return refusedRead(fault.value_or(Reason::Damaged));
    }
    if (image.size() != seen) {
        image = image.copy(QRect(QPoint(0, 0), seen));
    }
    return {std::move(image), size, std::nullopt};
}
