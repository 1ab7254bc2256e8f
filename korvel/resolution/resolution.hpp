// The instrument resolution file of a pattern: its reading, the widths it
// gives each reflection, and its report in the listing.
#pragma once

#include <ostream>

namespace Korvel {

struct Job_State;
struct Irf_Entry;

// Reads the resolution file named for pattern `pattern` into IRF_DATA; a
// failure sets the run's file-error flag and text (naming the file and its
// line). Patterns sharing one file read consecutive sections of it. With
// an echo (the control file's debug listing) the rows of the
// LIST_SIG_GAM_ALF_BET tables are copied there.
void READ_IRF(Job_State& job, int pattern, std::ostream* echo = nullptr);

// The instrumental terms of a constant-wavelength or energy-dispersive
// position by the pattern's Res, with the arguments of IRF_INTERPOLATE:
// HG^2 (ggi), HL (cci) and, from an asymmetry row or a Res 8 table, S_L
// and D_L. `written` is false where the kind gives nothing (Res 0, the
// time-of-flight kinds, an empty table).
struct Irf_Widths {
    float ggi = 0.0f, cci = 0.0f, sl = 0.0f, dl = 0.0f;
    bool written = false, asymmetry = false;
};
Irf_Widths Irf_Widths_At(const Irf_Entry& e, int res, int wavelength, float s, float t2, float t, float c);

// The instrumental widths of one reflection (1-based) of a constant-
// wavelength or energy-dispersive pattern by its Res: GGI (HG^2), CCI (HL)
// and, from an asymmetry row or a Res 8 table, SL_I and DL_I. s is 2theta
// in degrees (or the energy), t2 = tan^2(theta), t = tan(theta), c =
// cos(theta) (for energies s^2, s, 1). No allocation, no error state: safe
// in a parallel loop over reflections.
void IRF_INTERPOLATE(Job_State& job, int pattern, int wavelength, int reflection, float s, float t2, float t,
                     float c);
// Time of flight: GGI (sigma^2), CCI (gamma), ALFI, BETI and SL_I (shift)
// interpolated in d-spacing from the look-up tables present; the reflection
// set-up calls it when Irf_Entry::Has_D_Lists().
void IRF_SHIFT_INTERPOLATE(Job_State& job, int pattern, int reflection, float d);

// The block of pattern `pattern` in the listing (channel 7). Coefficients
// that a time-of-flight look-up table replaces are set to 0.
void WRITE_IRF(Job_State& job, int pattern);
// The same block to a stream.
void Write_Irf_Lines(Job_State& job, std::ostream& out, int pattern);

}  // namespace Korvel
