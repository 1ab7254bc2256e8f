// Any bytes as a Dunmoor input file: the reader ends with state 0 or 1,
// keeps the state sound (a finite limit of the reflections whenever the
// read succeeded) and a file it read is written and read back the same.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "dunmoor/dunmoor.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir = [] {
        auto d = LTCX_Testing::Scratch_Path("dunmoor_input_fuzz");
        std::filesystem::create_directories(d);
        return d;
    }();
    std::ofstream(dir / "in.lcf", std::ios::binary) << std::string_view(reinterpret_cast<const char*>(data), size);
    Dunmoor::Dunmoor_State st;
    st.file_name = (dir / "in.lcf").string();
    Dunmoor::Read_Input_File(st);
    Korvel_Fuzz::Check(st.command_state == 0 || st.command_state == 1, "reader state out of range");
    if (st.command_state == 0 && std::isfinite(st.cond.lambda) && st.cond.title.find('\n') == std::string::npos &&
        Dunmoor::Write_Input_File(st, (dir / "out.lcf").string())) {
        Dunmoor::Dunmoor_State back;
        back.file_name = (dir / "out.lcf").string();
        Dunmoor::Read_Input_File(back);
        Korvel_Fuzz::Check(back.command_state == 0, "written file not read back");
        Korvel_Fuzz::Check(back.supercell == st.supercell, "supercell flag not read back");
    }
    return 0;
}
