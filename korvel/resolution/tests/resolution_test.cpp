/*
 * Exercises the resolution-file code from reading through interpolation to listing, on a small
 * Job_State held by Irf_Job. The interpolation tests fill an Irf_Entry by hand and read the widths
 * back from the work arrays. The reading tests write a file into a scratch folder, set Res and Uni
 * on the pattern, call READ_IRF and then look at the entry, the pattern and the run's error state.
 * The listing tests read first and then compare what Write_Irf_Lines sends to a stream. Res and
 * Uni must be set before READ_IRF, because the layout it expects depends on them, and patterns
 * sharing a file must be read in order, because the file stays open between the calls.
 */
#include "resolution/resolution.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Temp_Folder;
using Testing::Write_File;

// Returns the whole text, so that one helper serves both for input files, which Use_Fixture copies
// into the scratch folder, and for the golden listings, which are compared character by character.
std::string Fixture(const std::string& name) {
    return Testing::Read_File(std::string(KORVEL_TEST_DATA) + "/" + name);
}

// A job with small work arrays in a scratch folder; pattern files are
// copied from the fixtures.
struct Irf_Job {
    // Declared before job, so it is constructed first and destroyed last: the folder object
    // outlives the job that reads files by bare name.
    Temp_Folder dir{"resolution"};
    Job_State job;
    // Not owned: the pointer is kept to read the recorded messages after a call, and nothing here
    // deletes it.
    Recording_Hooks* hooks = nullptr;
    // The dimensions have to be in place before ALLOCATE_WORK_ARRAYS, which sizes the arrays by
    // them. MaxREFLX = 50 is also what makes reflection 51 the first one outside the tables in a
    // later test.
    explicit Irf_Job(int patterns = 1) {
        hooks = Testing::Record_Messages(job);
        job.dims.NumPATT = patterns;
        job.dims.MaxREFLX = 50;
        job.dims.MaxPOINT = 10;
        job.dims.MaxOVERL = 10;
        job.dims.MaxPARAM = 10;
        ALLOCATE_WORK_ARRAYS(job);
    }
    // Pattern numbers are 1-based in the tests and in the interface, while the vectors behind them
    // start at 0. An n of 0 would wrap to a huge index, so callers pass 1 or more.
    Pattern_Entry& P(int n = 1) { return job.patt.pattern[std::size_t(n - 1)]; }
    Irf_Entry& E(int n = 1) { return job.irf.pattern[std::size_t(n - 1)]; }
    // IRF_FILE_NAME is indexed by the pattern number itself, without the minus one that P and E
    // apply. The bare name stored here is also the one the error messages are expected to quote,
    // as in "Resolution file: bad.irf".
    void Name(int n, const std::string& file, const std::string& text) {
        Write_File(file, text);
        job.shell.IRF_FILE_NAME[std::size_t(n)] = file;
    }
    void Use_Fixture(int n, const std::string& fixture) { Name(n, fixture, Fixture(fixture)); }
    // The work arrays take the reflection first and the pattern second, both from 0, so GGI(7)
    // reads element (6, 0).
    float GGI(int r, int n = 1) const { return job.work.refl.GGI(std::size_t(r - 1), std::size_t(n - 1)); }
    float CCI(int r, int n = 1) const { return job.work.refl.CCI(std::size_t(r - 1), std::size_t(n - 1)); }
    float ALFI(int r, int n = 1) const { return job.work.refl.ALFI(std::size_t(r - 1), std::size_t(n - 1)); }
    float BETI(int r, int n = 1) const { return job.work.refl.BETI(std::size_t(r - 1), std::size_t(n - 1)); }
    float SL(int r, int n = 1) const { return job.work.refl.SL_I(std::size_t(r - 1), std::size_t(n - 1)); }
    float DL(int r, int n = 1) const { return job.work.refl.DL_I(std::size_t(r - 1), std::size_t(n - 1)); }
};

// Replaces the table of an entry for the kinds read by 2theta or energy. All eight columns get the
// new length and are zeroed first, so no value of an earlier table survives and a row of three
// numbers leaves S_L and D_L at 0. The Has_ flags are left alone: a caller that needs one sets it.
void Set_Table(Irf_Entry& e, const std::vector<std::vector<float>>& rows) {
    e.N_List = int(rows.size());
    for (auto* c : {&e.List_X, &e.List_Sig2, &e.List_Gam, &e.List_Alf, &e.List_Bet, &e.List_Shift, &e.List_SL,
                    &e.List_DL})
        c->assign(rows.size(), 0.0f);
    // The order here is the order of the numbers in a row: position, half width, HL, S_L, D_L.
    // List_Sig2 takes the unsquared half width for these kinds, and the alpha, beta and shift
    // columns stay 0.
    std::vector<float>* cols[] = {&e.List_X, &e.List_Sig2, &e.List_Gam, &e.List_SL, &e.List_DL};
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size() && j < 5; ++j) (*cols[j])[i] = rows[i][j];
}

// The tolerance is relative above 1 and absolute below it, since the results are single precision
// and the reference values double. A wanted 200 may be off by about 0.004, a wanted 0.01 by about
// 0.00002.
void Expect_Close(double got, double want, const std::string& what) {
    EXPECT_NEAR(got, want, 2e-5 * std::max(1.0, std::fabs(want)) + 1e-7) << what;
}

// ---- IRF_INTERPOLATE and IRF_SHIFT_INTERPOLATE against numpy --------------------

TEST(IrfInterpolate, AnalyticLawsAndTablesMatchNumpy) {
    // One data file carries both the inputs and the expected results, one item per line with its
    // kind as the first word. Order matters in it: a law line must precede the cw lines that use
    // it, and table rows must precede the queries on them, because each query uses what has been
    // gathered so far.
    Irf_Job j;
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/irf_interpolation_cases.txt");
    ASSERT_TRUE(in) << "irf_interpolation_cases.txt";
    std::map<int, std::array<float, 6>> law;
    std::vector<std::vector<float>> rows2t, rowsd;
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "law") {
            int res;
            std::array<float, 6> p{};
            s >> res;
            for (float& v : p) s >> v;
            law[res] = p;
        } else if (kind == "cw") {
            int res;
            float sv, t2, t, c;
            double ggi, cci;
            s >> res >> sv >> t2 >> t >> c >> ggi >> cci;
            // at() throws when no law line came before for this Res, so a misordered data file
            // fails instead of being tested with zero coefficients.
            const auto& p = law.at(res);
            j.P().Res = res;
            Irf_Entry& e = j.E();
            // The second wavelength's coefficients are set to 0, so a call with wavelength 1 that
            // took the wrong set would give widths of 0 and fail.
            e.U_inst = {p[0], 0}, e.V_inst = {p[1], 0}, e.W_inst = {p[2], 0};
            e.X_inst = {p[3], 0}, e.Y_inst = {p[4], 0}, e.Z_inst = {p[5], 0};
            IRF_INTERPOLATE(j.job, 1, 1, 7, sv, t2, t, c);
            Expect_Close(j.GGI(7), ggi, "GGI, " + line);
            Expect_Close(j.CCI(7), cci, "CCI, " + line);
            ++checked;
        } else if (kind == "row2t" || kind == "rowd") {
            std::vector<float> row;
            // Reads until extraction fails at the end of the line, so rows of the two tables may
            // differ in length.
            for (float v; s >> v;) row.push_back(v);
            (kind == "row2t" ? rows2t : rowsd).push_back(row);
        } else if (kind == "q2t") {
            float sv;
            double ggi, cci;
            s >> sv >> ggi >> cci;
            j.P().Res = 4;
            Set_Table(j.E(), rows2t);
            // For a table kind the position s alone decides the widths, so the angle terms are
            // passed as plain fillers.
            IRF_INTERPOLATE(j.job, 1, 1, 3, sv, 0, 0, 1);
            Expect_Close(j.GGI(3), ggi, "GGI, " + line);
            Expect_Close(j.CCI(3), cci, "CCI, " + line);
            ++checked;
        } else if (kind == "qd") {
            float d;
            double v[5];
            s >> d;
            for (double& x : v) s >> x;
            Irf_Entry& e = j.E();
            // Filled by hand because Set_Table has no alpha, beta or shift input. A rowd line must
            // hold six numbers in the order d, sigma^2, gamma, alpha, beta, shift: the indexing
            // below does not check the length.
            e.N_List = int(rowsd.size());
            for (auto* c : {&e.List_X, &e.List_Sig2, &e.List_Gam, &e.List_Alf, &e.List_Bet, &e.List_Shift})
                c->assign(rowsd.size(), 0.0f);
            for (std::size_t i = 0; i < rowsd.size(); ++i) {
                e.List_X[i] = rowsd[i][0], e.List_Sig2[i] = rowsd[i][1], e.List_Gam[i] = rowsd[i][2];
                e.List_Alf[i] = rowsd[i][3], e.List_Bet[i] = rowsd[i][4], e.List_Shift[i] = rowsd[i][5];
            }
            // The three flags switch on the column groups one by one, and filled columns without
            // their flag would have no effect, as EachListOnlyItsOwnColumns shows.
            e.Has_SigGam_List = e.Has_AlfBet_List = e.Has_Shift_List = true;
            IRF_SHIFT_INTERPOLATE(j.job, 1, 4, d);
            // sigma^2 is interpolated as tabulated, never squared.
            Expect_Close(j.GGI(4), v[0], "sigma2, " + line);
            Expect_Close(j.CCI(4), v[1], "gamma, " + line);
            Expect_Close(j.ALFI(4), v[2], "alpha, " + line);
            Expect_Close(j.BETI(4), v[3], "beta, " + line);
            Expect_Close(j.SL(4), v[4], "shift, " + line);
            ++checked;
        }
    }
    // Lines of an unknown kind are passed over without a word, so the count is what proves that
    // the data was used: 128 + 9 + 9 = 146 comparisons. Adding cases to the data file means
    // changing this sum.
    EXPECT_EQ(checked, 4 * 32 + 9 + 9);
}

TEST(IrfInterpolate, TableRowsSquareTheInterpolatedHalfWidth) {
    Irf_Job j;
    j.P().Res = 4;
    // At s = 30, halfway between the rows, the half width is 0.06 and its square 0.0036. Averaging
    // the squares would give (0.0025 + 0.0049) / 2 = 0.0037, a thousand tolerances away. At s = 5
    // the first row is held, 0.05^2 = 0.0025, where extrapolation would have given 0.035^2.
    Set_Table(j.E(), {{20, 0.05f, 0.02f}, {40, 0.07f, 0.04f}});
    struct Case { float s, ggi, cci; };
    // Between the rows (0.06^2, not the mean of the squares), below the
    // first row, at and above the last.
    for (Case c : {Case{30, 0.0036f, 0.03f}, Case{5, 0.0025f, 0.02f}, Case{40, 0.0049f, 0.04f},
                   Case{90, 0.0049f, 0.04f}}) {
        IRF_INTERPOLATE(j.job, 1, 1, 1, c.s, 0, 0, 1);
        EXPECT_NEAR(j.GGI(1), c.ggi, 1e-7) << c.s;
        EXPECT_NEAR(j.CCI(1), c.cci, 1e-7) << c.s;
    }
    // Res 8 interpolates the asymmetry columns the same way.
    j.P().Res = 8;
    // s = 60 is halfway from 20 to 100, so the half width is 0.07, S_L 0.025 and D_L 0.0125.
    // Unlike the half width, the asymmetry terms are not squared.
    Set_Table(j.E(), {{20, 0.05f, 0.02f, 0.02f, 0.01f}, {100, 0.09f, 0.06f, 0.03f, 0.015f}});
    IRF_INTERPOLATE(j.job, 1, 1, 2, 60, 0, 0, 1);
    EXPECT_NEAR(j.GGI(2), 0.07f * 0.07f, 1e-7);
    EXPECT_NEAR(j.SL(2), 0.025f, 1e-7);
    EXPECT_NEAR(j.DL(2), 0.0125f, 1e-7);
}

TEST(IrfInterpolate, WritesOnlyWhatItsKindGives) {
    Irf_Job j;
    Irf_Entry& e = j.E();
    // The two wavelengths differ in U and W, so GGI tells which set was used. V is 0 and adds
    // nothing to the sums expected below.
    e.U_inst = {1, 2}, e.V_inst = {0, 0}, e.W_inst = {0.5f, 0.25f}, e.X_inst = {0.1f, 0}, e.Y_inst = {0.2f, 0};
    e.Z_inst = {0.3f, 0};
    // Energy dispersive, Res 1 (c = 1): HL = X E + Y + Z; the second wavelength's set.
    j.P().Res = 1;
    // For an energy of 10 the arguments are s = 10, t2 = 100, t = 10 and c = 1. HG^2 is then 1 *
    // 100 + 0 * 10 + 0.5 = 100.5 with the first set and 2 * 100 + 0.25 = 200.25 with the second,
    // and HL is 1 + 0.2 + 0.3 = 1.5.
    IRF_INTERPOLATE(j.job, 1, 1, 1, 10, 100, 10, 1);
    EXPECT_FLOAT_EQ(j.CCI(1), 0.1f * 10 + 0.2f + 0.3f);
    EXPECT_FLOAT_EQ(j.GGI(1), 100 + 0.5f);
    IRF_INTERPOLATE(j.job, 1, 2, 1, 10, 100, 10, 1);
    EXPECT_FLOAT_EQ(j.GGI(1), 200 + 0.25f);
    // An asymmetry row gives S_L, D_L to every reflection of the analytic laws.
    e.Has_Asym = true;
    // A single row is enough here: Res is still 1, so the widths come from the coefficients, and
    // the row supplies S_L and D_L whatever the position.
    Set_Table(e, {{0, 0, 0, 0.021f, 0.011f}});
    IRF_INTERPOLATE(j.job, 1, 1, 5, 10, 1, 1, 1);
    EXPECT_FLOAT_EQ(j.SL(5), 0.021f);
    EXPECT_FLOAT_EQ(j.DL(5), 0.011f);
    // Time-of-flight kinds write nothing.
    for (int res : {5, 6, 0}) {
        j.P().Res = res;
        // A marker no squared width can equal, written straight to element (1, 0), which is the
        // reflection 2 that the call below is given. Its survival shows that the call left GGI
        // untouched, which a check against 0 could not tell from a written 0.
        j.job.work.refl.GGI(1, 0) = -7;
        IRF_INTERPOLATE(j.job, 1, 1, 2, 30, 1, 1, 1);
        EXPECT_EQ(j.GGI(2), -7) << res;
    }
    // Rows out of order: the first interval that brackets s is used.
    j.P().Res = 4;
    // At s = 40 the pair 10 to 50 brackets first, giving 1 + 30/40 = 1.75, although 30 to 60 would
    // bracket it too. At s = 55 neither 10 to 50 nor the descending pair fits, so 30 to 60 gives 3
    // + 25/30. Such a table can be set only directly: READ_IRF refuses a first column that
    // descends.
    Set_Table(e, {{10, 1, 1}, {50, 2, 2}, {30, 3, 3}, {60, 4, 4}});
    IRF_INTERPOLATE(j.job, 1, 1, 2, 40, 1, 1, 1);
    EXPECT_FLOAT_EQ(j.CCI(2), 1.75f);
    IRF_INTERPOLATE(j.job, 1, 1, 2, 55, 1, 1, 1);
    EXPECT_FLOAT_EQ(j.CCI(2), 3.0f + 25.0f / 30.0f);
    // A reflection outside the tables is refused, not written past them.
    IRF_INTERPOLATE(j.job, 1, 1, 51, 30, 1, 1, 1);
    IRF_INTERPOLATE(j.job, 1, 1, 0, 30, 1, 1, 1);
}

TEST(IrfShiftInterpolate, EachListOnlyItsOwnColumns) {
    Irf_Job j;
    Irf_Entry& e = j.E();
    // All the columns hold values from the start, so it is the flags, not the presence of data,
    // that decide what is interpolated.
    e.N_List = 2;
    e.List_X = {1, 2}, e.List_Sig2 = {10, 20}, e.List_Gam = {1, 2}, e.List_Alf = {0.4f, 0.2f};
    e.List_Bet = {0.04f, 0.02f}, e.List_Shift = {-1, 1};
    e.List_SL = e.List_DL = {0, 0};
    // Only the alpha/beta list: sigma^2 and gamma stay 0.
    e.Has_AlfBet_List = true;
    // d = 1.5 is halfway, so alpha is 0.3 and beta 0.03. Had the sigma/gamma flag been ignored,
    // GGI would be 15 and CCI 1.5.
    IRF_SHIFT_INTERPOLATE(j.job, 1, 1, 1.5f);
    EXPECT_EQ(j.GGI(1), 0.0f);
    EXPECT_EQ(j.CCI(1), 0.0f);
    EXPECT_FLOAT_EQ(j.ALFI(1), 0.3f);
    EXPECT_FLOAT_EQ(j.BETI(1), 0.03f);
    EXPECT_EQ(j.SL(1), 0.0f);
    // A shift list alone has its effect, and it calls for the look-up.
    e.Has_AlfBet_List = false;
    // The table still has two rows at this point: with no flag set, a filled table does not call
    // for the look-up.
    EXPECT_FALSE(e.Has_D_Lists());
    e.Has_Shift_List = true;
    EXPECT_TRUE(e.Has_D_Lists());
    // Uses a new reflection, because reflection 1 still holds the alpha of 0.3 and would hide a
    // wrong write. A quarter of the way from -1 to 1 is -1 + 0.25 * 2 = -0.5.
    IRF_SHIFT_INTERPOLATE(j.job, 1, 2, 1.25f);
    EXPECT_FLOAT_EQ(j.SL(2), -0.5f);
    EXPECT_EQ(j.ALFI(2), 0.0f);
}

// ---- READ_IRF ------------------------------------------------------------------

TEST(ReadIrf, ConstantWavelengthKeywordsAndOneResolutionLine) {
    Irf_Job j;
    j.Use_Fixture(1, "cw.irf");
    j.P().Res = 1;
    j.P().Job = 2;   // "XRAY" keeps a job that is already 2
    READ_IRF(j.job, 1);
    ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
    const Irf_Entry& e = j.E();
    EXPECT_EQ(e.IRF_Title, "Synchrotron beamline, Si standard");
    EXPECT_EQ(j.P().Job, 2);
    // The flags record which keywords were met, so both the ones present and the ones absent are
    // checked.
    EXPECT_TRUE(e.Has_Wave && e.Has_Range && e.Has_Geom && e.Has_Rpolarz);
    EXPECT_FALSE(e.Has_Cthm || e.Has_Asym);
    EXPECT_FLOAT_EQ(j.P().Lambda1, 0.79764f);
    EXPECT_FLOAT_EQ(j.P().Ratio, 0.0f);
    // With a ratio of 0 the first wavelength carries the full weight of 1.
    EXPECT_FLOAT_EQ(j.P().Lambda1_Weight, 1.0f);
    EXPECT_FLOAT_EQ(j.P().Step, 0.004f);
    EXPECT_EQ(j.P().Ilo, 3);
    EXPECT_FLOAT_EQ(j.P().Rpolarz, 0.91f);
    // One resolution line, at the end of the file: both wavelengths take it.
    EXPECT_FLOAT_EQ(e.U_inst[0], 0.0012f);
    EXPECT_FLOAT_EQ(e.X_inst[0], 0.0061f);
    EXPECT_EQ(e.U_inst[1], e.U_inst[0]);
    EXPECT_EQ(e.Y_inst[1], e.Y_inst[0]);
    // With one pattern nobody is left to read a further section, so channel 13 must be closed and
    // IRF_Open cleared. TwoPatternsShareOneFile shows the opposite state between its two reads.
    EXPECT_FALSE(j.job.irf.IRF_Open);
    EXPECT_FALSE(j.job.run.files.Is_Open(13));
}

TEST(ReadIrf, JobGeometryAndProfileWords) {
    // job_before matters because a JOBT word may keep the job it finds: NEUTRON in capitals leaves
    // 3 as it is, while neutron in small letters turns 3 into 1.
    struct Case { int job_before; const char* lines; int job, ilo, npr; float psd, shape1; };
    // A number after GEOM trmf or psd goes to PSD, with Ilo 4 or 1. PROF 7 leaves the shape
    // parameters at 0 even when numbers follow, while PROF 5 changes Npr and passes its first and
    // third numbers on to the phases.
    const Case cases[] = {
        {3, "JOBT NEUTRON\n", 3, 0, 7, 0, 0},
        {3, "JOBT neutron\n", 1, 0, 7, 0, 0},
        {0, "JOBT XRAY\n", 0, 0, 7, 0, 0},
        {2, "JOBT neuc\nGEOM trmf 0.5\n", 3, 4, 7, 0.5f, 0},
        {2, "GEOM Debye-Scherrer\n", 2, -2, 7, 0, 0},
        {2, "GEOM psd 12.5\n", 2, 1, 7, 12.5f, 0},
        {2, "GEOM synchrotron\n", 2, 3, 7, 0, 0},
        {2, "PROF 7 0.1 0.2 0.3\n", 2, 0, 7, 0, 0},
        {2, "PROF 5 0.1 0.2 0.3\n", 2, 0, 5, 0, 0.1f},
        {2, "PROF 5 word\n", 2, 0, 7, 0, 0},   // numbers that do not read: ignored
    };
    for (const Case& c : cases) {
        Irf_Job j;
        // The profile numbers of a PROF line go to every phase, so two phases are needed to see
        // that the second gets them as well.
        j.job.kvc.Nph = 2;
        // Two resolution lines follow the keywords, one for each wavelength. The last check of the
        // loop finds the 12 of the second line in Z_inst[1]; a copy of the first line would have
        // left 6 there.
        j.Name(1, "k.irf", std::string("title\n") + c.lines + "1 2 3 4 5 6\n7 8 9 10 11 12\n");
        j.P().Res = 1;
        j.P().Job = c.job_before;
        // A nonzero start value, so that the reset for neutron jobs can be seen. The other jobs
        // must keep the 0.5.
        j.P().Cthm = 0.5f;
        READ_IRF(j.job, 1);
        ASSERT_FALSE(j.job.run.RUN_ERROR) << c.lines << j.job.run.RUN_ERROR_TEXT;
        EXPECT_EQ(j.P().Job, c.job) << c.lines;
        EXPECT_EQ(j.P().Ilo, c.ilo) << c.lines;
        EXPECT_EQ(j.P().Npr, c.npr) << c.lines;
        EXPECT_FLOAT_EQ(j.P().PSD, c.psd) << c.lines;
        // Neutron jobs have no monochromator polarisation.
        EXPECT_FLOAT_EQ(j.P().Cthm, std::abs(c.job) == 1 || std::abs(c.job) == 3 ? 0.0f : 0.5f) << c.lines;
        for (int ph : {1, 2}) {
            EXPECT_FLOAT_EQ(j.job.phase_params.value[Phase_Params::Index(ph, Phase_Slot::Shape1, 1)],
                            c.shape1)
                << c.lines;
            // For "PROF 5 0.1 0.2 0.3" the first number lands in Shape1 and the third in Y. A
            // shape1 of 0 in the case stands for no change, so Y must then be 0 as well.
            EXPECT_FLOAT_EQ(j.job.phase_params.value[Phase_Params::Index(ph, Phase_Slot::Y, 1)],
                            c.shape1 ? 0.3f : 0)
                << c.lines;
        }
        EXPECT_FLOAT_EQ(j.E().Z_inst[1], 12.0f) << c.lines;
    }
}

TEST(ReadIrf, TimeOfFlightKeywordsAndLookUpTable) {
    Irf_Job j;
    j.Use_Fixture(1, "tof.irf");
    j.P().Res = 5;
    // Uni = 1 together with Res 5 selects the time-of-flight layout, in which keyword lines run on
    // until END and look-up tables may stand among them.
    j.P().Uni = 1;
    READ_IRF(j.job, 1);
    ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
    const Irf_Entry& e = j.E();
    EXPECT_EQ(j.P().Npr, 9);
    EXPECT_FLOAT_EQ(e.Dtt1_i, 6000.0f);
    EXPECT_FLOAT_EQ(e.Dtt2_i, -1.5f);
    EXPECT_FLOAT_EQ(e.Zero_i, 3.2f);
    EXPECT_FLOAT_EQ(e.TwoThetaBank, 145.0f);
    EXPECT_FLOAT_EQ(e.TOF_Min_i, 12000.0f);
    // The upper limit of the range is looked for in the pattern's Thmax, the lower one in the
    // entry's TOF_Min_i.
    EXPECT_FLOAT_EQ(j.P().Thmax, 98000.0f);
    EXPECT_FLOAT_EQ(e.Sig2_i, 24.1f);
    EXPECT_FLOAT_EQ(e.Gamma1_i, 2.8f);
    EXPECT_FLOAT_EQ(e.Alpha1_i, 0.29f);
    // One LIST_SIG_GAM_ALF_BET_SHIFT table raises all three list flags;
    // LookUpRowsReachTheDebugListing shows its name and rows.
    EXPECT_TRUE(e.Has_Range && e.Has_SigGam_List && e.Has_AlfBet_List && e.Has_Shift_List);
    ASSERT_EQ(e.N_List, 3);
    EXPECT_EQ(e.List_X, (std::vector<float>{0.5f, 1.0f, 2.0f}));
    EXPECT_EQ(e.List_Sig2, (std::vector<float>{12, 30, 90}));
    EXPECT_EQ(e.List_Shift, (std::vector<float>{-0.5f, 0.0f, 1.5f}));
    EXPECT_EQ(e.List_Bet, (std::vector<float>{0.05f, 0.04f, 0.03f}));
}

// Two lists of one bank, in either order: each fills its own columns on
// the one d column, the other's columns and flags stay as it left them.
TEST(ReadIrf, ListsOfOneBankEachFillTheirOwnColumns) {
    const std::vector<float> d{0.5f, 1.0f, 2.0f};
    // A list kind with its input text and the columns it should fill. The position in values is
    // the column number used in the loop below: 0 and 1 for sigma^2 and gamma, 2 and 3 for alpha
    // and beta, 4 for the shift.
    struct List {
        const char* name;
        const char* rows;   // d and the list's own values
        std::vector<std::vector<float>> values;   // sigma^2, gamma, alpha, beta, shift: empty when not given
    };
    const List sig{"LISTSIGGAM", "0.5 12 1.0\n1.0 30 2.0\n2.0 90 4.0\n", {{12, 30, 90}, {1, 2, 4}, {}, {}, {}}};
    // The numbers of such a list are read as one stream, so two rows may share a line, as here,
    // and a row may also be split over lines.
    const List alf{"LISTALFBET", "0.5 0.3 0.05  1.0 0.2 0.04\n2.0 0.1 0.03\n",
                   {{}, {}, {0.3f, 0.2f, 0.1f}, {0.05f, 0.04f, 0.03f}, {}}};
    const List shift{"LIST_SHIFT", "0.5 -0.5 1.0 0.0 2.0 1.5\n", {{}, {}, {}, {}, {-0.5f, 0.0f, 1.5f}}};
    const List table{"LIST_SIG_GAM_ALF_BET", "0.5 12 1.0 0.3 0.05\n1.0 30 2.0 0.2 0.04\n2.0 90 4.0 0.1 0.03\n",
                     {{12, 30, 90}, {1, 2, 4}, {0.3f, 0.2f, 0.1f}, {0.05f, 0.04f, 0.03f}, {}}};
    // The pairs never give the same column twice, so the expected result does not depend on the
    // order. Two lists that overlap would make the later one replace the earlier, which the end of
    // this test covers.
    const std::pair<const List*, const List*> pairs[] = {{&sig, &alf},   {&alf, &sig},   {&sig, &shift},
                                                          {&shift, &sig}, {&alf, &shift}, {&shift, &alf},
                                                          {&table, &shift}, {&shift, &table}};
    for (const auto& [first, second] : pairs) {
        const std::string what = std::string(first->name) + " then " + second->name;
        Irf_Job j;
        j.Name(1, "lists.irf",
               std::string("bank\n") + first->name + " 3\n" + first->rows + second->name + " 3\n" + second->rows + "END\n");
        j.P().Res = 5, j.P().Uni = 1;
        READ_IRF(j.job, 1);
        ASSERT_FALSE(j.job.run.RUN_ERROR) << what << ": " << j.job.run.RUN_ERROR_TEXT;
        const Irf_Entry& e = j.E();
        ASSERT_EQ(e.N_List, 3) << what;
        EXPECT_EQ(e.List_X, d) << what;
        const std::vector<float>* columns[] = {&e.List_Sig2, &e.List_Gam, &e.List_Alf, &e.List_Bet, &e.List_Shift};
        for (std::size_t c = 0; c < 5; ++c) {
            // A column that neither list gives is expected as three zeros, not as empty: the
            // columns keep the common length N_List, so that an index into d fits them all.
            const std::vector<float>& given = !first->values[c].empty() ? first->values[c] : second->values[c];
            EXPECT_EQ(*columns[c], given.empty() ? std::vector<float>(3, 0.0f) : given) << what << ", column " << c;
        }
        // Sigma^2 comes with gamma and alpha with beta, so checking column 0, 2 or 4 is enough to
        // know whether a flag should be set.
        const auto gives = [&](std::size_t c) { return !first->values[c].empty() || !second->values[c].empty(); };
        EXPECT_EQ(e.Has_SigGam_List, gives(0)) << what;
        EXPECT_EQ(e.Has_AlfBet_List, gives(2)) << what;
        EXPECT_EQ(e.Has_Shift_List, gives(4)) << what;
    }
    // A later list of the same kind replaces the earlier one's rows.
    Irf_Job j;
    // The second list has three rows against the two of the first and is still accepted, since the
    // demand for equal d columns holds between lists of different kinds. LIST_SHIFT 3 after
    // LISTSIGGAM 2 is an error in the malformed cases.
    j.Name(1, "again.irf", "bank\nLISTSIGGAM 2\n0.5 1 1 1.0 2 2\nLISTSIGGAM 3\n" + std::string(sig.rows) + "END\n");
    j.P().Res = 5, j.P().Uni = 1;
    READ_IRF(j.job, 1);
    ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
    EXPECT_EQ(j.E().List_X, d);
    EXPECT_EQ(j.E().List_Sig2, sig.values[0]);
}

TEST(ReadIrf, LookUpRowsReachTheDebugListing) {
    Irf_Job j;
    j.Use_Fixture(1, "tof.irf");
    j.P().Res = 5, j.P().Uni = 1;
    std::ostringstream echo;
    READ_IRF(j.job, 1, &echo);
    ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
    // The echo is the list's own keyword line followed by numbered rows. The decimals differ by
    // column (two for d, one for sigma^2, gamma and shift, two for alpha, three for beta), so the
    // text is compared in full.
    EXPECT_EQ(echo.str(),
              "LIST_SIG_GAM_ALF_BET_SHIFT 3\n"
              "       1  0.50   12.0   1.0   0.30   0.050   -0.5\n"
              "       2  1.00   30.0   2.0   0.20   0.040    0.0\n"
              "       3  2.00   90.0   4.0   0.10   0.030    1.5\n");
}

TEST(ReadIrf, DttLinesByResolutionKind) {
    // The order of the numbers depends on the keyword: D2TOF gives Dtt1, Dtt2 and zero, and a
    // missing zero stays 0, while ZD2TOF gives zero before Dtt1. A keyword that does not belong to
    // the Res leaves all three at 0. D2TOF under Res 6 also ends with Npr 10, although NPROF 9
    // stands before it.
    struct Case { int res; const char* line; float dtt1, dtt2, zero; int npr; };
    for (Case c : {Case{5, "D2TOF 6000.0 -1.5 3.2", 6000, -1.5f, 3.2f, 9},
                   Case{5, "D2TOF 6000.0 -1.5", 6000, -1.5f, 0, 9},
                   Case{6, "ZD2TOF 4.0 5000.0", 5000, 0, 4, 9},
                   Case{6, "D2TOF 6000.0 -1.5", 0, 0, 0, 10},
                   Case{7, "ZD2TOF 4.0 5000.0 1.0", 0, 0, 0, 9}}) {
        Irf_Job j;
        j.Name(1, "t.irf", std::string("title\nNPROF 9\n") + c.line + "\nEND\n");
        j.P().Res = c.res;
        j.P().Uni = 1;
        READ_IRF(j.job, 1);
        ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
        EXPECT_FLOAT_EQ(j.E().Dtt1_i, c.dtt1) << c.line;
        EXPECT_FLOAT_EQ(j.E().Dtt2_i, c.dtt2) << c.line;
        EXPECT_FLOAT_EQ(j.E().Zero_i, c.zero) << c.line;
        EXPECT_EQ(j.P().Npr, c.npr) << c.line;
    }
}

TEST(ReadIrf, TwoPatternsShareOneFile) {
    Irf_Job j(2);
    j.Use_Fixture(1, "shared.irf");
    // The second pattern gets the same name without writing the file again. Equal names are what
    // makes the second read go on in the open file.
    j.job.shell.IRF_FILE_NAME[2] = "shared.irf";
    for (int n : {1, 2}) j.P(n).Res = 5, j.P(n).Uni = 1;
    READ_IRF(j.job, 1);
    ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
    // The position in the file is carried from one call to the next by the open channel, so
    // pattern 2 must be read directly after pattern 1.
    EXPECT_TRUE(j.job.irf.IRF_Open);
    READ_IRF(j.job, 2);
    ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
    EXPECT_FALSE(j.job.irf.IRF_Open);
    EXPECT_FALSE(j.job.run.files.Is_Open(13));
    EXPECT_FLOAT_EQ(j.E(1).Dtt1_i, 7000.0f);
    EXPECT_FLOAT_EQ(j.E(1).Sig2_i, 20.0f);
    EXPECT_FALSE(j.E(1).Has_SigGam_List);
    // The second pattern starts after the first "END".
    EXPECT_FLOAT_EQ(j.E(2).Dtt1_i, 3500.0f);
    EXPECT_FLOAT_EQ(j.E(2).TwoThetaBank, 90.0f);
    // The first section gave 20 here. A 0 shows that coefficients are not carried over to a
    // pattern whose own section does not give them.
    EXPECT_FLOAT_EQ(j.E(2).Sig2_i, 0.0f);
    EXPECT_TRUE(j.E(2).Has_SigGam_List);
    EXPECT_EQ(j.E(2).List_Gam, (std::vector<float>{1, 3}));
    // The title is the first line of the file, before the first section, and it is given to the
    // second pattern too.
    EXPECT_EQ(j.E(2).IRF_Title, "Two banks of one instrument");
}

TEST(ReadIrf, ConstantWavelengthSectionsSharedKeepTheNextSectionsFirstLine) {
    // The line after a single resolution line is the next pattern's.
    Irf_Job j(2);
    j.Name(1, "cw2.irf", "t\nWAVE 1.0 1.0 0.0\n1 2 3 4 5 6\nWAVE 2.0 2.0 0.0\n6 5 4 3 2 1\n");
    j.job.shell.IRF_FILE_NAME[2] = "cw2.irf";
    j.P(1).Res = j.P(2).Res = 1;
    // After "1 2 3 4 5 6" the reader must look at the following line to learn whether a second
    // wavelength's coefficients come. It finds WAVE and has to leave that line for the next call,
    // or pattern 2 would lose its wavelengths.
    READ_IRF(j.job, 1);
    READ_IRF(j.job, 2);
    ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
    EXPECT_FLOAT_EQ(j.P(2).Lambda1, 2.0f);
    EXPECT_TRUE(j.E(2).Has_Wave);
    // The second section also has a single resolution line, so the 6 that starts it must appear
    // for the second wavelength as well.
    EXPECT_FLOAT_EQ(j.E(2).U_inst[1], 6.0f);
}

TEST(ReadIrf, TableLayouts) {
    Irf_Job j(2);
    j.Use_Fixture(1, "res4.irf");
    j.Use_Fixture(2, "res8.irf");
    // The kind fixes the row length: three numbers for Res 4, and two more, S_L and D_L, for Res
    // 8.
    j.P(1).Res = 4;
    j.P(2).Res = 8;
    READ_IRF(j.job, 1);
    READ_IRF(j.job, 2);
    ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
    EXPECT_EQ(j.E(1).N_List, 3);
    EXPECT_EQ(j.E(1).List_X, (std::vector<float>{20, 40, 80}));
    EXPECT_EQ(j.E(1).List_Gam, (std::vector<float>{0.02f, 0.04f, 0.07f}));
    EXPECT_FLOAT_EQ(j.P(1).Ratio, 0.5f);
    EXPECT_EQ(j.E(2).N_List, 2);
    EXPECT_EQ(j.E(2).List_SL, (std::vector<float>{0.02f, 0.03f}));
    EXPECT_EQ(j.E(2).List_DL, (std::vector<float>{0.01f, 0.015f}));
}

TEST(ReadIrf, MalformedFilesEndTheReadingNamingFileAndLine) {
    // uni = 1 goes with the time-of-flight cases. message is looked for as a part of the error
    // text, so most cases give only its beginning.
    struct Case { int res, uni; const char* text; const char* message; };
    const Case cases[] = {
        {1, 0, "t\nWAVE 1 1 0\n0.1 0.2 zero 0.4 0.5 0.6\n",
         "The resolution line (U V W X Y Z) does not read"},
        {1, 0, "t\nWAVE 1 1 0\n", "The file ends before its resolution line"},
        {4, 0, "t\nWAVE 1 1 0\n! only comments\n",
         "The file ends before the row count of its resolution table"},
        {4, 0, "t\n401\n", "The look-up table has 401 rows; from 0 to 400 are allowed"},
        {4, 0, "t\n2\n10 0.1 0.1\n20 0.2\n",
         "The resolution table does not read: 2 rows of 3 numbers expected"},
        {8, 0, "t\nS2ENRG 1 2 3\n", "The row count of the resolution table does not read"},
        {5, 1, "t\nLIST_SIG_GAM_ALF_BET 2\n0.5 1 2 3 4\n1.0 1 2 x 4\nEND\n",
         "Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta"},
        {5, 1, "t\nLIST_SIG_GAM_ALF_BET_SHIFT 1\n0.5 1 2 3 4\n",
         "Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha, beta & Shift"},
        {5, 1, "t\nLISTALFBET 500\n", "The look-up table has 500 rows"},
        {5, 1, "t\nLIST_SHIFT 2\n0.5 1.0 1.0\n", "The LIST_SHIFT table does not read"},
        // The lists of one bank share their d column: a second list of
        // other rows would pair the first one's values with its d.
        {5, 1, "t\nLISTSIGGAM 2\n0.5 10 1 1.0 20 2\nLIST_SHIFT 3\n0.5 0 1.0 0 2.0 0\nEND\n",
         "The LIST_SHIFT table has 3 rows where the list read before it has 2: the lists of one bank share "
         "their d-spacings"},
        // A row of other d is named at its own line, not the list's last.
        {5, 1, "t\nLIST_SHIFT 2\n0.5 0 1.0 0\nLISTALFBET 2\n0.5 0.1\n0.01 1.1 0.2\n0.02\nEND\n",
         "The LISTALFBET table gives d = 1.1000 in row 2 where the list read before it has 1.0000: the lists "
         "of one "
         "bank share their d-spacings -> Resolution file: bad.irf, line 6\n"},
        {5, 1, "t\nLIST_SHIFT 2\n0.5 0 1.0 0\nLIST_SIG_GAM_ALF_BET 2\n0.6 1 2 3 4\n1.0 1 2 3 4\nEND\n",
         "The LIST_SIG_GAM_ALF_BET table gives d = 0.6000 in row 1 where the list read before it has 0.5000: "
         "the lists "
         "of one bank share their d-spacings -> Resolution file: bad.irf, line 5\n"},
        {5, 1, "t\nLIST_SHIFT 2\n0.5 0 1.0 0\nLIST_SIG_GAM_ALF_BET 1\n0.5 1 2 3 4\nEND\n",
         "The LIST_SIG_GAM_ALF_BET table has 1 row where the list read before it has 2"},
        // A first column out of order, named at the row's line.
        {4, 0, "t\n3\n10 0.1 0.1\n5 0.2\n0.2\n30 0.3 0.3\n",
         "Row 2 of the resolution table (5.0000) is below the row before it (10.0000): its first column must "
         "ascend "
         "-> Resolution file: bad.irf, line 4\n"},
        {5, 1, "t\nLISTSIGGAM 3\n0.5 10 1\n0.4 20 2\n1.0 30 3\nEND\n",
         "Row 2 of the LISTSIGGAM table (0.4000) is below the row before it (0.5000): its first column must "
         "ascend "
         "-> Resolution file: bad.irf, line 4\n"},
        // Values no instrument gives, which no listing or profile file can
        // write: refused at their line.
        {1, 0, "t\nWAVE 2147483648 1 0\n1 2 3 4 5 6\n", "line 2"},
        {1, 0, "t\nWAVE 0 0 0\n1 2 3 4 5 6\n", "The WAVE line gives no wavelengths of an instrument"},
        {1, 0, "t\nWAVE 1.54 1.54 -0.5\n1 2 3 4 5 6\n",
         "The WAVE line gives no wavelengths of an instrument"},
        {4, 0, "t\nWAVE 1.54 1e5 0.5\n1\n10 0.1 0.1\n",
         "The WAVE line gives no wavelengths of an instrument"},
        // A denormal wavelength is as good as 0: refused at its line, not
        // left to end the cycles.
        {1, 0, "t\nWAVE 1e-45 1e-45 0\n1 2 3 4 5 6\n", "The WAVE line gives no wavelengths of an instrument"},
        {1, 0, "t\nWAVE 1.54 1e-45 0.5\n1 2 3 4 5 6\n",
         "The WAVE line gives no wavelengths of an instrument"},
        {1, 0, "t\nWAVE 1 1 0\n2147483648 0 0 0 0 0\n", "holds a value beyond 1E4 in size"},
        {1, 0, "t\nWAVE 1 1 0\n1 2 3 4 5 6\n0 0 0 0 0 -2147483648\n", "line 4"},
    };
    for (const Case& c : cases) {
        Irf_Job j;
        j.Name(1, "bad.irf", c.text);
        j.P().Res = c.res;
        j.P().Uni = c.uni;
        READ_IRF(j.job, 1);
        EXPECT_TRUE(j.job.run.RUN_ERROR) << c.text;
        const std::string m = j.job.run.RUN_ERROR_TEXT + "\n";
        EXPECT_NE(m.find(c.message), std::string::npos) << m;
        EXPECT_NE(m.find("Resolution file: bad.irf, line "), std::string::npos) << m;
        // A failed reading must give channel 13 back too.
        EXPECT_FALSE(j.job.run.files.Is_Open(13));
    }
    // The line named is the one in error.
    Irf_Job j;
    j.Name(1, "bad.irf", "t\nWAVE 1 1 0\n! U V W X Y Z\n0.1 0.2 zero 0.4 0.5 0.6\n");
    j.P().Res = 2;
    READ_IRF(j.job, 1);
    EXPECT_NE(j.job.run.RUN_ERROR_TEXT.find("line 4"), std::string::npos) << j.job.run.RUN_ERROR_TEXT;
}

TEST(ReadIrf, RefusesPatternsBeyondTheTablesAndMissingFiles) {
    Irf_Job j;
    // One above the highest pattern number allowed. The text is compared in full, including the
    // two spaces before 80.
    READ_IRF(j.job, NPATT + 1);
    EXPECT_TRUE(j.job.run.RUN_ERROR);
    EXPECT_EQ(j.job.run.RUN_ERROR_TEXT, "The external instrumental function can be given only for  80 patterns!");
    // A second job, because the error flag of the first is already set. The name is stored without
    // calling Name, so the file does not exist.
    Irf_Job k;
    k.job.shell.IRF_FILE_NAME[1] = "none.irf";
    k.P().Res = 1;
    READ_IRF(k.job, 1);
    EXPECT_TRUE(k.job.run.RUN_ERROR);
    EXPECT_EQ(k.job.run.RUN_ERROR_TEXT, "Error opening Instrumental Resolution File: none.irf");
}

TEST(ReadIrf, NumbersThatAreNoFiniteValuesDoNotRead) {
    // A resolution line with a NaN ends the reading at its line.
    Irf_Job j;
    j.Name(1, "nan.irf", "t\nWAVE 1 1 0\n0.1 0.2 nan 0.4 0.5 0.6\n");
    j.P().Res = 1;
    READ_IRF(j.job, 1);
    EXPECT_TRUE(j.job.run.RUN_ERROR);
    EXPECT_NE(j.job.run.RUN_ERROR_TEXT.find("does not read"), std::string::npos) << j.job.run.RUN_ERROR_TEXT;
    EXPECT_NE(j.job.run.RUN_ERROR_TEXT.find("nan.irf, line 3"), std::string::npos) << j.job.run.RUN_ERROR_TEXT;
    // A keyword line whose numbers do not read changes nothing; a table
    // value beyond single precision stops the reading.
    Irf_Job k;
    k.Name(1, "inf.irf", "t\nSIGMA inf 1 2\nGAMMA 1e39 1 2\nSIGNA 1 2 3\nLISTSIGGAM 1\n0.5 1e40 1\nEND\n");
    k.P().Res = 5, k.P().Uni = 1;
    READ_IRF(k.job, 1);
    // These would be the first numbers of the SIGMA and GAMMA lines, so 0 shows that a line is
    // dropped whole and not stored up to its bad value.
    EXPECT_EQ(k.E().Sig2_i, 0.0f);
    EXPECT_EQ(k.E().Gamma2_i, 0.0f);
    // Each such line is named in the messages, file and line.
    const auto& said = k.hooks->messages;
    // Looks for the text within any recorded message, so neither the order of the messages nor
    // what surrounds the text matters.
    auto named = [&said](const std::string& text) {
        return std::any_of(said.begin(), said.end(), [&](const std::string& m) { return m.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(named("SIGMA line do not read: the line is skipped -> Resolution file: inf.irf, line 2"));
    EXPECT_TRUE(named("GAMMA line do not read: the line is skipped -> Resolution file: inf.irf, line 3"));
    EXPECT_TRUE(named("no keyword line: it is passed over -> Resolution file: inf.irf, line 4"));
    EXPECT_TRUE(k.job.run.RUN_ERROR);
    EXPECT_NE(k.job.run.RUN_ERROR_TEXT.find("The LISTSIGGAM table does not read"), std::string::npos)
        << k.job.run.RUN_ERROR_TEXT;
}

TEST(ReadIrf, ASharedFileWithoutTheNextSectionIsAnError) {
    // The first bank has no END: it takes the whole file, and the second
    // pattern would silently keep values no file gave.
    Irf_Job j(2);
    j.Name(1, "one.irf", "One bank\nD2TOF 7000.0 -2.0\nSIGMA 20.0 2.0 0.0\n");
    j.job.shell.IRF_FILE_NAME[2] = "one.irf";
    for (int n : {1, 2}) j.P(n).Res = 5, j.P(n).Uni = 1;
    // Reaching the end of the file without END is not an error for the pattern being read: its
    // values stand. The failure belongs to the next pattern, which finds nothing left.
    READ_IRF(j.job, 1);
    ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
    EXPECT_FLOAT_EQ(j.E(1).Sig2_i, 20.0f);
    READ_IRF(j.job, 2);
    EXPECT_TRUE(j.job.run.RUN_ERROR);
    EXPECT_NE(j.job.run.RUN_ERROR_TEXT.find("The file ends before the section of pattern 2 -> Resolution file: one.irf, line 3"),
              std::string::npos)
        << j.job.run.RUN_ERROR_TEXT;
    EXPECT_FALSE(j.job.run.files.Is_Open(13));
}

// The suite's shared resolution fixtures give what every reader of them
// gives (the plotters read the same two files).
TEST(ReadIrf, SharedFixturesOfTheSuite) {
    const std::string dir = std::string(KORVEL_SOURCE_ROOT) + "/lib/patterns/tests/data/resolution/";
    Irf_Job j(2);
    // The two files are copied into the scratch folder under different names, so each pattern
    // opens its own file from the top and no sections are shared.
    j.Name(1, "angular.irf", Testing::Read_File(dir + "angular.irf"));
    j.Name(2, "tof.irf", Testing::Read_File(dir + "tof.irf"));
    j.P(1).Res = 1;
    j.P(2).Res = 5, j.P(2).Uni = 1;
    READ_IRF(j.job, 1);
    ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
    READ_IRF(j.job, 2);
    ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
    const Irf_Entry& a = j.E(1);
    EXPECT_EQ(a.IRF_Title, "D2B-like instrument, ireso 1");
    EXPECT_FLOAT_EQ(a.U_inst[0], 0.0042f);
    EXPECT_FLOAT_EQ(a.V_inst[0], -0.0031f);
    EXPECT_FLOAT_EQ(a.W_inst[0], 0.0058f);
    EXPECT_FLOAT_EQ(a.X_inst[0], 0.0012f);
    EXPECT_FLOAT_EQ(a.Y_inst[0], 0.0025f);
    EXPECT_FLOAT_EQ(a.Z_inst[0], 0.0003f);
    EXPECT_FLOAT_EQ(j.P(1).Lambda1, 1.54056f);
    EXPECT_FLOAT_EQ(j.P(1).Lambda2, 1.54439f);
    EXPECT_FLOAT_EQ(j.P(1).Ratio, 0.5f);
    // With Res 1 there is no width table: the asymmetry row is kept as the first row of the S_L
    // and D_L columns, where IRF_INTERPOLATE finds it.
    EXPECT_FLOAT_EQ(a.List_SL[0], 0.025f);
    EXPECT_FLOAT_EQ(a.List_DL[0], 0.015f);
    EXPECT_FLOAT_EQ(j.P(1).Thmin, 10.0f);
    EXPECT_FLOAT_EQ(j.P(1).Thmax, 150.0f);
    EXPECT_EQ(j.P(1).Ilo, 0);
    const Irf_Entry& t = j.E(2);
    EXPECT_FLOAT_EQ(t.Dtt1_i, 6000.0f);
    EXPECT_FLOAT_EQ(t.TwoThetaBank, 145.0f);
    EXPECT_FLOAT_EQ(t.TOF_Min_i, 20000.0f);
    EXPECT_FLOAT_EQ(t.TOF_Max_i, 100000.0f);
    EXPECT_FLOAT_EQ(t.Sig2_i, 24.1f);
    EXPECT_FLOAT_EQ(t.Sig1_i, 12.0f);
    EXPECT_FLOAT_EQ(t.Sig0_i, 0.5f);
    EXPECT_FLOAT_EQ(t.Gamma1_i, 2.8f);
    EXPECT_FLOAT_EQ(t.Beta0_i, 0.03f);
    EXPECT_FLOAT_EQ(t.Alpha1_i, 0.29f);
    EXPECT_FLOAT_EQ(t.Beta1_i, 0.004f);
    EXPECT_FLOAT_EQ(t.Alpha0t_i, 1.5f);
    EXPECT_FLOAT_EQ(t.Beta1t_i, 0.006f);
    EXPECT_EQ(j.P(2).Job, -1);
}

// ---- WRITE_IRF ---------------------------------------------------------------------

TEST(WriteIrf, ListingBlocksByResolutionKind) {
    // npr is set before the reading, since the listing of a time-of-flight pattern depends on it
    // as well as on res and uni. The golden text is compared whole, so a change of a single space
    // in the output calls for new golden files.
    struct Case { const char* irf; int res, uni, npr; const char* golden; };
    for (Case c : {Case{"cw.irf", 1, 0, 7, "irf_res1.lst"}, Case{"edx4.irf", 4, 2, 7, "irf_res4_energy.lst"},
                   Case{"res8.irf", 8, 0, 7, "irf_res8.lst"}, Case{"tof.irf", 5, 1, 9, "irf_res5_tof.lst"},
                   Case{"tof6.irf", 6, 1, 9, "irf_res6_tof.lst"}}) {
        Irf_Job j;
        j.Use_Fixture(1, c.irf);
        j.P().Res = c.res, j.P().Uni = c.uni, j.P().Npr = c.npr;
        READ_IRF(j.job, 1);
        ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
        std::ostringstream out;
        Write_Irf_Lines(j.job, out, 1);
        EXPECT_EQ(out.str(), Fixture(c.golden)) << c.golden;
    }
}

TEST(WriteIrf, TimeOfFlightTablesReplaceTheirCoefficients) {
    // Res 5, Npr 9, a sigma/gamma list: the six coefficients become 0.
    Irf_Job j;
    j.Name(1, "s.irf", "t\nSIGMA 1 2 3\nGAMMA 4 5 6\nALFBE 7 8 9 10\nLISTSIGGAM 3\n0.5 1 1 1.0 2 2\n2.0 3 3\nEND\n");
    j.P().Res = 5, j.P().Uni = 1, j.P().Npr = 9;
    READ_IRF(j.job, 1);
    ASSERT_FALSE(j.job.run.RUN_ERROR) << j.job.run.RUN_ERROR_TEXT;
    std::ostringstream out;
    // Listing changes the job: coefficients replaced by a table are cleared in the entry itself.
    // The checks below therefore follow the call, and listing the same pattern again would start
    // from the zeros.
    Write_Irf_Lines(j.job, out, 1);
    const Irf_Entry& e = j.E();
    // The values read were 1 to 6, and none is negative, so the sum can be 0 only if all six were
    // cleared. The 7 in Alpha0_i stays, because no alpha/beta list was given.
    EXPECT_EQ(e.Sig2_i + e.Sig1_i + e.Sig0_i + e.Gamma2_i + e.Gamma1_i + e.Gamma0_i, 0.0f);
    EXPECT_FLOAT_EQ(e.Alpha0_i, 7.0f);
    EXPECT_NE(out.str().find("          d-spacing          Sigma            Gamma\n"
                             "            0.50000        1.000000        1.000000\n"
                             "            1.00000        2.000000        2.000000\n"
                             "            2.00000        3.000000        3.000000\n \n"),
              std::string::npos)
        << out.str();
    // The lines before the table show the values read, not the zeros.
    EXPECT_NE(out.str().find("       1.00000       2.00000       3.00000\n"), std::string::npos) << out.str();
    // An alpha/beta list alone replaces only the four decay coefficients.
    Irf_Job a;
    a.Name(1, "a.irf", "t\nSIGMA 1 2 3\nALFBE 7 8 9 10\nLISTALFBET 1\n0.5 0.25 0.125\nEND\n");
    a.P().Res = 5, a.P().Uni = 1, a.P().Npr = 9;
    READ_IRF(a.job, 1);
    std::ostringstream alf;
    Write_Irf_Lines(a.job, alf, 1);
    // The four decay coefficients were 7, 8, 9 and 10, summing to 34 before the listing.
    EXPECT_EQ(a.E().Alpha0_i + a.E().Beta0_i + a.E().Alpha1_i + a.E().Beta1_i, 0.0f);
    EXPECT_FLOAT_EQ(a.E().Sig2_i, 1.0f);
    EXPECT_NE(alf.str().find("\n      Variation of alpha and beta decay parameters with d-spacing:\n"
                             "          d-spacing          Alpha            Beta\n"
                             "            0.50000        0.250000        0.125000\n \n"
                             "  The instrumental coefficients: Alfa0_i, Beta0_i, Alfa1_i & Beta1_i have been put to zero! \n"),
              std::string::npos)
        << alf.str();
    // With Npr 7 no table is listed and nothing is set to 0.
    Irf_Job k;
    k.Name(1, "s.irf", "t\nSIGMA 1 2 3\nLISTSIGGAM 1\n0.5 1 1\nEND\n");
    // Only Npr and the decay line differ in kind from the first job: the list is read here too,
    // but the replacement is tied to the profile, so SIGMA must keep its 1.
    k.P().Res = 5, k.P().Uni = 1, k.P().Npr = 7;
    READ_IRF(k.job, 1);
    std::ostringstream out7;
    Write_Irf_Lines(k.job, out7, 1);
    EXPECT_FLOAT_EQ(k.E().Sig2_i, 1.0f);
    EXPECT_EQ(out7.str().find("d-spacing"), std::string::npos);
    // Res -1: five columns with Eta-inst, two lines of values, an empty line.
    Irf_Job m;
    // Of the six numbers, five are listed and the fourth stands under Eta-inst. With one
    // resolution line in the file both wavelengths show the same values.
    m.Name(1, "pv.irf", "t\n0.1 0.2 0.3 0.4 0.5 0.6\n");
    m.P().Res = -1;
    READ_IRF(m.job, 1);
    std::ostringstream pv;
    Write_Irf_Lines(m.job, pv, 1);
    const std::string tail = "\n   U-inst    V-inst     W-inst     Eta-inst    X-inst   \n"
                             "    0.10000    0.20000    0.30000    0.40000    0.50000\n"
                             "    0.10000    0.20000    0.30000    0.40000    0.50000\n\n";
    // Compares only the end of the block, leaving its heading free to change. If the output were
    // shorter than the tail, the subtraction would wrap and substr would throw, which still fails
    // the test.
    EXPECT_EQ(pv.str().substr(pv.str().size() - tail.size()), tail);
}

}  // namespace
}  // namespace Korvel
