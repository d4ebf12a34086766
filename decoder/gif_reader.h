// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "decoder/image.h"
#include "protocol/bytes.h"

// Reads the first frame of a GIF file with giflib, directly rather than
// through Qt. The picture is the logical screen with the frame on it; only
// its part that can be seen is made. The frame's compressed data is decoded
// to its last pixel and no further: what follows it is skipped block by block
// to the frame's terminator, without being decoded, and the file's other
// frames and extensions are never decoded. A frame whose data ends before its
// last pixel is refused as truncated.
[[nodiscard]] Decoded readGif(ByteView bytes, PictureFit fit);
