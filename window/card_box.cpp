// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/card_box.h"

#include <QAccessible>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>

namespace {

// The outline: a frame of this width along the box's edge, and nothing inside.
constexpr int kFrameWidth = 3;

QRegion frame(QSize size)
{
    const QRect outer({0, 0}, size);
    const QRect inner = outer.adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
    return QRegion(outer).subtracted(inner);
}

// On X11 without a compositing manager, Qt shows the drag picture in a window
// that it fills with the palette's base colour and shapes with a mask taken
// from the picture's transparency. Qt's drag window (QShapedPixmapWindow, in
// qshapedpixmapdndwindow.cpp) puts that mask on its platform window alone, not
// on the QWindow, so the mask is lost when Qt re-creates the platform window as
// it shows it, and the outline came out as a white block hiding what is under
// it (seen with Qt 6.4). While it lives, this gives Qt's drag window the frame
// as its QWindow mask, which outlives a re-creation, as it is shown. The
// window is known by the name of a private class, so Qt 7 is left out until
// drag_outline_x_test has been run with it.
class DragWindowShape : public QObject {
public:
    explicit DragWindowShape(QRegion shape) : shape_(std::move(shape))
    {
#if QT_VERSION < QT_VERSION_CHECK(7, 0, 0)
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            qGuiApp->installEventFilter(this);
        }
#endif
    }
    ~DragWindowShape() override
    {
        qGuiApp->removeEventFilter(this);
    }
    DragWindowShape(const DragWindowShape&) = delete;
    DragWindowShape& operator=(const DragWindowShape&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event reaches the window before X11 maps it.
        if (event->type() == QEvent::Show && watched->inherits("QShapedPixmapWindow")) {
            if (auto* window = qobject_cast<QWindow*>(watched)) {
                window->setMask(shape_);
            }
        }
        return false;
    }

private:
    const QRegion shape_;
};

} // namespace

CardBox::CardBox(const QString& name, QWidget* parent)
    : QLabel(parent), outlineInWindow_(QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
{
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setMargin(0);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    runDrag_ = [](QDrag& drag) { return drag.exec(Qt::MoveAction); };
}

void CardBox::setPicture(const QPixmap& picture, QSize size)
{
    setPixmap(picture);
    resize(size.isValid() ? size : picture.deviceIndependentSize().toSize());
}

void CardBox::setVisible(bool visible)
{
    // Screen readers keep the states they were first given for an object, and
    // Qt tells them that a box shown again is showing but not that it is
    // visible: to them it would stay invisible. So a box shown again is a new
    // accessible object, and the old one is told removed.
    const bool renew = visible && isHidden() && QAccessible::isActive();
    if (renew) {
        QAccessibleInterface* old = QAccessible::queryAccessibleInterface(this);
        QAccessibleEvent removed(old, QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&removed);
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
    QLabel::setVisible(visible);
    if (renew) {
        QAccessibleEvent created(this, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
    }
}

void CardBox::mousePressEvent(QMouseEvent* event)
{
    if (!draggable_ || event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    const QRegion outlineShape = frame(size());
    if (outlineInWindow_) {
        // A grey widget shaped as the frame, above all of the window, moved
        // with the pointer; the box keeps the mouse until the button is released.
        outline_ = new QWidget(window());
        outline_->setObjectName(QStringLiteral("outline"));
        outline_->setAttribute(Qt::WA_TransparentForMouseEvents);
        outline_->setGeometry(QRect(mapTo(window(), QPoint(0, 0)), size()));
        outline_->setMask(outlineShape);
        QPalette palette = outline_->palette();
        palette.setColor(QPalette::Window, Qt::gray);
        outline_->setPalette(palette);
        outline_->setAutoFillBackground(true);
        outline_->show();
        outline_->raise();
        grabbedAt_ = event->position().toPoint();
        return;
    }
    // The outline: the box's frame, opaque, on a picture of its size that is
    // transparent elsewhere, so that what is under it stays visible.
    const qreal ratio = devicePixelRatioF();
    QPixmap outline(size() * ratio);
    outline.setDevicePixelRatio(ratio);
    outline.fill(Qt::transparent);
    {
        QPainter painter(&outline);
        painter.setClipRegion(outlineShape);
        painter.fillRect(rect(), Qt::gray);
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(new QMimeData);
    drag->setPixmap(outline);
    drag->setHotSpot(event->position().toPoint());
    const DragWindowShape shape(outlineShape);
    const QPointer<QDrag> stillThere(drag);
    runDrag_(*drag);
    if (stillThere) { // Qt may already have disposed of it
        stillThere->deleteLater();
    }
}

void CardBox::mouseMoveEvent(QMouseEvent* event)
{
    if (outline_ != nullptr) {
        outline_->move(mapTo(window(), event->position().toPoint() - grabbedAt_));
    }
    QLabel::mouseMoveEvent(event);
}

void CardBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (outline_ != nullptr && event->button() == Qt::LeftButton) {
        delete outline_;
    }
    QLabel::mouseReleaseEvent(event);
}

void CardBox::hideEvent(QHideEvent* event)
{
    delete outline_; // a key that draws hides the box while it is dragged
    QLabel::hideEvent(event);
}
