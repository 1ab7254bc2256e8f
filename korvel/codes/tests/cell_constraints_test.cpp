// Cell constraints by Laue class.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "codes/codes.hpp"
#include "codes/tests/code_fixture.hpp"
#include "math/free_format.hpp"
#include "state/code_numbering.hpp"
#include "state/phase_params.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace Korvel;
using namespace Korvel::Testing;

namespace {

using Six = std::array<float, 6>;

// Checks CELL_CONSTRAINTS on small jobs from Code_Job: a space group is set, a working cell and in
// some tests codes are put in, and the results are read back from the job. Called without a
// counter, the routine ties cell and codes by symmetry and builds the metric; called with one, it
// numbers bare codes and leaves the phase unmarked in Cell_Set. The last test gives it a cell
// without volume and looks for the reported error.
void Set_Group(Job_State& job, int p, const char* symbol) {
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, job.crystal.phase[std::size_t(p - 1)].SpG);
}
// Reads the six cell codes, which lie in consecutive slots from Cell_A; p and n count from 1.
Six Codes(Job_State& job, int p, int n) {
    Six c;
    for (int k = 0; k < 6; ++k)
        c[std::size_t(k)] = job.phase_params.code[Phase_Params::Index(p, Phase_Slot::Cell_A + k, n)];
    return c;
}
void Put_Codes(Job_State& job, int p, int n, const Six& c) {
    for (int k = 0; k < 6; ++k)
        job.phase_params.code[Phase_Params::Index(p, Phase_Slot::Cell_A + k, n)] = c[std::size_t(k)];
}

}  // namespace

// All six lengths and angles differ, and so do the codes, so a value copied from the wrong slot
// shows up. In the hexagonal rows gamma is fixed at 120 yet its code is 11, not 0: the sixth code
// belongs to the hk term of the metric, which follows the first.
TEST(CellConstraints, EveryLaueClassAndUniqueAxis) {
    const Six cell{5.1f, 6.2f, 7.3f, 81.0f, 97.0f, 104.0f}, codes{11, 21, 31, 41, 51, 61};
    struct Case { const char* group; Six cell; Six codes; };
    const Case cases[] = {
        {"P -1", cell, codes},
        {"P 1 2/m 1", {5.1f, 6.2f, 7.3f, 90, 97, 90}, {11, 21, 31, 0, 51, 0}},
        {"P 1 1 2/m", {5.1f, 6.2f, 7.3f, 90, 90, 104}, {11, 21, 31, 0, 0, 61}},
        {"P 2/m 1 1", {5.1f, 6.2f, 7.3f, 81, 90, 90}, {11, 21, 31, 41, 0, 0}},
        {"P m m m", {5.1f, 6.2f, 7.3f, 90, 90, 90}, {11, 21, 31, 0, 0, 0}},
        {"P 4/m", {5.1f, 5.1f, 7.3f, 90, 90, 90}, {11, 11, 31, 0, 0, 0}},
        {"P 4/m m m", {5.1f, 5.1f, 7.3f, 90, 90, 90}, {11, 11, 31, 0, 0, 0}},
        {"R -3:R", {5.1f, 5.1f, 5.1f, 81, 81, 81}, {11, 11, 11, 41, 41, 41}},
        {"R -3 m:R", {5.1f, 5.1f, 5.1f, 81, 81, 81}, {11, 11, 11, 41, 41, 41}},
        {"P -3", {5.1f, 5.1f, 7.3f, 90, 90, 120}, {11, 11, 31, 0, 0, 11}},
        {"P -3 m 1", {5.1f, 5.1f, 7.3f, 90, 90, 120}, {11, 11, 31, 0, 0, 11}},
        {"P -3 1 m", {5.1f, 5.1f, 7.3f, 90, 90, 120}, {11, 11, 31, 0, 0, 11}},
        {"R -3 m:H", {5.1f, 5.1f, 7.3f, 90, 90, 120}, {11, 11, 31, 0, 0, 11}},
        {"P 6/m", {5.1f, 5.1f, 7.3f, 90, 90, 120}, {11, 11, 31, 0, 0, 11}},
        {"P 6/m m m", {5.1f, 5.1f, 7.3f, 90, 90, 120}, {11, 11, 31, 0, 0, 11}},
        {"P m -3", {5.1f, 5.1f, 5.1f, 90, 90, 90}, {11, 11, 11, 0, 0, 0}},
        {"F m -3 m", {5.1f, 5.1f, 5.1f, 90, 90, 90}, {11, 11, 11, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto job = Code_Job(1, 1, 0);
        Set_Group(*job, 1, c.group);
        // A symbol that was not understood stops the test here with its name, before its cell is
        // compared.
        ASSERT_GT(job->crystal.phase[0].SpG.Multiplicity, 0) << c.group;
        job->codes.Working_Cell = cell;
        Put_Codes(*job, 1, 1, codes);
        CELL_CONSTRAINTS(*job, 1, 1);
        for (int k = 0; k < 6; ++k) {
            EXPECT_FLOAT_EQ(job->codes.Working_Cell[std::size_t(k)], c.cell[std::size_t(k)]) << c.group << " " << k;
            EXPECT_FLOAT_EQ(Codes(*job, 1, 1)[std::size_t(k)], c.codes[std::size_t(k)]) << c.group << " " << k;
        }
    }
}

TEST(CellConstraints, HexagonalMetricTiesFToA) {
    // 1/d^2 = A h^2 + ... + F hk: for hexagonal axes F = 2 a* b* cos(gamma*)
    // = a*^2 = A, since a* = b* and gamma* = 60.
    auto job = Code_Job(1, 2, 0);
    Set_Group(*job, 1, "P 63/m m c");
    const float a = 3.21f, c = 5.21f;
    job->codes.Working_Cell = {a, a, c, 90, 90, 120};
    CELL_CONSTRAINTS(*job, 1, 1);
    const auto& g = job->codes.Working_Metric;
    // For a = 3.21 this is 4 / 30.9123, about 0.1294.
    const double astar2 = 4.0 / (3.0 * a * a);   // a* = 2 / (sqrt(3) a)
    EXPECT_NEAR(g[0][0], astar2, 1e-6);
    // The off-diagonal entry holds the whole hk coefficient with its factor 2: 2 * 0.1294 * cos 60
    // is 0.1294 again.
    EXPECT_NEAR(g[0][1], g[0][0], 1e-6);
    EXPECT_NEAR(g[2][2], 1.0 / (c * c), 1e-6);
    EXPECT_NEAR(g[0][2], 0.0, 1e-7);
    EXPECT_TRUE(job->codes.Cell_Set[0]);
    // The phase's record stays the first pattern's cell.
    job->codes.Working_Cell = {3.5f, 3.5f, c, 90, 90, 120};
    CELL_CONSTRAINTS(*job, 1, 2);
    EXPECT_FLOAT_EQ(job->crystal.phase[0].Cell.lengths[0], a);
    // The metric follows the latest call, 4 / 36.75 or about 0.1088, although the phase record
    // above still has 3.21.
    EXPECT_NEAR(job->codes.Working_Metric[0][0], 4.0 / (3.0 * 3.5 * 3.5), 1e-6);
}

// A bare 1 takes the next number: with the counter at 12 it becomes 131. The 0.005 is too small to
// count and uses no number. In the hexagonal case 21 keeps parameter 2, and the new 51 spreads to
// the tied slots; in the rhombohedral one length and angle take 8 and 9.
TEST(CellConstraints, CounterNumbersBareCodes) {
    struct Case { const char* group; Six in; int counter; Six out; int counter_after; };
    const Case cases[] = {
        {"P m m m", {1.0f, 0, 0, 0, 0, 0}, 12, {131, 0, 0, 0, 0, 0}, 13},
        {"P m m m", {0.005f, 0, 0, 0, 0, 0}, 12, {0.005f, 0, 0, 0, 0, 0}, 12},
        {"P 6/m m m", {1.0f, 0, 21, 0, 0, 0}, 4, {51, 51, 21, 0, 0, 51}, 5},
        {"R -3 m:R", {1.0f, 0, 0, 1.0f, 0, 0}, 7, {81, 81, 81, 91, 91, 91}, 9},
    };
    for (const Case& c : cases) {
        auto job = Code_Job(1, 1, 0);
        Set_Group(*job, 1, c.group);
        job->codes.Working_Cell = {5, 5, 5, 80, 80, 80};
        Put_Codes(*job, 1, 1, c.in);
        // The counter is raised through the pointer, so a copy is passed and the table stays
        // constant.
        int counter = c.counter;
        CELL_CONSTRAINTS(*job, 1, 1, &counter);
        EXPECT_EQ(counter, c.counter_after) << c.group;
        for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(Codes(*job, 1, 1)[std::size_t(k)], c.out[std::size_t(k)]) << c.group << k;
        EXPECT_FALSE(job->codes.Cell_Set[0]);   // the counter call builds no record
    }
}

// Three angles of 120 put the axes in one plane: 1 - 3/4 - 2/8 = 0 for the squared volume factor.
// P -1 leaves the angles alone, so they reach the volume check unchanged.
TEST(CellConstraints, ImpossibleCellEndsTheReading) {
    auto job = Code_Job(2, 3, 0);
    Set_Group(*job, 2, "P -1");
    job->codes.Working_Cell = {5, 5, 5, 120, 120, 120};   // no volume
    CELL_CONSTRAINTS(*job, 2, 3);
    // Errors are reported in this shared state, which Code_Job resets, so the 100 comes from the
    // call above.
    const auto& st = LTCX_String_Utilities::FindFMT_State;
    EXPECT_EQ(st.code, 100);
    EXPECT_NE(st.report[0].find("phase 2 in pattern 3"), std::string::npos);
    EXPECT_FALSE(job->codes.Cell_Set[1]);
}
