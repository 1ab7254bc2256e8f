// Any bytes as a control file: the reader must end with its error record or
// with the tables filled, never crash or hang, and whatever it accepts must
// be written again without fault. The phase blocks are taken line by line
// up to "!END-PHASE", as the control-file tests do.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control_file/control_file.hpp"
#include "control_file/kvc_frame.hpp"
#include "math/free_format.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"

using namespace Korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One job state for every input: each reading starts from the reset.
    static Job_State* job = [] {
        auto* j = new Job_State();
        j->run.hooks = std::make_unique<Recording_Hooks>();
        j->shell.CODEFIL[0] = "fuzz";
        j->shell.CODEFIL[1] = "fuzz";
        j->shell.DATA_EXT[1] = ".dat";
        return j;
    }();
    static std::vector<std::string> phase_lines;
    Kvc_Sections& s = job->kvc_sections;
    s.READ_KVC_PHASE = [](Job_State&, Kvc_Lines& in, int) {
        std::string line;
        while (in.Raw(line)) {
            phase_lines.push_back(line);
            if (line.rfind("!END-PHASE", 0) == 0) break;
        }
    };
    s.READ_KVC_ATOMS = s.READ_KVC_PROFILE = s.READ_KVC_SOFT_CONSTRAINTS = [](Job_State&, Kvc_Lines&, int) {};
    s.READ_KVC_CLOSING = [](Job_State&, Kvc_Lines&) {};
    s.WRITE_KVC_PHASE = [](Job_State&, std::ostream& out, int) {
        for (const std::string& l : phase_lines) out << l << '\n';
    };
    s.WRITE_KVC_CLOSING = [](Job_State&, std::ostream&) {};

    phase_lines.clear();
    job->run.pending.clear();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Read_Kvc_Stream(*job, in, "fuzz.kvc");
    auto& st = LTCX_String_Utilities::FindFMT_State;
    if (st.code != 0) {
        if (st.report_count == 0) __builtin_trap();   // an error without its message
        return 0;
    }
    std::ostringstream out;
    Write_Kvc_Lines(*job, out);
    if (!out) __builtin_trap();
    return 0;
}
