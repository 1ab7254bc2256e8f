// Bodies of the structure-factor routines not built yet (see run/pending.hpp).
#include "run/pending.hpp"
#include "structure_factors/structure_factors.hpp"

namespace Korvel {

void SET_SCATT_FACTORS(Job_State& job, int, int, int, int, int, int) { Note_Pending(job, "SET_SCATT_FACTORS"); }
void GET_XRAY_COEFF(Job_State& job, int, int) { Note_Pending(job, "GET_XRAY_COEFF"); }

}  // namespace Korvel
