// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "oracle/deck.h"
#include "oracle/random.h"
#include "support/scripted_random.h"

namespace oracle {
namespace {

using testing::ScriptedRandom;

// Builds a Deck and fills it through ChargeTab with a default ScriptedRandom, so every test below
// reads the same loaded entries.
Deck loadedDeck()
{
    ScriptedRandom random;
    Deck deck;
    deck.ChargeTab(random);
    return deck;
}

// One expected entry: a card number from 1 to 22, its title and meaning, and its picture file
// name.
struct DeckCase {
    int card;
    const char* title;
    const char* meaning;
    const char* file;
};

class DeckEntry : public ::testing::TestWithParam<DeckCase> {};

TEST_P(DeckEntry, holdsTitleCrLfMeaningAndFileName)
{
    const DeckCase& c = GetParam();
    const Deck deck = loadedDeck();
    // The stored text is the title, one CR LF pair, then the meaning, with nothing else between
    // them.
    EXPECT_EQ(deck.TabTexte(c.card), std::string(c.title) + "\r\n" + c.meaning);
    EXPECT_EQ(deck.TabFichier(c.card), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, DeckEntry,
    ::testing::Values(
        DeckCase{1, "Le Play Boy.",
                 "Ce mondain égoïste ne cherche qu'à s'amuser et prendre son plaisir. Son tableau de chasse "
                 "l'intéresse plus que tout et c'est un maître baratineur.",
                 "vqk01.jpg"},
        DeckCase{7, "La Fellation.",
                 "Etape importante d'une vie secxuelle réussie, la fellation est un cadeau, elle exprime un "
                 "triomphye légitime.",
                 "vqk07.jpg"},
        DeckCase{9, "La Chasteté.",
                 "Ceci est le signe d'une grande force morale, il s'agit d'abstinence pour évoluer vers un plus "
                 "spirituel. Donc pas question de sexe pour l'instant.",
                 "vqk09.jpg"},
        DeckCase{10, "Nouvel Amant.",
                 "C'est vous ou c'est l'autre. Dans la majorité des cas, il s'agit d'une heureuse rencontre.",
                 "vqk10.jpg"},
        DeckCase{16, "La Panne.",
                 "Que dire? ça ne marche pas, on dit que cela arrive à tout le monde, n'en prenez donc pas "
                 "ombrage, mais pour le moment, c'est ceinture!",
                 "vqk16.jpg"},
        DeckCase{22, "Les Fantasmes.",
                 "Les fantasmes sont le combustible de la vie sexuelle, mais il faut qu'ils soient réalisables.",
                 "vqk22.jpg"}));

// For "Le Play Boy.", 12 characters long, the CR LF must sit at positions 12 and 13 and the
// meaning start at 14. Searching for either character from there finds any lone CR or LF further
// in.
TEST(Deck, everyTextHasOneCrLfRightAfterItsTitleAndNoOtherBreak)
{
    const Deck deck = loadedDeck();
    for (int k = 1; k <= kCardCount; ++k) {
        SCOPED_TRACE(k);
        const std::string& text = deck.TabTexte(k);
        const std::string title(cardTitle(k));
        EXPECT_EQ(text.find("\r\n"), title.size());
        EXPECT_EQ(text.find_first_of("\r\n", title.size() + 2), std::string::npos);
        EXPECT_EQ(text.substr(title.size() + 2), cardMeaning(k));
    }
}

TEST(Deck, fileNamesAreVqkTwoDigitsJpg)
{
    const Deck deck = loadedDeck();
    const std::array<const char*, kCardCount> names{
        "vqk01.jpg", "vqk02.jpg", "vqk03.jpg", "vqk04.jpg", "vqk05.jpg", "vqk06.jpg", "vqk07.jpg", "vqk08.jpg",
        "vqk09.jpg", "vqk10.jpg", "vqk11.jpg", "vqk12.jpg", "vqk13.jpg", "vqk14.jpg", "vqk15.jpg", "vqk16.jpg",
        "vqk17.jpg", "vqk18.jpg", "vqk19.jpg", "vqk20.jpg", "vqk21.jpg", "vqk22.jpg"};
    // Card numbers start at 1, so card k is at index k - 1 of the table; TabFichier and the free
    // pictureFileName must agree.
    for (int k = 1; k <= kCardCount; ++k) {
        EXPECT_EQ(deck.TabFichier(k), names[static_cast<std::size_t>(k - 1)]);
        EXPECT_EQ(pictureFileName(k), names[static_cast<std::size_t>(k - 1)]);
    }
    // A scale of 2 inserts "@2x" before ".jpg", and the number keeps its two digits.
    EXPECT_EQ(pictureFileName(5, 2), "vqk05@2x.jpg");
    EXPECT_EQ(pictureFileName(22, 2), "vqk22@2x.jpg");
}

// Both ends of the range are tested for each accessor: 0 and -1 below, 23 and 100 above the 22
// cards.
TEST(Deck, cardNumbersOutsideOneToTwentyTwoAreRefused)
{
    const Deck deck = loadedDeck();
    EXPECT_THROW((void)deck.TabTexte(0), std::out_of_range);
    EXPECT_THROW((void)deck.TabFichier(23), std::out_of_range);
    EXPECT_THROW((void)cardTitle(-1), std::out_of_range);
    EXPECT_THROW((void)pictureFileName(0), std::out_of_range);
    EXPECT_THROW((void)pictureFileName(100), std::out_of_range);
}

// The second ChargeTab must neither seed again (seeds stays 1) nor change a text already loaded.
TEST(Deck, chargeTabSeedsOnceAndLaterCallsChangeNothing)
{
    ScriptedRandom random;
    Deck deck;
    EXPECT_FALSE(deck.loaded());
    deck.ChargeTab(random);
    EXPECT_TRUE(deck.loaded());
    const std::string first = deck.TabTexte(3);
    deck.ChargeTab(random);
    EXPECT_EQ(random.seeds, 1);
    EXPECT_EQ(deck.TabTexte(3), first);
}

TEST(ClockRandom, valuesAreInUnitIntervalAndDifferentTimesGiveDifferentSequences)
{
    ClockRandom a;
    ClockRandom b;
    // The two seeds differ by 1, so at least one of the 16 values must differ. Every value must
    // lie in [0, 1).
    a.seed(1'765'000'000'000'000'000ULL);
    b.seed(1'765'000'000'000'000'001ULL); // one nanosecond later
    bool differ = false;
    for (int i = 0; i < 16; ++i) {
        const float ra = a.next();
        const float rb = b.next();
        EXPECT_GE(ra, 0.0F);
        EXPECT_LT(ra, 1.0F);
        differ = differ || ra != rb;
    }
    EXPECT_TRUE(differ);
}

TEST(ClockRandom, seedingFromTheClockTwiceGivesDifferentSequences)
{
    ClockRandom a;
    ClockRandom b;
    a.seedFromClock();
    // The pause lets the clock move on between the two seeds, so the sequences can differ.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    b.seedFromClock();
    std::vector<float> sa;
    std::vector<float> sb;
    for (int i = 0; i < 8; ++i) {
        sa.push_back(a.next());
        sb.push_back(b.next());
    }
    EXPECT_NE(sa, sb);
}

TEST(ClockRandom, sameSeedGivesSameSequence)
{
    ClockRandom a;
    ClockRandom b;
    // The same seed must give the same values, which the scripted and seeded tests depend on.
    a.seed(42);
    b.seed(42);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(a.next(), b.next());
    }
}

} // namespace
} // namespace oracle
