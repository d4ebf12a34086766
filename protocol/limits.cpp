// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "protocol/limits.h"

#include <algorithm>

using namespace picture_limits;

// The product is taken only when both sides are within kMaxSide, as the checks stop at the first
// true one, so it stays below 2^32 and cannot overflow 64 bits; a side of 0 or less gives
// SizeUnreadable with no figures.
std::optional<DecodeRefusal> sizeRefusal(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0) {
        return DecodeRefusal{Reason::SizeUnreadable, {}};
    }
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
        return DecodeRefusal{Reason::HugePicture, {width, height}};
    }
    return std::nullopt;
}

std::optional<DecodeRefusal> workRefusal(std::int64_t work, Size picture)
{
    if (work > kMaxDecodeWork) {
        return DecodeRefusal{Reason::TooMuchToDecode, {picture.width, picture.height}};
    }
    return std::nullopt;
}

DecodeRefusal memoryRefusal(std::int64_t pixelBytes)
{
    return {Reason::TooMuchMemory, {pixelBytes, kMaxPictureBytes}};
}

std::optional<Size> fittedSize(Size upright, PictureFit fit)
{
    if (fit.within.isEmpty() || upright.isEmpty() ||
        (upright.width <= fit.within.width && upright.height <= fit.within.height)) {
        return std::nullopt;
    }
    // Scaled into `within`, its aspect kept, rounding down as Qt's QSize::scaled does.
    Size scaled;
    // Full height is tried first: 4000 x 3000 into 400 x 400 gives 400 * 4000 / 3000 = 533, too
    // wide, so the width is kept instead, 400 x 300, and zoom 2 makes 800 x 600.
    const std::int64_t width = static_cast<std::int64_t>(fit.within.height) * upright.width / upright.height;
    if (width <= fit.within.width) {
        scaled = {static_cast<int>(width), fit.within.height};
    } else {
        scaled = {fit.within.width,
                  static_cast<int>(static_cast<std::int64_t>(fit.within.width) * upright.height / upright.width)};
    }
    // A very thin picture can round to 0 on a side; the max keeps it at 1 before zoom.
    return Size{std::max(scaled.width, 1) * fit.zoom, std::max(scaled.height, 1) * fit.zoom};
}

Size shownSize(Size upright, PictureFit fit)
{
    return fittedSize(upright, fit).value_or(upright);
}

std::int64_t heldWork(Size picture)
{
    // Four bytes a pixel: 1000 x 1000 holds 4,000,000 bytes, which is 12,000,000 work.
    return picture.area() * 4 * kHeldByteWork;
}

std::int64_t fitWork(Size upright, PictureFit fit)
{
    return fittedSize(upright, fit) ? upright.area() * kScalePixelWork : 0;
}
