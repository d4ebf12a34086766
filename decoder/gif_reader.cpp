// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/gif_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

using namespace picture_limits;

namespace {

struct Source {
    ByteView bytes;
    std::int64_t pos = 0;
    bool overrun = false; // the decoder asked for bytes past the end of the file
};

int readData(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<Source*>(gif->UserData);
    const std::int64_t left = source->bytes.size() - source->pos;
    if (length > left) {
        source->overrun = true;
        length = static_cast<int>(left);
    }
    std::memcpy(out, source->bytes.data() + source->pos, static_cast<std::size_t>(length));
    source->pos += length;
    return length;
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

DecodeRefusal failure(const Source& source, int error)
{
    // Where the file or the frame's data stops before its last pixel.
    if (source.overrun || error == D_GIF_ERR_EOF_TOO_SOON) {
        return {Reason::Truncated, {}};
    }
    return {Reason::Damaged, {}};
}

// The frame's rows in the order the file gives them.
std::vector<int> rowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            rows.push_back(y);
        }
        return rows;
    }
    constexpr std::array<int, 4> kStart{0, 4, 2, 1};
    constexpr std::array<int, 4> kStep{8, 8, 4, 2};
    for (std::size_t pass = 0; pass < kStart.size(); ++pass) {
        for (int y = kStart[pass]; y < height; y += kStep[pass]) {
            rows.push_back(y);
        }
    }
    return rows;
}

// A frame's LZW data, walked without decoding it: its bytes, and its codes
// (clear codes apart) up to the end code or the data's end.
struct CodeStream {
    std::int64_t bytes = 0;
    std::int64_t codes = 0;
    std::int64_t clears = 0;
    bool cut = false; // the sub-blocks run past the file
};

CodeStream walkCodes(ByteView bytes, std::int64_t pos, int minimumSize)
{
    CodeStream stream;
    if (minimumSize < 1 || minimumSize > 11) {
        return stream; // giflib refuses it
    }
    const unsigned clear = 1U << static_cast<unsigned>(minimumSize);
    const unsigned end = clear + 1;
    int width = minimumSize + 1;
    unsigned next = clear + 2; // the code the next one adds to the table
    bool first = true;         // after a clear, the first code adds nothing
    std::uint32_t buffer = 0;
    int held = 0;
    bool ended = false;
    for (;;) {
        if (pos >= bytes.size()) {
            stream.cut = true;
            return stream;
        }
        const int length = static_cast<unsigned char>(bytes[pos++]);
        if (length == 0) {
            return stream;
        }
        if (bytes.size() - pos < length) {
            stream.cut = true;
            return stream;
        }
        stream.bytes += length;
        for (int i = 0; i < length && !ended; ++i) {
            buffer |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[pos + i]))
                      << static_cast<unsigned>(held);
            held += 8;
            while (held >= width && !ended) {
                const unsigned code = buffer & ((1U << static_cast<unsigned>(width)) - 1);
                buffer >>= static_cast<unsigned>(width);
                held -= width;
                if (code == clear) {
                    ++stream.clears;
                    width = minimumSize + 1;
                    next = clear + 2;
                    first = true;
                } else if (code == end) {
                    ended = true;
                } else {
                    ++stream.codes;
                    if (!first && next < 4096) {
                        ++next;
                        if (next == (1U << static_cast<unsigned>(width)) && width < 12) {
                            ++width;
                        }
                    }
                    first = false;
                }
            }
        }
        pos += length;
    }
}

} // namespace

Decoded readGif(ByteView bytes, PictureFit fit)
{
    Source source{bytes};
    int error = 0;
    const GifFile gif(DGifOpen(&source, readData, &error));
    if (!gif) {
        return refusedDecode(failure(source, error));
    }
    const Size screen{gif->SWidth, gif->SHeight};
    if (std::optional<DecodeRefusal> refusal = sizeRefusal(screen.width, screen.height)) {
        return refusedDecode(std::move(*refusal));
    }
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            return refusedDecode(failure(source, gif->Error));
        }
        if (record == TERMINATE_RECORD_TYPE) {
            return refusedDecode(Reason::Damaged); // no frame at all
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
                return refusedDecode(failure(source, gif->Error));
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                transparent = (block[1] & 0x01U) != 0 ? block[4] : -1;
            }
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    return refusedDecode(failure(source, gif->Error));
                }
            }
            continue;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) {
            break;
        }
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
        return refusedDecode(failure(source, gif->Error));
    }
    const GifImageDesc& frame = gif->Image;
    if (std::optional<DecodeRefusal> refusal = sizeRefusal(frame.Width, frame.Height)) {
        return refusedDecode(std::move(*refusal));
    }
    const Size seen = screen;
    // giflib has read the frame's header and its LZW code size, and nothing
    // of its data: that is walked first. Each code makes one pixel or more;
    // data that goes on for more codes than the frame has pixels is not the
    // frame's, and each clear code makes giflib empty its whole code table.
    const std::int64_t pixels = static_cast<std::int64_t>(frame.Width) * frame.Height;
    const CodeStream stream = walkCodes(bytes, source.pos, static_cast<unsigned char>(bytes[source.pos - 1]));
    if (stream.cut) {
        return refusedDecode(Reason::Truncated);
    }
    if (stream.codes > pixels + 1) {
        return refusedDecode(Reason::Damaged);
    }
    // The frame's pixels and clear codes, and the part of the screen that is made.
    const std::int64_t work =
        (pixels + seen.area()) * kGifPixelWork + stream.clears * kGifClearWork + heldWork(seen) + fitWork(screen, fit);
    if (std::optional<DecodeRefusal> refusal =
            workRefusal(work, Size{std::max(frame.Width, screen.width), std::max(frame.Height, screen.height)})) {
        return refusedDecode(std::move(*refusal));
    }
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (map == nullptr) {
        return refusedDecode(Reason::Damaged);
    }
    // Indices beyond the colour map, and the transparent one, show nothing.
    std::array<std::uint32_t, 256> colours{};
    for (int i = 0; i < map->ColorCount && i < 256; ++i) {
        const GifColorType& c = map->Colors[i];
        colours[static_cast<std::size_t>(i)] = i == transparent ? 0 : rgb(c.Red, c.Green, c.Blue);
    }

    // A frame that covers the screen, with no transparent colour and no index
    // beyond its colour map, is opaque: made straight as the screen's pixels.
    const int codeSize = static_cast<unsigned char>(bytes[source.pos - 1]);
    const bool opaque = transparent < 0 && frame.Left == 0 && frame.Top == 0 && frame.Width >= seen.width &&
                        frame.Height >= seen.height && codeSize <= 8 && (1 << codeSize) <= map->ColorCount;
    Decoded decoded;
    decoded.size = screen;
    Image& image = decoded.image;
    if (!image.allocate(seen, !opaque)) {
        return refusedDecode(memoryRefusal(seen.area() * 4));
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    for (const int y : rowOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) {
            return refusedDecode(failure(source, gif->Error));
        }
        const int screenY = frame.Top + y;
        if (screenY >= seen.height) {
            continue;
        }
        auto* out = image.row(screenY);
        for (int x = 0; x < frame.Width && frame.Left + x < seen.width; ++x) {
            out[frame.Left + x] = colours[line[static_cast<std::size_t>(x)]];
        }
    }
    return decoded;
}
