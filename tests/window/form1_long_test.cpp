// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Long use of the window: ten thousand draws with flat memory, and two hundred
// clicks queued faster than they are handled.
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

#include "support/fixture_deck.h"
#include "support/process_memory.h"
#include "support/scripted_random.h"
#include "window/form1.h"

using oracle::testing::ScriptedRandom;

class Form1LongTest : public QObject {
    Q_OBJECT

private slots:
    void tenThousandDrawsKeepMemoryFlat();
    void twoHundredQueuedClicksAreEachHandledInTurn();
};

void Form1LongTest::tenThousandDrawsKeepMemoryFlat()
{
    FixtureDeck deck;
    // Endless four-card draws of 21, 20, 19, 18, then 1, 2, 3, 4, and so on.
    Form1 form(deck.nativeFolder(),
               std::make_unique<ScriptedRandom>(ScriptedRandom::cycling({21, 20, 19, 18, 1, 2, 3, 4})));
    form.show();
    auto* tirage4 = form.findChild<QPushButton*>(QStringLiteral("Command4"));
    const auto drawMany = [&](int count) {
        for (int i = 0; i < count; ++i) {
            tirage4->click();
            if (i % 100 == 0) {
                QCoreApplication::processEvents(); // paints the window now and then
            }
        }
        QCoreApplication::processEvents();
    };
    drawMany(1000);
    const long warm = processMemoryKiB("VmRSS:");
    drawMany(9000);
    const long after = processMemoryKiB("VmRSS:");
    qInfo("resident memory after 1,000 draws: %ld KiB; after 10,000: %ld KiB", warm, after);
    QVERIFY(form.answerText().find("synthèse") != std::string::npos);
    if (!kResidentMemoryIsMeaningful) {
        // LeakSanitizer checks for leaks at exit instead.
        QSKIP("resident memory is not a leak measure under AddressSanitizer; the draws ran");
    }
    // A leak of one picture per draw would add 9000 x 150 KB; allow for noise only.
    QVERIFY2(after - warm < 4096, qPrintable(QStringLiteral("grew by %1 KiB").arg(after - warm)));
}

void Form1LongTest::twoHundredQueuedClicksAreEachHandledInTurn()
{
    FixtureDeck deck;
    // 200 four-card draws, each of four cards never drawn before in that draw.
    std::vector<float> values;
    for (int i = 0; i < 200; ++i) {
        for (int k = 0; k < 4; ++k) {
            values.push_back(ScriptedRandom::forDraw(1 + (i + 5 * k) % 21));
        }
    }
    auto scripted = std::make_unique<ScriptedRandom>(values);
    ScriptedRandom* random = scripted.get();
    Form1 form(deck.nativeFolder(), std::move(scripted));
    form.show();
    auto* tirage4 = form.findChild<QPushButton*>(QStringLiteral("Command4"));
    const QPointF centre = QRectF(tirage4->rect()).center();
    for (int i = 0; i < 200; ++i) {
        QCoreApplication::postEvent(tirage4,
                                    new QMouseEvent(QEvent::MouseButtonPress, centre, tirage4->mapToGlobal(centre),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(tirage4,
                                    new QMouseEvent(QEvent::MouseButtonRelease, centre, tirage4->mapToGlobal(centre),
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }
    QCOMPARE(random->remaining(), values.size());
    // Those that come while a draw waits for a picture follow it, in turn.
    QTRY_COMPARE(random->remaining(), std::size_t{0});
    // The last draw was 1 + (199 + 5k) % 21 for k = 0..3: 11, 16, 21 and 5; 53 gives 8.
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("image1"))->accessibleName(),
             QStringLiteral("À gauche : Le Sado Masochisme."));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("image5"))->accessibleName(),
             QStringLiteral("Extrême droite : La Satisfaction."));
}

QTEST_MAIN(Form1LongTest)
#include "form1_long_test.moc"
