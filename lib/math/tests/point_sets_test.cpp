/*
 * Exercises the point-set geometry routines: Cartesian, cylindrical and spherical conversions,
 * barycentres, circumcentres, polyhedron volumes and the plane through three points. Inputs are
 * small solids whose results are known in closed form, plus a table of reference volumes. Most
 * point lists pass through Columns(), which packs them as a 3 x N matrix. Failures are reported
 * through the shared ERR_Math3D flag and its message, so each check of them belongs right after
 * the call it judges.
 */
#include "math/point_sets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "math/fixed_text.hpp"
#include "polyhedron_volume_reference.inc"

using namespace LTCX_Math_3D;
using LTCX_Math::Matrix;

namespace {

// Trims the shared text so that expected messages can be written without padding, and returns a
// copy that a later call cannot change.
std::string Message() { return std::string(LTCX_Text::Trimmed(ERR_Math3D_Mess)); }

// One point per column.
Matrix<float> Columns(const std::vector<Vec3<float>>& pts) {
    // The matrix has exactly as many columns as there are points, which lets a test claim one too
    // many, such as 9 for the cube's 8.
    Matrix<float> m(3, pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i)
        for (int k = 0; k < 3; ++k) m(k, i) = pts[i][k];
    return m;
}

// z runs fastest, so vertex (x, y, z) has index 4x + 2y + z; index 5 is (1, 0, 1).
std::vector<Vec3<float>> Cube() {
    std::vector<Vec3<float>> v;
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z) v.push_back({float(x), float(y), float(z)});
    return v;
}

// Two pyramids of base area 2 and height 1 give the volume 2 * 2/3 = 4/3. The circumcentre and the
// mean of the vertices coincide at the origin.
std::vector<Vec3<float>> Octahedron() {
    return {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
}

// Prism on a regular polygon of `sides` vertices of circumradius 1, height 1.
std::vector<Vec3<float>> Prism(int sides) {
    // The height of 1 makes the volume equal to the polygon's area, sides/2 * sin(2 pi/sides): for
    // 8 sides, 4 * sin 45 degrees = 2 sqrt(2).
    std::vector<Vec3<float>> v;
    for (float z : {0.0f, 1.0f})
        for (int i = 0; i < sides; ++i) {
            const double a = 2.0 * M_PI * i / sides;
            v.push_back({float(std::cos(a)), float(std::sin(a)), z});
        }
    return v;
}

}  // namespace

TEST(CoordinateConversions, CylindricalAndSphericalCases) {
    double rho, phi, z;
    // On the z axis the azimuth is undefined; it must come out as exactly 0.
    Get_Cylindr_Coord_Dp({0, 0, 5}, rho, phi, z);
    EXPECT_EQ(rho, 0.0);
    EXPECT_EQ(phi, 0.0);
    EXPECT_EQ(z, 5.0);
    Get_Cylindr_Coord_Dp({1, 1, 0}, rho, phi, z, "D");
    EXPECT_DOUBLE_EQ(rho, std::sqrt(2.0));
    EXPECT_NEAR(phi, 45.0, 1e-12);

    float r, th, ph;
    // Without a mode argument the angles are radians: the same point gives pi here and 180 with
    // "D" below.
    Get_Spheric_Coord_Sp({0, 0, -2}, r, th, ph);
    EXPECT_FLOAT_EQ(r, 2.0f);
    EXPECT_FLOAT_EQ(th, float(M_PI));
    EXPECT_EQ(ph, 0.0f);
    Get_Spheric_Coord_Sp({0, 0, -2}, r, th, ph, "D");
    EXPECT_FLOAT_EQ(th, 180.0f);
    // The lower-case letter must select degrees too.
    Get_Spheric_Coord_Sp({0, 1, 0}, r, th, ph, "d");
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(th, 90.0f);
    EXPECT_FLOAT_EQ(ph, 90.0f);
    // At the origin a division by the zero radius would give NaN, which would carry into the sum
    // and fail the comparison.
    Get_Spheric_Coord_Sp({0, 0, 0}, r, th, ph);
    EXPECT_EQ(r + th + ph, 0.0f);

    Vec3<double> x;
    Get_Cart_From_Spher_Dp(1, 90, 0, x, "D");
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[2], 0.0, 1e-15);
    // The same 90 is now an angle of 90 radians, so z is cos(90) = -0.448 instead of 0.
    Get_Cart_From_Spher_Dp(1, 90, 0, x, "R");  // radians
    EXPECT_NEAR(x[2], std::cos(90.0), 1e-15);
    Get_Cart_From_Cylin_Dp(2, 30, 1, x, "D");
    EXPECT_NEAR(x[0], std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(x[1], 1.0, 1e-12);
}

TEST(CoordinateConversions, RoundTripsThroughBothSystems) {
    // The fixed seed repeats the same points on each run, so a failure can be reproduced.
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    for (int n = 0; n < 100; ++n) {
        const Vec3<double> p{u(gen), u(gen), u(gen)};
        double a, b, c;
        Vec3<double> q;
        Get_Spheric_Coord_Dp(p, a, b, c, "D");
        Get_Cart_From_Spher_Dp(a, b, c, q, "D");
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], p[k], 1e-12);
        // Both directions use the default radians here; the spherical pair above passes "D" twice.
        // A unit given on one side only would break the round trip.
        Get_Cylindr_Coord_Dp(p, a, b, c);
        Get_Cart_From_Cylin_Dp(a, b, c, q);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], p[k], 1e-12);
    }
}

TEST(Baricentre, MeanAndMeanAbsoluteDeviation) {
    // Here a point is a row, unlike in Columns(). Row 0 is left at the origin, which relies on a
    // new Matrix holding zeros, and row 1 is (2, 4, 6), hence the mean (1, 2, 3).
    Matrix<float> x(2, 3), xs(2, 3);
    x(1, 0) = 2, x(1, 1) = 4, x(1, 2) = 6;
    // Deviations enter by absolute value: (0.1 + 0.3) / 2 = 0.2, where a signed mean would give
    // -0.1.
    xs(0, 0) = 0.1f, xs(1, 0) = -0.3f;
    Vec3<float> ba, sba;
    Get_Baricentre(2, x, ba, &xs, &sba);
    EXPECT_FALSE(ERR_Math3D);
    EXPECT_EQ(ba, (Vec3<float>{1, 2, 3}));
    EXPECT_FLOAT_EQ(sba[0], 0.2f);
    EXPECT_EQ(sba[1], 0.0f);
    Get_Baricentre(0, x, ba, &xs, &sba);
    EXPECT_EQ(Message(), "Number of Points for Baricenter calculations was zero or negative!");
    // More points claimed than the array holds: reported, nothing read past it.
    Get_Baricentre(3, x, ba);
    EXPECT_TRUE(ERR_Math3D);
    EXPECT_EQ(ba, (Vec3<float>{0, 0, 0}));
}

TEST(CentroidCoord, CircleAndSphereCentres) {
    Vec3<float> c, b;
    // The circumcentre of a right triangle is the midpoint of its hypotenuse, (1, 1, 0), while the
    // mean of the vertices is (2/3, 2/3, 0), so swapped outputs would show.
    Get_Centroid_Coord(3, Columns({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}), c, b);
    EXPECT_FALSE(ERR_Math3D);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], (Vec3<float>{1, 1, 0})[k], 1e-6f);
    EXPECT_NEAR(b[0], 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(b[2], 0.0f, 1e-6f);

    // A tilted triangle: the centre is equidistant from the three points and in their plane.
    const std::vector<Vec3<float>> t{{0.3f, 1.1f, -0.4f}, {2.0f, 0.5f, 1.0f}, {-0.7f, 2.2f, 0.9f}};
    Get_Centroid_Coord(3, Columns(t), c, b);
    float r0 = std::sqrt(detail::Dot(detail::Minus(t[0], c), detail::Minus(t[0], c)));
    for (const auto& p : t)
        EXPECT_NEAR(std::sqrt(detail::Dot(detail::Minus(p, c), detail::Minus(p, c))), r0, 1e-4f);

    std::vector<Vec3<float>> oct = Octahedron();
    for (auto& p : oct)
        for (auto& x : p) x += 1.0f;
    Get_Centroid_Coord(6, Columns(oct), c, b);
    EXPECT_FALSE(ERR_Math3D);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(c[k], 1.0f, 1e-5f);
        EXPECT_NEAR(b[k], 1.0f, 1e-6f);
    }
    // Far from the origin, as Cartesian coordinates of a large cell are.
    for (float shift : {30.0f, 100.0f}) {
        std::vector<Vec3<float>> far = Octahedron();
        for (auto& p : far)
            for (int k = 0; k < 3; ++k) p[k] = 1.5f * p[k] + shift + 0.1f * k;
        Get_Centroid_Coord(6, Columns(far), c, b);
        EXPECT_FALSE(ERR_Math3D);
        // The tolerance grows with the shift, 6e-4 at 30 and 2e-3 at 100, because the spacing of
        // floats grows with their size. It stays well below the 0.1 between axes, so mixed-up axes
        // still fail.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], shift + 0.1f * k, 2e-5f * shift) << shift;
    }
}

TEST(CentroidCoord, ReportsDegenerateVertices) {
    struct Case {
        std::vector<Vec3<float>> v;
        const char* mess;
    };
    // The texts must match the library's spelling letter for letter. The last case is a square:
    // infinitely many spheres pass through four points of one circle, so the equations have no
    // single solution.
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}}, "Centroid calculation needs 3 vertives as minimum"},
        {{{1, 1, 1}, {1, 1, 1}, {0, 2, 0}}, "Check your points! Seems that two of them are equal"},
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, "Imposible to define a Plane with the three given points"},
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "Determinant is singular to calculate Centroid point"},
    };
    for (const Case& k : cases) {
        // Starting from 9 shows that a failed call clears both outputs itself.
        Vec3<float> c{9, 9, 9}, b{9, 9, 9};
        Get_Centroid_Coord(int(k.v.size()), Columns(k.v), c, b);
        EXPECT_EQ(Message(), k.mess);
        EXPECT_EQ(c, (Vec3<float>{0, 0, 0}));
        EXPECT_EQ(b, (Vec3<float>{0, 0, 0}));
    }
}

TEST(PolyhedronVolume, TrueVolumesWhateverTheFaceSizes) {
    struct Case {
        std::vector<Vec3<float>> v;
        // The centre must not influence the volume: the cube is expected to give 1 with it inside,
        // on a face and outside.
        Vec3<float> centre;
        double volume;
        const char* name;
    };
    const double pentagon = 2.5 * std::sin(2.0 * M_PI / 5.0);  // area of the unit-circumradius pentagon
    const double hexagon = 1.5 * std::sqrt(3.0);
    const Case cases[] = {
        {Cube(), {0.5f, 0.5f, 0.5f}, 1.0, "cube"},
        {Octahedron(), {0, 0, 0}, 4.0 / 3.0, "octahedron"},
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.25f, 0.25f, 0.25f}, 1.0 / 6.0, "tetrahedron"},
        {Prism(5), {0, 0, 0.5f}, pentagon, "pentagonal prism"},
        {Prism(6), {0.1f, -0.1f, 0.4f}, hexagon, "hexagonal prism, centre off the middle"},
        {Prism(8), {0, 0, 0.5f}, 2.0 * std::sqrt(2.0), "octagonal prism"},
        {Cube(), {0.5f, 0.5f, 0.0f}, 1.0, "cube, centre on a face"},
        {Cube(), {3.0f, -2.0f, 0.5f}, 1.0, "cube, centre outside"},
        {Octahedron(), {0.9f, 0.9f, 0.9f}, 4.0 / 3.0, "octahedron, centre outside"},
    };
    for (const Case& c : cases) {
        const float v = Polyhedron_Volume(int(c.v.size()), Columns(c.v), c.centre);
        EXPECT_FALSE(ERR_Math3D) << c.name;
        EXPECT_NEAR(v, c.volume, 2e-6 * c.volume) << c.name;
    }
    // A cube of edge 2 in a skewed position: volume 8.
    std::vector<Vec3<float>> big = Cube();
    for (auto& p : big) p = Rotate_OZ(Rotate_OX({2 * p[0] + 3, 2 * p[1] - 1, 2 * p[2] + 5}, 25.0f), -40.0f);
    // The cube's middle before rotation is (3 + 1, -1 + 1, 5 + 1) = (4, 0, 6); it must take the
    // same rotations in the same order as the vertices.
    const Vec3<float> mid = Rotate_OZ(Rotate_OX({4, 0, 6}, 25.0f), -40.0f);
    EXPECT_NEAR(Polyhedron_Volume(8, Columns(big), mid), 8.0f, 1e-4f);

    Polyhedron_Volume(3, Columns({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), {0, 0, 0});
    EXPECT_EQ(Message(), "The number of vertices for polyhedron volume is less than 4");
    EXPECT_EQ(Polyhedron_Volume(9, Columns(Cube()), {0.5f, 0.5f, 0.5f}), 0.0f);  // more than the array holds
    EXPECT_TRUE(ERR_Math3D);
    // A vertex that is no number, and a volume beyond single precision (a
    // cube of edge 1e13: 1e39), are errors, not volumes of 0 or infinity.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {nan, inf, -inf}) {
        std::vector<Vec3<float>> c = Cube();
        c[5][1] = bad;
        EXPECT_EQ(Polyhedron_Volume(8, Columns(c), {0.5f, 0.5f, 0.5f}), 0.0f) << bad;
        EXPECT_EQ(Message(), "A vertex of the polyhedron is not a finite number") << bad;
    }
    std::vector<Vec3<float>> huge = Cube();
    for (auto& p : huge) p = {1e13f * p[0], 1e13f * p[1], 1e13f * p[2]};
    EXPECT_EQ(Polyhedron_Volume(8, Columns(huge), {0, 0, 0}), 0.0f);
    EXPECT_EQ(Message(), "The volume of the polyhedron is beyond single precision");
    // The vertices already carry the factor 1e13, so this brings the edge to 1e12. The volume 1e36
    // is below the float limit of about 3.4e38 and must be returned normally.
    for (auto& p : huge) p = {1e12f * p[0] / 1e13f, 1e12f * p[1] / 1e13f, 1e12f * p[2] / 1e13f};
    EXPECT_NEAR(Polyhedron_Volume(8, Columns(huge), {0, 0, 0}), 1e36f, 1e30f);
    // The preceding call failed, so this also shows that a successful call leaves no old error
    // standing.
    EXPECT_FALSE(ERR_Math3D);
}

// Coordination polyhedra from the tetrahedron to the cuboctahedron, exact and
// with their vertices moved by up to 0.05, against scipy's convex hull
// (tools/gen_polyhedron_volume_reference.py): a face whose plane passes near
// the centre, or several vertices nearly in one plane, must not change the
// volume.
TEST(PolyhedronVolume, ExactAndMovedPolyhedraAsScipysHull) {
    for (const Polyhedron_Reference& c : polyhedron_references) {
        std::vector<Vec3<float>> v;
        for (int i = 0; i < c.n; ++i) {
            // The vertices of all polyhedra lie in one table; this one owns the n rows starting at
            // first.
            const float* p = polyhedron_vertices[c.first + i];
            v.push_back({p[0], p[1], p[2]});
        }
        const float volume = Polyhedron_Volume(c.n, Columns(v), {c.centre[0], c.centre[1], c.centre[2]});
        EXPECT_FALSE(ERR_Math3D) << c.name << " moved by " << c.move;
        EXPECT_NEAR(volume, c.volume, 1e-5 * c.volume) << c.name << " moved by " << c.move;
    }
}

TEST(PlaneFrom3Points, UnitNormalAndConstant) {
    float a, b, c, d;
    // All three points have z = 2, and a x + b y + c z + d = 0 then gives d = -2. The order of the
    // points fixes the sign: (P2 - P1) x (P3 - P1) points along +z.
    Get_Plane_From_3Points({1, 0, 2}, {0, 1, 2}, {0, 0, 2}, a, b, c, d);
    EXPECT_FLOAT_EQ(c, 1.0f);
    EXPECT_FLOAT_EQ(d, -2.0f);
    Get_Plane_From_3Points({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, a, b, c, d);
    EXPECT_FLOAT_EQ(a, 1.0f / std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(d, -1.0f / std::sqrt(3.0f));
    // Cleared first so that the flag checked below can only come from the collinear points.
    Init_Err_Math3D();
    Get_Plane_From_3Points({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, a, b, c, d);
    EXPECT_TRUE(ERR_Math3D);
    EXPECT_EQ(a + b + c + d, 0.0f);
}
