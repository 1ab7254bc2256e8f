// The visualiser's input file (an LCF file with its keywords). Whatever it
// reads, the records stay consistent: every counted reflection has its
// entry, at most three cells, a positive d_min unless the reading failed.
#include <sstream>
#include <string>

#include "formats/structure_records.hpp"
#include "fuzz_input.hpp"
#include "orvane/visualiser.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LTCX_UI::Recording_Kit kit;
    Orvane::Visualiser v(kit);
    std::ostringstream console;
    v.console = &console;
    LTCX_Structure_Files::File_Lines_Type lines;
    LTCX_Structure_Files::Get_Text_Lines(std::string(reinterpret_cast<const char*>(data), size), lines, "fuzz.lcf");
    if (lines.nlines == 0) return 0;
    Orvane::Read_Input_Lines(v, lines);
    const auto& r = v.refl.Reflections;
    Korvel_Fuzz::Check(r.NRef == int(r.Ref.size()), "every counted reflection has its entry");
    Korvel_Fuzz::Check(v.crystal.Num_Cells >= 0 && v.crystal.Num_Cells <= Orvane::Max_Cells, "at most three cells");
    Korvel_Fuzz::Check(v.ed.Num_Planes >= 0 && v.ed.Num_Planes <= Orvane::Max_Planes, "at most forty planes");
    if (!v.view.Input_Error) Korvel_Fuzz::Check(v.crystal.D_Min > 0, "a positive d_min");
    return 0;
}
