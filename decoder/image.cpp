// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/image.h"

#include <new>

bool Image::allocate(Size newSize, bool withAlpha)
{
    if (newSize.area() * 4 > picture_limits::kMaxPictureBytes) {
        return false;
    }
    try {
        pixels.assign(static_cast<std::size_t>(newSize.area()), 0);
    } catch (const std::bad_alloc&) {
        // Both are emptied on failure, so the image reads as null.
        pixels = {};
        size = {};
        return false;
    }
    size = newSize;
    alpha = withAlpha;
    // The zero-filled pixels hold straight colours, not premultiplied ones.
    premultiplied = false;
    return true;
}

Decoded refusedDecode(DecodeRefusal refusal)
{
    // An empty image and size, with only the refusal saying why.
    return {{}, {}, std::move(refusal)};
}

Decoded refusedDecode(Reason reason)
{
    return refusedDecode(DecodeRefusal{reason, {}});
}
