#pragma once

#include <QAbstractButton>

// "?": a button drawn as a framed label, its text in the palette's WindowText
// colour. It takes the focus from the keyboard only, and shows it with a
// dotted frame; Space, Enter and screen readers press it.
class Label2 : public QAbstractButton {
    Q_OBJECT
public:
    Label2(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
