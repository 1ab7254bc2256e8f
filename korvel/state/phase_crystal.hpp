// The crystal of each phase as the run uses it: the cell, the space group,
// the magnetic group of a phase described by one, and the propagation
// vectors. The control-file reader builds them from the phase lines; the
// set-up and the readers of each phase's data read them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "magnetic/magnetic_records.hpp"
#include "math/matrix.hpp"
#include "state/bounds.hpp"
#include "symmetry/symmetry_records.hpp"

namespace Korvel {

struct Phase_Crystal_Entry {
    LTCX_Crystal_Metrics::Cell_Type Cell{};
    LTCX_Crystallographic_Symmetry::Space_Group_Type SpG{};
    LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type MGp{};
    std::vector<LTCX_Math::Vec3<float>> Kvec;   // the phase's propagation vectors
    bool Magnetic_Symmetry_Text = false;        // its symmetry text names "Mag"
    int MagMat = 0;                             // magnetic operator matrices given
    int Ext_Model = 0;                          // extinction model 0 to 4
    // Operators given as matrices: their texts, and the magnetic matrices
    // (MagMat per operator, in operator order) with their phases.
    std::vector<std::string> SpG_Operators;
    std::vector<LTCX_Math::Mat3<int>> Mag_Rot;
    std::vector<float> Mag_Phase;
    // Each magnetic matrix (or, from a time-reversal line, each operator's)
    // as its signed row among the 36 tabulated rotations, 0 when none.
    std::vector<int> Mag_Index;
    // Basis functions (Isy -2): per operator, representation and function, in
    // that order with the function fastest; the imaginary parts when asked.
    std::vector<LTCX_Math::Vec3<float>> Basis_Real, Basis_Imag;
    // The operators the structure factors use: the signed row of each
    // rotation in the table of 36 rotations (0 for one it lacks, such as a
    // threefold along a), the rotation itself and its translation.
    std::vector<int> Op_Index;
    std::vector<LTCX_Math::Mat3<int>> Op_Rot;
    std::vector<LTCX_Math::Vec3<float>> Op_Trans;
    // Modulated phases: per operator s and displacement set m
    // ([s * DepMat + m], 0-based) the signed row of its displacement matrix
    // among the 36 tabulated rotations and its phase in cycles.
    std::vector<int> Dep_Index;
    std::vector<float> Dep_Phase;
};

struct Phase_Crystal {
    std::array<Phase_Crystal_Entry, NPHT> phase{};  // phase[p - 1]
};

}  // namespace Korvel
