// Card files that cannot be shown: the draw stops at that card, the window says
// which file and which folder in French, and the next draw works once the file
// is good again.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QUuid>

#include <functional>
#include <random>
#include <unistd.h>

#include "support/fixture_deck.h"
#include "support/process_memory.h"
#include "support/window_driver.h"

using namespace window_testing;

namespace {

// The card that goes bad: card 5, drawn second after card 3 in a two-card draw.
constexpr int kBadCard = 5;

QByteArray jpegBytes(QSize size, bool noisy)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(FixtureDeck::colour(kBadCard));
    if (noisy) { // so that the compressed data is long enough to cut in the middle
        std::mt19937 noise(3);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                picture.setPixel(x, y, noise());
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    return bytes;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

using Spoil = std::function<void(const QString& path)>;

} // namespace

Q_DECLARE_METATYPE(Spoil)

class BadPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void drawStopsAndRecovers_data();
    void drawStopsAndRecovers();
    void otherPictureFormatsUnderTheJpgNameAreShown_data();
    void otherPictureFormatsUnderTheJpgNameAreShown();
    void folderWithBlanksAndAccents();
    void workingFolderDeletedWhileRunning();
    void replacedFileShowsTheNewPicture();
};

void BadPicturesTest::drawStopsAndRecovers_data()
{
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << Spoil([](const QString& p) { QVERIFY(QFile::remove(p)); }) << "introuvable";
    QTest::newRow("folder") << Spoil([](const QString& p) {
        QVERIFY(QFile::remove(p));
        QVERIFY(QDir().mkdir(p));
    }) << "c'est un dossier";
    QTest::newRow("dangling link") << Spoil([](const QString& p) {
        QVERIFY(QFile::remove(p));
        QVERIFY(QFile::link(QStringLiteral("nulle-part.jpg"), p));
    }) << "lien symbolique";
    QTest::newRow("zero bytes") << Spoil([](const QString& p) { writeBytes(p, {}); }) << "vide";
    QTest::newRow("random bytes") << Spoil([](const QString& p) {
        std::mt19937 random(11);
        QByteArray bytes;
        for (int i = 0; i < 4096; ++i) {
            bytes.append(static_cast<char>(random() & 0xFFU));
        }
        writeBytes(p, bytes);
    }) << "pas une image reconnue";
    QTest::newRow("truncated JPEG") << Spoil([](const QString& p) {
        const QByteArray whole = jpegBytes({150, 250}, true);
        writeBytes(p, whole.left(whole.size() / 2));
    }) << "tronqué";
    QTest::newRow("header of 60000 x 60000") << Spoil([](const QString& p) {
        QByteArray bytes = jpegBytes({8, 8}, false);
        const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
        QVERIFY(frame > 0);
        for (const qsizetype at : {frame + 5, frame + 7}) { // height, then width, big-endian
            bytes[at] = static_cast<char>(60000 >> 8);
            bytes[at + 1] = static_cast<char>(60000 & 0xFF);
        }
        writeBytes(p, bytes);
    }) << "trop grande (60000 × 60000 pixels)";
    QTest::newRow("no read permission") << Spoil([](const QString& p) {
        QVERIFY(QFile::setPermissions(p, QFileDevice::WriteOwner));
    }) << "droits d'accès";
}

void BadPicturesTest::drawStopsAndRecovers()
{
    QFETCH(Spoil, spoil);
    QFETCH(QString, reason);

    if (QByteArray(QTest::currentDataTag()) == "no read permission" && geteuid() == 0) {
        QSKIP("running as root, every file is readable");
    }
    FixtureDeck deck;
    const QString path = deck.path(kBadCard);
    spoil(path);
    if (QTest::currentTestFailed()) {
        return;
    }

    Window w({3, kBadCard});
    const long peakBefore = processMemoryKiB("VmHWM:");
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), QStringList{"image1"}); // stopped at the second card
    QVERIFY(w.find("Text1")->isVisible());
    const QString message = w.answer();
    QVERIFY2(message.contains(QStringLiteral("« vqk05.jpg »")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("« ") + QDir::toNativeSeparators(deck.folder()) + QStringLiteral(" »")),
             qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QCOMPARE(QString::fromStdString(w.form->caption()), kStartCaption);
    // Refused from its header: no picture-sized allocation took place.
    QVERIFY(processMemoryKiB("VmHWM:") - peakBefore < 64L * 1024);

    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (QFileInfo(path).isDir()) {
        QVERIFY(QDir(path).removeRecursively());
    } else {
        QFile::remove(path);
    }
    deck.write(kBadCard);
    *w.random = ScriptedRandom::draws({3, kBadCard});
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    QCOMPARE(w.cardIn("Image2"), kBadCard);
    QCOMPARE(w.cardIn("image5"), 8);
    QVERIFY(w.answer().startsWith(QStringLiteral("Ceci est ce qui est pour (à gauche):\r\n")));
}

void BadPicturesTest::otherPictureFormatsUnderTheJpgNameAreShown_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("PNG") << QByteArray("PNG");
    QTest::newRow("BMP") << QByteArray("BMP");
}

void BadPicturesTest::otherPictureFormatsUnderTheJpgNameAreShown()
{
    QFETCH(QByteArray, format);
    FixtureDeck deck;
    QImage picture(120, 200, QImage::Format_RGB32);
    picture.fill(FixtureDeck::colour(kBadCard));
    QVERIFY(picture.save(deck.path(kBadCard), format.constData()));
    Window w({3, kBadCard});
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    QCOMPARE(w.cardIn("Image2"), kBadCard);
    QCOMPARE(w.find("Image2")->size(), QSize(120, 200));
}

void BadPicturesTest::folderWithBlanksAndAccents()
{
    FixtureDeck deck(QStringLiteral("mes cartes — été à Noël"));
    Window w({9, 10, 9});
    w.click("Command2");
    QCOMPARE(w.cardIn("Image2"), 10);
    QCOMPARE(w.cardIn("image5"), 19);
    QVERIFY(QFile::remove(deck.path(9)));
    w.click("Command3");
    QVERIFY2(w.answer().contains(QStringLiteral("« ") + deck.folder() + QStringLiteral(" »")), qPrintable(w.answer()));
}

void BadPicturesTest::workingFolderDeletedWhileRunning()
{
    FixtureDeck deck;
    Window w({4, 4});
    w.click("Command3");
    QCOMPARE(w.cardIn("image1"), 4);

    QVERIFY(QDir(deck.folder()).removeRecursively());
    w.click("Command3");
    QVERIFY(w.find("Text1")->isVisible());
    QVERIFY2(w.answer().contains(QStringLiteral("« vqk04.jpg »")), qPrintable(w.answer()));
    QVERIFY2(w.answer().contains(QStringLiteral("dossier de travail du programme n'existe plus")),
             qPrintable(w.answer()));

    FixtureDeck again;
    *w.random = ScriptedRandom::draws({4});
    w.click("Command3");
    QCOMPARE(w.cardIn("image1"), 4);
    QVERIFY(w.answer().startsWith(QStringLiteral("Ceci est la réponse à votre question.")));
}

void BadPicturesTest::replacedFileShowsTheNewPicture()
{
    FixtureDeck deck;
    Window w({6, 6});
    w.click("Command3");
    QCOMPARE(w.cardIn("image1"), 6);
    deck.write(6, {150, 250}, FixtureDeck::colour(13));
    w.click("Command3");
    QCOMPARE(w.cardIn("image1"), 13);
}

QTEST_MAIN(BadPicturesTest)
#include "bad_pictures_test.moc"
