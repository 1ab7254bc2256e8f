#include "math/mean_plane.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "math/fixed_text.hpp"

using namespace LTCX_Math_3D;
using LTCX_Math::Matrix;

namespace {

std::string Message() { return std::string(LTCX_Text::Trimmed(ERR_Math3D_Mess)); }

// One point per row.
Matrix<float> Rows(const std::vector<Vec3<float>>& pts) {
    Matrix<float> m(pts.size(), 3);
    for (std::size_t i = 0; i < pts.size(); ++i)
        for (int k = 0; k < 3; ++k) m(i, k) = pts[i][k];
    return m;
}

Matrix<float> Same_Sigma(std::size_t n, float s) { return Matrix<float>(n, 3, s); }

// Points on the plane n.r = c (n a unit vector), on a grid in the plane.
std::vector<Vec3<float>> On_Plane(const Vec3<double>& nrm, double c, int count) {
    // Two unit vectors in the plane.
    const Vec3<double> any = std::abs(nrm[0]) < 0.9 ? Vec3<double>{1, 0, 0} : Vec3<double>{0, 1, 0};
    Vec3<double> u = Cross_Product(nrm, any);
    const double lu = std::sqrt(detail::Dot(u, u));
    for (auto& x : u) x /= lu;
    const Vec3<double> v = Cross_Product(nrm, u);
    std::vector<Vec3<float>> pts;
    for (int i = 0; i < count; ++i) {
        const double a = 1.7 * std::cos(2.1 * i) + 0.3 * i, b = 1.3 * std::sin(1.3 * i) - 0.2 * i;
        pts.push_back({float(c * nrm[0] + a * u[0] + b * v[0]), float(c * nrm[1] + a * u[1] + b * v[1]),
                       float(c * nrm[2] + a * u[2] + b * v[2])});
    }
    return pts;
}

// Same plane up to the sign of (n, d).
void Expect_Plane(const std::array<float, 4>& pl, const Vec3<double>& nrm, double d, double tol,
                  const char* what) {
    const double sign = pl[0] * nrm[0] + pl[1] * nrm[1] + pl[2] * nrm[2] < 0 ? -1.0 : 1.0;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(sign * pl[k], nrm[k], tol) << what << " n" << k + 1;
    EXPECT_NEAR(sign * pl[3], d, tol * 10) << what << " d";
}

}  // namespace

TEST(MeanPlane, PointsInAnAxisPlane) {
    Reset_Plane_Rand();
    std::array<float, 4> pl, sg;
    Get_Plane_From_Points(4, Rows({{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}}), Same_Sigma(4, 0.01f), pl,
                          &sg);
    EXPECT_FALSE(ERR_Math3D);
    EXPECT_EQ(pl, (std::array<float, 4>{0, 0, 1, -2}));
    // The perturbed fits tilt the plane by about sigma over the extent; a
    // flipped normal (a change of 2) would show as a deviation near 2000.
    for (float s : sg) EXPECT_LT(s, 0.1f);
    EXPECT_GT(sg[3], 0.0f);

    Get_Plane_From_Points(3, Rows({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), Same_Sigma(3, 0.01f), pl);
    EXPECT_EQ(pl, (std::array<float, 4>{0, 0, 1, 0}));
    Get_Plane_From_Points(3, Rows({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}), Same_Sigma(3, 0.01f), pl);
    EXPECT_EQ(pl, (std::array<float, 4>{0, 0, -1, 0}));  // the right-hand order fixes the sign
}

TEST(MeanPlane, ExactlyCoplanarPointsGiveTheirPlaneAndNoDeviation) {
    struct Case {
        Vec3<double> n;
        double c;
        const char* what;
    };
    const double r3 = 1.0 / 3.0, r2 = std::sqrt(0.5);
    for (const Case& k : {Case{{r3, 2 * r3, 2 * r3}, 1.5, "tilted"}, Case{{r2, -r2, 0}, 0.0, "x = y"},
                          Case{{0, 0.6, 0.8}, -2.0, "contains the x axis"}}) {
        const auto pts = On_Plane(k.n, k.c, 9);
        std::array<float, 4> pl, sg;
        // Known coordinates (zero deviations): no perturbation moves them.
        Get_Plane_From_Points(9, Rows(pts), Same_Sigma(9, 0.0f), pl, &sg);
        EXPECT_FALSE(ERR_Math3D) << k.what << Message();
        Expect_Plane(pl, k.n, -k.c, 2e-6, k.what);
        EXPECT_EQ(sg, (std::array<float, 4>{0, 0, 0, 0})) << k.what;
        EXPECT_NEAR(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2], 1.0f, 1e-6f);
        // With deviations the plane is the same.
        Get_Plane_From_Points(9, Rows(pts), Same_Sigma(9, 0.02f), pl, &sg);
        EXPECT_FALSE(ERR_Math3D) << k.what;
        Expect_Plane(pl, k.n, -k.c, 2e-6, k.what);
    }
}

// Noisy points around z = 0.3x - 0.2y + 1: the fitted plane is within a few
// standard deviations of the true one, and the Monte Carlo deviations agree
// with the scatter of independent least-squares fits of noisy copies.
TEST(MeanPlane, NoisyPointsSeededAndReproducible) {
    std::mt19937 gen(12345);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::uniform_real_distribution<double> where(-3.0, 3.0);
    const int n = 30;
    const double sz = 0.01;
    std::vector<Vec3<double>> exact;
    for (int i = 0; i < n; ++i) {
        const double x = where(gen), y = where(gen);
        exact.push_back({x, y, 0.3 * x - 0.2 * y + 1.0});
    }
    auto noisy = [&]() {
        std::vector<Vec3<float>> pts;
        for (const auto& p : exact) pts.push_back({float(p[0]), float(p[1]), float(p[2] + noise(gen))});
        return pts;
    };
    // Ordinary least squares z = a x + b y + c in double: an independent fit.
    auto ols_normal = [&](const std::vector<Vec3<float>>& pts) {
        Mat3<double> a{};
        Vec3<double> r{};
        for (const auto& p : pts) {
            const double v[3] = {p[0], p[1], 1.0};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) a[i][j] += v[i] * v[j];
                r[i] += v[i] * p[2];
            }
        }
        const Vec3<double> c = detail::Mat_Vec(Invert_Dp(a), r);
        const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + 1.0);
        return Vec3<double>{-c[0] / len, -c[1] / len, 1.0 / len};
    };
    const auto pts = noisy();
    Matrix<float> xs(n, 3, 0.0f);
    for (int i = 0; i < n; ++i) xs(i, 0) = xs(i, 1) = 0.001f, xs(i, 2) = float(sz);

    Reset_Plane_Rand();
    std::array<float, 4> pl, sg, pl2, sg2, sg3;
    Get_Plane_From_Points(n, Rows(pts), xs, pl, &sg);
    EXPECT_FALSE(ERR_Math3D);
    const double len = std::sqrt(0.09 + 0.04 + 1.0);
    Expect_Plane(pl, {-0.3 / len, 0.2 / len, 1 / len}, -1.0 / len, 0.01, "noisy");

    // Scatter of the normal over many noisy copies, fitted independently.
    Vec3<double> mean{}, sq{};
    const int copies = 400;
    for (int c = 0; c < copies; ++c) {
        const Vec3<double> nn = ols_normal(noisy());
        for (int k = 0; k < 3; ++k) mean[k] += nn[k] / copies, sq[k] += nn[k] * nn[k] / copies;
    }
    for (int k = 0; k < 2; ++k) {
        const double sd = std::sqrt(sq[k] - mean[k] * mean[k]);
        EXPECT_GT(sg[k], 0.5 * sd) << k;
        EXPECT_LT(sg[k], 2.0 * sd) << k;
    }

    // Same input, generator carried on: same plane, other deviations.
    Get_Plane_From_Points(n, Rows(pts), xs, pl2, &sg2);
    EXPECT_EQ(pl2, pl);
    EXPECT_NE(sg2, sg);
    // Generator reset: the first run repeated exactly.
    Reset_Plane_Rand();
    Get_Plane_From_Points(n, Rows(pts), xs, pl2, &sg3);
    EXPECT_EQ(sg3, sg);
}

TEST(MeanPlane, LargeCoordinatesFinish) {
    // Far from the origin the cubic's residual never gets below an absolute
    // 1e-5 in single precision; the fit must still end with the right plane.
    std::vector<Vec3<float>> pts = On_Plane({0.48, 0.6, 0.64}, 95.0, 12);
    std::array<float, 4> pl;
    Get_Plane_From_Points(12, Rows(pts), Same_Sigma(12, 0.01f), pl);
    EXPECT_FALSE(ERR_Math3D);
    Expect_Plane(pl, {0.48, 0.6, 0.64}, -95.0, 2e-4, "far");
}

TEST(MeanPlane, FractionalCoordinatesAndErrors) {
    const auto pts = On_Plane({0.48, 0.6, 0.64}, 1.0, 6);
    std::vector<Vec3<float>> frac;
    for (const auto& p : pts) frac.push_back({p[0] / 2, p[1] / 4, p[2] / 5});
    const Mat3<float> m{{{2, 0, 0}, {0, 4, 0}, {0, 0, 5}}};
    std::array<float, 4> pl, pc, sg;
    Get_Plane_From_Points(6, Rows(pts), Same_Sigma(6, 0.01f), pc);
    Get_Plane_From_Points(6, Rows(frac), Same_Sigma(6, 0.0025f), pl, nullptr, " f", &m);
    EXPECT_FALSE(ERR_Math3D);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(pl[k], pc[k], 2e-6f);
    Get_Plane_From_Points(6, Rows(pts), Same_Sigma(6, 0.01f), pl, nullptr, "C", nullptr);
    EXPECT_EQ(pl, pc);

    Get_Plane_From_Points(6, Rows(frac), Same_Sigma(6, 0.01f), pl, &sg, "F");
    EXPECT_EQ(Message(), "You need pass the Metric array to convert Fractional to Orthogonal coordinates!");
    EXPECT_EQ(pl, (std::array<float, 4>{0, 0, 0, 0}));
    Get_Plane_From_Points(2, Rows(pts), Same_Sigma(6, 0.01f), pl, &sg);
    EXPECT_EQ(Message(), "The number of Points is less than 3!");
    Get_Plane_From_Points(7, Rows(pts), Same_Sigma(6, 0.01f), pl, &sg);  // more points than rows
    EXPECT_TRUE(ERR_Math3D);
    Get_Plane_From_Points(4, Rows({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}), Same_Sigma(4, 0.01f), pl,
                          &sg);
    EXPECT_EQ(Message(), "Error in Get_Plane_From_Points Procedure!");  // a line has no plane
    EXPECT_EQ(sg, (std::array<float, 4>{0, 0, 0, 0}));
    Get_Plane_From_Points(3, Rows({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}), Same_Sigma(3, 0.01f), pl);
    EXPECT_TRUE(ERR_Math3D);
}
