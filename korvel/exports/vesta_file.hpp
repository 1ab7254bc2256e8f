// The VESTA project of a run (WRITE_VESTA_FILE, declared with the other
// end-of-run writers): phase 0 for the report CIF, p for the magnetic CIF
// of phase p.
#pragma once

#include <string>

#include "formats/vesta_writer.hpp"

namespace Korvel {

struct Job_State;

// The structure file the project imports: the file the run writes.
std::string VESTA_Structure_Name(const Job_State& job, int phase);
LTCX_Structure_Files::VESTA_Import VESTA_Project(const Job_State& job, int phase);

}  // namespace Korvel
