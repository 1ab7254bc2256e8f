// The columns the atom blocks of the update share: a deviation in units of
// the last digits in parentheses, and a listing array of shifts and
// deviations filled by the slot rule with the cap of the listing.
#pragma once

#include <cmath>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/run_scalars.hpp"
#include "update/slot_rule.hpp"

namespace Korvel {

// "(" the deviation in units of the last digits, truncated toward zero, ")":
// Iw, or the whole number when it is wider (the large deviation of a
// parameter the data hardly fix), never asterisks.
inline std::string Sigma_Digits(float v, int w) {
    if (!(std::fabs(v) < 1.0e18f)) return "(" + std::string(LTCX_Text::Trimmed(LTCX_Format::Fmt_ES(v, 12, 3))) + ")";
    const long long n = static_cast<long long>(v);
    const std::string s = LTCX_Format::Fmt_I(n, w);
    return "(" + (s.find('*') == std::string::npos ? s : LTCX_Format::Fmt_I(n, 0)) + ")";
}
// The same with the blank that follows it in the atom lines.
inline std::string Paren(float v, int w) { return Sigma_Digits(v, w) + " "; }

// Moves slot k of atom a with R_at into the listing arrays; a deviation of 1
// or more is listed as 0.999999 (SVALX keeps the true value).
inline void Update_Atom_Slot(Job_State& job, Update_Cycle& uc, int a, int k, float* shift, float* dev) {
    auto& at = job.atoms;
    const std::size_t x = Atom_Tables::Index(a, k);
    const Slot_Change c = Update_Slot(job, uc, at.value[x], at.number[x], at.code[x], job.kvc.R_at);
    shift[k - 1] = c.shift;
    dev[k - 1] = c.sigma >= 1.0f ? 0.999999f : c.sigma;
}

}  // namespace Korvel
