/*
 * Checks the real, density and cubic harmonics against closed-form values, numerical integrals and
 * symmetry. Gauss_Legendre supplies the polar nodes from which Rule builds one shared set of
 * directions and weights, and the normalisation tests of the real and cubic functions sum over it.
 * Cubic_Ops, In_Group and Apply produce point-group images of random directions, so the pairs
 * listed by pikout_lj_cubic can be compared with the harmonics that really are invariant. Errors
 * arrive through the global flag ERR_Harmonics.
 */
#include "math/harmonics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>

#include "math/harmonics_data.hpp"

using namespace LTCX_Harmonic_Functions;
using V3 = LTCX_Math::Vec3<float>;

namespace {

constexpr double Pi = std::numbers::pi;

// Gauss-Legendre nodes and weights on [-1, 1] by Newton's method on P_n.
void Gauss_Legendre(int n, std::vector<double>& x, std::vector<double>& w) {
    x.resize(n);
    w.resize(n);
    for (int i = 0; i < n; ++i) {
        // The starting guess is already close to the i-th root, counted from +1 downwards, so
        // Newton settles on a different root for each i. With n = 2 and i = 0 it is cos(0.3 pi) =
        // 0.588, and the root is 0.577.
        double z = std::cos(Pi * (i + 0.75) / (n + 0.5)), dp = 0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = z;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (z * p1 - p0) / (z * z - 1);
            const double dz = p1 / dp;
            z -= dz;
            // Once the step is this small, dp, taken just before the last move of z, is accurate
            // enough for the weight below.
            if (std::fabs(dz) < 1e-15) break;
        }
        x[i] = z;
        w[i] = 2 / ((1 - z * z) * dp * dp);
    }
}

// Unit vectors and weights of a product rule exact for degree < 48 in x, y, z.
struct Sphere_Rule {
    std::vector<V3> u;
    std::vector<double> w;
    std::vector<std::pair<float, float>> angles;  // theta, phi in degrees
};

// Built on the first call and shared afterwards: 26 polar nodes times 50 azimuths give 1300
// points. u[k], w[k] and angles[k] belong together, so the three vectors must be filled in step.
const Sphere_Rule& Rule() {
    static const Sphere_Rule rule = [] {
        Sphere_Rule r;
        std::vector<double> x, w;
        // 26 nodes integrate polynomials in z up to degree 51 exactly. A squared harmonic of l =
        // 20 has degree 40, so what the tests see is rounding.
        Gauss_Legendre(26, x, w);
        const int nphi = 50;
        for (std::size_t i = 0; i < x.size(); ++i)
            for (int k = 0; k < nphi; ++k) {
                const double phi = 2 * Pi * (k + 0.5) / nphi, s = std::sqrt(1 - x[i] * x[i]);
                r.u.push_back({float(s * std::cos(phi)), float(s * std::sin(phi)), float(x[i])});
                // The Gauss weights add up to 2 and the azimuth shares to 2 pi, so the total is 4
                // pi, the area of the unit sphere.
                r.w.push_back(w[i] * 2 * Pi / nphi);
                r.angles.emplace_back(float(std::acos(x[i]) * 180 / Pi), float(phi * 180 / Pi));
            }
        return r;
    }();
    return rule;
}

// Three independent normal draws favour no direction, but the result is not of unit length.
V3 Random_Direction(std::mt19937& gen) {
    std::normal_distribution<float> g;
    return {g(gen), g(gen), g(gen)};
}

}  // namespace

TEST(RealHarmonics, KnownValuesAndRanges) {
    const float y10 = 0.4886025f;  // sqrt(3 / (4 pi))
    EXPECT_NEAR(Real_Harmonic_Ylmp(1, 0, 1, {0, 0, 2}), y10, 1e-6);
    // For l > 0 a vector this short has no usable direction and yields exactly 0.
    EXPECT_EQ(Real_Harmonic_Ylmp(1, 0, 1, {0, 0, 0.001f}), 0.0f);
    // The minus sign is the Condon-Shortley phase (-1)^m, which shows for m = 1 in both the cosine
    // part (along x) and the sine part (along y).
    EXPECT_NEAR(Real_Harmonic_Ylmp(1, 1, 1, {1, 0, 0}), -y10, 1e-6);
    EXPECT_NEAR(Real_Harmonic_Ylmp(1, 1, -1, {1, 0, 0}), 0.0f, 1e-7);
    EXPECT_NEAR(Real_Harmonic_Ylmp(1, 1, -1, {0, 3, 0}), -y10, 1e-6);
    // d_z2: sqrt(5 / (16 pi)) (3 cos^2 - 1) at theta = 0.
    EXPECT_NEAR(Real_Harmonic_Ylmp(2, 0, 1, {0, 0, -1}), std::sqrt(5 / (4 * Pi)), 1e-6);
    for (int l = 1; l <= 6; ++l)
        for (int m = 1; m <= l; ++m) {
            EXPECT_EQ(Real_Harmonic_Ylmp(l, m, 1, {0, 0, 1}), 0.0f);
            EXPECT_EQ(Real_Harmonic_Ylmp(l, m, 1, {0, 0, -1}), 0.0f);
        }
    EXPECT_EQ(Legendre_Plm(2, 3, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(Legendre_Plm(2, 0, 0.5f), -0.125f);
    EXPECT_FLOAT_EQ(Legendre_Plm(2, 1, 0.5f), -1.5f * std::sqrt(0.75f));  // -3 x sqrt(1 - x^2)
    EXPECT_EQ(Legendre_Plm(2, 0, 1.5f), 0.0f);
    // Orders out of range give 0, not a factorial ratio divided by zero.
    for (auto [l, m] : {std::pair{1, 3}, {2, -1}, {-1, 0}, {0, 1}}) {
        EXPECT_EQ(Real_Harmonic_Ylmp(l, m, 1, {1, 2, 3}), 0.0f) << l << m;
        EXPECT_EQ(Real_Harmonic_Ylmp_Angles(l, m, 1, 30, 40), 0.0f) << l << m;
    }
}

TEST(RealHarmonics, VectorAndAngleFormsAgreeIncludingSinePartOfY00) {
    // The sine part of m = 0 vanishes for l = 0 too, in both forms.
    for (const V3& u : {V3{0, 0, 0}, V3{1, 2, 3}, V3{0, 0, 1}}) {
        EXPECT_EQ(Real_Harmonic_Ylmp(0, 0, -1, u), 0.0f);
        EXPECT_EQ(Real_Harmonic_Ylmp(0, 0, 0, u), 0.0f);
        // The l = 0 value is 1 / sqrt(4 pi) whatever the direction, so even the zero vector must
        // give it.
        EXPECT_FLOAT_EQ(Real_Harmonic_Ylmp(0, 0, 1, u), 0.28209478f);
    }
    EXPECT_EQ(Real_Harmonic_Ylmp_Angles(0, 0, -1, 20, 30), 0.0f);
    EXPECT_FLOAT_EQ(Real_Harmonic_Ylmp_Angles(0, 0, 1, 20, 30), 0.28209478f);
    std::mt19937 gen(4);
    for (int i = 0; i < 50; ++i) {
        V3 u = Random_Direction(gen);
        const float r = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        const float theta = std::acos(u[2] / r) * 180 / std::numbers::pi_v<float>;
        const float phi = std::atan2(u[1], u[0]) * 180 / std::numbers::pi_v<float>;
        for (int l = 0; l <= 10; ++l)
            for (int m = 0; m <= l; ++m)
                for (int p : {1, -1})
                    EXPECT_NEAR(Real_Harmonic_Ylmp(l, m, p, u),
                                Real_Harmonic_Ylmp_Angles(l, m, p, theta, phi), 2e-5)
                        << l << " " << m << " " << p;
    }
}

TEST(RealHarmonics, OrthonormalOnTheSphere) {
    const Sphere_Rule& q = Rule();
    struct Y {
        int l, m, p;
    };
    std::vector<Y> ys;
    for (int l = 0; l <= 10; ++l)
        for (int m = 0; m <= l; ++m) {
            ys.push_back({l, m, 1});
            // The sine part of m = 0 is zero everywhere and cannot be normalised. Leaving it out
            // gives 2l + 1 functions for each l, 121 in all up to l = 10.
            if (m > 0) ys.push_back({l, m, -1});
        }
    std::vector<std::vector<float>> values(ys.size());
    for (std::size_t a = 0; a < ys.size(); ++a)
        for (const V3& u : q.u) values[a].push_back(Real_Harmonic_Ylmp(ys[a].l, ys[a].m, ys[a].p, u));
    double worst = 0;
    for (std::size_t a = 0; a < ys.size(); ++a)
        for (std::size_t b = a; b < ys.size(); ++b) {
            double s = 0;
            for (std::size_t k = 0; k < q.u.size(); ++k) s += q.w[k] * values[a][k] * values[b][k];
            worst = std::max(worst, std::fabs(s - (a == b ? 1.0 : 0.0)));
        }
    EXPECT_LT(worst, 2e-5);
    // The angle form too, on its diagonal.
    for (const Y& y : ys) {
        double s = 0;
        for (std::size_t k = 0; k < q.u.size(); ++k) {
            const double v = Real_Harmonic_Ylmp_Angles(y.l, y.m, y.p, q.angles[k].first, q.angles[k].second);
            s += q.w[k] * v * v;
        }
        EXPECT_NEAR(s, 1.0, 2e-5) << y.l << " " << y.m << " " << y.p;
    }
}

TEST(DensityHarmonics, TableGivesUnitDensityIntegrals) {
    // D y integrates to 1 for l = 0; |D y| integrates to 2 for l > 0. The
    // angular factor separates: the integral of |cos m phi| or |sin m phi|
    // is 4 for m > 0, that of 1 is 2 pi. The factors hold to about 1e-5.
    for (int l = 0; l <= 10; ++l)
        for (int m = 0; m <= l; ++m) {
            const int steps = 40000;
            double s = 0;
            for (int i = 0; i < steps; ++i) {
                const double x = -1 + (i + 0.5) * 2.0 / steps;
                // With p = 1 and phi = 0 the azimuth factor cos(m phi) is 1, so only the polar
                // factor is summed. The sine part would vanish here, so its table entry is checked
                // with this same sum.
                s += std::fabs(Real_Harmonic_Ylmp_Angles(l, m, 1, float(std::acos(x) * 180 / Pi), 0.0f));
            }
            // For l = 0 the polar integral is 2 x 0.2820948, times 2 pi gives 3.5449, and the
            // table entry 0.2820948 brings that to 1.
            s *= 2.0 / steps * (m == 0 ? 2 * Pi : 4.0);
            const double want = l == 0 ? 1.0 : 2.0;
            EXPECT_NEAR(s * Data::Density_Norm_Table[l][m][0], want, 3e-5) << l << " " << m;
            if (m > 0)
                EXPECT_NEAR(s * Data::Density_Norm_Table[l][m][1], want, 3e-5) << l << " " << m;
            else
                EXPECT_EQ(Data::Density_Norm_Table[l][m][1], 0.0);
        }
    EXPECT_EQ(Density_Harmonic_Ylmp(11, 0, 1, {0, 0, 1}), 0.0f);
    EXPECT_FLOAT_EQ(Density_Harmonic_Ylmp(0, 0, 1, {1, 1, 0}), float(0.28209478 * 0.28209481));
    const V3 u{0.3f, -0.2f, 0.9f};
    EXPECT_FLOAT_EQ(Density_Harmonic_Ylmp(3, 3, -1, u), float(Real_Harmonic_Ylmp(3, 3, -1, u) * 0.71929127));
    // p = 2 is taken as the cosine part, the same as p = 1.
    EXPECT_FLOAT_EQ(Density_Harmonic_Ylmp(3, 3, 2, u), float(Real_Harmonic_Ylmp(3, 3, 1, u) * 0.71929145));
}

TEST(CubicHarmonics, EveryCombinationIsNormalisedAndPairsOrthogonal) {
    const Sphere_Rule& q = Rule();
    for (int r = 0; r < Data::Cubic_Table_Rows; ++r) {
        const auto& row = Data::Cubic_Table[r];
        // A row with j = 0 stands for an l with a single combination, which is requested as j = 1.
        const int j = row.j == 0 ? 1 : row.j;
        double s = 0, cross = 0;
        for (std::size_t k = 0; k < q.u.size(); ++k) {
            const double v = Cubic_Harmonic_Vec(row.l, j, q.u[k]);
            s += q.w[k] * v * v;
            // Only rows with j = 1 are paired with their j = 2 partner, so a pair is integrated
            // once; elsewhere cross stays 0.
            if (row.j == 1) cross += q.w[k] * v * Cubic_Harmonic_Vec(row.l, 2, q.u[k]);
        }
        EXPECT_NEAR(s, 1.0, 3e-5) << row.l << " " << row.j;
        EXPECT_NEAR(cross, 0.0, 3e-5) << row.l << " " << row.j;
    }
    const V3 u{0.3f, 0.5f, -0.8f};
    EXPECT_EQ(Cubic_Harmonic_Vec(5, 1, u), 0.0f);
    EXPECT_EQ(Cubic_Harmonic_Vec(6, 7, u), Cubic_Harmonic_Vec(6, 2, u));
    EXPECT_NE(Cubic_Harmonic_Vec(6, 1, u), Cubic_Harmonic_Vec(6, 2, u));
    EXPECT_EQ(Cubic_Harmonic_Angles(12, 1, 30, 40), 0.0f);
    // The angle form agrees with the vector form where it is defined.
    const float theta = std::acos(-0.8f / std::sqrt(0.98f)) * 180 / std::numbers::pi_v<float>;
    const float phi = std::atan2(0.5f, 0.3f) * 180 / std::numbers::pi_v<float>;
    for (int l : {0, 3, 4, 6, 7, 8, 9, 10})
        for (int j : {1, 2})
            EXPECT_NEAR(Cubic_Harmonic_Angles(l, j, theta, phi), Cubic_Harmonic_Vec(l, j, u), 2e-5) << l << j;
}

namespace {

using M3 = std::array<std::array<int, 3>, 3>;

// The 48 signed permutation matrices, with their determinant and whether
// their permutation is even.
struct Op {
    M3 r;
    int det;
    bool even;
};
std::vector<Op> Cubic_Ops() {
    std::vector<Op> ops;
    // The three cyclic permutations have to come first, because evenness is decided below by p <
    // 3.
    const int perms[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
    for (int p = 0; p < 6; ++p)
        for (int signs = 0; signs < 8; ++signs) {
            Op op{};
            int sgn = 1;
            for (int i = 0; i < 3; ++i) {
                // Bit i of signs negates row i: signs = 5 negates rows 0 and 2 and leaves sgn = 1.
                const int s = (signs >> i & 1) ? -1 : 1;
                op.r[i][perms[p][i]] = s;
                sgn *= s;
            }
            op.even = p < 3;
            // The determinant is the product of the signs times the parity of the permutation: one
            // negated row with an odd permutation gives +1.
            op.det = sgn * (op.even ? 1 : -1);
            ops.push_back(op);
        }
    return ops;
}

// A name not listed here falls through to the full group, so callers must pass one of the five
// symbols.
bool In_Group(const std::string& g, const Op& op) {
    if (g == "23") return op.det == 1 && op.even;
    if (g == "m3") return op.even;  // T and -T
    if (g == "432") return op.det == 1;
    if (g == "-43m") return op.even == (op.det == 1);  // T and the improper images of O - T
    return true;                                       // m3m
}

V3 Apply(const M3& r, const V3& u) {
    V3 v{};
    for (int i = 0; i < 3; ++i) v[i] = float(r[i][0]) * u[0] + float(r[i][1]) * u[1] + float(r[i][2]) * u[2];
    return v;
}

}  // namespace

TEST(CubicHarmonics, AllowedHarmonicsAreExactlyTheInvariantOnes) {
    const auto ops = Cubic_Ops();
    std::mt19937 gen(9);
    std::vector<V3> dirs;
    // Random directions are unlikely to lie on a symmetry element, where a harmonic that is not
    // invariant could still look so.
    for (int i = 0; i < 12; ++i) dirs.push_back(Random_Direction(gen));
    for (const std::string g : {"23", "m3", "432", "-43m", "m3m"}) {
        int order = 0;
        for (const Op& op : ops) order += In_Group(g, op);
        EXPECT_EQ(order, g == "23" ? 12 : g == "m3m" ? 48 : 24) << g;
        LTCX_Math::Matrix<int> lj;
        int nlj = 0;
        pikout_lj_cubic(g, lj, nlj);
        ASSERT_FALSE(ERR_Harmonics) << g;
        // Every harmonic of l <= 10 is tried; exactly the listed ones are invariant.
        for (int r = 0; r < Data::Cubic_Table_Rows; ++r) {
            const auto& row = Data::Cubic_Table[r];
            if (row.l > 10) continue;
            const int j = row.j == 0 ? 1 : row.j;
            bool listed = false;
            // Each column of lj is a pair, l in row 0 and j in row 1; only the first nlj columns
            // count.
            for (int k = 0; k < nlj; ++k) listed |= lj(0, k) == row.l && lj(1, k) == j;
            // The limits 3e-5 and 1e-2 below leave a wide gap, so rounding does not pass for
            // broken symmetry.
            double worst = 0;
            for (const Op& op : ops)
                if (In_Group(g, op))
                    for (const V3& u : dirs)
                        worst =
                            std::max(worst, double(std::fabs(Cubic_Harmonic_Vec(row.l, j, Apply(op.r, u)) -
                                                             Cubic_Harmonic_Vec(row.l, j, u))));
            if (listed)
                EXPECT_LT(worst, 3e-5) << g << " K(" << row.l << "," << j << ")";
            else
                EXPECT_GT(worst, 1e-2) << g << " K(" << row.l << "," << j << ")";
        }
    }
    // Harmonics of l = 12 .. 20 are invariant under the full cubic group.
    for (int r = 0; r < Data::Cubic_Table_Rows; ++r) {
        const auto& row = Data::Cubic_Table[r];
        if (row.l <= 10) continue;
        const int j = row.j == 0 ? 1 : row.j;
        for (const Op& op : ops)
            for (const V3& u : dirs)
                EXPECT_NEAR(Cubic_Harmonic_Vec(row.l, j, Apply(op.r, u)), Cubic_Harmonic_Vec(row.l, j, u),
                            5e-5)
                    << row.l << " " << j;
    }
}

TEST(PikoutLjCubic, ListsPairsAndReportsUnknownGroups) {
    LTCX_Math::Matrix<int> lj;
    int nlj = 0;
    std::ostringstream out;
    // Trailing blanks in the symbol are ignored, and lj, still empty, is sized by the call.
    pikout_lj_cubic("m3m  ", lj, nlj, &out);
    EXPECT_FALSE(ERR_Harmonics);
    ASSERT_EQ(nlj, 5);
    const int want[5] = {0, 4, 6, 8, 10};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(lj(0, k), want[k]);
        EXPECT_EQ(lj(1, k), 1);
    }
    EXPECT_EQ(out.str(),
              " => Allowed cubic harmonics for point group < Oh, m3m >\n"
              " => Five coefficients\n"
              "  (  0  1)  (  4  1)  (  6  1)  (  8  1)  ( 10  1)\n");
    std::ostringstream none;
    for (const char* bad : {"M3M", "m-3m", ""}) {
        // 77 is a marker: a rejected symbol must leave nlj as it was. Symbols are matched by case,
        // so M3M is refused.
        nlj = 77;
        pikout_lj_cubic(bad, lj, nlj, &none);
        EXPECT_TRUE(ERR_Harmonics) << bad;
        EXPECT_EQ(LTCX_Text::Trimmed(ERR_Harmonics_Mess),
                  " Wrong cubic point group passed to subroutine: pikout_lj_cubic");
        EXPECT_EQ(ERR_Harmonics_Mess.size(), 150u);
        EXPECT_EQ(nlj, 77);
    }
    EXPECT_TRUE(none.str().empty());
    // A caller's array without room for the eleven pairs of "23".
    LTCX_Math::Matrix<int> small(2, 5);
    // A matrix that already has a shape is not enlarged, so the call fails and nlj keeps this 0.
    nlj = 0;
    pikout_lj_cubic("23", small, nlj);
    EXPECT_TRUE(ERR_Harmonics);
    EXPECT_EQ(nlj, 0);
    // The flag is global and would stay set for whatever runs next in the same program.
    Init_Err_Harmonics();
    EXPECT_FALSE(ERR_Harmonics);
}
