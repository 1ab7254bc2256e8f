// Maximum-entropy density files of the Fourier program, read into the cell
// of a P 2/m job. A map that is read holds one finite value per grid point.
#include <cmath>
#include <sstream>

#include "fourier/fourier_job.hpp"
#include "fuzz_input.hpp"
#include "messages_console/messages_console.hpp"
#include "symmetry/space_group_builder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::ostringstream sink;
    LTCX_Messages_Console::Console().out = &sink;
    sink.str("");
    Fourier::Fourier_Job_Type job;
    Fourier::Init_Fourier_Job(job);
    job.mem_name = "fuzz.mem";
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, job.cell);
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 2/m", job.spg);
    std::istringstream file{std::string(reinterpret_cast<const char*>(data), size)};
    Fourier::Read_MEM_Density(job, file);
    if (!job.error) {
        Korvel_Fuzz::Check(job.rho.size() == std::size_t(job.ngrid[0]) * std::size_t(job.ngrid[1]) *
                                                 std::size_t(job.ngrid[2]),
                           "map size differs from its grid");
        for (float v : job.rho) Korvel_Fuzz::Check(std::isfinite(v), "density not finite");
    }
    return 0;
}
