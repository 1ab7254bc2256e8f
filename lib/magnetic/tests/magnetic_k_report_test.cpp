/*
 * Checks the text report of magnetic structures in two ways. The first test reads three input
 * blocks with the LCF reader, writes each structure with Write_Magnetic_Structure and compares the
 * result with a stored golden file. The second builds a structure from a space group symbol and
 * hand-set atoms, then searches the report for the atom images and compares their number with an
 * independently computed orbit. Reading or conversion has to succeed before anything is written,
 * so the error flag is asserted in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "formats/structure_records.hpp"
#include "magnetic/magnetic_k_structures.hpp"
#include "magnetic/magnetic_operators.hpp"
#include "magnetic/magnetic_symmetry.hpp"
#include "math/fixed_text.hpp"

using namespace LTCX_Magnetic_Symmetry;
using LTCX_Atom_Lists::Magnetic_Atom_List_Type;

namespace {

// Splits the text into the record form the reader takes. The count in nlines is kept apart from
// the vector and has to agree with its size.
LTCX_Structure_Files::File_Lines_Type Lines(const std::string& text) {
    LTCX_Structure_Files::File_Lines_Type f;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) f.line.push_back(l);
    f.nlines = int(f.line.size());
    f.name = "report.cfl";
    return f;
}

// A file that cannot be opened yields an empty string, so a missing golden file shows up as a
// failed comparison and not as an exception.
std::string Read_File(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// With KORVEL_REGOLD set, even to an empty value, the golden file is overwritten first. The
// temporary stream closes at the end of that statement, so the comparison then reads the new
// content and passes; the changed files have to be judged by their diff.
void Expect_Golden(const std::string& got, const std::string& name) {
    const auto path = std::filesystem::path(KORVEL_TEST_DATA) / name;
    if (std::getenv("KORVEL_REGOLD")) std::ofstream(path) << got;
    EXPECT_EQ(got, Read_File(path)) << name;
}

// What the reader fills, made outside the test body: clang 14 crashes on a
// Magnetic_Domain_Type declared in it.
struct Read_Structure {
    MagSymm_k_Type mag;
    Magnetic_Atom_List_Type atoms;
    Magnetic_Domain_Type dom;
};

struct Case {
    const char* golden;
    std::string file;
    // When false, the writer receives a null cell pointer, so both ways of calling it are covered.
    bool with_cell;
};

// The three descriptions of the asymmetric unit, each with its domains.
TEST(MagneticStructureReport, GoldenFilesOfTheThreeCases) {
    // The inputs differ in how moments are given: basis functions from a data file, Fourier
    // coefficients on skp lines for two propagation vectors, and susceptibilities on chi lines
    // under an applied field. The last one has no symm lines and takes its symmetry from the Spgr
    // line.
    const Case cases[] = {
        {"mag_report_basis.txt", Read_File(std::filesystem::path(KORVEL_TEST_DATA) / "lcf_magnetic_full.cfl"), false},
        {"mag_report_fourier.txt",
         "mag_structure\nlattice I\nkvect 0.5 0 0\nkvect 0 0 0\nsymm x,y,z\nmsym u,v,w,0.0\nsymm -x,-y,z\n"
         "msym -u,-v,w,0.25\nsymm x,-y,-z\nmsym u,-v,-w,0.0\nsymm -x,y,-z\nmsym -u,v,-w,0.5\n"
         "magdom u,v,w,0.0 : 0.7\nmagdom -u,-v,-w,0.0 : 0.3\n"
         "matom Co1 MCO2 0.1 0.2 0.3 0.5 1.0\nskp 1 1 1.0 0.0 0.0 0.0 2.0 0.0 0.125\nskp 2 1 0.0 0.0 3.0 0 0 0 0\n"
         "matom Co2 MCO2 0.0 0.0 0.0 0.5 0.5\nskp 1 1 0.5 0.5 0.0 0 0 0 0\nend_mag\n",
         false},
        {"mag_report_induced.txt",
         "Spgr P 4/m m m\nmag_structure\nmag_field 2.0 1 0 1\nmagdom u,v,w,0.0 : 1.0\n"
         "matom Gd1 JGD3 0.0 0.0 0.5 0.4 1.0\nchi 1 1 2 0 0 0\nmatom Gd2 JGD3 0.3 0.1 0.0 0.4 1.0\n"
         "chi 1 2 3 0.1 0 0\nend_mag\n",
         true},
    };
    // Equal a and b with right angles suit the tetragonal group of the induced case, the one that
    // uses this cell.
    LTCX_Crystal_Metrics::Cell_Type cell;
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({4, 4, 6}, {90, 90, 90}, cell));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        // A new object for each case keeps values of one structure out of the next report.
        auto r = std::make_unique<Read_Structure>();
        int first = 0, last = 0;
        ReadN_Set_Magnetic_Structure_LCF(Lines(c.file), first, last, r->mag, r->atoms, nullptr, &r->dom, nullptr);
        ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
        std::ostringstream out;
        Write_Magnetic_Structure(out, r->mag, r->atoms, &r->dom, c.with_cell ? &cell : nullptr);
        Expect_Golden(out.str(), c.golden);
    }
}

// The primitive-cell list of a structure converted from a database group:
// each atom's images are its orbit modulo the lattice, and the identity with
// zero phases keeps the coefficients of the atom.
TEST(MagneticStructureReport, PrimitiveCellImagesAreTheOrbit) {
    Magnetic_Space_Group_Type g;
    Init_Err_MagSym();
    Set_Magnetic_Space_Group("Pn'ma'", "", g, std::nullopt, false, true);
    ASSERT_FALSE(ERR_MagSym) << ERR_MagSym_Mess;
    // Mode MC demands this flag, and the symbol lookup is not relied on to set it.
    g.Magnetic_Cell = true;
    MagSymm_k_Type mag;
    MagSymm_k_From_Magnetic_Group(g, "MC", mag);
    ASSERT_FALSE(ERR_MagSym);
    Magnetic_Atom_List_Type atoms;
    LTCX_Atom_Lists::Allocate_Magnetic_Atom_List(2, atoms);
    const Vec3<float> xs[2] = {{0.1f, 0.25f, 0.3f}, {0.0f, 0.0f, 0.0f}};  // 4c and 4a: 4 images each
    for (int a = 0; a < 2; ++a) {
        atoms.Atom[a].Label = "M" + std::to_string(a + 1);
        atoms.Atom[a].X = xs[a];
        atoms.Atom[a].N_Vk = 1;
        // Matrix numbers count from 1 although the array starts at 0, so 1 means the first set of
        // moment operators.
        atoms.Atom[a].Mag_Matrix[0] = 1;
        atoms.Atom[a].SkR[0] = {1.5f, -0.5f, 2.0f};
        atoms.Atom[a].SkI[0] = {0.25f, 0.0f, -1.0f};
    }
    std::ostringstream out;
    Write_Magnetic_Structure(out, mag, atoms);
    const std::string text = out.str();
    for (int a = 0; a < 2; ++a) {
        int count = 0;
        // An orbit cannot have more points than the group has operators, so Multip entries are
        // enough; count tells how many are in use.
        std::vector<Vec3<float>> orbit(g.Multip);
        std::vector<int> ops(g.Multip);
        ASSERT_TRUE(Get_Magnetic_Position_Orbit(xs[a], g, count, orbit, ops));
        // Captures the operator number in the parentheses, so " =>  Atom M1        ( 1) :" gives
        // 1. Only blanks may stand between label and parenthesis, which keeps a longer label from
        // matching.
        const std::regex img(" =>  Atom M" + std::to_string(a + 1) + " *\\( *([0-9]+)\\) :");
        std::vector<int> listed;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), img); it != std::sregex_iterator(); ++it)
            listed.push_back(std::stoi((*it)[1]));
        // Both atoms lie on special positions, where several operators give the same point;
        // listing one image per operator would exceed the orbit count.
        EXPECT_EQ(int(listed.size()), count) << "atom " << a + 1;
        EXPECT_EQ(listed.front(), 1);
    }
    // The factor 1/2 is printed in front of the braces and not multiplied in, so the real part 1.5
    // of the atom appears as 1.50000.
    EXPECT_NE(text.find(" =>  Atom M1        ( 1) : 0.10000 0.25000 0.30000\n"
                        "     Sk( 1) = 1/2 {(   1.50000  -0.50000   2.00000) + i (   0.25000   0.00000  -1.00000)}"),
              std::string::npos)
        << text;
}

}  // namespace
