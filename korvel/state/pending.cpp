/*
 * Gathers names in job.run.pending without duplicates and joins them into one message; neither
 * function empties the list.
 */
#include "state/pending.hpp"

#include <algorithm>

#include "state/job_state.hpp"
#include "state/run_state.hpp"

namespace Korvel {

void Note_Pending(Job_State& job, std::string_view name) {
    auto& names = job.run.pending;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

std::string Pending_Message(const Job_State& job) {
    std::string text = " => Not yet built: ";
    // No comma precedes index 0, so A and B give "A, B"; an empty list leaves the bare heading.
    for (std::size_t i = 0; i < job.run.pending.size(); ++i) text += (i ? ", " : "") + job.run.pending[i];
    return text;
}

}  // namespace Korvel
