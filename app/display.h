// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Without a usable display Qt ends the process with abort() (a core file, and
// an English text that suggests reinstalling). While QApplication is made,
// Qt's messages are held: if its platform cannot start, the program says so
// in French and exits with status 1; otherwise the held messages go out as
// usual.
class DisplayWatch {
public:
    // The platform asked for on the command line, else QT_QPA_PLATFORM's.
    explicit DisplayWatch(const QString& platform);
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;
};

// The French line for a start with no usable display: the platform asked
// for (empty when none), and DISPLAY and WAYLAND_DISPLAY (null when unset).
[[nodiscard]] QString noDisplayText(const QString& platform, const char* display, const char* waylandDisplay);
