// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/scale.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// How much of each picture pixel a made pixel covers, along one side: the
// picture's pixel i spans [i * to, (i + 1) * to) and the made pixel j spans
// [j * from, (j + 1) * from), so that the weights of a made pixel add up to `from`.
struct Span {
    int first = 0;
    int count = 0;
    std::size_t weights = 0; // where its weights start
};

// The spans of every made pixel along one side, with all their weights packed end to end in one
// vector; each Span's weights index says where its run starts.
struct Spans {
    std::vector<Span> spans;
    std::vector<std::uint32_t> weights;
};

// For from = 3 and to = 2, made pixel 0 covers [0, 3), taking 2 of picture pixel 0 and 1 of pixel
// 1. Made pixel 1 covers [3, 6), taking 1 of pixel 1 and 2 of pixel 2. Both runs add up to 3.
Spans spansOf(int from, int to)
{
    Spans result;
    result.spans.resize(static_cast<std::size_t>(to));
    for (int j = 0; j < to; ++j) {
        const std::int64_t begin = static_cast<std::int64_t>(j) * from;
        const std::int64_t end = begin + from;
        Span& span = result.spans[static_cast<std::size_t>(j)];
        span.first = static_cast<int>(begin / to);
        span.weights = result.weights.size();
        // The bound i < from keeps the run inside the picture; the loop stops at the first picture
        // pixel that starts at or past the made pixel's end.
        for (std::int64_t i = span.first; i * to < end && i < from; ++i) {
            const std::int64_t overlap = std::min(end, (i + 1) * to) - std::max(begin, i * to);
            result.weights.push_back(static_cast<std::uint32_t>(overlap));
            ++span.count;
        }
    }
    return result;
}

} // namespace

void premultiply(Image& image)
{
    if (!image.alpha || image.premultiplied) {
        return;
    }
    for (std::uint32_t& pixel : image.pixels) {
        const unsigned a = pixel >> 24U;
        // Fully opaque pixels are already their own premultiplied value.
        if (a == 255) {
            continue;
        }
        // Rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
        const auto times = [a](unsigned c) { return (c * a + 127) / 255; };
        pixel = rgba(times((pixel >> 16U) & 0xFFU), times((pixel >> 8U) & 0xFFU), times(pixel & 0xFFU), a);
    }
    image.premultiplied = true;
}

Image scaled(const Image& source, Size size)
{
    Image out;
    if (source.isNull() || size.isEmpty()) {
        return out;
    }
    Image premultiplied;
    const Image* from = &source;
    // A straight-alpha source is premultiplied into a copy, so the caller's image is left
    // unchanged and colours are weighed by alpha while averaging.
    if (source.alpha && !source.premultiplied) {
        premultiplied = source;
        premultiply(premultiplied);
        from = &premultiplied;
    }
    const int sw = from->size.width;
    const int sh = from->size.height;
    try {
        if (!out.allocate(size, source.alpha)) {
            return out;
        }
        // The result is premultiplied whenever it carries alpha, since the sums were taken over
        // premultiplied channels.
        out.premultiplied = source.alpha;
        const Spans columns = spansOf(sw, size.width);
        const Spans rows = spansOf(sh, size.height);
        const auto width = static_cast<std::size_t>(size.width);
        // One picture row averaged across (each channel times `sw`), and the
        // made row it adds to (times sw * sh).
        std::vector<std::uint32_t> across(width * 4);
        std::vector<std::uint64_t> sum(width * 4);
        // The picture row whose horizontal pass is now held in across; when consecutive made rows
        // share a picture row, that pass is not redone.
        int acrossRow = -1;
        // The column weights of a made pixel add up to sw and its row weights to sh, so each sum
        // is the channel's mean times sw * sh.
        const std::uint64_t whole = static_cast<std::uint64_t>(sw) * static_cast<std::uint64_t>(sh);
        for (int y = 0; y < size.height; ++y) {
            std::fill(sum.begin(), sum.end(), 0);
            const Span& rowSpan = rows.spans[static_cast<std::size_t>(y)];
            for (int k = 0; k < rowSpan.count; ++k) {
                const int sy = rowSpan.first + k;
                if (sy != acrossRow) {
                    const std::uint32_t* in = from->row(sy);
                    for (std::size_t x = 0; x < width; ++x) {
                        const Span& span = columns.spans[x];
                        std::uint32_t a = 0;
                        std::uint32_t r = 0;
                        std::uint32_t g = 0;
                        std::uint32_t b = 0;
                        for (int i = 0; i < span.count; ++i) {
                            const std::uint32_t pixel = in[span.first + i];
                            const std::uint32_t w = columns.weights[span.weights + static_cast<std::size_t>(i)];
                            a += (pixel >> 24U) * w;
                            r += ((pixel >> 16U) & 0xFFU) * w;
                            g += ((pixel >> 8U) & 0xFFU) * w;
                            b += (pixel & 0xFFU) * w;
                        }
                        across[x * 4] = a;
                        across[x * 4 + 1] = r;
                        across[x * 4 + 2] = g;
                        across[x * 4 + 3] = b;
                    }
                    acrossRow = sy;
                }
                const std::uint64_t w = rows.weights[rowSpan.weights + static_cast<std::size_t>(k)];
                for (std::size_t i = 0; i < width * 4; ++i) {
                    sum[i] += across[i] * w;
                }
            }
            std::uint32_t* made = out.row(y);
            for (std::size_t x = 0; x < width; ++x) {
                const auto mean = [&](std::size_t c) {
                    // Adding half of whole before dividing rounds to nearest: channel values 30
                    // and 60, weighed 2 and 1 on a one-row picture 3 wide, give (120 + 1) / 3 =
                    // 40.
                    return static_cast<unsigned>((sum[x * 4 + c] + whole / 2) / whole);
                };
                // Without alpha, the mean alpha is ignored and every made pixel is opaque.
                made[x] = rgba(mean(1), mean(2), mean(3), source.alpha ? mean(0) : 255);
            }
        }
    } catch (const std::bad_alloc&) {
        // A failed vector or image allocation yields an empty image instead of a partly made one.
        return {};
    }
    return out;
}
