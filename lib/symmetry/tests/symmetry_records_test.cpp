/*
 * Checks the plain records and shared texts: a new space group is empty, a copy owns its
 * operators, and a reset gives back the state of a new record. The error flag and message are
 * globals, so the last test sets them and clears them again.
 */
#include "symmetry/symmetry_records.hpp"

#include <gtest/gtest.h>

using namespace LTCX_Crystallographic_Symmetry;

TEST(SymmetryRecords, FreshSpaceGroupIsEmpty) {
    Space_Group_Type g;
    EXPECT_EQ(g.IT_Number, 0);
    EXPECT_TRUE(g.HM_Symbol.empty());
    EXPECT_EQ(g.Multiplicity, 0);
    EXPECT_TRUE(g.SymOp.empty());
    EXPECT_TRUE(g.Latt_trans.empty());
    EXPECT_EQ(g.Wyckoff.Num_Orbits, 0);
    for (const auto& axis : g.Asym_Unit) {
        EXPECT_EQ(axis[0], 0.0f);
        EXPECT_EQ(axis[1], 0.0f);
    }
}

TEST(SymmetryRecords, ResetReleasesEverythingAndCopiesAreDeep) {
    Space_Group_Type g;
    g.IT_Number = 14;
    g.SymOp.resize(4);
    g.SymOp[1].Rotation = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    g.SymOp[1].Translation = {0.0f, 0.5f, 0.5f};
    Space_Group_Type copy = g;
    // Changed after the copy was taken: shared storage would show 0 in the copy too.
    g.SymOp[1].Translation[1] = 0.0f;
    EXPECT_EQ(copy.SymOp[1].Translation[1], 0.5f);
    EXPECT_NE(copy, g);
    Init_Space_Group(g);
    EXPECT_EQ(g, Space_Group_Type{});
}

TEST(SymmetryRecords, TablesAndErrorState) {
    EXPECT_EQ(Crystal_System_Names[3], "Orthorhombic");
    EXPECT_EQ(Crystal_System_Names[7], "Cubic");
    EXPECT_EQ(Centre_Texts[0], "Centric (-1 not at origin)");
    EXPECT_EQ(Centre_Texts[2], "Centric (-1 at origin)");
    LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, "failed");
    Init_Err_Symm();
    EXPECT_FALSE(ERR_Symm);
    EXPECT_EQ(ERR_Symm_Mess, std::string(150, ' '));
    // The text is cut at 30 characters, in the middle of "Gen"; the shorter one below loses its
    // trailing blanks instead.
    EXPECT_EQ(Field_Text("Centric (-1 not at origin)  Gen(-1): -x+1/4,-y+1/4,-z+1/4", 30), "Centric (-1 not at origin)  Ge");
    EXPECT_EQ(Field_Text("P 21/c   ", 20), "P 21/c");
}
