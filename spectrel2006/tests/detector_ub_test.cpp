// The typed UB matrix (all nine numbers or nothing) and the year box.
#include <gtest/gtest.h>

#include "spectrel2006/detector/detector2d.hpp"

namespace Spectrel2006 {
namespace {

TEST(Detector_UB, NineNumbersOrNothing) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"0.1 0 0\n0 0.2 0\n0 0 0.3", true},
        {"0.1,0,0\r\n0, 0.2, 0\r\n0,0,0.3\r\n", false},  // the last break leaves row 3 empty
        {"0.1,0,0\r\n0, 0.2, 0\r\n0,0,0.3", true},
        {"0.1 0 0\n0 x 0\n0 0 0.3", false},  // a bad second row stores nothing
        {"0.1 0 0 0 0.2 0 0 0 0.3", false},  // no line breaks
        {"0,1 0 0\n0 0,2 0\n0 0 0,3", false},  // decimal commas: four numbers a row
        {"0.1 0 0\n0 0.2 0 0 0 0.3", false},  // one break
        {"", false},
    };
    for (const Case& c : cases) {
        Detector2D_State d;
        d.UB_User[1] = {7, 7, 7};
        EXPECT_EQ(Read_UB_Text(c.text, d), c.ok) << c.text;
        EXPECT_EQ(d.UB_From_User, c.ok) << c.text;
        if (c.ok) {
            EXPECT_FLOAT_EQ(d.UB_User[0][0], 0.1f);
            EXPECT_FLOAT_EQ(d.UB_User[1][1], 0.2f);
            EXPECT_FLOAT_EQ(d.UB_User[2][2], 0.3f);
            EXPECT_FLOAT_EQ(d.UB_User[1][0], 0.0f);
        } else {
            EXPECT_FLOAT_EQ(d.UB_User[1][0], 7.0f) << c.text;  // untouched
        }
    }
    // a later bad entry keeps the matrix entered before
    Detector2D_State d;
    ASSERT_TRUE(Read_UB_Text("1 2 3\n4 5 6\n7 8 9", d));
    EXPECT_FALSE(Read_UB_Text("1 2 3\n\n7 8 9", d));
    EXPECT_TRUE(d.UB_From_User);
    EXPECT_FLOAT_EQ(d.UB_User[1][2], 6.0f);
}

TEST(Detector_UB, YearListGrowsWithTheYears) {
    const auto y = Year_List_2D(2026);
    ASSERT_EQ(y.size(), 1u + (2026 - 1973 + 1));  // past the 50 entries of old
    EXPECT_EQ(y.front(), "----");
    EXPECT_EQ(y[1], "1973");
    EXPECT_EQ(y.back(), "2026");
}

}  // namespace
}  // namespace Spectrel2006
