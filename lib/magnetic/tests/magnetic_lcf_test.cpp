/*
 * Tests the reader of the magnetic block in LCF files. Text from a string or a data file is split
 * into lines, passed to ReadN_Set_Magnetic_Structure_LCF, and the structure, atoms and domains it
 * fills are compared with values worked out by hand. Errors arrive in the globals ERR_MagSym and
 * ERR_MagSym_Mess, which have to be looked at before the next read. No test here calls
 * Init_Err_MagSym, so a read that follows a refused one relies on the reader to clear the flag
 * itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "formats/structure_records.hpp"
#include "magnetic/magnetic_k_structures.hpp"
#include "math/fixed_text.hpp"

using namespace LTCX_Magnetic_Symmetry;
using LTCX_Atom_Lists::Magnetic_Atom_List_Type;
using LTCX_Structure_Files::File_Lines_Type;
using LTCX_Math::Mat3;

namespace {

// The name is stored because error messages quote it, which the refusal test checks. A final
// newline adds no empty line, so line numbers in messages can be counted directly from the text.
File_Lines_Type From_Text(const std::string& text, const std::string& name = "test.cfl") {
    File_Lines_Type f;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) f.line.push_back(l);
    f.nlines = int(f.line.size());
    f.name = name;
    return f;
}

// A file that cannot be opened gives zero lines, which then shows up as a failed read in the test.
File_Lines_Type From_File(const std::string& name) {
    std::ifstream in(std::filesystem::path(KORVEL_TEST_DATA) / name);
    std::stringstream s;
    s << in.rdbuf();
    return From_Text(s.str(), name);
}

std::string Mess() { return std::string(LTCX_Text::Trimmed(ERR_MagSym_Mess)); }

// Gathers what one read fills; first and last receive the line numbers, counted from 1, where the
// block starts and ends.
struct Read_Result {
    MagSymm_k_Type mag;
    Magnetic_Atom_List_Type atoms;
    Magnetic_Domain_Type dom;
    int first = 0, last = 0;
};

// Passes a null pointer for the Shubnikov group, so the block need not contain a shubnikov line.
// Failure is not part of the return value; callers look at ERR_MagSym.
Read_Result Read(const File_Lines_Type& f, const LTCX_Crystal_Metrics::Cell_Type* cell = nullptr) {
    Read_Result r;
    ReadN_Set_Magnetic_Structure_LCF(f, r.first, r.last, r.mag, r.atoms, nullptr, &r.dom, cell);
    return r;
}

std::string Block(const std::string& body) { return "mag_structure\n" + body + "end_mag\n"; }

TEST(MagneticLcf, EveryLineFormOfOneBlock) {
    const auto f = From_File("lcf_magnetic_full.cfl");
    auto r = Read(f);
    ASSERT_FALSE(ERR_MagSym) << Mess();
    EXPECT_EQ(r.first, 6);  // the second mag_structure line
    EXPECT_EQ(r.last, 35);
    const auto& m = r.mag;
    EXPECT_EQ(m.Model_Name, "my model");
    EXPECT_EQ(m.Centred, 2);
    EXPECT_EQ(m.Lattice_Type, "C");
    EXPECT_EQ(m.Mag_Centred, 2);
    ASSERT_EQ(m.Num_Kvec, 3);
    EXPECT_EQ(m.Kvec[1], (Vec3<float>{0.0f, 0.5f, 0.25f}));
    EXPECT_EQ(m.Num_Irreps, 2);
    // A negative count marks complex basis functions: -3 means three functions, each with a real
    // and an imaginary part.
    EXPECT_EQ(m.Num_Basis[1], -3);
    EXPECT_EQ(m.Icomp[2][0], 1);
    EXPECT_EQ(m.Icomp[0][1], 1);
    EXPECT_EQ(m.NumOps, 2);
    EXPECT_EQ(m.Num_Mag_Ops, 2);
    EXPECT_EQ(m.Num_Lat, 2);
    EXPECT_EQ(m.Multip, 8);  // 2 operators, inverted, C-centred
    // Operators 3 and 4 are the inverted 1 and 2; with magcent their moment
    // parts are not negated.
    const Mat3<int> minus = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
    EXPECT_EQ(m.SymOp[2].Rotation, minus);
    // This is the mirror x,-y,z, so operator 2 itself is the two-fold -x,y,-z.
    EXPECT_EQ(m.SymOp[3].Rotation, (Mat3<int>{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
    EXPECT_FLOAT_EQ(m.SymOp[3].Translation[2], 0.5f);
    // Moment operators lie in one flat list, with all sets of one symmetry operator side by side:
    // index = operator * Num_Mag_Ops + set. With two sets, 3 * 2 + 1 = 7 is the second set of
    // operator 4, and 1 * 2 + 1 = 3 that of operator 2.
    EXPECT_EQ(m.MSymOp[3 * 2 + 1], m.MSymOp[1 * 2 + 1]);
    EXPECT_FLOAT_EQ(m.MSymOp[0 * 2 + 1].Phase, 0.5f);
    EXPECT_EQ(m.MSymOp[0 * 2 + 1].Rotation, minus);
    // Basis functions: representation 2 is complex (basr + basi).
    EXPECT_EQ(m.Basf[0], (std::complex<float>{1.0f, 0.0f}));
    MagSymm_k_Type& mm = r.mag;
    // Indices count from 0 and the last one picks the representation, so 1 is the complex one.
    EXPECT_EQ(mm.basf(1, 1, 0, 1), (std::complex<float>{0.0f, 1.0f}));
    EXPECT_EQ(mm.basf(0, 2, 0, 1), (std::complex<float>{3.0f, 1.0f}));

    ASSERT_EQ(r.atoms.N_Atoms, 2);
    const auto& fe = r.atoms.Atom[0];
    EXPECT_EQ(fe.Label, "Fe1");
    EXPECT_EQ(fe.Scatt_Symbol, "Fe3+");
    EXPECT_EQ(fe.N_Vk, 2);
    EXPECT_EQ(fe.Mag_Matrix[1], 2);
    EXPECT_EQ(fe.SkR[0], (Vec3<float>{1, 2, 3}));
    EXPECT_EQ(fe.SkI[0], (Vec3<float>{0, 0.5f, 0}));
    EXPECT_FLOAT_EQ(fe.Mag_Phase[0], 0.25f);
    EXPECT_EQ(fe.Chi_Kind, "isotr");
    const auto& mn = r.atoms.Atom[1];
    EXPECT_EQ(mn.Chi_Kind, "aniso");
    EXPECT_EQ(mn.Mag_Matrix[0], 2);
    EXPECT_FLOAT_EQ(mn.Basis_Coef[0][2], 2.5f);
    EXPECT_FLOAT_EQ(mn.Mag_Phase[0], 0.125f);
    EXPECT_GT(mn.Index[1], 0);  // MMN3 is a row of the <j0> table

    // Domains: one plain, one chiral with two labels.
    EXPECT_EQ(r.dom.Num_Domains, 2);
    EXPECT_TRUE(r.dom.Chirality);
    EXPECT_FLOAT_EQ(r.dom.Population[0][0], 0.6f);
    // The second index tells the two members of a chiral pair apart; a plain domain uses only the
    // first.
    EXPECT_FLOAT_EQ(r.dom.Population[1][1], 0.1f);
    // Label numbers run on across domains: the plain one takes 01, the chiral one 02 and 03.
    EXPECT_EQ(r.dom.Domain_Label[0][0], "magdom01");
    EXPECT_EQ(r.dom.Domain_Label[1][0], "magdom02");
    EXPECT_EQ(r.dom.Domain_Label[1][1], "magdom03");
    EXPECT_EQ(r.dom.Domain_Rot[1], minus);
}

// The keyword magdomt, unlike magdom, lets the operator carry a translation; the 1/2 along z goes
// to Domain_Trans, and the population follows the colon.
TEST(MagneticLcf, DomainWithTranslation) {
    auto r = Read(From_Text(Block("kvect 0 0 0\nmagdomt -x,-y,-z+1/2 : 0.4\n")));
    ASSERT_FALSE(ERR_MagSym) << Mess();
    EXPECT_TRUE(r.dom.With_Translation);
    EXPECT_FLOAT_EQ(r.dom.Domain_Trans[0][2], 0.5f);
    EXPECT_FLOAT_EQ(r.dom.Population[0][0], 0.4f);
}

TEST(MagneticLcf, SphericalCoefficientsOnEverySkpLine) {
    LTCX_Crystal_Metrics::Cell_Type cell;
    // A monoclinic cell with three different lengths, so that a conversion which ignored the 100
    // degree angle or the scaling by the lengths would give other numbers.
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({4, 5, 6}, {90, 100, 90}, cell));
    const auto f = From_Text(Block("spherical\nkvect 0 0 0\nmatom A Fe 0 0 0 0 1\n"
                                   "skp 1 1 2.0 30 60 0 0 0 0\nskp 2 1 1.5 90 90 1.0 0 0 0\n"));
    auto r = Read(f, &cell);
    ASSERT_FALSE(ERR_MagSym) << Mess();
    const auto& a = r.atoms.Atom[0];
    // The values as typed are kept beside the converted ones in SkR.
    EXPECT_EQ(a.Spher_SkR[1], (Vec3<float>{1.5f, 90, 90}));
    // (modulus, phi, theta) to Cartesian, then crystal components scaled by
    // the cell lengths: the Cartesian vector is recovered from Cr_Orth_cel.
    const double d = 3.14159265358979 / 180;
    // The first line, 2.0 30 60, gives x = 2 * 0.866 * 0.866 = 1.5, y = 2 * 0.866 * 0.5 = 0.866
    // and z = 2 * 0.5 = 1. The second, 1.5 90 90, points along y.
    const double want[2][3] = {{2 * std::sin(60 * d) * std::cos(30 * d), 2 * std::sin(60 * d) * std::sin(30 * d),
                                2 * std::cos(60 * d)},
                               {0, 1.5, 0}};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i) {
            double c = 0;
            // Dividing by the length turns a component along an axis into a fraction of that axis,
            // the form in which Cr_Orth_cel yields Cartesian values.
            for (int j = 0; j < 3; ++j) c += cell.Cr_Orth_cel[i][j] * a.SkR[k][j] / cell.lengths[j];
            EXPECT_NEAR(c, want[k][i], 1e-5) << k << " " << i;
        }
    // theta 0: the imaginary part of the second line lies along z.
    for (int i = 0; i < 3; ++i) {
        double c = 0;
        for (int j = 0; j < 3; ++j) c += cell.Cr_Orth_cel[i][j] * a.SkI[1][j] / cell.lengths[j];
        EXPECT_NEAR(c, i == 2 ? 1.0 : 0.0, 1e-5);
    }

    // Without a cell the error stands and nothing is converted.
    auto n = Read(f);
    ASSERT_TRUE(ERR_MagSym);
    EXPECT_NE(Mess().find(" Cell argument is needed when Spherical components are used"), std::string::npos);
    // SkR stays zero, while the spherical values read before the error are still there.
    EXPECT_EQ(n.atoms.Atom[0].SkR[0], (Vec3<float>{0, 0, 0}));
    EXPECT_EQ(n.atoms.Atom[0].Spher_SkR[0], (Vec3<float>{2.0f, 30, 60}));
}

// The group pointer is passed here, unlike in Read. The shubnikov line stands between other
// keywords to show which of them still count: those before it do, and so does the matom line after
// it.
TEST(MagneticLcf, ShubnikovLineKeepsEarlierValues) {
    Read_Result r;
    Shubnikov_Group_Type sg;
    const auto f = From_Text(Block("magmod kept\nkvect 0.5 0 0\nshubnikov P n m a'\nsymm -x,-y,-z\n"
                                   "matom A Fe 0 0 0 0 1\n"));
    ReadN_Set_Magnetic_Structure_LCF(f, r.first, r.last, r.mag, r.atoms, &sg);
    ASSERT_FALSE(ERR_MagSym) << Mess();
    EXPECT_EQ(r.mag.Model_Name, "kept");
    EXPECT_EQ(r.mag.Num_Kvec, 1);
    EXPECT_FLOAT_EQ(r.mag.Kvec[0][0], 0.5f);
    EXPECT_EQ(r.mag.NumOps, 0);  // symm after the shubnikov line is ignored
    // The group has eight operators although NumOps is zero, so its symmetry is to be taken from
    // sg and not from mag.
    EXPECT_EQ(sg.SpG.Multiplicity, 8);

    // A caller asking for the group needs the line.
    ReadN_Set_Magnetic_Structure_LCF(From_Text(Block("kvect 0 0 0\n")), r.first, r.last, r.mag, r.atoms, &sg);
    EXPECT_TRUE(ERR_MagSym);
    EXPECT_NE(Mess().find(" Shubnikov Group has not been provided "), std::string::npos);
}

// Each refusal names the file and the offending line.
TEST(MagneticLcf, RefusedBlocks) {
    std::string skp13 = "kvect 0 0 0\nmatom A Fe 0 0 0 0 1\n";
    for (int k = 1; k <= 13; ++k) skp13 += "skp " + std::to_string(k % 12 + 1) + " 1 1 0 0 0 0 0 0\n";
    std::string k13;
    for (int k = 0; k < 13; ++k) k13 += "kvect 0 0 0\n";
    std::string d25 = "kvect 0 0 0\n";
    for (int k = 0; k < 25; ++k) d25 += "magdom u,v,w,0 : 0.04\n";
    std::string m9 = "kvect 0 0 0\nsymm x,y,z\n";
    for (int k = 0; k < 9; ++k) m9 += "msym u,v,w,0\n";
    struct Case {
        std::string text;
        const char* message;
        // Counted from 1 within the whole text.
        int line;  // 0: no line named
    };
    const Case cases[] = {
        {"title only\n", " No magnetic phase found in file!", 0},
        {"end_mag\nmag_structure\n", " No magnetic phase found in file!", 0},
        {Block("mag_field 1.0 0 0 1\n"), " No information on magnetic structure is really provided! ", 0},
        {Block(skp13), " Too many Fourier Coefficients, the maximum allowed is 12! ", 16},
        {Block(k13), " More than 12 propagation vectors", 14},
        {Block("irreps 5 1 1 1 1 1\n"), " More than 4 irreducible representations", 2},
        {Block("irreps 1 13\n"), " More than 12 basis functions", 2},
        {Block("irreps 2 3 -3\nsymm x,y,z\nbasr 1 0 0 0 1 0 0 0 1\nbasr 1 0 0 0 1 0 0 0 1\nkvect 0 0 0\n"),
         " Lacking BASI keyword of irrep   2 for symmetry operator #   1", 5},
        {Block(d25), " More than 24 magnetic domains", 27},
        {Block(m9), " More than 8 magnetic operators", 1},
        {Block("kvect 0 0 0\nsymm x,y,z\nmsym u,v,w,0\nmsym u,v,w,0\nsymm -x,y,z\nmsym u,v,w,0\nsymm x,-y,z\n"),
         " Every symm line needs the same number of msym lines", 8},
        {Block("kvect 0 0 0\nmatom A Fe 0 0 0 0 1\nskp 13 1 1 0 0 0 0 0 0\n"), "ik and im must lie in 1..12", 4},
        {Block("kvect 0 0 0\nchi 1 1 1 0 0 0\n"), " A chi line needs a matom line before it", 3},
        {Block("kvect 0 0 0\nmagdom u,v,w,0 0.5\n"), " Magnetic domain without \":\"", 3},
        {Block("kvect 0 0 0\nmatom A Fe 0 0 x 0 1\n"), " Error reading magnetic atom #   1", 3},
        // Beyond single precision, where the values are kept: no number.
        {Block("kvect 0 0 0\nmatom A Fe 0 0 1e39 0 1\n"), " Error reading magnetic atom #   1", 3},
        {Block("kvect 0 1e300 0\n"), " Error reading propagation vectors", 2},
        {Block("kvect 0 0 0\nsymm x,q,z\n"), " Error reading symmetry: ", 0},
    };
    // Each text is read into new objects, and only the global message is examined.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Read(From_Text(c.text, "bad.cfl"));
        ASSERT_TRUE(ERR_MagSym);
        EXPECT_NE(Mess().find(c.message), std::string::npos) << Mess();
        EXPECT_NE(Mess().find("bad.cfl"), std::string::npos) << Mess();
        if (c.line > 0) {
            EXPECT_NE(Mess().find("line " + std::to_string(c.line) + ")"), std::string::npos) << Mess();
        }
    }
}

}  // namespace

namespace {

// The block has neither kvect nor symm lines. The applied field together with the Spgr line above
// it makes it complete; the refusal test has a similar block without Spgr that fails.
TEST(MagneticLcf, FieldInducedStructureTakesTheFileSpaceGroup) {
    const auto f = From_Text("Spgr  P 4/m m m\n" + Block("mag_field 1.0 0 0 1\nmatom A Fe 0 0 0 0 1\n"));
    auto r = Read(f);
    ASSERT_FALSE(ERR_MagSym) << Mess();
    EXPECT_TRUE(r.atoms.Field_Applied);
    EXPECT_EQ(r.mag.NumOps, 8);
    EXPECT_EQ(r.mag.Num_Mag_Ops, 1);
    // The propagation vector count is 1 although the block names none.
    EXPECT_EQ(r.mag.Num_Kvec, 1);
    EXPECT_EQ(r.mag.Centred, 2);
    // Eight operators, doubled by the inversion centre, on a primitive lattice: 8 * 2 * 1 = 16.
    EXPECT_EQ(r.mag.Multip, 16);
    // Every moment operator is the rotation of its operator.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(r.mag.MSymOp[k].Rotation, r.mag.SymOp[k].Rotation) << k;
}

}  // namespace
