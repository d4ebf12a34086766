// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QSize>

#include <filesystem>
#include <optional>
#include <string>

#include "pictures/refusal.h"

// A card's picture as a card box shows it.
struct CardPicture {
    QImage image;                   // what can be seen of it, at its device pixel ratio; null when refused
    QSize size;                     // the size it is shown at, in device-independent pixels
    std::string file;               // the file read: the card's, or its double-resolution one
    std::optional<Refusal> refusal; // why, when image is null
};

// Reads card's picture from folder for a screen of the given scale (1, or 2 on
// a high-density screen). At
// scale 2 the card's double-resolution picture is read where there is one; one
// that is there but unreadable is refused, not replaced. A picture that fits
// in place (in device-independent pixels) keeps its size and its pixels; a
// larger one is scaled down to fit it, its aspect kept, to the screen's pixels.
[[nodiscard]] CardPicture readCardPicture(const std::filesystem::path& folder, int card, int scale, QSize place);
