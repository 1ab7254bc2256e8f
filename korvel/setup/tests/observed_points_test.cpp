// The observed-point corrections and the variance correction from a .wgt
// file, on patterns filled in place (one read through the data reader).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "setup/point_columns.hpp"
#include "setup/setup.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/job_state.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Read_File;
using Testing::Write_File;

// Runs the variance correction and the reading of observed points on a job whose pattern and input
// files are written by the tests themselves. The spans x, y and var look straight into the job's
// work arrays, so a result is read where the function left it; Points has to be called before they
// are used. The code file name "tof" makes tof.wgt the first choice for the correction, with
// corr_var.wgt as the fallback. The correction also writes test_var.xy, whose columns Column reads
// back.
struct Observed_Test : ::testing::Test, Testing::Setup_Job {
    std::span<float> x, y, var;

    Observed_Test() : Setup_Job(6000) { job.shell.CODEFIL[1] = "tof"; }
    // Sets the point count and fills all three columns, so a further call also undoes an earlier
    // correction of the variances.
    void Points(int n, float first, float step, float variance) {
        job.setup.pattern[0].NPTS = n;
        x = Point_Column(job.work.point.TXV, 1, n);
        y = Point_Column(job.work.point.Y, 1, n);
        var = Point_Column(job.work.point.VAR, 1, n);
        for (int i = 0; i < n; ++i) {
            x[std::size_t(i)] = first + step * float(i);
            y[std::size_t(i)] = 100.0f;
            var[std::size_t(i)] = variance;
        }
    }
    // Column `col` (1-based) of test_var.xy.
    static std::vector<double> Column(int col) {
        std::istringstream in(Read_File("test_var.xy"));
        std::vector<double> v;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream l(line);
            double a[4];
            l >> a[0] >> a[1] >> a[2] >> a[3];
            v.push_back(a[col - 1]);
        }
        return v;
    }
};

// Each line is a position and a value, and the value enters squared: -3 at 0.8 counts as 9.
const char* Nodes = "0.3 1\n0.5 2\n0.8 -3\n1.2 1.5\n1.7 0.5\n2.4 2\n";

TEST_F(Observed_Test, TofVariancesFollowTheSquaredNodesAtEveryPointInRange) {
    P().Uni = 1;
    P().Dtt1_Eff = 5000.0f;
    // The points run from 2000 to 21996, so 5000/x goes from 2.5 down to 0.227 and passes both
    // ends of the node range 0.3 to 2.4.
    Points(5000, 2000.0f, 4.0f, 1000.0f);
    // The 0.5 on the second line is the factor applied to the correction. The closing 9.9 line is
    // not taken as a node, which keeps 2.4 as the last one.
    Write_File("tof.wgt", std::string("header\n2 0.5\n") + Nodes + "9.9 9.9\n");
    CORRECT_VARIANCES(job, 1, 5000);
    const std::vector<double> w = Column(3), vnew = Column(4);
    ASSERT_EQ(w.size(), 5000u);
    // numpy.interp(5000/x, nodes, values**2)
    struct Case { double x, w; };
    // For x = 2500 the position is 2, between 1.7 (0.25) and 2.4 (4): 0.25 + 0.3/0.7 * 3.75 =
    // 1.857. The variance then drops from 1000 by half of that.
    for (auto c : {Case{2500.0, 1.8571428571428574}, Case{5000.0, 5.625}, Case{7000.0, 7.571428855260213},
                   Case{16000.0, 1.1875}}) {
        const std::size_t i = std::size_t(std::lround((c.x - 2000.0) / 4.0));
        EXPECT_NEAR(w[i], c.w, 2e-5) << c.x;
        EXPECT_NEAR(var[i], 1000.0 - 0.5 * c.w, 1e-3) << c.x;
    }
    const double xs[] = {0.3, 0.5, 0.8, 1.2, 1.7, 2.4}, cs[] = {1, 4, 9, 2.25, 0.25, 4};
    for (std::size_t i = 0; i < 5000; ++i) {
        const double s = 5000.0 / double(x[i]);
        double want = 0.0;
        // Outside the nodes the expected correction is zero, not the value of the nearest node.
        if (s >= 0.3 && s <= 2.4)
            for (int j = 0; j < 5; ++j)
                if (s >= xs[j] && s <= xs[j + 1]) {
                    want = cs[j] + (s - xs[j]) * (cs[j + 1] - cs[j]) / (xs[j + 1] - xs[j]);
                    break;
                }
        ASSERT_NEAR(w[i], want, 1e-4) << x[i];
        ASSERT_GT(vnew[i], 0.0);
    }
    EXPECT_NE(Out().find(" => Variances are modified according to Var= Var(statistics) - fact * corr \n"),
              std::string::npos);
}

TEST_F(Observed_Test, NodeCountsAndFallbackFile) {
    P().Uni = 1;
    P().Dtt1_Eff = 5000.0f;
    struct Case { std::string file, content; bool used; };
    // As the last line is not counted, the second file has four nodes and is refused, while the
    // first has five and is used.
    const std::vector<Case> cases{
        // Six node lines and a clean end: the last line is no node, five are used.
        {"tof.wgt", std::string("h\n2 0.5\n") + Nodes, true},
        {"tof.wgt", std::string("h\n2 0.5\n") + "0.3 1\n0.5 2\n0.8 -3\n1.2 1.5\n1.7 0.5\n", false},
        {"corr_var.wgt", std::string("h\n2 0.5\n") + Nodes + "9 9\n", true},
        {"tof.wgt", "h\nnot numbers\n", false},
        // A blank line among the nodes would end the table unseen: refused
        // (the warning names its line); one after them ends it.
        {"tof.wgt", std::string("h\n2 0.5\n0.3 1\n0.5 2\n\n0.8 3\n1.2 1.5\n1.7 0.5\n2.5 1\n3 1\n"), false},
        {"tof.wgt", std::string("h\n2 0.5\n") + Nodes + "9 9\n\n", true},
    };
    for (const Case& c : cases) {
        // Both names are removed so that a case cannot pick up the file of the case before it.
        std::filesystem::remove("tof.wgt");
        std::filesystem::remove("corr_var.wgt");
        Write_File(c.file, c.content);
        // With the nodes used, the correction at position 1 is 5.625, so the first variance
        // becomes 1000 - 2.8125; a refused file leaves it at exactly 1000.
        Points(10, 5000.0f, 10.0f, 1000.0f);   // s = 1
        CORRECT_VARIANCES(job, 1, 10);
        EXPECT_EQ(var[0] != 1000.0f, c.used) << c.content;
    }
    EXPECT_NE(Out().find(" => WARNING: line 5 of file => tof.wgt does not read, with values after it"), std::string::npos)
        << Out();
    // Nothing at all: the warning and the variances as read.
    std::filesystem::remove("tof.wgt");
    std::filesystem::remove("corr_var.wgt");
    CORRECT_VARIANCES(job, 1, 10);
    EXPECT_NE(Out().find(" => WARNING: File corr_var.wgt, for correcting variances, not found!"), std::string::npos);
}

TEST_F(Observed_Test, VarianceThatWouldTurnNegativeIsKeptAndCounted) {
    P().Uni = 1;
    P().Dtt1_Eff = 5000.0f;
    // Near position 0.8 the correction is close to 9, and 3 - 0.5 * 9 would be -1.5.
    Points(100, 2100.0f, 100.0f, 3.0f);   // W up to 9 with fact 0.5: some points would go below 0
    Write_File("tof.wgt", std::string("h\n2 0.5\n") + Nodes + "9 9\n");
    CORRECT_VARIANCES(job, 1, 100);
    long kept = 0;
    for (float v : var) {
        EXPECT_GT(v, 0.0f);
        // All points lie inside the node range, where the correction is above zero, so a variance
        // still equal to 3 marks a point that was kept.
        kept += v == 3.0f;
    }
    EXPECT_GT(kept, 0);
    EXPECT_NE(Out().find("their variances are kept"), std::string::npos);
}

TEST_F(Observed_Test, CorrectionsUnitWeightsAndRangeLines) {
    P().Job = 1;
    P().Cor = 2;
    P().Uni = 2;
    P().Iwg = 2;
    P().Thmin = 5.0f;
    P().Thmax = 60.0f;
    Correction_Table& c = job.setup.correction[0];
    c.Header = {2, 1, 2};   // polynomial 2 + 0.5 x
    c.CORR_COEF(1) = 2.0f;
    c.CORR_COEF(2) = 0.5f;
    // These values are set before the reading; the intensities checked below come from the data
    // file.
    Points(2750, 5.0f, 0.02f, 100.0f);
    // The pattern comes from its data file: 2750 counts of 100 from 5 by 0.02, the fourth 0.
    std::string data = "5.0 0.02 59.98\n";
    for (int i = 0; i < 2750; ++i) data += i == 3 ? "0\n" : "100\n";
    Write_File("tof_b", data);
    // The extension is joined to the code file name, which gives tof_b, the file just written.
    job.shell.DATA_EXT[1] = "_b";
    READ_OBSERVED_POINTS(job, 1);
    EXPECT_EQ(hooks->lines.front().find(" => Reading intensity file of pattern  1  tof_b"), 0u) << hooks->lines.front();
    // The intensity is divided by the polynomial: at x = 5 it is 2 + 2.5 = 4.5, so 100 becomes
    // about 22.2.
    EXPECT_FLOAT_EQ(y[0], 100.0f / (2.0f + 0.5f * 5.0f));
    EXPECT_EQ(y[3], 0.0f);
    // The list of zero counts is 1-based: index 3 in y is point 4.
    EXPECT_EQ(job.setup.pattern[0].zero_count_points, std::vector<int>{4});
    for (float v : var) ASSERT_EQ(v, 1.0f);
    const std::string out = Out();
    EXPECT_NE(out.find(" ==> Energy range, and number of points:\n   Emin:       5.000000  Emax:      59.980000\n"
                       "    No. of points:   2750\n"),
              std::string::npos);
    EXPECT_NE(out.find("points with zero intensity"), std::string::npos);
}

}  // namespace
}  // namespace Korvel
