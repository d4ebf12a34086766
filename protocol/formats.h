// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Which formats a card may be in, told from a file's first bytes. Only
// formats whose cost the program bounds before decoding are read (JPEG, PNG,
// GIF, BMP). Vector pictures, documents and other formats are refused with
// their name, which travels as a number.
#include <array>
#include <optional>

#include "protocol/bytes.h"
#include "protocol/limits.h"

enum class Format { Jpeg, Png, Gif, Bmp };

inline constexpr std::array<Format, 4> kFormatsRead{Format::Jpeg, Format::Png, Format::Gif, Format::Bmp};

// The formats a refusal may name, as a figure: its index in kFormatNames.
enum class NamedFormat { Jpeg, Png, Gif, Bmp, Pdf, Tiff, Mng, Icns, Xpm, Xbm, Ico, Cur, WebP, Pnm, Svg };
inline constexpr std::array<const char*, 15> kFormatNames{"JPEG", "PNG", "GIF", "BMP", "PDF",  "TIFF", "MNG", "ICNS",
                                                          "XPM",  "XBM", "ICO", "CUR", "WebP", "PNM",  "SVG"};

struct PictureFormat {
    std::optional<Format> format;         // the format read; none when refused
    std::optional<DecodeRefusal> refusal; // why, when the format is not read
};

[[nodiscard]] PictureFormat pictureFormat(ByteView bytes);
