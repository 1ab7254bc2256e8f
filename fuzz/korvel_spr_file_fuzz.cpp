// Any bytes as a profile-points file: the reader must end with its error
// record or with a table whose counts agree with what it holds.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "control_file/spr_file.hpp"
#include "korvel_job.hpp"
#include "math/free_format.hpp"
#include "state/run_state.hpp"
#include "state/spr_file.hpp"

using namespace Korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = (Korvel_Fuzz::Scratch() / "fuzz.spr").string();
    static Job_State* job = [] {
        Job_State* j = Korvel_Fuzz::Small_Job({100, 100, 10, 10}).release();
        j->shell.TEMP_FILE[1] = file;
        return j;
    }();
    std::ofstream(file, std::ios::binary) << std::string(reinterpret_cast<const char*>(data), size);
    auto& st = LTCX_String_Utilities::FindFMT_State;
    st.code = 0;
    st.report_count = 0;
    int num_ref = size > 0 ? data[0] % 40 : 0;
    const Korvel_Fuzz::Input_End end{*job};
    READ_SPR(*job, 1, num_ref);
    const Spr_Points& t = job->spr;
    if (t.Npoi != int(t.point.size())) __builtin_trap();
    for (const Spr_Point& p : t.point)
        if (p.n_contributions != int(p.contribution.size())) __builtin_trap();
    if (st.code != 0 && st.report_count == 0) __builtin_trap();   // an error without its message
    return 0;
}
