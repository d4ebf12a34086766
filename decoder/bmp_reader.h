// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QSize>

#include "pictures/picture_read.h"

// Reads a BMP file once its headers are checked against its length: the
// pixel data the header promises must be in the file. Uncompressed pictures
// (bottom-up or top-down, with or without bit fields) are decoded by Qt;
// run-length-encoded ones (RLE8, RLE4) by the program, which walks their
// escapes once: pixels a run skips stay the palette's first colour, and data
// that stops before the last row is refused as truncated. BMP files that carry
// a JPEG or PNG picture are refused with that reason.
[[nodiscard]] PictureRead readBmp(const QByteArray& bytes, QSize visible);
