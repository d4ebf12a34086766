// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace oracle {

// The five card boxes, by role: first (left), second (right), third (top),
// fourth (bottom), synthesis (far right).
enum class Box { image1, Image2, image3, image4, image5 };
// How many places for a card the window has: one a Box.
inline constexpr std::size_t kBoxCount = 5;

// A picture the window could not put in a box; the draw stopped there.
struct LoadFailure {
    Box box;
    std::string file;   // the file the window tried: the card's, or another picture of it
    std::string reason; // what the window says of it, in its own words
};

// What the draw asks of the window. The window implements these on its widgets.
class WindowOps {
public:
    virtual ~WindowOps() = default;
    virtual void setBoxVisible(Box box, bool visible) = 0;
    // Loads card's picture file (a bare name, looked up in the folder the
    // window reads the cards from) into the box, which takes the picture's
    // size. Returns what failed, or nothing when the picture is in the box.
    [[nodiscard]] virtual std::optional<LoadFailure> loadPicture(Box box, int card, const std::string& file) = 0;
    virtual void setTextVisible(bool visible) = 0;
    virtual void setText(const std::string& text) = 0;
    [[nodiscard]] virtual std::string text() const = 0;
    virtual void setCaption(const std::string& caption) = 0;
};

} // namespace oracle
