/*
 * Turns an exceeded limit into a run stop through STOP_WARNING.
 */
#include "state/limits.hpp"

#include <string>

#include "state/messages.hpp"

namespace Korvel {

void Check_Limit(Job_State& job, std::string_view what, long long value, long long limit) {
    // A value equal to the limit passes: 200 of 200 returns, 201 stops.
    if (value <= limit) return;
    STOP_WARNING(job,
                 " => Too many " + std::string(what) + ": " + std::to_string(value) + " (limit " +
                     std::to_string(limit) + ")",
                 true);
}

}  // namespace Korvel
