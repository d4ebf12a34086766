#pragma once

// The window's own texts, in French; the draw's texts are the core's.
#include <QString>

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

// A card box as screen readers name it: its place, then its card's title.
[[nodiscard]] QString boxName(oracle::Box box, std::string_view cardTitle);

// Text1 when a card's picture cannot be shown: the file, its folder and why.
[[nodiscard]] QString cannotShow(const std::string& file, const std::filesystem::path& folder, const Refusal& refusal);

} // namespace texts
