// The width and profile routines of time-of-flight patterns: back-to-back
// exponentials convolved with a pseudo-Voigt (codes 9, 10 with the
// epithermal/thermal cross-over, 13 with the moderator switch) or the plain
// pseudo-Voigt (code 7). As in the constant-wavelength pair, every stored
// derivative entry is tagged with the quantity it acts on.
#pragma once

#include <cstdint>

namespace Korvel {

// The full width at half maximum of a Gaussian over its standard deviation,
// sqrt(8 ln 2): the widths of time-of-flight peaks are held as variances.
inline constexpr float Tof_Fwhm_Sigma = 2.35482f;
// The Lorentzian switch: a reflection whose Lorentzian width is not above
// it is calculated with the Gaussian part alone. Where that width moves with
// a refined parameter, its derivative is the one-sided one at 0+ (the width
// routine leaves the TCH derivatives there in the result's tch), so a
// Lorentzian term can start at 0 and rise.
inline constexpr float Tof_Lorentzian_Switch = 0.001f;

struct Job_State;
struct Width_Result;
struct Point_Context;

enum class Tof_Role : std::uint8_t {
    Intensity,
    Sigma2,    // the Gaussian variance
    Gamma,     // the Lorentzian width
    Position,  // the peak position T (as the pattern's t - T for 9, 10, 13)
    Alpha,
    Beta,
    Kappa,     // the moderator switch of code 13
    Strain,    // the strain value S (both widths)
    Mixing,    // the strain mixing LorStr
};

void REFL_WIDTHS_TOF(Job_State& job, int k, int n, Width_Result& r);
float PROFILE_TOF(const Job_State& job, int i, int n, float t, int first, int last, Point_Context& ctx);

// Energy-dispersive patterns: the constant-wavelength widths with the energy
// E0 = Dtt1/d in place of the angle terms, tagged by Cw_Role; code 7 through
// DERIV_WIDTHS_TCH, the plain shapes (0 to 3, 5) by their width, position and
// eta factors.
void REFL_WIDTHS_EDX(Job_State& job, int k, int n, Width_Result& r);
float PROFILE_EDX(const Job_State& job, int i, int n, float t, int first, int last, Point_Context& ctx);
inline constexpr const char* Edx_Neg_Lorentz_Text = " => Lorentzian FWHM < 0 at Energy: ";

inline constexpr const char* Tof_Neg_Gauss_Text = " => Square of Gaussian-FWHM <0 :";
inline constexpr const char* Tof_Neg_Lorentz_Text = " => Lorentzian-FWHM <0 :";

}  // namespace Korvel
