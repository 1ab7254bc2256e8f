// Axial-divergence asymmetric peak shape of constant-wavelength powder
// patterns: a pseudo-Voigt of full width gamma convoluted with the weight
// function of a sample of half-height S and a detector slit of half-height D
// at distance L (asymmetry parameters S/L and D/L), by Gauss-Legendre
// quadrature over [2phi_min, 2theta0] whose order grows with that range.
//
// Angles and widths are single-precision degrees (Dfunc_Int and Extra_Int
// take radians). Prof_Val runs at every point of every reflection: the set-up
// of a peak (the quadrature angles and their weights) is computed once and
// kept in a cache of the calling thread, so consecutive points of a
// reflection only evaluate the pseudo-Voigts (Finger_Peak keeps it with the
// caller instead, one per peak); threads never share it, and the
// Gauss-Legendre tables are filled once, thread-safely, at first use.
//
// Prof_Val returns false (and zeros) for a width that is not positive or a
// geometry without meaning (D/L <= 0 with S/L > 0, or S/L < 0); it sets no
// error state, so it may be called inside parallel regions.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "math/error_state.hpp"

namespace LTCX_PowderProfiles_Finger {

LTCX_MODULE_ERR_STATE(ERR_Finger, ERR_Finger_Mess, Init_Err_Finger)

// The 14 quadrature orders and the offsets of their positive halves in the
// tables: elements GL_Start[m] + 1 ... GL_Start[m] + GL_Points[m]/2 hold the
// positive abscissae of the GL_Points[m]-point rule on [-1, 1], ascending,
// and their weights (each half summing to 1). Element 0 is 0.
inline constexpr int GL_Orders = 14;
inline constexpr int GL_Table_Size = 1884;
inline constexpr std::array<int, GL_Orders> GL_Points = {6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};
inline constexpr std::array<int, GL_Orders> GL_Start = {0, 3, 8, 18, 38, 68, 108, 158, 233, 333, 483, 683, 983, 1383};
static_assert(GL_Start[GL_Orders - 1] + GL_Points[GL_Orders - 1] / 2 + 1 == GL_Table_Size);

struct Finger_GL_Tables {
    std::array<float, GL_Table_Size> GL_Abscissae{};
    std::array<float, GL_Table_Size> GL_Weights{};
};

// The tables, computed on the first call (any thread) and immutable after.
const Finger_GL_Tables& GL_Tables();
bool GL_Tables_Ready();
// Fills the tables now (the refinement's set-up calls it); may be called any
// number of times. Prof_Val and Calc_Pseudo_Voigt fill them on first use too.
void Init_Prof_Val();

// Normalised profiles of d = x - x0 with their derivatives with respect to
// the centre x0 and the width. false (all outputs 0) when fwhm is not > 0.
bool Gaussian(float x, float x0, float fwhm, float& dgdx0, float& dgdfwhm, float& g);
bool Lorentzian(float x, float x0, float fwhm, float& dldx0, float& dldfwhm, float& l);
bool PsVoigtian(float x, float x0, float eta, float fwhm, float& dpdx0, float& dpdfwhm, float& dpdeta, float& p);

// Weight integrals of the asymmetry, arguments in radians.
float Dfunc_Int(float twopsi, float twoth0);
float Extra_Int(float twopsi);

// The profile at 2theta of a peak at 2theta0, and its derivatives with
// respect to 2theta0, gamma, eta, asym1 and asym2. With use_asym false (or
// 2theta0 within 0.4 degrees of 90) the plain pseudo-Voigt. asym1, asym2 are
// S/L and D/L, or with use_hps (and whenever asym2 < 1e-6) (S+D)/L and
// (D-S)/L.
bool Prof_Val(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0, float& dprdt,
              float& dprdg, float& dprde, float& dprds, float& dprdd, float& profval, bool use_asym, bool use_hps);

// The same profile with the set-up of the peak kept by the caller: a model
// that visits several peaks at each point (a K-alpha doublet, overlapping
// neighbours) keeps one per peak component and so never recomputes a set-up
// when they alternate, which the thread's one-peak cache of Prof_Val does at
// every call then. Set_Up recomputes the quadrature only when 2theta0 or the
// asymmetry moved by more than 1e-6 (its storage is sized once); Value sums
// the nodes in vector-friendly loops, so it agrees with Prof_Val to rounding,
// not bit for bit. Value only reads the set-up: one set-up may serve several
// threads.
//
// Far in the Lorentzian tail (most points of a wide window) the integrand is
// smooth over the whole span of the nodes, so the node sums are those of its
// interpolating polynomial at a few Chebyshev points of that span: Set_Up
// folds the nodes' weights onto 8 and 16 such points (Far_Rule), and Value
// takes the 8 beyond 5 half-spans of the centre and the 16 beyond 2.5, where
// they differ from the full sums by less than 1e-8 and 1e-9 of them.
struct Finger_Peak {
    // Arguments as in Prof_Val; false (and Value gives zeros) for a set-up
    // Prof_Val would refuse.
    bool Set_Up(float twoth0, float asym1, float asym2, bool use_asym, bool use_hps);
    bool Value(float eta, float gamma, float twoth, float& dprdt, float& dprdg, float& dprde, float& dprds,
               float& dprdd, float& profval) const;

    // What the set-up found (filled by Set_Up).
    bool valid = false, converted = false;
    float tth0 = 0, key_tth0 = 0, key_asym1 = 0, key_asym2 = 0;
    int kind = 0;  // of the quadrature set-up
    int use = 2;   // of the latest Set_Up: 0 the quadrature, 1 the plain pseudo-Voigt, 2 none
    float sl = 0, dl = 0, nw = 0, k_s = 0, k_d = 0, sw = 0;
    float inv_sw = 0, ks_nw = 0, kd_nw = 0;  // 1/sw, k_s/nw, k_d/nw + 1/dl
    int n = 0, lanes = 0;  // nodes, and with zero-weight padding to a multiple of 8
    float phi_lo = 0, phi_hi = 0;  // the lowest and highest quadrature angles
    std::vector<float> phi, wgt, cqs, cqd;
    // Points and folded weights of a reduced rule, used at |2theta - centre|
    // >= reach (infinite when the rule would not save work).
    struct Far_Rule {
        static constexpr int Most = 16;
        int n = 0;
        float reach = 0;
        std::array<float, Most> phi{}, wgt{}, cqs{}, cqd{};
    };
    float centre = 0;
    std::array<Far_Rule, 2> far{};  // 8 points, then 16
};

// y[i] = the profile at x[i], values only; asym1, asym2 as in Prof_Val
// without use_hps (converted whenever asym2 < 1e-5). Reports through the
// module's error state, writing nothing, when y is shorter than x; a bad
// width or geometry fills y with zeros and reports.
bool Calc_Pseudo_Voigt(std::span<const float> x, std::span<float> y, float twoth0, float eta, float gamma,
                       float asym1, float asym2);

}  // namespace LTCX_PowderProfiles_Finger
