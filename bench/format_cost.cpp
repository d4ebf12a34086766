// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The decoder's cost for a normal card in each format, against Qt's own
// QImageReader on the same file, in instructions: run under valgrind's
// callgrind, which counts only the two loops below, one profile part each
// (--collect-atstart=no). Prints the cases; `callgrind_annotate` or the parts'
// "summary:" lines give the counts. Outside valgrind it runs the same loops.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cstdio>
#include <functional>
#include <vector>

#include <valgrind/callgrind.h>

#include "decoder/picture.h"
#include "decoder/scale.h"
#include "support/hostile_pictures.h"

namespace {

constexpr int kRounds = 20;

QByteArray saved(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(picture);
    return bytes;
}

// A picture with an 8-bit palette, as a card drawn in few colours is.
QImage withPalette(QSize size)
{
    return hostile::pattern(size).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
}

struct Case {
    QByteArray name;
    QByteArray format; // Qt's
    QByteArray bytes;
};

} // namespace

int main()
{
    std::vector<Case> cases;
    for (const QSize size : {QSize(150, 250), QSize(300, 500)}) {
        const QByteArray tag = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
        const QImage picture = hostile::pattern(size);
        cases.push_back({"jpeg-" + tag, "jpeg", hostile::encode(picture)});
        cases.push_back({"png-rgb-" + tag, "png", saved(picture, "png")});
        cases.push_back({"png-palette-" + tag, "png", saved(withPalette(size), "png")});
        cases.push_back({"png-interlaced-" + tag, "png", hostile::png({size.width(), size.height(), 8, 2, true})});
        cases.push_back(
            {"gif-" + tag, "gif", hostile::gifFile(size, size, hostile::gifCodes(size.width() * size.height()))});
        cases.push_back({"bmp-" + tag, "bmp", saved(picture, "bmp")});
    }
    for (const Case& c : cases) {
        const QSize size = QImage::fromData(c.bytes).size();
        const PictureFit fit{{size.width(), size.height()}, 1}; // a card that fits its place
        // The decoder's part: its reading, then its answer's pixels.
        const auto decode = [&] {
            Decoded read =
                decodePicture(std::string(c.bytes.constData(), static_cast<std::size_t>(c.bytes.size())), fit);
            premultiply(read.image);
            return read.image.isNull() ? QImage() : QImage(1, 1, QImage::Format_RGB32);
        };
        const auto qt = [&] {
            QByteArray bytes = c.bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, c.format);
            return reader.read();
        };
        if (decode().isNull() || qt().isNull()) {
            std::fprintf(stderr, "%s: not decoded\n", c.name.constData());
            return 1;
        }
        for (const auto& [part, run] : {std::pair<const char*, std::function<QImage()>>{"decoder", decode},
                                        std::pair<const char*, std::function<QImage()>>{"qt", qt}}) {
            CALLGRIND_ZERO_STATS;
            CALLGRIND_TOGGLE_COLLECT;
            for (int i = 0; i < kRounds; ++i) {
                (void)run();
            }
            CALLGRIND_TOGGLE_COLLECT;
            const QByteArray dump = c.name + ' ' + part;
            CALLGRIND_DUMP_STATS_AT(dump.constData());
        }
        std::printf("%s: %lld bytes\n", c.name.constData(), static_cast<long long>(c.bytes.size()));
    }
    return 0;
}
