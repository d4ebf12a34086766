// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/qt_french.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtFrenchTexts(QCoreApplication& app)
{
    // Parented to app so it lives as long as the application; if loading fails it is deleted at
    // once. load builds the file name from "qtbase", "_" and the French locale, in Qt's
    // translations folder.
    auto* texts = new QTranslator(&app);
    if (!texts->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete texts;
        return false;
    }
    return QCoreApplication::installTranslator(texts);
}
