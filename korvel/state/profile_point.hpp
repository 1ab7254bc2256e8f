// The point record and the shape values that the profile routines of the
// cycle work on, one of each per thread of a parallel point loop.
#pragma once

#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

// The point and reflection being profiled.
struct PROFILE_POINT {
    int IPH = 1;                 // phase of the reflection (1..16)
    bool USE_ASYM = false;       // asymmetry corrections apply
    bool USE_HPS = false;        // last argument of Prof_Val
    float DELTA = 0.0f;          // point minus peak position
    float FWHM = 0.0f;           // width (left width of the split pseudo-Voigt)
    float FWHM_R = 0.0f;         // right width of the split pseudo-Voigt
    float DSHAPE = 0.0f;         // out: -d ln(shape)/d x2
    float W1 = 0.0f, W2 = 0.0f;  // side weights of code 4
    float SEP = 0.0f;            // side separation of code 4
    float ASYM_SL = 0.0f, ASYM_DL = 0.0f;
    float TWOTH = 0.0f, TWOTH0 = 0.0f;
    float DP_POS = 0.0f, DP_GAMMA = 0.0f, DP_ETA = 0.0f, DP_SL = 0.0f, DP_DL = 0.0f;  // out of Prof_Val
    float TOF_ALPHA = 0.0f, TOF_BETA = 0.0f, TOF_WIDTH = 0.0f, TOF_ETA = 0.0f, TOF_EXTRA = 0.0f;
    float TOF_D = 0.0f;
};

// Pearson VII coefficients of the current m.
struct PV7_COEFS {
    float PV7_W = 0.0f;     // sqrt(2^(1/m) - 1)
    float PV7_T1 = 0.0f;    // ln2 u / (2 w^2)
    float PV7_DM = 0.0f;    // 4 ln2 u / m
    float PV7_MK = 0.0f;    // 4 m w^2
    float PV7_DLNC = 0.0f;  // d ln C / dm
    float PV7_K = 0.0f;     // 4 w^2
    float PV7_C = 0.0f;     // normalisation C(m)
};

// ETA_CUR, ETA_RIGHT and PV7_COEFS of every phase in every pattern.
struct Profile_Shape_Tables {
    explicit Profile_Shape_Tables(int npatt = NPATT)
        : ETA_CUR(std::size_t(NPHT) * npatt), ETA_RIGHT(ETA_CUR.size()), PV7(ETA_CUR.size()) {}
    std::vector<float> ETA_CUR, ETA_RIGHT;
    std::vector<PV7_COEFS> PV7;
    static std::size_t Index(int phase, int pattern) {
        return std::size_t(phase - 1) + NPHT * std::size_t(pattern - 1);
    }
};

}  // namespace Korvel
