// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QPointer>
#include <QPushButton>

// The keyboard focus is shown on every control alike: a 1-pixel dotted frame
// inside the control's edge, in its text's colour (white on "?", whose red on
// black is dim).

// Paints that frame on widget, inset pixels inside its edge; called from its paintEvent.
void drawFocusFrame(QWidget& widget, QColor colour, int inset);

// A push button with that frame. A style sheet that gives a button its own
// border leaves the style's focus frame out.
class FocusButton : public QPushButton {
    Q_OBJECT
public:
    FocusButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The frame drawn over a control that cannot draw it itself (a text box's
// viewport scrolls its pixels, frame included), shown while it has the focus.
// It stands where the control stands, which does not move.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    FocusRing(QWidget& control, QColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPointer<QWidget> control_;
    const QColor colour_;
};
