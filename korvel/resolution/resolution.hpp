// The instrument resolution file of a pattern: its reading, the widths it
// gives each reflection, and its report in the listing.
#pragma once

#include <ostream>

namespace Korvel {

struct Job_State;

// Reads the resolution file named for pattern `pattern` into IRF_DATA; a
// failure sets the run's file-error flag and text (naming the file and its
// line). Patterns sharing one file read consecutive sections of it. With
// an echo (the control file's debug listing) the rows of the
// LIST_SIG_GAM_ALF_BET tables are copied there.
void READ_IRF(Job_State& job, int pattern, std::ostream* echo = nullptr);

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
