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

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void qtTextsAreFrench();
    void namesAndIcon();
    void workingFolder_data();
    void workingFolder();
    void emptyFolderDrawsFourCardsFromTheInstalledDeck();
    void partialFolderKeepsItsMessage();
};

void StartupTest::qtTextsAreFrench()
{
    QVERIFY(installQtFrenchTexts(*QCoreApplication::instance()));
    QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "Select All"), QStringLiteral("Tout sélectionner"));
}

void StartupTest::namesAndIcon()
{
    prepareApplication(*qApp);
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("orvendel"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.orvendel.Orvendel"));
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QApplication::windowIcon().availableSizes(), QList<QSize>{QSize(64, 64)});
}

void StartupTest::workingFolder_data()
{
    QTest::addColumn<QStringList>("filesInFolder");
    QTest::addColumn<bool>("installedDeckExists");
    QTest::addColumn<bool>("usesInstalledDeck");

    QTest::newRow("empty folder") << QStringList{} << true << true;
    QTest::newRow("other files only") << QStringList{"notes.txt", "vqk23.jpg", "vqk1.jpg"} << true << true;
    QTest::newRow("one card") << QStringList{"vqk17.jpg"} << true << false;
    QTest::newRow("one 2x card") << QStringList{"vqk01@2x.jpg"} << true << false;
    QTest::newRow("no installed deck") << QStringList{} << false << false;
}

void StartupTest::workingFolder()
{
    QFETCH(QStringList, filesInFolder);
    QFETCH(bool, installedDeckExists);
    QFETCH(bool, usesInstalledDeck);

    FixtureDeck installed; // becomes the working folder; restores the first one when done
    QTemporaryDir own;
    for (const QString& name : filesInFolder) {
        QFile file(QDir(own.path()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir::setCurrent(own.path()));
    const QString installedPath = installedDeckExists ? installed.folder() : installed.folder() + "-absent";

    QCOMPARE(useInstalledDeckIfNeeded(installedPath), usesInstalledDeck);
    QCOMPARE(QDir::current(), QDir(usesInstalledDeck ? installed.folder() : own.path()));
}

void StartupTest::emptyFolderDrawsFourCardsFromTheInstalledDeck()
{
    FixtureDeck installed;
    QTemporaryDir empty;
    QVERIFY(QDir::setCurrent(empty.path()));
    QVERIFY(useInstalledDeckIfNeeded(installed.folder()));
    Window w({21, 20, 19, 18});
    w.click("Command4");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image3", "image4", "image5"}));
    QCOMPARE(w.cardIn("image5"), 15);
    QVERIFY(w.answer().startsWith(QStringLiteral("Ceci vous représente")));
}

void StartupTest::partialFolderKeepsItsMessage()
{
    FixtureDeck installed;
    FixtureDeck partial(QStringLiteral("mes-cartes"));
    QVERIFY(QFile::remove(partial.path(18)));
    QVERIFY(!useInstalledDeckIfNeeded(installed.folder()));
    Window w({5, 18});
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), QStringList{"image1"});
    QVERIFY2(w.answer().contains(QStringLiteral("« vqk18.jpg »")), qPrintable(w.answer()));
    QVERIFY2(w.answer().contains(QDir::toNativeSeparators(partial.folder())), qPrintable(w.answer()));
    QVERIFY(w.answer().contains(QStringLiteral("introuvable")));
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
