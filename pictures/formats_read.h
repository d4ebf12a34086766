// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The formats a card may be in: those whose cost the program bounds before
// decoding.
#include <QByteArray>
#include <QString>

#include <array>

enum class Format { Jpeg, Png, Gif, Bmp };

inline constexpr std::array<Format, 4> kFormatsRead{Format::Jpeg, Format::Png, Format::Gif, Format::Bmp};

// Qt's name of a format: "jpeg", "png", "gif", "bmp".
[[nodiscard]] QByteArray formatName(Format format);

// The formats that are read, as French lists them: "JPEG, PNG, GIF et BMP".
[[nodiscard]] QString readFormatNames();
