/*
 * Checks calculated integrated intensities and the normal-equation rows formed from them, mostly
 * by comparing each analytic derivative with a central difference. The first group of tests runs
 * whole cycles on an Intint_Job: the calculated intensity is recovered from the ratio of observed
 * to calculated sums, and the derivative from VX. A second group fixes the calculated values by
 * hand, so that grouping, domain and weight factors can be worked out on paper. The remaining
 * tests mostly call CALC_F2_REFL directly and compare it with weighted sums of single kernel
 * results. Parameter values are changed in place, so the structure caches are cleared before the
 * next evaluation.
 */
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

#include "single_crystal/intint.hpp"
#include "math/fixed_format.hpp"
#include "single_crystal/tests/intint_job.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/kvc_frame.hpp"
#include "state/mag_domains.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "structure_factors/tests/mag_job.hpp"
#include "state/run_files.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

using Testing::Intint_Job;
using Testing::Test_Atom;

// Monoclinic, with beta the one angle away from 90 degrees, as P 1 21/c 1 requires.
const std::array<double, 6> Cell{5.21, 7.83, 9.42, 90, 104.3, 90};

// Si1 has Biso 0 and six anisotropic terms instead, so both kinds of thermal parameter are
// present. Its first term, 0.004, is the value that the tests reach as parameter 13 of atom 4.
std::vector<Test_Atom> Atoms() {
    return {{"Fe1", "Fe", 0.113, 0.271, 0.364, 0.45, 1.0, {}, 0},
            {"O1", "O", 0.402, 0.088, 0.157, 0.80, 1.0, {}, 0},
            {"O2", "O", 0.731, 0.416, 0.033, 0.65, 1.0, {}, 0},
            {"Si1", "Si", 0.255, 0.612, 0.821, 0.0, 1.0, {0.004, 0.003, 0.002, 0.0004, -0.0003, 0.0002}, 2}};
}

// Holds the derivative check shared by the tests below. It relies on sigma 1 and unit weights, and
// on one reflection or group being observed at a time, so that the single ratio and the single VX
// entry belong to the same intensity.
struct Cycle_Test : ::testing::Test {
    Intint_Job t{"P 1 21/c 1", Cell, Atoms()};
    Job_State& job = t.job;
    std::vector<int> active;   // reflections observed in the next evaluation
    static constexpr float Fobs = 1000.0f;

    // Only reflection j observed (the others below Rmub sigma).
    void Only(int j) {
        // With RMub and sigma both 1 the limit is 1: an observed value of 0 falls below it and
        // 1000 passes.
        job.phase.In_Pattern(1, 1).RMub = 1.0f;
        for (int i = 1; i <= t.nref; ++i) job.work.refl.FOBS(t.Row(i), 0) = i == j ? Fobs : 0.0f;
    }
    // Icalc of the observed reflection (or group).
    double Icalc() { return Fobs / t.Ratio(); }
    template <class Set>
    double Numeric(Set set, double x0, double h) {
        set(x0 + h);
        // A central difference, whose error falls with h squared. The ratio is Fobs / Icalc, so a
        // ratio of 2.5 stands for an Icalc of 400.
        const double up = Icalc();
        set(x0 - h);
        const double down = Icalc();
        set(x0);
        return (up - down) / (2 * h);
    }
    // dIcal/dp of the cycle's row: VX(p) = D dI/dp (sigma 1, unit weights).
    double Analytic(int p, double& ical) {
        // Icalc is taken before the cycle at the same parameter values. If it is 400 and dI/dp is
        // 50, VX holds 600 x 50 = 30000, and dividing by 600 gives 50 back. The division needs
        // Icalc to differ from Fobs.
        ical = Icalc();
        t.Cycle(job.phase.Domain_Fractions_Present);
        return t.VX(p) / (Fobs - ical);
    }
    // x0 must be the value the parameter holds now: the analytic side is evaluated at the stored
    // value, the numeric side around x0. The tolerance is relative for slopes above 1 and absolute
    // below, so a slope near zero does not fail on rounding.
    void Expect_Derivative(int p, auto set, double x0, double h, double tol = 2e-3) {
        double ical = 0;
        const double a = Analytic(p, ical);
        const double num = Numeric(set, x0, h);
        EXPECT_NEAR(a, num, tol * std::max(1.0, std::abs(num))) << "parameter " << p;
    }
};

TEST_F(Cycle_Test, ScaleAndStructureDerivatives) {
    t.Add(2, 1, 3, Fobs, 1.0f);
    t.Add(1, 2, -2, Fobs, 1.0f);
    t.cj->Refine(1, 1, 1);      // x of Fe1
    t.cj->Refine(2, 4, 2);      // Biso of O1
    t.cj->Refine(4, 13, 3);     // beta11 of Si1
    t.Refine_Param(1, 4);       // Scale
    t.Param(Phase_Slot::Scale) = 0.7f;
    // Both reflections stay in the list but one counts at a time, so an error in one derivative
    // cannot be hidden by the other's. The steps follow the size of the parameters, down to 1e-4
    // for a value of 0.004.
    for (int j : {1, 2}) {
        Only(j);
        Expect_Derivative(1, [&](double v) { t.cj->Value(1, 1) = float(v); }, 0.113, 1e-3);
        Expect_Derivative(2, [&](double v) { t.cj->Value(2, 4) = float(v); }, 0.80, 1e-2);
        Expect_Derivative(3, [&](double v) { t.cj->Value(4, 13) = float(v); }, 0.004, 1e-4);
        Expect_Derivative(
            4, [&](double v) { t.Param(Phase_Slot::Scale) = float(v); }, 0.7, 1e-3);
    }
}

// The domain fractions Dom_x1.. (parameters 2, 3) with the last domain the
// complement, for two and three domains.
// Every coordinate of every atom, through the operators of P 1 21/c 1.
TEST_F(Cycle_Test, PositionDerivativesOfEveryAtom) {
    t.Add(3, 2, -4, Fobs, 1.0f);
    t.Add(1, 3, 2, Fobs, 1.0f);
    int p = 0;
    // Numbers 1 to 12 are given out in this order, and the loop that checks them has to walk atoms
    // and coordinates the same way.
    for (int a = 1; a <= 4; ++a)
        for (int q = 1; q <= 3; ++q) t.cj->Refine(a, q, ++p);
    for (int j : {1, 2}) {
        Only(j);
        p = 0;
        for (int a = 1; a <= 4; ++a)
            for (int q = 1; q <= 3; ++q) {
                // Read from the table before the setter changes it, so the last call of the setter
                // puts back exactly the stored value.
                const float x0 = t.cj->Value(a, q);
                Expect_Derivative(++p, [&](double v) { t.cj->Value(a, q) = float(v); }, x0, 1e-3);
            }
    }
}

TEST_F(Cycle_Test, DomainFractionsWithTheComplement) {
    for (int N : {2, 3}) {
        SCOPED_TRACE(N);
        job.phase.phase[0].N_Domains = N;
        job.phase.Domain_Fractions_Present = true;
        // Restarts the list for the second value of N, so its reflections overwrite those of the
        // first from the top slot down.
        t.nref = 0;
        // One reflection per domain, with the domain number as its code.
        for (int d = 1; d <= N; ++d) t.Add(2, 1, d, Fobs, 1.0f, d);
        t.Refine_Param(1, 1);
        t.Refine_Param(2, 2);
        if (N == 3) t.Refine_Param(3, 3);
        t.Param(Phase_Slot::Scale) = 0.9f;
        // With two domains the last fraction is 1 - 0.2 = 0.8; with three it is 1 - 0.2 - 0.3 =
        // 0.5. Raising a free fraction therefore lowers the intensity of the last domain, and its
        // derivative must come out negative there.
        t.Param(2) = 0.2f;
        t.Param(3) = 0.3f;
        for (int j = 1; j <= N; ++j) {
            Only(j);
            Expect_Derivative(
                1, [&](double v) { t.Param(Phase_Slot::Scale) = float(v); }, 0.9, 1e-3);
            Expect_Derivative(2, [&](double v) { t.Param(2) = float(v); }, 0.2, 1e-3);
            if (N == 3) Expect_Derivative(3, [&](double v) { t.Param(3) = float(v); }, 0.3, 1e-3);
        }
    }
    job.phase.Domain_Fractions_Present = false;
}

// The lambda/2 harmonic: its fraction, the scale and the structure through
// the harmonic; a code-0 reflection fitted by its harmonic alone with Scale2.
TEST_F(Cycle_Test, HalfWavelengthHarmonic) {
    // The first reflection has its own intensity plus that of its harmonic. The second, 2 0 1, is
    // extinguished by the c glide (l odd), while its harmonic 4 0 2 is not.
    t.Add(1, 1, 1, Fobs, 1.0f);
    t.Add(2, 0, 1, Fobs, 1.0f, 0);
    t.Set_IWW(1, 1);
    t.Set_IWW(2, 2);
    t.Param(Phase_Slot::X_Lamb1_2) = 0.1f;
    // Slot 35 gets parameter number 1, and the check of number 1 below varies X_Lamb1_2, so the
    // two must be the same slot.
    t.Refine_Param(35, 1);
    t.Refine_Param(1, 2);
    t.Refine_Param(2, 3);
    // Slot 2 acts as the second scale here; in the domain tests the same slot holds a domain
    // fraction.
    t.Param(2) = 0.5f;
    t.cj->Refine(1, 1, 4);
    for (int j : {1, 2}) {
        Only(j);
        Expect_Derivative(
            1, [&](double v) { t.Param(Phase_Slot::X_Lamb1_2) = float(v); }, 0.1, 1e-3);
        Expect_Derivative(4, [&](double v) { t.cj->Value(1, 1) = float(v); }, 0.113, 1e-3);
        Expect_Derivative(j == 1 ? 2 : 3, [&](double v) { t.Param(j == 1 ? 1 : 2) = float(v); }, j == 1 ? 1.0 : 0.5, 1e-3);
    }
    // The code-0 reflection is the harmonic (4, 0, 2) at Scale2 x fraction.
    Only(2);
    auto a = t.cj->Args(1, 4, 0, 2);
    const double f2 = t.cj->F2(a);
    // The reflection's own intensity does not enter: the expected value is 0.05 x F2 of 4 0 2
    // alone.
    EXPECT_NEAR(Icalc(), 0.5 * 0.1 * f2, 1e-4 * f2);
    // Both harmonics took their slots below the reflections, in order.
    EXPECT_EQ(job.work.refl.ICOD(std::size_t(job.dims.MaxREFLX - 2 - 2 - 1), 0), 2);
}

// A powder cluster: two members (-1) and the reflection that carries their
// total; the sums of the three values and derivatives.
TEST_F(Cycle_Test, ClusterSums) {
    // With iPow at 2 a negative observed value marks a member whose total follows. The three
    // calculated values are summed before they are compared with 1000.
    job.int_data.At(1, 1).iPow = 2;
    t.Add(1, 1, 0, -1.0f, 1.0f);
    t.Add(0, 2, 1, -1.0f, 1.0f);
    t.Add(1, 0, 2, Fobs, 1.0f);
    t.cj->Refine(1, 2, 1);
    t.Refine_Param(1, 2);
    Expect_Derivative(1, [&](double v) { t.cj->Value(1, 2) = float(v); }, 0.271, 1e-3);
    Expect_Derivative(
        2, [&](double v) { t.Param(Phase_Slot::Scale) = float(v); }, 1.0, 1e-3);
    // One row: RJAC(1, 1) is the square of the summed derivative.
    double ical = 0;
    // Distinguishes one summed row from three separate ones: slopes 3, 4 and 5 give 12^2 = 144 as
    // one row, but 9 + 16 + 25 = 50 if each reflection were added by itself.
    const double d = Analytic(1, ical);
    EXPECT_NEAR(t.RJAC(1, 1), d * d, 1e-4 * d * d);
}

// The rows under the weighting schemes: VX(p) = D q / v dI/dp.
TEST_F(Cycle_Test, WeightingSchemesOfTheRows) {
    // Sigma 4 makes the plain variance 16, so the terms added by the schemes can be told apart
    // from it.
    t.Add(2, 1, 3, 0.0f, 4.0f);
    t.cj->Refine(1, 3, 1);
    auto& pf = job.patt.pattern[0];
    pf.Wght = {0.1f, 0.5f, 2.0f, 3.0f, 4.0f, 0.4f};
    const float sigma = 4.0f;
    for (int iwg : {0, 2, 3}) {
        SCOPED_TRACE(iwg);
        pf.Iwg = iwg;
        job.phase.In_Pattern(1, 1).RMub = 0.0f;
        // An observed value of 1 makes the ratio 1 / Icalc, which yields Icalc. It counts as
        // observed because RMub has been set to 0.
        job.work.refl.FOBS(t.Row(1), 0) = 1.0f;
        const double ic = 1.0 / t.Ratio();
        // Half of Icalc keeps the difference fo - ic well away from zero, where any weight would
        // give the same VX.
        const double fo = 0.5 * ic;
        job.work.refl.FOBS(t.Row(1), 0) = float(fo);
        auto ical = [&] { return fo / t.Ratio(); };
        const double h = 1e-3;
        t.cj->Value(1, 3) = float(0.364 + h);
        const double up = ical();
        t.cj->Value(1, 3) = float(0.364 - h);
        const double down = ical();
        t.cj->Value(1, 3) = 0.364f;
        const double dI = (up - down) / (2 * h);
        const double st = job.work.refl.REFS(t.Row(1), 3, 0);
        double v = sigma * sigma, q = 1.0;
        // For ic = 100 and fo = 50 the mean (200 + 50) / 3 is 83.3, and the variance becomes 16 +
        // 69.4 = 85.4.
        if (iwg == 2) v += 0.01 * std::pow((2 * ic + fo) / 3, 2);
        if (iwg == 3) {
            q = std::exp(2.0 * st * st);
            // For ic = 100 and fo = 50, P is 20 + 60 = 80 and the variance 16 + 64 + 40 + 3 + 4 st
            // = 123 + 4 st. The factor q multiplies the row and is not part of the variance.
            const double P = 0.4 * fo + 0.6 * ic;
            v += std::pow(0.1 * P, 2) + 0.5 * P + 3.0 + 4.0 * st;
        }
        t.Cycle();
        EXPECT_NEAR(t.VX(1), (fo - ic) * q / v * dI, 2e-3 * std::abs((fo - ic) * q / v * dI));
    }
}

TEST(Intint_Weight_Cases, TheTableOfThePart) {
    Int_Phase_Data d;
    d.MeanVar = 7.0f;
    const std::array<float, 6> w{};
    struct Case {
        int iwg;
        float rmuc, chi2, want;
    } cases[] = {
        {2, 0.0f, 0.0f, 125.0f},   // 25 + 0.01 x 100^2
        {0, 0.0f, 0.0f, 25.0f},
        {1, 0.0f, 0.0f, 7.0f},
        {0, 1.0f, 4.0f, 100.0f},   // Rmuc above 0.9: times Chi2
        {0, 0.5f, 4.0f, 25.0f},    // below: Chi2 ignored
        {0, 1.0f, 0.0f, 25.0f},    // a Chi2 not formed yet leaves the variance alone
        {0, 0.95f, 0.05f, 25.0f},
        {0, 0.95f, 2.0f, 50.0f},
    };
    for (const Case& c : cases) {
        // The arguments fix both intensities at 100 and sigma at 5, hence the plain variance of
        // 25. Every w is zero, yet scheme 2 still adds 0.01 x 100^2.
        d.Chi2 = c.chi2;
        EXPECT_FLOAT_EQ(Intint_Weight(c.iwg, w, d, c.rmuc, 100.0f, 100.0f, 5.0f, 0.3f).v, c.want) << c.iwg << " " << c.rmuc;
    }
    // A mean variance of zero is replaced by a tiny positive number, so that a weight 1 / v stays
    // finite.
    d.MeanVar = 0.0f;
    EXPECT_FLOAT_EQ(Intint_Weight(1, w, d, 0.0f, 1.0f, 1.0f, 1.0f, 0.3f).v, 1.0e-10f);
}

// Fixed calculated values (a profile-matching phase keeps FF): the groups of
// the intensities without normal matrix, and the scale of domain 4.
struct Fixed_Values : ::testing::Test {
    Intint_Job t{"P 1 21/c 1", Cell, Atoms()};
    Job_State& job = t.job;
    // Jbt 2 is profile matching, where a reflection keeps its previous calculated value; the atoms
    // of the job then play no part.
    void SetUp() override { job.stfac.phase[0].Jbt = 2; }
    void Add(float fobs, float sigma, float ff, int cod = 1) {
        // The index l grows with the list, so no reflection occurs twice. FF is written after Add
        // has returned the reflection's number, which selects the row.
        const int j = t.Add(1, 1, t.nref + 1, fobs, sigma, cod);
        t.FF(j) = ff;
    }
};

TEST_F(Fixed_Values, GroupsAndRatios) {
    // With sigma 10 the limit is 30: 300 counts as observed and 20 does not.
    job.phase.In_Pattern(1, 1).RMub = 3.0f;
    struct Case {
        int ipow;
        float want;
    } cases[] = {{2, 300.0f / 180.0f}, {0, 300.0f / 70.0f}};
    // With iPow 2 the two members join the total, 50 + 60 + 70 = 180. With iPow 0 they are left
    // out and 70 remains.
    for (const Case& c : cases) {
        t.nref = 0;
        job.int_data.At(1, 1).iPow = c.ipow;
        Add(-1.0f, 10.0f, 50.0f);
        Add(-1.0f, 10.0f, 60.0f);
        Add(300.0f, 10.0f, 70.0f);
        EXPECT_FLOAT_EQ(t.Ratio(), c.want) << c.ipow;
    }
    // A member followed by an unobserved reflection: the group is dropped.
    t.nref = 0;
    // The unobserved 20 ends the group, and the 50 before it must not leak into the next
    // reflection: that would give 300 / 120 instead of 300 / 70.
    job.int_data.At(1, 1).iPow = 2;
    Add(-1.0f, 10.0f, 50.0f);
    Add(20.0f, 10.0f, 60.0f);
    Add(300.0f, 10.0f, 70.0f);
    EXPECT_FLOAT_EQ(t.Ratio(), 300.0f / 70.0f);
    // No reflection observed: 0.
    t.nref = 0;
    // An empty sum has to give 0 and not the quotient 0 / 0.
    Add(20.0f, 10.0f, 60.0f);
    EXPECT_EQ(t.Ratio(), 0.0f);
}

TEST_F(Fixed_Values, FourDomainsTakeTheComplement) {
    job.phase.phase[0].N_Domains = 4;
    job.phase.Domain_Fractions_Present = true;
    t.Param(Phase_Slot::Scale) = 2.0f;
    // Domain 4 takes 1 - 0.2 - 0.3 - 0.1 = 0.4, so the calculated intensity is 2 x 0.4 x 50 = 40
    // and the ratio 2.5.
    t.Param(2) = 0.2f, t.Param(3) = 0.3f, t.Param(4) = 0.1f;
    Add(100.0f, 1.0f, 50.0f, 4);
    EXPECT_FLOAT_EQ(t.Ratio(), 100.0f / (2.0f * 0.4f * 50.0f));
    RFACT_INTINT(job, 1, 1, 2, 1);
    EXPECT_FLOAT_EQ(job.int_data.DOMAIN_FRACTIONS[4], 0.4f);
    // A domain phase's rows carry the pattern weight too.
    job.kvc_frame.Pattern_Weight[0] = 0.5f;
    t.Refine_Param(1, 1);
    t.Cycle(true);
    // The slope with respect to the scale is 0.4 x 50 = 20, so VX must be (100 - 40) x 0.5 x 20 =
    // 600.
    const float I = 2.0f * 0.4f * 50.0f, dI = 0.4f * 50.0f;
    EXPECT_FLOAT_EQ(t.VX(1), (100.0f - I) * 0.5f * dI);
}

TEST_F(Fixed_Values, ExtinctionMarkIsReportedOnceAndCleared) {
    auto* hooks = Testing::Record_Messages(job);
    Add(100.0f, 1.0f, 50.0f);
    job.run.EXTINCTION_WARNING = true;
    job.run.EXTINCTION_WARNING_TEXT = " ----> WARNING!: Extinction correction fixed to 1.0 for reflection: x";
    // Two cycles with the mark set once: the first reports and clears it, the second must stay
    // silent.
    t.Cycle();
    t.Cycle();
    int seen = 0;
    for (const auto& l : hooks->lines) seen += l.find("Extinction correction fixed") != std::string::npos;
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(job.run.EXTINCTION_WARNING);
}

// The rows of 2000 reflections (enough work for eight threads) added in
// reflection order: the same bits on 1, 2 and 8 threads.
TEST(Intint_Threads, SameBitsForAnyThreadCount) {
    Intint_Job t{"P 1 21/c 1", Cell, Atoms(), 2400};
    int p = 0;
    for (int a = 1; a <= 4; ++a)
        for (int q : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) t.cj->Refine(a, q, ++p);
    t.Refine_Param(1, ++p);
    // The ranges offer 12 x 12 x 15 - 1 = 2159 reflections, of which the first 2000 are taken. The
    // observed values vary with the indices so that the rows differ in sign and size, which makes
    // the order of summation matter.
    for (int h = 0; h < 12; ++h)
        for (int k = 0; k < 12; ++k)
            for (int l = -7; l < 8; ++l)
                if (t.nref < 2000 && h + k + std::abs(l) > 0) t.Add(h, k, l, 50.0f + float((h * 7 + k * 3 + l) % 13), 2.0f);
    std::vector<std::vector<float>> rjac, vx;
    // The thread count is a setting of the process and would carry over to later tests, so it is
    // put back after the loop.
    const int before = omp_get_max_threads();
    for (int n : {1, 2, 8}) {
        omp_set_num_threads(n);
        t.Cycle();
        // Copied, because the next cycle clears and refills the same arrays.
        rjac.push_back(t.job.work.lsq.RJAC.data);
        vx.push_back(t.job.work.param.VX.data);
    }
    omp_set_num_threads(before);
    for (std::size_t i = 1; i < rjac.size(); ++i) {
        // Compares bytes and not values, so even 0.0 against -0.0 would count as a difference.
        EXPECT_EQ(std::memcmp(rjac[0].data(), rjac[i].data(), rjac[0].size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(vx[0].data(), vx[i].data(), vx[0].size() * sizeof(float)), 0);
    }
    // Guards against a cycle that adds nothing: arrays full of zeros would pass the comparison
    // above.
    EXPECT_NE(t.VX(1), 0.0f);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

using Testing::Mag_Atom;
using Testing::Mag_Job;

// A helix of one atom (k not equivalent to -k) for the magnetic sums.
struct Magnetic_Sums : ::testing::Test {
    // Numbers 1 to 3 belong to x, R_y and the chirality fraction; 4 to 6 are left for the
    // populations that single tests assign. H is the satellite position 1 1 2 + (0.3, 0, 0), while
    // CALC_F2_REFL is given the whole indices as well.
    Mag_Job mj{"P 1", {5, 5, 7, 90, 90, 90}, 1, 1, {1}, {}, {Mag_Atom{"Fe", {0.13, 0.27, 0.41}, {2, 0.5, 0}, {0, 1.5, 0.4}, 0.1}}};
    Job_State& job = mj.job;
    F2_Refl_Work w;
    std::vector<float> deriv = std::vector<float>(200, 0.0f);
    const std::array<double, 3> H{1.3, 1, 2};
    void SetUp() override {
        mj.Set_Kvec({{0.3f, 0, 0}}, {0});
        mj.job.int_data.At(1, 1).Itypdata = 0;
        mj.cj->Refine(1, 1, 1);    // x
        mj.cj->Refine(1, 7, 2);    // R_y
        job.phase_params.number[Phase_Params::Index(1, Phase_Slot::Chir_Frac, 1)] = 3;
        job.codes.NUM_LSQ_PARAMS = 6;
        w.Size(job, 200);
    }
    float F2(bool derivatives, std::string* mdom = nullptr) {
        // Values and populations may have changed since the last call, so the caches are dropped
        // and the phase prepared anew. Without derivatives an empty span is passed, and deriv is
        // left at zero.
        Clear_Structure_Caches(job);
        PREPARE_STFAC_PHASE(job, 1);
        std::fill(deriv.begin(), deriv.end(), 0.0f);
        Stfac_Args a = mj.Args(1, H, 1, derivatives ? std::span<float>(deriv) : std::span<float>{});
        return CALC_F2_REFL(job, a, {1, 1, 2}, 0.0f, w, mdom);
    }
    // The value of one chirality and, if options are given, one domain. The options are copied, so
    // the caller's set is not altered.
    float Kernel(bool minus, const Mag_Kernel_Options* dom = nullptr) {
        Mag_Kernel_Options o = dom ? *dom : Mag_Kernel_Options{};
        o.chirality = minus;
        Clear_Structure_Caches(job);
        return mj.F2(mj.Args(1, H, 1), o);
    }
    // The current value is passed on by copy as the centre of the difference, since the setter
    // overwrites the variable itself.
    void Expect_Numeric(int p, float& value, double h) {
        Expect_Numeric(p, [&](float v) { value = v; }, value, h);
    }
    void Expect_Numeric(int p, const std::function<void(float)>& set, float v0, double h) {
        F2(true);
        // Taken out before the next evaluations, because every call of F2 zeroes deriv.
        const double a = deriv[std::size_t(p - 1)];
        set(float(v0 + h));
        const double up = F2(false);
        set(float(v0 - h));
        const double down = F2(false);
        set(v0);
        EXPECT_NEAR(a, (up - down) / (2 * h), 2e-3 * std::max(1.0, std::abs(a))) << "parameter " << p;
    }
};

TEST_F(Magnetic_Sums, ChiralityPairWeightsValueAndDerivatives) {
    job.profile.phase[0].Nonequiv = -1;
    float& eta = job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Chir_Frac, 1)];
    eta = 0.3f;
    const float Fa = Kernel(false), Fb = Kernel(true);
    // With Fa = 100 and Fb = 60 the sum is 70 + 18 = 88, and its slope with respect to the
    // fraction is Fb - Fa = -40.
    EXPECT_NEAR(F2(true), 0.7f * Fa + 0.3f * Fb, 1e-4f * Fa);
    EXPECT_NEAR(deriv[2], Fb - Fa, 1e-4f * Fa);
    Expect_Numeric(3, eta, 1e-2);
    Expect_Numeric(1, mj.V(1, 1), 1e-3);
    Expect_Numeric(2, mj.V(1, 7), 1e-3);
    // The magnetic part is kept beside the points.
    const int bk = job.dims.MaxPOINT - job.dims.MaxREFLX + 1;
    // To the tolerance of the sums above: the kept part and a fresh F2 are
    // summed in different orders, which Clang's and GCC's code round apart.
    EXPECT_NEAR(job.work.point.BK(std::size_t(bk - 1), 0), F2(false), 1e-4f * F2(false));
}

TEST_F(Magnetic_Sums, DomainPopulationsAndTheListingLine) {
    job.domains.N_Sets = 1;
    Mag_Domain_Set& set = job.domains.Set[0];
    set.N_Dom = 2;
    set.Domain[0].Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Swaps x and y and reverses z, a twofold turn about the diagonal of x and y; the first domain
    // is the identity.
    set.Domain[1].Rot = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
    set.Domain[0].Pop[0] = 0.6f;
    set.Domain[1].Pop[0] = 0.4f;
    // The first population alone is numbered, and the second follows as its complement. For F1 =
    // 100 and F2d = 60 the sum is 84 and the slope F1 - F2d = 40, not F1.
    set.Domain[0].Pop_Number[0] = 4;
    job.phase.phase[0].Domain_Set = 1;
    Mag_Kernel_Options d1, d2;
    d1.domain_mode = d2.domain_mode = 'N';
    d1.domain_matrix = LTCX_Math::Mat3<float>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    d2.domain_matrix = LTCX_Math::Mat3<float>{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
    const float F1 = Kernel(false, &d1), F2d = Kernel(false, &d2);
    // If both domains gave the same value, the weighted sum would hold for any populations that
    // add up to 1 and the test would show nothing.
    ASSERT_GT(std::abs(F1 - F2d), 1e-3f * F1);
    std::string line;
    EXPECT_NEAR(F2(true, &line), 0.6f * F1 + 0.4f * F2d, 1e-4f * F1);
    EXPECT_NEAR(deriv[3], F1 - F2d, 1e-4f * F1);
    // The last population is the complement of the others.
    Expect_Numeric(4, [&](float v) { set.Domain[0].Pop[0] = v, set.Domain[1].Pop[0] = 1.0f - v; }, 0.6f, 1e-2);
    Expect_Numeric(1, mj.V(1, 1), 1e-3);
    Expect_Numeric(2, mj.V(1, 7), 1e-3);
    // (3F7.2,48F10.4): the position, F2mag and each domain's value.
    const std::string want = LTCX_Format::Fmt_F(1.3, 7, 2) + LTCX_Format::Fmt_F(1, 7, 2) + LTCX_Format::Fmt_F(2, 7, 2) +
                             LTCX_Format::Fmt_F(0.6 * F1 + 0.4 * F2d, 10, 4) + LTCX_Format::Fmt_F(F1, 10, 4) +
                             LTCX_Format::Fmt_F(F2d, 10, 4) + "\n";
    EXPECT_EQ(line, want);
}

// A Shubnikov phase's domains reach its kernel: each domain's matrices turn
// the moments, the magnetic parts add by population.
TEST(Shubnikov_Domains, EachDomainTurnsTheMoments) {
    Mag_Job mj{"P 1", {5, 6, 7, 90, 90, 90}, 10, 1, {1}, {}, {Mag_Atom{"Fe", {0.13, 0.27, 0.41}, {2, 0.5, 0.3}, {}, 0}}};
    Job_State& job = mj.job;
    auto& mg = job.crystal.phase[0].MGp;
    mg.Multip = 1;
    mg.SymOp.assign(1, {});
    // The magnetic group consists of the identity alone, so a difference between the domains can
    // come from their matrices and not from symmetry.
    mg.SymOp[0].Rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    mg.MSymOp.assign(1, {});
    mg.MSymOp[0].Rotation = mg.SymOp[0].Rotation;
    job.stfac.phase[0].Isy = 2;
    job.int_data.At(1, 1).Itypdata = 0;
    job.domains.N_Sets = 1;
    Mag_Domain_Set& set = job.domains.Set[0];
    set.N_Dom = 2;
    set.Domain[0].Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    set.Domain[1].Rot = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
    set.Domain[0].Pop[0] = 0.6f;
    set.Domain[1].Pop[0] = 0.4f;
    job.phase.phase[0].Domain_Set = 1;
    F2_Refl_Work w;
    w.Size(job, 10);
    const std::array<double, 3> H{1, 2, 1};
    std::array<float, 2> nuc{}, mag{};
    for (int d = 0; d < 2; ++d) {
        Mag_Kernel_Options o;
        o.domain_mode = 'N';
        LTCX_Math::Mat3<float> r{};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) r[std::size_t(i)][std::size_t(k)] = float(set.Domain[std::size_t(d)].Rot[std::size_t(i)][std::size_t(k)]);
        o.domain_matrix = r;
        // Each pass uses another domain matrix, so terms kept from the pass before must not be
        // reused.
        Clear_Structure_Caches(job);
        PREPARE_STFAC_PHASE(job, 1);
        STFAC_CRYSTAL_MAG(job, mj.Args(1, H, 2), nuc[std::size_t(d)], mag[std::size_t(d)], o);
    }
    ASSERT_GT(std::abs(mag[0] - mag[1]), 1e-3f * mag[0]);
    Clear_Structure_Caches(job);
    PREPARE_STFAC_PHASE(job, 1);
    Stfac_Args a = mj.Args(1, H, 2);
    const float F2 = CALC_F2_REFL(job, a, {1, 2, 1}, 0.0f, w);
    // The domains turn moments and leave the nuclei alone, so the nuclear part enters once with
    // full weight while the magnetic parts are weighted 0.6 and 0.4.
    EXPECT_NEAR(F2, nuc[1] + 0.6f * mag[0] + 0.4f * mag[1], 1e-4f * F2);
}

// The cycle's magnetic-domain lines: one per reflection, in reflection
// order, in the first cycle only.
TEST_F(Magnetic_Sums, CycleWritesTheDomainLinesInReflectionOrder) {
    Testing::Temp_Folder dir{"mdom"};
    job.domains.N_Sets = 1;
    Mag_Domain_Set& set = job.domains.Set[0];
    set.N_Dom = 1;
    set.Domain[0].Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    set.Domain[0].Pop[0] = 1.0f;
    job.phase.phase[0].Domain_Set = 1;
    job.patt.pattern[0].Hkl = 10;
    job.phase.In_Pattern(1, 1).Irf = 4;
    job.phase.In_Pattern(1, 1).RMua = 1.0f;
    auto s2 = [&](double h, double k, double l) { return Testing::Sin_Theta_Over_Lambda_Sq(mj.cj->cell, h, k, l); };
    // The cell has right angles, so the three cross terms are zero.
    const double m[6] = {4 * s2(1, 0, 0), 4 * s2(0, 1, 0), 4 * s2(0, 0, 1), 0, 0, 0};
    for (int q = 0; q < 6; ++q)
        job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Cell_A + q, 1)] = float(m[q]);
    job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Scale, 1)] = 1.0f;
    const int hkl[3][3] = {{1, 0, 0}, {0, 1, 2}, {2, 1, 1}};
    for (int j = 0; j < 3; ++j) {
        // The same top-down layout as the reader's: the first reflection sits in the last row.
        const std::size_t r = std::size_t(job.dims.MaxREFLX - 1 - j);
        job.work.refl.IREFS(r, 0) = Pack_Int_Reflection(hkl[j][0], hkl[j][1], hkl[j][2], 1);
        // Marks the reflection as a satellite of the propagation vector, which is why h appears
        // shifted by 0.3 in the expected text.
        job.work.refl.IHKL(r, 0) = 1;
        job.work.refl.ICOD(r, 0) = 1;
        job.work.refl.FOBS(r, 0) = 10.0f;
        job.work.refl.SIGM(r, 0) = 1.0f;
    }
    job.int_data.At(1, 1).Nref = 3;
    job.run.files.Attach(30, std::make_unique<Run_Channel>("job_mdom.hkl", Run_Channel::Kind::write_committed));
    ASSERT_TRUE(job.run.files.Find(30)->Open());
    for (int c : {1, 2}) {
        job.cycle.ICYCLE = c;
        Clear_Structure_Caches(job);
        CALC_INTINT(job, 1, job.codes.NUM_LSQ_PARAMS);
    }
    // Closed before the file is read back, so that the lines are complete on disk.
    job.run.files.Close_All(true);
    const std::string text = Testing::Read_File("job_mdom.hkl");
    std::string want;
    for (const auto& h : hkl)
        want += LTCX_Format::Fmt_F(h[0] + 0.3, 7, 2) + LTCX_Format::Fmt_F(h[1], 7, 2) + LTCX_Format::Fmt_F(h[2], 7, 2);
    std::string got;
    std::istringstream in(text);
    // The first 21 characters are the three position fields of 7. All lines are joined, so a
    // second set written by cycle 2, or another order, would make the strings differ.
    for (std::string line; std::getline(in, line);) got += line.substr(0, 21);
    EXPECT_EQ(got, want) << text;
}

// Chirality domains: the populations of +k and -k, the last -k one the
// complement of all others.
TEST_F(Magnetic_Sums, ChiralityDomainPopulations) {
    job.domains.N_Sets = 1;
    Mag_Domain_Set& set = job.domains.Set[0];
    set.N_Dom = 2;
    set.Chirality = true;
    set.Domain[0].Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    set.Domain[1].Rot = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
    // The four populations add up to 1: 0.3 and 0.1 in the first domain, 0.2 and 0.4 in the
    // second. Three carry parameter numbers, and the 0 marks the one that follows from them.
    set.Domain[0].Pop = {0.3f, 0.1f};
    set.Domain[1].Pop = {0.2f, 0.4f};
    set.Domain[0].Pop_Number = {4, 5};
    set.Domain[1].Pop_Number = {6, 0};
    job.phase.phase[0].Domain_Set = 1;
    auto& P = set.Domain;
    // Each setter must call this after its change. The numeric slope then includes the opposite
    // change of the last population, as the analytic one does.
    auto complement = [&] { P[1].Pop[1] = 1.0f - P[0].Pop[0] - P[0].Pop[1] - P[1].Pop[0]; };
    Expect_Numeric(4, [&](float v) { P[0].Pop[0] = v, complement(); }, 0.3f, 1e-2);
    Expect_Numeric(5, [&](float v) { P[0].Pop[1] = v, complement(); }, 0.1f, 1e-2);
    Expect_Numeric(6, [&](float v) { P[1].Pop[0] = v, complement(); }, 0.2f, 1e-2);
    Expect_Numeric(1, mj.V(1, 1), 1e-3);
    std::string line;
    F2(false, &line);
    EXPECT_EQ(line.size(), std::size_t(3 * 7 + 5 * 10 + 1));   // F2mag, two domains, two chirality domains
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// Type 10 without magnetic matrices: the nuclear F2 alone, the magnetic
// store untouched; no nuclear part for a reflection kept as magnetic only
// or for a satellite; profile matching keeps the value.
TEST(Calc_F2_Refl, NuclearPartOfTypeTen) {
    Intint_Job t{"P 1 21/c 1", Cell, Atoms()};
    Job_State& job = t.job;
    job.stfac.phase[0].Jbt = 10;
    F2_Refl_Work w;
    w.Size(job, 200);
    PREPARE_STFAC_PHASE(job, 1);
    const int j = t.Add(2, 1, 3, 100.0f, 1.0f);
    const int bk = job.dims.MaxPOINT - job.dims.MaxREFLX + t.Slot(j);
    // A value no calculation here would produce; finding it unchanged after each call shows that
    // the magnetic store was not written.
    job.work.point.BK(std::size_t(bk - 1), 0) = -7.0f;
    auto a = t.cj->Args(t.Slot(j), 2, 1, 3);
    // The reference comes from the plain crystal kernel, while the cases go through the
    // dispatcher.
    const float nuclear = t.cj->F2(a);
    struct Case {
        int icod, ihkl, nvk, jbt;
        float want;
    } cases[] = {
        {1, 0, 0, 10, nuclear},
        {-1, 0, 0, 10, 0.0f},      // magnetic only
        {1, 0, 0, 2, 55.0f},       // profile matching: the previous value
    };
    for (const Case& c : cases) {
        job.work.refl.ICOD(t.Row(j), 0) = c.icod;
        job.work.refl.IHKL(t.Row(j), 0) = c.ihkl;
        job.phase.phase[0].Nvk = c.nvk;
        job.stfac.phase[0].Jbt = c.jbt;
        // 55 is handed in as the previous value, so it should come back for profile matching and
        // in no other case.
        EXPECT_FLOAT_EQ(CALC_F2_REFL(job, a, {2, 1, 3}, 55.0f, w), c.want) << c.icod << " " << c.jbt;
        EXPECT_EQ(job.work.point.BK(std::size_t(bk - 1), 0), -7.0f);
    }
}

// A sphere atom: without a form factor of the caller the dispatcher gives
// the kernel the objects' one (the sphere's A Phi1(QR), not the species' f),
// and a caller's own form factor is the one the kernel uses.
class Constant_Form_Factor : public Special_Form_Factor {
public:
    // Gives 4 for any atom and position with zero derivatives, a result that neither the sphere
    // nor the species would give by chance.
    void Evaluate(const Special_Atom&, const std::array<float, 3>&, float& fr, float& fi,
                  std::span<float, NAT_P> dfr, std::span<float, NAT_P> dfi) const override {
        fr = 4.0f;
        fi = 0.0f;
        std::fill(dfr.begin(), dfr.end(), 0.0f);
        std::fill(dfi.begin(), dfi.end(), 0.0f);
    }
};

TEST(Calc_F2_Refl, SpecialAtomsTakeTheObjectsFormFactor) {
    Intint_Job t{"P 1 21/c 1", Cell, Atoms()};
    Job_State& job = t.job;
    job.atoms.Species[0] = "SPHE";
    // The negative species number goes with the special atom; it is turned positive again below,
    // where the atom becomes a plain one.
    job.formf.ISPC(1, 1, 1) = -1;
    t.cj->Value(1, 19) = 1.2f;   // R
    t.cj->Value(1, 20) = 3.0f;   // A
    t.cj->Value(1, 21) = 1.0f;   // homogeneous sphere
    Clear_Structure_Caches(job);
    F2_Refl_Work w;
    w.Size(job, 200);
    const int j = t.Add(2, 1, 3, 100.0f, 1.0f);
    auto a = t.cj->Args(t.Slot(j), 2, 1, 3);
    const Object_Form_Factors objects(job);
    // a carries no form factor of its own, while b is a copy that does. Both name the same
    // reflection, so their results can be compared directly.
    Stfac_Args b = a;
    b.special = &objects;
    float sphere = 0.0f, plain = 0.0f, constant = 0.0f;
    STFAC_CRYSTAL(job, b, sphere);
    const Constant_Form_Factor four;
    b.special = &four;
    STFAC_CRYSTAL(job, b, constant);
    EXPECT_FLOAT_EQ(CALC_F2_REFL(job, a, {2, 1, 3}, 0.0f, w), sphere);
    EXPECT_FLOAT_EQ(CALC_F2_REFL(job, b, {2, 1, 3}, 0.0f, w), constant);
    // The sphere is no plain atom of the species.
    job.atoms.Species[0] = "Fe";
    job.formf.ISPC(1, 1, 1) = 1;
    // Species and number have just changed, so the sphere's stored terms must go before the plain
    // value is formed.
    Clear_Structure_Caches(job);
    STFAC_CRYSTAL(job, a, plain);
    // The equalities above mean something only if the three form factors give clearly different
    // results.
    EXPECT_GT(std::abs(sphere - plain), 1e-3f * plain);
    EXPECT_GT(std::abs(sphere - constant), 1e-3f * constant);
}

}  // namespace
}  // namespace Korvel
