// The listing (.out, channel 7) and summary (.sum, channel 8) of the set-up.
#pragma once

#include <ostream>

#include "run/job_state.hpp"

namespace Korvel::Setup_Listing {

inline constexpr int Listing = 7, Summary = 8;

inline std::ostream& Out(Job_State& job) { return job.run.files.Out(Listing); }
inline std::ostream& Sum(Job_State& job) { return job.run.files.Out(Summary); }

}  // namespace Korvel::Setup_Listing
