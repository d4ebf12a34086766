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

#include "oracle/deck.h"
#include "pictures/picture.h"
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

// 5600 x 5600 (31 megapixels, under the 32 allowed), baseline, nearly 8 MB: only what the screen
// shows is decoded.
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

// A PNG of 1580 x 1580 (2.5 megapixels, the most for a format read whole).
void BM_largestPng(benchmark::State& state)
{
    drawFourCards(state, [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        hostile::pattern({1580, 1580}).save(&buffer, "PNG");
        return bytes;
    });
}
BENCHMARK(BM_largestPng)->Unit(benchmark::kMillisecond)->UseRealTime();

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
