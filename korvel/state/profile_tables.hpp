// The per-phase and per-phase-and-pattern items of the profile blocks that
// PHASE_PARAMS does not hold: the model numbers, the direction vectors and
// conditions of the shift, size and strain models, the preferred-orientation
// axes, the constrained cell of each pattern and the propagation-vector mark.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

inline constexpr int Max_PO_Axes = 5;
inline constexpr int Max_Shift_Lines = 10;
inline constexpr int Max_Size_Lines = 9;

struct Profile_Phase_Entry {
    int Strain_Model = 0, Size_Model = 0, ModS = 0;
    std::string Cell_Info;                 // "#..." of pattern 1's cell line, 80 characters at most
    // Directions along the reciprocal axes; element 4 the squared length in
    // the reciprocal metric of the last block's cell.
    std::array<float, 4> Shift_Axis{}, Platelet{}, Axial{};
    std::array<std::array<int, 5>, Max_Shift_Lines> Shift_Cond{};    // n1..n5
    std::array<std::array<int, 3>, Max_Shift_Lines> Size_Sign{};     // sign(h), 2 sign(k), 3 sign(l)
    std::array<std::array<float, 5>, Max_Shift_Lines> Size_Cond{};   // n1..n5
    int Size_Zero_Count = 0;               // selective conditions with n1 = n2 = n3 = 0
    int Shift_Zero_Count = 0;              // shift conditions with n1 = n2 = n3 = 0 (set by the set-up)
    std::vector<std::string> TLS_Labels;   // 14 characters at most, Furth of them
    int Nonequiv = 0;                      // -1: some k not equivalent to -k, chiral block read
    bool operator==(const Profile_Phase_Entry&) const = default;
};

struct Profile_Pattern_Entry {
    int Num_ScaleFact = 0, naxes = 0, N_Int_steps = 0;
    std::array<std::array<float, 4>, Max_PO_Axes> PO_Axes{};   // h, k, l, squared length
    float Pr_Length = 0.0f;                // squared length of the phase line's direction
    std::array<float, 6> Cell{};           // a, b, c, alpha, beta, gamma after the constraints
    bool operator==(const Profile_Pattern_Entry&) const = default;
};

struct Profile_Tables {
    explicit Profile_Tables(int npatt) : in_pattern(std::size_t(NPHT) * std::size_t(npatt)) {}
    std::array<Profile_Phase_Entry, NPHT> phase{};   // phase[p - 1]
    std::vector<Profile_Pattern_Entry> in_pattern;
    Profile_Pattern_Entry& In_Pattern(int p, int n) { return in_pattern[std::size_t(p - 1) + NPHT * std::size_t(n - 1)]; }
    const Profile_Pattern_Entry& In_Pattern(int p, int n) const {
        return in_pattern[std::size_t(p - 1) + NPHT * std::size_t(n - 1)];
    }
    bool operator==(const Profile_Tables&) const = default;
};

}  // namespace Korvel
