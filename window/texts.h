// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The window's own texts, in French; the draw's texts are the core's.
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>
#include <string_view>

#include "oracle/window_ops.h"

struct Refusal;

namespace texts {

// Shown in Text1 by "?" and F1.
extern const QString kHelp;
// Label1 until the first draw of two or four cards.
extern const std::string_view kStartCaption;
// What screen readers call the controls that show no text of their own.
extern const QString kHelpName;
extern const QString kAnswerName;
extern const QString kCardBackName;
// The window's description to screen readers, read on each return to the
// window: the keys, which the help text does not give, in short; each
// button tells its own key too.
extern const QString kKeys;

// A card box's place, in the words of the answer's headings.
[[nodiscard]] QString placeName(oracle::Box box);
// A card box as screen readers name it: its place, then its card's title.
[[nodiscard]] QString boxName(oracle::Box box, std::string_view cardTitle);
// A text as screen readers are to speak it: each line ends a sentence, so
// that speech pauses there, and lines are joined by one space.
[[nodiscard]] QString spoken(const QString& text);
// What screen readers are told of a draw stopped by a card that cannot be
// shown: the cards shown before it, by their box names, then the place of the
// card that stopped it and why.
[[nodiscard]] QString stoppedDraw(const QStringList& shown, oracle::Box stoppedAt, const QString& why);

// Text1 when a card's picture cannot be shown: the file, its folder and why.
[[nodiscard]] QString cannotShow(const std::string& file, const std::filesystem::path& folder, const Refusal& refusal);

} // namespace texts
