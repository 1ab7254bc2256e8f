// Test problems of the least-squares tests and of lsq_dump: four NIST StRD
// nonlinear-regression problems read from tests/data, and four classical
// test functions (Rosenbrock, Powell singular, Freudenstein-Roth, Brown
// badly scaled). Residuals are model - observation; Jacobians analytic.
#pragma once

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "optimization/lm_kernels.hpp"

namespace LSQ_Test {

using LTCX_Math::Matrix;

// Supplies least-squares test problems in one shape and evaluates them by name. A problem is
// filled either from a text file, whose contents fix m and n, or from constants for the analytic
// cases; Evaluate then compares its name with the known ones to pick the formula. Lmder_Model and
// Lmdif_Model wrap Evaluate as callbacks for the fits and hold a reference to the problem, so the
// problem has to outlive the callback. The member order matters too, because Classical_Problems
// initialises by position.
struct Problem {
    std::string name;
    int m = 0, n = 0;
    std::vector<double> xs, ys;
    std::vector<std::vector<double>> starts;
    std::vector<double> b, sd;  // certified values and standard deviations (NIST)
    double rss = 0.0;
};

// Parses line by line with a one-way switch: keyed header lines come first, and after the data
// line whatever follows is tried as an x y pair, so a key placed below it would not be recognised.
inline Problem Read_Nist(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    Problem p;
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        if (data) {
            double x, y;
            if (s >> x >> y) {
                p.xs.push_back(x);
                p.ys.push_back(y);
            }
            continue;
        }
        std::string key;
        s >> key;
        if (key == "problem") {
            s >> p.name;
        } else if (key == "start") {
            std::vector<double> v;
            // Reads until extraction fails, so the line may hold any number of values. Their order
            // has to match that of the certified lines, since both follow the parameter index used
            // in Evaluate.
            for (double a; s >> a;) v.push_back(a);
            p.starts.push_back(v);
        } else if (key == "certified") {
            double b, sd;
            s >> b >> sd;
            p.b.push_back(b);
            p.sd.push_back(sd);
        } else if (key == "rss") {
            s >> p.rss;
        } else if (key == "data") {
            data = true;
        }
    }
    // Neither count is stated by a key: m is the number of pairs read, n the number of certified
    // lines.
    p.m = int(p.xs.size());
    p.n = int(p.b.size());
    return p;
}

// The second start is ten times the first, and rss is 0 because the residuals have a common zero,
// such as (1, 1) for rosenbrock or (5, 4) for freudenstein_roth.
inline std::vector<Problem> Classical_Problems() {
    return {
        {"rosenbrock", 2, 2, {}, {}, {{-1.2, 1.0}, {-12.0, 10.0}}, {}, {}, 0.0},
        {"powell_singular", 4, 4, {}, {}, {{3.0, -1.0, 0.0, 1.0}, {30.0, -10.0, 0.0, 10.0}}, {}, {}, 0.0},
        {"freudenstein_roth", 2, 2, {}, {}, {{0.5, -2.0}, {5.0, -20.0}}, {}, {}, 0.0},
        {"brown_badly_scaled", 3, 2, {}, {}, {{1.0, 1.0}, {10.0, 10.0}}, {}, {}, 0.0},
    };
}

inline std::vector<std::string> Nist_Names() { return {"misra1a", "boxbod", "rat42", "mgh09"}; }

inline std::vector<Problem> All_Problems(const std::string& data_dir) {
    std::vector<Problem> all = Classical_Problems();
    for (const auto& name : Nist_Names()) all.push_back(Read_Nist(data_dir + "/" + name + ".txt"));
    return all;
}

// Residuals (jac == nullptr) or Jacobian of a problem at b.
template <class Real> void Evaluate(const Problem& p, const Real* b, Real* f, Matrix<Real>* jac) {
    // Dereferences jac, so it belongs in the Jacobian branches. Those leave f alone, which is why
    // Lmder_Model can pass a null f with them.
    auto J = [&](int i, int j) -> Real& { return (*jac)(std::size_t(i), std::size_t(j)); };
    const std::string& k = p.name;
    if (k == "rosenbrock") {
        if (!jac) {
            // At the start (-1.2, 1) the residuals are 10 * (1 - 1.44) = -4.4 and 2.2, a sum of
            // squares of 24.2.
            f[0] = Real(10) * (b[1] - b[0] * b[0]);
            f[1] = Real(1) - b[0];
        } else {
            J(0, 0) = Real(-20) * b[0];
            J(0, 1) = Real(10);
            J(1, 0) = Real(-1);
            J(1, 1) = Real(0);
        }
    } else if (k == "powell_singular") {
        const Real s5 = std::sqrt(Real(5)), s10 = std::sqrt(Real(10));
        if (!jac) {
            f[0] = b[0] + Real(10) * b[1];
            f[1] = s5 * (b[2] - b[3]);
            f[2] = (b[1] - Real(2) * b[2]) * (b[1] - Real(2) * b[2]);
            f[3] = s10 * ((b[0] - b[3]) * (b[0] - b[3]));
        } else {
            // Eight of the sixteen entries are set below; the others need an explicit zero because
            // the caller's matrix may hold older values.
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) J(i, j) = Real(0);
            J(0, 0) = Real(1);
            J(0, 1) = Real(10);
            J(1, 2) = s5;
            J(1, 3) = -s5;
            // t and u vanish at the solution b = 0, so rows 2 and 3 become zero and the Jacobian
            // is singular there.
            const Real t = b[1] - Real(2) * b[2];
            J(2, 1) = Real(2) * t;
            J(2, 2) = Real(-4) * t;
            const Real u = Real(2) * s10 * (b[0] - b[3]);
            J(3, 0) = u;
            J(3, 3) = -u;
        }
    } else if (k == "freudenstein_roth") {
        if (!jac) {
            f[0] = Real(-13) + b[0] + ((Real(5) - b[1]) * b[1] - Real(2)) * b[1];
            f[1] = Real(-29) + b[0] + ((b[1] + Real(1)) * b[1] - Real(14)) * b[1];
        } else {
            J(0, 0) = Real(1);
            // At b[1] = -2 this is -2 * 16 - 2 = -34.
            J(0, 1) = b[1] * (Real(10) - Real(3) * b[1]) - Real(2);
            J(1, 0) = Real(1);
            J(1, 1) = b[1] * (Real(3) * b[1] + Real(2)) - Real(14);
        }
    } else if (k == "brown_badly_scaled") {
        if (!jac) {
            // The common zero is (1e6, 2e-6), where the two parameters differ by a factor of 5e11.
            f[0] = b[0] - Real(1.0e6);
            f[1] = b[1] - Real(2.0e-6);
            f[2] = b[0] * b[1] - Real(2);
        } else {
            J(0, 0) = Real(1);
            J(0, 1) = Real(0);
            J(1, 0) = Real(0);
            J(1, 1) = Real(1);
            J(2, 0) = b[1];
            J(2, 1) = b[0];
        }
    } else {
        for (int i = 0; i < p.m; ++i) {
            const Real x = Real(p.xs[i]), y = Real(p.ys[i]);
            if (k == "misra1a" || k == "boxbod") {
                const Real e = std::exp(-b[1] * x);
                if (!jac) {
                    f[i] = b[0] * (Real(1) - e) - y;
                } else {
                    J(i, 0) = Real(1) - e;
                    J(i, 1) = b[0] * x * e;
                }
            } else if (k == "rat42") {
                const Real e = std::exp(b[1] - b[2] * x);
                if (!jac) {
                    f[i] = b[0] / (Real(1) + e) - y;
                } else {
                    const Real q = (Real(1) + e) * (Real(1) + e);
                    J(i, 0) = Real(1) / (Real(1) + e);
                    J(i, 1) = -b[0] * e / q;
                    J(i, 2) = b[0] * x * e / q;
                }
            } else if (k == "mgh09") {
                const Real num = x * x + x * b[1], den = x * x + x * b[2] + b[3];
                if (!jac) {
                    f[i] = b[0] * num / den - y;
                } else {
                    J(i, 0) = num / den;
                    J(i, 1) = b[0] * x / den;
                    // The last two parameters sit in the denominator, hence the quotient rule with
                    // den squared.
                    J(i, 2) = -b[0] * num * x / (den * den);
                    J(i, 3) = -b[0] * num / (den * den);
                }
            }
        }
    }
}

template <class Real> LTCX_Optimization_LSQ::Lmder_Function<Real> Lmder_Model(const Problem& p) {
    return [&p](int, int, std::span<const Real> x, std::span<Real> fvec, Matrix<Real>& fjac, int& iflag) {
        // One call delivers residuals or the Jacobian, not both; with another flag nothing is
        // written.
        if (iflag == 1) Evaluate<Real>(p, x.data(), fvec.data(), nullptr);
        if (iflag == 2) Evaluate<Real>(p, x.data(), nullptr, &fjac);
    };
}

template <class Real> LTCX_Optimization_LSQ::Lmdif_Function<Real> Lmdif_Model(const Problem& p) {
    return [&p](int, int, std::span<const Real> x, std::span<Real> fvec, int& iflag) {
        // Without a Jacobian argument a call can want nothing but residuals, so any positive flag
        // is served alike.
        if (iflag >= 1) Evaluate<Real>(p, x.data(), fvec.data(), nullptr);
    };
}

}  // namespace LSQ_Test
