// The cases that numpy_reference.py writes, with numpy's answers; skipped
// unless the script runs them (KORVEL_CYCLE_CASES names their folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cycle/cycle.hpp"
#include "cycle/normal_matrix.hpp"
#include "cycle/tests/case_file.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "state/cycle_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Case;
using Testing::Read_Case;

// The tests in this file take an empty list as their cue to skip instead of fail, so the prefixes
// passed here and the names of the case files have to stay in step.
std::vector<std::filesystem::path> Cases(const std::string& prefix) {
    return Testing::Case_Files("KORVEL_CYCLE_CASES", prefix);
}

// Largest absolute error over the largest absolute wanted value: one scale for the whole vector,
// so small entries are judged loosely. Wanting {100, 0.001} and getting {100, 0.002} gives 0.001 /
// 100 = 1e-5. The loop follows want, so got needs at least as many entries; a want of zeros has no
// scale to divide by.
double Relative(const std::vector<float>& got, const std::vector<double>& want) {
    double err = 0.0, scale = 0.0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        err = std::max(err, std::fabs(double(got[i]) - want[i]));
        scale = std::max(scale, std::fabs(want[i]));
    }
    return err / scale;
}

TEST(NumpyReference, InversionMatchesNumpy) {
    const auto files = Cases("invert_");
    if (files.empty()) GTEST_SKIP() << "run through numpy_reference.py";
    for (const auto& f : files) {
        Case c = Read_Case(f);
        const int n = int(c["n"][0]);
        // Float copies, because the kernel works in place: afterwards a holds the inverse and v
        // the solution, while the case's own doubles still give the scales below.
        std::vector<float> a(c["a"].begin(), c["a"].end()), v(c["v"].begin(), c["v"].end());
        float cond = 0.0f;
        ASSERT_TRUE(Invert_Normal_Kernel(a.data(), n, v.data(), n, cond)) << f;
        // Rows and columns compared in the matrix's own scale, so a badly
        // scaled matrix is judged entry by entry: X(i,j) sqrt(A(i,i) A(j,j)).
        const auto& A = c["a"];
        const auto& X = c["inverse"];
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const std::size_t k = std::size_t(i) + std::size_t(n) * std::size_t(j);
                // Both matrices are stored by columns, so i * (n + 1) is the diagonal entry (i,i):
                // 8 for i = 2, n = 3. For A = diag(1e6, 1) the inverse is diag(1e-6, 1), and this
                // factor brings both diagonal entries to 1. The diagonal of A has to be positive
                // for the root.
                const double s = std::sqrt(A[std::size_t(i) * (n + 1)] * A[std::size_t(j) * (n + 1)]);
                worst = std::max(worst, std::fabs(double(a[k]) - X[k]) * s);
            }
        double diag = 0.0;
        // For a positive definite matrix each product is at least 1 and grows as the parameters
        // correlate: two with correlation 0.9 give 1 / (1 - 0.81), about 5.3. Dividing by the
        // largest lets the tolerance widen with the conditioning.
        for (int i = 0; i < n; ++i) diag = std::max(diag, X[std::size_t(i) * (n + 1)] * A[std::size_t(i) * (n + 1)]);
        EXPECT_LT(worst / diag, 1e-5) << f;
        const auto& x = c["solution"];
        double serr = 0.0, sscale = 0.0;
        for (int i = 0; i < n; ++i) {
            // A solution entry carries the scale of one parameter, not of two, hence the root of a
            // single diagonal entry here.
            const double s = std::sqrt(A[std::size_t(i) * (n + 1)]);
            serr = std::max(serr, std::fabs(double(v[std::size_t(i)]) - x[std::size_t(i)]) * s);
            sscale = std::max(sscale, std::fabs(x[std::size_t(i)]) * s);
        }
        EXPECT_LT(serr / sscale, 1e-5) << f;
    }
}

// A pattern whose refined parameters are background coefficients only,
// beside one fixed reflection (the fake profile gives its Gaussian).
struct Linear_Job : Testing::Cycle_Job {
    // Global slots of the refined parameters; entry k belongs to VX(k + 1) and to entry k of the
    // case's start and solution.
    std::vector<int> refined;
    // One vector of shifts for each call of UPDATE_PARAMETERS, so its size also counts the updates
    // made.
    std::vector<std::vector<float>> shifts;
    // When false, shifts are only recorded and the parameters keep their start values, which is
    // enough for a single cycle.
    bool add_shifts = false;

    Linear_Job(Case& c, int ncy)
        : Cycle_Job(1, int(c["x"].size()), int(c["refined"].size()), 10, int(c["refined"].size()) + 2) {
        Job_State& j = *job;
        const int npts = int(c["x"].size());
        auto& pf = j.patt.pattern[0];
        pf.Nba = int(c["nba"][0]);
        pf.Nba_Sign = int(c["nba"][1]);
        pf.MORE = int(c["nba"][2]);
        pf.Bkpos = 40.0f;
        pf.Thmin = float(c["x"].front());
        pf.Thmax = float(c["x"].back());
        pf.Step = float(c["x"][1] - c["x"][0]);
        j.setup.pattern[0].CONST_STEP = 0;   // the abscissae as given
        for (int i = 1; i <= npts; ++i) {
            TXV(i, 1) = float(c["x"][std::size_t(i - 1)]);
            Y(i, 1) = float(c["y"][std::size_t(i - 1)]);
            VAR(i, 1) = float(c["var"][std::size_t(i - 1)]);
        }
        // Nba and Nba_Sign together pick the background's extra input: (1, -1) takes three radii
        // into slots 32 to 34, (1, 1) a background value for every point, and Nba above 1 with
        // sign 1 the positions of its Nba coefficients.
        if (pf.Nba == 1 && pf.Nba_Sign == -1)
            for (int k = 0; k < 3; ++k) Global(32 + k, 1) = float(c["radii"][std::size_t(k)]);
        if (pf.Nba == 1 && pf.Nba_Sign == 1)
            for (int i = 1; i <= npts; ++i) BK(i, 1) = float(c["bkfile"][std::size_t(i - 1)]);
        if (pf.Nba > 1 && pf.Nba_Sign == 1) {
            pf.Bkg_Refined = true;
            for (int k = 0; k < pf.Nba; ++k) pf.Bkg_Pos[std::size_t(k)] = float(c["bkgpos"][std::size_t(k)]);
        }
        if (pf.MORE == 2) {
            pf.Nadd_Back = 2;
            auto& ab = j.setup.add_back;
            // Room for two profiles of npts values in one pattern, made before the entries are
            // filled in.
            ab.max_points = npts, ab.max_profiles = 2, ab.npatt = 1;
            ab.value.resize(std::size_t(2 * npts));
            for (int i = 1; i <= npts; ++i) {
                ab(i, 1, 1) = float(c["prof1"][std::size_t(i - 1)]);
                ab(i, 2, 1) = float(c["prof2"][std::size_t(i - 1)]);
            }
        }
        for (std::size_t k = 0; k < c["refined"].size(); ++k) {
            refined.push_back(int(c["refined"][k]));
            // Parameters are numbered from 1 in the order of the case: refined slots {40, 42}
            // would get numbers 1 and 2, and VX(2) would then be the shift of slot 42.
            Global_Number(refined.back(), 1) = int(k + 1);
            Global(refined.back(), 1) = float(c["start"][k]);
        }
        j.kvc.Nph = 1;
        j.kvc.NCY = ncy;
        j.kvc.Eps = 0.001f;   // converged shifts below a thousandth of their sigma
        Add_Reflection(1, 1, float(c["refl"][0]), float(c["refl"][1]));
        REFS(1, 3, 1) = float(c["refl"][2]);
        pf.Wdt = 200.0f;   // the reflection reaches every point (a background read from a file has no others)
        j.cycle_routines.cw_general.profile = [](const Job_State& jj, int, int n, float x, int first, int,
                                                 Point_Context&) {
            if (first == 0) return 0.0f;
            // REFS is read by columns, R rows by 6 fields for each pattern: with R = 10, pattern 2
            // starts at 60. The width, position and height of the first row lie R apart, and the
            // height is the REFS(1, 3, 1) set above.
            const std::size_t R = jj.work.refl.MLT.extent[0], base = 6 * R * std::size_t(n - 1);
            const float fw = jj.work.refl.REFS.data[base], pos = jj.work.refl.REFS.data[base + R],
                        h = jj.work.refl.REFS.data[base + 2 * R];
            const float t = (x - pos) / fw;
            // At t = 0.5 the exponent is -0.693 and the value h / 2, so fw is the full width at
            // half height.
            return h * std::exp(-2.7725887f * t * t);
        };
        // The lambda keeps this, so the object has to stay where it was built for as long as the
        // job may call it.
        j.cycle_routines.UPDATE_PARAMETERS = [this](Job_State& jj, int, int) {
            std::vector<float> v;
            for (std::size_t k = 0; k < refined.size(); ++k) {
                v.push_back(VX(int(k + 1)));
                if (add_shifts) Global(refined[k], 1) += VX(int(k + 1));
            }
            shifts.push_back(v);
            (void)jj;
        };
    }
};

TEST(NumpyReference, LinearBackgroundProblemsMatchLstsq) {
    const auto files = Cases("lsq_");
    if (files.empty()) GTEST_SKIP() << "run through numpy_reference.py";
    for (const auto& f : files) {
        Case c = Read_Case(f);
        const auto& sol = c["solution"];
        if (c.count("nonlinear")) {
            // Not linear in a refined term: one cycle is no minimum.
            Linear_Job lj(c, 1);
            int abort = 0;
            // A nonlinear case is held only to ending without an abort and reporting that it did
            // not converge; its solution serves just for the parameter count.
            ITER(*lj.job, abort, int(sol.size()));
            ASSERT_EQ(abort, 0) << f;
            const auto& m = lj.hooks->messages;
            EXPECT_TRUE(std::any_of(m.begin(), m.end(), [](const std::string& s) {
                return s.find("Convergence not reached in 1 cycle") != std::string::npos;
            })) << f;
            continue;
        }
        {
            // Cycle 1: a linear fit takes its whole step, the solution less
            // the start (no damping halves a negative one).
            Linear_Job lj(c, 1);
            int abort = 0;
            ITER(*lj.job, abort, int(sol.size()));
            ASSERT_EQ(abort, 0) << f;
            ASSERT_FALSE(lj.shifts.empty()) << f;   // cycle 1 reaches the update
            std::vector<double> step;
            // From a start of 2 and a solution of 5 the expected shift is 3. At least one start
            // value has to differ from its solution, or Relative has no scale.
            for (std::size_t k = 0; k < sol.size(); ++k) step.push_back(sol[k] - c["start"][k]);
            EXPECT_LT(Relative(lj.shifts[0], step), 1e-4)
                << f << " " << ::testing::PrintToString(lj.shifts[0]) << " " << ::testing::PrintToString(step);
        }
        {
            Linear_Job lj(c, 40);
            // Set before ITER: without it the parameters would stay at their start and the final
            // values could not reach the solution.
            lj.add_shifts = true;
            int abort = 0;
            ITER(*lj.job, abort, int(sol.size()));
            std::vector<float> final;
            for (int g : lj.refined) final.push_back(lj.Global(g, 1));
            EXPECT_LT(Relative(final, sol), 1e-4) << f;
            EXPECT_LT(lj.shifts.size(), 40u) << f;   // converged before the cycles ran out
        }
    }
}

TEST(NumpyReference, ChebyshevValuesMatchChebval) {
    const auto files = Cases("chebyshev_values");
    if (files.empty()) GTEST_SKIP() << "run through numpy_reference.py";
    Case c = Read_Case(files[0]);
    Testing::Cycle_Job cj(1, int(c["x"].size()), 1);
    auto& pf = cj.job->patt.pattern[0];
    pf.Nba = 5, pf.Nba_Sign = -1, pf.Job = 2;
    pf.Thmin = float(c["x"].front()), pf.Thmax = float(c["x"].back());
    for (std::size_t i = 0; i < c["x"].size(); ++i) cj.TXV(int(i + 1), 1) = float(c["x"][i]);
    // All 24 slots are loaded although Nba is 5, so the case has to supply 24 coefficients.
    for (int k = 0; k < 24; ++k) cj.Global(Global_Slot::Bck(k), 1) = float(c["coef"][std::size_t(k)]);
    // Called directly, without ITER, so the values read back from BK are the background routine's
    // alone.
    CYCLE_BACKGROUND(*cj.job, 1);
    std::vector<float> got;
    for (std::size_t i = 0; i < c["x"].size(); ++i) got.push_back(cj.BK(int(i + 1), 1));
    EXPECT_LT(Relative(got, c["values"]), 1e-5);
}

}  // namespace
}  // namespace Korvel
