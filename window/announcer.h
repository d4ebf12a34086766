// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

class QLabel;

// Tells screen readers a text without moving the keyboard focus. With Qt 6.8
// and later, as an announcement event of the window's. Before, it is a widget
// that covers no pixel, with the accessible role of a notification,
// holding the text in a label; screen readers speak a notification when it
// appears, so it is hidden and shown again for each text, the same text
// included. The text is a label's rather than the notification's name: a
// screen reader speaks either, but shows only the labels in braille and keeps
// only them in its message history.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);

    void announce(const QString& text);

private:
    QLabel* text_ = nullptr; // the notification's text, before Qt 6.8
};
