// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "decoder/image.h"
#include "protocol/bytes.h"

// Reads a PNG file with libpng, directly rather than through Qt, once its
// chunks are checked: the file ends with IEND, it has image data, no more of it
// than its rows can need, and that data inflates to exactly the rows its header
// says. Opaque pictures are decoded straight to RGB32, others to ARGB32.
// Only the chunks that draw the picture reach libpng (IHDR, PLTE, tRNS, IDAT,
// IEND): text, colour profiles and the frames of an animated PNG are dropped,
// so the first frame (the default picture) is shown. Only the rows that can
// be seen are decoded, unless the picture is interlaced.
[[nodiscard]] Decoded readPng(ByteView bytes, PictureFit fit);
