// Intensity files the final output writes in the layout the intensity
// reader reads: the simulated intensities and the merged reflections.
#pragma once

#include <string>

namespace Korvel {

struct Job_State;

// Title, format line, the wavelength line (with the orientation matrix when
// the phase's data gave one) and the propagation vectors of phase k in
// pattern n; the caller adds its heading and reflection lines.
std::string Int_File_Head(const Job_State& job, int n, int k);

// <code>.int of the calculated intensities of phase k in pattern n, every
// reflection of the phase's own slots (flipping ratios: those with
// 0 < q < 1), pseudo-sigma 0.1 and code 1.
void WRITE_SIM_INT_FILE(Job_State& job, int k, int n);

}  // namespace Korvel
