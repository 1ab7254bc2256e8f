// Profile files of the plotter in every layout (the first byte picks the
// extension .prf or .qtf): a file that reads gives a consistent slot.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "spectrel2006/io/io.hpp"

// Writes the input after its first byte to a scratch file and has Read_Prf_File load it into a
// pattern and a profile record made new for this run. A nonzero status must be -1 with a message,
// and ends the run there. Otherwise the point arrays, the reflection arrays and the counts are
// checked against each other. Only the S_State is kept from one run to the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is no extension to pick, and size - 1 would wrap round.
    if (size < 1) return 0;
    const bool qtf = data[0] & 1;
    const std::string path =
        (LTCX_Testing::Process_Scratch() / (std::string("spectrel_prf_fuzz") + (qtf ? ".qtf" : ".prf")))
            .string();
    // The unnamed stream closes at the end of this statement, so the bytes are written out before
    // the reader opens the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    static Spectrel2006::S_State s;
    s.config.Sep = "/";
    Spectrel2006::Diffraction_Pattern d;
    Spectrel2006::Profile_Info info;
    int status = 0;
    std::string message;
    Spectrel2006::Read_Prf_File(s, path, d, info, status, message);
    if (status != 0) {
        Korvel_Fuzz::Check(status == -1 && !message.empty(), "a failure without its message");
        return 0;
    }
    const std::size_t n = std::size_t(d.npts);
    Korvel_Fuzz::Check(d.npts > 0 && d.x.size() == n && d.y.size() == n && d.ycalc.size() == n, "point arrays");
    Korvel_Fuzz::Check(info.nphases >= 1 && info.nphases <= Spectrel2006::Max_Phases, "phase count");
    Korvel_Fuzz::Check(info.nexcl >= 0 && info.nexcl <= Spectrel2006::Max_Excluded_Regions, "excluded regions");
    const std::size_t nr = std::size_t(info.nrefl);
    Korvel_Fuzz::Check(info.refl_pos.size() == nr && info.refl_phase.size() == nr && info.refl_label.size() == nr &&
                           info.refl_code.size() == nr && info.refl_kvec.size() == nr,
                       "reflection arrays");
    // Phases count from 1: with nphases 2 a reflection may carry 1 or 2, never 0.
    for (int p : info.refl_phase) Korvel_Fuzz::Check(p >= 1 && p <= info.nphases, "a reflection's phase");
    return 0;
}
