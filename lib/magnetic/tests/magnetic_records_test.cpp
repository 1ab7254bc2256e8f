/*
 * Checks the text conversion from coordinates to moment components and the functions that put
 * magnetic records back to their defaults, including which members a reset leaves alone.
 */
#include "magnetic/magnetic_records.hpp"

#include <gtest/gtest.h>

using namespace LTCX_Magnetic_Symmetry;

TEST(MomentSymbol, LettersBecomeMomentComponents) {
    struct Case { const char* in; bool mx; const char* out; };
    // Blanks are dropped and a capital X passes through unchanged, since the conversion acts on
    // small letters.
    for (auto c : {Case{"x,y,z", true, "mx,my,mz"}, Case{"x,y,z", false, "u,v,w"}, Case{"X,y,z", true, "X,my,mz"},
                   Case{"-x, y, z", true, "-mx,my,mz"}, Case{"-x,y+z,-z", true, "-mx,my+mz,-mz"},
                   Case{"-x,y+z,-z", false, "-u,v+w,-w"}})
        EXPECT_EQ(Get_Moment_Symb(c.in, c.mx), c.out) << c.in;
    // The third argument limits the length of the result: five characters of "mx,my,mz" are
    // "mx,my".
    EXPECT_EQ(Get_Moment_Symb("x,y,z", true, 5), "mx,my");
}

TEST(MagneticRecords, InitKeepsOperatorsAndCountsButClearsTheRest) {
    Magnetic_Space_Group_Type g;
    g.BNS_Symbol = "P2'/c";
    g.Multip = 4;
    g.NumOps = 2;
    g.Num_Lat = 1;
    g.SymOp.resize(4);
    g.Latt_trans.resize(1);
    g.Magnetic_Cell = true;
    Init_Magnetic_Space_Group(g);
    EXPECT_TRUE(g.BNS_Symbol.empty());
    // After a reset Multip is 0 while SymOp still has its four entries, so the vector's size does
    // not tell how many operators are valid.
    EXPECT_EQ(g.Multip, 0);
    EXPECT_EQ(g.NumOps, 2);
    EXPECT_EQ(g.Num_Lat, 1);
    EXPECT_EQ(g.SymOp.size(), 4u);
    EXPECT_TRUE(g.MCIF_Symbols);
    EXPECT_FALSE(g.Magnetic_Cell);
    Magnetic_Space_Group_Type copy = g;
    copy.SymOp[0].Rotation[0][0] = 1;
    EXPECT_EQ(g.SymOp[0].Rotation[0][0], 0);  // a copy shares no array
}

TEST(MagneticRecords, StructureDefaults) {
    MagSymm_k_Type m;
    m.Num_Lat = 3;
    m.Lattice_Type = "C";
    // Sets one entry to a nonzero value, so the check below can see that the reset clears it.
    m.basf(2, 11, 47, 3) = {1.0f, 2.0f};
    m.SymOp.resize(8);
    INIT_MAGSYMM_K_TYPE(m);
    EXPECT_EQ(m.Num_Lat, 1);
    EXPECT_EQ(m.Latt_trans[0], (Vec3<float>{0, 0, 0}));
    EXPECT_EQ(m.Centred, 1);
    EXPECT_EQ(m.Mag_Centred, 1);
    EXPECT_EQ(m.Lattice_Type, "P");
    EXPECT_EQ(m.Model_Name, "Unnamed Model");
    EXPECT_EQ(m.basf(2, 11, 47, 3), std::complex<float>());
    EXPECT_EQ(m.SymOp.size(), 8u);  // operator arrays untouched
    Init_Err_MagSym();
    EXPECT_FALSE(ERR_MagSym);
}
