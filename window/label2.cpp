// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/label2.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

#include "window/focus_frame.h"

Label2::Label2(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setFocusPolicy(Qt::TabFocus); // a click shows the help without taking the focus
}

void Label2::paintEvent(QPaintEvent* /*event*/)
{
    const QColor ink = palette().color(QPalette::WindowText);
    {
        // As a label with a plain one-pixel box draws itself.
        QPainter painter(this);
        qDrawPlainRect(&painter, rect(), ink);
        style()->drawItemText(&painter, rect().adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextForceLeftToRight,
                              palette(), isEnabled(), text(), QPalette::WindowText);
    }
    if (hasFocus()) {
        // Red on black is dim: with the focus, the box and the frame inside
        // it are white, its edge two pixels wide, as plain as the buttons'.
        QPainter painter(this);
        qDrawPlainRect(&painter, rect(), Qt::white, 2);
        painter.end();
        drawFocusFrame(*this, Qt::white, 3);
    }
}

void Label2::keyPressEvent(QKeyEvent* event)
{
    // Enter presses it as it presses the window's buttons; Space is Qt's.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
    } else {
        QAbstractButton::keyPressEvent(event);
    }
}
