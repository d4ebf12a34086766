// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What each stage of decoding costs on this machine, to set the work rules'
// weights by: legal pictures that stress one stage each, decoded in this
// process by the decoder's own code (the least of seven runs of this thread's
// processor time), with the rules' units beside them.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <ctime>
#include <vector>

#include "decoder/picture.h"
#include "support/hostile_pictures.h"
#include "support/jpeg_encoder.h"

namespace {

// Counts only this thread's processor time, so time spent waiting or in other processes is left
// out; the result is in milliseconds with a fraction.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Encodes the picture in memory through Qt's writer in the named format, giving files made by Qt's
// own encoder at its default settings rather than built by hand.
QByteArray saved(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(picture);
    return bytes;
}

// One measured case: its label for the table, the file's bytes, and the fit the decoder is asked
// for.
struct Case {
    const char* name;
    QByteArray bytes;
    PictureFit fit;
};

} // namespace

int main()
{
    // whole is a bound larger than any picture here; card is 150 by 250, and the JPEG cases given
    // it are the ones labelled 1/8, so each pair of cases built alike separates scaling from
    // decoding.
    const PictureFit whole{{65535, 65535}, 1};
    const PictureFit card{{150, 250}, 1};
    // Two palette entries of four bytes, for the 1-bit BMPs.
    const QByteArray twoColours("\0\0\0\0\xff\xff\xff\0", 8);
    QByteArray palette;
    // A full palette of 256 four-byte entries for the 8-bit BMPs, each entry built from its own
    // index.
    for (int i = 0; i < 256; ++i) {
        palette.append(static_cast<char>(i))
            .append(static_cast<char>(255 - i))
            .append(static_cast<char>(i / 2))
            .append('\0');
    }
    const auto gray = [](QSize size) { return hostile::pattern(size).convertToFormat(QImage::Format_Grayscale8); };
    std::vector<Case> cases{
        // JPEG: blocks and samples (flat: no coefficient but the DC), then entropy-coded bytes.
        {"jpeg huffman gray 2000x2000 flat", hostile::libjpeg(2000, 2000, 1, false, false, true), whole},
        {"jpeg huffman rgb 2000x2000 flat", hostile::libjpeg(2000, 2000, 3, false, false, true), whole},
        {"jpeg huffman gray 2000x2000 pattern", hostile::libjpeg(2000, 2000, 1, false, false, false), whole},
        {"jpeg huffman gray 2000x2000 flat, 1/8", hostile::libjpeg(2000, 2000, 1, false, false, true), card},
        {"jpeg huffman gray 2000x2000 pattern, 1/8", hostile::libjpeg(2000, 2000, 1, false, false, false), card},
        {"jpeg arithmetic gray 2000x2000 flat", hostile::libjpeg(2000, 2000, 1, true, false, true), whole},
        {"jpeg arithmetic gray 2000x2000 flat, 1/8", hostile::libjpeg(2000, 2000, 1, true, false, true), card},
        {"jpeg arithmetic cmyk 1400x1400 flat, 1/8", hostile::libjpeg(1400, 1400, 4, true, false, true), card},
        {"jpeg arithmetic gray 700x700 pattern", hostile::libjpeg(700, 700, 1, true, false, false), whole},
        {"jpeg progressive gray 2000x2000 pattern", hostile::libjpeg(2000, 2000, 1, false, true, false), whole},
        {"jpeg progressive gray 2000x2000 flat", hostile::libjpeg(2000, 2000, 1, false, true, true), whole},
        {"jpeg progressive rgb 1500x1000 pattern", hostile::libjpeg(1500, 1000, 3, false, true, false), whole},
        // PNG: inflated bytes, pixels made; tiny dynamic blocks.
        {"png rgb 2000x1000 unfiltered gradient", hostile::png({2000, 1000}), whole},
        {"png gray 2000x2000 unfiltered gradient", hostile::png({2000, 2000, 8, 0}), whole},
        {"png rgb 1000x629 pattern (zlib default)", saved(hostile::pattern({1000, 629}), "png"), whole},
        {"png palette 1000x1000 pattern",
         saved(hostile::pattern({1000, 1000}).convertToFormat(QImage::Format_Indexed8), "png"), whole},
        {"png palette 500x500 in dynamic blocks of 16 bytes",
         hostile::pngFile({500, 500, 8, 3}, hostile::zlibOfTinyDynamicBlocks(501LL * 500, 16),
                          hostile::pngChunk("PLTE", QByteArray(3, '\x40'))),
         whole},
        // BMP, GIF, and scaling (a BMP into a card, less the BMP whole).
        {"bmp 8-bit 2000x1500", hostile::bmpFile(2000, 1500, 8, 0, palette, QByteArray(2000LL * 1500, '\x37')), whole},
        {"bmp 8-bit 2000x1500 into a card",
         hostile::bmpFile(2000, 1500, 8, 0, palette, QByteArray(2000LL * 1500, '\x37')), card},
        {"bmp 24-bit 1000x1000", hostile::bmpFile(1000, 1000, 24, 0, {}, QByteArray(3000LL * 1000, '\x55')), whole},
        {"bmp 1-bit 2048x1000", hostile::bmpFile(2048, 1000, 1, 0, twoColours, QByteArray(256LL * 1000, '\x55')),
         whole},
        {"png rgb 1000x1000 interlaced gradient", hostile::png({1000, 1000, 8, 2, true}), whole},
        {"png rgba 16-bit 600x600 interlaced gradient", hostile::png({600, 600, 16, 6, true}), whole},
        {"gif 600x600, a clear code each 250 pixels",
         hostile::gifFile({600, 600}, {600, 600}, hostile::gifCodes(600 * 600)), whole},
        {"gif 600x600 after 100,000 clear codes",
         hostile::gifFile({600, 600}, {600, 600}, hostile::gifCodes(600 * 600, 0, 1, 100000)), whole},
        {"bmp rle8 2000x1500",
         hostile::bmpFile(2000, 1500, 8, 1, hostile::rlePalette(),
                          [] {
                              // Each row holds runs of 250 pixels of one index (x steps by 250, so
                              // 8 runs cover 2000 pixels), then an end of line; an end of picture
                              // follows the last of the 1500 rows.
                              QByteArray rle;
                              for (int y = 0; y < 1500; ++y) {
                                  for (int x = 0; x < 2000; x += 250) {
                                      rle += QByteArray("\xFA\x01", 2);
                                  }
                                  rle += QByteArray("\0\0", 2);
                              }
                              return rle + QByteArray("\0\x01", 2);
                          }()),
         whole},
    };
    (void)gray;
    // Pictures the rules let through at or near the bound: each should decode
    // within its share of a draw's budget.
    for (const int side : {900, 1100, 1300}) {
        cases.push_back(
            {"bound: jpeg arithmetic gray pattern", hostile::libjpeg(side, side, 1, true, false, false), whole});
    }
    for (const int side : {1000, 1500, 2000, 2500}) {
        cases.push_back(
            {"bound: jpeg gray, 9 refinement scans", hostile::libjpeg(side, side, 1, false, true, false, 9), card});
    }
    for (const int side : {700, 1000, 1300}) {
        // One filter byte plus one byte a pixel makes each row side + 1 bytes at 8 bits, so side
        // 700 inflates to 701 * 700 = 490 700 bytes, all in blocks of 16.
        cases.push_back({"bound: png palette in dynamic blocks of 16 bytes",
                         hostile::pngFile({side, side, 8, 3},
                                          hostile::zlibOfTinyDynamicBlocks(static_cast<qint64>(side + 1) * side, 16),
                                          hostile::pngChunk("PLTE", QByteArray(3, '\x40'))),
                         card});
    }
    // The same 300 by 300 GIF with more and more clear codes, to find where their cost meets the
    // bound.
    for (const int clears : {5000, 10000, 15000, 20000}) {
        cases.push_back({"bound: gif 300x300 and clear codes",
                         hostile::gifFile({300, 300}, {300, 300}, hostile::gifCodes(300 * 300, 0, 1, clears)), card});
    }
    // At 1 bit a pixel a 4096-pixel row is 512 bytes, already a multiple of four, so 512 * 4096
    // bytes fill the picture with no padding.
    cases.push_back({"bmp 1-bit 4096x4096 whole",
                     hostile::bmpFile(4096, 4096, 1, 0, twoColours, QByteArray(512LL * 4096, '\x55')), whole});
    cases.push_back({"bmp 8-bit 4000x4000 into a card",
                     hostile::bmpFile(4000, 4000, 8, 0, palette, QByteArray(4000LL * 4000, '\x37')), card});
    cases.push_back({"bmp 8-bit 2000x2000 into a card",
                     hostile::bmpFile(2000, 2000, 8, 0, palette, QByteArray(2000LL * 2000, '\x37')), card});
    // Both sides are multiples of 32, so side / 8 bytes a row need no padding: 2048 gives 256 *
    // 2048 = 524 288 bytes.
    for (const int side : {2048, 4096}) {
        cases.push_back({"bound: bmp 1-bit into a card",
                         hostile::bmpFile(side, side, 1, 0, twoColours,
                                          QByteArray(static_cast<qsizetype>(side) / 8 * side, '\x55')),
                         card});
    }
    cases.push_back({"bound: jpeg huffman 6000x4000 pattern into a card",
                     hostile::libjpeg(6000, 4000, 3, false, false, false), card});
    // The results come out as a Markdown table, one row a case.
    std::printf("| case | file bytes | result | least processor time (ms) |\n|---|---|---|---|\n");
    for (const Case& c : cases) {
        // Starts far above any run, so the first run sets it.
        double least = 1e9;
        Decoded decoded;
        // Seven runs, keeping the least, as the one least disturbed by other work on the machine.
        for (int run = 0; run < 7; ++run) {
            // The copy is made before the clock is read, so only decodePicture is timed.
            const std::string bytes(c.bytes.constData(), static_cast<std::size_t>(c.bytes.size()));
            const double start = threadMs();
            // The last run's result decides whether the table says refused or decoded.
            decoded = decodePicture(bytes, c.fit);
            least = std::min(least, threadMs() - start);
        }
        std::printf("| %s | %lld | %s | %.2f |\n", c.name, static_cast<long long>(c.bytes.size()),
                    decoded.refusal ? "refused" : "decoded", least);
        // Flushed after each row, so finished rows are shown while a slower case still runs.
        std::fflush(stdout);
    }
}
