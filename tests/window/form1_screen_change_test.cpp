// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window moved between a screen at scale 1 and one at scale 2 (two screens
// of Qt's offscreen platform, see two_screens.json): the cards on screen are
// read again for the new scale, and nothing else changes.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>

#include "support/fixture_deck.h"
#include "support/window_driver.h"

using namespace window_testing;

namespace {

// Moves the window to the screen of that ratio, and waits until it is there.
void moveTo(Form1& form, qreal ratio)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto target = std::find_if(screens.begin(), screens.end(),
                                     [ratio](const QScreen* screen) { return screen->devicePixelRatio() == ratio; });
    QVERIFY(target != screens.end());
    form.windowHandle()->setScreen(*target);
    form.move((*target)->geometry().topLeft() + QPoint(10, 10));
    QTRY_COMPARE(form.devicePixelRatioF(), ratio);
}

// Whether the box shows the card's @2x picture, which alone has a white top-left pixel.
bool fromDoubled(const QLabel& box)
{
    const QImage shown = box.pixmap().toImage();
    return box.pixmap().devicePixelRatio() == 2.0 &&
           shown.pixelColor(0, 0).lightness() > shown.pixelColor(150, 250).lightness() + 60;
}

} // namespace

class Form1ScreenChangeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cardsFollowTheScreensScale();
    void cardBackFollowsTheScreensScale();
};

void Form1ScreenChangeTest::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), 2);
}

void Form1ScreenChangeTest::cardsFollowTheScreensScale()
{
    FixtureDeck deck;
    for (int card : {7, 9, 16}) {
        deck.write2x(card);
    }
    Window w(deck, {7, 9});
    moveTo(*w.form, 1);
    w.click("Command2");
    const QStringList boxes{"image1", "Image2", "image5"};
    QCOMPARE(w.shownBoxes(), boxes);
    w.find("Command4")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w.find("Command4"));
    const QString answer = w.answer();
    const std::string caption = w.form->caption();
    QCOMPARE(w.find<QLabel>("image1")->pixmap().devicePixelRatio(), 1.0);

    moveTo(*w.form, 2);
    for (const QString& name : boxes) {
        auto* box = w.find<QLabel>(qPrintable(name));
        QVERIFY2(fromDoubled(*box), qPrintable(name));
        QCOMPARE(box->size(), QSize(150, 250));
    }
    QCOMPARE(w.cardIn("image1"), 7);
    QCOMPARE(w.cardIn("Image2"), 9);
    QCOMPARE(w.cardIn("image5"), 16);
    QCOMPARE(w.shownBoxes(), boxes);
    QCOMPARE(w.answer(), answer);
    QCOMPARE(w.form->caption(), caption);
    QCOMPARE(QApplication::focusWidget(), w.find("Command4"));

    moveTo(*w.form, 1);
    for (const QString& name : boxes) {
        auto* box = w.find<QLabel>(qPrintable(name));
        QCOMPARE(box->pixmap().devicePixelRatio(), 1.0);
        QCOMPARE(box->pixmap().size(), QSize(150, 250));
    }
    QCOMPARE(w.cardIn("Image2"), 9);
    QCOMPARE(w.answer(), answer);
    QCOMPARE(QApplication::focusWidget(), w.find("Command4"));
}

void Form1ScreenChangeTest::cardBackFollowsTheScreensScale()
{
    Window w;
    moveTo(*w.form, 1);
    QCOMPARE(w.find<QLabel>("image1")->pixmap().size(), QSize(150, 250));
    moveTo(*w.form, 2);
    QCOMPARE(w.find<QLabel>("image1")->pixmap().size(), QSize(300, 500));
    QCOMPARE(w.find<QLabel>("image1")->pixmap().devicePixelRatio(), 2.0);
    QCOMPARE(w.find("image1")->size(), QSize(150, 250));
}

QTEST_MAIN(Form1ScreenChangeTest)
#include "form1_screen_change_test.moc"
