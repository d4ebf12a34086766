// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QCoreApplication;

// Loads Qt's own French texts (context menus, standard buttons) into the
// application. Returns false when Qt's French translation is not installed.
bool installQtFrenchTexts(QCoreApplication& app);
