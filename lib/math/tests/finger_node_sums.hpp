// A reference for the tests of the Finger peak's node sums: the pseudo-Voigt
// and its derivatives summed over every node of a set-up in double, with no
// cut of the Gaussian and no reduced rule, and the sums of the terms' sizes
// (which bound their rounding).
#pragma once

#include <cmath>

#include "math/profile_finger.hpp"

namespace LTCX_Finger_Test {

// Indices: profile, d/d 2theta0, d/d gamma, d/d eta, the Q_S and Q_D sums.
struct Node_Sums {
    double sum[6] = {}, size[6] = {};
};

inline Node_Sums All_Node_Sums(const LTCX_PowderProfiles_Finger::Finger_Peak& f, double eta, double g, double x) {
    Node_Sums r;
    for (int j = 0; j < f.n; ++j) {
        const double d = x - f.phi[std::size_t(j)];
        const double t = 1.6651092223153954 * d / g;
        const double G = 0.9394372786996513 * std::exp(-t * t) / g;
        const double s = g * g + 4.0 * d * d;
        const double L = 0.6366197723675814 * g / s;
        const double P = (1.0 - eta) * G + eta * L;
        const double w = f.wgt[std::size_t(j)];
        const double terms[6] = {
            w * P,
            w * ((1.0 - eta) * 5.545177444479562 * d * G / (g * g) + eta * 5.092958178940651 * g * d / (s * s)),
            w * ((1.0 - eta) * (2.0 * t * t - 1.0) * G / g + eta * 0.6366197723675814 * (4.0 * d * d - g * g) / (s * s)),
            w * (L - G),
            f.cqs[std::size_t(j)] * P,
            f.cqd[std::size_t(j)] * P};
        for (int k = 0; k < 6; ++k) r.sum[k] += terms[k], r.size[k] += std::fabs(terms[k]);
    }
    return r;
}

}  // namespace LTCX_Finger_Test
