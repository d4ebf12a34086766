#pragma once

#include <QLabel>
#include <QPointer>

#include <functional>

class QDrag;

// A borderless picture box that takes the size of its picture, its top-left
// corner staying in place. A draggable box starts a drag on a mouse press, with
// an outline of the box following the pointer. On Wayland the outline is drawn
// in the window, not handed to the compositor as a drag icon: weston takes the
// keyboard from the window for a drag and never gives it back, and sway puts
// the icon's corner, not the grab point, under the pointer.
class CardBox : public QLabel {
    Q_OBJECT
public:
    explicit CardBox(const QString& name, QWidget* parent);

    // The box takes the given size, by default the picture's; a picture of
    // which only the part that can be on screen was read is smaller.
    void setPicture(const QPixmap& picture, QSize size = {});
    void setDraggable(bool draggable) { draggable_ = draggable; }

    // Runs a prepared drag; by default QDrag::exec. Tests put their own here,
    // since a real drag runs its own event loop.
    using DragRunner = std::function<Qt::DropAction(QDrag&)>;
    void setDragRunner(DragRunner runner) { runDrag_ = std::move(runner); }

    // Whether the outline is drawn in the window; by default on Wayland.
    void setOutlineInWindow(bool inWindow) { outlineInWindow_ = inWindow; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool draggable_ = false;
    bool outlineInWindow_;
    DragRunner runDrag_;
    QPointer<QWidget> outline_; // while the outline is drawn in the window
    QPoint grabbedAt_;          // where in the box the pointer took it
};
