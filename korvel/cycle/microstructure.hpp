// Microstructure of a reflection: the strain contribution to the squared
// Gaussian width (STRAIN), the size contribution to the Lorentzian width
// (SIZE_BROADENING) and the hkl-dependent peak shift (HKL_SHIFTS), each with
// its derivatives with respect to the phase's model coefficients.
//
// The width routines call them once per reflection inside their parallel
// loops, so they read only a Microstructure_Model that the caller gathers
// once per phase, pattern and cycle (the model codes, the cell, the axes and
// conditions of the control file, and the current coefficients in slot
// order), and they set no error state. A reflection number above MaxREFLX
// makes STRAIN return false with zero results; the caller checks it before
// its parallel loop and stops with STRAIN_STOP.
#pragma once

#include <array>
#include <string_view>

#include "crystal/cell.hpp"
#include "math/matrix.hpp"

namespace Korvel {

struct Job_State;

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

// Fills the pattern part and the coefficients of the model from the job's
// tables (data kind, wavelengths, refined Dtt1, MaxREFLX and the phase
// parameter slots); the phase's codes, cell, axes and conditions are the
// caller's, as the control file gives them.
void Load_Microstructure(const Job_State& job, int phase, int pattern, Microstructure_Model& model);

// Strain contribution W of reflection `reflection` (h, k, l real, Q = 1/d^2,
// M the upper-triangular quadratic form) and, when der is given, its 21
// derivatives (entry j for strain slot 17 + j). false, with zero results,
// for a reflection number above MaxREFLX.
bool STRAIN(const Microstructure_Model& m, int reflection, float h, float k, float l, float& result, float Q,
            const LTCX_Math::Mat3<float>& M, float* der = nullptr);

// Size contribution of the wavelength (1 or 2) and its derivatives with
// respect to the size coefficients; kvec is the reflection's propagation-
// vector number (0 for a fundamental reflection).
void SIZE_BROADENING(const Microstructure_Model& m, int reflection, int wavelength, float h, float k, float l,
                     float& result, float Q, const LTCX_Math::Mat3<float>& M, float* der = nullptr,
                     int kvec = 0);

// Peak shift in the pattern's x units; G is tan(theta), d or 1/d by data
// kind, x_refl the reflection's value of shift model 2.
void HKL_SHIFTS(const Microstructure_Model& m, int reflection, int wavelength, float h, float k, float l,
                float G, float& result, float Q, const LTCX_Math::Mat3<float>& M, float* der = nullptr,
                float x_refl = 0.0f);

// The set-up's counts Nz of the conditions whose n1, n2 and n3 are all 0,
// among the first n.
int Count_Zero_Conditions(const std::array<Shift_Condition, Max_Shift_Conditions>& c, int n);
int Count_Zero_Conditions(const std::array<Size_Condition, Max_Size_Conditions>& c, int n);

// The stop of a reflection number above MaxREFLX (on the calling thread).
inline constexpr std::string_view Strain_Reflections_Text = "  Too many reflections passed to STRAIN!";
[[noreturn]] void STRAIN_STOP(Job_State& job);

// Strain and size scales of a data kind.
float Strain_Scale_K0(const Microstructure_Model& m);
float Size_Scale_K1(const Microstructure_Model& m, int wavelength);

}  // namespace Korvel
