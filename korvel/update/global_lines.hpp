// The columns of one pattern's global slots in the update listings: value,
// shift and deviation (listing) or value and deviation (summary, keyword
// file), read from PATTERN_GLOBALS as they stand after the shifts.
#pragma once

#include <string>

#include "math/fixed_format.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "update/update.hpp"

namespace Korvel {

struct Global_Values {
    const Job_State& job;
    int pattern;
    const Global_Changes& g;

    float V(int k) const { return job.globals.value[Pattern_Globals::Index(k, pattern)]; }
    bool Refined(int k) const { return job.globals.number[Pattern_Globals::Index(k, pattern)] != 0; }
    // Fw.d, or Gw.d when `general`; a value (a deviation of a poorly
    // determined slot) that fills or overflows Fw.d is written whole.
    static std::string Num(float x, int w, int d, bool general) {
        return general ? LTCX_Format::Fmt_G(x, w, d) : LTCX_Format::Fmt_F_Wide(x, w, d);
    }
    std::string VSD(int k, int w, int d, bool general = false) const {
        return Num(V(k), w, d, general) + Num(g.Shift(k), w, d, general) + Num(g.Sigma(k), w, d, general);
    }
    std::string VS(int k, int w, int d, bool general = false) const {
        return Num(V(k), w, d, general) + Num(g.Sigma(k), w, d, general);
    }
};

}  // namespace Korvel
