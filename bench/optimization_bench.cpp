// Least squares: the Householder QR of a tall Jacobian, a whole
// Levenberg-Marquardt fit of a pattern of 20 Gaussian peaks and one
// Marquardt cycle on a pattern of 10 peaks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "optimization/lm_kernels.hpp"
#include "optimization/lsq.hpp"

using LTCX_Math::Matrix;
using namespace LTCX_Optimization_LSQ;

namespace {

// A smooth, well-scaled m x n matrix without exact dependencies.
Matrix<float> tall_matrix(int m, int n) {
    Matrix<float> a(static_cast<std::size_t>(m), static_cast<std::size_t>(n));
    // Each column has a sine of its own frequency plus a ripple of 0 to 0.16. For i = 0, j = 2 the
    // ripple is 0.01 * (26 % 17) = 0.09 and the element about 0.093.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) a(i, j) = float(std::sin(0.001 * (i + 1) * (j + 1)) + 0.01 * ((i * 7 + j * 13) % 17));
    return a;
}

void BM_Qrfac(benchmark::State& state) {
    const int m = int(state.range(0)), n = int(state.range(1));
    const Matrix<float> a0 = tall_matrix(m, n);
    Matrix<float> a;
    std::vector<int> ipvt(n);
    std::vector<float> rdiag(n), acnorm(n);
    for (auto _ : state) {
        // The factorization works in place on a, so the matrix is restored before each call. The
        // clock is stopped meanwhile, or the copy of a million floats would count as factorization
        // time.
        state.PauseTiming();
        a = a0;
        state.ResumeTiming();
        Qrfac<float>(m, n, a, true, ipvt, rdiag, acnorm);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));  // columns reflected
}
BENCHMARK(BM_Qrfac)->Args({10000, 100})->Unit(benchmark::kMillisecond);

// 20 Gaussian peaks (height, centre, width) on 10,000 points of 0..100.
struct Peaks {
    // Peak k owns parameters 3k (height), 3k + 1 (centre) and 3k + 2 (width). The constructor,
    // start() and the Jacobian columns all rely on this layout.
    static constexpr int Count = 20, Points = 10000;
    std::vector<float> x, y, truth;
    Peaks() : x(Points), y(Points), truth(3 * Count) {
        // The true parameters must be complete before the next loop, which computes y from them.
        for (int k = 0; k < Count; ++k) {
            truth[3 * k] = 100.0f + 10.0f * k;
            truth[3 * k + 1] = 2.5f + 5.0f * k;
            truth[3 * k + 2] = 0.6f + 0.02f * k;
        }
        for (int i = 0; i < Points; ++i) {
            x[i] = 0.01f * i;
            // No noise is added, so at the true parameters the residuals are zero but for
            // rounding.
            y[i] = value(truth, x[i]);
        }
    }
    static float value(const std::vector<float>& p, float t) {
        float s = 0.0f;
        for (int k = 0; k < Count; ++k) {
            const float d = (t - p[3 * k + 1]) / p[3 * k + 2];
            s += p[3 * k] * std::exp(-0.5f * d * d);
        }
        return s;
    }
    // Heights and widths 5 % too large, centres 5 % of the peak spacing off.
    std::vector<float> start() const {
        // Peak 0 goes from (100, 2.5, 0.6) to (105, 2.75, 0.63).
        std::vector<float> p = truth;
        for (int k = 0; k < Count; ++k) {
            p[3 * k] *= 1.05f;
            p[3 * k + 1] += 0.25f;
            p[3 * k + 2] *= 1.05f;
        }
        return p;
    }
    // The returned function captures this, so the Peaks object must outlive it. The flag selects
    // the work: 1 fills the residuals f, 2 fills the Jacobian j, and any other value leaves both
    // untouched.
    Lmder_Function<float> model() const {
        return [this](int m, int, std::span<const float> p, std::span<float> f, Matrix<float>& j, int& iflag) {
            if (iflag == 1) {
                // Residuals are calculated minus observed: f starts at -y and the peaks are added
                // on top. The Jacobian therefore has the sign of the model's own derivatives.
                for (int i = 0; i < m; ++i) f[i] = -y[i];
                for (int k = 0; k < Count; ++k) {
                    const float h = p[3 * k], c = p[3 * k + 1], w = p[3 * k + 2];
                    for (int i = 0; i < m; ++i) {
                        const float d = (x[i] - c) / w;
                        f[i] += h * std::exp(-0.5f * d * d);
                    }
                }
            } else if (iflag == 2) {
                for (int k = 0; k < Count; ++k) {
                    const float h = p[3 * k], c = p[3 * k + 1], w = p[3 * k + 2];
                    // The matrix is stored by columns of m elements, so a peak's three derivatives
                    // are three adjacent runs: peak 2 fills columns 6, 7 and 8. This needs j to
                    // have exactly m rows.
                    float* dh = j.data() + std::size_t(3 * k) * m;
                    float* dc = dh + m;
                    float* dw = dc + m;
                    for (int i = 0; i < m; ++i) {
                        const float d = (x[i] - c) / w;
                        const float e = std::exp(-0.5f * d * d);
                        dh[i] = e;
                        // With d = (x - c) / w, the slope of e is -d * e, while d changes by -1/w
                        // with c and by -d/w with w; the minus signs cancel. For h = 100, w = 0.6
                        // and d = 1, e is 0.607 and both derivatives are about 101.
                        dc[i] = h * e * d / w;
                        dw[i] = h * e * d * d / w;
                    }
                }
            }
        };
    }
};

void BM_LM_Der(benchmark::State& state) {
    const Peaks peaks;
    const auto model = peaks.model();
    LSQ_Module_State st;
    const std::vector<float> start = peaks.start();
    std::string text;
    float chi2 = 0.0f;
    bool reached = true;
    for (auto _ : state) {
        // Conditions and parameters are made anew in each iteration, so each fit starts from the
        // same point and not from the last solution. Only the module state st is carried over.
        LSQ_Conditions c;
        c.nfree = 3 * Peaks::Count;
        c.tol = 1.0e-5f;
        c.maxfun = 1000;
        LSQ_State_Vector vs(c.nfree);
        vs.pv = start;
        for (auto& k : vs.code) k = 1;
        LM_Der(st, model, Peaks::Points, c, vs, {chi2, text});
        // One fit that fails to converge is enough to mark the whole run, since its time would not
        // be that of a complete fit.
        reached = reached && c.reached;
        benchmark::DoNotOptimize(vs.pv.data());
    }
    if (!reached) state.SkipWithError("the fit did not converge");
    state.counters["chi2"] = chi2;
    state.SetItemsProcessed(state.iterations() * Peaks::Points);  // points fitted
}
BENCHMARK(BM_LM_Der)->Unit(benchmark::kMillisecond);

// One CURFIT_V1 cycle: 10 Gaussian peaks (30 parameters) on 10,000 points,
// from 5 % off: the derivative pass, the inversion and one trial.
void BM_Curfit(benchmark::State& state) {
    constexpr int Count = 10, Points = 10000, N = 3 * Count;
    std::vector<float> truth(N), x(Points), y(Points), w(Points, 1.0f), yc(Points);
    // Centres run from 5 to 95 and widths from 0.8 to 1.25, so neighbouring peaks are at least 8
    // widths apart.
    for (int k = 0; k < Count; ++k) {
        truth[3 * k] = 100.0f + 10.0f * k;
        truth[3 * k + 1] = 5.0f + 10.0f * k;
        truth[3 * k + 2] = 0.8f + 0.05f * k;
    }
    const Curfit_Model_V1 model = [](int, float t, float& v, std::span<const float> p, std::span<float> der) {
        v = 0.0f;
        for (int k = 0; k < Count; ++k) {
            const float h = p[3 * k], c = p[3 * k + 1], s = p[3 * k + 2];
            // At the cut of 10 widths the exponential is already about 2e-22, lost in float beside
            // these heights. Beyond it e is zero, and with it the value and all three derivatives.
            const float d = (t - c) / s;
            // Peaks reach 10 widths, as profile models cut them.
            const float e = std::abs(d) < 10.0f ? std::exp(-0.5f * d * d) : 0.0f;
            v += h * e;
            // An empty der asks for the value alone. The loop still goes on to the next peak, so v
            // is the full sum either way.
            if (der.empty()) continue;
            der[3 * k] = e;
            der[3 * k + 1] = h * e * d / s;
            der[3 * k + 2] = h * e * d * d / s;
        }
    };
    for (int i = 0; i < Points; ++i) {
        x[i] = 0.01f * i;
        // The point number passed is 1-based, though this model ignores it.
        model(i + 1, x[i], y[i], truth, {});
    }
    std::vector<float> start = truth;
    for (int k = 0; k < Count; ++k) {
        start[3 * k] *= 1.05f;
        start[3 * k + 1] += 0.05f;
        start[3 * k + 2] *= 1.05f;
    }
    LSQ_Module_State st;
    LSQ_Conditions c;
    c.nfree = N;
    std::vector<float> a(N), sa(N);
    Curfit_Cycle cy;
    bool one_trial = true;
    for (auto _ : state) {
        // Parameters and damping factor are both reset, so each iteration repeats the same cycle
        // instead of continuing the refinement. Copying 30 floats is negligible beside 10,000
        // points.
        a = start;
        cy.f_lambda = 0.001f;
        CURFIT_V1(st, model, {x, y, w, yc, Points}, c, a, sa, cy);
        // A rejected trial would add another evaluation of the pattern to the cycle. The time
        // therefore stands only if each cycle ended without error on its first trial.
        one_trial = one_trial && cy.ifail == 0 && cy.ntrials == 1;
        benchmark::DoNotOptimize(a.data());
    }
    if (!one_trial) state.SkipWithError("the cycle did not take its first trial");
    state.counters["chi2"] = cy.chi2;
    state.SetItemsProcessed(state.iterations() * Points);  // observations per cycle
}
BENCHMARK(BM_Curfit)->Unit(benchmark::kMillisecond);

}  // namespace
