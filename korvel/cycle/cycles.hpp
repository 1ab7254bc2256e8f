// The least-squares cycles of one job (ITER), shared by the files that hold
// their parts: iter.cpp the loop and the order of a cycle's steps,
// cycle_calculation.cpp the calculated patterns and Chi2 of a cycle,
// cycle_step.cpp the solution of the normal equations and the step taken,
// cycle_findings.cpp what the verdict reads of a cycle and the ends it
// calls for, written_values.cpp the calculations at the values written.
// Included by those files only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cycle/cycle.hpp"
#include "cycle/verdict.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_access.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Cycle_Run {

// The names every part of the cycles uses, within this namespace only.
using namespace Cycle_Access;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

inline bool Refined(const Job_State& job, int n) { return job.kvc_frame.Pattern_Refined[std::size_t(n - 1)] == 1; }
inline bool Intint(const Job_State& job, int n) { return job.shell.INTEGRATED_DATA[std::size_t(n)]; }
inline float W_Pat(const Job_State& job, int n) { return job.kvc_frame.Pattern_Weight[std::size_t(n - 1)]; }
using Verdict::Chi2_Text;
// The name of refined parameter i (from 1); empty beyond the names.
inline std::string Name_Of(const Job_State& job, int i) {
    const auto& names = job.work.param.NAMPAR;
    // Stripped both ways: a single-crystal name is right-justified.
    return i >= 1 && std::size_t(i) <= names.size() ? std::string(LTCX_Text::Stripped(names(std::size_t(i - 1))))
                                                    : std::string();
}

// Two refined parameters and the correlation between them (0 when either
// has no positive diagonal).
struct Correlated_Pair {
    int i = 0, j = 0;
    float r = 0.0f;
};

// Halving one of two parameters correlated beyond this and not the other
// turns the step off the valley the pair lies in.
inline constexpr float Damp_Together = 0.99f;
// Beyond this the derivatives of a pair are the same to single precision.
inline constexpr float Singular_Pair = 0.999f;
// At this the derivatives of a pair are proportional as far as single
// precision tells (two B of one site, two scales of one pattern): the
// matrix is singular whatever its inversion gave.
inline constexpr float Proportional_Pair = 0.999999f;
// A diagonal of the normal matrix below this is a sum of squared
// derivatives that are all zero: the parameter acts on nothing.
inline constexpr float Dead_Diagonal = 1.0e-30f;
// A cycle whose step would take a scale factor beyond this factor of its
// value, or below its inverse, starts from a scale that does not describe
// the data.
inline constexpr double Scale_Far = 2.0;
// A step that would take a reflection's full width at half maximum beyond
// this factor of its width, or below its inverse, is beyond the widths'
// linear range.
inline constexpr double Width_Far = 2.0;
// Of a normal matrix m (leading dimension ld), the correlation of the two
// parameters' derivatives; of its inverse, the correlation of their values.
inline float Correlation(const float* m, int ld, int i, int j) {
    const auto at = [&](int r, int c) { return double(m[std::size_t(r - 1) + std::size_t(ld) * std::size_t(c - 1)]); };
    const double d = at(i, i) * at(j, j);
    if (!(d > 0.0) || !std::isfinite(d)) return 0.0f;
    const double r = at(i, j) / std::sqrt(d);
    return std::isfinite(r) ? float(r) : 0.0f;
}

// Whether the background of a pattern is linear in its global parameter g
// (cycle_calculation.cpp).
bool Linear_Background_Term(const Pattern_Entry& pf, int g);

class Cycles {
public:
    Cycles(Job_State& job, int nref)
        : job_(job), r_(job.cycle_routines), npatt_(std::max(1, job.dims.NumPATT)),
          nparam_(std::max(0, job.codes.NUM_LSQ_PARAMS)), previous_(std::size_t(std::max({nref, nparam_, 0}))) {}

    // 0 a normal end, 1 an abnormal one.
    int Run();

private:
    Job_State& job_;
    const Cycle_Routines& r_;
    const int npatt_, nparam_;
    std::vector<float> previous_;    // the last accepted shift of each parameter
    std::vector<unsigned char> halve_;   // damping of the cycle: 0 kept, 1 halved, 2 halved with its pair
    std::vector<int> spread_;
    bool width_warning_ = false;     // some pattern had a negative width
    std::string negative_width_now_;   // of the last pass: where a width squared was below 0
    // Of each pattern, the width (FWHM) of each reflection its ranges were
    // ordered with.
    std::vector<std::vector<float>> ordered_widths_;
    float chi2_ref_ = 0.0f, chi2_prev_ = 1.0e38f;
    // What the verdict reads: the Chi2 of every finished cycle with the
    // figure its lines showed, and the facts of the cycle being judged.
    Verdict::Figures fig_;
    std::string ran_out_;   // the cycles ran out before convergence: what is said
    std::vector<int> points_of_cycle_1_;   // the points with reflections of each pattern in cycle 1
    Correlated_Pair most_correlated_;   // of the last inverted matrix
    int singular_at_ = 0;   // the parameter of a singular diagonal, -1 a vanished pivot
    std::vector<float> normal_;   // the normal matrix of the cycle before its inversion (n x n)
    // Of a matrix found singular after its inversion passed: the parameters
    // whose deviation the inverse does not resolve (empty otherwise).
    std::vector<unsigned char> unresolved_;
    std::vector<float> full_shift_;   // the cycle's shifts before their damping
    int scales_left_at_ = 0;   // a whole step took the scales far from the data (its cycle)
    bool last_step_whole_ = false;
    std::vector<unsigned char> acting_at_start_;   // parameters with derivatives in cycle 1
    bool cycle_listed_ = false;   // the lines of the cycle's values (its Chi2) are written
    bool linear_ = false;   // every refined parameter acts linearly on the calculated pattern
    std::string background_degenerate_;   // background terms of the last cycle no matrix tells apart
    // The Gaussian width terms held in the cycle (their reflections' widths
    // held at the floor), the normal equations they were taken out of, the
    // first cycle that held any and what is said of them.
    std::vector<unsigned char> held_;
    std::vector<float> before_solve_;
    int held_from_ = 0;
    std::string held_names_, held_why_;
    int damped_in_ = 0;   // the cycle of the last damping
    // The reflections held at the floor that the steps up to cycle lifted_at_
    // took off it and that are still to be judged, or went back (Width_Share):
    // their group and identity, in order.
    std::vector<std::pair<int, std::int64_t>> lifted_;
    int lifted_at_ = 0;

    float* Rjac() { return job_.work.lsq.RJAC.data.data(); }
    int Ld() const { return int(job_.work.lsq.RJAC.extent[0]); }
    float& A(int i, int j) { return Rjac()[std::size_t(i - 1) + std::size_t(Ld()) * std::size_t(j - 1)]; }
    float& VX(int i) { return job_.work.param.VX.data[std::size_t(i - 1)]; }
    std::ostream& Listing() { return job_.run.Out(7); }
    // Of the matrix RJAC holds (the normal matrix or, once solved, its inverse).
    float Correlation(int i, int j) { return Cycle_Run::Correlation(Rjac(), Ld(), i, j); }

    // The loop and a cycle's steps in their order (iter.cpp). A step that
    // returns false has ended the run abnormally (its verdict said).
    enum class Cycle_End { Next, Last, Abnormal };
    // How a cycle's step is taken when a scale factor is far off.
    enum class Scale_Step { Whole, Scales_Alone, Cut };
    void Before_Cycles();
    Cycle_End One_Cycle(int c, int ncy);
    bool Judge_Chi2(int c, int ncy, float chi2);
    bool Form_Equations(int c, float chi2);
    bool Solve_Equations(int c, float chi2);
    bool Take_Step(int c, Scale_Step& scale_step);
    bool Shifts_Converged(int c, float chi2);
    Cycle_End Judge_Cycle_End(int c, float chi2, bool converged, Scale_Step scale_step);
    void After_Cycles();

    // The calculation of a cycle (cycle_calculation.cpp).
    bool Linear_Fit() const;
    bool Widths_Moved(int n) const;
    // `keep_held`: a reflection whose width is held at its floor keeps the
    // width it was last ordered with.
    void Order_Reflections(int n, bool keep_held);
    void Profile_Patterns(int c, bool order);
    // The calculation of cycle c from cleared shifts and normal matrix:
    // the profiles and the integrated intensities of the refined patterns
    // (the reflections ordered anew when `order`, as cycle 1 orders them).
    void Calculate_Patterns(int c, bool order = false);
    void Tof_Constant_Warnings(int n);
    void Integrated_Intensities();
    float Chi2(int c, int final_mark);
    float Shown_Chi2(float chi2);
    void Dumps(int c, int which);
    void Scene_Files();

    // The solution and the step (cycle_step.cpp).
    bool Solve();
    std::vector<int> Lost_Gaussian_Widths(std::string& why) const;
    bool Hold_Lost_Widths(int c, const std::vector<int>& lost, const std::string& why);
    Scale_Step Scale_Guard(int c);
    double Width_Share();
    // A reflection's width before the step and its parts: the Gaussian
    // width squared and the Lorentzian width, and their changes by the
    // whole step; whether the two make a Voigt-like width; the phase and
    // pattern whose width terms give it (Width_Group).
    struct Width_Row {
        float h;
        double hg2, hl, dg2, dl;
        bool tch;
        int group;
        std::int64_t id;   // the reflection (IREFS)
    };
    template <class Change>
    void Tof_Width_Rows(int p, int nph, int nref, const Change& change, std::vector<Width_Row>& rows) const;
    float Predicted_Drop() const;
    Correlated_Pair Most_Correlated();
    bool Same_Derivatives();
    void Damp(int c);
    bool Hold_At_Limits(int c);
    bool Solve_Block(const std::vector<int>& free, const std::vector<double>& fixed, std::vector<double>& step) const;
    bool Damped_Step_Climbs() const;
    int Largest_Shift();

    // What the verdict reads, and the ends it calls for (cycle_findings.cpp).
    std::string Ran_Away() const;
    void Degenerate_Set(float chi2);
    void Unlisted_Chi2(int c);
    void Singular(int i);
    void Singular_Pivot();
    void Strong_Divergence(int c, float chi2);
    void Diverged(int c, const std::string& why);
    void Failed(int c, const std::string& why);
    void Most_Correlated_Line();
    int Non_Finite_Row();
    std::string Non_Finite_Point();
    int First_Non_Finite_Value();
    std::string Bragg_Not_Finite() const;
    Verdict::Point_Count Most_Skipped() const;
    Verdict::Point_Count Most_Negative() const;
    void Warnings_After_Cycles();

    // The values written (written_values.cpp).
    bool Chi2_Of_Written_Values(int c);
    void Intensities_Of_Written_Values(int c);
    bool Profile_Matching() const;
    bool Fresh_Matching_Start() const;
};

}  // namespace Korvel::Cycle_Run
