// LCF input of Rigidor: at most ten molecules, frames only for molecules
// read, and a cell only when the cell routine built one.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "rigidor/rigidor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path =
        LTCX_Testing::Scratch_Path("rigidor_fuzz.lcf").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    static std::ostringstream sink;
    sink.str("");
    auto st = std::make_unique<Rigidor::Rigidor_State>();
    st->Console = &sink;
    st->Input_Name = path;
    Rigidor::Read_Molecule_File(*st);
    Korvel_Fuzz::Check(st->N_Molecules >= 0 && st->N_Molecules <= Rigidor::Max_Molecules, "molecule count");
    for (int i = st->N_Molecules; i < Rigidor::Max_Molecules; ++i)
        Korvel_Fuzz::Check(!st->Frame[std::size_t(i)].Given, "a frame of a molecule not read");
    if (st->Cell_Given) Korvel_Fuzz::Check(std::isfinite(st->Cell.volume) && st->Cell.volume > 0.0f, "cell without volume");
    // The output of such a file would take every molecule through its conversions.
    if (st->N_Molecules > 0 && size < 4096) {
        std::ostringstream out;
        Rigidor::Convert_Molecules(*st, out);
    }
    return 0;
}
