// Pattern buffer files of Phaseport: whatever the file holds, the reading
// stays within the seven pattern slots and the sixteen phases, and a file it
// accepts names its output and a phase source.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "phaseport/phaseport.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path =
        LTCX_Testing::Scratch_Path("phaseport_fuzz.buf").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    static std::ostringstream sink;
    sink.str("");
    auto st = std::make_unique<Phaseport::Phaseport_State>();
    st->Console = &sink;
    const bool ok = Phaseport::READ_PATTERN_BUFFER(*st, path);
    Korvel_Fuzz::Check(ok != st->ERR_Conv, "result and error flag disagree");
    Korvel_Fuzz::Check(st->N_Phases >= 0 && st->N_Phases <= Phaseport::Max_Phases, "phase count out of range");
    if (ok) {
        Korvel_Fuzz::Check(st->job.dims.NumPATT >= 1 && st->job.dims.NumPATT <= Phaseport::Max_Patterns, "pattern count");
        Korvel_Fuzz::Check(st->N_Phases >= 1, "an accepted file without phases");
        Korvel_Fuzz::Check(st->Output_Name.size() >= 4 && st->Output_Name.ends_with(".kvc"), "output name");
        Korvel_Fuzz::Check(st->job.kvc.Title.size() <= 150, "title longer than 150");
    }
    return 0;
}
