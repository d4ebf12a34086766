// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Card files that cannot be shown: the draw stops at that card, the window says
// which file and which folder in French, and the next draw works once the file
// is good again.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QWindow>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pictures/picture_decoder.h"
#include "support/bad_card_files.h"
#include "support/decoded.h"
#include "support/fixture_deck.h"
#include "support/hostile_pictures.h"
#include "support/process_memory.h"
#include "support/window_driver.h"

using namespace window_testing;
using namespace picture_limits;

using namespace bad_card_files;

// Registered so the data functions can put lists of points, reasons and refusals in test columns.
Q_DECLARE_METATYPE(QList<QPoint>)
Q_DECLARE_METATYPE(Reason)
Q_DECLARE_METATYPE(Refusal)

namespace {

using Quit = std::function<void(const window_testing::Window&)>;

// Whether a child process has ended, collected or not.
bool ended(int pid)
{
    // WNOWAIT leaves the child collectable, so asking does not reap it, and WNOHANG returns at
    // once with si_pid left zero while it runs; a failing waitid, as when the child was already
    // collected, also counts as ended.
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

} // namespace

// Each row of quittingGivesTheDecodeUp carries its way of quitting as a callable, which needs this
// registration.
Q_DECLARE_METATYPE(Quit)

class BadPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void drawStopsAndRecovers_data();
    void drawStopsAndRecovers();
    void aFailingDecoderCostsOneCard_data();
    void aFailingDecoderCostsOneCard();
    void quittingGivesTheDecodeUp_data();
    void quittingGivesTheDecodeUp();
    void legalFilesAreShown_data();
    void legalFilesAreShown();
    void otherPictureFormatsUnderTheJpgNameAreShown_data();
    void otherPictureFormatsUnderTheJpgNameAreShown();
    void folderWithBlanksAndAccents();
    void folderRemovedAndMadeAgainIsReadAgain();
    void failedDrawPutsTheStartCaptionBack();
    void folderNamedWithBytesThatAreNotUtf8();
    void replacedFileShowsTheNewPicture();
    void largePicturesAreScaledDownIntoTheirPlaces();
    void pictureWithSegmentsQtSkipsIsShown();
    void folderBeyondThePathLimit();
};

// A few of the bad files that the picture reader's test refuses one by one:
// what the window does with a refusal, from the file's opening and from the
// decoder, is the same for all.
void BadPicturesTest::drawStopsAndRecovers_data()
{
    // addRows supplies the reason and figures columns that drawStopsAndRecovers fetches, one row
    // per named bad file.
    addRows({"missing", "no read permission", "truncated JPEG", "header of 60000 x 60000", "file of 40 MB",
             "PNG cut in its data"});
}

void BadPicturesTest::aFailingDecoderCostsOneCard_data()
{
    // Files that the decoder's test build, which the tests run, takes as an
    // order to spin, allocate without end or crash.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Refusal>("refusal");
    // kDrawProcessorMs divided by 1000 gives the limit in seconds, written by frenchDecimal as the
    // refusal's text shows it.
    QTest::newRow("spins") << QByteArray("GIF89aorvendel-test:spin")
                           << Refusal{Reason::DecodeTooLong, {frenchDecimal(kDrawProcessorMs / 1000.0)}};
    QTest::newRow("allocates without end") << QByteArray("GIF89aorvendel-test:allocate")
                                           << Refusal{Reason::DecoderOutOfMemory, {megabytes(kDecoderMemoryBytes)}};
    QTest::newRow("crashes") << QByteArray("GIF89aorvendel-test:crash")
                             << Refusal{Reason::DecoderStopped, {QStringLiteral("erreur de segmentation")}};
}

void BadPicturesTest::aFailingDecoderCostsOneCard()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Refusal, refusal);
#ifdef __SANITIZE_ADDRESS__
    // Only the memory row is skipped under AddressSanitizer; the spinning and crashing rows still
    // run.
    if (refusal.reason == Reason::DecoderOutOfMemory) {
        QSKIP("the sanitizers' decoder runs without a memory limit");
    }
#endif
    FixtureDeck deck;
    writeBytes(deck.path(kBadCard), bytes);
    // Card 3 fills the first place and the bad card the second, whose decode fails.
    Window w(deck, {3, kBadCard});
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), QStringList{"image1"});
    // The refusal's text appears in parentheses inside the answer; the answer itself is printed
    // when the check fails.
    QVERIFY2(w.answer().contains(QStringLiteral("(") + refusal.text() + QStringLiteral(")")), qPrintable(w.answer()));
    // The window answers, and the next draw works with a new decoder.
    deck.write(kBadCard);
    *w.random = ScriptedRandom::draws({3, kBadCard});
    // The same two draws on a good file must now fill both places and image5, which needs a
    // decoder started after the failed one.
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    QCOMPARE(w.cardIn("Image2"), kBadCard);
}

void BadPicturesTest::quittingGivesTheDecodeUp_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Quit>("quit");
    // Each asked while the decoder works on the second card of a draw.
    const Quit ctrlQ = [](const Window& w) {
        // Posted rather than sent, so it is handled only when the event loop next runs, during the
        // following draw while the decoder works on its second card.
        QCoreApplication::postEvent(w.find("Command2"),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier));
    };
    const Quit fin = [](const Window& w) {
        // A press then a release, posted in that order at the button's middle, give Qt a whole
        // click on Command1 when the loop runs; the global position comes from mapToGlobal.
        QWidget* button = w.find("Command1");
        const QPointF middle = QRectF(button->rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QCoreApplication::postEvent(
                button,
                new QMouseEvent(type, middle, button->mapToGlobal(middle), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
        }
    };
    // A close event sent to the window handle, as closing from the title bar gives.
    const Quit titleBar = [](const Window& w) { QCoreApplication::postEvent(w.form->windowHandle(), new QCloseEvent); };
    // Three decoder behaviours by three ways of quitting make nine rows; the text after the GIF89a
    // header names the behaviour to the test decoder.
    for (const char* kind : {"spin", "trickle", "hang"}) {
        const QByteArray bytes = QByteArray("GIF89aorvendel-test:") + kind;
        QTest::addRow("Ctrl+Q, decoder %s", kind) << bytes << ctrlQ;
        QTest::addRow("Fin, decoder %s", kind) << bytes << fin;
        QTest::addRow("closed by its title bar, decoder %s", kind) << bytes << titleBar;
    }
}

// Quitting while a picture is decoded ends the decoder at once, whatever it
// does (computes, sends in dribs and drabs, waits): the draw is given up, not
// finished with the card's refusal, and no decoder is started for it.
void BadPicturesTest::quittingGivesTheDecodeUp()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Quit, quit);
    FixtureDeck deck;
    writeBytes(deck.path(kBadCard), bytes);
    // Draws 1 and 2 make the first draw; 3 and the bad card feed the second, which waits on the
    // bad card's decode.
    Window w(deck, {1, 2, 3, kBadCard});
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    // The process id is taken while the decoder lives, to check after quitting that this very
    // process ended.
    const int decoder = cardDecoder().processId();
    QVERIFY(decoder > 0);
    quit(w); // comes while the next draw waits for its second card
    // This click starts the draw during which the posted quit is delivered.
    w.click("Command2");
    QVERIFY(!w.form->isVisible());
    // No refusal naming the bad file may be written: the draw was given up, not finished.
    QVERIFY2(!w.answer().contains(QStringLiteral("vqk05.jpg")), qPrintable(w.answer()));
    // -1 says no decoder process is held any more, so none was started again for the bad card.
    QCOMPARE(cardDecoder().processId(), -1);
    // QTRY_VERIFY polls, as the killed process may take a moment to end.
    QTRY_VERIFY(ended(decoder));
}

void BadPicturesTest::drawStopsAndRecovers()
{
    QFETCH(Reason, reason);
    QFETCH(QStringList, figures);
    // As root the unreadable-file row would be read anyway, so the test cannot hold.
    if (rootReadsTheRowsFile()) {
        QSKIP("running as root, every file is readable");
    }
    FixtureDeck deck;
    // spoilCard makes the row's bad file and returns its path for clearSpoiled; a failure inside
    // it ends the test here.
    const QString path = spoilCard(deck);
    if (QTest::currentTestFailed()) {
        return;
    }

    Window w(deck, {3, kBadCard});
    // Resetting the peak first makes VmHWM minus the resident size now the growth caused by the
    // click alone, not by earlier tests.
    QVERIFY(resetPeakMemory());
    const long before = processMemoryKiB("VmRSS:");
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), QStringList{"image1"}); // stopped at the second card
    QVERIFY(w.find("Text1")->isVisible());
    const QString message = w.answer();
    QVERIFY2(message.contains(QStringLiteral("« vqk05.jpg »")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("« ") + QDir::toNativeSeparators(deck.folder()) + QStringLiteral(" »")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("(") + Refusal{reason, figures}.text() + QStringLiteral(")")),
             qPrintable(message));
    // A failed draw leaves the start caption in place.
    QCOMPARE(QString::fromStdString(w.form->caption()), kStartCaption);
    // Refused before decoding: what was read, at most, and nothing the size of a picture.
    const long peak = processMemoryKiB("VmHWM:") - before;
    // 48 MiB above the start, whereas a 60000 x 60000 picture at four bytes a pixel would need
    // about 14 GB.
    QVERIFY2(peak < 48L * 1024, qPrintable(QStringLiteral("peak %1 KiB above the start").arg(peak)));
    // The reader gives the same reason on its own.
    const PictureRead read = decoded::readFile(deck.nativeFolder(), "vqk05.jpg");
    QVERIFY(read.refusal.has_value());
    QCOMPARE(read.refusal->reason, reason);

    // The file is restored and rewritten before the next draw, on the same window and a new
    // script.
    clearSpoiled(path);
    deck.write(kBadCard);
    *w.random = ScriptedRandom::draws({3, kBadCard});
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    QCOMPARE(w.cardIn("Image2"), kBadCard);
    QCOMPARE(w.cardIn("image5"), 8);
    // The answer opens with the two-card reading, so the draw ran to its end.
    QVERIFY(w.answer().startsWith(QStringLiteral("Ceci est ce qui est pour (à gauche):\r\n")));
    // What the bad file took is given back.
    const long held = processMemoryKiB("VmRSS:") - before;
    // AddressSanitizer's quarantine keeps freed memory resident, so the check is waived there.
    QVERIFY2(held < 8L * 1024 || !kResidentMemoryIsMeaningful,
             qPrintable(QStringLiteral("%1 KiB still held after a good draw").arg(held)));
}

void BadPicturesTest::legalFilesAreShown_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    // Pixels with the colour they must have, and where nothing is drawn (transparent).
    QTest::addColumn<QList<QPoint>>("at");
    QTest::addColumn<QList<QRgb>>("colours");

    // One 150 x 250 pixel stream, shared by the PNG rows that differ only in their other chunks.
    const QByteArray rows = hostile::pngRows({150, 250});
    const QByteArray data = hostile::zlibStream(rows);
    // Row y of pngRows holds bytes (7 x + 13 y) & 255, x counting bytes.
    const auto pngColour = [](int x, int y) {
        // Each pixel has three bytes, so channel c of pixel x is byte 3x + c; pixel (1, 0) gives
        // samples 21, 28 and 35.
        const auto sample = [&](int c) { return (7 * (3 * x + c) + 13 * y) & 0xFF; };
        return qRgb(sample(0), sample(1), sample(2));
    };
    const QList<QPoint> corners{{0, 0}, {149, 0}, {0, 249}, {149, 249}};
    const QList<QRgb> pngCorners{pngColour(0, 0), pngColour(149, 0), pngColour(0, 249), pngColour(149, 249)};
    // 8LL << 20 makes each text 8 MiB; the picture must still show, within the peak bound of the
    // test.
    QTest::newRow("PNG with compressed texts of 8 MB each")
        << hostile::pngFile({150, 250}, data, hostile::compressedText(8LL << 20) + hostile::compressedText(8LL << 20))
        << QSize(150, 250) << corners << pngCorners;
    {
        QByteArray chunks;
        // Twenty thousand empty tEXt chunks, with wrong checksums by the row's name, before the
        // picture data.
        for (int i = 0; i < 20000; ++i) {
            chunks += hostile::pngChunk("tEXt", {}, false);
        }
        QTest::newRow("PNG with 20,000 chunks of wrong checksums")
            << hostile::pngFile({150, 250}, data, chunks) << QSize(150, 250) << corners << pngCorners;
    }
    {
        // Its first frame is the picture; the second, in fdAT chunks, is not drawn.
        QByteArray animation = hostile::pngChunk("acTL", QByteArray("\0\0\0\x02\0\0\0\0", 8));
        animation += hostile::pngChunk("fcTL", QByteArray(26, '\0'));
        QByteArray png = hostile::pngFile({150, 250}, data, animation);
        // png.size() - 12 is just before IEND, whose length, type and checksum take 12 bytes, so
        // the fdAT chunk lands after the image data.
        png.insert(png.size() - 12,
                   hostile::pngChunk("fdAT", QByteArray("\0\0\0\x01", 4) +
                                                 hostile::zlibStream(QByteArray(rows.size(), '\x7F'))));
        QTest::newRow("animated PNG") << png << QSize(150, 250) << corners << pngCorners;
    }
    // Empty lists skip the pixel loop: only the size must hold.
    QTest::newRow("interlaced 16-bit PNG")
        << hostile::png({150, 250, 16, 6, true}) << QSize(150, 250) << QList<QPoint>{} << QList<QRgb>{};
    const QRgb red = qRgb(0xC0, 0x30, 0x40);
    const QRgb blue = qRgb(0x20, 0x40, 0xC0);
    // \0\x01 is RLE8's end of bitmap at once; qRgb(0, 0, 0) carries full alpha, so it is not the
    // transparent 0 and the corners must be opaque black.
    QTest::newRow("RLE8 BMP whose data is only its end, all of it the palette's first colour")
        << hostile::bmpFile(150, 250, 8, 1, hostile::rlePalette(), QByteArray("\0\x01", 2)) << QSize(150, 250)
        << corners << QList<QRgb>{qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0)};
    QTest::newRow("animated GIF, its first frame")
        << hostile::gifFile({150, 250}, {150, 250}, hostile::gifCodes(150 * 250), false, 3) << QSize(150, 250)
        << corners << QList<QRgb>{red, red, red, red};
    QTest::newRow("interlaced GIF") << hostile::gifFile({150, 250}, {150, 250}, hostile::gifCodes(150 * 250), true)
                                    << QSize(150, 250) << corners << QList<QRgb>{red, red, red, red};
    // bmpRows: the top half red, the bottom half blue, whichever way the rows are stored.
    const QRgb bmpRed = qRgb(0xC0, 0, 0x20);
    const QRgb bmpBlue = qRgb(0x20, 0, 0xC0);
    // A negative height is how a BMP says its rows are stored top-down; either way the top corners
    // are red and the bottom ones blue.
    for (const bool topDown : {false, true}) {
        QTest::addRow("BMP stored %s", topDown ? "top-down" : "bottom-up")
            << hostile::bmpFile(150, topDown ? -250 : 250, 24, 0, {}, hostile::bmpRows(150, 250, topDown))
            << QSize(150, 250) << corners << QList<QRgb>{bmpRed, bmpRed, bmpBlue, bmpBlue};
    }
    {
        // RLE8: 100,000 moves of nothing, then the bottom row red and a move over
        // two rows, which leaves them the palette's first colour; the rest blue.
        QByteArray rle;
        // Each \0\x02\0\0 is a delta of zero columns and zero rows, so the 100,000 of them move
        // nothing but must all be read.
        for (int i = 0; i < 100000; ++i) {
            rle += QByteArray("\0\x02\0\0", 4);
        }
        // 150 pixels of index 1 fill the bottom row, \0\0 ends the line, then \0\x02\0\x02 moves
        // two rows up, skipping rows 248 and 247 counted from the top.
        rle += QByteArray("\x96\x01\0\0\0\x02\0\x02", 8);
        // 247 lines of 150 index-2 pixels fill row 246 up to row 0, the blue of the expected
        // colours.
        for (int y = 3; y < 250; ++y) {
            rle += QByteArray("\x96\x02\0\0", 4);
        }
        QTest::newRow("RLE8 BMP with moves")
            << hostile::bmpFile(150, 250, 8, 1, hostile::rlePalette(), rle + QByteArray("\0\x01", 2)) << QSize(150, 250)
            << QList<QPoint>{{0, 249}, {149, 248}, {0, 247}, {0, 0}}
            << QList<QRgb>{red, qRgb(0, 0, 0), qRgb(0, 0, 0), blue};
    }
    // Only the size is checked: empty lists of points.
    QTest::newRow("JPEG with a stray byte")
        << hostile::withStrayByte(jpegBytes({150, 250}, false)) << QSize(150, 250) << QList<QPoint>{} << QList<QRgb>{};
}

void BadPicturesTest::legalFilesAreShown()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QList<QPoint>, at);
    QFETCH(QList<QRgb>, colours);

    FixtureDeck deck;
    writeBytes(deck.path(kBadCard), bytes);
    Window w(deck, {3, kBadCard});
    QVERIFY(resetPeakMemory());
    const long before = processMemoryKiB("VmRSS:");
    w.click("Command2");
    // Taken right after the click, so the peak covers the whole draw with this file.
    const long peak = processMemoryKiB("VmHWM:") - before;
    QVERIFY2(w.answer().startsWith(QStringLiteral("Ceci est ce qui est pour")), qPrintable(w.answer()));
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    // The box takes the picture's own size when it fits its place.
    QCOMPARE(w.find("Image2")->size(), size);
    QVERIFY2(peak < 48L * 1024, qPrintable(QStringLiteral("peak %1 KiB above the start").arg(peak)));

    const PictureRead read = decoded::readFile(deck.nativeFolder(), "vqk05.jpg");
    QVERIFY(!read.refusal);
    QCOMPARE(read.size, size);
    for (qsizetype i = 0; i < at.size(); ++i) {
        const QRgb pixel = read.image.pixel(at[i]);
        // A colour of 0 stands for transparent, so only the alpha is checked there; any other
        // colour must match the whole ARGB value.
        QVERIFY2(colours[i] == 0 ? qAlpha(pixel) == 0 : pixel == colours[i],
                 qPrintable(QStringLiteral("at %1,%2: %3, not %4")
                                .arg(at[i].x())
                                .arg(at[i].y())
                                .arg(pixel, 8, 16)
                                .arg(colours[i], 8, 16)));
    }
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
    // The second argument of save picks the format, so the file holds PNG or BMP under its .jpg
    // name; 120 x 200 is smaller than the place and the box keeps it.
    QImage picture(120, 200, QImage::Format_RGB32);
    picture.fill(FixtureDeck::colour(kBadCard));
    QVERIFY(picture.save(deck.path(kBadCard), format.constData()));
    Window w(deck, {3, kBadCard});
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    QCOMPARE(w.cardIn("Image2"), kBadCard);
    QCOMPARE(w.find("Image2")->size(), QSize(120, 200));
}

void BadPicturesTest::folderWithBlanksAndAccents()
{
    // Blanks, a dash and accented letters in the folder's name.
    FixtureDeck deck("mes cartes — été à Noël");
    // Draws 9 and 10 make the two-card draw; the second 9 feeds the one-card draw after its file
    // is removed, so the refusal names the folder.
    Window w(deck, {9, 10, 9});
    w.click("Command2");
    QCOMPARE(w.cardIn("Image2"), 10);
    QCOMPARE(w.cardIn("image5"), 19);
    QVERIFY(QFile::remove(deck.path(9)));
    w.click("Command3");
    QVERIFY2(w.answer().contains(QStringLiteral("« ") + deck.folder() + QStringLiteral(" »")), qPrintable(w.answer()));
}

void BadPicturesTest::folderRemovedAndMadeAgainIsReadAgain()
{
    FixtureDeck deck;
    Window w(deck, {4, 4});
    w.click("Command3");
    QCOMPARE(w.cardIn("image1"), 4);

    // A reference into the deck, used to make the same folder again below.
    const std::filesystem::path& folder = deck.nativeFolder();
    std::filesystem::remove_all(folder);
    w.click("Command3");
    QVERIFY(w.find("Text1")->isVisible());
    QVERIFY2(w.answer().contains(QStringLiteral("« vqk04.jpg »")), qPrintable(w.answer()));
    QVERIFY2(w.answer().contains(QStringLiteral("« ") + deck.folder() + QStringLiteral(" »")), qPrintable(w.answer()));
    QVERIFY2(w.answer().contains(Refusal{Reason::FolderMissing, {}}.text()), qPrintable(w.answer()));

    // Made again empty, then card 4 alone written, which is all the one-card draw needs.
    std::filesystem::create_directory(folder);
    deck.write(4);
    *w.random = ScriptedRandom::draws({4});
    w.click("Command3");
    QCOMPARE(w.cardIn("image1"), 4);
    QVERIFY(w.answer().startsWith(QStringLiteral("Ceci est la réponse à votre question.")));
}

void BadPicturesTest::failedDrawPutsTheStartCaptionBack()
{
    FixtureDeck deck;
    Window w(deck, {3, 4, 9});
    w.click("Command2");
    // Label1 shows the closing caption with its CRLFs turned into plain newlines.
    QCOMPARE(w.find<QLabel>("Label1")->text(), kClosingCaption.split(QStringLiteral("\r\n")).join(u'\n'));
    QVERIFY(QFile::remove(deck.path(9)));
    w.click("Command3");
    QVERIFY2(w.answer().contains(QStringLiteral("« vqk09.jpg »")), qPrintable(w.answer()));
    QCOMPARE(QString::fromStdString(w.form->caption()), kStartCaption);
    // Both the form's caption and Label1 go back to the start caption after the failed draw.
    QCOMPARE(w.find<QLabel>("Label1")->text(), kStartCaption);
}

void BadPicturesTest::folderNamedWithBytesThatAreNotUtf8()
{
    FixtureDeck deck("cartes-\xFF\xFE-\xE9t\xE9"); // Latin-1 "été" and bytes no encoding uses
    Window w(deck, {9, 10, 9});
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    QCOMPARE(w.cardIn("Image2"), 10);
    QCOMPARE(w.cardIn("image5"), 19);
    // Removed through the native byte path rather than through a QString.
    std::filesystem::remove(deck.nativePath(9));
    w.click("Command3");
    // Named as well as it can be: the bytes that are not UTF-8 as replacement characters.
    QVERIFY2(w.answer().contains(QStringLiteral("cartes-\uFFFD\uFFFD-\uFFFDt\uFFFD")), qPrintable(w.answer()));
    QVERIFY2(w.answer().contains(Refusal{Reason::FileMissing, {}}.text()), qPrintable(w.answer()));
}

void BadPicturesTest::replacedFileShowsTheNewPicture()
{
    FixtureDeck deck;
    Window w(deck, {6, 6});
    w.click("Command3");
    QCOMPARE(w.cardIn("image1"), 6);
    // Rewritten in place with card 13's colour; the next draw of card 6 must show 13, so the
    // picture shown before is not reused.
    deck.write(6, {150, 250}, FixtureDeck::colour(13));
    w.click("Command3");
    QCOMPARE(w.cardIn("image1"), 13);
}

void BadPicturesTest::largePicturesAreScaledDownIntoTheirPlaces()
{
    FixtureDeck deck;
    // Card 21, a photo of 24 megapixels; 20, twice the place's size; 19, a
    // picture stored lying on its side and turned upright by its EXIF
    // orientation; 18, one pixel too wide; 15 (the synthesis), a wide PNG,
    // which Qt decodes whole before scaling it.
    writeBytes(deck.path(21), hostile::encode(hostile::pattern({4000, 6000}), false, 85));
    deck.write(20, {300, 500});
    writeBytes(deck.path(19), hostile::withOrientation(hostile::encode(hostile::pattern({600, 300})), 6));
    deck.write(18, {151, 250});
    {
        QImage wide(600, 300, QImage::Format_RGB32);
        wide.fill(FixtureDeck::colour(15));
        QVERIFY(wide.save(deck.path(15), "PNG"));
    }
    Window w(deck, {21, 20, 19, 18});
    // The peak is reset just before the four-card draw so that it measures the large pictures
    // alone.
    QVERIFY(resetPeakMemory());
    const long before = processMemoryKiB("VmRSS:");
    w.click("Command4");
    const long peak = processMemoryKiB("VmHWM:") - before;
    qInfo("four-card draw of 4000 x 6000 pictures: peak %ld KiB above the start", peak);
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image3", "image4", "image5"}));

    struct Shown {
        const char* box;
        QRect place;
        QSize size; // the picture's aspect, within the place
        int card;   // 0 where the picture is not one colour
    };
    // Each place is 150 x 250 and the size keeps the picture's aspect: 4000 x 6000 gives 150 x
    // 225, 600 x 300 turned upright to 300 x 600 gives 125 x 250, 151 x 250 gives 150 x 248 and
    // 600 x 300 gives 150 x 75.
    const Shown expected[] = {
        {"image1", {8, 136, 150, 250}, {150, 225}, 0},  {"Image2", {328, 64, 150, 250}, {150, 250}, 20},
        {"image3", {168, 8, 150, 250}, {125, 250}, 0},  {"image4", {168, 264, 150, 250}, {150, 248}, 18},
        {"image5", {552, 48, 150, 250}, {150, 75}, 15},
    };
    const QRect text1 = w.find("Text1")->geometry();
    for (const Shown& shown : expected) {
        auto* box = w.find<QLabel>(shown.box);
        QCOMPARE(box->geometry(), QRect(shown.place.topLeft(), shown.size));
        // No box may overlap the answer's text field.
        QVERIFY2(!box->geometry().intersects(text1), shown.box);
        QCOMPARE(box->pixmap().size(), shown.size);
        // A ratio of 1 makes the pixmap's pixels equal the box's size, so the scaling is done in
        // the picture, not by the display.
        QCOMPARE(box->pixmap().devicePixelRatio(), 1.0);
        if (shown.card != 0) {
            QCOMPARE(w.cardIn(shown.box), shown.card);
        }
    }
    // Turned a quarter clockwise: the stored picture's yellow top-left corner
    // is at the top right.
    const QImage turned = w.find<QLabel>("image3")->pixmap().toImage();
    // Pixel (117, 8), near the top right of the 125-wide picture, is yellow; (8, 8), at the top
    // left, is not.
    QVERIFY(qAbs(QColor(turned.pixel(117, 8)).hue() - QColor(Qt::yellow).hue()) < 10);
    QVERIFY(qAbs(QColor(turned.pixel(8, 8)).hue() - QColor(Qt::yellow).hue()) > 30);
    // 100 MiB above the start bounds the whole draw, the 24-megapixel photo included.
    QVERIFY2(peak < 100L * 1024, qPrintable(QStringLiteral("peak %1 KiB above the start").arg(peak)));
}

void BadPicturesTest::pictureWithSegmentsQtSkipsIsShown()
{
    FixtureDeck deck;
    // 7 MB of APP15 segments, which nothing reads: dropped before decoding.
    writeBytes(deck.path(kBadCard), hostile::withPadding(jpegBytes({150, 250}, false), 7LL * 1024 * 1024, 0xEF));
    Window w(deck, {3, kBadCard});
    w.click("Command2");
    QCOMPARE(w.shownBoxes(), (QStringList{"image1", "Image2", "image5"}));
    QCOMPARE(w.cardIn("Image2"), kBadCard);
}

void BadPicturesTest::folderBeyondThePathLimit()
{
    QTemporaryDir root;
    // 24 folders of 200 characters: beyond the system's 4096, made one below the other.
    const std::string level(200, 'd');
    // Only the window is given this path; the test itself goes through descriptors.
    std::filesystem::path folder = QFile::encodeName(root.path()).toStdString();
    // Each level is made and opened relative to the one before through its descriptor, since the
    // whole path is longer than what path-based calls accept; 24 levels of 201 characters pass
    // 4096.
    int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < 24; ++i) {
        QCOMPARE(::mkdirat(fd, level.c_str(), 0700), 0);
        const int next = ::openat(fd, level.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        QVERIFY(fd >= 0);
        folder /= level;
    }
    for (int card = 1; card <= 22; ++card) {
        QImage picture(150, 250, QImage::Format_RGB32);
        picture.fill(FixtureDeck::colour(card));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "JPEG", 95));
        // The cards are written by openat at the deepest level, relative to its descriptor.
        const int file = ::openat(fd, oracle::pictureFileName(card).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QCOMPARE(::write(file, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
        ::close(file);
    }
    {
        // The window gets the full path; showing card 4 proves it reaches files beyond the limit.
        Window w(folder, {4, 4});
        w.click("Command3");
        QCOMPARE(w.cardIn("image1"), 4);
        // Removed through the descriptor, so the next one-card draw hits a missing file.
        QCOMPARE(::unlinkat(fd, "vqk04.jpg", 0), 0);
        w.click("Command3");
        const QString message = w.answer();
        // left(300) keeps the failure message short, as the path alone runs to thousands of
        // characters.
        QVERIFY2(message.contains(Refusal{Reason::FileMissing, {}}.text()), qPrintable(message.left(300)));
        // Two levels joined by a slash show the folder is named in the refusal.
        QVERIFY2(message.contains(QString::fromStdString(level + "/" + level)), qPrintable(message.left(300)));
    }
    ::close(fd);
    // The deep tree is removed by rm -rf, and its success checked, before root goes out of scope.
    QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), root.path()}), 0);
}

QTEST_MAIN(BadPicturesTest)
#include "bad_pictures_test.moc"
