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

#include "math/matrix.hpp"
#include "state/microstructure_model.hpp"

namespace Korvel {

struct Job_State;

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
