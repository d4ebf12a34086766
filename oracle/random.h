// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <random>

namespace oracle {

// Uniform single-precision values r with 0 <= r < 1.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seedFromClock() = 0;
    [[nodiscard]] virtual float next() = 0;
};

// Mersenne twister; each value is built from 24 random bits, so it is an
// exact float below 1 (std::generate_canonical<float> may return 1.0).
class ClockRandom final : public RandomSource {
public:
    ClockRandom() = default;
    void seed(std::uint64_t value);
    void seedFromClock() override;
    [[nodiscard]] float next() override;

private:
    std::mt19937 engine_;
};

} // namespace oracle
