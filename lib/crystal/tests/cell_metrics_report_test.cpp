// The cell-metrics report: values of a cubic and a hexagonal cell against
// their closed forms, the frame line, the layout and overflow.
#include <gtest/gtest.h>

#include <cmath>

#include "crystal/cell_metrics_report.hpp"

namespace LTCX_Crystal_Metrics {
namespace {

TEST(Cell_Metrics_Report, CubicAndHexagonalCells) {
    Cell_Type c;
    ASSERT_TRUE(Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, c));
    const std::string t = Show_Cell_Metrics(c);
    EXPECT_EQ(t.rfind(" => Direct cell parameters:\r\n         a =       4.0000      b =       4.0000", 0), 0u);
    EXPECT_NE(t.find("Direct Cell Volume =      64.0000\r\n\r\n => Reciprocal"), std::string::npos);
    EXPECT_NE(t.find("         a*=     0.250000"), std::string::npos);            // 1/a
    EXPECT_NE(t.find("Reciprocal Cell Volume =   0.01562500"), std::string::npos);  // 1/V
    // GD row 1 and GR row 1 side by side: a^2 and 1/a^2.
    EXPECT_NE(t.find("     16.0000      0.0000      0.0000          0.062500    0.000000    0.000000"),
              std::string::npos);
    EXPECT_NE(t.find("z // c"), std::string::npos);
    // The last Busing-Levy row, then one line break; no trailing blanks.
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
    EXPECT_NE(t.substr(t.size() - 4, 2), "\r\n");
    EXPECT_EQ(t.find(" \r\n"), std::string::npos);

    Cell_Type h;
    ASSERT_TRUE(Set_Crystal_Cell({3, 3, 5}, {90, 90, 120}, h, 'A'));
    const std::string u = Show_Cell_Metrics(h);
    // V = a^2 c sin 120; a* = 2 / (a sqrt 3); gamma* = 60.
    EXPECT_NE(u.find("Direct Cell Volume = " + std::string("     38.9711")), std::string::npos) << u;
    EXPECT_NE(u.find("         a*=     0.384900"), std::string::npos);
    EXPECT_NE(u.find("  gamma*=       60.000"), std::string::npos);
    EXPECT_NE(u.find(" =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y\r\n"), std::string::npos);
}

// A cell of 1000 A edges (a supercell): its volume (1E9) and metric
// (1E6 on the diagonal) are written whole, never as asterisks.
TEST(Cell_Metrics_Report, WideValuesAreWrittenWhole) {
    Cell_Type c;
    ASSERT_TRUE(Set_Crystal_Cell({1000, 1000, 1000}, {90, 90, 90}, c));
    const std::string t = Show_Cell_Metrics(c);
    EXPECT_NE(t.find("Direct Cell Volume =  1000000000.0000"), std::string::npos) << t;
    EXPECT_NE(t.find(" 1000000.0000      0.0000      0.0000"), std::string::npos) << t;
    EXPECT_EQ(t.find("**"), std::string::npos) << t;
}

}  // namespace
}  // namespace LTCX_Crystal_Metrics
