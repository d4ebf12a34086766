// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The worst legal card files the program accepts, one kind at a time: a
// four-card draw on the real window (offscreen) where all five pictures are of
// that kind. Reports the time of a draw and its peak memory above the start.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <malloc.h>
#include <memory>

#include "decoder/picture.h"
#include "oracle/deck.h"
#include "support/hostile_pictures.h"
#include "support/process_memory.h"
#include "support/scripted_random.h"
#include "window/form1.h"

namespace {

using oracle::testing::ScriptedRandom;

// Writes the same file as cards 21, 20, 19, 18 and 15 (a draw of 21, 20, 19, 18).
void writeDeck(const QString& folder, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    for (int card : {21, 20, 19, 18, 15}) {
        QFile file(QDir(folder).filePath(QString::fromStdString(oracle::pictureFileName(card))));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write the deck in %s", qPrintable(folder));
        }
    }
}

// Draws four cards from five files made by make(), which are shown, or refused.
void drawFourCards(benchmark::State& state, const std::function<QByteArray()>& make, bool refused = false)
{
    QTemporaryDir dir;
    writeDeck(dir.path(), make());
    Form1 form(QFile::encodeName(dir.path()).toStdString(),
               std::make_unique<ScriptedRandom>(ScriptedRandom::cycling({21, 20, 19, 18})));
    form.show();
    auto* tirage4 = form.findChild<QPushButton*>(QStringLiteral("Command4"));
    long peak = 0;
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        malloc_trim(0); // so that what the draw takes shows in the peak, not memory freed earlier
        resetPeakMemory();
        const long before = processMemoryKiB("VmRSS:");
        state.ResumeTiming();
        tirage4->click();
        state.PauseTiming();
        peak = std::max(peak, processMemoryKiB("VmHWM:") - before);
        state.ResumeTiming();
    }
    if (form.answerText().find(refused ? "Impossible d'afficher" : "synthèse") == std::string::npos) {
        state.SkipWithError(form.answerText().c_str());
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}

// 5600 x 5600 (31 megapixels, under the 32 allowed), baseline, nearly 8 MB: decoded by libjpeg
// at 1/8 of its size, then scaled into its place.
void BM_largestBaselineJpeg(benchmark::State& state)
{
    drawFourCards(state, [] { return hostile::encode(hostile::pattern({5600, 5600}), false, 95); });
}
BENCHMARK(BM_largestBaselineJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// Progressive, 10 scans, at the work limit: 2250 x 2250 at 4:2:0 is 119,600 blocks.
void BM_heaviestProgressiveJpeg(benchmark::State& state)
{
    drawFourCards(state, [] { return hostile::encode(hostile::pattern({2250, 2250}), true, 92); });
}
BENCHMARK(BM_heaviestProgressiveJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// 256 scans, the most allowed, on a picture small enough to stay under the work limit.
void BM_mostScansJpeg(benchmark::State& state)
{
    drawFourCards(state, [] { return hostile::withScans(hostile::encode(hostile::pattern({350, 350}), true), 256); });
}
BENCHMARK(BM_mostScansJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// A card with 1 MB of comments, the most that is kept (Qt holds them in memory).
void BM_mostCommentsJpeg(benchmark::State& state)
{
    drawFourCards(state, [] {
        return hostile::withPadding(hostile::encode(hostile::pattern({150, 250})), 1000LL * 1024, 0xFE);
    });
}
BENCHMARK(BM_mostCommentsJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// A card of 8 MB (the most), nearly all APP15 segments, which are dropped before decoding.
void BM_largestFileJpeg(benchmark::State& state)
{
    drawFourCards(state, [] {
        return hostile::withPadding(hostile::encode(hostile::pattern({150, 250})), 8LL * 1024 * 1024 - 20000, 0xEF);
    });
}
BENCHMARK(BM_largestFileJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest PNG decoded whole (an interlaced one), 16-bit RGBA, at the work bound.
void BM_largestPng(benchmark::State& state)
{
    drawFourCards(state, [] { return hostile::png({1100, 1100, 16, 6, true}); });
}
BENCHMARK(BM_largestPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest plain PNG 2000 pixels wide, 8-bit RGB, at the work bound: read whole, then scaled.
void BM_largestPlainPng(benchmark::State& state)
{
    drawFourCards(state, [] { return hostile::png({2000, 1258}); });
}
BENCHMARK(BM_largestPlainPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// Kinds of files made to overwhelm the PNG, GIF, BMP and JPEG decoders: each
// is shown or refused within the bounds.

// Compressed text chunks, about 8 MB each once inflated (dropped unread).
void BM_pngOfCompressedTexts(benchmark::State& state)
{
    drawFourCards(state, [] {
        const QByteArray text = hostile::compressedText(8LL * 1024 * 1024);
        QByteArray texts;
        while (texts.size() < 7LL * 1024 * 1024) {
            texts += text;
        }
        return hostile::pngFile({150, 250}, hostile::zlibStream(hostile::pngRows({150, 250})), texts);
    });
}
BENCHMARK(BM_pngOfCompressedTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

// 690,000 chunks with wrong checksums.
void BM_pngOfBadChunks(benchmark::State& state)
{
    drawFourCards(state, [] {
        const QByteArray chunk = hostile::pngChunk("tEXt", {}, false);
        QByteArray chunks;
        for (int i = 0; i < 690000; ++i) {
            chunks += chunk;
        }
        return hostile::pngFile({150, 250}, hostile::zlibStream(hostile::pngRows({150, 250})), chunks);
    });
}
BENCHMARK(BM_pngOfBadChunks)->Unit(benchmark::kMillisecond)->UseRealTime();

// Compressed data that goes on for 1 GB of zeros after the last row (refused).
void BM_pngDataPastTheLastRow(benchmark::State& state)
{
    drawFourCards(
        state,
        [] {
            return hostile::pngFile({150, 250}, hostile::zlibStream(hostile::pngRows({150, 250}), 1LL << 30));
        },
        true);
}
BENCHMARK(BM_pngDataPastTheLastRow)->Unit(benchmark::kMillisecond)->UseRealTime();

// 16-bit RGBA, interlaced, 2500 x 2500: beyond the work bound (refused).
void BM_pngInterlaced16Bit(benchmark::State& state)
{
    drawFourCards(
        state,
        [] {
            return hostile::png({2500, 2500, 16, 6, true});
        },
        true);
}
BENCHMARK(BM_pngInterlaced16Bit)->Unit(benchmark::kMillisecond)->UseRealTime();

// A screen of 8192 x 4096 around a frame of 150 x 250: shown scaled, the whole screen would be
// made, so it is refused for its work.
void BM_gifOfALargeScreen(benchmark::State& state)
{
    drawFourCards(
        state,
        [] {
            return hostile::gifFile({8192, 4096}, {150, 250}, hostile::gifCodes(150 * 250));
        },
        true);
}
BENCHMARK(BM_gifOfALargeScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame whose compressed data goes on for 8 MB after its last pixel.
void BM_gifDataPastTheLastPixel(benchmark::State& state)
{
    drawFourCards(state, [] {
        return hostile::gifFile({150, 250}, {150, 250}, hostile::gifCodes(150 * 250, 7'000'000));
    });
}
BENCHMARK(BM_gifDataPastTheLastPixel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest GIF frame within the work bound.
void BM_largestGif(benchmark::State& state)
{
    drawFourCards(state, [] { return hostile::gifFile({1448, 1448}, {1448, 1448}, hostile::gifCodes(1448 * 1448)); });
}
BENCHMARK(BM_largestGif)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,090,000 RLE moves of nothing, then the end of the picture.
void BM_bmpOfEmptyMoves(benchmark::State& state)
{
    drawFourCards(state, [] {
        QByteArray data;
        for (int i = 0; i < 2'090'000; ++i) {
            data += QByteArray("\0\x02\0\0", 4);
        }
        for (int y = 0; y < 250; ++y) {
            data += QByteArray("\x96\x01\0\0", 4); // 150 pixels of red, end of line
        }
        return hostile::bmpFile(150, 250, 8, 1, hostile::rlePalette(), data + QByteArray("\0\x01", 2));
    });
}
BENCHMARK(BM_bmpOfEmptyMoves)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest 24-bit BMP that 8 MB hold (within the work bound).
void BM_largestBmp(benchmark::State& state)
{
    drawFourCards(state, [] { return hostile::bmpFile(1600, 1700, 24, 0, {}, hostile::bmpRows(1600, 1700, false)); });
}
BENCHMARK(BM_largestBmp)->Unit(benchmark::kMillisecond)->UseRealTime();

// JPEG files whose marker walk a stray byte before the quantisation tables once stopped.
void BM_jpegOfManyScansAfterAStrayByte(benchmark::State& state)
{
    drawFourCards(
        state,
        [] {
            return hostile::withStrayByte(
                hostile::withScans(hostile::encode(hostile::pattern({200, 200}), true), 3001));
        },
        true);
}
BENCHMARK(BM_jpegOfManyScansAfterAStrayByte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_jpegOfManyCommentsAfterAStrayByte(benchmark::State& state)
{
    drawFourCards(
        state,
        [] {
            return hostile::withStrayByte(
                hostile::withPadding(hostile::encode(hostile::pattern({150, 250})), 7'900'000, 0xFE));
        },
        true);
}
BENCHMARK(BM_jpegOfManyCommentsAfterAStrayByte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_jpegLargeProgressiveAfterAStrayByte(benchmark::State& state)
{
    drawFourCards(
        state,
        [] {
            return hostile::withStrayByte(hostile::encode(hostile::pattern({5792, 5792}), true, 80));
        },
        true);
}
BENCHMARK(BM_jpegLargeProgressiveAfterAStrayByte)->Unit(benchmark::kMillisecond)->UseRealTime();

// A photo of 5792 x 5792 turned upside down: decoded at 1/8 of its size, turned, and shown.
void BM_jpegUpsideDown(benchmark::State& state)
{
    drawFourCards(state, [] {
        return hostile::withOrientation(hostile::encode(hostile::pattern({5792, 5792}), false, 80), 3);
    });
}
BENCHMARK(BM_jpegUpsideDown)->Unit(benchmark::kMillisecond)->UseRealTime();

// Files made to overwhelm the decoders of formats a card may not be in: each is
// refused from its first bytes, whatever decoders are installed.
void BM_svgOfManyShapes(benchmark::State& state)
{
    drawFourCards(
        state, [] { return hostile::svgOfShapes(100000); }, true);
}
BENCHMARK(BM_svgOfManyShapes)->Unit(benchmark::kMillisecond)->UseRealTime();

// A compressed SVG of 7.8 MB that would inflate to gigabytes.
void BM_compressedSvgBomb(benchmark::State& state)
{
    drawFourCards(
        state,
        [] {
            QByteArray svg = hostile::svgOfShapes(1);
            svg.insert(svg.indexOf("</svg>"), QByteArray(1000LL * 1000 * 1000, ' '));
            return hostile::gzip(svg);
        },
        true);
}
BENCHMARK(BM_compressedSvgBomb)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_svgCarryingAJpegOfManyScans(benchmark::State& state)
{
    drawFourCards(
        state,
        [] {
            return hostile::svgWithJpeg(hostile::withScans(hostile::encode(hostile::pattern({400, 400}), true), 5000));
        },
        true);
}
BENCHMARK(BM_svgCarryingAJpegOfManyScans)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_pdfOfManyFills(benchmark::State& state)
{
    drawFourCards(
        state, [] { return hostile::pdfOfFills(400000); }, true);
}
BENCHMARK(BM_pdfOfManyFills)->Unit(benchmark::kMillisecond)->UseRealTime();

// 40 MB of floating-point pixels; uncompressed here, so 1000 x 580 to stay under 8 MB.
void BM_floatTiff(benchmark::State& state)
{
    drawFourCards(
        state, [] { return hostile::floatTiff(1000, 580); }, true);
}
BENCHMARK(BM_floatTiff)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_largeTga(benchmark::State& state)
{
    drawFourCards(
        state, [] { return hostile::tga(1400, 1400); }, true);
}
BENCHMARK(BM_largeTga)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's own cards, for comparison.
void BM_ownCards(benchmark::State& state)
{
    drawFourCards(state, [] { return hostile::encode(hostile::pattern({150, 250})); });
}
BENCHMARK(BM_ownCards)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
