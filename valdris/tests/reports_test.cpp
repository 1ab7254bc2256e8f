// The polyhedron distortion, the bond-length distributions and the VESTA
// file, each on a small hand-made input.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "coordination_fixture.hpp"
#include "formats/vesta_writer.hpp"

using namespace Valdris;

namespace {

// Reads the number after the first occurrence of key, from at most 20 characters; stod skips
// leading blanks and stops at the first character that is no part of the number. A missing key
// gives NaN, which fails both EXPECT_EQ and EXPECT_NEAR, so a lost line shows as a failed check.
double Value_After(const std::string& text, const std::string& key) {
    const auto p = text.find(key);
    if (p == std::string::npos) return std::nan("");
    return std::stod(text.substr(p + key.size(), 20));
}

// Returns only the report; what CALC_DISTORTION writes to the console is dropped.
std::string Distortion(const std::vector<std::array<double, 3>>& v) {
    auto f = Valdris_Test::Polyhedron(v);
    std::ostringstream out, console;
    CALC_DISTORTION(f.conf, f.spg, f.cell, out, console);
    return out.str();
}

}  // namespace

TEST(CalcDistortion, RegularPolyhedraAreUndistorted) {
    const double r = 2.0, s3 = std::sqrt(3.0);
    // A corner (t, t, t) lies at t sqrt(3) from the centre, so t = 2/1.7321 = 1.1547 puts the
    // tetrahedron's corners at 2.0, like those of the other two shapes.
    const double t = r / s3;
    const std::vector<std::array<double, 3>> tetra = {{t, t, t}, {t, -t, -t}, {-t, t, -t}, {-t, -t, t}};
    const std::vector<std::array<double, 3>> octa = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
    // The three equatorial corners are 120 degrees apart: (2, 0, 0) and (-1, +-1.7321, 0), each at
    // 2.0 from the centre.
    const std::vector<std::array<double, 3>> tbp = {
        {0, 0, r}, {0, 0, -r}, {r, 0, 0}, {-r / 2, r * s3 / 2, 0}, {-r / 2, -r * s3 / 2, 0}};
    for (const auto* v : {&tetra, &octa, &tbp}) {
        const std::string text = Distortion(*v);
        SCOPED_TRACE(text);
        EXPECT_EQ(Value_After(text, " Coordination number: "), double(v->size()));
        EXPECT_NEAR(Value_After(text, " Average distance from Centroid: "), 2.0, 1e-5);
        EXPECT_NE(text.find("\n   O1      0."), std::string::npos);
        EXPECT_NEAR(Value_After(text, " Linear  asphericity: "), 0.0, 5e-4);
        EXPECT_NEAR(Value_After(text, " Linear   sphericity: "), 1.0, 5e-4);
        EXPECT_NEAR(Value_After(text, " Volume   sphericity: "), 1.0, 5e-4);
        EXPECT_NEAR(Value_After(text, " Linear eccentricity: "), 0.0, 5e-4);
        EXPECT_NEAR(Value_After(text, " Volume eccentricity: "), 0.0, 5e-4);
        EXPECT_NEAR(Value_After(text, " Volume   discrepancy factor (v%)  : "), 0.0, 5e-4);
    }
    // The ideal volumes over R^3: tetrahedron, trigonal bipyramid, octahedron.
    EXPECT_NEAR(Ideal_Volume_Factor(4), 8.0 / (9.0 * s3), 1e-6);
    // For R = 1 the equatorial triangle has area 3 sqrt(3)/4 and the two apexes are 2 apart: area
    // x 2/3 = sqrt(3)/2 = 0.866. The octahedron's square of area 2 gives 4/3 in the same way.
    EXPECT_NEAR(Ideal_Volume_Factor(5), s3 / 2.0, 1e-6);
    EXPECT_NEAR(Ideal_Volume_Factor(6), 4.0 / 3.0, 1e-6);
    // Three corners enclose no volume, so the factor is exactly 0.
    EXPECT_EQ(Ideal_Volume_Factor(3), 0.0f);
}

TEST(CalcDistortion, DistortedOctahedronVolumeAndThreeVertices) {
    // The corners come in opposite pairs, whose differences are (4, -0.1, 0), (0.05, 4.2, 0.1) and
    // (0.1, 0.1, 4). Their determinant is 67.179, and a sixth of it is the expected 11.1965.
    const std::vector<std::array<double, 3>> v = {{2.1, 0, 0}, {-1.9, 0.1, 0}, {0.05, 2.0, 0.1},
                                                  {0, -2.2, 0}, {0.1, 0, 2.05}, {0, -0.1, -1.95}};
    // scipy.spatial.ConvexHull(v).volume
    EXPECT_NEAR(Value_After(Distortion(v), " Polyhedron volume: "), 11.1965, 0.001);
    // Three counter-ions: volume 0, and 0/0 is no discrepancy.
    const std::string three = Distortion({{2, 0, 0}, {-1, 1.7320508, 0}, {-1, -1.7320508, 0}});
    EXPECT_NE(three.find(" Polyhedron volume:    0.000"), std::string::npos) << three;
    EXPECT_NE(three.find(" Volume   discrepancy factor (v%)  :      0.000"), std::string::npos) << three;
    // More than twelve counter-ions are all vertices.
    std::vector<std::array<double, 3>> many;
    // The points lie on a sphere of radius 2: z climbs in equal steps from -13/14 to 13/14 before
    // scaling, and rho makes up the rest of the unit length. No point falls on a pole, and the
    // turn by phi keeps them apart.
    for (int k = 0; k < 14; ++k) {
        const double z = -1.0 + (2.0 * k + 1.0) / 14.0, phi = 2.399963 * k, rho = std::sqrt(1.0 - z * z);
        many.push_back({2.0 * rho * std::cos(phi), 2.0 * rho * std::sin(phi), 2.0 * z});
    }
    EXPECT_EQ(Value_After(Distortion(many), " Coordination number: "), 14.0);
}

TEST(CalcPDB, GroupsWithinOneThousandth) {
    // 1.9505 lies 0.0005 from 1.95 and is counted with it at 1.9500. 1.9512 is only 0.0007 from
    // 1.9505 but 0.0012 from 1.95, so it stands alone: the expected groups are measured from their
    // first distance, not from neighbour to neighbour.
    auto f = Valdris_Test::Polyhedron({{1.95, 0, 0}, {0, 1.9505, 0}, {0, 0, 1.9512}});
    LTCX_Atom_Lists::Atom_List_Type atoms;
    atoms.N_Atoms = f.conf.N_Atoms;
    atoms.Atom = f.conf.Atom;
    std::ostringstream out;
    CALC_PDB(atoms, 3.0f, out);
    const std::string text = out.str();
    EXPECT_NE(text.find("  {--- BONDS DISTRIBUTIONS (UP TO  3.000 ) ---}"), std::string::npos) << text;
    EXPECT_NE(text.find(" Bond type: MG - O       Num:    3\n  Num. Bonds         Distance\n"
                        "     2                  1.9500\n     1                  1.9512\n"),
              std::string::npos)
        << text;
    // Only the Mg tables were filled: the O - Mg pair is marked but holds none.
    EXPECT_NE(text.find(" Bond type: O  - MG      Num:    0"), std::string::npos);
}

TEST(WriteStrVesta, CasesLineByLine) {
    Valdris_State st;
    st.Code = "lfp";
    st.Ins.Map_BVEL = true;
    // The leading blank is kept and the writer puts one more before it, hence two blanks in the
    // expected title.
    st.Ins.Title = " MY COMPOUND NAME";
    {
        const auto lines = LTCX_Structure_Files::VESTA_Import_Lines(Valdris_VESTA(st));
        // The whole list is compared, so an added, lost or moved line fails, and the indices used
        // further down can be counted from it: 11 is the grid, 14 the region after BOUND.
        const std::vector<std::string> expected = {
            "#VESTA_FORMAT_VERSION 3.1.9", " ", " ", "CRYSTAL", "TITLE", "  MY COMPOUND NAME", " ",
            "IMPORT_STRUCTURE", "lfp_gen.cif", " ", "IMPORT_DENSITY 1", "+1.000000E+000 lfp_bvel.pgrid", " ",
            "BOUND", "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ", "  0   0   0   0  0", "SBOND",
            "  0 0 0 0", " ", "STYLE", "MODEL   2  1  0", "SURFS   0  1  1", "SECTS  96  0", "POLYS  0"};
        EXPECT_EQ(lines, expected);
    }
    st.Ins.Map_BVS = true;  // both: the BVS grid
    // Keywords are taken in either case. The second BOX must not replace the first, and POLY adds
    // no bond rule of its own.
    st.Ins.KVW_Lines = {"conn Li O 0.0 2.5", "POLY Li", "box 0 2 0 1 0 1", "BOX -1 1 -1 1 -1 1",
                        "CONN Li1 P 0.0 1.7 poly", "CONN O O 0.0 3.0"};
    const auto lines = LTCX_Structure_Files::VESTA_Import_Lines(Valdris_VESTA(st));
    EXPECT_EQ(lines[11], "+1.000000E+000 lfp_bvs.pgrid");
    EXPECT_EQ(lines[14], " 0 2 0 1 0 1");  // the first BOX, as written
    ASSERT_GE(lines.size(), 21u);
    EXPECT_EQ(lines[17], "  1  Li  O   0.0 2.5  0  1  1  0  1");
    EXPECT_EQ(lines[18], "  2  Li  P   0.0 1.7 poly  0  1  1  0  1");  // CONN and POLY: a bond rule; Li1 cut to Li
    // The trailing "poly" stays in the line as written.
    EXPECT_EQ(lines[19], "  3  O   O   0.0 3.0  0  1  0  0  1");
    // The row of zeros follows the last rule, just as it follows SBOND directly when there are
    // none.
    EXPECT_EQ(lines[20], "  0 0 0 0");
    // With polyhedra asked for, the last line changes from POLYS 0 to POLYS 1.
    EXPECT_EQ(lines.back(), "POLYS  1");
    // A BOX with nothing after it keeps the default region.
    st.Ins.KVW_Lines = {"BOX"};
    EXPECT_EQ(LTCX_Structure_Files::VESTA_Import_Lines(Valdris_VESTA(st))[14],
              "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
}
