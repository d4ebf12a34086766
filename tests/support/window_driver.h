// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>
#include <QTest>

#include <memory>

#include "support/fixture_deck.h"
#include "support/scripted_random.h"
#include "window/form1.h"
#include "window/texts.h"

namespace window_testing {

using oracle::testing::ScriptedRandom;

// The captions, as the core and the window give them (draw_test holds their
// words); the help text is tested against its words.
inline const QString kClosingCaption =
    QString::fromUtf8(oracle::kClosingCaption.data(), static_cast<qsizetype>(oracle::kClosingCaption.size()));
// Built from the text's data and size rather than a terminated string, so the QString holds
// exactly the view's characters.
inline const QString kStartCaption =
    QString::fromUtf8(texts::kStartCaption.data(), static_cast<qsizetype>(texts::kStartCaption.size()));
// The lines are joined by CRLF, the separator the window's texts use, so a comparison with the
// shown help must match byte for byte.
inline const QString kHelpText = QStringLiteral(
    "Aide.\r\n"
    "Pensez à ce que vous attendez de votre partenaire sensuel et effectuez le tirage, la réponse est immédiate.\r\n"
    "Tirage à 1 lame, la réponse est directe.\r\n"
    "Tirage à 2 lames, ce que vous souhaitez, ce qui est inenvisageable et le résultat probable.\r\n"
    "Tirage à 4 lames, c'est une analyse globale de la situation.\r\n"
    "Amusez-vous!");
// The five picture boxes in the order shownBoxes reports them; the capital in "Image2" is part of
// the object name findChild looks up.
inline const char* const kBoxNames[] = {"image1", "Image2", "image3", "image4", "image5"};

// The answer text for one card: its title, a CRLF, then its meaning, each decoded from UTF-8.
inline QString cardText(int card)
{
    const auto title = oracle::cardTitle(card);
    const auto meaning = oracle::cardMeaning(card);
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())) + QStringLiteral("\r\n") +
           QString::fromUtf8(meaning.data(), static_cast<qsizetype>(meaning.size()));
}

// A window on the deck given (or on no deck), whose generator yields the fresh draws given.
struct Window {
    // Without a deck, the form is given an empty folder path.
    explicit Window(std::initializer_list<int> draws = {}) : Window(std::filesystem::path(), draws) {}
    explicit Window(const FixtureDeck& deck, std::initializer_list<int> draws = {}) : Window(deck.nativeFolder(), draws)
    {
    }
    // The generator is moved into the form, which owns it; random keeps a raw pointer to it that
    // stays valid only as long as form lives.
    Window(const std::filesystem::path& folder, std::initializer_list<int> draws)
    {
        auto scripted = std::make_unique<ScriptedRandom>(ScriptedRandom::draws(draws));
        random = scripted.get();
        form = std::make_unique<Form1>(folder, std::move(scripted));
        form->show();
    }
    // Returns null when no child bears that name or type, so the helpers below need names that
    // exist.
    template <typename T = QWidget> T* find(const char* name) const { return form->findChild<T*>(QLatin1String(name)); }
    void click(const char* name) const { QTest::mouseClick(find(name), Qt::LeftButton); }
    [[nodiscard]] QString answer() const { return QString::fromStdString(form->answerText()); }
    // Lists the visible boxes in kBoxNames order; a draw stopped after its first card gives just
    // image1.
    [[nodiscard]] QStringList shownBoxes() const
    {
        QStringList shown;
        for (const char* name : kBoxNames) {
            if (find(name)->isVisible()) {
                shown << QLatin1String(name);
            }
        }
        return shown;
    }
    // Identifies the card from the pixels of the shown pixmap through FixtureDeck::cardOf, so it
    // checks what is displayed, not what was drawn.
    [[nodiscard]] int cardIn(const char* name) const
    {
        return FixtureDeck::cardOf(find<QLabel>(name)->pixmap().toImage());
    }

    // Assigning a new ScriptedRandom to *random replaces the script inside the form, which is how
    // a test sets the next draw.
    ScriptedRandom* random = nullptr;
    std::unique_ptr<Form1> form;
};

} // namespace window_testing
