// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string_view>

#include "oracle/deck.h"
#include "oracle/window_ops.h"

namespace oracle {

// The caption a draw of two or four cards leaves.
inline constexpr std::string_view kClosingCaption =
    "Ceci constitue la réponse finale de l'oracle\r\nPressez tirage pour recommencer.";

class RandomSource;

// d = floor(22 r), 0..21 for every r in [0, 1).
[[nodiscard]] int freshDraw(float r);

// The synthesis card of a total: totals above 22 become their digit sum, once.
[[nodiscard]] int reduceTotal(int total);

// The deck, the generator and the draw, as the window holds them.
class Oracle {
public:
    Oracle(WindowOps& window, RandomSource& random);

    void ChargeTab();

    // One consultation with nb = 1, 2 or 4 cards. Returns the picture that
    // could not be loaded, if any; the draw stops at that picture.
    [[nodiscard]] std::optional<LoadFailure> tirer(int nb);

    [[nodiscard]] int Synthese() const { return synthese_; }

private:
    [[nodiscard]] int drawAvoiding(int first, int second, int third);
    [[nodiscard]] std::optional<LoadFailure> showCard(Box box, int card);
    void appendCard(std::string_view heading, int card);

    WindowOps& window_;
    RandomSource& random_;
    Deck deck_;
    int synthese_ = 0;
};

} // namespace oracle
