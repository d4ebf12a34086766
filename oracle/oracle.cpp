// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "oracle/oracle.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "oracle/random.h"

namespace oracle {

namespace {

// Every box, each hidden at the start of a draw.
constexpr std::array<Box, kBoxCount> kAllBoxes{Box::image1, Box::Image2, Box::image3, Box::image4, Box::image5};

constexpr std::string_view kHeadingAnswer = "Ceci est la réponse à votre question.";
constexpr std::string_view kHeadingFor = "Ceci est ce qui est pour (à gauche):";
constexpr std::string_view kHeadingAgainst = "Ceci est ce qui est contre (à droite) :";
constexpr std::string_view kHeadingYou = "Ceci vous représente (à gauche) :";
constexpr std::string_view kHeadingObstacles = "Ceci sont les obstacles (à droite) :";
constexpr std::string_view kHeadingDiscussion = "Ceci est la discussion (en haut) :";
constexpr std::string_view kHeadingMood = "Ceci est l'ambiance qui domine (en bas) :";
constexpr std::string_view kHeadingSynthesis = "Ceci est la synthèse (extrême droite) : ";

} // namespace

// For r from 0 up to just below 1, the result runs from 0 to 21.
int freshDraw(float r)
{
    // In double, 22 r is exact, so the largest float below 1 gives 21.
    return static_cast<int>(std::floor(static_cast<double>(r) * kCardCount));
}

// A total above 22 is replaced by the sum of its decimal digits: 12 + 15 = 27 gives 2 + 7 = 9.
int reduceTotal(int total)
{
    if (total <= kCardCount) {
        return total;
    }
    int digits = 0;
    for (int rest = total; rest > 0; rest /= 10) {
        digits += rest % 10;
    }
    return digits;
}

// The Oracle keeps references, so the window and the generator must outlive it.
Oracle::Oracle(WindowOps& window, RandomSource& random) : window_(window), random_(random) {}

void Oracle::ChargeTab()
{
    deck_.ChargeTab(random_);
}

int Oracle::drawAvoiding(int first, int second, int third)
{
    int card = 0;
    // Redraws until the card is nonzero and differs from every card already laid; the zeros passed
    // for unused slots add no extra condition.
    while (card == 0 || card == first || card == second || card == third) {
        card = freshDraw(random_.next());
    }
    return card;
}

std::optional<LoadFailure> Oracle::showCard(Box box, int card)
{
    // A failed picture load leaves the box hidden and is handed back to the caller.
    if (std::optional<LoadFailure> failure = window_.loadPicture(box, card, deck_.TabFichier(card))) {
        return failure;
    }
    window_.setBoxVisible(box, true);
    return std::nullopt;
}

void Oracle::appendCard(std::string_view heading, int card)
{
    // Starts from the text the window holds now, then adds a blank line, the heading, and the
    // card's title and meaning.
    std::string text = window_.text();
    text.append(kCrLf).append(kCrLf).append(heading).append(kCrLf).append(deck_.TabTexte(card));
    window_.setText(text);
}

std::optional<LoadFailure> Oracle::tirer(int nb)
{
    if (nb != 1 && nb != 2 && nb != 4) {
        throw std::invalid_argument("tirer takes 1, 2 or 4 cards, not " + std::to_string(nb));
    }
    if (!deck_.loaded()) {
        throw std::logic_error("tirer before ChargeTab");
    }

    // Everything is hidden first, and the text is shown again only at the end, so a load failure
    // that returns early leaves the text hidden.
    for (Box box : kAllBoxes) {
        window_.setBoxVisible(box, false);
    }
    window_.setTextVisible(false);

    const int d = freshDraw(random_.next());
    // A draw of 0 is shown as card 1, so the first card is never redrawn.
    const int c1 = d == 0 ? 1 : d;
    if (auto failure = showCard(Box::image1, c1)) {
        return failure;
    }
    const std::string_view firstHeading = nb == 1 ? kHeadingAnswer : nb == 2 ? kHeadingFor : kHeadingYou;
    std::string text(firstHeading);
    text.append(kCrLf);
    window_.setText(text);
    // The heading is set, read back from the window, and the first card's text is then appended to
    // it.
    text = window_.text();
    text.append(deck_.TabTexte(c1));
    window_.setText(text);

    int c2 = 0;
    int c3 = 0;
    int c4 = 0;
    if (nb > 1) {
        c2 = drawAvoiding(c1, 0, 0);
        if (auto failure = showCard(Box::Image2, c2)) {
            return failure;
        }
        appendCard(nb == 2 ? kHeadingAgainst : kHeadingObstacles, c2);
    }
    if (nb > 2) {
        c3 = drawAvoiding(c1, c2, 0);
        if (auto failure = showCard(Box::image3, c3)) {
            return failure;
        }
        appendCard(kHeadingDiscussion, c3);
        c4 = drawAvoiding(c1, c2, c3);
        if (auto failure = showCard(Box::image4, c4)) {
            return failure;
        }
        appendCard(kHeadingMood, c4);
    }
    if (nb > 1) {
        // For two cards, c3 and c4 stay 0, so only c1 and c2 are summed. The highest four-card
        // total, 21 + 20 + 19 + 18 = 78, reduces to 15, which keeps the synthesis card within
        // 1..22.
        synthese_ = reduceTotal(c1 + c2 + c3 + c4);
        if (auto failure = showCard(Box::image5, synthese_)) {
            return failure;
        }
        appendCard(kHeadingSynthesis, synthese_);
        // Only draws of two or four cards change the caption.
        window_.setCaption(std::string(kClosingCaption));
    }

    window_.setTextVisible(true);
    return std::nullopt;
}

} // namespace oracle
