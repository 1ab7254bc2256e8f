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
#include "korvel_job.hpp"
#include "math/free_format.hpp"
#include "state/fatal.hpp"
#include "state/kvc_frame.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"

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

// One of two small jobs (the input's and the read-back's), each reset when
// made and again at the end of every input that used it (Used_Job): the
// reset frees what the reading allocated within the same input, which
// libFuzzer otherwise takes for a possible leak and runs again.
Job_State& Job(int which) {
    static Job_State* jobs[2] = {Korvel_Fuzz::Small_Job().release(), Korvel_Fuzz::Small_Job().release()};
    static const bool reset = [] {
        for (Job_State* j : jobs) Korvel_Fuzz::Reset(*j);
        return true;
    }();
    (void)reset;
    Job_State& j = *jobs[which];
    j.kvc.Nph = 2;
    return j;
}

struct Used_Job {
    Job_State& job;
    ~Used_Job() {
        Korvel_Fuzz::Reset(job);
        Korvel_Fuzz::End_Input(job);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Job_State& job = Job(0);
    const Used_Job end{job};
    try {
        if (!Read(job, text)) {
            Korvel_Fuzz::Check(LTCX_String_Utilities::FindFMT_State.report_count != 0, "an error without its message");
            return 0;
        }
        std::ostringstream out;
        for (int p = 1; p <= job.kvc.Nph; ++p) WRITE_KVC_PHASE_HEAD(job, out, p);
        // In a whole control file more lines follow the phases; one stands for
        // them, so a reader that looks ahead for an optional line finds it.
        Job_State& again = Job(1);
        const Used_Job end_again{again};
        Korvel_Fuzz::Check(Read(again, out.str() + "END\n"), "a written phase does not read back");
    } catch (const Run_Stop&) {
        // A FILE_HKL file that cannot be read stops the run: a clean end.
    }
    return 0;
}
