// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The floor for any window that draws text: a Qt program whose only window
// holds one label, opened maximised like Orvendel's. scripts/startcost counts
// its start-up beside the program's.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Orvendel"));
    new QLabel(QStringLiteral("Orvendel"), &window);
    window.showMaximized();
    return QApplication::exec();
}
