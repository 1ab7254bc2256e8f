// Any bytes as korvel.dim, read as every run reads it (READ_DIMENSIONS,
// found through KORVEL): the reading either stops the run with its message
// or leaves four dimensions of at least 1 whose work arrays the run can
// allocate.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "state/message_hooks.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

using namespace Korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A job of two pattern slots; nothing is allocated, only the dimensions
    // read and weighed against a limit of 256 MB.
    static Job_State* job = [] {
        auto* j = new Job_State(Korvel_Fuzz::Job_Patterns);
        j->run.hooks = std::make_unique<Recording_Hooks>();
        j->run.ARRAY_MEMORY_LIMIT = std::int64_t(256) << 20;
        ::setenv("KORVEL", Korvel_Fuzz::Scratch().string().c_str(), 1);
        return j;
    }();
    const Korvel_Fuzz::Input_End end{*job};
    job->dims.NumPATT = 1 + int(size % 2);
    Korvel_Fuzz::Write_Scratch_File("korvel.dim", std::string_view(reinterpret_cast<const char*>(data), size));
    if (!Korvel_Fuzz::Run_Reader(*job, [] { READ_DIMENSIONS(*job); })) {
        Korvel_Fuzz::Check(job->run.stop_text.find("korvel.dim") != std::string::npos, "a refusal not naming korvel.dim");
        return 0;
    }
    const Run_Dimensions& d = job->dims;
    Korvel_Fuzz::Check(d.MaxPOINT >= 1 && d.MaxREFLX >= 1 && d.MaxPARAM >= 1 && d.MaxOVERL >= 1, "a dimension below 1");
    std::int64_t total = 0;
    for (const Work_Array_Row& row : Work_Array_Table()) {
        std::int64_t bytes = 0;
        Korvel_Fuzz::Check(Work_Array_Counted_Bytes(row, d, job->npatt, bytes), "a work array beyond 64 bits");
        total += bytes;
    }
    Korvel_Fuzz::Check(total <= job->run.ARRAY_MEMORY_LIMIT, "dimensions beyond what the run may allocate");
    return 0;
}
