/*
 * Checks the percolation scan on synthetic landscapes whose barriers follow from their formulas,
 * and the reading of grid files. Most scans go through Scan_Levels, which samples a formula on a
 * grid, runs PERCOL_ANALYSIS over a range of energy levels and returns the opening energy of each
 * axis. Tests that need the report or a refusal call the analysis directly, and others look into
 * the Percolation_State it leaves behind. The grid test writes a file, reads it back and then
 * tries input that has to be refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "formats/grid_export.hpp"
#include "landscapes.hpp"
#include "valdris/percolation.hpp"
#include "math/tests/process_scratch.hpp"

using namespace LTCX_Percolation;
using Valdris_Test::Landscape;

namespace {

const double Pi2 = 2.0 * M_PI;

// Minimum -2.5 at the origin; along c the barrier is -1.5, along a and b -0.5.
double Network(double x, double y, double z) {
    // At x = y = 0 this is -2 - 0.5 cos(2 pi z), which peaks at -1.5 for z = 0.5; at y = z = 0 it
    // peaks at 1 - 1 - 0.5 = -0.5 for x = 0.5.
    return -std::cos(Pi2 * x) - std::cos(Pi2 * y) - 0.5 * std::cos(Pi2 * z);
}

// A spherical well centred on the face x = 0: split by the face, closed.
double Pocket_On_Face(double x, double y, double z) {
    // The smaller of x and 1 - x is the distance to the face through the periodic boundary. At
    // energy 0.5 the radius is sqrt(0.04 * 1.5), about 0.245, so the well never meets its own
    // images.
    const double dx = std::min(x, 1.0 - x), dy = y - 0.5, dz = z - 0.5;
    return (dx * dx + dy * dy + dz * dz) / 0.04 - 1.0;
}

struct Scan {
    // The -1 is only a start value and also a possible energy, so found decides whether an axis
    // opened.
    std::array<float, 3> e{-1.0f, -1.0f, -1.0f};
    std::array<bool, 3> found{};
};

// Pass keep to inspect the state after the last level scanned; without it the state is dropped on
// return. The axis counts from 1, whereas e and found are indexed from 0.
Scan Scan_Levels(const std::array<int, 3>& n, double (*f)(double, double, double), float from, float to, float step,
         std::optional<int> axis = std::nullopt, Percolation_State* keep = nullptr) {
    Percolation_State local;
    Percolation_State& st = keep ? *keep : local;
    const auto map = Landscape(n, f);
    Scan s;
    EXPECT_TRUE(PERCOL_ANALYSIS(st, map, n, {0.0f, from, to, step, axis}, s.e));
    s.found = st.found;
    return s;
}

}  // namespace

TEST(PercolAnalysis, ChannelAlongCOpensAtItsBarrier) {
    // Levels -2.4, -2.3, ...: the c barrier -1.5 is passed at -1.4.
    const auto s = Scan_Levels({24, 24, 24}, Network, -2.4f, -0.6f, 0.1f);
    // The scan ends at -0.6, below the -0.5 barrier of a and b, so c alone can open. With 24
    // points the saddle at z = 0.5 falls on a grid point and the barrier is sampled exactly.
    EXPECT_TRUE(s.found[2]);
    EXPECT_FALSE(s.found[0] || s.found[1]);
    EXPECT_NEAR(s.e[2], -1.4f, 1e-4f);
    EXPECT_FLOAT_EQ(s.e[0], -1.0f);  // untouched
}

TEST(PercolAnalysis, NetworkPercolatesAlongAllAxes) {
    const auto s = Scan_Levels({24, 24, 24}, Network, -2.4f, 0.5f, 0.1f);
    EXPECT_TRUE(s.found[0] && s.found[1] && s.found[2]);
    EXPECT_NEAR(s.e[0], -0.4f, 1e-4f);
    EXPECT_NEAR(s.e[1], -0.4f, 1e-4f);
    EXPECT_NEAR(s.e[2], -1.4f, 1e-4f);
}

TEST(PercolAnalysis, PocketAcrossAFaceFoldsAndDoesNotPercolate) {
    Percolation_State st;
    const auto s = Scan_Levels({20, 20, 20}, Pocket_On_Face, -0.5f, 0.5f, 0.5f, std::nullopt, &st);
    EXPECT_FALSE(s.found[0] || s.found[1] || s.found[2]);
    // The last level: two components (one each side of the face), one cluster.
    EXPECT_EQ(st.component_count, 2);
    EXPECT_EQ(st.cluster_count, 1);
}

TEST(PercolAnalysis, AxisStopsTheScan) {
    // Asked for b, the scan stops at -0.4 where b opens; with levels going on
    // it would go to 0.5 without changing anything, so check the last level
    // through the report instead.
    Percolation_State st;
    std::ostringstream report;
    const auto map = Landscape({16, 16, 16}, Network);
    std::array<float, 3> e{-1.0f, -1.0f, -1.0f};
    // Axis 2 is b. The lower c barrier is passed on the way, so c is found as well.
    ASSERT_TRUE(PERCOL_ANALYSIS(st, map, {16, 16, 16}, {0.0f, -2.4f, 0.5f, 0.1f, 2}, e, &report));
    EXPECT_TRUE(st.found[1] && st.found[2]);
    EXPECT_NEAR(e[1], -0.4f, 1e-4f);
    const std::string text = report.str();
    EXPECT_NE(text.find("    Energy above the minimum =  -0.40 eV"), std::string::npos);
    EXPECT_EQ(text.find("    Energy above the minimum =  -0.30 eV"), std::string::npos);
    EXPECT_NE(text.find("            Percolation along b: Yes, Percolation energy:  -0.40 eV"), std::string::npos);
    EXPECT_NE(text.find("======== PERCOL_ANALYSIS ========"), std::string::npos);
}

TEST(PercolAnalysis, OneLevelWhenStartIsBeyondEndAndZeroStepRefused) {
    Percolation_State st;
    std::ostringstream report;
    const auto map = Landscape({12, 12, 12}, Network);
    std::array<float, 3> e{-1.0f, -1.0f, -1.0f};
    ASSERT_TRUE(PERCOL_ANALYSIS(st, map, {12, 12, 12}, {0.0f, 1.0f, 0.0f, 0.5f}, e, &report));
    std::size_t levels = 0;
    for (std::size_t p = 0; (p = report.str().find("Energy above the minimum", p)) != std::string::npos; ++p) ++levels;
    EXPECT_EQ(levels, 1u);
    // A zero step would never reach the end level, and axis 4 lies outside 1 to 3.
    EXPECT_FALSE(PERCOL_ANALYSIS(st, map, {12, 12, 12}, {0.0f, 0.0f, 1.0f, 0.0f}, e));
    EXPECT_FALSE(PERCOL_ANALYSIS(st, map, {12, 12, 12}, {0.0f, 0.0f, 1.0f, 0.1f, 4}, e));
}

TEST(PercolAnalysis, NodeNumbersAreThoseOfTheNewestFirstScan) {
    // The plain form: every point compared with the earlier ones, newest
    // first, until one lies within the tolerances.
    for (float level : {-1.6f, -1.0f, -0.2f}) {
        // The three levels lie below the c barrier, between the barriers, and above those of a and
        // b, so closed, one-way and full networks are compared. Equal start and end give a single
        // level.
        Percolation_State st;
        Scan_Levels({16, 16, 16}, Network, level, level, 1.0f, std::nullopt, &st);
        const int n = st.point_count;
        ASSERT_GT(n, 100);
        std::vector<int> node(std::size_t(n), 0);
        int next = 0;
        for (int j = 0; j < n; ++j) {
            int match = -1;
            // The direction matters: a point can lie within tolerance of two earlier points that
            // belong to different nodes, and then the newest one gives it its number.
            for (int k = j - 1; k >= 0; --k)
                if (std::fabs(st.points(0, std::size_t(j)) - st.points(0, std::size_t(k))) < st.tolerance[0] &&
                    std::fabs(st.points(1, std::size_t(j)) - st.points(1, std::size_t(k))) < st.tolerance[1] &&
                    std::fabs(st.points(2, std::size_t(j)) - st.points(2, std::size_t(k))) < st.tolerance[2]) {
                    match = k;
                    break;
                }
            node[std::size_t(j)] = match >= 0 ? node[std::size_t(match)] : next++;
        }
        EXPECT_EQ(next, st.node_count) << level;
        EXPECT_TRUE(std::equal(node.begin(), node.end(), st.point_node.begin())) << level;
        EXPECT_EQ(st.node_kinds[0] + st.node_kinds[1] + st.node_kinds[2] + st.node_kinds[3], st.node_count);
    }
}

TEST(ReadGridFile, ReadsWhatTheGridWriterWrites) {
    // Three different sizes, so that swapped axes would show in the comparison.
    const std::array<int, 3> n{5, 4, 3};
    const auto map = Landscape(n, Network);
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, cell);
    // Written beside the other temporary files, never into the folder the test runs in.
    const std::string root =
        LTCX_Testing::Scratch_Path("valdris_grid_rt").string();
    LTCX_Grid_Export::Write_Grid_File({map, n[0], n[1], n[2]}, cell, "Bond Valence Energy Landscape", root, "P");
    ASSERT_FALSE(LTCX_Grid_Export::ERR_Grid_Export) << LTCX_Grid_Export::ERR_Grid_Export_Mess;
    Percolation_State st;
    std::vector<float> grid{1.0f};
    std::string message;
    const bool read = Read_Grid_File(st, root + ".pgrid", grid, message);
    // Removed before the assertion, so a failed read leaves no file behind.
    std::filesystem::remove(root + ".pgrid");
    ASSERT_TRUE(read) << message;
    EXPECT_EQ(grid, map);
    EXPECT_EQ(st.file_grid, n);
    EXPECT_FLOAT_EQ(st.file_cell[1], 6.0f);
    EXPECT_FLOAT_EQ(st.file_cell[4], 100.0f);
    EXPECT_EQ(st.file_title.substr(0, 29), "Bond Valence Energy Landscape");
    EXPECT_FALSE(Read_Grid_File(st, "no_such_grid.pgrid", grid, message));
    EXPECT_NE(message.find("no_such_grid.pgrid"), std::string::npos);
    // Cut short: refused, naming the file.
    std::vector<std::uint8_t> bytes(200, 0);
    bytes[112] = 100, bytes[116] = 100, bytes[120] = 100;
    EXPECT_FALSE(Read_Grid_Bytes(st, bytes, "short.pgrid", grid, message));
    // A refused file has to leave the grid empty, not holding values from an earlier read.
    EXPECT_TRUE(grid.empty());
}
