// Internal to the phase steps of the set-up: where their lines go and the
// routines they share.
#pragma once

#include <string>

#include "setup/listing.hpp"

namespace Korvel::Phase_Listing {

inline void Out(Job_State& job, const std::string& s) { Setup_Listing::Out(job) << s << '\n'; }
inline void Sum(Job_State& job, const std::string& s) { Setup_Listing::Sum(job) << s << '\n'; }
inline void Both(Job_State& job, const std::string& s) {
    Out(job, s);
    Sum(job, s);
}

// The description lines of a shift model in the profile block (ModS).
void Shift_Description(Job_State& job, int mods);

}  // namespace Korvel::Phase_Listing
