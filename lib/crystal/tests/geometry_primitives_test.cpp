/*
 * Compares angle, distance, rotation and sigma routines with values worked out by hand, with the
 * inverse constructions and with central differences. Make builds the cells and Apply carries
 * vectors into their Cartesian frames; the sigma test sets the analytic results beside those of
 * Propagate, which needs no derivative formula. Several checks run for both frame codes, 'A' and
 * 'C', because a distance or an angle must not depend on how the axes are set in space. The error
 * flag and message are shared state, so the test that expects a refusal clears them first.
 */
#include "crystal/geometry_primitives.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "math/math_3d.hpp"

using namespace LTCX_Distances_Angles;
using LTCX_Crystal_Metrics::Get_Deriv_Orth_Cell;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;

namespace {

// A failed cell is reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value; the cell is returned even then. Omitted sigmas are zero, but their pointers are still
// passed.
Cell_Type Make(Vec3<float> l, Vec3<float> a, char frame = 'C', Vec3<float> sl = {}, Vec3<float> sa = {}) {
    Cell_Type c;
    EXPECT_TRUE(Set_Crystal_Cell(l, a, c, frame, &sl, &sa));
    return c;
}

// Multiplies a column vector from the left by the matrix, so the columns of m are the images of
// the three axes.
Vec3<float> Apply(const Mat3<float>& m, const Vec3<float>& v) {
    Vec3<float> r{};
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

// Degrees per radian: multiplying turns radians into degrees, dividing turns degrees into radians.
constexpr double Deg = 180.0 / M_PI;

}  // namespace

TEST(DihedralAngle, UsualSignConvention) {
    // The middle bond runs along z in all cases, so the torsion is the azimuth of p4 less that of
    // p1: (0.5, 0.866) against (1, 0) gives 60. A p1 on the axis has no azimuth, and 0 is
    // expected.
    struct Case {
        Vec3<float> p1, p2, p3, p4;
        float torsion;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, 90.0f},  // a turned clockwise onto d, seen along b->c
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, -1, 1}, -90.0f},
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {-1, 0, 1}, 180.0f},  // anti-periplanar
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, 0.0f},     // syn-periplanar
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0.5f, 0.8660254f, 1}, 60.0f},
        {{0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, 0.0f},  // collinear first bond
    };
    for (const auto& c : cases) {
        // Magnitudes are compared first, so a wrong sign alone fails just the next check, while a
        // wrong size fails both. A result of -180 for the anti-periplanar case also shows up
        // there.
        EXPECT_NEAR(std::abs(Dihedral_Angle(c.p1, c.p2, c.p3, c.p4)), std::abs(c.torsion), 1e-4);
        EXPECT_NEAR(Dihedral_Angle(c.p1, c.p2, c.p3, c.p4), c.torsion, 1e-4) << c.p4[0] << c.p4[1];
    }
    // Mirror image: the sign flips.
    EXPECT_NEAR(Dihedral_Angle({-1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}), -90.0f, 1e-4);
}

TEST(AnglesAndCells, WrapAndReduce) {
    // 1.5 pi lies beyond pi, so a full turn is taken off: 1.5 pi - 2 pi = -0.5 pi.
    EXPECT_NEAR(Wrap_Angle(float(1.5 * M_PI)), float(-0.5 * M_PI), 1e-6);
    EXPECT_NEAR(Wrap_Angle(float(0.5 * M_PI)), float(0.5 * M_PI), 1e-6);
    EXPECT_FLOAT_EQ(Reduce_To_Cell_Scalar(-0.25f), 0.75f);
    // The reduced range is half open: 1 itself goes to 0.
    EXPECT_FLOAT_EQ(Reduce_To_Cell_Scalar(1.0f), 0.0f);
    const auto w = Wrap_Angle_Vector(std::vector<float>{float(3 * M_PI / 2), 0.25f});
    EXPECT_NEAR(w[0], -M_PI / 2, 1e-6);
    EXPECT_NEAR(w[1], 0.25f, 1e-7);
}

TEST(DistancesInCells, ValuesKnownByHand) {
    const Cell_Type nacl = Make({5.64f, 5.64f, 5.64f}, {90, 90, 90});
    EXPECT_NEAR(Distance_In_Cell({0, 0, 0}, {0.5f, 0, 0}, nacl), 2.82f, 1e-5);  // Na-Cl
    EXPECT_NEAR(Distance_In_Cell({0, 0, 0}, {0.5f, 0.5f, 0}, nacl), 5.64 / std::sqrt(2.0), 1e-5);
    for (char frame : {'A', 'C'}) {
        const Cell_Type mono = Make({5, 6, 7}, {90, 100, 90}, frame);
        // |a + c|^2 = a^2 + c^2 + 2ac cos(beta)
        const double want = std::sqrt(25.0 + 49.0 + 70.0 * std::cos(100 / Deg));
        // The sum is 25 + 49 - 12.16 = 61.84, a distance of about 7.864 in either frame.
        EXPECT_NEAR(Distance_In_Cell({0, 0, 0}, {1, 0, 1}, mono), want, 1e-5);
        EXPECT_NEAR(Distance_In_Cell_Dp({0, 0, 0}, {1, 0, 1}, mono), want, 1e-5);
    }
    const Cell_Type hex = Make({3, 3, 5}, {90, 90, 120});
    // With gamma = 120 the diagonal a + b is as long as the edges: 9 + 9 + 2*9*(-0.5) = 9.
    EXPECT_NEAR(Distance_In_Cell({0, 0, 0}, {1, 1, 0}, hex), 3.0f, 1e-5);
    Matrix<float> g(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g(i, j) = hex.GD[i][j];
    // With the metric, the indices count along the cell axes: a.b / (|a||b|) = -4.5 / 9 gives 120.
    // Without one, as in the next check, the axes are taken as orthonormal.
    EXPECT_NEAR(Angle_Between_Vectors_I(std::vector<int>{1, 0, 0}, std::vector<int>{0, 1, 0}, &g), 120.0f,
                1e-4);
    EXPECT_NEAR(Angle_Between_Vectors_R(std::vector<float>{1, 0, 0}, std::vector<float>{0, 1, 0}), 90.0f,
                1e-5);
    // Vectors of different lengths, here 2 and 3, give exactly 0.
    EXPECT_EQ(Angle_Between_Vectors_R(std::vector<float>{1, 0}, std::vector<float>{0, 1, 0}), 0.0f);
    // Two unit vectors at right angles are sqrt(2) apart, whichever of the two angles is the polar
    // one.
    EXPECT_NEAR(Distance_By_Code({1, 90, 0}, {1, 90, 90}, "s"), std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(Distance_By_Code({1, 2, 3}, {4, 6, 3}), 5.0f, 1e-6);
    // An unknown code returns 0, which a caller cannot tell from coincident points.
    EXPECT_EQ(Distance_By_Code({1, 2, 3}, {4, 6, 3}, "x"), 0.0f);
}

TEST(Rotations, ExtractionsInvertTheConstructions) {
    float phi = 0, theta = 0, chi = 0;
    ASSERT_TRUE(Get_PhiTheChi(Matrix_From_PhiTheChi(30, 40, 50, "D"), phi, theta, chi, "D"));
    EXPECT_NEAR(phi, 30, 1e-3);
    EXPECT_NEAR(theta, 40, 1e-3);
    EXPECT_NEAR(chi, 50, 1e-3);
    ASSERT_TRUE(Get_PhiTheChi(Rotation_About_X(0), phi, theta, chi));
    EXPECT_EQ(phi + theta + chi, 0.0f);
    // A marker value: the refused matrix below must leave the output as it was.
    phi = 7;
    // The determinant is still 1, but the first two rows have a dot product of 0.1, so a check of
    // the determinant alone would accept this matrix.
    Mat3<float> bad{{{1, 0.1f, 0}, {0, 1, 0}, {0, 0, 1}}};
    Init_Err_Geometry();
    EXPECT_FALSE(Get_PhiTheChi(bad, phi, theta, chi));
    EXPECT_TRUE(ERR_Geometry);
    EXPECT_EQ(phi, 7.0f);
    float om = 0, ch = 0, ph = 0;
    ASSERT_TRUE(Get_OmegaChiPhi(Rotation_About_Z(25, "d"), om, ch, ph, "d"));
    EXPECT_NEAR(ph, -25.0f, 1e-4);  // atan2(R12, R11) of a turn about z
    // Rx(a1) Ry(a2) Rz(a3)
    const auto e = Euler_Matrix_Deg(0, 0, 90);
    const auto z = Rotation_About_Z(90, "D");
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(e[i][j], z[i][j], 1e-6);
}

TEST(Rotations, AxisAngleOfARightHandedTurn) {
    // The length of n is 3, hence the n[i] / 3 below. The returned axis is divided by its own
    // length, so its scale is not tested.
    const Vec3<float> n{1, 2, 2};
    Vec3<float> axis{};
    float angle = 0;
    Get_Axis_Angle_From_Matrix(LTCX_Crystal_Metrics::Rot_Matrix(n, 70.0f), axis, angle);
    EXPECT_NEAR(angle, 70.0f, 1e-3);
    const float len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(axis[i] / len, n[i] / 3.0f, 1e-4);  // same direction, not opposite
    // Half turns about n and -n have the same matrix; the axis along n is the one required here.
    Get_Axis_Angle_From_Matrix(LTCX_Crystal_Metrics::Rot_Matrix(n, 180.0f), axis, angle);
    EXPECT_NEAR(angle, 180.0f, 1e-3);
    const float l2 = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(axis[i] / l2, n[i] / 3.0f, 1e-3);
    // Just short of a half turn the sense still counts: 179.9995 about -n
    // is 0.001 degrees away from 179.9995 about n.
    for (const float a : {179.999f, 179.9995f, 179.9999f})
        for (const float sense : {1.0f, -1.0f}) {
            // The axis is reversed, not the angle. Its sign rests on the antisymmetric part of the
            // matrix, proportional to sin(a), which at 179.9999 degrees is about 1.7e-6, not far
            // above float rounding.
            const Vec3<float> u{sense * n[0], sense * n[1], sense * n[2]};
            Get_Axis_Angle_From_Matrix(LTCX_Crystal_Metrics::Rot_Matrix(u, a), axis, angle);
            // A result rounded to 180 would fail for 179.999 and 179.9995, which are 1e-3 and 5e-4
            // away, but pass for 179.9999.
            EXPECT_NEAR(angle, a, 2e-4) << a;
            const float l = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(axis[i] / l, u[i] / 3.0f, 1e-3) << a << " " << sense;
        }
}

TEST(Rotations, AligningVectorsIsAProperRotation) {
    struct Case {
        Vec3<float> u, v;
    };
    // The second pair is antiparallel and the third parallel: both cross products vanish and give
    // no rotation axis.
    for (const auto& c :
         {Case{{1, 2, 3}, {-2, 1, 0.5f}}, Case{{1, 0, 0}, {-2, 0, 0}}, Case{{0, 3, 0}, {0, 1, 0}}}) {
        Mat3<float> r;
        Rotation_Aligning_Vectors(c.u, c.v, r);
        const Vec3<float> ru = Apply(r, c.u);
        const float lu = std::sqrt(c.u[0] * c.u[0] + c.u[1] * c.u[1] + c.u[2] * c.u[2]);
        const float lv = std::sqrt(c.v[0] * c.v[0] + c.v[1] * c.v[1] + c.v[2] * c.v[2]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(ru[i] / lu, c.v[i] / lv, 1e-5);
        // A reflection could also carry u onto v, but its determinant would be -1.
        EXPECT_NEAR(LTCX_Math_3D::Determ_A_R(r), 1.0f, 1e-5);
    }
}

TEST(Rotations, FrameEulerAngles) {
    const Cell_Type c = Make({5, 6, 7}, {90, 100, 90});
    Mat3<float> frame;
    float phi, theta, chi;
    // The points are fractional. First minus third is (0.2, 0, 0.3), the direction checked at the
    // end.
    ASSERT_TRUE(Get_Frame_Euler_Angles({{0.3f, 0.1f, 0.4f}, {0.1f, 0.5f, 0.2f}, {0.1f, 0.1f, 0.1f}}, c.Cr_Orth_cel, phi, theta, chi, &frame));
    const auto m = Matrix_From_PhiTheChi(phi, theta, chi);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], frame[i][j], 1e-5);
    // The third axis points at p_axis.
    const Vec3<float> d = Apply(c.Cr_Orth_cel, {0.2f, 0.0f, 0.3f});
    const float ld = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The axes of the frame are the columns of the matrix, so the third axis is read as
    // frame[i][2].
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(frame[i][2], d[i] / ld, 1e-5);
}

namespace {

// Numerical propagation: derivatives of f with respect to the six cell
// parameters and nine coordinates, combined with their sigmas.
double Propagate(const Vec3<float>& l, const Vec3<float>& a, const Vec3<float>& sl, const Vec3<float>& sa,
                 std::array<Vec3<float>, 3> x, const std::array<Vec3<float>, 3>& sx,
                 const std::function<double(const Cell_Type&, const std::array<Vec3<float>, 3>&)>& f) {
    double s2 = 0;
    for (int k = 0; k < 6; ++k) {
        const double sig = k < 3 ? sl[k] : sa[k - 3];
        // A fixed parameter adds nothing to the variance, so its two shifted cells need not be
        // built.
        if (sig == 0) continue;
        const float h = k < 3 ? 1e-3f : 1e-2f;
        Vec3<float> lp = l, lm = l, ap = a, am = a;
        if (k < 3) {
            lp[k] += h;
            lm[k] -= h;
        } else {
            ap[k - 3] += h;
            am[k - 3] -= h;
        }
        // For cell angles the derivative is per degree and the sigma is in degrees, so the product
        // has the unit of f.
        const double der = (f(Make(lp, ap), x) - f(Make(lm, am), x)) / (2 * h);
        s2 += der * der * sig * sig;
    }
    const Cell_Type c = Make(l, a);
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 3; ++i) {
            // The coordinate is put back from the saved value, because adding and subtracting h in
            // single precision may not return to it exactly. x is a copy, so the caller's
            // positions stay unchanged.
            const float keep = x[p][i], h = 1e-3f;
            x[p][i] = keep + h;
            const double fp = f(c, x);
            x[p][i] = keep - h;
            const double fm = f(c, x);
            x[p][i] = keep;
            s2 += std::pow((fp - fm) / (2 * h) * sx[p][i], 2);
        }
    return std::sqrt(s2);
}

}  // namespace

TEST(DistanceAndAngleSigma, AgreeWithFiniteDifferencePropagation) {
    const Vec3<float> l{5.2f, 6.1f, 7.3f}, a{90, 101.5f, 90}, sl{0.002f, 0.003f, 0.004f}, sa{0, 0.04f, 0};
    const std::array<Vec3<float>, 3> x{{{0.11f, 0.23f, 0.31f}, {0.32f, 0.18f, 0.47f}, {0.41f, 0.45f, 0.33f}}};
    const std::array<Vec3<float>, 3> sx{
        {{0.001f, 0.002f, 0.001f}, {0.002f, 0.001f, 0.003f}, {0.001f, 0.001f, 0.002f}}};
    for (char frame : {'A', 'C'}) {
        const Cell_Type c = Make(l, a, frame, sl, sa);
        Deriv_Orth d;
        // The derivatives belong to one cell and its frame, so they are computed anew for each.
        Get_Deriv_Orth_Cell(c, d);
        float dis = 0, sd = 0;
        Distance_Sigma(c, d, x[0], x[1], sx[0], sx[1], dis, sd);
        // The reference cells use the default frame 'C' on both passes, so the 'A' result is
        // checked against a value from the other frame. The third atom does not enter the distance
        // and contributes zero.
        const double want_d = Propagate(l, a, sl, sa, x, sx, [](const Cell_Type& cc, const auto& p) {
            return double(Distance_In_Cell(p[0], p[1], cc));
        });
        EXPECT_NEAR(sd, want_d, 0.02 * want_d) << frame;
        float ang = 0, sg = 0;
        // The second atom is the vertex, as in angle_of, which subtracts p[1] from both ends.
        ASSERT_TRUE(Angle_Sigma(c, d, {x[0], sx[0]}, {x[1], sx[1]}, {x[2], sx[2]}, ang, sg));
        const auto angle_of = [](const Cell_Type& cc, const std::array<Vec3<float>, 3>& p) {
            const Vec3<float> u =
                Apply(cc.Cr_Orth_cel, {p[0][0] - p[1][0], p[0][1] - p[1][1], p[0][2] - p[1][2]});
            const Vec3<float> v =
                Apply(cc.Cr_Orth_cel, {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]});
            const double uv = double(u[0]) * v[0] + double(u[1]) * v[1] + double(u[2]) * v[2];
            const double lu = std::sqrt(double(u[0]) * u[0] + double(u[1]) * u[1] + double(u[2]) * u[2]);
            const double lv = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
            return std::acos(uv / (lu * lv)) * Deg;
        };
        EXPECT_NEAR(ang, angle_of(c, x), 1e-3);
        const double want_a = Propagate(l, a, sl, sa, x, sx, angle_of);
        EXPECT_NEAR(sg, want_a, 0.03 * want_a) << frame;
    }
    const Cell_Type c = Make(l, a);
    Deriv_Orth d;
    Get_Deriv_Orth_Cell(c, d);
    // Starting from 1 shows that the failed call really writes the zeros.
    float ang = 1, sg = 1;
    // The first atom and the vertex coincide, so one side has zero length and the angle is
    // undefined.
    EXPECT_FALSE(Angle_Sigma(c, d, {x[0], sx[0]}, {x[0], sx[1]}, {x[2], sx[2]}, ang, sg));
    // The 46 characters include the trailing blank; whatever follows in the message is not
    // compared.
    EXPECT_EQ(std::string(ERR_Geometry_Mess).substr(0, 46), "Some of the distances between atoms are zero! ");
    EXPECT_EQ(ang, 0.0f);
    EXPECT_EQ(sg, 0.0f);
}

TEST(PointList, AllocationMakesRoomForTheCount) {
    Point_List_Type p;
    // 9 is neither of the expected codes, so a status left unwritten would be noticed.
    int status = 9;
    Allocate_Point_List(0, p, status);
    EXPECT_EQ(status, 1);
    Allocate_Point_List(2, p, status);
    EXPECT_EQ(status, 0);
    // This label must be gone after the next allocation: growing the list resets its contents
    // instead of keeping them.
    p.Label[1] = "O1";
    Allocate_Point_List(5, p, status);
    EXPECT_EQ(status, 0);
    EXPECT_GE(p.X.size(), 5u);
    EXPECT_GE(p.Label.size(), 5u);
    EXPECT_EQ(p.Label[1], "");
    // N_Points counts points in use, not the room allocated, so it stays 0 here.
    EXPECT_EQ(p.N_Points, 0);
    Deallocate_Point_List(p);
    EXPECT_TRUE(p.X.empty());
}
