#include "crystal/reflection_conditions.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "symmetry/space_group_builder.hpp"
#include "test_fixtures.hpp"

using namespace LTCX_Reflections_Utilities;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;

namespace {

using Test_Fixtures::Group;

}  // namespace

// The conditions that textbook groups obey, integral, zonal and serial;
// those implied by the centring are reported as well.
TEST(ReflectionConditions, TextbookGroups) {
    struct Case {
        const char* group;
        std::vector<int> integral, glide, screw;
    };
    const Case cases[] = {
        {"P -1", {}, {}, {}},
        {"P 1 21/c 1", {}, {12}, {44, 48}},  // the c-glide also kills 00l, l odd
        {"I 2 2 2", {4}, {9, 13, 17, 25, 26, 27}, {40, 44, 48}},
        // F: hhl with h and l odd survives, so no diagonal glide appears.
        {"F 2 2 2", {1, 2, 3, 5}, {7, 8, 9, 11, 12, 13, 15, 16, 17}, {40, 44, 48}},
        {"P 61", {}, {}, {52, 53, 54, 55, 56, 57, 58}},
        {"P 31", {}, {}, {53, 54}},
        {"P 41 21 2", {}, {}, {40, 44, 49, 50, 51}},  // 48 is not tested for tetragonal groups
        // Hexagonal axes: h-h0l with l = 2n in its three orientations; 000l
        // with l = 6n passes the l = 2n and l = 3n tests, but -3m is no 6/m.
        {"R -3 c", {6}, {19, 20, 21}, {52, 53, 54}},
        // 0kl: k + l = 4n on all three axial planes; h00: h = 4n.
        {"F d -3 m",
         {1, 2, 3, 5},
         {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51}},
    };
    for (const auto& c : cases) {
        const Space_Group_Type g = Group(c.group);
        EXPECT_EQ(Integral_Conditions(g), c.integral) << c.group;
        EXPECT_EQ(Glide_Planes_Conditions(g), c.glide) << c.group;
        EXPECT_EQ(Screw_Axis_Conditions(g), c.screw) << c.group;
    }
}

TEST(ReflectionConditions, ReportLines) {
    std::ostringstream out;
    Search_Extinctions_Iunit(Group("P -1"), out);
    EXPECT_EQ(out.str(), "  \n  >>> Integral reflections conditions for centred lattices:\n " +
                             std::string(58, '-') +
                             "\n  \n      =====>>> no general reflection condition\n"
                             "  \n  >>> Zonal reflections conditions for glide planes:\n " +
                             std::string(51, '-') +
                             "\n  \n      =====>>> no zonal reflection condition\n"
                             "  \n  >>> Serial reflections conditions for screw axes:\n " +
                             std::string(51, '-') + "\n  \n      =====>>> no serial reflection condition\n");
    std::ostringstream one;
    Integral_Conditions(Group("I 2 2 2"), &one);
    const std::string line = "     # 4: (h k l)  h+k+l=2n : body centred (I)";
    EXPECT_NE(one.str().find(line + std::string(80 - 36, ' ') + "\n"), std::string::npos) << one.str();
}

TEST(ReflectionConditions, LinesInMemoryMatchTheReport) {
    const Space_Group_Type g = Group("P 41 21 2");
    std::ostringstream out;
    Search_Extinctions_Iunit(g, out);
    std::vector<std::string> expected;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) {
        while (!l.empty() && l.back() == ' ') l.pop_back();
        expected.push_back(l);
    }
    std::vector<std::string> lines(40, "old");
    int n = 0;
    Search_Extinctions_File(g, n, lines);
    ASSERT_EQ(n, int(expected.size()));
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + n), expected);
    EXPECT_EQ(lines[std::size_t(n)], "");
    EXPECT_FALSE(ERR_Refl);
    EXPECT_FALSE(std::filesystem::exists("search_extin_xyx.tmp"));

    // Too little room: what fits, cut to the line length, and the error.
    std::vector<std::string> few(6);
    Search_Extinctions_File(g, n, few, 20);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(few[1], "  >>> Integral refle");
    EXPECT_TRUE(ERR_Refl);
    Init_Err_Refl();
}
