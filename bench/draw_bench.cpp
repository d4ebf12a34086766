#include <benchmark/benchmark.h>

#include <string>

#include "draw.h"

namespace {

// A window that keeps the text (the draw reads it back) and does nothing else.
class NullWindow final : public oracle::WindowOps {
public:
    void setBoxVisible(oracle::Box /*box*/, bool /*visible*/) override {}
    std::optional<std::string> loadPicture(oracle::Box /*box*/, const std::string& /*file*/) override
    {
        return std::nullopt;
    }
    void setTextVisible(bool /*visible*/) override {}
    void setText(const std::string& text) override { text_ = text; }
    [[nodiscard]] std::string text() const override { return text_; }
    void setCaption(const std::string& /*caption*/) override {}

private:
    std::string text_;
};

void BM_tirer(benchmark::State& state)
{
    NullWindow window;
    oracle::ClockRandom random;
    oracle::Oracle oracle(window, random);
    oracle.ChargeTab();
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
