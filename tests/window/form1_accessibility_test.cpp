// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a screen reader is told, through Qt's AT-SPI bridge: the accessibility
// events of a draw and of "?", caught with QAccessible::installUpdateHandler.
// Run by with_x_server --accessibility-bus, which gives the bridge a bus to talk to.
// What Orca makes of these events is heard in orca_test.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <optional>

#include "support/announcements.h"
#include "support/fixture_deck.h"
#include "support/window_driver.h"

using namespace window_testing;

namespace {

// The objects that were told created or destroyed.
QList<QPair<QAccessible::Event, QAccessible::Id>> comingsAndGoings;

void recordComingsAndGoings(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::ObjectCreated || event->type() == QAccessible::ObjectDestroyed) {
        comingsAndGoings.append({event->type(), QAccessible::uniqueId(event->accessibleInterface())});
    }
}

QString withLineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A text whose lines all end in punctuation, as one line with single spaces:
// what screen readers are told of it.
QString oneLine(const QString& text)
{
    return withLineFeeds(text).split(u'\n', Qt::SkipEmptyParts).join(u' ').simplified();
}

QAccessibleInterface* accessible(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace

class Form1AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void drawAndHelpAreAnnouncedOnceWithoutMovingTheFocus();
    void windowIsAFrameThatTellsTheKeys();
    void eachButtonTellsItsKey();
    void captionLinesAreSentences();
    void drawStoppedByABadCardTellsTheCardsShownAndThePlace();
    void answerBoxGivesWordsWithTheSpacesAfterThem();
    void boxShownAgainIsANewObject();
    void answerBoxIsReadPastItsEndWithoutWarnings();
};

void Form1AccessibilityTest::initTestCase()
{
    Window w;
    QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "the AT-SPI bridge did not become active", 10000);
}

void Form1AccessibilityTest::drawAndHelpAreAnnouncedOnceWithoutMovingTheFocus()
{
    FixtureDeck deck;
    Window w(deck, {5, 17, 5, 17});
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QWidget* button = w.find("Command2");
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());

    std::optional<Announcements> told(std::in_place);
    QTest::keyClick(button, Qt::Key_Space);
    const QString answer = withLineFeeds(w.answer());
    QTest::keyClick(w.form.get(), Qt::Key_F1);
    QTest::keyClick(w.form.get(), Qt::Key_2); // the same answer again is told again
    const QStringList notifications = told->texts();
    told.reset();

    // Each line a sentence, lines joined by one space: every line of these ends in punctuation.
    QCOMPARE(notifications, (QStringList{oneLine(answer), oneLine(kHelpText), oneLine(answer)}));
    QVERIFY(notifications[0].startsWith(QStringLiteral("Ceci est ce qui est pour (à gauche): La Masturbation. ")));
    QCOMPARE(QApplication::focusWidget(), button);
    QCOMPARE(w.find("image1")->accessibleName(), QStringLiteral("À gauche : La Masturbation."));
}

void Form1AccessibilityTest::windowIsAFrameThatTellsTheKeys()
{
    Window w;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w.form.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Orvendel"));
    // Read on every return to the window, so short; the buttons tell the rest.
    QCOMPARE(window->text(QAccessible::Description), QStringLiteral("Touches : 1, 2 ou 4 pour tirer, F1 pour l'aide."));
}

// Orca says a button's key binding in "where am I".
void Form1AccessibilityTest::eachButtonTellsItsKey()
{
    Window w;
    const QList<std::pair<const char*, QString>> keys{
        {"Command3", "1"}, {"Command2", "2"}, {"Command4", "4"}, {"Command1", "Ctrl+Q"}, {"Label2", "F1"}};
    for (const auto& [name, key] : keys) {
        QAccessibleActionInterface* actions = accessible(w.find(name))->actionInterface();
        QVERIFY2(actions != nullptr, name);
        QCOMPARE(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
        QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()), QStringList{key});
        QCOMPARE(accessible(w.find(name))->role(), QAccessible::Button);
    }
    // The press action still presses.
    accessible(w.find("Label2"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(w.answer(), kHelpText);
}

// Speech pauses at a line's end only where a sentence ends there.
void Form1AccessibilityTest::captionLinesAreSentences()
{
    FixtureDeck deck;
    Window w(deck, {5, 17, 5, 17});
    QWidget* caption = w.find("Label1");
    QCOMPARE(accessible(caption)->text(QAccessible::Name), kStartCaption);
    w.click("Command2");
    QCOMPARE(accessible(caption)->text(QAccessible::Name),
             QStringLiteral("Ceci constitue la réponse finale de l'oracle. Pressez tirage pour recommencer."));
    QCOMPARE(qobject_cast<QLabel*>(caption)->text(), withLineFeeds(kClosingCaption));
}

void Form1AccessibilityTest::drawStoppedByABadCardTellsTheCardsShownAndThePlace()
{
    FixtureDeck deck;
    std::filesystem::remove(deck.nativePath(3));
    // Cards 5 and 17, then 3 at the top, where the draw stops.
    Window w(deck, {5, 17, 3, 9});
    const Announcements told;
    w.click("Command4");

    QVERIFY(w.answer().startsWith(QStringLiteral("Impossible d'afficher la carte : l'image « vqk03.jpg »")));
    QCOMPARE(told.texts(), QStringList{QStringLiteral("À gauche : La Masturbation. À droite : L'Orgasme. En haut : ") +
                                       oneLine(w.answer())});
}

// Ctrl+Right puts the caret at the next word's start; Orca reads the word
// found there, which must not be empty.
void Form1AccessibilityTest::answerBoxGivesWordsWithTheSpacesAfterThem()
{
    FixtureDeck deck;
    Window w(deck, {5, 17, 5, 17});
    w.click("Command2");
    QAccessibleTextInterface* text = accessible(w.find("Text1"))->textInterface();
    const QString first = QStringLiteral("Ceci est ce qui est pour (à gauche):");
    struct Case {
        int offset;
        QString word;
        int start;
    };
    const QList<Case> cases{{0, "Ceci ", 0},
                            {2, "Ceci ", 0},
                            {5, "est ", 5},
                            {20, "pour (", 20},
                            {26, "à ", 26},
                            {28, "gauche):", 28},
                            {static_cast<int>(first.size()), "gauche):", 28}};
    for (const Case& c : cases) {
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(c.offset, QAccessible::WordBoundary, &start, &end), c.word);
        QCOMPARE(start, c.start);
        QCOMPARE(end, c.start + c.word.size());
    }
    // The word after the line's last one is the next line's first.
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAfterOffset(29, QAccessible::WordBoundary, &start, &end), QStringLiteral("La "));
    QCOMPARE(start, first.size() + 1);
}

// Screen readers keep the states they first got for an object, and Qt tells
// them when a box is showing again but not that it is visible.
void Form1AccessibilityTest::boxShownAgainIsANewObject()
{
    FixtureDeck deck;
    Window w(deck, {5, 17, 1, 2});
    QWidget* box = w.find("Image2");
    w.click("Command2");
    const QAccessible::Id first = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(box));

    comingsAndGoings.clear();
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&recordComingsAndGoings);
    w.click("Command2");
    QAccessible::installUpdateHandler(previous);

    QAccessibleInterface* now = QAccessible::queryAccessibleInterface(box);
    QVERIFY(QAccessible::uniqueId(now) != first);
    QVERIFY(comingsAndGoings.contains({QAccessible::ObjectDestroyed, first}));
    QVERIFY(comingsAndGoings.contains({QAccessible::ObjectCreated, QAccessible::uniqueId(now)}));
    QVERIFY(now->state().invisible == false);
    QVERIFY(box->accessibleName().startsWith(QStringLiteral("À droite : ")));
    QCOMPARE(now->text(QAccessible::Name), box->accessibleName());
}

QStringList warnings;

void recordWarning(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message)
{
    if (type == QtWarningMsg) {
        warnings.append(message);
    }
}

// Orca asks for the text and the place of the character just past the end.
void Form1AccessibilityTest::answerBoxIsReadPastItsEndWithoutWarnings()
{
    FixtureDeck deck;
    Window w(deck, {5, 17, 5, 17});
    w.click("Command2");
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(w.find("Text1"))->textInterface();
    QVERIFY(text != nullptr);
    const int count = text->characterCount();
    QCOMPARE(count, withLineFeeds(w.answer()).size());

    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&recordWarning);
    QStringList asked;
    for (int offset : {count - 1, count, count + 1}) {
        for (auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                              QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary}) {
            int start = 0;
            int end = 0;
            const qsizetype before = warnings.size();
            text->textAtOffset(offset, boundary, &start, &end);
            text->textBeforeOffset(offset, boundary, &start, &end);
            text->textAfterOffset(offset, boundary, &start, &end);
            if (warnings.size() != before) {
                asked << QStringLiteral("text at %1 by %2").arg(offset).arg(boundary);
            }
        }
        const qsizetype before = warnings.size();
        (void)text->characterRect(offset);
        int start = 0;
        int end = 0;
        (void)text->attributes(offset, &start, &end);
        if (warnings.size() != before) {
            asked << QStringLiteral("place or attributes at %1").arg(offset);
        }
    }
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.isEmpty(),
             qPrintable(asked.join(QStringLiteral(", ")) + QStringLiteral(": ") + warnings.join(QStringLiteral("; "))));
}

QTEST_MAIN(Form1AccessibilityTest)
#include "form1_accessibility_test.moc"
