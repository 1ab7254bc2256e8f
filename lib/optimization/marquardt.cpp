// The classic Marquardt method: one cycle (curvature and gradient from the
// model's derivatives, normalised curvature damped by 1 + lambda, lambda
// raised tenfold until chi-square does not increase) and the fits that
// repeat it, with their cycle lines, restore rule and per-cycle tables.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/lu.hpp"
#include "optimization/lsq.hpp"
#include "optimization/lsq_box.hpp"

namespace LTCX_Optimization_LSQ {

namespace {

using LTCX_Error::Set_Error;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

constexpr std::size_t Info_Line_Length = 180;
constexpr float No_Step_Lambda = 1.0e-20f;
constexpr float Largest_Lambda = 1.0e20f;
// Observations per block of the curvature sums, and the width of the
// register chunk of each column.
constexpr std::size_t Block = 64, Chunk = 8;

std::size_t size_of(int n) { return std::size_t(std::max(n, 0)); }

std::string trimmed(std::string_view s) { return std::string(Trimmed(s)); }

// Right-aligned in w columns, or its first w characters when longer.
std::string right_in(std::string_view s, std::size_t w) {
    if (s.size() >= w) return std::string(s.substr(0, w));
    return std::string(w - s.size(), ' ') + std::string(s);
}

std::string free_name(const LSQ_Module_State& st, std::size_t j) {
    return j < st.Free_Names.size() ? st.Free_Names[j] : std::string(LSQ_Name_Length, ' ');
}

bool singular_at(LSQ_Module_State& st, int m) {
    return Set_Error(ERR_Lsq, ERR_Lsq_Mess,
                     " => Singular matrix!!, problem with parameter no.:" + Fmt_I(m, 5) + " -> " +
                         trimmed(free_name(st, size_of(m - 1))));
}

// A cycle needs more observations than free parameters (its chi-square
// divides by the difference) and arrays that hold what their counts say.
// A refused cycle leaves zero blocks of n x n for the listings.
bool cycle_refused(LSQ_Module_State& st, int nobs, int n, const char* fault) {
    std::string text;
    if (n < 0 || nobs <= n)
        text = " => Fit refused: " + Fmt_I(nobs, 0) + " observations for " + Fmt_I(n, 0) +
               " free parameters (more observations than free parameters are needed)";
    else if (fault)
        text = std::string(" => Fit refused: ") + fault;
    else
        return false;
    st.Curvature.resize(size_of(n), size_of(n));
    st.Correl.resize(size_of(n), size_of(n));
    st.Correl_In_Percent = false;
    Set_Error(ERR_Lsq, ERR_Lsq_Mess, text);
    return true;
}

constexpr const char* Short_Arrays = "the arrays of observations or parameters are shorter than their counts";

float weighted_chi2(std::span<const float> y, std::span<const float> w, std::span<const float> yc, int nobs,
                    int n) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < size_of(nobs); ++i) {
        const float d = y[i] - yc[i];
        sum += w[i] * d * d;
    }
    return sum / float(nobs - n);
}

struct Cycle_Outcome {
    bool accepted = false;  // the step of the last trial was taken
};

// One Marquardt cycle. The passes supply the model: derivative(i, yc, der)
// for observation i (from 0) at the current values, start() the values a
// of a trial, trial(b) the model values yc at b, rejected() what a
// rejected trial undoes. On acceptance the new values are in work.b.
template <class Passes>
Cycle_Outcome marquardt_cycle(LSQ_Module_State& st, Passes& passes, const LSQ_Arrays& d, int n, int weighting,
                              std::span<float> sa, Curfit_Cycle& cycle, LSQ_Limits* limits = nullptr) {
    const int nobs = d.nobs;
    const std::span<const float> y = d.y;
    const std::span<float> w = d.w, yc = d.yc;
    float &f_lambda = cycle.f_lambda, &chi2 = cycle.chi2;
    int &ifail = cycle.ifail, &ntrials = cycle.ntrials;
    Cycle_Outcome out;
    Marquardt_Work& k = st.Marquardt;
    const std::size_t nn = size_of(n);
    const int trial_limit = nobs <= 2000 ? 40 : 20;
    // Observations are taken in blocks: their derivatives and weighted
    // derivatives are kept row by row (rows padded to whole chunks) and
    // each element of the lower triangle then adds its terms of the block
    // in observation order, in a register: the same sums, in the same
    // order, as adding one observation at a time.
    const std::size_t stride = (nn + Chunk - 1) / Chunk * Chunk;
    k.beta.assign(nn, 0.0f);
    k.der.assign(Block * stride, 0.0f);
    // A chunk that starts inside the last row reads past it: the lanes
    // beyond the row are never stored, but the reads stay in the buffer.
    k.dw.assign(Block * stride + Chunk, 0.0f);
    k.b.resize(nn);
    auto& cv = st.Curvature;
    cv.resize(nn, nn);  // clears the block
    auto add_block = [&](std::size_t rows) {
        for (std::size_t l = 0; l < nn; ++l) {
            float* col = cv.data() + l * nn;
            for (std::size_t m0 = l; m0 < nn; m0 += Chunk) {
                const std::size_t width = std::min(Chunk, nn - m0);
                float acc[Chunk] = {};
                for (std::size_t q = 0; q < width; ++q) acc[q] = col[m0 + q];
                for (std::size_t i = 0; i < rows; ++i) {
                    const float dl = k.der[i * stride + l];
                    const float* dwi = k.dw.data() + i * stride + m0;
                    for (std::size_t q = 0; q < Chunk; ++q) acc[q] += dwi[q] * dl;
                }
                for (std::size_t q = 0; q < width; ++q) col[m0 + q] = acc[q];
            }
        }
    };

    // Derivative pass: the lower triangle of the curvature and the gradient.
    std::size_t rows = 0;
    for (std::size_t i = 0; i < size_of(nobs); ++i) {
        float* der = k.der.data() + rows * stride;
        float* dw = k.dw.data() + rows * stride;
        passes.derivative(i, yc[i], std::span<float>(der, nn));
        if (weighting == 1 && yc[i] != 0.0f) w[i] = 1.0f / yc[i];
        const float rw = (y[i] - yc[i]) * w[i];
        for (std::size_t m = 0; m < nn; ++m) {
            k.beta[m] += rw * der[m];
            dw[m] = der[m] * w[i];
        }
        if (++rows == Block) {
            add_block(rows);
            rows = 0;
        }
    }
    add_block(rows);
    // Limits: the values held on one and the idle ones leave the system (no
    // gradient, no coupling, a unit curvature where they had none).
    const bool limited = limits && limits->lm.box;
    k.step_fraction = 1.0f;
    if (limited) {
        const std::span<const float> a0 = passes.start();
        k.lower.resize(nn);
        k.upper.resize(nn);
        limits->lm.box(a0, k.lower, k.upper);
        limits->lm.held.assign(nn, 0);
        k.without.assign(nn, 0);
        if (limits->idle) limits->idle(a0, k.without);
        for (std::size_t m = 0; m < nn; ++m) {
            // beta is minus the gradient of half chi2 (times N - n).
            limits->lm.held[m] = Held_On_Limit(a0[m], k.lower[m], k.upper[m], -k.beta[m]) ? 1 : 0;
            if (!limits->lm.held[m] && !k.without[m]) continue;
            k.without[m] = 1;
            k.beta[m] = 0.0f;
            for (std::size_t l = 0; l < m; ++l) cv(m, l) = 0.0f;
            for (std::size_t l = m + 1; l < nn; ++l) cv(l, m) = 0.0f;
            if (cv(m, m) < 1.0e-30f) cv(m, m) = 1.0f;
        }
    }
    for (std::size_t m = 0; m < nn; ++m)
        if (cv(m, m) < 1.0e-30f) {
            singular_at(st, int(m + 1));
            ifail = 2;
            return out;
        }
    for (std::size_t l = 0; l < nn; ++l)
        for (std::size_t m = l + 1; m < nn; ++m) cv(l, m) = cv(m, l);
    const float chi1 = weighted_chi2(y, w, yc, nobs, n);
    // The scale of each parameter, the root of its diagonal: dividing by the
    // roots one at a time keeps every quotient within range, where the
    // product of two diagonals above about 1.8e19 would overflow a float.
    auto& root = k.root_diag;
    root.resize(nn);
    for (std::size_t m = 0; m < nn; ++m) root[m] = std::sqrt(cv(m, m));

    auto& r = st.Correl;
    st.Correl_In_Percent = false;
    for (int trial = 1;; ++trial) {
        ntrials = trial;
        r.resize(nn, nn);
        for (std::size_t l = 0; l < nn; ++l)
            for (std::size_t j = 0; j < nn; ++j) r(j, l) = cv(j, l) / root[j] / root[l];
        for (std::size_t j = 0; j < nn; ++j) r(j, j) = 1.0f + f_lambda;
        bool singular = false;
        if (nn > 0) LTCX_Math_General::Invert_Matrix(r, r, singular);
        if (singular) {
            // The factors left in r show which pivot vanished.
            std::size_t m = 0;
            while (m < nn && !(r(m, m) < 1.0e-20f)) ++m;
            singular_at(st, int(m + 1));
            ifail = 2;
            return out;
        }
        const std::span<const float> a = passes.start();
        if (f_lambda < No_Step_Lambda) {
            chi2 = chi1;
            std::copy(a.begin(), a.end(), k.b.begin());
            break;
        }
        for (std::size_t j = 0; j < nn; ++j) {
            float step = 0.0f;
            for (std::size_t l = 0; l < nn; ++l) step += k.beta[l] / root[l] * r(j, l);
            step /= root[j];
            k.b[j] = a[j] + step;
        }
        bool feasible = true;
        if (limited) {
            k.step.resize(nn);
            for (std::size_t j = 0; j < nn; ++j) k.step[j] = k.b[j] - a[j];
            bool changed = false;
            k.step_fraction = Limit_Step<float>(a, k.step, k.b, k.lower, k.upper, k.without, changed);
            feasible = !limits->lm.feasible || limits->lm.feasible(k.b);
        }
        if (feasible) {
            passes.trial(std::span<const float>(k.b));
            chi2 = weighted_chi2(y, w, yc, nobs, n);
            // An improving trial is taken even at the trial limit.
            if (chi1 - chi2 >= 0.0f) {
                out.accepted = true;
                break;
            }
        }
        if (trial >= trial_limit || f_lambda > Largest_Lambda) {
            ifail = 1;
            break;
        }
        f_lambda *= 10.0f;
        passes.rejected();
    }
    for (std::size_t j = 0; j < nn; ++j) sa[j] = std::sqrt(std::abs(r(j, j))) / root[j];
    // A value on its limit, or left without effect by one, has no deviation.
    if (limited)
        for (std::size_t j = 0; j < nn; ++j)
            if (k.without[j]) sa[j] = 0.0f;
    // When the values on their limits change, or a limit cut the step
    // short, the problem is another one: lambda starts again from no less
    // than the fits' start, 0.001, rather than the near Gauss-Newton steps
    // the last problem allowed (which overshoot on the new one).
    if (limited && out.accepted) {
        const bool moved = k.held_before.size() != nn ||
                           !std::equal(k.without.begin(), k.without.end(), k.held_before.begin());
        if (moved || k.step_fraction < 1.0f) f_lambda = std::max(f_lambda, 1.0e-2f);
        k.held_before = k.without;
    }
    f_lambda /= 10.0f;
    return out;
}

// The cycle of a fit on plain arrays: the model sees the free values.
struct Plain_Passes {
    const Curfit_Model_V1& model;
    std::span<const float> x;
    std::span<float> yc;
    std::span<const float> a;
    int nobs;
    void derivative(std::size_t i, float& yci, std::span<float> der) { model(int(i + 1), x[i], yci, a, der); }
    std::span<const float> start() const { return a; }
    void trial(std::span<const float> b) {
        for (std::size_t i = 0; i < size_of(nobs); ++i) model(int(i + 1), x[i], yc[i], b, {});
    }
    void rejected() {}
};

// The cycle of a fit on a record: the model sees a working copy of the
// state vector, which a rejected trial restores from the caller's.
struct State_Vector_Passes {
    const Curfit_Model_V2& model;
    LSQ_Observations& d;
    const LSQ_State_Vector& vs;
    Marquardt_Work& k;
    std::size_t np;
    void derivative(std::size_t i, float& yci, std::span<float> der) {
        model(int(i + 1), d.x[i], yci, k.ws, true);
        std::size_t j = 0;
        for (std::size_t p = 0; p < np; ++p)
            if (vs.code[p] != 0) der[j++] = k.ws.deriv[p];
    }
    std::span<const float> start() {
        std::size_t j = 0;
        for (std::size_t p = 0; p < np; ++p)
            if (vs.code[p] != 0) k.a[j++] = k.ws.pv[p];
        return k.a;
    }
    void trial(std::span<const float> b) {
        std::size_t j = 0;
        for (std::size_t p = 0; p < np; ++p)
            if (vs.code[p] != 0) k.ws.pv[p] = b[j++];
        for (std::size_t i = 0; i < size_of(d.nobs); ++i) model(int(i + 1), d.x[i], d.yc[i], k.ws, false);
    }
    void rejected() { k.ws = vs; }
};

// New_Values, Changes and (when with_sigmas) spv of every parameter from
// the free values b and deviations s of a cycle; a fixed parameter keeps
// its value, with change 0 and spv 0.
void take_results(LSQ_Module_State& st, LSQ_State_Vector& vs, std::span<const float> b,
                  std::span<const float> s, bool with_sigmas) {
    const std::size_t np = size_of(vs.np);
    st.New_Values.resize(std::max(st.New_Values.size(), np));
    st.Changes.resize(std::max(st.Changes.size(), np));
    std::size_t j = 0;
    for (std::size_t i = 0; i < np; ++i) {
        if (vs.code[i] == 0) {
            vs.spv[i] = 0.0f;
            st.New_Values[i] = vs.pv[i];
            st.Changes[i] = 0.0f;
            continue;
        }
        st.New_Values[i] = b[j];
        st.Changes[i] = b[j] - vs.pv[i];
        if (with_sigmas) vs.spv[i] = s[j];
        ++j;
    }
}

bool state_vector_holds(const LSQ_State_Vector& vs) {
    const std::size_t np = size_of(vs.np);
    return vs.pv.size() >= np && vs.spv.size() >= np && vs.deriv.size() >= np && vs.code.size() >= np &&
           vs.nampar.size() >= np;
}

int count_free(const LSQ_State_Vector& vs) {
    return int(std::count_if(vs.code.begin(), vs.code.begin() + std::ptrdiff_t(size_of(vs.np)),
                             [](std::int16_t k) { return k != 0; }));
}

// A state vector whose arrays are shorter than np cannot be fitted: the
// fit writes nothing and reports in ERR_Lsq.
bool state_vector_usable(LSQ_Conditions& c, const LSQ_State_Vector& vs, float& chi2) {
    c.reached = false;
    chi2 = 0.0f;
    if (state_vector_holds(vs) && vs.np <= LSQ_Max_Param) return true;
    return Set_Error(ERR_Lsq, ERR_Lsq_Mess,
                     " => Fit refused: the state vector holds fewer than np parameters");
}

}  // namespace

void CURFIT_V1(LSQ_Module_State& st, const Curfit_Model_V1& model, const LSQ_Arrays& d,
               const LSQ_Conditions& c, std::span<float> a, std::span<float> sa, Curfit_Cycle& cycle,
               LSQ_Limits* limits) {
    const std::span<const float> x = d.x, y = d.y;
    const std::span<float> w = d.w, yc = d.yc;
    const int nobs = d.nobs;
    int &ifail = cycle.ifail, &ntrials = cycle.ntrials;
    const int n = c.nfree;
    ifail = 0;
    ntrials = 0;
    const std::size_t no = size_of(nobs), nn = size_of(n);
    const bool hold = x.size() >= no && y.size() >= no && w.size() >= no && yc.size() >= no &&
                      a.size() >= nn && sa.size() >= nn;
    if (cycle_refused(st, nobs, n, hold ? nullptr : Short_Arrays)) {
        ifail = 2;
        return;
    }
    Plain_Passes passes{model, x, yc, a.first(nn), nobs};
    const Cycle_Outcome out = marquardt_cycle(st, passes, d, n, c.weighting, sa, cycle, limits);
    if (out.accepted) std::copy_n(st.Marquardt.b.begin(), nn, a.begin());
}

void CURFIT_V2(LSQ_Module_State& st, const Curfit_Model_V2& model, LSQ_Observations& d,
               const LSQ_Conditions& c, LSQ_State_Vector& vs, Curfit_Cycle& cycle) {
    int &ifail = cycle.ifail, &ntrials = cycle.ntrials;
    const int n = c.nfree;
    ifail = 0;
    ntrials = 0;
    const std::size_t no = size_of(d.nobs), nn = size_of(n), np = size_of(vs.np);
    const bool hold = d.x.size() >= no && d.y.size() >= no && d.w.size() >= no && d.yc.size() >= no &&
                      state_vector_holds(vs);
    const char* fault = !hold                 ? Short_Arrays
                        : count_free(vs) != n ? "nfree is not the number of parameters with a code"
                                              : nullptr;
    if (cycle_refused(st, d.nobs, n, fault)) {
        ifail = 2;
        return;
    }
    Marquardt_Work& k = st.Marquardt;
    k.ws = vs;
    k.a.resize(nn);
    std::vector<float>& sa = k.fit_sa;
    sa.resize(nn);
    State_Vector_Passes passes{model, d, vs, k, np};
    const Cycle_Outcome out =
        marquardt_cycle(st, passes, {d.x, d.y, d.w, d.yc, d.nobs}, n, c.weighting, sa, cycle);
    if (ifail == 2) return;
    take_results(st, vs, k.b, sa, out.accepted);
}

void Output_Cyc(const LSQ_Module_State& st, int cycle, std::ostream& out, float chi2,
                const LSQ_State_Vector& vs) {
    out << "\n\n => Cycle No.:" << Fmt_I(cycle, 5) << "  Chi2 =" << Fmt_F(chi2, 14, 6) << "\n\n\n"
        << "              Name-Par       No.      Old-Value          Change        New-Value         Sigma   "
           "     "
           "Change/Sigma\n\n";
    const std::size_t np = std::min({size_of(vs.np), vs.code.size(), vs.pv.size(), vs.spv.size(),
                                     st.New_Values.size(), st.Changes.size()});
    std::size_t j = 0;
    for (std::size_t i = 0; i < np; ++i) {
        if (vs.code[i] == 0) continue;
        const float ratio = vs.spv[i] > 1.0e-36f ? st.Changes[i] / vs.spv[i] : 0.0f;
        out << right_in(" " + trimmed(free_name(st, j++)), 25) << Fmt_I(long(i + 1), 6) << " "
            << Fmt_F(vs.pv[i], 16, 6) << Fmt_F(st.Changes[i], 16, 6) << Fmt_F(st.New_Values[i], 16, 6)
            << Fmt_F(vs.spv[i], 16, 6) << Fmt_F(ratio, 16, 6) << '\n';
    }
}

namespace {

// What the two fits share: the header, the cycle loop with its tests and
// lines, the closings and the final pass. The variant supplies the cycle,
// the copy of a cycle's results into New_Values/Changes/spv and the final
// pass.
class Marquardt_Fit {
  public:
    Marquardt_Fit(LSQ_Module_State& st, LSQ_Conditions& c, LSQ_State_Vector& vs, const Marquardt_Output& to)
        : st_(st),
          c_(c),
          vs_(vs),
          out_(to.out),
          lines_(to.info_lines),
          console_(to.console ? *to.console : std::cout) {}

    // Free names in state-vector order (j the running number), nfree.
    void start(int nobs, std::span<const float> x) {
        Init_Err_Lsq();
        c_.reached = false;
        const std::size_t np = size_of(vs_.np);
        c_.nfree = count_free(vs_);
        st_.Free_Names.assign(size_of(c_.nfree), std::string(LSQ_Name_Length, ' '));
        std::size_t j = 0;
        for (std::size_t i = 0; i < np; ++i)
            if (vs_.code[i] != 0) st_.Free_Names[j++] = Fixed_Text(vs_.nampar[i], LSQ_Name_Length);
        st_.New_Values.resize(std::max(st_.New_Values.size(), np));
        st_.Changes.resize(std::max(st_.Changes.size(), np));
        out_ << "\n -------------------------------------------------\n"
             << " => Marquardt Least Squares Fitting for " << Fmt_I(c_.maxfun, 3) << " cycles\n"
             << " -------------------------------------------------\n\n"
             << " => Number of observations   : " << Fmt_I(nobs, 6) << '\n'
             << " => Number of free parameters: " << Fmt_I(c_.nfree, 6) << '\n';
        if (nobs >= 1 && x.size() >= size_of(nobs))
            out_ << " => Range of variable X      : (" << Fmt_F(x[0], 12, 4) << ","
                 << Fmt_F(x[size_of(nobs) - 1], 12, 4) << ")\n";
        else
            out_ << " => Range of variable X      : ( no observations )\n";
        if (lines_)
            for (auto& l : *lines_) l.assign(l.size(), ' ');
    }

    // The cycles; true when a cycle failed (ifail in cy).
    template <class Cycle, class Take>
    bool run_cycles(Cycle&& cycle, Take&& take) {
        for (cycle_ = 1; cycle_ <= c_.maxfun; ++cycle_) {
            cycle(cy);
            if (cy.ifail != 0) return true;
            if (converged()) {
                close_converged(" => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)");
                return false;
            }
            chi_old_ = cy.chi2;
            c_.reached = false;
            take();
            restore();
            set_info_line(" => Cycle No.:" + Fmt_I(cycle_, 5) + "  Chi2 =" + Fmt_F(cy.chi2, 14, 6) +
                          "  Marquardt-Lambda: " + Fmt_F(cy.f_lambda, 14, 6) +
                          "  Ntrials: " + Fmt_I(cy.ntrials, 3));
            put_line(true);
            if (c_.maxfun <= 50) Output_Cyc(st_, cycle_, out_, cy.chi2, vs_);
            for (std::size_t i = 0; i < size_of(vs_.np); ++i) vs_.pv[i] = st_.New_Values[i];
        }
        return false;
    }

    // The closing of a failed cycle up to the not-reached case, which the
    // variant writes (with not_reached_line then the advice).
    template <class Not_Reached>
    void close_failed(Not_Reached&& not_reached) {
        set_info_line(" => IFAIL /= 0 : " + Fmt_I(cy.ifail, 3) + " " + trimmed(ERR_Lsq_Mess));
        if (lines_ || cy.ifail != 1) put_line(true);
        if (cy.ifail == 1 && 100.0f * std::abs(cy.chi2 - chi_old_) / cy.chi2 <= 0.001f) {
            close_converged(" => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)");
            return;
        }
        not_reached();
        out_ << "    If Chi2 is reasonably low, you may have reached the minimum\n"
                "    within the precision of the machine.                       \n"
                "    Otherwise, look at the output file to search for the reason \n"
                "    of anomalous behaviour and try to start from new parameters\n\n"
                "\n =>  Diagonal elements of LSQ-matrix before inversion\n\n";
        for (int j = 1; j <= c_.nfree; ++j) {
            const std::size_t jj = size_of(j - 1);
            const float diag =
                jj < st_.Curvature.rows() && jj < st_.Curvature.cols() ? st_.Curvature(jj, jj) : 0.0f;
            out_ << right_in("    " + trimmed(free_name(st_, jj)) + "  (", 30) << Fmt_I(j, 3) << ","
                 << Fmt_I(j, 3) << ")" << Fmt_F(diag, 16, 6) << '\n';
        }
    }

    // The undamped lambda of the final pass (below the no-step threshold).
    void final_lambda() { cy.f_lambda = cy.f_lambda <= 10.0f ? 0.0f : 5.0e-21f; }

    void set_info_line(const std::string& text) {
        st_.Marquardt.Info_Line = Fixed_Text(text, Info_Line_Length);
    }

    // The current line into the next element of info_lines (counted when
    // count) or, without info_lines, on the console. A full array drops
    // further lines rather than write past its end.
    void put_line(bool count) {
        const std::string& line = st_.Marquardt.Info_Line;
        if (!lines_) {
            console_ << Trimmed(line) << '\n';
            return;
        }
        if (stored_ < lines_->size()) {
            std::string& e = (*lines_)[stored_];
            e = Fixed_Text(line, e.size());
        }
        if (count) ++stored_;
    }

    Curfit_Cycle cy{.f_lambda = 0.001f};
    int cycle() const { return cycle_; }
    int ntrials() const { return cy.ntrials; }
    std::ostream& out() { return out_; }

  private:
    // Chi-square changed by less than 1.0e-6 of itself (the first cycle
    // compares with 1.0e30). A fit that left nothing to reduce (chi2 0
    // twice) has converged too, where the quotient would be undefined. A
    // step cut short by a limit changes chi2 little wherever the minimum
    // is: no convergence on it.
    bool converged() const {
        if (st_.Marquardt.step_fraction < 1.0f) return false;
        if (cy.chi2 == 0.0f && chi_old_ == 0.0f) return true;
        return 100.0f * std::abs(cy.chi2 - chi_old_) / cy.chi2 < 1.0e-4f;
    }

    void close_converged(const char* message) {
        set_info_line(message);
        put_line(false);
        out_ << '\n' << message << "\n\n";
        c_.reached = true;
    }

    // Steps beyond boxp percent of the previous value are undone.
    void restore() {
        if (!c_.constr) return;
        const float bound = 0.01f * c_.boxp;
        bool any = false;
        std::size_t j = 0;
        for (std::size_t i = 0; i < size_of(vs_.np); ++i) {
            if (vs_.code[i] == 0) continue;
            const std::size_t jj = j++;
            if (!Box_Rule::Beyond(vs_.pv[i], st_.New_Values[i], bound)) continue;
            Box_Rule::Mark_Restored(st_, jj, i, vs_.pv[i]);
            any = true;
        }
        if (any)
            out_ << "\n => Some parameters have been restored to their initial value \n"
                 << "    because of local divergence (change > " << Fmt_I(std::lround(c_.boxp), 2) << "%)\n"
                 << "    Look at the above list for parameters having a '*'\n\n";
    }

    LSQ_Module_State& st_;
    LSQ_Conditions& c_;
    LSQ_State_Vector& vs_;
    std::ostream& out_;
    std::vector<std::string>* lines_;
    std::ostream& console_;
    std::size_t stored_ = 0;
    float chi_old_ = 1.0e30f;
    int cycle_ = 0;
};

}  // namespace

void Marquardt_Fit_V1(LSQ_Module_State& st, const Curfit_Model_V1& model, const LSQ_Arrays& d,
                      LSQ_Conditions& c, LSQ_State_Vector& vs, float& chi2, const Marquardt_Output& to,
                      LSQ_Limits* limits) {
    const std::span<const float> x = d.x, y = d.y;
    const std::span<float> w = d.w, yc = d.yc;
    const int nobs = d.nobs;
    std::ostream& out = to.out;
    if (!state_vector_usable(c, vs, chi2)) return;
    Marquardt_Fit fit(st, c, vs, to);
    fit.start(nobs, x);
    const std::size_t np = size_of(vs.np), nn = size_of(c.nfree);
    std::vector<float>& a = st.Marquardt.fit_a;
    std::vector<float>& sa = st.Marquardt.fit_sa;
    a.assign(nn, 0.0f);
    sa.assign(nn, 0.0f);
    auto pack = [&] {
        std::size_t j = 0;
        for (std::size_t i = 0; i < np; ++i)
            if (vs.code[i] != 0) a[j++] = vs.pv[i];
    };
    if (limits) {
        std::vector<std::string> moved;
        Enter_Limits(*limits, vs, moved);
        // Nothing is on a limit before the first cycle.
        st.Marquardt.held_before.assign(nn, 0);
    }
    auto run_cycle = [&](Curfit_Cycle& cycle) { CURFIT_V1(st, model, d, c, a, sa, cycle, limits); };
    const bool failed = fit.run_cycles(
        [&](Curfit_Cycle& cycle) {
            pack();
            run_cycle(cycle);
        },
        [&] { take_results(st, vs, a, sa, true); });
    if (failed)
        fit.close_failed([&] {
            fit.set_info_line(
                " => Marquardt convergence not reached (F-lambda increased too much, see output file).");
            fit.put_line(false);
            out << "\n => Marquardt convergence not reached (F-lambda increased too much).\n";
        });
    if (c.reached) {
        fit.final_lambda();
        Curfit_Cycle last = fit.cy;
        run_cycle(last);
        fit.cy.f_lambda = last.f_lambda;
        fit.cy.chi2 = last.chi2;
        // The final values, with the names again (without restore marks).
        take_results(st, vs, a, sa, true);
        std::size_t j = 0;
        for (std::size_t i = 0; i < np; ++i) {
            if (vs.code[i] == 0) continue;
            st.Free_Names[j] = Fixed_Text(vs.nampar[i], LSQ_Name_Length);
            vs.pv[i] = a[j++];
        }
    } else if (nobs > c.nfree && x.size() >= size_of(nobs) && yc.size() >= size_of(nobs)) {
        // Without convergence the last chi2 may be that of a trial turned
        // down, of values the restore rule undid, or of no cycle at all: the
        // chi2 (and the model) of the values the fit leaves.
        pack();
        for (std::size_t i = 0; i < size_of(nobs); ++i) model(int(i + 1), x[i], yc[i], a, {});
        fit.cy.chi2 = weighted_chi2(y, w, yc, nobs, c.nfree);
    }
    chi2 = fit.cy.chi2;
    Info_LSQ_Output(st, chi2, fit.cy.f_lambda, {nobs, x, y, yc, w}, out, c, vs);
}

void Marquardt_Fit_V2(LSQ_Module_State& st, const Curfit_Model_V2& model, LSQ_Observations& d,
                      LSQ_Conditions& c, LSQ_State_Vector& vs, float& chi2, const Marquardt_Output& to) {
    std::ostream& out = to.out;
    if (!state_vector_usable(c, vs, chi2)) return;
    Marquardt_Fit fit(st, c, vs, to);
    fit.start(d.nobs, d.x);
    auto run_cycle = [&](Curfit_Cycle& cycle) { CURFIT_V2(st, model, d, c, vs, cycle); };
    const bool failed = fit.run_cycles(run_cycle, [] {});
    // The chi2 of the values in vs: a refused fit (too few observations) is
    // not evaluated.
    auto chi2_of_values = [&] {
        const std::size_t no = size_of(d.nobs);
        if (d.nobs > c.nfree && d.x.size() >= no && d.y.size() >= no && d.w.size() >= no && d.yc.size() >= no) {
            for (std::size_t i = 0; i < no; ++i) model(int(i + 1), d.x[i], d.yc[i], vs, false);
            fit.cy.chi2 = weighted_chi2(d.y, d.w, d.yc, d.nobs, c.nfree);
        }
    };
    if (failed)
        fit.close_failed([&] {
            chi2_of_values();
            fit.set_info_line(" => Marquardt convergence not reached! Cycle No.:" + Fmt_I(fit.cycle(), 5) +
                              "  Last Chi2 =" + Fmt_F(fit.cy.chi2, 14, 6) + "  Marquardt-Lambda: " +
                              Fmt_F(fit.cy.f_lambda, 14, 6) + "  Ntrials: " + Fmt_I(fit.ntrials(), 3));
            fit.put_line(false);
            out << '\n' << Trimmed(st.Marquardt.Info_Line) << '\n';
        });
    // Cycles run out: the last chi2 may be that of values the restore rule
    // undid.
    if (!failed && !c.reached) chi2_of_values();
    if (c.reached) {
        fit.final_lambda();
        Curfit_Cycle last = fit.cy;
        run_cycle(last);
        fit.cy.f_lambda = last.f_lambda;
        fit.cy.chi2 = last.chi2;
        // The pass makes no step, so the cycle keeps spv; the fit reports
        // the deviations of this undamped matrix, not those of the last
        // (damped) cycle.
        if (last.ifail == 0) {
            std::size_t j = 0;
            for (std::size_t i = 0; i < size_of(vs.np); ++i)
                if (vs.code[i] != 0) vs.spv[i] = st.Marquardt.fit_sa[j++];
        }
    }
    chi2 = fit.cy.chi2;
    Info_LSQ_Output(st, chi2, fit.cy.f_lambda, {d.nobs, d.x, d.y, d.yc, d.w}, out, c, vs);
}

}  // namespace LTCX_Optimization_LSQ
