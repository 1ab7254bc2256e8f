// Local frames from four atoms, and the conversion of direct-cell limits
// into bounds of the reciprocal-metric coefficients (checked against gemmi).
#include "setup/local_axes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "control_file/closing_blocks.hpp"
#include "crystal/cell.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using LTCX_Math::Mat3;
using LTCX_Math::Vec3;

// Checks two calculations on small jobs built in memory: the rotation matrix made from a text of
// two axis numbers and four atom labels, and the conversion of user cell limits into bounds on
// reciprocal-metric coefficients. Phase_Job writes cells, atoms, limits and parameter numbers
// straight into the job's tables; its helpers take 1-based numbers and subtract one where a table
// is 0-based. Each test fills these tables first, because the functions under test take their
// input from the job. Results are compared with values recomputed in double, with closed formulas,
// or with a file of reference cases.
struct Phase_Job : Testing::Setup_Job {
    // The cell is stored twice, as the phase's crystal metrics and as the six plain values of the
    // phase in pattern 1. Setting both here keeps them in step.
    void Cell(const std::array<float, 6>& c, int ph = 1) {
        LTCX_Crystal_Metrics::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]},
                                               job.crystal.phase[std::size_t(ph - 1)].Cell);
        job.profile.In_Pattern(ph, 1).Cell = c;
    }
    void Atom(int i, const std::string& label, Vec3<float> x) {
        job.atoms.Label[std::size_t(i - 1)] = label;
        for (int k = 0; k < 3; ++k) job.atoms.value[Atom_Tables::Index(i, k + 1)] = x[std::size_t(k)];
    }
    // Adds the limit to the user's list and also to the working arrays, where parameter number 5
    // sits at index 4. The conversion changes the working pair, while the list keeps what the user
    // gave.
    void Limit(int number, float low, float high) {
        job.closing.limits.push_back(Limit_Line{number, low, high, 0.1f, false, 0, "Cell"});
        job.work.param.ILI(std::size_t(number - 1)) = 1;
        job.work.param.VLIM1(std::size_t(number - 1)) = low;
        job.work.param.VLIM2(std::size_t(number - 1)) = high;
    }
    // The number ties a phase's slot to a limit: a slot is bounded by the limit that has the same
    // number. In these tests slots 6 to 11 hold the six cell parameters.
    void Number(int ph, int slot, int number) {
        job.phase_params.number[Phase_Params::Index(ph, slot, 1)] = number;
    }
};

// ---- local frames ------------------------------------------------------------------

TEST(LocalAxes, FrameIsOrthonormalWithAxisAAlongP1P2) {
    Phase_Job t;
    t.job.kvc.Nph = 1;
    t.job.phase.phase[0].Nat = 5;
    t.Cell({5.2f, 6.3f, 7.1f, 82.0f, 97.0f, 104.0f});
    t.Atom(1, "Cu1", {0.1f, 0.2f, 0.3f});
    t.Atom(2, "O1", {0.35f, 0.18f, 0.31f});
    t.Atom(3, "O2", {0.12f, 0.45f, 0.28f});
    t.Atom(4, "O3", {0.09f, 0.22f, 0.61f});
    t.Atom(5, "O4", {-0.2f, 0.1f, 0.3f});
    const Mat3<float>& m = t.job.crystal.phase[0].Cell.Cr_Orth_cel;
    // The pairs 1 2, 3 1 and 2 3 are in cyclic order and 1 3 is not, so the third axis must change
    // sign for the last text to remain a rotation.
    const char* texts[] = {"1 2 Cu1 O1 Cu1 O2", "3 1 Cu1 O2 O3 O4", "2 3 O4 O3 Cu1 O1", "1 3 O1 Cu1 O2 O3"};
    for (const char* text : texts) {
        Mat3<float> r{};
        ROTATION_MATRIX_FROM_ATOMS(t.job, 0, 1, text, r);
        double det = 0;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double d = 0;
                // The sum runs over the rows k, so this is the dot product of columns i and j: the
                // frame's axes are the columns of r.
                for (int k = 0; k < 3; ++k) d += double(r[k][i]) * r[k][j];
                EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-6) << text;
            }
        }
        // Orthonormal columns alone would also allow a reflection, with determinant -1, so the
        // sign is checked separately.
        det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
              r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
              r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        EXPECT_NEAR(det, 1.0, 1e-5) << text;  // a proper rotation for either order of the axes
        std::istringstream in(text);
        int a = 0, b = 0;
        std::string p1, p2;
        in >> a >> b >> p1 >> p2;
        // Axis a along M (P2 - P1).
        auto pos = [&](const std::string& l) {
            for (int i = 1; i <= 5; ++i)
                if (t.job.atoms.Label[std::size_t(i - 1)] == l)
                    return Vec3<float>{t.job.atoms.value[Atom_Tables::Index(i, 1)],
                                       t.job.atoms.value[Atom_Tables::Index(i, 2)],
                                       t.job.atoms.value[Atom_Tables::Index(i, 3)]};
            return Vec3<float>{};
        };
        const Vec3<float> x1 = pos(p1), x2 = pos(p2);
        Vec3<double> u{};
        // The expected direction is rebuilt from the fractional difference with the cell's
        // orthogonalisation matrix, because in this oblique cell the fractional difference does
        // not itself point along the Cartesian vector.
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                u[std::size_t(i)] += double(m[i][k]) * (x2[std::size_t(k)] - x1[std::size_t(k)]);
        const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        // Axis number a is 1-based, so its vector is column a - 1 of r.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(r[std::size_t(i)][std::size_t(a - 1)], u[std::size_t(i)] / lu, 1e-6) << text;
    }
    EXPECT_EQ(t.Out().find("WARNING"), std::string::npos);
}

TEST(LocalAxes, UnusableTextGivesTheWarningAndTheIdentity) {
    // In order: equal axes, axis numbers below and above 1 to 3, axes that are not integers, a
    // first vector of zero length, parallel vectors, an unknown label and a text with two labels
    // missing.
    const char* texts[] = {"2 2 Cu1 O1 Cu1 O2", "0 1 Cu1 O1 Cu1 O2",   "4 1 Cu1 O1 Cu1 O2",
                           "x 2 Cu1 O1 Cu1 O2", "1.5 2 Cu1 O1 Cu1 O2", "1 2 Cu1 Cu1 O1 O2",
                           "1 2 Cu1 O1 O2 O3",  "1 2 Cu1 O1 Cu1 Zn9",  "1 2 Cu1 O1"};
    for (const char* text : texts) {
        // A new job for each text leaves one warning in the output, which the exact comparison
        // below needs.
        Phase_Job t;
        t.job.kvc.Nph = 1;
        t.job.phase.phase[0].Nat = 4;
        t.Cell({4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
        t.Atom(1, "Cu1", {0.0f, 0.0f, 0.0f});
        t.Atom(2, "O1", {0.5f, 0.0f, 0.0f});
        t.Atom(3, "O2", {0.0f, 0.5f, 0.0f});
        t.Atom(4, "O3", {0.5f, 0.5f, 0.0f});  // O2 -> O3 parallel to Cu1 -> O1
        Mat3<float> r{};
        // A value that is not in the unit matrix shows that the failure path writes the matrix and
        // does not just leave it as it was.
        r[0][1] = 7.0f;
        ROTATION_MATRIX_FROM_ATOMS(t.job, 0, 1, text, r);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(r[i][j], i == j ? 1.0f : 0.0f) << text;
        EXPECT_EQ(t.Out(), std::string("\n  => WARNING! The given atom information cannot be used for "
                                       "calculating the rotation matrix\n"
                                       "     The input line is:") +
                               text + " -> The rotation matrix is fixed to be the unit matrix\n\n")
            << text;
    }
}

TEST(LocalAxes, OrthonormalFrameWithParallelVectorsKeepsW) {
    // n starts with nines so that its reset to zero on failure can be seen. u is still normalised,
    // from 2 to 1 along x, while w keeps its length of 3.
    Vec3<float> u{2, 0, 0}, w{3, 0, 0}, n{9, 9, 9};
    int status = 0;
    ORTHONORMAL_FRAME(u, w, n, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(u, (Vec3<float>{1, 0, 0}));
    EXPECT_EQ(w, (Vec3<float>{3, 0, 0}));
    EXPECT_EQ(n, (Vec3<float>{0, 0, 0}));
    Vec3<float> z{0, 0, 0};
    ORTHONORMAL_FRAME(z, w, n, status);
    EXPECT_EQ(status, 1);
    // Here u becomes (0,1,0), n is u x w = (0,0,-1), and w loses its part along u, going from
    // (1,1,0) to (1,0,0).
    u = {0, 3, 0};
    w = {1, 1, 0};
    ORTHONORMAL_FRAME(u, w, n, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(n, (Vec3<float>{0, 0, -1}));
    EXPECT_NEAR(w[0], 1.0f, 1e-7f);
    EXPECT_NEAR(w[1], 0.0f, 1e-7f);
}

// ---- cell limits -----------------------------------------------------------------------

TEST(CellLimits, CubicALimitBoundsEverySlotThatCarriesItsNumber) {
    Phase_Job t;
    t.job.kvc.Nph = 1;
    t.Cell({4.05f, 4.05f, 4.05f, 90.0f, 90.0f, 90.0f});
    // The three edges of the cubic cell share parameter number 5, so one limit has to serve slots
    // 6, 7 and 8.
    for (int s = 6; s <= 8; ++s) t.Number(1, s, 5);
    t.Limit(5, 4.0f, 4.1f);
    t.Limit(9, 0.1f, 0.2f);  // not a cell parameter: kept as it is
    bool changed = false;
    CELL_LIMITS_TO_METRIC(t.job, changed);
    EXPECT_TRUE(changed);
    // The reciprocal swaps the ends: the upper edge 4.1 gives the lower bound 0.0595, and the
    // lower edge 4.0 gives the upper bound 0.0625.
    EXPECT_NEAR(t.job.work.param.VLIM1(4), 1.0 / (4.1 * 4.1), 1e-7);
    EXPECT_NEAR(t.job.work.param.VLIM2(4), 1.0 / 16.0, 1e-7);
    EXPECT_EQ(t.job.work.param.VLIM1(8), 0.1f);
    EXPECT_EQ(t.job.work.param.VLIM2(8), 0.2f);
    // The control file gets the user's limits back.
    std::ostringstream out;
    t.job.kvc.Nre = 2;
    WRITE_KVC_CLOSING(t.job, out);
    EXPECT_NE(out.str().find("   5      4.0000      4.1000"), std::string::npos) << out.str();
}

TEST(CellLimits, NoCellLimitChangesNothing) {
    Phase_Job t;
    t.job.kvc.Nph = 1;
    t.Cell({4.05f, 4.05f, 4.05f, 90.0f, 90.0f, 90.0f});
    t.Number(1, 6, 5);
    t.Limit(5, 4.0f, 4.1f);
    bool changed = false;
    CELL_LIMITS_TO_METRIC(t.job, changed);
    ASSERT_TRUE(changed);
    // The next job has no cell limit: nothing of the first one is left.
    t.job.closing.limits.clear();
    // Number 7 is carried by no cell slot, so its pair must pass through unchanged.
    t.Limit(7, 0.1f, 0.2f);
    CELL_LIMITS_TO_METRIC(t.job, changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(t.job.work.param.VLIM1(6), 0.1f);
    // The first conversion had stored the user's limits for number 5; the second call must drop
    // them even though it converts nothing itself.
    float lo = 0, hi = 0;
    EXPECT_FALSE(COPY_CELL_LIMITS(t.job, 5, lo, hi));
}

// Each converted pair bounds the coefficient of its own slot, against the
// reciprocal metric of gemmi at the limit cells (tools/gen_cell_limit_cases.py).
TEST(CellLimits, ConvertedLimitsMatchTheReciprocalMetricOfGemmi) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/cell_limit_cases.txt");
    ASSERT_TRUE(in);
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::array<float, 6> cell{};
        // A line holds six cell values, then for each cell parameter either "-" or a low and a
        // high limit, and last one expected pair for each limited parameter, in the same order.
        for (float& x : cell) words >> x;
        Phase_Job t;
        t.job.kvc.Nph = 2;  // the limits belong to the second phase
        // The first phase gets a different cell, so taking the metric from the wrong phase would
        // give other bounds.
        t.Cell({3.0f, 3.0f, 3.0f, 90.0f, 90.0f, 90.0f}, 1);
        t.Cell(cell, 2);
        std::vector<int> limited;
        for (int k = 0; k < 6; ++k) {
            std::string w;
            words >> w;
            if (w == "-") continue;
            float high = 0;
            words >> high;
            t.Number(2, 6 + k, 11 + k);
            t.Limit(11 + k, std::stof(w), high);
            limited.push_back(k);
        }
        bool changed = false;
        CELL_LIMITS_TO_METRIC(t.job, changed);
        EXPECT_TRUE(changed);
        for (std::size_t e = 0; e < limited.size(); ++e) {
            const int k = limited[e];
            double lo = 0, hi = 0;
            words >> lo >> hi;
            // An absolute part plus a relative one: for a bound of 0.06 the tolerance is 3.2e-6.
            // The absolute part also covers bounds at or near zero.
            const double tol = 2e-6 + 2e-5 * std::max(std::fabs(lo), std::fabs(hi));
            EXPECT_NEAR(t.job.work.param.VLIM1(std::size_t(10 + k)), lo, tol) << line << " slot " << 6 + k;
            EXPECT_NEAR(t.job.work.param.VLIM2(std::size_t(10 + k)), hi, tol) << line << " slot " << 6 + k;
            float ul = 0, uh = 0;
            EXPECT_TRUE(COPY_CELL_LIMITS(t.job, 11 + k, ul, uh));
            // The list has entries for limited parameters alone, so it is indexed by e, while
            // numbers and slots follow k.
            EXPECT_EQ(ul, t.job.closing.limits[e].Low);
            EXPECT_EQ(uh, t.job.closing.limits[e].High);
        }
        ++cases;
    }
    // Without this count an empty or shortened case file would pass unnoticed.
    EXPECT_EQ(cases, 7);
}

}  // namespace
}  // namespace Korvel
