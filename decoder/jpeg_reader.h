// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "decoder/image.h"
#include "decoder/jpeg_layout.h"
#include "protocol/bytes.h"

// Decodes a JPEG file whose markers were checked (see JpegLayout) with
// libjpeg-turbo: grey, YCbCr and RGB pictures as opaque pixels, CMYK and YCCK
// ones as Adobe's inverted inks are stored; turned upright as its EXIF
// orientation says; when larger than fit.within, decoded at the smallest of
// libjpeg's scales (1/1 to 1/8) not below its fitted size, then scaled to it.
// Its work is bounded first, its scans by libjpeg's progress hook and its
// memory by libjpeg's memory manager.
[[nodiscard]] Decoded readJpeg(ByteView bytes, const JpegLayout& layout, PictureFit fit);

// The orientation of a JPEG file's EXIF data (1 to 8; 1 when it has none).
[[nodiscard]] int exifOrientation(ByteView bytes);
