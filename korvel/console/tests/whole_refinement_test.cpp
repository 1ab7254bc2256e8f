// The bundled example refined from start to end, as a user runs it: kv2k on
// a copy of examples/ with its input closed. The patterns were simulated by
// tools/make_example_pattern.py (cctbx and numpy, none of our code), so the
// refined values are checked against the values they were made with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <omp.h>

#include "console/kv2k_main.hpp"
#include "control_file/control_file.hpp"
#include "math/free_format.hpp"
#include "state/console_hooks.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/run_files.hpp"
#include "console/tests/examples.hpp"
#include "console/tests/run_kv2k.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Read_File;
using Testing::Write_File;

using Testing::Examples;
using Testing::Contains;
using Testing::Parameter;
using Testing::Run_Kv2k;
using Testing::Run_Result;

// The simulated value of every refined parameter of a job.
std::map<std::string, double> True_Values(const std::string& job) {
    std::ifstream in(Examples() / "corundum_true.txt");
    std::map<std::string, double> values;
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string name;
        double v = 0.0;
        s >> name;
        if (name == "job") {
            s >> current;
            continue;
        }
        if (current == job && (s >> v)) values[name] = v;
    }
    return values;
}

// One pattern of a profile file: the x, observed and calculated columns.
struct Profile_Points {
    std::vector<double> x, yobs, ycalc;
};

Profile_Points Read_Prf(const std::string& name) {
    std::ifstream in(name);
    std::string line;
    Profile_Points p;
    std::getline(in, line);   // title and cell
    std::getline(in, line);
    int nph = 0, npts = 0;
    std::istringstream(line) >> nph >> npts;
    while (std::getline(in, line) && line.rfind(" 2Theta\t", 0) != 0) {}
    for (int i = 0; i < npts && std::getline(in, line); ++i) {
        std::istringstream s(line);
        double x, yo, yc;
        s >> x >> yo >> yc;
        p.x.push_back(x);
        p.yobs.push_back(yo);
        p.ycalc.push_back(yc);
    }
    return p;
}

// The observed counts of a data file of the example (XYDATA: x y sigma).
std::vector<double> Observed(const std::string& name) {
    std::ifstream in(name);
    std::string line;
    std::vector<double> y;
    for (int i = 0; i < 6; ++i) std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream s(line);
        double x, v;
        if (s >> x >> v) y.push_back(v);
    }
    return y;
}

class Whole_Refinement : public ::testing::Test {
protected:
    Testing::Temp_Folder folder{"whole_refinement"};
    int threads = omp_get_max_threads();
    // Two threads keep the parallel passes in the test without a crowd of
    // waiting threads on a busy machine.
    void TearDown() override { omp_set_num_threads(threads); }
    void SetUp() override {
        omp_set_num_threads(2);
        for (const auto& e : fs::directory_iterator(Examples()))
            if (e.is_regular_file()) fs::copy_file(e.path(), e.path().filename());
    }
    // The run stopped at a routine that is still being written: nothing of
    // the whole chain can be judged yet.
    static bool Pending(const Run_Result& r) { return Contains(r.console, " => Not yet built: "); }

    // Every check of a converged job: exit code, cycles, values within 3
    // sigma of the simulated ones, the final Chi2, the profile files and the
    // control file written back; then a second run from that file.
    void Check_Job(const std::string& code, const std::vector<std::string>& data_files) {
        const std::string original = Read_File(code + ".kvc");
        const Run_Result r = Run_Kv2k(code);
        ASSERT_FALSE(Pending(r)) << r.console.substr(r.console.find(" => Not yet built: "));
        ASSERT_EQ(r.exit, 0) << r.console;
        EXPECT_GE(r.converged_at, 1) << "no convergence";
        EXPECT_LE(r.converged_at, 15);

        Testing::Expect_Simulated_Values(r, True_Values(code), 0.8, 1.3);

        // The profile files: observed points as in the data files, the
        // calculated profile as the run held it (to the file's decimals).
        ASSERT_EQ(r.ycalc.size(), data_files.size());
        for (std::size_t n = 0; n < data_files.size(); ++n) {
            const std::string prf = data_files.size() == 1 ? code + ".prf" : code + "_" + std::to_string(n + 1) + ".prf";
            SCOPED_TRACE(prf);
            const Profile_Points p = Read_Prf(prf);
            const std::vector<double> y = Observed(data_files[n]);
            ASSERT_EQ(p.yobs.size(), y.size());
            ASSERT_EQ(r.ycalc[n].size(), y.size());
            int bad_obs = 0, bad_calc = 0;
            for (std::size_t i = 0; i < y.size(); ++i) {
                bad_obs += p.yobs[i] != y[i];
                const double yc = r.ycalc[n][i];
                bad_calc += std::fabs(p.ycalc[i] - yc) > 0.05 + 2e-7 * std::fabs(yc);
            }
            EXPECT_EQ(bad_obs, 0);
            EXPECT_EQ(bad_calc, 0);
        }

        // The control file: the previous one kept, the new one holding the
        // refined values; read and written again it gives the same text.
        EXPECT_EQ(Read_File(code + ".kvc.old"), original);
        const std::string written = Read_File(code + ".kvc");
        EXPECT_NE(written, original);
        {
            Job_State again;
            std::ostringstream quiet;
            std::istringstream none;
            again.run.hooks = std::make_unique<Console_Hooks>(quiet, none);
            again.shell.CODEFIL[0] = again.shell.CODEFIL[1] = code;
            again.shell.DATA_EXT[1] = ".dat";
            OPEN_RUN_FILE(again, 1, 0, 1);
            READ_KVC(again);
            again.run.files.Close(1, false);
            ASSERT_EQ(LTCX_String_Utilities::FindFMT_State.code, 0) << quiet.str();
            again.shell.CODEFIL[0] = "again";
            WRITE_KVC(again);
            // The same text but for the job code its comment line names.
            std::string text = Read_File("again.kvc");
            const std::size_t at = text.find("KVC-file: again");
            if (at != std::string::npos) text.replace(at, 15, "KVC-file: " + code);
            EXPECT_TRUE(text == written) << text;
        }

        // A second run from the refined file moves nothing by 0.1 sigma.
        const Run_Result second = Run_Kv2k(code);
        ASSERT_EQ(second.exit, 0) << second.console;
        for (const auto& [name, p] : r.params) {
            SCOPED_TRACE(name);
            const auto q = second.params.find(name);
            ASSERT_NE(q, second.params.end());
            EXPECT_LE(std::fabs(q->second.value - p.value), 0.1 * p.sigma) << p.value << " -> " << q->second.value;
        }
    }

    // A failed run: exit 1, its reason on the console, and the user's
    // previous profile and control files exactly as they were.
    void Check_Failure(const std::string& code, const std::string& reason, bool stop_request = false) {
        Write_File(code + ".prf", "profile of an earlier run\n");
        const std::string kvc = Read_File(code + ".kvc");
        const Run_Result r = Run_Kv2k(code, stop_request);
        EXPECT_EQ(r.exit, 1);
        EXPECT_TRUE(Contains(r.console, reason)) << r.console;
        EXPECT_EQ(Read_File(code + ".prf"), "profile of an earlier run\n");
        EXPECT_EQ(Read_File(code + ".kvc"), kvc);
        EXPECT_FALSE(fs::exists(code + ".kvc.old"));
    }
};

TEST_F(Whole_Refinement, XrayPatternConvergesToTheSimulatedValues) {
    Check_Job("corundum_xray", {"corundum_xray.dat"});
}

TEST_F(Whole_Refinement, NeutronPatternConvergesToTheSimulatedValues) {
    Check_Job("corundum_neutron", {"corundum_neutron.dat"});
}

// The thread count changes nothing: every refined value, its deviation,
// the calculated profile and the .prf file are the same bits on 1, 3, 8 and
// 16 threads (each run from a fresh copy of the example).
TEST_F(Whole_Refinement, SameResultsForEveryThreadCount) {
    for (const std::string code : {"corundum_xray", "corundum_neutron"}) {
        SCOPED_TRACE(code);
        Run_Result first;
        std::string first_prf;
        for (const int t : {1, 3, 8, 16}) {
            SCOPED_TRACE(t);
            for (const auto& e : fs::directory_iterator(Examples()))
                if (e.is_regular_file())
                    fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
            fs::remove(code + ".prf");
            omp_set_num_threads(t);
            Run_Result r = Run_Kv2k(code);
            ASSERT_FALSE(Pending(r)) << r.console.substr(r.console.find(" => Not yet built: "));
            ASSERT_EQ(r.exit, 0) << r.console;
            const std::string prf = Read_File(code + ".prf");
            ASSERT_FALSE(prf.empty());
            if (t == 1) {
                first = std::move(r);
                first_prf = prf;
                continue;
            }
            EXPECT_EQ(r.converged_at, first.converged_at);
            ASSERT_EQ(r.params.size(), first.params.size());
            for (const auto& [name, p] : r.params) {
                const auto q = first.params.find(name);
                ASSERT_NE(q, first.params.end()) << name;
                EXPECT_EQ(p.value, q->second.value) << name;
                EXPECT_EQ(p.sigma, q->second.sigma) << name;
            }
            EXPECT_TRUE(r.ycalc == first.ycalc);
            EXPECT_TRUE(prf == first_prf);
        }
    }
}

// Unit weights (Iwg 2) on each corundum job: the fit weighed every point
// with the modified weight (0.2 (2 yc + yo) / 3)^2 + 1 while its Chi2 took
// 1, so the deviations came out hundreds of times too large and the first
// cycle claimed convergence at Rp 101 %. Now the run converges where the
// statistical weights do: every value within 3 of their deviations of the
// simulated value, and Chi2, the mean squared residual of counts with
// Poisson noise, near the mean count of the points. From the examples'
// start the neutron job's first cycles under these weights wander (Chi2
// 2E5 to 3E5 for seven cycles, Gaussian widths held at their floor): its
// ranges following the widths it needs 29 cycles, more than the examples'
// 15.
TEST_F(Whole_Refinement, UnitWeightsConvergeToTheSimulatedValues) {
    struct Case {
        const char* code;
        std::vector<std::string> lines;   // the job lines, with Iwg 2 after them
        std::vector<const char*> data;
    };
    const std::string single = "   0   0   0   0   0   0   0   0   0   0\n";
    const std::vector<Case> cases{
        {"corundum_xray", {"   0   7   1   0   0   0   0   0   0" + single}, {"corundum_xray.dat"}},
        {"corundum_neutron", {"   1   7   1   0   0   0   0   0   0" + single}, {"corundum_neutron.dat"}},
        {"corundum_both",
         {"   0   7   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 1",
          "   1   7   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 2"},
         {"corundum_xray.dat", "corundum_neutron.dat"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string code = c.code, original = Read_File((Examples() / (code + ".kvc")).string());
        Write_File(code + ".kvc", original);
        const Run_Result statistical = Run_Kv2k(code);
        ASSERT_EQ(statistical.exit, 0) << statistical.console;
        std::string kvc = original;
        for (const std::string& line : c.lines) {
            const std::size_t at = kvc.find(line);
            ASSERT_NE(at, std::string::npos) << line;
            // Iwg is the ninth field of the single-pattern job line, the
            // seventh of a pattern's line.
            kvc[at + (c.lines.size() == 1 ? 35 : 27)] = '2';
        }
        Write_File(code + ".kvc", Testing::With_Ncy(kvc, 40));
        const Run_Result unit = Run_Kv2k(code);
        ASSERT_EQ(unit.exit, 0) << unit.console;
        EXPECT_TRUE(Contains(Read_File(code + ".out"), " => Unit weights will be applied"));
        EXPECT_GT(unit.converged_at, 1) << unit.console;
        const auto truth = True_Values(code);
        ASSERT_EQ(unit.params.size(), truth.size());
        for (const auto& [name, p] : unit.params) {
            SCOPED_TRACE(name);
            const double sigma = statistical.params.at(name).sigma;
            EXPECT_LE(std::fabs(p.value - truth.at(name)), 3.0 * sigma) << p.value << ", simulated " << truth.at(name);
        }
        double sum = 0.0;
        std::size_t points = 0;
        for (const char* d : c.data)
            for (const double y : Observed(d)) sum += y, ++points;
        const std::string mark = "Global user-weigthed Chi2 (Bragg contrib.):";
        const std::size_t at = unit.console.rfind(mark);
        ASSERT_NE(at, std::string::npos);
        const double chi2 = std::stod(unit.console.substr(at + mark.size(), 14)), mean = sum / double(points);
        EXPECT_NEAR(chi2, mean, 0.15 * mean);
    }
}

// The optimised calculation modes (1 and 5 for codes 5 and 12, 10 to 18
// for code 7) converge to the values of the general mode within 0.1 sigma.
TEST_F(Whole_Refinement, OptimisedModesConvergeToTheGeneralModeValues) {
    struct Case {
        const char* code;
        int npr;
        const char* mode;
    };
    for (const Case c : {Case{"corundum_xray", 5, "CM_XRAYS"}, Case{"corundum_neutron", 5, "CM_NEUTRONS_N"},
                         Case{"corundum_xray", 7, "PV_XRAYS"}, Case{"corundum_neutron", 12, "CM_NEUTRONS_N"}}) {
        SCOPED_TRACE(std::string(c.code) + " code " + std::to_string(c.npr));
        const std::string original = Read_File(std::string(Examples() / c.code) + ".kvc");
        // The job line's Npr and Opt columns and the phase line's Npr.
        auto control = [&](int opt) {
            std::istringstream in(original);
            std::string text, line, previous;
            char field[8];
            while (std::getline(in, line)) {
                if (previous.rfind("!Job Npr", 0) == 0) {
                    std::snprintf(field, sizeof field, "%4d", c.npr);
                    line.replace(4, 4, field);
                    std::snprintf(field, sizeof field, "%4d", opt);
                    line.replace(68, 4, field);
                } else if (previous.rfind("!Nat Dis", 0) == 0) {
                    std::snprintf(field, sizeof field, "%4d", c.npr);
                    line.replace(line.size() - 8, 4, field);
                }
                text += line + "\n";
                previous = line;
            }
            return text;
        };
        Write_File(std::string(c.code) + ".kvc", control(0));
        const Run_Result general = Run_Kv2k(c.code);
        ASSERT_FALSE(Pending(general)) << general.console.substr(general.console.find(" => Not yet built: "));
        ASSERT_EQ(general.exit, 0) << general.console;
        ASSERT_GE(general.converged_at, 1);
        Write_File(std::string(c.code) + ".kvc", control(1));
        const Run_Result optimised = Run_Kv2k(c.code);
        ASSERT_EQ(optimised.exit, 0) << optimised.console;
        EXPECT_TRUE(Contains(Read_File(std::string(c.code) + ".out"), std::string("patter#:   1  ") + c.mode));
        EXPECT_GE(optimised.converged_at, 1);
        ASSERT_EQ(optimised.params.size(), general.params.size());
        for (const auto& [name, p] : general.params) {
            SCOPED_TRACE(name);
            const auto q = optimised.params.find(name);
            ASSERT_NE(q, optimised.params.end());
            EXPECT_LE(std::fabs(q->second.value - p.value), 0.1 * p.sigma) << p.value << " -> " << q->second.value;
        }
    }
}

TEST_F(Whole_Refinement, BothPatternsRefinedTogether) {
    Check_Job("corundum_both", {"corundum_xray.dat", "corundum_neutron.dat"});
}

// Replaces the first line that starts with `start` (after its blanks).
std::string Replace_Line(std::string text, const std::string& start, const std::string& by) {
    std::istringstream in(text);
    std::string line, out;
    bool done = false;
    while (std::getline(in, line)) {
        const std::size_t b = line.find_first_not_of(' ');
        if (!done && b != std::string::npos && line.compare(b, start.size(), start) == 0) {
            line = by;
            done = true;
        }
        out += line + '\n';
    }
    EXPECT_TRUE(done) << start;
    return out;
}

TEST_F(Whole_Refinement, MissingDataFileFailsWithItsName) {
    fs::remove("corundum_xray.dat");
    Check_Failure("corundum_xray", "Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=corundum_xray");
}

TEST_F(Whole_Refinement, ControlFileCutInAPhaseFailsWithFileAndLine) {
    const std::string text = Read_File("corundum_xray.kvc");
    Write_File("corundum_xray.kvc", text.substr(0, text.find("O      O ")));
    Check_Failure("corundum_xray", "corundum_xray.kvc, line");
}

// Shape1 and Str1 on one code: the Thompson-Cox-Hastings profile uses
// neither, so the derivative is zero and the matrix singular.
TEST_F(Whole_Refinement, SingularMatrixFailsTheRun) {
    std::string text = Read_File("corundum_xray.kvc");
    text = Replace_Line(text, "14    !Number of refined parameters", "      15    !Number of refined parameters");
    text = Replace_Line(text, "81.00000      0.000     0.000", "    81.00000    151.000   0.000   151.000     0.000     0.000");
    Write_File("corundum_xray.kvc", text);
    Check_Failure("corundum_xray", "Singular matrix!!");
}

// The stop request is polled after each cycle when Ls2 is -4.
TEST_F(Whole_Refinement, StopRequestInterruptsTheRun) {
    std::string text = Read_File("corundum_xray.kvc");
    text = Replace_Line(text, "0   0   1   0   1   0   0   0   0   3  10", "   0   0   1   0   1   0  -4   0   0   3  10   0   0   0   0   0   0");
    Write_File("corundum_xray.kvc", text);
    Check_Failure("corundum_xray", "KORVEL INTERRUPTED", true);
}

}  // namespace
}  // namespace Korvel
