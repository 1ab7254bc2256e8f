// Any bytes as the flux histogram of a Laue pattern (W_HISTOGRAM, read by
// READ_LAUE_HISTOGRAM when the pattern's conditions are written): it stops
// the run with its message, or gives at most MaxPOINT points, each
// wavelength with its flux, and the pattern's wavelength range from them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "setup/pattern_globals.hpp"
#include "state/pattern_flags.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

using namespace Korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Job_State* job;   // static: the readers' lambdas take it without a capture
    job = &Korvel_Fuzz::Side_File_Job();
    const Korvel_Fuzz::Input_End end{*job};
    Pattern_Entry& p = job->patt.pattern[0];
    p.Histogram_File =
        Korvel_Fuzz::Write_Scratch_File("flux.his", std::string_view(reinterpret_cast<const char*>(data), size));
    if (!Korvel_Fuzz::Run_Reader(*job, [] { READ_LAUE_HISTOGRAM(*job, 1); })) return 0;
    const Laue_Histogram& h = job->setup.histogram[0];
    Korvel_Fuzz::Check(h.NUM_HIST_POINTS >= 1 && h.NUM_HIST_POINTS <= job->dims.MaxPOINT &&
                           std::size_t(h.NUM_HIST_POINTS) == h.HISTOGRAM_LAMBDA.size(),
                       "histogram points beyond the flux column");
    Korvel_Fuzz::Check(p.Lambda_min == h.HISTOGRAM_LAMBDA.front() && p.Lambda_max == h.HISTOGRAM_LAMBDA.back(),
                       "a wavelength range not the histogram's");
    return 0;
}
