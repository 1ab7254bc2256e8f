// Internal: whether an atom list, its pair matrices and the coordination
// tables belong together, so that the sums and the cost terms never read
// past an array.
#pragma once

#include "bond_valence/bvs_energy_calc.hpp"

namespace LTCX_BVS_Energy_Calc {

// report: set ERR_BVS with what does not match. neighbours: also check every
// neighbour number of the coordination tables (the cost terms check them as
// they go).
bool Bond_Valence_Inputs_Ok(const Atoms_Conf_List& conf, bool report, bool neighbours);

}  // namespace LTCX_BVS_Energy_Calc
