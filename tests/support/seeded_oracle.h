// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

#include "oracle/oracle.h"
#include "oracle/random.h"
#include "support/fake_window.h"

namespace oracle::testing {

// The program's own generator, seeded again with a fixed value after ChargeTab
// so that a run of many draws is the same each time, on a window that keeps
// only the cards it is given.
struct SeededOracle {
    explicit SeededOracle(std::uint64_t seed) : oracle(window, random)
    {
        window.recordOps = false;
        oracle.ChargeTab();
        random.seed(seed);
    }
    FakeWindow window;
    ClockRandom random;
    Oracle oracle;
};

} // namespace oracle::testing
