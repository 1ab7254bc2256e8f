// The corrections of one Laue observation and the Laue cycle.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <memory>
#include <vector>

#include "output/pending_writers.hpp"
#include "crystal/reflections.hpp"
#include "data/data.hpp"
#include "single_crystal/laue/laue.hpp"
#include "single_crystal/laue/tests/laue_crystal.hpp"
#include "single_crystal/single_crystal.hpp"
#include "single_crystal/tests/intint_job.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

const auto& Cell = Testing::Laue_Cell;
const auto& Atoms = Testing::Laue_Atoms;

struct Laue_Cycle_Fixture : ::testing::Test {
    Testing::Temp_Folder dir{"laue_cycle"};
    Testing::Intint_Job ij{"P 21/c", Cell, Atoms, 3000, 40};
    Job_State& job = ij.job;
    void SetUp() override {
        Testing::Record_Messages(job);
        ASSERT_TRUE(Testing::Set_Laue_Cell(job));
        Pattern_Entry& p = job.patt.pattern[0];
        p.Uni = 10;
        p.Lambda_min = 0.8f, p.Lambda_max = 2.0f, p.Lambda_norm = 1.2f;
        p.Iwg = 0;
        job.int_data.laue.Size_Report(10);
    }
    float& Global(int item) { return job.globals.value[Pattern_Globals::Index(item, 1)]; }
    void Refine_Global(int item, int code) {
        job.globals.number[Pattern_Globals::Index(item, 1)] = code;
        job.codes.NUM_LSQ_PARAMS = std::max(job.codes.NUM_LSQ_PARAMS, code);
    }
    // One observation in slot K = MaxREFLX with its Lp and beta.
    Laue_Observation Obs(std::array<float, 3> h, float lambda, float F2, float lp = 2.5f, float beta = 20.0f) {
        const std::size_t row = std::size_t(job.dims.MaxREFLX - 1);
        job.work.refl.REFS(row, 2, 0) = lp;
        job.work.refl.BETI(row, 0) = beta;
        job.work.refl.IHKL(row, 0) = 0;
        Laue_Observation o;
        o.K = job.dims.MaxREFLX, o.j = 1, o.hkl = h, o.lambda = lambda, o.F2 = F2;
        o.s = float(std::sqrt(Testing::Sin_Theta_Over_Lambda_Sq(Cell, h[0], h[1], h[2])));
        return o;
    }
    // An observation as the reader stores it (data set `set`).
    int Add(int h, int k, int l, float fobs, float sigma, float lambda, int set = 1) {
        const int j = ij.Add(h, k, l, fobs, sigma, 1);
        const std::size_t r = ij.Row(j);
        auto& R = job.work.refl;
        const float s = R.REFS(r, 3, 0), d = 0.5f / s;
        R.REFS(r, 2, 0) = 4.0f * (d / lambda) * (d / lambda);
        R.REFS(r, 4, 0) = lambda;
        R.BETI(r, 0) = 15.0f;
        R.Code_ph(r, 0) = 1;
        R.IHKL(r, 0) = 0;
        auto& sets = job.int_data.laue.Data_Set;
        sets.resize(1);
        sets[0].resize(std::size_t(job.dims.MaxREFLX), 0);
        sets[0][r] = set;
        return j;
    }
    void Set_Up_Laue() {
        Pattern_Entry& p = job.patt.pattern[0];
        p.Thmin = 0.02f, p.Thmax = 0.85f, p.Delta_SinTL = 0.002f;
        SET_LAUE_WAVELENGTHS(job);
    }
    void Laue_Cycle() {
        Clear_Structure_Caches(job);
        ij.Clear_Normal();
        CALC_INTINT_LAUE(job, 1, ij.Npar());
    }
    float Corr() const { return job.work.refl.CORR(std::size_t(job.dims.MaxREFLX - 1), 0); }
    float Run(const Laue_Observation& o, std::vector<float>& d) {
        d.assign(40, 0.0f);
        LAUE_CORRECTIONS(job, o, d);
        return Corr();
    }
};

TEST_F(Laue_Cycle_Fixture, CorrectionEdgeCases) {
    const float cb = std::cos(20.0f * 3.14159265f / 180.0f);
    struct Case {
        const char* name;
        int inc, det;
        std::array<float, 3> hkl;
        float lambda, f1, f2, corr;
    } cases[] = {
        {"all codes 0", 0, 0, {1, 1, 1}, 1.0f, 0, 0, 1.0f},
        {"h = k = l = 0", 1, 0, {0, 0, 0}, 1.0f, 0.3f, 0.2f, 2.5f},
        {"f1 = 0 stops the series", 1, 2, {1, 1, 1}, 1.0f, 0.0f, 0.7f, 2.5f},
        {"lambda_norm gives 1", 1, 2, {1, 1, 1}, 1.2f, 0.3f, 0.2f, 2.5f},
        {"Det_Eff 0 is 1/cos(beta)", 1, 0, {1, 1, 1}, 1.2f, 0.3f, 0.0f, 2.5f / cb},
    };
    for (const Case& c : cases) {
        Pattern_Entry& p = job.patt.pattern[0];
        p.Inc_Spect = c.inc, p.Det_Eff = c.det;
        Global(41) = c.f1, Global(42) = c.f2;
        // Codes only where the derivatives are looked at: a refined coefficient
        // belongs to the series even at 0.
        const bool norm = c.lambda == 1.2f;
        job.globals.number[Pattern_Globals::Index(Global_Slot::Laue_Flux_1, 1)] = norm ? 1 : 0;
        job.globals.number[Pattern_Globals::Index(Global_Slot::Laue_Flux(2), 1)] = norm ? 2 : 0;
        std::vector<float> d;
        EXPECT_NEAR(Run(Obs(c.hkl, c.lambda, 100.0f), d), c.corr, 1e-5f) << c.name;
        if (norm) {
            EXPECT_NEAR(d[0], 0.0f, 1e-6f) << c.name;   // Phi = 1 with zero derivatives
            EXPECT_NEAR(d[1], 0.0f, 1e-6f) << c.name;
        }
    }
}

TEST_F(Laue_Cycle_Fixture, IsotropicExtinctionByHand) {
    job.crystal.phase[0].Ext_Model = 1;
    ij.Param(Phase_Slot::Ext1) = 0.8f;
    ij.Refine_Param(13, 3);
    const auto o = Obs({1, 2, 1}, 1.3f, 500.0f);
    std::vector<float> d;
    const float corr = Run(o, d);
    const double st = o.s * o.lambda, s2t = std::sin(2 * std::asin(st));
    const double x = 0.001 * 500.0 * std::pow(1.3, 3) / s2t, y = 1 / std::sqrt(1 + 0.8 * x);
    EXPECT_NEAR(corr, y, 1e-6);                                   // all model codes 0: Corr = Ext
    EXPECT_NEAR(d[2] * corr, -x * y * y * y / 2, 1e-6);           // dy/dE from d ln y / dE
}

// A parameter of F2 (here ln F2 itself: d ln F2 / dp = 1 on entry) leaves
// with d ln(F2 Corr) / d ln F2, against central differences in F2, for both
// extinction models.
TEST_F(Laue_Cycle_Fixture, ExtinctionFallsAsF2Grows) {
    for (int model : {1, 4}) {
        job.crystal.phase[0].Ext_Model = model;
        for (int q = 1; q <= 6; ++q) ij.Param(Phase_Slot::Ext(q)) = model == 1 ? 0.8f * float(q == 1) : 2.0f / float(q);
        const float F2 = 4000.0f, step = 1.0e-3f;
        auto o = Obs({2, -1, 3}, 1.1f, F2);
        std::vector<float> d(40, 0.0f), scratch;
        d[30] = 1.0f;
        LAUE_CORRECTIONS(job, o, d);
        o.F2 = F2 * std::exp(step);
        const double up = std::log(double(o.F2) * Run(o, scratch));
        o.F2 = F2 * std::exp(-step);
        const double down = std::log(double(o.F2) * Run(o, scratch));
        const double want = (up - down) / (2 * step);
        EXPECT_LT(want, 0.9) << "model " << model;   // extinction enough to tell
        EXPECT_NEAR(d[30], want, 2e-3) << "model " << model;
    }
}

// Every relative derivative against central differences of ln Corr.
TEST_F(Laue_Cycle_Fixture, RelativeDerivativesMatchCentralDifferences) {
    struct Param {
        float* value;
        int code;
    };
    for (int model : {1, 3}) {   // Chebyshev spectrum, or a table of 3 points
        Pattern_Entry& p = job.patt.pattern[0];
        job.codes.NUM_LSQ_PARAMS = 0;
        std::vector<Param> params;
        p.Inc_Spect = model;
        const float x[3] = {0.8f, 1.4f, 2.0f}, cheb[3] = {0.3f, -0.2f, 0.1f}, table[3] = {1.5f, 2.5f, 1.2f};
        for (int i = 0; i < 3; ++i) {
            if (model == 3) p.Bkg_Pos[std::size_t(i)] = x[i];
            Global(41 + i) = model == 1 ? cheb[i] : table[i];
            Refine_Global(41 + i, 1 + i);
            params.push_back({&Global(41 + i), 1 + i});
        }
        p.Det_Eff = 1;
        Global(1) = 0.05f, Global(2) = -0.03f;
        Refine_Global(1, 4), Refine_Global(2, 5);
        params.push_back({&Global(1), 4}), params.push_back({&Global(2), 5});
        job.crystal.phase[0].Ext_Model = 4;
        const float e[6] = {0.02f, 0.01f, 0.015f, 0.003f, -0.002f, 0.001f};
        for (int q = 1; q <= 6; ++q) {
            ij.Param(Phase_Slot::Ext(q)) = e[q - 1];
            ij.Refine_Param(12 + q, 5 + q);
            params.push_back({&ij.Param(Phase_Slot::Ext(q)), 5 + q});
        }
        const auto o = Obs({2, -1, 3}, 1.1f, 4000.0f);
        std::vector<float> d, scratch;
        Run(o, d);
        for (const Param& q : params) {
            const float v0 = *q.value, hstep = 1.0e-3f * std::max(0.05f, std::abs(v0));
            *q.value = v0 + hstep;
            const double up = std::log(Run(o, scratch));
            *q.value = v0 - hstep;
            const double down = std::log(Run(o, scratch));
            *q.value = v0;
            EXPECT_NEAR(d[std::size_t(q.code - 1)], (up - down) / (2 * hstep), 2e-3 + 2e-3 * std::abs(d[std::size_t(q.code - 1)]))
                << "model " << model << " code " << q.code;
        }
    }
}

// (1,1,1) at lambda and (2,2,2) at lambda/2 on one ray: one residual for the
// sum of their corrected F2, with the derivative of the sum.
TEST_F(Laue_Cycle_Fixture, HarmonicsOnOneRaySumTheirIntensities) {
    // A spectrum model without coefficients (Phi = 1) and Det_Eff 0: Corr = Lp / cos(beta).
    job.patt.pattern[0].Inc_Spect = 1, job.patt.pattern[0].Det_Eff = 0;
    ij.Refine_Param(1, 1);
    const int a = Add(1, 1, 1, -1.0f, 1.0f, 1.6f);
    const int b = Add(2, 2, 2, 5000.0f, 50.0f, 0.8f);
    Set_Up_Laue();
    Laue_Cycle();
    auto& R = job.work.refl;
    const double i1 = R.CORR(ij.Row(a), 0) * ij.FF(a), i2 = R.CORR(ij.Row(b), 0) * ij.FF(b);
    ASSERT_GT(i1, 0.0);
    ASSERT_GT(i2, 0.0);
    const double cb = std::cos(15.0 * 3.14159265358979 / 180.0);
    EXPECT_NEAR(R.CORR(ij.Row(a), 0), R.REFS(ij.Row(a), 2, 0) / cb, 1e-4);
    const double w = 1.0 / (50.0 * 50.0), D = i1 + i2;   // scale 1: dIcal/dscale = sum of Corr F2
    EXPECT_NEAR(ij.VX(1), w * (5000.0 - D) * D, 1e-3 * std::abs(w * (5000.0 - D) * D));
    EXPECT_NEAR(ij.RJAC(1, 1), w * D * D, 1e-4 * w * D * D);
}

// Each observation takes the scale of its own data set.
TEST_F(Laue_Cycle_Fixture, EachDataSetHasItsOwnScale) {
    ij.Param(Phase_Slot::Scale) = 1.0f, ij.Param(2) = 1.4f;
    ij.Refine_Param(1, 1), ij.Refine_Param(2, 2);
    const int a = Add(1, 0, 0, 100.0f, 1.0f, 1.0f, 1);
    const int b = Add(1, 0, 0, 100.0f, 1.0f, 1.0f, 2);
    Set_Up_Laue();
    Laue_Cycle();
    auto& R = job.work.refl;
    const double c = R.CORR(ij.Row(a), 0) * ij.FF(a);
    ASSERT_NEAR(R.CORR(ij.Row(b), 0) * ij.FF(b), c, 1e-3 * c);
    EXPECT_NEAR(ij.VX(1), (100.0 - c) * c, 1e-3 * std::abs((100.0 - c) * c));
    EXPECT_NEAR(ij.VX(2), (100.0 - 1.4 * c) * c, 1e-3 * std::abs((100.0 - 1.4 * c) * c));
    EXPECT_EQ(ij.RJAC(1, 2), 0.0f);
}

// The final agreement call: RF2 of the multiplet and of a single spot, and
// the correction table by increasing wavelength (pattern 1 keeps its name).
TEST_F(Laue_Cycle_Fixture, AgreementFactorsAndCorrectionFile) {
    Pattern_Entry& pf = job.patt.pattern[0];
    pf.Inc_Spect = 1, pf.Det_Eff = 0, pf.Prf = 0;
    job.shell.CODEFIL[0] = "job";
    const int a = Add(1, 1, 1, -1.0f, 1.0f, 1.6f);
    const int b = Add(2, 2, 2, 5000.0f, 50.0f, 0.8f);
    const int c = Add(1, 0, 0, 300.0f, 10.0f, 1.2f);
    Set_Up_Laue();
    Laue_Cycle();
    Int_Phase_Data& d = job.int_data.At(1, 1);
    d.SumF2 = 5300.0f, d.SumF = float(std::sqrt(5000.0) + std::sqrt(300.0)), d.Nobs = 2;
    OPEN_RUN_FILE(job, 2, 0, 1);   // the listing job.out
    RFACT_INTINT_LAUE(job, 1, 1, 0, 1);   // the report pass: the largest |DIF/sigma|
    const float max_ds = job.int_data.laue.MAX_DELTA_SIGMA_LAUE;
    EXPECT_GT(max_ds, 0.0f);
    pf.Fou = 2;
    job.kvc.Cry = 1;
    job.kvc.Nph = 1;
    auto fourier = std::make_unique<Run_Channel>("job.fou", Run_Channel::Kind::write_committed);
    ASSERT_TRUE(fourier->Open());
    job.run.files.Attach(9, std::move(fourier));
    RFACT_INTINT_LAUE(job, 1, 1, 1, 1);
    WRITE_SHELX_ROWS(job);   // the SHELX file's lines, held for their scale, as the final output writes them
    job.run.files.Close_All(true);
    auto& R = job.work.refl;
    // The Fourier records: each member's |F|calc times sqrt(Iobs / Icalc) of its spot.
    {
        const double ra = std::sqrt(5000.0 / (double(R.CORR(ij.Row(a), 0)) * ij.FF(a) + double(R.CORR(ij.Row(b), 0)) * ij.FF(b)));
        const double rc = std::sqrt(300.0 / (double(R.CORR(ij.Row(c), 0)) * ij.FF(c)));
        const std::string fou = Testing::Read_File("job.fou");
        char expect[64];
        std::snprintf(expect, sizeof expect, "   1   1   1%8.2f", std::sqrt(ij.FF(a)) * ra);
        EXPECT_NE(fou.find(expect), std::string::npos) << fou << expect;
        std::snprintf(expect, sizeof expect, "   2   2   2%8.2f", std::sqrt(ij.FF(b)) * ra);
        EXPECT_NE(fou.find(expect), std::string::npos) << fou << expect;
        std::snprintf(expect, sizeof expect, "   1   0   0%8.2f", std::sqrt(ij.FF(c)) * rc);
        EXPECT_NE(fou.find(expect), std::string::npos) << fou << expect;
        // SHELX reads every line to 0 0 0 as a reflection: no phase heading,
        // the list ended.
        EXPECT_EQ(fou.find("Phase No."), std::string::npos) << fou;
        EXPECT_EQ(fou.substr(fou.size() - 29), "   0   0   0    0.00    0.00\n") << fou;
    }
    // The listing: the component line, then the spot; the bad list holds the
    // spots beyond 0.6 of the largest |DIF/sigma| (at least the largest one).
    const auto ical = [&](int j) { return double(R.CORR(ij.Row(j), 0)) * ij.FF(j); };
    const std::string out = Testing::Read_File("job.out");
    EXPECT_NE(out.find("   h   k   l ivk   cod      Iobs         Ical       Ical(mag)     Dif/sig  Flux.Ext.Abs.Eff"),
              std::string::npos) << out;
    ASSERT_NE(out.find("   2   2   2   0     1    5000.0000"), std::string::npos) << out;
    EXPECT_LT(out.find("   1   1   1   0     1             "), out.find("   2   2   2   0     1    5000.0000"));
    const std::string bad = Testing::Read_File("job_bad_refl.hkl");
    EXPECT_NE(bad.find("  => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2"), std::string::npos) << bad;
    const double d1 = std::abs(5000.0 - ical(a) - ical(b)) / 50.0, d2 = std::abs(300.0 - ical(c)) / 10.0;
    EXPECT_NEAR(max_ds, std::max(d1, d2), 1e-3 * std::max(d1, d2));
    EXPECT_EQ(bad.find("   2   2   2   0     1") != std::string::npos, d1 > 0.6 * max_ds);
    EXPECT_EQ(bad.find("   1   0   0   0     1") != std::string::npos, d2 > 0.6 * max_ds);
    const double rf2 = 100.0 * (std::abs(5000.0 - ical(a) - ical(b)) + std::abs(300.0 - ical(c))) / 5300.0;
    EXPECT_NEAR(job.cycle.phase_r.RBRAGG[Phase_R_Table::Index(1, 1)], rf2, 1e-3 * rf2);
    const std::string f = Testing::Read_File("correction_file.inf");
    const std::string head = "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction\n";
    ASSERT_EQ(f.substr(0, head.size()), head);
    // Three lines by increasing wavelength: (2,2,2) at 0.8, (1,0,0) at 1.2, (1,1,1) at 1.6.
    // Flux 1 (no coefficients), Eff = 1/cos(15 degrees), no extinction model.
    EXPECT_EQ(f.substr(head.size()), "   2   2   2     0.80000     1.00000     1.00000     1.03528     1.00000\n"
                                     "   1   0   0     1.20000     1.00000     1.00000     1.03528     1.00000\n"
                                     "   1   1   1     1.60000     1.00000     1.00000     1.03528     1.00000\n");
    // Iwg 2: the cycle's modified weight, v = sigma^2 + 0.01 ((2 Icalc + Iobs) / 3)^2.
    pf.Iwg = 2;
    d.Chi2 = 0.0f;
    RFACT_INTINT_LAUE(job, 1, 1, 2, 1);
    const auto term = [](double obs, double calc, double sigma) {
        const double g = (2 * calc + obs) / 3;
        return (obs - calc) * (obs - calc) / (sigma * sigma + 0.01 * g * g);
    };
    const double chi2 = (term(5000.0, ical(a) + ical(b), 50.0) + term(300.0, ical(c), 10.0)) / 2.0;
    EXPECT_NEAR(d.Chi2, chi2, 1e-4 * chi2);
}

// The normal equations have the same bits on 1, 2 and 8 threads.
TEST_F(Laue_Cycle_Fixture, NormalEquationsDoNotDependOnTheThreadCount) {
    // Enough reflections and parameters for both parallel parts to run on threads.
    ij.Refine_Param(1, 1);
    int p = 1;
    for (int a = 1; a <= 3; ++a)
        for (int q : {1, 2, 3, 4}) ij.cj->Refine(a, q, ++p);
    job.patt.pattern[0].Inc_Spect = 1;
    Global(41) = 0.2f;
    Refine_Global(41, ++p);
    int n = 0;
    for (int h = -8; h <= 8; ++h)
        for (int k = 0; k <= 11; ++k)
            for (int l = -14; l <= 14 && n < 2800; ++l) {
                if (Testing::Sin_Theta_Over_Lambda_Sq(Cell, h, k, l) > 0.8 * 0.8) continue;
                if (h == 0 && k == 0 && l == 0) continue;
                if (LTCX_Reflections_Utilities::Hkl_Absenti({h, k, l}, job.crystal.phase[0].SpG)) continue;
                Add(h, k, l, 100.0f + float(n % 101), 5.0f, 0.85f + 0.0004f * float(n % 2800), 1 + n % 2);
                ++n;
            }
    Set_Up_Laue();
    std::vector<float> rjac, vx;
    const int before = omp_get_max_threads();
    for (int t : {1, 2, 8}) {
        omp_set_num_threads(t);
        Laue_Cycle();
        if (rjac.empty()) {
            rjac = job.work.lsq.RJAC.data, vx = job.work.param.VX.data;
            EXPECT_NE(ij.RJAC(2, 2), 0.0f);
        } else {
            EXPECT_EQ(job.work.lsq.RJAC.data, rjac) << t;
            EXPECT_EQ(job.work.param.VX.data, vx) << t;
        }
    }
    omp_set_num_threads(before);
}

// The lines of numpy's curves (tools/gen_laue_routines_reference.py) by
// their first word.
std::map<std::string, std::vector<std::vector<double>>> Curve_Reference() {
    std::map<std::string, std::vector<std::vector<double>>> r;
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/laue_routines.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string key, w;
        s >> key;
        if (key.empty() || key[0] == '#') continue;
        std::vector<double> v;
        while (s >> w)
            if (w != "/") v.push_back(std::stod(w));
        r[key].push_back(v);
    }
    return r;
}

// The Chebyshev sum and flux of the band against numpy's chebval, their
// derivatives by the coefficients; the tabulated spectrum against
// numpy.interp with its codes' weights; the spectrum series of the
// corrections is the same flux.
TEST_F(Laue_Cycle_Fixture, WavelengthCurvesAgainstNumpy) {
    auto ref = Curve_Reference();
    ASSERT_EQ(ref["cheb"].size(), 1u);
    std::vector<float> c;
    for (double v : ref["cheb"][0]) c.push_back(float(v));
    const int n = int(c.size());
    ASSERT_EQ(ref["sum"].size(), 13u);
    for (const auto& r : ref["sum"]) {
        const float lambda = float(r[0]);
        float S = 0.0f, phi = 0.0f;
        std::vector<float> dS(c.size()), dphi(c.size());
        LAUE_CHEB_SUM(job, 1, lambda, n, c, S, dS);
        LAUE_CHEB_FLUX(job, 1, lambda, n, c, phi, dphi);
        EXPECT_NEAR(S, r[1], 2e-6) << lambda;
        EXPECT_NEAR(phi, r[2], 2e-6 * r[2]) << lambda;
        // The sum is linear in its coefficients: dS/dc_i at c_i = 1, others 0.
        for (int i = 0; i < n; ++i) {
            std::vector<float> e(std::size_t(n), 0.0f);
            e[std::size_t(i)] = 1.0f;
            float Si = 0.0f;
            LAUE_CHEB_SUM(job, 1, lambda, n, e, Si);
            EXPECT_FLOAT_EQ(dS[std::size_t(i)], Si);
            EXPECT_NEAR(dphi[std::size_t(i)], -phi * Si, 1e-6f);
        }
        // Through the observation's corrections (Lp 2.5, no efficiency term).
        Pattern_Entry& p = job.patt.pattern[0];
        p.Inc_Spect = 1, p.Det_Eff = 2;
        for (int i = 0; i < n; ++i) Global(41 + i) = c[std::size_t(i)];
        std::vector<float> d;
        EXPECT_NEAR(Run(Obs({1, 1, 1}, lambda, 100.0f), d), 2.5 * r[2], 1e-5 * r[2]) << lambda;
    }
    float none = 0.0f;
    LAUE_CHEB_FLUX(job, 1, 1.5f, 0, c, none);
    EXPECT_EQ(none, 1.0f);

    // The tabulated spectrum of six points, codes on points 2 and 5.
    Pattern_Entry& p = job.patt.pattern[0];
    const auto& t = ref["table"][0];
    ASSERT_EQ(t.size(), 12u);
    p.Inc_Spect = 6;
    for (int i = 0; i < 6; ++i) {
        p.Bkg_Pos[std::size_t(i)] = float(t[std::size_t(i)]);
        Global(41 + i) = float(t[std::size_t(6 + i)]);
    }
    job.globals.number[Pattern_Globals::Index(Global_Slot::Laue_Flux(2), 1)] = 7;
    job.globals.number[Pattern_Globals::Index(Global_Slot::Laue_Flux(5), 1)] = 8;
    for (const auto& r : ref["flux"]) {
        const Laue_Flux_Point f = LAUE_FLUX_TABLE(job, 1, float(r[0]));
        EXPECT_TRUE(f.inside) << r[0];
        EXPECT_NEAR(f.value, r[1], 1e-6) << r[0];
        // The value is w_lo y_j + w_hi y_(j+1): the weights of coded points
        // are the derivatives of the value by those points.
        for (auto [code, w] : {std::pair{f.code_lo, f.w_lo}, std::pair{f.code_hi, f.w_hi}}) {
            if (code == 0) continue;
            const int item = code == 7 ? 42 : 45;
            float& y = Global(item);
            const float keep = y;
            y = keep + 0.01f;
            const float up = LAUE_FLUX_TABLE(job, 1, float(r[0])).value;
            y = keep;
            EXPECT_NEAR(w, (up - f.value) / 0.01f, 1e-3f) << r[0] << " code " << code;
        }
    }
    for (float outside : {0.79f, 2.01f}) {
        const Laue_Flux_Point f = LAUE_FLUX_TABLE(job, 1, outside);
        EXPECT_FALSE(f.inside);
        EXPECT_EQ(f.value, 1.0f);
    }
}

// The correction curve of a pattern: its table (end intervals continued)
// and its polynomial against numpy, and the time-of-flight factor
// 0.5 d^4 g C of the intensity factor.
TEST_F(Laue_Cycle_Fixture, CorrectionCurvesAgainstNumpy) {
    auto ref = Curve_Reference();
    Correction_Table& c = job.setup.correction[0];
    const auto& t = ref["corrtable"][0];
    ASSERT_EQ(t.size(), 10u);
    // A Cor 1 file: x first, y second on each line.
    c.NUM_CORR_COEF() = 5;
    for (int i = 1; i <= 5; ++i) c.CORR_SIGMA(i) = float(t[std::size_t(i - 1)]), c.CORR_COEF(i) = float(t[std::size_t(4 + i)]);
    Pattern_Entry& p = job.patt.pattern[0];
    p.Cor = 1;
    for (const auto& r : ref["corr"]) EXPECT_NEAR(CORR_CURVE_TABLE(job, 1, float(r[0])), r[1], 1e-6) << r[0];
    // A Cor 2 file of layout 1: the polynomial's coefficients.
    const auto& coef = ref["poly"][0];
    c.NUM_CORR_COEF() = int(coef.size());
    for (std::size_t i = 0; i < coef.size(); ++i) c.CORR_COEF(int(i + 1)) = float(coef[i]);
    p.Cor = 0;
    for (const auto& r : ref["polyval"]) EXPECT_NEAR(CORR_CURVE_TABLE(job, 1, float(r[0])), r[1], 1e-6) << r[0];
    Global(9) = 1.7f;
    // Neither the table nor the polynomial in use: C = 1.
    EXPECT_NEAR(CORR_CURVE_SCALED(job, 1, 1.3f, 50.0f), 0.5 * 1.7 * std::pow(1.3, 4), 1e-6);
    p.Cor = 2;
    c.CORR_FUNCTION() = 2;   // layout 2 corrects the observed points, not the intensities
    EXPECT_NEAR(CORR_CURVE_SCALED(job, 1, 1.3f, 50.0f), 0.5 * 1.7 * std::pow(1.3, 4), 1e-6);
    c.CORR_FUNCTION() = 1;
    EXPECT_NEAR(CORR_CURVE_SCALED(job, 1, 1.3f, 50.0f), 0.5 * 1.7 * std::pow(1.3, 4) * 0.9625, 1e-6);
    p.Uni = 1;   // the time-of-flight intensity factor
    EXPECT_FLOAT_EQ(LP_FACTOR(job, 1, 1, 1.3f, 0.0f, 1.0f, 50.0f, 1), CORR_CURVE_SCALED(job, 1, 1.3f, 50.0f));
}

// The scale estimate of a Laue pattern against the least-squares scale of
// the same data: a P 1 crystal of one atom of constant form factor 5 at the
// origin has F2 = 25 at every reflection, so the least-squares scale of
// intensities I_i against 25 is their mean over 25, whatever their noise.
TEST(Laue_Scale_Estimate, RatioOfTheSumsIsTheLeastSquaresScale) {
    Testing::Temp_Folder dir{"laue_scale"};
    Testing::Test_Species flat{"Q", {0, 0, 0, 0, 0, 0, 0, 0, 5.0f}};
    Testing::Intint_Job ij{"P 1", {5.0, 6.0, 7.0, 90, 90, 90}, {{"Q1", "Q", 0, 0, 0, 0}}, 3000, 10, {flat}};
    Job_State& job = ij.job;
    Testing::Record_Messages(job);
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 6, 7}, {90, 90, 90}, job.crystal.phase[0].Cell));
    Pattern_Entry& p = job.patt.pattern[0];
    p.Uni = 10, p.Lambda_min = 0.8f, p.Lambda_max = 2.0f, p.Lambda_norm = 1.2f, p.Iwg = 0;
    p.Thmin = 0.02f, p.Thmax = 0.6f, p.Delta_SinTL = 0.002f;
    job.phase.In_Pattern(1, 1).Contribution = 1;
    job.int_data.laue.Size_Report(40);
    const float k = 3.7f;
    double sum = 0.0;
    int count = 0;
    for (int h = 1; h <= 3; ++h)
        for (int l = -2; l <= 2; ++l) {
            const float noise = 0.03f * float((h + 2 * l + 7) % 4);   // fixed, mean not 0
            const float I = 25.0f * k * (1.0f + noise);
            const int j = ij.Add(h, 1, l, I, 0.02f * I, 1);
            const std::size_t r = ij.Row(j);
            auto& R = job.work.refl;
            R.REFS(r, 4, 0) = 1.1f + 0.05f * float(count % 8);
            R.Code_ph(r, 0) = 1;
            auto& sets = job.int_data.laue.Data_Set;
            sets.resize(1);
            sets[0].resize(std::size_t(job.dims.MaxREFLX), 0);
            sets[0][r] = 1;
            sum += I;
            ++count;
        }
    SET_LAUE_WAVELENGTHS(job);
    std::array<float, NPHT> ratios{};
    LAUE_SCALE_ESTIMATE(job, 1, ratios);
    const double least_squares = (sum * 25.0) / (count * 25.0 * 25.0);
    EXPECT_NEAR(ratios[0], least_squares, 1e-5 * least_squares);
    EXPECT_NE(ratios[0], k);   // the noise moved it
    EXPECT_EQ(ratios[1], 0.0f);
    // The estimate multiplies the scale it found.
    ij.Param(Phase_Slot::Scale) = 2.0f;
    LAUE_SCALE_ESTIMATE(job, 1, ratios);
    EXPECT_NEAR(ratios[0], least_squares / 2.0, 1e-5 * least_squares);
}

}  // namespace
}  // namespace Korvel
