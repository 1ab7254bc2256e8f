// The F^2 of one reflection by its phase's structure type, one dispatch
// for every data kind (constant wavelength, pseudo-Voigt modes, time of
// flight, energy dispersive): the data kind only chooses the caller whose
// table picks the kernels.
#pragma once

#include <array>
#include <vector>

namespace Korvel {

struct Job_State;
enum class Stfac_Caller;

// F^2 of reflection k (pattern n) of crystal phase ph at the indices hkl and
// s^2 = ss, with the kernel's derivatives into deriv; on this thread's
// workspace (the mode 1 and 5 kernel when `reduced`).
float Crystal_F2(Job_State& job, int k, int n, int ph, const std::array<float, 3>& hkl, float ss,
                 std::vector<float>& deriv, bool derivatives, bool reduced);
// F^2 of reflection k (pattern n) of phase ph by its structure type, through
// the kernel the data kind's table gives (caller): the same kernels for every
// data kind, fed the indices (with the propagation vector) hkl, the integer
// indices ihkl and s^2 = ss; derivatives into deriv. The magnetic part of a
// magnetic phase is kept in FMAG2. Profile matching and a type the data kind
// does not serve (refused before the first cycle) keep FF. `reduced`: the
// crystal kernel of modes 1 and 5.
float Reflection_F2(Job_State& job, Stfac_Caller caller, int k, int n, int ph, const std::array<float, 3>& hkl,
                    const std::array<int, 3>& ihkl, float ss, std::vector<float>& deriv, bool derivatives,
                    bool reduced = false);
// F^2 of a magnetic reflection from STFAC_MAG, derivatives as Crystal_F2.
float Magnetic_F2(Job_State& job, int k, int n, int ph, const std::array<float, 3>& hkl, float ss,
                  std::vector<float>& deriv, bool derivatives);
float Rigid_F2(Job_State& job, int k, int n, int ph, const std::array<float, 3>& hkl, float ss,
               std::vector<float>& deriv, bool derivatives);
// A symmetry-mode phase (Jbt 6) by STFAC_MODES.
float Modes_F2(Job_State& job, int k, int n, int ph, const std::array<float, 3>& hkl, float ss,
               std::vector<float>& deriv, bool derivatives);

}  // namespace Korvel
