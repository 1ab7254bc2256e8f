// State of the numbering of refined parameters (KORVEL_CODES).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

// Propagation-vector codes of one phase: per vector three codes (the
// multipliers once split) and parameter numbers. The vectors themselves are
// Phase_Crystal_Entry::Kvec.
struct Kvec_Codes {
    std::vector<std::array<float, 3>> code;
    std::vector<std::array<int, 3>> number;
    bool operator==(const Kvec_Codes&) const = default;
};

// A code of the control file that the set-up replaced or dropped (b of a
// cubic cell takes a's code, a profile-matching phase keeps its scale
// fixed and refines no atom): the parameter number it gave, and what became
// of it, said when the number is then missing from the normal matrix. An
// atom's code keeps its place (atom index, slot, phase, the code as read)
// for the set-up to name the parameter.
struct Dropped_Code {
    int number = 0;
    std::string why;
    int atom = 0, slot = 0, phase = 0;
    float code = 0.0f;
    bool operator==(const Dropped_Code&) const = default;
};

struct Code_Numbering {
    bool Codes_Split = false;         // tables hold numbers and multipliers apart
    int NUM_LSQ_PARAMS = 0;           // refined parameters of the last numbering (npar)
    int Maximum_Lcode = 0;            // highest number found by the last split
    // Per phase, phase[p - 1].
    std::array<bool, NPHT> Phase_Excluded{};   // contributes to no pattern in use
    std::array<int, NPHT> Atom_Level{};        // atom-record layout 0 to 3
    std::array<bool, NPHT> Fixed_Structure{};  // nothing structural refined
    // Inputs the phase and pattern tables do not carry yet; the readers fill
    // them. The use flag of each pattern from the NPATT line (1 takes part),
    // the propagation-vector codes of each phase. (N_t is the atom table's.)
    std::vector<int> Pattern_Use = std::vector<int>(NPATT, 1);
    std::array<Kvec_Codes, NPHT> Kvec{};
    // The cell being read: a, b, c, alpha, beta, gamma and the coefficients
    // A, B, C (diagonal), F, E, D (upper triangle) of its reciprocal form,
    // shared by the profile and cell reader and CELL_CONSTRAINTS; whether
    // each phase's cell record (Phase_Crystal_Entry::Cell) has been set.
    std::array<float, 6> Working_Cell{};
    std::array<std::array<float, 3>, 3> Working_Metric{};
    std::array<bool, NPHT> Cell_Set{};
    std::vector<Dropped_Code> Dropped_Codes;
    // Minimum d-spacing of each phase's nuclear and magnetic reflections in
    // each pattern, [(p - 1) + NPHT * (n - 1)]; 0 when not limited.
    std::vector<float> Dlim = std::vector<float>(std::size_t(NPHT) * NPATT, 0.0f);
    std::vector<float> Mag_Dlim = std::vector<float>(std::size_t(NPHT) * NPATT, 0.0f);
    bool operator==(const Code_Numbering&) const = default;
};

}  // namespace Korvel
