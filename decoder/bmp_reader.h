// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "decoder/image.h"
#include "protocol/bytes.h"

// Reads a BMP file with the program's own decoder, once its headers are
// checked against its length: every header version the format has had (OS/2
// 1.x and 2.x, Windows 3 to 5), palettes of 1 to 8 bits, 16-, 24- and 32-bit
// pixels with or without bit fields (alpha too), and run-length encoding
// (RLE8, RLE4). The palette and the bit fields lie before the pixels, and the
// pixel data the header promises is in the file; pixels a run-length picture
// skips are the palette's first colour. Every pixel of the picture is
// written, as a 32-bit one. BMP files that carry a JPEG or PNG picture, OS/2's
// Huffman and RLE24, and unknown header sizes are refused with that reason.
[[nodiscard]] Decoded readBmp(ByteView bytes, PictureFit fit);
