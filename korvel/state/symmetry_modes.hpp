// The symmetry-mode tables of the phases: counts and records of the V_MODES,
// M_MODES and O_MODES blocks and the amplitude flags.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

struct Mode_Vector {
    int Nm = 0;
    std::string Atm, Irrep;      // 6 and 12 characters
    float Coeff = 0.0f;
    std::array<float, 3> V{};
    bool operator==(const Mode_Vector&) const = default;
};

struct Mode_Scalar {
    int No = 0;
    std::string Atm, Irrep;
    float Occ_funct = 0.0f;
    bool operator==(const Mode_Scalar&) const = default;
};

struct Phase_Modes {
    int N_vector_modes = 0, N_magnetic_modes = 0, N_scalar_modes = 0;
    int N_amplitudes = 0, N_magnetic_amplitudes = 0, N_scalar_amplitudes = 0;
    std::vector<Mode_Vector> Vector_Modes, Magnetic_Modes;
    std::vector<Mode_Scalar> Scalar_Modes;
    std::vector<std::int32_t> Mode_Output_Flags;   // at most N_MODE_FLAGS
    bool Max_Amplitude_Given = false;
    float Max_Magnetic_Amplitude = 0.0f;
    bool Max_Magnetic_Amplitude_Given = false;
    bool Magnetic_Amplitudes_Refined = false, Scalar_Amplitudes_Refined = false;
    std::vector<std::string> Further_Param_Labels;  // 14 characters each
    bool operator==(const Phase_Modes&) const = default;
};

struct Symmetry_Modes {
    std::array<Phase_Modes, NPHT> phase{};
    bool Symmetry_Modes_Present = false;
    bool operator==(const Symmetry_Modes&) const = default;
};

}  // namespace Korvel
