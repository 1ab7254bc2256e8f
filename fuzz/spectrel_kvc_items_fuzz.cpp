// Any bytes as the control file the plotter takes its cell, wavelength and
// space group from: the three items read in turn, the cell of the hkl
// generation always the program's, the group's number within 0 to 230.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "spectrel/crystal/crystal.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::filesystem::path dir =
        LTCX_Testing::Scratch_Path("spectrel_kvc_items_fuzz");
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "f.kvc";
    {
        std::ofstream out(file, std::ios::binary);
        out << in.Rest();
    }
    static LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    for (const char* item : {"CELL", "WAVE", "SPACE_GROUP"}) Spectrel::read_kvc_file(s, file.string(), item);
    const Spectrel::Hkl_Gen_Module& h = Spectrel::Hkl_Gen_Of(s);
    for (int k = 0; k < 3; ++k)
        Korvel_Fuzz::Check(h.cell_lengths[std::size_t(k)] == float(s.st.cell[k]) || std::isnan(s.st.cell[k]),
                           "the generation's cell is not the program's");
    Korvel_Fuzz::Check(h.spg_number >= 0 && h.spg_number <= 230, "a group number outside 0 to 230");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
