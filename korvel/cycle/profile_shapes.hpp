// The normalised peak shapes of the profile codes 0 to 13, with the shape-
// derivative factor DSHAPE = -d ln(shape)/d x2 from which the profile
// routines build position and width derivatives, and the companions of the
// three-pseudo-Voigt and Pearson VII shapes.
//
// Everything a shape needs about the point and the reflection comes in the
// caller's PROFILE_POINT and Profile_Shape_Tables, one of each per thread of
// a parallel point loop; the job state is only read. No routine here sets an
// error state: a refused request returns false with zero results, and the
// caller (which checks each reflection before its parallel loop) ends the
// run with PROFILE_CODE_STOP or PEARSON_VII_STOP.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "run/bounds.hpp"

namespace Korvel {

struct Job_State;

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

// One node of the Pearson VII ratio table: B = Gamma(m)/Gamma(m - 1/2), dB/dm.
struct PV7_Ratio_Node {
    float m, B, dB;
};
extern const std::array<PV7_Ratio_Node, 52> PV7_RATIO_TABLE;

// The stop texts of the shapes.
inline constexpr std::string_view Illegal_Profile_Text = " Illegal profile function request";
inline constexpr std::string_view PV7_M_Listing_Text =
    " => Unacceptable M value in calculating Pearson VII function";
inline constexpr std::string_view PV7_M_Stop_Text = " Pearson VII M-value unacceptable!";

inline constexpr bool Profile_Code_Valid(int code) { return code >= 0 && code <= 13; }

// The shape of profile `code` at x2 = (DELTA/H)^2 (pos: the point's position,
// read by code 8). Sets pp.DSHAPE (and the DP_ fields for codes 7 and 12).
// false, with value and DSHAPE 0, for a code outside 0..13.
bool PROFILE_VALUE(const Job_State& job, PROFILE_POINT& pp, const Profile_Shape_Tables& shapes, int pattern,
                   int code, float x2, float pos, float& value);
// Derivatives of the undivided three-pseudo-Voigt sum: mode 1 eta, 2 W1,
// 3 W2, 4 SEP. Other modes leave out unchanged.
void PV3_DERIVATIVE(const PROFILE_POINT& pp, const Profile_Shape_Tables& shapes, int pattern, int mode,
                    float& out);
// Fa = 2 z exp(-z^2), Fb = Fa (4 z^2 - 3).
void ASYM_TERMS(float z, float& fa, float& fb);
// PV7_COEFS of phase IPH in the pattern for m = its ETA_CUR. false (and zero
// coefficients) for m < 0.6.
bool PEARSON_VII_SETUP(const PROFILE_POINT& pp, Profile_Shape_Tables& shapes, int pattern);
// The coefficients of one m (false and zeros for m < 0.6).
bool Pearson_VII_Coefs(float m, PV7_COEFS& c);

// The fatal paths of the refused requests (on the calling thread only).
[[noreturn]] void PROFILE_CODE_STOP(Job_State& job);
[[noreturn]] void PEARSON_VII_STOP(Job_State& job, float m);

}  // namespace Korvel
