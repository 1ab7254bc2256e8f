/*
 * Tests the way back from a phase's six reciprocal-metric coefficients A..F to its cell lengths,
 * its angles and their deviations. Cell_From_Metric gets the coefficients and their covariance as
 * arrays, while CELL_COVARIANCE finds them in the job, so its tests first fill the value, number
 * and code tables and, where needed, RJAC or the held cell. The coefficients come from Metric_Of,
 * from Set_Crystal_Cell or from case files. The diagonal of V is read as standard deviations, not
 * variances.
 */
#include "cycle/cell_covariance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "crystal/cell.hpp"
#include "cycle/tests/case_file.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"

namespace Korvel {
namespace {

constexpr double Rad = 3.14159265358979 / 180.0;

// A..F of a direct cell (the inverse of its metric, off-diagonals doubled).
std::array<double, 6> Metric_Of(double a, double b, double c, double al, double be, double ga) {
    const double ca = std::cos(al * Rad), cb = std::cos(be * Rad), cg = std::cos(ga * Rad);
    const double G[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
    // The determinant of the metric is the squared cell volume; a flat cell would make it 0 and
    // inv would divide by it.
    const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) - G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                       G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
    auto inv = [&](int i, int j) {
        // Cyclic indices give each cofactor its sign without a separate factor: inv(0, 1) becomes
        // (G[2][1] G[0][2] - G[2][2] G[0][1]) / det.
        const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
        return (G[i1][j1] * G[i2][j2] - G[i1][j2] * G[i2][j1]) / det;
    };
    return {inv(0, 0), inv(1, 1), inv(2, 2), 2.0 * inv(1, 2), 2.0 * inv(0, 2), 2.0 * inv(0, 1)};
}

TEST(CellCovariance, CubicPhaseHasRightAnglesWithoutDeviation) {
    Testing::Cycle_Job cj(1, 10, 6, 10, 6);
    Job_State& j = *cj;
    for (int i = 0; i < 6; ++i) {
        const std::size_t s = Phase_Params::Index(1, Phase_Slot::Cell_A + i, 1);
        j.phase_params.value[s] = i < 3 ? 1.0f / 25.0f : 0.0f;
        j.phase_params.number[s] = i < 3 ? 1 : 0;   // A = B = C constrained
        j.phase_params.code[s] = 1.0f;
    }
    // The variance of parameter 1, so sigma(A) is 1e-4. With a = A^(-1/2) the slope is a^3 / 2 =
    // 62.5, which makes the expected sigma(a) 6.25e-3.
    cj.RJAC(1, 1) = 1.0e-8f;
    std::array<float, 36> V{};
    std::array<float, 6> cell{};
    CELL_COVARIANCE(j, 1, V, cell, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(cell[std::size_t(i)], 5.0f);
        EXPECT_EQ(cell[std::size_t(3 + i)], 90.0f);
        EXPECT_EQ(V[std::size_t(3 + i + 6 * (3 + i))], 0.0f);
    }
    // sigma(a) = sigma(A) a^3 / 2 = 1e-4 * 125 / 2.
    EXPECT_NEAR(V[0], 1.0e-4 * 125.0 / 2.0, 1e-6);
    // V[7] is the diagonal entry 1 + 6 * 1, the deviation of b; sharing one parameter number must
    // give it the value of a.
    EXPECT_FLOAT_EQ(V[0], V[7]);
}

// A cell that did not move is rebuilt from its coefficients as the very
// floats the control file held, for cells of every lattice (the
// coefficients made as the reader makes them): rounded the other way it
// moved by a float step each run (b 5.980700 -> 5.9807005).
TEST(CellCovariance, AnUnmovedCellOfEveryLatticeComesBackAsItsOwnFloats) {
    Testing::Cycle_Job cj(1, 10, 6, 10, 6);
    Job_State& j = *cj;
    std::vector<std::array<float, 6>> cells = {
        {10.1943f, 5.9807f, 4.7535f, 90, 90, 90},     {8.472f, 5.397f, 6.959f, 90, 90, 90},  // orthorhombic
        {4.759f, 4.759f, 12.993f, 90, 90, 120},       {5.4307f, 5.4307f, 5.4307f, 90, 90, 90},
        {4.5937f, 4.5937f, 2.9587f, 90, 90, 90},      {9.751f, 8.928f, 5.263f, 90, 107.43f, 90},
        {5.1054f, 11.9688f, 5.4595f, 90, 111.85f, 90}, {7.1f, 8.3f, 9.2f, 101.3f, 97.7f, 89.1f},
        {5.4869f, 5.4869f, 5.4869f, 59.55f, 59.55f, 59.55f}};
    // And random cells of each kind, drawn with a fixed seed.
    std::srand(2027);
    // The seed repeats the same cells on one C library, but std::rand may give other numbers on
    // another.
    const auto draw = [](float lo, float hi) { return lo + (hi - lo) * float(std::rand()) / float(RAND_MAX); };
    for (int r = 0; r < 200; ++r) {
        const float a = draw(2, 30), b = draw(2, 30), c = draw(2, 30);
        const int kind = r % 6;
        // Angles between 60 and 120 can't add up to more than 360, nor can one exceed the sum of
        // the other two, so the triclinic draws describe real cells. The rhombohedral kind draws
        // its angle once and copies it, since a second draw would differ.
        if (kind == 0) cells.push_back({a, a, a, 90, 90, 90});
        else if (kind == 1) cells.push_back({a, a, c, 90, 90, 120});
        else if (kind == 2) cells.push_back({a, b, c, 90, draw(91, 125), 90});
        else if (kind == 3) cells.push_back({a, b, c, draw(60, 120), draw(60, 120), draw(60, 120)});
        else if (kind == 4) cells.push_back({a, a, a, draw(50, 100), 0, 0}), cells.back()[4] = cells.back()[5] = cells.back()[3];
        else cells.push_back({a, b, c, 90, 90, 90});
    }
    int moved_before = 0;
    for (const auto& held : cells) {
        SCOPED_TRACE(testing::PrintToString(held));
        LTCX_Crystal_Metrics::Cell_Type made;
        ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({held[0], held[1], held[2]}, {held[3], held[4], held[5]}, made, 'A'));
        const float g[6] = {made.GR[0][0], made.GR[1][1], made.GR[2][2], 2.0f * made.GR[1][2], 2.0f * made.GR[0][2],
                            2.0f * made.GR[0][1]};
        for (int i = 0; i < 6; ++i) {
            const std::size_t s = Phase_Params::Index(1, Phase_Slot::Cell_A + i, 1);
            j.phase_params.value[s] = g[i];
            j.phase_params.number[s] = 0;
            j.phase_params.code[s] = 0.0f;
        }
        // CELL_COVARIANCE finds the held cell in the job beside the coefficients; the plain call
        // further down gets the coefficients alone.
        j.profile.In_Pattern(1, 1).Cell = held;
        std::array<float, 36> V{};
        std::array<float, 6> cell{};
        CELL_COVARIANCE(j, 1, V, cell, 1);
        EXPECT_EQ(cell, held);
        // What the plain way back gives, for the count below.
        std::array<double, 6> gd{};
        for (int i = 0; i < 6; ++i) gd[std::size_t(i)] = g[i];
        std::array<float, 6> plain{};
        Cell_From_Metric(gd, std::array<double, 36>{}, V, plain);
        moved_before += plain != held;
    }
    // Without this count the exact comparison could pass on cells that never needed any care with
    // rounding.
    EXPECT_GT(moved_before, 0);  // the cells the plain way back moved
}

TEST(CellCovariance, ObtuseMonoclinicAngleAndUnrefinedCoefficients) {
    // The obtuse angle makes the E coefficient positive, as cos(100) is negative; a lost sign on
    // the way back would give 80 instead of 100.
    const auto g = Metric_Of(5.0, 6.0, 7.0, 90.0, 100.0, 90.0);
    std::array<double, 36> cov{};
    std::array<float, 36> V{};
    std::array<float, 6> cell{};
    Cell_From_Metric(g, cov, V, cell);
    EXPECT_NEAR(cell[0], 5.0f, 1e-5f);
    EXPECT_NEAR(cell[1], 6.0f, 1e-5f);
    EXPECT_NEAR(cell[2], 7.0f, 1e-5f);
    EXPECT_NEAR(cell[4], 100.0f, 1e-4f);
    // Exactly 90 is asked for although cos(90 * Rad) is about 1e-15 rather than 0: the tiny D and
    // F this leaves must vanish when the angle is rounded to float.
    EXPECT_EQ(cell[3], 90.0f);
    EXPECT_EQ(cell[5], 90.0f);
    for (float v : V) EXPECT_EQ(v, 0.0f);
}

// The cases of cell_covariance.py: gemmi's cell of the reciprocal metric and
// Monte-Carlo deviations.
TEST(CellCovariance, TriclinicCellAgainstGemmiAndMonteCarlo) {
    if (!std::getenv("KORVEL_CELL_CASES")) GTEST_SKIP() << "run by cell_covariance.py";
    int seen = 0;
    for (const auto& file : Testing::Case_Files("KORVEL_CELL_CASES")) {
        Testing::Case c = Testing::Read_Case(file);
        ++seen;
        std::array<double, 6> g{};
        std::array<double, 36> cov{};
        for (int i = 0; i < 6; ++i) g[std::size_t(i)] = c["metric"][std::size_t(i)];
        for (int i = 0; i < 36; ++i) cov[std::size_t(i)] = c["cov"][std::size_t(i)];
        std::array<float, 36> V{};
        std::array<float, 6> cell{};
        Cell_From_Metric(g, cov, V, cell);
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(cell[std::size_t(i)], c["cell"][std::size_t(i)], i < 3 ? 1e-5 : 1e-4) << file << " " << i;
            const double mc = c["sigma"][std::size_t(i)];
            // The bound is relative, 2 percent of the Monte-Carlo deviation, because lengths and
            // angles have deviations of different size.
            EXPECT_NEAR(V[std::size_t(i + 6 * i)], mc, 0.02 * mc) << file << " sigma " << i;
        }
    }
    // A variable that is set but leads to no case file fails here instead of passing with nothing
    // compared.
    EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace Korvel
