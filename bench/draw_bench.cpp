/*
 * Google Benchmark timings of the oracle: tirer on a fake window with operation recording turned
 * off, after ChargeTab has run once, and freshDraw fed values from a clock-seeded random source.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "oracle/oracle.h"
#include "oracle/random.h"
#include "support/fake_window.h"

namespace {

void BM_tirer(benchmark::State& state)
{
    oracle::testing::FakeWindow window; // keeps the text and the cards, records nothing
    window.recordOps = false;
    oracle::ClockRandom random;
    oracle::Oracle oracle(window, random);
    oracle.ChargeTab();
    // The value set by Arg below, 1, 2 or 4, is the count each timed call passes to tirer.
    const int nb = static_cast<int>(state.range(0));
    for ([[maybe_unused]] auto _ : state) {
        auto failure = oracle.tirer(nb);
        benchmark::DoNotOptimize(failure);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_tirer)->Arg(1)->Arg(2)->Arg(4);

void BM_freshDraw(benchmark::State& state)
{
    oracle::ClockRandom random;
    random.seedFromClock();
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(oracle::freshDraw(random.next()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_freshDraw);

} // namespace
