// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A decoded picture in the decoder process: 32-bit pixels, 0xAARRGGBB, one
// row after the other.
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/limits.h"

[[nodiscard]] constexpr std::uint32_t rgba(unsigned r, unsigned g, unsigned b, unsigned a)
{
    return (a & 0xFFU) << 24U | (r & 0xFFU) << 16U | (g & 0xFFU) << 8U | (b & 0xFFU);
}
[[nodiscard]] constexpr std::uint32_t rgb(unsigned r, unsigned g, unsigned b)
{
    return rgba(r, g, b, 0xFF);
}

struct Image {
    Size size;
    bool alpha = false;         // some pixels may be transparent
    bool premultiplied = false; // colours already multiplied by their alpha
    std::vector<std::uint32_t> pixels;

    // Makes room for a picture of `size`; false when there is no memory for it.
    [[nodiscard]] bool allocate(Size newSize, bool withAlpha);
    [[nodiscard]] std::uint32_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * size.width; }
    [[nodiscard]] const std::uint32_t* row(int y) const
    {
        return pixels.data() + static_cast<std::size_t>(y) * size.width;
    }
    [[nodiscard]] bool isNull() const { return size.isEmpty() || pixels.empty(); }
};

// Decoding a card file's bytes: the picture, at the size asked, upright; or why not.
struct Decoded {
    Image image;                          // empty when refused
    Size size;                            // the whole picture's size, upright
    std::optional<DecodeRefusal> refusal; // why, when image is empty
};

[[nodiscard]] Decoded refusedDecode(DecodeRefusal refusal);
[[nodiscard]] Decoded refusedDecode(Reason reason);
