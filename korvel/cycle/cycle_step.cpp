// The solution of a cycle's normal equations and the step it takes: the
// inversion and its tests, the guard against a scale factor far off, the
// damping of the shifts.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "codes/refinement_code.hpp"
#include "cycle/cycles.hpp"
#include "cycle/normal_matrix.hpp"
#include "cycle/step_ranges.hpp"
#include "cycle/tof.hpp"
#include "cycle/verdict.hpp"
#include "data/data.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/lu.hpp"
#include "resolution/pseudo_voigt.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Cycle_Run {

namespace {

constexpr float Held = 1.0e-9f;   // a width held at its floor

// The rows of Width_Share are counted by the phase and pattern whose width
// terms give them.
constexpr int Width_Group(int p, int ph) { return (p - 1) * (NPHT + 1) + ph; }

}  // namespace

// Symmetric fill, singular test and solution; false on a singular matrix.
bool Cycles::Solve() {
    const int n = nparam_;
    unresolved_.clear();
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

// The refined Gaussian width terms (U, V, W, the Gaussian size and the
// second wavelength's U, V, W; of time of flight, Sig-2, Sig-1, Sig-0 and
// the Gaussian size) of each phase of a pattern whose pass held the
// Gaussian width at its floor at some of its reflections. A Voigt-like width whose Gaussian part the data do not need
// goes there: its total hardly moves as the Lorentzian part takes it up,
// and a reflection so held tells the normal equations nothing of these
// terms; the few left may not tell them apart (a measured pattern of two
// phases, of 7 and 12 reflections, went from U, V and W determined to a
// matrix singular in them within a few cycles, 5 and 8 reflections held).
// `why` says which phases, and how many reflections.
std::vector<int> Cycles::Lost_Gaussian_Widths(std::string& why) const {
    std::vector<int> numbers;
    why.clear();
    const int n = nparam_;
    if (n < 2 || job_.kvc.Cry != 0) return numbers;
    const auto& refl = job_.work.refl;
    constexpr std::array<int, 7> Cw_Terms{Phase_Slot::U,      Phase_Slot::V,      Phase_Slot::W,     Phase_Slot::G_Size,
                                          Phase_Slot::U_Lam2, Phase_Slot::V_Lam2, Phase_Slot::W_Lam2};
    // Of time of flight, the terms of the Gaussian variance (held at its
    // floor as the width squared is).
    constexpr std::array<int, 7> Tof_Terms{Phase_Slot::Sig2, Phase_Slot::Sig1, Phase_Slot::Sig0, Phase_Slot::Z1,
                                           0,                0,                0};
    const int nph = std::clamp(job_.kvc.Nph, 0, NPHT);
    std::vector<int> real(std::size_t(nph) + 1), held(std::size_t(nph) + 1);
    for (int p = 1; p <= npatt_; ++p) {
        if (!Refined(job_, p) || Intint(job_, p)) continue;
        const Pattern_Entry& pf = Pattern(job_, p);
        if (pf.Uni == 2) continue;   // energy has widths of its own
        const auto& terms = pf.Uni == 1 ? Tof_Terms : Cw_Terms;
        int nref = 0;
        for (int k = 1; k <= NPHT; ++k) nref += job_.data.NREF(k, p);
        nref = std::min(nref, job_.dims.MaxREFLX);
        const std::size_t col = std::size_t(p - 1);
        std::fill(real.begin(), real.end(), 0);
        std::fill(held.begin(), held.end(), 0);
        for (int r = 1; r <= nref; ++r) {
            const std::size_t row = std::size_t(r - 1);
            const Decoded_Reflection id = Decode_Reflection(refl.IREFS(row, col));
            // A second wavelength's reflection lies beside the first's and
            // tells nothing more of the width's polynomial.
            if (id.phase < 1 || id.phase > nph || id.wavelength == 2) continue;
            if (Profile_Of(job_.phase.In_Pattern(id.phase, p).Npr).width == Width_Rule::Split) continue;
            const float hg = refl.HALFG(row, col);
            if (std::isfinite(hg)) ++(hg > Held ? real : held)[std::size_t(id.phase)];
        }
        for (int ph = 1; ph <= nph; ++ph) {
            if (held[std::size_t(ph)] == 0) continue;
            bool any = false;
            for (const int slot : terms) {
                if (slot == 0) continue;
                const int num = Phase_Param_Number(job_, ph, slot, p);
                if (num < 1 || num > n || std::find(numbers.begin(), numbers.end(), num) != numbers.end()) continue;
                numbers.push_back(num);
                any = true;
            }
            if (!any) continue;
            const int all = real[std::size_t(ph)] + held[std::size_t(ph)];
            why += std::string(why.empty() ? "" : "; ") + "the Gaussian width of phase " + std::to_string(ph) +
                   " in pattern " + std::to_string(p) + " is held at its floor at " +
                   std::to_string(held[std::size_t(ph)]) + " of its " + std::to_string(all) + " reflections";
        }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// A matrix singular in the Gaussian width terms of phases that lost their
// Gaussian widths (Lost_Gaussian_Widths) is solved again from the
// equations as formed with those terms held: their shifts 0, and no
// variance of their own. False when the singularity is not theirs, or
// remains without them (the verdict then judges that matrix).
bool Cycles::Hold_Lost_Widths(int c, const std::vector<int>& lost, const std::string& why) {
    const int n = nparam_;
    if (before_solve_.size() != std::size_t(n) * std::size_t(n + 1)) return false;
    const auto is_lost = [&](int i) { return std::binary_search(lost.begin(), lost.end(), i); };
    bool theirs = singular_at_ > 0 ? is_lost(singular_at_) : unresolved_.empty();
    for (int i = 1; i <= n && std::size_t(i) <= unresolved_.size(); ++i)
        theirs = theirs || (unresolved_[std::size_t(i - 1)] && is_lost(i));
    if (!theirs) return false;
    for (int j = 1; j <= n; ++j) std::copy_n(before_solve_.begin() + std::ptrdiff_t(j - 1) * n, n, &A(1, j));
    std::copy_n(before_solve_.begin() + std::ptrdiff_t(n) * n, n, job_.work.param.VX.data.begin());
    const auto take_out = [&](int i, float diagonal) {
        for (int j = 1; j <= n; ++j) A(i, j) = A(j, i) = 0.0f;
        A(i, i) = diagonal;
        VX(i) = 0.0f;
    };
    for (const int i : lost) take_out(i, 1.0f);
    if (!Solve()) return false;
    held_.assign(std::size_t(n), 0);
    for (const int i : lost) {
        take_out(i, 0.0f);
        held_[std::size_t(i - 1)] = 1;
        full_shift_[std::size_t(i - 1)] = 0.0f;
    }
    most_correlated_ = Most_Correlated();
    std::string names = Name_Of(job_, lost[0]);
    for (std::size_t k = 1; k < lost.size(); ++k) names += (k + 1 == lost.size() ? " and " : ", ") + Name_Of(job_, lost[k]);
    if (held_from_ == 0) held_from_ = c;
    held_names_ = names;
    held_why_ = why;
    const std::string text = " => " + names + " held in cycle " + std::to_string(c) + ": " + why;
    Listing() << text << '\n';
    WRITE_MESSAGE(job_, text);
    return true;
}

// Two parameters whose derivatives are the same to single precision leave
// the matrix singular though its inversion passes: the inverse of a positive
// definite matrix has a_ii (a^-1)_ii >= 1 (Cauchy-Schwarz), and a parameter
// of such a pair gets far less, or a variance that is not positive. Either
// alone is no proof (an ill-conditioned background polynomial has it in
// some cycles and still refines).
bool Cycles::Same_Derivatives() {
    const int n = nparam_;
    unresolved_.assign(std::size_t(n), 0);
    for (int i = 1; i <= n; ++i) {
        const double inflation = double(normal_[std::size_t(i - 1) * std::size_t(n + 1)]) * double(A(i, i));
        unresolved_[std::size_t(i - 1)] = !(inflation >= 0.5) || !std::isfinite(inflation);
    }
    bool singular = false;
    for (int j = 2; j <= n; ++j)
        for (int i = 1; i < j; ++i) {
            const float r = std::fabs(Cycle_Run::Correlation(normal_.data(), n, i, j));
            if (r >= Proportional_Pair) unresolved_[std::size_t(i - 1)] = unresolved_[std::size_t(j - 1)] = 1;
            if (r >= Proportional_Pair || (r > Singular_Pair && (unresolved_[std::size_t(i - 1)] || unresolved_[std::size_t(j - 1)])))
                singular = true;
        }
    if (!singular) unresolved_.clear();
    return singular;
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

// The step of the parameters `free` (numbers from 1) with every other one's
// shift fixed (`fixed`, by parameter; 0 for none): the normal equations of
// the whole step, whose right-hand side is the normal matrix times that
// step, solved for their block in double. False where the block is
// singular or its solution not finite.
bool Cycles::Solve_Block(const std::vector<int>& free, const std::vector<double>& fixed, std::vector<double>& step) const {
    const int n = nparam_, nf = int(free.size());
    if (nf == 0 || normal_.size() != std::size_t(n) * std::size_t(n) || full_shift_.size() != std::size_t(n)) return false;
    const auto N = [&](int i, int j) { return double(normal_[std::size_t(j - 1) * std::size_t(n) + std::size_t(i - 1)]); };
    LTCX_Math::Matrix<double> M{static_cast<std::size_t>(nf), static_cast<std::size_t>(nf)};
    step.assign(std::size_t(nf), 0.0);
    for (int r = 0; r < nf; ++r) {
        const int i = free[std::size_t(r)];
        for (int j = 1; j <= n; ++j)
            step[std::size_t(r)] += N(i, j) * (double(full_shift_[std::size_t(j - 1)]) - fixed[std::size_t(j - 1)]);
        for (int q = 0; q < nf; ++q) M(std::size_t(r), std::size_t(q)) = N(i, free[std::size_t(q)]);
    }
    std::vector<int> pivot(static_cast<std::size_t>(nf));
    double parity = 1.0;
    bool singular = false;
    LTCX_Math_General::LU_Decomp(M, parity, singular, pivot);
    if (singular) return false;
    LTCX_Math_General::LU_Backsub(M, pivot, step);
    return std::all_of(step.begin(), step.end(), [](double x) { return std::isfinite(x); });
}


// A scale factor far off (a start 100 times too small or too large) makes
// every other derivative of its phase that many times too small or too
// large, and the Gauss-Newton step sends the cell, the widths and the
// positions far beyond their linear range, often to a divergence or a
// singular matrix in the next cycle. When the step would move a refined
// scale factor by more than a factor of two, the scales are solved alone
// with the background terms the background is linear in, from their own
// rows of the normal equations (exact for the others as they stand, all of
// them being linear; a background started above the data comes down with
// them, where the scales alone would go below 0 and be held at 1E-10 cycle
// after cycle): if that moves a scale by more than a factor of two too, the
// cycle moves these linear parameters alone, and the rest follow from the
// next cycle's derivatives; if not, the scale is right for the rest as it
// stands and the whole step is cut until no scale moves by more than that
// factor. The step kept whole (Scale_Step::Whole) when no scale is that far
// off or the linear parameters are all that is refined.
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
    if (numbers.empty()) return Scale_Step::Whole;
    for (int p = 1; p <= npatt_; ++p) {
        if (!Refined(job_, p) || Intint(job_, p)) continue;
        for (int g = 1; g <= NGL; ++g) {
            const int num = Global_Number(job_, g, p);
            if (num >= 1 && num <= n && Linear_Background_Term(Pattern(job_, p), g) &&
                std::find(numbers.begin(), numbers.end(), num) == numbers.end())
                numbers.push_back(num);
        }
    }
    const int ns = int(numbers.size());
    if (ns == n || !far(full_shift_.data())) return Scale_Step::Whole;
    // The scales' block solved with the other shifts at 0.
    std::vector<double> g;
    const bool solved = Solve_Block(numbers, std::vector<double>(std::size_t(n), 0.0), g);
    std::vector<float> alone(std::size_t(n), 0.0f);
    if (solved)
        for (int r = 0; r < ns; ++r) alone[std::size_t(numbers[std::size_t(r)] - 1)] = float(g[std::size_t(r)]);
    float* const vx = job_.work.param.VX.data.data();
    if (solved && far(alone.data())) {
        // Exact for the linear parameters: the update's relaxation (of the
        // profile parameters for the scales, of the global ones for the
        // background) would only leave them far off for another cycle.
        const auto undo = [](float r) { return r > 0.0f ? r : 1.0f; };
        for (int num = 1; num <= n; ++num) {
            const bool scale = std::any_of(scales.begin(), scales.end(), [&](const Scale& q) { return q.num == num; });
            alone[std::size_t(num - 1)] /= undo(scale ? job_.kvc.R_pr : job_.kvc.R_gl);
        }
        std::copy(alone.begin(), alone.end(), vx);
        WRITE_MESSAGE(job_, " Scale factor far from the data: cycle " + std::to_string(c) +
                                " moves the scale factors and the background only");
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

// A Voigt-like width's X, Y and Lorentzian strain are held above 0 by the
// update: a step that takes one below 0 finds it put back at its floor
// while the others moved as the equations solved them with it gone below
// (X and Y of the PbSO4 neutron pattern correlated by -0.96: X sent below 0
// and put back every cycle, Y rising from 0 to 0.19 with nothing to balance
// it, Chi2 from 0.60 to 3.5 in eight cycles). Such a term is held at its
// floor for the cycle and the others' step is solved again without it, the
// normal equations' right-hand side the matrix times the whole step. Runs
// whose terms stay above 0 keep their step as it was. So is a March-Dollase
// G1, S_L or D_L the step takes beyond the range its linear model holds in
// (Slot_Step_Range), held at the end of it: the others were solved
// with its whole step (a cubic CeO2's G1, from 0.999 with a step of -1.44,
// moved the Biso of O with it, and Chi2 rose while the update stopped G1
// near 0.999). Whether any was held.
// Nine times the noise: three standard deviations of a gradient the data do
// not determine.
constexpr double Determined_Fall = 9.0;

bool Cycles::Hold_At_Limits(int c) {
    const int n = nparam_;
    if (n < 2 || job_.kvc.Cry != 0 || normal_.size() != std::size_t(n) * std::size_t(n) ||
        full_shift_.size() != std::size_t(n))
        return false;
    float* const vx = job_.work.param.VX.data.data();
    const float relax = job_.kvc.R_pr;
    std::vector<double> fixed(std::size_t(n), 0.0);
    std::vector<unsigned char> held(std::size_t(n), 0);
    std::vector<std::string> names;
    for (int p = 1; p <= npatt_; ++p) {
        if (!Refined(job_, p) || Intint(job_, p)) continue;
        for (int ph = 1; ph <= std::clamp(job_.kvc.Nph, 0, NPHT); ++ph) {
            if (!Profile_Of(job_.phase.In_Pattern(ph, p).Npr).positive_xy) continue;
            for (const int slot : {Phase_Slot::X, Phase_Slot::Y, Phase_Slot::LorStr}) {
                const int num = Phase_Param_Number(job_, ph, slot, p);
                if (num < 1 || num > n || held[std::size_t(num - 1)]) continue;
                const double m =
                    double(relax) * Code_Multiplier(job_.phase_params.code[Phase_Params::Index(ph, slot, p)], job_.codes.Codes_Split);
                const double value = double(Phase_Param(job_, ph, slot, p));
                if (!(m > 0.0) || !(value + m * double(vx[num - 1]) < 0.0)) continue;
                held[std::size_t(num - 1)] = 1;
                fixed[std::size_t(num - 1)] = (double(Positive_Width_Floor(slot)) - value) / m;
                names.push_back(Name_Of(job_, num));
            }
        }
    }
    // The groups of such slots that move together: each G1 alone, S_L with
    // D_L (correlated by 0.9998 on a CeO2 pattern: held each at its own end,
    // the pair left its valley and the others' step, solved again, was
    // predicted to take Chi2 from 1.04 to 2.5). A group's step is cut to the
    // largest share that keeps every member within its range, and held there.
    constexpr std::array<std::array<int, 2>, 7> Groups{{{Phase_Slot::Or1, 0},
                                                        {Phase_Slot::PO_MDol(1), 0},
                                                        {Phase_Slot::PO_MDol(2), 0},
                                                        {Phase_Slot::PO_MDol(3), 0},
                                                        {Phase_Slot::PO_MDol(4), 0},
                                                        {Phase_Slot::PO_MDol(5), 0},
                                                        {Phase_Slot::Shp1, Phase_Slot::Shp2}}};
    std::vector<std::string> textures;
    for (int p = 1; p <= npatt_; ++p) {
        if (!Refined(job_, p) || Intint(job_, p)) continue;
        for (int ph = 1; ph <= std::clamp(job_.kvc.Nph, 0, NPHT); ++ph) {
            for (const auto& group : Groups) {
                double share = 1.0;
                std::array<int, 2> members{};
                for (std::size_t j = 0; j < group.size(); ++j) {
                    const int slot = group[j];
                    const int num = slot > 0 ? Phase_Param_Number(job_, ph, slot, p) : 0;
                    if (num < 1 || num > n || held[std::size_t(num - 1)]) continue;
                    const double m = double(relax) * Code_Multiplier(job_.phase_params.code[Phase_Params::Index(ph, slot, p)],
                                                                     job_.codes.Codes_Split);
                    const float value = Phase_Param(job_, ph, slot, p);
                    // The fall the step's gradient alone gives this parameter,
                    // b^2 / N, in units of the noise (the sum per degree of
                    // freedom): of the order of 1 where the data say nothing
                    // of it, a chi-square of one degree of freedom.
                    double b = 0.0;
                    for (int j = 1; j <= n; ++j)
                        b += double(normal_[std::size_t(j - 1) * std::size_t(n) + std::size_t(num - 1)]) *
                             double(full_shift_[std::size_t(j - 1)]);
                    const double diagonal = double(normal_[std::size_t(num - 1) * std::size_t(n + 1)]);
                    const double noise = double(job_.cycle.CHI2);
                    const bool determined = !(diagonal > 0.0 && noise > 0.0) || b * b >= Determined_Fall * diagonal * noise;
                    const Step_Range range = Slot_Step_Range(job_, ph, p, slot, value, determined);
                    if (!range.limited || m == 0.0) continue;
                    members[j] = num;
                    const double d = m * double(vx[num - 1]);
                    const float to = float(double(value) + d);
                    if (range.Holds(to)) continue;
                    share = std::min(share, (double(to > range.high ? range.high : range.low) - double(value)) / d);
                }
                if (!(share < 1.0)) continue;
                for (const int num : members) {
                    if (num == 0 || held[std::size_t(num - 1)]) continue;
                    held[std::size_t(num - 1)] = 1;
                    fixed[std::size_t(num - 1)] = std::max(share, 0.0) * double(vx[num - 1]);
                    textures.push_back(Name_Of(job_, num));
                }
            }
        }
    }
    if (names.empty() && textures.empty()) return false;
    std::vector<int> free;
    for (int i = 1; i <= n; ++i)
        if (!held[std::size_t(i - 1)]) free.push_back(i);
    std::vector<double> g;
    if (!Solve_Block(free, fixed, g)) return false;
    const int nf = int(free.size());
    for (int r = 0; r < nf; ++r) vx[free[std::size_t(r)] - 1] = float(g[std::size_t(r)]);
    for (int i = 1; i <= n; ++i)
        if (held[std::size_t(i - 1)]) vx[i - 1] = float(fixed[std::size_t(i - 1)]);
    const auto listed = [](const std::vector<std::string>& v) {
        std::string list = v.front();
        for (std::size_t k = 1; k < v.size(); ++k) list += (k + 1 == v.size() ? " and " : ", ") + v[k];
        return list;
    };
    if (!names.empty())
        WRITE_MESSAGE(job_, " " + listed(names) + " at the floor of a Lorentzian width: the step of cycle " + std::to_string(c) +
                                " is solved again with " + (names.size() > 1 ? "them" : "it") + " held there");
    if (!textures.empty())
        WRITE_MESSAGE(job_, " " + listed(textures) + " at the end of the range its linear model holds in: the step of cycle " +
                                std::to_string(c) + " is solved again with " + (textures.size() > 1 ? "them" : "it") +
                                " held there");
    return true;
}

// The rows of Width_Share of time-of-flight pattern p: the Gaussian variance
// sigma^2 = Sig-0 + (Sig-1 + (Sig-2 + Z1) d^2) d^2 and the Lorentzian width
// Gam-0 + (Gam-1 + LStr) d + Gam-2 d^2 of each reflection (their terms of
// the microstructure left out) and their changes by the whole step; the
// Gaussian width sqrt(8 ln 2) sigma. A variance held at its floor starts
// from 0.
namespace {

// The changes a whole step makes of the slots of each phase in pattern p
// (steps[ph][j] of slots[j]); false when none moves.
template <std::size_t N, class Change>
bool Phase_Changes(int nph, int p, const std::array<int, N>& slots, const Change& change,
                   std::vector<std::array<double, N>>& steps) {
    steps.assign(std::size_t(nph) + 1, {});
    bool any = false;
    for (int ph = 1; ph <= nph; ++ph)
        for (std::size_t j = 0; j < N; ++j) {
            steps[std::size_t(ph)][j] = change(ph, slots[j], p);
            any = any || steps[std::size_t(ph)][j] != 0.0;
        }
    return any;
}

}  // namespace

template <class Change>
void Cycles::Tof_Width_Rows(int p, int nph, int nref, const Change& change, std::vector<Width_Row>& rows) const {
    const auto& refl = job_.work.refl;
    enum { S2, S1, S0, Z1, G2, G1, G0, LS };
    constexpr std::array<int, 8> Slots{Phase_Slot::Sig2, Phase_Slot::Sig1, Phase_Slot::Sig0, Phase_Slot::Z1,
                                       Phase_Slot::Gam2, Phase_Slot::Gam1, Phase_Slot::Gam0, Phase_Slot::LStr};
    std::vector<std::array<double, 8>> steps;
    if (!Phase_Changes(nph, p, Slots, change, steps)) return;
    const std::size_t col = std::size_t(p - 1);
    const double f2 = double(Tof_Fwhm_Sigma) * double(Tof_Fwhm_Sigma);
    for (int r = 1; r <= nref; ++r) {
        const std::size_t row = std::size_t(r - 1);
        const Decoded_Reflection id = Decode_Reflection(refl.IREFS(row, col));
        if (id.phase < 1 || id.phase > nph) continue;
        const float h = refl.REFS(row, 0, col), d = refl.REFS(row, 3, col);
        if (!(h > Held) || !std::isfinite(h) || !(d > 0.0f)) continue;
        const auto& s = steps[std::size_t(id.phase)];
        const double d2 = double(d) * d;
        const double ds2 = s[S0] + (s[S1] + (s[S2] + s[Z1]) * d2) * d2, dl = s[G0] + (s[G1] + s[LS]) * d + s[G2] * d2;
        if (ds2 == 0.0 && dl == 0.0) continue;
        const float sigma2 = refl.HALFG(row, col), gamma = refl.HALFL(row, col);
        rows.push_back({h, sigma2 > Held ? f2 * sigma2 : 0.0, gamma > Held ? double(gamma) : 0.0, f2 * ds2, dl, true,
                        Width_Group(p, id.phase), refl.IREFS(row, col)});
    }
}

// The peak widths of a constant-wavelength pattern are far from linear in
// their parameters: a whole Gauss-Newton step of U, V, W and X can send a
// width to several times its size, or a Gaussian width squared below 0
// (held there, the reflection no longer tells the normal equations about
// U, V and W, and the next step fits the others alone: a measured pattern
// ran from U 0.004 to -2.4 and back across 0, its Chi2 from 6 to 22). The
// step is cut to the largest share (to a hundredth) that moves no
// reflection's full width at half maximum beyond Width_Far times or a
// Width_Far-th of its size, nor its real Gaussian width down by more than
// that share of the full width, nor more of a phase's reflections held at
// the floor up beyond that share than it has off the floor (up at all,
// where those the recorded lifts took off are back at the floor), the widths
// taken from the same formulas as the
// pass with the step's changes of U, V, W, the Gaussian size, X and Y; of a
// time-of-flight pattern, of its Sig and Gam terms (Tof_Width_Rows), whose
// whole steps go as far. Returns the share of the step kept (1: the whole
// step).
double Cycles::Width_Share() {
    const int n = nparam_;
    if (n < 1 || job_.kvc.Cry != 0) return 1.0;
    const auto& refl = job_.work.refl;
    const float* const vx = job_.work.param.VX.data.data();
    const float relax = job_.kvc.R_pr;
    // The change of phase ph's slot in pattern p that the whole step makes.
    const auto change = [&](int ph, int slot, int p) {
        const int num = Phase_Param_Number(job_, ph, slot, p);
        if (num < 1 || num > n) return 0.0;
        const double m = Code_Multiplier(job_.phase_params.code[Phase_Params::Index(ph, slot, p)], job_.codes.Codes_Split);
        return double(relax) * m * double(vx[num - 1]);
    };
    std::vector<Width_Row> rows;
    enum { U, V, W, IG, X, Y, U2, V2, W2 };
    constexpr std::array<int, 9> Cw_Width_Slots{Phase_Slot::U,      Phase_Slot::V,      Phase_Slot::W,
                                                Phase_Slot::G_Size, Phase_Slot::X,      Phase_Slot::Y,
                                                Phase_Slot::U_Lam2, Phase_Slot::V_Lam2, Phase_Slot::W_Lam2};
    for (int p = 1; p <= npatt_; ++p) {
        if (!Refined(job_, p) || Intint(job_, p)) continue;
        const Pattern_Entry& pf = Pattern(job_, p);
        if (pf.Uni == 2) continue;   // energy has widths of its own
        const int nph = std::clamp(job_.kvc.Nph, 0, NPHT);
        int nref = 0;
        for (int k = 1; k <= NPHT; ++k) nref += job_.data.NREF(k, p);
        nref = std::min(nref, job_.dims.MaxREFLX);
        const std::size_t col = std::size_t(p - 1);
        if (pf.Uni == 1) {
            Tof_Width_Rows(p, nph, nref, change, rows);
            continue;
        }
        // The changes of each phase's widths, and whether any moves.
        std::vector<std::array<double, 9>> steps;
        if (!Phase_Changes(nph, p, Cw_Width_Slots, change, steps)) continue;
        for (int r = 1; r <= nref; ++r) {
            const std::size_t row = std::size_t(r - 1);
            const Decoded_Reflection id = Decode_Reflection(refl.IREFS(row, col));
            if (id.phase < 1 || id.phase > nph) continue;
            const Profile_Code& code = Profile_Of(job_.phase.In_Pattern(id.phase, p).Npr);
            if (code.width == Width_Rule::Split) continue;
            const float h = refl.REFS(row, 0, col), d = refl.REFS(row, 3, col);
            const float lam = id.wavelength == 2 ? pf.Lambda2 : pf.Lambda1;
            if (!(h > Held) || !std::isfinite(h) || !(d > 0.0f) || !(lam > 0.0f)) continue;
            const double sn = double(lam) / (2.0 * double(d));
            if (!(sn < 1.0)) continue;
            const double cs2 = 1.0 - sn * sn, t = sn / std::sqrt(cs2);
            const auto& s = steps[std::size_t(id.phase)];
            const bool second = id.wavelength == 2 && pf.Ratio_Sign == 1;
            const double du = s[second ? U2 : U], dv = s[second ? V2 : V], dw = s[second ? W2 : W];
            const double dg2 = du * t * t + dv * t + dw + s[IG] / cs2;
            const bool tch = code.width == Width_Rule::Tch;
            const double dl = tch ? s[X] * t + s[Y] / std::sqrt(cs2) : 0.0;
            if (dg2 == 0.0 && dl == 0.0) continue;
            // A Gaussian width held at its floor has its square below 0,
            // which the pass does not keep: the phase's U, V, W and size
            // give it (the terms of the microstructure left out).
            const float hg = refl.HALFG(row, col), hl = tch ? refl.HALFL(row, col) : 0.0f;
            const int su = second ? Phase_Slot::U_Lam2 : Phase_Slot::U;
            const auto value = [&](int slot) { return double(Phase_Param(job_, id.phase, slot, p)); };
            const double held2 = std::min(0.0, value(su) * t * t + value(su + 1) * t + value(su + 2) +
                                                   value(Phase_Slot::G_Size) / cs2);
            rows.push_back({h, hg > Held ? double(hg) * hg : held2, hl > Held ? double(hl) : 0.0, dg2, dl, tch,
                            Width_Group(p, id.phase), refl.IREFS(row, col)});
        }
    }
    const int cycle = damped_in_;
    if (rows.empty()) return 1.0;
    const auto in_range = [](double now, double was) {
        const double ratio = now / was;
        return ratio <= Width_Far && ratio >= 1.0 / Width_Far;
    };
    // Where the Gaussian part is real, it falls by no more than the same
    // share of the full width (1 - 1 / Width_Far): a Voigt-like width whose
    // Lorentzian part is most of it hardly moves while a step takes its
    // Gaussian width squared below 0 (the PbSO4 X-ray pattern's U went from
    // 0.07 to -0.01 and back every other cycle, 46 to 720 of its
    // reflections held at the floor in turn, their full widths within the
    // factor all along). A Gaussian part that is a small share of the width
    // may go to 0 in one step, as a good fit may need.
    // A reflection held at the floor gave the equations no derivative of its
    // Gaussian width: the step knows the phase's Gaussian terms from the
    // reflections off the floor alone, and may take no more of the held ones
    // than it had of those to a Gaussian width beyond that share of the full
    // width (from a state with 724 of the 790 PbSO4 X-ray reflections held,
    // the 66 left sent U from 0.002 to 0.07 every four cycles or so, most
    // of the held ones taken far off the floor at once and Chi2 up by a
    // fifth, the next steps falling back to the floor; a few taken off, or
    // many taken just off, the next cycle sees).
    //
    // Taken just off the floor, many of them may still go far: the Gaussian
    // width is the square root of its square, steep just above 0. From 702
    // of the PbSO4 X-ray reflections held and 88 real, the step took 236 off
    // (88 of them beyond the share), their full widths up by 17 % on
    // average and 40 % at most; predicted to lower the sum by 0.2 %, it
    // raised it by 3 %, and the next step took them back to the floor, U,
    // V, W and X swinging so cycle after cycle. Where most of the held
    // reflections the recorded lifts took off are back at the floor, the lift
    // went against the data: while so, the step takes no more of a phase's
    // held reflections off the floor at all than it has real ones.
    constexpr double Gauss_Share = 1.0 - 1.0 / Width_Far;
    std::vector<int> real(std::size_t(Width_Group(npatt_ + 1, 0)), 0), lifted(real.size());
    for (const Width_Row& w : rows) real[std::size_t(w.group)] += w.hg2 > 0.0;
    // Of each group, the reflections the recorded lifts took off, and those
    // of them held again.
    std::vector<int> was_lifted(real.size(), 0), back(real.size(), 0);
    if (lifted_at_ > 0 && lifted_at_ < cycle) {
        for (const auto& [group, id] : lifted_) ++was_lifted[std::size_t(group)];
        for (const Width_Row& w : rows)
            if (w.hg2 <= 0.0 && std::binary_search(lifted_.begin(), lifted_.end(), std::pair{w.group, w.id}))
                ++back[std::size_t(w.group)];
    }
    const auto fell_back = [&](int group) { return 2 * back[std::size_t(group)] > was_lifted[std::size_t(group)]; };
    const auto within = [&](double share) {
        std::fill(lifted.begin(), lifted.end(), 0);
        for (const Width_Row& w : rows) {
            const double beyond = fell_back(w.group) ? 0.0 : Gauss_Share * double(w.h);
            if (w.hg2 <= 0.0 && w.hg2 + share * w.dg2 > beyond * beyond &&
                ++lifted[std::size_t(w.group)] > real[std::size_t(w.group)])
                return false;
            const double hg = std::sqrt(std::max(w.hg2 + share * w.dg2, 0.0));
            if (w.hg2 > 0.0 && !(hg >= std::sqrt(w.hg2) - Gauss_Share * double(w.h))) return false;
            const double hl = std::max(w.hl + share * w.dl, 0.0);
            float h = float(hg), eta = 0.0f;
            if (w.tch) TCH_FWHM_ETA(std::max(float(hg), 1.0e-10f), std::max(float(hl), 1.0e-10f), h, eta);
            if (!in_range(h, w.h)) return false;
        }
        return true;
    };
    // The largest share that keeps them, to a hundredth of the step (the
    // widths move monotonically along it for all but odd steps).
    double share = 1.0;
    if (!within(1.0)) {
        double low = 0.0, high = 1.0;
        while (high - low > 0.01) {
            const double mid = 0.5 * (low + high);
            (within(mid) ? low : high) = mid;
        }
        share = std::max(low, 0.01);
    }
    std::vector<std::pair<int, std::int64_t>> now;
    for (const Width_Row& w : rows)
        if (w.hg2 <= 0.0 && w.hg2 + share * w.dg2 > 0.0) now.emplace_back(w.group, w.id);
    // A lift is judged at the pass after the step that follows it: the pass
    // right after it finds its reflections off the floor whatever the data
    // make of them. Kept with a new lift are the lifts of the step before
    // (not yet judged) and those that fell back. Replaced by a lift of 3 in
    // the cycle after it, a lift of 144 of the PbSO4 X-ray reflections was
    // never seen to fall back, and the next step took 451 off the floor
    // where the data had sent the 144 back: the last step of the run, its
    // Chi2 up from 3.720 to 3.765.
    if (!now.empty()) {
        if (lifted_at_ > 0 && lifted_at_ < cycle)
            for (const auto& entry : lifted_)
                if (lifted_at_ + 1 == cycle || fell_back(entry.first)) now.push_back(entry);
        std::sort(now.begin(), now.end());
        now.erase(std::unique(now.begin(), now.end()), now.end());
        lifted_ = std::move(now);
        lifted_at_ = cycle;
    }
    return share;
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

// A shift against the direction of the last accepted one (or a first
// negative one) is halved. A parameter correlated beyond 0.99 with a halved
// one is halved with it, so that the pair keeps the direction of its step;
// its own last accepted shift follows its own rule. Among correlated
// parameters (U, V and W; a zero and the cell) halving those that turn (or
// fall, in the first cycle, where no step goes before) and not the others
// can turn the step out of their valley: a step that would climb where the
// whole step halved falls is halved as a whole, in every cycle. The PbSO4
// X-ray pattern's U and W turned in a cycle where V did not (its first
// shift halved with none accepted before it), U and V correlated by 0.98
// there: the step was predicted to raise the sum by 28 % and raised it by
// 16 %, Chi2 from 4.6 to 5.3.
// Each run of a chain of short runs starts from no accepted shift.
void Cycles::Damp(int c) {
    const int n = nparam_;
    damped_in_ = c;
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
    if (Damped_Step_Climbs()) std::replace(halve_.begin(), halve_.end(), (unsigned char)0, (unsigned char)2);
    for (int i = 1; i <= n; ++i) {
        const float s = VX(i);
        const unsigned char h = halve_[std::size_t(i - 1)];
        // A halved reversal is the last shift the next is compared with:
        // kept at the accepted one, every other step of a parameter swinging
        // to and fro (U, V, W and X about a Gaussian width squared of 0)
        // went whole, and the swing grew from cycle to cycle. A value that
        // has only to fall, with no shift accepted yet, keeps being halved.
        if (h != 1) previous_[std::size_t(i - 1)] = s;
        else if (previous_[std::size_t(i - 1)] != 0.0f) previous_[std::size_t(i - 1)] = 0.5f * s;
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

}  // namespace Korvel::Cycle_Run
