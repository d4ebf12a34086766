// What a screen reader is told, through Qt's AT-SPI bridge: the accessibility
// events of a draw and of "?", caught with QAccessible::installUpdateHandler.
// Run by with_x_server --accessibility-bus, which gives the bridge a bus to talk to.
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "support/fixture_deck.h"
#include "support/window_driver.h"

using namespace window_testing;

namespace {

// The description changes, as (control, text), in the order they came.
QList<QPair<QString, QString>> descriptionChanges;

void recordDescriptionChange(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::DescriptionChanged && event->object() != nullptr) {
        descriptionChanges.append(
            {event->object()->objectName(), event->accessibleInterface()->text(QAccessible::Description)});
    }
}

QString withLineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

class Form1AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void drawAndHelpAreAnnouncedOnceWithoutMovingTheFocus();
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

    descriptionChanges.clear();
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&recordDescriptionChange);
    QTest::keyClick(button, Qt::Key_Space);
    const QString answer = withLineFeeds(w.answer());
    QTest::keyClick(w.form.get(), Qt::Key_F1);
    QTest::keyClick(w.form.get(), Qt::Key_2); // the same answer again is told again
    QAccessible::installUpdateHandler(previous);

    const QList<QPair<QString, QString>> expected{{QStringLiteral("Command2"), answer},
                                                  {QStringLiteral("Command2"), withLineFeeds(Form1::kHelpText)},
                                                  {QStringLiteral("Command2"), answer}};
    QCOMPARE(descriptionChanges, expected);
    QVERIFY(answer.startsWith(QStringLiteral("Ceci est ce qui est pour (à gauche):\nLa Masturbation.")));
    QCOMPARE(QApplication::focusWidget(), button);
    QCOMPARE(w.find("image1")->accessibleName(), QStringLiteral("À gauche : La Masturbation."));
}

QTEST_MAIN(Form1AccessibilityTest)
#include "form1_accessibility_test.moc"
