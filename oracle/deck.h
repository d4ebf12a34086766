// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <string>
#include <string_view>

namespace oracle {

inline constexpr int kCardCount = 22;
inline constexpr std::string_view kCrLf = "\r\n";

// Indexed by card number 1..22; index 0 is never used.
using CardTable = std::array<std::string, kCardCount + 1>;

[[nodiscard]] std::string_view cardTitle(int card);
[[nodiscard]] std::string_view cardMeaning(int card);

// The picture file of a card: "vqk" + its number in two digits + ".jpg"; at
// scale 2, the double-resolution picture "vqkNN@2x.jpg".
[[nodiscard]] std::string pictureFileName(int card, int scale = 1);

class RandomSource;

// The card texts and picture file names. ChargeTab fills them once; they
// never change afterwards.
class Deck {
public:
    // Fills TabTexte and TabFichier and seeds the generator from the clock.
    // Later calls do nothing: the tables stay and the sequence is not reseeded.
    void ChargeTab(RandomSource& random);

    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] const std::string& TabTexte(int card) const;
    [[nodiscard]] const std::string& TabFichier(int card) const;

private:
    CardTable texts_;
    CardTable files_;
    bool loaded_ = false;
};

} // namespace oracle
