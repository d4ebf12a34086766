// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the program sets up before its window opens.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <QTest>

#include "app/qt_french.h"
#include "app/startup.h"
#include "support/fixture_deck.h"
#include "support/window_driver.h"

using namespace window_testing;

// Qt Test runs each private slot as a test case, and a slot ending in _data fills the rows that
// the test slot of the same name reads with QFETCH.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void qtTextsAreFrench();
    void namesAndIcon();
    void cardFolder_data();
    void cardFolder();
    void workingFolderNamedWithBytesThatAreNotUtf8IsUsedAsItIs();
    void movedInstallationFindsItsDeck();
    void emptyFolderDrawsFourCardsFromTheInstalledDeck();
    void partialFolderKeepsItsMessage();
};

void StartupTest::qtTextsAreFrench()
{
    // The lookup goes through the catalogue this call installed, so a string from Qt's own widget
    // context comes back in French only if that catalogue was loaded.
    QVERIFY(installQtFrenchTexts(*QCoreApplication::instance()));
    QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "Select All"), QStringLiteral("Tout sélectionner"));
}

void StartupTest::namesAndIcon()
{
    // The window icon must offer exactly one size, 64 by 64, so the check compares the whole list
    // of available sizes and not just whether the icon exists.
    prepareApplication(*qApp);
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("orvendel"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.orvendel.Orvendel"));
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QApplication::windowIcon().availableSizes(), QList<QSize>{QSize(64, 64)});
}

// Each row creates empty files named in filesInFolder in the working folder, makes 0, 1 or 2 of
// the installed places real decks, and names the folder expected back. "other files only" falls
// through to the first deck: vqk23.jpg is past card 22 and vqk1.jpg lacks two digits, so no name
// there counts as a card.
void StartupTest::cardFolder_data()
{
    QTest::addColumn<QStringList>("filesInFolder");
    QTest::addColumn<int>("installedDecks"); // how many of the two installed places hold a deck
    QTest::addColumn<QString>("chosen");     // "working", "first" or "second"

    QTest::newRow("empty folder") << QStringList{} << 2 << "first";
    QTest::newRow("other files only") << QStringList{"notes.txt", "vqk23.jpg", "vqk1.jpg"} << 2 << "first";
    QTest::newRow("one card") << QStringList{"vqk17.jpg"} << 2 << "working";
    QTest::newRow("one 2x card") << QStringList{"vqk01@2x.jpg"} << 2 << "working";
    QTest::newRow("only the compiled-in place") << QStringList{} << 1 << "second";
    QTest::newRow("no installed deck") << QStringList{} << 0 << "working";
}

void StartupTest::cardFolder()
{
    QFETCH(QStringList, filesInFolder);
    QFETCH(int, installedDecks);
    QFETCH(QString, chosen);

    // The files are opened for writing and left empty, so the "one card" rows show that a card's
    // name alone decides the choice.
    QTemporaryDir own;
    for (const QString& name : filesInFolder) {
        QFile file(QDir(own.path()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const FixtureDeck first;
    const FixtureDeck second;
    // A path next to the temporary folder that is never created, so an installed place given it
    // holds no deck.
    const std::filesystem::path absent = own.path().toStdString() + "-absent";
    const std::filesystem::path working = own.path().toStdString();
    // With 1 only the second place is real, and with 0 neither is, so the working folder is
    // returned even though it holds no card.
    const std::vector<std::filesystem::path> installed{installedDecks == 2 ? first.nativeFolder() : absent,
                                                       installedDecks >= 1 ? second.nativeFolder() : absent};

    const std::filesystem::path expected = chosen == QLatin1String("working") ? working
                                           : chosen == QLatin1String("first") ? first.nativeFolder()
                                                                              : second.nativeFolder();
    QCOMPARE(chooseCardFolder(working, installed), expected);
}

// The folder name holds bytes that are not valid UTF-8, and the result is compared as a
// std::filesystem::path, so it must come back byte for byte.
void StartupTest::workingFolderNamedWithBytesThatAreNotUtf8IsUsedAsItIs()
{
    const FixtureDeck own("mes-cartes-\xE9t\xE9-\xFF");
    const FixtureDeck installed;
    QCOMPARE(chooseCardFolder(own.nativeFolder(), {installed.nativeFolder()}), own.nativeFolder());
}

void StartupTest::movedInstallationFindsItsDeck()
{
    // An installed tree, <prefix>/games/orvendel and <prefix>/share/orvendel/cartes,
    // moved from where it was installed to another folder.
    QTemporaryDir moved;
    const std::filesystem::path prefix = moved.path().toStdString();
    const std::filesystem::path program = prefix / "games";
    const std::filesystem::path deck = prefix / "share/orvendel/cartes";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(deck);
    // QFile takes a QString, so the native path is decoded; one card file is enough for the folder
    // to count as a deck.
    QVERIFY(QFile(QFile::decodeName((deck / "vqk01.jpg").c_str())).open(QIODevice::WriteOnly));
    QTemporaryDir empty;

    const std::vector<std::filesystem::path> places = installedDecks(program);
    // The deck found beside the moved program comes first of the two places, and with an empty
    // working folder it is the one chosen.
    QCOMPARE(places.size(), std::size_t{2});
    QCOMPARE(places.front(), deck);
    QCOMPARE(chooseCardFolder(empty.path().toStdString(), places), deck);
}

void StartupTest::emptyFolderDrawsFourCardsFromTheInstalledDeck()
{
    FixtureDeck installed;
    QTemporaryDir empty;
    // The scripted cards 21, 20, 19 and 18 total 78, which reduces to 7 + 8 = 15, the card checked
    // in image5.
    Window w(chooseCardFolder(empty.path().toStdString(), {installed.nativeFolder()}), {21, 20, 19, 18});
    w.click("Command4");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image3", "image4", "image5"}));
    QCOMPARE(w.cardIn("image5"), 15);
    QVERIFY(w.answer().startsWith(QStringLiteral("Ceci vous représente")));
}

void StartupTest::partialFolderKeepsItsMessage()
{
    FixtureDeck installed;
    FixtureDeck partial("mes-cartes");
    // Card 18 is removed, yet the folder still holds other cards, so it is still chosen over the
    // installed deck.
    QVERIFY(QFile::remove(partial.path(18)));
    // The two-card draw asks for 5 and then 18; loading 18 fails, so only image1 is shown and the
    // answer names the missing file and the folder.
    Window w(chooseCardFolder(partial.nativeFolder(), {installed.nativeFolder()}), {5, 18});
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), QStringList{"image1"});
    QVERIFY2(w.answer().contains(QStringLiteral("« vqk18.jpg »")), qPrintable(w.answer()));
    QVERIFY2(w.answer().contains(partial.folder()), qPrintable(w.answer()));
    QVERIFY(w.answer().contains(QStringLiteral("introuvable")));
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
