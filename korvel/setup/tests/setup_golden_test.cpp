// Golden listings (.out, .sum and the .rpa header) of the set-up steps from
// the search lines to the pattern blocks and the parameter limits, for one
// job of each kind. KORVEL_UPDATE_GOLDEN=1 rewrites the files (review them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "crystal/cell.hpp"
#include "setup/setup.hpp"
#include "setup/tests/golden.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Read_File;
using Testing::Write_File;

// The steps in the order of the driver, without the data reading.
void Listing_Steps(Job_State& job) {
    // Each loop below finishes one step for all patterns before the next step starts, so the
    // listing is grouped by step and not by pattern. The golden files fix this order: moving a
    // call changes them even when its text stays the same.
    const int npatt = job.dims.NumPATT;
    if (job.kvc.Cry == 2) WRITE_MONTECARLO_LINE(job);
    if (job.kvc.NLI > 0) WRITE_LINEAR_RESTRAINTS(job);
    if (job.kvc.Cry == 3) WRITE_ANNEALING_LINE(job);
    if (job.kvc.Sym > 0) OPEN_RUN_FILE(job, 3, 0, 1);
    // Must come before WRITE_IO_OPTIONS_HEADER, which writes the TITL record into this file.
    if (job.kvc.Rpa > 0) OPEN_RUN_FILE(job, 4, 0, 1);
    WRITE_IO_OPTIONS_HEADER(job);
    for (int n = 1; n <= npatt; ++n) WRITE_OUTPUT_OPTIONS(job, n);
    for (int n = 1; n <= npatt; ++n) WRITE_DATA_FORMAT(job, n);
    WRITE_CYCLES(job);
    for (int n = 1; n <= npatt; ++n) WRITE_LOW_ANGLE_SCALE(job, n);
    // The search jobs, Cry 2 and 3, list no background points.
    if (job.kvc.Cry == 0)
        for (int n = 1; n <= npatt; ++n) WRITE_BACKGROUND_POINTS(job, n);
    for (int n = 1; n <= npatt; ++n) WRITE_SCATTERING_DATA(job, n);
    WRITE_PARAMETER_COUNT(job);
    for (int n = 1; n <= npatt; ++n) {
        // Uni 10 has its own conditions block in place of the pattern globals, so a job with mixed
        // patterns gets one or the other for each.
        if (job.patt.pattern[std::size_t(n - 1)].Uni == 10)
            WRITE_LAUE_CONDITIONS(job, n);
        else
            WRITE_PATTERN_GLOBALS(job, n);
    }
    WRITE_LIMITS_AND_SEARCH(job);
}

// Base of the golden tests: a job with fixed names, title and date on which a test sets its
// pattern before calling Check. The flags set here are read when the steps run, so a test can
// still change them after construction.
struct Golden_Job : Testing::Setup_Job {
    Golden_Job() {
        job.shell.CODEFIL[0] = "job";
        job.shell.CODEFIL[1] = "sample";
        job.shell.DATA_EXT[1] = ".dat";
        // A fixed text, since the time of the actual run would make the listing differ at each
        // run.
        job.run.RUN_DATE_TEXT = "Date: 19/12/2026  Time: 11:45:00.000";
        // The leading COMM is not printed: the results file begins with "TITL Golden listing".
        job.kvc.Title = "COMM Golden listing";
        job.kvc.Rpa = 1;
        job.kvc.Sym = 1;
        job.kvc.NCY = 10;
        job.kvc.Eps = 0.2f;
        job.codes.NUM_LSQ_PARAMS = 4;
    }
    // V and C give the value and the code of global slot k of pattern 1. The codes in these tests
    // have the form 10 n + 1, for example 51 for n = 5.
    float& V(int k) { return job.globals.value[Pattern_Globals::Index(k, 1)]; }
    float& C(int k) { return job.globals.code[Pattern_Globals::Index(k, 1)]; }
    // Runs the steps once and compares three outputs. The closes come before job.rpa is read
    // because its records are written to the file at that point; the listing and summary are taken
    // from their channels.
    void Check(const std::string& name) {
        Listing_Steps(job);
        CLOSE_RUN_FILE(job, 2);
        CLOSE_RUN_FILE(job, 3);
        Testing::Golden("golden/" + name + ".out", Out());
        Testing::Golden("golden/" + name + ".sum", Sum());
        Testing::Golden("golden/" + name + ".rpa", Read_File("job.rpa"));
    }
};

TEST(SetupGolden, ConstantWavelengthXray) {
    Golden_Job t;
    auto& p = t.P();
    p.Job = 0;
    p.Npr = 7;
    p.Nba = 6;
    p.Nex = 1;
    p.Nsc = 1;
    p.Ipr = 1;
    p.Ppl = 2;
    p.Ls1 = 1;
    p.Ins = 10;
    p.Lambda1 = 1.5406f;
    p.Lambda2 = 1.5444f;
    p.Ratio = 0.5f;
    p.Sent0 = 20.0f;
    p.Bkg_Refined = true;
    // Point 1 lies on the edge of the excluded region 0..10: it keeps its
    // code (fixing it here left a gap in the parameter numbers), since its
    // height shapes the background up to 20.
    for (int i = 1; i <= 6; ++i) {
        // Six points at 10 to 60 with heights 199 down to 194 and codes 51 to 101. The slot
        // formula makes i = 1 fall on Bck_0 itself.
        p.Bkg_Pos[std::size_t(i - 1)] = 10.0f * i;
        t.V(Global_Slot::Bck_0 - 1 + i) = 200.0f - i;
        t.C(Global_Slot::Bck_0 - 1 + i) = 10.0f * (4 + i) + 1.0f;
    }
    p.Exc_Low[0] = 0.0f;
    p.Exc_High[0] = 10.0f;
    // Sized to Nsc before the entry is filled, since writing Scatt[0] needs the element to exist.
    p.Scatt.resize(1);
    p.Scatt_Names[0] = "CU";
    p.Scatt[0].Value1 = -0.5f;
    p.Scatt[0].Value2 = 0.6f;
    p.Scatt[0].Coeff = {13.338f, 3.583f, 7.168f, 0.247f, 5.616f, 11.397f, 1.673f, 64.812f, 1.191f};
    t.S().Xray = 1;
    t.V(Global_Slot::Zero) = -0.012f;
    t.C(Global_Slot::Zero) = 11.0f;
    // The wavelength is held twice, as Lambda1 of the pattern and as a global with a code; both
    // are given the same value.
    t.V(Global_Slot::Lambda) = 1.5406f;
    t.C(Global_Slot::Lambda) = 21.0f;
    t.job.kvc.Mat = 1;
    // NLI makes Listing_Steps call the restraint step and has to agree with the number of entries
    // in closing.restraints.
    t.job.kvc.NLI = 1;
    // One restraint on two parameters: 1 x P3 + 1 x P4 = 1 with sigma 0.001. N must match the
    // lengths of Coeff and Param, and both parameter numbers lie within the four declared by
    // Golden_Job.
    Linear_Restraint r;
    r.Id = "occ";
    r.N = 2;
    r.Coeff = {1.0f, 1.0f};
    r.Param = {3, 4};
    r.Value = 1.0f;
    r.Sigma = 0.001f;
    t.job.closing.restraints = {r};
    t.Check("cw_xray");
}

// A time-of-flight neutron pattern with a negative background sign. Slots without a code here are
// listed with the code they start with.
TEST(SetupGolden, TimeOfFlightThermalProfile) {
    Golden_Job t;
    auto& p = t.P();
    p.Job = -1;
    p.Npr = 10;
    p.Uni = 1;
    p.Nba = 5;
    p.Nba_Sign = -1;
    p.Iabscor = 1;
    p.Bank_2Theta = 145.0f;
    t.V(Global_Slot::Dtt1) = 7300.5f;
    t.C(Global_Slot::Dtt1) = 21.0f;
    t.V(Global_Slot::Dtt2) = -2.5f;
    t.V(Global_Slot::Dtt1t) = 7290.0f;
    t.V(Global_Slot::Xcross) = 0.43f;
    t.V(Global_Slot::Wcross) = 0.02f;
    t.V(Global_Slot::Bck_0) = 150.0f;
    t.C(Global_Slot::Bck_0) = 31.0f;
    // Switches off what Golden_Job asked for, so Listing_Steps does not open the results file.
    // Check still compares its content with a golden file.
    t.job.kvc.Rpa = 0;
    t.Check("tof_nprof10");
}

TEST(SetupGolden, EnergyDispersive) {
    Golden_Job t;
    auto& p = t.P();
    p.Job = 0;
    p.Uni = 2;
    p.Npr = 5;
    p.Nba = 0;
    p.Bkpos = 30.0f;
    p.Bank_2Theta = 8.5f;
    t.V(Global_Slot::Dtt1) = 45.0f;
    t.C(Global_Slot::Dtt1) = 31.0f;
    t.V(Global_Slot::Bck_0) = 12.5f;
    t.V(Global_Slot::Bck(1)) = -0.00012f;
    t.C(Global_Slot::Bck_0) = 41.0f;
    // Listing_Steps tests Sym only for being above 0, so 2 opens the file just as 1 does.
    t.job.kvc.Sym = 2;
    t.Check("energy_dispersive");
}

// Uni 10 takes the WRITE_LAUE_CONDITIONS branch. Laue_Sets must agree with the number of names in
// Laue_Files.
TEST(SetupGolden, LaueWithHistogramFile) {
    Golden_Job t;
    auto& p = t.P();
    p.Job = 1;
    p.Uni = 10;
    p.Laue_Sets = 2;
    p.Laue_Files = {"laue_1.int", "laue_2.int"};
    p.Thmin = 0.05f;
    p.Thmax = 0.85f;
    p.Delta_SinTL = 0.01f;
    p.Inc_Spect = 2;
    p.Histogram_File = "flux.his";
    p.Abs_Model = 2;
    p.Det_Eff = 1;
    t.V(Global_Slot::Lambda_Rat) = 0.75f;
    t.C(Global_Slot::Lambda_Rat) = 51.0f;
    t.job.shell.INTEGRATED_DATA[1] = true;
    // Has to exist under the name in Histogram_File before the steps run. It holds a title, a
    // comment line starting with ! and four pairs of wavelength and flux.
    Write_File("flux.his", "TITLE flux\n! lambda flux\n0.80 10.0\n1.20 30.0\n1.60 55.0\n2.40 20.0\n");
    t.Check("laue_histogram");
}

// Nre, the two limit lines and the parameter numbers have to agree: parameters 1 and 2, each with
// its range.
TEST(SetupGolden, MonteCarloWithLimits) {
    Golden_Job t;
    t.P().Job = 1;
    t.job.kvc.Cry = 2;
    t.job.kvc.Nre = 2;
    t.job.kvc.Nph = 1;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({4.05f, 4.05f, 4.05f}, {90.0f, 90.0f, 90.0f},
                                           t.job.crystal.phase[0].Cell);
    // The three slots 6 to 8 share parameter 1, the one limited as Cell_A, so a single number
    // drives the three equal edges of the cubic cell. Its range 4.0 to 4.1 encloses the starting
    // 4.05.
    for (int s = 6; s <= 8; ++s) t.job.phase_params.number[Phase_Params::Index(1, s, 1)] = 1;
    t.job.closing.limits = {Limit_Line{1, 4.0f, 4.1f, 0.01f, false, 0, "Cell_A"},
                            Limit_Line{2, 0.1f, 0.3f, 0.02f, false, 1, "X_O1"}};
    // The ranges are kept both in the limit lines and in the work arrays. Number counts from 1 and
    // the arrays from 0, so parameter 2 goes to element 1.
    for (const Limit_Line& l : t.job.closing.limits) {
        t.job.work.param.VLIM1(std::size_t(l.Number - 1)) = l.Low;
        t.job.work.param.VLIM2(std::size_t(l.Number - 1)) = l.High;
    }
    Search_Params& s = t.job.closing.search;
    s.Nconfg = 20000;
    s.Nsolu = 5;
    s.Num_Ref = 120;
    s.Nscalef = 1;
    t.Check("montecarlo_limits");
}

TEST(SetupGolden, AnnealingWithLimits) {
    Golden_Job t;
    t.P().Job = 0;
    // Cry 3 selects WRITE_ANNEALING_LINE, which comes after the linear restraints, whereas the
    // Monte Carlo line comes before them.
    t.job.kvc.Cry = 3;
    t.job.kvc.Nre = 1;
    t.job.closing.limits = {Limit_Line{1, -0.5f, 0.5f, 0.05f, false, 2, "X_Fe1"}};
    t.job.work.param.VLIM1(0) = -0.5f;
    t.job.work.param.VLIM2(0) = 0.5f;
    Search_Params& s = t.job.closing.search;
    s.Nconfg = 30;
    s.Nsolu = 3;
    s.Num_Ref = 85;
    s.T_ini = 12.5f;
    s.Anneal = 0.9f;
    s.Accept = 0.1f;
    s.NumTemps = 80;
    s.NumThCyc = 2;
    s.ISwap = 1;
    // Two coefficients are filled below, matching this count.
    s.Var_Real_Imag = 2;
    s.Real_Imag_Coeff[0] = 3;
    s.Real_Imag_Coeff[1] = 7;
    t.Check("annealing_limits");
}

// WRITE_OUT reaches every listing step of the pattern calculation and
// leaves none of them pending.
TEST(SetupGolden, DriverRunsTheListingSteps) {
    // Golden_Job asks for 10 cycles, yet the listing must say 1: the driver reduces the count for
    // a pattern that is only calculated. The range 10 to 12 in steps of 0.05 needs no data file,
    // and Nph 0 leaves out the phases.
    Golden_Job t;
    auto& p = t.P();
    p.Job = 2;
    p.Thmin = 10.0f;
    p.Step = 0.05f;
    p.Thmax = 12.0f;
    p.Lambda1 = p.Lambda2 = 1.5406f;
    t.job.kvc.Nph = 0;
    WRITE_OUT(t.job);
    // An empty pending list passes too; what matters is that none of these four steps is named in
    // it.
    for (const auto& name : t.job.run.pending)
        for (const char* built :
             {"WRITE_IO_OPTIONS_HEADER", "WRITE_CYCLES", "WRITE_PATTERN_GLOBALS", "WRITE_LIMITS_AND_SEARCH"})
            EXPECT_NE(name, built);
    const std::string out = t.Out();
    for (const char* line :
         {" ==> INPUT/OUTPUT OPTIONS:\n", " => Number of cycles:    1\n", " =>------->  PATTERN number:  1\n",
          " => Number of Least-Squares parameters varied:"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    CLOSE_RUN_FILE(t.job, 2);
    // The first 20 characters are the whole TITL record with its line end, so a title followed by
    // extra text would fail.
    EXPECT_EQ(Read_File("job.rpa").substr(0, 20), "TITL Golden listing\n");
}

// The results file keeps its old content, and a run that fails keeps it as it was.
TEST(SetupGolden, ResultsFileIsAppendedOnlyByACompleteRun) {
    {
        Golden_Job t;
        Write_File("job.rpa", "OLD RECORD\n");
        // Opening must leave the old record alone, because the run can still fail. The first pass
        // closes without keeping, the second through CLOSE_RUN_FILE.
        OPEN_RUN_FILE(t.job, 4, 0, 1);
        WRITE_IO_OPTIONS_HEADER(t.job);
        t.job.run.files.Close(2, false);  // the run failed: nothing of it is kept
        EXPECT_EQ(Read_File("job.rpa"), "OLD RECORD\n");
        OPEN_RUN_FILE(t.job, 4, 0, 1);
        WRITE_IO_OPTIONS_HEADER(t.job);
        CLOSE_RUN_FILE(t.job, 2);
        const std::string rpa = Read_File("job.rpa");
        // 11 characters of the old record and 19 of the new one: the new header follows the old
        // content directly, and the header of the dropped pass is absent.
        EXPECT_EQ(rpa.substr(0, 30), "OLD RECORD\nTITL Golden listing");
    }
}

}  // namespace
}  // namespace Korvel
