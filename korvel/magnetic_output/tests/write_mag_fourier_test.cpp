// The report of magnetic Fourier coefficients: the conversion to axis
// components in orthogonal and hexagonal cells, the listing, the moment
// list with its standard deviations (against differences of the listed
// components) and its room of 48 atoms.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "state/atom_tables.hpp"
#include "state/output_tables.hpp"
#include "state/tests/temp_folder.hpp"
#include "magnetic_output/magnetic_output.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/tests/mag_job.hpp"

namespace Korvel {
namespace {

using namespace Testing;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The listed components (R, I) and MagPh of the atom lines that follow the title.
std::vector<std::array<double, 7>> Listed(const std::string& text) {
    std::vector<std::array<double, 7>> rows;
    bool in_table = false;
    for (const std::string& l : Lines(text)) {
        if (l.find("Phase(mod 2pi)") != std::string::npos) {
            in_table = true;
            continue;
        }
        if (!in_table || l.size() < 75 || l.find("Warning") != std::string::npos) continue;
        std::array<double, 7> r{};
        for (int k = 0; k < 7; ++k) r[std::size_t(k)] = std::stod(l.substr(l.size() - 70 + 10 * std::size_t(k), 10));
        rows.push_back(r);
    }
    return rows;
}

TEST(WriteMagFourier, AxisComponentsInOrthogonalAndHexagonalCells) {
    Testing::Temp_Folder listing_dir("listing");  // the listing job.out of this test alone
    struct Case {
        const char* name;
        std::array<double, 6> cell;
        std::array<double, 3> R;   // Rm, Rphi, Rtheta
        std::array<double, 3> expected;
    };
    const std::vector<Case> cases = {
        {"orthogonal, along a", {5, 6, 7, 90, 90, 90}, {2, 0, 90}, {2, 0, 0}},
        {"hexagonal, Cartesian y", {4, 4, 6, 90, 90, 120}, {1, 90, 90}, {0.5774, 1.1547, 0}},
        {"hexagonal, along a", {4, 4, 6, 90, 90, 120}, {1, 0, 90}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mag_Job mj("P 1", c.cell, -1, 1, {1}, {}, {{"Fe1", {0.1, 0.2, 0.3}, c.R, {0.5, 0, 0}, 1.3}});
        mj.cj->Open_Listing();
        WRITE_MAG_FOURIER(mj.job, 1, 1, 0);
        const std::string text = mj.cj->Listing();
        EXPECT_NE(text.find(" => Crystallographic components of Fourier Coefficients of Magnetic Moments"), std::string::npos);
        const auto rows = Listed(text);
        ASSERT_EQ(rows.size(), 1u);
        for (int l = 0; l < 3; ++l) EXPECT_NEAR(rows[0][std::size_t(l)], c.expected[std::size_t(l)], 1e-4);
        EXPECT_NE(text.find("     Fe1"), std::string::npos);
        EXPECT_NE(text.find("    1.3000"), std::string::npos);   // MagPh as stored
        ASSERT_EQ(mj.job.output.MAG_MOMENT_COUNT[0], 1);
        for (int l = 0; l < 3; ++l) {
            EXPECT_NEAR(mj.job.output.MAG_MOMENT_LIST[0][0][std::size_t(l)], c.expected[std::size_t(l)], 1e-4);
            EXPECT_EQ(mj.job.output.MAG_MOMENT_SIGMA[0][0][std::size_t(l)], 0.0f);   // nothing refined
        }
    }
}

TEST(WriteMagFourier, SigmaPropagatesTheRefinedParameters) {
    Testing::Temp_Folder listing_dir("listing");  // the listing job.out of this test alone
    // A hexagonal cell and a general moment; sigma against the Jacobian of
    // the listed components by central differences.
    const std::array<double, 3> R{1.7, 37, 64}, s{0.05, 2.0, 3.0};   // Rm, Rphi, Rtheta and their sigmas
    auto listed = [&](const std::array<double, 3>& r) {
        Mag_Job mj("P 1", {4.1, 4.1, 6.3, 90, 90, 120}, -1, 1, {1}, {}, {{"Fe1", {0.1, 0.2, 0.3}, r, {}}});
        mj.cj->Open_Listing();
        WRITE_MAG_FOURIER(mj.job, 1, 1, 0);
        return Listed(mj.cj->Listing()).at(0);
    };
    std::array<double, 3> var{};
    for (int q = 0; q < 3; ++q) {
        const double h = q == 0 ? 0.01 : 0.5;
        std::array<double, 3> up = R, dn = R;
        up[std::size_t(q)] += h;
        dn[std::size_t(q)] -= h;
        const auto a = listed(up), b = listed(dn);
        for (int l = 0; l < 3; ++l) var[std::size_t(l)] += std::pow((a[std::size_t(l)] - b[std::size_t(l)]) / (2 * h) * s[std::size_t(q)], 2);
    }
    Mag_Job mj("P 1", {4.1, 4.1, 6.3, 90, 90, 120}, -1, 1, {1}, {}, {{"Fe1", {0.1, 0.2, 0.3}, R, {}}});
    mj.job.dims.MaxPARAM = 3;
    for (int q = 0; q < 3; ++q) {
        mj.cj->Refine(1, 6 + q, q + 1);
        mj.job.work.param.SVALX(std::size_t(q + 1)) = float(s[std::size_t(q)]);
    }
    mj.cj->Open_Listing();
    WRITE_MAG_FOURIER(mj.job, 1, 1, 0);
    for (int l = 0; l < 3; ++l)
        EXPECT_NEAR(mj.job.output.MAG_MOMENT_SIGMA[0][0][std::size_t(l)], std::sqrt(var[std::size_t(l)]), 2e-3) << l;
}

TEST(WriteMagFourier, EveryAtomListedAndAtMost48Entered) {
    Testing::Temp_Folder listing_dir("listing");  // the listing job.out of this test alone
    std::vector<Mag_Atom> atoms(50, Mag_Atom{"Fe", {0.1, 0.2, 0.3}, {1, 0, 90}, {}});
    for (std::size_t j = 0; j < atoms.size(); ++j) atoms[j].label = "M" + std::to_string(j + 1);
    Mag_Job mj("P 1", {5, 6, 7, 90, 90, 90}, -1, 1, {1}, {}, atoms);
    mj.job.atoms.N_t[3] = 0;   // listed, not entered
    mj.cj->Open_Listing();
    WRITE_MAG_FOURIER(mj.job, 1, 1, 0);
    const std::string text = mj.cj->Listing();
    EXPECT_EQ(Listed(text).size(), 50u);
    EXPECT_EQ(mj.job.output.MAG_MOMENT_COUNT[0], 48);
    std::size_t warnings = 0;
    for (std::size_t p = text.find("Warning"); p != std::string::npos; p = text.find("Warning", p + 1)) ++warnings;
    EXPECT_EQ(warnings, 1u);
}

}  // namespace
}  // namespace Korvel
