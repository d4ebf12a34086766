// What a screen reader is told, through Qt's AT-SPI bridge: the accessibility
// events of a draw and of "?", caught with QAccessible::installUpdateHandler.
// Run by with_x_server --accessibility-bus, which gives the bridge a bus to talk to.
// What Orca makes of these events is heard in orca_test.
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "support/fixture_deck.h"
#include "support/window_driver.h"

using namespace window_testing;

namespace {

// The texts of the notifications that appeared, in the order they came.
QStringList notifications;

void recordAnnouncement(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::ObjectShow) {
        return;
    }
    if (QAccessibleInterface* told = event->accessibleInterface(); told->role() == QAccessible::Notification) {
        notifications.append(told->text(QAccessible::Name));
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

    notifications.clear();
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&recordAnnouncement);
    QTest::keyClick(button, Qt::Key_Space);
    const QString answer = withLineFeeds(w.answer());
    QTest::keyClick(w.form.get(), Qt::Key_F1);
    QTest::keyClick(w.form.get(), Qt::Key_2); // the same answer again is told again
    QAccessible::installUpdateHandler(previous);

    QCOMPARE(notifications, (QStringList{answer, withLineFeeds(kHelpText), answer}));
    QVERIFY(answer.startsWith(QStringLiteral("Ceci est ce qui est pour (à gauche):\nLa Masturbation.")));
    QCOMPARE(QApplication::focusWidget(), button);
    QCOMPARE(w.find("image1")->accessibleName(), QStringLiteral("À gauche : La Masturbation."));
}

QTEST_MAIN(Form1AccessibilityTest)
#include "form1_accessibility_test.moc"
