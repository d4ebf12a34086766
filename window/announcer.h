// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

// Tells screen readers a text without moving the keyboard focus. It is a
// widget that covers no pixel, with the accessible role of a notification and
// the text as its name; screen readers speak a notification when it appears,
// so it is hidden and shown again for each text, the same text included.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);

    void announce(const QString& text);
};
