// Any bytes as a resolution file: the first byte chooses the layout (Res
// and Uni), the rest is the file. The reader must end with its error flag
// and message or with the tables filled; then every reflection look-up and
// the listing block must run on what it accepted.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "resolution/resolution.hpp"
#include "state/irf_data.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"

using namespace Korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = (Korvel_Fuzz::Scratch() / "fuzz.irf").string();
    static Job_State* job = Korvel_Fuzz::Small_Job({4, 8, 4, 4}).release();
    Korvel_Fuzz::Input in(data, size);
    static constexpr int Kinds[][2] = {{1, 0}, {2, 0}, {3, 0}, {-1, 0}, {4, 0}, {8, 0}, {5, 1}, {6, 1}, {1, 2}, {4, 2}};
    const auto& kind = Kinds[in.Byte() % 10];
    std::ofstream(file, std::ios::binary) << in.Rest();

    job->irf = Irf_Data(job->npatt);
    job->patt.pattern[0] = Pattern_Entry{};
    job->patt.pattern[0].Res = kind[0];
    job->patt.pattern[0].Uni = kind[1];
    job->shell.IRF_FILE_NAME[1] = file;
    job->run.RUN_ERROR = false;
    job->run.RUN_ERROR_TEXT.clear();
    const Korvel_Fuzz::Input_End end{*job};
    READ_IRF(*job, 1);
    if (job->run.files.Is_Open(13)) __builtin_trap();   // the file is closed after one pattern
    if (job->run.RUN_ERROR) {
        if (job->run.RUN_ERROR_TEXT.empty()) __builtin_trap();   // an error without its message
        return 0;
    }
    for (float s : {-1.0f, 0.0f, 5.0f, 30.0f, 90.0f, 179.0f, 1.0e30f}) {
        IRF_INTERPOLATE(*job, 1, 1, 3, s, 0.1f, 0.3f, 0.9f);
        IRF_INTERPOLATE(*job, 1, 2, 8, s, 0.1f, 0.3f, 0.9f);
        IRF_SHIFT_INTERPOLATE(*job, 1, 5, s);
    }
    std::ostringstream out;
    Write_Irf_Lines(*job, out, 1);
    if (!out) __builtin_trap();
    return 0;
}
