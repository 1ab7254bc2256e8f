// The width and profile routines of constant-wavelength patterns in the
// general calculation modes (every mode but 1, 5 and 10 and above).
//
// The width routine stores, per reflection, its derivative row: for each
// refined parameter the reflection's intensity times the derivative of the
// one quantity the parameter acts on, each entry tagged with that quantity.
// The profile routine then needs, per reflection and point, only the
// relative derivative of the profile with respect to each quantity, and the
// loop over the row is a plain multiply-add through the tag.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "cycle/profile_shapes.hpp"
#include "cycle/reflection_f2.hpp"
#include "state/microstructure_model.hpp"
#include "state/profile_point.hpp"

namespace Korvel {

struct Job_State;
struct Width_Result;
struct Dense_Rows;
struct Point_Context;
struct Decoded_Reflection;
enum class Stfac_Caller;

// Clears the result of reflection k (pattern n) and decodes it: its phase,
// or 0 when the phase takes no part in the pattern.
int Start_Reflection(const Job_State& job, int k, int n, Width_Result& r, Decoded_Reflection& id);

// The microstructure model of phase ph in pattern n, from the profile tables.
void Load_Phase_Micro(const Job_State& job, int ph, int n, Microstructure_Model& m);
// The models of pattern n's contributing phases into the point pass's room,
// once before its widths; Release_Phase_Micro marks them gone after it.
void Gather_Phase_Micro(Job_State& job, int n);
void Release_Phase_Micro(Job_State& job);
// The model of phase ph in pattern n: the room's while a pass of pattern n
// holds it, else loaded into `own`.
const Microstructure_Model& Phase_Micro(const Job_State& job, int ph, int n, std::optional<Microstructure_Model>& own);

// The quantity a stored derivative entry acts on.
enum class Cw_Role : std::uint8_t {
    Intensity,  // the reflection's intensity (scale, structure, sample)
    Gauss2,     // HG^2 (the left squared width of the split pseudo-Voigt)
    Lorentz,    // HL of the TCH pseudo-Voigt
    Position,   // the peak position
    Eta,        // the shape value: eta, the left eta of code 11, m of code 6
    Right2,     // the right squared width of code 11
    Eta_Right,  // the right eta of code 11
    Asym_SL,    // S_L and D_L of the axial-divergence shapes
    Asym_DL,
    Asy_Fa,     // the entries of the asymmetry factor A = 1 - corr
    Asy_Fb,
    W1,         // the side weights and separation of code 4
    W2,
    Sep,
};
inline constexpr int Cw_Role_Count = 14;
using Role_Factors = std::array<float, Cw_Role_Count>;

// The asymmetry factor of a reflection at a point and its relative
// derivatives (all 0 when it does not apply or was floored).
struct Asym_Point {
    float A = 1.0f, Fa = 0.0f, Fb = 0.0f;
    float corr = 0.0f;
    float dlnA_dP = 0.0f;   // with respect to the peak position
    float dlnA_dH = 0.0f;   // with respect to the width in z = DELTA/H
    bool varies = false;    // A depends on its parameters (not floored, in use)
};
// A = 1 - (a1 Fa + a2 Fb)/tan(theta) - (a3 Fa + a4 Fb)/tan(2 theta) at
// z = delta/h, floored at 1.0e-4.
Asym_Point Asymmetry_At(float delta, float h, float tann, float tann2, const std::array<float, 4>& asy);
// The factor A alone, for the passes that need no derivatives.
float Asymmetry_Factor(float delta, float h, float tann, float tann2, const std::array<float, 4>& asy);

// Relative derivatives of the TCH pseudo-Voigt through Prof_Val (code 7)
// with respect to every quantity, from the DP_ fields of the point, the
// profile value omega and the Gaussian and Lorentzian widths. OA = omega A at
// or below 1.0e-6 leaves only the intensity factor, unless the Lorentzian
// width moves (`lorentz_moves`): far in the Gaussian's tail its share still
// moves the profile, and the factors are then taken against 1 in place of
// OA. True for those: the caller scales them by its factor without OA.
bool DERIV_WIDTHS_TCH(const PROFILE_POINT& pp, float hg, float hl, float omega, const Asym_Point& a,
                      Role_Factors& f, bool lorentz_moves = false);
// The same with the width derivatives of TCH_DERIVATIVES given (`tch` of a
// width result).
bool DERIV_WIDTHS_TCH(const PROFILE_POINT& pp, float hg, const std::array<float, 4>& tch, float omega,
                      const Asym_Point& a, Role_Factors& f, bool lorentz_moves = false);
// The same for the pseudo-Voigt through Prof_Val (code 12), whose eta grows
// with the width by LorStr; OA at or below 1.0e-10 with a mixing that
// moves (`lorentz_moves`) gives the factors against 1.
bool DERIV_WIDTHS(const PROFILE_POINT& pp, float omega, const Asym_Point& a, float lorstr, Role_Factors& f,
                  bool lorentz_moves = false);
// deriv[p - 1] += value c f(role) over the stored row of a reflection.
void Add_Role_Derivatives(const Width_Result& w, float c, const Role_Factors& f, float* deriv);
// The factors c f(role) of the dense roles into g; false when one is not
// finite (the zeros of a block would then add NaN: the row goes entry by
// entry instead).
bool Dense_Factors(const Dense_Rows& dense, float c, const Role_Factors& f, float* g);
// sum[u] (for dense.numbers[u]) += the dense blocks of reflections rows[p]
// times their factors g[p * Cw_Role_Count + q] (role q of dense.roles), p
// from 0 to m in order.
void Add_Dense_Pairs(const Dense_Rows& dense, const int* rows, const float* g, int m, float* sum);

// The calculation modes that share the general pair: the general modes,
// modes 1 and 5 (codes 5, 7, 12; no special reflections, propagation
// vectors, microstructure or resolution-file Gaussian; their own crystal
// kernel), and the pseudo-Voigt modes 10 to 18 (code 7 only).
enum class Cw_Variant : std::uint8_t { General, Reduced, Pseudo_Voigt };
void Refl_Widths_Cw_Variant(Job_State& job, int k, int n, Width_Result& r, Cw_Variant variant);
float Profile_Cw_Variant(const Job_State& job, int i, int n, float x, int first, int last, Point_Context& ctx,
                         Cw_Variant variant);

// The sample correction of a reflection with its derivatives: the kernel's
// derivatives are put into the job's DERIV, `correct` runs the correction
// routine on it (one reflection at a time: DERIV is the job's), and `add`
// receives every entry of the result.
void Sample_Correction_Row(Job_State& job, const std::vector<float>& kernel, int nparam,
                           const std::function<void()>& correct, const std::function<void(int, float)>& add);
// The scattering vector of reflection row (pattern n) of phase ph: the
// indices plus its propagation vector (IHKL, returned in v), and 1/d^2.
struct Scattering_Vector {
    std::array<float, 3> h{};
    float Q = 0.0f;
    int v = 0;
};
Scattering_Vector Reflection_Vector(const Job_State& job, int ph, int n, int k, const std::array<int, 3>& hkl,
                                    bool with_vector = true);
// The gradient of 1/d^2 with respect to the propagation-vector components of
// the reflection (each times the sign of its code), given to `add` with the
// components' parameter numbers.
void Kvec_Gradient(const Job_State& job, int ph, int n, const Scattering_Vector& sv,
                   const std::function<void(int, float)>& add);

// The strain, size and hkl shift of a reflection of time-of-flight and
// energy patterns with their derivatives (kind: the wavelength index;
// shift_arg: what HKL_SHIFTS takes for the data kind), with the phase's
// model `micro` (Phase_Micro). False when STRAIN refuses the reflection.
struct Micro_Values {
    float S = 0.0f, L = 0.0f, shift = 0.0f;
    std::array<float, 21> sder{}, zder{}, shder{};
};
bool Reflection_Microstructure(const Job_State& job, int ph, int n, int k, int kind, const Scattering_Vector& sv,
                               float shift_arg, const Microstructure_Model& micro, Micro_Values& mv);

// Reflection k of pattern n: position, widths, mixing, F^2 and the stored
// derivative row (Width_Routine of the cycle).
void REFL_WIDTHS_CW(Job_State& job, int k, int n, Width_Result& r);
// The peak of a reflection of phase ph at 2theta T (its Bragg angle with
// the hkl shifts) in pattern n: T with the pattern's and the phase's zero,
// cosine and sine displacement terms.
float Peak_Position(const Job_State& job, int ph, int n, float T);
// The abscissae outside which reflection k of pattern n adds nothing to a
// point of the constant-wavelength profile routines (Reach_Routine): the
// window of Wdt widths on each side of the peak, with room to spare for
// rounding; a width or position that is not a plain number reaches every
// point, a reflection the routines leave out none.
void REACH_CW(const Job_State& job, int k, int n, const Width_Result& w, float& low, float& high);
// The lane record of reflection k of pattern n from its width result (F2:
// ctx.F2 of the profile routine, null for FF).
struct Lane_Record;
void Fill_Lane_Record(const Job_State& job, int k, int n, const Width_Result& w, const float* F2, Lane_Record& r);
// Point i of pattern n at x over reflections first..last (Profile_Routine).
float PROFILE_CW(const Job_State& job, int i, int n, float x, int first, int last, Point_Context& ctx);
// The points of a block at once (Block_Routine of the three constant-
// wavelength pairs): where every pair of its points and their reflections
// is a TCH pair in the vector lanes with a dense row, the same sums as the
// profile routines give point by point.
struct Point_Block;
bool PROFILE_CW_BLOCK(const Job_State& job, int n, const Point_Context& ctx, Point_Block& b);

// The listing lines of the clamped widths.
inline constexpr const char* Neg_Gauss_Text = " => Square of FWHM(G) < 0 at 2theta: ";
inline constexpr const char* Neg_Lorentz_Text = " => Lorentzian FWHM < 0 at 2theta: ";

}  // namespace Korvel
