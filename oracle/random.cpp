// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "oracle/random.h"

#include <chrono>

namespace oracle {

// Both 32-bit halves of the value feed the seed sequence; seeding the engine with the number alone
// would keep only its low 32 bits.
void ClockRandom::seed(std::uint64_t value)
{
    std::seed_seq sequence{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32U)};
    engine_.seed(sequence);
}

void ClockRandom::seedFromClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    seed(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

float ClockRandom::next()
{
    // Shifting out 8 of the engine's 32 bits leaves 24, which a float holds exactly, so the
    // largest result is 16777215 / 16777216, below 1.
    constexpr float kScale = 1.0F / 16777216.0F; // 2^-24
    return static_cast<float>(engine_() >> 8U) * kScale;
}

} // namespace oracle
