// The three Levenberg-Marquardt fits: LM_Der and LM_DIF on a state vector,
// LM_DERV on a plain vector with regularised covariance.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/lu.hpp"
#include "math/norms.hpp"
#include "math/svd.hpp"
#include "math/threads.hpp"
#include "optimization/lsq.hpp"

namespace LTCX_Optimization_LSQ {

namespace {

using LTCX_Error::Set_Error;
using LTCX_Format::Fmt_E;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

constexpr float Chi2_Unset = 1.0e35f;
constexpr float No_Sigma = 99999.9f;

std::string improper_text(int n, int m, float tol) {
    return "Improper input parameters in LM-optimization (n,m,tol):" + std::string(" nb of free (refined) parameters: ") +
           Fmt_I(n, 5) + ", number of observations: " + Fmt_I(m, 5) + ", tolerance: " + Fmt_F(tol, 10, 7);
}

// chi2 = |f|^2 / max(1, m - n); a norm of 1.0e15 or more is returned as
// it stands (its square would overflow).
float chi2_of(int m, int n, std::span<const float> fvec) {
    const float fnorm = LTCX_Math_General::Euclidean_Norm(m, fvec);
    if (fnorm < 1.0e15f) return fnorm * fnorm / std::max(1.0f, float(m - n));
    return fnorm;
}

bool inputs_proper(int n, int m, float tol) { return n >= 1 && m >= n && tol >= 0.0f && n <= LSQ_Max_Param; }

// A state vector can be fitted with n free parameters when its arrays hold
// np entries and its codes name exactly the free parameters 1..n.
bool state_vector_fits(const LSQ_State_Vector& vs, int n) {
    if (vs.np < 0 || vs.np > LSQ_Max_Param) return false;
    const std::size_t np = std::size_t(vs.np);
    if (vs.pv.size() < np || vs.spv.size() < np || vs.code.size() < np || vs.nampar.size() < np) return false;
    if (vs.numbered_codes) {
        if (vs.mul.size() < np) return false;
        std::vector<char> carried(static_cast<std::size_t>(n), 0);
        for (std::size_t i = 0; i < np; ++i) {
            const int k = vs.code[i];
            if (k < 0 || k > n) return false;
            if (k > 0) carried[std::size_t(k - 1)] = 1;
        }
        return std::all_of(carried.begin(), carried.end(), [](char b) { return b != 0; });
    }
    const auto free = std::count_if(vs.code.begin(), vs.code.begin() + vs.np, [](std::int16_t k) { return k != 0; });
    return free == n;
}

// The free parameters of a state vector, their names into Free_Names.
struct Free_Parameters {
    std::vector<float> x, x0, pv0;
};

Free_Parameters pick_free(LSQ_Module_State& st, const LSQ_State_Vector& vs, int n) {
    Free_Parameters fp;
    fp.x.assign(static_cast<std::size_t>(n), 0.0f);
    st.Free_Names.assign(static_cast<std::size_t>(n), std::string(LSQ_Name_Length, ' '));
    if (vs.numbered_codes) {
        fp.pv0.assign(vs.pv.begin(), vs.pv.begin() + vs.np);
        for (int k = 1; k <= n; ++k) {
            for (int i = 0; i < vs.np; ++i) {
                if (vs.code[i] != k) continue;
                fp.x[k - 1] = vs.pv[i];
                st.Free_Names[k - 1] = Fixed_Text(vs.nampar[i], LSQ_Name_Length);
                break;
            }
        }
        fp.x0 = fp.x;
    } else {
        int j = 0;
        for (int i = 0; i < vs.np; ++i) {
            if (vs.code[i] == 0) continue;
            fp.x[j] = vs.pv[i];
            st.Free_Names[j] = Fixed_Text(vs.nampar[i], LSQ_Name_Length);
            ++j;
        }
    }
    return fp;
}

void write_back(LSQ_State_Vector& vs, const Free_Parameters& fp, std::span<const float> x, std::span<const float> sx) {
    int j = 0;
    for (int i = 0; i < vs.np; ++i) {
        const int k = vs.code[i];
        if (k == 0) {
            vs.spv[i] = 0.0f;
        } else if (vs.numbered_codes) {
            vs.pv[i] = fp.pv0[i] + vs.mul[i] * (x[k - 1] - fp.x0[k - 1]);
            vs.spv[i] = vs.mul[i] * sx[k - 1];
        } else {
            vs.pv[i] = x[j];
            vs.spv[i] = sx[j];
            ++j;
        }
    }
}

// Curvature = P (R^T R) P^T from the upper triangle R of fjac: element
// (ipvt(j), ipvt(l)) is column j of R dotted with column l.
void build_curvature(LSQ_Module_State& st, const Matrix<float>& fjac, std::span<const int> ipvt, int n) {
    st.Curvature.resize(static_cast<std::size_t>(n), static_cast<std::size_t>(n));
    const std::size_t ld = fjac.rows();
    const float* r = fjac.data();
#pragma omp parallel for schedule(static) if (long(n) * n * n / 3 >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(n) * n * n / 3))
    for (int l = 0; l < n; ++l) {
        const float* rl = r + std::size_t(l) * ld;
        float* out = st.Curvature.data() + std::size_t(ipvt[l] - 1) * static_cast<std::size_t>(n);
        for (int j = 0; j < n; ++j) {
            const float* rj = r + std::size_t(j) * ld;
            const int top = std::min(j, l);
            float sum = 0.0f;
            for (int i = 0; i <= top; ++i) sum += rj[i] * rl[i];
            out[ipvt[j] - 1] = sum;
        }
    }
}

// Curvature = J^T J of a Jacobian J (m x n, a column a parameter), summed
// in double: the curvature at the values the Jacobian was taken at.
void curvature_of(LSQ_Module_State& st, const Matrix<float>& J, int m, int n) {
    st.Curvature.resize(static_cast<std::size_t>(n), static_cast<std::size_t>(n));
    const std::size_t ld = J.rows();
    const float* a = J.data();
    const long work = long(m) * n * n / 2;
#pragma omp parallel for schedule(dynamic) if (work >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(work))
    for (int l = 0; l < n; ++l) {
        const float* cl = a + std::size_t(l) * ld;
        for (int j = 0; j <= l; ++j) {
            const float* cj = a + std::size_t(j) * ld;
            // Four sums side by side (the same order whatever the threads).
            double lane[4] = {0.0, 0.0, 0.0, 0.0};
            int i = 0;
            for (; i + 4 <= m; i += 4)
                for (int k = 0; k < 4; ++k) lane[k] += double(cj[i + k]) * double(cl[i + k]);
            double sum = (lane[0] + lane[1]) + (lane[2] + lane[3]);
            for (; i < m; ++i) sum += double(cj[i]) * double(cl[i]);
            st.Curvature(j, l) = st.Curvature(l, j) = float(sum);
        }
    }
}

// The curvature the deviations are taken from: that of the values the fit
// leaves. The kernels' last Jacobian is that of the point before their
// last step, which for a peak a step wide is another curvature; `at`
// fills a fresh one (false when the model cannot give it: the kernel's is
// kept).
void final_curvature(LSQ_Module_State& st, const std::function<bool(Matrix<float>&)>& at, const Matrix<float>& fjac,
                     std::span<const int> ipvt, int m, int n) {
    Matrix<float> J(static_cast<std::size_t>(m), static_cast<std::size_t>(n));
    if (at(J))
        curvature_of(st, J, m, n);
    else
        build_curvature(st, fjac, ipvt, n);
}

// Correl = Curvature / sqrt(d_i d_j) with its diagonal set to `diagonal`;
// d(i) is the curvature diagonal, 1 where that is not positive.
std::vector<float> normalise_curvature(LSQ_Module_State& st, int n, float diagonal) {
    std::vector<float> d(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) d[k] = st.Curvature(k, k) > 0.0f ? st.Curvature(k, k) : 1.0f;
    st.Correl.resize(static_cast<std::size_t>(n), static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) st.Correl(i, j) = st.Curvature(i, j) / std::sqrt(d[i] * d[j]);
    for (int k = 0; k < n; ++k) st.Correl(k, k) = diagonal;
    st.Correl_In_Percent = false;
    return d;
}

// The account of a fit's outcome. lead is the text shown before the
// tolerance messages (initial chi2 or Tikhonov term), gap_34 the blanks
// before the messages of info 3 and 4.
struct Outcome_Texts {
    std::string lead;
    std::string gap_34;
    const char* tail_7;
};

// The kernel's stop on the step bound (info 2) once the bound has shrunk
// around a starting point that no trial step improved: the predicted
// reduction stayed above the tolerance (else info 1 or 3), so the gradient
// is not small and nothing converged; the derivatives disagree with the model.
constexpr int Stalled_At_Start = 9;
// A start that is the minimum (a re-run of a converged job) stalls the same
// way: told apart by the Gauss-Newton step from it, which would lower the
// sum of squares by less than a hundredth of chi2 (a step within a tenth of
// the standard deviations). The step is solved in double precision from
// the Jacobian at the start, which `jacobian` fills (false when it cannot).
constexpr double At_Minimum = 0.01;
// Parameters marked in `without` (held on a limit, or idle) are left out.
bool start_is_minimum(int m, int n, std::span<const float> fvec, const std::function<bool(Matrix<float>&)>& jacobian,
                      std::span<const char> without) {
    Matrix<float> J(static_cast<std::size_t>(m), static_cast<std::size_t>(n));
    if (n < 1 || m <= n || !jacobian(J)) return false;
    for (std::size_t a = 0; a < without.size() && a < std::size_t(n); ++a)
        if (without[a]) std::fill_n(J.data() + a * std::size_t(m), std::size_t(m), 0.0f);
    std::vector<double> H(std::size_t(n) * std::size_t(n), 0.0), g(std::size_t(n), 0.0);
    double S = 0.0;
    for (int i = 0; i < m; ++i) S += double(fvec[std::size_t(i)]) * fvec[std::size_t(i)];
    for (int a = 0; a < n; ++a) {
        for (int i = 0; i < m; ++i) g[std::size_t(a)] += double(J(std::size_t(i), std::size_t(a))) * fvec[std::size_t(i)];
        for (int b = 0; b <= a; ++b) {
            double h = 0.0;
            for (int i = 0; i < m; ++i) h += double(J(std::size_t(i), std::size_t(a))) * J(std::size_t(i), std::size_t(b));
            H[std::size_t(a) * std::size_t(n) + std::size_t(b)] = h;
        }
    }
    // A parameter left out has no gradient and a unit curvature.
    for (std::size_t a = 0; a < without.size() && a < std::size_t(n); ++a)
        if (without[a]) H[a * std::size_t(n) + a] = 1.0;
    // Cholesky H = L L^T in place (lower triangle), then L y = g: dS = |y|^2.
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b <= a; ++b) {
            double v = H[std::size_t(a) * std::size_t(n) + std::size_t(b)];
            for (int k = 0; k < b; ++k)
                v -= H[std::size_t(a) * std::size_t(n) + std::size_t(k)] * H[std::size_t(b) * std::size_t(n) + std::size_t(k)];
            if (a == b) {
                if (!(v > 0.0)) return false;
                H[std::size_t(a) * std::size_t(n) + std::size_t(a)] = std::sqrt(v);
            } else {
                H[std::size_t(a) * std::size_t(n) + std::size_t(b)] = v / H[std::size_t(b) * std::size_t(n) + std::size_t(b)];
            }
        }
    }
    double dS = 0.0;
    for (int a = 0; a < n; ++a) {
        double v = g[std::size_t(a)];
        for (int k = 0; k < a; ++k) v -= H[std::size_t(a) * std::size_t(n) + std::size_t(k)] * g[std::size_t(k)];
        g[std::size_t(a)] = v / H[std::size_t(a) * std::size_t(n) + std::size_t(a)];
        dS += g[std::size_t(a)] * g[std::size_t(a)];
    }
    const double chi2 = S / double(m - n);
    return std::isfinite(dS) && dS <= At_Minimum * chi2;
}
// Where a fit started and where it ended: its values and their chi2.
struct Fit_Ends {
    std::span<const float> x0, x;
    float chi2_start, chi2_end;
};
int stalled(int info, const Fit_Ends& e, int m, std::span<const float> fvec,
            const std::function<bool(Matrix<float>&)>& jacobian, std::span<const char> without = {}) {
    if (info != 2 || !(e.chi2_end >= e.chi2_start) || !std::equal(e.x0.begin(), e.x0.end(), e.x.begin()))
        return info;
    return start_is_minimum(m, int(e.x.size()), fvec, jacobian, without) ? info : Stalled_At_Start;
}
// A free parameter whose derivatives are all zero at the end (a curvature
// diagonal of 0: the B of an empty site, a parameter of a phase absent from
// the data) moves nothing the fit sees, so its zero shift is no convergence,
// whatever the kernel's tests said. Its number from 1, 0 when there is none.
int dead_parameter(const LSQ_Module_State& st, int n, std::span<const char> without = {}) {
    for (int k = 0; k < n; ++k)
        if (st.Curvature(k, k) == 0.0f && !(std::size_t(k) < without.size() && without[std::size_t(k)])) return k + 1;
    return 0;
}
constexpr int Dead_Parameter = 10, Cycles_Run = 11;
std::string free_name(const LSQ_Module_State& st, int k) {
    const std::size_t at = std::size_t(k - 1);
    if (at < st.Free_Names.size() && !Trimmed(st.Free_Names[at]).empty()) return std::string(Trimmed(st.Free_Names[at]));
    return "parameter #" + std::to_string(k);
}

// The Jacobian at x of a model with derivatives.
std::function<bool(Matrix<float>&)> derivatives_at(const Lmder_Function<float>& fcn, int m, int n,
                                                   std::span<const float> x) {
    return [&fcn, m, n, x](Matrix<float>& J) {
        std::vector<float> f(static_cast<std::size_t>(m));
        int iflag = 2;
        fcn(m, n, x, f, J, iflag);
        return iflag >= 0;
    };
}

void set_outcome(int info, float tol, int maxfev, const Outcome_Texts& t, LSQ_Conditions& c, std::string& text,
                 const std::string& dead = "") {
    const std::string etol = Fmt_E(tol, 12, 5);
    switch (info) {
    case Dead_Parameter:
        text = t.lead + "     Convergence NOT reached: " + dead +
               " has no effect on the fitted values: its derivatives are all zero (fix it)";
        break;
    case 1:
        text = t.lead + "     Convergence reached: The relative error in the sum of squares is at most " + etol;
        break;
    case 2:
        text = t.lead + "     Convergence reached: The relative error between x and the solution is at most " + etol;
        break;
    case 3:
        text = t.lead + t.gap_34 +
               "Convergence reached: The relative error in the sum of squares and the difference between x and the "
               "solution are both at most " +
               etol;
        break;
    case 4:
    case 8:
        text = t.lead + t.gap_34 +
               "Convergence reached: Residuals vector is orthogonal to the columns of the Jacobian to machine "
               "precision";
        break;
    case Stalled_At_Start:
        text = "Convergence NOT reached: No step from the starting point lowered the sum of squares that the "
               "derivatives predicted to fall (are the derivatives right?)";
        break;
    case 5:
        text = "Convergence NOT reached: Number of calls to model function with iflag=1 has reached " +
               Fmt_I(maxfev, 6);
        break;
    case Cycles_Run:
        text = "Convergence NOT reached: the fit ran its " + std::to_string(c.max_cycles) + " cycles";
        break;
    case 6:
        text = "Convergence NOT reached: Provided tolerance " + etol +
               " is too small! No further reduction in the sum of squares is possible";
        break;
    case 7:
        text = "Convergence NOT reached: Provided tolerance " + etol + t.tail_7;
        break;
    default:
        return;
    }
    c.reached = (info >= 1 && info <= 4) || info == 8;
    c.failed = info == Stalled_At_Start || info == Dead_Parameter;
}

void copy_residuals(std::span<float> residuals, std::span<const float> fvec, int m) {
    if (m < 1 || residuals.empty()) return;
    std::copy_n(fvec.begin(), std::min(residuals.size(), static_cast<std::size_t>(m)), residuals.begin());
}

std::vector<int> identity_pivots(int n) {
    std::vector<int> ipvt(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) ipvt[j] = j + 1;
    return ipvt;
}

// Rows of the listing: G10.3 values, at most 100 to a line.
template <class Value> void write_row(std::ostream& out, int n, Value&& value) {
    for (int k = 0; k < n; ++k) {
        out << Fmt_G(value(k), 10, 3);
        if ((k + 1) % 100 == 0 || k + 1 == n) out << '\n';
    }
}

// Clears the outputs of a fit and the error state; false, with the
// improper-input text, when the fit cannot run.
bool start_fit(LSQ_Conditions& c, int m, bool vectors_fit, float& chi2, std::string& info_text) {
    c.reached = false;
    c.failed = false;
    chi2 = Chi2_Unset;
    info_text.clear();
    Init_Err_Lsq();
    if (inputs_proper(c.nfree, m, c.tol) && vectors_fit) return true;
    info_text = improper_text(c.nfree, m, c.tol);
    return false;
}

// The work of a fit on a state vector: the free parameters, residuals,
// Jacobian, pivots and standard deviations.
struct State_Vector_Fit {
    Free_Parameters fp;
    std::vector<float> fvec, sx;
    Matrix<float> fjac;
    std::vector<int> ipvt;
    State_Vector_Fit(LSQ_Module_State& st, const LSQ_State_Vector& vs, int m, int n)
        : fp(pick_free(st, vs, n)),
          fvec(static_cast<std::size_t>(m)),
          sx(static_cast<std::size_t>(n), 0.0f),
          fjac(static_cast<std::size_t>(m), static_cast<std::size_t>(n)),
          ipvt(identity_pivots(n)) {}
};

}  // namespace

std::vector<int> Enter_Limits(LSQ_Limits& l, std::span<float> x, bool& feasible) {
    const std::size_t n = x.size();
    std::vector<int> moved;
    feasible = true;
    if (!l.lm.box) return moved;
    std::vector<float> lower(n), upper(n);
    std::vector<char> was(n, 0);
    // The box may move with the values it moves: twice over.
    for (int pass = 0; pass < 2; ++pass) {
        l.lm.box(x, lower, upper);
        for (std::size_t j = 0; j < n; ++j) {
            const float v = std::clamp(x[j], lower[j], std::max(lower[j], upper[j]));
            if (v != x[j]) x[j] = v, was[j] = 1;
        }
    }
    for (std::size_t j = 0; j < n; ++j)
        if (was[j]) moved.push_back(int(j));
    feasible = !l.lm.feasible || l.lm.feasible(x);
    return moved;
}

bool Enter_Limits(LSQ_Limits& l, LSQ_State_Vector& vs, std::vector<std::string>& moved) {
    std::vector<float> x;
    std::vector<int> at;
    for (int i = 0; i < vs.np; ++i)
        if (vs.code[std::size_t(i)] != 0) x.push_back(vs.pv[std::size_t(i)]), at.push_back(i);
    const std::vector<float> was = x;
    bool feasible = true;
    for (int j : Enter_Limits(l, x, feasible)) {
        const std::size_t i = std::size_t(at[std::size_t(j)]);
        vs.pv[i] = x[std::size_t(j)];
        const auto number = [](float v) { return std::string(LTCX_Text::Stripped(Fmt_G(v, 14, 6))); };
        moved.push_back(" => " + std::string(Trimmed(vs.nampar[i])) + " starts at " + number(was[std::size_t(j)]) +
                        ", outside its limits: moved to " + number(x[std::size_t(j)]));
    }
    return feasible;
}

std::vector<char> Without_Effect(LSQ_Limits& l, std::span<const float> x) {
    std::vector<char> out(x.size(), 0);
    if (l.idle) l.idle(x, out);
    for (std::size_t j = 0; j < out.size() && j < l.lm.held.size(); ++j) out[j] = char(out[j] || l.lm.held[j]);
    return out;
}

namespace {

// A fit that met a limit changed its problem on the way (a peak emptied
// leaves its position and width without derivatives), while the kernel's
// scaling, trust region and last Jacobian are those of the points before:
// it converges short of the minimum. It starts again (`run` with the
// evaluations left, counting those it takes) from where it stopped while
// that lowers chi2 beyond the tolerance.
template <class Run>
void restart_after_limits(LSQ_Limits* limits, const int& info, int& nfev, const LSQ_Conditions& c, int m, int n,
                          std::span<const float> fvec, Run run) {
    constexpr int Most_Restarts = 10;
    for (int again = 0; limits && limits->lm.met && again < Most_Restarts && info >= 1 && info <= 4 &&
                        nfev < c.maxfun;
         ++again) {
        const float before = chi2_of(m, n, fvec);
        limits->lm.met = false;
        int more = 0;
        run(c.maxfun - nfev, more);
        nfev += more;
        if (!(chi2_of(m, n, fvec) < before * (1.0f - c.tol))) break;
    }
}

}  // namespace

void LM_Der(LSQ_Module_State& st, const Lmder_Function<float>& fcn, int m, LSQ_Conditions& c, LSQ_State_Vector& vs,
            const LM_Output& out, LSQ_Limits* limits) {
    float& chi2 = out.chi2;
    std::string& info_text = out.info_text;
    const std::span<float> residuals = out.residuals;
    const int n = c.nfree;
    if (!start_fit(c, m, state_vector_fits(vs, n), chi2, info_text)) return;
    State_Vector_Fit w(st, vs, m, n);
    if (limits) {
        bool feasible = true;
        Enter_Limits(*limits, w.fp.x, feasible);
        limits->lm.held.assign(std::size_t(n), 0);
    }
    int iflag = 1;
    fcn(m, n, w.fp.x, w.fvec, w.fjac, iflag);
    const float chi2i = chi2_of(m, n, w.fvec);
    const std::vector<float> start = w.fp.x;

    int info = 0, nfev = 0, njev = 0;
    if (limits) limits->lm.met = false;
    Lmder<float>(fcn, m, n, w.fp.x, w.fvec, w.fjac, c.tol, c.tol, 0.0f, c.maxfun, LM_Mode_Internal_Scaling, 100.0f,
                 c.nprint, info, nfev, njev, w.ipvt, limits ? &limits->lm : nullptr);
    restart_after_limits(limits, info, nfev, c, m, n, w.fvec, [&](int left, int& more) {
        int more_j = 0;
        Lmder<float>(fcn, m, n, w.fp.x, w.fvec, w.fjac, c.tol, c.tol, 0.0f, left, LM_Mode_Internal_Scaling, 100.0f,
                     c.nprint, info, more, more_j, w.ipvt, &limits->lm);
        njev += more_j;
    });
    chi2 = chi2_of(m, n, w.fvec);
    const std::vector<char> without = limits ? Without_Effect(*limits, w.fp.x) : std::vector<char>();
    info = stalled(info, {start, w.fp.x, chi2i, chi2}, m, w.fvec, derivatives_at(fcn, m, n, w.fp.x), without);

    final_curvature(st, derivatives_at(fcn, m, n, w.fp.x), w.fjac, w.ipvt, m, n);
    const std::vector<float> d = normalise_curvature(st, n, 1.00001f);
    bool singular = false;
    LTCX_Math_General::Invert_Matrix(st.Correl, st.Correl, singular);
    if (!singular) {
        for (int j = 0; j < n; ++j) w.sx[j] = std::sqrt(std::abs(st.Correl(j, j) / d[j]));
        // A value held on its limit, or left without effect by one, has no
        // deviation the data give.
        for (std::size_t j = 0; j < without.size(); ++j)
            if (without[j]) w.sx[j] = 0.0f;
    } else {
        for (int j = 0; j < n; ++j) {
            if (st.Correl(j, j) > 0.0f) continue;
            info_text = "Final Singular Matrix!, problem with parameter #" + Fmt_I(j + 1, 3) + ": " + free_name(st, j + 1);
            info = 0;
            break;
        }
        Set_Error(ERR_Lsq, ERR_Lsq_Mess, " Singular Matrix at the end of LM_Der for calculating std deviations ...");
    }
    write_back(vs, w.fp, w.fp.x, w.sx);
    const int dead = dead_parameter(st, n, without);
    if (dead > 0) info = Dead_Parameter;
    set_outcome(info, c.tol, c.maxfun, {"Initial Chi2:" + Fmt_G(chi2i, 12, 5), "     ",
                                        " is too small! No further improvement in the approximate solution x is possible"},
                c, info_text, dead > 0 ? free_name(st, dead) : "");
    copy_residuals(residuals, w.fvec, m);
}

void LM_DERV(LSQ_Module_State& st, const Lmder_Function<float>& fcn, int m, LSQ_Conditions& c, std::span<float> v,
             std::span<float> sv, const LM_Output& out) {
    float& chi2 = out.chi2;
    std::string& info_text = out.info_text;
    const std::span<float> residuals = out.residuals;
    const int n = c.nfree;
    const bool vectors_fit = n >= 0 && v.size() >= std::size_t(std::max(n, 0)) && sv.size() >= std::size_t(std::max(n, 0));
    if (!start_fit(c, m, vectors_fit, chi2, info_text)) return;
    std::span<float> x = v.first(static_cast<std::size_t>(n));
    std::vector<float> fvec(static_cast<std::size_t>(m));
    Matrix<float> fjac(static_cast<std::size_t>(m), static_cast<std::size_t>(n));
    std::vector<int> ipvt = identity_pivots(n);
    int iflag = 1;
    fcn(m, n, x, fvec, fjac, iflag);
    // Bounded by cycles, the calls to the model need no bound of their own.
    if (c.max_cycles >= 0) c.maxfun = std::max(c.maxfun, 1000000);
    else if (c.maxfun < 5 * n) c.maxfun = 100 * (n + 1);
    const float chi2i = chi2_of(m, n, fvec);
    const std::vector<float> start(x.begin(), x.end());

    int info = 0, nfev = 0, njev = 0;
    // A cycle begins with the Jacobian: the one beyond the bound stops the
    // fit at its best point (those taken after it, for the deviations, are not counted).
    int cycles = 0;
    bool bounded = false;
    const Lmder_Function<float> counted = [&](int mm, int nn, std::span<const float> xx, std::span<float> f,
                                              Matrix<float>& J, int& iflag) {
        if (iflag == 2 && c.max_cycles >= 0 && cycles++ == c.max_cycles) {
            bounded = true;
            iflag = -1;
            return;
        }
        fcn(mm, nn, xx, f, J, iflag);
    };
    Lmder<float>(counted, m, n, x, fvec, fjac, c.tol, c.tol, 0.0f, c.maxfun, LM_Mode_Internal_Scaling, 100.0f, c.nprint,
                 info, nfev, njev, ipvt);
    if (bounded) info = Cycles_Run;
    chi2 = chi2_of(m, n, fvec);
    info = stalled(info, {start, x, chi2i, chi2}, m, fvec, derivatives_at(fcn, m, n, x));
    std::fill(sv.begin(), sv.end(), 0.0f);

    final_curvature(st, derivatives_at(fcn, m, n, x), fjac, ipvt, m, n);
    const int dead = dead_parameter(st, n);
    if (dead > 0) info = Dead_Parameter;
    st.Correl.resize(static_cast<std::size_t>(n), static_cast<std::size_t>(n));
    st.Correl_In_Percent = false;
    float lambda = 0.0f;
    bool singular = false;
    LTCX_Math_General::Invert_Matrix(st.Curvature, st.Correl, singular);
    if (singular) {
        Set_Error(ERR_Lsq, ERR_Lsq_Mess,
                  "Regularization (SVD,Tikhonov) of the final Curvature Matrix unsuccessfull (no standard deviations) "
                  "...");
        Matrix<float> u, v_right(static_cast<std::size_t>(n), static_cast<std::size_t>(n)), t(static_cast<std::size_t>(n), static_cast<std::size_t>(n));
        std::vector<float> w(static_cast<std::size_t>(n));
        for (int attempt = 1; attempt <= 4 && singular; ++attempt) {
            u = st.Curvature;
            LTCX_Math_General::SVDcmp_sp(u, w, v_right);
            lambda = 1.0e-6f * *std::max_element(w.begin(), w.end());
            for (float& s : w) s += lambda;
            // Curvature = U (D V^T), column by column.
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) t(i, j) = w[i] * v_right(j, i);
#pragma omp parallel for schedule(static) if (long(n) * n * n >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(n) * n * n))
            for (int j = 0; j < n; ++j) {
                float* out = st.Curvature.data() + std::size_t(j) * static_cast<std::size_t>(n);
                std::fill(out, out + n, 0.0f);
                for (int k = 0; k < n; ++k) {
                    const float tk = t(k, j);
                    const float* uk = u.data() + std::size_t(k) * static_cast<std::size_t>(n);
                    for (int i = 0; i < n; ++i) out[i] += uk[i] * tk;
                }
            }
            LTCX_Math_General::Invert_Matrix(st.Curvature, st.Correl, singular);
        }
        if (!singular)
            Set_Error(ERR_Lsq, ERR_Lsq_Mess,
                      "Regularization (SVD,Tikhonov) of the final Curvature Matrix OK! ... bigger Standard Deviations");
    }
    std::vector<float> diag(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) diag[i] = st.Correl(i, i);
    if (!singular) {
        const float s = std::max(chi2, 1.0f);
        for (int i = 0; i < n; ++i) sv[i] = std::sqrt(std::abs(diag[i]) * s);
    } else {
        for (int i = 0; i < n; ++i) sv[i] = No_Sigma;
    }
    // Correlations; a diagonal that is not positive counts as 1 (no NaN).
    for (float& g : diag)
        if (!(g > 0.0f)) g = 1.0f;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) st.Correl(i, j) /= std::sqrt(diag[i] * diag[j]);

    set_outcome(info, c.tol, c.maxfun,
                {"Tikhonov regularization:" + Fmt_G(lambda, 12, 5), "     ",
                 " is too small! No further improvement in the approximate solution x seems to be possible"},
                c, info_text, dead > 0 ? free_name(st, dead) : "");
    copy_residuals(residuals, fvec, m);
}

void LM_DIF(LSQ_Module_State& st, const Lmdif_Function<float>& fcn, int m, LSQ_Conditions& c, LSQ_State_Vector& vs,
            const LM_Output& out, std::ostream* listing, LSQ_Limits* limits) {
    float& chi2 = out.chi2;
    std::string& info_text = out.info_text;
    const std::span<float> residuals = out.residuals;
    const int n = c.nfree;
    if (!start_fit(c, m, state_vector_fits(vs, n), chi2, info_text)) return;
    State_Vector_Fit w(st, vs, m, n);
    if (limits) {
        bool feasible = true;
        Enter_Limits(*limits, w.fp.x, feasible);
        limits->lm.held.assign(std::size_t(n), 0);
    }
    int iflag = 1;
    fcn(m, n, w.fp.x, w.fvec, iflag);
    const float chi0 = chi2_of(m, n, w.fvec);
    const std::vector<float> start = w.fp.x;
    if (c.maxfun < 5 * n) c.maxfun = 200 * (n + 1);

    int info = 0, nfev = 0;
    if (limits) limits->lm.met = false;
    Lmdif<float>(fcn, m, n, w.fp.x, w.fvec, c.tol, c.tol, 0.0f, c.maxfun, 0.0f, LM_Mode_Internal_Scaling, 100.0f,
                 c.nprint, info, nfev, w.fjac, w.ipvt, limits ? &limits->lm : nullptr);
    restart_after_limits(limits, info, nfev, c, m, n, w.fvec, [&](int left, int& more) {
        Lmdif<float>(fcn, m, n, w.fp.x, w.fvec, c.tol, c.tol, 0.0f, left, 0.0f, LM_Mode_Internal_Scaling, 100.0f,
                     c.nprint, info, more, w.fjac, w.ipvt, &limits->lm);
    });
    chi2 = chi2_of(m, n, w.fvec);
    const std::vector<char> without = limits ? Without_Effect(*limits, w.fp.x) : std::vector<char>();
    const auto differences_at_end = [&](Matrix<float>& J) {
        std::vector<float> x(w.fp.x.begin(), w.fp.x.end()), lower, upper;
        if (limits && limits->lm.box) {
            lower.resize(std::size_t(n)), upper.resize(std::size_t(n));
            limits->lm.box(x, lower, upper);
        }
        int iflag = 2;
        Fdjac2<float>(fcn, m, n, x, w.fvec, J, iflag, 0.0f, std::span<const float>(upper));
        return iflag >= 0;
    };
    info = stalled(info, {start, w.fp.x, chi0, chi2}, m, w.fvec, differences_at_end, without);

    final_curvature(st, differences_at_end, w.fjac, w.ipvt, m, n);
    // The differences leave the model at a neighbouring point: it is taken
    // back to the values the fit leaves, whose residuals the caller reads.
    {
        std::vector<float> f(static_cast<std::size_t>(m));
        int iflag = 2;
        fcn(m, n, w.fp.x, f, iflag);
        if (iflag >= 0) std::copy(f.begin(), f.end(), w.fvec.begin());
    }
    const std::vector<float> d = normalise_curvature(st, n, 1.0001f);
    if (listing) {
        std::ostream& out = *listing;
        out << "  Output pseudo-Jacobian for " << Fmt_I(n, 5) << " free parameters\n\n";
        for (int i = 0; i < n; ++i) write_row(out, n, [&](int k) { return w.fjac(i, k); });
        out << "\n  Diagonal of the calculated Curvature matrix for " << Fmt_I(n, 5) << " free parameters\n\n";
        write_row(out, n, [&](int k) { return st.Curvature(k, k); });
        const auto [lo, hi] = std::minmax_element(st.Correl.data(), st.Correl.data() + static_cast<std::size_t>(n) * n);
        out << "  Maxvalue of Correl before inversion: " << Fmt_G(*hi, 14, 4) << '\n';
        out << "  Minvalue of Correl before inversion: " << Fmt_G(*lo, 14, 4) << '\n';
    }
    bool singular = false;
    LTCX_Math_General::Invert_Matrix(st.Correl, st.Correl, singular);
    if (listing) {
        std::ostream& out = *listing;
        out << "\n  Diagonal of the Inverse Correlation matrix for " << Fmt_I(n, 5) << " free parameters\n\n";
        write_row(out, n, [&](int k) { return st.Correl(k, k); });
        out << "\n  Variances for " << Fmt_I(n, 5) << " free parameters\n\n";
        write_row(out, n, [&](int k) { return st.Correl(k, k) / st.Curvature(k, k); });
    }
    if (!singular) {
        for (int k = 0; k < n; ++k) w.sx[k] = std::sqrt(std::abs(st.Correl(k, k) / d[k]));
        // A value held on its limit has no deviation the data give.
        for (std::size_t j = 0; j < without.size(); ++j)
            if (without[j]) w.sx[j] = 0.0f;
    } else {
        for (int k = 0; k < n; ++k)
            w.sx[k] = st.Curvature(k, k) <= 0.0f ? No_Sigma : std::sqrt(std::abs(st.Correl(k, k) / st.Curvature(k, k)));
        Set_Error(ERR_Lsq, ERR_Lsq_Mess,
                  " => Singular Matrix at the end of LM_Der for calculating std deviations ... provided sigmas are "
                  "dubious!");
    }
    write_back(vs, w.fp, w.fp.x, w.sx);
    const int dead = dead_parameter(st, n, without);
    if (dead > 0) info = Dead_Parameter;
    set_outcome(info, c.tol, c.maxfun,
                {"Initial Chi2:" + Fmt_G(chi0, 12, 5), "    ",
                 " is too small! No further improvement in the approximate solution x is possible"},
                c, info_text, dead > 0 ? free_name(st, dead) : "");
    copy_residuals(residuals, w.fvec, m);
}

}  // namespace LTCX_Optimization_LSQ
