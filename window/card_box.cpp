#include "window/card_box.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

CardBox::CardBox(const QString& name, QWidget* parent) : QLabel(parent)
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

void CardBox::mousePressEvent(QMouseEvent* event)
{
    if (!draggable_ || event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // The outline: the box's frame, drawn on a transparent picture of its size.
    const qreal ratio = devicePixelRatioF();
    QPixmap outline(size() * ratio);
    outline.setDevicePixelRatio(ratio);
    outline.fill(Qt::transparent);
    {
        QPainter painter(&outline);
        painter.setPen(QPen(Qt::gray, 3));
        painter.drawRect(QRectF(1, 1, width() - 2, height() - 2));
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(new QMimeData);
    drag->setPixmap(outline);
    drag->setHotSpot(event->position().toPoint());
    const QPointer<QDrag> stillThere(drag);
    runDrag_(*drag);
    if (stillThere) { // Qt may already have disposed of it
        stillThere->deleteLater();
    }
}
