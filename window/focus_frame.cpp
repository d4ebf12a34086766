// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/focus_frame.h"

#include <QApplication>
#include <QPainter>

void drawFocusFrame(QWidget& widget, QColor colour, int inset)
{
    QPainter painter(&widget);
    painter.setPen(QPen(colour, 1, Qt::DotLine));
    // A 1-pixel pen strokes one pixel past the rectangle's right and bottom, so those edges take
    // one more: inset 3 on a 100 x 30 widget draws pixels 3 to 96 across and 3 to 26 down.
    painter.drawRect(widget.rect().adjusted(inset, inset, -inset - 1, -inset - 1));
}

void FocusButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (hasFocus()) {
        drawFocusFrame(*this, palette().color(foregroundRole()), 3); // inside the 2-pixel border
    }
}

FocusRing::FocusRing(QWidget& control, QColor colour)
    : QWidget(control.parentWidget()), control_(&control), colour_(colour)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control.geometry());
    setVisible(control.hasFocus());
    // Every focus change in the application checks the control again; the guarded pointer keeps
    // the ring hidden once the control is gone.
    connect(qApp, &QApplication::focusChanged, this,
            [this] { setVisible(control_ != nullptr && control_->hasFocus()); });
}

void FocusRing::paintEvent(QPaintEvent* /*event*/)
{
    drawFocusFrame(*this, colour_, 1); // the text starts 5 pixels in
}
