/*
 * Checks the Resolv_Sist solvers for one to three linear equations with integer coefficients in
 * two or three unknowns. A solution is read as x[k] = s[k] + f[k] * X[p[k] - 1], where p counts
 * from 1 and 0 marks a fixed coordinate; the optional full matrix F gives x = s + F.X and also
 * covers coordinates that depend on several parameters. Fixed cases come first, then random
 * systems that Solve sends to the right solver and that Rank and Inconsistent judge without using
 * it. Failure is read from the global ERR_Math3D and its message.
 */
#include "math/integer_systems.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "math/fixed_text.hpp"

using namespace LTCX_Math_3D;

namespace {

std::string Message() { return std::string(LTCX_Text::Trimmed(ERR_Math3D_Mess)); }

void Expect_Solution(const Vec3<float>& s, const Vec3<float>& f, const Vec3<int>& p, const Vec3<float>& s0,
                     const Vec3<float>& f0, const Vec3<int>& p0, const std::string& what) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(s[k], s0[k], 1e-6f) << what << " s" << k + 1;
        EXPECT_NEAR(f[k], f0[k], 1e-6f) << what << " f" << k + 1;
        EXPECT_EQ(p[k], p0[k]) << what << " p" << k + 1;
    }
}

// Rank of a small integer matrix, from its minors (independent of the solver).
int Rank(const Mat3<int>& w, int m, int n) {
    auto minor2 = [&](int r1, int r2, int c1, int c2) {
        return w[r1][c1] * w[r2][c2] - w[r1][c2] * w[r2][c1];
    };
    // Tested from the highest rank down: a nonzero determinant means 3, then any nonzero 2 x 2
    // minor means 2, then any nonzero entry means 1.
    if (m == 3 && n == 3 && Determ_A_I(w) != 0) return 3;
    for (int r1 = 0; r1 < m; ++r1)
        for (int r2 = r1 + 1; r2 < m; ++r2)
            for (int c1 = 0; c1 < n; ++c1)
                for (int c2 = c1 + 1; c2 < n; ++c2)
                    if (minor2(r1, r2, c1, c2) != 0) return 2;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            if (w[i][j] != 0) return 1;
    return 0;
}

// A system is inconsistent when some combination y of its rows with integer
// weights has y.w = 0 and y.t != 0; for coefficients in -2..2 the weights of
// the left null space can be taken in -8..8.
bool Inconsistent(const Mat3<int>& w, const Vec3<float>& t, int m, int n) {
    // Rows beyond m keep weight 0. For rows (1, -1, 0) and (2, -2, 0) with right-hand sides 0.5
    // and 0.3, the weights 2 and -1 cancel the coefficients but leave 0.7, a contradiction.
    for (int y0 = -8; y0 <= 8; ++y0)
        for (int y1 = (m > 1 ? -8 : 0); y1 <= (m > 1 ? 8 : 0); ++y1)
            for (int y2 = (m > 2 ? -8 : 0); y2 <= (m > 2 ? 8 : 0); ++y2) {
                const int y[3] = {y0, y1, y2};
                bool zero = true;
                for (int j = 0; j < n; ++j) {
                    int c = 0;
                    for (int i = 0; i < m; ++i) c += y[i] * w[i][j];
                    zero = zero && c == 0;
                }
                double yt = 0.0;
                for (int i = 0; i < m; ++i) yt += y[i] * double(t[i]);
                // The margin absorbs float rounding in t, which weights of up to 8 enlarge; a
                // smaller real contradiction would count as consistent.
                if (zero && std::abs(yt) > 1e-3) return true;
            }
    return false;
}

// Calls the solver of the system's shape.
void Solve(const Mat3<int>& w, const Vec3<float>& t, int m, int n, Vec3<float>& s, Vec3<float>& f,
           Vec3<int>& p, Mat3<float>& full) {
    // The two-unknown solvers are called without a full form, so it is rebuilt below from f and p;
    // clearing it first leaves zeros for fixed coordinates and unused parameters.
    full = Mat3<float>{};
    if (n == 2) {
        std::array<float, 2> s2, f2;
        std::array<int, 2> p2;
        if (m == 1) {
            Resolv_Sist_1x2({w[0][0], w[0][1]}, t[0], s2, f2, p2);
        } else {
            Resolv_Sist_2x2({{{w[0][0], w[0][1]}, {w[1][0], w[1][1]}}}, {t[0], t[1]}, s2, f2, p2);
        }
        s = {s2[0], s2[1], 0.0f};
        f = {f2[0], f2[1], 0.0f};
        p = {p2[0], p2[1], 0};
        for (int j = 0; j < 2; ++j)
            if (p[j] > 0) full[j][p[j] - 1] = f[j];
        return;
    }
    if (m == 1) Resolv_Sist_1x3(w[0], t[0], s, f, p, &full);
    if (m == 2) Resolv_Sist_2x3({w[0], w[1]}, {t[0], t[1]}, s, f, p, &full);
    if (m == 3) Resolv_Sist_3x3(w, t, s, f, p, &full);
}

}  // namespace

TEST(IntegerSystems, WorkedCases) {
    Vec3<float> s, f;
    Vec3<int> p;
    Resolv_Sist_3x3({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.1f, 0.2f, 0.3f}, s, f, p);
    EXPECT_FALSE(ERR_Math3D);
    Expect_Solution(s, f, p, {0.1f, 0.2f, 0.3f}, {0, 0, 0}, {0, 0, 0}, "identity");

    // With nothing to restrict them, the coordinates are their own parameters: p = 1, 2, 3 with
    // factor 1.
    Resolv_Sist_3x3({}, {0, 0, 0}, s, f, p);
    EXPECT_FALSE(ERR_Math3D);
    Expect_Solution(s, f, p, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, "zero");

    // -x + y = 1/2 ties y to x, so both use parameter 1 and y starts at 1/2; z stays free as
    // parameter 3.
    Resolv_Sist_3x3({{{-1, 1, 0}, {1, -1, 0}, {0, 0, 0}}}, {0.5f, -0.5f, 0.0f}, s, f, p);
    EXPECT_FALSE(ERR_Math3D);
    Expect_Solution(s, f, p, {0, 0.5f, 0}, {1, 1, 1}, {1, 1, 3}, "x,1/2+x,z");

    Resolv_Sist_1x3({1, 0, 2}, 2.0f, s, f, p);
    EXPECT_FALSE(ERR_Math3D);
    Expect_Solution(s, f, p, {0, 0, 1}, {1, 1, -0.5f}, {1, 2, 1}, "x,y,1-x/2");

    // x - y = 1/2 and z = 1/4, as a twofold axis gives them: (x, x-1/2, 1/4)
    Resolv_Sist_2x3({{{1, -1, 0}, {0, 0, 1}}}, {0.5f, 0.25f}, s, f, p);
    EXPECT_FALSE(ERR_Math3D);
    Expect_Solution(s, f, p, {0, -0.5f, 0.25f}, {1, 1, 0}, {1, 1, 0}, "x,x-1/2,1/4");

    std::array<float, 2> s2, f2;
    std::array<int, 2> p2;
    // 2x = 1 fixes x at 0.5 and leaves y free; y keeps its own number 2 as parameter although it
    // is the only one.
    Resolv_Sist_1x2({2, 0}, 1.0f, s2, f2, p2);
    EXPECT_EQ(p2, (std::array<int, 2>{0, 2}));
    EXPECT_FLOAT_EQ(s2[0], 0.5f);
    Resolv_Sist_2x2({{{1, 1}, {1, -1}}}, {1.0f, 0.0f}, s2, f2, p2);
    EXPECT_EQ(p2, (std::array<int, 2>{0, 0}));
    EXPECT_FLOAT_EQ(s2[0], 0.5f);
    EXPECT_FLOAT_EQ(s2[1], 0.5f);
}

TEST(IntegerSystems, ToleranceOfZeroEquations) {
    std::array<float, 2> s, f;
    std::array<int, 2> p;
    Resolv_Sist_1x2({0, 0}, 1.0e-6f, s, f, p);
    EXPECT_FALSE(ERR_Math3D);
    EXPECT_EQ(p, (std::array<int, 2>{1, 2}));
    Resolv_Sist_1x2({0, 0}, 1.0e-5f, s, f, p);  // not below the tolerance
    EXPECT_TRUE(ERR_Math3D);
    EXPECT_EQ(Message(), "Inconsistent solution (1x2)");
    Resolv_Sist_2x2({}, {1.0e-5f, 0.0f}, s, f, p);  // equal to the tolerance is accepted here
    EXPECT_FALSE(ERR_Math3D);
}

TEST(IntegerSystems, InconsistentSystemsAreReportedWithStartValues) {
    struct Case {
        Mat3<int> w;
        Vec3<float> t;
        const char* why;
    };
    // In the last case the first two rows add up to the third, but 1 + 2 is not 0.
    const Case cases[] = {
        {{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, 0, 0.5f}, "zero system"},
        {{{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0.5f, 0.5f, 0}, "a zero row with a right-hand side"},
        {{{{1, -1, 0}, {2, -2, 0}, {0, 0, 1}}}, {0.5f, 0.3f, 0}, "rows that are multiples"},
        {{{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}}, {0.5f, 0.25f, 0}, "the third equation contradicts the others"},
        {{{{1, 1, 1}, {1, 2, 3}, {2, 3, 4}}}, {1, 2, 0}, "no zero coefficient anywhere"},
    };
    for (const Case& c : cases) {
        Vec3<float> s, f;
        Vec3<int> p;
        Resolv_Sist_3x3(c.w, c.t, s, f, p);
        EXPECT_TRUE(ERR_Math3D) << c.why;
        EXPECT_EQ(Message(), "Inconsistent system (3 x 3)") << c.why;
        // A failed call still defines its outputs: s is 0, f is 1 and p is 0, so no earlier result
        // remains in them.
        Expect_Solution(s, f, p, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, c.why);
    }
    Vec3<float> s, f;
    Vec3<int> p;
    Resolv_Sist_1x3({0, 0, 0}, 0.5f, s, f, p);
    EXPECT_EQ(Message(), "Inconsistent solution (1 x 3)");
    Resolv_Sist_2x3({{{1, 1, 0}, {2, 2, 0}}}, {0.5f, 0.0f}, s, f, p);
    EXPECT_EQ(Message(), "Inconsistent solution in (2x3)");
    std::array<float, 2> s2, f2;
    std::array<int, 2> p2;
    Resolv_Sist_2x2({{{1, 2}, {0, 0}}}, {0.5f, 0.5f}, s2, f2, p2);
    EXPECT_EQ(Message(), "Inconsistent solution (2x2)");
}

TEST(IntegerSystems, EquationWithoutZeroCoefficientIsSolved) {
    // x + y + z = 1: z = 1 - x - y depends on both free parameters.
    Vec3<float> s, f;
    Vec3<int> p;
    Mat3<float> full;
    Resolv_Sist_1x3({1, 1, 1}, 1.0f, s, f, p, &full);
    EXPECT_FALSE(ERR_Math3D);
    // Row 3 is (-1, -1, 0) because z falls by one for each unit of x and of y; the constant 1 is
    // in s.
    EXPECT_EQ(full, (Mat3<float>{{{1, 0, 0}, {0, 1, 0}, {-1, -1, 0}}}));
    EXPECT_FLOAT_EQ(s[2], 1.0f);
    // Without the full form the s, f, p result cannot hold it: said so, not hidden.
    Resolv_Sist_1x3({1, 1, 1}, 1.0f, s, f, p);
    EXPECT_TRUE(ERR_Math3D);

    // Two equations without zero coefficients: a line, one parameter.
    Resolv_Sist_2x3({{{1, 1, 1}, {1, 2, 3}}}, {1.0f, 2.0f}, s, f, p);
    EXPECT_FALSE(ERR_Math3D);
    // Put back into the equations, x + (1 - 2x) + x = 1 and x + 2(1 - 2x) + 3x = 2 for any x.
    Expect_Solution(s, f, p, {0, 1, 0}, {1, -2, 1}, {1, 1, 1}, "x, 1-2x, x");
}

// For every random system: consistent ones are solved, and x = s + F.X
// satisfies every equation for any X, with as many parameters as the rank
// leaves; inconsistent ones are reported.
TEST(IntegerSystems, EverySolutionSatisfiesTheSystem) {
    std::mt19937 gen(2024);
    std::uniform_int_distribution<int> coef(-2, 2), twelfth(-12, 12), coin(0, 3);
    std::uniform_real_distribution<float> par(-3.0f, 3.0f), off(-1.0f, 1.0f);
    const int shapes[5][2] = {{1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}};
    int solved = 0, reported = 0;
    for (int trial = 0; trial < 6000; ++trial) {
        const int m = shapes[trial % 5][0], n = shapes[trial % 5][1];
        Mat3<int> w{};
        // Sparse rows are the common case (rotation minus identity).
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j) w[i][j] = coin(gen) == 0 ? 0 : coef(gen);
        // 5 and 7 have no common factor, so repeated rows reach all shapes with more than one
        // equation. The copy is made before t is computed, so the two equations agree unless the
        // offset below separates them.
        if (trial % 7 == 0 && m > 1) w[m - 1] = w[0];  // repeated rows
        Vec3<float> x0{}, t{};
        for (int j = 0; j < n; ++j) x0[j] = twelfth(gen) / 12.0f;
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < n; ++j) t[i] += w[i][j] * x0[j];
            // x0 solves the system up to here; moving some right-hand sides makes it contradictory
            // only where rows depend on each other.
            if (coin(gen) == 0) t[i] += off(gen);
        }
        const bool bad = Inconsistent(w, t, m, n);
        Vec3<float> s, f;
        Vec3<int> p;
        Mat3<float> full;
        Solve(w, t, m, n, s, f, p, full);
        // The flag is compared in both directions, so a call that succeeds must also clear what an
        // earlier trial left.
        EXPECT_EQ(ERR_Math3D, bad) << "trial " << trial << ": " << Message();
        if (bad) {
            ++reported;
            continue;
        }
        ++solved;
        int params = 0;
        for (int k = 0; k < n; ++k) {
            bool used = false;
            // A parameter counts when some coordinate uses it, that is when its column of full is
            // not all zero.
            for (int j = 0; j < n; ++j) used = used || full[j][k] != 0.0f;
            params += used;
        }
        EXPECT_EQ(params, n - Rank(w, m, n)) << "trial " << trial;
        for (int draw = 0; draw < 4; ++draw) {
            const Vec3<float> X{par(gen), par(gen), par(gen)};
            double x[3] = {};
            for (int j = 0; j < n; ++j) {
                x[j] = s[j];
                for (int k = 0; k < n; ++k) x[j] += full[j][k] * X[k];
                // The s, f, p form gives the same point where it holds the solution.
                int depends = 0;
                for (int k = 0; k < n; ++k) depends += full[j][k] != 0.0f;
                // p names one parameter per coordinate, so a row of full with two nonzero entries
                // has no s, f, p equivalent to compare.
                if (depends <= 1) {
                    const double y = s[j] + (p[j] > 0 ? f[j] * X[p[j] - 1] : 0.0f);
                    EXPECT_NEAR(y, x[j], 1e-5) << "trial " << trial;
                }
            }
            for (int i = 0; i < m; ++i) {
                double lhs = 0.0;
                for (int j = 0; j < n; ++j) lhs += w[i][j] * x[j];
                EXPECT_NEAR(lhs, t[i], 2e-5) << "trial " << trial << " equation " << i + 1;
            }
        }
    }
    // These floors keep the test from passing when nearly all trials fall on one side.
    EXPECT_GT(solved, 3000);
    EXPECT_GT(reported, 500);
}
