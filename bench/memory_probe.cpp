// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Resident memory of the real window (offscreen, our deck from the build tree) at start, after
// 10 four-card draws and after 10,000, with the window repainted after each.
#include <QApplication>
#include <QPushButton>

#include <cstdio>

#include "support/process_memory.h"
#include "window/form1.h"

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Form1 form(ORVENDEL_DECK_BUILD_DIR);
    form.showMaximized();
    QApplication::processEvents();
    auto* tirage4 = form.findChild<QPushButton*>(QStringLiteral("Command4"));
    std::printf("at start:           RSS %ld KiB\n", processMemoryKiB("VmRSS:"));
    int done = 0;
    for (const int target : {10, 1000, 10000}) {
        for (; done < target; ++done) {
            tirage4->click();
            QApplication::processEvents();
        }
        std::printf("after %5d draws:  RSS %ld KiB\n", done, processMemoryKiB("VmRSS:"));
    }
    std::printf("peak:               %ld KiB\n", processMemoryKiB("VmHWM:"));
    return 0;
}
