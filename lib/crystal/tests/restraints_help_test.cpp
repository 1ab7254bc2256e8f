#include "crystal/distances.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_fixtures.hpp"
#include "math/tests/process_scratch.hpp"

using namespace LTCX_Distances_Angles;
using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using Test_Fixtures::Atoms;
using Test_Fixtures::Group;

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path Scratch(const std::string& tag) {
    fs::path d = LTCX_Testing::Process_Scratch() / ("ltcx_restraints_" + tag);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Compares with a golden file of tests/data; KORVEL_WRITE_GOLDEN=1 rewrites it.
void Expect_Golden(const std::string& text, const std::string& name) {
    const fs::path golden = fs::path(KORVEL_TEST_DATA) / name;
    if (std::getenv("KORVEL_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, Read(golden)) << name;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t k = text.find(what); k != std::string::npos; k = text.find(what, k + 1)) ++n;
    return n;
}

struct Outputs {
    std::string restraints, cif;
};

Outputs Restraints_Of(const Cell_Type& cell, const Space_Group_Type& g, const Atom_List_Type& atoms, float dmax,
                  float amax, float angle_min, const std::string& tag, bool background = true) {
    const fs::path dir = Scratch(tag);
    std::ostringstream cif;
    Restraint_Options o;
    o.Background = background;
    o.Write_Restraints = true;
    o.Restraints_File = (dir / "r.tkvc").string();
    o.Cif = &cif;
    o.Restraint_Angle_Min = angle_min;
    Calc_Distances_Angles_Sigma(dmax, amax, cell, g, atoms, nullptr, o);
    EXPECT_FALSE(ERR_Geometry) << ERR_Geometry_Mess;
    Outputs r{Read(dir / "r.tkvc"), cif.str()};
    fs::remove_all(dir);
    return r;
}

}  // namespace

// Na-Cl around Na and Cl-Na around Cl, six times each with one printed
// distance, is one restraint; the CIF text lists every bond and the 90 and
// 180 degree angles at each centre.
TEST(RestraintsHelp, RockSaltBondListedOnceAndCifLoops) {
    Cell_Type cell;
    const LTCX_Math::Vec3<float> ls{0.001f, 0.001f, 0.001f}, as{};
    ASSERT_TRUE(Set_Crystal_Cell({5.64f, 5.64f, 5.64f}, {90, 90, 90}, cell, std::nullopt, &ls, &as));
    auto atoms = Atoms({{"Na", {0, 0, 0}}, {"Cl", {0.5f, 0.5f, 0.5f}}});
    const Outputs r = Restraints_Of(cell, Group("F m -3 m"), atoms, 3.0f, 3.0f, 50.0f, "nacl");
    EXPECT_EQ(Count(r.restraints, "\nDFIX "), 1);
    EXPECT_NE(r.restraints.find("DFIX   2.82000  0.00050  Na  Cl"), std::string::npos);  // a/2, sigma(a)/2
    EXPECT_EQ(Count(r.cif, "\nNa    Cl "), 6);
    EXPECT_EQ(Count(r.cif, "\nCl    Na "), 6);
    // Each centre: C(6,2) = 15 pairs, 12 at 90 and 3 at 180 degrees.
    EXPECT_EQ(Count(r.cif, " 90.0"), 24);
    EXPECT_EQ(Count(r.cif, " 180.0"), 6);
    Expect_Golden(r.restraints, "restraints_nacl.tkvc");
    Expect_Golden(r.cif, "restraints_nacl_cif.txt");
}

// In a hexagonal group the identity is found by its operator, so angles
// whose first or second partner is the untranslated atom itself give the
// kinds with the centre first (c and d).
TEST(RestraintsHelp, HexagonalGroupGivesCentreFirstKinds) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({3.0f, 3.0f, 5.0f}, {90, 90, 120}, cell));
    const float t = 1.0f / 3.0f, u = 2.0f / 3.0f;
    auto atoms = Atoms({{"O1", {t, u, 0.3f}}, {"Si", {t, u, 0.0f}}, {"O2", {t, u, -0.3f}}});
    const Outputs r = Restraints_Of(cell, Group("P 6"), atoms, 2.0f, 2.0f, 45.0f, "hex");
    // Around Si: O1 and O2 at 1.5 A through the identity, the other Si at
    // a/sqrt(3); O1-Si-O2 is 180 degrees with both kinds c and d.
    EXPECT_NE(r.restraints.find("AFIX   180.000    0.000 O1  Si O2"), std::string::npos) << r.restraints;
    EXPECT_NE(r.restraints.find("AFIX   180.000    0.000 O2  Si O1"), std::string::npos);
    EXPECT_NE(r.restraints.find("\nO1     Si     "), std::string::npos);  // a kind-c KVC line
    Expect_Golden(r.restraints, "restraints_hex.tkvc");
    Expect_Golden(r.cif, "restraints_hex_cif.txt");
}

// A failing search leaves the earlier file as it was and writes no loops.
TEST(RestraintsHelp, FailedSearchKeepsTheEarlierFile) {
    const fs::path dir = Scratch("fail");
    const fs::path file = dir / "old.tkvc";
    std::ofstream(file) << "earlier\n";
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({0.3f, 0.3f, 0.3f}, {90, 90, 90}, cell));
    auto atoms = Atoms({{"A", {0, 0, 0}}, {"B", {0.5f, 0.5f, 0.5f}}});
    std::ostringstream cif;
    Restraint_Options o;
    o.Write_Restraints = true;
    o.Restraints_File = file.string();
    o.Cif = &cif;
    // Two slots per atom, but A has 8 + 6 neighbours within 0.39 A.
    Calc_Distances_Angles_Sigma(0.39f, 0.0f, cell, Group("P 1"), atoms, nullptr, o);
    ASSERT_TRUE(ERR_Geometry);
    EXPECT_EQ(Read(file), "earlier\n");
    EXPECT_EQ(cif.str().find("loop_\n   _geom_bond"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
    fs::remove_all(dir);
}

// A neighbour five or more cells away has no digit code: its CIF symmetry
// code is the unknown "?", which every CIF reader accepts.
TEST(RestraintsHelp, FarTranslationGivesUnknownCifCode) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({4.0f, 4.0f, 4.0f}, {90, 90, 90}, cell));
    auto atoms = Atoms({{"A", {0, 0, 0}}, {"B", {7.5f, 0, 0}}});
    std::ostringstream cif;
    Restraint_Options o;
    o.Cif = &cif;
    Calc_Distances_Angles_Sigma(2.5f, 0.0f, cell, Group("P 1"), atoms, nullptr, o);
    ASSERT_FALSE(ERR_Geometry);
    // Around A: B at x = -0.5 (T = -8); around B: A at x = 8 (T = +8).
    EXPECT_EQ(Count(cif.str(), "\nA     B     2.00000           ? ?\n"), 2) << cif.str();
    EXPECT_EQ(Count(cif.str(), "\nB     A     2.00000           ? ?\n"), 2);
    EXPECT_EQ(cif.str().find('*'), std::string::npos);
}

// Without a listing, restraints or CIF text, nothing is written, and an
// empty atom list still gives the header and the three empty listings.
TEST(RestraintsHelp, EmptyAtomListGivesHeaderAndEmptyListings) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({4.0f, 4.0f, 4.0f}, {90, 90, 90}, cell));
    Atom_List_Type none;
    const Outputs r = Restraints_Of(cell, Group("P 1"), none, 2.5f, 2.5f, 45.0f, "empty");
    EXPECT_EQ(r.restraints.rfind(" FILE with lines", 0), 0u);
    EXPECT_NE(r.restraints.find("=> Total number of independent distances:     0"), std::string::npos);
    EXPECT_NE(r.restraints.find("=> Total number of possible angle restraints:     0\n"), std::string::npos);
    EXPECT_EQ(r.cif.find("_geom_bond"), std::string::npos);
}

// 300 atoms at random in a 20 x 21 x 22 A cell.
Atom_List_Type Random_Atoms() {
    Atom_List_Type atoms;
    unsigned seed = 22;
    auto next = [&] { return float((seed = seed * 1103515245u + 12345u) >> 8 & 0xffff) / 65536.0f; };
    for (int k = 0; k < 300; ++k) {
        LTCX_Atom_Lists::Atom_Type a;
        a.Label = "A" + std::to_string(k + 1);
        a.X = {next(), next(), next()};
        atoms.Atom.push_back(a);
    }
    atoms.N_Atoms = 300;
    return atoms;
}

// No list stops at a fixed size: every bond of a large structure is a CIF
// row, and thousands of angle restraints are all listed.
TEST(RestraintsHelp, LargeStructureKeepsEveryLine) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({20.0f, 21.0f, 22.0f}, {90, 95, 90}, cell));
    const Atom_List_Type atoms = Random_Atoms();
    const Outputs r = Restraints_Of(cell, Group("P 1"), atoms, 3.9f, 3.9f, 45.0f, "large");
    int bonds = 0;
    for (int i = 1; i <= 300; ++i) bonds += Coord_Tables.Count(i);
    ASSERT_GT(bonds, 1500);
    const std::size_t loop = r.cif.find("   _geom_bond_publ_flag\n");
    const std::size_t angles = r.cif.find("\nloop_\n   _geom_angle");
    ASSERT_NE(loop, std::string::npos);
    EXPECT_EQ(Count(r.cif.substr(loop, angles - loop), "\n") - 1, bonds);
    const std::size_t total = r.restraints.find("=> Total number of possible angle restraints: ");
    ASSERT_NE(total, std::string::npos);
    const int afix = std::stoi(r.restraints.substr(total + 46, 5));
    EXPECT_GT(afix, 3500);
    EXPECT_EQ(Count(r.restraints, "\nAFIX "), afix);
    EXPECT_GT(Count(r.cif.substr(angles), "\n"), 6000);
}

// The texts made on the writer's own thread, batch after batch, are those
// made one by one as the search goes, in a group with many operators too.
TEST(RestraintsHelp, BackgroundThreadWritesTheSameFiles) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({20.0f, 21.0f, 22.0f}, {90, 95, 90}, cell));
    const Atom_List_Type atoms = Random_Atoms();
    for (const char* group : {"P 1", "P 21/c"}) {
        const Outputs inline_texts = Restraints_Of(cell, Group(group), atoms, 3.5f, 3.5f, 45.0f, "inline", false);
        const Outputs background = Restraints_Of(cell, Group(group), atoms, 3.5f, 3.5f, 45.0f, "background");
        EXPECT_GT(Count(inline_texts.restraints, "\nAFIX "), 2000) << group;
        EXPECT_TRUE(inline_texts.restraints == background.restraints) << group;
        EXPECT_TRUE(inline_texts.cif == background.cif) << group;
    }
}

// A file that cannot be made is reported, whichever thread writes it.
TEST(RestraintsHelp, UnwritableFileIsReported) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({4.0f, 4.0f, 4.0f}, {90, 90, 90}, cell));
    auto atoms = Atoms({{"A", {0, 0, 0}}, {"B", {0.5f, 0, 0}}});
    const fs::path missing = Scratch("unwritable") / "no" / "such" / "dir" / "r.tkvc";
    for (const bool background : {false, true}) {
        Restraint_Options o;
        o.Background = background;
        o.Write_Restraints = true;
        o.Restraints_File = missing.string();
        Calc_Distances_Angles_Sigma(2.5f, 2.5f, cell, Group("P 1"), atoms, nullptr, o);
        ASSERT_TRUE(ERR_Geometry) << background;
        EXPECT_NE(ERR_Geometry_Mess.find("Restraints file not written"), std::string::npos) << ERR_Geometry_Mess;
        EXPECT_NE(ERR_Geometry_Mess.find(missing.string()), std::string::npos) << ERR_Geometry_Mess;
        EXPECT_FALSE(fs::exists(missing));
    }
    fs::remove_all(missing.parent_path().parent_path().parent_path().parent_path());
}
