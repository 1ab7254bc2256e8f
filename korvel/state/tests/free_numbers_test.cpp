#include "state/free_numbers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace Korvel {
namespace {

// A line of an input file either gives all its numbers or is refused: a
// value that is not a finite number (nan, inf, an overflowing exponent)
// must never reach a refinement as if it had been read.
TEST(Free_Numbers, ReadsListsAndRefusesWhatIsNoFiniteNumber) {
    struct Case {
        std::string_view text;
        bool ok;
    };
    const Case cases[] = {
        {"1.5 2.5d1, -3e-2 tail", true},
        {"1.5,2,3", true},    // commas alone apart
        {"1.5\t2,3", false},  // a decimal comma among values apart by a tab
        {"0x10 2 3", false},  // hexadecimal, which strtof reads as 16
        {"1 0x1p4 3", false},
        {"1 2 1_000", false},
        {"1 . 3", false},
        {"1 - 3", false},
        {"1 2 1e", false},
        {"1.5 2.0", false},  // fewer than three
        {"1.5 nan 3", false},
        {"1.5 NaN 3", false},
        {"inf 2 3", false},
        {"1 -Infinity 3", false},
        {"1 2 1e39", false},  // beyond single precision
        {"1 2 x", false},
        {"1 / 3", false},     // '/' ends the list
    };
    for (const Case& c : cases) {
        std::array<float, 3> v{};
        EXPECT_EQ(Read_Free(c.text, v), c.ok) << c.text;
    }
    std::array<float, 3> v{};
    ASSERT_TRUE(Read_Free("1.5 2.5d1, -3e-2", v));
    EXPECT_FLOAT_EQ(v[0], 1.5f);
    EXPECT_FLOAT_EQ(v[1], 25.0f);
    EXPECT_FLOAT_EQ(v[2], -0.03f);
}

TEST(Free_Numbers, IntegersAreWholeWords) {
    std::array<int, 2> n{};
    ASSERT_TRUE(Read_Free("+3 -7", n));
    EXPECT_EQ(n[0], 3);
    EXPECT_EQ(n[1], -7);
    EXPECT_FALSE(Read_Free("3 7.5", n));
    EXPECT_FALSE(Read_Free("3 99999999999", n));
}

}  // namespace
}  // namespace Korvel
