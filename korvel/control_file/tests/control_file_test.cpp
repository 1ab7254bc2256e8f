#include "control_file/control_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "codes/refinement_code.hpp"
#include "control_file/compare_states.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/tests/described_lines.hpp"
#include "control_file/tests/kvc_test_support.hpp"
#include "control_file/tests/kvc_text.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/kvc_layout.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/vary_fix.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using LTCX_String_Utilities::FindFMT_State;
using Testing::Temp_Folder;
using Testing::Read_Text;
using Testing::Report_Text;
using Testing::Write_File;


std::string Fixture(const std::string& name) { return Read_Text(std::string(KORVEL_TEST_DATA) + "/" + name); }

// The phase and closing blocks are read and written unchanged: a phase
// block is every line up to "!END-PHASE".
using Phase_Lines = std::shared_ptr<std::vector<std::string>>;

Phase_Lines Install_Fake_Sections(Job_State& job) { return Testing::Keep_Phase_Lines(job); }

struct Read_Job {
    std::unique_ptr<Job_State> job = std::make_unique<Job_State>();
    Recording_Hooks* hooks = Testing::Record_Messages(*job);
    Phase_Lines phase = Install_Fake_Sections(*job);
    Job_State& operator*() { return *job; }
    Job_State* operator->() { return job.get(); }
};

// Reads <code>.kvc of the current folder as the run driver would (the job
// made ready by `prepare` first, when given).
Read_Job Read(const std::string& code, const std::string& data = "nac",
              const std::function<void(Job_State&)>& prepare = {}) {
    Read_Job r;
    if (prepare) prepare(*r);
    r->shell.CODEFIL[0] = code;
    r->shell.CODEFIL[1] = data;
    r->shell.DATA_EXT[1] = ".dat";
    OPEN_RUN_FILE(*r, 1, 0, 1);
    EXPECT_FALSE(r->run.RUN_ERROR) << r->run.RUN_ERROR_TEXT;
    READ_KVC(*r);
    return r;
}


float G(const Job_State& job, int k, int n) { return job.globals.value[Pattern_Globals::Index(k, n)]; }
float Gc(const Job_State& job, int k, int n) { return job.globals.code[Pattern_Globals::Index(k, n)]; }
const Pattern_Entry& P(const Job_State& job, int n) { return job.patt.pattern[std::size_t(n - 1)]; }

class Control_File : public ::testing::Test {
protected:
    Temp_Folder folder{"control_file"};
    void SetUp() override {
        // Small work arrays: the reading allocates them for every job.
        Write_File("korvel.dim", "MaxPOINT=200 !\nMaxREFLX=100 !\nMaxPARAM=50 !\nMaxOVERL=20 !\n");
        for (const char* f : {"xray.dat", "neut.dat", "bank1.dat", "edx.dat", "nac.dat"}) Write_File(f, "1 2 3\n");
    }
    // Read, write over the control file, read again: the tables must agree.
    void Round_Trip(const std::string& fixture, Read_Job& first, Read_Job& second) {
        const std::string original = Fixture(fixture);
        Write_File("job.kvc", original);
        first = Read("job");
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
        first->run.files.Close(1, false);
        // The head holds the Chi2 of the run: here the one read.
        const float chi2 = first->kvc_frame.Chi2_Read < 1e8f ? first->kvc_frame.Chi2_Read : 0.0f;
        first->run.GLOBAL_CHI2 = chi2;
        WRITE_KVC(*first);
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
        EXPECT_EQ(Read_Text("job.kvc.old"), original);
        second = Read("job");
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text() << Read_Text("job.kvc");
        second->run.GLOBAL_CHI2 = chi2;
        const auto diff = Compare_Job_States(*first, *second);
        std::string all;
        for (const std::string& d : diff) all += d + "\n";
        EXPECT_TRUE(diff.empty()) << all << "---- written:\n" << Read_Text("job.kvc");
        EXPECT_EQ(*first.phase, *second.phase);
    }
};

TEST_F(Control_File, NeutronSinglePatternReadsWritesAndReadsBack) {
    Read_Job a, b;
    Round_Trip("neutron_single.kvc", a, b);
    const Job_State& job = *a;
    EXPECT_TRUE(job.kvc_frame.Single_Pattern_Layout);  // title "COMM...": the layout stays
    EXPECT_FLOAT_EQ(job.kvc_frame.Chi2_Read, 2.345f);
    const Pattern_Entry& p = P(job, 1);
    EXPECT_EQ(std::tuple(p.Job, p.Npr, p.Nba, p.Nex, job.kvc.Opt, job.kvc.Aut), std::tuple(1, 5, 3, 1, 1, 0));
    EXPECT_TRUE(p.Debye_Scherrer);
    // muR -0.3: absorption type 4, kept positive, written negative again.
    EXPECT_EQ(p.Iabscor, 4);
    EXPECT_FLOAT_EQ(p.muR, 0.3f);
    EXPECT_NE(Read_Text("job.kvc").find("-0.3000"), std::string::npos);
    // VARY backgd: point 1 lies in the excluded region 0..10 and stays fixed;
    // point 2 keeps its code 11; point 3 is freed. VARY zero leaves 21.
    EXPECT_EQ(std::tuple(Gc(job, 14, 1), Gc(job, 15, 1), Gc(job, 16, 1)), std::tuple(0.0f, 11.0f, 1.0f));
    EXPECT_TRUE(p.Bkg_Refined);
    EXPECT_FLOAT_EQ(Gc(job, 1, 1), 21.0f);
    EXPECT_EQ(job.kvc.Num_Refined, 2);
    EXPECT_EQ(job.kvc.NCY, 10);
    EXPECT_EQ(std::tuple(p.Thmin, p.Thmax, job.kvc.Pattern_to_plot), std::tuple(10.0f, 150.0f, 1));
    EXPECT_EQ((*a.phase)[0], "! The phase block (read and written unchanged by the test's fake)");
}

TEST_F(Control_File, TwoPatternsInTheMultiPatternLayout) {
    Read_Job a, b;
    Round_Trip("xray_neutron_multi.kvc", a, b);
    const Job_State& job = *a;
    EXPECT_FALSE(job.kvc_frame.Single_Pattern_Layout);
    EXPECT_EQ(job.dims.NumPATT, 2);
    // Weights 0.0 and 3.0: the zero becomes 1.0, then both over the sum 4.
    EXPECT_FLOAT_EQ(job.kvc_frame.Pattern_Weight[0], 0.25f);
    EXPECT_FLOAT_EQ(job.kvc_frame.Pattern_Weight[1], 0.75f);
    // One WGHT line for each pattern with Iwg 3, the comment between skipped.
    EXPECT_FLOAT_EQ(P(job, 1).Wght[5], 0.3333f);
    EXPECT_TRUE(P(job, 1).Wght_Refine);
    EXPECT_FLOAT_EQ(P(job, 2).Wght[1], 0.1f);
    EXPECT_FALSE(P(job, 2).Wght_Refine);
    EXPECT_EQ(job.shell.CODEFIL[2], "neut");
    EXPECT_EQ(job.shell.DATA_EXT[2], ".dat");
    // Ratio -0.5: kept positive with its sign mark; VARY ratio frees entry 13.
    EXPECT_EQ(std::tuple(P(job, 1).Ratio, P(job, 1).Ratio_Sign), std::tuple(0.5f, 1));
    EXPECT_EQ(std::tuple(G(job, 13, 1), Gc(job, 13, 1)), std::tuple(0.5f, 1.0f));
    EXPECT_FLOAT_EQ(P(job, 1).muR2, 0.2f);   // ratio below 1 and no 2nd-muR: muR
    EXPECT_EQ(P(job, 1).Iabscor, 2);
    EXPECT_FLOAT_EQ(P(job, 2).Wdt, 3.0f);    // at least 3
    EXPECT_FLOAT_EQ(job.kvc.Eps, 0.01f);
    // FIX backgd fixes the point of code 31; the spline points carry no codes.
    EXPECT_EQ(Gc(job, 15, 1), 0.0f);
    EXPECT_FALSE(P(job, 1).Bkg_Refined);
    EXPECT_EQ(std::tuple(P(job, 2).Nba, P(job, 2).Nba_Sign), std::tuple(6, -1));
    EXPECT_FLOAT_EQ(G(job, 19, 2), 400.0f);
    EXPECT_FLOAT_EQ(P(job, 1).Exc_Low[1], 118.0f);
    EXPECT_FLOAT_EQ(Gc(job, 1, 2), 11.0f);
    // The plot range line was missing: pattern 1 with its range, Ls2 4.
    EXPECT_EQ(std::tuple(job.kvc.Pattern_to_plot, P(job, 1).Ls2), std::tuple(1, 4));
    const std::string written = Read_Text("job.kvc");
    EXPECT_NE(written.find("NPATT      2       1 1 <- Flags for patterns (1:refined, 0: excluded)\n"), std::string::npos);
    EXPECT_NE(written.find("W_PAT   0.250 0.750\n"), std::string::npos);
    EXPECT_NE(written.find("  -6"), std::string::npos);
}

TEST_F(Control_File, PhaseOfJbt2WithoutResolutionFileClearsAutAndTheCount) {
    Write_File("job.kvc", Fixture("xray_neutron_multi.kvc"));
    Read_Job a = Read("job");
    ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
    a->kvc.Num_Refined = 7;
    for (int jbt : {0, 2}) {
        a->stfac.phase[0].Jbt = jbt;
        std::ostringstream out;
        Write_Kvc_Lines(*a, out);
        const std::string globals = jbt == 0 ? "\n   1   0   0   0   0   0   1\n" : "\n   1   0   0   0   0   0   0\n";
        EXPECT_NE(out.str().find(globals), std::string::npos) << jbt;
        EXPECT_NE(out.str().find(jbt == 0 ? "       7    !Number" : "       0    !Number"), std::string::npos) << jbt;
    }
}

// Each kind of analytical background, read, written and read again.
TEST_F(Control_File, BackgroundKindsReadBack) {
    struct Case { int nba; const char* lines; int entry; float value; };
    const std::string six = " 10 -1 0.5 0 0 0\n 21 0 0 0 0 0\n";
    const Case cases[] = {
        {0, " 10 -1 0.5 0 0 0\n 21 0 0 0 0 0\n", 16, 0.5f},
        {-1, " 10 -1 0.5 0 0 0\n 21 0 0 0 0 0\n 1 2 3 4 5 6\n 0 0 0 0 0 0\n 0 2 0 0 0 0\n 0 0 0 0 0 0\n", 32, 1.0f},
        {-2, "   25.0  window\n", 0, 25.0f},
        {-3, " 10 -1 0.5 0 0 0\n 21 0 0 0 0 0\n 7 0 0 0 0 0\n 0 0 0 0 0 0\n", 20, 7.0f},
        {-4, " 10 -1 0.5 0 0 0\n 21 0 0 0 0 0\n 7 0 0 0 0 0\n 0 0 0 0 0 0\n! no third group\n", 26, 0.0f},
        {-5, " 10 -1 0.5 0 0 0\n 21 0 0 0 0 0\n 7 0 0 0 0 0\n 0 0 0 0 0 0\n 8 0 0 0 0 0\n 0 0 0 0 0 0\n"
             " 9 0 0 0 0 0\n 0 0 0 0 0 0\n", 32, 9.0f},
        {1, " 0 0.5 0.25 0.125\n 0 0 0 0\n", 14, 1.0f},
    };
    for (const Case& c : cases) {
        std::string job_line;
        for (int i = 1; i <= 19; ++i) job_line += LTCX_Format::Fmt_I(i == 2 ? 7 : i == 3 ? 1 : i == 4 ? c.nba : 0, 4);
        const std::string file = "COMM background\n" + job_line + "\n   0   0   1   0   1   0   4   0   0   1   0   0   0   0   0   0   0\n"
                                 " 1.54 1.54 0 40 8 0.8 0 0 0 0\nVARY back_2\n 1 0.1 1 1 1 1 10 0.02 100\n 0\n 0 0 0 0 0 0 1.54 0 0\n" +
                                 std::string(c.lines) + "Phase\n!END-PHASE\n";
        Write_File("job.kvc", file);
        Read_Job a = Read("job");
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text() << c.nba;
        const float got = c.entry == 0 ? P(*a, 1).Fourier_Window : G(*a, c.entry, 1);
        EXPECT_FLOAT_EQ(got, c.value) << c.nba;
        // VARY back_2 frees the first two coefficients of the polynomial kinds.
        const bool keywords = c.nba == 0 || c.nba == -1 || c.nba == -3 || c.nba == -4 || c.nba == -5;
        EXPECT_EQ(std::tuple(Gc(*a, 14, 1), Gc(*a, 15, 1)), keywords ? std::tuple(21.0f, 1.0f) : std::tuple(0.0f, 0.0f))
            << c.nba;
        std::ostringstream out;
        Write_Kvc_Lines(*a, out);
        Read_Job b;
        b->shell.CODEFIL[0] = "job";
        b->shell.CODEFIL[1] = "nac";
        b->shell.DATA_EXT[1] = ".dat";
        std::istringstream in(out.str());
        Read_Kvc_Stream(*b, in, "job.kvc");
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text() << out.str();
        const auto diff = Compare_Job_States(*a, *b);
        EXPECT_TRUE(diff.empty()) << c.nba << " " << (diff.empty() ? "" : diff[0]) << "\n" << out.str();
    }
}

TEST_F(Control_File, PlotRangeLineAndPlotRequest) {
    const std::string file = Fixture("xray_neutron_multi.kvc") + "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n 3.0 150.0 2\n";
    Write_File("job.kvc", file);
    for (bool request : {false, true}) {
        Read_Job a;
        a->shell.CODEFIL[0] = "job";
        OPEN_RUN_FILE(*a, 1, 0, 1);
        READ_KVC(*a, request ? std::optional<int>(1) : std::nullopt);
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
        EXPECT_EQ(std::tuple(a->kvc.Pattern_to_plot, P(*a, 2).Plot_Low, P(*a, 2).Plot_High), std::tuple(2, 3.0f, 150.0f));
        // The plot pattern is plotted; pattern 1 only on the plot request.
        EXPECT_EQ(std::tuple(P(*a, 1).Ls2, P(*a, 2).Ls2), std::tuple(request ? 4 : 0, 4)) << request;
    }
}

TEST_F(Control_File, TimeOfFlightWithCrossOverAndExtraBackground) {
    Read_Job a, b;
    Round_Trip("tof_crossover.kvc", a, b);
    const Job_State& job = *a;
    const Pattern_Entry& p = P(job, 1);
    EXPECT_EQ(std::tuple(p.Npr, p.Prf, p.MORE, p.Nadd_Back), std::tuple(10, 3, 2, 2));
    // The bank of 90 degrees: entry 9 = 2 sin 45.
    EXPECT_FLOAT_EQ(p.Bank_2Theta, 90.0f);
    EXPECT_NEAR(G(job, 9, 1), std::sqrt(2.0), 1e-6);
    EXPECT_FLOAT_EQ(p.Dtt1_Eff, 7500.25f);
    // VARY Zt dtt1t frees Zerot and Dtt1t, and (dtt1 being part of dtt1t) Dtt1.
    EXPECT_EQ(std::tuple(Gc(job, 4, 1), Gc(job, 5, 1), Gc(job, 2, 1), Gc(job, 6, 1)), std::tuple(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(p.Dtt1t_Eff, 7400.0f);
    EXPECT_EQ(std::tuple(G(job, 392, 1), Gc(job, 392, 1)), std::tuple(0.5f, 41.0f));
    EXPECT_EQ(p.Back_Profile_Codes[1], "backB");
    EXPECT_FLOAT_EQ(G(job, 15, 1), -2.0f);
}

// The ninth value of the zero line: above 2 a 2theta in degrees, else 2 sin(theta).
TEST_F(Control_File, BankAngleOfATimeOfFlightPattern) {
    struct Case { const char* value; double two_theta, entry9; };
    for (const Case& c : {Case{"90.0", 90.0, std::sqrt(2.0)}, Case{"1.41421", 90.0, 1.41421}, Case{"2.0", 180.0, 2.0}}) {
        std::string text = Fixture("tof_crossover.kvc");
        text.replace(text.find("90.0  0.0  2"), 4, c.value);
        Write_File("job.kvc", text);
        Read_Job a = Read("job");
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
        EXPECT_NEAR(P(*a, 1).Bank_2Theta, c.two_theta, 1e-3) << c.value;
        EXPECT_NEAR(G(*a, 9, 1), c.entry9, 1e-6) << c.value;
    }
}

TEST_F(Control_File, EnergyDispersiveStE1FromTheBankAngle) {
    Read_Job a, b;
    Round_Trip("energy_dispersive.kvc", a, b);
    const Job_State& job = *a;
    // hc = 12.398419843 keV Angstrom (CODATA 2018, scipy.constants: h c / e).
    const double ste1 = 12.398419843320026 / (2.0 * std::sin(5.0 * M_PI / 180.0));
    EXPECT_NEAR(G(job, 2, 1), ste1, 1e-3);
    EXPECT_NEAR(G(job, 2, 1), 71.13, 0.005);
    EXPECT_FLOAT_EQ(P(job, 1).Bank_2Theta, 10.0f);
    EXPECT_FLOAT_EQ(P(job, 1).Bkpos, 30.0f);
    EXPECT_EQ(Gc(job, 9, 1), 0.0f);
    EXPECT_FLOAT_EQ(G(job, 14, 1), 12.0f);
}

// A scattering-factor table of n pairs in an X-ray pattern, then the count line.
std::string Scattering_File(int pairs) {
    std::string s = "Scattering table\n   0   7   1   0   0  -1   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
                    "   0   0   1   0   1   0   4   0   0   1   0   0   0   0   0   0   0\n"
                    " 1.54056 1.54439 0.5 40.0 8.0 0.8 0.0 0.0 0.0 0.0\n"
                    " 10  0.10  1.00  1.00  1.00  1.00  10.0 0.02 100.0\n"
                    "Fe3+   0.10000    0.20000   1\n";
    for (int i = 0; i < pairs; ++i)
        s += LTCX_Format::Fmt_F(0.01 * i, 8, 3) + " " + LTCX_Format::Fmt_F(26.0 - 0.1 * i, 12, 5) + "\n";
    s += "  -100.0\n       0    !Number of refined parameters\n"
         "  0.0 0.0 0.0 0.0 0.0 0.0 1.54056 0.0 0\n 1 0 0 0 0 0\n 0 0 0 0 0 0\nPhase\n!END-PHASE\n";
    return s;
}

TEST_F(Control_File, FullScatteringTableKeepsItsTerminator) {
    const std::string original = Scattering_File(N_SCATT_PAIRS);
    Write_File("job.kvc", original);
    Read_Job a = Read("job");
    ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
    const Scatt_Factor& s = P(*a, 1).Scatt[0];
    EXPECT_EQ(std::tuple(s.N_Pairs, s.Type), std::tuple(59, 1));
    EXPECT_FLOAT_EQ(s.Y[58], 26.0f - 5.8f);
    EXPECT_EQ(P(*a, 1).Scatt_Names[0], "Fe3+");
    EXPECT_EQ(a->kvc.Title, "Scattering table");
    WRITE_KVC(*a);
    ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
    Read_Job b = Read("job");
    ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
    EXPECT_TRUE(Compare_Job_States(*a, *b).empty());
    EXPECT_FALSE(b->kvc_frame.Single_Pattern_Layout);  // no "COMM" title: rewritten with NPATT 1
    EXPECT_EQ(Read_Text("job.kvc").find("NPATT      1       1"), Read_Text("job.kvc").find('\n') + 1);
}

TEST(RefinementCode, SplitAndPackedBack) {
    struct Case { float code; int n; float m; bool aut; const char* written; };
    for (const Case& c : {Case{21.50f, 2, 1.5f, false, "   21.50"}, Case{-31.00f, 3, -1.0f, false, "  -31.00"},
                          Case{0.50f, 0, 0.5f, false, "    0.00"}, Case{0.50f, 0, 0.5f, true, "    0.50"},
                          Case{11.00f, 1, 1.0f, false, "   11.00"}, Case{0.0f, 0, 0.0f, false, "    0.00"}}) {
        const Code_Parts parts = Split_Code(c.code);
        EXPECT_EQ(parts.n, c.n) << c.code;
        EXPECT_FLOAT_EQ(parts.m, c.m) << c.code;
        EXPECT_EQ(LTCX_Format::Fmt_F(Pack_Code(parts.n, parts.m, c.aut), 8, 2), c.written) << c.code;
    }
}

// The head lines that decide the layout.
TEST_F(Control_File, LayoutChosenByTheNpattLineAndTheTitle) {
    struct Case { const char* title; const char* first; bool single_read; bool single_written; };
    const std::string rest = "   1   0   0   0   0   0   0\n   2   7   0   0   0   0   0   0   0   0   0   0   0   0\n"
                             "xray.dat\n   0   0   0   0   0   0\n   0   0   1   0   0   0   1   0   0   0   0\n";
    const std::string single_rest =
        "   2   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
        "   0   0   1   0   0   0   0   0   0   1   0   0   0   0   0   0   0\n";
    const std::string single_tail = " 1.54 1.54 0 40 8 0.8 0 0 0 0\n 1 0.1 1 1 1 1 10 0.02 100\n";
    const std::string multi_tail = " 1.54 1.54 0 40 8 0.8 0 0 0 0\n 1 0.1 1 1 1 1\n 10 0.02 100\n";
    const std::string tail = " 0\n 0 0 0 0 0 0 1.54 0 0\n 1 0 0 0 0 0\n 0 0 0 0 0 0\nPhase\n!END-PHASE\n";
    for (const Case& c : {Case{"Job", "npatt      1      1\nW_PAT 1\n", false, false},
                          Case{"COMMENT job", "", true, true}, Case{"Job", "", true, false}}) {
        const bool multi = !c.single_read;
        Write_File("job.kvc", std::string(c.title) + "\n" + c.first + (multi ? rest + multi_tail : single_rest + single_tail) + tail);
        Read_Job a = Read("job");
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text() << c.title;
        EXPECT_EQ(a->kvc_frame.Single_Pattern_Layout, c.single_read) << c.title << c.first;
        std::ostringstream out;
        Write_Kvc_Lines(*a, out);
        EXPECT_EQ(a->kvc_frame.Single_Pattern_Layout, c.single_written) << c.title;
        EXPECT_EQ(out.str().find("NPATT") != std::string::npos, !c.single_written) << out.str();
    }
    // "Npatt" is no NPATT line: it is read as the single-pattern job line and fails there.
    Write_File("job.kvc", "Job\nNpatt 1 1\n" + single_rest + single_tail + tail);
    Read_Job a = Read("job");
    EXPECT_GT(FindFMT_State.code, 0);
    EXPECT_EQ(FindFMT_State.line_count, 2);
}

TEST_F(Control_File, NoPatternRefinedKeepsTheWeightsAsRead) {
    Write_File("job.kvc", "Job\nNPATT      2      0 0\nW_PAT 0.3 0.6\n   1   0   0   0   0   0   0\n");
    Read_Job a = Read("job");
    EXPECT_FLOAT_EQ(a->kvc_frame.Pattern_Weight[0], 0.3f);
    EXPECT_FLOAT_EQ(a->kvc_frame.Pattern_Weight[1], 0.6f);
}

TEST_F(Control_File, NpattFlagsFollowTheCountAndFlagsOrWeightsThatDoNotReadAreRefused) {
    // The flags stand after the count wherever it is: the written layout and
    // one by hand (as the example's "NPATT   2  1  1") read the same.
    struct Read_Case { const char* npatt; int first, second; };
    for (const Read_Case c : {Read_Case{"NPATT      2       0 1 <- Flags for patterns (1:refined, 0: excluded)", 0, 1},
                              Read_Case{"NPATT 2 0 1", 0, 1}, Read_Case{"NPATT   2  1  0", 1, 0},
                              Read_Case{"NPATT      2", 1, 1}}) {
        Write_File("job.kvc", std::string("Job\n") + c.npatt + "\nW_PAT 0.3 0.6\n   1   0   0   0   0   0   0\n");
        Read_Job a = Read("job");
        EXPECT_EQ(std::tuple(a->kvc_frame.Pattern_Refined[0], a->kvc_frame.Pattern_Refined[1]),
                  std::tuple(c.first, c.second)) << c.npatt;
    }
    // A flag that is not 1 or 0, a weight that does not read or no weighting
    // takes: refused at its line, never the default of 1.
    struct Refused { const char* npatt; const char* wpat; const char* text; int line; };
    for (const Refused c : {Refused{"NPATT   2  1  nan", "W_PAT 1 1", " The value nan of the NPATT line is no finite number", 2},
                            Refused{"NPATT   2  1x  1", "W_PAT 1 1", " => A flag of the NPATT line does not read", 2},
                            Refused{"NPATT   2  1  2", "W_PAT 1 1", " => A flag of the NPATT line is neither 1", 2},
                            Refused{"NPATT   2  1  1", "W_PAT 1.0 inf", " The weight inf of the W_PAT line is no finite number", 3},
                            Refused{"NPATT   2  1  1", "W_PAT 1.0 1.x0", " => A weight of the W_PAT line does not read", 3},
                            Refused{"NPATT   2  1  1", "W_PAT 9e18 1.0", " => A weight of the W_PAT line is above 10000", 3}}) {
        Write_File("job.kvc", std::string("Job\n") + c.npatt + "\n" + c.wpat + "\n   1   0   0   0   0   0   0\n");
        Read_Job a = Read("job");
        const std::string report = Report_Text();
        EXPECT_EQ(FindFMT_State.code, 100) << c.npatt << " / " << c.wpat;
        EXPECT_NE(report.find(c.text), std::string::npos) << report;
        EXPECT_NE(report.find("job.kvc, line " + std::to_string(c.line)), std::string::npos) << report;
    }
}

TEST_F(Control_File, LineAfterNpattThatIsNoWeightLineIsGivenBack) {
    // The comment after NPATT is kept for the next reader, the weights are 1.0.
    Write_File("job.kvc", "Job\nNPATT      2      1 0\n! no weights\n   1   0   0   0   0   0   0\n"
                          "   0   7   0   0   0   0   0   0   0   0   0   0   0   0\n");
    Read_Job a = Read("job");
    EXPECT_EQ(std::tuple(a->kvc_frame.Pattern_Weight[0], a->kvc_frame.Pattern_Weight[1]), std::tuple(1.0f, 1.0f));
    EXPECT_EQ(a->kvc.Nph, 1);
    EXPECT_EQ(P(*a, 1).Npr, 7);  // the job lines were read; the file ends after line 5
    EXPECT_EQ(FindFMT_State.line_count, 5);
}

TEST_F(Control_File, SequentialModeAndSearchModesOverrideTheFlags) {
    Write_File("job.kvc", Fixture("xray_neutron_multi.kvc"));
    Read_Job seq;
    seq->shell.SEQ_MODE = 1;
    seq->shell.CODEFIL[0] = "job";
    seq->shell.CODEFIL[1] = "series_01";
    seq->shell.DATA_EXT[1] = ".dat";
    OPEN_RUN_FILE(*seq, 1, 0, 1);
    READ_KVC(*seq);
    ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
    // Every pattern takes the data file the sequential mode gave pattern 1.
    EXPECT_EQ(seq->shell.CODEFIL[2], "series_01");
    const Run_Scalars& k = seq->kvc;
    EXPECT_EQ(std::tuple(k.Kvc, k.Sho, k.Rpa, k.Sym, k.Mat), std::tuple(1, 1, -2, 0, 0));
    EXPECT_EQ(std::tuple(P(*seq, 2).Ipr, P(*seq, 2).Ioc, P(*seq, 2).Fou), std::tuple(0, 1, 0));

    // A calculation (Cry 4) of a neutron pattern: Job 3, one phase, no
    // instrument line, no background, no refined parameters.
    Write_File("job.kvc", "Calculation\n   1   5   2   4   1   0   0   3   0   0   0   1   0   2   4   0   0   0   0\n"
                          "   0   1   0   1   1   0   0   0   0   1   0   0   0   0   0   1   0\n"
                          "  1  0.10  1.00  1.00  1.00  1.00  10.0 0.05 120.0\n       5\nPhase\n!END-PHASE\n");
    Read_Job calc = Read("job");
    ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
    const Pattern_Entry& p = P(*calc, 1);
    EXPECT_EQ(std::tuple(p.Job, calc->kvc.Nph, calc->kvc.Nre, calc->kvc.Num_Refined), std::tuple(3, 1, 0, 0));
    EXPECT_EQ(std::tuple(p.Nba, p.Nex, p.Res, calc->kvc.Dum, calc->kvc.Sho, p.Ppl), std::tuple(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(std::tuple(p.Lambda1_Weight, p.Ratio), std::tuple(1.0f, 0.0f));
    EXPECT_TRUE(calc->shell.INTEGRATED_DATA[1]);
    EXPECT_EQ(*calc.phase, (std::vector<std::string>{"Phase", "!END-PHASE"}));
}

TEST_F(Control_File, SinglePatternLayoutAsksForTheDataFile) {
    Write_File("job.kvc", Fixture("neutron_single.kvc"));
    for (const char* reply : {"runs.2024/nac.xy", ""}) {
        Read_Job a;
        a.hooks->replies.push_back(reply);
        a->shell.CODEFIL[0] = "job";
        OPEN_RUN_FILE(*a, 1, 0, 1);
        READ_KVC(*a);
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
        EXPECT_EQ(a.hooks->messages.back(), "                 (<cr> =job): ");
        EXPECT_EQ(a->shell.CODEFIL[1], *reply ? "runs.2024/nac" : "job");
        EXPECT_EQ(a->shell.DATA_EXT[1], *reply ? ".xy" : "");
    }
}

// The extension is kept whole: cut to six characters it would name another file.
TEST(DataFileName, SplitAtTheLastFullStopOfTheFileName) {
    struct Case { const char* text; const char* name; const char* ext; };
    for (const Case& c : {Case{"C:\\my.data\\run.dat", "C:\\my.data\\run", ".dat"}, Case{"run.x.xy", "run.x", ".xy"},
                          Case{"/d.1/run", "/d.1/run", ""}, Case{"pat.longext", "pat", ".longext"}}) {
        std::string name, ext;
        Split_Data_Name(c.text, name, ext);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(ext, c.ext) << c.text;
    }
}

TEST_F(Control_File, NumberedDataFilesAdvanceToTheNextThatExists) {
    const std::string file = "Series\nNPATT      1      1\nW_PAT 1\n   1   0   0   0   0   0   0\n"
                             "   2   7   0   0   0   0   0   0   0   0   0   0   0   0\nrun_0099.dat\n"
                             "   0   2   0   0   0   0\n   0   0   1   0   0   0   1   0   0   0   0\n"
                             " 1.54 1.54 0 40 8 0.8 0 0 0 0\n 1 0.1 1 1 1 1\n 10 0.02 100\n 0\n 0 0 0 0 0 0 1.54 0 0\n"
                             " 1 0 0 0 0 0\n 0 0 0 0 0 0\nPhase\n!END-PHASE\n";
    Write_File("job.kvc", file);
    Write_File("run_0099.dat", "");
    // Neither another extension nor another width is a next file.
    Write_File("run_0100.xy", "");
    Write_File("run_00100.dat", "");
    for (bool later : {false, true}) {
        if (later) Write_File("run_0101.dat", "");
        Read_Job a = Read("job");
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
        a->shell.SEQ_MODE = 1;
        a->shell.MULTI_PATTERN = true;
        std::ostringstream out;
        Write_Kvc_Lines(*a, out);
        EXPECT_NE(out.str().find(later ? "\nrun_0101.dat\n" : "\nrun_0099.dat\n"), std::string::npos) << later;
    }
}

// Values at the edges of their fields (the zero and SyCos of F9.5, a
// background of F14.4): written so that the next run reads the very float
// held, never a zero or asterisks, and written again byte for byte.
TEST_F(Control_File, ValuesAtTheEdgesOfTheirFieldsReadBackAsHeld) {
    const float tiny[] = {-1.0e-7f, 4.0e-8f, -4.0e-8f, 4.9999e-6f, 1.0e-30f, -1.17549435e-38f, 1.0e-45f};
    // Backgrounds up to the reader's limit of a count (1E18).
    const float wide[] = {1.23456789e9f, 1.0e9f, -1.0e9f, 9.9e17f, -5.0e17f, 99999.99f, 1.0e-4f};
    for (std::size_t c = 0; c < std::size(tiny); ++c) {
        Write_File("job.kvc", Fixture("neutron_single.kvc"));
        Read_Job a = Read("job");
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
        a->run.files.Close(1, false);
        // Zero, SyCos, SySin; the three background values.
        const std::pair<int, float> set[] = {{1, tiny[c]}, {2, tiny[c]}, {3, -tiny[c]},
                                             {14, wide[c]}, {15, -wide[c]}, {16, tiny[c]}};
        for (auto [k, v] : set) a->globals.value[Pattern_Globals::Index(k, 1)] = v;
        WRITE_KVC(*a);
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
        const std::string written = Read_Text("job.kvc");
        EXPECT_EQ(written.find('*'), std::string::npos) << written;
        Read_Job b = Read("job");
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text() << written;
        b->run.files.Close(1, false);
        for (auto [k, v] : set) EXPECT_EQ(G(*b, k, 1), v) << "slot " << k << "\n" << written;
        WRITE_KVC(*b);
        EXPECT_EQ(Read_Text("job.kvc"), written);
    }
}

TEST_F(Control_File, FailedWriteLeavesTheControlFileAsItWas) {
    const std::string original = Fixture("neutron_single.kvc");
    Write_File("job.kvc", original);
    Read_Job a = Read("job");
    ASSERT_EQ(FindFMT_State.code, 0);
    // The phase writer fails half way through the file.
    a->kvc_sections.WRITE_KVC_PHASE = [](Job_State&, std::ostream& out, int) {
        out << "half a phase\n";
        out.setstate(std::ios::badbit);
    };
    WRITE_KVC(*a);
    EXPECT_EQ(FindFMT_State.code, 100);
    EXPECT_EQ(Read_Text("job.kvc"), original);
    for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_TRUE(e.path().filename() == "job.kvc" || e.path().filename() == "korvel.dim" ||
                    e.path().extension() == ".dat")
            << e.path();
    // Kvc other than 1: the .new file, the control file untouched.
    a->kvc_sections.WRITE_KVC_PHASE = [](Job_State&, std::ostream&, int) {};
    a->kvc.Kvc = 2;
    WRITE_KVC(*a);
    EXPECT_EQ(FindFMT_State.code, 0);
    EXPECT_EQ(Read_Text("job.kvc"), original);
    EXPECT_NE(Read_Text("job.new").find("COMM Neutron"), std::string::npos);
    // A .new file that cannot be made.
    a->shell.CODEFIL[0] = "no_folder/job";
    WRITE_KVC(*a);
    EXPECT_EQ(FindFMT_State.code, 100);
    // By its whole path, and why.
    EXPECT_EQ(Report_Text(), "Error opening file: " + (std::filesystem::current_path() / "no_folder/job.new").string() +
                                 " (No such file or directory)\n");
}

TEST_F(Control_File, VaryFixLinesOfOneJobDoNotReachTheNext) {
    Write_File("job.kvc", Fixture("neutron_single.kvc"));
    Read_Job a = Read("job");
    ASSERT_TRUE(a->vary_fix.pattern[0].Vary_Flag);
    // The same job state reads a file without VARY line.
    std::string text = Fixture("neutron_single.kvc");
    text.replace(text.find("VARY backgd zero"), 16, "! no vary line");
    Write_File("job.kvc", text);
    a->run.files.Close(1, false);
    OPEN_RUN_FILE(*a, 1, 0, 1);
    a.phase->clear();
    READ_KVC(*a);
    ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
    EXPECT_FALSE(a->vary_fix.pattern[0].Vary_Flag);
    EXPECT_TRUE(a->vary_fix.pattern[0].Vary_Text.empty());
    EXPECT_EQ(Gc(*a, 16, 1), 0.0f);
}

TEST_F(Control_File, DebugListingHoldsEveryLineRead) {
    std::string text = Fixture("neutron_single.kvc");
    text.replace(0, 4, "COMM Print_KVC");
    Write_File("job.kvc", text);
    Read_Job a = Read("job");
    ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
    const std::string listing = Read_Text("debug_KVC.lst");
    EXPECT_EQ(listing.substr(0, 14), "COMM Print_KVC");
    EXPECT_NE(listing.find("VARY backgd zero\n"), std::string::npos);
    EXPECT_NE(listing.find("!END-PHASE\n"), std::string::npos);
    // A job of another folder has its debug listing beside it.
    std::filesystem::remove("debug_KVC.lst");
    std::filesystem::create_directories("run.2026");
    Write_File("run.2026/job.kvc", text);
    Read("run.2026/job");
    EXPECT_FALSE(std::filesystem::exists("debug_KVC.lst"));
    EXPECT_EQ(Read_Text("run.2026/debug_KVC.lst").substr(0, 14), "COMM Print_KVC");
}

// Every error of the reading, with the line it names.
TEST_F(Control_File, BrokenFilesEndTheReadingNamingTheLine) {
    const std::string job1 = "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n";
    const std::string flags1 = "   0   0   1   0   1   0   4   0   0   1   0   0   0   0   0   0   0\n";
    const std::string wave = " 1.54 1.54 0 40 8 0.8 0 0 0 0\n";
    const std::string cycle = " 10  0.10  1.00  1.00  1.00  1.00  10.0 0.02 100.0\n";
    // Single-pattern job line with field k (1..19) replaced.
    auto job_with = [](int k, int v) {
        std::string s;
        for (int i = 1; i <= 19; ++i) s += LTCX_Format::Fmt_I(i == k ? v : (i == 2 ? 7 : i == 3 ? 1 : 0), 4);
        return s + "\n";
    };
    std::string coeff_lines;
    for (int i = 0; i < 60; ++i) coeff_lines += " 1 2 0 4 5 6 7 8 9\n";
    std::string pairs;
    for (int i = 0; i < 60; ++i) pairs += " 0.1 2.0\n";
    const std::string x_scatt = "T\n" + job_with(6, 1) + flags1 + wave + cycle + "Fe   0.1 0.2   0\n";
    const std::string x_table = "T\n" + job_with(6, -1) + flags1 + wave + cycle + "Fe   0.1 0.2   0\n";
    struct Case { std::string file; int code; std::string text; int line; };
    // A missing file is named by its whole path.
    const auto whole = [](const char* name) { return (std::filesystem::current_path() / name).string(); };
    const Case cases[] = {
        {"", -2, "  Error reading the *.KVC at the first line", 0},
        {"T\n! only comments\n", 100, " The control file ends before its job line", 2},
        {"T\nNPATT x\n", 100, " Error reading the number of patterns of the NPATT line", 2},
        {"T\nNPATT     81\n", 100, " Wrong number of patterns in the NPATT line", 2},
        {"T\nNPATT      1\n", 100, " The control file ends after the NPATT line", 2},
        {"T\nNPATT      1\nW_PAT 1\n   1 0 0 0 0 0 0\n   0 7 0 0 0 0 0 0 0 0 0 0 0 0\nnodata.dat\n", 100,
         " The data file: " + whole("nodata.dat") + " does not exist! -> Pattern#  1", 6},
        {"T\nNPATT      2\nW_PAT 1 1\n   1 0 0 0 0 0 0\n   0 7 0 0 0 0 0 0 0 0 0 0 0 0\n"
         "   0 7 0 0 0 0 0 0 0 0 0 0 0 0\nxray.dat\n",
         100, " Error reading the name of data file of pattern   2", 7},
        {"T\nNPATT      1\nW_PAT 1\n   1 0 0 0 0 0 0\n   0 7 0 0 0 0 0 0 0 0 0 0 0 0\nnodata\n", 100,
         " The data file: " + whole("nodata.int") + " does not exist! -> Pattern#  1", 6},
        {"T\n" + job_with(12, 1), 100, " Error reading the name of resolution file of pattern   1", 2},
        {"T\n" + job_with(12, 1) + "none.irf\n", 100, " The IRF file: " + whole("none.irf") + " does not exist! -> Pattern#  1", 3},
        {"T\n" + job_with(4, -378), 100, " Too many background points ", 2},
        {"T\n" + job_with(5, 31), 100, " Too many excluded regions ", 2},
        {"T\n" + job_with(6, 31), 100, " Too many additional scattering factors ", 2},
        {"T\n" + job_with(3, 17), 100, " Too many phases ", 2},
        {"T\n" + job1 + "  -2   0   1   0   1   0   4   0   0   1   0   0   0   0   0   0   0\n", 100,
         " Error reading the name of *.spr file of pattern   1", 3},
        {x_scatt + coeff_lines, 100, " Too many scattering factor entries ", 66},
        {x_table + pairs, 100, " Too many points in the scattering-factor table of pattern#   1", 66},
        {"T\n" + job1 + flags1 + wave + cycle + " 0\n 0 0 0 0 0 0 1.54 0 2\n 11 1 1 1 1 1 1 1 1 1 1 1\n", 100,
         " Too many profiles contributing to background of pattern#   1", 8},
        {"T\n" + job1 + flags1 + wave + "VARY back_400\n" + cycle + " 0\n 0 0 0 0 0 0 1.54 0 0\n 1 0 0 0 0 0\n 0 0 0 0 0 0\n",
         100, " Background coefficients in back_400 of pattern#   1", 10},
        {"T\n   0   7   x\n", 3, " => Please check your input file at line:", 2},
        // Where a value that does not read takes a default, one beyond single
        // precision (or no number at all) is refused at its line.
        {"T\nNPATT      1  1e39\n", 100, " The value 1e39 of the NPATT line is no finite number", 2},
        {"T\nNPATT      2  1 1\nW_PAT 0.5 nan\n", 100, " The weight nan of the W_PAT line is no finite number", 3},
        {[] {
             std::string f = Fixture("xray_neutron_multi.kvc");
             return f.replace(f.find("WGHT   0.2000   0.1000"), 22, "WGHT   0.2000   -1e39 ");
         }(),
         100, " The coefficient -1e39 of the WGHT line is no finite number", 12},
        {Fixture("xray_neutron_multi.kvc") + "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n 3.0 1e39 2\n", 100,
         " => Unreadable plot range: two limits and the pattern to plot expected in: 3.0 1e39 2", -1},
        {Fixture("xray_neutron_multi.kvc") + "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n nan 150.0 2\n", 100,
         " => Unreadable plot range: two limits and the pattern to plot expected in: nan 150.0 2", -1},
        {"T\n" + job1 + flags1 + wave, -1, " => Non FATAL End of file !,  logical unit:    1", 4},
    };
    for (Case c : cases) {
        if (c.line < 0) c.line = int(std::count(c.file.begin(), c.file.end(), '\n'));  // the file's last line
        Write_File("job.kvc", c.file);
        Read_Job a = Read("job");
        const std::string report = Report_Text();
        // Code 3 stands for the line reader's own codes of a field that does not read.
        if (c.code == 3) {
            EXPECT_TRUE(FindFMT_State.code > 0 && FindFMT_State.code < 100) << FindFMT_State.code;
        } else {
            EXPECT_EQ(FindFMT_State.code, c.code) << c.text;
        }
        EXPECT_NE(report.find(LTCX_Text::Trimmed(c.text)), std::string::npos) << report;
        EXPECT_EQ(FindFMT_State.line_count, c.line) << c.text << "\n" << report;
        EXPECT_NE(report.find("job.kvc, line " + std::to_string(c.line)), std::string::npos) << report;
    }
}

// ---- the described lines: reader, writer and comparison follow every row

// Each phase block kept as its own lines, every line up to "!END-PHASE".
void Keep_Each_Phase(Job_State& job) {
    auto blocks = std::make_shared<std::map<int, std::vector<std::string>>>();
    job.kvc_sections.READ_KVC_PHASE = [blocks](Job_State&, Kvc_Lines& in, int phase) {
        for (std::string line; in.Raw(line);) {
            (*blocks)[phase].push_back(line);
            if (line.rfind("!END-PHASE", 0) == 0) break;
        }
    };
    job.kvc_sections.WRITE_KVC_PHASE = [blocks](Job_State&, std::ostream& out, int phase) {
        for (const std::string& l : (*blocks)[phase]) out << l << '\n';
    };
}

Read_Job Read_Each_Phase(const std::string& code) {
    Read_Job r = Read(code, "nac", Keep_Each_Phase);
    r->run.files.Close(1, false);
    return r;
}

// A block of a phase's lines (its profile block's too) or of the closing
// block's search: their readers' own tests hold it.
bool Tested_Apart(Kvc_Block block) {
    for (const Kvc_Field& f : Kvc_Fields(block))
        if (f.holder == Kvc_Holder::Phase || f.holder == Kvc_Holder::Phase_Pattern || f.holder == Kvc_Holder::Phase_Slot ||
            f.holder == Kvc_Holder::Search || f.holder == Kvc_Holder::Sxtal)
            return true;
    return false;
}

// The entries of a block that stand once for each (a background point, an
// excluded region) under its head.
int Entries(Kvc_Block block, const Pattern_Entry& p) {
    if (!Kvc_Block_Of(block).entries) return 1;
    return block == Kvc_Block::Background_Point ? p.Nba : p.Nex;
}

// The text of pattern n's instrument and background block: from its zero
// line to the next pattern's.
std::string Pattern_Block_Text(const std::string& text, const Job_State& job, int n) {
    const auto zero_head = [&](int m) {
        return text.find(Kvc_Head(Zero_Block_Of(job.patt.pattern[std::size_t(m - 1)]), Kvc_Line::Whole, m));
    };
    const std::size_t from = zero_head(n);
    if (from == std::string::npos) return {};
    std::size_t to = text.size();
    for (int m = n + 1; m <= job.dims.NumPATT; ++m) to = std::min(to, zero_head(m));
    return text.substr(from, to - from);
}

// The numbers of the job's and the pattern's blocks in `text`, each where
// the writer puts it, are those their rows hold in the job read from it;
// the blocks found are added to `found`.
void Expect_Described_Lines(const std::string& text, const Job_State& job, std::set<Kvc_Block>& found) {
    const bool single = job.kvc_frame.Single_Pattern_Layout;
    const Kvc_Held job_records = Kvc_Records_In(job, 1);
    const std::string cycle_head = Kvc_Head(Kvc_Block::Cycle_Line, Kvc_Line::Multi_Job);
    for (Kvc_Block block : Kvc_Blocks) {
        if (Tested_Apart(block)) continue;
        const Kvc_Block_Description& d = Kvc_Block_Of(block);
        const std::string name(d.line);
        if (block == Kvc_Block::Job_Line || block == Kvc_Block::Output_Flags || block == Kvc_Block::Cycle_Line) {
            // The cycle line is the job's alone; the range after it is the pattern's own.
            const std::vector<std::pair<Kvc_Line, int>> lines =
                single || block == Kvc_Block::Cycle_Line
                    ? std::vector<std::pair<Kvc_Line, int>>{{block == Kvc_Block::Cycle_Line ? Kvc_Line::Multi_Job : Kvc_Line::Single, 1}}
                    : std::vector<std::pair<Kvc_Line, int>>{{Kvc_Line::Multi_Job, 1}, {Kvc_Line::Multi_Pattern, job.dims.NumPATT}};
            for (const auto& [line, count] : lines) {
                const std::vector<std::string> values = Testing::Lines_Under(text, Kvc_Head(block, line), count);
                ASSERT_EQ(int(values.size()), count) << "no line \"" << Kvc_Head(block, line) << "\" in the file";
                for (int n = 1; n <= count; ++n)
                    Testing::Expect_Numbers(block, values[std::size_t(n - 1)], 0,
                                            Testing::Numbers_Of(block, line, Kvc_Records_In(job, n)), name);
            }
            found.insert(block);
            continue;
        }
        for (int n = 1; n <= job.dims.NumPATT; ++n) {
            const Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
            const std::string where = name + " of pattern " + std::to_string(n);
            const Kvc_Held r = Kvc_Records_In(job, n);
            if (single && (block == Kvc_Block::Range_Angle || block == Kvc_Block::Range_Energy || block == Kvc_Block::Range_Tof)) {
                // The single-pattern layout goes on with the range after the cycle line.
                const std::vector<std::string> line = Testing::Lines_Under(text, cycle_head + Kvc_Head(block, Kvc_Line::Single), 1);
                if (line.empty()) continue;
                found.insert(block);
                Testing::Expect_Numbers(block, line[0], Testing::Numbers_Of(Kvc_Block::Cycle_Line, Kvc_Line::Multi_Job, job_records).size(),
                                        Testing::Numbers_Of(block, Kvc_Line::Single, r), where);
                continue;
            }
            const int entries = Entries(block, p), per_entry = d.codes_below ? 2 : 1;
            // A head without the pattern's number is looked for in the pattern's own block.
            const std::string part = d.head.number_width > 0 ? text : Pattern_Block_Text(text, job, n);
            const std::vector<std::string> lines =
                !d.head.text.empty() ? Testing::Lines_Under(part, Kvc_Head(block, Kvc_Line::Whole, n), entries * per_entry)
                                     : Testing::Line_Ending(part, std::string(d.tail.text) + LTCX_Format::Fmt_I(n, d.tail.number_width));
            if (lines.empty()) continue;
            found.insert(block);
            ASSERT_EQ(int(lines.size()), entries * per_entry) << where;
            for (int i = 0; i < entries; ++i) {
                const Kvc_Held at = Kvc_Records_In(job, n, 0, i);
                Testing::Expect_Numbers(block, lines[std::size_t(i * per_entry)], 0, Testing::Numbers_Of(block, Kvc_Line::Whole, at), where);
                if (d.codes_below)
                    Testing::Expect_Numbers(block, lines[std::size_t(i * per_entry + 1)], 0,
                                            Testing::Numbers_Of(block, Kvc_Line::Whole, at, true), where + ", its codes");
            }
        }
    }
}

// The values some columns of the two files give, whatever the rows say:
// a row that moved a field of its column is caught here.
void Expect_Columns_Read(const std::string& fixture, const Job_State& job) {
    const auto& p1 = P(job, 1);
    if (fixture == "every_field_single.kvc") {
        EXPECT_EQ(std::tuple(p1.Lambda2, p1.Ratio, p1.Ratio_Sign, p1.Cthm, p1.muR, p1.Iabscor, p1.AsyLim, p1.Rpolarz, p1.muR2),
                  std::tuple(1.6f, 0.25f, 0, 0.91f, 0.3f, 4, 25.0f, 0.5f, 0.15f));
        EXPECT_EQ(std::tuple(p1.Thmin, p1.Step, p1.Thmax, p1.PSD, p1.Sent0), std::tuple(1.0f, 0.005f, 9.0f, 2.5f, 4.0f));
        EXPECT_EQ(std::tuple(G(job, 2, 1), Gc(job, 2, 1), G(job, 9, 1), Gc(job, 9, 1), p1.MORE),
                  std::tuple(0.02f, 31.0f, 1.594f, 51.0f, 1));
        EXPECT_EQ(std::tuple(G(job, 11, 1), Gc(job, 11, 1), G(job, 15, 1), Gc(job, 19, 1)), std::tuple(0.2f, 71.0f, -1.0f, 141.0f));
        return;
    }
    const auto &p3 = P(job, 3), &p4 = P(job, 4);
    EXPECT_EQ(std::tuple(p3.Bkpos, p3.Wdt, p3.Iabscor, p4.Bkpos, p4.Iabscor), std::tuple(5000.0f, 4.0f, 3, 30.0f, 1));
    EXPECT_EQ(std::tuple(p3.Thmin, p3.Step, p3.Thmax, p4.PSD, p4.Sent0), std::tuple(1000.0f, 5.0f, 20000.0f, 0.5f, 1.5f));
    EXPECT_EQ(std::tuple(p1.Bkg_Pos[1], G(job, 15, 1), Gc(job, 16, 1), p4.Exc_Low[1], p4.Exc_High[1]),
              std::tuple(5.0f, 180.0f, 31.0f, 55.0f, 60.0f));
    // The bank at 2theta 90 degrees is held as 2 sin(theta).
    EXPECT_EQ(std::tuple(G(job, 2, 3), Gc(job, 3, 3), p3.Bank_2Theta, G(job, 5, 3), Gc(job, 8, 3)),
              std::tuple(7500.25f, 101.0f, 90.0f, 7400.0f, 161.0f));
    EXPECT_NEAR(G(job, 9, 3), std::sqrt(2.0), 1e-6);
    EXPECT_EQ(std::tuple(G(job, 12, 3), Gc(job, 10, 3), G(job, 17, 3), Gc(job, 14, 3)), std::tuple(0.3f, 171.0f, 0.125f, 201.0f));
    EXPECT_EQ(std::tuple(G(job, 2, 4), Gc(job, 3, 4), p4.Bank_2Theta, p4.Fourier_Window), std::tuple(12.5f, 261.0f, 20.0f, 2.5f));
}

// Where the comparison of two jobs names a value: the field of its record,
// or the entry of the table of global parameters.
std::string Compared_Name(const Job_State& job, const Kvc_Field& f, Kvc_Value_Place v, int n) {
    const auto in = [&](const std::vector<float>& t) { return v.real >= t.data() && v.real < t.data() + t.size(); };
    if (in(job.globals.value)) return "globals.value[" + std::to_string(v.real - job.globals.value.data() + 1) + "]";
    if (in(job.globals.code)) return "globals.code[" + std::to_string(v.real - job.globals.code.data() + 1) + "]";
    if (f.holder == Kvc_Holder::Job) return "kvc." + std::string(f.name);
    return "patt[" + std::to_string(n) + "]." + std::string(f.name);
}



// Every field of the described lines of two files whose fields mostly
// hold values other than their neighbours': the reader takes the number
// where the writer puts it, the writer gives the file back as it was, and
// the comparison of two jobs names the field (and its code) where they
// differ. A row added to the description that these files do not show, or
// a block that stands in neither, fails here by its name.
TEST_F(Control_File, EveryDescribedFieldIsReadWhereItIsWrittenWrittenBackAndCompared) {
    std::set<Kvc_Block> found;
    for (const char* fixture : {"every_field_single.kvc", "every_field_multi.kvc"}) {
        SCOPED_TRACE(fixture);
        const std::string original = Fixture(fixture);
        Write_File("job.kvc", original);
        Read_Job a = Read_Each_Phase("job");
        ASSERT_EQ(FindFMT_State.code, 0) << Report_Text();
        Expect_Described_Lines(original, *a, found);
        Expect_Columns_Read(fixture, *a);
        std::ostringstream written;
        Write_Kvc_Lines(*a, written, Kvc_Writer::Editor);
        EXPECT_EQ(written.str(), original);

        Read_Job b = Read_Each_Phase("job");
        ASSERT_TRUE(Compare_Job_States(*a, *b).empty());
        const int npatt = a->dims.NumPATT;
        for (Kvc_Block block : Kvc_Blocks) {
            if (Tested_Apart(block)) continue;
            for (const Kvc_Field& f : Kvc_Fields(block))
                for (int n : f.Per_Pattern() && npatt > 1 ? std::vector<int>{1, npatt} : std::vector<int>{1})
                    for (bool code : {false, true}) {
                        if (code && !f.Coded()) continue;
                        const Kvc_Value_Place v = code ? f.code_place(Kvc_Records_In(*b, n)) : Kvc_Place(*b, f, n);
                        const std::string name = Compared_Name(*b, f, v, n);
                        const Testing::Stepped_Value step(v);
                        const std::vector<std::string> diff = Compare_Job_States(*a, *b);
                        // An entry's field is compared with its table ("patt[1].Bkg_Pos[1]"); a
                        // field another is written by (Iabscor, muR's sign) differs with it.
                        const std::string named = Kvc_Block_Of(block).entries ? name.substr(0, name.find('.') + 1) : name + ":";
                        std::string all;
                        for (const std::string& d : diff) all += d + "\n";
                        EXPECT_TRUE(std::any_of(diff.begin(), diff.end(), [&](const std::string& d) { return d.rfind(named, 0) == 0; }))
                            << name << " is not named where it differs:\n" << all;
                        for (const std::string& d : diff)
                            EXPECT_EQ(d.substr(0, name.find('.') + 1), name.substr(0, name.find('.') + 1)) << all;
                    }
        }
    }
    for (Kvc_Block block : Kvc_Blocks)
        if (!Tested_Apart(block)) {
            EXPECT_TRUE(found.count(block)) << Kvc_Block_Of(block).line << " stands in neither file";
        }
}

}  // namespace
}  // namespace Korvel
