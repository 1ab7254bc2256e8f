/*
 * Exercises the conversion of a magnetic space group into the k-vector description, together with
 * two small helpers, for Fourier coefficients and form factor codes. A group is built either from
 * a text block or from its symbol, passed to MagSymm_k_From_Magnetic_Group with a mode, and the
 * filled structure is compared with the group it came from. Failures are reported through the
 * global pair ERR_MagSym and ERR_MagSym_Mess, so the conversion tests call Init_Err_MagSym before
 * a step whose outcome they check. Modes MC and CC differ in what the group must bring along: a
 * magnetic cell for the first, the transformation from the parent for the second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "magnetic/magnetic_cif.hpp"
#include "magnetic/magnetic_k_structures.hpp"
#include "magnetic/magnetic_symmetry.hpp"
#include "math/fixed_text.hpp"

using namespace LTCX_Magnetic_Symmetry;

namespace {

// The leading blank of a message survives the trimming, which is why the expected texts in this
// file start with a space.
std::string Mess() { return std::string(LTCX_Text::Trimmed(ERR_MagSym_Mess)); }

// One centred operator plus an anti-centring vector of half a c axis. The line "Transform from
// Parent" carries the a,b,2c relation that mode CC depends on.
const std::vector<std::string> Ps1_Lines = {
    "P_S-1  number:2.7     <--Magnetic Space group symbol (BNS symbol & number)",
    "Transform to standard: a,b,c;0,0,0    <--Basis transformation from current to standard",
    "Parent Space Group: C2/m  IT_number:   12    <--Non-magnetic parent space group",
    "Transform from Parent: a,b,2c;0,0,0     <--Basis transformation from parent to current",
    "! Nsym   Cen  N_Clat N_Ant",
    "     1     2     0     1",
    "! Anti-Centring vectors",
    "  0.00000 0.00000 0.50000",
    "! Symmetry operators",
    "  1 x,y,z,+1"};

TEST(MagSymmKFromGroup, ControlFileGroupNeedsModeCcWithItsParent) {
    Magnetic_Space_Group_Type g;
    Init_Err_MagSym();
    Readn_Set_Magnetic_Space_Group(Ps1_Lines, 1, int(Ps1_Lines.size()), g, "kvc");
    ASSERT_FALSE(ERR_MagSym) << Mess();
    // This is the precondition of the whole test: with a magnetic cell the MC call below would not
    // be refused.
    ASSERT_FALSE(g.Magnetic_Cell);

    MagSymm_k_Type mag;
    MagSymm_k_From_Magnetic_Group(g, "MC", mag);
    ASSERT_TRUE(ERR_MagSym);
    EXPECT_EQ(Mess(), " The magnetic cell in the Magnetic_Space_Group_Type is not provided! Use mode CC!");
    // A refused conversion must hand back a default structure, not a half-filled one.
    EXPECT_EQ(mag, MagSymm_k_Type{});

    Init_Err_MagSym();
    // The odd spelling is deliberate: case does not matter and a character after the first two is
    // ignored.
    MagSymm_k_From_Magnetic_Group(g, "cCx", mag);
    ASSERT_FALSE(ERR_MagSym) << Mess();
    // The expected name breaks off after 31 characters, in the middle of a word, and the
    // comparison is exact.
    EXPECT_EQ(mag.Model_Name, "Using the crystal cell and k-ve");
    EXPECT_EQ(mag.Lattice_Type, "C");
    EXPECT_EQ(mag.NumOps, g.Multip);
    EXPECT_EQ(mag.Multip, g.Multip);
    EXPECT_EQ(mag.Num_Kvec, 1);
    EXPECT_EQ(mag.Kvec[0], (Vec3<float>{0, 0, 0}));
    EXPECT_EQ(mag.Num_Mag_Ops, 1);
    // With one moment operator per symmetry operator the flat MSymOp list is as long as SymOp, so
    // both can be compared whole with those of the group.
    ASSERT_EQ(int(mag.MSymOp.size()), g.Multip);
    EXPECT_EQ(mag.SymOp, g.SymOp);
    EXPECT_EQ(mag.MSymOp, g.MSymOp);

    // Without a transformation from the parent, CC has nothing to stand on.
    g.Trans_From_Parent.clear();
    Init_Err_MagSym();
    MagSymm_k_From_Magnetic_Group(g, "cc", mag);
    ASSERT_TRUE(ERR_MagSym);
    EXPECT_EQ(Mess(), " This option is available only if the parent group and the transformation has ben provided! "
                      "Use mode MC!");

    // Another mode is no failure and leaves the structure reset.
    Init_Err_MagSym();
    MagSymm_k_From_Magnetic_Group(g, "xx", mag);
    EXPECT_FALSE(ERR_MagSym);
    EXPECT_EQ(mag, MagSymm_k_Type{});
}

TEST(MagSymmKFromGroup, MagneticCellGroupAndMomentTexts) {
    Magnetic_Space_Group_Type g;
    Init_Err_MagSym();
    Set_Magnetic_Space_Group("P2'/m'", "", g, std::nullopt, true, true);
    ASSERT_FALSE(ERR_MagSym) << Mess();
    // Set by hand, because mode MC refuses a group whose flag is false.
    g.Magnetic_Cell = true;
    MagSymm_k_Type mag;
    MagSymm_k_From_Magnetic_Group(g, "Mc", mag);
    ASSERT_FALSE(ERR_MagSym) << Mess();
    EXPECT_EQ(mag.Model_Name, "Using the magnetic cell");
    EXPECT_EQ(mag.Lattice_Type, "P");
    EXPECT_EQ(mag.Num_Kvec, 1);
    EXPECT_EQ(mag.Kvec[0], (Vec3<float>{0, 0, 0}));
    EXPECT_EQ(mag.Num_Mag_Ops, 1);
    ASSERT_EQ(mag.MSymopSymb.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        // The u,v,w text of each moment operator, with a zero phase.
        std::string want = g.MSymopSymb[k];
        // Letters are exchanged one by one and the m prefixes dropped afterwards, so "mx,-my,mz"
        // becomes "mu,-mv,mw" and then "u,-v,w".
        for (char& c : want) c = c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
        std::erase(want, 'm');
        EXPECT_EQ(mag.MSymopSymb[k], want + ", 0.0");
    }
    g.MSymopSymb[1] = "mx,-my,mz";
    MagSymm_k_From_Magnetic_Group(g, "MC", mag);
    EXPECT_EQ(mag.MSymopSymb[1], "u,-v,w, 0.0");
    // Without the mcif style the moment text is taken over as it stands, and no phase is appended.
    g.MCIF_Symbols = false;
    g.MSymopSymb[1] = "u,-v,w";
    MagSymm_k_From_Magnetic_Group(g, "MC", mag);
    EXPECT_EQ(mag.MSymopSymb[1], "u,-v,w");
}

TEST(MagSymmKFromGroup, ReverseConversionIsReportedUnavailable) {
    MagSymm_k_Type mag;
    mag.NumOps = 2;
    Magnetic_Space_Group_Type g;
    // A value that no reset group has, so that the zero expected below proves that the group was
    // cleared although the call failed.
    g.Multip = 5;
    Init_Err_MagSym();
    Magnetic_Group_From_MagSymm_k(mag, g);
    EXPECT_TRUE(ERR_MagSym);
    EXPECT_EQ(g.Multip, 0);
}

TEST(MagneticHelpers, FourierCoefficientPhases) {
    const std::array<std::complex<float>, 3> sk = {{{1.0f, 2.0f}, {-0.5f, 0.0f}, {0.0f, 3.0f}}};
    const std::complex<float> i(0, 1);
    struct Case {
        float phase;
        std::complex<float> factor;
    };
    // Phases are fractions of a full turn and enter as exp(2 pi i phase): 0.5 gives -1 and 0.25
    // gives i. For the first component a quarter turn takes 1+2i to -2+i.
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.5f, -1.0f}, Case{0.25f, i}}) {
        Magnetic_Operator_Type op;
        op.Rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        op.Phase = c.phase;
        const auto v = Transform_Fourier_Coefficient(op, sk);
        // The sine and cosine of such angles are not exact in single precision, hence a tolerance
        // instead of equality.
        for (int k = 0; k < 3; ++k) EXPECT_LT(std::abs(v[k] - c.factor * sk[k]), 1e-6f) << c.phase;
    }
    // A two-fold along z turns the in-plane components.
    Magnetic_Operator_Type two;
    two.Rotation = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    const auto v = Transform_Fourier_Coefficient(two, sk);
    // Phase is left at its default here, which must act as zero for these exact comparisons to
    // hold.
    EXPECT_EQ(v[0], -sk[0]);
    EXPECT_EQ(v[1], -sk[1]);
    EXPECT_EQ(v[2], sk[2]);
}

TEST(MagneticHelpers, FormCodes) {
    // A species without a charge gets a default one: Mn ends in 2, Ce and gd in 3. Lower case is
    // accepted, and the prefix depends on the element, since Ce3+ takes J while Sm3+ takes M.
    const std::pair<const char*, const char*> cases[] = {
        {"Fe3+", "MFE3"}, {"Mn", "MMN2"}, {"Ce3+", "JCE3"}, {"Ce", "JCE3"}, {"gd", "JGD3"}, {"Sm3+", "MSM3"}};
    for (const auto& [species, code] : cases)
        EXPECT_EQ(LTCX_Text::Trimmed(Write_Magnetic_Form_Code(species)), code) << species;
}

}  // namespace
