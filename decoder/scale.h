// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "decoder/image.h"

// Multiplies each pixel's colour by its alpha (what the screen takes), once.
void premultiply(Image& image);

// The picture scaled to `size` by area averaging: each pixel made is the
// mean of the picture's area it covers, each of those pixels weighed by the
// part of it covered (colours weighed by alpha). Empty when there is no memory.
[[nodiscard]] Image scaled(const Image& source, Size size);
