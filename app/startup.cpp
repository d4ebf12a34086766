// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/startup.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

#include "app/qt_french.h"
#include "oracle/deck.h"
#include "pictures/card_file.h"
#include "pictures/compiled_picture.h"

void prepareApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("orvendel"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvendel.Orvendel"));
    // The icon's pixels are compiled in: no image decoder is loaded at start.
    QIcon icon(QPixmap::fromImage(compiledPicture(QStringLiteral(":/icon-64.pixels"))));
    // The 2x icon is added only when the primary screen's pixel ratio is above 1; the null check
    // covers a platform with no screen.
    if (QGuiApplication::primaryScreen() != nullptr && QGuiApplication::primaryScreen()->devicePixelRatio() > 1) {
        icon.addPixmap(QPixmap::fromImage(compiledPicture(QStringLiteral(":/icon-128.pixels"))));
    }
    QApplication::setWindowIcon(icon);
    // The result is not checked: without the translation, Qt's own texts stay in English.
    installQtFrenchTexts(app);
}

bool holdsACardPicture(const std::filesystem::path& folder)
{
    // Each card 1 to kCardCount is tried at scales 1 and 2, and the first file found ends the
    // search.
    for (int k = 1; k <= oracle::kCardCount; ++k) {
        for (int scale : {1, 2}) {
            if (cardFileIsThere(folder, oracle::pictureFileName(k, scale))) {
                return true;
            }
        }
    }
    return false;
}

std::vector<std::filesystem::path> installedDecks(const std::filesystem::path& programFolder)
{
    // lexically_normal folds ".." in the name alone, without reading the disk. Order matters:
    // chooseCardFolder takes the first deck that holds a card.
    return {(programFolder / ORVENDEL_DECK_FROM_PROGRAM).lexically_normal(), ORVENDEL_INSTALLED_DECK};
}

std::filesystem::path decoderProgram(const std::filesystem::path& programFolder)
{
    std::filesystem::path beside = (programFolder / ORVENDEL_DECODER_FROM_PROGRAM).lexically_normal();
    std::error_code error;
    // An error while checking counts as absent, so the installed path is used.
    return std::filesystem::is_regular_file(beside, error) ? beside : std::filesystem::path(ORVENDEL_INSTALLED_DECODER);
}

std::filesystem::path chooseCardFolder(const std::filesystem::path& working,
                                       const std::vector<std::filesystem::path>& installed)
{
    if (holdsACardPicture(working)) {
        return working;
    }
    for (const std::filesystem::path& deck : installed) {
        if (holdsACardPicture(deck)) {
            return deck;
        }
    }
    // With no card anywhere the working folder is still returned, so the result is never empty
    // unless working is.
    return working;
}
