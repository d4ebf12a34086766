// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QSize>

#include <filesystem>
#include <string>

#include "pictures/picture_read.h"

// Decoding a card file's bytes into pixels, in the decoder process: the
// format told from the first bytes, its structure checked and its work
// bounded, then the format's reader.

// Decodes a picture file's bytes. Unless it is scaled down (see PictureFit),
// only its top-left part of the given size (in the picture's pixels, upright)
// is decoded where the format allows it: that is all of it that a card box can
// ever show on screen.
[[nodiscard]] PictureRead decodePicture(QByteArray bytes, QSize visible, PictureFit fit = {});

// Reads the file `name` in `folder` (see readCardFile), then decodes it.
[[nodiscard]] PictureRead readPicture(const std::filesystem::path& folder, const std::string& name, QSize visible,
                                      PictureFit fit = {});
