/*
 * Compares the magnetic space group report and single operator lines with expected text. C2p_mp
 * and Add_Op fill a Magnetic_Space_Group_Type by hand, and the writers turn it into a stream that
 * is matched whole, by fragments or line by line. The shared Hex_Axes selects the family in which
 * rotations are named, so it has to suit the operators before anything is written.
 */
#include "symmetry/magnetic_report.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "golden_files.hpp"
#include "math/fixed_text.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/tabulated_rotations.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type;

namespace {

using Test_Files::Lines;
using Test_Files::Read_File;

// SymOp, SymopSymb and MSymOp run in parallel: one index means the same operator in all three, so
// they must grow together. The symbol is made from the parsed operator and not copied from xyz.
void Add_Op(Magnetic_Space_Group_Type& g, const char* xyz, const char* uvw, float phase) {
    Symmetry_Operator_Type op;
    Read_Xsym(xyz, 1, op.Rotation, op.Translation);
    Magnetic_Operator_Type mop;
    // The text carries only the sign of the phase, as its last field; the numeric value is stored
    // afterwards.
    Read_Msymm(std::string(uvw) + "," + (phase < 0 ? "-1" : "1"), mop.Rotation, mop.Phase);
    mop.Phase = phase;
    g.SymOp.push_back(op);
    g.SymopSymb.push_back(Get_SymSymb(op));
    g.MSymOp.push_back(mop);
}

// C2'/m' (unique axis b) filled by hand: reduced set, then the C-centred copies.
Magnetic_Space_Group_Type C2p_mp() {
    Magnetic_Space_Group_Type g;
    g.Shubnikov_Number = 71;
    g.BNS_Number = "12.62";
    g.OG_Number = "12.5.69";
    g.BNS_Symbol = g.OG_Symbol = "C2'/m'";
    g.Mag_Point_Group = "2'/m'";
    g.MagType = 3;
    g.Parent_Number = 12;
    g.Parent_Symbol = "C 1 2/m 1";
    g.Trans_To_Parent = g.Trans_From_Parent = g.Trans_To_Standard = g.Trans_From_Standard = "a,b,c;0,0,0";
    g.Crystal_System = "Monoclinic";
    g.Lattice_Type = "C";
    g.Lattice_Symbol = "mC";
    g.Num_Lat = 2;
    g.Latt_trans = {{0, 0, 0}, {0.5f, 0.5f, 0}};
    g.Centrosymmetry = "Centric (-1 at origin)";
    g.Centred = 0;  // the inversion away from the origin, as Space_Group_Type codes it
    // NumOps counts the reduced set and Multip the full one: 4 operators times 2 lattice points
    // give 8. The inversion is itself one of the four.
    g.NumOps = 4;
    g.Multip = 8;
    g.Num_Gen = 2;
    // The empty shift comes first so that the leading NumOps entries are the reduced set. The
    // second pass adds (1/2,1/2,0), turning -x,y,-z into -x+1/2,y+1/2,-z. Phase -1 marks the
    // primed twofold axis and mirror.
    for (const char* c : {"", "+1/2"}) {
        const std::string h(c);
        Add_Op(g, ("x" + h + ",y" + h + ",z").c_str(), "u,v,w", 1);
        Add_Op(g, ("-x" + h + ",y" + h + ",-z").c_str(), "u,-v,w", -1);
        Add_Op(g, ("-x" + h + ",-y" + h + ",-z").c_str(), "u,v,w", 1);
        Add_Op(g, ("x" + h + ",-y" + h + ",z").c_str(), "u,-v,w", -1);
    }
    return g;
}

}  // namespace

TEST(MagneticReport, MatchesTheGoldenReports) {
    Hex_Axes = false;
    const Magnetic_Space_Group_Type g = C2p_mp();
    std::ostringstream full, reduced;
    Write_Magnetic_Space_Group(g, full, true);
    Write_Magnetic_Space_Group(g, reduced);
    EXPECT_EQ(full.str(), Read_File("magnetic_c2pmp_full.txt"));
    EXPECT_EQ(reduced.str(), Read_File("magnetic_c2pmp_reduced.txt"));
}

TEST(MagneticReport, CentringAntiTranslationsAndParamagneticNote) {
    Magnetic_Space_Group_Type g = C2p_mp();
    g.MagType = 2;
    // Num_Lat counts the zero vector, which the report leaves out, so 4 is printed as 3. Num_aLat
    // has no such entry and its 2 is printed as 2.
    g.Num_Lat = 4;
    g.Latt_trans = {{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}};
    g.Num_aLat = 2;
    g.aLatt_trans = {{0, 0, 0.5f}, {0.5f, 0.5f, 0.5f}};
    g.NumOps = g.Multip = 8;
    std::ostringstream out;
    Write_Magnetic_Space_Group(g, out);
    const std::string text = out.str();
    const std::string blank50(50, ' ');
    // Vectors stand in two cells of 50 characters per line, and unused cells are blank. Three
    // vectors take two lines with one blank cell; two vectors also take two lines, the second
    // being 100 blanks.
    const std::string expected =
        " =>        Generators (exc. -1&L):   2\n"
        "\n"
        " =>  This is a Paramagnetic Space Group: the number of cosets should be doubled with TimeReversal = "
        "+1\n"
        " => Centring vectors:  3\n" +
        LTCX_Text::Fixed_Text(" => Latt( 1): (0,1/2,1/2)", 50) +
        LTCX_Text::Fixed_Text(" => Latt( 2): (1/2,0,1/2)", 50) + "\n" +
        LTCX_Text::Fixed_Text(" => Latt( 3): (1/2,1/2,0)", 50) + blank50 + "\n" +
        "\n"
        " => Anti-Centring vectors:  2\n" +
        LTCX_Text::Fixed_Text(" => aLatt( 1): (0,0,1/2)", 50) +
        LTCX_Text::Fixed_Text(" => aLatt( 2): (1/2,1/2,1/2)", 50) + "\n" + std::string(100, ' ') + "\n" +
        "\n"
        " => List of all Symmetry Operators and Symmetry Symbols\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find(" =>    Number of centring vectors:   3\n"), std::string::npos);

    // Primitive lattices count no vectors; Num_Lat 0 as well.
    for (int n : {0, 1}) {
        g.Num_Lat = n;
        std::ostringstream p;
        Write_Magnetic_Space_Group(g, p);
        EXPECT_NE(p.str().find(" =>    Number of centring vectors:   0\n"), std::string::npos);
        EXPECT_EQ(p.str().find(" => Centring vectors:"), std::string::npos);
    }
}

TEST(MagneticReport, LongOperatorTextIsNotOverwritten) {
    Magnetic_Space_Group_Type g;
    g.NumOps = g.Multip = 2;
    Add_Op(g, "-x+y+5/12,-x+7/12,-z+11/12", "-u+v,-u,-w", -1);
    Add_Op(g, "-x+y+11/12,-x+7/12,-z+11/12", "-u+v,-u,-w", -1);
    std::ostringstream out;
    // These rotations are named in the hexagonal family. The flag is put back right after writing
    // because the other tests share it.
    Hex_Axes = true;
    Write_Magnetic_Space_Group(g, out);
    Hex_Axes = false;
    const auto lines = Lines(out.str());
    // Stops the test here on fewer than two lines, where size() - 2 would wrap round to a huge
    // index.
    ASSERT_GE(lines.size(), 2u);
    // 44 characters end at column 59: the symbol starts at column 60.
    EXPECT_EQ(
        lines[lines.size() - 2],
        " => SYMM(  1): -x+y+5/12,-x+7/12,-z+11/12 -mx+my,-mx,-mz -1Symbol: -6+' 1/3,1/4,z; 1/3,1/4,11/24");
    // 45 reach column 60: the symbol follows after one blank.
    EXPECT_EQ(lines.back(),
              " => SYMM(  2): -x+y+11/12,-x+7/12,-z+11/12 -mx+my,-mx,-mz -1 Symbol: -6+' 1/2,1/12,z; "
              "1/2,1/12,11/24");
}

TEST(MagneticReport, ListsOnlyTheOperatorsHeld) {
    Magnetic_Space_Group_Type g = C2p_mp();
    g.Multip = 12;  // more than the arrays hold
    std::ostringstream out;
    Write_Magnetic_Space_Group(g, out, true);
    const auto lines = Lines(out.str());
    EXPECT_EQ(lines.back().substr(0, 14), " => SYMM(  8):");
}

TEST(WriteSym, OperatorLinesInBothFamilies) {
    Hex_Axes = false;
    std::ostringstream cub;
    Write_Sym(cub, 1, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, 1.0f, true);
    std::string seitz(40, ' ');
    // The expected Seitz symbol is taken from Get_Seitz and not spelt out, so this case checks
    // where it stands in the line and not its content.
    Get_Seitz(1, {0, 0, 0}, seitz);
    EXPECT_EQ(cub.str(), "   1 ::   1 ::  h1 :: x,y,z :: " + std::string(LTCX_Text::Trimmed(seitz)) +
                             "\n      ( 1): ( Mx, My, Mz) MPhas:       1.0000\n");

    Hex_Axes = true;
    std::ostringstream hex;
    Write_Sym(hex, 12, {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 1.0f / 3}, -1.0f, true);
    const auto lines = Lines(hex.str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 8), "  12 :: ");
    EXPECT_NE(lines[0].find(" :: -y,x-y,z+1/3 :: {"), std::string::npos) << lines[0];
    // The hexagonal moment text is printed whole (19 characters).
    EXPECT_EQ(lines[1].size(), 7u + 2 + 3 + 19 + 8 + 12);
    // The tail of 20 characters is a label of 8, its last blank included, and a number field of
    // 12: -1.0000 takes 7 of these and is padded on the left with 5 blanks.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 20), " MPhas:      -1.0000");

    // A rotation outside the family: reported, the line still written.
    Hex_Axes = false;
    std::ostringstream none;
    // With Hex_Axes false this matrix is not found, so the number, the label and the Seitz symbol
    // each become a question mark, while the x,y,z text is still printed. The last argument is
    // false, which leaves out the moment line.
    Write_Sym(none, 3, {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 0}, 1.0f, false);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(none.str(), "   3 :: ? :: ? :: -y,x-y,z :: ?\n");
}
