// The VESTA file of one representation of a symmetry-mode phase: the parent
// structure imported from <job>_parent.cif, the bonds, polyhedra and box of
// the phase, and its arrows (displacements and moments) at one scale.
#pragma once

#include <string>
#include <vector>

#include "formats/vesta_writer.hpp"

namespace Korvel {

struct Job_State;

// root: <job>_Irrep_<representation>; phases from 2 on add their number to
// the file name.
void WRITE_MODES_VESTA(Job_State& job, const std::string& root,
                       const std::vector<LTCX_Structure_Files::VESTA_Vector>& arrows, float scale, int phase);

}  // namespace Korvel
