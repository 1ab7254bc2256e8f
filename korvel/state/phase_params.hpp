// PHASE_PARAMS: value, code and parameter number of the MPAR non-atomic
// parameters of each phase in each pattern, the phase index fastest, so one
// pattern's NPHT x MPAR entries form one contiguous slot.
#pragma once

#include <cstdint>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

// The slots of a phase in a pattern (k of Phase_Params::Index), named as the
// parameters are named in the listings. A slot has the name of the constant
// wavelength profile refinement; the time-of-flight name and the name in an
// integrated-intensity (single crystal) phase follow where they differ.
namespace Phase_Slot {
inline constexpr int Scale = 1, Bover = 2;
inline constexpr int U = 3, V = 4, W = 5;  // TOF: Sig-2 Sig-1 Sig-0
inline constexpr int Sig2 = 3, Sig1 = 4, Sig0 = 5;
// The cell slots hold the reciprocal metric.
inline constexpr int Cell_A = 6, Cell_B = 7, Cell_C = 8, Cell_D = 9, Cell_E = 10, Cell_F = 11;
inline constexpr int Or1 = 12, Or2 = 13;
inline constexpr int Asym1 = 14, Alpha0 = 14;
inline constexpr int X = 15, Y = 16;            // TOF: XTOF YTOF
inline constexpr int Shape1 = 17, ExtTOF = 17;  // eta of a pseudo-Voigt
inline constexpr int Strain1 = 18;              // Strain1 to Strain15: 18 to 32
inline constexpr int LorStr = 33;               // Lorentzian strain
inline constexpr int G_Size = 34, Z1 = 34;      // Gaussian size
inline constexpr int Asym2 = 35, Beta0 = 35;
inline constexpr int Asym3 = 36, Alpha1 = 36;
inline constexpr int Asym4 = 37, Beta1 = 37;
inline constexpr int Shift1 = 38, Shift2 = 39, Shift3 = 40;
// Axial divergence: SL_asym DL_asym; TOF: TOF_Abs1 TOF_Abs2.
inline constexpr int Shp1 = 41, Shp2 = 42;
inline constexpr int SL_Asym = 41, DL_Asym = 42, TOF_Abs1 = 41, TOF_Abs2 = 42;
inline constexpr int U_Lam2 = 43, V_Lam2 = 44, W_Lam2 = 45;
inline constexpr int U_Rght = 46, V_Rght = 47, W_Rght = 48;  // TOF: Gam-2 Gam-1 Gam-0
inline constexpr int Gam2 = 46, Gam1 = 47, Gam0 = 48;
inline constexpr int Eta_Rght0 = 49, LStr = 49;
inline constexpr int X_Rght = 50, LSiz = 50;
inline constexpr int L_Size = 51, Z0 = 51;  // Lorentzian size
inline constexpr int Size2 = 52;            // Size2 to Size9: 52 to 59
inline constexpr int Alph0t = 60, Beta0t = 61, Alph1t = 62, Beta1t = 63;
inline constexpr int Shf1 = 64;  // Shf1 to Shf21: 64 to 84
// The pairs PO_MDol_k, PO_Frac_k of k 1 to 5: 85 to 94.
inline constexpr int PO_MDol_1 = 85, PO_Frac_1 = 86;
inline constexpr int Ph_Zero = 95, Ph_SyCos = 96, Ph_SySin = 97;
// Integrated-intensity phases: the extinction parameters Ext1 to Ext7 (13 to
// 19), the lambda/2 fraction and the chirality fraction.
inline constexpr int Ext1 = 13, X_Lamb1_2 = 35, Chir_Frac = 39;
// Slot of parameter k (1 on) of the numbered runs.
constexpr int Strain(int k) { return Strain1 - 1 + k; }
constexpr int Size(int k) { return Size2 - 2 + k; }
constexpr int Shf(int k) { return Shf1 - 1 + k; }
constexpr int Ext(int k) { return Ext1 - 1 + k; }
constexpr int PO_MDol(int k) { return PO_MDol_1 - 2 + 2 * k; }
constexpr int PO_Frac(int k) { return PO_Frac_1 - 2 + 2 * k; }
// The symmetry-mode (or TLS) amplitudes and the magnetic amplitudes after
// them: amplitude k (1 on) of the phase.
constexpr int Amplitude(int k) { return Ph_SySin + k; }
}  // namespace Phase_Slot

struct Phase_Params {
    explicit Phase_Params(int npatt)
        : value(std::size_t(NPHT) * MPAR * npatt), code(value.size()), number(value.size()) {}
    std::vector<float> value, code;
    std::vector<std::int32_t> number;
    static constexpr std::size_t Slot_Size = std::size_t(NPHT) * MPAR;
    // Storage index of parameter k (1 to MPAR) of phase p in pattern n.
    static std::size_t Index(int p, int k, int n) {
        return std::size_t(p - 1) + NPHT * (std::size_t(k - 1) + MPAR * std::size_t(n - 1));
    }
    // Parameters with a name of their own (the full list: Phase_Slot).
    static constexpr int Scale = Phase_Slot::Scale, U = Phase_Slot::U, V = Phase_Slot::V, W = Phase_Slot::W,
                         X = Phase_Slot::X;
    bool operator==(const Phase_Params&) const = default;
};

}  // namespace Korvel
