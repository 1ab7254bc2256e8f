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

// The reflection whose F^2 is asked for: row k of pattern n, its phase ph,
// its indices hkl (with the propagation vector), its integer indices ihkl
// and s^2 = ss.
struct F2_Reflection {
    int k = 0, n = 0, ph = 0;
    std::array<float, 3> hkl{};
    std::array<int, 3> ihkl{};
    float ss = 0.0f;
};

// F^2 of a reflection of a crystal phase, with the kernel's derivatives into
// deriv; on this thread's workspace (the mode 1 and 5 kernel when `reduced`).
float Crystal_F2(Job_State& job, const F2_Reflection& r, std::vector<float>& deriv, bool derivatives, bool reduced);
// F^2 of a reflection by its phase's structure type, through the kernel the
// data kind's table gives (caller): the same kernels for every data kind;
// derivatives into deriv. The magnetic part of a magnetic phase is kept in
// FMAG2. Profile matching and a type the data kind does not serve (refused
// before the first cycle) keep FF. `reduced`: the crystal kernel of modes 1
// and 5.
float Reflection_F2(Job_State& job, Stfac_Caller caller, const F2_Reflection& r, std::vector<float>& deriv,
                    bool derivatives, bool reduced = false);
// F^2 of a magnetic reflection from STFAC_MAG, derivatives as Crystal_F2.
float Magnetic_F2(Job_State& job, const F2_Reflection& r, std::vector<float>& deriv, bool derivatives);
float Rigid_F2(Job_State& job, const F2_Reflection& r, std::vector<float>& deriv, bool derivatives);
// A symmetry-mode phase (Jbt 6) by STFAC_MODES.
float Modes_F2(Job_State& job, const F2_Reflection& r, std::vector<float>& deriv, bool derivatives);

}  // namespace Korvel
