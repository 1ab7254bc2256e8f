// Frames, nodes and measured points: the frame is an isometry of the
// reciprocal metric with u along x and the plane in xy; node counts against
// lattice-point counts; scattering vectors of the six geometries at
// |z1| = 2 sin(theta)/lambda.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "orvane/tests/fixture.hpp"

using namespace Orvane_Test;
using Orvane::Mat3f;
using Orvane::Times;
using Orvane::Vec3f;

namespace {

constexpr double Pi = 3.14159265358979323846;

double Length(const Vec3f& x) { return std::sqrt(double(x[0]) * x[0] + double(x[1]) * x[1] + double(x[2]) * x[2]); }

void Set_Cell(Orvane::Cell_Type& c, float a, float b, float cc, float al, float be, float ga) {
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({a, b, cc}, {al, be, ga}, c));
}

}  // namespace

TEST(PlaneFrame, IsAnIsometryWithUAlongXAndThePlaneInXY) {
    std::mt19937 gen(147);
    std::uniform_real_distribution<float> len(2.0f, 15.0f), ang(60.0f, 120.0f), idx(-3.0f, 3.0f);
    Session s;
    int tried = 0;
    while (tried < 1000) {
        Orvane::Cell_Type cell;
        const float al = ang(gen), be = ang(gen), ga = ang(gen);
        // A real cell needs each angle below the sum of the two others.
        if (al + be + ga >= 355 || al >= be + ga || be >= al + ga || ga >= al + be) continue;
        if (!LTCX_Crystal_Metrics::Set_Crystal_Cell({len(gen), len(gen), len(gen)}, {al, be, ga}, cell)) continue;
        const Vec3f u = {std::round(idx(gen)), std::round(idx(gen)), std::round(idx(gen))};
        const Vec3f w = {std::round(idx(gen)), std::round(idx(gen)), std::round(idx(gen))};
        const double lu = std::sqrt(Orvane::Metric_Product(u, u, cell.GR));
        const double lw = std::sqrt(Orvane::Metric_Product(w, w, cell.GR));
        if (lu < 1e-3 || lw < 1e-3) continue;
        const double cg = Orvane::Metric_Product(u, w, cell.GR) / (lu * lw);
        if (std::abs(cg) > 0.99) continue;  // nearly parallel: not a plane
        ++tried;
        const Mat3f m = Orvane::Plane_Frame(s.v, u, w, cell);
        const Vec3f mu = Times(m, u), mw = Times(m, w);
        const double tol = 2e-4 * std::max(lu, lw);
        EXPECT_NEAR(mu[0], lu, tol);
        EXPECT_NEAR(mu[1], 0, tol);
        EXPECT_NEAR(mu[2], 0, tol);
        EXPECT_NEAR(mw[2], 0, tol);
        EXPECT_GT(mw[1], 0);
        EXPECT_NEAR(mw[0] / lw, cg, 2e-4);
        EXPECT_NEAR(Length(mw), lw, tol);
        // Any index vector keeps its metric length, and a vector on the
        // positive side of (u, w) lands at z > 0.
        const Vec3f x = {std::round(idx(gen)), std::round(idx(gen)), std::round(idx(gen))};
        const double lx = std::sqrt(Orvane::Metric_Product(x, x, cell.GR));
        EXPECT_NEAR(Length(Times(m, x)), lx, 3e-4 * std::max(1.0, lx));
        const Vec3f n = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        // n is the zone axis in direct space; its reciprocal-space image as the
        // third frame vector: any x with det(u, w, x) > 0 goes to z > 0.
        const float det = n[0] * x[0] + n[1] * x[1] + n[2] * x[2];
        if (std::abs(det) > 0.5f) {
            EXPECT_EQ(Times(m, x)[2] > 0, det > 0);
        }
        EXPECT_FLOAT_EQ(s.v.axes.Max_Symbol_Size, float(0.7 * lu));
    }
}

TEST(Nodes, CubicCapacityCountsAndParallelPlanes) {
    Session s;
    Set_Cell(s.v.crystal.Cells[0], 5, 5, 5, 90, 90, 90);
    s.v.crystal.Num_Cells = 1;
    s.v.crystal.D_Min = 1.0f;
    Orvane::Generate_Lattice_Nodes(s.v);
    ASSERT_FALSE(s.v.view.Input_Error);
    EXPECT_EQ(s.v.refl.Node_Coords.size(), 2197u);  // (2 (nint 5 + 1) + 1)^3
    // Lattice points with h^2 + k^2 + l^2 <= 25: 515, the origin not among the nodes.
    EXPECT_EQ(s.v.refl.Plane_Nodes.NRef, 514);
    for (int n = 0; n < s.v.refl.Plane_Nodes.NRef; ++n) {
        const auto& h = s.v.refl.Plane_Nodes.Ref[n].H;
        EXPECT_NEAR(Length(s.v.refl.Node_Coords[n]), std::sqrt(double(h[0] * h[0] + h[1] * h[1] + h[2] * h[2])) / 5,
                    1e-5);
    }
    // The c* plane: the nodes of the disc of radius 5 in h and k.
    Orvane::Generate_Plane_Nodes(s.v, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(s.v.refl.Plane_Nodes.NRef, 80);  // 81 points with h^2 + k^2 <= 25, less the origin
    // (1,1,0) and (0,0,1): the out-of-plane vector is (1,0,0); nodes lie in z = 0.
    Orvane::Generate_Plane_Nodes(s.v, {1, 1, 0}, {0, 0, 1});
    ASSERT_FALSE(s.v.view.Input_Error);
    for (int n = 0; n < s.v.refl.Plane_Nodes.NRef; ++n) EXPECT_NEAR(s.v.refl.Node_Coords[n][2], 0, 1e-6);
    // Parallel vectors span no plane: refused with a message, nodes kept.
    const int before = s.v.refl.Plane_Nodes.NRef;
    Orvane::Generate_Plane_Nodes(s.v, {1, 0, 0}, {2, 0, 0});
    EXPECT_TRUE(s.v.view.Input_Error);
    EXPECT_EQ(s.v.refl.Plane_Nodes.NRef, before);
    ASSERT_EQ(s.Errors().size(), 1u);
    // A d_min that is not positive: the capacity message.
    Session t;
    Set_Cell(t.v.crystal.Cells[0], 5, 5, 5, 90, 90, 90);
    t.v.crystal.D_Min = 0;
    Orvane::Generate_Lattice_Nodes(t.v);
    EXPECT_TRUE(t.v.view.Input_Error);
    ASSERT_EQ(t.Errors().size(), 1u);
    EXPECT_NE(t.Errors()[0].find("Number of estimated reflections was zero!"), std::string::npos);
}

TEST(Nodes, LayerRangesAndReflectionPoints) {
    Session s;
    Set_Cell(s.v.crystal.Cells[0], 4, 5, 6, 90, 90, 90);
    s.v.crystal.Num_Cells = 1;
    auto& list = s.v.refl.Reflections;
    LTCX_Reflections_Utilities::Init_Reflist(list, 3);
    list.Ref[0].H = {-3, 1, -2};
    list.Ref[1].H = {-1, 4, -5};
    list.Ref[2].H = {-2, -2, -1};
    for (auto& r : list.Ref) {
        r.SinTh_Lda = LTCX_Reflections_Utilities::Hs_I(r.H, s.v.crystal.Cells[0]);
        r.Fobs = 7, r.Fc = 5, r.Aux1 = 2;
    }
    Orvane::Set_Layer_Ranges(s.v);
    EXPECT_EQ(s.v.view.Layer_Range[0], (std::array<int, 2>{-3, -1}));
    EXPECT_EQ(s.v.view.Layer[0], 0);  // all negative: the start layer is 0
    EXPECT_EQ(s.v.view.Layer[1], 0);
    EXPECT_EQ(s.v.view.Layer_Range[2], (std::array<int, 2>{-5, -1}));
    s.v.crystal.D_Min = 0.5f;
    s.v.view.Intensity_Mode = 2;
    Orvane::Generate_Lattice_Nodes(s.v);
    ASSERT_EQ(s.v.points.Num_Points, 3);
    for (int k = 0; k < 3; ++k) {
        const auto& h = list.Ref[k].H;
        // Hs_I = 0.5 sqrt(h G* h) for an orthogonal cell, and d = 1/(2 s).
        const double q = std::sqrt(h[0] * h[0] / 16.0 + h[1] * h[1] / 25.0 + h[2] * h[2] / 36.0);
        EXPECT_NEAR(list.Ref[k].SinTh_Lda, 0.5 * q, 1e-6);
        EXPECT_NEAR(s.v.points.Point_Table[k][4], 1 / q, 1e-4);
        EXPECT_NEAR(Length({s.v.points.Point_Table[k][0], s.v.points.Point_Table[k][1], s.v.points.Point_Table[k][2]}),
                    q, 1e-5);
        EXPECT_FLOAT_EQ(s.v.points.Point_Table[k][3], 2.0f);
    }
}

TEST(Points, SpotsOfElectronDiffractionPlanes) {
    Session s;
    s.v.crystal.D_Min = 1.0f;
    s.v.crystal.XYZ_Limits = {-1, 1, -1, 1, -1, 1};
    auto& ed = s.v.ed;
    ed.Num_Planes = 2;
    ed.Planes[0] = {0.2f, 0.25f, 90, 0, {}, {}, 'P', true, 0, 0};
    ed.Planes[1] = {1.5f, 0.5f, 60, 30, {}, {}, 'P', true, 0, 0};
    Orvane::Generate_ED_Spots(s.v);
    // Capacity: (2*5+3)(2*4+3) = 143 for the first plane, (2*1+3)(2*2+3) = 35 for the second.
    EXPECT_EQ(s.v.refl.Reflection_Count, 143 + 35);
    int expected = 0;
    for (int i = -6; i <= 6; ++i)
        for (int j = -5; j <= 5; ++j)
            if ((i || j) && 0.04 * i * i + 0.0625 * j * j <= 1.0 + 1e-6) ++expected;
    int second = 0;  // the grid points of the second net within the unit circle
    for (int i = -2; i <= 2; ++i)
        for (int j = -3; j <= 3; ++j) {
            const double x = 1.5 * i + 0.5 * j * std::cos(Pi / 3), y = 0.5 * j * std::sin(Pi / 3);
            if ((i || j) && x * x + y * y <= 1.0) ++second;
        }
    EXPECT_EQ(s.v.points.Num_Points, expected + second);
    ASSERT_GT(ed.Planes[0].Spot_10, 0);
    const auto& p10 = s.v.points.Point_Table[ed.Planes[0].Spot_10 - 1];
    EXPECT_NEAR(p10[0], 0.2, 1e-6);
    EXPECT_NEAR(p10[4], 5.0, 1e-4);
    EXPECT_EQ(ed.Planes[1].Spot_10, 0);  // 1.5 lies beyond 1/d_min
    ASSERT_GT(ed.Planes[1].Spot_01, 0);
    const auto& p01 = s.v.points.Point_Table[ed.Planes[1].Spot_01 - 1];
    EXPECT_FLOAT_EQ(p01[3], 20.0f);
    // Turned about x by 30 degrees: (0.25, 0.433, 0) -> y cos 30, y sin 30.
    EXPECT_NEAR(p01[1], 0.5 * std::sin(Pi / 3) * std::cos(Pi / 6), 1e-5);
    EXPECT_NEAR(p01[2], 0.5 * std::sin(Pi / 3) * std::sin(Pi / 6), 1e-5);
    EXPECT_NE(s.console.str().find(" => D_min=   1.000   N_refobs="), std::string::npos);
}

TEST(Points, SixGeometriesPutPointsOnTheEwaldSphereRadius) {
    using namespace Orvane::Angle_Slot;
    const float lambda = 0.84f, dist = 500.0f;
    struct Case {
        int code;
        Orvane::Angle_Entry e;
        double two_theta;  // degrees
    };
    auto entry = [](float g, float nu, float om, float chi, float phi, float px, float py) {
        Orvane::Angle_Entry e{};
        e[Gamma] = g, e[Nu] = nu, e[Omega] = om, e[Chi] = chi, e[Phi] = phi, e[Pix_X] = px, e[Pix_Y] = py;
        e[Intensity] = 50;
        return e;
    };
    // For a 2D detector the scattering angle is that of the pixel's ray d
    // turned by 2theta about z: cos 2theta is the y component of Rz d.
    const double n80 = std::sqrt(80.0 * 80 + dist * dist);
    const double ray = std::acos((std::sin(35 * Pi / 180) * 80 + std::cos(35 * Pi / 180) * dist) / n80) * 180 / Pi;
    const Case cases[] = {
        {0, entry(0, 0, 10, 25, 40, 0, 0), 20.0},  // bisecting: omega 10 is 2 theta 20
        {1, entry(35, 0, 12, 30, 50, 0, 0), 35.0},
        {2, entry(35, 0, 12, 30, 50, 0, 0), 35.0},
        {2, entry(35, 0, 12, 30, 50, 80, 0), ray},
        {3, entry(40, 10, 20, 0, 0, 0, 0), std::acos(std::cos(40 * Pi / 180) * std::cos(10 * Pi / 180)) * 180 / Pi},
        {4, entry(40, 0, 0, 0, 0, 0, 0), 40.0},
        {5, entry(40, 0, 0, 0, 0, 0, 0), 40.0},
    };
    for (const Case& c : cases) {
        Session s;
        s.v.crystal.Wavelength = lambda;
        s.v.crystal.XYZ_Limits = {-1, 1, -1, 1, -1, 1};
        s.v.instrument.Det_Sample_Dist = dist;
        s.v.instrument.Geometry_Code = c.code;
        s.v.refl.Angle_List = {c.e};
        s.v.refl.Num_Observations = 1;
        Orvane::Angles_To_Points(s.v);
        ASSERT_EQ(s.v.points.Num_Points, 1);
        const auto& p = s.v.points.Point_Table[0];
        const double r = Length({p[0], p[1], p[2]});
        const double expected = 2 * std::sin(c.two_theta * Pi / 360) / lambda;
        EXPECT_NEAR(r, expected, 2e-5) << "geometry " << c.code;
        EXPECT_NEAR(p[4], 1 / r, 1e-3);
        EXPECT_EQ(s.v.refl.Reflection_Count, 1);
        EXPECT_FLOAT_EQ(s.v.refl.Angle_List[0][Z1], p[0]);
    }
    // Invisible below Int_Min even inside the box.
    Session s;
    s.v.crystal.Wavelength = lambda;
    s.v.crystal.XYZ_Limits = {-1, 1, -1, 1, -1, 1};
    s.v.crystal.Int_Min = 60;
    s.v.instrument.Geometry_Code = 0;
    s.v.refl.Angle_List = {entry(0, 0, 10, 0, 0, 0, 0)};
    s.v.refl.Num_Observations = 1;
    Orvane::Angles_To_Points(s.v);
    EXPECT_FALSE(s.v.points.Point_Visible[0]);
}
