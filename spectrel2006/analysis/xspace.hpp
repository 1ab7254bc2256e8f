// Changing the abscissa of the loaded profiles between 2theta, time of
// flight, d-spacing, Q and s (d is the hub), with their limits, reflection
// marks and excluded regions, and the dialogs that supply the wavelengths
// and the time-of-flight constants.
#pragma once

#include <span>
#include <string>

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

enum class X_Conversion { TTh_To_D, D_To_TTh, TOF_To_D, D_To_TOF, D_To_Q, Q_To_D, D_To_S, S_To_D, S_To_Q, Q_To_S };

// One abscissa through one conversion; k1, k2 the profile's constants
// (lambda, or dtt1 and dtt2).
double Convert_X_Value(X_Conversion c, double u, double k1, double k2);
// The root d of t = dtt1 d + dtt2 d^2 that tends to t / dtt1 as dtt2 -> 0.
double TOF_To_D_Value(double t, double dtt1, double dtt2);
// Whether the chain of conversions is defined for every point of the
// profile: a last 2theta at or below 0, a TOF without real root or a zero
// abscissa before a reciprocal step are not; `why` names the fault.
bool Conversion_Defined(const Diffraction_Pattern& d, const Profile_Info& pi, std::span<const X_Conversion> chain,
                        std::string& why);
// One profile converted: points (reordered where the conversion reverses
// them), limits, reflection marks and excluded regions (those with a bound
// at or below 0 are reported and deleted when leaving 2theta or TOF).
void Convert_Profile(Kit& kit, S_State& s, X_Conversion c, Diffraction_Pattern& d, Profile_Info& pi);
void Reverse_Profile_Points(Diffraction_Pattern& d);
void Update_Profile_Limits(Diffraction_Pattern& d);

// Every loaded profile into `target`; status 0 done, -1 refused with msg.
void Convert_XSpace(Kit& kit, S_State& s, std::string_view target, int& status, std::string& msg);
// The constants asked for before 2theta (or TOF) profiles go to d, when
// some profile lacks them; nothing is stored unless every value is valid.
void Ask_Lambda_For_Conversion(Kit& kit, S_State& s, int& status, std::string& msg);
void Ask_Dtt_For_Conversion(Kit& kit, S_State& s, int& status, std::string& msg);
// The menu's editors of the constants of all profiles.
void Change_Lambda_Dialog(Kit& kit, S_State& s, int& status);
void Change_Dtt_Dialog(Kit& kit, S_State& s, int& status);

}  // namespace Spectrel2006
