// Any text as a symbolic parameter name, against the largest job: the parser
// must end with "not recognised" (all zero, status 1) or with a key inside
// the job's tables.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.hpp"
#include "codes/param_names.hpp"
#include "setup/tests/param_job.hpp"

using namespace Korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and kept for all later ones, so no input pays for making the job
    // again.
    static const auto job = Testing::Full_Name_Job();
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    // The sevens make an untouched key visible: kind 7 passes the test for 0 below and then
    // matches none of the kinds 1 to 4, so the last check fails.
    Param_Name_Key key{7, 7, 7, 7, 7, 7};
    int status = 0;
    PARSE_PARAM_NAME(*job, name, key, status);
    if (key.kind == 0) {
        Korvel_Fuzz::Check(key == Param_Name_Key{} && status == 1, "not recognised: all zero, status 1");
        return 0;
    }
    // Each kind is checked only on the fields it uses. Slots start at 0 for kind 1 but at 1 for
    // the others, and a kind outside 1 to 4 ends in the last branch as false. For kind 4 the
    // vector has only a lower bound here.
    const bool in_job = key.kind == 1
                            ? key.pattern >= 1 && key.pattern <= NPATT && key.slot >= 0 && key.slot <= NGL
                        : key.kind == 2 ? key.phase >= 1 && key.phase <= NPHT && key.atom >= 1 &&
                                              key.atom <= NATS && key.slot >= 1 && key.slot <= NAT_P
                        : key.kind == 3 ? key.phase >= 1 && key.phase <= NPHT && key.pattern >= 1 &&
                                              key.pattern <= NPATT && key.slot >= 1 && key.slot <= MPAR
                                        : key.kind == 4 && key.phase >= 1 && key.phase <= NPHT &&
                                              key.vector >= 1 && key.slot >= 1 && key.slot <= 3;
    Korvel_Fuzz::Check(in_job, "a recognised key inside the job's tables");
    return 0;
}
