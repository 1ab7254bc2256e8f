// Lists of structure files of Phaseport: at most sixteen names are taken,
// each of an existing file.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "phaseport/phaseport.hpp"

// The reader takes a path, so the input goes through a scratch file that each run overwrites; the
// console text goes to a string buffer, emptied first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path =
        LTCX_Testing::Scratch_Path("phaseport_list_fuzz.buf").string();
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the reader opens the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    static std::ostringstream sink;
    sink.str("");
    // The state is kept between inputs, so the count and the error flag are put back by hand
    // before each read.
    static auto st = std::make_unique<Phaseport::Phaseport_State>();
    st->Console = &sink;
    st->N_Phases = 0;
    st->ERR_Conv = false;
    const bool ok = Phaseport::READ_PHASE_LIST(*st, path);
    Korvel_Fuzz::Check(st->N_Phases >= 0 && st->N_Phases <= Phaseport::Max_Phases, "phase count out of range");
    // Names are held from index 1, so slot 0 is not looked at.
    if (ok)
        for (int i = 1; i <= st->N_Phases; ++i)
            Korvel_Fuzz::Check(std::filesystem::exists(st->PHASE_FILES[std::size_t(i)]), "a listed file that does not exist");
    return 0;
}
