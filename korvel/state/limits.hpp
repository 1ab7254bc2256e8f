// Stops a run whose data go past one of the program's limits (a fixed bound
// or a dimension of korvel.dim) with a message naming the limit, instead of
// writing past the end of a table.
#pragma once

#include <string_view>

namespace Korvel {

struct Job_State;

// When `value` exceeds `limit`: " => Too many <what>: <value> (limit <limit>)"
// and the run stops.
void Check_Limit(Job_State& job, std::string_view what, long long value, long long limit);

}  // namespace Korvel
