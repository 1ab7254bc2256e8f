// Exports of the plot window.
#include "jorren/jorren.hpp"

namespace Jorren {

void Export_ASC(Jorren_State& s) {
    const LTCX_UI::File_Choice c =
        s.kit.Select_Save_File({"Create an ASCII File of the actual vision", "ASCII Files|*.asc|All Files|*.*|",
                                Replace_Extension(s.map.input_name.empty() ? "map" : s.map.input_name, "asc", false),
                                s.map.work_dir});
    if (!c.confirmed) return;
    const std::string keep = s.map.map_file_name;
    s.map.map_file_name = c.path;
    Write_Ascii_Section(s);
    s.map.map_file_name = keep;
}

}  // namespace Jorren
