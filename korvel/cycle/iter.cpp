// The least-squares cycles of one refinement job.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cycle/cycle.hpp"
#include "cycle/cycle_listing.hpp"
#include "codes/refinement_code.hpp"
#include "cycle/normal_matrix.hpp"
#include "cycle/reflection_partition.hpp"
#include "data/data.hpp"
#include "cycle/verdict.hpp"
#include "math/files.hpp"
#include "math/lu.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/kvc_frame.hpp"
#include "state/mag_domains.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_agreement.hpp"
#include "state/profile_codes.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using namespace Cycle_Access;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

bool Refined(const Job_State& job, int n) { return job.kvc_frame.Pattern_Refined[std::size_t(n - 1)] == 1; }
bool Intint(const Job_State& job, int n) { return job.shell.INTEGRATED_DATA[std::size_t(n)]; }
float W_Pat(const Job_State& job, int n) { return job.kvc_frame.Pattern_Weight[std::size_t(n - 1)]; }
using Verdict::Chi2_Text;
std::string Name_Of(const Job_State& job, int i) {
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
constexpr float Damp_Together = 0.99f;
// Beyond this the derivatives of a pair are the same to single precision.
constexpr float Singular_Pair = 0.999f;
// At this the derivatives of a pair are proportional as far as single
// precision tells (two B of one site, two scales of one pattern): the
// matrix is singular whatever its inversion gave.
constexpr float Proportional_Pair = 0.999999f;
// A diagonal of the normal matrix below this is a sum of squared
// derivatives that are all zero: the parameter acts on nothing.
constexpr float Dead_Diagonal = 1.0e-30f;
// A cycle whose step would take a scale factor beyond this factor of its
// value, or below its inverse, starts from a scale that does not describe
// the data.
constexpr double Scale_Far = 2.0;
// Of a normal matrix m (leading dimension ld), the correlation of the two
// parameters' derivatives; of its inverse, the correlation of their values.
float Correlation(const float* m, int ld, int i, int j) {
    const auto at = [&](int r, int c) { return double(m[std::size_t(r - 1) + std::size_t(ld) * std::size_t(c - 1)]); };
    const double d = at(i, i) * at(j, j);
    if (!(d > 0.0) || !std::isfinite(d)) return 0.0f;
    const double r = at(i, j) / std::sqrt(d);
    return std::isfinite(r) ? float(r) : 0.0f;
}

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
    bool Widths_Moved(int n) const;
    // `keep_held`: a reflection whose width is held at its floor keeps the
    // width it was last ordered with.
    void Order_Reflections(int n, bool keep_held);
    float chi2_ref_ = 0.0f, chi2_prev_ = 1.0e38f;
    // What the verdict reads: the Chi2 of every finished cycle with the
    // figure its lines showed, and the facts of the cycle being judged.
    Verdict::Figures fig_;
    std::string ran_out_;   // the cycles ran out before convergence: what is said
    std::vector<int> points_of_cycle_1_;   // the points with reflections of each pattern in cycle 1
    Correlated_Pair most_correlated_;   // of the last inverted matrix
    int singular_at_ = 0;   // the parameter of a singular diagonal, -1 a vanished pivot
    std::vector<float> normal_;   // the normal matrix of the cycle before its inversion (n x n)
    std::vector<float> full_shift_;   // the cycle's shifts before their damping
    int scales_left_at_ = 0;   // a whole step took the scales far from the data (its cycle)
    bool last_step_whole_ = false;
    std::vector<unsigned char> acting_at_start_;   // parameters with derivatives in cycle 1
    bool cycle_listed_ = false;   // the lines of the cycle's values (its Chi2) are written
    bool linear_ = false;   // every refined parameter acts linearly on the calculated pattern
    bool Linear_Fit() const;
    float Predicted_Drop() const;
    void Degenerate_Set(float chi2);
    std::string background_degenerate_;   // background terms of the last cycle no matrix tells apart
    void Unlisted_Chi2(int c);

    float* Rjac() { return job_.work.lsq.RJAC.data.data(); }
    int Ld() const { return int(job_.work.lsq.RJAC.extent[0]); }
    float& A(int i, int j) { return Rjac()[std::size_t(i - 1) + std::size_t(Ld()) * std::size_t(j - 1)]; }
    float& VX(int i) { return job_.work.param.VX.data[std::size_t(i - 1)]; }
    std::ostream& Listing() { return job_.run.files.Out(7); }

    void Before_Cycles();
    void Profile_Patterns(int c, bool order);
    // The calculation of cycle c from cleared shifts and normal matrix:
    // the profiles and the integrated intensities of the refined patterns
    // (the reflections ordered anew when `order`, as cycle 1 orders them).
    void Calculate_Patterns(int c, bool order = false);
    void Tof_Constant_Warnings(int n);
    void Integrated_Intensities();
    float Chi2(int c, int final_mark);
    void Dumps(int c, int which);
    bool Solve();
    // How a cycle's step is taken when a scale factor is far off.
    enum class Scale_Step { Whole, Scales_Alone, Cut };
    Scale_Step Scale_Guard(int c);
    // Of the matrix RJAC holds (the normal matrix or, once solved, its inverse).
    float Correlation(int i, int j) { return Korvel::Correlation(Rjac(), Ld(), i, j); }
    Correlated_Pair Most_Correlated();
    bool Same_Derivatives();
    void Singular_Pivot();
    void Damp(int c);
    bool Damped_Step_Climbs() const;
    void Scene_Files();
    void Strong_Divergence(int c, float chi2);
    void Diverged(int c, const std::string& why);
    void Failed(int c, const std::string& why);
    void Most_Correlated_Line();
    int Non_Finite_Row();
    std::string Non_Finite_Point();
    int First_Non_Finite_Value();
    int Largest_Shift();
    float Shown_Chi2(float chi2);
    std::string Bragg_Not_Finite() const;
    Verdict::Point_Count Most_Skipped() const;
    Verdict::Point_Count Most_Negative() const;
    std::string Ran_Away() const;
    void Warnings_After_Cycles();
    bool Chi2_Of_Written_Values(int c);
    void Intensities_Of_Written_Values(int c);
    std::vector<float> Next_Run_Intensities();
    void Singular(int i);
    void After_Cycles();
};

void Cycles::Before_Cycles() {
    auto& t = job_.cycle.TITLES;
    t.assign(std::size_t(npatt_) + 1, std::string());
    t[0] = "Control file *.kvc: " + std::string(Trimmed(job_.shell.CODEFIL[0]));
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n)) continue;
        const Pattern_Entry& pf = Pattern(job_, n);
        Cycle_Pattern& cp = Cycle(job_, n);
        cp.BKG_ANALYTIC = pf.Nba == 0 ||
                          (pf.Nba_Sign == -1 && (pf.Nba == 1 || pf.Nba == 3 || pf.Nba == 4 || pf.Nba == 5)) ||
                          pf.Bkg_Refined;
        cp.BKG_FROM_FILE = pf.Nba == 1 && pf.Nba_Sign == 1;
        const std::string& name = std::size_t(n) < job_.shell.CODEFIL.size() ? job_.shell.CODEFIL[std::size_t(n)] : "";
        t[std::size_t(n)] = "Pattern: " + Fmt_I(n, 3) + "  " + std::string(Trimmed(name));
    }
    std::fill(previous_.begin(), previous_.end(), 0.0f);
    job_.cycle.CHI2_INITIAL = 0.0f;   // set by the first cycle of this run
    linear_ = Linear_Fit();
}

// Whether the background of a pattern is linear in its global parameter g:
// the calculated background is a sum of fixed functions times the
// coefficient (the polynomial and its inverse powers, the cosine and
// Chebyshev series, the heights of points joined by straight lines, the
// Debye amplitudes, the scale and offset of a background read from a file,
// the user's background profiles). Not the Debye distances (in sin(qr)/qr),
// nor the stretch and shift of a background read from a file.
bool Linear_Background_Term(const Pattern_Entry& pf, int g) {
    if (g >= 391 && g <= 400) return pf.MORE == 2 || pf.MORE == 3;
    const bool negative = pf.Nba_Sign == -1;
    const bool debye_amplitude = negative && pf.Nba == 1 && g >= 26 && g <= 31;
    // A background read from a file is transformed on the fly, whatever
    // the heights do.
    if (!negative && pf.Nba == 1) return !pf.Bkg_Refined && (g == 14 || g == 15);
    if (pf.Bkg_Refined) return (g >= 14 && g <= 13 + std::min(pf.Nba, IBACP)) || debye_amplitude;
    if (pf.Nba == 0 || (negative && pf.Nba == 3)) return g >= 14 && g <= 25;
    if (negative && pf.Nba == 1) return (g >= 14 && g <= 25) || debye_amplitude;
    if (negative && pf.Nba == 4) return g >= 14 && g <= 31;
    if (negative && pf.Nba == 5) return g >= 14 && g <= 37;
    return false;
}

// Whether the calculated pattern is linear in every refined parameter, so
// that a whole Gauss-Newton step lands on the minimum itself: each number
// refines only scale factors of phases in profile patterns and background
// terms the background is linear in, under weights of the observed counts
// (Iwg 0), without relaxation. A number found anywhere else (an atom, a
// cell, a width, a propagation vector) makes the fit non-linear, as does a
// pattern whose calculation moves between cycles by itself: a background
// filtered from the residual, intensities extracted by profile matching.
bool Cycles::Linear_Fit() const {
    const int n = nparam_;
    if (n < 1 || job_.kvc.Cry != 0) return false;
    const Run_Scalars& k = job_.kvc;
    if (k.R_at != 1.0f || k.R_an != 1.0f || k.R_pr != 1.0f || k.R_gl != 1.0f) return false;
    std::vector<unsigned char> linear(std::size_t(n) + 1, 0);
    const auto other = [&](long long num) { return num >= 1 && num <= n; };
    const int nph = std::min(job_.kvc.Nph, NPHT);
    for (int p = 1; p <= npatt_; ++p) {
        const Pattern_Entry& pf = Pattern(job_, p);
        if (Refined(job_, p) && !Intint(job_, p)) {
            if (pf.Nba_Sign == -1 && pf.Nba == 2) return false;
            for (int ph = 1; ph <= nph; ++ph)
                if (job_.phase.In_Pattern(ph, p).Contribution != 0 && std::abs(job_.stfac.phase[std::size_t(ph - 1)].Jbt) == 2)
                    return false;
        }
        for (int g = 1; g <= NGL; ++g) {
            const int num = Global_Number(job_, g, p);
            if (!other(num)) continue;
            if (!Refined(job_, p) || Intint(job_, p) || pf.Iwg != 0 || !Linear_Background_Term(pf, g)) return false;
            linear[std::size_t(num)] = 1;
        }
        for (int ph = 1; ph <= nph; ++ph)
            for (int slot = 1; slot <= MPAR; ++slot) {
                const int num = Phase_Param_Number(job_, ph, slot, p);
                if (!other(num)) continue;
                if (slot != Phase_Params::Scale || !Refined(job_, p) || Intint(job_, p) || pf.Iwg != 0) return false;
                linear[std::size_t(num)] = 1;
            }
    }
    for (const auto num : job_.atoms.number)
        if (other(num)) return false;
    for (int ph = 1; ph <= nph; ++ph)
        for (const auto& v : job_.codes.Kvec[std::size_t(ph - 1)].number)
            for (const int num : v)
                if (other(num)) return false;
    for (const auto& set : job_.domains.Set)
        for (const auto& d : set.Domain)
            for (const float code : d.Pop_Number)
                if (code >= 1.0f && code <= float(n)) return false;
    return std::all_of(linear.begin() + 1, linear.end(), [](unsigned char l) { return l != 0; });
}

// How the fit ran away, for the message of the divergence ("" when it has
// not): Chi2 far beyond the start or far beyond the best cycle before it,
// or the peaks gone from the points they covered in cycle 1.
std::string Cycles::Ran_Away() const {
    if (fig_.chi2.empty()) return "";
    if (std::string why = Verdict::Ran_Away(fig_); !why.empty()) return why;
    for (int n = 1; n <= npatt_ && std::size_t(n) <= points_of_cycle_1_.size(); ++n) {
        const int first = points_of_cycle_1_[std::size_t(n - 1)], left = job_.cycle.pattern[std::size_t(n - 1)].N_POINTS_REFL;
        if (Refined(job_, n) && !Intint(job_, n) && first > 0 && 2 * left < first)
            return "Chi2 from " + Chi2_Text(fig_.shown.front()) + " (cycle 1); the peaks of pattern " + std::to_string(n) +
                   " left the pattern: points with reflections from " + std::to_string(first) + " (cycle 1) to " +
                   std::to_string(left);
    }
    return "";
}

// The Chi2 that the cycle's lines show: of a job of one profile pattern
// its R-factor line's (all points not excluded), else the global one.
float Cycles::Shown_Chi2(float chi2) {
    if (job_.kvc.Cry != 0) return chi2;
    int only = 0;
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n)) continue;
        if (Intint(job_, n) || only != 0) return chi2;
        only = n;
    }
    if (only == 0 || std::size_t(only) > job_.setup.agreement.size() ||
        std::size_t(only) > job_.profile_agreement.row.size())
        return chi2;
    // (Rwp / Rexp)^2 of the sums the pattern's agreement left, as its line
    // writes it: Rexp = 100 sqrt((N - P) / Sum w yobs^2).
    const Profile_Agreement& row = job_.profile_agreement.row[std::size_t(only - 1)];
    const int q = job_.dims.NumPATT > 0 ? job_.codes.NUM_LSQ_PARAMS / job_.dims.NumPATT : job_.codes.NUM_LSQ_PARAMS;
    const float nu = float(std::abs(job_.setup.agreement[std::size_t(only - 1)].A.N - q));
    if (!(row.SumwYobsSQ > 0.0f) || !(nu > 0.0f)) return chi2;
    const float ratio = row.Rwp / (100.0f * std::sqrt(nu / row.SumwYobsSQ));
    const float shown = ratio * ratio;
    return std::isfinite(shown) && shown > 0.0f ? shown : chi2;
}

// The rise and decay constants of the back-to-back exponentials must stay
// positive: a refinement that takes one through zero may fail later with a
// message about another parameter, so the parameters that make the constant
// are named as soon as a reflection among the points meets it.
void Cycles::Tof_Constant_Warnings(int n) {
    const Cycle_Pattern& cp = Cycle(job_, n);
    struct Constant {
        std::uint32_t phases;
        const char* what;
        bool alpha;
    };
    for (const Constant c : {Constant{cp.Tof_Bad_Alpha, "rise constant alpha", true},
                             Constant{cp.Tof_Bad_Beta, "decay constant beta", false}}) {
        if (c.phases == 0) continue;
        WRITE_MESSAGE_VALUES(job_, std::string(" W A R N I N G: TOF ") + c.what + " <= 0 somewhere in pattern:", n, 0.0f, 1);
        for (int ph = 1; ph <= std::min(job_.kvc.Nph, 32); ++ph) {
            if (!(c.phases & (std::uint32_t(1) << (ph - 1)))) continue;
            const int npr = job_.phase.In_Pattern(ph, n).Npr;
            const Rise_Decay rise = Profile_Of(npr).rise_decay;
            const char* names = rise == Rise_Decay::Crossover
                                    ? (c.alpha ? "alph0, alph1, alph0t, alph1t" : "beta0, beta1, beta0t, beta1t")
                                : rise == Rise_Decay::Ikeda_Carpenter ? (c.alpha ? "alph0, alph1" : "beta0")
                                                                      : (c.alpha ? "alph0, alph1" : "beta0, beta1");
            WRITE_MESSAGE(job_, " Made by the parameters " + std::string(names) + " of phase " + std::to_string(ph) +
                                    " (Npr " + std::to_string(npr) + ")");
        }
        WRITE_MESSAGE(job_, " The program continue ... but check these parameters next run!");
    }
}

// The range of each reflection is ordered from the widths of the pass
// before (Wdt times its FWHM each side). Kept for the run, it cut the tails
// of a reflection whose width grew since (U and W started at a third of the
// truth converged at 1.08 where a re-run of the file found 1.05) and reached
// beyond one whose width shrank (a long run that ordered again only as
// widths grew ended at 319.4 under Iwg 2, where its chains of short runs,
// each ordered from its own start, ended at 326): ranges follow the widths,
// ordered again once a width moved by more than this share of the width its
// range was ordered with, either way. (Which points have a Bragg
// contribution is decided by the pass from each reflection's reach at its
// width, not by the ranges.)
constexpr float Width_Moved = 0.01f;
// A width held at its floor (1E-10, its Gaussian and Lorentzian widths
// squared below 0) keeps the range it had: ordered from it, the reflection
// would reach no point in the next cycle, its width back or not (a long run
// converged at 1.07 where a re-run of its file found 0.99).
constexpr float Held_Width = 1.0e-9f;

bool Cycles::Widths_Moved(int n) const {
    if (std::size_t(n) > ordered_widths_.size()) return false;
    const std::vector<float>& was = ordered_widths_[std::size_t(n - 1)];
    const auto& refs = job_.work.refl.REFS;
    for (std::size_t j = 0; j < was.size(); ++j) {
        const float h = refs(j, 0, std::size_t(n - 1));
        if (std::isfinite(h) && h > Held_Width && std::fabs(h - was[j]) > Width_Moved * was[j]) return true;
    }
    return false;
}

void Cycles::Order_Reflections(int n, bool keep_held) {
    ordered_widths_.resize(std::size_t(npatt_));
    std::vector<float>& was = ordered_widths_[std::size_t(n - 1)];
    int d = 0;
    for (int k = 1; k <= std::clamp(job_.kvc.Nph, 0, NPHT); ++k) d += job_.data.NREF(k, n);
    auto& refs = job_.work.refl.REFS;
    const std::size_t count = std::size_t(std::clamp(d, 0, int(refs.extent[0]))), col = std::size_t(n - 1);
    // (The pass of the cycle computes every width it uses afresh.)
    if (keep_held && was.size() == count)
        for (std::size_t j = 0; j < count; ++j)
            if (!(refs(j, 0, col) > Held_Width) && std::isfinite(was[j])) refs(j, 0, col) = was[j];
    ORDER_REFLECTIONS(job_, n, Npts(job_, n));
    was.assign(count, 0.0f);
    for (std::size_t j = 0; j < count; ++j) was[j] = refs(j, 0, col);
}

void Cycles::Profile_Patterns(int c, bool order) {
    negative_width_now_.clear();
    std::vector<int> patterns;
    for (int n = 1; n <= npatt_; ++n)
        if (Refined(job_, n) && !Intint(job_, n)) patterns.push_back(n);
    for (int n : patterns) {
        if (order || job_.kvc.Ias == 1 || c == 1) Order_Reflections(n, false);
        else if (Widths_Moved(n)) Order_Reflections(n, true);
    }
    for (int n : patterns) {
        Cycle_Pattern& cp = Cycle(job_, n);
        cp.N_POINTS_SEEN = 0;
        cp.N_POINTS_REFL = 0;
        if (cp.BKG_ANALYTIC) CYCLE_BACKGROUND(job_, n);
        if (cp.BKG_FROM_FILE) FILE_BACKGROUND(job_, n);
    }
    WRITE_MESSAGE(job_, "Calculation of Yi for all points + Normal Matrix & Vector...");
    for (int n : patterns) {
        WRITE_MESSAGE_VALUES(job_, " Calculation for pattern:", n, 0.0f, 1);
        bool gauss = false, lorentz = false;
        const int uni = Pattern(job_, n).Uni;
        if (uni == 1) POINTS_PROFILE_TOF(job_, n, gauss, lorentz);
        else if (uni == 2) POINTS_PROFILE_EDX(job_, n, gauss, lorentz);
        else POINTS_PROFILE_CW(job_, n, gauss, lorentz);
        if (gauss) {
            WRITE_MESSAGE_VALUES(job_, " W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:", n, 0.0f, 1);
            WRITE_MESSAGE(job_, " The program continue ... but check FWHM parameters next run!");
        }
        if (lorentz) {
            WRITE_MESSAGE_VALUES(job_, " W A R N I N G: negative LORENTZIAN FWHM somewhere in pattern:", n, 0.0f, 1);
            WRITE_MESSAGE(job_, " The program continue ... but check FWHM parameters next run!");
        }
        if (uni == 1) Tof_Constant_Warnings(n);
        // Every pattern's negative widths reach the closing warning.
        width_warning_ = width_warning_ || gauss || lorentz;
        if ((gauss || lorentz) && negative_width_now_.empty())
            negative_width_now_ = std::string("the ") + (gauss ? "Gaussian" : "Lorentzian") +
                                  " width squared is below 0 somewhere in pattern " + std::to_string(n);
        const int bad = Cycle(job_, n).Bad_Weights;
        if (bad > 0)
            WRITE_MESSAGE_VALUES(job_, " W A R N I N G: points without a positive weight denominator, skipped:", bad,
                                 0.0f, 1, " in pattern " + std::to_string(n));
    }
}

void Cycles::Integrated_Intensities() {
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n)) continue;
        if (job_.kvc.Cry == 4) {
            if (job_.phase.In_Pattern(1, n).Irf == 2) {
                WRITE_MESSAGE(job_, " Simulation of flipping ratios");
                r_.CALC_INTINT_PATT(job_, n);
            } else {
                WRITE_MESSAGE(job_, " Simulation of single crystal intensities");
                r_.SIMUL_SX_INTENS(job_, n);
            }
            continue;
        }
        // Only the patterns that hold intensities: a profile pattern's rows
        // are already in the normal equations.
        if (!Intint(job_, n)) continue;
        if (job_.kvc_frame.Single_Pattern_Layout)
            WRITE_MESSAGE(job_, " Calculation of Integrated intensities/Flipping ratios + Normal Matrix & vector...");
        const bool domains = job_.phase.Domain_Fractions_Present;
        if (Pattern(job_, n).Uni == 10) (domains ? r_.CALC_INTINT_LAUE_DOM : r_.CALC_INTINT_LAUE)(job_, n, nparam_);
        else (domains ? r_.CALC_INTINT_DOM : r_.CALC_INTINT)(job_, n, nparam_);
    }
}

float Cycles::Chi2(int c, int final_mark) {
    float chi2 = 0.0f;
    job_.cycle.CHI2_WSUM = 0.0f;
    const auto phases = [&](int n, bool call) {
        for (int k = 1; k <= job_.kvc.Nph; ++k) {
            const Phase_Pattern_Entry& e = job_.phase.In_Pattern(k, n);
            if (e.Contribution == 0) continue;
            if (call) (Pattern(job_, n).Uni == 10 ? r_.RFACT_INTINT_LAUE : r_.RFACT_INTINT)(job_, n, k, 2, c);
            if (std::abs(e.Irf) == 4) chi2 += W_Pat(job_, n) * job_.cycle.Phase_Chi2(k, n);
        }
    };
    const bool call = final_mark != 123;
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n)) continue;
        if (job_.kvc.Cry != 0) {
            if (Intint(job_, n) || job_.kvc_frame.Single_Pattern_Layout) phases(n, call);
            continue;
        }
        if (Intint(job_, n)) {
            phases(n, call);
            continue;
        }
        job_.cycle.CHI2 = chi2;
        const float s = r_.CALC_SCOR(job_, n, c, final_mark);
        const int free = Cycle(job_, n).N_POINTS_REFL - nparam_ / npatt_;
        if (free <= 0 && final_mark != 123) {
            // Too few points left by a fit that ran away: its failure, a
            // divergence when Chi2 rose (judged on the finished cycles; this
            // one's sum is partial).
            if (const std::string why = Ran_Away(); !why.empty()) {
                const std::string text = why + ", and too few points with reflections are left in pattern " + std::to_string(n);
                // A divergence only when Chi2 rose on the way.
                if (Verdict::Chi2_Rose(fig_)) Diverged(c, text);
                else Failed(c, text);
                STOP_WARNING(job_, " => The least-squares cycles ended abnormally: no results written", true);
            }
        }
        if (free <= 0) {
            Listing() << " => Pattern" << Fmt_I(n, 3) << ": " << Cycle(job_, n).N_POINTS_REFL
                      << " points with reflections leave no degree of freedom for " << nparam_
                      << " refined parameters\n";
            STOP_WARNING(job_,
                         " Too few points with reflections in pattern " + std::to_string(n) +
                             " for the refined parameters: fix some of them",
                         true);
        }
        job_.cycle.CHI2_WSUM += W_Pat(job_, n) * s;
        chi2 += W_Pat(job_, n) * s / float(free);
    }
    job_.cycle.CHI2 = chi2;
    return chi2;
}

void Cycles::Dumps(int c, int which) {
    const int n = nparam_;
    if (which == 1) {
        const std::string_view h = " => LSQ matrix and vector before applying restraints and inversion at cycle:";
        Write_Dump_Header(Listing(), h, c);
        CONSOLE_LINE(job_, std::string(h) + Fmt_I(c, 5));
        Write_Matrix_Rows(Listing(), Rjac(), Ld(), job_.work.param.VX.data.data(), n);
    } else if (which == 2) {
        Write_Diagonal_Dump(Listing(), c, Rjac(), Ld(), n);
    } else {
        Write_Matrix_Dump(Listing(), " => LSQ matrix and vector before inversion at cycle:", c, Rjac(), Ld(),
                          job_.work.param.VX.data.data(), n);
    }
}

void Cycles::Singular(int i) {
    // One text on the screen and in the listing.
    const std::string head = " ==> Singular matrix!!, problem with parameter no.:" + Fmt_I(i, 5) + " ->" + Name_Of(job_, i);
    Listing() << head << '\n';
    WRITE_MESSAGE(job_, head);
    // A diagonal of zero is a parameter that moves nothing the fit sees (the
    // B of an empty site, anything of a phase whose scale is 0): named with
    // every other such parameter, since the first may not be the cause.
    // A refined scale factor of 0 is the cause for the rest of its phase:
    // its own derivative is taken as I / scale, so it cannot start from
    // there. It is named as the cause, not among the parameters without
    // effect.
    std::vector<int> zero_scales;
    for (int p = 1; p <= npatt_; ++p)
        for (int k = 1; k <= std::min(job_.kvc.Nph, NPHT); ++k) {
            if (job_.phase.In_Pattern(k, p).Contribution == 0) continue;
            const int num = Phase_Param_Number(job_, k, Phase_Params::Scale, p);
            if (num < 1 || num > nparam_ || Phase_Param(job_, k, Phase_Params::Scale, p) != 0.0) continue;
            zero_scales.push_back(num);
            const std::string cause = "==> " + Name_Of(job_, num) + " is 0: phase " + std::to_string(k) +
                                      " adds nothing to pattern " + std::to_string(p) +
                                      " (start its scale factor near the data's)";
            Listing() << ' ' << cause << '\n';
            WRITE_MESSAGE(job_, cause);
        }
    std::vector<int> dead;
    for (int k = 1; k <= nparam_; ++k)
        if (A(k, k) < Dead_Diagonal && std::find(zero_scales.begin(), zero_scales.end(), k) == zero_scales.end())
            dead.push_back(k);
    if (!dead.empty()) {
        // The console shows the first few; the listing names them all.
        const auto text_of = [&](std::size_t shown) {
            std::vector<std::string> names;
            for (std::size_t k = 0; k < std::min(dead.size(), shown); ++k) names.push_back(Name_Of(job_, dead[k]));
            if (dead.size() > shown) names.push_back(std::to_string(dead.size() - shown) + " more");
            std::string list = names[0];
            for (std::size_t k = 1; k < names.size(); ++k) list += (k + 1 == names.size() ? " and " : ", ") + names[k];
            const bool one = dead.size() == 1;
            return "==> " + list + (one ? " has" : " have") + " no effect on the calculated pattern: " +
                   (one ? "its" : "their") + " derivatives are all zero (fix " + (one ? "it" : "them") + ")";
        };
        Listing() << ' ' << text_of(dead.size()) << '\n';
        WRITE_MESSAGE(job_, text_of(6));
    }
    STOP_WARNING(job_, " Singular Matrix!! ", false);
}

// A set of parameters whose derivatives are those of the others to single
// precision though no pair of them is (the scale with every occupancy of
// its phase; a zero shift and the cell on one reflection, correlated at
// 0.999999): the inversion passes and the cycles converge, each of them
// with a deviation beyond its value. The normal matrix holds its sums in
// single precision, so a parameter's variance inflation a_ii (a^-1)_ii (1
// for one whose derivatives are independent of the others') is known only
// while it is small against 1/epsilon: beyond a tenth of that the matrix
// cannot tell the set from a singular one, and the parameter is named with
// the parameters whose values move with it, as a singular matrix names
// them. Below it the set is determined, however collinear (six cosine
// terms of a background at a multiple correlation of 0.99999, which land
// on the weighted least-squares minimum), and however small a value is
// against its deviation (a term of a well-fitted background near 0).
void Cycles::Degenerate_Set(float chi2) {
    constexpr double Degenerate_Inflation = 0.1 / double(std::numeric_limits<float>::epsilon());
    const int n = nparam_;
    fig_.degenerate.clear();
    fig_.degenerate_why.clear();
    background_degenerate_.clear();
    if (n < 2 || normal_.size() != std::size_t(n) * std::size_t(n)) return;
    const double scale = std::max(1.0, double(chi2));
    const auto& v = job_.work.param.VALX;
    int worst = 0;
    double most = Degenerate_Inflation;
    for (int i = 1; i <= n && std::size_t(i) < v.size(); ++i) {
        // A variance that is not positive is an inverse garbled by such a
        // set: the matrix is singular in all but name.
        const double variance = double(A(i, i));
        double inflation = double(normal_[std::size_t(i - 1) * std::size_t(n + 1)]) * variance / scale;
        if (!(inflation > 0.0) || !std::isfinite(inflation)) inflation = HUGE_VAL;
        if (!(inflation > most)) continue;
        most = inflation;
        worst = i;
    }
    if (worst == 0) return;
    std::vector<int> set{worst};
    Correlated_Pair closest;
    for (int j = 1; j <= n; ++j) {
        if (j == worst) continue;
        const float r = Correlation(worst, j);
        if (std::fabs(r) > Damp_Together && std::fabs(r) <= 1.0001f) set.push_back(j);
        if (std::fabs(r) > std::fabs(closest.r) && std::fabs(r) <= 1.0001f) closest = {worst, j, r};
    }
    if (set.size() == 1 && closest.j > 0) set.push_back(closest.j);
    std::sort(set.begin() + 1, set.end());
    std::string names = Name_Of(job_, set[0]);
    for (std::size_t k = 1; k < set.size(); ++k) names += (k + 1 == set.size() ? " and " : ", ") + Name_Of(job_, set[k]);
    const auto text = [](double x) { return std::string(LTCX_Text::Stripped(Fmt_G(float(x), 12, 4))); };
    const std::string times = std::isfinite(most) ? text(std::sqrt(most)) + " times" : "beyond any multiple of";
    const std::string why = "their derivatives depend on one another (the deviation of " + Name_Of(job_, worst) + ", " +
                            text(std::sqrt(std::fabs(double(A(worst, worst))))) + ", is " + times +
                            " what its own derivatives give, more than the single-precision sums resolve)";
    // Terms of a background alone (a polynomial centred far off the data)
    // still make the background the fit needs, and the rest of the model
    // stands: the end is kept, and the terms are said to be undetermined.
    const auto background = [&](int num) {
        for (int p = 1; p <= npatt_; ++p)
            for (int g = 14; g <= 37; ++g)
                if (Global_Number(job_, g, p) == num) return true;
        return false;
    };
    if (std::all_of(set.begin(), set.end(), background)) {
        background_degenerate_ = "==> W A R N I N G: " + names + " cannot be told apart: " + why +
                                 "; the background they make is fitted, their values and deviations are not "
                                 "determined (refine fewer background terms)";
        return;
    }
    fig_.degenerate = names;
    fig_.degenerate_why = why;
}

// A failure found before the lines of its cycle were written quotes that
// cycle's Chi2: the figure is written first.
void Cycles::Unlisted_Chi2(int c) {
    if (cycle_listed_ || fig_.shown.size() != std::size_t(c)) return;
    const std::string line = " => Chi2 of cycle " + std::to_string(c) + ", whose step was not taken: " +
                             Chi2_Text(fig_.shown.back());
    Listing() << line << '\n';
    WRITE_MESSAGE(job_, line);
}

// Symmetric fill, singular test and solution; false on a singular matrix.
bool Cycles::Solve() {
    const int n = nparam_;
    for (int j = 1; j <= n; ++j)
        for (int i = j + 1; i <= n; ++i) A(i, j) = A(j, i);
    // The matrix is finite here (a NaN ended the run as a divergence).
    for (int i = 1; i <= n; ++i)
        if (A(i, i) < Dead_Diagonal) {
            singular_at_ = i;
            return false;
        }
    if (n == 1) {
        normal_.assign(1, A(1, 1));
        const float inv = 1.0f / A(1, 1);
        if (!std::isfinite(inv) || !std::isfinite(VX(1) * inv)) {
            singular_at_ = 1;
            return false;
        }
        A(1, 1) = inv;
        VX(1) *= inv;
        job_.cycle.COND_NUMBER = 1.0f;
    } else if (n >= 2) {
        // The normal matrix is kept: a singular one is explained by it.
        normal_.resize(std::size_t(n) * std::size_t(n));
        for (int j = 1; j <= n; ++j) std::copy_n(&A(1, j), n, normal_.begin() + std::ptrdiff_t(j - 1) * n);
        float cond = 0.0f;
        if (!Invert_Normal_Kernel(Rjac(), Ld(), job_.work.param.VX.data.data(), n, cond)) {
            singular_at_ = -1;
            return false;
        }
        job_.cycle.COND_NUMBER = cond;
        if (Same_Derivatives()) {
            singular_at_ = -1;
            return false;
        }
        // An inverse that left single precision (a diagonal or a step that
        // is not finite) gives no deviation: the matrix is singular there.
        for (int i = 1; i <= n; ++i)
            if (!std::isfinite(A(i, i)) || !std::isfinite(VX(i))) {
                singular_at_ = i;
                return false;
            }
    }
    most_correlated_ = Most_Correlated();
    full_shift_.assign(job_.work.param.VX.data.begin(), job_.work.param.VX.data.begin() + n);
    return true;
}

// A scale factor far off (a start 100 times too small or too large) makes
// every other derivative of its phase that many times too small or too
// large, and the Gauss-Newton step sends the cell, the widths and the
// positions far beyond their linear range, often to a divergence or a
// singular matrix in the next cycle. When the step would move a refined
// scale factor by more than a factor of two, the scales are solved alone
// from their own rows of the normal equations (exact for the others as they
// stand, the scale being linear): if that moves one of them by more than a
// factor of two too, the cycle moves the scale factors alone, and the rest
// follow from the next cycle's derivatives; if not, the scale is right for
// the rest as it stands and the whole step is cut until no scale moves by
// more than that factor. The step kept whole (Scale_Step::Whole) when no
// scale is that far off or the scales are all that is refined.
Cycles::Scale_Step Cycles::Scale_Guard(int c) {
    const int n = nparam_;
    if (n < 2 || normal_.size() != std::size_t(n) * std::size_t(n) || full_shift_.size() != std::size_t(n))
        return Scale_Step::Whole;
    // Each refined scale of a phase in a pattern: its parameter number, and
    // its value change per unit of the parameter's shift relative to it.
    struct Scale {
        int num;
        double per_unit;
    };
    std::vector<Scale> scales;
    std::vector<int> numbers;
    for (int p = 1; p <= npatt_; ++p) {
        if (!Refined(job_, p)) continue;
        for (int k = 1; k <= std::min(job_.kvc.Nph, NPHT); ++k) {
            if (job_.phase.In_Pattern(k, p).Contribution == 0) continue;
            const int num = Phase_Param_Number(job_, k, Phase_Params::Scale, p);
            const double v = Phase_Param(job_, k, Phase_Params::Scale, p);
            if (num < 1 || num > n || v == 0.0) continue;
            const double m = Code_Multiplier(job_.phase_params.code[Phase_Params::Index(k, Phase_Params::Scale, p)],
                                             job_.codes.Codes_Split);
            scales.push_back({num, m / v});
            if (std::find(numbers.begin(), numbers.end(), num) == numbers.end()) numbers.push_back(num);
        }
    }
    const auto far = [&](const float* step) {
        for (const Scale& q : scales) {
            const double ratio = 1.0 + double(step[q.num - 1]) * q.per_unit;
            if (!(ratio >= 1.0 / Scale_Far && ratio <= Scale_Far)) return true;
        }
        return false;
    };
    const int ns = int(numbers.size());
    if (ns == 0 || ns == n || !far(full_shift_.data())) return Scale_Step::Whole;
    // The right-hand side is the normal matrix times the full step; the
    // scales' block solved in double.
    const auto N = [&](int i, int j) { return double(normal_[std::size_t(j - 1) * std::size_t(n) + std::size_t(i - 1)]); };
    LTCX_Math::Matrix<double> M{static_cast<std::size_t>(ns), static_cast<std::size_t>(ns)};
    std::vector<double> g(std::size_t(ns), 0.0);
    for (int r = 0; r < ns; ++r) {
        for (int j = 1; j <= n; ++j)
            g[std::size_t(r)] += N(numbers[std::size_t(r)], j) * double(full_shift_[std::size_t(j - 1)]);
        for (int q = 0; q < ns; ++q) M(std::size_t(r), std::size_t(q)) = N(numbers[std::size_t(r)], numbers[std::size_t(q)]);
    }
    std::vector<int> pivot(static_cast<std::size_t>(ns));
    double parity = 1.0;
    bool singular = false;
    LTCX_Math_General::LU_Decomp(M, parity, singular, pivot);
    if (!singular) LTCX_Math_General::LU_Backsub(M, pivot, g);
    bool solved = !singular;
    std::vector<float> alone(std::size_t(n), 0.0f);
    for (int r = 0; r < ns && solved; ++r) {
        solved = std::isfinite(g[std::size_t(r)]);
        alone[std::size_t(numbers[std::size_t(r)] - 1)] = float(g[std::size_t(r)]);
    }
    float* const vx = job_.work.param.VX.data.data();
    if (solved && far(alone.data())) {
        // Exact for the linear scales: the update's relaxation would only
        // leave them far off for another cycle.
        const float relax = job_.kvc.R_pr > 0.0f ? job_.kvc.R_pr : 1.0f;
        for (float& d : alone) d /= relax;
        std::copy(alone.begin(), alone.end(), vx);
        WRITE_MESSAGE(job_, " Scale factor far from the data: cycle " + std::to_string(c) +
                                " moves the scale factors only");
        return Scale_Step::Scales_Alone;
    }
    // The largest share t of the whole step that keeps every scale within
    // the factor: 1 + t d in [1/F, F] for each relative change d.
    double t = 1.0;
    for (const Scale& q : scales) {
        const double d = double(full_shift_[std::size_t(q.num - 1)]) * q.per_unit;
        if (d > Scale_Far - 1.0) t = std::min(t, (Scale_Far - 1.0) / d);
        if (d < 1.0 / Scale_Far - 1.0) t = std::min(t, (1.0 / Scale_Far - 1.0) / d);
    }
    for (int i = 0; i < n; ++i) vx[i] = float(t * double(vx[i]));
    WRITE_MESSAGE(job_, " Scale factor far from its best value for the rest: the step of cycle " + std::to_string(c) +
                            " is cut to " + std::to_string(std::max(1, int(t * 100.0))) + " %");
    return Scale_Step::Cut;
}

// The share of the profile patterns' weighted sum of squares that the cycle's
// full Gauss-Newton step predicts to remove, s' N s / S (-1 without the
// figures): near 0 at a minimum, near 1 far from it, whatever inflates the
// deviations.
float Cycles::Predicted_Drop() const {
    const int n = nparam_;
    const double S = job_.cycle.CHI2_WSUM;
    if (n < 1 || !(S > 0.0) || full_shift_.size() != std::size_t(n) || normal_.size() != std::size_t(n) * std::size_t(n))
        return -1.0f;
    double q = 0.0;
    for (int j = 0; j < n; ++j) {
        double row = 0.0;
        for (int i = 0; i < n; ++i) row += double(normal_[std::size_t(j) * std::size_t(n) + std::size_t(i)]) * full_shift_[std::size_t(i)];
        q += row * full_shift_[std::size_t(j)];
    }
    const double drop = q / S;
    return std::isfinite(drop) ? float(drop) : -1.0f;
}

// Two parameters whose derivatives are the same to single precision leave
// the matrix singular though its inversion passes: the inverse of a positive
// definite matrix has a_ii (a^-1)_ii >= 1 (Cauchy-Schwarz), and a parameter
// of such a pair gets far less, or a variance that is not positive. Either
// alone is no proof (an ill-conditioned background polynomial has it in
// some cycles and still refines).
bool Cycles::Same_Derivatives() {
    const int n = nparam_;
    const auto garbled = [&](int i) {
        const double inflation = double(normal_[std::size_t(i - 1) * std::size_t(n + 1)]) * double(A(i, i));
        return !(inflation >= 0.5) || !std::isfinite(inflation);
    };
    for (int j = 2; j <= n; ++j)
        for (int i = 1; i < j; ++i) {
            const float r = std::fabs(Korvel::Correlation(normal_.data(), n, i, j));
            if (r >= Proportional_Pair || (r > Singular_Pair && (garbled(i) || garbled(j)))) return true;
        }
    return false;
}

Correlated_Pair Cycles::Most_Correlated() {
    Correlated_Pair best;
    for (int j = 2; j <= nparam_; ++j)
        for (int i = 1; i < j; ++i) {
            // Beyond 1 the inverse is garbled (a matrix singular in all but
            // name), and such a figure names no pair.
            const float r = Correlation(i, j);
            if (std::fabs(r) > std::fabs(best.r) && std::fabs(r) <= 1.0001f) best = {i, j, r};
        }
    return best;
}

// A pivot that vanished: the messages of the inversion, then the pairs
// whose derivatives are the same to single precision (or, without such a
// pair, the most correlated one), which cannot be refined together.
void Cycles::Singular_Pivot() {
    Singular_Pivot_Lines(job_);
    int named = 0;
    const auto name = [&](int i, int j, float r) {
        const std::string text = "==> " + Name_Of(job_, i) + " and " + Name_Of(job_, j) +
                                 " cannot be refined together: their derivatives are correlated at " +
                                 std::string(LTCX_Text::Stripped(Fmt_F(r, 9, 6)));
        Listing() << ' ' << text << '\n';
        WRITE_MESSAGE(job_, text);
        ++named;
    };
    const int n = nparam_;
    Correlated_Pair most;
    for (int j = 2; j <= n && normal_.size() >= std::size_t(n) * std::size_t(n); ++j)
        for (int i = 1; i < j; ++i) {
            const float r = Korvel::Correlation(normal_.data(), n, i, j);
            if (std::fabs(r) > Singular_Pair) name(i, j, r);
            if (std::fabs(r) > std::fabs(most.r)) most = {i, j, r};
        }
    if (named == 0 && most.i > 0) name(most.i, most.j, most.r);
    STOP_WARNING(job_, " Singular Matrix!! ", false);
}

// A shift against the direction of the last accepted one (or a first
// negative one) is halved. A parameter correlated beyond 0.99 with a halved
// one is halved with it, so that the pair keeps the direction of its step;
// its own last accepted shift follows its own rule. In the first cycle of a
// run the halving of negative shifts goes by no step before it, and among
// correlated parameters (U, V and W; a zero and the cell) halving those that
// fall and not those that rise can turn the step out of their valley: a step
// that would climb where the whole step halved falls is halved as a whole.
// Each run of a chain of short runs starts there.
void Cycles::Damp(int c) {
    const int n = nparam_;
    const auto sign = [](float x) { return x < 0.0f ? -1 : 1; };
    halve_.assign(std::size_t(std::max(n, 0)), 0);
    spread_.clear();
    for (int i = 1; i <= n; ++i) {
        const float s = VX(i), t = previous_[std::size_t(i - 1)];
        if (!(sign(s) == sign(t) || std::fabs(s) < 0.75f * std::fabs(t))) {
            halve_[std::size_t(i - 1)] = 1;
            spread_.push_back(i);
        }
    }
    while (!spread_.empty()) {
        const int k = spread_.back();
        spread_.pop_back();
        for (int j = 1; j <= n; ++j)
            if (halve_[std::size_t(j - 1)] == 0 && std::fabs(Correlation(k, j)) > Damp_Together) {
                halve_[std::size_t(j - 1)] = 2;
                spread_.push_back(j);
            }
    }
    if (c == 1 && Damped_Step_Climbs()) std::replace(halve_.begin(), halve_.end(), (unsigned char)0, (unsigned char)2);
    for (int i = 1; i <= n; ++i) {
        const float s = VX(i);
        const unsigned char h = halve_[std::size_t(i - 1)];
        if (h != 1) previous_[std::size_t(i - 1)] = s;
        if (h != 0) VX(i) = 0.5f * s;
    }
}

// Whether the step with the halvings of halve_ is predicted to raise the
// weighted sum of squares while the whole step halved lowers it. By the
// quadratic model of the normal equations N s = g (s the full step), a step
// d changes the sum by d'N d - 2 g'd. v is the step of the cycle before its
// damping (s, or the share of it a scale far off left): halved whole it
// removes three quarters of v'N v when v is s.
bool Cycles::Damped_Step_Climbs() const {
    const int n = nparam_;
    if (n < 2 || normal_.size() != std::size_t(n) * std::size_t(n) || full_shift_.size() != std::size_t(n)) return false;
    const auto kept = [](unsigned char h) { return h == 0; };
    if (std::all_of(halve_.begin(), halve_.end(), kept) || std::none_of(halve_.begin(), halve_.end(), kept)) return false;
    const float* const vx = job_.work.param.VX.data.data();
    const auto N = [&](int i, int j) { return double(normal_[std::size_t(j) * std::size_t(n) + std::size_t(i)]); };
    const auto share = [&](int i) { return halve_[std::size_t(i)] != 0 ? 0.5 : 1.0; };
    double damped = 0.0, halved = 0.0;
    for (int i = 0; i < n; ++i) {
        double g = 0.0, nv = 0.0, nd = 0.0;   // rows i of N s, N v and N d
        for (int j = 0; j < n; ++j) {
            g += N(i, j) * double(full_shift_[std::size_t(j)]);
            nv += N(i, j) * double(vx[j]);
            nd += N(i, j) * double(vx[j]) * share(j);
        }
        const double d = double(vx[i]) * share(i), h = 0.5 * double(vx[i]);
        damped += 2.0 * g * d - d * nd;
        halved += 2.0 * g * h - h * 0.5 * nv;
    }
    return std::isfinite(damped) && std::isfinite(halved) && damped < 0.0 && halved > 0.0;
}

void Cycles::Scene_Files() {
    const int nph = std::clamp(job_.kvc.Nph, 0, NPHT);
    std::vector<std::unique_ptr<LTCX_Files::Output_File>> files(std::size_t(nph) + 1);
    const std::string code(Trimmed(job_.shell.CODEFIL[0]));
    int offset = 0;
    for (int k = 1; k <= nph; ++k) {
        const int jbt = std::abs(job_.stfac.phase[std::size_t(k - 1)].Jbt);
        int mode = 0;
        if (jbt == 1 || jbt == 5) {
            mode = -1;
            const std::string label = LTCX_Text::Fixed_Text("magph" + std::to_string(k), 7);
            for (int j = 1; j < k; ++j)
                if (job_.phase.phase[std::size_t(j - 1)].Name.find(label) != std::string::npos && files[std::size_t(j)]) {
                    r_.GEN_KVW_FILE(job_, k, offset, files[std::size_t(j)]->Stream(), j);
                    mode = j;
                    break;
                }
        } else if (jbt == 10) {
            mode = -10;
        }
        if (mode <= 0) {
            auto file = std::make_unique<LTCX_Files::Output_File>(LTCX_Files::To_Path(code + std::to_string(k) + ".kvw"));
            if (*file) {
                r_.GEN_KVW_FILE(job_, k, offset, file->Stream(), mode);
                files[std::size_t(k)] = std::move(file);
            }
        }
        offset += job_.phase.phase[std::size_t(k - 1)].Nat;
    }
    for (auto& f : files)
        if (f) Commit_Run_Output(job_, *f);
}

void Cycles::Strong_Divergence(int c, float chi2) {
    Listing() << " ==> Strong DIVERGENCE!!, at cycle no.:" << Fmt_I(c, 3) << '\n'
              << "  -> Please, fix some parameters in order to determine the origin of divergence\n"
              << "  -> Check wrong box constraints, 0-initial values, etc\n"
              << " => Chi2_Previous: " << Fmt_G(chi2_ref_, 14, 3) << '\n'
              << " => Chi2__Current: " << Fmt_G(chi2, 14, 3) << '\n';
    WRITE_MESSAGE_VALUES(job_, "==> Strong DIVERGENCE!!, at cycle no.:", c, 0.0f, 1);
    WRITE_MESSAGE(job_, "==> Please, fix some parameters in order to determine the origin of divergence");
    WRITE_MESSAGE(job_, "==> Check wrong box constraints, 0-initial values, etc");
    Most_Correlated_Line();
    STOP_WARNING(job_, "Unrecoverable divergence!! ", false);
    WRITE_MESSAGE(job_, "WARNING: Abnormal end, final calculations and writing...");
}

void Cycles::Most_Correlated_Line() {
    const Correlated_Pair& p = most_correlated_;
    if (p.i <= 0) return;
    const std::string text = "==> Most correlated parameters: " + Name_Of(job_, p.i) + " and " + Name_Of(job_, p.j) +
                             " (correlation " + std::string(LTCX_Text::Stripped(Fmt_F(p.r, 9, 5))) + ")";
    Listing() << ' ' << text << '\n';
    WRITE_MESSAGE(job_, text);
}

// The end of a fit that went wrong: why, the parameters that move together
// most, and no results (the user's files stay as they were).
void Cycles::Diverged(int c, const std::string& why) {
    Unlisted_Chi2(c);
    const std::string head = "==> Refinement diverged at cycle no.: " + std::to_string(c) + ": " + why;
    Listing() << ' ' << head << '\n'
              << "  -> Please, fix some parameters in order to determine the origin of divergence\n";
    WRITE_MESSAGE(job_, head);
    WRITE_MESSAGE(job_, "==> Please, fix some parameters in order to determine the origin of divergence");
    Most_Correlated_Line();
    STOP_WARNING(job_, "Unrecoverable divergence!! ", false);
    WRITE_MESSAGE(job_, "WARNING: Abnormal end, final calculations and writing...");
}

// A fit that cannot be called converged: why, the parameters that move
// together most, and no results.
void Cycles::Failed(int c, const std::string& why) {
    Unlisted_Chi2(c);
    const std::string head = "==> Refinement failed at cycle no.: " + std::to_string(c) + ": " + why;
    Listing() << ' ' << head << '\n'
              << "  -> Convergence NOT reached: no results are written\n";
    WRITE_MESSAGE(job_, head);
    WRITE_MESSAGE(job_, "==> Convergence NOT reached: no results are written");
    Most_Correlated_Line();
    STOP_WARNING(job_, "Refinement failed!! ", false);
    WRITE_MESSAGE(job_, "WARNING: Abnormal end, final calculations and writing...");
}

// The normal equations of a finite chi2 that are not finite: 0 when they
// are; else the first parameter whose own derivatives (its diagonal) are not
// finite, or -1 when only the cross terms or the right-hand side are not.
int Cycles::Non_Finite_Row() {
    const int n = nparam_;
    bool any = false;
    for (int i = 1; i <= n; ++i) {
        if (!std::isfinite(A(i, i))) return i;
        any = any || !std::isfinite(VX(i));
        for (int k = 1; k < i && !any; ++k) any = !std::isfinite(A(k, i));
    }
    return any ? -1 : 0;
}

// The first point of a refined profile pattern whose calculated count is
// not finite, as text ("" when every point is).
std::string Cycles::Non_Finite_Point() {
    for (int p = 1; p <= npatt_; ++p) {
        if (!Refined(job_, p) || Intint(job_, p)) continue;
        const float* const yc = Column(job_.work.point.YC, p);
        const float* const bk = Column(job_.work.point.BK, p);
        const float* const x = Column(job_.work.point.TXV, p);
        for (int i = 0; i < Npts(job_, p); ++i)
            if (!std::isfinite(yc[i] + bk[i]))
                return "the calculated profile of pattern " + std::to_string(p) + " is not finite from x = " +
                       std::string(LTCX_Text::Stripped(Fmt_F(x[i], 12, 3))) + " on";
    }
    return "";
}

// The parameter whose shift is largest against its deviation.
int Cycles::Largest_Shift() {
    int at = 1;
    float big = -1.0f;
    for (int i = 1; i <= nparam_; ++i) {
        const float r = std::fabs(VX(i)) / std::max(std::sqrt(std::fabs(A(i, i))), 1.0e-30f);
        if (std::isfinite(r) && r > big) big = r, at = i;
    }
    return at;
}

int Cycles::First_Non_Finite_Value() {
    const auto& v = job_.work.param.VALX;
    for (int i = 1; i <= nparam_ && std::size_t(i) < v.size(); ++i)
        if (!std::isfinite(v(std::size_t(i)))) return i;
    return 0;
}

// The pattern whose points without a positive weight denominator were most
// in the last cycle.
Verdict::Point_Count Cycles::Most_Skipped() const {
    Verdict::Point_Count most;
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n) || Intint(job_, n)) continue;
        const int bad = job_.cycle.pattern[std::size_t(n - 1)].Bad_Weights;
        const int npts = job_.setup.pattern[std::size_t(n - 1)].NPTS;
        if (bad > most.count) most = {n, bad, npts};
    }
    return most;
}

// The pattern whose background model came out below 0 (and was set to 0)
// on most of its points not excluded in the last cycle. With Iwg 1 the
// weight takes |y_calc|, so such points are seldom skipped and only this
// count tells.
Verdict::Point_Count Cycles::Most_Negative() const {
    Verdict::Point_Count most;
    if (job_.kvc.Cry != 0) return most;
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n) || Intint(job_, n)) continue;
        const int negative = job_.cycle.pattern[std::size_t(n - 1)].Negative_Background;
        if (negative <= most.count) continue;
        const float* const x = Column(job_.work.point.TXV, n);
        const Pattern_Entry& pf = Pattern(job_, n);
        int points = 0;
        for (int i = 0; i < Npts(job_, n); ++i) points += pf.Excluded(x[i]) ? 0 : 1;
        most = {n, negative, points};
    }
    return most;
}

// A phase whose Bragg R-factor is not a finite number ("phase k in pattern
// n"; "" when every one is).
std::string Cycles::Bragg_Not_Finite() const {
    const auto& rb = job_.cycle.phase_r.RBRAGG;
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n)) continue;
        for (int k = 1; k <= std::min(job_.kvc.Nph, NPHT); ++k) {
            const std::size_t ix = Phase_R_Table::Index(k, n);
            if (job_.phase.In_Pattern(k, n).Contribution == 0 || ix >= rb.size() || std::isfinite(rb[ix])) continue;
            return "phase " + std::to_string(k) + " in pattern " + std::to_string(n);
        }
    }
    return "";
}

// The warnings of a normal end, on the screen and in the listing: a run
// that ended worse than it started (with the pair that moves together
// most), a profile negative on a large share of a pattern.
void Cycles::Warnings_After_Cycles() {
    std::vector<Verdict::Finding> found;
    if (!fig_.chi2.empty()) {
        fig_.first = job_.cycle.CHI2_INITIAL;
        fig_.last = job_.cycle.CHI2;
        fig_.first_shown = fig_.shown.front();
        fig_.last_shown = fig_.written >= 0.0f ? fig_.written_shown : Shown_Chi2(job_.cycle.CHI2);
        fig_.negative = Most_Negative();
        fig_.ran_out = !ran_out_.empty();
        found = Verdict::Judge_All(Verdict::Moment::After_Cycles, fig_);
    }
    // One verdict: a run that ended worse says that, not that its values
    // are written to run on from (the control file keeps its start).
    const bool worse = std::any_of(found.begin(), found.end(),
                                   [](const Verdict::Finding& w) { return w.Is(Verdict::Rule_Id::Ended_Worse); });
    if (!ran_out_.empty() && !worse) {
        Listing() << ' ' << ran_out_ << '\n';
        WRITE_MESSAGE(job_, ran_out_);
    }
    for (const Verdict::Finding& w : found) {
        Listing() << ' ' << w.message << '\n';
        WRITE_MESSAGE(job_, w.message);
        if (w.Is(Verdict::Rule_Id::Ended_Worse)) Most_Correlated_Line();
    }
    if (!background_degenerate_.empty()) {
        Listing() << ' ' << background_degenerate_ << '\n';
        WRITE_MESSAGE(job_, background_degenerate_);
    }
}

void Cycles::Calculate_Patterns(int c, bool order) {
    const int n = nparam_;
    if (n > 0) {
        std::fill_n(job_.work.param.VX.data.begin(), n, 0.0f);
        for (int j = 1; j <= n; ++j) std::fill_n(&A(1, j), n, 0.0f);
    }
    if (job_.kvc.Cry == 0) Profile_Patterns(c, order);
    bool intint = false;
    for (int p = 1; p <= npatt_; ++p) intint = intint || (Refined(job_, p) && Intint(job_, p));
    if (intint) Integrated_Intensities();
}

// The cycles ran out. The last cycle's Chi2 is of the values before its
// step, which may have brought the fit back (a swing of a few cycles run at
// a time: 180, 219, and the values written 27) or sent it off; judged on
// it, such a run kept its control file (or overwrote it) wrongly, and every
// re-run repeated it. The values written are judged by their own Chi2: the
// patterns calculated once more without a step, from the start a cycle
// makes, as the re-run of the written file will (every structure factor
// computed anew, the reflections ordered at the new cell). The last
// cycle's inverse and shifts stay for the results. False when that Chi2
// has diverged by the rules of a cycle's Chi2 (the values written are
// those the next cycle would have found diverged): the end is then said.
bool Cycles::Chi2_Of_Written_Values(int c) {
    const int n = nparam_;
    if (n < 1 || !(job_.cycle.CHI2_INITIAL > 0.0f)) return true;
    const std::size_t ld = std::size_t(Ld());
    const std::vector<float> inverse(Rjac(), Rjac() + ld * std::size_t(n));
    const std::vector<float> shifts(job_.work.param.VX.data.begin(), job_.work.param.VX.data.begin() + n);
    r_.CLEAR_STFAC_FLAGS(job_);
    // The ranges are ordered from the widths of the pass before: those of
    // the values before the step, which may have had a Gaussian width held
    // at its floor (a range of no points) where the values written have
    // none, or peaks narrower than theirs (the Chi2 said 10.5 where the
    // re-run found 5.4). A first pass makes the widths of the values
    // written; the pass judged orders its ranges from them, as the re-run's
    // set-up does.
    std::vector<float> extracted;
    if (job_.kvc.Cry == 0) {
        Calculate_Patterns(c, true);
        r_.CLEAR_STFAC_FLAGS(job_);
        extracted = Next_Run_Intensities();
    }
    Calculate_Patterns(c, true);
    const float chi2 = Chi2(c, 0);
    const float shown = Shown_Chi2(chi2);
    if (!extracted.empty()) {
        // The end of the run writes its reflection files from this run's
        // own intensities at the values written: the pass is made again
        // with them.
        std::copy(extracted.begin(), extracted.end(), job_.work.refl.FF.data.begin());
        r_.CLEAR_STFAC_FLAGS(job_);
        Calculate_Patterns(c, true);
        Chi2(c, 0);
    }
    std::copy(inverse.begin(), inverse.end(), Rjac());
    std::copy(shifts.begin(), shifts.end(), job_.work.param.VX.data.begin());
    // The widths of the values written are those the end is judged by.
    fig_.negative_width = negative_width_now_;
    Verdict::Figures next = fig_;
    next.cycle = c + 1;
    next.chi2_now = chi2;
    if (std::isfinite(chi2)) {
        next.chi2.push_back(chi2);
        next.shown.push_back(shown);
    }
    if (const Verdict::Finding v = Verdict::Judge(Verdict::Moment::Chi2_Formed, next); v.rule) {
        const std::string why = std::isfinite(chi2) ? "Chi2 from " + Chi2_Text(fig_.shown.front()) + " (cycle 1) to " +
                                                          Chi2_Text(next.shown.back()) + " (the values of its step)"
                                                    : "the Chi2 of the values of its step is not a finite number";
        Diverged(c, why);
        return false;
    }
    job_.cycle.CHI2 = chi2;
    fig_.written = chi2;
    fig_.written_shown = shown;
    // The last cycle's lines (and the summary's agreement, written with
    // them) are of the values before its step: the figure of the values
    // written is said beside them.
    const std::string line = " => Chi2 of the refined values written: " + Chi2_Text(fig_.written_shown);
    Listing() << line << '\n';
    job_.run.files.Out(8) << line << '\n';
    WRITE_MESSAGE(job_, line);
    return true;
}

// The intensities a profile-matching phase starts the next run from. The
// control file written reads them from the reflection file the end of the
// run writes (Irf 2): each reflection's share of the observed pattern, the
// partition of the final calculations at the values written, divided at the
// next run's start by the reflection's intensity factor (of Jbt -2, a
// modulus squared); a second-wavelength reflection takes its first's value
// by the ratio, and a reflection the file leaves out (in an excluded
// region) is not in that run. Set in FF for the pass that
// judges the values written, which must show the next run's first Chi2
// (judged with the intensities the last cycle extracted, a run said 3.95
// where the next one started at 3.05). The intensities of the run are given
// back; none when no phase is refined by profile matching. Made after a
// pass at the values written.
std::vector<float> Cycles::Next_Run_Intensities() {
    std::vector<float> kept;
    auto& refl = job_.work.refl;
    const int nph = std::clamp(job_.kvc.Nph, 0, NPHT);
    Profile_Shape_Tables shapes(job_.npatt);
    std::vector<float> yc, b;
    // The value each first-wavelength reflection writes (< 0: none), by its
    // indices and propagation vector.
    std::map<std::pair<std::int64_t, int>, double> written;
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n) || Intint(job_, n)) continue;
        const Pattern_Entry& pf = Pattern(job_, n);
        const std::size_t col = std::size_t(n - 1);
        int nref = 0;
        for (int k = 1; k <= NPHT; ++k) nref += job_.data.NREF(k, n);
        nref = std::min(nref, job_.dims.MaxREFLX);
        for (int ph = 1; ph <= nph; ++ph) {
            const int jbt = job_.stfac.phase[std::size_t(ph - 1)].Jbt;
            if (std::abs(jbt) != 2 || job_.phase.In_Pattern(ph, n).Contribution == 0) continue;
            if (kept.empty()) kept = refl.FF.data;
            // The final calculations' profile and background.
            const int npts = Npts(job_, n);
            yc.assign(std::size_t(std::max(npts, 0)), 0.0f);
            b.assign(yc.size(), 0.0f);
            const float* const ycalc = Column(job_.work.point.YC, n);
            for (int i = 1; i <= npts; ++i) {
                b[std::size_t(i - 1)] = BACKGROUND_AT_POINT(job_, i, n);
                yc[std::size_t(i - 1)] = ycalc[i - 1] + b[std::size_t(i - 1)];
            }
            Partition_Context pc = Make_Partition_Context(job_, ph, n, 0.0f);
            pc.yc = yc.data();
            PROFILE_POINT pp;
            pp.IPH = ph;
            Reflection_Result res;
            written.clear();
            const float scale = pc.scale;
            const auto factor = [&](int r) {
                const std::size_t row = std::size_t(r - 1);
                return double(refl.REFS(row, 2, col)) * double(scale) * double(refl.CORR(row, col));
            };
            const auto start = [&](int r, double value) {
                double f = 0.0;
                if (value >= 0.0) f = jbt < 0 ? value * value : factor(r) != 0.0 ? value / factor(r) : 0.0;
                refl.FF(std::size_t(r - 1), col) = float(f);
            };
            for (int wave = 1; wave <= 2; ++wave)
                for (int r = 1; r <= nref; ++r) {
                    const std::size_t row = std::size_t(r - 1);
                    const Decoded_Reflection id = Decode_Reflection(refl.IREFS(row, col));
                    if (id.phase != ph || id.wavelength != wave) continue;
                    const int ivk = refl.IHKL(row, col);
                    if (wave == 1) {
                        double value = -1.0;
                        float x = 0.0f;
                        if (Reflection_Position(job_, pc, r, x) || Past_Pattern_End(pc, x)) {
                            float hwg = 0.0f, hwl = 0.0f;
                            Mixing_Values(job_, ph, n, r, shapes, hwg, hwl);
                            PARTITION_REFLECTION(job_, pc, b.data(), r, x, pp, shapes, res);
                            // As the file writes it: a value of no size a
                            // small part of its deviation.
                            value = res.V > 0.0f ? double(res.V) : res.sV > 0.0f ? 5.0e-4 * double(res.sV) : 0.001;
                        }
                        written[{Reflection_Code(id.h, id.k, id.l, 1, ph), ivk}] = value;
                        start(r, value);
                        continue;
                    }
                    const auto twin = written.find({Reflection_Code(id.h, id.k, id.l, 1, ph), ivk});
                    const double value = twin != written.end() ? twin->second : -1.0;
                    // Jbt 2: the value times the ratio over its own factor.
                    start(r, value >= 0.0 && jbt > 0 ? value * double(pf.Ratio) : value);
                }
        }
    }
    return kept;
}

// A converged single-crystal job lists each reflection's F2cal, its
// R-factors and Chi2 after its values were written, from the intensities of
// the pass: those of the values before the last cycle's step, with the scale
// of the values after it (an F2cal 0.1 % off the listed values' in a job
// whose last step moved the scale by that much). The intensities are made
// once more at the values written, without a step, and their Chi2 is the
// run's; the last cycle's inverse stays for the deviations.
void Cycles::Intensities_Of_Written_Values(int c) {
    const int n = nparam_;
    if (n < 1 || job_.kvc.Cry == 4) return;
    const std::size_t ld = std::size_t(Ld());
    const std::vector<float> inverse(Rjac(), Rjac() + ld * std::size_t(n));
    r_.CLEAR_STFAC_FLAGS(job_);
    Calculate_Patterns(c);
    const float chi2 = Chi2(c, 0);
    std::copy(inverse.begin(), inverse.end(), Rjac());
    std::fill_n(job_.work.param.VX.data.begin(), n, 0.0f);
    if (std::isfinite(chi2)) job_.cycle.CHI2 = chi2;
}

void Cycles::After_Cycles() {
    const Pattern_Entry& p1 = Pattern(job_, 1);
    if (std::abs(p1.Ls2) == 4 && std::abs(p1.Job) > 1 && job_.kvc.Cry != 4) {
        float* const y = Column(job_.work.point.Y, 1);
        const float* const yc = Column(job_.work.point.YC, 1);
        const float* const bk = Column(job_.work.point.BK, 1);
        for (int i = 0; i < Npts(job_, 1); ++i) y[i] = yc[i] + bk[i];
        r_.PLOT_CYCLE(job_, 1);
    }
    if (width_warning_) {
        WRITE_MESSAGE(job_, "Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...");
        WRITE_MESSAGE(job_, "Check the FWHM in the list of reflections given in the OUT file ...");
        WRITE_MESSAGE(job_, "Restart, eventually, with new values of half-width parameters ...");
    }
    Warnings_After_Cycles();
    WRITE_MESSAGE(job_, "Normal end, final calculations and writing...");
}

int Cycles::Run() {
    Before_Cycles();
    const int ncy = job_.kvc.NCY;
    const int n = nparam_;
    for (int c = 1; c <= ncy; ++c) {
        // The structure preparation of the cycle (rigid-body set-up and its
        // listings) already belongs to cycle c.
        job_.cycle.ICYCLE = c;
        cycle_listed_ = false;
        r_.CLEAR_STFAC_FLAGS(job_);
        WRITE_MESSAGE(job_, "   ");
        WRITE_MESSAGE_VALUES(job_, " ===================>>> CYCLE:", c, 0.0f, 1);
        WRITE_MESSAGE(job_, "   ");
        for (const std::string& t : job_.cycle.TITLES)
            if (!t.empty()) WRITE_MESSAGE(job_, t);
        Calculate_Patterns(c);
        fig_.negative_width = negative_width_now_;
        const int job1 = Pattern(job_, 1).Job;
        if (std::abs(job1) > 1 && job1 != 4) break;
        if (n > 0) WRITE_MESSAGE(job_, " Solving L.S. equations...");
        const float chi2 = Chi2(c, 0);
        // The verdict after the Chi2 of the cycle: not finite, a strong
        // divergence, a climb far beyond the start.
        fig_.cycle = c;
        fig_.ncy = ncy;
        fig_.chi2_now = chi2;
        if (std::isfinite(chi2)) {
            fig_.chi2.push_back(chi2);
            fig_.shown.push_back(Shown_Chi2(chi2));
        } else {
            // A parameter gone non-finite is named; otherwise the place
            // where the calculated profile is not finite (every derivative
            // is then not finite either, so none of them tells more).
            const int value = First_Non_Finite_Value();
            fig_.not_finite = value > 0 ? "the first parameter that went non-finite: " + Name_Of(job_, value)
                                        : Non_Finite_Point();
        }
        if (c == 1 && std::isfinite(chi2)) {
            points_of_cycle_1_.assign(std::size_t(npatt_), 0);
            for (int p = 1; p <= npatt_; ++p) points_of_cycle_1_[std::size_t(p - 1)] = job_.cycle.pattern[std::size_t(p - 1)].N_POINTS_REFL;
            // The run's own start: the keep-or-write decision of the
            // control file compares the end with it.
            job_.cycle.CHI2_INITIAL = chi2;
            chi2_ref_ = chi2;
        }
        if (const Verdict::Finding v = Verdict::Judge(Verdict::Moment::Chi2_Formed, fig_); v.rule) {
            if (v.Is(Verdict::Rule_Id::Strong_Divergence)) Strong_Divergence(c, chi2);
            else Diverged(c, v.message);
            return 1;
        }
        if (job_.phase.Soft_Constraints_Present) r_.DISTANCE_CONSTRAINTS(job_, chi2);
        if (job_.kvc.Mat == 3) Dumps(c, 1);
        if (job_.kvc.NLI > 0) r_.LINEAR_RESTRAINTS(job_, chi2);
        if (job_.kvc.Mat == 2) Dumps(c, 2);
        if (job_.kvc.Mat == 3) Dumps(c, 3);
        if (const int bad = Non_Finite_Row(); bad != 0)
            fig_.derivatives_not_finite = bad > 0 ? "the derivatives of " + Name_Of(job_, bad) : "the normal equations";
        if (const Verdict::Finding v = Verdict::Judge(Verdict::Moment::Equations_Formed, fig_); v.rule) {
            Diverged(c, v.message);
            return 1;
        }
        // Which parameters act on the pattern at the start of the run.
        if (c == 1) {
            acting_at_start_.assign(std::size_t(n), 0);
            for (int i = 1; i <= n; ++i) acting_at_start_[std::size_t(i - 1)] = !(A(i, i) < Dead_Diagonal);
        }
        const bool solved = Solve();
        if (!solved) {
            fig_.singular = true;
            fig_.singular_at = singular_at_ > 0 ? Name_Of(job_, singular_at_) : std::string();
            // A fit gone far from its start makes its matrix singular on
            // the way (a parameter whose peaks left the pattern, one whose
            // derivatives the first cycle had and the fit has taken away, a
            // scale run to 0): that is the cause, not the parameter; a
            // divergence when Chi2 rose on the way.
            const std::string from = "Chi2 from " + Chi2_Text(fig_.shown.front()) + " (cycle 1) to " +
                                     Chi2_Text(fig_.shown.back()) + " (cycle " + std::to_string(c) + ")";
            fig_.run_away = Ran_Away();
            if (fig_.run_away.empty() && singular_at_ > 0 && std::size_t(singular_at_) <= acting_at_start_.size() &&
                acting_at_start_[std::size_t(singular_at_ - 1)])
                fig_.run_away = from + "; the derivatives of " + Name_Of(job_, singular_at_) + " have vanished since cycle 1";
            else if (fig_.run_away.empty() && scales_left_at_ > 0)
                fig_.run_away = from + "; the step of cycle " + std::to_string(scales_left_at_) +
                                " took the scale factors far from the data";
        } else {
            const float scale = std::max(1.0f, chi2);
            for (int j = 1; j <= n; ++j)
                for (int i = 1; i <= n; ++i) A(i, j) *= scale;
            // A deviation beyond single precision (a Chi2 of a model that
            // misses the data times a poorly determined parameter).
            for (int i = 1; i <= n && fig_.deviation_beyond.empty(); ++i)
                if (!std::isfinite(A(i, i))) fig_.deviation_beyond = Name_Of(job_, i);
        }
        if (const Verdict::Finding v = Verdict::Judge(Verdict::Moment::Solved, fig_); v.rule) {
            if (v.Is(Verdict::Rule_Id::Singular_After_Run_Away)) {
                Diverged(c, v.message);
            } else if (v.Is(Verdict::Rule_Id::Singular_Matrix)) {
                // The cycle's Chi2 was formed before its matrix failed: a
                // first cycle would leave the run without any figure.
                Unlisted_Chi2(c);
                if (singular_at_ > 0) Singular(singular_at_);
                else Singular_Pivot();
                WRITE_MESSAGE(job_, "WARNING: Abnormal end, final calculations and writing...");
            } else {
                Failed(c, v.message);
            }
            return 1;
        }
        // A cycle whose step a far scale changed has not tried the whole
        // step. The scales' own step is exact for these linear parameters:
        // no halving, and it counts as their last accepted shift.
        // A linear fit's whole step is its minimum: no guard or damping
        // can better it (a halved first step left such a fit short of its
        // minimum for another cycle).
        const Scale_Step scale_step = linear_ ? Scale_Step::Whole : Scale_Guard(c);
        // Scales far from the data right after a whole step: that step sent
        // them there, a run away.
        if (scale_step == Scale_Step::Scales_Alone && last_step_whole_ && scales_left_at_ == 0) scales_left_at_ = c - 1;
        last_step_whole_ = scale_step == Scale_Step::Whole;
        if (scale_step == Scale_Step::Scales_Alone || linear_) {
            std::copy_n(job_.work.param.VX.data.begin(), n, previous_.begin());
            halve_.assign(std::size_t(n), 0);
        } else {
            Damp(c);
        }
        WRITE_MESSAGE_VALUES(job_, " Writing results for cycle", c, 0.0f, 1);
        r_.UPDATE_PARAMETERS(job_, c, 0);
        cycle_listed_ = true;
        if (const int bad = First_Non_Finite_Value(); bad > 0) fig_.value_not_finite = Name_Of(job_, bad);
        if (const Verdict::Finding v = Verdict::Judge(Verdict::Moment::Updated, fig_); v.rule) {
            Diverged(c, v.message);
            return 1;
        }
        const int ls2 = Pattern(job_, 1).Ls2;
        if (std::abs(ls2) == 4) r_.PLOT_CYCLE(job_, job_.cycle.ICYCLE);
        else if (ls2 == 5) Scene_Files();
        if (ls2 == -4) r_.CHECK_STOP_REQUEST(job_, job_.cycle.ICYCLE);
        if (job_.kvc.NCY < job_.cycle.ICYCLE) {
            WRITE_MESSAGE_VALUES(job_, " Termination forced by user at cycle", c, 0.0f, 1);
            WRITE_MESSAGE(job_, " The program proceeds with final calculations");
            break;
        }
        bool converged = false;
        if (!job_.cycle.CONV_TEST) {
            if (std::fabs(chi2_prev_ - chi2) > 0.001f) chi2_prev_ = chi2;
            else converged = true;
        } else {
            if (job_.kvc.Dum == 2) {
                if (chi2_prev_ - chi2 > 0.0f) {
                    chi2_prev_ = chi2;
                } else {
                    WRITE_MESSAGE_VALUES(job_, " STOP at cycle", c, 0.0f, 1, " because of divergence");
                    STOP_WARNING(job_, " STOP because of divergence", true);
                }
            }
            float big = 0.0f, kept = 0.0f;
            int at = 0;
            for (int i = 1; i <= n; ++i) {
                // A deviation of any size (parameters of intensities on a small
                // scale have small ones); only one of no size takes 1E-7.
                const float d = job_.kvc.Eps * std::sqrt(std::fabs(A(i, i)));
                const float ri = VX(i) / (d > 0.0f ? d : 1.0e-7f);
                if (std::fabs(ri) > big) {
                    big = std::fabs(ri);
                    kept = ri;
                    at = i;
                }
            }
            if (big > 1.0f)
                WRITE_MESSAGE(job_, " Conv. not yet reached -> [Max] Shift(" + Name_Of(job_, at) +
                                        ")/(eps*Sigma)=" + Fmt_F(kept, 8, 2) + " abs> 1");
            else converged = true;
        }
        // The verdict of the cycle's end: a failure, convergence, the
        // cycles run out, or the next cycle.
        fig_.shifts_converged = converged;
        fig_.scales_only = scale_step != Scale_Step::Whole;
        fig_.predicted_drop = Predicted_Drop();
        fig_.bragg_not_finite = Bragg_Not_Finite();
        fig_.most_moved = n > 0 ? Name_Of(job_, Largest_Shift()) : std::string();
        fig_.skipped = Most_Skipped();
        // A background cut at 0 somewhere is no longer linear in its terms.
        fig_.exact_step = linear_ && scale_step == Scale_Step::Whole &&
                          std::all_of(halve_.begin(), halve_.end(), [](unsigned char h) { return h == 0; }) &&
                          Most_Negative().count == 0;
        fig_.chi2_test = !job_.cycle.CONV_TEST;
        Degenerate_Set(chi2);
        Verdict::Finding v = Verdict::Judge(Verdict::Moment::Cycle_End, fig_);
        if (v.consequence() == Verdict::Consequence::Failure) {
            if (v.Is(Verdict::Rule_Id::Far_Beyond_Start)) Diverged(c, v.message);
            else Failed(c, v.message);
            return 1;
        }
        if (v.consequence() == Verdict::Consequence::Warning) {
            // The message quotes the Chi2 of the values written, which may
            // meet a test of Chi2 as the cycle after the last.
            if (!Chi2_Of_Written_Values(c)) return 1;
            v = Verdict::Judge(Verdict::Moment::Cycle_End, fig_);
            if (!v.Is(Verdict::Rule_Id::Written_Within_Chi2_Test)) {
                ran_out_ = v.message;
                break;
            }
        }
        // The values written are the minimum: their Chi2 (the cycle's lines
        // are of the values before the step) is quoted with the convergence.
        if (v.Is(Verdict::Rule_Id::Exact_Minimum)) {
            if (!Chi2_Of_Written_Values(c)) return 1;
            // The inverse is the same at any values of a linear fit; the
            // deviations take the Chi2 of the values they are written with.
            const float to = std::max(1.0f, fig_.written) / std::max(1.0f, chi2);
            for (int j = 1; j <= n; ++j)
                for (int i = 1; i <= n; ++i) A(i, j) *= to;
        }
        if (v.Is(Verdict::Rule_Id::Converged) || v.Is(Verdict::Rule_Id::Exact_Minimum) ||
            v.Is(Verdict::Rule_Id::Written_Within_Chi2_Test)) {
            if (n > 0) std::fill_n(job_.work.param.VX.data.begin(), n, 0.0f);
            job_.cycle.ICYCLE = job_.kvc.NCY;
            if (job_.kvc.Cry == 0) Chi2(c, 123);
            else Intensities_Of_Written_Values(c);
            r_.UPDATE_PARAMETERS(job_, c, 123);
            break;
        }
        if (!v.message.empty()) WRITE_MESSAGE(job_, v.message);
    }
    After_Cycles();
    return 0;
}

}  // namespace

void ITER(Job_State& job, int& abort, int nref) {
    Cycles cycles(job, nref);
    if (cycles.Run() == 1) abort = 1;
}

}  // namespace Korvel
