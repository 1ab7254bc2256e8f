/*
 * Merges two component widths into h and eta, which the profile function reads back as par[0] and
 * par[1].
 */
#include "math/pseudo_voigt.hpp"

#include <cmath>

namespace LTCX_Pseudo_Voigt {

void TCH_Width(float hg, float hl, float& h, float& eta) {
    const float g2 = hg * hg, l2 = hl * hl;
    const float h5 = g2 * g2 * hg + 2.69269f * g2 * g2 * hl + 2.42843f * g2 * hg * l2 + 4.47163f * g2 * l2 * hl +
                     0.07842f * hg * l2 * l2 + l2 * l2 * hl;
    h = std::pow(h5, 0.2f);
    const float q = hl / h;
    // With hg = 0, q is 1 and eta comes to 1; with hl = 0 it is 0, lifted to the floor below.
    eta = ((0.11116f * q - 0.47719f) * q + 1.36603f) * q;
    if (eta < 1.0e-6f) eta = 1.0e-6f;
}

float Pseudovoigt_Function(float x, std::span<const float> par) {
    const float h = par[0], eta = par[1];
    // At x = h/2 the exponent is -ln 2 and the Lorentzian denominator 2, so both terms halve.
    const float g = (0.93943727f / h) * std::exp(-(2.7725887f / (h * h)) * x * x);
    const float l = (0.63661975f / h) / ((4.0f / (h * h)) * x * x + 1.0f);
    return (1.0f - eta) * g + eta * l;
}

}  // namespace LTCX_Pseudo_Voigt
