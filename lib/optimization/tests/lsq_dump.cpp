// Prints what the least-squares kernels and fits make of the test problems,
// for the comparison with scipy's MINPACK and numpy (lsq_reference.py).
//   lsq_dump kernels <data dir>   double Lmder and Lmdif on every problem and start
//   lsq_dump qrfac                 Qrfac of a fixed matrix, float and double
//   lsq_dump lmpar                 Lmpar for a large and a small trust radius
//   lsq_dump sigmas <data dir>     LM_Der and LM_DIF (float) on three NIST problems
//   lsq_dump rankdef               LM_DERV on a model with a dead parameter
//   lsq_dump cubic                 Marquardt_Fit_V1 of a cubic with weights 1/y
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lsq_problems.hpp"
#include "optimization/lm_kernels.hpp"
#include "optimization/lsq.hpp"

using namespace LTCX_Optimization_LSQ;
using LSQ_Test::Problem;

namespace {

void print_values(const char* tag, const auto& v, std::size_t n) {
    std::printf("%s", tag);
    for (std::size_t i = 0; i < n; ++i) std::printf(" %.17g", double(v[i]));
    std::printf("\n");
}

// Lmdif with epsfcn 1e-14: above the machine precision, so that both sides
// take the same difference step (scipy's MINPACK holds the machine precision
// as the rounded decimal 2.22044604926e-16, not 2^-52).
void kernels(const std::string& dir) {
    for (const Problem& p : LSQ_Test::All_Problems(dir)) {
        for (std::size_t s = 0; s < p.starts.size(); ++s) {
            for (int kernel = 0; kernel < 2; ++kernel) {
                std::vector<double> x = p.starts[s], fvec(p.m);
                Matrix<double> fjac(p.m, p.n);
                std::vector<int> ipvt(p.n);
                int info = 0, nfev = 0, njev = 0;
                if (kernel == 0)
                    Lmder<double>(LSQ_Test::Lmder_Model<double>(p), p.m, p.n, x, fvec, fjac, 1e-10, 1e-10, 0.0, 2000,
                                  1, 100.0, 0, info, nfev, njev, ipvt);
                else
                    Lmdif<double>(LSQ_Test::Lmdif_Model<double>(p), p.m, p.n, x, fvec, 1e-10, 1e-10, 0.0, 2000, 1e-14,
                                  1, 100.0, 0, info, nfev, fjac, ipvt);
                std::printf("%s %s %zu %d %d %d", kernel == 0 ? "lmder" : "lmdif", p.name.c_str(), s + 1, info, nfev,
                            njev);
                print_values("", x, p.n);
            }
        }
    }
}

// A 40 x 6 matrix with columns of very different scales and two nearly
// dependent columns.
template <class Real> Matrix<Real> test_matrix() {
    const int m = 40, n = 6;
    Matrix<Real> a(m, n);
    for (int i = 0; i < m; ++i) {
        const double t = 0.05 * (i + 1);
        a(i, 0) = Real(1.0);
        a(i, 1) = Real(100.0 * t);
        a(i, 2) = Real(std::sin(3.0 * t));
        a(i, 3) = Real(1.0e-3 * std::exp(t));
        a(i, 4) = Real(100.0 * t + 5.0 * std::cos(7.0 * t));
        a(i, 5) = Real(std::cos(11.0 * t) / (1.0 + t));
    }
    return a;
}

template <class Real> void qrfac(const char* tag) {
    Matrix<Real> a = test_matrix<Real>();
    const int m = int(a.rows()), n = int(a.cols());
    std::printf("%s %d %d\n", tag, m, n);
    for (int i = 0; i < m; ++i) {
        std::vector<Real> row(n);
        for (int j = 0; j < n; ++j) row[j] = a(i, j);
        print_values("J", row, n);
    }
    std::vector<int> ipvt(n);
    std::vector<Real> rdiag(n), acnorm(n);
    Qrfac<Real>(m, n, a, true, ipvt, rdiag, acnorm);
    print_values("ipvt", ipvt, n);
    for (int i = 0; i < n; ++i) {
        std::vector<Real> row(n, Real(0));
        for (int j = i; j < n; ++j) row[j] = i == j ? rdiag[i] : a(i, j);
        print_values("R", row, n);
    }
}

// Q^T f and the diagonal of R put back, as the kernels do before Lmpar.
template <class Real> void lmpar(const char* tag) {
    Matrix<Real> a = test_matrix<Real>();
    const int m = int(a.rows()), n = int(a.cols());
    std::vector<Real> f(m), diag(n);
    for (int i = 0; i < m; ++i) f[i] = Real(std::sin(0.3 * i) + 0.1 * i);
    for (int j = 0; j < n; ++j) diag[j] = Real(0.5 + j);
    std::printf("%s %d %d\n", tag, m, n);
    for (int i = 0; i < m; ++i) {
        std::vector<Real> row(n);
        for (int j = 0; j < n; ++j) row[j] = a(i, j);
        print_values("J", row, n);
    }
    print_values("f", f, m);
    print_values("D", diag, n);
    std::vector<int> ipvt(n);
    std::vector<Real> rdiag(n), acnorm(n), qtb(f);
    Qrfac<Real>(m, n, a, true, ipvt, rdiag, acnorm);
    for (int j = 0; j < n; ++j) {
        if (a(j, j) != Real(0)) {
            Real sum = 0;
            for (int i = j; i < m; ++i) sum += a(i, j) * qtb[i];
            const Real t = -sum / a(j, j);
            for (int i = j; i < m; ++i) qtb[i] += a(i, j) * t;
        }
        a(j, j) = rdiag[j];
    }
    for (double delta : {1.0e6, 1.0, 1.0e-2}) {
        Matrix<Real> r = a;
        std::vector<Real> x(n), sdiag(n);
        Real par = 0;
        Lmpar<Real>(n, r, ipvt, diag, std::span<const Real>(qtb.data(), n), Real(delta), par, x, sdiag);
        std::printf("case %.17g %.17g", delta, double(par));
        print_values("", x, n);
    }
}

void sigmas(const std::string& dir) {
    for (const char* name : {"misra1a", "boxbod", "rat42"}) {
        const Problem p = LSQ_Test::Read_Nist(dir + "/" + name + ".txt");
        for (int driver = 0; driver < 2; ++driver) {
            LSQ_Module_State st;
            LSQ_Conditions c;
            c.nfree = p.n;
            c.tol = 1.0e-6f;
            c.maxfun = 2000;
            LSQ_State_Vector vs(p.n);
            for (int i = 0; i < p.n; ++i) {
                vs.pv[i] = float(p.starts[1][i]);
                vs.code[i] = 1;
            }
            float chi2 = 0;
            std::string text;
            if (driver == 0)
                LM_Der(st, LSQ_Test::Lmder_Model<float>(p), p.m, c, vs, {chi2, text});
            else
                LM_DIF(st, LSQ_Test::Lmdif_Model<float>(p), p.m, c, vs, {chi2, text});
            std::printf("%s %s %.9g", driver == 0 ? "LM_Der" : "LM_DIF", name, double(chi2));
            print_values("", vs.pv, p.n);
            print_values("sigma", vs.spv, p.n);
        }
    }
}

// y = b1 + b2 t + 0 b3: the third column of the Jacobian is zero.
void rankdef() {
    const int m = 10, n = 3;
    std::vector<double> t(m), y(m);
    for (int i = 0; i < m; ++i) {
        t[i] = i + 1;
        y[i] = 2.0 + 0.5 * t[i] + 0.3 * std::sin(2.0 * t[i]);
    }
    Lmder_Function<float> model = [&](int, int, std::span<const float> b, std::span<float> fvec, Matrix<float>& fjac,
                                      int& iflag) {
        for (int i = 0; i < m; ++i) {
            if (iflag == 1) fvec[i] = b[0] + b[1] * float(t[i]) - float(y[i]);
            if (iflag == 2) {
                fjac(i, 0) = 1.0f;
                fjac(i, 1) = float(t[i]);
                fjac(i, 2) = 0.0f;
            }
        }
    };
    LSQ_Module_State st;
    LSQ_Conditions c;
    c.nfree = n;
    c.tol = 1.0e-6f;
    std::vector<float> v = {1.0f, 1.0f, 0.7f}, sv(n);
    float chi2 = 0;
    std::string text;
    LM_DERV(st, model, m, c, v, sv, {chi2, text});
    print_values("t", t, m);
    print_values("y", y, m);
    std::printf("chi2 %.9g err %d\n", double(chi2), ERR_Lsq ? 1 : 0);
    print_values("x", v, n);
    print_values("sigma", sv, n);
    std::printf("text %s\n", text.c_str());
}

// A cubic in x on [-1, 1] with a small deterministic ripple, weights 1/y:
// the data, the fitted coefficients and their standard deviations.
void cubic() {
    const int m = 41;
    std::vector<float> x(m), y(m), w(m), yc(m);
    for (int i = 0; i < m; ++i) {
        x[i] = -1.0f + 0.05f * float(i);
        const double t = x[i];
        y[i] = float(5.0 + 2.0 * t - 1.5 * t * t + 0.8 * t * t * t + 0.05 * std::sin(7.0 * i));
        w[i] = 1.0f / y[i];
    }
    LSQ_State_Vector vs(4);
    for (int k = 0; k < 4; ++k) {
        vs.pv[k] = 1.0f;
        vs.code[k] = 1;
    }
    Curfit_Model_V1 model = [](int, float t, float& v, std::span<const float> a, std::span<float> der) {
        v = a[0] + t * (a[1] + t * (a[2] + t * a[3]));
        if (der.empty()) return;
        der[0] = 1.0f;
        der[1] = t;
        der[2] = t * t;
        der[3] = t * t * t;
    };
    LSQ_Module_State st;
    LSQ_Conditions c;
    c.maxfun = 100;
    float chi2 = 0.0f;
    std::ostringstream listing, console;
    Marquardt_Fit_V1(st, model, {x, y, w, yc, m}, c, vs, chi2, {listing, nullptr, &console});
    print_values("x", x, m);
    print_values("y", y, m);
    print_values("w", w, m);
    print_values("a", vs.pv, 4);
    print_values("sa", vs.spv, 4);
    std::printf("reached %d\n", c.reached ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    const std::string dir = argc > 2 ? argv[2] : ".";
    if (what == "kernels") {
        kernels(dir);
    } else if (what == "qrfac") {
        qrfac<double>("double");
        qrfac<float>("float");
    } else if (what == "lmpar") {
        lmpar<double>("double");
        lmpar<float>("float");
    } else if (what == "sigmas") {
        sigmas(dir);
    } else if (what == "rankdef") {
        rankdef();
    } else if (what == "cubic") {
        cubic();
    } else {
        std::cerr << "usage: lsq_dump kernels|qrfac|lmpar|sigmas|rankdef|cubic [data dir]\n";
        return 2;
    }
    return 0;
}
