// The Z-matrix record: the cases of the first three atoms, a 12-atom chain
// whose distances, angles and torsions are measured back from the Cartesian
// positions, mirror torsions, kept atoms, the body-to-fractional map.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "crystal/cell.hpp"
#include "crystal/geometry_primitives.hpp"
#include "exports/rigid_molecule.hpp"
#include "state/rigid_bodies.hpp"

namespace Korvel {
namespace {

using V3 = std::array<double, 3>;
// The subtraction runs in float and only the result widens to double, so the rounding of the
// stored positions stays in every measured value; the tolerances below allow for it.
V3 Sub(const std::array<float, 3>& a, const std::array<float, 3>& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Right-handed: x cross y gives z. The sign of Torsion rests on this order.
V3 Cross(const V3& a, const V3& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
double Deg(double r) { return r * 180.0 / M_PI; }

// The IUPAC dihedral angle p0-p1-p2-p3 in degrees.
double Torsion(const std::array<float, 3>& p0, const std::array<float, 3>& p1, const std::array<float, 3>& p2,
               const std::array<float, 3>& p3) {
    // b0 and b2 are stripped of their parts along the p1-p2 axis, and the angle between the
    // remainders v and w is the torsion. As u is a unit vector, Cross(u, v) is as long as v, so
    // the lengths cancel in atan2 and the sign survives. With p0 (1,0,0), p1 at the origin, p2
    // (0,0,1) and p3 (0,1,1), atan2(1, 0) gives +90. p1 and p2 must differ, or l is zero.
    const V3 b0 = Sub(p0, p1), b1 = Sub(p2, p1), b2 = Sub(p3, p2);
    const double l = std::sqrt(Dot(b1, b1));
    const V3 u{b1[0] / l, b1[1] / l, b1[2] / l};
    const V3 v{b0[0] - Dot(b0, u) * u[0], b0[1] - Dot(b0, u) * u[1], b0[2] - Dot(b0, u) * u[2]};
    const V3 w{b2[0] - Dot(b2, u) * u[0], b2[1] - Dot(b2, u) * u[1], b2[2] - Dot(b2, u) * u[2]};
    return Deg(std::atan2(Dot(Cross(u, v), w), Dot(v, w)));
}

// Each row holds distance, angle and torsion in degrees. References count atoms from 1, so index 3
// gets {3, 2, 1}. For n = 12 the angles run from 100 to 133, clear of 0 and 180 where a torsion is
// undefined, and the torsions from -170 to 149, so both signs occur. Call it with three atoms or
// more, as conn[2] is set whatever n is.
RB_Molecule Chain(int n) {
    RB_Molecule m;
    RB_INIT_MOLECULE(m, n);
    m.type = 'Z';
    for (int i = 0; i < n; ++i) {
        m.coord[std::size_t(i)] = {1.2f + 0.05f * i, 100.0f + 3.0f * i, -170.0f + 29.0f * i};
        m.conn[std::size_t(i)] = {i, i - 1, i - 2};
    }
    m.conn[2] = {2, 1, 0};
    return m;
}

TEST(Rigid_Molecule, ChainMeasuresBackItsZMatrix) {
    // The conversion replaces the coordinates in place, so z keeps the internal values that c is
    // measured against.
    RB_Molecule z = Chain(12), c = z;
    RB_ZMATRIX_TO_CART(c);
    EXPECT_EQ(c.type, 'C');
    // Here i is the atom number, from 1, hence the i - 1 in each index. Atom 2 has only a
    // distance, atom 3 adds an angle, and torsions start at atom 4.
    for (int i = 2; i <= 12; ++i) {
        const auto& x = c.coord[std::size_t(i - 1)];
        const int n1 = c.conn[std::size_t(i - 1)][0], n2 = c.conn[std::size_t(i - 1)][1];
        const V3 d = Sub(x, c.coord[std::size_t(n1 - 1)]);
        EXPECT_NEAR(std::sqrt(Dot(d, d)), z.coord[std::size_t(i - 1)][0], 1e-4) << i;
        if (i < 3) continue;
        // Both d and e start at atom n1, which makes it the vertex of the angle.
        const V3 e = Sub(c.coord[std::size_t(n2 - 1)], c.coord[std::size_t(n1 - 1)]);
        EXPECT_NEAR(Deg(std::acos(Dot(d, e) / std::sqrt(Dot(d, d) * Dot(e, e)))), z.coord[std::size_t(i - 1)][1], 1e-3) << i;
        if (i < 4) continue;
        const int n3 = c.conn[std::size_t(i - 1)][2];
        const double t = Torsion(x, c.coord[std::size_t(n1 - 1)], c.coord[std::size_t(n2 - 1)], c.coord[std::size_t(n3 - 1)]);
        // The construction's torsion turns the other way from the IUPAC dihedral
        // (the library's Z-matrices agree): the measured angle is its negative.
        const double want = -z.coord[std::size_t(i - 1)][2];
        // The remainder folds whole turns away, so a difference of 359.995 counts as -0.005.
        EXPECT_NEAR(std::remainder(t - want, 360.0), 0.0, 1e-2) << i;
    }
}

// The chain and a triclinic body-frame point against numpy
// (tools/gen_rigid_zmatrix_reference.py: NeRF placement; x = centre + O^-1 E u).
TEST(Rigid_Molecule, ChainAndBodyFrameAgreeWithNumpy) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/rigid_zmatrix.txt");
    ASSERT_TRUE(in.good());
    RB_Molecule c = Chain(12);
    RB_ZMATRIX_TO_CART(c);
    LTCX_Crystal_Metrics::Cell_Type tric;
    // The program's frame: x along a, y in the ab plane.
    LTCX_Crystal_Metrics::Set_Crystal_Cell({6.3f, 7.7f, 8.9f}, {81, 97, 112}, tric, 'A');
    RB_Molecule t;
    RB_INIT_MOLECULE(t, 1);
    t.coord[0] = {0.4f, -1.2f, 0.9f};
    t.centre = {0.2f, 0.3f, 0.4f};
    t.Euler = LTCX_Distances_Angles::Matrix_From_PhiTheChi(0.7f, 1.1f, -0.4f);
    RB_MOLECULE_TO_FRAC(t, tric);
    std::string line, key;
    // Counted so that a data file with missing lines fails instead of passing with nothing
    // compared.
    int atoms = 0, points = 0;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        w >> key;
        if (key == "chain") {
            int i = 0;
            double x[3];
            w >> i >> x[0] >> x[1] >> x[2];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(c.coord[std::size_t(i - 1)][std::size_t(k)], x[k], 2e-5) << i;
            ++atoms;
        } else if (key == "frac") {
            double x[3];
            w >> x[0] >> x[1] >> x[2];
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(t.coord[0][std::size_t(k)], x[k], 1e-6);
            ++points;
        }
    }
    EXPECT_EQ(atoms, 12);
    EXPECT_EQ(points, 1);
}

TEST(Rigid_Molecule, FirstAtomsMirrorsAndKeptAtoms) {
    RB_Molecule m;
    RB_INIT_MOLECULE(m, 5);
    m.coord = {{{0, 0, 0}}, {{1.5f, 0, 0}}, {{1.3f, 90, 0}}, {{1.1f, 109.5f, 60}}, {{7, 8, 9}}};
    // Atom 5 has a zero first reference although the other two are set.
    m.conn = {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 2, 1}}, {{0, 1, 2}}};
    RB_Molecule minus = m;
    minus.coord[3][2] = -60;
    RB_ZMATRIX_TO_CART(m);
    RB_ZMATRIX_TO_CART(minus);
    // Atom 3 on the far side of atom 2: (r2, r3, 0).
    EXPECT_NEAR(m.coord[2][0], 1.5f, 1e-5);
    // The 90 degree angle at atom 2 puts the whole 1.3 along y.
    EXPECT_NEAR(m.coord[2][1], 1.3f, 1e-5);
    EXPECT_NEAR(m.coord[2][2], 0.0f, 1e-6);
    // +60 and -60 are mirror images through the plane of atoms 1, 2, 3 (z = 0).
    EXPECT_NEAR(m.coord[3][0], minus.coord[3][0], 1e-5);
    EXPECT_NEAR(m.coord[3][1], minus.coord[3][1], 1e-5);
    EXPECT_NEAR(m.coord[3][2], -minus.coord[3][2], 1e-5);
    // Without this, two flat results with z = 0 would pass the mirror check. The expected height
    // is 1.1 * sin(109.5) * sin(60), about 0.90.
    EXPECT_GT(std::abs(m.coord[3][2]), 0.5f);
    // A zero reference keeps the three values.
    EXPECT_EQ(m.coord[4], (std::array<float, 3>{7, 8, 9}));
}

TEST(Rigid_Molecule, BodyFrameToFractionalAndListing) {
    LTCX_Crystal_Metrics::Cell_Type cubic, tric;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, cubic);
    LTCX_Crystal_Metrics::Set_Crystal_Cell({6.3f, 7.7f, 8.9f}, {81, 97, 112}, tric);
    RB_Molecule m;
    RB_INIT_MOLECULE(m, 1);
    m.name = "RGB_C ";
    m.coord[0] = {1, 0, 0};
    m.centre = {0.2f, 0.3f, 0.4f};
    m.Euler = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Copied before the conversion, so t starts with the same centre and unconverted coordinates.
    RB_Molecule t = m;
    RB_MOLECULE_TO_FRAC(m, cubic);
    // One unit along a 10 unit edge adds 0.1 to the centre's 0.2; y stays at 0.3.
    EXPECT_NEAR(m.coord[0][0], 0.3f, 1e-6);
    EXPECT_NEAR(m.coord[0][1], 0.3f, 1e-6);
    EXPECT_EQ(m.type, 'F');
    // Triclinic, E = Rz(phi) Ry(theta) Rz(chi): back to Cartesian with O.
    const double ph = 0.7, th = 1.1, ch = -0.4;
    const double Rz1[3][3] = {{std::cos(ph), -std::sin(ph), 0}, {std::sin(ph), std::cos(ph), 0}, {0, 0, 1}};
    const double Ry[3][3] = {{std::cos(th), 0, std::sin(th)}, {0, 1, 0}, {-std::sin(th), 0, std::cos(th)}};
    const double Rz2[3][3] = {{std::cos(ch), -std::sin(ch), 0}, {std::sin(ch), std::cos(ch), 0}, {0, 0, 1}};
    // Zeroed because the loops below accumulate into both.
    double E[3][3] = {}, T[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) T[i][j] += Rz1[i][k] * Ry[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) E[i][j] += T[i][k] * Rz2[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.Euler[std::size_t(i)][std::size_t(j)] = float(E[i][j]);
    t.coord[0] = {0.4f, -1.2f, 0.9f};
    RB_MOLECULE_TO_FRAC(t, tric);
    const auto& O = tric.Cr_Orth_cel;
    // Multiplying x - centre by O undoes the fractional step and must give E u, so the check needs
    // no inverse matrix of its own.
    for (int i = 0; i < 3; ++i) {
        double back = 0, want = E[i][0] * 0.4 - E[i][1] * 1.2 + E[i][2] * 0.9;
        for (int k = 0; k < 3; ++k) back += O[std::size_t(i)][std::size_t(k)] * (t.coord[0][std::size_t(k)] - t.centre[std::size_t(k)]);
        EXPECT_NEAR(back, want, 1e-5);
    }
    std::ostringstream out;
    RB_WRITE_MOLECULE(m, out);
    const std::string s = out.str();
    EXPECT_EQ(s.substr(0, 34), "\n\n =>  MOLECULE of name :  RGB_C\n ");
    EXPECT_NE(s.find("            Type of Molecular description: FRACTIONAL COORDINATES\n"), std::string::npos);
    EXPECT_NE(s.find("                          Number of atoms:   1\n"), std::string::npos);
    // The printed centre is the position of the single converted atom, not the 0.2 that was set as
    // m.centre.
    EXPECT_NE(s.find("  => Geometrical centre of molecule ( RGB_C ):   0.30000   0.30000   0.40000\n"), std::string::npos) << s;
}

}  // namespace
}  // namespace Korvel
