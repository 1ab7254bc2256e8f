// The solution of a cycle's normal equations and the step it takes: the
// inversion and its tests, the guard against a scale factor far off, the
// damping of the shifts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "codes/refinement_code.hpp"
#include "cycle/cycles.hpp"
#include "cycle/normal_matrix.hpp"
#include "cycle/verdict.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/lu.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Cycle_Run {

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
            const float r = std::fabs(Cycle_Run::Correlation(normal_.data(), n, i, j));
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
