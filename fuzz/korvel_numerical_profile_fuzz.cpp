// Any bytes as the numerical profile of a job (fuzz.shp, READ_NUMERICAL_PROFILE
// as the run set-up reads it for a pattern of profile 8): it stops the run
// with its message, or gives a table within its bounds whose abscissae and
// angles ascend.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "setup/setup.hpp"
#include "state/setup_tables.hpp"

using namespace Korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Job_State* job;   // static: the readers' lambdas take it without a capture
    job = &Korvel_Fuzz::Side_File_Job();
    const Korvel_Fuzz::Input_End end{*job};
    Korvel_Fuzz::Write_Scratch_File("fuzz.shp", std::string_view(reinterpret_cast<const char*>(data), size));
    if (!Korvel_Fuzz::Run_Reader(*job, [] { READ_NUMERICAL_PROFILE(*job, 1); })) return 0;
    const Numerical_Profiles& p = job->setup.profiles;
    Korvel_Fuzz::Check(p.NP_NPTS >= 0 && p.NP_NPTS <= NPR && p.NP_NANG >= 0 && p.NP_NANG <= INPR, "a table beyond its bounds");
    for (int i = 1; i < p.NP_NPTS; ++i)
        Korvel_Fuzz::Check(!(p.NP_X[std::size_t(i)] < p.NP_X[std::size_t(i - 1)]), "abscissae out of order");
    for (int j = 1; j < p.NP_NANG; ++j)
        Korvel_Fuzz::Check(!(p.NP_ANGLES[std::size_t(j)] < p.NP_ANGLES[std::size_t(j - 1)]), "angles out of order");
    return 0;
}
