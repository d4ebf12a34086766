// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window on a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2): cards
// come from their vqkNN@2x.jpg pictures where there are some, and every box
// keeps its size in device-independent pixels.
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <filesystem>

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
    void ownDeckIsShownFromItsDoubleResolutionPixels();
    void largePicturesAreScaledToTheScreensPixels();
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

void Form1HidpiTest::ownDeckIsShownFromItsDoubleResolutionPixels()
{
    Window w(std::filesystem::path(ORVENDEL_DECK_BUILD_DIR), {5});
    w.click("Command3");
    const QImage expected(QStringLiteral(ORVENDEL_DECK_BUILD_DIR "/vqk05@2x.jpg"));
    QCOMPARE(expected.size(), QSize(300, 500));
    QCOMPARE(w.find("image1")->size(), QSize(150, 250));
    const QPixmap shown = w.find<QLabel>("image1")->pixmap();
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    QCOMPARE(shown.toImage().convertToFormat(expected.format()), expected);
}

// A picture larger than its place is scaled down to it once, to the screen's
// pixels: from the @2x picture where there is one, else from the plain one.
void Form1HidpiTest::largePicturesAreScaledToTheScreensPixels()
{
    FixtureDeck deck;
    {
        QImage large(600, 1000, QImage::Format_RGB32); // card 7's @2x, twice too large
        large.fill(FixtureDeck::colour(7));
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                large.setPixelColor(x, y, Qt::white); // found in the @2x picture alone
            }
        }
        QVERIFY(large.save(deck.path(7, 2), "JPEG", 95));
    }
    QImage plain = QImage(300, 500, QImage::Format_RGB32); // card 9, no @2x: its pixels shown as they are
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            plain.setPixelColor(x, y, (x + y) % 2 == 0 ? FixtureDeck::colour(9) : QColor(Qt::black));
        }
    }
    QVERIFY(plain.save(deck.path(9), "PNG"));
    Window w(deck, {7, 9}); // synthesis 16, 150 x 250
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    for (const char* name : {"image1", "Image2"}) {
        QCOMPARE(w.find(name)->size(), QSize(150, 250));
        const QPixmap shown = w.find<QLabel>(name)->pixmap();
        QCOMPARE(shown.size(), QSize(300, 500));
        QCOMPARE(shown.devicePixelRatio(), 2.0);
    }
    const QImage fromDoubled = w.find<QLabel>("image1")->pixmap().toImage();
    QVERIFY(fromDoubled.pixelColor(5, 5).lightness() > 200);
    QCOMPARE(FixtureDeck::cardOf(fromDoubled), 7);
    plain.setDevicePixelRatio(2);
    QCOMPARE(w.find<QLabel>("Image2")->pixmap().toImage().convertToFormat(plain.format()), plain);
    QCOMPARE(w.find<QLabel>("image5")->pixmap().devicePixelRatio(), 1.0);
}

QTEST_MAIN(Form1HidpiTest)
#include "form1_hidpi_test.moc"
