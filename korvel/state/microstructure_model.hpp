// The microstructure model of one phase in one pattern: what STRAIN,
// SIZE_BROADENING and HKL_SHIFTS of the cycle read, gathered once per
// phase, pattern and cycle. Kept here, below the cycle, so that the point
// pass can hold the models of a pattern's phases in its room.
#pragma once

#include <array>

#include "crystal/cell.hpp"
#include "math/matrix.hpp"

namespace Korvel {

// An antiphase condition of the size model: the sign pattern (s1, s2, s3)
// and n1 H + n2 K + n3 L = n4 n + n5.
struct Size_Condition {
    std::array<int, 3> sign{};
    std::array<float, 5> n{};
};
// A shift condition n1 h + n2 k + n3 l = n4 n + n5.
struct Shift_Condition {
    std::array<int, 5> n{};
};

inline constexpr int N_Micro_Derivatives = 21;
inline constexpr int Max_Shift_Conditions = 10;
inline constexpr int Max_Size_Conditions = 9;

struct Microstructure_Model {
    // The pattern.
    int Uni = 0;                    // data kind: 0 2theta, 1 TOF, 2 energy, 10 Laue
    float Dtt1_Eff = 0.0f;          // effective Dtt1 (refined plus the fixed offset)
    float Dtt1 = 0.0f;              // refined Dtt1 (global value 2)
    std::array<float, 2> Lambda{};  // first and second wavelength
    int MaxREFLX = 0;               // reflections STRAIN accepts
    // The phase.
    int Str = 0;  // strain/size model flag of the phase line
    int Strain_Model = 0, Size_Model = 0, ModS = 0;
    int Laue = 0;                            // Laue class 1..14
    LTCX_Crystal_Metrics::Cell_Type cell{};  // direct cell and Cartesian frame
    LTCX_Math::Vec3<float> Strain_Axis{};    // axial vector for microstrains
    float Strain_Axis_N = 0.0f;              // its squared length
    LTCX_Math::Vec3<float> Size_Axis{};      // platelet/needle vector
    float Size_Axis_N = 0.0f;
    LTCX_Math::Vec3<float> Shift_Axis{};  // axis of shift models 1 and -1
    float Shift_Axis_N = 0.0f;
    std::array<Size_Condition, Max_Size_Conditions> Size_Conditions{};
    int Size_Nz = 0;  // conditions with n1 = n2 = n3 = 0
    std::array<Shift_Condition, Max_Shift_Conditions> Shift_Conditions{};
    int Shift_Nz = 0;
    // Coefficients of the phase in the pattern.
    std::array<float, 15> S{};                   // strain, slots 18..32
    std::array<float, N_Micro_Derivatives> Z{};  // size, slots 51..71
    float Shift1 = 0.0f;                         // slot 38
    std::array<float, N_Micro_Derivatives> D{};  // shift coefficients, slots 64..84
};

}  // namespace Korvel
