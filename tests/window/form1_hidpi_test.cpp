// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window on a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2): cards
// come from their vqkNN@2x.jpg pictures where there are some, and every box
// keeps its size in device-independent pixels.
#include <QFile>
#include <QLabel>
#include <QTest>

#include "support/fixture_deck.h"
#include "support/window_driver.h"

using namespace window_testing;

class Form1HidpiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cardBackIsTheDoubleResolutionOne();
    void doubleResolutionPictureFillsTheBoxAtItsSize();
    void cardWithoutADoubleResolutionPictureShowsTheSingleOne();
    void unreadableDoubleResolutionPictureIsReportedNotReplaced();
};

void Form1HidpiTest::initTestCase()
{
    Window w;
    QCOMPARE(w.form->devicePixelRatioF(), 2.0);
}

void Form1HidpiTest::cardBackIsTheDoubleResolutionOne()
{
    Window w;
    const QPixmap back = w.find<QLabel>("image1")->pixmap();
    QCOMPARE(back.size(), QSize(300, 500));
    QCOMPARE(back.devicePixelRatio(), 2.0);
    QCOMPARE(w.find("image1")->size(), QSize(150, 250));
}

void Form1HidpiTest::doubleResolutionPictureFillsTheBoxAtItsSize()
{
    FixtureDeck deck;
    deck.write2x(7);
    deck.write2x(9);
    Window w(deck, {7, 9}); // synthesis 16, which has no 2x picture
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    for (const char* name : {"image1", "Image2"}) {
        const QPixmap shown = w.find<QLabel>(name)->pixmap();
        QCOMPARE(shown.size(), QSize(300, 500));
        QCOMPARE(shown.devicePixelRatio(), 2.0);
        QCOMPARE(w.find(name)->size(), QSize(150, 250));
        // The white corner exists only in the 2x file.
        QVERIFY2(shown.toImage().pixelColor(0, 0).lightness() > 200, name);
    }
    QCOMPARE(w.cardIn("image1"), 7);
    QCOMPARE(w.cardIn("Image2"), 9);
    QCOMPARE(w.find("image1")->geometry(), QRect(8, 136, 150, 250));
}

void Form1HidpiTest::cardWithoutADoubleResolutionPictureShowsTheSingleOne()
{
    FixtureDeck deck;
    Window w(deck, {4});
    w.click("Command3");
    const QPixmap shown = w.find<QLabel>("image1")->pixmap();
    QCOMPARE(shown.size(), QSize(150, 250));
    QCOMPARE(shown.devicePixelRatio(), 1.0);
    QCOMPARE(w.find("image1")->size(), QSize(150, 250));
    QCOMPARE(w.cardIn("image1"), 4);
}

void Form1HidpiTest::unreadableDoubleResolutionPictureIsReportedNotReplaced()
{
    FixtureDeck deck;
    {
        QFile broken(deck.path(12, 2));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture at all, just words in a file");
    }
    Window w(deck, {3, 12, 3, 14});
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), QStringList{"image1"});
    const QString message = w.answer();
    QVERIFY2(message.contains(QStringLiteral("« vqk12@2x.jpg »")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("pas une image reconnue")), qPrintable(message));

    // The next draw, of cards that are good, works.
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    QCOMPARE(w.cardIn("Image2"), 14);
}

QTEST_MAIN(Form1HidpiTest)
#include "form1_hidpi_test.moc"
