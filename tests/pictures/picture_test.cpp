// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading a card picture: what the JPEG markers tell before decoding, the part
// of a large picture that is decoded, and photos stored on their side.
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <string_view>
#include <unistd.h>

#include "decoder/jpeg_layout.h"
#include "protocol/formats.h"
#include "support/bad_card_files.h"
#include "support/colour.h"
#include "support/decoded.h"
#include "support/hostile_pictures.h"
#include "support/jpeg_encoder.h"

// Lets Reason values travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Reason)

class PictureTest : public QObject {
    Q_OBJECT

    QString write(const QByteArray& bytes);
    // Holds the files written by write(). QTemporaryDir removes it, with its files, when the test
    // object is destroyed.
    QTemporaryDir dir_;
    // Counts the files written, so each call gets a fresh name: picture1.jpg, picture2.jpg, and so
    // on.
    int files_ = 0;

private slots:
    // Declared first because QtTest runs private slots in declaration order. Later slots use Qt's
    // writers and readers, which load plug-ins this slot must not find.
    void noImagePluginIsLoaded();
    void formatIsToldFromTheFirstBytes_data();
    void formatIsToldFromTheFirstBytes();
    void badFilesAreRefusedWithTheirReason_data();
    void badFilesAreRefusedWithTheirReason();
    void jpegLayout_data();
    void jpegLayout();
    void photosAreShownUpright_data();
    void photosAreShownUpright();
    void progressiveWithinTheLimitsIsShown();
    void shownAsQtsReadersShowedThem_data();
    void shownAsQtsReadersShowedThem();
    void cutJpegIsRefusedWhateverIsLogged_data();
    void cutJpegIsRefusedWhateverIsLogged();
    void structureRules_data();
    void structureRules();
};

namespace {

// Reads the file at path as the window reads a card.
PictureRead readFile(const QString& path)
{
    // Splits the path into folder and file name and encodes both with QFile::encodeName. The
    // decoder then receives the native bytes it would get for a card in a deck folder.
    const QFileInfo file(path);
    return decoded::readFile(QFile::encodeName(file.path()).toStdString(),
                             QFile::encodeName(file.fileName()).toStdString());
}

// Gives the refusal's text, or an empty string when the picture was shown. It serves only as a
// failure message.
QString why(const PictureRead& read)
{
    return read.refusal ? read.refusal->text() : QString();
}

} // namespace

QString PictureTest::write(const QByteArray& bytes)
{
    // The counter is bumped before use, so the first file is picture1.jpg.
    QString path = dir_.filePath(QStringLiteral("picture%1.jpg").arg(++files_));
    QFile file(path);
    // Aborts the whole run with qFatal, because a test given a partly written file would fail for
    // reasons unrelated to the decoder.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

namespace {

// A GIF picture of one white pixel.
const QByteArray kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00\x21\xf9\x04\x01\x00\x00\x00\x00"
                      "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                      43);

// Saves a 30 x 20 pattern with Qt's writer in the given format. It is used only by slots that run
// after noImagePluginIsLoaded.
QByteArray saved(const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    hostile::pattern({30, 20}).save(&buffer, format);
    return bytes;
}

// The image plug-ins loaded into this process, by file name.
QStringList loadedImagePlugins()
{
    // This is Linux's list of the files mapped into this process. A plug-in appears there once it
    // is loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        // When the maps cannot be read, the returned list holds one entry, so the comparison with
        // an empty list fails and the entry explains why.
        return {QStringLiteral("(cannot read /proc/self/maps)")};
    }
    QStringList plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        // 14 is the length of "/imageformats/", so name is the plug-in's file name after that
        // folder. Its value is used only when the folder was found.
        const QString name = QString::fromLocal8Bit(line.mid(at + 14));
        // A library is mapped in several segments, each on its own line, so each name is kept
        // once.
        if (at >= 0 && !plugins.contains(name)) {
            plugins.append(name);
        }
    }
    // Sorted so that the comparison message lists plug-ins in a stable order.
    plugins.sort();
    return plugins;
}

} // namespace

// Asking Qt which decoder reads a file loads every image plug-in installed
// (SVG, PDF, TIFF and the others, where installed). The decoder reads each
// format with its own library, and loads none. (Writing a picture with Qt
// loads them all: this runs first, on files written without Qt's writers.)
void PictureTest::noImagePluginIsLoaded()
{
    // A real card from the deck built for the tests, read as bytes without Qt's image readers.
    QFile card(QStringLiteral(ORVENDEL_DECK_BUILD_DIR "/vqk01.jpg"));
    QVERIFY(card.open(QIODevice::ReadOnly));
    for (const QByteArray& bytes :
         {card.readAll(), kGif, hostile::svgOfShapes(3), hostile::pdfOfFills(3), hostile::floatTiff(2, 2),
          QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), hostile::tga(2, 2)}) {
        // The results are ignored. Only the plug-ins loaded while decoding these seven inputs
        // matter here.
        Q_UNUSED(decoded::decode(bytes));
    }
    QCOMPARE(loadedImagePlugins(), QStringList{});
}

void PictureTest::formatIsToldFromTheFirstBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("format"); // Qt's name, when read
    QTest::addColumn<Reason>("reason");     // otherwise
    QTest::addColumn<QStringList>("figures");

    // An empty Reason for the rows that are read, where no refusal is expected.
    const Reason none{};
    QTest::newRow("JPEG") << hostile::encode(hostile::pattern({30, 20})) << QByteArray("jpeg") << none << QStringList{};
    QTest::newRow("PNG") << saved("PNG") << QByteArray("png") << none << QStringList{};
    QTest::newRow("GIF") << kGif << QByteArray("gif") << none << QStringList{};
    QTest::newRow("BMP") << saved("BMP") << QByteArray("bmp") << none << QStringList{};
    QTest::newRow("SVG") << hostile::svgOfShapes(3) << QByteArray() << Reason::VectorPicture << QStringList{"SVG"};
    QTest::newRow("SVG without declaration, after a byte order mark")
        << QByteArray("\xEF\xBB\xBF  <svg xmlns=\"http://www.w3.org/2000/svg\"/>") << QByteArray()
        << Reason::VectorPicture << QStringList{"SVG"};
    QTest::newRow("compressed SVG") << hostile::gzip(hostile::svgOfShapes(3)) << QByteArray() << Reason::Compressed
                                    << QStringList{};
    QTest::newRow("PDF") << hostile::pdfOfFills(3) << QByteArray() << Reason::Document << QStringList{"PDF"};
    QTest::newRow("TIFF, little-endian") << hostile::floatTiff(2, 2) << QByteArray() << Reason::OtherFormat
                                         << QStringList{"TIFF"};
    QTest::newRow("TIFF, big-endian") << QByteArray("MM\0*\0\0\0\x08", 8) << QByteArray() << Reason::OtherFormat
                                      << QStringList{"TIFF"};
    QTest::newRow("WebP") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << QByteArray() << Reason::OtherFormat
                          << QStringList{"WebP"};
    QTest::newRow("RIFF, not WebP") << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) << QByteArray() << Reason::NotAPicture
                                    << QStringList{};
    QTest::newRow("MNG") << QByteArray("\x8AMNG\r\n\x1A\n\0\0", 10) << QByteArray() << Reason::OtherFormat
                         << QStringList{"MNG"};
    QTest::newRow("ICO") << QByteArray("\0\0\1\0\1\0", 6) << QByteArray() << Reason::OtherFormat << QStringList{"ICO"};
    QTest::newRow("ICNS") << QByteArray("icns\0\0\0\x08") << QByteArray() << Reason::OtherFormat << QStringList{"ICNS"};
    QTest::newRow("PPM") << QByteArray("P6\n1 1\n255\n\0\0\0", 14) << QByteArray() << Reason::OtherFormat
                         << QStringList{"PNM"};
    QTest::newRow("XPM") << QByteArray("/* XPM */\nstatic char* x[] = {};") << QByteArray() << Reason::OtherFormat
                         << QStringList{"XPM"};
    QTest::newRow("XBM") << QByteArray("#define x_width 1\n") << QByteArray() << Reason::OtherFormat
                         << QStringList{"XBM"};
    // With no leading signature, a TGA cannot be told from its first bytes and falls under
    // NotAPicture rather than OtherFormat.
    QTest::newRow("TGA, which has no signature")
        << hostile::tga(2, 2) << QByteArray() << Reason::NotAPicture << QStringList{};
    QTest::newRow("HTML") << QByteArray("<html><body>carte</body></html>") << QByteArray() << Reason::NotAPicture
                          << QStringList{};
    // Two bytes of a JPEG start are not enough to be taken for a JPEG.
    QTest::newRow("a JPEG start alone") << QByteArray("\xFF\xD8", 2) << QByteArray() << Reason::NotAPicture
                                        << QStringList{};
}

void PictureTest::formatIsToldFromTheFirstBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, format);
    QFETCH(Reason, reason);
    QFETCH(QStringList, figures);

    // The format is judged from the bytes alone, before any decoding.
    const PictureFormat told = pictureFormat(ByteView(bytes.constData(), bytes.size()));
    // The format's name from kFormatNames, lowercased, must equal Qt's name in the row. A refusal
    // leaves both sides empty.
    QCOMPARE(told.format ? QByteArray(kFormatNames[static_cast<std::size_t>(*told.format)]).toLower() : QByteArray(),
             format);
    // Exactly one of a format or a refusal: a refusal is expected just where the row names no
    // format.
    QCOMPARE(told.refusal.has_value(), format.isEmpty());
    if (told.refusal) {
        QCOMPARE(told.refusal->reason, reason);
        // Figures are compared on the refusal built by refusalOf, since that is what the message
        // is built from.
        QCOMPARE(refusalOf(*told.refusal).figures, figures);
    } else {
        // What is read is shown, and named where a refusal says what is read.
        const PictureRead read = decoded::decode(bytes);
        QVERIFY2(!read.refusal, qPrintable(why(read)));
        QVERIFY(!read.image.isNull());
        // The NotAPicture message must name every format that is read. A format accepted here but
        // missing from that text fails this check.
        const Refusal unknown{Reason::NotAPicture, {}};
        QVERIFY(unknown.text().contains(QString::fromLatin1(format).toUpper()));
    }
}

void PictureTest::jpegLayout_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("scans");
    QTest::addColumn<qint64>("keptMetadata");
    // Bytes keepDecodedBytes removes from a complete picture, counted over the whole file.
    QTest::addColumn<qint64>("droppedBytes"); // what the decoder is not handed of a whole picture

    const QByteArray baseline = hostile::encode(hostile::pattern({150, 250}));
    const QByteArray progressive = hostile::encode(hostile::pattern({150, 250}), true);
    // The expected scan count is taken from the scan markers in the encoded file, so the row
    // follows however many scans the encoder writes.
    const int progressiveScans = static_cast<int>(progressive.count(QByteArray("\xFF\xDA", 2)));
    QTest::newRow("baseline") << baseline << true << false << QSize(150, 250) << 1 << qint64(0) << qint64(0);
    QTest::newRow("progressive") << progressive << true << true << QSize(150, 250) << progressiveScans << qint64(0)
                                 << qint64(0);
    // withScans raises the count to 3000 while layout still reports the file as complete and
    // progressive.
    QTest::newRow("3000 scans") << hostile::withScans(progressive, 3000) << true << true << QSize(150, 250) << 3000
                                << qint64(0) << qint64(0);
    // Each comment segment of 65533 bytes is counted with its length field.
    QTest::newRow("comments") << hostile::withPadding(baseline, 3LL * 65533, 0xFE) << true << false << QSize(150, 250)
                              << 1 << qint64(3 * 65535) << qint64(0);
    // Kept metadata counts the payload and its two length bytes: 1000 + 2 = 1002.
    QTest::newRow("APP1") << hostile::withPadding(baseline, 1000, 0xE1) << true << false << QSize(150, 250) << 1
                          << qint64(1002) << qint64(0);
    QTest::newRow("APP15, which Qt skips")
        << hostile::withPadding(baseline, 200000, 0xEF) << true << false << QSize(150, 250) << 1 << qint64(0)
        << qint64(200000 + 4 * 4); // four segments, each with its marker and length
    // The bytes stop just before the first scan marker. The frame header has already given the
    // size, but no scan is counted and the file is incomplete.
    QTest::newRow("cut before the scan") << baseline.left(baseline.indexOf(QByteArray("\xFF\xDA", 2))) << false << false
                                         << QSize(150, 250) << 0 << qint64(0) << qint64(0);
    // 21 bytes stop inside a segment's length field, before any size is known.
    QTest::newRow("cut in a length") << baseline.left(21) << false << false << QSize() << 0 << qint64(0) << qint64(0);
    QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1A\n", 8) << false << false << QSize() << 0 << qint64(0)
                                << qint64(0);
    QTest::newRow("start only") << QByteArray("\xFF\xD8\xFF\xD9", 4) << false << false << QSize() << 0 << qint64(0)
                                << qint64(0);
    // Stepped over, as the decoder does: the walk goes on to the comments and scans after them.
    const qsizetype tables = baseline.indexOf(QByteArray("\xFF\xDB", 2));
    // Four stray bytes are placed before the tables marker and the 1000-byte comment is added. The
    // comment is still kept (1002 bytes), and the four stray bytes are what is dropped.
    QTest::newRow("stray bytes before a marker")
        << hostile::withPadding(baseline.left(tables) + QByteArray("\0\x01\xFF\0", 4) + baseline.mid(tables), 1000,
                                0xFE)
        << true << false << QSize(150, 250) << 1 << qint64(1002) << qint64(4);
}

void PictureTest::jpegLayout()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);
    QFETCH(bool, progressive);
    QFETCH(QSize, size);
    QFETCH(int, scans);
    QFETCH(qint64, keptMetadata);
    QFETCH(qint64, droppedBytes);

    // Only the markers are walked; nothing is decoded.
    const JpegLayout layout =
        readJpegLayout(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QCOMPARE(layout.complete, complete);
    QCOMPARE(layout.progressive, progressive);
    // Rows whose size is unknown have an invalid QSize and skip both the size and block checks.
    if (size.isValid()) {
        QCOMPARE(QSize(layout.width, layout.height), size);
        // 4:2:0, as Qt writes: 19 x 32 luma blocks and 10 x 16 for each chroma.
        QCOMPARE(layout.blocks, qint64(19 * 32 + 2 * 10 * 16));
    }
    QCOMPARE(layout.scans, scans);
    QCOMPARE(layout.keptMetadata, keptMetadata);
    // Compaction is checked only for complete files. keepDecodedBytes works in place on a copy and
    // returns the new length, so the difference is what it removed.
    if (complete) {
        QByteArray kept = bytes;
        const auto size = keepDecodedBytes(kept.data(), static_cast<std::size_t>(kept.size()));
        QCOMPARE(bytes.size() - static_cast<qint64>(size), droppedBytes);
    }
}

void PictureTest::photosAreShownUpright_data()
{
    QTest::addColumn<int>("orientation");
    // EXIF orientations run from 1 to 8. Each becomes its own row.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        QTest::addRow("EXIF orientation %d", orientation) << orientation;
    }
}

void PictureTest::photosAreShownUpright()
{
    QFETCH(int, orientation);
    // Stored 640 x 400; orientations 5 to 8 turn it a quarter, to 400 x 640.
    const QString path =
        write(hostile::withOrientation(hostile::encode(hostile::pattern({640, 400}), false, 95), orientation));
    QImageReader whole(path);
    // Qt's reader turns the photo by its EXIF orientation, giving the reference picture.
    whole.setAutoTransform(true);
    const QImage upright = whole.read();
    const QSize expected = orientation >= 5 ? QSize(400, 640) : QSize(640, 400);
    QCOMPARE(upright.size(), expected);

    const PictureRead read = readFile(path);
    QVERIFY2(!read.refusal, qPrintable(why(read)));
    // Both the reported size and the image size must be the upright ones, not the 640 x 400
    // stored.
    QCOMPARE(read.size, expected);
    QCOMPARE(read.image.size(), expected);
    const QImage reference = upright.convertToFormat(read.image.format());
    int worst = 0;
    // Every seventh pixel in each direction is sampled, which is enough to catch a wrong turn or
    // mirror at a fraction of the work.
    for (int y = 0; y < expected.height(); y += 7) {
        for (int x = 0; x < expected.width(); x += 7) {
            const QColor a = read.image.pixelColor(x, y);
            const QColor b = reference.pixelColor(x, y);
            worst = std::max(worst, colourDistance(a, b));
        }
    }
    // The threshold of 40 allows for differences between two JPEG decodes but not for a mirrored
    // or rotated picture.
    QVERIFY2(worst < 40, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
}

void PictureTest::progressiveWithinTheLimitsIsShown()
{
    // 200 scans of a small picture: within both the scan and the work limits.
    const QByteArray bytes = hostile::withScans(hostile::encode(hostile::pattern({160, 160}), true), 200);
    // Goes through a file on disk, so the path a card takes from its folder is the one tested.
    const PictureRead read = readFile(write(bytes));
    QVERIFY2(!read.refusal, qPrintable(why(read)));
    QCOMPARE(read.image.size(), QSize(160, 160));
}

void PictureTest::cutJpegIsRefusedWhateverIsLogged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray whole = hostile::encode(hostile::pattern({300, 300}), false, 95);
    // Half the bytes leaves the scan unfinished.
    QTest::newRow("cut in its scan") << whole.left(whole.size() / 2);
    // Dropping the last two bytes removes only the end marker.
    QTest::newRow("without its end marker") << whole.left(whole.size() - 2);
    // After the start come a one-byte comment, a stray byte and then half of the rest. The cut
    // comes after a marker walk that has to step over the stray byte.
    QTest::newRow("cut after a stray byte")
        << whole.left(2) + hostile::segment(0xFE, "x") + QByteArray("\x01", 1) + whole.mid(2, whole.size() / 2);
}

// Users quiet Qt with this setting; a cut file is told from its markers, not
// from what the decoder logs.
void PictureTest::cutJpegIsRefusedWhateverIsLogged()
{
    QFETCH(QByteArray, bytes);
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false")); // as QT_LOGGING_RULES sets them
    const PictureRead read = decoded::decode(bytes);
    // Rules are restored before the checks: a failing check returns at once, and must not leave
    // warnings silenced for the following slots.
    QLoggingCategory::setFilterRules({});
    QVERIFY(read.image.isNull());
    QVERIFY(read.refusal.has_value());
    QCOMPARE(read.refusal->reason, Reason::Truncated);
}

namespace {

// A BMP with an information header of `headerBytes` (12 for OS/2 1.x, whose
// sizes are 16-bit), `fields` (bit fields, in the header or after it) and a
// palette of 4-byte entries (3-byte ones for OS/2 1.x) before the pixels.
QByteArray bmpWithHeader(int headerBytes, quint32 width, quint32 height, int bits, quint32 compression,
                         const QByteArray& fields, const QByteArray& palette, const QByteArray& pixels,
                         quint32 colours = 0)
{
    QByteArray header;
    // OS/2 1.x takes 12 bytes: the size, 16-bit width and height, one plane and the bit count.
    if (headerBytes == 12) {
        hostile::appendLittle(header, 12, 4);
        hostile::appendLittle(header, width, 2);
        hostile::appendLittle(header, height, 2);
        hostile::appendLittle(header, 1, 2);
        hostile::appendLittle(header, static_cast<quint32>(bits), 2);
    } else {
        hostile::appendLittle(header, static_cast<quint32>(headerBytes), 4);
        hostile::appendLittle(header, width, 4);
        hostile::appendLittle(header, height, 4);
        hostile::appendLittle(header, 1, 2);
        hostile::appendLittle(header, static_cast<quint32>(bits), 2);
        hostile::appendLittle(header, compression, 4);
        hostile::appendLittle(header, static_cast<quint32>(pixels.size()), 4);
        hostile::appendLittle(header, 2835, 4);
        hostile::appendLittle(header, 2835, 4);
        hostile::appendLittle(header, colours, 4);
        hostile::appendLittle(header, 0, 4);
        header = header.left(headerBytes);
        // Fields go inside the header as far as it reaches beyond 40 bytes, and the rest follow
        // it. For 52 bytes, all 12 bytes of three masks are inside. For 56, they are inside and 4
        // zero bytes follow. For 40, all 12 go after the header, where the pixels would otherwise
        // start.
        const qsizetype inside = std::min<qsizetype>(fields.size(), std::max(headerBytes - 40, 0));
        header += fields.left(inside);
        header += QByteArray(headerBytes - header.size(), '\0');
        header += fields.mid(inside);
    }
    QByteArray bmp("BM");
    // The 14-byte file header is followed by the header, any fields after it and the palette. The
    // pixel offset counts all of these, so it always points at the pixels.
    const quint32 offset = 14 + static_cast<quint32>(header.size() + palette.size());
    hostile::appendLittle(bmp, offset + static_cast<quint32>(pixels.size()), 4);
    hostile::appendLittle(bmp, 0, 4);
    hostile::appendLittle(bmp, offset, 4);
    return bmp + header + palette + pixels;
}

// Rows of `bytes` a row (padded to 4), each filled with `value`.
QByteArray bmpFill(int rowBytes, int rows, char value)
{
    // Rows are padded to a multiple of 4 bytes: 19 becomes 20, 75 becomes 76, and 600 stays 600.
    const qsizetype stride = (qsizetype{rowBytes} + 3) / 4 * 4;
    QByteArray out;
    for (int y = 0; y < rows; ++y) {
        out += QByteArray(rowBytes, value) + QByteArray(stride - rowBytes, '\0');
    }
    return out;
}

QByteArray little32s(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (const quint32 value : values) {
        // Each value is written as four little-endian bytes, the way BMP bit masks are stored.
        hostile::appendLittle(out, value, 4);
    }
    return out;
}

// A JPEG with the segment of `marker` put right after its start.
QByteArray withSegment(const QByteArray& jpeg, unsigned char marker, const QByteArray& payload)
{
    // Placed after the 2-byte start marker, so the segment comes before the file's own segments.
    return jpeg.left(2) + hostile::segment(marker, payload) + jpeg.mid(2);
}

// The JPEG's first frame header's size changed, and its scan made to hold
// its first component alone.
QByteArray withPartialScan(QByteArray jpeg, int width, int height)
{
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    // In the frame header, the bytes after the marker are the length, precision, then height and
    // width, each big-endian. Here they are set to the given size.
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xFF);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xFF);
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    // The old scan header's length, big-endian. It counts itself, so the marker plus this length
    // reaches the end of the header, where the entropy data starts and is kept as it was.
    const int length = (static_cast<unsigned char>(jpeg[scan + 2]) << 8) | static_cast<unsigned char>(jpeg[scan + 3]);
    return jpeg.left(scan) + QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10) + jpeg.mid(scan + 2 + length);
}

} // namespace

void PictureTest::structureRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Reason>("reason");       // when refused
    QTest::addColumn<QSize>("size");          // when shown: the picture's
    QTest::addColumn<QList<QRgb>>("colours"); // and its top-left and bottom-right pixels (none: not checked)

    // The BMP palette below holds these two colours as its two 4-byte entries.
    const QRgb red = qRgb(0xC0, 0x30, 0x40); // the BMPs' palette: 0 red, 1 blue
    const QRgb blue = qRgb(0x20, 0x40, 0xC0);
    const QByteArray palette("\x40\x30\xC0\0\xC0\x40\x20\0", 8);
    const QByteArray jpeg = hostile::encode(hostile::pattern({150, 250}));
    // An empty Reason marks rows expected to be shown.
    const Reason shown{};
    const QList<QRgb> any = QList<QRgb>(); // colours not checked

    QTest::newRow("JPEG with a second frame header")
        << hostile::withSecondFrameHeader(jpeg) << Reason::Damaged << QSize() << any;
    QTest::newRow("JPEG with a marker the decoder does not know")
        << withSegment(jpeg, 0x02, QByteArray(600, '\xFF')) << Reason::Damaged << QSize() << any;
    QTest::newRow("JPEG with an EXP marker") << withSegment(jpeg, 0xDF, "x") << Reason::Damaged << QSize() << any;
    QTest::newRow("baseline JPEG whose one scan leaves components out, held whole")
        << withPartialScan(jpeg, 5000, 5000) << Reason::TooMuchMemory << QSize() << any;
    {
        // Dense data under an arithmetic-coding frame header: its entropy
        // decoding is counted before anything is decoded.
        QByteArray arithmetic = hostile::encode(hostile::pattern({1200, 1200}), false, 100);
        // Only the frame marker's second byte changes, so the Huffman-coded data is now described
        // as arithmetic coding. The next row shows the same data accepted as Huffman.
        arithmetic[arithmetic.indexOf(QByteArray("\xFF\xC0", 2)) + 1] = '\xC9';
        QTest::newRow("JPEG of arithmetic codes, 1200 x 1200, dense")
            << arithmetic << Reason::TooMuchToDecode << QSize() << any;
    }
    QTest::newRow("dense JPEG of Huffman codes, 1200 x 1200")
        << hostile::encode(hostile::pattern({1200, 1200}), false, 100) << shown << QSize(1200, 1200) << any;
    // Refinement scans go over every coefficient of their band, a bit at a time.
    QTest::newRow("grey JPEG of 2500 x 2500 in one scan")
        << hostile::libjpeg(2500, 2500, 1, false, false, false) << shown << QSize(2500, 2500) << any;
    // The same grey 2500 x 2500 picture is shown in one scan and refused once spread over
    // refinements, so the limit is on the work of the scans, not on the size.
    QTest::newRow("the same in 11 scans, 9 of them refinements")
        << hostile::libjpeg(2500, 2500, 1, false, true, false, 9) << Reason::ProgressiveTooHeavy << QSize() << any;

    const hostile::PngHeader png{150, 250};
    const QByteArray rows = hostile::pngRows(png);
    {
        // 500,000 empty stored blocks, then the rows: legal, but no encoder's.
        QByteArray empty;
        // 500,000 blocks of 5 bytes each make 2,500,000 bytes before any row data.
        for (int i = 0; i < 500000; ++i) {
            empty += QByteArray("\x00\x00\x00\xFF\xFF", 5);
        }
        const QByteArray stream = hostile::zlibStream(rows);
        // The blocks go after the stream's 2-byte zlib header, so the stream stays well formed.
        QTest::newRow("PNG whose data starts with 2.5 MB of empty blocks")
            << hostile::pngFile(png, stream.left(2) + empty + stream.mid(2)) << Reason::TooMuchToDecode << QSize()
            << any;
    }
    // Each deflate block has its code tables built afresh.
    const QByteArray grey = hostile::pngChunk("PLTE", QByteArray(3, '\x40'));
    // Data of 501 x 500 = 250,500 bytes in 16-byte blocks is about 15,700 blocks and is shown. For
    // 1000 x 1000, 1,001,000 bytes is about 62,600 blocks and is refused. The extra byte on each
    // row is PNG's filter byte.
    QTest::newRow("palette PNG of 500 x 500 in dynamic blocks of 16 bytes")
        << hostile::pngFile({500, 500, 8, 3}, hostile::zlibOfTinyDynamicBlocks(501LL * 500, 16), grey) << shown
        << QSize(500, 500) << QList<QRgb>{qRgb(0x40, 0x40, 0x40), qRgb(0x40, 0x40, 0x40)};
    QTest::newRow("palette PNG of 1000 x 1000 in dynamic blocks of 16 bytes")
        << hostile::pngFile({1000, 1000, 8, 3}, hostile::zlibOfTinyDynamicBlocks(1001LL * 1000, 16), grey)
        << Reason::TooMuchToDecode << QSize() << any;
    QTest::newRow("PNG of 2000 x 1258, a photo's size")
        << hostile::png({2000, 1258}) << shown << QSize(2000, 1258) << any;
    // A PNG with only its header and IEND has no pixels to show, and is refused as damaged.
    QTest::newRow("PNG with no image data, ending with IEND")
        << hostile::pngFile(png, {}) << Reason::Damaged << QSize() << any;
    QTest::newRow("opaque PNG") << hostile::pngFile(png, hostile::zlibStream(rows)) << shown << QSize(150, 250) << any;

    // The picture itself is small. The clear codes alone are what exceeds the decoding limit.
    QTest::newRow("GIF of 150 x 250 after 300,000 clear codes")
        << hostile::gifFile({150, 250}, {150, 250}, hostile::gifCodes(150 * 250, 0, 1, 300000))
        << Reason::TooMuchToDecode << QSize() << any;
    QTest::newRow("GIF of 150 x 250 with a clear code each 250 pixels")
        << hostile::gifFile({150, 250}, {150, 250}, hostile::gifCodes(150 * 250)) << shown << QSize(150, 250) << any;

    // 1 bit a pixel: the top rows index 0 (red), the bottom ones 1 (blue); bottom-up.
    const QByteArray oneBit = bmpFill(19, 125, '\xFF') + bmpFill(19, 125, '\0');
    // The header claims 256 colours while only 8 bytes of palette follow, and the two entries
    // present must be the ones used.
    QTest::newRow("1-bit BMP saying 256 colours: its two are read")
        << bmpWithHeader(40, 150, 250, 1, 0, {}, palette, oneBit, 256) << shown << QSize(150, 250)
        << QList<QRgb>{red, blue};
    // No masks follow the 40-byte header here, so the masks would be read from the pixels. The
    // file is refused.
    QTest::newRow("BMP of bit fields after a 40-byte header, where its pixels start")
        << bmpWithHeader(40, 150, 250, 32, 3, {}, {}, bmpFill(600, 250, '\x40')) << Reason::Damaged << QSize() << any;
    const QByteArray pixels32 = bmpFill(600, 250, '\x40');
    // Each header length puts the same three masks in a different place: after the header for 40
    // bytes, inside it for the longer headers.
    for (const int header : {40, 52, 56, 108, 124}) {
        QTest::addRow("32-bit BMP of bit fields, %d-byte header", header)
            << bmpWithHeader(header, 150, 250, 32, 3, little32s({0xFF0000, 0xFF00, 0xFF}), {}, pixels32) << shown
            << QSize(150, 250) << QList<QRgb>{qRgb(0x40, 0x40, 0x40), qRgb(0x40, 0x40, 0x40)};
    }
    // The alpha mask takes the top byte, so every pixel has alpha 0x40. It is compared
    // unpremultiplied, after conversion to ARGB32.
    QTest::newRow("BMP of alpha bit fields (method 6)")
        << bmpWithHeader(40, 150, 250, 32, 6, little32s({0xFF0000, 0xFF00, 0xFF, 0xFF000000}), {}, pixels32) << shown
        << QSize(150, 250) << QList<QRgb>{qRgba(0x40, 0x40, 0x40, 0x40), qRgba(0x40, 0x40, 0x40, 0x40)};
    // 150 pixels at 2 bytes is 300 bytes a row. All-ones pixels are white under these masks.
    QTest::newRow("16-bit BMP, 5-6-5 bit fields")
        << bmpWithHeader(40, 150, 250, 16, 3, little32s({0xF800, 0x07E0, 0x001F}), {}, bmpFill(300, 250, '\xFF'))
        << shown << QSize(150, 250) << QList<QRgb>{qRgb(255, 255, 255), qRgb(255, 255, 255)};
    QTest::newRow("OS/2 2.x BMP, 16-byte header")
        << bmpWithHeader(16, 150, 250, 1, 0, {}, palette, oneBit) << shown << QSize(150, 250) << QList<QRgb>{red, blue};
    QTest::newRow("OS/2 2.x BMP, 64-byte header")
        << bmpWithHeader(64, 150, 250, 1, 0, {}, palette, oneBit) << shown << QSize(150, 250) << QList<QRgb>{red, blue};
    // Width 40,000 still fits the 16-bit field. At 3 bytes a pixel, each row is 120,000 bytes.
    QTest::newRow("OS/2 1.x BMP 40,000 pixels wide")
        << bmpWithHeader(12, 40000, 2, 24, 0, {}, {}, bmpFill(120000, 2, '\x40')) << shown << QSize(40000, 2)
        << QList<QRgb>{qRgb(0x40, 0x40, 0x40), qRgb(0x40, 0x40, 0x40)};
    QTest::newRow("BMP of an unknown header size")
        << bmpWithHeader(80, 150, 250, 1, 0, {}, palette, oneBit) << Reason::BmpHeader << QSize() << any;
    // Method 3 means bit fields in the Windows headers above, but with this OS/2 header it is
    // refused as a compression method.
    QTest::newRow("OS/2 2.x BMP of Huffman 1D (method 3)")
        << bmpWithHeader(64, 150, 250, 1, 3, {}, palette, oneBit) << Reason::BmpCompression << QSize() << any;
    {
        // 600 x 1000, 1 bit: scaled into its place in its own colours.
        const QByteArray large = bmpFill(75, 500, '\xFF') + bmpFill(75, 500, '\0');
        QTest::newRow("1-bit BMP larger than its place, scaled in its colours")
            << bmpWithHeader(40, 600, 1000, 1, 0, {}, palette, large) << shown << QSize(600, 1000)
            << QList<QRgb>{red, blue};
    }
}

// Each rule on a file's structure, as the decoder applies it: refused with
// its reason before anything is decoded, or shown, every pixel one the file set.
void PictureTest::structureRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Reason, reason);
    QFETCH(QSize, size);
    QFETCH(QList<QRgb>, colours);
    // Every row is fitted into 150 x 250 at scale 1, as a card is.
    const PictureRead read = decoded::decode(bytes, {{150, 250}, 1});
    // An invalid size marks a row that must be refused, with exactly the row's reason.
    if (!size.isValid()) {
        QVERIFY2(read.refusal, "shown");
        QCOMPARE(read.refusal->reason, reason);
        return;
    }
    QVERIFY2(!read.refusal, qPrintable(why(read)));
    QCOMPARE(read.size, size);
    // The expected image size comes from shownSize with the same fit, so this slot follows
    // whatever fitting rule the decoder uses.
    const Size shown = shownSize({size.width(), size.height()}, {{150, 250}, 1});
    QCOMPARE(read.image.size(), QSize(shown.width, shown.height));
    if (!colours.isEmpty()) {
        const QImage image = read.image.convertToFormat(QImage::Format_ARGB32);
        const QPoint last(image.width() - 1, image.height() - 1);
        // Only the top-left and bottom-right pixels are checked, within a distance of 8. Failures
        // print the pixel in hexadecimal.
        QVERIFY2(colourDistance(QColor::fromRgba(image.pixel(0, 0)), QColor::fromRgba(colours[0])) < 8,
                 qPrintable(QString::number(image.pixel(0, 0), 16)));
        QVERIFY2(colourDistance(QColor::fromRgba(image.pixel(last)), QColor::fromRgba(colours[1])) < 8,
                 qPrintable(QString::number(image.pixel(last), 16)));
    }
}

// Each bad card file, as the reader meets it in its folder: refused, with its
// reason and figures. bad_pictures_test shows what the window does with a few.
void PictureTest::badFilesAreRefusedWithTheirReason_data()
{
    bad_card_files::addRows();
}

void PictureTest::badFilesAreRefusedWithTheirReason()
{
    QFETCH(Reason, reason);
    QFETCH(QStringList, figures);
    // The rows spoil a card by taking away its read permission, among other ways. Root could still
    // read such a file, so the slot is skipped.
    if (bad_card_files::rootReadsTheRowsFile()) {
        QSKIP("running as root, every file is readable");
    }
    FixtureDeck deck;
    const QString path = bad_card_files::spoilCard(deck);
    // spoilCard reports its own failures through QtTest checks. Going on without a spoiled card
    // would test a good file.
    if (QTest::currentTestFailed()) {
        return;
    }
    const PictureRead read = decoded::readFile(deck.nativeFolder(), "vqk05.jpg");
    // Cleared before the checks, since a failing check returns from this function at once.
    bad_card_files::clearSpoiled(path);
    QVERIFY2(read.refusal.has_value(), "the picture was read");
    QCOMPARE(read.refusal->reason, reason);
    QCOMPARE(read.refusal->figures, figures);
}

namespace {

// The largest difference of a channel between two pictures of one size, and
// the mean one, in hundredths.
std::pair<int, int> differences(const QImage& a, const QImage& b)
{
    // Both pictures are converted to one premultiplied format so channels can be compared as raw
    // bytes. b must have at least a's size.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    long long sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            // The four shifts cover each 8-bit channel of a pixel, alpha included.
            for (const int shift : {0, 8, 16, 24}) {
                const int difference =
                    std::abs(static_cast<int>((l[x] >> shift) & 0xFFU) - static_cast<int>((r[x] >> shift) & 0xFFU));
                worst = std::max(worst, difference);
                sum += difference;
            }
        }
    }
    // A floor of 1 avoids dividing by zero for an empty picture. For a 1 x 1 picture with one
    // channel off by 3, the sum is 3 over 4 channels, 3 x 100 / 4 = 75, that is 0.75.
    const long long channels = std::max<long long>(4LL * left.width() * left.height(), 1);
    return {worst, static_cast<int>(sum * 100 / channels)};
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, which the test slot rejects first.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The decoder reads each format with its own library, as Qt's readers did
// before it: the same pixels at a picture's own size and at libjpeg's scales;
// scaled by other ratios, within a few levels on average (an exact area
// average, where Qt's smooth scale places and weighs its samples otherwise:
// a card's frame at its edge differs most).
void PictureTest::shownAsQtsReadersShowedThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("within"); // empty: at its own size
    QTest::addColumn<int>("bound");    // the mean difference of a channel, in hundredths
    const QString deck = QStringLiteral(ORVENDEL_DECK_BUILD_DIR);
    // A card at its own size must match Qt's pixels exactly: a bound of 0.
    QTest::newRow("a card") << fileBytes(deck + QStringLiteral("/vqk01.jpg")) << QSize() << 0;
    QTest::newRow("a card at twice its size, scaled into its place")
        << fileBytes(deck + QStringLiteral("/vqk17@2x.jpg")) << QSize(150, 250) << 24;
    // A third of a doubled card is not one of libjpeg's scales, so the area average and Qt's
    // smooth scale differ. The bound is 600, six levels on average.
    QTest::newRow("a card at twice its size, scaled to a third")
        << fileBytes(deck + QStringLiteral("/vqk05@2x.jpg")) << QSize(100, 166) << 600;
    QImage smooth(900, 1500, QImage::Format_RGB32);
    for (int y = 0; y < smooth.height(); ++y) {
        for (int x = 0; x < smooth.width(); ++x) {
            // A smooth gradient: red rises across, green rises down, blue wraps every 256 pixels
            // along the diagonal.
            smooth.setPixel(x, y, qRgb(x * 255 / 900, y * 255 / 1500, (x + y) % 256));
        }
    }
    QTest::newRow("a photo, scaled at a third") << hostile::encode(smooth, false, 95) << QSize(300, 500) << 100;
    QTest::newRow("grey") << hostile::encode(hostile::pattern({60, 40}).convertToFormat(QImage::Format_Grayscale8))
                          << QSize() << 0;
    QTest::newRow("turned by its EXIF orientation")
        << hostile::withOrientation(hostile::encode(hostile::pattern({64, 40}), false, 95), 6) << QSize() << 0;
    QImage card = QImage(deck + QStringLiteral("/vqk09@2x.jpg")).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < card.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(card.scanLine(y));
        for (int x = 0; x < card.width(); ++x) {
            // Alpha replaces the top byte and ramps from 0 at the top row towards 255 at the
            // bottom.
            row[x] = (row[x] & 0x00FFFFFFU) | (static_cast<QRgb>(y * 255 / card.height()) << 24U);
        }
    }
    QByteArray png;
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    card.save(&pngBuffer, "PNG");
    QTest::newRow("PNG with alpha, scaled") << png << QSize(150, 250) << 100;
    // ImageMagick writes CMYK JPEG files as Adobe's programs do, with inverted
    // inks (Qt 6.8 converts them with its own rounding: within a level).
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    // The row is added only where the convert tool is installed. Elsewhere the CMYK case is not
    // run.
    if (!convert.isEmpty()) {
        QTemporaryDir dir;
        const QString original = dir.filePath(QStringLiteral("rgb.png"));
        const QString cmyk = dir.filePath(QStringLiteral("cmyk.jpg"));
        hostile::pattern({80, 60}).save(original);
        // The exit status is not checked. If no file is written, fileBytes returns empty bytes and
        // the row fails on them.
        QProcess::execute(convert, {original, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), cmyk});
        QTest::newRow("CMYK") << fileBytes(cmyk) << QSize() << 100;
    }
}

void PictureTest::shownAsQtsReadersShowedThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, within);
    QFETCH(int, bound);
    // Guards against a missing deck file or a failed conversion, which would otherwise compare two
    // empty pictures.
    QVERIFY(!bytes.isEmpty());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt's reader turns by EXIF orientation as the decoder does, so the orientation row compares
    // upright with upright.
    reader.setAutoTransform(true);
    // An empty within means the whole picture at its own size; otherwise it is fitted at scale 1.
    const PictureFit fit = within.isEmpty() ? decoded::kWhole : PictureFit{{within.width(), within.height()}, 1};
    const PictureRead read = decoded::decode(bytes, fit);
    QVERIFY2(!read.refusal, qPrintable(why(read)));
    if (!within.isEmpty()) {
        // Qt is asked for the very size the decoder chose, so only the scaling method differs.
        reader.setScaledSize(read.image.size());
    }
    const QImage qt = reader.read();
    QCOMPARE(read.image.size(), qt.size());
    const auto [worst, mean] = differences(read.image, qt);
    qInfo("channel difference: largest %d, mean %d.%02d", worst, mean / 100, mean % 100);
    // The mean is in hundredths of a level: 24 is 0.24. With a bound of 0, even the largest
    // difference must be 0.
    QVERIFY2(mean <= bound, qPrintable(QString::number(mean)));
    if (bound == 0) {
        QCOMPARE(worst, 0);
    }
}

QTEST_MAIN(PictureTest)
#include "picture_test.moc"
