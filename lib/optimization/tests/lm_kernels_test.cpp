// The Levenberg-Marquardt kernels: single against double precision on the
// test problems, the calling protocol of the model function and the
// termination codes at their borders. (The double kernels are compared with
// scipy's MINPACK by lsq_reference.py.)
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lsq_problems.hpp"
#include "optimization/lm_kernels.hpp"

using namespace LTCX_Optimization_LSQ;
using LSQ_Test::Problem;

namespace {

const std::string Data = KORVEL_TEST_DATA;

template <class Real> struct Kernel_Run {
    std::vector<Real> x;
    int info = 0, nfev = 0, njev = 0;
};

// Lmder (kernel 0) or Lmdif (kernel 1) on a problem from one of its starts.
template <class Real> Kernel_Run<Real> run_kernel(const Problem& p, std::size_t start, Real tol, int kernel) {
    Kernel_Run<Real> r;
    r.x.assign(p.starts[start].begin(), p.starts[start].end());
    std::vector<Real> fvec(p.m);
    Matrix<Real> fjac(p.m, p.n);
    std::vector<int> ipvt(p.n);
    if (kernel == 0)
        Lmder<Real>(LSQ_Test::Lmder_Model<Real>(p), p.m, p.n, r.x, fvec, fjac, tol, tol, Real(0), 2000, 1, Real(100), 0,
                    r.info, r.nfev, r.njev, ipvt);
    else
        Lmdif<Real>(LSQ_Test::Lmdif_Model<Real>(p), p.m, p.n, r.x, fvec, tol, tol, Real(0), 4000, Real(0), 1,
                    Real(100), 0, r.info, r.nfev, fjac, ipvt);
    return r;
}

// Rosenbrock's function with a log of every call of the model.
struct Logged_Rosenbrock {
    std::vector<int> calls;
    int stop_at = 0;  // the call that sets iflag = -1 (0: none)
    Lmder_Function<float> lmder() {
        return [this](int, int, std::span<const float> x, std::span<float> f, Matrix<float>& j, int& iflag) {
            calls.push_back(iflag);
            if (stop_at != 0 && int(calls.size()) == stop_at) {
                iflag = -1;
                return;
            }
            if (iflag == 1) {
                f[0] = 10.0f * (x[1] - x[0] * x[0]);
                f[1] = 1.0f - x[0];
            } else if (iflag == 2) {
                j(0, 0) = -20.0f * x[0];
                j(0, 1) = 10.0f;
                j(1, 0) = -1.0f;
                j(1, 1) = 0.0f;
            }
        };
    }
};

// Lmder on the logged Rosenbrock function from (-1.2, 1), tolerance 1e-5.
Kernel_Run<float> rosenbrock_lmder(Logged_Rosenbrock& model, int maxfev, int nprint) {
    Kernel_Run<float> r;
    r.x = {-1.2f, 1.0f};
    std::vector<float> fvec(2);
    Matrix<float> fjac(2, 2);
    std::vector<int> ipvt(2);
    Lmder<float>(model.lmder(), 2, 2, r.x, fvec, fjac, 1e-5f, 1e-5f, 0.0f, maxfev, 1, 100.0f, nprint, r.info, r.nfev,
                 r.njev, ipvt);
    return r;
}

}  // namespace

double rss(const Problem& p, const std::vector<double>& x) {
    std::vector<double> f(p.m);
    LSQ_Test::Evaluate<double>(p, x.data(), f.data(), nullptr);
    double s = 0;
    for (double v : f) s += v * v;
    return s;
}

// Runs whose minimum single precision cannot place to 1e-4: MGH09 (its b2
// is determined to 100 %), the flat local minimum of Freudenstein-Roth, the
// BoxBOD start that runs into the plateau b2 -> infinity. There the sums of
// squares must agree. Brown's badly scaled function by forward differences
// cannot be run in single precision at all (x1 - 1e6 does not resolve the
// difference step), so it is left out for Lmdif.
bool flat_in_single(const std::string& name, std::size_t start) {
    return name == "mgh09" || (name == "freudenstein_roth" && start == 0) || (name == "boxbod" && start == 0);
}

TEST(LmKernels, SinglePrecisionEndsNearTheDoubleResult) {
    for (const Problem& p : LSQ_Test::All_Problems(Data)) {
        // BoxBOD and Misra1a by forward differences end 1.1e-4 to 2e-4 away.
        const double rel = p.name == "brown_badly_scaled"              ? 1e-3
                           : p.name == "boxbod" || p.name == "misra1a" ? 2e-4
                                                                       : 1e-4;
        for (std::size_t s = 0; s < p.starts.size(); ++s) {
            for (int kernel = 0; kernel < 2; ++kernel) {
                if (kernel == 1 && p.name == "brown_badly_scaled") continue;
                const auto d = run_kernel<double>(p, s, 1e-10, kernel);
                const auto f = run_kernel<float>(p, s, 1e-6f, kernel);
                const std::string tag = p.name + " start " + std::to_string(s + 1) + (kernel == 0 ? " Lmder" : " Lmdif");
                if (flat_in_single(p.name, s)) {
                    const double rd = rss(p, d.x), rf = rss(p, std::vector<double>(f.x.begin(), f.x.end()));
                    EXPECT_LE(std::abs(rf - rd), 1e-3 * rd) << tag << " rss float " << rf << " double " << rd;
                    continue;
                }
                // Powell's singular function ends at x = 0: there the
                // distance counts against the scale of the start.
                double scale = 0;
                for (double v : p.starts[s]) scale = std::max(scale, std::abs(v));
                for (int i = 0; i < p.n; ++i) {
                    const double ref = p.name == "powell_singular" ? scale : std::abs(d.x[i]);
                    EXPECT_LE(std::abs(double(f.x[i]) - d.x[i]), rel * ref)
                        << tag << " x" << i + 1 << " float " << f.x[i] << " double " << d.x[i] << " info " << f.info;
                }
            }
        }
    }
}

TEST(LmKernels, ImproperInputGivesInfoZeroWithoutCallingTheModel) {
    struct Case {
        int m, n, maxfev, mode;
        float tol, factor;
    };
    for (const Case c : {Case{1, 2, 100, 1, 1e-5f, 100.0f}, Case{2, 0, 100, 1, 1e-5f, 100.0f},
                         Case{2, 2, 0, 1, 1e-5f, 100.0f}, Case{2, 2, 100, 2, 1e-5f, 100.0f},
                         Case{2, 2, 100, 1, -1e-5f, 100.0f}, Case{2, 2, 100, 1, 1e-5f, 0.0f}}) {
        Logged_Rosenbrock model;
        std::vector<float> x = {-1.2f, 1.0f}, fvec(2);
        Matrix<float> fjac(2, 2);
        std::vector<int> ipvt(2);
        int info = 99, nfev = 9, njev = 9;
        Lmder<float>(model.lmder(), c.m, c.n, x, fvec, fjac, c.tol, c.tol, 0.0f, c.maxfev, c.mode, c.factor, 0, info,
                     nfev, njev, ipvt);
        EXPECT_EQ(info, 0) << c.m << " " << c.n << " mode " << c.mode;
        EXPECT_TRUE(model.calls.empty());
        EXPECT_EQ(nfev, 0);
    }
}

TEST(LmKernels, SquareSystemIsAccepted) {
    Logged_Rosenbrock model;
    std::vector<float> x = {-1.2f, 1.0f}, fvec(2);
    Matrix<float> fjac(2, 2);
    std::vector<int> ipvt(2);
    int info = 0;
    Lmder1<float>(model.lmder(), 2, 2, x, fvec, fjac, 1e-5f, 0, info, ipvt);
    EXPECT_GE(info, 1);
    EXPECT_LE(info, 4);
    EXPECT_NEAR(x[0], 1.0f, 1e-4f);
    EXPECT_NEAR(x[1], 1.0f, 1e-4f);
}

TEST(LmKernels, MaxfevOneEndsAfterTheFirstTrialStep) {
    Logged_Rosenbrock model;
    const Kernel_Run<float> r = rosenbrock_lmder(model, 1, 0);
    EXPECT_EQ(r.info, 5);
    EXPECT_EQ(r.nfev, 2);  // the start and the one trial step
    EXPECT_EQ(r.njev, 1);
    EXPECT_EQ(model.calls, (std::vector<int>{1, 2, 1}));
}

TEST(LmKernels, NegativeIflagStopsWithTheLastAcceptedX) {
    Logged_Rosenbrock model;
    model.stop_at = 3;  // start (1), Jacobian (2), first trial step (3)
    const Kernel_Run<float> r = rosenbrock_lmder(model, 200, 0);
    EXPECT_EQ(r.info, -1);
    EXPECT_EQ(r.x, (std::vector<float>{-1.2f, 1.0f}));
    EXPECT_EQ(model.calls.size(), 3u);
}

TEST(LmKernels, NprintTwoPrintsEveryOtherIterationAndAtTheEnd) {
    Logged_Rosenbrock model;
    const Kernel_Run<float> r = rosenbrock_lmder(model, 200, 2);
    ASSERT_GE(r.njev, 3);
    // Every Jacobian opens an iteration; iterations 1, 3, 5, ... are
    // followed by a printing call, and one more call ends the run.
    int iteration = 0;
    std::size_t prints = 0;
    for (std::size_t k = 0; k < model.calls.size(); ++k) {
        if (model.calls[k] == 2) {
            ++iteration;
            const bool printed = k + 1 < model.calls.size() && model.calls[k + 1] == 0;
            const bool last = k + 2 == model.calls.size();  // followed by the closing call only
            if (!last) {
                EXPECT_EQ(printed, iteration % 2 == 1) << "iteration " << iteration;
            }
        }
        if (model.calls[k] == 0) ++prints;
    }
    EXPECT_EQ(model.calls.back(), 0);
    EXPECT_EQ(prints, std::size_t((r.njev + 1) / 2 + 1));
}

TEST(LmKernels, GradientBelowMachinePrecisionIsInfoEightAndFourFromLmder1) {
    // f = (x, 1) from x = 1e-8: the scaled gradient is 1e-8, positive but
    // below the machine precision of single precision.
    Lmder_Function<float> model = [](int, int, std::span<const float> x, std::span<float> f, Matrix<float>& j,
                                     int& iflag) {
        if (iflag == 1) {
            f[0] = x[0];
            f[1] = 1.0f;
        } else if (iflag == 2) {
            j(0, 0) = 1.0f;
            j(1, 0) = 0.0f;
        }
    };
    std::vector<float> x = {1e-8f}, fvec(2);
    Matrix<float> fjac(2, 1);
    std::vector<int> ipvt(1);
    int info = 0, nfev = 0, njev = 0;
    Lmder<float>(model, 2, 1, x, fvec, fjac, 0.0f, 0.0f, 0.0f, 200, 1, 100.0f, 0, info, nfev, njev, ipvt);
    EXPECT_EQ(info, 8);
    x = {1e-8f};
    Lmder1<float>(model, 2, 1, x, fvec, fjac, 0.0f, 0, info, ipvt);
    EXPECT_EQ(info, 4);
}

TEST(LmKernels, QrfacMovesAZeroColumnLast) {
    // The larger column comes first; the zero column leaves a zero diagonal.
    Matrix<double> a(3, 2);
    a(0, 0) = 0.0, a(1, 0) = 0.0, a(2, 0) = 0.0;
    a(0, 1) = 3.0, a(1, 1) = 4.0, a(2, 1) = 0.0;
    std::vector<int> ipvt(2);
    std::vector<double> rdiag(2), acnorm(2);
    Qrfac<double>(3, 2, a, true, ipvt, rdiag, acnorm);
    EXPECT_EQ(ipvt, (std::vector<int>{2, 1}));
    EXPECT_DOUBLE_EQ(std::abs(rdiag[0]), 5.0);
    EXPECT_EQ(rdiag[1], 0.0);
    EXPECT_EQ(acnorm, (std::vector<double>{0.0, 5.0}));
}
