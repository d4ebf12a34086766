// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/png_reader.h"

#include <array>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

using namespace picture_limits;

namespace {

constexpr std::int64_t kSignatureBytes = 8;
constexpr std::int64_t kChunkFrame = 12; // length, type, then the CRC after the data

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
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
std::int64_t inflatedBytes(const Header& header)
{
    const std::int64_t bitsPerPixel = static_cast<std::int64_t>(channels(header.colourType)) * header.depth;
    const auto rowBytes = [&](std::int64_t columns) { return (columns * bitsPerPixel + 7) / 8 + 1; };
    if (!header.interlaced) {
        return rowBytes(header.width) * header.height;
    }
    std::int64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const std::int64_t columns = PNG_PASS_COLS(static_cast<std::int64_t>(header.width), pass);
        const std::int64_t rows = PNG_PASS_ROWS(static_cast<std::int64_t>(header.height), pass);
        if (columns > 0) {
            total += rowBytes(columns) * rows;
        }
    }
    return total;
}

// The file's chunks: what libpng is given, and how the walk ended.
struct Chunks {
    Header header;
    std::int64_t dataBytes = 0; // of the IDAT chunks
    bool transparency = false;  // a tRNS chunk
    std::string kept;           // the signature and the chunks that draw the picture
    std::optional<Reason> fault;
};

constexpr std::uint32_t chunkType(const char (&name)[5])
{
    return (std::uint32_t(static_cast<unsigned char>(name[0])) << 24U) |
           (std::uint32_t(static_cast<unsigned char>(name[1])) << 16U) |
           (std::uint32_t(static_cast<unsigned char>(name[2])) << 8U) |
           std::uint32_t(static_cast<unsigned char>(name[3]));
}
constexpr std::uint32_t kHeader = chunkType("IHDR");
constexpr std::uint32_t kData = chunkType("IDAT");
constexpr std::uint32_t kEnd = chunkType("IEND");

bool isKept(std::uint32_t type)
{
    return type == kHeader || type == chunkType("PLTE") || type == chunkType("tRNS") || type == kData || type == kEnd;
}

Chunks walkChunks(ByteView bytes)
{
    Chunks chunks;
    chunks.kept.reserve(static_cast<std::size_t>(bytes.size()));
    chunks.kept.append(bytes.first(kSignatureBytes).text());
    std::int64_t pos = kSignatureBytes;
    bool first = true;
    for (;;) {
        if (bytes.size() - pos < kChunkFrame) {
            chunks.fault = Reason::Truncated;
            return chunks;
        }
        const auto length = bigEndian32(bytes.data() + pos);
        const auto type = bigEndian32(bytes.data() + pos + 4);
        if (length > 0x7FFFFFFFU) {
            chunks.fault = Reason::Damaged;
            return chunks;
        }
        if (bytes.size() - pos - kChunkFrame < static_cast<std::int64_t>(length)) {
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
            chunks.header.width = bigEndian32(data);
            chunks.header.height = bigEndian32(data + 4);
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
            // say), and is neither kept nor inflated. Legal, but work for nothing.
            const std::int64_t inflated = inflatedBytes(chunks.header);
            if (chunks.dataBytes > inflated + inflated / 8 + 1024) {
                chunks.fault = Reason::TooMuchToDecode;
                return chunks;
            }
        }
        if (type == chunkType("tRNS")) {
            chunks.transparency = true;
        }
        if (isKept(type)) {
            chunks.kept.append(bytes.sliced(pos, kChunkFrame + length).text());
        }
        pos += kChunkFrame + length;
        if (type == kEnd) {
            return chunks;
        }
    }
}

// Inflates the IDAT chunks of the kept bytes to know their exact size without
// keeping it: the stream must end where the last row does.
std::optional<Reason> checkImageData(const std::string& kept, std::int64_t expected)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return Reason::Damaged;
    }
    std::array<unsigned char, std::size_t{32} * 1024> out{};
    std::int64_t produced = 0;
    bool ended = false;
    std::optional<Reason> fault;
    for (std::int64_t pos = kSignatureBytes;
         pos + kChunkFrame <= static_cast<std::int64_t>(kept.size()) && !ended && !fault;) {
        const auto length = bigEndian32(kept.data() + pos);
        if (bigEndian32(kept.data() + pos + 4) == kData) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(kept.data() + pos + 8));
            stream.avail_in = length;
            while (stream.avail_in > 0) {
                stream.next_out = out.data();
                stream.avail_out = out.size();
                const int result = inflate(&stream, Z_NO_FLUSH);
                produced += static_cast<std::int64_t>(out.size() - stream.avail_out);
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

// The deflate blocks of the kept bytes' IDAT chunks, counted by inflating them
// block by block; the count stops once past `most`.
std::int64_t deflateBlocks(const std::string& kept, std::int64_t most)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return 0;
    }
    std::array<unsigned char, std::size_t{32} * 1024> out{};
    std::int64_t blocks = 0;
    bool ended = false;
    for (std::int64_t pos = kSignatureBytes;
         pos + kChunkFrame <= static_cast<std::int64_t>(kept.size()) && !ended && blocks <= most;) {
        const auto length = bigEndian32(kept.data() + pos);
        if (bigEndian32(kept.data() + pos + 4) == kData) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(kept.data() + pos + 8));
            stream.avail_in = length;
            while (stream.avail_in > 0 && blocks <= most) {
                stream.next_out = out.data();
                stream.avail_out = out.size();
                const int result = inflate(&stream, Z_BLOCK);
                if ((stream.data_type & 128) != 0) {
                    ++blocks; // at the end of a block (or of the stream's header)
                }
                if (result != Z_OK) {
                    ended = true; // the end, or an error that decoding will tell
                    break;
                }
            }
        }
        pos += kChunkFrame + length;
    }
    inflateEnd(&stream);
    return blocks;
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
std::array<std::uint32_t, 256> colourTable(png_structp png, png_infop info, int colourType, int depth)
{
    std::array<std::uint32_t, 256> table;
    table.fill(rgb(0, 0, 0));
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
            table[static_cast<std::size_t>(i)] = rgba(palette[i].red, palette[i].green, palette[i].blue, a);
        }
        return table;
    }
    const int levels = 1 << depth;
    for (int level = 0; level < levels; ++level) {
        const int grey = level * 255 / (levels - 1);
        const bool clear = transparentGrey != nullptr && png_get_valid(png, info, PNG_INFO_tRNS) != 0 &&
                           transparentGrey->gray == level;
        table[static_cast<std::size_t>(level)] = rgba(grey, grey, grey, clear ? 0 : 255);
    }
    return table;
}

// Decodes the rows of image straight into 32-bit pixels, opaque or with
// alpha as the picture is; the rest of the file is read too, and data after
// the last row is an error. Only plain data is made past setjmp (the
// index rows go in `indices`); false when libpng stopped.
bool decodeRows(Source& source, Image& image, std::vector<png_byte>& indices)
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
    const auto width = static_cast<std::size_t>(image.size.width);
    // Palette and grey pictures of up to 8 bits are read as indices, a byte
    // each, and made pixels through a table; others through libpng's own
    // transformations.
    if (colourType == PNG_COLOR_TYPE_PALETTE || (colourType == PNG_COLOR_TYPE_GRAY && depth <= 8)) {
        const std::array<std::uint32_t, 256> table = colourTable(png, info, colourType, depth);
        png_set_packing(png);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != width) {
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        // Interlaced, every pass adds to every row: all rows are kept as
        // indices. (The buffer is the caller's: libpng leaves by longjmp.)
        indices.resize(passes > 1 ? width * static_cast<std::size_t>(image.size.height) : width);
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < image.size.height; ++y) {
                png_byte* row = passes > 1 ? indices.data() + width * static_cast<std::size_t>(y) : indices.data();
                png_read_row(png, row, nullptr);
                if (passes == 1 || pass == passes - 1) {
                    auto* out = image.row(y);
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
        if (!image.alpha) {
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        }
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != width * 4) {
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < image.size.height; ++y) {
                png_read_row(png, reinterpret_cast<png_bytep>(image.row(y)), nullptr);
            }
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

Decoded readPng(ByteView bytes, PictureFit fit)
{
    const Chunks chunks = walkChunks(bytes);
    const Header& header = chunks.header;
    if (chunks.fault == Reason::TooMuchToDecode) {
        return refusedDecode(sizeRefusal(header.width, header.height)
                                 .value_or(DecodeRefusal{Reason::TooMuchToDecode, {header.width, header.height}}));
    }
    if (chunks.fault) {
        return refusedDecode(*chunks.fault);
    }
    if (!validDepth(header.colourType, header.depth) || chunks.dataBytes == 0) {
        return refusedDecode(Reason::Damaged); // no image data at all is no picture
    }
    if (std::optional<DecodeRefusal> refusal = sizeRefusal(header.width, header.height)) {
        return refusedDecode(std::move(*refusal));
    }
    const std::int64_t inflated = inflatedBytes(header);
    const Size size{static_cast<int>(header.width), static_cast<int>(header.height)};
    // All of the picture is decoded: it is inflated once, by libpng, whose
    // errors are then told apart (cut or damaged) from the data itself. Its
    // deflate blocks are counted first only where as many as its data could
    // hold would be too many; the count builds each block's tables as
    // decoding does.
    std::int64_t work = inflated * kInflateByteWork +
                        size.area() * (header.interlaced ? kPngInterlacedPixelWork : kPngPixelWork) + heldWork(size) +
                        fitWork(size, fit);
    if (work + chunks.dataBytes / kMinDeflateBlockBytes * kDeflateBlockWork > kMaxDecodeWork) {
        work += inflated * kInflateByteWork; // the count's own inflating
        const std::int64_t most = std::max<std::int64_t>(kMaxDecodeWork - work, 0) / (2 * kDeflateBlockWork);
        work += deflateBlocks(chunks.kept, most) * 2 * kDeflateBlockWork;
    }
    if (std::optional<DecodeRefusal> refusal = workRefusal(work, size)) {
        return refusedDecode(std::move(*refusal));
    }
    const bool alpha = header.colourType == 4 || header.colourType == 6 || chunks.transparency;
    Decoded decoded;
    decoded.size = size;
    if (!decoded.image.allocate(size, alpha)) {
        return refusedDecode(memoryRefusal(size.area() * 4));
    }
    Source source{chunks.kept.data(), chunks.kept.size()};
    std::vector<png_byte> indices;
    if (!decodeRows(source, decoded.image, indices)) {
        return refusedDecode(checkImageData(chunks.kept, inflated).value_or(Reason::Damaged));
    }
    return decoded;
}
