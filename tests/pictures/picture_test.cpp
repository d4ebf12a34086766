// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading a card picture: what the JPEG markers tell before decoding, the part
// of a large picture that is decoded, and photos stored on their side.
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <string_view>

#include "decoder/jpeg_layout.h"
#include "decoder/picture.h"
#include "pictures/picture_format.h"
#include "support/colour.h"
#include "support/hostile_pictures.h"

Q_DECLARE_METATYPE(Reason)

class PictureTest : public QObject {
    Q_OBJECT

    QString write(const QByteArray& bytes);
    QTemporaryDir dir_;
    int files_ = 0;

private slots:
    void onlyThePluginOfTheCardsFormatIsLoaded();
    void formatIsToldFromTheFirstBytes_data();
    void formatIsToldFromTheFirstBytes();
    void jpegLayout_data();
    void jpegLayout();
    void onlyTheVisiblePartIsDecoded();
    void photosAreShownUpright_data();
    void photosAreShownUpright();
    void progressiveWithinTheLimitsIsShown();
    void cutJpegIsRefusedWhateverIsLogged_data();
    void cutJpegIsRefusedWhateverIsLogged();
};

namespace {

// Reads the file at path as the window reads a card.
PictureRead readFile(const QString& path, QSize visible)
{
    const QFileInfo file(path);
    return readPicture(QFile::encodeName(file.path()).toStdString(), QFile::encodeName(file.fileName()).toStdString(),
                       visible);
}

QString why(const PictureRead& read)
{
    return read.refusal ? read.refusal->text() : QString();
}

} // namespace

QString PictureTest::write(const QByteArray& bytes)
{
    QString path = dir_.filePath(QStringLiteral("picture%1.jpg").arg(++files_));
    QFile file(path);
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
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("(cannot read /proc/self/maps)")};
    }
    QStringList plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        const QString name = QString::fromLocal8Bit(line.mid(at + 14));
        if (at >= 0 && !plugins.contains(name)) {
            plugins.append(name);
        }
    }
    plugins.sort();
    return plugins;
}

} // namespace

// Asking Qt which decoder reads a file loads every image plug-in installed
// (SVG, PDF, TIFF and the others, where installed). A JPEG card is read by
// the JPEG plug-in alone; GIF, PNG and BMP by their own readers, and a refused
// format loads none. (Writing
// a picture with Qt loads them all: this runs first, on files written
// without Qt's image writers.)
void PictureTest::onlyThePluginOfTheCardsFormatIsLoaded()
{
    QFile card(QStringLiteral(ORVENDEL_DECK_BUILD_DIR "/vqk01.jpg"));
    QVERIFY(card.open(QIODevice::ReadOnly));
    for (const QByteArray& bytes :
         {card.readAll(), kGif, hostile::svgOfShapes(3), hostile::pdfOfFills(3), hostile::floatTiff(2, 2),
          QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), hostile::tga(2, 2)}) {
        Q_UNUSED(decodePicture(bytes, {100, 100}));
    }
    QCOMPARE(loadedImagePlugins(), QStringList{"libqjpeg.so"});
}

void PictureTest::formatIsToldFromTheFirstBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("format"); // Qt's name, when read
    QTest::addColumn<Reason>("reason");     // otherwise
    QTest::addColumn<QStringList>("figures");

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
    QTest::newRow("TGA, which has no signature")
        << hostile::tga(2, 2) << QByteArray() << Reason::NotAPicture << QStringList{};
    QTest::newRow("HTML") << QByteArray("<html><body>carte</body></html>") << QByteArray() << Reason::NotAPicture
                          << QStringList{};
    QTest::newRow("a JPEG start alone") << QByteArray("\xFF\xD8", 2) << QByteArray() << Reason::NotAPicture
                                        << QStringList{};
}

void PictureTest::formatIsToldFromTheFirstBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, format);
    QFETCH(Reason, reason);
    QFETCH(QStringList, figures);

    const PictureFormat told = pictureFormat(bytes);
    QCOMPARE(told.name, format);
    QCOMPARE(told.refusal.has_value(), format.isEmpty());
    if (told.refusal) {
        QCOMPARE(told.refusal->reason, reason);
        QCOMPARE(told.refusal->figures, figures);
    } else {
        // What is read is shown, and named where a refusal says what is read.
        const PictureRead read = decodePicture(bytes, {100, 100});
        QVERIFY2(!read.refusal, qPrintable(why(read)));
        QVERIFY(!read.image.isNull());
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
    QTest::addColumn<qint64>("unreadBytes");

    const QByteArray baseline = hostile::encode(hostile::pattern({150, 250}));
    const QByteArray progressive = hostile::encode(hostile::pattern({150, 250}), true);
    const int progressiveScans = static_cast<int>(progressive.count(QByteArray("\xFF\xDA", 2)));
    QTest::newRow("baseline") << baseline << true << false << QSize(150, 250) << 1 << qint64(0) << qint64(0);
    QTest::newRow("progressive") << progressive << true << true << QSize(150, 250) << progressiveScans << qint64(0)
                                 << qint64(0);
    QTest::newRow("3000 scans") << hostile::withScans(progressive, 3000) << true << true << QSize(150, 250) << 3000
                                << qint64(0) << qint64(0);
    // Each comment segment of 65533 bytes is counted with its length field.
    QTest::newRow("comments") << hostile::withPadding(baseline, 3LL * 65533, 0xFE) << true << false << QSize(150, 250)
                              << 1 << qint64(3 * 65535) << qint64(0);
    QTest::newRow("APP1") << hostile::withPadding(baseline, 1000, 0xE1) << true << false << QSize(150, 250) << 1
                          << qint64(1002) << qint64(0);
    QTest::newRow("APP15, which Qt skips")
        << hostile::withPadding(baseline, 200000, 0xEF) << true << false << QSize(150, 250) << 1 << qint64(0)
        << qint64(200000 + 4 * 4); // four segments, each with its marker and length
    QTest::newRow("cut before the scan") << baseline.left(baseline.indexOf(QByteArray("\xFF\xDA", 2))) << false << false
                                         << QSize(150, 250) << 0 << qint64(0) << qint64(0);
    QTest::newRow("cut in a length") << baseline.left(21) << false << false << QSize() << 0 << qint64(0) << qint64(0);
    QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1A\n", 8) << false << false << QSize() << 0 << qint64(0)
                                << qint64(0);
    QTest::newRow("start only") << QByteArray("\xFF\xD8\xFF\xD9", 4) << false << false << QSize() << 0 << qint64(0)
                                << qint64(0);
    // Stepped over, as the decoder does: the walk goes on to the comments and scans after them.
    const qsizetype tables = baseline.indexOf(QByteArray("\xFF\xDB", 2));
    QTest::newRow("stray bytes before a marker")
        << hostile::withPadding(baseline.left(tables) + QByteArray("\0\x01\xFF\0", 4) + baseline.mid(tables), 1000,
                                0xFE)
        << true << false << QSize(150, 250) << 1 << qint64(1002) << qint64(0);
}

void PictureTest::jpegLayout()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);
    QFETCH(bool, progressive);
    QFETCH(QSize, size);
    QFETCH(int, scans);
    QFETCH(qint64, keptMetadata);
    QFETCH(qint64, unreadBytes);

    const JpegLayout layout =
        readJpegLayout(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QCOMPARE(layout.complete, complete);
    QCOMPARE(layout.progressive, progressive);
    if (size.isValid()) {
        QCOMPARE(QSize(layout.width, layout.height), size);
        // 4:2:0, as Qt writes: 19 x 32 luma blocks and 10 x 16 for each chroma.
        QCOMPARE(layout.blocks, qint64(19 * 32 + 2 * 10 * 16));
    }
    QCOMPARE(layout.scans, scans);
    QCOMPARE(layout.keptMetadata, keptMetadata);
    QCOMPARE(layout.unreadBytes, unreadBytes);
}

void PictureTest::onlyTheVisiblePartIsDecoded()
{
    const QImage whole = hostile::pattern({1600, 1200});
    const QString path = write(hostile::encode(whole, false, 95));
    const PictureRead read = readFile(path, {500, 300});
    QVERIFY2(!read.refusal, qPrintable(why(read)));
    QCOMPARE(read.size, QSize(1600, 1200));
    QCOMPARE(read.image.size(), QSize(500, 300));
    const QImage reference = QImage(path).copy(0, 0, 500, 300).convertToFormat(read.image.format());
    for (const QPoint p : {QPoint(10, 10), QPoint(250, 150), QPoint(499, 299), QPoint(130, 64)}) {
        const QColor a = read.image.pixelColor(p);
        const QColor b = reference.pixelColor(p);
        QVERIFY2(sameColour(a, b), qPrintable(QStringLiteral("at %1,%2").arg(p.x()).arg(p.y())));
    }
    // A picture smaller than what can be seen is read whole.
    const PictureRead small = readFile(path, {4000, 4000});
    QCOMPARE(small.image.size(), QSize(1600, 1200));
}

void PictureTest::photosAreShownUpright_data()
{
    QTest::addColumn<int>("orientation");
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
    whole.setAutoTransform(true);
    const QImage upright = whole.read();
    const QSize expected = orientation >= 5 ? QSize(400, 640) : QSize(640, 400);
    QCOMPARE(upright.size(), expected);

    const QSize visible(300, 180);
    const PictureRead read = readFile(path, visible);
    QVERIFY2(!read.refusal, qPrintable(why(read)));
    QCOMPARE(read.size, expected);
    QCOMPARE(read.image.size(), visible);
    // The part read alone is the top-left part of the upright whole.
    const QImage reference = upright.copy(QRect(QPoint(0, 0), visible)).convertToFormat(read.image.format());
    int worst = 0;
    for (int y = 0; y < visible.height(); y += 7) {
        for (int x = 0; x < visible.width(); x += 7) {
            const QColor a = read.image.pixelColor(x, y);
            const QColor b = reference.pixelColor(x, y);
            worst = std::max(worst, colourDistance(a, b));
        }
    }
    QVERIFY2(worst < 40, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
}

void PictureTest::progressiveWithinTheLimitsIsShown()
{
    // 200 scans of a small picture: within both the scan and the work limits.
    const QByteArray bytes = hostile::withScans(hostile::encode(hostile::pattern({160, 160}), true), 200);
    const PictureRead read = readFile(write(bytes), {800, 600});
    QVERIFY2(!read.refusal, qPrintable(why(read)));
    QCOMPARE(read.image.size(), QSize(160, 160));
}

void PictureTest::cutJpegIsRefusedWhateverIsLogged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray whole = hostile::encode(hostile::pattern({300, 300}), false, 95);
    QTest::newRow("cut in its scan") << whole.left(whole.size() / 2);
    QTest::newRow("without its end marker") << whole.left(whole.size() - 2);
    QTest::newRow("cut after a stray byte")
        << whole.left(2) + hostile::segment(0xFE, "x") + QByteArray("\x01", 1) + whole.mid(2, whole.size() / 2);
}

// Users quiet Qt with this setting; a cut file is told from its markers, not
// from what the decoder logs.
void PictureTest::cutJpegIsRefusedWhateverIsLogged()
{
    QFETCH(QByteArray, bytes);
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false")); // as QT_LOGGING_RULES sets them
    const PictureRead read = decodePicture(bytes, {800, 600});
    QLoggingCategory::setFilterRules({});
    QVERIFY(read.image.isNull());
    QVERIFY(read.refusal.has_value());
    QCOMPARE(read.refusal->reason, Reason::Truncated);
}

QTEST_MAIN(PictureTest)
#include "picture_test.moc"
