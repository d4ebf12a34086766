// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

#include "support/fake_window.h"
#include "support/fixture_deck.h"
#include "support/scripted_random.h"
#include "support/window_driver.h"
#include "window/card_box.h"
#include "window/form1.h"

using oracle::testing::ScriptedRandom;

using namespace window_testing;

namespace {

// The keys pressed as the application hands them out, which is where Qt's
// accessibility bridge tells screen readers of them: a key that a shortcut
// takes never gets there.
class KeyPressWatch : public QObject {
public:
    // Installed on the application object, the filter is offered the events of every object in the
    // program, so one watch sees a key press whichever widget has the focus.
    KeyPressWatch() { qApp->installEventFilter(this); }
    // Removing the filter when the watch goes keeps later events in the same test run from
    // reaching a destroyed object.
    ~KeyPressWatch() override { qApp->removeEventFilter(this); }
    // Each watch installs and removes itself exactly once; copies are ruled out so that no second
    // object removes a filter it never installed.
    KeyPressWatch(const KeyPressWatch&) = delete;
    KeyPressWatch& operator=(const KeyPressWatch&) = delete;
    // Qt::Key codes in the order their presses arrive; repeats are kept, so a key that reaches the
    // application twice is listed twice.
    QList<int> pressed;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        // Only presses are recorded: releases, shortcut overrides and every other event type pass
        // without a trace.
        if (event->type() == QEvent::KeyPress) {
            pressed.append(static_cast<QKeyEvent*>(event)->key());
        }
        // Returning false hands every event on to its receiver, so the watch changes nothing that
        // the checks then look at.
        return false;
    }
};

} // namespace

// Each private slot is one test, and a slot ending in _data fills the table of rows that the slot
// of the same name without it runs once per row. Every test builds its own window, deck and
// scripted draws, so no state carries from one test to the next.
class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void controlTable_data();
    void controlTable();
    void windowAndFonts();
    void buttonFacesShowTheirColour();
    void draws_data();
    void draws();
    void boxTakesThePicturesSizeWithItsCornerInPlace();
    void doubleResolutionPictureIsNotReadAtScaleOne();
    void ownDeckIsShownPixelForPixel();
    void helpBeforeAnyDraw();
    void helpAfterADrawKeepsTheCardsAndTheNextDrawHidesIt();
    void oneCardAfterFourCardsKeepsTheClosingCaption();
    void missingPictureIsReportedAndTheNextDrawWorks();
    void textReadBackKeepsCrLfWhileTheScreenShowsSingleBreaks();
    void drag_data();
    void drag();
    void dragOutlineDrawnInTheWindow();
    void finEndsTheEventLoopWithStatusZero();
    void closingTheWindowEndsTheEventLoop();
    void accessibleNames();
    void keys_data();
    void keys();
    void heldKeyMergesItsRepeats_data();
    void heldKeyMergesItsRepeats();
    void ctrlQEndsTheEventLoopWithStatusZero();
    void tabOrder();
    void smallWindowReachesEveryControl_data();
    void smallWindowReachesEveryControl();
    void windowThatHoldsTheLayoutHasNoScrollBar();
    void helpLabelTakesSpaceAndEnter_data();
    void helpLabelTakesSpaceAndEnter();
    void helpLabelIsAButtonToScreenReaders();
    void drawsAndHelpAreAnnouncedWhereTheFocusStays_data();
    void drawsAndHelpAreAnnouncedWhereTheFocusStays();
};

void Form1Test::controlTable_data()
{
    // One row per control: its object name, its geometry in its parent's coordinates, its text,
    // whether it shows before any click, and its text colour.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shownAtStart");
    QTest::addColumn<QColor>("textColour");

    // A default QColor is invalid; it fills the colour column for the picture boxes, whose branch
    // in controlTable never reads that column.
    const QColor none;
    QTest::newRow("Command3") << "Command3" << QRect(8, 8, 105, 25) << "Tirage 1" << true << QColor(Qt::black);
    QTest::newRow("Command2") << "Command2" << QRect(8, 32, 105, 25) << "Tirage 2" << true << QColor(Qt::black);
    QTest::newRow("Command4") << "Command4" << QRect(8, 56, 105, 25) << "Tirage 4" << true << QColor(Qt::black);
    QTest::newRow("Command1") << "Command1" << QRect(32, 88, 57, 25) << "Fin" << true << QColor(Qt::black);
    QTest::newRow("Label2") << "Label2" << QRect(128, 32, 25, 25) << "?" << true << QColor(0xFF, 0, 0);
    QTest::newRow("Label1") << "Label1" << QRect(416, 8, 369, 41) << kStartCaption << true << QColor(0, 0xFF, 0);
    QTest::newRow("image1") << "image1" << QRect(8, 136, 150, 250) << "" << true << none;
    QTest::newRow("Image2") << "Image2" << QRect(328, 64, 150, 250) << "" << false << none;
    QTest::newRow("image3") << "image3" << QRect(168, 8, 150, 250) << "" << false << none;
    QTest::newRow("image4") << "image4" << QRect(168, 264, 150, 250) << "" << false << none;
    QTest::newRow("image5") << "image5" << QRect(552, 48, 150, 250) << "" << false << none;
    // For Text1 the text column holds the box's starting text, which controlTable reads through
    // the window before the box exists.
    QTest::newRow("Text1") << "Text1" << QRect(328, 320, 457, 249) << "Text1" << false << QColor(0, 0xC0, 0);
}

void Form1Test::controlTable()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(bool, shownAtStart);
    QFETCH(QColor, textColour);

    Window w;
    // Text1 is checked before it exists, then made by the help label; its row says hidden at
    // start, so shownAtStart is turned to true to match the box once the help has shown it.
    if (name == QLatin1String("Text1")) {
        // Text1 is made the first time it is shown; until then it holds its
        // starting text and shows nothing.
        QVERIFY(w.find(qPrintable(name)) == nullptr);
        QCOMPARE(w.answer(), text);
        w.click("Label2");
        shownAtStart = true;
    }
    QWidget* control = w.find(qPrintable(name));
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->geometry(), place);
    QCOMPARE(control->isVisible(), shownAtStart);
    // The casts go from the narrowest type to the broadest and the first that succeeds wins: only
    // a button that is not a QPushButton reaches the second branch, and the QLabel branch sees
    // only labels that are not card boxes.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
    } else if (auto* help = qobject_cast<QAbstractButton*>(control)) {
        QCOMPARE(help->text(), text);
        QCOMPARE(help->palette().color(QPalette::WindowText), textColour);
        QVERIFY(!help->autoFillBackground());
        // A one-pixel frame in the text's colour, on the window's black.
        const QImage face = help->grab().toImage();
        QCOMPARE(face.pixelColor(0, 0), textColour);
        QCOMPARE(face.pixelColor(place.width() - 1, place.height() - 1), textColour);
        QCOMPARE(face.pixelColor(2, 2), QColor(Qt::black));
    } else if (auto* edit = qobject_cast<QTextEdit*>(control)) {
        QVERIFY(edit->isReadOnly());
        // The answer keeps its vertical scroll bar whatever the length of its text, so its width
        // for text does not change from one answer to the next.
        QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(edit->palette().color(QPalette::Text), textColour);
    } else if (auto* cardBox = qobject_cast<CardBox*>(control)) {
        QCOMPARE(cardBox->frameShape(), QFrame::NoFrame);
        // The card back as the build rendered it from assets/deck/back.svg.
        const QImage shown = cardBox->pixmap().toImage();
        // The reference is converted into the shown image's format before comparing, so QImage's
        // equality compares pixels rather than failing on a format difference.
        QCOMPARE(shown, QImage(QStringLiteral(ORVENDEL_CARD_BACK_PNG)).convertToFormat(shown.format()));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->palette().color(QPalette::WindowText), textColour);
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        QVERIFY(!label->autoFillBackground());
    }
}

void Form1Test::windowAndFonts()
{
    // The expected size follows from controlTable: Text1 ends at x 328 + 457 = 785 and y 320 + 249
    // = 569, and an 8-pixel margin, as left of Command3, gives 793 and 577.
    Window w;
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Orvendel"));
    QCOMPARE(w.form->objectName(), QStringLiteral("Form1"));
    // Un-maximised, the layout's size (within the screen).
    QCOMPARE(w.form->size(), QSize(793, 577));
    QCOMPARE(w.form->palette().color(QPalette::Window), QColor(Qt::black));
    // 9.75 and 13.5 are exact in binary floating point, so comparing point sizes with equality is
    // exact.
    for (const char* name : {"Command1", "Command2", "Command3", "Command4", "Label1"}) {
        QCOMPARE(w.find(name)->font().pointSizeF(), 9.75);
        QVERIFY(w.find(name)->font().bold());
    }
    QCOMPARE(w.find("Label2")->font().pointSizeF(), 13.5);
    QVERIFY(w.find("Label2")->font().bold());
    QVERIFY(w.find<QLabel>("Label1")->wordWrap());
}

// Each button's face must be painted in its own colour, checked away from the text and the frame.
void Form1Test::buttonFacesShowTheirColour()
{
    Window w;
    const QList<QPair<const char*, QColor>> faces = {{"Command3", QColor(0x80, 0x80, 0xFF)},
                                                     {"Command2", QColor(0x80, 0x80, 0xFF)},
                                                     {"Command4", QColor(0x80, 0x80, 0xFF)},
                                                     {"Command1", QColor(0x00, 0xFF, 0x00)}};
    for (const auto& [name, face] : faces) {
        const QImage shot = w.find(name)->grab().toImage();
        // The samples lie 5 pixels in from the left at mid-height and 6 in from the right at 5
        // from the top, inside the face and beside the centred text.
        QCOMPARE(shot.pixelColor(5, shot.height() / 2), face);
        QCOMPARE(shot.pixelColor(shot.width() - 6, 5), face);
    }
}

void Form1Test::draws_data()
{
    // nb is the number of cards asked for; draws are the cards the scripted generator yields, in
    // order.
    QTest::addColumn<int>("nb");
    QTest::addColumn<QList<int>>("draws");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<int>>("cards"); // in image1, Image2, image3, image4, image5; 0 for not drawn
    QTest::addColumn<QString>("caption");

    // With one card nothing goes to image5 and the caption stays at its starting text.
    QTest::newRow("1 card") << 1 << QList<int>{9} << QStringList{"image1"} << QList<int>{9, 0, 0, 0, 0}
                            << kStartCaption;
    // image5's expected card is 5 for 5 + 18 = 23 here and 15 for 21 + 20 + 19 + 18 = 78 below,
    // the digit sums of these totals, whereas the other tests' totals of 10 or less appear as they
    // are.
    QTest::newRow("2 cards") << 2 << QList<int>{5, 18} << QStringList{"image1", "Image2", "image5"}
                             << QList<int>{5, 18, 0, 0, 5} << kClosingCaption;
    QTest::newRow("4 cards") << 4 << QList<int>{21, 20, 19, 18}
                             << QStringList{"image1", "Image2", "image3", "image4", "image5"}
                             << QList<int>{21, 20, 19, 18, 15} << kClosingCaption;
}

// The window shows in Text1 what the core writes there, CR LF included; the
// words themselves are draw_test's.
void Form1Test::draws()
{
    QFETCH(int, nb);
    QFETCH(QList<int>, draws);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, cards);
    QFETCH(QString, caption);

    FixtureDeck deck;
    Window w(deck);
    // The same value list drives the window's generator and the separate core below, so both make
    // the same draws.
    std::vector<float> values;
    for (int d : draws) {
        values.push_back(ScriptedRandom::forDraw(d));
    }
    *w.random = ScriptedRandom(values);
    // Tirage 1 is Command3, Tirage 2 Command2 and Tirage 4 Command4, as in controlTable.
    w.click(nb == 1 ? "Command3" : nb == 2 ? "Command2" : "Command4");

    QCOMPARE(w.shownBoxes(), shown);
    // kBoxNames lists the boxes in the order of the cards column; a 0 there skips the box, as it
    // holds no drawn card.
    for (int i = 0; i < 5; ++i) {
        if (cards[i] != 0) {
            QCOMPARE(w.cardIn(kBoxNames[i]), cards[i]);
        }
    }
    QVERIFY(w.find("Text1")->isVisible());
    // A core running on a fake window with the same values gives the text the core writes on its
    // own; the window's answer must equal it exactly, CR LF included.
    oracle::testing::FakeWindow coreOnly;
    ScriptedRandom sameDraws(values);
    oracle::Oracle core(coreOnly, sameDraws);
    core.ChargeTab();
    // On these draws the core's tirer must return no value.
    QVERIFY(!core.tirer(nb).has_value());
    QCOMPARE(w.answer(), QString::fromStdString(coreOnly.text()));
    QVERIFY(w.answer().startsWith(nb == 1   ? "Ceci est la réponse"
                                  : nb == 2 ? "Ceci est ce qui est pour"
                                            : "Ceci vous"));
    QCOMPARE(QString::fromStdString(w.form->caption()), caption);
    // Every scripted value was used by the one draw, so the window asks the generator for no more
    // and no fewer than the core does.
    QCOMPARE(w.random->remaining(), std::size_t{0});
}

void Form1Test::boxTakesThePicturesSizeWithItsCornerInPlace()
{
    FixtureDeck deck;
    // Card 7 gets a 100 x 180 picture; with draws 1 then 7 it lands in Image2, whose top-left
    // corner must stay at (328, 64) while its size follows the picture.
    deck.write(7, {100, 180});
    Window w(deck, {1, 7});
    w.click("Command2");
    QCOMPARE(w.find("Image2")->geometry(), QRect(328, 64, 100, 180));
    // image5 holds 1 + 7 = 8, whose picture keeps the deck's usual 150 x 250.
    QCOMPARE(w.find("image5")->geometry(), QRect(552, 48, 150, 250)); // card 8
}

void Form1Test::doubleResolutionPictureIsNotReadAtScaleOne()
{
    FixtureDeck deck;
    // path(6, 2) names the double-resolution picture of card 6; it is filled with bytes no image
    // reader takes, so a window that read it at scale 1 would fail the draw or show a ratio other
    // than 1.
    QFile broken(deck.path(6, 2));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    Window w(deck, {6});
    w.click("Command3");
    QCOMPARE(w.shownBoxes(), QStringList{"image1"});
    QCOMPARE(w.cardIn("image1"), 6);
    QCOMPARE(w.find<QLabel>("image1")->pixmap().devicePixelRatio(), 1.0);
}

void Form1Test::ownDeckIsShownPixelForPixel()
{
    // The build's own deck, not a fixture: draws 1, 2, 3 and 4 put card 10 in image5.
    Window w(std::filesystem::path(ORVENDEL_DECK_BUILD_DIR), {1, 2, 3, 4}); // synthesis 10
    w.click("Command4");
    const std::pair<const char*, const char*> shown[] = {
        {"image1", "vqk01.jpg"}, {"Image2", "vqk02.jpg"}, {"image3", "vqk03.jpg"},
        {"image4", "vqk04.jpg"}, {"image5", "vqk10.jpg"},
    };
    for (const auto& [name, file] : shown) {
        const QImage expected(QStringLiteral(ORVENDEL_DECK_BUILD_DIR "/") + QLatin1String(file));
        QCOMPARE(expected.size(), QSize(150, 250));
        QCOMPARE(w.find(name)->size(), QSize(150, 250));
        const QImage pixels = w.find<QLabel>(name)->pixmap().toImage();
        // Comparing decoded pixels after a format conversion means any scaling or smoothing of the
        // deck's 150 x 250 pictures fails the test.
        QCOMPARE(pixels.convertToFormat(expected.format()), expected);
    }
}

void Form1Test::helpBeforeAnyDraw()
{
    Window w;
    // Help before a draw shows its text, leaves the card back alone in image1 and keeps the
    // starting caption.
    w.click("Label2");
    QCOMPARE(w.answer(), kHelpText);
    QVERIFY(w.find("Text1")->isVisible());
    QCOMPARE(w.shownBoxes(), QStringList{"image1"});
    QCOMPARE(w.find<QLabel>("Label1")->text(), kStartCaption);
}

void Form1Test::helpAfterADrawKeepsTheCardsAndTheNextDrawHidesIt()
{
    FixtureDeck deck;
    Window w(deck, {3, 4, 12});
    // Draws 3 and 4 fill the three boxes of a two-card draw, with 3 + 4 = 7 in image5; the help
    // then replaces only the text.
    w.click("Command2");
    w.click("Label2");
    QCOMPARE(w.answer(), kHelpText);
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    QCOMPARE(w.cardIn("image5"), 7);
    // Tirage 1 takes the third scripted value, 12, and its answer replaces the help.
    w.click("Command3");
    QCOMPARE(w.answer(), "Ceci est la réponse à votre question.\r\n" + cardText(12));
}

void Form1Test::oneCardAfterFourCardsKeepsTheClosingCaption()
{
    FixtureDeck deck;
    // Tirage 4 uses the first four values and the following Tirage 1 the fifth, card 6.
    Window w(deck, {1, 2, 3, 4, 6});
    w.click("Command4");
    w.click("Command3");
    QCOMPARE(w.shownBoxes(), QStringList{"image1"});
    QVERIFY(w.find("Text1")->isVisible());
    QCOMPARE(w.cardIn("image1"), 6);
    // A one-card draw after a closing answer leaves the closing caption in place, while Label1
    // shows it split over two lines.
    QCOMPARE(QString::fromStdString(w.form->caption()), kClosingCaption);
    QCOMPARE(w.find<QLabel>("Label1")->text(),
             QStringLiteral("Ceci constitue la réponse finale de l'oracle\nPressez tirage pour recommencer."));
}

void Form1Test::missingPictureIsReportedAndTheNextDrawWorks()
{
    FixtureDeck deck;
    // Card 18's picture is moved aside so the first two-card draw, 5 and 18, cannot find it.
    QVERIFY(QFile::rename(deck.path(18), deck.path(18) + ".away"));
    Window w(deck, {5, 18, 5, 18});
    w.click("Command2");
    QVERIFY(w.find("Text1")->isVisible());
    const QString message = w.answer();
    QVERIFY2(message.contains(QStringLiteral("« vqk18.jpg »")), qPrintable(message));
    // The folder is compared in native separators, so the check holds where paths use backslashes.
    QVERIFY2(message.contains(QStringLiteral("« ") + QDir::toNativeSeparators(deck.folder()) + QStringLiteral(" »")),
             qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("introuvable")));
    // After the failure only image1 shows, so no box is left holding part of the failed draw.
    QCOMPARE(w.shownBoxes(), QStringList{"image1"});

    // With the picture back, the remaining scripted values 5 and 18 make the same draw succeed.
    QVERIFY(QFile::rename(deck.path(18) + ".away", deck.path(18)));
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    QVERIFY(w.answer().startsWith(QStringLiteral("Ceci est ce qui est pour")));
    QCOMPARE(w.cardIn("Image2"), 18);
}

void Form1Test::textReadBackKeepsCrLfWhileTheScreenShowsSingleBreaks()
{
    FixtureDeck deck;
    Window w(deck, {2, 3});
    w.click("Command2");
    const QString answer = w.answer();
    // The answer of a two-card draw holds 10 CR LF pairs, so 11 lines.
    QCOMPARE(answer.count(QStringLiteral("\r\n")), 10);
    auto* text1 = w.find<QTextEdit>("Text1");
    // The screen shows each CR LF as a single break, giving 11 blocks and no carriage return,
    // while answer() still returns the CR LF text.
    QCOMPARE(text1->toPlainText(), QString(answer).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(text1->document()->blockCount(), 11);
    QVERIFY(!text1->toPlainText().contains(QLatin1Char('\r')));
}

void Form1Test::drag_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("draggable");
    // The two boxes of a two-card draw stay put; only image3, image4 and image5 can be dragged.
    QTest::newRow("image1") << "image1" << false;
    QTest::newRow("Image2") << "Image2" << false;
    QTest::newRow("image3") << "image3" << true;
    QTest::newRow("image4") << "image4" << true;
    QTest::newRow("image5") << "image5" << true;
}

void Form1Test::drag()
{
    QFETCH(QString, name);
    QFETCH(bool, draggable);

    FixtureDeck deck;
    Window w(deck, {1, 2, 3, 4});
    w.click("Command4");
    auto* cardBox = w.find<CardBox>(qPrintable(name));
    const QRect before = cardBox->geometry();
    int drags = 0;
    QSize outline;
    QImage picture;
    QPoint hotSpot;
    // Stands in for QDrag::exec, whose own event loop would wait for a real mouse.
    cardBox->setDragRunner([&](QDrag& d) {
        ++drags;
        outline = d.pixmap().deviceIndependentSize().toSize();
        picture = d.pixmap().toImage();
        hotSpot = d.hotSpot();
        return Qt::IgnoreAction;
    });
    // With no move between press and release, a draggable box must still start exactly one drag.
    QTest::mousePress(cardBox, Qt::LeftButton, {}, QPoint(30, 40));
    QTest::mouseRelease(cardBox, Qt::LeftButton, {}, QPoint(30, 40));
    QCOMPARE(drags, draggable ? 1 : 0);
    if (draggable) {
        // The outline has the box's size and its hot spot is the press point, so the frame keeps
        // the card's place relative to the pointer.
        QCOMPARE(outline, cardBox->size());
        QCOMPARE(hotSpot, QPoint(30, 40));
        // A frame along the edge, opaque, and nothing inside it: what is under it stays visible.
        const QRect inside = picture.rect().adjusted(3, 3, -3, -3);
        for (const QPoint& edge : {QPoint(0, 0), QPoint(2, 100), QPoint(75, picture.height() - 1)}) {
            QCOMPARE(picture.pixelColor(edge).alpha(), 255);
        }
        for (const QPoint& within : {inside.topLeft(), inside.center(), inside.bottomRight()}) {
            QCOMPARE(picture.pixelColor(within).alpha(), 0);
        }
    }
    // An ignored drag leaves the box where it was.
    QCOMPARE(cardBox->geometry(), before);
}

// As on Wayland: the outline is a grey frame in the window that follows the
// pointer from the grab point, gone with the button or when the box hides.
void Form1Test::dragOutlineDrawnInTheWindow()
{
    FixtureDeck deck;
    Window w(deck, {1, 2, 3, 4, 5});
    w.click("Command4");
    auto* cardBox = w.find<CardBox>("image5");
    // In this mode the box draws its outline as a child widget of the window named "outline"
    // instead of handing a pixmap to the drag.
    cardBox->setOutlineInWindow(true);
    int drags = 0;
    cardBox->setDragRunner([&](QDrag&) {
        ++drags;
        return Qt::IgnoreAction;
    });
    const QRect before = cardBox->geometry();
    const auto outline = [&] { return w.form->findChild<QWidget*>(QStringLiteral("outline")); };

    QTest::mousePress(cardBox, Qt::LeftButton, {}, QPoint(60, 100));
    QVERIFY(outline() != nullptr);
    // From the press at (60, 100) to (-140, 430) the pointer moves by (-200, 330), so the outline
    // is image5's place (552, 48) moved to (352, 378).
    QTest::mouseMove(cardBox, QPoint(-140, 430));
    QTRY_COMPARE(outline()->geometry(), before.translated(-200, 330));
    QVERIFY(outline()->isVisible());
    // The mask keeps a ring 3 pixels wide, so the window under the frame's inside stays visible.
    QCOMPARE(outline()->mask(), QRegion(outline()->rect()).subtracted(outline()->rect().adjusted(3, 3, -3, -3)));
    QVERIFY(outline()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(outline()->palette().color(QPalette::Window), QColor(Qt::gray));
    QTest::mouseRelease(cardBox, Qt::LeftButton, {}, QPoint(-140, 430));
    // QTRY lets the outline go on a later pass of the event loop rather than at once.
    QTRY_VERIFY(outline() == nullptr);
    QCOMPARE(cardBox->geometry(), before);

    QTest::mousePress(cardBox, Qt::LeftButton, {}, QPoint(60, 100));
    QVERIFY(outline() != nullptr);
    // A draw hides image5 while the button is still held, and the outline goes with it; the runner
    // was never called in this mode.
    w.click("Command3"); // a draw while the card is held hides it
    QTRY_VERIFY(outline() == nullptr);
    QCOMPARE(drags, 0);
}

namespace {

// Runs the application's event loop with the action as its first event, and
// ends it with status 99 if it is still running after five seconds.
int execStartingWith(const std::function<void()>& action)
{
    // The zero-delay timer fires only once exec is running, so the action runs inside the loop it
    // is meant to end.
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, action);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // 99 is a status no test expects, so a loop nothing ends fails the comparison instead of
    // hanging the run.
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    start.start(0);
    // Both timers live on this function's stack until exec returns, so neither can fire into a
    // later test.
    giveUp.start(5000);
    return QCoreApplication::exec();
}

} // namespace

void Form1Test::finEndsTheEventLoopWithStatusZero()
{
    FixtureDeck deck;
    Window w(deck, {1, 2, 3, 4});
    w.click("Command4");
    // Fin must end the running loop with status 0, as a normal exit does.
    QCOMPARE(execStartingWith([&] { w.click("Command1"); }), 0);
    QVERIFY(!w.form->isVisible()); // the window was closed, as by its title bar
    // No modal dialog is left open, such as a question before quitting.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void Form1Test::closingTheWindowEndsTheEventLoop()
{
    Window w;
    // Closing the window by any means also ends the loop with status 0.
    QCOMPARE(execStartingWith([&] { w.form->close(); }), 0);
}

void Form1Test::accessibleNames()
{
    FixtureDeck deck;
    Window w(deck, {5, 17});
    // Text1 exists only once shown, so the help is shown before the loop below looks it up.
    w.click("Label2"); // makes Text1
    for (const char* name : {"Command1", "Command2", "Command3", "Command4", "Label1", "Label2", "Text1", "image1",
                             "Image2", "image3", "image4", "image5"}) {
        // The name is read through the accessible interface, which is what a screen reader reads,
        // rather than from the widget's accessibleName.
        QVERIFY2(!QAccessible::queryAccessibleInterface(w.find(name))->text(QAccessible::Name).isEmpty(), name);
    }
    QCOMPARE(w.find("image1")->accessibleName(), QStringLiteral("Dos de carte"));
    w.click("Command2");
    QCOMPARE(w.find("image1")->accessibleName(), QStringLiteral("À gauche : La Masturbation."));
    QCOMPARE(w.find("Image2")->accessibleName(), QStringLiteral("À droite : L'Orgasme."));
    QCOMPARE(w.find("image5")->accessibleName(), QStringLiteral("Extrême droite : Les Fantasmes."));
    *w.random = ScriptedRandom::draws({3, 4, 6, 8});
    w.click("Command4");
    QCOMPARE(w.find("image3")->accessibleName(), QStringLiteral("En haut : Le Ménage à Trois."));
    QCOMPARE(w.find("image4")->accessibleName(), QStringLiteral("En bas : La Satisfaction."));
}

void Form1Test::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // An empty expected start means the key must draw nothing and show no text.
    QTest::addColumn<QString>("answerStart"); // empty: nothing happens
    QTest::addColumn<QStringList>("shown");

    const QString one = QStringLiteral("Ceci est la réponse à votre question.");
    const QString two = QStringLiteral("Ceci est ce qui est pour (à gauche):");
    const QString four = QStringLiteral("Ceci vous représente (à gauche) :");
    const QStringList oneBox{"image1"};
    const QStringList threeBoxes{"image1", "Image2", "image5"};
    const QStringList fiveBoxes{"image1", "Image2", "image3", "image4", "image5"};
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("1") << int(Qt::Key_1) << none << one << oneBox;
    QTest::newRow("2") << int(Qt::Key_2) << none << two << threeBoxes;
    QTest::newRow("4") << int(Qt::Key_4) << none << four << fiveBoxes;
    QTest::newRow("keypad 1") << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::KeypadModifier) << one << oneBox;
    QTest::newRow("keypad 2") << int(Qt::Key_2) << Qt::KeyboardModifiers(Qt::KeypadModifier) << two << threeBoxes;
    QTest::newRow("keypad 4") << int(Qt::Key_4) << Qt::KeyboardModifiers(Qt::KeypadModifier) << four << fiveBoxes;
    QTest::newRow("F1") << int(Qt::Key_F1) << none << QStringLiteral("Aide.") << oneBox;
    // 3, A and Ctrl+1 are not draw keys; the keypad digits must act as the top-row digits do.
    QTest::newRow("3") << int(Qt::Key_3) << none << QString() << oneBox;
    QTest::newRow("a") << int(Qt::Key_A) << none << QString() << oneBox;
    QTest::newRow("Ctrl+1") << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::ControlModifier) << QString() << oneBox;
}

void Form1Test::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, answerStart);
    QFETCH(QStringList, shown);

    FixtureDeck deck;
    Window w(deck, {1, 2, 3, 4});
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    // The key goes to Command3 with the focus on it; the watch is made after activation so it
    // records only this key.
    w.find("Command3")->setFocus();
    KeyPressWatch watch;
    QTest::keyClick(w.find("Command3"), static_cast<Qt::Key>(key), modifiers);
    // The press reached the application's event stream, which a key taken by a shortcut never
    // does, so the draw keys are not bound as shortcuts.
    QVERIFY(watch.pressed.contains(key));
    QCOMPARE(w.shownBoxes(), shown);
    if (answerStart.isEmpty()) {
        QVERIFY(w.find("Text1") == nullptr || !w.find("Text1")->isVisible());
        // All four scripted values remain, so an ignored key drew nothing.
        QCOMPARE(w.random->remaining(), std::size_t{4});
    } else {
        QVERIFY(w.find("Text1")->isVisible());
        QVERIFY2(w.answer().startsWith(answerStart), qPrintable(w.answer()));
    }
    QCOMPARE(QApplication::focusWidget(), w.find("Command3")); // the focus stays where it was
}

void Form1Test::heldKeyMergesItsRepeats_data()
{
    QTest::addColumn<bool>("released");
    QTest::addColumn<int>("draws");
    // The press draws at once; the repeats that came meanwhile make one more
    // draw, unless the key was released before it could start.
    QTest::newRow("still held") << false << 2;
    QTest::newRow("released") << true << 1;
}

void Form1Test::heldKeyMergesItsRepeats()
{
    QFETCH(bool, released);
    QFETCH(int, draws);
    FixtureDeck deck;
    Window w(deck);
    std::vector<int> freshDraws;
    // 40 pairs, 80 values: pair i is 1 + i % 20 and 2 + i % 20, e.g. (1, 2) for i 0 and (20, 21)
    // for i 19, so both cards of a draw always differ.
    for (int i = 0; i < 40; ++i) { // two different cards a draw
        freshDraws.push_back(1 + i % 20);
        freshDraws.push_back(2 + i % 20);
    }
    *w.random = ScriptedRandom::draws(freshDraws);
    const std::size_t before = w.random->remaining();
    // 80 values over 40 pairs: a two-card draw uses 2.
    const std::size_t perDraw = before / 40;
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    // A key held down: one press, then the repeats the keyboard sends, all
    // queued before the window handles any.
    for (int i = 0; i < 40; ++i) {
        QCoreApplication::postEvent(
            w.form.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"), i > 0));
    }
    if (released) {
        QCoreApplication::postEvent(w.form.get(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier));
    }
    // Still held: 80 - 2 x 2 = 76 values remain; released: 80 - 2 = 78.
    const std::size_t expected = before - perDraw * static_cast<std::size_t>(draws);
    QTRY_COMPARE(w.random->remaining(), expected);
    // The first draw puts 2 in Image2 from pair 0, the second 3 from pair 1, so Image2 shows which
    // draw came last.
    QCOMPARE(w.cardIn("Image2"), draws == 1 ? 2 : 3);
    // Nothing more comes of the key, released now if it was not.
    QCoreApplication::postEvent(w.form.get(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier));
    QTest::qWait(50);
    QCOMPARE(w.random->remaining(), expected);
}

void Form1Test::ctrlQEndsTheEventLoopWithStatusZero()
{
    FixtureDeck deck;
    Window w(deck, {1, 2, 3, 4});
    w.click("Command4");
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    KeyPressWatch watch;
    // Ctrl+Q is sent to a button, and the watch confirms the press reached the application rather
    // than a shortcut.
    QCOMPARE(execStartingWith([&] { QTest::keyClick(w.find("Command4"), Qt::Key_Q, Qt::ControlModifier); }), 0);
    QVERIFY(watch.pressed.contains(Qt::Key_Q));
    QVERIFY(!w.form->isVisible());
}

void Form1Test::tabOrder()
{
    Window w;
    // The walk follows nextInFocusChain around the whole cycle from Command3 back to it, keeping
    // only widgets that take Tab focus and are visible within the form.
    const auto order = [&] {
        QStringList names;
        QWidget* first = w.find("Command3");
        QWidget* widget = first;
        do {
            if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isVisibleTo(w.form.get()) &&
                widget != w.form.get()) {
                names << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        } while (widget != first);
        return names;
    };
    // Label1 and the picture boxes are not listed, so Tab skips them.
    QCOMPARE(order(), (QStringList{"Command3", "Command2", "Command4", "Label2", "Command1"}));
    // Shown for the first time, Text1 joins the chain after Command1.
    w.click("Label2"); // Text1, once shown, comes last
    QCOMPARE(order(), (QStringList{"Command3", "Command2", "Command4", "Label2", "Command1", "Text1"}));
}

void Form1Test::smallWindowReachesEveryControl_data()
{
    QTest::addColumn<QSize>("size");
    // Each size is smaller than the 793 x 577 layout in width, height or both.
    QTest::newRow("312 x 213, the form's own size") << QSize(312, 213);
    QTest::newRow("as narrow as a button") << QSize(120, 400);
    QTest::newRow("half the layout's height") << QSize(793, 290);
}

// Smaller than the layout, the window scrolls: Tab brings each control into
// view, and the scroll bars reach the layout's far corner.
void Form1Test::smallWindowReachesEveryControl()
{
    QFETCH(QSize, size);
    Window w;
    // Text1 is shown first so that it is in the tab order and has to be reached too.
    w.click("Label2"); // Text1 shown, the last in the tab order
    w.form->resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto* scroller = w.find<QScrollArea>("scroller");
    QWidget* viewport = scroller->viewport();
    // The scroll area fills the whole window at these sizes.
    QCOMPARE(scroller->size(), size);
    w.find("Command3")->setFocus(Qt::TabFocusReason);
    for (const char* name : {"Command3", "Command2", "Command4", "Label2", "Command1", "Text1"}) {
        QWidget* control = w.find(name);
        QTRY_COMPARE(QApplication::focusWidget(), control);
        // The control, whole; of the answer, larger than the view, its caret.
        QRect seen(control->mapTo(viewport, QPoint(0, 0)), control->size());
        if (auto* answer = qobject_cast<QTextEdit*>(control)) {
            const QRect caret = answer->cursorRect();
            seen = QRect(answer->viewport()->mapTo(viewport, caret.topLeft()), caret.size());
        }
        // On failure the message gives the control, the rectangle seen and the view's size.
        QVERIFY2(viewport->rect().contains(seen), qPrintable(QStringLiteral("%1: %2,%3 %4x%5 in %6x%7")
                                                                 .arg(QLatin1String(name))
                                                                 .arg(seen.x())
                                                                 .arg(seen.y())
                                                                 .arg(seen.width())
                                                                 .arg(seen.height())
                                                                 .arg(viewport->width())
                                                                 .arg(viewport->height())));
        QTest::keyClick(control, Qt::Key_Tab);
    }
    // The pointer: the scroll bars at their ends show the layout's far corner.
    const QWidget* canvas = w.find("canvas");
    // Both bars at their maximum scroll to the bottom-right, where the canvas's last pixel must
    // lie inside the view.
    scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
    const QPoint corner = canvas->mapTo(viewport, QPoint(canvas->width() - 1, canvas->height() - 1));
    QVERIFY(viewport->rect().contains(corner));
}

void Form1Test::windowThatHoldsTheLayoutHasNoScrollBar()
{
    Window w;
    // 1000 x 800 is larger than the 793 x 577 layout, so no scroll area is needed.
    w.form->resize(1000, 800);
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    // No scroll area, and none of its scroll bars, until the window is smaller.
    QVERIFY(w.find("scroller") == nullptr);
    // The controls lie where the layout places them in the window.
    QCOMPARE(w.find("Command1")->mapTo(w.form.get(), QPoint(0, 0)), QPoint(32, 88));
    // Both corners match controlTable, so the layout sits at the window's own origin with no
    // offset.
    QCOMPARE(w.find("image5")->mapTo(w.form.get(), QPoint(0, 0)), QPoint(552, 48));
}

void Form1Test::helpLabelTakesSpaceAndEnter_data()
{
    QTest::addColumn<int>("key");
    // Space, Return and keypad Enter must each work the help label as a click does.
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void Form1Test::helpLabelTakesSpaceAndEnter()
{
    QFETCH(int, key);
    Window w;
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QWidget* help = w.find("Label2");
    help->setFocus();
    QVERIFY(help->hasFocus());
    QTest::keyClick(help, static_cast<Qt::Key>(key));
    QVERIFY(w.find("Text1")->isVisible());
    QCOMPARE(w.answer(), kHelpText);
    // The focus frame shows: the label looks different with the focus.
    const QImage focused = help->grab().toImage();
    w.find("Command1")->setFocus();
    QVERIFY(focused != help->grab().toImage());
}

void Form1Test::helpLabelIsAButtonToScreenReaders()
{
    Window w;
    QAccessibleInterface* help = QAccessible::queryAccessibleInterface(w.find("Label2"));
    // The help label reads as a button named "Aide" and offers the press action a screen reader
    // uses.
    QCOMPARE(help->role(), QAccessible::Button);
    QCOMPARE(help->text(QAccessible::Name), QStringLiteral("Aide"));
    QAccessibleActionInterface* actions = help->actionInterface();
    QVERIFY(actions != nullptr);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Qt presses a button for a screen reader as if by the mouse, the click coming a moment later.
    actions->doAction(QAccessibleActionInterface::pressAction());
    // QTRY waits for the click that the press action sends later.
    QTRY_VERIFY(w.find("Text1") != nullptr && w.find("Text1")->isVisible());
    QCOMPARE(w.answer(), kHelpText);
}

// Qt hands accessibility events only to an active platform bridge (AT-SPI on
// Linux), which the offscreen platform has not: what a screen reader is told
// is read here through the notification's accessible interface, as the bridge
// reads it when the notification shows. Qt 6.8's announcement event has no
// object to read: form1_accessibility_test catches the events themselves, and
// orca_test hears them.
void Form1Test::drawsAndHelpAreAnnouncedWhereTheFocusStays_data()
{
    // The focus control, the key pressed on it, its modifiers, and the start of the answer
    // expected after it.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("answerStart");

    const QString one = QStringLiteral("Ceci est la réponse à votre question.");
    const QString two = QStringLiteral("Ceci est ce qui est pour (à gauche):");
    const QString four = QStringLiteral("Ceci vous représente (à gauche) :");
    const QString help = QStringLiteral("Aide.");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    // Space and Enter press the focused draw button; a digit draws its own count wherever the
    // focus is, as 4 on Tirage 2 shows.
    QTest::newRow("Space on Tirage 2") << "Command2" << int(Qt::Key_Space) << none << two;
    QTest::newRow("Enter on Tirage 1") << "Command3" << int(Qt::Key_Return) << none << one;
    QTest::newRow("keypad Enter on Tirage 4") << "Command4" << int(Qt::Key_Enter) << keypad << four;
    QTest::newRow("4 on Tirage 2") << "Command2" << int(Qt::Key_4) << none << four;
    QTest::newRow("1 in the answer") << "Text1" << int(Qt::Key_1) << none << one;
    QTest::newRow("keypad 2 in the answer") << "Text1" << int(Qt::Key_2) << keypad << two;
    QTest::newRow("F1 in the answer") << "Text1" << int(Qt::Key_F1) << none << help;
    QTest::newRow("Space on ?") << "Label2" << int(Qt::Key_Space) << none << help;
}

void Form1Test::drawsAndHelpAreAnnouncedWhereTheFocusStays()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, answerStart);

    FixtureDeck deck;
    // The first Tirage 4 uses 1, 2, 6 and 7; the new script then serves the key's draw, so the
    // answer checked is the new one.
    Window w(deck, {1, 2, 6, 7});
    w.click("Command4"); // Text1 shown and an answer told, to be replaced
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QWidget* focused = w.find(focus.toLatin1().constData());
    focused->setFocus();
    QVERIFY(focused->hasFocus());
    *w.random = ScriptedRandom::draws({5, 17, 3, 4});

    // The spy counts every focus change while the key is handled, so 0 means the focus never left
    // the control.
    QSignalSpy focusMoves(qApp, &QApplication::focusChanged);
    QTest::keyClick(focused, static_cast<Qt::Key>(key), modifiers);
    QVERIFY2(w.answer().startsWith(answerStart), qPrintable(w.answer()));
    QCOMPARE(QApplication::focusWidget(), focused);
    QCOMPARE(focusMoves.size(), 0); // not even for a moment

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Before Qt 6.8 the announcement is a widget named Announcer whose accessible notification
    // holds one child carrying the spoken text.
    QWidget* notice = w.find("Announcer");
    QVERIFY(notice != nullptr && notice->isVisible());
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(notice);
    QCOMPARE(told->role(), QAccessible::Notification);
    QCOMPARE(told->childCount(), 1);
    // The answer's lines, each ending in punctuation, joined by single spaces.
    QCOMPARE(told->child(0)->text(QAccessible::Name),
             w.answer().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).join(u' ').simplified());
    // An empty size means the notification covers no pixel of the window.
    QVERIFY(notice->size().isEmpty()); // covers no pixel of the window
#endif
}

// QTEST_MAIN makes the application and runs every test slot; the moc include is needed because
// Form1Test declares Q_OBJECT in this file.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
