// The corrections of one reflection: Lorentz-polarisation against numpy,
// cylinder absorption, extinction, and the sample corrections with every
// derivative against central differences.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "crystal/cell.hpp"
#include "data/tests/data_job.hpp"
#include "state/fatal.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

namespace CS = LTCX_Crystallographic_Symmetry;
using Testing::Near_Rel;

// Each row of the reference file is one case of nine blank-separated fields, ending in the
// expected value. A single job serves the whole table, so each field that varies is written again
// for every row before the call, and nothing of the last row may be left to count in the next.
TEST(Lp_Factor, EveryGeometryAgreesWithNumpy) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/lp_factor_reference.txt");
    // Without this stop a missing file would give a loop of no rows, and only the count at the end
    // would show it.
    ASSERT_TRUE(in);
    std::string line;
    int cases = 0;
    Testing::Data_Job j(10, 10);
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        int ilo, job_code, ins, iabscor, k;
        float tth, mur, sent0;
        double expected;
        s >> ilo >> job_code >> ins >> iabscor >> tth >> mur >> sent0 >> k >> expected;
        Pattern_Entry& p = j.P();
        p.Uni = 0;
        p.Ilo = ilo;
        p.Job = job_code;
        p.Ins = ins;
        p.Iabscor = iabscor;
        p.muR = mur;
        p.Sent0 = sent0;
        p.Cthm = 0.8f;
        p.Rpolarz = 0.3f;
        p.PSD = 15.0f;
        j.job.phase.In_Pattern(1, 1).RMua = 0.05f;
        j.job.phase.In_Pattern(2, 1).RMua = 0.1f;
        // tth is 2theta in degrees: half of it times pi/180 is theta in radians. A tth of 60 gives
        // th = 0.5236, so the call receives sin^2 = 0.25 and sin = 0.5, while tth itself is passed
        // on in degrees.
        const float th = 0.5f * tth * 0.017453292f;
        const float f = LP_FACTOR(j.job, k, 1, std::sin(th) * std::sin(th), std::sin(th), std::cos(th), tth, 1);
        EXPECT_TRUE(Near_Rel(f, expected, 2.0e-5)) << line << " got " << f;
        ++cases;
    }
    // Guards against an empty or cut table, which would otherwise pass without having compared
    // much.
    EXPECT_GT(cases, 100);
}

TEST(Lp_Factor, IncidentSpectrumUsesTheEndIntervalsAndTimeOfFlightTheBank) {
    Testing::Data_Job j(10, 10);
    Pattern_Entry& p = j.P();
    p.Uni = 1;
    p.Cor = 1;
    j.job.globals.value[Pattern_Globals::Index(Global_Slot::TOF_2Theta, 1)] =
        1.6f;  // 2 sin(theta) of the bank
    // The pairs as the .cor reader stores them: x first, y second.
    Correction_Table& c = j.job.setup.correction[0];
    c.NUM_CORR_COEF() = 3;
    // The table becomes (1000, 1), (2000, 2), (3000, 4). The two intervals have different slopes,
    // 0.001 and 0.002, so a value taken from the wrong interval shows.
    for (int i = 1; i <= 3; ++i) {
        c.CORR_SIGMA(i) = 1000.0f * float(i);
        c.CORR_COEF(i) = float(1 << (i - 1));
    }
    struct Case { float x, y; };
    // Below the table, inside, at the last point and beyond: linear in the end intervals.
    for (const Case c : {Case{500, 0.5f}, Case{1500, 1.5f}, Case{3000, 4.0f}, Case{3500, 5.0f}})
        EXPECT_NEAR(LP_FACTOR(j.job, 1, 1, 2.0f, 0, 0, c.x, 1), 0.8f * 16.0f * c.y, 1.0e-4) << c.x;
    // The table and the bank value stay set, yet the result must be a plain 4: the table carried
    // down to x = 10 would give a factor of 0.01.
    p.Uni = 2;
    EXPECT_FLOAT_EQ(LP_FACTOR(j.job, 1, 1, 2.0f, 0, 0, 10.0f, 1), 4.0f);
}

TEST(Cylinder_Absorption, CoefficientsAtZeroAndOneSetPerPattern) {
    const std::array<float, 10> a = Cylinder_Coefficients(0.0f);
    // The indices count from 1, hence the i - 1 below; coefficients 3 and 5 are not compared.
    const std::pair<int, float> listed[] = {{1, 1.71133f}, {2, -0.0927f}, {4, -0.04582f}, {6, 0.003045f},
                                            {7, 0.01433902f}, {8, 0.351763f}, {9, 3.096631f}, {10, -0.00381535f}};
    // The tolerance grows with the value and has a floor: about 6.2e-4 for 3.096631, but 2e-6 for
    // 0.003045.
    for (auto [i, v] : listed) EXPECT_NEAR(a[std::size_t(i - 1)], v, 2.0e-6f * std::max(1.0f, std::fabs(v) * 100)) << i;
    Testing::Data_Job j(10, 10);
    j.job.dims.NumPATT = 2;
    CYLINDER_ABSORPTION(j.job, 1, 0.2f);
    // The second call must leave the set of pattern 1 alone. The two muR differ, so a shared set
    // would fail one of the exact comparisons that follow.
    CYLINDER_ABSORPTION(j.job, 2, 0.9f);
    EXPECT_EQ(j.D(1).CYL_ABS_COEFS, Cylinder_Coefficients(0.2f));
    EXPECT_EQ(j.D(2).CYL_ABS_COEFS, Cylinder_Coefficients(0.9f));
}

TEST(Extinction_Factor, ModelsAndDerivatives) {
    const std::array<float, 4> rec{2.0f, 0.8f, 0.3f, 0.2f};
    // dr and dg start at 5 so that the zeros expected of model 0 must have been written by the
    // call, not left over from here.
    float y = 0, dr = 5, dg = 5;
    EXTINCTION_FACTOR(1.0f, rec, 0.1f, 0.2f, 0, y, &dr, &dg);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(dr, 0.0f);
    EXPECT_EQ(dg, 0.0f);
    for (int model : {1, 2}) {
        const float r = 0.3f, g = 0.4f, h = 1.0e-3f;
        // This is the only call in the loop that passes the derivative pointers. The shifted calls
        // leave them out, so dr and dg still hold the values at (r, g) when they are compared with
        // the differences.
        EXTINCTION_FACTOR(1.5f, rec, r, g, model, y, &dr, &dg);
        EXPECT_LT(y, 1.0f);
        float yp, ym;
        EXTINCTION_FACTOR(1.5f, rec, r + h, g, model, yp);
        EXTINCTION_FACTOR(1.5f, rec, r - h, g, model, ym);
        EXPECT_NEAR(dr, (yp - ym) / (2 * h), 2.0e-3) << model;
        EXTINCTION_FACTOR(1.5f, rec, r, g + h, model, yp);
        EXTINCTION_FACTOR(1.5f, rec, r, g - h, model, ym);
        EXPECT_NEAR(dg, (yp - ym) / (2 * h), 2.0e-3) << model;
    }
}

// A cubic phase 1 in pattern 1 with its metric, for the sample corrections.
struct Pref_Job : Testing::Data_Job {
    // The reciprocal metric: for a cubic cell it is 1/a^2 on the diagonal, 0.04 for a = 5.
    Metric3 M{};
    // The cell stays cubic whatever symbol is given. With "P 1" or "P 4/m m m" only the symmetry
    // operators change, not the metric.
    explicit Pref_Job(const char* symbol = "P m -3 m", float a = 5.0f) : Data_Job(10, 10) {
        Phase_Crystal_Entry& c = job.crystal.phase[0];
        CS::Set_SpaceGroup(symbol, c.SpG);
        LTCX_Crystal_Metrics::Set_Crystal_Cell({a, a, a}, {90, 90, 90}, c.Cell);
        const float A = 1.0f / (a * a);
        M = {{{A, 0, 0}, {0, A, 0}, {0, 0, A}}};
        job.phase.In_Pattern(1, 1).Pr = {0, 0, 1};
        // Has to cover the highest parameter number a test gives out; the largest used here is 10.
        job.kvc.Num_Refined = 20;
    }
    // Returns a reference so that a test can set the value and Check_Derivative can shift it in
    // place.
    float& Par(int slot) { return job.phase_params.value[Phase_Params::Index(1, slot, 1)]; }
    void Number(int slot, int number) { job.phase_params.number[Phase_Params::Index(1, slot, 1)] = number; }
    float Corr() const { return job.work.refl.CORR(0, 0); }
    // Parameter numbers count from 1 and the derivative array from 0.
    float Deriv(int number) const { return job.work.param.DERIV(std::size_t(number - 1)); }
};

// 1/d^2, valid only for a cubic metric since it reads just the first diagonal element. For 123 and
// a = 5 it is 14 * 0.04 = 0.56.
float Q2(const Metric3& M, const Hkl3& h) { return M[0][0] * (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]); }

TEST(Pref_Orient, MarchDollaseAlongAndAcrossTheAxisAndOneValuePerOrbit) {
    // P 1 keeps the factor to a single angle to the axis; the averaging over a star would mix the
    // two limits tested here.
    Pref_Job j("P 1");
    j.P().Nor = 1;
    j.Par(Phase_Slot::Or1) = 0.7f;
    float prod = 1.0f;
    // The factor is (G1^2 cos^2 + sin^2 / G1)^(-3/2). Along the axis it becomes G1^-3 = 2.915 for
    // 0.7, and across it G1^1.5 = 0.586.
    for (auto [h, expected] : {std::pair{Hkl3{0, 0, 2}, std::pow(0.7f, -3.0f)}, std::pair{Hkl3{1, 0, 0}, std::pow(0.7f, 1.5f)}}) {
        PREF_ORIENT_CW(j.job, 1, 1, 1, 1, Q2(j.M, h), 0.0f, h, j.M, 0.3f, prod, 0);
        EXPECT_NEAR(j.Corr(), expected, 1.0e-5 * expected);
    }
    // Averaged over the 48 operators of m-3m, every member of an orbit has one value.
    Pref_Job c;
    c.P().Nor = 1;
    c.Par(Phase_Slot::Or1) = 0.8f;
    float first = 0.0f;
    for (const Hkl3& h : {Hkl3{1, 2, 3}, Hkl3{3, -1, 2}, Hkl3{-2, 3, -1}, Hkl3{2, 1, -3}}) {
        PREF_ORIENT_CW(c.job, 1, 1, 1, 1, Q2(c.M, h), 0.1f, h, c.M, 0.3f, prod, 0);
        // Zero marks that no member has been computed yet, which works because the March-Dollase
        // factor is positive. The first member then becomes the reference for the other three.
        if (first == 0.0f) first = c.Corr();
        EXPECT_NEAR(c.Corr(), first, 1.0e-6f);
    }
    // Nor 0 across the axis: alpha^2 = (pi/2)^2.
    Pref_Job e("P 1");
    e.P().Nor = 0;
    e.Par(Phase_Slot::Or1) = 0.1f;
    PREF_ORIENT_CW(e.job, 1, 1, 1, 1, Q2(e.M, {1, 0, 0}), 0.0f, {1, 0, 0}, e.M, 0.3f, prod, 0);
    // The angle enters in radians: exp(0.24674) is about 1.28.
    EXPECT_NEAR(e.Corr(), std::exp(0.1f * 2.4674013f), 1.0e-6);
}

// At G1 = 1 the March-Dollase factor of one reflection has the slope
// -3/2 (3 cos^2 - 1) and the second derivative 15/4 (3 cos^2 - 1)^2 - 3. Over
// a cubic star the first averages to 0, whatever the axis: the data give G1
// no first-order information there, and the factor moves as (G1 - 1)^2 (the
// star of 100 about [001]: cos^2 1 twice and 0 four times, so 1 + 2.25 d^2;
// of 111: cos^2 1/3 throughout, so 1 - 1.5 d^2). A tetragonal star of 100
// about [001] keeps the slope 3/2.
TEST(Pref_Orient, MarchDollaseHasNoSlopeAtOneOverACubicStar) {
    const Hkl3 axes[] = {{0, 0, 1}, {1, 1, 1}, {1, 2, 3}};
    for (const char* symbol : {"P m -3 m", "P 2 3", "F -4 3 m"}) {
        for (const Hkl3& axis : axes) {
            for (const Hkl3& h : {Hkl3{1, 0, 0}, Hkl3{1, 1, 0}, Hkl3{1, 1, 1}, Hkl3{1, 2, 3}, Hkl3{2, 1, 0}}) {
                SCOPED_TRACE(std::string(symbol) + " h " + std::to_string(int(h[0])) + std::to_string(int(h[1])) +
                             std::to_string(int(h[2])) + " axis " + std::to_string(int(axis[0])) +
                             std::to_string(int(axis[1])) + std::to_string(int(axis[2])));
                Pref_Job j(symbol);
                j.P().Nor = 1;
                j.job.phase.In_Pattern(1, 1).Pr = {axis[0], axis[1], axis[2]};
                j.Number(Phase_Slot::Or1, 1);
                j.Par(Phase_Slot::Or1) = 1.0f;
                float prod = 1.0f;
                // Taken at exactly G1 = 1 with derivatives on; the two calls after it need only
                // CORR, so they pass 0.
                PREF_ORIENT_CW(j.job, 1, 1, 1, 1, Q2(j.M, h), 0.0f, h, j.M, 0.3f, prod, 1);
                EXPECT_NEAR(j.Deriv(1), 0.0f, 2.0e-6f);
                const float d = 0.01f;
                j.Par(Phase_Slot::Or1) = 1.0f + d;
                PREF_ORIENT_CW(j.job, 1, 1, 1, 1, Q2(j.M, h), 0.0f, h, j.M, 0.3f, prod, 0);
                const float up = j.Corr();
                j.Par(Phase_Slot::Or1) = 1.0f - d;
                PREF_ORIENT_CW(j.job, 1, 1, 1, 1, Q2(j.M, h), 0.0f, h, j.M, 0.3f, prod, 0);
                EXPECT_NEAR(up, j.Corr(), 2.0e-5f);   // even in G1 - 1 to third order
                // The curvature is known in closed form for these two stars about [001]. With d =
                // 0.01 the expected shifts are 2.25e-4 and -1.5e-4, both well above the tolerance
                // of 2e-5.
                if (axis == axes[0] && (h == Hkl3{1, 0, 0} || h == Hkl3{1, 1, 1})) {
                    EXPECT_NEAR(up - 1.0f, (h == Hkl3{1, 0, 0} ? 2.25f : -1.5f) * d * d, 2.0e-5f);
                }
            }
        }
    }
    // The metric is the same cubic one as above, so the slope comes from the operators alone: they
    // keep every member of the star of 100 across [001], where cos^2 = 0 and -3/2 (0 - 1) = 1.5.
    Pref_Job t("P 4/m m m");
    t.P().Nor = 1;
    t.Number(Phase_Slot::Or1, 1);
    t.Par(Phase_Slot::Or1) = 1.0f;
    float prod = 1.0f;
    PREF_ORIENT_CW(t.job, 1, 1, 1, 1, Q2(t.M, {1, 0, 0}), 0.0f, {1, 0, 0}, t.M, 0.3f, prod, 1);
    EXPECT_NEAR(t.Deriv(1), 1.5f, 1.0e-5f);
}

// The derivative stored for a parameter against the central difference of CORR.
void Check_Derivative(Pref_Job& j, const std::function<void(int)>& call, float& value, int number, const char* what) {
    // The step is a thousandth of the value but at least 1e-4, so a small or zero parameter still
    // moves: 0.8 gives 8e-4, while 0.05 gives 1e-4.
    const float v0 = value, h = std::max(1.0e-3f * std::fabs(v0), 1.0e-4f);
    value = v0 + h;
    call(0);
    const float up = j.Corr();
    value = v0 - h;
    call(0);
    const float down = j.Corr();
    // The value must be restored before the last call, since the stored derivative belongs to the
    // centre point and later checks start from it.
    value = v0;
    // Cleared so that Deriv reads what the next call stores; a term that is never stored reads as
    // 0 and fails when the numeric slope is not small.
    std::fill(j.job.work.param.DERIV.data.begin(), j.job.work.param.DERIV.data.end(), 0.0f);
    call(1);
    const float numeric = (up - down) / (2 * h);
    // The tolerance is absolute for slopes up to 1 and relative beyond.
    EXPECT_NEAR(j.Deriv(number), numeric, 2.0e-3f * std::max(1.0f, std::fabs(numeric))) << what;
}

TEST(Pref_Orient, ConstantWavelengthDerivatives) {
    for (int nor : {0, 1, 2, 3}) {
        Pref_Job j;
        j.P().Nor = nor;
        j.P().MORE = 1;
        j.P().Ratio = 0.5f;
        j.Par(Phase_Slot::Bover) = 0.4f;  // Bov
        j.Par(Phase_Slot::Or1) = 0.8f;
        j.Par(Phase_Slot::Or2) = 0.2f;
        Profile_Pattern_Entry& ax = j.job.profile.In_Pattern(1, 1);
        ax.naxes = 2;
        ax.N_Int_steps = 6;
        ax.PO_Axes[0] = {0, 0, 1, 0};
        ax.PO_Axes[1] = {1, 1, 0, 0};
        j.Par(Phase_Slot::PO_MDol_1) = 0.7f;
        j.Par(Phase_Slot::PO_Frac_1) = 0.6f;
        j.Par(Phase_Slot::PO_MDol_1 + 2) = 1.3f;
        // The float& return type is needed: without it the lambda would return a copy, which could
        // be neither assigned to nor shifted by Check_Derivative.
        auto G = [&](int g) -> float& { return j.job.globals.value[Pattern_Globals::Index(g, 1)]; };
        G(Global_Slot::P0_Mabs) = 0.05f;
        G(Global_Slot::Cp_Mabs) = 0.1f;
        G(Global_Slot::Tau_Mabs) = 0.3f;
        int number = 0;
        // The order of this list fixes the numbers 1 to 6, and the globals of the next line follow
        // with 7 to 10. The checks below name these numbers, so a change of order has to be made
        // in both places.
        for (int slot : {2, 12, 13, 85, 86, 87}) j.Number(slot, ++number);
        for (int g = 10; g <= 13; ++g) j.job.globals.number[Pattern_Globals::Index(g, 1)] = ++number;
        const Hkl3 h{1, 2, 3};
        const float s2 = Q2(j.M, h) / 4;
        auto call = [&](int der) {
            float prod = 1.0f;
            // The fourth argument is 2, the second wavelength, because only its factor depends on
            // the ratio. prod is local to the lambda, so each call starts from 1.
            PREF_ORIENT_CW(j.job, 1, 1, 2, 1, Q2(j.M, h), s2, h, j.M, 0.35f, prod, der);
        };
        Check_Derivative(j, call, j.Par(Phase_Slot::Bover), 1, "Bov");
        // Nor 0 and 1 take their parameters from Or1 and Or2, while 2 and 3 take them from the
        // list of axes, so only the set in use is checked.
        if (nor <= 1) {
            Check_Derivative(j, call, j.Par(Phase_Slot::Or1), 2, "Pref1");
            Check_Derivative(j, call, j.Par(Phase_Slot::Or2), 3, "Pref2");
        } else {
            Check_Derivative(j, call, j.Par(Phase_Slot::PO_MDol_1), 4, "MD-r 1");
            Check_Derivative(j, call, j.Par(Phase_Slot::PO_Frac_1), 5, "fraction 1");
            Check_Derivative(j, call, j.Par(Phase_Slot::PO_MDol_1 + 2), 6, "MD-r 2");
        }
        Check_Derivative(j, call, G(Global_Slot::P0_Mabs), 7, "P0_mabs");
        Check_Derivative(j, call, G(Global_Slot::Cp_Mabs), 8, "Cp_mabs");
        Check_Derivative(j, call, G(Global_Slot::Tau_Mabs), 9, "Tau_mabs");
        // The ratio is varied in the pattern entry, although its parameter number is held among
        // the globals.
        Check_Derivative(j, call, j.P().Ratio, 10, "Lambda_rat");
    }
    // The first wavelength's factor holds no ratio: no term for it.
    Pref_Job j;
    j.job.globals.number[Pattern_Globals::Index(Global_Slot::Lambda_Rat, 1)] = 1;
    float prod = 1.0f;
    PREF_ORIENT_CW(j.job, 1, 1, 1, 1, 0.1f, 0.025f, {1, 0, 0}, j.M, 0.3f, prod, 1);
    EXPECT_EQ(j.Deriv(1), 0.0f);
}

TEST(Pref_Orient, TimeOfFlightAbsorptionExtinctionAndModels) {
    for (int iabscor : {1, 2, 3, 4}) {
        for (float abs1 : {0.2f, 4.0f}) {
            Pref_Job j;
            j.P().Iabscor = iabscor;
            j.job.globals.value[Pattern_Globals::Index(Global_Slot::Lambda, 1)] = 1.2f;
            CYLINDER_ABSORPTION(j.job, 1, 0.6f);
            // d is set by hand and not derived from h: 110 in this cell would give 3.54.
            j.job.work.refl.REFS(0, 3, 0) = 1.7f;   // d
            j.job.work.refl.FF(0, 0) = 4.0e4f;
            // Gives 0.02 and 0.4 for Iabscor 1, and 0.1 and 2 for the others.
            j.Par(Phase_Slot::Shp1) = abs1 * (iabscor == 1 ? 0.1f : 0.5f);
            j.Par(Phase_Slot::Shp2) = 0.05f;
            j.Par(Phase_Slot::ExtTOF) = 0.6f;  // ExtTOF
            j.Par(Phase_Slot::Bover) = 0.3f;
            // Numbers given through Shp1, Shp2 and Shape1 are checked below through TOF_Abs1,
            // TOF_Abs2 and ExtTOF, so the two names of each pair have to index the same slot.
            j.Number(Phase_Slot::Shp1, 1);
            j.Number(Phase_Slot::Shp2, 2);
            j.Number(Phase_Slot::Shape1, 3);
            j.Number(Phase_Slot::Bover, 4);
            const Hkl3 h{1, 1, 0};
            auto call = [&](int der) {
                float prod = 1.0f;
                PREF_ORIENT_TOF(j.job, 1, 1, 1, Q2(j.M, h), Q2(j.M, h) / 4, h, j.M, prod, der);
            };
            Check_Derivative(j, call, j.Par(Phase_Slot::TOF_Abs1), 1, "TOF_Abs1");
            if (iabscor == 1) Check_Derivative(j, call, j.Par(Phase_Slot::TOF_Abs2), 2, "TOF_Abs2");
            Check_Derivative(j, call, j.Par(Phase_Slot::Bover), 4, "Bov");
            for (float ext : {0.6f, 40.0f}) {   // the series and the asymptotic Laue branch
                j.Par(Phase_Slot::Shape1) = ext;
                Check_Derivative(j, call, j.Par(Phase_Slot::ExtTOF), 3, "ExtTOF");
            }
        }
    }
    Pref_Job j;
    j.P().Nor = 3;
    float prod = 1.0f;
    // Caught by hand so that the text of the stop can be compared, leading blank included; a call
    // that returns is reported as a failure.
    try {
        PREF_ORIENT_TOF(j.job, 1, 1, 1, 0.1f, 0.025f, {1, 0, 0}, j.M, prod, 0);
        ADD_FAILURE() << "no stop";
    } catch (const Run_Stop& e) {
        EXPECT_STREQ(e.what(), " Illegal value of NORI for TOF");
    }
}

}  // namespace
}  // namespace Korvel
