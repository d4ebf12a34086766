// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Card files that cannot be shown, each with the refusal that tells why: one
// table, which the picture reader's test runs whole and the window's test in
// part.
#include <QBuffer>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <functional>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "pictures/picture_read.h"
#include "pictures/refusal.h"
#include "support/fixture_deck.h"
#include "support/hostile_pictures.h"

namespace bad_card_files {

using namespace picture_limits;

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

// QVERIFY and QCOMPARE inside this void helper only return from the helper on failure. The test is
// marked failed, but the caller goes on with its next statement.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

using Spoil = std::function<void(const QString& path)>;

// The JPEG with its frame header's marker changed.
QByteArray withFrameMarker(QByteArray jpeg, unsigned char marker)
{
    // Replaces the byte after the first frame marker's leading 0xFF. jpeg is taken by value, so
    // the caller's bytes stay as they were and only the returned copy changes.
    jpeg[jpeg.indexOf(QByteArray("\xFF\xC0", 2)) + 1] = static_cast<char>(marker);
    return jpeg;
}

// A socket bound at path; it stays there when the descriptor is closed.
void bindSocket(const QString& path)
{
    // The test fails if a Unix stream socket cannot be made.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // address is zero-initialised, so a name strictly shorter than sun_path keeps a terminating
    // zero after the copy.
    QVERIFY(name.size() < static_cast<qsizetype>(sizeof address.sun_path));
    std::copy(name.begin(), name.end(), address.sun_path);
    // bind creates the socket's entry in the file system at path. The entry is what the row needs,
    // not a listening socket.
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// One row of the table. tag names the test row and is what addRows matches against only. spoil
// turns the good card file at a path into this bad one. reason and figures are the refusal the
// reader is expected to give.
struct BadFile {
    const char* tag;
    Spoil spoil;
    Reason reason = Reason::Damaged;
    QStringList figures;
};

// Fills a BadFile written as a test row: tag, then spoil, reason and figures.
struct RowOf {
    // A reference into the vector built by all(). It is only valid until the next push_back, which
    // may reallocate. Each row's chain of << ends within its own statement, before the next row is
    // added.
    BadFile& file;
    RowOf& operator<<(Spoil spoil)
    {
        file.spoil = std::move(spoil);
        return *this;
    }
    RowOf& operator<<(Reason reason)
    {
        file.reason = reason;
        return *this;
    }
    RowOf& operator<<(QStringList figures)
    {
        file.figures = std::move(figures);
        return *this;
    }
};

// Builds a fresh table on every call, in row order.
inline std::vector<BadFile> all()
{
    std::vector<BadFile> files;
    const auto row = [&files](const char* tag) {
        // Each row starts empty and is filled by its chain. Every row below sets spoil, reason and
        // figures explicitly.
        files.push_back({tag, {}, {}, {}});
        return RowOf{files.back()};
    };

    row("missing") << Spoil([](const QString& p) { QVERIFY(QFile::remove(p)); }) << Reason::FileMissing
                   << QStringList{};
    // The file is renamed to a capitalised name in the same folder. The figure is the name the
    // reader is expected to report finding instead.
    row("named in capitals") << Spoil([](const QString& p) {
        QVERIFY(QFile::rename(p, QFileInfo(p).dir().filePath(QStringLiteral("VQK05.JPG"))));
    }) << Reason::FileMissingOtherCase
                             << QStringList{"VQK05.JPG"};
    row("folder") << Spoil([](const QString& p) {
        QVERIFY(QFile::remove(p));
        QVERIFY(QDir().mkdir(p));
    }) << Reason::Folder
                  << QStringList{};
    // The link target is relative and names nothing, so the link exists but does not resolve.
    row("dangling link") << Spoil([](const QString& p) {
        QVERIFY(QFile::remove(p));
        QVERIFY(QFile::link(QStringLiteral("nulle-part.jpg"), p));
    }) << Reason::DanglingLink
                         << QStringList{};
    // An empty QByteArray makes a file of zero bytes that still exists.
    row("zero bytes") << Spoil([](const QString& p) { writeBytes(p, {}); }) << Reason::Empty << QStringList{};
    // Seed 11 makes the 4096 bytes the same on every run. The & 0xFFU keeps the low byte of each
    // 32-bit draw.
    row("random bytes") << Spoil([](const QString& p) {
        std::mt19937 random(11);
        QByteArray bytes;
        for (int i = 0; i < 4096; ++i) {
            bytes.append(static_cast<char>(random() & 0xFFU));
        }
        writeBytes(p, bytes);
    }) << Reason::NotAPicture
                        << QStringList{};
    row("truncated JPEG") << Spoil([](const QString& p) {
        const QByteArray whole = jpegBytes({150, 250}, true);
        writeBytes(p, whole.left(whole.size() / 2));
    }) << Reason::Truncated
                          << QStringList{};
    // An 8 x 8 JPEG, so the file stays small while its header claims a huge size.
    row("header of 60000 x 60000") << Spoil([](const QString& p) {
        QByteArray bytes = jpegBytes({8, 8}, false);
        const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
        QVERIFY(frame > 0);
        // Counting from the 0xFF of the frame marker: two marker bytes, a two-byte length and the
        // precision byte come first. Height therefore sits at +5 and width at +7.
        for (const qsizetype at : {frame + 5, frame + 7}) { // height, then width, big-endian
            // 60000 >> 8 is 234 and 60000 & 0xFF is 96; 234 * 256 + 96 = 60000.
            bytes[at] = static_cast<char>(60000 >> 8);
            bytes[at + 1] = static_cast<char>(60000 & 0xFF);
        }
        writeBytes(p, bytes);
    }) << Reason::HugePicture << QStringList{"60000", "60000"};
    row("no read permission") << Spoil([](const QString& p) {
        // The owner keeps write permission but loses read.
        QVERIFY(QFile::setPermissions(p, QFileDevice::WriteOwner));
    }) << Reason::NoAccess << QStringList{};
    // The order matters. The inner file and the link to it are made while the folder is still
    // open, and only then is its search permission dropped. The link at p then cannot be followed.
    row("in a folder that cannot be searched") << Spoil([](const QString& p) {
        QVERIFY(QFile::remove(p));
        const QString closed = QFileInfo(p).dir().filePath(QStringLiteral("ferme"));
        QVERIFY(QDir().mkdir(closed));
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        QFile(closed + QStringLiteral("/vqk05.jpg")).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(closed + QStringLiteral("/vqk05.jpg"), p));
        QVERIFY(QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }) << Reason::NoAccess << QStringList{};
    row("FIFO") << Spoil([](const QString& p) {
        QVERIFY(QFile::remove(p));
        QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
    }) << Reason::Fifo
                << QStringList{};
    row("socket") << Spoil([](const QString& p) {
        QVERIFY(QFile::remove(p));
        bindSocket(p);
    }) << Reason::Socket
                  << QStringList{};
    // /dev/zero is a character device. Reaching it through a link checks that the link's target is
    // what gets classified.
    row("device, through a link") << Spoil([](const QString& p) {
        QVERIFY(QFile::remove(p));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), p));
    }) << Reason::Device << QStringList{};
    row("link to the program's own memory") << Spoil([](const QString& p) {
        QVERIFY(QFile::remove(p));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), p)); // says it is empty; reading it fails
    }) << Reason::ReadFailed << QStringList{QStringLiteral("erreur d'entrée-sortie")};
    // The relative target is the link's own name in its own folder, so resolving it loops back to
    // itself.
    row("link to itself") << Spoil([](const QString& p) {
        QVERIFY(QFile::remove(p));
        QVERIFY(QFile::link(QFileInfo(p).fileName(), p));
    }) << Reason::LinkLoop << QStringList{};
    // 40 * 1024 * 1024 = 41,943,040 bytes, shown as "40,0" with a decimal comma. The second figure
    // is the configured limit in the same form.
    row("file of 40 MB") << Spoil([](const QString& p) {
        QFile file(p);
        QVERIFY(file.resize(40LL * 1024 * 1024)); // sparse: nothing written
    }) << Reason::FileTooLarge
                         << QStringList{"40,0", megabytes(kMaxFileBytes)};
    row("progressive JPEG of 3000 scans") << Spoil([](const QString& p) {
        writeBytes(p, hostile::withScans(hostile::encode(hostile::pattern({200, 200}), true), 3000));
    }) << Reason::TooManyScans << QStringList{"3000", QString::number(kMaxScans)};
    // A 2800 x 2800 progressive picture at quality 50. The figures give its size and a further
    // expected value.
    row("progressive JPEG too heavy") << Spoil([](const QString& p) {
        writeBytes(p, hostile::encode(hostile::pattern({2800, 2800}), true, 50));
    }) << Reason::ProgressiveTooHeavy << QStringList{"2800", "2800", "10"};
    // The figure 45,8 matches 375,000 blocks of 64 two-byte coefficients: 48,000,000 bytes divided
    // by 1,048,576 gives about 45.8.
    row("progressive JPEG whose coefficients take too much memory") << Spoil([](const QString& p) {
        // Its first scan alone: light work, but 375,000 blocks of coefficients to hold.
        const QByteArray whole = hostile::encode(hostile::pattern({4000, 4000}), true, 30);
        const QByteArray scan("\xFF\xDA", 2);
        // The inner indexOf searches from two bytes past the first scan marker, so it finds the
        // second one. Everything before it is kept, and the JPEG end-of-image marker is appended.
        writeBytes(p, whole.left(whole.indexOf(scan, whole.indexOf(scan) + 2)) + QByteArray("\xFF\xD9", 2));
    }) << Reason::TooMuchMemory << QStringList{"45,8", megabytes(kMaxCoefficientBytes)};
    row("JPEG with 4 MB of comments") << Spoil([](const QString& p) {
        writeBytes(p, hostile::withPadding(jpegBytes({150, 250}, false), 4LL * 1024 * 1024, 0xFE));
    }) << Reason::TooMuchMetadata << QStringList{"4,0", megabytes(kMaxKeptMetadata)};
    // Formats whose cost cannot be known before decoding, and formats not read.
    row("SVG of 100,000 shapes") << Spoil([](const QString& p) { writeBytes(p, hostile::svgOfShapes(100000)); })
                                 << Reason::VectorPicture << QStringList{"SVG"};
    row("compressed SVG") << Spoil([](const QString& p) { writeBytes(p, hostile::gzip(hostile::svgOfShapes(100000))); })
                          << Reason::Compressed << QStringList{};
    // The embedded JPEG would fail the scan limit on its own. Expecting VectorPicture checks that
    // the SVG is refused as a format before its contents count.
    row("SVG carrying a JPEG of 3000 scans") << Spoil([](const QString& p) {
        writeBytes(p,
                   hostile::svgWithJpeg(hostile::withScans(hostile::encode(hostile::pattern({200, 200}), true), 3000)));
    }) << Reason::VectorPicture << QStringList{"SVG"};
    row("PDF page of 100,000 fills") << Spoil([](const QString& p) { writeBytes(p, hostile::pdfOfFills(100000)); })
                                     << Reason::Document << QStringList{"PDF"};
    row("float TIFF") << Spoil([](const QString& p) { writeBytes(p, hostile::floatTiff(400, 400)); })
                      << Reason::OtherFormat << QStringList{"TIFF"};
    // Refused as NotAPicture, not as an unread format, so this type is not recognised at all.
    row("TGA of 1400 x 1400") << Spoil([](const QString& p) { writeBytes(p, hostile::tga(1400, 1400)); })
                              << Reason::NotAPicture << QStringList{};
    // Files made to overwhelm the decoders of the formats that are read.
    row("PNG, 16-bit RGBA interlaced, 2500 x 2500") << Spoil([](const QString& p) {
        writeBytes(p, hostile::png({2500, 2500, 16, 6, true}));
    }) << Reason::TooMuchToDecode << QStringList{"2500", "2500"};
    row("PNG whose data goes on past its last row") << Spoil([](const QString& p) {
        // The pixel rows are complete and the stream continues past them. That is Damaged, while
        // the rows that end early two rows down are Truncated.
        writeBytes(p, hostile::pngFile({150, 250}, hostile::zlibStream(hostile::pngRows({150, 250}), 64LL << 20)));
    }) << Reason::Damaged << QStringList{};
    row("PNG whose data ends before its last row") << Spoil([](const QString& p) {
        // The header says 250 rows but the data holds only 200.
        writeBytes(p, hostile::pngFile({150, 250}, hostile::zlibStream(hostile::pngRows({150, 200}))));
    }) << Reason::Truncated << QStringList{};
    row("PNG cut in its data") << Spoil([](const QString& p) {
        const QByteArray whole = hostile::png({150, 250});
        writeBytes(p, whole.left(whole.size() / 2));
    }) << Reason::Truncated << QStringList{};
    row("PNG without its end") << Spoil([](const QString& p) {
        writeBytes(p, hostile::pngFile({150, 250}, hostile::zlibStream(hostile::pngRows({150, 250})), {}, false));
    }) << Reason::Truncated << QStringList{};
    row("GIF cut in its frame") << Spoil([](const QString& p) {
        // One code per pixel, 150 * 250 = 37,500, before the file is cut in half.
        const QByteArray whole = hostile::gifFile({150, 250}, {150, 250}, hostile::gifCodes(150 * 250));
        writeBytes(p, whole.left(whole.size() / 2));
    }) << Reason::Truncated << QStringList{};
    row("GIF whose frame's data ends before its last pixel") << Spoil([](const QString& p) {
        // 150 * 100 = 15,000 codes for a frame of 37,500 pixels.
        writeBytes(p, hostile::gifFile({150, 250}, {150, 250}, hostile::gifCodes(150 * 100)));
    }) << Reason::Truncated << QStringList{};
    row("GIF frame of 4000 x 3000") << Spoil([](const QString& p) {
        // The logical screen is only 150 x 250, but the frame claims 4000 x 3000. The figures name
        // the frame.
        writeBytes(p, hostile::gifFile({150, 250}, {4000, 3000}, hostile::gifCodes(100)));
    }) << Reason::TooMuchToDecode << QStringList{"4000", "3000"};
    row("BMP carrying a JPEG") << Spoil([](const QString& p) {
        writeBytes(p, hostile::bmpFile(150, 250, 0, 4, {}, jpegBytes({150, 250}, false)));
    }) << Reason::BmpCompressedAs
                               << QStringList{"JPEG"};
    row("BMP carrying a PNG") << Spoil([](const QString& p) {
        writeBytes(p, hostile::bmpFile(150, 250, 0, 5, {}, hostile::png({150, 250})));
    }) << Reason::BmpCompressedAs
                              << QStringList{"PNG"};
    row("BMP whose bit fields would lie where its pixels start") << Spoil([](const QString& p) {
        // 150 * 250 * 4 = 150,000 bytes of pixels at 32 bits.
        writeBytes(p, hostile::bmpFile(150, 250, 32, 6, {}, QByteArray(qsizetype{150} * 250 * 4, '\x40')));
    }) << Reason::Damaged << QStringList{};
    row("BMP whose pixels are fewer than its header says") << Spoil([](const QString& p) {
        // 24-bit rows for 200 lines under a header of 250.
        writeBytes(p, hostile::bmpFile(150, 250, 24, 0, {}, hostile::bmpRows(150, 200, false)));
    }) << Reason::Truncated << QStringList{};
    row("GIF whose data goes on for more codes than it has pixels") << Spoil([](const QString& p) {
        writeBytes(p, hostile::gifFile({150, 250}, {150, 250}, hostile::gifCodes(150 * 250, 300000)));
    }) << Reason::Damaged << QStringList{};
    row("BMP whose RLE data is cut") << Spoil([](const QString& p) {
        // A short RLE stream that stops before the picture's rows are complete.
        writeBytes(p, hostile::bmpFile(150, 250, 8, 1, hostile::rlePalette(), QByteArray("\x96\x01\0\0\x96\x01", 6)));
    }) << Reason::Truncated << QStringList{};
    // This row and the two after it repeat earlier refusals with a stray byte added. Each expects
    // the same reason and figures as its plain counterpart.
    row("JPEG of 3001 scans after a stray byte") << Spoil([](const QString& p) {
        writeBytes(
            p, hostile::withStrayByte(hostile::withScans(hostile::encode(hostile::pattern({200, 200}), true), 3001)));
    }) << Reason::TooManyScans << QStringList{"3001", QString::number(kMaxScans)};
    row("JPEG with 4 MB of comments after a stray byte") << Spoil([](const QString& p) {
        writeBytes(p,
                   hostile::withStrayByte(hostile::withPadding(jpegBytes({150, 250}, false), 4LL * 1024 * 1024, 0xFE)));
    }) << Reason::TooMuchMetadata << QStringList{"4,0", megabytes(kMaxKeptMetadata)};
    row("JPEG cut after a stray byte") << Spoil([](const QString& p) {
        const QByteArray whole = hostile::withStrayByte(jpegBytes({150, 250}, true));
        writeBytes(p, whole.left(whole.size() / 2));
    }) << Reason::Truncated << QStringList{};
    // Shown scaled down into its place, the whole of it is made: its screen counts.
    row("GIF whose screen is 8192 x 4096") << Spoil([](const QString& p) {
        // The frame is small, but the screen it sits on is 8192 x 4096. The figures name the
        // screen.
        writeBytes(p, hostile::gifFile({8192, 4096}, {150, 250}, hostile::gifCodes(150 * 250)));
    }) << Reason::TooMuchToDecode << QStringList{"8192", "4096"};
    row("lossless JPEG") << Spoil([](const QString& p) {
        // Only the frame marker changes, here and in the next row. The rest of the JPEG stays a
        // valid baseline file, so the marker alone decides the refusal.
        writeBytes(p, withFrameMarker(jpegBytes({150, 250}, false), 0xC3));
    }) << Reason::JpegLossless
                         << QStringList{};
    row("hierarchical JPEG") << Spoil([](const QString& p) {
        writeBytes(p, withFrameMarker(jpegBytes({150, 250}, false), 0xC5));
    }) << Reason::JpegHierarchical
                             << QStringList{};
    row("12-bit JPEG") << Spoil([](const QString& p) {
        QByteArray bytes = withFrameMarker(jpegBytes({150, 250}, false), 0xC1);
        // Offset 4 from the marker's 0xFF skips the marker and the two-byte length.
        bytes[bytes.indexOf(QByteArray("\xFF\xC1", 2)) + 4] = 12; // the precision, after the length
        writeBytes(p, bytes);
    }) << Reason::JpegPrecision
                       << QStringList{"12"};
    return files;
}

// The columns spoil (what makes the card's file bad, given its path), reason
// and figures (the refusal it gets), and a row for each bad file; with only
// given, for the files of those tags alone.
inline void addRows(const QByteArrayList& only = {})
{
    // The column names must match the QFETCH calls that read them, as in spoilCard.
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<QStringList>("figures");
    for (const BadFile& file : all()) {
        // An empty only keeps every row. Otherwise tags are compared exactly, byte for byte.
        if (only.isEmpty() || only.contains(file.tag)) {
            QTest::newRow(file.tag) << file.spoil << file.reason << file.figures;
        }
    }
}

} // namespace bad_card_files

// Declaring the metatype lets a std::function travel through QTest's data columns and QFETCH. The
// macro must be used outside any namespace.
Q_DECLARE_METATYPE(bad_card_files::Spoil)

namespace bad_card_files {

// Whether the current row needs a file its user cannot read, which root
// always can: the row is skipped then.
inline bool rootReadsTheRowsFile()
{
    const QByteArray tag = QTest::currentDataTag();
    // The effective user id is checked because root bypasses permission bits. The two permission
    // rows would then read their files and get no refusal.
    return (tag == "no read permission" || tag == "in a folder that cannot be searched") && geteuid() == 0;
}

// The card's file in deck, spoiled as the current row says; its path.
inline QString spoilCard(const FixtureDeck& deck)
{
    // Requires a data function that called addRows, so the spoil column exists for the current
    // row.
    QFETCH(Spoil, spoil);
    const QString path = deck.path(kBadCard);
    // A failed QVERIFY inside the spoil only returns from the lambda. The path is returned either
    // way.
    spoil(path);
    return path;
}

// Gives the file at path back to its owner, read and write, and its folder
// too, and removes it, whatever a spoil made of it.
inline void clearSpoiled(const QString& path)
{
    // Read and write come back first, so a file whose permissions a spoil removed can still be
    // handled. Errors are ignored because most rows leave no such file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Search permission comes back to the folder, or nothing inside it could be reached or
    // removed. Where the folder does not exist, the call simply fails.
    QFile::setPermissions(QFileInfo(path).dir().filePath(QStringLiteral("ferme")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Only a real folder is removed recursively. A link to a folder is removed as a link, so its
    // target is left alone.
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
        QDir(path).removeRecursively();
    } else {
        // Removes files, FIFOs, sockets and links. A link is removed, not what it points to.
        QFile::remove(path);
    }
}

} // namespace bad_card_files
