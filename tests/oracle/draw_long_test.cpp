// A million draws of 1, 2 and 4 cards in turn, every rule checked in each.
#include <gtest/gtest.h>

#include <array>

#include "oracle/oracle.h"
#include "support/seeded_oracle.h"

namespace oracle {
namespace {

TEST(LongUse, aMillionDrawsKeepEveryRule)
{
    testing::SeededOracle seeded(1'000'000);
    testing::FakeWindow& window = seeded.window;
    Oracle& oracle = seeded.oracle;
    constexpr std::array<int, 3> kSizes{1, 2, 4};
    for (int i = 0; i < 1'000'000; ++i) {
        // i % 3 cycles through 0, 1 and 2, so the draws go 1, 2, 4, 1, 2, 4 and so on.
        const int nb = kSizes[static_cast<std::size_t>(i % 3)];
        window.forget();
        ASSERT_FALSE(oracle.tirer(nb));
        const int c1 = window.cards[0];
        const int c2 = window.cards[1];
        const int c3 = window.cards[2];
        const int c4 = window.cards[3];
        ASSERT_TRUE(c1 >= 1 && c1 <= 21) << i;
        if (nb == 1) {
            // A one-card draw fills only the first slot, so the other three cards and the
            // synthesis in slot 4 must all read 0.
            ASSERT_EQ(c2 + c3 + c4 + window.cards[4], 0) << i;
            continue;
        }
        ASSERT_TRUE(c2 >= 1 && c2 <= 21 && c2 != c1) << i;
        if (nb == 4) {
            ASSERT_TRUE(c3 >= 1 && c3 <= 21 && c3 != c1 && c3 != c2) << i;
            ASSERT_TRUE(c4 >= 1 && c4 <= 21 && c4 != c1 && c4 != c2 && c4 != c3) << i;
        }
        const int total = c1 + c2 + c3 + c4;
        const int synthesis = window.cards[4];
        // A total of at most 22 is kept, and a larger one becomes its digit sum once: 21 + 20 = 41
        // gives 5, and 21 + 20 + 19 + 18 = 78 gives 15.
        ASSERT_EQ(synthesis, total <= 22 ? total : total / 10 + total % 10) << i;
        ASSERT_TRUE(synthesis >= 3 && synthesis <= 22) << i;
    }
}

} // namespace
} // namespace oracle
