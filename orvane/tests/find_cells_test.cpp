// The cell search on simulated tilt series of known cells: the best cell is
// the known conventional cell, every spot is indexed consistently with its
// position, the planes get their basis indices; and the cases that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "orvane/tests/ed_simulation.hpp"
#include "orvane/tests/fixture.hpp"

using namespace Orvane_Test;

namespace {

struct Known {
    const char* name;
    std::array<float, 6> cell;
    char centring;
    std::vector<std::string> types;  // the cell-type texts of the lattice's settings
};

double Metric_Length(const Orvane::Vec3<int>& h, const Orvane::Cell_Type& c) {
    const Orvane::Vec3f x = {float(h[0]), float(h[1]), float(h[2])};
    return std::sqrt(Orvane::Metric_Product(x, x, c.GR));
}

double Metric_Angle(const Orvane::Vec3<int>& a, const Orvane::Vec3<int>& b, const Orvane::Cell_Type& c) {
    const Orvane::Vec3f x = {float(a[0]), float(a[1]), float(a[2])}, y = {float(b[0]), float(b[1]), float(b[2])};
    return std::acos(Orvane::Metric_Product(x, y, c.GR) / (Metric_Length(a, c) * Metric_Length(b, c))) * 180 /
           3.14159265358979;
}

// Lengths compared as sets; angles as sets of their acute forms (a setting
// may give 180 - beta).
void Expect_Same_Cell(const Orvane::Cell_Type& found, const std::array<float, 6>& known, const char* name) {
    std::array<float, 3> fl = {found.lengths[0], found.lengths[1], found.lengths[2]};
    std::array<float, 3> kl = {known[0], known[1], known[2]};
    std::array<float, 3> fa{}, ka{};
    for (int k = 0; k < 3; ++k) {
        fa[k] = std::min(found.angles[k], 180 - found.angles[k]);
        ka[k] = std::min(known[3 + k], 180 - known[3 + k]);
    }
    std::sort(fl.begin(), fl.end()), std::sort(kl.begin(), kl.end());
    std::sort(fa.begin(), fa.end()), std::sort(ka.begin(), ka.end());
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(fl[k], kl[k], 0.01 * kl[k]) << name;
        EXPECT_NEAR(fa[k], ka[k], 0.5) << name;
    }
}

}  // namespace

TEST(FindCells, KnownCellsFromNoisyTiltSeries) {
    const Known cases[] = {
        {"cubic F", {8.0f, 8.0f, 8.0f, 90, 90, 90}, 'F', {"Cubic, F-centred cell"}},
        {"orthorhombic C", {5.2f, 11.3f, 7.3f, 90, 90, 90}, 'C', {"Orthorhombic, A-centred cell", "Orthorhombic, B-centred cell", "Orthorhombic, C-centred cell"}},
        {"monoclinic P", {6.1f, 7.4f, 8.3f, 90, 101, 90}, 'P', {"Monoclinic, primitive cell"}},
        {"hexagonal P", {6.5f, 6.5f, 5.2f, 90, 90, 120}, 'P', {"Hexagonal, Primitive cell", "Primitive hexagonal cell"}},
    };
    for (const Known& k : cases) {
        Session s;
        Orvane::Cell_Type known;
        ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({k.cell[0], k.cell[1], k.cell[2]},
                                                           {k.cell[3], k.cell[4], k.cell[5]}, known));
        Load_Planes(s.v, Tilt_Series(known, k.centring, 6, 0.01, 0.5, 29), 2.0f);
        s.v.crystal.Ang_Tol = 3.0f, s.v.crystal.D_Tol = 0.2f;
        ASSERT_GT(s.v.points.Num_Points, 50) << k.name;
        ASSERT_TRUE(Orvane::Find_Cells(s.v)) << k.name << "\n" << s.console.str();
        const Orvane::Cell_Type& found = s.v.crystal.Cells[0];
        Expect_Same_Cell(found, k.cell, k.name);
        const std::string out = s.console.str();
        bool type_found = false;
        for (const std::string& t : k.types) type_found = type_found || out.find("        Best Cell: " + t + "\n") != std::string::npos;
        EXPECT_TRUE(type_found) << k.name << "\n" << out;
        // Each spot's indices give back its distance from the origin, and the
        // basis indices of every plane give back its moduli and angle.
        for (int i = 0; i < s.v.points.Num_Points; ++i) {
            const auto& p = s.v.points.Point_Table[i];
            EXPECT_NEAR(Metric_Length(s.v.points.Point_HKL[i], found), 1.0 / p[4], 0.03 / p[4]) << k.name;
        }
        for (int p = 0; p < s.v.ed.Num_Planes; ++p) {
            const auto& pl = s.v.ed.Planes[p];
            if (pl.Spot_01 == 0 || pl.Spot_10 == 0) continue;
            EXPECT_NEAR(Metric_Length(pl.U1_HKL, found), pl.U1_Module, 0.03 * pl.U1_Module) << k.name;
            EXPECT_NEAR(Metric_Length(pl.U2_HKL, found), pl.U2_Module, 0.03 * pl.U2_Module) << k.name;
            EXPECT_NEAR(Metric_Angle(pl.U1_HKL, pl.U2_HKL, found), pl.U1_U2_Angle, 2.0) << k.name;
            // The zone axis is perpendicular to both basis vectors: h . [uvw] = 0.
            const auto& z = s.v.ed.Zone_Axes[p];
            EXPECT_EQ(pl.U1_HKL[0] * z[0] + pl.U1_HKL[1] * z[1] + pl.U1_HKL[2] * z[2], 0);
            EXPECT_EQ(pl.U2_HKL[0] * z[0] + pl.U2_HKL[1] * z[1] + pl.U2_HKL[2] * z[2], 0);
        }
    }
}

TEST(FindCells, TwoPointsMergeIntoOneDirectionAndTooFewDirectionsFail) {
    // Points at X and 2X: vectors X, 2X and -X; X and -X are one direction of
    // weight 2, 2X belongs to it but stays out of its average. With one
    // direction no triple is tried.
    Session s;
    s.v.crystal.D_Min = 1.0f;
    s.v.points.Num_Points = 2;
    s.v.points.Point_Table = {{0.2f, 0.1f, 0, 0, 0}, {0.4f, 0.2f, 0, 0, 0}};
    s.v.points.Point_Visible = {true, true};
    s.v.points.Point_HKL = {{7, 7, 7}, {7, 7, 7}};
    EXPECT_FALSE(Orvane::Find_Cells(s.v));
    const std::string out = s.console.str();
    EXPECT_NE(out.find(" => Number of spot + inter-spot vectors:      3"), std::string::npos) << out;
    EXPECT_NE(out.find(" => There are      1 non-parallel vectors"), std::string::npos) << out;
    EXPECT_NE(out.find("       2    0.2236: [    0.2000    0.1000    0.0000]   d-spacing:   4.47214"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" => A total of    0 different cells has been found"), std::string::npos) << out;
    EXPECT_EQ(s.v.points.Point_HKL[0], (Orvane::Vec3<int>{7, 7, 7}));  // nothing indexed on failure
}

TEST(FindCells, InvisiblePointsAreIndexedButNotSearched) {
    Session s;
    Orvane::Cell_Type known;
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({6.1f, 7.4f, 8.3f}, {90, 101, 90}, known));
    Load_Planes(s.v, Tilt_Series(known, 'P', 6, 0.0, 0.0, 3), 2.0f);
    const int n = s.v.points.Num_Points;
    // A copy of the tenth spot, invisible: the search does not see it, the
    // indexing gives it the indices of its twin.
    auto& pts = s.v.points;
    pts.Point_Table.resize(n + 1), pts.Point_Visible.resize(n + 1), pts.Point_HKL.resize(n + 1);
    pts.Point_Table[n] = pts.Point_Table[9];
    pts.Point_Visible[n] = false;
    pts.Point_HKL[n] = {9, 9, 9};
    s.v.points.Num_Points = n + 1;
    ASSERT_TRUE(Orvane::Find_Cells(s.v)) << s.console.str();
    EXPECT_EQ(s.v.points.Point_HKL[n], s.v.points.Point_HKL[9]);
    EXPECT_NE(s.v.points.Point_HKL[n], (Orvane::Vec3<int>{0, 0, 0}));
}
