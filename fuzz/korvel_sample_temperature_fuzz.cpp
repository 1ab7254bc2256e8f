// Any bytes as the sample-temperature file of a sequential job
// (READ_SAMPLE_TEMPERATURE for the pattern whose data file is fuzz.dat):
// the pattern gets a finite temperature from a line naming it, or keeps the
// one it had.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "setup/setup.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"

using namespace Korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Job_State* job;   // static: the readers' lambdas take it without a capture
    job = &Korvel_Fuzz::Side_File_Job();
    const Korvel_Fuzz::Input_End end{*job};
    job->shell.TEMP_FILE[0] =
        Korvel_Fuzz::Write_Scratch_File("temperatures.txt", std::string_view(reinterpret_cast<const char*>(data), size));
    job->setup.pattern[0].SAMPLE_TEMP = 295.0f;
    if (!Korvel_Fuzz::Run_Reader(*job, [] { READ_SAMPLE_TEMPERATURE(*job, 1); })) return 0;
    Korvel_Fuzz::Check(std::isfinite(job->setup.pattern[0].SAMPLE_TEMP), "a temperature that is not a number");
    return 0;
}
