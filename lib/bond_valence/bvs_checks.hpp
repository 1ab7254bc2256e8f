// Internal: whether an atom list, its pair matrices and the coordination
// tables belong together, so that the sums and the cost terms never read
// past an array.
#pragma once

#include "bond_valence/bvs_energy_calc.hpp"

namespace LTCX_BVS_Energy_Calc {

// How far to look: the array sizes only (the cost terms check the atoms as
// they go), also every atom's species and neighbour count, or also every
// neighbour number of the coordination tables.
enum class Input_Check { Sizes, Atoms, Neighbours };

// report: set ERR_BVS with what does not match.
bool Bond_Valence_Inputs_Ok(const Atoms_Conf_List& conf, bool report, Input_Check level);

}  // namespace LTCX_BVS_Energy_Calc
