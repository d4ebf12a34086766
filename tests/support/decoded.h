// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The decoder's readers run in the test's own process, their result as the
// window's process receives it: a QImage, or a refusal in the window's words.
#include <QByteArray>
#include <QImage>

#include <filesystem>
#include <string>

#include "decoder/picture.h"
#include "pictures/card_file.h"
#include "pictures/picture_read.h"

namespace decoded {

// A fit no picture exceeds: every picture at its own size.
inline constexpr PictureFit kWhole{{picture_limits::kMaxSide, picture_limits::kMaxSide}, 1};

inline PictureRead decode(const QByteArray& bytes, PictureFit fit = kWhole)
{
    Decoded made = decodePicture(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), fit);
    if (made.refusal) {
        return refusedRead(refusalOf(*made.refusal));
    }
    const Image& image = made.image;
    const QImage::Format format = !image.alpha          ? QImage::Format_RGB32
                                  : image.premultiplied ? QImage::Format_ARGB32_Premultiplied
                                                        : QImage::Format_ARGB32;
    const QImage view(reinterpret_cast<const uchar*>(image.pixels.data()), image.size.width, image.size.height,
                      static_cast<qsizetype>(image.size.width) * 4, format);
    return {view.copy(), QSize(made.size.width, made.size.height), std::nullopt};
}

// Reads the file `name` in `folder` as the window does, then decodes it.
inline PictureRead readFile(const std::filesystem::path& folder, const std::string& name, PictureFit fit = kWhole)
{
    FileRead file = readCardFile(folder, name, picture_limits::kMaxFileBytes);
    if (file.refusal) {
        return refusedRead(std::move(*file.refusal));
    }
    return decode(file.bytes, fit);
}

} // namespace decoded
