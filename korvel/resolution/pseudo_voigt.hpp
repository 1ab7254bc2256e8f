// Pseudo-Voigt and TCH functions: the Thompson-Cox-Hastings combination of a
// Gaussian width HG and a Lorentzian width HL into the width H and mixing eta
// of a pseudo-Voigt, its derivatives, the normalised and unit-height
// pseudo-Voigts of the squared reduced distance x2 = ((x - x0)/H)^2, and the
// inverse conversion of (H, eta) into the widths of the equivalent Voigt.
//
// Pure single-precision leaf functions: no state, no error state, safe in
// parallel point loops. Optional outputs are pointers (nullptr: absent).
#pragma once

namespace Korvel {

// mode 0: H and q = HL/H (and eta when asked); mode 1: dH/dHG and dH/dHL from
// the H passed in (both outputs needed); mode 2: d eta/dq from the q passed
// in. Any other mode writes nothing.
void TCH_PV(int mode, float hg, float hl, float& h, float& q, float* eta = nullptr, float* dhdhg = nullptr,
            float* dhdhl = nullptr, float* detadq = nullptr);
// Width and mixing of mode 0.
void TCH_FWHM_ETA(float hg, float hl, float& h, float& eta);
// dH/dHG, dH/dHL, d eta/dHG, d eta/dHL at the H passed in (all 0 when H <= 0).
void TCH_DERIVATIVES(float hg, float hl, float h, float& dhdhg, float& dhdhl, float& detadhg, float& detadhl);

// The pseudo-Voigt of unit area in units of H, minus its x2 derivative, and
// its eta derivative.
float PSEUDO_VOIGT(float eta, float x2);
float PSEUDO_VOIGT_DER(float eta, float x2);
float PSEUDO_VOIGT_DETA(float x2);
// The pseudo-Voigt of unit peak height and its eta derivative.
float PSEUDO_VOIGT_PEAK(float eta, float x2);
float PSEUDO_VOIGT_PEAK_DETA(float x2);
// The split-profile name of the same derivative.
inline float SPLIT_PV_DETA(float x2) { return PSEUDO_VOIGT_PEAK_DETA(x2); }

// Gaussian and Lorentzian widths of the Voigt with the FWHM and integral
// breadth of the pseudo-Voigt (H, eta); never negative.
void PV_TO_VOIGT_WIDTHS(float h, float eta, float& hg, float& hl);

}  // namespace Korvel
