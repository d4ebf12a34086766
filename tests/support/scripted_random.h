// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include "oracle/deck.h"
#include "oracle/random.h"

namespace oracle::testing {

// Yields a fixed list of values; running out is a test failure, never a hang.
// A cycling source starts the list again instead, for endless runs.
class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<float> values, bool cycling = false)
        : values_(std::move(values)), cycling_(cycling)
    {
    }

    // The value whose fresh draw is d.
    static float forDraw(int d) { return (static_cast<float>(d) + 0.5F) / static_cast<float>(kCardCount); }

    // Values giving the fresh draws listed.
    static ScriptedRandom draws(std::initializer_list<int> ds) { return ScriptedRandom(valuesFor(ds)); }
    static ScriptedRandom draws(const std::vector<int>& ds) { return ScriptedRandom(valuesFor(ds)); }
    // The fresh draws listed, over and over.
    static ScriptedRandom cycling(std::initializer_list<int> ds) { return ScriptedRandom(valuesFor(ds), true); }

    void seedFromClock() override { ++seeds; }
    float next() override
    {
        if (used_ == values_.size()) {
            if (!cycling_ || values_.empty()) {
                throw std::runtime_error("scripted random values exhausted");
            }
            used_ = 0;
        }
        return values_[used_++];
    }
    [[nodiscard]] std::size_t remaining() const { return values_.size() - used_; }

    int seeds = 0;

private:
    template <typename Draws> static std::vector<float> valuesFor(const Draws& ds)
    {
        std::vector<float> values;
        for (int d : ds) {
            values.push_back(forDraw(d));
        }
        return values;
    }

    std::vector<float> values_;
    std::size_t used_ = 0;
    bool cycling_ = false;
};

} // namespace oracle::testing
