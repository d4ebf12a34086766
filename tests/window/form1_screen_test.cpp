// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Checks what only a real X server shows: the maximised window and its pixels.
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "support/colour.h"
#include "support/fixture_deck.h"
#include "support/scripted_random.h"
#include "window/form1.h"

using oracle::testing::ScriptedRandom;

class Form1ScreenTest : public QObject {
    Q_OBJECT

    // Shows the window maximised on deck, draws cards 1, 2, 3 and 4 with
    // Tirage 4, and grabs it into shot once the X server shows the draw
    // (image5 painted with card 10).
    static void maximiseAndDrawFour(const FixtureDeck& deck, QImage& shot)
    {
        Form1 form(deck.nativeFolder(), std::make_unique<ScriptedRandom>(ScriptedRandom::draws({1, 2, 3, 4})));
        form.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.windowState() & Qt::WindowMaximized, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(form.width() > 800, 20000);

        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("Command4")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            (shot = form.screen()->grabWindow(form.winId()).toImage(),
             !shot.isNull() && sameColour(shot.pixelColor(552 + 75, 48 + 125), FixtureDeck::colour(10))),
            20000);
    }

    // Tabs through every control, and checks that each comes into the window's
    // view; then the scroll bars at their ends show the layout's far corner.
    static void everyControlIsReached(Form1& form)
    {
        // Without a scroll area (a window that has always held the layout), the window is the view.
        auto* scroller = form.findChild<QScrollArea*>(QStringLiteral("scroller"));
        QWidget* viewport = scroller != nullptr ? scroller->viewport() : &form;
        QTest::keyClick(&form, Qt::Key_F1); // shows Text1, the last in the tab order
        form.findChild<QWidget*>(QStringLiteral("Command3"))->setFocus(Qt::TabFocusReason);
        for (const char* name : {"Command3", "Command2", "Command4", "Label2", "Command1", "Text1"}) {
            auto* control = form.findChild<QWidget*>(QLatin1String(name));
            QTRY_COMPARE(QApplication::focusWidget(), control);
            const QPoint corner = control->mapTo(viewport, QPoint(0, 0));
            QVERIFY2(viewport->rect().contains(corner), name);
            QTest::keyClick(control, Qt::Key_Tab);
        }
        auto* canvas = form.findChild<QWidget*>(QStringLiteral("canvas"));
        if (scroller != nullptr) {
            scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
            scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
        }
        QVERIFY(viewport->rect().contains(canvas->mapTo(viewport, QPoint(canvas->width() - 1, canvas->height() - 1))));
    }

private slots:
    // Un-maximised (as a double click on the title bar does), the window takes
    // the layout's size: every control in view, no scroll bar.
    void unmaximisedWindowHoldsTheLayout()
    {
        FixtureDeck deck;
        Form1 form(deck.nativeFolder());
        form.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.windowState() & Qt::WindowMaximized, 20000);
        if (form.screen()->availableSize().width() < 793 || form.screen()->availableSize().height() < 577) {
            QSKIP("the screen is smaller than the layout: see smallScreenReachesEveryControl");
        }
        form.showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(!(form.windowState() & Qt::WindowMaximized), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(form.size(), QSize(793, 577), 20000);
        auto* scroller = form.findChild<QScrollArea*>(QStringLiteral("scroller"));
        QVERIFY(scroller == nullptr ||
                (!scroller->verticalScrollBar()->isVisible() && !scroller->horizontalScrollBar()->isVisible()));
        everyControlIsReached(form);
    }

    // On a screen smaller than the layout (run at scale 2: 640 x 512 logical
    // pixels), the maximised window scrolls to every control.
    void smallScreenReachesEveryControl()
    {
        FixtureDeck deck;
        Form1 form(deck.nativeFolder());
        form.showMaximized();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.windowState() & Qt::WindowMaximized, 20000);
        if (form.screen()->availableSize().width() >= 793 && form.screen()->availableSize().height() >= 577) {
            QSKIP("the screen holds the layout");
        }
        QTRY_VERIFY_WITH_TIMEOUT(form.width() <= form.screen()->availableSize().width(), 20000);
        everyControlIsReached(form);
    }

    void maximisedWindowShowsBackgroundButtonsAndCards()
    {
        FixtureDeck deck;
        QImage shot;
        maximiseAndDrawFour(deck, shot);
        if (QTest::currentTestFailed()) {
            return;
        }

        QCOMPARE(shot.pixelColor(900, 700), QColor(Qt::black));                          // background, beside the cards
        QCOMPARE(shot.pixelColor(8 + 5, 8 + 12), QColor(0x80, 0x80, 0xFF));              // Tirage 1
        QCOMPARE(shot.pixelColor(32 + 5, 88 + 12), QColor(0x00, 0xFF, 0x00));            // Fin
        QVERIFY(sameColour(shot.pixelColor(8 + 75, 136 + 125), FixtureDeck::colour(1))); // image1
        QVERIFY(sameColour(shot.pixelColor(552 + 75, 48 + 125), FixtureDeck::colour(10))); // image5: 1+2+3+4
        QVERIFY(sameColour(shot.pixelColor(168 + 75, 264 + 125), FixtureDeck::colour(4))); // image4
    }

    // A deck of 300 x 500 pictures: each card fills its place of 150 x 250 and
    // no more; between the places and beside the answer, the window stays black.
    void largeCardsStayInTheirPlaces()
    {
        FixtureDeck deck;
        for (int card = 1; card <= 22; ++card) {
            deck.write(card, {300, 500});
        }
        QImage shot;
        maximiseAndDrawFour(deck, shot);
        if (QTest::currentTestFailed()) {
            return;
        }

        const std::pair<QPoint, int> places[] = {
            {{8, 136}, 1}, {{328, 64}, 2}, {{168, 8}, 3}, {{168, 264}, 4}, {{552, 48}, 10},
        };
        for (const auto& [corner, card] : places) {
            QVERIFY(sameColour(shot.pixelColor(corner + QPoint(75, 125)), FixtureDeck::colour(card)));
            QVERIFY(sameColour(shot.pixelColor(corner + QPoint(148, 248)), FixtureDeck::colour(card)));
            QCOMPARE(shot.pixelColor(corner + QPoint(152, 125)), QColor(Qt::black)); // right of the place
        }
        QCOMPARE(shot.pixelColor(168 + 75, 8 + 253), QColor(Qt::black));   // between image3 and image4
        QCOMPARE(shot.pixelColor(168 + 75, 264 + 253), QColor(Qt::black)); // below image4
        QCOMPARE(shot.pixelColor(328 + 75, 64 + 253), QColor(Qt::black));  // between Image2 and the answer
        QCOMPARE(shot.pixelColor(552 + 75, 48 + 253), QColor(Qt::black));  // below image5
    }

    // Each control with the keyboard focus shows a dotted frame, in its text's
    // colour (white on "?", whose red on black is dim), one pixel inside its
    // border; without the focus, none.
    void everyControlShowsTheFocusWithADottedFrame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("frame");
        QTest::addColumn<int>("inset");
        for (const char* name : {"Command3", "Command2", "Command4", "Command1"}) {
            QTest::newRow(name) << name << QColor(Qt::black) << 3;
        }
        QTest::newRow("Label2") << "Label2" << QColor(Qt::white) << 3; // red on black would be dim
        QTest::newRow("Text1") << "Text1" << QColor(0x00, 0xC0, 0x00) << 1;
    }
    void everyControlShowsTheFocusWithADottedFrame()
    {
        QFETCH(QString, name);
        QFETCH(QColor, frame);
        QFETCH(int, inset);
        FixtureDeck deck;
        Form1 form(deck.nativeFolder());
        form.showMaximized();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_VERIFY_WITH_TIMEOUT(form.width() > 800, 5000);
        QTest::keyClick(&form, Qt::Key_F1); // shows Text1
        auto* control = form.findChild<QWidget*>(name);
        auto* other = form.findChild<QWidget*>(name == QLatin1String("Command3") ? "Command2" : "Command3");
        QVERIFY(control != nullptr && other != nullptr);
        QTRY_VERIFY(control->isVisible());

        // The share of the frame's top row and left column in the frame's colour.
        const auto framed = [&] {
            const QImage shot = form.screen()->grabWindow(form.winId()).toImage().copy(control->geometry());
            int hits = 0;
            int all = 0;
            for (int x = inset; x < shot.width() - inset - 1; ++x, ++all) {
                hits += shot.pixelColor(x, inset) == frame ? 1 : 0;
            }
            for (int y = inset + 1; y < shot.height() - inset - 1; ++y, ++all) {
                hits += shot.pixelColor(inset, y) == frame ? 1 : 0;
            }
            return double(hits) / all;
        };
        other->setFocus();
        QTRY_COMPARE(framed(), 0.0);
        control->setFocus();
        QTRY_VERIFY2(framed() > 0.25 && framed() < 0.75, qPrintable(QString::number(framed())));
        other->setFocus();
        QTRY_COMPARE(framed(), 0.0);
    }
};

QTEST_MAIN(Form1ScreenTest)
#include "form1_screen_test.moc"
