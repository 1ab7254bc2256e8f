// The .seq summary's lines: what the writer lays out, the reader's items
// take back.
#include "patterns/sequential_summary.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

namespace SS = LTCX_Sequential_Summary;

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string t; in >> t;) w.push_back(t);
    return w;
}

TEST(SequentialSummary, ValueLinesReadBackAsTheirItems) {
    struct Case {
        int i;
        std::string label, read;
        double value, sigma;
    };
    for (const Case& c : {Case{1, "         R_Bragg(%):", "R_Bragg(%):", 3.4567, 1.25},
                          Case{12, "Cell_a_ph1_pat1", "Cell_a_ph1_pat1", 4.7590112, 0.00012},
                          Case{7, "A_name_longer_than_twenty", "A_name_longer_than_t", -1.0e-7, 3.0e9}}) {
        const std::string line = SS::Value_Line(c.i, c.label, c.value, c.sigma);
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(line.size(), 6u + 1u + SS::Label_Width + 36u + 1u) << line;
        SS::Value_Entry e;
        ASSERT_TRUE(SS::Value_Items(Words(line), e)) << line;
        EXPECT_EQ(std::atoi(e.number.c_str()), c.i);
        EXPECT_EQ(e.label, c.read);
        // Eight significant digits: within 5e-8 of the value.
        EXPECT_NEAR(std::strtod(e.value.c_str(), nullptr), c.value, 5e-8 * std::abs(c.value)) << line;
        EXPECT_NEAR(std::strtod(e.sigma.c_str(), nullptr), c.sigma, 5e-8 * std::abs(c.sigma)) << line;
    }
    SS::Value_Entry e;
    EXPECT_FALSE(SS::Value_Items(Words("  1  Scale:  2.0"), e));
    // A file written before the blank: the number and a label from its
    // first column run together, and are still the line's two items.
    ASSERT_TRUE(SS::Value_Items(Words("    12Cell_a_ph1_pat1          4.7590112        0.12000000E-03"), e));
    EXPECT_EQ(e.number, "12");
    EXPECT_EQ(e.label, "Cell_a_ph1_pat1");
    EXPECT_EQ(e.value, "4.7590112");
    EXPECT_EQ(e.sigma, "0.12000000E-03");
}

TEST(SequentialSummary, HeaderAndParvalLines) {
    EXPECT_EQ(SS::Count_Line(SS::Numpar, 12), "NUMPAR    12\n");
    const float t[] = {300.0f, 10.5f};
    const int n[] = {123456, 7};
    EXPECT_EQ(SS::Parval_Line(3, t, n), "PARVAL     3    300.0000   123456   10.5000        7\n");
}

}  // namespace
