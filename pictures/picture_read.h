// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What reading a card picture gives the window's process (the bounds it is
// read within are in protocol/limits.h).
#include <QImage>
#include <QSize>

#include <optional>

#include "pictures/refusal.h"
#include "protocol/limits.h"

// Reading one card picture, with the reason when it cannot be shown. A card
// file is outside input: reading it is bounded in time and memory whatever it
// holds.
struct PictureRead {
    QImage image;                   // the picture at the size asked, upright; null when refused
    QSize size;                     // the whole picture's size, upright
    std::optional<Refusal> refusal; // why, when image is null
};

// A refused read.
[[nodiscard]] PictureRead refusedRead(Reason reason, QStringList figures = {});
[[nodiscard]] PictureRead refusedRead(Refusal refusal);
