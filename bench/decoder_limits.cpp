// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Hostile card files of each kind the attackers made, read through the
// decoder process as the window reads a card: what came of each, the wall
// time the window waited, the decoder's processor time, and how far its
// memory rose above its rest. `decoder_limits <decoder>`; the shipped decoder
// by default.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "pictures/picture_decoder.h"
#include "support/hostile_pictures.h"

namespace {

// Processor time used so far by process pid, in milliseconds, from its CPU-time clock: 2 s and
// 500,000,000 ns give 2500; 0 when that clock cannot be found or read, as for a process that has
// gone.
double decoderMilliseconds(int pid)
{
    clockid_t clock{};
    timespec time{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &time) != 0) {
        return 0;
    }
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

// A field of /proc/<pid>/status, in kilobytes.
long statusKiB(int pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            // Drops the field's name, trims the blanks around the value and keeps its first word,
            // so "VmRSS:   20480 kB" gives 20480; a missing file or field gives 0. The names
            // passed end in a colon, so the prefix test cannot match a longer field.
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

QByteArray bmp(quint32 width, quint32 height, int bits, quint32 compression, const QByteArray& palette,
               const QByteArray& pixels)
{
    return hostile::bmpFile(static_cast<int>(width), static_cast<int>(height), bits, compression, palette, pixels);
}

struct Hostile {
    const char* name;
    QByteArray bytes;
};

std::vector<Hostile> hostileFiles()
{
    std::vector<Hostile> files;
    const hostile::PngHeader card{150, 250};
    const QByteArray stream = hostile::zlibStream(hostile::pngRows(card));
    QByteArray empty;
    // Each piece is five bytes, so 1,580,000 of them make the 7,900,000 bytes the entry's name
    // gives.
    for (int i = 0; i < 1'580'000; ++i) {
        empty += QByteArray("\x00\x00\x00\xFF\xFF", 5);
    }
    // The pieces go after the stream's first two bytes, its zlib header, and before the real
    // compressed rows.
    files.push_back({"PNG 150 x 250 after 7.9 MB of empty deflate blocks",
                     hostile::pngFile(card, stream.left(2) + empty + stream.mid(2))});
    files.push_back({"PNG 1-bit 2420 x 2420", hostile::png({2420, 2420, 1, 0})});
    files.push_back({"GIF 150 x 250 after 700,000 clear codes",
                     hostile::gifFile({150, 250}, {150, 250}, hostile::gifCodes(150 * 250, 0, 1, 700'000))});
    const QByteArray jpeg = hostile::encode(hostile::pattern({150, 250}));
    files.push_back({"JPEG with a second frame header of 5792 x 5792 CMYK", hostile::withSecondFrameHeader(jpeg)});
    // Keeps the first two bytes, wraps up to 60,000 bytes that follow them in a segment of marker
    // code 0x02, then repeats everything after those two bytes, so the real headers and scans come
    // after the segment.
    files.push_back({"JPEG with scans inside a RES marker's segment",
                     jpeg.left(2) + hostile::segment(0x02, jpeg.mid(2, 60000)) + jpeg.mid(2)});
    {
        QByteArray dense = hostile::encode(hostile::pattern({2400, 1600}), false, 100);
        files.push_back({"dense Huffman JPEG 2400 x 1600", dense});
        // Rewrites, in place, the byte after the first 0xFF 0xC0; the coded data stays as it was,
        // under the frame header the next entry names.
        dense[dense.indexOf(QByteArray("\xFF\xC0", 2)) + 1] = '\xC9';
        files.push_back({"the same under an arithmetic frame header", dense});
    }
    const QByteArray twoColours("\x40\x30\xC0\0\xC0\x40\x20\0", 8);
    QByteArray rle;
    // Each row is 24 runs of 250 pixels (0xFA) covering 6000, then an end of line; with the
    // closing pair the data is 4000 × 50 + 2 = 200,002 bytes.
    for (int y = 0; y < 4000; ++y) {
        for (int x = 0; x < 6000; x += 250) {
            rle += QByteArray("\xFA\x01", 2);
        }
        rle += QByteArray("\0\0", 2);
    }
    files.push_back({"RLE8 BMP 6000 x 4000", bmp(6000, 4000, 8, 1, twoColours, rle + QByteArray("\0\x01", 2))});
    // At one bit a pixel a row of 6000 is 750 bytes, already a multiple of four, so 750 × 4000 =
    // 3,000,000 bytes.
    files.push_back(
        {"1-bit BMP 6000 x 4000 (3 MB)", bmp(6000, 4000, 1, 0, twoColours, QByteArray(750LL * 4000, '\x55'))});
    // A row of 600 one-bit pixels is 75 bytes, padded to 76 for BMP's four-byte row alignment.
    files.push_back({"1-bit BMP 600 x 1000, larger than its place",
                     bmp(600, 1000, 1, 0, twoColours, QByteArray(76LL * 1000, '\x55'))});
    files.push_back(
        {"24-MP photo JPEG, scaled into its place", hostile::encode(hostile::pattern({6000, 4000}), false, 90)});
    // Legal pictures of a photo's size, which decode in a few milliseconds.
    files.push_back({"PNG 2000 x 1258 RGB, plainly compressed", hostile::png({2000, 1258})});
    QByteArray palette;
    for (int i = 0; i < 256; ++i) {
        // Entry i is three bytes of i and a zero byte, a grey ramp of 256 colours.
        palette += QByteArray(3, static_cast<char>(i)) + QByteArray(1, '\0');
    }
    files.push_back({"8-bit BMP 2800 x 2800", bmp(2800, 2800, 8, 0, palette, QByteArray(2800LL * 2800, '\x37'))});
    files.push_back({"1-bit BMP 4096 x 4096", bmp(4096, 4096, 1, 0, twoColours, QByteArray(512LL * 4096, '\x55'))});
    files.push_back({"decoder spinning (test build)", QByteArray("GIF89aorvendel-test:spin")});
    files.push_back({"decoder allocating without end (test build)", QByteArray("GIF89aorvendel-test:allocate")});
    files.push_back({"decoder crashing (test build)", QByteArray("GIF89aorvendel-test:crash")});
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    PictureDecoder decoder(argc > 1 ? argv[1] : ORVENDEL_TEST_DECODER);
    const QByteArray card = hostile::encode(hostile::pattern({150, 250}));
    std::printf("| file | size | result | window waited | decoder's processor time | decoder's memory above rest |\n"
                "|---|---|---|---|---|---|\n");
    for (const Hostile& file : hostileFiles()) {
        (void)decoder.decode(card, {{150, 250}, 1}); // a decoder at rest
        // Read after the warm-up decode, so it names the process that will read this file;
        // comparing it again after the read tells whether that process was replaced.
        const int pid = decoder.processId();
        // Its peak is set back to what it holds now (clear_refs, 5).
        QFile peakReset(QStringLiteral("/proc/%1/clear_refs").arg(pid));
        // Writing 5 to clear_refs sets the process's VmHWM peak back to its current resident size,
        // so the later VmHWM minus rest counts only this read.
        if (!peakReset.open(QIODevice::WriteOnly) || peakReset.write("5") != 1) {
            std::fprintf(stderr, "cannot reset the decoder's peak memory\n");
            return 1;
        }
        peakReset.close();
        const long rest = statusKiB(pid, "VmRSS:");
        const double cpu = decoderMilliseconds(pid);
        const auto start = std::chrono::steady_clock::now();
        const PictureRead read = decoder.decode(file.bytes, {{150, 250}, 1});
        const double waited =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // A decoder that was stopped took its figures with it: the budget is the bound.
        const bool same = decoder.processId() == pid;
        // A replaced process leaves no figures to read; -1 marks that case, which is printed as
        // "stopped".
        const double used = same ? decoderMilliseconds(pid) - cpu : -1;
        // Peak resident kilobytes during the read minus those at rest: a VmHWM of 52,224 against a
        // rest of 20,480 gives 31,744 KiB, printed as 31.0 MB.
        const long peak = same ? statusKiB(pid, "VmHWM:") - rest : -1;
        const QString result = read.refusal
                                   ? read.refusal->text()
                                   : QStringLiteral("shown, %1 x %2").arg(read.image.width()).arg(read.image.height());
        const QByteArray processor = same ? QByteArray::number(used, 'f', 1) + " ms" : QByteArray("stopped");
        const QByteArray memory =
            same ? QByteArray::number(static_cast<double>(peak) / 1024.0, 'f', 1) + " MB" : QByteArray("stopped");
        // One Markdown table row per file; the file's size is in decimal megabytes, its memory in
        // units of 1024 KiB.
        std::printf("| %s | %.1f MB | %s | %.0f ms | %s | %s |\n", file.name,
                    static_cast<double>(file.bytes.size()) / 1e6, result.toUtf8().constData(), waited,
                    processor.constData(), memory.constData());
    }
    return 0;
}
