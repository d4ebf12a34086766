// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A four-card draw on the real window (offscreen) with our deck's JPEG
// files, against decoding the same five pictures alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QPushButton>

#include <array>
#include <memory>

#include <ctime>

#include "oracle/deck.h"
#include "pictures/picture_decoder.h"
#include "support/scripted_random.h"
#include "window/form1.h"

namespace {

using oracle::testing::ScriptedRandom;

// The decoder process's processor time so far, in milliseconds.
double decoderMilliseconds()
{
    clockid_t clock{};
    timespec time{};
    if (clock_getcpuclockid(cardDecoder().processId(), &clock) != 0 || clock_gettime(clock, &time) != 0) {
        return 0;
    }
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

// Always draws 21, 20, 19, 18: the synthesis is 15, so five different pictures.
ScriptedRandom always21To18()
{
    return ScriptedRandom::cycling({21, 20, 19, 18});
}

void BM_tirer4OnTheWindow(benchmark::State& state)
{
    Form1 form(ORVENDEL_DECK_BUILD_DIR, std::make_unique<ScriptedRandom>(always21To18()));
    form.show();
    auto* tirage4 = form.findChild<QPushButton*>(QStringLiteral("Command4"));
    tirage4->click(); // the first draw also sets up the text box's font, and starts the decoder
    QApplication::processEvents();
    const double decoderBefore = decoderMilliseconds();
    for ([[maybe_unused]] auto _ : state) {
        tirage4->click();
        // The repaint that follows a draw is measured by the next benchmark.
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // The decoder's share, in its own process: processor time a draw.
    state.counters["decoder_ms"] =
        benchmark::Counter((decoderMilliseconds() - decoderBefore) / static_cast<double>(state.iterations()));
    if (form.answerText().find("synthèse") == std::string::npos) {
        state.SkipWithError("the draw did not complete; is the deck rendered in the build tree?");
    }
}
BENCHMARK(BM_tirer4OnTheWindow)->Unit(benchmark::kMicrosecond);

void BM_tirer4AndRepaint(benchmark::State& state)
{
    Form1 form(ORVENDEL_DECK_BUILD_DIR, std::make_unique<ScriptedRandom>(always21To18()));
    form.showMaximized();
    auto* tirage4 = form.findChild<QPushButton*>(QStringLiteral("Command4"));
    for ([[maybe_unused]] auto _ : state) {
        tirage4->click();
        QApplication::processEvents();
    }
    if (form.answerText().find("synthèse") == std::string::npos) {
        state.SkipWithError("the draw did not complete; is the deck rendered in the build tree?");
    }
}
BENCHMARK(BM_tirer4AndRepaint)->Unit(benchmark::kMicrosecond);

void BM_decodeTheSameFivePictures(benchmark::State& state)
{
    // The files the window reads at scale 1, from the deck the build rendered.
    const QDir deck(QStringLiteral(ORVENDEL_DECK_BUILD_DIR));
    std::array<QString, 5> files;
    const std::array<int, 5> cards{21, 20, 19, 18, 15};
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i] = deck.filePath(QString::fromStdString(oracle::pictureFileName(cards[i])));
    }
    for ([[maybe_unused]] auto _ : state) {
        for (const QString& file : files) {
            QImageReader reader(file);
            QImage image = reader.read();
            if (image.isNull()) {
                state.SkipWithError(qPrintable(file + QStringLiteral(": ") + reader.errorString()));
                return;
            }
            benchmark::DoNotOptimize(image);
        }
    }
}
BENCHMARK(BM_decodeTheSameFivePictures)->Unit(benchmark::kMicrosecond);

} // namespace
