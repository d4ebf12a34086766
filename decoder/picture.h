// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

#include "decoder/image.h"

// Decoding a card file's bytes into pixels, in the decoder process: the
// format told from the first bytes, its structure checked and its work
// bounded, then the format's reader. The whole picture is decoded, upright,
// and scaled down to its fitted size when it is larger than fit.within.
[[nodiscard]] Decoded decodePicture(std::string bytes, PictureFit fit);
