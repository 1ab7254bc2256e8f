// Any bytes as the phase blocks of a control file: the readers must end with
// their error record or with the tables filled, never crash or hang, and
// whatever they accept must be written and read back without an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "control_file/kvc_frame.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "fuzz_input.hpp"
#include "math/free_format.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"

using namespace Korvel;

namespace {

// The phases as READ_KVC_BODY reads them; false at the first error.
bool Read(Job_State& job, const std::string& text) {
    std::istringstream in(text);
    Kvc_Lines lines(in, "fuzz.kvc");
    LTCX_String_Utilities::FindFMT_State = {};
    for (int p = 1; p <= job.kvc.Nph; ++p) {
        READ_KVC_PHASE(job, lines, p);
        if (LTCX_String_Utilities::FindFMT_State.code != 0) return false;
        const int jbt = std::abs(job.stfac.phase[std::size_t(p - 1)].Jbt);
        if (jbt != 3 && !(jbt == 2 && job.phase.phase[std::size_t(p - 1)].Nat == 0)) {
            READ_KVC_ATOMS(job, lines, p);
            if (LTCX_String_Utilities::FindFMT_State.code != 0) return false;
        }
    }
    return true;
}

std::unique_ptr<Job_State> Fresh() {
    auto j = std::make_unique<Job_State>();
    j->run.hooks = std::make_unique<Recording_Hooks>();
    j->kvc.Nph = 2;
    return j;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto job = Fresh();
    try {
        if (!Read(*job, text)) {
            Korvel_Fuzz::Check(LTCX_String_Utilities::FindFMT_State.report_count != 0, "an error without its message");
            return 0;
        }
        std::ostringstream out;
        for (int p = 1; p <= job->kvc.Nph; ++p) WRITE_KVC_PHASE_HEAD(*job, out, p);
        auto again = Fresh();
        Korvel_Fuzz::Check(Read(*again, out.str()), "a written phase does not read back");
    } catch (const Run_Stop&) {
        // A FILE_HKL file that cannot be read stops the run: a clean end.
    }
    return 0;
}
