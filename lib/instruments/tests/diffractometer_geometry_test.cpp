// The diffractometer geometry: frames and settings checked by identities and
// against gemmi and numpy (tools/gen_sxtal_geometry_cases.py), UB matrices,
// detector pixels, psi rotations, normal-beam and Laue settings, twin laws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "instruments/diffractometer_geometry.hpp"
#include "math/math_3d.hpp"

namespace {

using namespace LTCX_Diffractometer_Geometry;
using LTCX_Vintor_Instrm_Data::Instrm_Data;

// Radians in one degree. The helpers multiply by it before a sine or cosine and divide by it after
// an inverse function, so the tests work in degrees throughout.
constexpr double Deg = 3.14159265358979323846 / 180.0;
double sind(double a) { return std::sin(a * Deg); }
double cosd(double a) { return std::cos(a * Deg); }
double asind(double x) { return std::asin(x) / Deg; }
double atan2d(double y, double x) { return std::atan2(y, x) / Deg; }

// These matrix helpers are written out here so that the identities below do not rest on the
// library under test.
Vec3f Mul(const Mat3f& m, const Vec3f& v) {
    Vec3f r{};
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}
Mat3f Mul(const Mat3f& a, const Mat3f& b) {
    Mat3f c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}
Mat3f Transpose(const Mat3f& a) {
    Mat3f t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = a[j][i];
    return t;
}
// The products are formed in double, so the check adds little rounding to float results that are
// compared to about 2e-6.
double Dot(const Vec3f& a, const Vec3f& b) { return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]; }
double Len(const Vec3f& a) { return std::sqrt(Dot(a, a)); }
// Expansion along the first row. A value of +1 marks a rotation and -1 a rotation with an
// inversion, which is why some tests take the absolute value.
double Det(const Mat3f& m) {
    return double(m[0][0]) * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           double(m[0][1]) * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           double(m[0][2]) * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}
// A tolerance of 0 is allowed and asks for equal values, component by component.
void Expect_Vec(const Vec3f& a, const Vec3f& b, double tol, const std::string& what = {}) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " component " << i;
}

// A refused cell is reported as a failure, but the function still returns, because ASSERT_TRUE
// cannot be used in a function with a result.
Cell_Type Make_Cell(const std::array<float, 6>& p) {
    Cell_Type c;
    EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, c));
    return c;
}

// ---- references -------------------------------------------------------------------

struct Cell_Case {
    // The six cell parameters, three lengths and then three angles in degrees. Both nine-number
    // arrays are matrices stored row by row, so element (i, j) is at 3 * i + j.
    std::array<float, 6> p{};
    std::array<double, 9> g{}, b{};
};
struct D_Case {
    // A cell, the indices of a reflection and the spacing d expected for it.
    std::array<float, 6> p{};
    Vec3f h{};
    double d = 0;
};
struct Rot_Case {
    // z1 turned by the three angles gives z4. The test uses the pair in both directions.
    Vec3f z1{}, z4{};
    float om = 0, ch = 0, ph = 0;
};

struct References {
    std::vector<Cell_Case> cells;
    std::vector<D_Case> ds;
    std::vector<Rot_Case> rots;
};

// The file is read once, at the first call, and the result lives until the program ends, so the
// reference may be kept. A file that cannot be opened gives three empty lists and no error here;
// the counts in the next test reveal it.
const References& Refs() {
    static const References r = [] {
        References r;
        std::ifstream in(std::string(KORVEL_TEST_DATA) + "/sxtal_geometry_cases.txt");
        std::string line, key, bar;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            s >> key;
            if (key == "CELL") {
                Cell_Case c;
                for (auto& x : c.p) s >> x;
                // A separator word stands between the groups of numbers. It has to be taken out as
                // text, because reading it as a number would put the stream in error and leave the
                // rest of the case unread.
                s >> bar;
                for (auto& x : c.g) s >> x;
                s >> bar;
                for (auto& x : c.b) s >> x;
                r.cells.push_back(c);
            } else if (key == "D") {
                D_Case c;
                for (auto& x : c.p) s >> x;
                s >> c.h[0] >> c.h[1] >> c.h[2] >> c.d;
                r.ds.push_back(c);
            } else if (key == "ROT") {
                Rot_Case c;
                // The order in the file is the vector before, the angles omega, chi and phi, and
                // the vector after.
                s >> c.z1[0] >> c.z1[1] >> c.z1[2] >> c.om >> c.ch >> c.ph >> c.z4[0] >> c.z4[1] >> c.z4[2];
                r.rots.push_back(c);
            }
        }
        return r;
    }();
    return r;
}

// The tests below loop over these lists and would pass without checking anything if the lists were
// empty.
TEST(GeometryReferences, FileHoldsEveryKind) {
    EXPECT_EQ(Refs().cells.size(), 8u);
    EXPECT_EQ(Refs().ds.size(), 48u);
    EXPECT_EQ(Refs().rots.size(), 300u);
}

TEST(GeometryReferences, BMatrixAndUBMetricMatchGemmi) {
    for (const auto& c : Refs().cells) {
        const Cell_Type cell = Make_Cell(c.p);
        Mat3f b;
        BL_B_Matrix(cell, b);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(b[i][j], c.b[3 * i + j], 2e-6) << c.p[0] << " B " << i << j;
        // UB from two reflections of the cell: UB^T UB is G* whatever U is
        Mat3f ub;
        bool ok = false;
        std::string mess;
        UB_From_Two_Reflections(1.2f, cell, {1, 1, 0}, {0, 1, 1}, 17.0f, ub, ok, mess);
        ASSERT_TRUE(ok) << mess;
        // UB is a rotation times B, and the rotation cancels in the product with the transpose.
        // The result therefore depends on the cell alone and not on the two reflections or the
        // omega of 17 degrees chosen above.
        const Mat3f g = Mul(Transpose(ub), ub);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(g[i][j], c.g[3 * i + j], 2e-6) << c.p[0] << " G* " << i << j;
        // and the cell comes back from UB
        std::array<float, 6> dc{}, rc{};
        // A null stream asks for no listing; only the two arrays are filled, with the direct and
        // the reciprocal cell.
        Write_UB_Parameters(ub, nullptr, &dc, &rc);
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(dc[k], c.p[k], k < 3 ? 2e-4 : 5e-3) << k;
        // The squares of the reciprocal lengths stand on the diagonal of the metric, at 0, 4 and 8
        // of the row-by-row array.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(rc[k], std::sqrt(c.g[4 * k]), 1e-6);
    }
}

TEST(GeometryReferences, DSpacingMatchesGemmi) {
    for (const auto& c : Refs().ds) {
        float d = 0, theta = 0;
        int ierr = 99;
        D_Theta_From_Cell(1.0f, c.h, c.p, d, theta, ierr);
        EXPECT_NEAR(d, c.d, 2e-5 * c.d);
        // At a wavelength of 1 the sine of theta is 0.5 / d, so a spacing below 0.5 cannot be
        // reached. Only the spacing is checked for such a case.
        if (0.5 / c.d <= 1.0) {
            EXPECT_EQ(ierr, 99);  // success leaves the code as the caller set it
            EXPECT_NEAR(theta, asind(0.5 / c.d), 2e-3);
        }
    }
}

// The full rotation is compared with the reference both ways and then in two stages, chi and phi
// to z3 and omega to z4. The way back undoes omega first.
TEST(GeometryReferences, GoniometerRotationMatchesNumpy) {
    for (const auto& c : Refs().rots) {
        Vec3f z4, z1;
        Z4_From_Z1(c.z1, c.om, c.ch, c.ph, z4);
        Expect_Vec(z4, c.z4, 2e-6);
        Z1_From_Z4(c.z4, c.om, c.ch, c.ph, z1);
        Expect_Vec(z1, c.z1, 2e-6);
        Vec3f z3, z4b;
        Z3_From_Z1(c.z1, c.ch, c.ph, z3);
        Z4_From_Z3(z3, c.om, z4b);
        Expect_Vec(z4b, c.z4, 2e-6);
        // The inverse stages start from z4b, the result computed here, so the pair must cancel
        // without help from the reference vector.
        Vec3f back3, back1;
        Z3_From_Z4(z4b, c.om, back3);
        Z1_From_Z3(back3, c.ch, c.ph, back1);
        Expect_Vec(back1, c.z1, 2e-6);
    }
}

// ---- angles and settings ------------------------------------------------------------

TEST(Angles, ReductionsKeepOrFlipTheEnds) {
    // The columns are the angle and what each of the two functions makes of it. They differ only
    // at half a turn: 180 stays 180 in the first and becomes -180 in the second, and -180 the
    // other way round. Several turns are removed too, so 725 gives 5 in both.
    struct Case { float a, step, trunc; };
    for (auto c : {Case{180, 180, -180}, Case{-180, -180, 180}, Case{190, -170, -170}, Case{-190, 170, 170},
                   Case{540, 180, -180}, Case{725, 5, 5}, Case{0, 0, 0}, Case{-359, 1, 1}})
    {
        EXPECT_FLOAT_EQ(Reduce_Angle_180(c.a), c.step) << c.a;
        EXPECT_FLOAT_EQ(Truncate_Angle_180(c.a), c.trunc) << c.a;
    }
}

// No reference values are needed: each random setting is checked by the laws it must obey and by
// the way back. The fixed seed makes a failure repeatable.
TEST(Angles, BraggIdentitiesForRandomSettings) {
    std::mt19937 gen(78);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int n = 0; n < 300; ++n) {
        // The wavelength runs from 0.8 to 2.2, gamma to 170 degrees either way and nu to 80.
        const float lambda = 0.8f + 0.7f * (u(gen) + 1), gamma = 170 * u(gen), nu = 80 * u(gen);
        Vec3f z4;
        Z4_From_NB_Angles(lambda, gamma, nu, z4);
        // The diffracted beam is raised by nu and turned by gamma, so the cosine of its angle to
        // the incident beam is the product of the two cosines.
        const double c2t = cosd(gamma) * cosd(nu);
        const double theta = 0.5 * std::acos(c2t) / Deg;
        EXPECT_NEAR(Len(z4), 2 * sind(theta) / lambda, 2e-6);
        // a diffracted beam (z4 + y/lambda) has the length of the incident one
        EXPECT_NEAR(std::hypot(z4[0], z4[1] + 1 / lambda, z4[2]), 1 / lambda, 2e-6);
        // bisecting setting of z1 gives back z1
        const Vec3f z1{0.4f * u(gen), 0.4f * u(gen), 0.4f * u(gen)};
        float tth, om, ch, ph;
        // A value none of the expected results has, so a call that leaves the code unset is
        // noticed.
        int ierr = -9;
        Angles_Bisecting_From_Z1(lambda, z1, tth, om, ch, ph, ierr);
        // The sine of theta would be lambda |z1| / 2. Above 1 there is no setting, the code must
        // be 2, and the remaining checks have no angles to work with.
        if (Len(z1) * lambda / 2 > 1) {
            EXPECT_EQ(ierr, 2);
            continue;
        }
        ASSERT_EQ(ierr, 0);
        EXPECT_FLOAT_EQ(om, tth / 2);
        Vec3f back;
        // Two functions make the vector from the same four angles, and each is compared with the
        // original.
        Z1_From_4C_Setting(lambda, tth, om, ch, ph, back);
        Expect_Vec(back, z1, 2e-6);
        Get_Z1_From_4C_Angles(lambda, tth, om, ch, ph, back);
        Expect_Vec(back, z1, 2e-6);
        float d, th;
        D_Theta_From_Z1(lambda, z1, d, th, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_NEAR(d, 1 / Len(z1), 1e-5 / Len(z1));
        EXPECT_NEAR(th, tth / 2, 1e-3);
        // the normal-beam conversions of the same vector
        Get_Z1_From_NB_Angles(lambda, gamma, 33.0f, nu, back);
        Vec3f z4b;
        Z4_From_Z3(back, 33.0f, z4b);
        Expect_Vec(z4b, z4, 2e-6);
        // The order of the angles differs between the two calls: chi and phi come before gamma,
        // omega and nu here, while Z4_From_Z1 takes omega first. All are floats, so the compiler
        // does not notice a swap.
        Z1_From_NB_Eulerian_Angles(lambda, ch, ph, gamma, om, nu, back);
        Vec3f z4c;
        Z4_From_Z1(back, om, ch, ph, z4c);
        Expect_Vec(z4c, z4, 2e-6);
    }
}

// Tries the ends of the range: exactly back-scattering, just beyond it, and a vector too short to
// have a direction.
TEST(Angles, BisectingAtAndBeyondTheReach) {
    const float lambda = 1.0f;
    Vec3f z1{2.0f, 0, 0};  // lambda |z1| / 2 = 1
    float tth = 5, om = 5, ch = 5, ph = 5;
    int ierr = -9;
    Angles_Bisecting_From_Z1(lambda, z1, tth, om, ch, ph, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FLOAT_EQ(tth, 180);
    EXPECT_FLOAT_EQ(om, 90);
    // The sine of theta would be 1.0001, so the code is 2. The angles still held 180 and 90 from
    // the call before, which is why a sum of 0 shows that they were cleared.
    z1 = {2.0002f, 0, 0};
    Angles_Bisecting_From_Z1(lambda, z1, tth, om, ch, ph, ierr);
    EXPECT_EQ(ierr, 2);
    EXPECT_EQ(tth + om + ch + ph, 0.0f);
    // Code 1 stands for a vector of nearly no length, as against code 2 for one out of reach.
    z1 = {0, 0, 5e-5f};
    Angles_Bisecting_From_Z1(lambda, z1, tth, om, ch, ph, ierr);
    EXPECT_EQ(ierr, 1);
    // along the laboratory z axis: phi 0, chi +-90 (a zero third component positive)
    float c, p;
    Chi_Phi_Of_Vector({0, 0, -0.3f}, c, p);
    EXPECT_EQ(c, -90);
    EXPECT_EQ(p, 0);
    Chi_Phi_Of_Vector({0, 0, 0}, c, p);
    EXPECT_EQ(c, 90);
}

TEST(Angles, FromHKLModesAndChiReductions) {
    auto& ci = Instrm_Data.Current_Instrm;
    // The current instrument is global and its limits are changed here, so a copy is kept and put
    // back at the end.
    const auto saved = ci;
    // The limits at index 0 apply to 2theta and those at index 2 to chi. The chi range is uneven
    // so that the reduction in mode 2 can be seen.
    ci.Ang_Limits[0] = {0, 180};
    ci.Ang_Limits[2] = {-200, 195};
    const Mat3f ub{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Mode 1 gives chi equal to the elevation. Mode 2 gives 180 minus the elevation: 20 leads to
    // 160 and -10 to 190, both within the limits. For -20 the result 200 lies above 195, so a turn
    // is taken off and chi becomes -160.
    struct Case { float elevation; int mode; float chi; };
    for (auto c : {Case{20, 2, 160}, Case{-10, 2, 190}, Case{-20, 2, -160}, Case{-10, 1, -10}, Case{20, 1, 20}}) {
        // A vector of length 0.3 at an azimuth of 30 degrees. With the unit matrix as UB it is
        // also the vector in the laboratory frame, and at a wavelength of 1 the sine of theta is
        // 0.15.
        const Vec3f h{0.3f * float(cosd(c.elevation)) * float(cosd(30)), 0.3f * float(cosd(c.elevation)) * float(sind(30)),
                      0.3f * float(sind(c.elevation))};
        Four_Circle_Angles a;
        // The names refer to the members of a, so they show the new angles after each call without
        // being read again.
        const auto& [tth, om, ch, ph] = a;
        int ierr = -9;
        Angles_From_HKL(h, a, ierr, 1.0f, &ub, c.mode);
        EXPECT_EQ(ierr, 0);
        EXPECT_NEAR(ch, c.chi, 1e-3) << c.elevation << " mode " << c.mode;
        // The setting of mode 2 turns phi by half a turn, from 30 to -150.
        EXPECT_NEAR(ph, c.mode == 2 ? -150 : 30, 1e-3);
        EXPECT_NEAR(tth, 2 * asind(0.15), 1e-3);
    }
    // mode 5: chi and phi exactly as passed in
    Four_Circle_Angles a{.chi = 12.5f, .phi = -7.25f};
    auto& [tth, om, ch, ph] = a;
    int ierr = -9;
    Angles_From_HKL({0.1f, 0.2f, 0.05f}, a, ierr, 1.5f, &ub, 5);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(ch, 12.5f);
    EXPECT_EQ(ph, -7.25f);
    EXPECT_FLOAT_EQ(om, tth / 2);
    // modes 3 and 4 put the vector in diffraction position too
    for (int mode : {3, 4}) {
        const Vec3f h{0.12f, -0.21f, 0.17f};
        Angles_From_HKL(h, a, ierr, 1.5f, &ub, mode);
        ASSERT_EQ(ierr, 0);
        Vec3f z4;
        Z4_From_Z1(h, om - tth / 2, ch, ph, z4);  // bisecting position: z4 along x at omega - theta
        EXPECT_NEAR(z4[1], 0, 1e-5) << mode;
        EXPECT_NEAR(z4[2], 0, 1e-5) << mode;
    }
    // out of reach, then outside the 2theta limits: angles not computed kept
    tth = om = ch = ph = 3;
    // With h of length 2 and a wavelength of 1.5 the sine of theta would be 1.5. None of the four
    // angles is written, so their sum stays 4 x 3 = 12.
    Angles_From_HKL({2, 0, 0}, a, ierr, 1.5f, &ub, 1);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(tth + om + ch + ph, 12.0f);
    ci.Ang_Limits[0] = {0, 20};
    // The sine of theta is 1.5 x 0.3 / 2 = 0.225, so 2theta is about 26 degrees and above the new
    // limit of 20. chi and phi are left at 3 each.
    Angles_From_HKL({0.3f, 0, 0}, a, ierr, 1.5f, &ub, 1);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(ch + ph, 6.0f);
    // defaults from the current orientation
    Instrm_Data.Current_Orient.Orient_Wave = 1.0f;
    Instrm_Data.Current_Orient.UB = ub;
    // With the last three arguments left out, wavelength and matrix come from the current
    // orientation and the mode from the instrument, so all of them are set beforehand.
    ci.Igeom = 1;
    ci.Ang_Limits[0] = {0, 180};
    Angles_From_HKL({0.25f, 0, 0}, a, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(tth, 2 * asind(0.125), 1e-4);
    ci = saved;
}

TEST(Angles, DThetaFromCellCases) {
    float d = 0, theta = 0;
    int ierr = 7;
    D_Theta_From_Cell(1.0f, {1, 0, 0}, {4, 4, 4, 90, 90, 90}, d, theta, ierr);
    EXPECT_FLOAT_EQ(d, 4);
    EXPECT_NEAR(theta, asind(0.125), 1e-5);
    EXPECT_EQ(ierr, 7);
    // Three angles of 120 degrees add up to a full turn: the axes would lie in one plane and the
    // cell would have no volume.
    D_Theta_From_Cell(1.0f, {1, 0, 0}, {4, 4, 4, 120, 120, 120}, d, theta, ierr);  // impossible angles
    EXPECT_NE(ierr, 7);
    // The sine of theta would be 10 / (2 x 4) = 1.25, so theta fails with code 2 while d is still
    // 4.
    D_Theta_From_Cell(10.0f, {1, 0, 0}, {4, 4, 4, 90, 90, 90}, d, theta, ierr);
    EXPECT_EQ(ierr, 2);
    EXPECT_FLOAT_EQ(d, 4);
}

// ---- UB matrix ------------------------------------------------------------------------

TEST(UBMatrix, TwoReflectionsInTheHorizontalPlane) {
    // A cell without equal lengths or right angles, so that a mix-up of axes or of a matrix with
    // its transpose cannot cancel out.
    const Cell_Type cell = Make_Cell({5.1f, 6.3f, 7.7f, 81.0f, 97.5f, 103.25f});
    const float lambda = 1.1f, omega = 23.0f;
    const Vec3f h1{1, 2, 0}, h2{0, 1, -2};
    Mat3f ub;
    bool ok = false;
    // A text left in the message on purpose: success has to empty it.
    std::string mess = "x";
    UB_From_Two_Reflections(lambda, cell, h1, h2, omega, ub, ok, mess);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(mess.empty());
    const Vec3f u1 = Mul(ub, h1), u2 = Mul(ub, h2);
    // with chi = phi = 0, Omega(omega) UB h2 points along (cos theta2, -sin theta2, 0)
    Vec3f z4;
    // omega belongs to the second reflection. Turned by it, UB h2 must stand where that reflection
    // diffracts with chi and phi at 0.
    Z4_From_Z3(u2, omega, z4);
    const double s2 = Len(u2), t2 = asind(lambda * s2 / 2);
    Expect_Vec(z4, {float(s2 * cosd(t2)), float(-s2 * sind(t2)), 0}, 2e-6);
    EXPECT_NEAR(u1[2], 0, 2e-6);  // both in the horizontal plane
    // the angle of UB h1 and UB h2 is that of h1 and h2 in the reciprocal metric
    auto g = [&](const Vec3f& a, const Vec3f& b) { return Dot(a, Mul(cell.GR, b)); };
    EXPECT_NEAR(Dot(u1, u2) / (Len(u1) * Len(u2)), g(h1, h2) / std::sqrt(g(h1, h1) * g(h2, h2)), 2e-6);
    EXPECT_NEAR(Len(u1), std::sqrt(g(h1, h1)), 2e-6);
    // a collinear pair is refused
    UB_From_Two_Reflections(lambda, cell, {1, 0, 0}, {2, 0, 0}, omega, ub, ok, mess);
    EXPECT_FALSE(ok);
    EXPECT_EQ(mess, "The two provided reflections are co-linear, no UB-matrix can be calculated");
    // a degenerate triad gives code -1 and UB zero
    int ierr = 0;
    // A zero vector gives no direction for the triad, so no rotation can be found. The matrix is
    // set to zero and does not keep the one from the calls above.
    UB_From_Two_Vectors(cell.BL_M, h1, h2, {0, 0, 0}, {1, 0, 0}, ub, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(ub, Mat3f{});
}

TEST(UBMatrix, ReflectionPlanePerpendicularity) {
    const Cell_Type cell = Make_Cell({5.43f, 5.43f, 5.43f, 90, 90, 90});
    struct Case { LTCX_Math::Vec3<int> uvw; bool ok; };
    // The reflection is (1 1 0). With [1 -1 0] the product is 1 - 1 = 0 and with [0 0 1] it is 0,
    // so both axes are perpendicular to it. With [-1 0 0] it is -1 and the call has to refuse.
    for (auto c : {Case{{1, -1, 0}, true}, Case{{0, 0, 1}, true}, Case{{-1, 0, 0}, false}}) {
        Zone_Axis_Type zone;
        zone.uvw = c.uvw;
        Mat3f ub{};
        // Starts as the opposite of what is expected, so the call must set it in either case.
        bool ok = !c.ok;
        std::string mess;
        UB_From_Reflection_Plane(1.2f, cell, zone, {1, 1, 0}, 20.0f, ub, ok, mess);
        EXPECT_EQ(ok, c.ok) << mess;
        if (!c.ok) {
            EXPECT_EQ(mess, "The given reflection:    1.000   1.000   0.000 is not perpendicular to:   -1.000   0.000   0.000");
            continue;
        }
        // the zone axis stands vertical: UB^-T [uvw] along z
        Vec3f n = Mul(LTCX_Math_3D::Invert_Sp(Transpose(ub)), Vec3f{float(c.uvw[0]), float(c.uvw[1]), float(c.uvw[2])});
        // The absolute value lets the axis point up or down, as only its being vertical is asked
        // for.
        EXPECT_NEAR(std::fabs(n[2]) / Len(n), 1.0, 1e-5);
        const Mat3f g = Mul(Transpose(ub), ub);
        EXPECT_NEAR(g[0][0], 1 / (5.43 * 5.43), 1e-6);
        EXPECT_NEAR(g[0][1], 0, 1e-6);
    }
}

TEST(UBMatrix, ListingOfTheCubicCell) {
    Mat3f ub{{{0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}}};
    // a first call on a turned matrix leaves nothing behind for the second
    Mat3f turned = Mul(LTCX_Crystal_Metrics::Rot_Matrix({1, 1, 1}, 40), ub);
    std::ostringstream first, out;
    Write_UB_Parameters(turned, &first);
    std::array<float, 6> dc{}, rc{};
    Write_UB_Parameters(ub, &out, &dc, &rc);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(dc[k], 4);
        EXPECT_FLOAT_EQ(dc[k + 3], 90);
        EXPECT_FLOAT_EQ(rc[k], 0.25f);
    }
    // The listing is compared character by character. The numbers follow from the matrix: a
    // diagonal of 0.25 gives reciprocal lengths of 0.25, direct lengths of 4 and an inverse with 4
    // on its diagonal.
    const std::string expected =
        "\n => Parameters deduced from the UB matrix \n"
        " => Direct     cell dimensions:      4.00000     4.00000     4.00000      90.0000  90.0000  90.0000\n"
        " => Reciprocal cell dimensions:   0.25000000  0.25000000  0.25000000      90.0000  90.0000  90.0000\n"
        "\n =>  Inverse of UB-Matrix \n\n"
        "             X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)\n"
        "          H    4.00000000    0.00000000    0.00000000\n"
        "          K    0.00000000    4.00000000    0.00000000\n"
        "          L    0.00000000    0.00000000    4.00000000\n"
        "\n    With all diffractometer angles set to 0, the angles between the \n"
        "    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...\n"
        "    (A*-X  B*-X  C*-X)  (      0.0000     90.0000     90.0000)\n"
        "    (A*-Y  B*-Y  C*-Y)  (     90.0000      0.0000     90.0000)\n"
        "    (A*-Z  B*-Z  C*-Z)  (     90.0000     90.0000      0.0000)\n";
    EXPECT_EQ(out.str(), expected);
    // an element at its reciprocal length by rounding: the angle is 0, no error line
    Mat3f edge{{{0.3f, 0, 0}, {1e-5f, 0.25f, 0}, {0, 0, 0.25f}}};
    std::ostringstream e;
    Write_UB_Parameters(edge, &e);
    EXPECT_EQ(e.str().find("Error"), std::string::npos);
    EXPECT_NE(e.str().find("(A*-X  B*-X  C*-X)  (      0."), std::string::npos) << e.str();
    std::ostringstream none;
    Write_UB_Parameters(ub, nullptr, &dc);
    EXPECT_TRUE(none.str().empty());
}

// ---- detector pixels ----------------------------------------------------------------

void Use_Detector(int layout, float offx = 0, float offy = 0, float offz = 0) {
    // The pixels count from 0, so a detector of 101 by 81 has its centre at column 50 and row 40.
    Set_Detector_Geometry(500.0f, 2.0f, 1.5f, 101, 81, layout);
    auto& d = SXTGeom.Detector_Layout;
    // The offsets must be assigned after the call above, because naming a layout there sets them
    // to 0.
    d.Off_X = offx, d.Off_Y = offy, d.Off_Z = offz;
}

TEST(DetectorPixels, CentreAndTheRowAbove) {
    for (int layout : {1, 2, 3}) {
        Use_Detector(layout);
        const float c0 = 50, r0 = 40;
        Detector_Pixel p{.column = c0, .row = r0};
        int ierr = 5;
        // A first argument of 0 or 1 goes from the pixel to the angles, and -1 goes back.
        Detector_Pixel_Angles(0, 35.0f, p, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_NEAR(p.gamma, 35, 1e-5);
        EXPECT_NEAR(p.nu, 0, 1e-5);
        p.row = layout == 2 ? r0 + 1 : r0 - 1;  // rows run upwards only on the flat detector
        Detector_Pixel_Angles(0, 35.0f, p, ierr);
        // One row is 1.5 high at a distance of 500. On layout 1 this is an arc of 0.003 radian,
        // about 0.172 degrees; on the other two it is the tangent of the angle.
        const double expected = layout == 1 ? 1.5 / 500 / Deg : atan2d(1.5, 500);
        EXPECT_NEAR(p.nu, expected, 1e-5) << layout;
        EXPECT_GT(p.nu, 0);
    }
}

TEST(DetectorPixels, PixelToAnglesToPixelForEachLayout) {
    for (int layout : {1, 2, 3}) {
        // Offsets in all three directions, so that a shift applied one way and not undone the
        // other shows in the pixel that comes back.
        Use_Detector(layout, 3.0f, -4.0f, 2.5f);
        for (float col : {1.0f, 12.5f, 50.0f, 77.0f, 99.0f})
            for (float row : {1.0f, 20.0f, 40.0f, 79.0f}) {
                Detector_Pixel p{.column = col, .row = row};
                int ierr = 0;
                Detector_Pixel_Angles(1, -20.0f, p, ierr);
                // The pixel is spoiled first, so the second call must work it out again from what
                // the first left in p.
                p.column = p.row = -5;
                Detector_Pixel_Angles(-1, -20.0f, p, ierr);
                EXPECT_EQ(ierr, 0);
                EXPECT_NEAR(p.column, col, 2e-3) << layout << " " << col << " " << row;
                EXPECT_NEAR(p.row, row, 2e-3) << layout << " " << col << " " << row;
            }
        // the border row is refused in the angles-to-pixel direction
        Detector_Pixel p{.column = 30, .row = 0};
        int ierr = 0;
        Detector_Pixel_Angles(1, 0, p, ierr);
        Detector_Pixel_Angles(-1, 0, p, ierr);
        EXPECT_EQ(ierr, -1);
    }
}

TEST(DetectorPixels, UndescribedDetectorIsAnError) {
    SXTGeom.Detector_Layout = Detector_Layout_Type{};
    SXTGeom.Detector_Layout.Layout_Code = 2;  // a code but no distance or pixels
    // The six members add up to 21, which is how the check below sees that a refused call has
    // written none of them.
    Detector_Pixel p{1, 2, 3, 4, 5, 6};
    int ierr = 0;
    Detector_Pixel_Angles(1, 10, p, ierr);
    EXPECT_EQ(ierr, -2);
    EXPECT_EQ(p.gamma + p.nu + p.x + p.z + p.column + p.row, 21.0f);
    Detector_Pixel_Angles(-1, 10, p, ierr);
    EXPECT_EQ(ierr, -2);
    ierr = 0;
    Pixel_Angles_Curved_Central(1, p.gamma, p.nu, p.column, p.row, ierr);
    EXPECT_EQ(ierr, -2);
    LTCX_Vintor_Instrm_Data::SXTAL_Numor num;
    Vec3f z1{9, 9, 9};
    // Get_Pixel_Angles has no error code. The vector therefore starts at 9, and zeros show that
    // the refusal was passed on.
    Get_Pixel_Angles(1, 1, 1, num, z1);
    EXPECT_EQ(z1, (Vec3f{0, 0, 0}));
    std::vector<float> g(4), n(4), v(12);
    // The three buffers fit a detector of four pixels, with one gamma, one nu and three components
    // each.
    EXPECT_FALSE(Frame_Pixel_Vectors(SXTGeom.Detector_Layout, 1, {}, g, n, v));
}

TEST(DetectorPixels, CurvedCentralColumn) {
    Use_Detector(1, 0, 0, 0);
    float gamma = 10, nu = 0, col = 50, row = 30;
    int ierr = 0;
    Pixel_Angles_Curved_Central(1, gamma, nu, col, row, ierr);
    EXPECT_NEAR(gamma, 10, 1e-5);
    // Row 30 is 10 rows above the centre: an arc of 15 at a distance of 500, or 0.03 radian, about
    // 1.72 degrees.
    EXPECT_NEAR(nu, 10 * 1.5 / 500 / Deg, 1e-4);
    float c = 0, r = 0;
    Pixel_Angles_Curved_Central(-1, gamma, nu, c, r, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(c, 50, 1e-4);
    EXPECT_NEAR(r, 30, 1e-3);
    // At 60 degrees the arc is about 524, or 349 rows from the centre, where the detector has only
    // 40.
    nu = 60;
    Pixel_Angles_Curved_Central(-1, gamma, nu, c, r, ierr);
    EXPECT_EQ(ierr, -1);
}

TEST(DetectorPixels, SetGeometryTakesOnlyTheMissingValuesFromTheInstrument) {
    auto& ci = Instrm_Data.Current_Instrm;
    const auto saved = ci;
    ci.Dist_SDetr = 488, ci.Cathode_Gap = 2.5f, ci.Anode_Gap = 1.25f, ci.Np_Horiz = 64, ci.Np_Vert = 32, ci.Ipsd = 3;
    ci.Det_Offsets = {1, 2, 3};
    // The five values given must win over the instrument's 488, 2.5, 1.25, 64 and 32. The layout
    // is left out, so it comes from Ipsd, and the offsets come from the instrument as well.
    Set_Detector_Geometry(400.0f, 1.0f, 1.0f, 128, 256);
    // A reference to the global layout, so it shows the result of each later call too.
    const auto& d = SXTGeom.Detector_Layout;
    EXPECT_EQ(d.Det_Dist, 400);
    EXPECT_EQ(d.Np_V, 256);
    EXPECT_EQ(d.Layout_Code, 3);
    EXPECT_EQ(d.Off_Y, 2);
    Set_Detector_Geometry();
    EXPECT_EQ(d.Det_Dist, 488);
    EXPECT_EQ(d.Pix_Size_H, 2.5f);
    EXPECT_EQ(d.Np_H, 64);
    Set_Detector_Geometry(400.0f, 1.0f, 1.0f, 128, 256, 2);
    EXPECT_EQ(d.Layout_Code, 2);
    // With the layout named as an argument, the offsets are 0 and no longer the instrument's 1, 2
    // and 3.
    EXPECT_EQ(d.Off_X + d.Off_Y + d.Off_Z, 0);
    ci = saved;
}

TEST(DetectorPixels, FrameAnglesFollowTheScanType) {
    Use_Detector(2, 1, 2, 3);
    Instrm_Data.Current_Orient.Orient_Wave = 1.3f;
    LTCX_Vintor_Instrm_Data::SXTAL_Numor num;
    num.Angles = {10, 20, 30, 40, 0};  // phi, chi, omega, gamma
    num.Per_Frame_Values.Allocate(7, 2);
    // The rows and frames of this table count from 1. Frame 1 is left out, since only frame 2 is
    // asked for below.
    for (int k = 4; k <= 7; ++k) num.Per_Frame_Values(k, 2) = float(5 * k);  // gamma 20, omega 25, chi 30, phi 35
    // Builds the vector from separate steps, pixel to detector angles and then all five angles to
    // z1, so that it can be compared with the functions that do both.
    auto expected = [&](float phi, float chi, float omega, float gamma) {
        Detector_Pixel p{.column = 17, .row = 63};
        int ierr;
        Detector_Pixel_Angles(0, gamma, p, ierr);
        Vec3f z1;
        Z1_From_NB_Eulerian_Angles(1.3f, chi, phi, p.gamma, omega, p.nu, z1);
        return z1;
    };
    Vec3f z1;
    for (const char* scan : {"omega", "phi", "q-scan", "2theta"}) {
        num.Scan_Type = scan;
        // The row comes first and the column second: this is the pixel at column 17 and row 63
        // that `expected` uses.
        Get_Pixel_Angles(63, 17, 2, num, z1);
        const std::string s = scan;
        // In an omega or phi scan the value 20 from row 4 of the table replaces that one angle,
        // and the others stay as in num.Angles. The q-scan takes all four from the table: gamma
        // 20, omega 25, chi 30 and phi 35. The 2theta scan here uses num.Angles unchanged.
        const Vec3f e = s == "omega"  ? expected(10, 20, 20, 40)
                        : s == "phi"  ? expected(20, 20, 30, 40)
                        : s == "q-scan" ? expected(35, 30, 25, 20)
                                        : expected(10, 20, 30, 40);
        Expect_Vec(z1, e, 1e-6, s);
    }
    // the detector view of the frame agrees pixel by pixel
    const auto& d = SXTGeom.Detector_Layout;
    const std::size_t n = std::size_t(d.Np_H) * d.Np_V;
    std::vector<float> g(n), nu(n), v(3 * n);
    // The angles in braces are gamma, omega, chi and phi, the reverse of the order in num.Angles.
    ASSERT_TRUE(Frame_Pixel_Vectors(d, 1.3f, {40, 30, 20, 10}, g, nu, v));
    // The pixels are stored row after row, so this one has the number 63 x 101 + 17 = 6380, and
    // its vector begins at three times that.
    const std::size_t k = 63 * std::size_t(d.Np_H) + 17;
    const Vec3f e = expected(10, 20, 30, 40);
    Expect_Vec({v[3 * k], v[3 * k + 1], v[3 * k + 2]}, e, 2e-6);
    // Room for 5 numbers where three are needed for each pixel: the call must notice this from the
    // length of the span and write nothing beyond it.
    EXPECT_FALSE(Frame_Pixel_Vectors(d, 1.3f, {40, 30, 20, 10}, g, nu, std::span<float>(v).first(5)));
    // and its angles are those of every pixel, on each layout
    for (int layout : {1, 2, 3}) {
        Use_Detector(layout, 30, -40, 25);
        ASSERT_TRUE(Frame_Pixel_Vectors(d, 1.3f, {40, 30, 20, 10}, g, nu, v));
        double worst = 0;
        for (int row = 0; row < d.Np_V; ++row)
            for (int col = 0; col < d.Np_H; ++col) {
                Detector_Pixel p{.column = float(col), .row = float(row)};
                int ierr;
                Detector_Pixel_Angles(0, 40, p, ierr);
                const std::size_t q = std::size_t(row) * d.Np_H + col;
                // Only the largest difference is kept, so a bad layout gives one failure and not
                // one for each of 8181 pixels.
                worst = std::max({worst, std::fabs(double(p.gamma) - g[q]), std::fabs(double(p.nu) - nu[q])});
            }
        EXPECT_LT(worst, 2e-5) << layout;
    }
}

TEST(DetectorPixels, TimeOfFlightDetectorNeedsItsDescription) {
    SXTGeom.TOF_Detector_Set = false;
    TOF_Pixel p{.lambda = 1, .tof = 1000};
    int ierr = 0;
    TOF_Detector_Pixel(1, 0, p, ierr);
    EXPECT_EQ(ierr, -2);
    EXPECT_FALSE(Set_TOF_Detector(TOF_Detector_Type{}));
    TOF_Detector_Type t;
    // The pixels are 500 / 5 = 100 wide and 400 / 4 = 100 high, and the detector is shifted
    // sideways by 5.
    t.Tof_L1 = 10000, t.Tof_Dist = 800, t.Tof_Width = 500, t.Tof_Height = 400, t.Tof_Off_X = 5;
    t.Tof_T0 = 12, t.Tof_Factor = 3.956f, t.Tof_Np_H = 5, t.Tof_Np_V = 4;
    ASSERT_TRUE(Set_TOF_Detector(t));
    // The columns are counted from the middle, so five of them run from -2 to 2, and the 3 tried
    // further down lies outside.
    for (float c : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}) {
        ierr = 0, p.column = c, p.row = -1, p.tof = 2500;
        TOF_Detector_Pixel(1, 30, p, ierr);
        EXPECT_EQ(ierr, 0) << c;
        // The path from the sample to the pixel. For column 2 it is sqrt(205^2 + 800^2 + 100^2),
        // about 831.9, so the wavelength is 2512 x 3.956 / 10831.9, about 0.917.
        const double L = std::sqrt((5 + c * 100.0) * (5 + c * 100.0) + 800.0 * 800 + 100.0 * 100);
        EXPECT_NEAR(p.lambda, (12 + 2500) * 3.956 / (L + 10000), 1e-5);
        TOF_Pixel back = p;
        back.column = 9, back.row = 9, back.tof = 0;
        TOF_Detector_Pixel(-1, 30, back, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_NEAR(back.column, c, 1e-3);
        EXPECT_NEAR(back.row, -1, 1e-3);
        EXPECT_NEAR(back.tof, 2500, 0.05);
    }
    ierr = 0, p.column = 3;
    TOF_Detector_Pixel(1, 30, p, ierr);
    EXPECT_EQ(ierr, -1);
    // The detector stands at 30 degrees and reaches less than 20 degrees to either side, so a beam
    // at 125 misses it.
    ierr = 0, p.gamma = 125;
    TOF_Detector_Pixel(-1, 30, p, ierr);
    EXPECT_EQ(ierr, -1);
    // The description is global, so it is marked as missing again for the tests that follow.
    SXTGeom.TOF_Detector_Set = false;
}

// ---- psi rotations ----------------------------------------------------------------

Mat3f Test_UB() {
    // A rotated cell without symmetry: the matrix has no zeros or equal elements that could hide
    // an exchange of rows and columns.
    const Cell_Type cell = Make_Cell({5.1f, 6.3f, 7.7f, 81.0f, 97.5f, 103.25f});
    return Mul(LTCX_Crystal_Metrics::Rot_Matrix({0.3f, -0.5f, 0.8f}, 37), cell.BL_M);
}

TEST(PsiRotations, TriadAndReferenceVectors) {
    // The two vectors are parallel. Taking from g its part along f leaves zero, so no second axis
    // exists; the triad must stay as it was.
    Vec3f f{2, 0, 0}, g{4, 0, 0};
    Mat3f t{{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}};
    const Mat3f before = t;
    int ierr = 0;
    Orthonormal_Triad(f, g, t, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(t, before);
    EXPECT_EQ(g, (Vec3f{0, 0, 0}));
    f = {0, 0, 3}, g = {1, 1, 1};
    Orthonormal_Triad(f, g, t, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(Det(t), 1, 1e-6);
    const Mat3f ub = Test_UB();
    Vec3f ec, el;
    // The reference is normally UB (0 0 1). For a reflection along that very direction it would be
    // parallel, so UB (0 1 0) takes its place.
    Psi_Reference_Vectors({0, 0, 2}, ub, ec, el, ierr);
    Expect_Vec(ec, Mul(ub, Vec3f{0, 1, 0}), 0);
    Psi_Reference_Vectors({1, 0, 2}, ub, ec, el, ierr);
    Expect_Vec(ec, Mul(ub, Vec3f{0, 0, 1}), 0);
    Expect_Vec(el, {0, 0, 1}, 0);
    // A zero h must leave the reference vector as the caller had it.
    ec = {9, 9, 9};
    Psi_Reference_Vectors({0, 0, 0}, ub, ec, el, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(ec[0], 9);
}

// psi is found from a setting and the setting is found again from psi. A second, random psi then
// has to move the crystal about the scattering vector while the vector itself stays still.
TEST(PsiRotations, PsiRoundTripKeepsTheDiffractionPosition) {
    const Mat3f ub = Test_UB();
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-1, 1);
    int checked = 0;
    for (int n = 0; n < 200; ++n) {
        const Vec3f h{std::round(4 * u(gen)), std::round(4 * u(gen)), std::round(4 * u(gen))};
        if (Len(h) < 0.5) continue;
        const Vec3f z1 = Mul(ub, h);
        float tth, om, ch, ph;
        int ierr;
        Angles_Bisecting_From_Z1(1.2f, z1, tth, om, ch, ph, ierr);
        if (ierr != 0) continue;
        // start from an unreduced chi between 0 and 180
        if (ch < 0) om += 180, ch = -ch, ph += 180, om = Reduce_Angle_180(om), ph = Reduce_Angle_180(ph);
        // Near chi 0 or 180 the omega and phi axes are parallel and only a combination of the two
        // angles is fixed, so they could not be compared one by one.
        if (ch < 1 || ch > 179) continue;
        float psi = 0;
        Psi_From_Angles(h, z1, om, ch, ph, ub, psi, ierr);
        ASSERT_EQ(ierr, 0);
        float o2 = om, c2 = ch, p2 = ph;
        Angles_For_Psi(h, z1, psi, ub, o2, c2, p2, ierr);
        ASSERT_EQ(ierr, 0);
        // The difference is reduced before it is compared, so that 179.99 against -179.99 counts
        // as 0.02 and not as a whole turn.
        EXPECT_NEAR(Reduce_Angle_180(o2 - om), 0, 2e-2);
        EXPECT_NEAR(c2, ch, 2e-2);
        EXPECT_NEAR(Reduce_Angle_180(p2 - ph), 0, 2e-2);
        // another psi: the vector stays where it diffracts, psi moves by as much
        const float turn = 180 * u(gen);
        float o3 = om, c3 = ch, p3 = ph;
        Angles_For_Psi(h, z1, Reduce_Angle_180(psi + turn), ub, o3, c3, p3, ierr);
        ASSERT_EQ(ierr, 0);
        Vec3f a, b;
        Z4_From_Z1(z1, om, ch, ph, a);
        Z4_From_Z1(z1, o3, c3, p3, b);
        Expect_Vec(b, a, 2e-5);
        float psi3 = 0;
        Psi_From_Angles(h, z1, o3, c3, p3, ub, psi3, ierr);
        EXPECT_NEAR(Reduce_Angle_180(psi3 - psi - turn), 0, 2e-2);
        ++checked;
    }
    // Many of the random reflections are passed over above. This makes sure that enough remained
    // for the test to mean something.
    EXPECT_GT(checked, 50);
    // a zero h gives the reference-vector code
    float psi = 5, o = 1, c = 2, p = 3;
    int ierr = 0;
    Psi_From_Angles({0, 0, 0}, {0.1f, 0.2f, 0.3f}, o, c, p, ub, psi, ierr);
    EXPECT_EQ(ierr, -1);
    Angles_For_Psi({0, 0, 0}, {0.1f, 0.2f, 0.3f}, 10, ub, o, c, p, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(o + c + p, 6.0f);
}

TEST(PsiRotations, FixedAxisFlipsAnAxisPointingAway) {
    const Mat3f ub = Test_UB();
    const Vec3f h{1, 1, 0};
    const Vec3f z1 = Mul(ub, h);
    // The axis is both input and output. Its product with h is -1, so the call turns it round in
    // the caller's variable.
    Vec3f uvw{-1, 0, 0};
    Fixed_Axis_Setting s;
    const auto& [psi, chi, phi, gamma, omega, nu] = s;
    int ierr = 9;
    Angles_Fixed_Axis(1.0f, z1, ub, uvw, s, ierr);
    EXPECT_EQ(uvw, (Vec3f{1, 0, 0}));  // h . [100] > 0
    EXPECT_NE(ierr, 9);
    // the reflection diffracts at (gamma, nu) with the axis held in the horizontal plane
    const Mat3f inv_t = LTCX_Math_3D::Invert_Sp(Transpose(ub));
    for (const Vec3f& hh : {Vec3f{1, 1, 0}, Vec3f{2, -1, 1}, Vec3f{0, 1, 3}})
        for (const Vec3f& axis : {Vec3f{0, 0, 1}, Vec3f{1, 0, 0}, Vec3f{1, 1, 1}}) {
            const Vec3f z = Mul(ub, hh);
            // Set again on each pass because the call may have reversed it.
            uvw = axis;
            Angles_Fixed_Axis(1.0f, z, ub, uvw, s, ierr);
            ASSERT_EQ(ierr, 0);
            Vec3f a, b, n4;
            Z4_From_Z1(z, omega, chi, phi, a);
            Z4_From_NB_Angles(1.0f, gamma, nu, b);
            // The crystal's angles and the detector's angles must lead to the same scattering
            // vector; this is the condition for diffraction.
            Expect_Vec(a, b, 2e-5);
            Z4_From_Z1(Mul(inv_t, uvw), omega, chi, phi, n4);
            EXPECT_NEAR(n4[2], 0, 1e-4);
        }
    uvw = {0, 0, 0};
    Angles_Fixed_Axis(1.0f, z1, ub, uvw, s, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(psi + chi + phi + gamma + omega + nu, 0.0f);
}

TEST(PsiRotations, AlongARotation) {
    LTCX_Math::Matrix<float> lim(2, 3);
    // Row 0 holds the lower and row 1 the upper limits, and column 1 is the one for chi. Full
    // turns leave every setting within the limits.
    for (int j = 0; j < 3; ++j) lim(0, j) = -180, lim(1, j) = 180;
    std::array<float, 5> t{}, om{}, ch{}, ph{};
    std::array<bool, 5> in{};
    int ierr = 0;
    const Vec3f z{0.2f, -0.1f, 0.4f};
    // The four numbers are the tilt of the axis, the first and last angle, and the number of
    // steps. A single step has no interval between the ends and is refused with -1.
    Angles_Along_Rotation(z, {30, 10, 50, 1}, lim, {t, om, ch, ph, in}, ierr);
    EXPECT_EQ(ierr, -1);
    Mat3f m0;
    // Five steps from 10 to 50 are 10 degrees apart with both ends included.
    Angles_Along_Rotation(z, {30, 10, 50, 5}, lim, {t, om, ch, ph, in}, ierr, &m0);
    EXPECT_EQ(ierr, 0);
    EXPECT_FLOAT_EQ(t[0], 10);
    EXPECT_FLOAT_EQ(t[4], 50);
    // The axis as a unit vector, tilted by 30 degrees from the vertical towards y.
    const Vec3f a{0, float(sind(30)), float(cosd(30))};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(in[i]);
        Vec3f z4;
        Z4_From_Z1(z, om[i], ch[i], ph[i], z4);  // each setting turns z onto the axis
        Expect_Vec(z4, {a[0] * float(Len(z)), a[1] * float(Len(z)), a[2] * float(Len(z))}, 2e-5);
    }
    // limits that exclude chi > 0 take the equivalent setting
    lim(1, 1) = 0;
    lim(0, 1) = -180;
    Angles_Along_Rotation(z, {30, 10, 50, 2}, lim, {t, om, ch, ph, in}, ierr);
    for (int i = 0; i < 2; ++i) {
        // A setting may still be outside the limits and is then marked so; chi is checked only
        // where the flag says that it fits.
        if (in[i]) {
            EXPECT_LE(ch[i], 0);
        }
        Vec3f z4;
        Z4_From_Z1(z, om[i], ch[i], ph[i], z4);
        // The product with a unit vector equals the length only when z lies along the axis, so the
        // equivalent setting puts it in the same place.
        EXPECT_NEAR(Dot(z4, a), Len(z), 2e-5);
    }
}

// ---- normal-beam and Laue ------------------------------------------------------------

TEST(NormalBeam, SettingsGiveBackTheVector) {
    const Mat3f ub = Test_UB();
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> u(-1, 1);
    int checked = 0;
    for (int n = 0; n < 300; ++n) {
        const float lambda = 1.0f + 0.5f * u(gen);
        // The vertical component is kept smaller than the others. Vectors the geometry cannot
        // reach are passed over below by their error code.
        const Vec3f z1{0.5f * u(gen), 0.5f * u(gen), 0.3f * u(gen)};
        float gamma, omega, nu;
        int ierr;
        Angles_NB_From_Z1(lambda, z1, gamma, omega, nu, ierr);
        if (ierr != 0) continue;
        Vec3f back;
        Get_Z1_From_NB_Angles(lambda, gamma, omega, nu, back);
        Expect_Vec(back, z1, 5e-5);
        EXPECT_GE(gamma, 0);
        // The cosine of 2theta is 1 - 2 sin^2(theta), and the sine of theta is lambda |z1| / 2.
        // This ties the detector angles to the length of the vector.
        EXPECT_NEAR(cosd(gamma) * cosd(nu), 1 - 2 * std::pow(lambda * Len(z1) / 2, 2), 1e-5);
        // the same with a cradle at chi, phi
        Angles_NB_From_Z1_ChiPhi(lambda, z1, 25, -40, gamma, omega, nu, ierr);
        ASSERT_EQ(ierr, 0);
        Z1_From_NB_Eulerian_Angles(lambda, 25, -40, gamma, omega, nu, back);
        Expect_Vec(back, z1, 5e-5);
        ++checked;
    }
    EXPECT_GT(checked, 100);
    float g, o, nu;
    int ierr;
    // omega turns about the vertical axis and cannot move a vector that lies along it. Diffraction
    // would need a y component of -0.045 here, so there is no setting.
    Angles_NB_From_Z1(1.0f, {0, 0, 0.3f}, g, o, nu, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(g + o + nu, 0.0f);
    // from indices: branch 0 becomes 1, -1 turns gamma and theta negative
    std::array<float, 5> ang{};
    int branch = 0;
    const Vec3f h{1, -1, 1};
    // branch is changed by the call as well as read. The array takes gamma, omega, nu and theta in
    // that order, and its fifth element ends as 0; an array of four is accepted further down.
    Angles_NB_From_HKL(1.2f, ub, h, branch, ang, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(branch, 1);
    EXPECT_GT(ang[0], 0);
    EXPECT_LT(ang[0], 180);
    EXPECT_NEAR(cosd(ang[0]) * cosd(ang[2]), std::cos(2 * ang[3] * Deg), 1e-5);
    EXPECT_EQ(ang[4], 0);
    Vec3f z4;
    Z4_From_NB_Angles(1.2f, ang[0], ang[2], z4);
    // Turning by omega leaves the vertical component alone, so it can be compared without knowing
    // omega.
    EXPECT_NEAR(z4[2], Mul(ub, h)[2], 1e-5);
    branch = -1;
    std::array<float, 4> neg{};
    Angles_NB_From_HKL(1.2f, ub, h, branch, neg, ierr);
    EXPECT_LT(neg[0], 0);
    EXPECT_LT(neg[3], 0);
    Angles_NB_From_HKL(1.2f, ub, {0, 0, 0}, branch, neg, ierr);
    EXPECT_EQ(ierr, 4);
}

TEST(NormalBeam, EulerianAtNinetyDegrees) {
    const float lambda = 1.0f;
    // At nu = 90 the cosine of 2theta is 0, so theta has to be 45. The extra 0.005 shows that a
    // small difference is accepted.
    const float theta = 45.005f;
    const Vec3f dir{0.3f, 0.4f, float(std::sqrt(1 - 0.25))};
    const float len = float(2 * sind(theta) / lambda);
    const Vec3f z1{dir[0] * len, dir[1] * len, dir[2] * len};
    float chi = 1, phi = 1, gamma = 1, omega = 1;
    int ierr = 9;
    Angles_NB_Eulerian(lambda, z1, 90, chi, phi, gamma, omega, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(gamma, 90);
    EXPECT_EQ(omega, 90);
    // The vector rises by atan2(0.866, 0.5) = 60 degrees from the horizontal, so the expected chi
    // is 60 - 45 = 15.
    const double chi_b = atan2d(dir[2], 0.5);
    EXPECT_NEAR(chi, chi_b - 45, 1e-3);
    EXPECT_NEAR(phi, atan2d(0.4, 0.3), 1e-4);
    // At 0.8 of the length theta is about 34.5 degrees, too far from 45, and all four angles are
    // cleared.
    Angles_NB_Eulerian(lambda, {z1[0] * 0.8f, z1[1] * 0.8f, z1[2] * 0.8f}, 90, chi, phi, gamma, omega, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(chi + phi + gamma + omega, 0.0f);
    // at a general nu the four angles give back the vector
    Angles_NB_Eulerian(lambda, {0.3f, -0.2f, 0.25f}, 12, chi, phi, gamma, omega, ierr);
    ASSERT_EQ(ierr, 0);
    Vec3f back;
    Z1_From_NB_Eulerian_Angles(lambda, chi, phi, gamma, omega, 12, back);
    Expect_Vec(back, {0.3f, -0.2f, 0.25f}, 5e-5);
}

TEST(NormalBeam, FourCircleConversionsRoundTrip) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(0, 1);
    int checked = 0;
    for (int n = 0; n < 300; ++n) {
        // omega is given as half of tth in the calls, and chi stays between 1 and 89, so the way
        // back has one setting to find.
        const float tth = 10 + 160 * u(gen), chi = 1 + 88 * u(gen), phi = -180 + 360 * u(gen);
        std::array<float, 3> nb{};
        int ierr = 9;
        Convert_4C_To_NB({tth, tth / 2, chi, phi}, nb, ierr);
        // Not every bisecting setting has a normal-beam one. These are passed over, and the count
        // at the end makes sure that enough were compared.
        if (ierr != 0) continue;
        std::array<float, 4> four{};
        Convert_NB_To_4C(nb, four);
        EXPECT_NEAR(four[0], tth, 5e-3);
        EXPECT_NEAR(four[1], tth / 2, 5e-3);
        EXPECT_NEAR(four[2], chi, 2e-2);
        EXPECT_NEAR(four[3], phi, 2e-2);
        // both describe the same scattering vector
        Vec3f a, b;
        Z1_From_4C_Setting(1.0f, tth, tth / 2, chi, phi, a);
        Get_Z1_From_NB_Angles(1.0f, nb[0], nb[1], nb[2], b);
        EXPECT_NEAR(Len(a), Len(b), 1e-5);
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST(Laue, WavelengthOfAVector) {
    float lambda = 9, gamma = 9, nu = 9;
    int ierr = 0;
    // For elastic scattering the wavelength is -2 y / |z|^2, which gives 2 for this vector. It
    // points straight back along the beam, hence gamma 180.
    Laue_Wave_Gamma_Nu({0, -1, 0}, lambda, gamma, nu, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FLOAT_EQ(lambda, 2);
    EXPECT_FLOAT_EQ(gamma, 180);
    EXPECT_FLOAT_EQ(nu, 0);
    // A positive y component would need a negative wavelength. The code is 1 and the wavelength is
    // cleared.
    Laue_Wave_Gamma_Nu({0.1f, 0.2f, 0}, lambda, gamma, nu, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(lambda, 0);
    // a vector made at a wavelength and detector angles gives them back
    Vec3f z4;
    Z4_From_NB_Angles(1.7f, 63, -21, z4);
    ierr = 0;
    Laue_Wave_Gamma_Nu(z4, lambda, gamma, nu, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(lambda, 1.7, 1e-5);
    EXPECT_NEAR(gamma, 63, 1e-3);
    EXPECT_NEAR(nu, -21, 1e-3);
}

// ---- twin laws ------------------------------------------------------------------------

LTCX_Structure_Files::File_Lines_Type Lines(const std::string& text) {
    // The name given here appears with the line number in the messages compared below.
    LTCX_Structure_Files::File_Lines_Type f;
    LTCX_Structure_Files::Get_Text_Lines(text, f, "twins.cfl");
    return f;
}

// The law is not const: for types 2 and 3, writing the listing also works out the final matrices
// in it. The tests therefore look at the matrices after this call.
std::string Listing(Twin_Law_Type& t, const Cell_Type* cell = nullptr) {
    std::ostringstream o;
    Write_Twin_Law(t, o, cell);
    return o.str();
}

TEST(TwinLaws, TypesAndTheTypeReset) {
    Twin_Law_Type t;
    bool ok = false;
    auto f = Lines("TWIN_mat 0 1 0  1 0 0  0 0 -1\n");
    Read_Twin_Law(t, ok, nullptr, &f);
    EXPECT_TRUE(ok);
    // A single matrix without a TWIN_typ line is accepted and has type 0. Two of them without a
    // type are an error, as a later test shows.
    EXPECT_EQ(t.Twin_Type, 0);
    EXPECT_EQ(t.N_Twin, 1);
    EXPECT_EQ(t.Twin_Name, " No-name ");
    const std::string l0 = Listing(t);
    EXPECT_EQ(l0.find("TWIN_typ"), std::string::npos);
    EXPECT_EQ(l0.find("Final"), std::string::npos);
    EXPECT_NE(l0.find(" => Input matrix for domain Number:   1\n                      0.00000   1.00000   0.00000\n"),
              std::string::npos) << l0;

    // type 4: domain 1 the identity; TWIN_typ after TWIN_rot lines restarts the count at 2
    f = Lines("TWIN_nam  Dauphine\n  TWIN_rot 0 0 1 60\nTWIN_typ 4\n! comment\n# TWIN_end\nTWIN_rot 0 0 1 180\n"
              "twin_rot 1 0 0 90\nTWIN_uma 10 20 30\n   TWIN_end\nTWIN_rot 1 1 1 120\n");
    // The rotation by 60 degrees before TWIN_typ is dropped. Of those that follow, 180 about z is
    // domain 2 and 90 about x is domain 3. The commented TWIN_end does not count; the indented one
    // does, and the rotation by 120 behind it is not read. This leaves 3 domains.
    Read_Twin_Law(t, ok, nullptr, &f);
    ASSERT_TRUE(ok) << ERR_SXTGeom_Mess;
    // The text after the keyword is kept with its leading blanks.
    EXPECT_EQ(t.Twin_Name, "  Dauphine");
    EXPECT_EQ(t.Twin_Type, 4);
    EXPECT_EQ(t.N_Twin, 3);
    EXPECT_EQ(t.Twin_Ang[1], 180);
    EXPECT_NEAR(t.Twin_Mat[1][0][0], -1, 1e-6);
    const Mat3f id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    EXPECT_EQ(t.Twin_Mat[0], id);
    const std::string l4 = Listing(t);
    EXPECT_NE(l4.find(" => Name of the twin-law:   Dauphine\n => Type of the twin-law:  TWIN_typ=4 \n"),
              std::string::npos);
    EXPECT_NE(l4.find("            [uvw]=[   0.00000   0.00000   1.00000]   ang= 180.00000\n    Rotation matrix: \n"),
              std::string::npos) << l4;
    EXPECT_NE(l4.find("contribute to the total intensity.                                      \n          \n"),
              std::string::npos);
    for (int i = 0; i < t.N_Twin; ++i) {  // rotations: orthogonal, det +1
        const Mat3f p = Mul(t.Twin_Mat[i], Transpose(t.Twin_Mat[i]));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[r][c], r == c, 1e-6);
        EXPECT_NEAR(Det(t.Twin_Mat[i]), 1, 1e-6);
    }

    // type 2: the first domain becomes the identity, once
    f = Lines("TWIN_typ 2\nTWIN_mat 2 0 0 0 2 0 0 0 1\nTWIN_mat 0 2 0 -2 0 0 0 0 1\nTWIN_mat 0,-2,0, 2,0,0, 0,0,-1\n");
    // The matrices are taken relative to the first. The second then becomes (0 1 0), (-1 0 0), (0
    // 0 1), without its factors of 2. The third line shows that commas separate numbers as well as
    // blanks do.
    Read_Twin_Law(t, ok, nullptr, &f);
    ASSERT_TRUE(ok);
    const std::string first = Listing(t);
    EXPECT_NE(first.find(" => Final direct and inverse matrices acting on (hkl): \n"), std::string::npos);
    // Copied after the first listing. The second listing must find the matrices already final and
    // not transform them again.
    const auto m = t.Twin_Mat;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(t.Twin_Mat[0][r][c], r == c, 1e-6);
    for (int i = 0; i < t.N_Twin; ++i) {
        const Mat3f p = Mul(t.Twin_Mat[i], t.Twin_Matinv[i]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[r][c], r == c, 1e-6);
        // The third matrix has determinant -4 against 4 for the first, so its final one is -1 and
        // only the size is compared.
        EXPECT_NEAR(std::fabs(Det(t.Twin_Mat[i])), 1, 1e-6);
    }
    const std::string second = Listing(t);
    EXPECT_EQ(t.Twin_Mat, m);
    EXPECT_EQ(second, first);
}

TEST(TwinLaws, TypeThreeGivesRotationsOfTheLattice) {
    const Cell_Type cell = Make_Cell({5.0f, 6.0f, 7.5f, 90.0f, 104.0f, 90.0f});
    // domain 1: the cell's own axes; domain 2 and 3: turned about b and about a tilted axis
    const Mat3f a1 = Transpose(cell.Cr_Orth_cel);  // rows a, b, c
    std::string text = "TWIN_typ 3\n";
    for (const Mat3f& q : {Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, LTCX_Crystal_Metrics::Rot_Matrix({0, 1, 0}, 180),
                           LTCX_Crystal_Metrics::Rot_Matrix({1, 2, 0.5f}, 71)}) {
        // The rows are vectors, so turning them by q means multiplying by its transpose from the
        // right.
        const Mat3f ai = Mul(a1, Transpose(q));
        text += "TWIN_mat";
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) text += " " + std::to_string(ai[r][c] / 3);  // only directions count
        text += "\n";
    }
    auto f = Lines(text);
    Twin_Law_Type t;
    bool ok = false;
    Read_Twin_Law(t, ok, nullptr, &f);
    ASSERT_TRUE(ok);
    // Clears the error state, so that the flag seen next can only come from the listing without a
    // cell.
    Init_Err_SXTGeom();
    const std::string none = Listing(t);
    EXPECT_TRUE(ERR_SXTGeom);
    EXPECT_EQ(std::string(ERR_SXTGeom_Mess).find(" => Error: fow TWIN_typ=3, cell must be given! "), 0u);
    EXPECT_EQ(none.find("Final"), std::string::npos);
    // The attempt without a cell must leave the law usable: with the cell given, the same object
    // yields its final matrices.
    const std::string first = Listing(t, &cell);
    for (int i = 0; i < 3; ++i) {
        // a matrix on (hkl) keeps the reciprocal metric: M^T G* M = G*
        const Mat3f& m = t.Twin_Mat[i];
        const Mat3f g = Mul(Transpose(m), Mul(cell.GR, m));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(g[r][c], cell.GR[r][c], 2e-5) << i;
        EXPECT_NEAR(std::fabs(Det(m)), 1, 1e-4);
        const Mat3f p = Mul(m, t.Twin_Matinv[i]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[r][c], r == c, 1e-5);
    }
    EXPECT_NEAR(t.Twin_Mat[1][1][1], 1, 1e-5);  // the twofold axis along b keeps k
    EXPECT_EQ(Listing(t, &cell), first);
}

TEST(TwinLaws, DamagedLinesAreReportedWithTheirLine) {
    struct Case { const char* text; const char* message; };
    // Each line has one thing wrong: a number missing, a word or nan for a number, or a type
    // beyond 4. The last case is wrong only as a whole, so its message names no line.
    for (auto c : {Case{"TWIN_typ 4\nTWIN_rot 0 0 1\n", " => Error reading the TWIN law file, item: TWIN_rot (twins.cfl, line 2)"},
                   Case{"TWIN_typ x\n", " => Error reading the TWIN law file, item: TWIN_typ (twins.cfl, line 1)"},
                   Case{"TWIN_typ 5\n", " => Illegal TWIN_typ: It should be 1, 2, 3 or 4! (twins.cfl, line 1)"},
                   Case{"TWIN_uma 1 2 nan\n", " => Error reading the TWIN law file, item: TWIN_uma (twins.cfl, line 1)"},
                   Case{"TWIN_mat 1 0 0 0 1 0 0 0\n", " => Error reading the TWIN law file, item: TWIN_mat (twins.cfl, line 1)"},
                   Case{"TWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 1 0 0 0 -1\n",
                        " => Error: The type of twin is unknown! TWIN_typ not given!"}})
    {
        auto f = Lines(c.text);
        Twin_Law_Type t;
        bool ok = true;
        Read_Twin_Law(t, ok, nullptr, &f);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_TRUE(ERR_SXTGeom);
        // The message is copied into a string and its trailing blanks are removed, so the
        // comparison does not depend on padding.
        std::string m = ERR_SXTGeom_Mess;
        while (!m.empty() && m.back() == ' ') m.pop_back();
        EXPECT_EQ(m, c.message);
    }
    // more than 48 domains: refused at the line of the 49th
    std::string text = "TWIN_typ 1\n";
    for (int i = 0; i < 49; ++i) text += "TWIN_mat 1 0 0 0 1 0 0 0 1\n";
    std::istringstream in(text);
    Twin_Law_Type t;
    bool ok = true;
    Read_Twin_Law(t, ok, &in, nullptr, "many.cfl");
    EXPECT_FALSE(ok);
    EXPECT_NE(std::string(ERR_SXTGeom_Mess).find("at most 48"), std::string::npos);
    EXPECT_NE(std::string(ERR_SXTGeom_Mess).find("(many.cfl, line 50)"), std::string::npos);
    // the error is cleared on entry by the next read
    std::istringstream good("TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\n");
    Read_Twin_Law(t, ok, &good);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(ERR_SXTGeom);
    // no source: an empty law
    Read_Twin_Law(t, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(t.N_Twin, 0);
}

}  // namespace
