// The files a run of the bundled example writes back, read against the
// summary of the same run and the values the pattern was simulated with
// (examples/corundum_true.txt): the control file's figures, the viewer
// file's cell, and the closing warnings of the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>


#include "console/kv2k_main.hpp"
#include "console/tests/examples.hpp"
#include "console/tests/run_kv2k.hpp"
#include "state/console_hooks.hpp"
#include "state/job_state.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Contains;
using Testing::Examples;
using Testing::Read_File;
using Testing::Write_File;

// The number after the last `mark` of a text.
double After_Last(const std::string& text, const std::string& mark) {
    const std::size_t at = text.rfind(mark);
    if (at == std::string::npos) return NAN;
    return std::stod(text.substr(at + mark.size(), 20));
}

// The six values after " => Cell parameters      :" of a summary, one a line.
std::vector<double> Summary_Cell(const std::string& sum) {
    std::vector<double> cell;
    std::istringstream in(sum.substr(sum.find(" => Cell parameters      :")));
    std::string line;
    std::getline(in, line);
    for (int k = 0; k < 6 && std::getline(in, line); ++k) cell.push_back(std::stod(line));
    return cell;
}

class Written_Files : public ::testing::Test {
protected:
    Testing::Temp_Folder folder{"written_files"};
    Testing::Two_Threads threads;
    void SetUp() override {
        for (const auto& e : fs::directory_iterator(Examples()))
            if (e.is_regular_file()) fs::copy_file(e.path(), e.path().filename());
    }
};

TEST_F(Written_Files, ControlAndViewerFilesCarryTheRunsFigures) {
    const Testing::Run_Result r = Testing::Run_Kv2k("corundum_xray");
    ASSERT_EQ(r.exit, 0) << r.console;
    const std::string sum = Read_File("corundum_xray.sum"), kvc = Read_File("corundum_xray.kvc");

    // The Chi2 and Bragg R of the control file's head are the summary's.
    const double chi2_sum = After_Last(sum, "Global user-weigthed Chi2 (Bragg contrib.):");
    const double chi2_kvc = After_Last(kvc, "! Current global Chi2 (Bragg contrib.) =");
    ASSERT_TRUE(std::isfinite(chi2_kvc)) << kvc.substr(0, 300);
    EXPECT_NEAR(chi2_kvc, chi2_sum, 0.006);
    EXPECT_GT(chi2_kvc, 0.8);
    const double rb_sum = After_Last(sum, " => Bragg R-factor:");
    const double rb_kvc = After_Last(kvc, "==> Current R_Bragg for Pattern#  1:");
    EXPECT_GT(rb_sum, 0.05);
    EXPECT_NEAR(rb_kvc, rb_sum, 0.006 + 0.01 * rb_sum);

    // The viewer file holds the direct cell: the summary's to its decimals,
    // and the simulated one (4.759 4.759 12.991 90 90 120) to 0.01 %.
    const std::string kvw = Read_File("corundum_xray1.kvw");
    std::istringstream in(kvw.substr(kvw.find("\nCELL ") + 6));
    std::vector<double> cell(6);
    for (double& c : cell) in >> c;
    const std::vector<double> summary = Summary_Cell(sum);
    ASSERT_EQ(summary.size(), 6u);
    const double simulated[6] = {4.759, 4.759, 12.991, 90.0, 90.0, 120.0};
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(cell[std::size_t(k)], summary[std::size_t(k)], 1.0e-5 * summary[std::size_t(k)]) << k;
        EXPECT_NEAR(cell[std::size_t(k)], simulated[k], 1.0e-4 * simulated[k]) << k;
    }

    // Every width inside the refined range is positive: no closing warning
    // (reflections beyond the last point once raised it).
    EXPECT_FALSE(Contains(r.console, "Negative GAUSSIAN")) << r.console;
    EXPECT_FALSE(Contains(r.console, "negative GAUSSIAN FWHM")) << r.console;
}

TEST_F(Written_Files, NegativeWidthsInsideTheRangeAreStillReported) {
    // W -0.0625 in place of 0.0625: at low angles the Gaussian FWHM^2 of
    // reflections inside the pattern is negative, and the run says so.
    std::string kvc = Read_File("corundum_xray.kvc");
    const std::string widths = "   0.195000  -0.035000   0.062500";
    ASSERT_NE(kvc.find(widths), std::string::npos);
    kvc.replace(kvc.find(widths), widths.size(), "   0.195000  -0.035000  -0.062500");
    Write_File("corundum_xray.kvc", kvc);
    const Testing::Run_Result r = Testing::Run_Kv2k("corundum_xray");
    EXPECT_TRUE(Contains(r.console, "negative GAUSSIAN FWHM somewhere in pattern")) << r.console;
}

TEST_F(Written_Files, NextRunComparesItsChi2WithItsOwnFirstCycle) {
    ASSERT_EQ(Testing::Run_Kv2k("corundum_xray").exit, 0);
    // A second run from the refined file ends at the Chi2 it started from:
    // the control file is written again.
    const Testing::Run_Result same = Testing::Run_Kv2k("corundum_xray");
    ASSERT_EQ(same.exit, 0) << same.console;
    EXPECT_FALSE(Contains(same.console, "final(Chi2) > 1.2*initial(Chi2)")) << same.console;
    EXPECT_FALSE(fs::exists("corundum_xray.new"));
    // The head's figure lowered to a third changes nothing: the run is
    // judged against its own first cycle, not the figure of the head.
    std::string kvc = Read_File("corundum_xray.kvc");
    const std::string mark = "! Current global Chi2 (Bragg contrib.) =";
    const std::size_t at = kvc.find(mark);
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = kvc.find('\n', at);
    const double chi2 = std::stod(kvc.substr(at + mark.size(), end - at - mark.size()));
    kvc.replace(at, end - at, mark + " " + std::to_string(chi2 / 3.0));
    Write_File("corundum_xray.kvc", kvc);
    const Testing::Run_Result second = Testing::Run_Kv2k("corundum_xray");
    ASSERT_EQ(second.exit, 0) << second.console;
    EXPECT_FALSE(Contains(second.console, "final(Chi2) > 1.2*initial(Chi2)")) << second.console;
    EXPECT_FALSE(fs::exists("corundum_xray.new"));
    EXPECT_EQ(Read_File("corundum_xray.kvc.old"), kvc);
}

TEST_F(Written_Files, ExportsOfTheJobsNameKeepTheUsersFileOfThatName) {
    // A job started from a structure file takes its name (Phaseport: name.cif
    // -> name.kvc; Tabrell's INS -> KVC: name.ins -> name.kvc). The report CIF
    // (Rpa -1) and the SHELX file (Fou 2) of the run have that name too: the
    // user's files are kept as .old, through a second run as well.
    std::string kvc = Read_File("corundum_xray.kvc");
    const std::string flags = "   0   0   1   0   1   0   0   0   0   3  10   0   0   0   0   0   0";
    ASSERT_NE(kvc.find(flags), std::string::npos);
    kvc.replace(kvc.find(flags), flags.size(), "   0   0   1   0   1   0   0   0   0   3  10  -1   0   0   2   0   0");
    Write_File("corundum_xray.kvc", kvc);
    struct Case { const char* name; const char* users; const char* written; };
    const Case cases[] = {{"corundum_xray.cif", "data_corundum\n_cell_length_a 4.759\n", "Korvel-generated CIF"},
                          {"corundum_xray.ins", "TITL corundum\nCELL 1.5406 4.759 4.759 12.991 90 90 120\nEND\n",
                           "FMAP  2  -3  28  60  0"}};
    for (const Case& c : cases) Write_File(c.name, c.users);
    for (int run = 1; run <= 2; ++run) {
        const Testing::Run_Result r = Testing::Run_Kv2k("corundum_xray");
        ASSERT_EQ(r.exit, 0) << r.console;
        for (const Case& c : cases) {
            EXPECT_EQ(Read_File(std::string(c.name) + ".old"), c.users) << c.name << ", run " << run;
            EXPECT_TRUE(Contains(Read_File(c.name), c.written)) << c.name << ", run " << run;
        }
    }
}

}  // namespace
}  // namespace Korvel
