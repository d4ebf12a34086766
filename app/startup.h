// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <vector>

class QApplication;

// What the program sets up before it opens its window: names, icon and Qt's
// French texts.
void prepareApplication(QApplication& app);

// Where the installed deck may be, in this order: beside the program, as it
// was installed relative to it (so that an installed tree can be moved), then
// at the path it was installed to.
[[nodiscard]] std::vector<std::filesystem::path> installedDecks(const std::filesystem::path& programFolder);

// The picture decoder's executable: beside the program, where it was installed
// relative to it, else at the path it was installed to.
[[nodiscard]] std::filesystem::path decoderProgram(const std::filesystem::path& programFolder);

// Whether folder holds a card picture (vqkNN.jpg or vqkNN@2x.jpg).
[[nodiscard]] bool holdsACardPicture(const std::filesystem::path& folder);

// The folder the cards are read from when none is given: the working folder
// when it holds a card picture (vqkNN.jpg or vqkNN@2x.jpg), else the first of
// the installed decks that holds one, else the working folder all the same.
[[nodiscard]] std::filesystem::path chooseCardFolder(const std::filesystem::path& working,
                                                     const std::vector<std::filesystem::path>& installed);
