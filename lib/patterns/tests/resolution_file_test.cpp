#include "patterns/resolution_file.hpp"

#include <gtest/gtest.h>

namespace R = LTCX_Resolution_File;

namespace {

R::Read_Error Read(const std::string& text, R::Layout layout, R::Resolution_File& r, int bank = 0) {
    return R::Read_Text(text, "inst.irf", layout, bank, r);
}

}  // namespace

TEST(ResolutionFile, AngularKeywordsThenCoefficients) {
    R::Resolution_File r;
    const auto e = Read(
        "  D1B resolution\n! comment\nJOBT NEUT\nWAVE 1.5406 1.5444 0.5\nASYM 0.02, 0.03\n"
        "GEOM BRAG\n# more\n0.1 -0.2 0.3 0.004 0.05 0.6\nJOBT XR\n",
        R::Layout::Angular, r);
    ASSERT_FALSE(e);
    EXPECT_EQ(r.title, "D1B resolution");
    EXPECT_TRUE(r.kept_given[R::JOBT]);
    EXPECT_EQ(r.kept[R::JOBT], " NEUT");  // reading stops at the coefficients
    EXPECT_EQ(r.kept[R::GEOM], " BRAG");
    EXPECT_TRUE(r.wave_given);
    EXPECT_EQ(r.wave_text, " 1.5406 1.5444 0.5");
    EXPECT_FLOAT_EQ(r.S_L, 0.02f);
    EXPECT_FLOAT_EQ(r.D_L, 0.03f);
    ASSERT_TRUE(r.coefficients_given);
    EXPECT_EQ(r.coefficients, (std::array<float, 6>{0.1f, -0.2f, 0.3f, 0.004f, 0.05f, 0.6f}));
}

TEST(ResolutionFile, TableGrowsWithItsCount) {
    std::string text = "title\n! tth hg hl\nWAVE 1.54\n150\n";
    for (int i = 0; i < 150; ++i) text += std::to_string(i) + ".0 0.1 " + std::to_string(i) + "e-3\n";
    R::Resolution_File r;
    ASSERT_FALSE(Read(text, R::Layout::Table, r));
    ASSERT_EQ(r.tth.size(), 150u);  // more rows than the old fixed 100
    EXPECT_FLOAT_EQ(r.tth[149], 149.0f);
    EXPECT_FLOAT_EQ(r.hl[120], 0.120f);
    EXPECT_TRUE(r.wave_given);
}

TEST(ResolutionFile, TimeOfFlightBanks) {
    const std::string text =
        "HRPD banks\n! bank 1\nD2TOF 9000.5 extra\nSIGMA 1 2 3\nGAMMA 4 5 6\nALFBE 0.1 0.2 0.3 0.4\nEND\n"
        "! bank 2\nTOFRG 1000 5 90000\nD2TOF 7000.25\nSIGMA 7 8 9\nGAMMA 0 0 0\nALFBE 1 2 3 4\nALFBT 5 6 7 8\nEND\n";
    R::Resolution_File r;
    ASSERT_FALSE(Read(text, R::Layout::Time_Of_Flight, r, 1));
    EXPECT_FLOAT_EQ(r.d2tof, 9000.5f);
    EXPECT_EQ(r.kept[R::D2TOF], " 9000.5 extra");
    EXPECT_EQ(r.sigma, (std::array<float, 3>{1, 2, 3}));
    EXPECT_FALSE(r.kept_given[R::TOFRG]);
    ASSERT_FALSE(Read(text, R::Layout::Time_Of_Flight, r, 2));
    EXPECT_FLOAT_EQ(r.d2tof, 7000.25f);
    EXPECT_EQ(r.alfbt, (std::array<float, 4>{5, 6, 7, 8}));
    ASSERT_FALSE(Read(text, R::Layout::Time_Of_Flight, r, 0));  // every bank: the last wins
    EXPECT_EQ(r.sigma, (std::array<float, 3>{7, 8, 9}));
    EXPECT_EQ(r.banks, 2);
    const auto e = Read(text, R::Layout::Time_Of_Flight, r, 3);
    EXPECT_EQ(e.failure, R::Failure::No_Bank);
    EXPECT_EQ(e.file, "inst.irf");
}

TEST(ResolutionFile, BadLinesNameTheLine) {
    struct Case {
        const char* text;
        R::Layout layout;
        R::Failure failure;
        int line;
    };
    const Case cases[] = {
        {"t\nJOBT XR\n0.1 0.2 x 0 0 0\n", R::Layout::Angular, R::Failure::Values, 3},
        {"t\n0.1 0.2 0.3\n", R::Layout::Angular, R::Failure::Values, 2},
        {"t\nASYM 0.1\n1 2 3 4 5 6\n", R::Layout::Angular, R::Failure::Values, 2},
        {"t\n! only comments\n", R::Layout::Angular, R::Failure::Values, 2},
        {"t\n1 2 nan 4 5 6\n", R::Layout::Angular, R::Failure::Values, 2},
        {"t\nWAVE 1.54\n2.5\n", R::Layout::Table, R::Failure::Number_Of_Points, 3},
        {"t\n-3\n", R::Layout::Table, R::Failure::Number_Of_Points, 2},
        {"t\n3\n10 0.1 0.01\n20 0.1\n30 0.1 0.01\n", R::Layout::Table, R::Failure::Table_Values, 4},
        {"t\n3\n10 0.1 0.01\n20 0.1 0.01\n", R::Layout::Table, R::Failure::Table_Values, 5},
        {"t\nSIGMA 1 2\n", R::Layout::Time_Of_Flight, R::Failure::Values, 2},
        {"t\nD2TOF\n", R::Layout::Time_Of_Flight, R::Failure::Values, 2},
        {"", R::Layout::Angular, R::Failure::Values, 1},
    };
    for (const Case& c : cases) {
        R::Resolution_File r;
        const auto e = Read(c.text, c.layout, r);
        EXPECT_EQ(e.failure, c.failure) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text;
    }
    R::Resolution_File r;
    EXPECT_EQ(R::Read("/nonexistent/inst.irf", R::Layout::Angular, 0, r).failure, R::Failure::Open);
}
