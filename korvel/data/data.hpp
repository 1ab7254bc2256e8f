// Reflection lists and the readers of diffraction data files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Korvel {

struct Job_State;

using Metric3 = std::array<std::array<float, 3>, 3>;
using Hkl3 = std::array<float, 3>;

// ---- observed patterns ------------------------------------------------------------

// Fills the points of pattern `pattern` from its data file, in the layout its
// INSTR selects; consecutive patterns naming one file read its data sets in turn.
void READ_PATTERN_DATA(Job_State& job, int pattern);

// ---- reflection lists -----------------------------------------------------------

// The reflection list of a phase read from its file (Irf 1, +-2, +-3); an
// unreadable line or an index outside -128..127 stops naming file and line.
void READ_REFLECTIONS(Job_State& job, int pattern, int max_reflections, int phase);
// The reflections of a phase in the pattern's range, generated from the
// wavelengths, the range and the cell (Irf 0 and -1); a failure stops
// naming the phase.
void GENERATE_HKL_LAUE(Job_State& job, int pattern, int max_reflections, int phase);
// The single-crystal simulation list of pattern 1: both satellites of every
// node, nodes generated |k| beyond the range, the symmetry test by orbit
// keys, the bottom list by 2theta and the top list reversed; a full list
// stops with " Too many reflections ".
void GENERATE_HKL_DRANGE(Job_State& job, int max_reflections, int phase,
                         const std::optional<std::array<std::array<float, 3>, 3>>& hkl_to_reciprocal = std::nullopt);
// The spaced Hermann-Mauguin form of a Laue class (" m -3 m" for "m-3m").
std::string Spaced_Laue_Class(std::string_view laue);

// The packed code of a reflection: phases 1 to 8 positive, 9 to 16 negative
// with the phase less 8, so the code keeps to 31 bits.
std::int64_t Reflection_Code(int h, int k, int l, int wavelength, int phase);
struct Decoded_Reflection {
    int h = 0, k = 0, l = 0, wavelength = 0, phase = 0;
    bool operator==(const Decoded_Reflection&) const = default;
};
Decoded_Reflection Decode_Reflection(std::int64_t code);


// ---- corrections of one reflection -----------------------------------------------

// Lorentz-polarisation, absorption and incident-spectrum factor. q is d for
// time-of-flight and energy patterns, sin^2(theta) otherwise; x the position
// (2theta in degrees or time of flight); w the wavelength number.
float LP_FACTOR(const Job_State& job, int phase, int pattern, float q, float sinth, float costh, float x, int w);

// The intensity-correction curve of pattern n at x: with Cor 1 the linear
// interpolation in its table (the end intervals extended), otherwise the
// polynomial c1 + c2 x + ... of its coefficient list.
float CORR_CURVE_TABLE(const Job_State& job, int n, float x);
// 0.5 a^4 g C: g item 9 of the pattern's globals, C the curve where the
// pattern uses it (table with Cor 1, or the polynomial switched on), else 1:
// the time-of-flight factor of LP_FACTOR.
float CORR_CURVE_SCALED(const Job_State& job, int n, float a, float x);

// Extinction factor of a mosaic crystal; record = {c0, lambda/sin(2theta), A, B};
// dy_dq, when asked, is dy/dq (y falls as the reflection grows).
void EXTINCTION_FACTOR(float q, const std::array<float, 4>& record, float r, float g, int model, float& y,
                       float* dy_dr = nullptr, float* dy_dg = nullptr, float* dy_dq = nullptr);

// Extinction correction of reflection slot i of the integrated-intensity
// pattern n (phase k, s2 = (sin(theta)/lambda)^2): stores CORR(i, n) and, for
// each refined extinction parameter, FF dCORR/dExt / CORR in DERIV. Returns
// whether sin(theta) exceeded 1 (CORR is then the base value); `serial`
// callers also get the pending warning set and a negative isotropic value
// reset in the table, which a thread of a parallel loop leaves to its caller.
// The derivatives go to `deriv` (DERIV(p) is deriv[p - 1]) when given, a
// thread's own span, else to the job's DERIV. With `through_ff` the span
// holds the derivatives of FF on entry, and they leave as those of
// FF x CORR over CORR (times 1 + FF dCORR/dFF / CORR: the correction falls as
// FF grows), so that with the callers' product by CORR every derivative is
// that of the corrected intensity. Allocates nothing on the normal path.
bool EXTINCTION_CORRECTION(Job_State& job, int n, int i, int k, const Hkl3& h, float s2, float lambda,
                           bool serial = true, std::span<float> deriv = {}, bool through_ff = false);
// The pending warning of a reflection whose sin(theta) exceeds 1.
void Set_Extinction_Warning(Job_State& job, const Hkl3& h);

// The ten coefficients of the cylinder-absorption approximation at x.
std::array<float, 10> Cylinder_Coefficients(float x);
// Stores them for pattern `pattern` (x = sin(theta) of its bank).
void CYLINDER_ABSORPTION(Job_State& job, int pattern, float x);
// Transmission of a cylinder by the coefficients' model 2 or 4 at mu.
float Cylinder_Model2(const std::array<float, 10>& a, float mu);
float Cylinder_Model4(const std::array<float, 10>& a, float mu);

// Sample correction of reflection slot i of pattern n (overall temperature,
// preferred orientation, and by data kind the second-wavelength ratio and
// microabsorption, or the TOF absorption and extinction). Stores CORR(i, n),
// multiplies `product` by it and, with `derivatives`, updates DERIV.
void PREF_ORIENT_CW(Job_State& job, int n, int i, int w, int k, float q2, float s2, const Hkl3& h, const Metric3& M,
                    float sinth, float& product, int derivatives);
// The same with the derivatives in `deriv` (the caller's, e.g. one thread's)
// in place of the job's DERIV.
void PREF_ORIENT_CW(Job_State& job, int n, int i, int w, int k, float q2, float s2, const Hkl3& h, const Metric3& M,
                    float sinth, float& product, int derivatives, std::span<float> deriv);
void PREF_ORIENT_TOF(Job_State& job, int n, int i, int k, float q2, float s2, const Hkl3& h, const Metric3& M,
                     float& product, int derivatives);
void PREF_ORIENT_EDX(Job_State& job, int n, int i, int k, float q2, float s2, const Hkl3& h, const Metric3& M,
                     float& product, int derivatives);

// ---- the per-reflection set-up ---------------------------------------------------

// One candidate of a list builder: integer part, vector number, multiplicity,
// the scattering vector (indices plus the propagation vector) and the values
// a reflection file gives (F, or A and B, or phi).
struct Reflection_Candidate {
    std::array<int, 3> hkl{};
    int vector = 0, mult = 1;
    Hkl3 g{};
    float s = 0.0f;               // sin(theta)/lambda
    std::array<float, 2> value{};
    int ihkl = 0;                  // IHKL: the vector number, or the magnetic flag of a Shubnikov phase
};

// The limits of the set-up of phase k in pattern n.
struct Reflection_Limits {
    float s_max = 0.0f, lower = 0.0f, upper = 0.0f, Vf = 0.0f, z0 = 0.0f;
    bool active = false;           // Uni 0 to 4
    bool keep_outside = false;     // positions outside the range are kept (satellite lists)
    bool generator = false;        // the generator tests s and the room itself
    float layer_multiplier = 1.0f; // further factor of REFS column 3
};

// Pattern limits of the set-up (with the Dlim lines of the listing).
Reflection_Limits Setup_Limits(Job_State& job, int k, int n);
// Of a constant-wavelength pattern n, the range in degrees beyond its last
// point within which phase k's reflections are kept, their tails reaching
// into it: a few widths of its last peaks (none for profile matching
// without atoms). The generated and the read lists both take it, so that a
// list read back holds the reflections of the run that wrote it.
float Cw_Range_Margin(const Job_State& job, int k, int n);
// Sets up one candidate for each wavelength; `nref` is the pattern's running
// count of stored reflections, updated. Returns the number stored.
// The starting F^2 of the generated reflections of profile-matching phases
// (Jbt 2, -2) that list atoms: |F|^2 of the atoms (the cycles multiply it by the
// phase's scale, so the start follows the unit of the data with the scale).
// Runs once the scattering factors of the patterns are set.
void START_MATCHING_F2(Job_State& job);
int Setup_Reflection(Job_State& job, int k, int n, const Reflection_Limits& lim, const Reflection_Candidate& c,
                     int& nref);
// The points of pattern n that the point arrays hold (NPTS within 0..MaxPOINT).
int Points_Held(const Job_State& job, int n);
// The mean step of pattern n from its first and last x (its STEP below two points).
float Mean_Step(const Job_State& job, int n);
// The phase's reciprocal metric [[A, F, E], [F, B, D], [E, D, C]] from its
// cell parameters in the pattern.
Metric3 Phase_Metric(const Job_State& job, int k, int n);

}  // namespace Korvel
