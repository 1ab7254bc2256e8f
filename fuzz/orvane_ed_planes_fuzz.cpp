// The electron-diffraction plane file. Whatever it reads: at most forty
// planes, all selected, the centred nets stored as primitive ones.
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "orvane/visualiser.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LTCX_UI::Recording_Kit kit;
    Orvane::Visualiser v(kit);
    std::ostringstream console;
    v.console = &console;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Orvane::Read_ED_Plane_File(v, in);
    const auto& ed = v.ed;
    Korvel_Fuzz::Check(ed.Num_Planes >= 0 && ed.Num_Planes <= Orvane::Max_Planes, "at most forty planes");
    for (int k = 0; k < ed.Num_Planes; ++k) {
        Korvel_Fuzz::Check(ed.Planes[k].Selected, "every plane read is selected");
        const char c = ed.Planes[k].Cent_Type;
        Korvel_Fuzz::Check(c != 'C' && c != 'c' && c != 'L' && c != 'l', "centred nets stored as P");
    }
    return 0;
}
