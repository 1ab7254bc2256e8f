// The listing (.out, channel 7) and summary (.sum, channel 8) of the set-up.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "state/job_state.hpp"
#include "state/run_state.hpp"

namespace Korvel::Setup_Listing {

inline constexpr int Listing = 7, Summary = 8;

inline std::ostream& Out(Job_State& job) { return job.run.Out(Listing); }
inline std::ostream& Sum(Job_State& job) { return job.run.Out(Summary); }

// One line (or several) to the listing, the summary or both.
inline void Out(Job_State& job, const std::string& s) { Out(job) << s << '\n'; }
inline void Sum(Job_State& job, const std::string& s) { Sum(job) << s << '\n'; }
inline void Both(Job_State& job, const std::string& s) {
    Out(job, s);
    Sum(job, s);
}
inline void Out_Lines(Job_State& job, const std::vector<std::string>& t) {
    for (const auto& s : t) Out(job, s);
}
inline void Sum_Lines(Job_State& job, const std::vector<std::string>& t) {
    for (const auto& s : t) Sum(job, s);
}
inline void Both_Lines(Job_State& job, const std::vector<std::string>& t) {
    for (const auto& s : t) Both(job, s);
}

}  // namespace Korvel::Setup_Listing
