/*
 * Tests Oracle::tirer for draws of 1, 2 and 4 cards, fed by ScriptedRandom values and watched
 * through FakeWindow, which records each window call as a line. The tests compare the exact order
 * of those calls, the answer text, the caption and the synthesis, and they check how a fresh draw
 * of zero or of a card already out is drawn again. They also cover draws of any other size, which
 * are refused before any window call, and a picture that fails to load, which ends the draw at
 * that box. Seeded runs over many draws check the same rules and the share of draws that show card
 * 1 first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "oracle/oracle.h"
#include "oracle/random.h"
#include "support/fake_window.h"
#include "support/scripted_random.h"
#include "support/seeded_oracle.h"

namespace oracle {
namespace {

using testing::FakeWindow;
using testing::ScriptedRandom;
using testing::SeededOracle;
using Ops = std::vector<std::string>;

// The expected text of a card, built the same way as the deck builds it: title, CR LF, meaning.
std::string T(int card)
{
    return std::string(cardTitle(card)) + "\r\n" + std::string(cardMeaning(card));
}

// Every draw starts by hiding the five picture boxes and then Text1, in this order; "Image2" is
// written with a capital, as the box is named.
const Ops kHideAll = {"hide image1", "hide Image2", "hide image3", "hide image4", "hide image5", "hide Text1"};

Ops concat(std::initializer_list<Ops> parts)
{
    Ops all;
    for (const Ops& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A draw against a scripted generator and a recording window.
struct Scripted {
    // The members are built in the order they are declared, so window and random already exist
    // when oracle receives them. ChargeTab runs at once so that tirer has a loaded deck.
    explicit Scripted(ScriptedRandom script) : random(std::move(script)), oracle(window, random) { oracle.ChargeTab(); }
    FakeWindow window;
    ScriptedRandom random;
    Oracle oracle;
};

// A one-card draw never sets Label1, so the caption keeps its "start" value. The script must also
// be used up exactly, with one value for one card.
TEST(Draw, oneCardDrawShowsImage1WritesOneAnswerAndLeavesLabel1)
{
    Scripted s(ScriptedRandom::draws({5}));
    ASSERT_FALSE(s.oracle.tirer(1));
    EXPECT_EQ(s.window.ops,
              concat({kHideAll,
                      {"load image1 vqk05.jpg", "show image1", "set Text1", "read Text1", "set Text1", "show Text1"}}));
    EXPECT_EQ(s.window.shownText(), "Ceci est la réponse à votre question.\r\n" + T(5));
    EXPECT_EQ(s.window.caption(), "start");
    EXPECT_EQ(s.random.remaining(), 0U);
}

// 5 + 18 = 23 reduces to 2 + 3 = 5, so image5 loads vqk05.jpg again. Each card after the first
// reads Text1 and writes it back with its own part added.
TEST(Draw, twoCardDrawOfFiveAndEighteenGivesSynthesisFive)
{
    Scripted s(ScriptedRandom::draws({5, 18}));
    ASSERT_FALSE(s.oracle.tirer(2));
    EXPECT_EQ(s.window.ops,
              concat({kHideAll,
                      {"load image1 vqk05.jpg", "show image1", "set Text1", "read Text1", "set Text1",
                       "load Image2 vqk18.jpg", "show Image2", "read Text1", "set Text1", "load image5 vqk05.jpg",
                       "show image5", "read Text1", "set Text1", "set Label1", "show Text1"}}));
    EXPECT_EQ(s.window.shownText(), "Ceci est ce qui est pour (à gauche):\r\n" + T(5) +
                                        "\r\n\r\nCeci est ce qui est contre (à droite) :\r\n" + T(18) +
                                        "\r\n\r\nCeci est la synthèse (extrême droite) : \r\n" + T(5));
    EXPECT_EQ(s.window.caption(), "Ceci constitue la réponse finale de l'oracle\r\nPressez tirage pour recommencer.");
    EXPECT_EQ(s.oracle.Synthese(), 5);
}

// 21 + 20 + 19 + 18 = 78 reduces to 7 + 8 = 15, which becomes the fifth picture, vqk15.jpg.
TEST(Draw, fourCardDrawOfTwentyOneToEighteenGivesSynthesisFifteen)
{
    Scripted s(ScriptedRandom::draws({21, 20, 19, 18}));
    ASSERT_FALSE(s.oracle.tirer(4));
    EXPECT_EQ(s.window.ops, concat({kHideAll,
                                    {"load image1 vqk21.jpg",
                                     "show image1",
                                     "set Text1",
                                     "read Text1",
                                     "set Text1",
                                     "load Image2 vqk20.jpg",
                                     "show Image2",
                                     "read Text1",
                                     "set Text1",
                                     "load image3 vqk19.jpg",
                                     "show image3",
                                     "read Text1",
                                     "set Text1",
                                     "load image4 vqk18.jpg",
                                     "show image4",
                                     "read Text1",
                                     "set Text1",
                                     "load image5 vqk15.jpg",
                                     "show image5",
                                     "read Text1",
                                     "set Text1",
                                     "set Label1",
                                     "show Text1"}}));
    EXPECT_EQ(s.window.shownText(), "Ceci vous représente (à gauche) :\r\n" + T(21) +
                                        "\r\n\r\nCeci sont les obstacles (à droite) :\r\n" + T(20) +
                                        "\r\n\r\nCeci est la discussion (en haut) :\r\n" + T(19) +
                                        "\r\n\r\nCeci est l'ambiance qui domine (en bas) :\r\n" + T(18) +
                                        "\r\n\r\nCeci est la synthèse (extrême droite) : \r\n" + T(15));
    EXPECT_EQ(s.oracle.Synthese(), 15);
    EXPECT_EQ(s.window.cardIn(Box::image5), 15);
}

// 5 + 17 = 22 is not above 22, so it stays 22, the one synthesis that equals its total.
TEST(Draw, twoCardTotalOfTwentyTwoIsUsedUnchanged)
{
    Scripted s(ScriptedRandom::draws({5, 17}));
    ASSERT_FALSE(s.oracle.tirer(2));
    EXPECT_EQ(s.oracle.Synthese(), 22);
    EXPECT_EQ(s.window.cardIn(Box::image5), 22);
    EXPECT_TRUE(s.window.shownText().ends_with("synthèse (extrême droite) : \r\n" + T(22)));
}

// For the first card a draw of 0 gives card 1 rather than a second draw, so no scripted value is
// left over.
TEST(Draw, firstFreshDrawOfZeroIsCardOne)
{
    Scripted s(ScriptedRandom::draws({0}));
    ASSERT_FALSE(s.oracle.tirer(1));
    EXPECT_EQ(s.window.cardIn(Box::image1), 1);
    EXPECT_EQ(s.random.remaining(), 0U);
}

TEST(Draw, laterFreshDrawsOfZeroOrOfAnEarlierCardAreDrawnAgain)
{
    // c1: 0 -> card 1; c2: 0, 1 redrawn, then 3; c3: 1, 3, 0 redrawn, then 7; c4: 3, 1, 7 redrawn, then 9.
    Scripted s(ScriptedRandom::draws({0, 0, 1, 3, 1, 3, 0, 7, 3, 1, 7, 9}));
    ASSERT_FALSE(s.oracle.tirer(4));
    EXPECT_EQ(s.window.cardIn(Box::image1), 1);
    EXPECT_EQ(s.window.cardIn(Box::Image2), 3);
    EXPECT_EQ(s.window.cardIn(Box::image3), 7);
    EXPECT_EQ(s.window.cardIn(Box::image4), 9);
    // 1 + 3 + 7 + 9 = 20, which needs no reduction.
    EXPECT_EQ(s.oracle.Synthese(), 20);
    EXPECT_EQ(s.random.remaining(), 0U);
}

TEST(Draw, aRepeatOfTheFirstCardIsRedrawnInATwoCardDraw)
{
    // Card 1 comes from the 0. The second card then skips 1 (a repeat), 0 and 1 again before it
    // takes 2, so the synthesis is 1 + 2 = 3.
    Scripted s(ScriptedRandom::draws({0, 1, 0, 1, 2}));
    ASSERT_FALSE(s.oracle.tirer(2));
    EXPECT_EQ(s.window.cardIn(Box::Image2), 2);
    EXPECT_EQ(s.oracle.Synthese(), 3);
}

TEST(Draw, anotherDrawReplacesTheTextAndKeepsTheClosingCaption)
{
    Scripted s(ScriptedRandom::draws({21, 20, 19, 18, 4}));
    ASSERT_FALSE(s.oracle.tirer(4));
    // forget clears the recorded calls but not the caption, so the one-card draw that follows
    // shows the caption left by the four-card draw, and no "set Label1" of its own.
    s.window.forget();
    ASSERT_FALSE(s.oracle.tirer(1));
    EXPECT_EQ(s.window.shownText(), "Ceci est la réponse à votre question.\r\n" + T(4));
    EXPECT_EQ(s.window.caption(), "Ceci constitue la réponse finale de l'oracle\r\nPressez tirage pour recommencer.");
    EXPECT_EQ(std::count(s.window.ops.begin(), s.window.ops.end(), "set Label1"), 0);
}

TEST(Draw, onlyOneTwoAndFourCardsAreAccepted)
{
    // Each size other than 1, 2 and 4 throws invalid_argument before the window is touched, so the
    // list of calls stays empty.
    for (int nb : {0, 3, 5, -1}) {
        Scripted s(ScriptedRandom::draws({1, 2, 3, 4}));
        EXPECT_THROW((void)s.oracle.tirer(nb), std::invalid_argument) << nb;
        EXPECT_TRUE(s.window.ops.empty());
    }
}

// One failure row: the draw size, the file whose loading fails, the box it was going into, and the
// call expected to be recorded last.
struct FailureCase {
    int nb;
    const char* failingFile;
    Box box;
    const char* lastOp;
};

class DrawFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DrawFailure, stopsAtThePictureThatCannotBeLoaded)
{
    const FailureCase& c = GetParam();
    // Cards 2, 5, 7, 10: synthesis 7 in a two-card draw, 24 -> 6 in a four-card draw.
    Scripted s(ScriptedRandom::draws({2, 5, 7, 10}));
    // FakeWindow makes the load of this file return "unreadable". The draw must report that box
    // and file, end on that load, never show Text1 and leave the caption as it was.
    s.window.failingFiles = {c.failingFile};
    const std::optional<LoadFailure> failure = s.oracle.tirer(c.nb);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->box, c.box);
    EXPECT_EQ(failure->file, c.failingFile);
    EXPECT_EQ(failure->reason, "unreadable");
    EXPECT_EQ(s.window.ops.back(), c.lastOp);
    EXPECT_EQ(std::count(s.window.ops.begin(), s.window.ops.end(), "show Text1"), 0);
    EXPECT_EQ(s.window.caption(), "start");
}

// Cards 2 and 5 give 7, so a two-card draw fails at image5 on vqk07.jpg. In a four-card draw
// vqk07.jpg is the third card, so it fails at image3, and the synthesis there is vqk06.jpg.
INSTANTIATE_TEST_SUITE_P(EachLoadingStep, DrawFailure,
                         ::testing::Values(FailureCase{1, "vqk02.jpg", Box::image1, "load image1 vqk02.jpg"},
                                           FailureCase{4, "vqk02.jpg", Box::image1, "load image1 vqk02.jpg"},
                                           FailureCase{2, "vqk05.jpg", Box::Image2, "load Image2 vqk05.jpg"},
                                           FailureCase{2, "vqk07.jpg", Box::image5, "load image5 vqk07.jpg"},
                                           FailureCase{4, "vqk07.jpg", Box::image3, "load image3 vqk07.jpg"},
                                           FailureCase{4, "vqk10.jpg", Box::image4, "load image4 vqk10.jpg"},
                                           FailureCase{4, "vqk06.jpg", Box::image5, "load image5 vqk06.jpg"}));

// 29 gives 2 + 9 = 11, 39 gives 12 and 69 gives 15, which is not reduced again. Across every
// possible total, from 1 + 2 = 3 to 21 + 20 + 19 + 18 = 78, the result stays within 3 to 22.
TEST(Synthesis, totalsAboveTwentyTwoBecomeTheirDigitSumOnce)
{
    const std::vector<std::pair<int, int>> cases = {{3, 3},  {21, 21}, {22, 22}, {23, 5},  {29, 11},
                                                    {30, 3}, {41, 5},  {69, 15}, {78, 15}, {39, 12}};
    for (const auto& [total, synthesis] : cases) {
        EXPECT_EQ(reduceTotal(total), synthesis) << total;
    }
    for (int total = 3; total <= 78; ++total) {
        EXPECT_GE(reduceTotal(total), 3) << total;
        EXPECT_LE(reduceTotal(total), 22) << total;
    }
}

TEST(FreshDraw, coversZeroToTwentyOneAndNeverTwentyTwo)
{
    // 0.5 gives 11 and the value just under 1/22 gives 0, which fits 22 equal slices of [0, 1).
    // The value just under 1 gives 21, so 22 is never drawn.
    EXPECT_EQ(freshDraw(0.0F), 0);
    EXPECT_EQ(freshDraw(0.5F), 11);
    EXPECT_EQ(freshDraw(std::nextafter(1.0F, 0.0F)), 21);
    EXPECT_EQ(freshDraw(std::nextafter(1.0F / 22.0F, 0.0F)), 0);
    for (int d = 0; d < kCardCount; ++d) {
        EXPECT_EQ(freshDraw(ScriptedRandom::forDraw(d)), d);
    }
}

// Many draws with a fixed seed: the rules hold in every one of them.
TEST(DrawProperties, cardsDifferAndSynthesisFollowsTheRules)
{
    // 50,000 draws of 2 cards and then 50,000 of 4, all from one seed. A reduced total is at most
    // 6 + 9 = 15, so a synthesis of 22 must come from a total of exactly 22.
    SeededOracle seeded(20261212);
    FakeWindow& window = seeded.window;
    Oracle& oracle = seeded.oracle;
    for (int nb : {2, 4}) {
        for (int i = 0; i < 50'000; ++i) {
            window.forget();
            ASSERT_FALSE(oracle.tirer(nb));
            std::vector<int> cards = {window.cardIn(Box::image1), window.cardIn(Box::Image2)};
            if (nb == 4) {
                cards.push_back(window.cardIn(Box::image3));
                cards.push_back(window.cardIn(Box::image4));
            }
            int total = 0;
            for (std::size_t a = 0; a < cards.size(); ++a) {
                ASSERT_GE(cards[a], 1);
                ASSERT_LE(cards[a], 21);
                total += cards[a];
                for (std::size_t b = a + 1; b < cards.size(); ++b) {
                    ASSERT_NE(cards[a], cards[b]);
                }
            }
            const int synthesis = window.cardIn(Box::image5);
            ASSERT_EQ(synthesis, oracle.Synthese());
            ASSERT_GE(synthesis, 3);
            ASSERT_LE(synthesis, 22);
            ASSERT_EQ(synthesis == 22, total == 22) << total;
            ASSERT_EQ(synthesis, total <= 22 ? total : total / 10 + total % 10);
        }
    }
}

// The first card is card 1 when the draw is 0 or 1, so it has 2 chances in 22, and each of cards 2
// to 21 has 1. Over 220,000 draws that is about 20,000 against 10,000 each.
TEST(DrawProperties, cardOneComesFirstTwiceAsOftenAsEachOtherCard)
{
    SeededOracle seeded(7);
    FakeWindow& window = seeded.window;
    Oracle& oracle = seeded.oracle;
    constexpr int kDraws = 220'000;
    std::array<int, kCardCount + 1> counts{};
    for (int i = 0; i < kDraws; ++i) {
        ASSERT_FALSE(oracle.tirer(1));
        ++counts[static_cast<std::size_t>(window.cardIn(Box::image1))];
    }
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[22], 0);
    // Expected: 2/22 for card 1, 1/22 for cards 2..21. With 20 degrees of
    // freedom, 60 is beyond the 99.999th percentile; a uniform first card
    // would score in the thousands.
    double chiSquare = 0.0;
    for (int k = 1; k <= 21; ++k) {
        // Card 1 expects 220,000 × 2 / 22 = 20,000 draws, and each other card 10,000.
        const double expected = kDraws * (k == 1 ? 2.0 : 1.0) / kCardCount;
        const double diff = counts[static_cast<std::size_t>(k)] - expected;
        chiSquare += diff * diff / expected;
    }
    EXPECT_LT(chiSquare, 60.0);
}

} // namespace
} // namespace oracle
