// Time-of-flight peak shapes of the profile refinement: the back-to-back
// exponential convoluted with a Gaussian (and optionally mixed with its
// Lorentzian counterpart), its Gaussian-only variant with the variance given
// directly, the four-decay moderator shape, and the special functions they
// need (complementary error function, exp(z) E1(z)).
//
// These run at every profile point of every reflection in every cycle: no
// allocation, no module state besides the Lorentzian switch, which is kept
// per thread so that parallel loops over reflections may set it freely.
//
// Arguments and results are single precision; the work is done in double.
// The `_dp` twins take and return doubles (same algorithm), which is what the
// derivative checks use.
//
// Domain: alpha > 0, beta > 0, the width H (or sigma^2) > 0, all finite, and
// for the moderator shape kappa >= 0. Outside it a shape returns false, with
// the value and its own derivative fields set to 0; no error state is set, so
// the shapes may be called from inside parallel regions.
#pragma once

#include <cmath>
#include <complex>

namespace tof_profiles {

// Adds the Lorentzian part (and its mixing by eta) to the shapes that read
// it. One value per thread: each thread of a parallel loop sets it for the
// reflection it evaluates. Threads start with false.
inline thread_local bool Tof_Lorentzian = false;

// The derivatives of a shape. Each shape fills the fields it knows and leaves
// the others untouched.
template <class Real>
struct Tof_Derivatives_T {
    Real D_Alpha = 0;   // alpha
    Real D_Beta = 0;    // beta
    Real D_Dt = 0;      // the time offset dt
    Real D_Sigma2 = 0;  // the Gaussian variance sigma^2
    Real D_Fwhm = 0;    // the full width at half maximum H
    Real D_Eta = 0;     // the Lorentzian share eta
    Real D_Kappa = 0;   // the moderator switch parameter kappa
};
using Tof_Derivatives = Tof_Derivatives_T<float>;
using Tof_Derivatives_dp = Tof_Derivatives_T<double>;

// Complementary error function by the rational Chebyshev fit (fractional
// error below 1.2e-7 everywhere), and its derivative -2/sqrt(pi) exp(-x^2).
float Erfcc(float x);
double Derfcc(double x);
float Erfccp(float x);
double Derfccp(double x);

// exp(z) E1(z), E1 the exponential integral (principal branch; on the
// negative real axis the imaginary part is -pi exp(z)). 1.0e300 at z = 0.
std::complex<double> Expi_E1(std::complex<double> z);

// Back-to-back exponentials (rise alpha, decay beta) convoluted with a
// Gaussian of full width H; with the Lorentzian part on, value =
// (1 - eta) G + eta L. Fills D_Alpha, D_Beta, D_Dt, D_Sigma2, D_Fwhm, D_Eta.
// The first form reads Tof_Lorentzian, the second takes the switch.
bool Tof_Jorgensen(float dt, float alpha, float beta, float fwhm, float eta, float& value,
                   Tof_Derivatives* deriv = nullptr);
bool Tof_Jorgensen(float dt, float alpha, float beta, float fwhm, float eta, bool lorentzian,
                   float& value, Tof_Derivatives* deriv);
bool Tof_Jorgensen_dp(double dt, double alpha, double beta, double fwhm, double eta, bool lorentzian,
                      double& value, Tof_Derivatives_dp* deriv);

// The Gaussian part alone with the variance sigma^2 given. Fills D_Alpha,
// D_Beta, D_Dt, D_Sigma2, D_Fwhm. Does not read Tof_Lorentzian.
bool Tof_Jorgensen_Gauss(float dt, float alpha, float beta, float sigma2, float& value,
                         Tof_Derivatives* deriv = nullptr);
bool Tof_Jorgensen_Gauss_dp(double dt, double alpha, double beta, double sigma2, double& value,
                            Tof_Derivatives_dp* deriv);

// The moderator shape: three decays near alpha and one of beta, weighted by
// the switch function R = exp(-81.799 / (kappa lambda^2)) of the wavelength
// lambda = d w, convoluted with a Gaussian of full width H and optionally
// mixed with the Lorentzian convolution. Fills all seven fields.
//
// The weights of the decays divide by beta - alpha, beta - 0.95 alpha and
// beta - 1.05 alpha; the shape itself is smooth there and is evaluated in a
// form without those divisions, so value and derivatives keep full accuracy
// on and near those points. kappa lambda^2 = 0 gives R = 0, its limit.
bool Tof_Jorgensen_Vondreele(float dt, float d, float alpha, float beta, float fwhm, float eta, float kappa,
                             float w, float& value, Tof_Derivatives* deriv = nullptr);
bool Tof_Jorgensen_Vondreele(float dt, float d, float alpha, float beta, float fwhm, float eta, float kappa,
                             float w, bool lorentzian, float& value, Tof_Derivatives* deriv);
bool Tof_Jorgensen_Vondreele_dp(double dt, double d, double alpha, double beta, double fwhm, double eta,
                                double kappa, double w, bool lorentzian, double& value,
                                Tof_Derivatives_dp* deriv);

// exp(z) E1(z) along the line z = a t + i c (a, c fixed), for one t after
// the other. Points near one another share an anchor: an exact evaluation
// at z0 whose Taylor series (f' = f - 1/z gives every coefficient from f(z0)
// alone) serves the points within |z - z0| <= min(2, |z0|/5), so a walk
// over a reflection's points costs a few exact evaluations and a short
// polynomial per point, with the accuracy of the exact one. The anchor is
// placed ahead in the direction of the walk; close to z = 0, where the
// series would reach too little, every point is evaluated exactly.
class Expi_E1_Line {
public:
    Expi_E1_Line() = default;
    Expi_E1_Line(double a, double c) { Set(a, c); }
    void Set(double a, double c);  // a new line: forgets the anchor
    std::complex<double> At(double t);
    int Anchors() const { return anchors_; }  // exact evaluations since Set

    static constexpr int Terms = 24;

private:
    void Anchor(double t);
    double a_ = 0, c_ = 0, t0_ = 0, lo_ = 1, hi_ = 0, last_ = 0;  // served: lo_ <= t <= hi_
    int anchors_ = 0, groups_ = 1;  // the terms summed: 4 groups_
    double coef_[Terms][2]{};  // Taylor coefficients (real, imaginary) in powers of t - t0
};

// exp(base + rate x) for one x after the other. Where x moves by the same
// step as at the last two points, the value is the last one times
// exp(rate step), with an exact evaluation every Run + 1 points (the
// products add at most Run roundings, below 4e-15 relative); other steps
// and values near underflow or overflow are evaluated exactly.
class Exp_Step {
public:
    void Set(double base, double rate) { *this = Exp_Step(), base_ = base, rate_ = rate; }
    double At(double x);

    static constexpr int Run = 15;

private:
    double base_ = 0, rate_ = 0, last_ = HUGE_VAL, seen_ = HUGE_VAL, step_ = HUGE_VAL, factor_ = 0, value_ = 0;
    int used_ = 0;
};

// One reflection's back-to-back exponential shape (as Tof_Jorgensen, same
// domain and fields) for many time offsets in turn: what depends only on the
// reflection is computed once by Set, and the Lorentzian part walks its two
// lines of exp(z) E1(z) with Expi_E1_Line. Values and derivatives agree with
// Tof_Jorgensen_dp to rounding.
class Jorgensen_Track {
public:
    // false (and every Eval gives zeros) outside the domain of Tof_Jorgensen.
    bool Set(double alpha, double beta, double fwhm, double eta, bool lorentzian);
    void Eval(double dt, double& value, Tof_Derivatives_dp* deriv);
    void Eval(double dt, float& value, Tof_Derivatives* deriv);

private:
    template <class Real>
    void Eval_T(double dt, Real& value, Tof_Derivatives_T<Real>* deriv);

    bool ok_ = false, lorentzian_ = false;
    double alpha_ = 0, beta_ = 0, fwhm_ = 0, eta_ = 0;
    double n_ = 0, s2_ = 0, r_ = 0, inv_r_ = 0, inv_2s2_ = 0, ua_ = 0, vb_ = 0, as2_ = 0, bs2_ = 0;
    double tia2_ = 0, tib2_ = 0, rho_ = 0, ch_ = 0, inv_s2h_ = 0;
    Expi_E1_Line ep_, eq_;
    Exp_Step ea_, eb_;  // exp(u) of the rise and the decay terms
};

}  // namespace tof_profiles
