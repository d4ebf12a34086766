// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Which formats a card may be in, told from a file's first bytes. Only
// formats whose cost the program bounds before decoding are read (JPEG, PNG,
// GIF, BMP); each is handed to Qt by name, so that no other image plug-in is
// ever asked about, or loaded for, a card file. Vector pictures, documents and
// other formats are refused with their name.
#include <QByteArray>
#include <QByteArrayView>

#include <optional>

#include "pictures/formats_read.h"
#include "pictures/refusal.h"

struct PictureFormat {
    std::optional<Format> format;   // the format read; none when refused
    std::optional<Refusal> refusal; // why, when the format is not read
};

[[nodiscard]] PictureFormat pictureFormat(QByteArrayView bytes);
