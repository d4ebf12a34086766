// Checks what only a real X server shows: the maximised window and its pixels.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "support/colour.h"
#include "support/fixture_deck.h"
#include "support/scripted_random.h"
#include "window/form1.h"

using oracle::testing::ScriptedRandom;

class Form1ScreenTest : public QObject {
    Q_OBJECT

private slots:
    void maximisedWindowShowsBackgroundButtonsAndCards()
    {
        FixtureDeck deck;
        Form1 form(deck.nativeFolder(), std::make_unique<ScriptedRandom>(ScriptedRandom::draws({1, 2, 3, 4})));
        form.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.windowState() & Qt::WindowMaximized, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(form.width() > 800, 20000);

        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("Command4")), Qt::LeftButton);
        // The X server shows the draw once the window has painted it: grab until image5 is there.
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT(
            (shot = form.screen()->grabWindow(form.winId()).toImage(),
             !shot.isNull() && sameColour(shot.pixelColor(552 + 75, 48 + 125), FixtureDeck::colour(10))),
            20000);

        QCOMPARE(shot.pixelColor(900, 700), QColor(Qt::black));                          // background, beside the cards
        QCOMPARE(shot.pixelColor(8 + 5, 8 + 12), QColor(0x80, 0x80, 0xFF));              // Tirage 1
        QCOMPARE(shot.pixelColor(32 + 5, 88 + 12), QColor(0x00, 0xFF, 0x00));            // Fin
        QVERIFY(sameColour(shot.pixelColor(8 + 75, 136 + 125), FixtureDeck::colour(1))); // image1
        QVERIFY(sameColour(shot.pixelColor(552 + 75, 48 + 125), FixtureDeck::colour(10))); // image5: 1+2+3+4
        QVERIFY(sameColour(shot.pixelColor(168 + 75, 264 + 125), FixtureDeck::colour(4))); // image4
    }
};

QTEST_MAIN(Form1ScreenTest)
#include "form1_screen_test.moc"
