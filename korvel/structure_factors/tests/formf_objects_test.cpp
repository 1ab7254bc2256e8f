// Shape functions of the scattering objects: the limits, the box against a
// numerical integral over its volume, and the derivatives against central
// differences (numpy's and scipy's values in objects_numpy_check.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numbers>
#include <vector>

#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/formf_objects.hpp"

namespace Korvel {
namespace {

constexpr double PI = std::numbers::pi;

double Central(const std::function<double(double)>& f, double x, double h) {
    return (f(x - 2 * h) - 8 * f(x - h) + 8 * f(x + h) - f(x + 2 * h)) / (12 * h);
}

// The closed forms in extended precision (their cancellation near 0 then
// stays far below the tolerances).
Function_Slope Phi1_Reference(long double x) {
    const long double f = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    return {double(f), double(3 / x * (std::sin(x) / x - f))};
}
Function_Slope Phi2_Reference(long double x) {
    const long double g = x * std::cos(x) - 3 * std::sin(x) + 2 * x, dg = 2 - 2 * std::cos(x) - x * std::sin(x);
    const long double x5 = x * x * x * x * x;
    return {double(60 * g / x5), double((60 * dg - 300 * g / x) / x5)};
}

TEST(FormfObjects, SphereFunctionsAreOneAtZeroAndTheirClosedFormsElsewhere) {
    const std::array<Function_Slope (*)(double), 2> phi = {Sphere_Phi1, Sphere_Phi2};
    const std::array<Function_Slope (*)(long double), 2> ref = {Phi1_Reference, Phi2_Reference};
    for (std::size_t n = 0; n < 2; ++n) {
        EXPECT_EQ(phi[n](0.0).f, 1.0);
        EXPECT_EQ(phi[n](0.0).df, 0.0);
        // Either side of the switch to the series, and beyond.
        for (double x : {0.05, 0.3, 0.9999999, 1.0000001, 1.7, 4.4934, 9.0}) {
            EXPECT_NEAR(phi[n](x).f, ref[n](x).f, 1e-10) << n << " " << x;
            EXPECT_NEAR(phi[n](x).df, ref[n](x).df, 1e-9) << n << " " << x;
        }
    }
    // Phi1 vanishes at the first root of tan x = x.
    EXPECT_NEAR(Sphere_Phi1(4.493409457909064).f, 0.0, 1e-12);
}

// The volume integral of cos(q.r) over the box by the midpoint rule: it
// factorises into three one-dimensional integrals.
double Box_Integral(double Q, double a, double b, double c, double theta, double phi) {
    const std::array<double, 3> q = {Q * std::sin(theta) * std::cos(phi), Q * std::sin(theta) * std::sin(phi),
                                     Q * std::cos(theta)};
    const std::array<double, 3> half = {a, b, c};
    double B = 1;
    constexpr int n = 4000;
    for (int i = 0; i < 3; ++i) {
        double s = 0;
        const double h = 2 * half[std::size_t(i)] / n;
        for (int k = 0; k < n; ++k) s += std::cos(q[std::size_t(i)] * (-half[std::size_t(i)] + (k + 0.5) * h)) * h;
        B *= s;
    }
    return B;
}

struct Box_Case {
    double Q, a, b, c, theta, phi;
};

TEST(FormfObjects, BoxIsItsVolumeIntegralAlongAxesAndPlanesToo) {
    const std::vector<Box_Case> cases = {{1.3, 2.0, 3.0, 1.5, 0.7, 0.4},      // general
                                         {1.3, 2.0, 3.0, 1.5, 0.0, 0.0},      // along z
                                         {1.3, 2.0, 3.0, 1.5, PI / 2, 0.0},   // along x
                                         {1.3, 2.0, 3.0, 1.5, PI / 2, 0.9},   // in the xy plane
                                         {0.9, 2.0, 3.0, 1.5, 1.1, PI / 2},   // in the yz plane
                                         {0.0, 2.0, 3.0, 1.5, 0.7, 0.4}};     // Q = 0: 8abc
    for (const Box_Case& k : cases) {
        const double B = FORMF_BOX(k.Q, k.a, k.b, k.c, k.theta, k.phi, false).B;
        EXPECT_NEAR(B, Box_Integral(k.Q, k.a, k.b, k.c, k.theta, k.phi), 1e-5 * 8 * k.a * k.b * k.c)
            << k.theta << " " << k.phi;
    }
    EXPECT_DOUBLE_EQ(FORMF_BOX(0.0, 2.0, 3.0, 1.5, 0.7, 0.4, false).B, 72.0);
    // A box with an edge of zero has no volume.
    EXPECT_EQ(FORMF_BOX(1.3, 0.0, 3.0, 1.5, 0.7, 0.4, true).B, 0.0);
}

TEST(FormfObjects, BoxDerivativesMatchCentralDifferences) {
    const std::vector<Box_Case> cases = {{1.3, 2.0, 3.0, 1.5, 0.7, 0.4}, {1.3, 2.0, 3.0, 1.5, 0.0, 0.0},
                                         {1.3, 2.0, 3.0, 1.5, PI / 2, 0.9}, {2.1, 0.5, 1.0, 2.5, 2.2, -1.3}};
    for (const Box_Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.theta << " " << k.phi);
        const Box_Factor d = FORMF_BOX(k.Q, k.a, k.b, k.c, k.theta, k.phi, true);
        const double h = 1e-4, tol = 1e-6 * 8 * k.a * k.b * k.c;
        EXPECT_NEAR(d.da, Central([&](double v) { return FORMF_BOX(k.Q, v, k.b, k.c, k.theta, k.phi, false).B; }, k.a, h), tol);
        EXPECT_NEAR(d.db, Central([&](double v) { return FORMF_BOX(k.Q, k.a, v, k.c, k.theta, k.phi, false).B; }, k.b, h), tol);
        EXPECT_NEAR(d.dc, Central([&](double v) { return FORMF_BOX(k.Q, k.a, k.b, v, k.theta, k.phi, false).B; }, k.c, h), tol);
        EXPECT_NEAR(d.dtheta, Central([&](double v) { return FORMF_BOX(k.Q, k.a, k.b, k.c, v, k.phi, false).B; }, k.theta, h), tol);
        EXPECT_NEAR(d.dphi, Central([&](double v) { return FORMF_BOX(k.Q, k.a, k.b, k.c, k.theta, v, false).B; }, k.phi, h), tol);
    }
    const Box_Factor off = FORMF_BOX(1.3, 2.0, 3.0, 1.5, 0.7, 0.4, false);
    EXPECT_EQ(off.da, 0.0);
    EXPECT_EQ(off.dtheta, 0.0);
}

TEST(FormfObjects, SpheroidIsTheSphereFunctionOfItsEffectiveRadius) {
    // A sphere (epsilon 1) at any angle; Q = 0 gives 1.
    for (double theta : {0.0, 0.6, PI / 2}) EXPECT_NEAR(FORMF_SPHEROID(0.8, 3.0, 1.0, theta, false).F, Sphere_Phi1(2.4).f, 1e-14);
    EXPECT_EQ(FORMF_SPHEROID(0.0, 3.0, 0.5, 0.4, true).F, 1.0);
    // Along its axis a spheroid is seen with its polar semi-axis eps R.
    EXPECT_NEAR(FORMF_SPHEROID(0.8, 3.0, 0.5, 0.0, false).F, Sphere_Phi1(0.8 * 1.5).f, 1e-14);
    for (double theta : {0.0, 0.5, 1.2}) {
        const double Q = 0.9, R = 2.5, eps = 0.6, h = 1e-5;
        const Spheroid_Factor s = FORMF_SPHEROID(Q, R, eps, theta, true);
        EXPECT_NEAR(s.dR, Central([&](double v) { return FORMF_SPHEROID(Q, v, eps, theta, false).F; }, R, h), 1e-8);
        EXPECT_NEAR(s.deps, Central([&](double v) { return FORMF_SPHEROID(Q, R, v, theta, false).F; }, eps, h), 1e-8);
        EXPECT_NEAR(s.dtheta, Central([&](double v) { return FORMF_SPHEROID(Q, R, eps, v, false).F; }, theta, h), 1e-8);
    }
}

Object_Setup Object(Object_Shape shape) {
    Object_Setup o;
    o.shape = shape;
    o.Phi = 0.4;
    o.Th = 0.9;
    o.Chi = -0.3;
    switch (shape) {
    case Object_Shape::Ellipsoid: o.p = {2.0, 3.0, 4.5, 0, 0, 0}, o.Exc = 1.4, o.Dsh = {0.5, -0.3, 0.8}; break;
    case Object_Shape::Cylinder: o.p = {1.5, 3.0, 4.0, 0, 0, 0}, o.Dsh = {-1.0, 1.0, 0}; break;
    case Object_Shape::Boxes: o.p = {2.0, 3.0, 1.5, 1.0, 1.2, 0.7}, o.Dsh = {1.0, -0.6, 0}; break;
    case Object_Shape::Other: break;
    }
    Object_Rotation(o);
    return o;
}

// The parameter behind V[n].
double& Parameter(Object_Setup& o, int n) {
    if (n == 0) return o.Phi;
    if (n == 1) return o.Th;
    if (n == 2) return o.Chi;
    if (n == 6 && o.shape == Object_Shape::Ellipsoid) return o.Exc;
    if (n < 9) return o.p[std::size_t(n - 3)];
    return o.Dsh[std::size_t(n - 9)];
}

TEST(FormfObjects, EveryObjectSlotMatchesCentralDifferences) {
    const std::vector<std::array<double, 3>> qs = {{0.31, -0.52, 0.44}, {0.9, 0.1, -0.2}, {-0.05, 0.6, 0.7}};
    for (Object_Shape shape : {Object_Shape::Ellipsoid, Object_Shape::Cylinder, Object_Shape::Boxes})
        for (const auto& q : qs) {
            SCOPED_TRACE(::testing::Message() << int(shape) << " q " << q[0] << " " << q[1] << " " << q[2]);
            Object_Setup o = Object(shape);
            std::array<double, 12> V{}, scratch{};
            const double F = FORMF_SHAPE(o, q, true, V);
            EXPECT_NE(F, 0.0);
            for (int n = 0; n < 12; ++n) {
                const double keep = Parameter(o, n);
                const double d = Central(
                    [&](double v) {
                        Object_Setup t = o;
                        Parameter(t, n) = v;
                        Object_Rotation(t);
                        return FORMF_SHAPE(t, q, false, scratch);
                    },
                    keep, 1e-5);
                EXPECT_NEAR(V[std::size_t(n)], d, 2e-4 * std::max(1.0, std::abs(F))) << "slot " << n;
            }
        }
}

// Half the volume integral of cos(q.r) over a solid cylinder of radius R
// and height 2H along z (midpoint rule over the height and a chord of the disc).
double Cylinder_Integral(double R, double H, double q_axial, double q_across) {
    constexpr int n = 4000;
    double axial = 0, disc = 0;
    for (int k = 0; k < n; ++k) {
        const double z = -H + (k + 0.5) * 2 * H / n, x = -R + (k + 0.5) * 2 * R / n;
        axial += std::cos(q_axial * z) * 2 * H / n;
        disc += std::cos(q_across * x) * 2 * std::sqrt(R * R - x * x) * 2 * R / n;
    }
    return axial * disc / 2;
}

TEST(FormfObjects, HollowCylinderIsItsVolumeIntegralAlongAndAcrossItsAxis) {
    Object_Setup o = Object(Object_Shape::Cylinder);
    o.Phi = o.Th = o.Chi = 0;   // axis along z
    Object_Rotation(o);
    std::array<double, 12> V{};
    const double Rint = o.p[0], Rext = o.p[1], H = o.p[2];
    for (const auto& q : std::vector<std::array<double, 2>>{{0.4, 0.7}, {0.9, 0.0}, {0.0, 1.1}, {0.0, 0.0}}) {
        const double F = FORMF_SHAPE(o, {q[1], 0.0, q[0]}, false, V);
        const double ref = Cylinder_Integral(Rext, H, q[0], q[1]) - Cylinder_Integral(Rint, H, q[0], q[1]);
        EXPECT_NEAR(F, ref, 1e-4 * PI * H * Rext * Rext) << q[0] << " " << q[1];
    }
    EXPECT_NEAR(FORMF_SHAPE(o, {0, 0, 0}, true, V), PI * H * (Rext * Rext - Rint * Rint), 1e-12);
}

// With KORVEL_OBJECTS_TABLE set: boxes ("box Q a b c theta phi B") and the
// hollow cylinder with its axis along z ("cylinder Rint Rext H q_axial
// q_across F"), along, across and oblique to the axes, for
// objects_numpy_check.py.
TEST(FormfObjects, ReferenceTable) {
    const char* path = std::getenv("KORVEL_OBJECTS_TABLE");
    if (path == nullptr) GTEST_SKIP() << "written for the numpy and scipy comparison only";
    std::ofstream out(path);
    out.precision(15);
    for (double Q : {0.0, 0.4, 1.3, 2.9})
        for (const auto& a : std::vector<std::array<double, 2>>{{0.7, 0.4}, {0.0, 0.0}, {PI / 2, 0.0}, {PI / 2, 0.9},
                                                               {1.1, PI / 2}, {2.3, -1.2}})
            out << "box " << Q << " 1.3 0.8 2.1 " << a[0] << ' ' << a[1] << ' '
                << FORMF_BOX(Q, 1.3, 0.8, 2.1, a[0], a[1], false).B << '\n';
    Object_Setup o = Object(Object_Shape::Cylinder);
    o.Phi = o.Th = o.Chi = 0;   // axis along z
    Object_Rotation(o);
    std::array<double, 12> V{};
    for (const auto& q : std::vector<std::array<double, 2>>{
             {0.0, 0.0}, {0.4, 0.0}, {1.7, 0.0}, {0.0, 0.6}, {0.0, 2.2}, {0.4, 0.7}, {1.1, 1.3}, {2.5, 0.3}})
        out << "cylinder " << o.p[0] << ' ' << o.p[1] << ' ' << o.p[2] << ' ' << q[0] << ' ' << q[1] << ' '
            << FORMF_SHAPE(o, {q[1], 0.0, q[0]}, false, V) << '\n';
}

TEST(FormfObjects, EllipsoidAtZeroIsItsWeightedVolume) {
    Object_Setup o = Object(Object_Shape::Ellipsoid);
    std::array<double, 12> V{};
    double sum = 0;
    for (int j = 0; j < 3; ++j) sum += o.Dsh[std::size_t(j)] * std::pow(o.p[std::size_t(j)], 3);
    EXPECT_NEAR(FORMF_SHAPE(o, {0, 0, 0}, true, V), 4 * PI / 3 * o.Exc * sum, 1e-12);
    // An object of no known shape scatters as 1, with no derivatives.
    Object_Setup other = Object(Object_Shape::Other);
    EXPECT_EQ(FORMF_SHAPE(other, {0.3, 0.2, 0.1}, true, V), 1.0);
    for (double v : V) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace Korvel
