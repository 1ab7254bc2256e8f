// The phase blocks of a text read and written as READ_KVC_BODY and
// WRITE_KVC take them, for the tests of the phase readers.
#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "control_file/kvc_frame.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"

namespace Korvel::Testing {

// The phases of `text`; false at the first error.
inline bool Read_Phases(Job_State& job, const std::string& text, int nph = 1) {
    auto& state = LTCX_String_Utilities::FindFMT_State;
    std::istringstream in(text);
    Kvc_Lines lines(in, "test.kvc");
    state = {};
    job.kvc.Nph = nph;
    for (int p = 1; p <= nph; ++p) {
        READ_KVC_PHASE(job, lines, p);
        if (state.code != 0) return false;
        const int jbt = std::abs(job.stfac.phase[std::size_t(p - 1)].Jbt);
        if (jbt != 3 && !(jbt == 2 && job.phase.phase[std::size_t(p - 1)].Nat == 0)) {
            READ_KVC_ATOMS(job, lines, p);
            if (state.code != 0) return false;
        }
    }
    return true;
}

inline std::string Write_Phases(Job_State& job) {
    std::ostringstream out;
    for (int p = 1; p <= job.kvc.Nph; ++p) WRITE_KVC_PHASE_HEAD(job, out, p);
    return out.str();
}

// The message lines of the reading error, without trailing blanks.
inline std::vector<std::string> Report() {
    const auto& state = LTCX_String_Utilities::FindFMT_State;
    std::vector<std::string> r;
    for (int k = 0; k < state.report_count; ++k) r.emplace_back(LTCX_Text::Trimmed(state.report[std::size_t(k)]));
    return r;
}

}  // namespace Korvel::Testing
