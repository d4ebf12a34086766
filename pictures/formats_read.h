// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The formats that are read, as French lists them: "JPEG, PNG, GIF et BMP".
[[nodiscard]] QString readFormatNames();
