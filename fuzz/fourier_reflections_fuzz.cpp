// Reflection files (.fou) of the Fourier program: the first byte chooses the
// column layout and the signed-F option, the rest is the file. A table that
// is read must hold finite values, phases in [0, 360), at least one and no
// more rows than the limit; the grid chosen from it must be one the FFT takes, or an error.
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
    Korvel_Fuzz::Input in(data, size);
    const std::uint8_t choice = in.Byte();
    Fourier::Fourier_Job_Type job;
    Fourier::Init_Fourier_Job(job);
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, job.cell);
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup((choice & 4) ? "P 21/c" : "P 1", job.spg);
    job.msf = choice & 1;
    job.columns = (choice & 2) ? Fourier::Column_Layout{1, 2, 3, 0, 0, 6, 0, 4, 5}
                               : Fourier::Column_Layout{1, 2, 3, 4, 5, 0, 6, 0, 0};
    if (choice & 8) {
        job.got_grid = 1;
        job.grid_given = {int(in.Bits(3)), int(in.Bits(3)), 16};
    }
    std::istringstream file{std::string(in.Rest())};
    Fourier::Read_Reflection_Lines(job, file);
    Korvel_Fuzz::Check(job.nref == int(job.refl.size()) && job.nref <= Fourier::Max_Reflections, "count");
    Korvel_Fuzz::Check(job.nref > 0 || job.error, "a file without reflections taken as a table");
    for (const auto& r : job.refl) {
        Korvel_Fuzz::Check(r.Phase >= 0.0f && r.Phase < 360.0f, "phase outside [0, 360)");
        Korvel_Fuzz::Check(std::isfinite(r.Fobs) && std::isfinite(r.Fc) && std::isfinite(r.A) && std::isfinite(r.B),
                           "value not finite");
    }
    job.error = false;
    Fourier::Choose_Grid(job);
    if (!job.error)
        for (int a = 0; a < 3; ++a)
            Korvel_Fuzz::Check(job.ngrid[a] >= 8 && job.ngrid[a] <= Fourier::Max_Map_Side &&
                                   (job.ngrid[a] & (job.ngrid[a] - 1)) == 0,
                               "grid side the FFT or the listing cannot take");
    if (!job.error)
        Korvel_Fuzz::Check((long long)job.ngrid[0] * job.ngrid[1] * job.ngrid[2] <= Fourier::Max_Grid_Points,
                           "a grid beyond the largest map");
    return 0;
}
