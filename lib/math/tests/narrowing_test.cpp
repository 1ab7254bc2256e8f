#include "math/narrowing.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using LTCX_Narrow::Fits;

// The bounds are those of IEEE single precision (FLT_MAX = (2 - 2^-23) 2^127;
// from (2 - 2^-24) 2^127 on, half its last place above it, a value rounds
// to infinity) and of two's-complement integers; a real fits an integer
// type when its truncation toward zero does.
TEST(Narrowing, FloatsAndIntegersAtTheirBounds) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        double x;
        bool to_float, to_int, to_short, to_uint8;
    };
    const Case cases[] = {
        {0.0, true, true, true, true},
        {-0.75, true, true, true, true},  // truncates to 0
        {double(FLT_MAX), true, false, false, false},
        {-double(FLT_MAX), true, false, false, false},
        {std::nextafter(double(FLT_MAX), inf), true, false, false, false},  // rounds to FLT_MAX
        {3.4028235e38, true, false, false, false},                            // FLT_MAX to nine digits
        {std::nextafter(0x1.ffffffp127, 0.0), true, false, false, false},
        {0x1.ffffffp127, false, false, false, false},                        // rounds to infinity
        {-0x1.ffffffp127, false, false, false, false},
        {1e39, false, false, false, false},
        {1e300, false, false, false, false},
        {-1e300, false, false, false, false},
        {inf, false, false, false, false},
        {-inf, false, false, false, false},
        {nan, false, false, false, false},
        {2147483647.0, true, true, false, false},
        {2147483647.99, true, true, false, false},
        {2147483648.0, true, false, false, false},
        {-2147483648.0, true, true, false, false},
        {-2147483648.99, true, true, false, false},
        {-2147483649.0, true, false, false, false},
        {32767.5, true, true, true, false},
        {32768.0, true, true, false, false},
        {-32768.9, true, true, true, false},
        {-32769.0, true, true, false, false},
        {255.9, true, true, true, true},
        {256.0, true, true, true, false},
        {-1.0, true, true, true, false},
        {1e-300, true, true, true, true},  // underflows to zero, which fits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fits<float>(c.x), c.to_float) << c.x;
        EXPECT_EQ(Fits<int>(c.x), c.to_int) << c.x;
        EXPECT_EQ(Fits<short>(c.x), c.to_short) << c.x;
        EXPECT_EQ(Fits<std::uint8_t>(c.x), c.to_uint8) << c.x;
        EXPECT_EQ(Fits<double>(c.x), std::isfinite(c.x)) << c.x;
    }
    EXPECT_TRUE(Fits<long long>(-9223372036854775808.0));
    EXPECT_FALSE(Fits<long long>(9223372036854775808.0));
    EXPECT_FALSE(Fits<int>(3.0e9f));
    EXPECT_TRUE(Fits<short>(32767L));
    EXPECT_FALSE(Fits<short>(32768L));
    EXPECT_FALSE(Fits<int>(-2147483649LL));
    EXPECT_FALSE(Fits<unsigned>(-1));
}

TEST(Narrowing, StoresOnlyWhatFits) {
    float f = 7.0f;
    EXPECT_FALSE(LTCX_Narrow::Narrow(1e300, f));
    EXPECT_EQ(f, 7.0f);
    EXPECT_TRUE(LTCX_Narrow::Narrow(0.1, f));
    EXPECT_EQ(f, 0.1f);
    int n = 3;
    EXPECT_FALSE(LTCX_Narrow::Narrow(-3.0e9, n));
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(LTCX_Narrow::Narrow(-7.9, n));
    EXPECT_EQ(n, -7);
    // Rounded half away from zero: 2147483647.5 rounds beyond the range.
    EXPECT_TRUE(LTCX_Narrow::Narrow_Rounded(-2.5, n));
    EXPECT_EQ(n, -3);
    EXPECT_TRUE(LTCX_Narrow::Narrow_Rounded(2147483647.4, n));
    EXPECT_EQ(n, 2147483647);
    EXPECT_FALSE(LTCX_Narrow::Narrow_Rounded(2147483647.5, n));
    EXPECT_EQ(n, 2147483647);
}

}  // namespace
