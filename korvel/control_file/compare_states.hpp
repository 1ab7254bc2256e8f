// Field-by-field comparison of the control-file tables of two job states:
// the check that a written control file reads back into the same tables.
#pragma once

#include <string>
#include <vector>

namespace Korvel {

struct Job_State;

// One line per difference ("patt[2].Nba: 3 / 5"); empty when the tables
// agree. Reals agree within `tolerance` relative to the larger magnitude
// (at least 1 in the denominator), for values a file holds to fewer
// digits than a float. Work arrays and run files are not compared.
std::vector<std::string> Compare_Job_States(const Job_State& a, const Job_State& b, float tolerance = 1e-5f);

}  // namespace Korvel
