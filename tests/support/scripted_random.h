#pragma once

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include "deck.h"

namespace oracle::testing {

// Yields a fixed list of values; running out is a test failure, never a hang.
class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<float> values) : values_(std::move(values)) {}

    // The value whose fresh draw is d.
    static float forDraw(int d) { return (static_cast<float>(d) + 0.5F) / static_cast<float>(kCardCount); }

    // Values giving the fresh draws listed.
    static ScriptedRandom draws(std::initializer_list<int> ds)
    {
        std::vector<float> values;
        for (int d : ds) {
            values.push_back(forDraw(d));
        }
        return ScriptedRandom(std::move(values));
    }

    void seedFromClock() override { ++seeds; }
    float next() override
    {
        if (used_ == values_.size()) {
            throw std::runtime_error("scripted random values exhausted");
        }
        return values_[used_++];
    }
    [[nodiscard]] std::size_t remaining() const { return values_.size() - used_; }

    int seeds = 0;

private:
    std::vector<float> values_;
    std::size_t used_ = 0;
};

} // namespace oracle::testing
