#pragma once

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

// A label that reports a click: a left button pressed and released on it, or
// Space or Enter while it has the keyboard focus, which it shows with a frame.
// Screen readers are told it is a button, which they can press.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text, QWidget* parent);

signals:
    void clicked();

protected:
    // A label that takes the focus keeps its text in a document, made when it
    // is polished; laying that out loads the default font's engine, which
    // nothing on the start screen uses. The label paints its own text, so it
    // is polished as a label without focus and takes the focus again after.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::Polish) {
            return QLabel::event(event);
        }
        const Qt::FocusPolicy policy = focusPolicy();
        setFocusPolicy(Qt::NoFocus);
        const bool done = QLabel::event(event);
        setFocusPolicy(policy);
        return done;
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            emit clicked();
        }
        QLabel::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter: emit clicked(); break;
        default: QLabel::keyPressEvent(event); break;
        }
    }
    // Drawn as a plain label is: a label that takes the focus would lay its
    // text out as a document, a pixel away from where it stands without it.
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        drawFrame(&painter);
        style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()) | Qt::TextForceLeftToRight,
                              palette(), isEnabled(), text(), foregroundRole());
        if (hasFocus()) { // a dotted frame inside the border, in the text's colour
            painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(3, 3, -4, -4));
        }
    }
};
