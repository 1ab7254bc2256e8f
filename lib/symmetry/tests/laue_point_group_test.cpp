/*
 * Tests the lookups between numbers and names of Laue classes and point groups, and the derivation
 * of both names from the operators of a group. Group_Of and Group_Of_Hall prepare the groups, from
 * operator texts or from a Hall symbol, and Get_Laue_PG is then run on them. Failures are read
 * from the shared ERR_Symm and ERR_Symm_Mess.
 */
#include "symmetry/laue_point_group.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "math/fixed_text.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/symmetry_tables.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Text::Trimmed;

namespace {

Space_Group_Type Group_Of(std::initializer_list<const char*> ops, int centre_code) {
    Space_Group_Type g;
    for (const char* t : ops) {
        Symmetry_Operator_Type op;
        Read_Xsym(t, 1, op.Rotation, op.Translation);
        g.SymOp.push_back(op);
    }
    g.Num_Ops = static_cast<int>(g.SymOp.size());
    // Code 1 means that the list is complete; code 2 means that each operator also stands for its
    // product with the inversion, which is then not listed.
    g.Centre_Code = centre_code;
    return g;
}

Space_Group_Type Group_Of_Hall(std::string_view hall) {
    const Hall_Result h = Get_SO_from_Hall(hall);
    Space_Group_Type g;
    g.SymOp = h.Ops;
    g.Num_Ops = static_cast<int>(h.Ops.size());
    g.Centre_Code = h.Centre_Code;
    g.Lattice_Type = h.Bravais.substr(1, 1);
    return g;
}

}  // namespace

TEST(LaueNumbers, LookupsAndTheirSpellings) {
    struct Case {
        const char* text;
        int laue, pg;
    };
    // Leading blanks are skipped, case counts, and an unknown or empty text gives 0. The two
    // tables differ: -3m is a point group but no Laue class, and -3 R is the reverse.
    for (auto c : {Case{"m3m", 14, 39}, Case{"  4/mmm", 5, 18}, Case{"-3m", 0, 23}, Case{"M-3M", 0, 0},
                   Case{"-3m1", 9, 23}, Case{"m3", 13, 36}, Case{"-3 R", 6, 0}, Case{"", 0, 0}}) {
        EXPECT_EQ(Get_Laue_Num(c.text), c.laue) << c.text;
        EXPECT_EQ(Get_PointGroup_Num(c.text), c.pg) << c.text;
    }
    std::string s = "keep";
    // Going from number to name cannot always be undone: 15 gives m3, which looks up as 13, and
    // point group 41 gives m3m, which looks up as 39. A number out of range leaves the string as
    // it was.
    Get_Laue_Str(15, s);
    EXPECT_EQ(s, "m3");
    EXPECT_FALSE(ERR_Symm);
    Get_Laue_Str(17, s);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(Trimmed(ERR_Symm_Mess), " Laue Number Incorrect");
    EXPECT_EQ(s, "m3");
    Get_PointGroup_Str(41, s);
    EXPECT_EQ(s, "m3m");
    Get_PointGroup_Str(42, s);
    EXPECT_EQ(Trimmed(ERR_Symm_Mess), " Point Group Number Incorrect");
}

TEST(IsHexa, LooksAtGeneratorsAfterTheFirst) {
    auto M = [](const char* t) {
        Mat3<int> r{};
        Read_Xsym(t, 1, r);
        return r;
    };
    // Both second generators are threefold rotations, but -y,x-y,z belongs to hexagonal axes while
    // z,x,y runs along a cubic body diagonal. The first slot is passed over, being the usual place
    // of the identity, so hex_first gives false.
    const std::vector<Mat3<int>> hex_second = {M("x,y,z"), M("-y,x-y,z")};
    const std::vector<Mat3<int>> cubic = {M("x,y,z"), M("z,x,y")};
    const std::vector<Mat3<int>> hex_first = {M("-y,x-y,z"), M("-x,-y,z")};
    EXPECT_TRUE(Is_Hexa(2, hex_second));
    EXPECT_FALSE(Is_Hexa(2, cubic));
    EXPECT_FALSE(Is_Hexa(2, hex_first));
    EXPECT_FALSE(Is_Hexa(1, hex_second));
    EXPECT_FALSE(Is_Hexa(5, std::span(hex_second).first(1)));  // the count is bounded by the generators given
}

// Every setting of the table, built from its Hall symbol, has the Laue class
// and point group of its row, whatever the order of its operators.
TEST(GetLauePG, EveryTabulatedSettingAnyOperatorOrder) {
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    std::mt19937 rng(11);
    int checked = 0;
    for (const auto& row : LTCX_Symmetry_Tables::Spgr_Info) {
        Space_Group_Type g = Group_Of_Hall(Trimmed(row.Hall_Symbol));
        ASSERT_FALSE(ERR_Symm) << row.Hall_Symbol;
        std::string laue, pg, laue_row, pg_row;
        Get_Laue_Str(row.Laue_Index, laue_row);
        Get_PointGroup_Str(row.PG_Index, pg_row);
        for (int pass = 0; pass < 3; ++pass) {
            Get_Laue_PG(g, laue, pg);
            EXPECT_FALSE(ERR_Symm) << row.HM_Symbol;
            EXPECT_EQ(laue, laue_row) << row.HM_Symbol << " pass " << pass;
            EXPECT_EQ(pg, pg_row) << row.HM_Symbol << " pass " << pass;
            // The identity stays first. Shuffling comes after the checks, so pass 0 sees the order
            // in which the operators were built.
            std::shuffle(g.SymOp.begin() + 1, g.SymOp.end(), rng);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 612);
}

TEST(GetLauePG, OrientationDecidedFromTheWholeSet) {
    struct Case {
        Space_Group_Type g;
        const char* laue;
        const char* pg;
    };
    // In the trigonal groups the orientation follows from the twofold axes or the mirror normals.
    // y,x,-z turns about [110] and gives 321, named 32, while -y,-x,-z turns about [1-10] and
    // gives 312. The same six rotations are 32 with centre code 1 and -3m with code 2.
    const Case cases[] = {
        // P3m1 with its mirrors in any order, and P31m with y,x,z not first.
        {Group_Of({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,z", "-x+y,y,z", "x,x-y,z"}, 1), "-3m1", "3m"},
        {Group_Of({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x-y,-y,z", "-x,-x+y,z", "y,x,z"}, 1), "-31m", "31m"},
        // 312 with its twofold -y,-x,-z last; 321.
        {Group_Of({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,x-y,-z", "-x+y,y,-z", "-y,-x,-z"}, 1), "-31m", "312"},
        {Group_Of({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x-y,-y,-z", "-x,-x+y,-z", "y,x,-z"}, 1), "-3m1", "32"},
        // Centric -3m1 whose reduced set holds rotations only.
        {Group_Of({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x-y,-y,-z", "-x,-x+y,-z", "y,x,-z"}, 2), "-3m1", "-3m"},
        // -4m2 with the mirror x,-y,z listed before -x,y,z.
        {Group_Of({"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "x,-y,z", "-x,y,z", "y,x,-z", "-y,-x,-z"}, 1),
         "4/mmm", "-4m2"},
        {Group_Of({"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "x,-y,-z", "-x,y,-z", "y,x,z", "-y,-x,z"}, 1),
         "4/mmm", "-42m"},
        // Rhombohedral axes: 32 with three twofolds.
        {Group_Of({"x,y,z", "z,x,y", "y,z,x", "-y,-x,-z", "-x,-z,-y", "-z,-y,-x"}, 1), "-3m R", "32"},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        std::string laue, pg;
        Get_Laue_PG(cases[k].g, laue, pg);
        EXPECT_EQ(laue, cases[k].laue) << k;
        EXPECT_EQ(pg, cases[k].pg) << k;
    }
}

TEST(GetLauePG, ReportsMissingAndNonCrystallographicRotations) {
    // Non-empty starting texts make it visible that a failure clears the names, unlike the lookups
    // by number, which keep the old text.
    std::string laue = "x", pg = "y";
    Get_Laue_PG(Space_Group_Type{}, laue, pg);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(Trimmed(ERR_Symm_Mess), " No symmetry operators are given");
    EXPECT_EQ(laue, "");
    Space_Group_Type g = Group_Of({"x,y,z"}, 1);
    g.SymOp.push_back(Symmetry_Operator_Type{});  // the zero matrix has no order
    // Num_Ops does not follow push_back; without this line the zero matrix would lie beyond the
    // count.
    g.Num_Ops = 2;
    Get_Laue_PG(g, laue, pg);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(Trimmed(ERR_Symm_Mess), " Rotation Not Determined");
    EXPECT_EQ(pg, "");
}
