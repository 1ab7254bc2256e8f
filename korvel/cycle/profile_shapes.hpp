// The normalised peak shapes of the profile codes (state/profile_codes.hpp), with the shape-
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
#include <string>
#include <string_view>
#include <vector>

#include "state/bounds.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_point.hpp"

namespace Korvel {

struct Job_State;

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
// The listing's lines of a refused Pearson VII exponent m: two blank lines,
// the text with m (f6.2), two blank lines.
std::string PV7_M_Listing(float m);

// The shape of profile `code` at x2 = (DELTA/H)^2 (pos: the point's position,
// read by code 8). Sets pp.DSHAPE (and the DP_ fields for codes 7 and 12).
// false, with value and DSHAPE 0, for a code the table does not have.
bool PROFILE_VALUE(const Job_State& job, PROFILE_POINT& pp, const Profile_Shape_Tables& shapes, int pattern,
                   int code, float x2, float pos, float& value);
// The pseudo-Voigt of codes 7 and 12 without asymmetry in vector lanes, with
// a branch-free exponential (relative error near 2e-7): the terms of the
// library's profile. Beyond six widths, where the library leaves the
// Gaussian out, the exponential is already 0 (below its normal range).
//
// Values only, at the points x[0..m) of one peak at pos of width h and
// mixing eta; false (the values unusable) when a point or the peak is not
// finite.
bool Pseudo_Voigt_Window(const float* x, int m, float pos, float eta, float h, float* v);
// Pairs j of m, each its own distance d, width h and mixing eta: the value
// and its derivatives with respect to the position, the width and eta, and
// those divided by the value (r_, of use where the value is above 1e-6).
// Every input finite and h > 0.
struct Pseudo_Voigt_Lanes {
    static constexpr int Size = 64;
    std::array<float, Size> d, h, eta;
    std::array<float, Size> p, dpos, dh, deta;
    std::array<float, Size> r_pos, r_h, r_eta;
};
void Pseudo_Voigt_Pairs(Pseudo_Voigt_Lanes& l, int m);
// The same for pairs of one width h and mixing eta (l.h and l.eta unread):
// the same bits as those values in every lane.
void Pseudo_Voigt_Pairs(Pseudo_Voigt_Lanes& l, int m, float h, float eta);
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
