// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A bounded random-mutation run of the card picture reader: good card files,
// bitten, cut, stretched and spliced, read as a draw reads them. Run under
// AddressSanitizer and UndefinedBehaviorSanitizer by scripts/sanitizers.
#include <QBuffer>
#include <QTest>

#include <random>

#include "support/decoded.h"
#include "support/hostile_pictures.h"

// Runs as one test slot. The generator has a fixed seed, so every run of the test makes the same
// mutations, and a failure reported by its run number comes back with the same bytes on a rerun.
class PictureFuzzTest : public QObject {
    Q_OBJECT

private slots:
    void mutatedPicturesAreShownOrRefusedWithAReason();
};

namespace {

// Encodes a picture with Qt's own PNG writer into memory. This gives seeds laid out as Qt writes
// them, beside the hand-built ones from hostile.
QByteArray png(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Applies one to four random edits to a copy of a good file. It stops early once the bytes are
// empty, so no case ever indexes an empty array. Every position comes from pick, which maps a draw
// into 0 to below - 1 and treats a bound of zero or less as one: pick(0) yields 0.
QByteArray mutate(QByteArray bytes, std::mt19937& random)
{
    const auto pick = [&](qsizetype below) {
        return static_cast<qsizetype>(random() % static_cast<std::uint32_t>(std::max<qsizetype>(below, 1)));
    };
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        switch (random() % 6) {
        case 0: // random bytes
            for (int i = 0; i < 1 + static_cast<int>(random() % 8); ++i) {
                bytes[pick(bytes.size())] = static_cast<char>(random());
            }
            break;
        case 1: // a length or a size field at its extremes
        {
            // Drawing below size - 1 leaves room for the second byte. For a one-byte file the
            // bound clamps to 1, so at is 0 and only one byte is set.
            const qsizetype at = pick(bytes.size() - 1);
            const char value = (random() % 2) != 0 ? '\xFF' : '\0';
            bytes[at] = value;
            if (at + 1 < bytes.size()) { // a file already cut to one byte
                bytes[at + 1] = value;
            }
            break;
        }
        // Cuts the file to a shorter length, possibly to nothing. An empty file ends the edits
        // through the loop condition.
        case 2: bytes.truncate(pick(bytes.size())); break;
        case 3: // a chunk repeated
        {
            const qsizetype from = pick(bytes.size());
            // QByteArray::mid stops at the end of the array, so the repeated chunk is 1 to 512
            // bytes long, or shorter when from lies near the end.
            const QByteArray chunk = bytes.mid(from, 1 + pick(512));
            bytes.insert(pick(bytes.size()), chunk);
            break;
        }
        case 4: // a marker where there was none
        {
            static const char* const markers[] = {"\xFF\xD8", "\xFF\xDA", "\xFF\xC2",
                                                  "\xFF\xD9", "\xFF\xE1", "\xFF\xC0"};
            // Puts one of six two-byte JPEG markers at a random place, whatever the seed's format.
            bytes.insert(pick(bytes.size()), QByteArray(markers[random() % 6], 2));
            break;
        }
        default: // a byte removed
            bytes.remove(pick(bytes.size()), 1);
            break;
        }
    }
    return bytes;
}

} // namespace

void PictureFuzzTest::mutatedPicturesAreShownOrRefusedWithAReason()
{
    const QImage card = hostile::pattern({150, 250});
    const QList<QByteArray> seeds = {
        hostile::encode(card),
        hostile::encode(card, true),
        hostile::withOrientation(hostile::encode(hostile::pattern({250, 150})), 6),
        hostile::withPadding(hostile::encode(card), 3000, 0xFE),
        png(card),
        png(card.convertToFormat(QImage::Format_Indexed8)),
        hostile::png({150, 250, 16, 6, true}),
        hostile::gifFile({150, 250}, {120, 200}, hostile::gifCodes(120 * 200), true, 2),
        hostile::bmpFile(150, -250, 24, 0, {}, hostile::bmpRows(150, 250, true)),
        hostile::bmpFile(4, 3, 8, 1, hostile::rlePalette(),
                         QByteArray("\x04\x01\0\0\0\x03\x01\x02\x01\0\0\x02\x01\0\x02\x02\0\0\0\x01", 20)),
    };
    std::mt19937 random(20261213);
    // This is the place pictures are fitted into. A shown picture may never exceed it, whatever
    // its header claimed.
    const QSize visible(800, 600);
    int shown = 0;
    int refused = 0;
    constexpr int kRuns = 20000;
    // The runs cycle through the seeds. With ten seeds, run 0, 10, 20 and so on all start from the
    // first one, and each seed is mutated 2000 times.
    for (int run = 0; run < kRuns; ++run) {
        const PictureRead read =
            decoded::decode(mutate(seeds[run % seeds.size()], random), {{visible.width(), visible.height()}, 1});
        // A null image counts as a refusal, and the refusal must carry text that can be shown.
        if (read.image.isNull()) {
            QVERIFY2(read.refusal && !read.refusal->text().isEmpty(),
                     qPrintable(QStringLiteral("run %1: refused without a reason").arg(run)));
            ++refused;
        } else {
            QVERIFY2(!read.refusal, qPrintable(QStringLiteral("run %1").arg(run)));
            QVERIFY(read.image.width() <= visible.width() && read.image.height() <= visible.height());
            // read.size is the picture's own size. The shown image is that size or smaller, never
            // an upscale.
            QVERIFY(read.image.width() <= read.size.width() && read.image.height() <= read.size.height());
            ++shown;
        }
    }
    qInfo("%d mutated files: %d shown, %d refused with a reason", kRuns, shown, refused);
    // Both outcomes must occur at least once. Mutations that always broke the files, or never did,
    // would leave one of the two checked paths untested.
    QVERIFY(shown > 0 && refused > 0);
}

QTEST_MAIN(PictureFuzzTest)
#include "picture_fuzz_test.moc"
