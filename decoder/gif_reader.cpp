// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/gif_reader.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

using namespace picture_limits;

namespace {

struct Source {
    QByteArrayView bytes;
    qsizetype pos = 0;
    bool overrun = false; // the decoder asked for bytes past the end of the file
};

int readData(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<Source*>(gif->UserData);
    const qsizetype left = source->bytes.size() - source->pos;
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

Refusal failure(const Source& source, int error)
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

} // namespace

PictureRead readGif(QByteArrayView bytes, QSize visible)
{
    Source source{bytes};
    int error = 0;
    const GifFile gif(DGifOpen(&source, readData, &error));
    if (!gif) {
        return {{}, {}, failure(source, error)};
    }
    const QSize screen(gif->SWidth, gif->SHeight);
    if (std::optional<Refusal> refusal = sizeRefusal(screen.width(), screen.height())) {
        return {{}, {}, std::move(refusal)};
    }
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            return {{}, {}, failure(source, gif->Error)};
        }
        if (record == TERMINATE_RECORD_TYPE) {
            return {{}, {}, Refusal{Reason::Damaged, {}}}; // no frame at all
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
                return {{}, {}, failure(source, gif->Error)};
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                transparent = (block[1] & 0x01U) != 0 ? block[4] : -1;
            }
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    return {{}, {}, failure(source, gif->Error)};
                }
            }
            continue;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) {
            break;
        }
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
        return {{}, {}, failure(source, gif->Error)};
    }
    const GifImageDesc& frame = gif->Image;
    if (std::optional<Refusal> refusal = sizeRefusal(frame.Width, frame.Height)) {
        return {{}, {}, std::move(refusal)};
    }
    const QSize seen = screen.boundedTo(visible);
    // The frame's pixels, and the part of the screen that is made.
    const qint64 work = static_cast<qint64>(frame.Width) * frame.Height * kGifPixelWork +
                        static_cast<qint64>(seen.width()) * seen.height() * 4;
    if (std::optional<Refusal> refusal = workRefusal(work, QSize(frame.Width, frame.Height).expandedTo(screen))) {
        return {{}, {}, std::move(refusal)};
    }
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (map == nullptr) {
        return {{}, {}, Refusal{Reason::Damaged, {}}};
    }
    // Indices beyond the colour map, and the transparent one, show nothing.
    std::array<QRgb, 256> colours{};
    for (int i = 0; i < map->ColorCount && i < 256; ++i) {
        const GifColorType& c = map->Colors[i];
        colours[static_cast<std::size_t>(i)] = i == transparent ? 0 : qRgb(c.Red, c.Green, c.Blue);
    }

    QImage image(seen, QImage::Format_ARGB32);
    if (image.isNull()) {
        return {{}, {}, memoryRefusal(static_cast<qint64>(seen.width()) * seen.height() * 4)};
    }
    image.fill(Qt::transparent); // the screen around the frame
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    for (const int y : rowOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) {
            return {{}, {}, failure(source, gif->Error)};
        }
        const int screenY = frame.Top + y;
        if (screenY >= seen.height()) {
            continue;
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(screenY));
        for (int x = 0; x < frame.Width && frame.Left + x < seen.width(); ++x) {
            out[frame.Left + x] = colours[line[static_cast<std::size_t>(x)]];
        }
    }
    return {std::move(image), screen, std::nullopt};
}
