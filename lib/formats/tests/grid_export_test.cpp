#include "formats/grid_export.hpp"

#include <gtest/gtest.h>

#include "scratch_files.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Grid_Export;
using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;
namespace fs = std::filesystem;

namespace {

using Scratch_Files::Read;

struct Scratch : Scratch_Files::Scratch {
    Scratch() : Scratch_Files::Scratch("grid") {}
};

std::int32_t I32(const std::string& b, std::size_t at) {
    std::uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= std::uint32_t(static_cast<unsigned char>(b[at + std::size_t(k)])) << (8 * k);
    return std::int32_t(u);
}
float R32(const std::string& b, std::size_t at) { return std::bit_cast<float>(std::uint32_t(I32(b, at))); }

}  // namespace

// 2 x 2 x 2 points: the density block starts at 12 x 8 + 4 = 100 bytes after
// "_", whose points block holds 96 bytes, the values 32.
TEST(GridExport, VtsOfATwoByTwoByTwoGrid) {
    Scratch tmp;
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({4, 5, 6}, {90, 90, 90}, cell));
    const std::vector<float> v{1, 2, 3, 4, 5, 6, 7, 8};
    Write_VTS_File({v, 2, 2, 2}, cell, {0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 1.0f}, tmp / "g  ");
    ASSERT_FALSE(ERR_Grid_Export);
    const std::string b = Read(tmp / "g.vts");
    EXPECT_NE(b.find("<StructuredGrid WholeExtent=\"0 1 0 1 0 1\">\n<Piece Extent=\"0 1 0 1 0 1\">\n"),
              std::string::npos);
    EXPECT_NE(b.find("offset=\"100\" type=\"Float32\" Name=\"density\""), std::string::npos);
    const std::size_t u = b.find("<AppendedData encoding=\"raw\">\n_") + 30;
    EXPECT_EQ(I32(b, u + 1), 96);
    // First point: the lower limits (0, 0, 0.5) -> (0, 0, 3) A; last: one step short, (0.5, 0.5, 0.75).
    EXPECT_EQ(R32(b, u + 5 + 8), 3.0f);
    EXPECT_EQ(R32(b, u + 5 + 84), 2.0f);
    EXPECT_EQ(R32(b, u + 5 + 88), 2.5f);
    EXPECT_EQ(R32(b, u + 5 + 92), 4.5f);
    EXPECT_EQ(I32(b, u + 101), 32);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(R32(b, u + 105 + 4 * std::size_t(k)), float(k + 1));
    EXPECT_EQ(b.substr(u + 137), "\n</AppendedData>\n</VTKFile>\n");

    Write_VTS_File({{}, 0, 3, 3}, cell, {}, tmp / "e");
    const std::string e = Read(tmp / "e.vts");
    EXPECT_NE(e.find("WholeExtent=\"0 -1 0 2 0 2\""), std::string::npos);
    EXPECT_NE(e.find("offset=\"4\""), std::string::npos);
}

TEST(GridExport, GridFileHeaderAtItsOffsets) {
    Scratch tmp;
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({4, 5, 6}, {80, 90, 100}, cell));
    const std::vector<double> v{0.5, -1.25, 3, 4, 5, 6};
    Write_Grid_File_dp({v, 3, 2, 1}, cell, "Bond Valence Map", tmp / "m", "p");
    ASSERT_FALSE(ERR_Grid_Export);
    const std::string b = Read(tmp / "m.pgrid");
    ASSERT_EQ(b.size(), 152u + 6 * 8);
    EXPECT_EQ(I32(b, 0), 3);
    EXPECT_EQ(b.substr(16, 80), LTCX_Text::Fixed_Text("Bond Valence Map", 79) + "\n");
    for (auto [at, value] : {std::pair{96, 1}, {100, 0}, {104, 1}, {108, 3}, {112, 3}, {116, 2}, {120, 1}, {124, 6}})
        EXPECT_EQ(I32(b, std::size_t(at)), value) << at;
    EXPECT_EQ(R32(b, 136), 6.0f);
    EXPECT_EQ(R32(b, 140), 80.0f);
    double second;
    std::memcpy(&second, b.data() + 160, 8);
    EXPECT_EQ(second, -1.25);
    const std::vector<float> f{1, 2};
    for (const char* code : {"G", " ", "PP"}) {
        Write_Grid_File({f, 2, 1, 1}, cell, "t", tmp / "s", code);
        EXPECT_EQ(I32(Read(tmp / "s.ggrid"), 96), 0) << code;
    }
    EXPECT_EQ(Read(tmp / "s.ggrid").size(), 152u + 8);
}

// A point just below 1 and its image just above 0 are one site; the SCALE
// rows take the Cartesian coordinates back to fractions in a triclinic cell.
TEST(GridExport, PdbOrbitsModuloTheLatticeAndScaleRows) {
    Scratch tmp;
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({5, 6, 7}, {75, 85, 95}, cell));
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P -1", g);
    LTCX_Atom_Lists::Atom_List_Type atoms;
    LTCX_Atom_Lists::Allocate_Atom_List(2, atoms);
    atoms.Atom[0].Chem_Symbol = "Fe", atoms.Atom[0].X = {-1.0e-7f, 0.0f, 0.5f};  // reduced to 0.9999999, its image to 1e-7
    atoms.Atom[1].Chem_Symbol = "O", atoms.Atom[1].X = {0.1f, 0.2f, 0.3f};
    Write_PDB_File(cell, g, atoms, tmp / "s");
    ASSERT_FALSE(ERR_Grid_Export);
    std::istringstream in(Read(tmp / "s.pdb"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 8u + 3u);  // title, CRYST1, 3 ORIGX, 3 SCALE; Fe once, O twice
    EXPECT_EQ(lines[1], "CRYST1    5.000    6.000    7.000  75.00  85.00  95.00 P -1          2");
    EXPECT_EQ(lines[8].substr(0, 30), "ATOM      1   Fe              ");
    EXPECT_EQ(lines[8].substr(76), "Fe");
    EXPECT_EQ(lines[10].substr(0, 11), "ATOM      3");
    // SCALE x Cartesian of the O atom = (0.1, 0.2, 0.3).
    double scale[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) scale[r][c] = std::stod(lines[std::size_t(5 + r)].substr(10 + 10 * std::size_t(c), 10));
    const double x[3] = {std::stod(lines[9].substr(30, 8)), std::stod(lines[9].substr(38, 8)),
                         std::stod(lines[9].substr(46, 8))};
    const double want[3] = {0.1, 0.2, 0.3};
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(scale[r][0] * x[0] + scale[r][1] * x[1] + scale[r][2] * x[2], want[r], 2e-4) << r;
}

// Sites written to four decimals on special positions, as published files
// give them: each is listed as often as its multiplicity, not once per
// image that the rounding keeps apart (1e-4 off).
TEST(GridExport, PdbListsARoundedSpecialPositionAsOftenAsItsMultiplicity) {
    struct Case {
        const char* symbol;
        LTCX_Math::Vec3<float> lengths, angles, x;
        int mult;
    };
    const Case cases[] = {
        {"P 63/m m c", {2.46f, 2.46f, 6.71f}, {90, 90, 120}, {0.3333f, 0.6667f, 0.25f}, 2},  // graphite's 2c
        {"P -3 m 1", {3.14f, 3.14f, 4.77f}, {90, 90, 120}, {0.3333f, 0.6667f, 0.2216f}, 2},  // brucite's O, 2d
        // Chabazite's O2 (IZA), on a twofold axis: 18 as cctbx and gemmi count it.
        {"R -3 m", {13.675f, 13.675f, 14.767f}, {90, 90, 120}, {0.9767f, 0.3101f, 0.1667f}, 18},
        {"F m -3 m", {5.64f, 5.64f, 5.64f}, {90, 90, 90}, {0.25f, 0.25f, 0.25f}, 8},  // fluorite's F, exact
    };
    for (const Case& c : cases) {
        Scratch tmp;
        Cell_Type cell;
        ASSERT_TRUE(Set_Crystal_Cell(c.lengths, c.angles, cell)) << c.symbol;
        LTCX_Crystallographic_Symmetry::Space_Group_Type g;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(c.symbol, g);
        LTCX_Atom_Lists::Atom_List_Type atoms;
        LTCX_Atom_Lists::Allocate_Atom_List(1, atoms);
        atoms.Atom[0].Chem_Symbol = "O", atoms.Atom[0].X = c.x;
        Write_PDB_File(cell, g, atoms, tmp / "s");
        ASSERT_FALSE(ERR_Grid_Export) << c.symbol;
        std::istringstream in(Read(tmp / "s.pdb"));
        int listed = 0;
        for (std::string l; std::getline(in, l);) listed += l.rfind("ATOM", 0) == 0;
        EXPECT_EQ(listed, c.mult) << c.symbol;
    }
}

// A failure is reported with the file name and extension; the next call
// that succeeds clears it.
TEST(GridExport, OpenFailureReportedAndClearedBySuccess) {
    Scratch tmp;
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({4, 5, 6}, {90, 90, 90}, cell));
    const std::vector<float> v{1};
    Write_Grid_File({v, 1, 1, 1}, cell, "t", "/nonexistent_ltcx/g", "P");
    ASSERT_TRUE(ERR_Grid_Export);
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(ERR_Grid_Export_Mess)),
              "Error opening the file: /nonexistent_ltcx/g.pgrid (No such file or directory)");
    EXPECT_EQ(ERR_Grid_Export_Mess.size(), 132u);
    Write_Grid_File({v, 1, 1, 1}, cell, "t", tmp / "g", "P");
    EXPECT_FALSE(ERR_Grid_Export);
    // A grid smaller than its extents is refused, not read past its end.
    Write_VTS_File({v, 2, 2, 2}, cell, {}, tmp / "short");
    EXPECT_TRUE(ERR_Grid_Export);
    EXPECT_FALSE(fs::exists(tmp / "short.vts"));
}
