/*
 * Turns a Gaussian and a Lorentzian width into the width H and mixing eta of one pseudo-Voigt,
 * evaluates that profile and its derivatives, and converts H and eta back into two widths. The
 * forward path forms a fifth-degree sum, takes its fifth root as H, and gets eta from q = HL/H.
 * The derivative routines do not recompute H: they take the value passed in, which must come from
 * the same two widths. The profile functions see only eta and the squared reduced distance, so
 * scaling by H is left to the caller.
 */
#include "resolution/pseudo_voigt.hpp"

#include <algorithm>
#include <cmath>

namespace Korvel {

namespace {

constexpr float Gauss_Peak = 0.93943727f;  // 2 sqrt(ln2/pi)
constexpr float Four_Ln2 = 2.7725887f;
constexpr float Lorentz_Peak = 0.63661975f;  // 2/pi
constexpr float Eight_Pi = 2.546479f;        // 8/pi
constexpr float Gauss_Der = 2.6046731f;      // Gauss_Peak * Four_Ln2
constexpr float Sqrt_Pi_Ln2 = 2.1289341f;    // sqrt(pi/ln2)
// Lower bound of eta; it also replaces a NaN, because std::max keeps its first argument when the
// comparison fails.
constexpr float Eta_Floor = 1.0e-6f;

// H to the fifth power in nested form. With one width zero it reduces to the fifth power of the
// other; g = l = 1 gives 11.671, hence H near 1.635.
float Tch_Sum(float g, float l) {
    return ((((g + 2.69269f * l) * g + 2.42843f * l * l) * g + 4.47163f * l * l * l) * g +
            0.07842f * l * l * l * l) *
               g +
           l * l * l * l * l;
}

// Mixing from q; two zero widths give q = 0/0, taken as a Gaussian.
void Width_And_Mixing(float s, float hl, float& h, float& q, float& eta) {
    h = std::pow(std::fabs(s), 0.2f);
    q = h > 0.0f ? hl / h : 0.0f;
    // The coefficients add up to 1, so q = 1 gives eta = 1, a pure Lorentzian.
    eta = std::max(Eta_Floor, ((0.11116f * q - 0.47719f) * q + 1.36603f) * q);
}

void Width_Derivatives(float g, float l, float h, float& dhdhg, float& dhdhl) {
    if (!(h > 0.0f)) {
        dhdhg = dhdhl = 0.0f;
        return;
    }
    // From S = H^5 follows dH = dS / (5 H^4); the brackets below are the partial derivatives of
    // Tch_Sum.
    const float f = 0.2f / (h * h * h * h);
    const float g2 = g * g, l2 = l * l;
    dhdhg = f * (5.0f * g2 * g2 + 10.77076f * g2 * g * l + 7.28529f * g2 * l2 + 8.94326f * g * l2 * l +
                 0.07842f * l2 * l2);
    dhdhl = f * (2.69269f * g2 * g2 + 4.85686f * g2 * g * l + 13.41489f * g2 * l2 + 0.31368f * g * l2 * l +
                 5.0f * l2 * l2);
}

float Mixing_Derivative(float q) { return 1.36603f - (0.95438f - 0.33348f * q) * q; }

}  // namespace

// Modes 1 and 2 read h or q as input, so a mode 0 call with the same widths comes first.
void TCH_PV(int mode, float hg, float hl, float& h, float& q, float* eta, float* dhdhg, float* dhdhl,
            float* detadq) {
    switch (mode) {
        case 0: {
            float e = 0.0f;
            Width_And_Mixing(Tch_Sum(hg, hl), hl, h, q, e);
            if (eta) *eta = e;
            return;
        }
        case 1:
            if (dhdhg && dhdhl) Width_Derivatives(hg, hl, h, *dhdhg, *dhdhl);
            return;
        case 2:
            if (detadq) *detadq = Mixing_Derivative(q);
            return;
        default:
            return;
    }
}

// |S| as in TCH_PV: a negative width must not become a NaN position or range.
void TCH_FWHM_ETA(float hg, float hl, float& h, float& eta) {
    float q = 0.0f;
    Width_And_Mixing(Tch_Sum(hg, hl), hl, h, q, eta);
}

void TCH_DERIVATIVES(float hg, float hl, float h, float& dhdhg, float& dhdhl, float& detadhg,
                     float& detadhl) {
    Width_Derivatives(hg, hl, h, dhdhg, dhdhl);
    if (!(h > 0.0f)) {
        detadhg = detadhl = 0.0f;
        return;
    }
    const float q = hl / h;
    const float deq = Mixing_Derivative(q);
    // Chain rule through q = HL/H: HG acts on q only through H, while HL also acts directly, which
    // gives the 1 in the next line.
    detadhg = -deq * q * dhdhg / h;
    detadhl = deq * (1.0f - q * dhdhl) / h;
}

// At x2 = 0.25, half a width from the centre, both terms fall to half their peak, whatever eta is.
float PSEUDO_VOIGT(float eta, float x2) {
    return (1.0f - eta) * Gauss_Peak * std::exp(-Four_Ln2 * x2) + eta * Lorentz_Peak / (1.0f + 4.0f * x2);
}

float PSEUDO_VOIGT_DER(float eta, float x2) {
    const float d = 1.0f + 4.0f * x2;
    return Eight_Pi * eta / (d * d) + (1.0f - eta) * Gauss_Der * std::exp(-Four_Ln2 * x2);
}

float PSEUDO_VOIGT_DETA(float x2) {
    return Lorentz_Peak / (1.0f + 4.0f * x2) - Gauss_Peak * std::exp(-Four_Ln2 * x2);
}

float PSEUDO_VOIGT_PEAK(float eta, float x2) {
    return (1.0f - eta) * std::exp(-Four_Ln2 * x2) + eta / (1.0f + 4.0f * x2);
}

float PSEUDO_VOIGT_PEAK_DETA(float x2) { return 1.0f / (1.0f + 4.0f * x2) - std::exp(-Four_Ln2 * x2); }

void PV_TO_VOIGT_WIDTHS(float h, float eta, float& hg, float& hl) {
    // phi is the peak height of the unit-area profile, so h / phi is its integral breadth. It runs
    // from 0.939 at eta = 0 to 0.637 at eta = 1.
    const float phi = 2.0f * (eta / 3.1415927f + (1.0f - eta) / Sqrt_Pi_Ln2);
    const float beta = h / phi;
    float beta_g = beta, beta_l = 0.0f;
    // Keeps the argument of the square root from going negative.
    if (phi - Lorentz_Peak >= 0.0f) {
        beta_g =
            beta * (0.642f + 1.4187f * std::sqrt(phi - Lorentz_Peak) - 2.2043f * phi + 1.8706f * phi * phi);
        beta_l = beta * (2.0207f - 0.4803f * phi - 1.7756f * phi * phi);
    }
    // The fit dips just below zero near a pure Lorentzian (eta = 1 gives HG
    // = -0.0047): a width is never negative.
    hg = std::max(0.0f, 2.0f * beta_g / Sqrt_Pi_Ln2);
    hl = std::max(0.0f, Lorentz_Peak * beta_l);
}

}  // namespace Korvel
