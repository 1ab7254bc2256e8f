// The domain of the parameters of the plotters' peak fits, as limits of a
// fit (LSQ_Limits): both plotters lay their constant-wavelength and their
// time-of-flight parameters out alike.
//
// Constant wavelength: 1 Kalpha2/Kalpha1 ratio, 2 and 3 the asymmetry, 4 to
// 7 U, V, W, Z (Caglioti widths), 8 Eta0, 9 X, then the background heights,
// then per peak its 2theta, intensity, width shift and mixing shift.
// Time of flight: 1 alpha, 2 beta, 3 to 5 Sig-2, Sig-1, Sig-0 (the variance
// at d is Sig-0 + Sig-1 d^2 + Sig-2 d^4), 6 eta, the background heights,
// then per peak its position, intensity and the shifts of the variance,
// alpha, beta and eta.
//
// Every intensity (and the ratio) stays at least 0; the pseudo-Voigt
// mixing of every line (Eta0 + X 2theta + the peak's shift; in time of
// flight eta and the peak's shift) within 0 and 1, its domain; every width
// at least a twentieth of the mean step of the fitted points (a peak's width shift is
// bounded by the width the globals give it, both lines of a doublet; in
// time of flight the variance of each peak, and its decay rates alpha and
// beta stay above a thousandth of the inverse range); the position, width
// and mixing of a peak whose refined intensity the fit brought to 0 are idle.
#pragma once

#include <span>
#include <vector>

#include "optimization/lsq.hpp"

namespace LTCX_Optimization_LSQ {

// v: the fit's vector (codes, and the values of the fixed parameters, read
// at each call, so v must outlive the limits); x: the abscissae of the
// fitted points.
LSQ_Limits Cw_Peak_Limits(const LSQ_State_Vector& v, int nbac, bool doublet, float lambda_ratio,
                          std::span<const float> x);
LSQ_Limits Tof_Peak_Limits(const LSQ_State_Vector& v, int nbac, float dtt1, std::span<const float> x);

// The peaks (from 1) of intensity 0 of a vector whose peaks start at index
// first (from 0), stride apart: they add nothing to the fit.
std::vector<int> Empty_Peaks(const LSQ_State_Vector& v, int first, int stride);

}  // namespace LTCX_Optimization_LSQ
