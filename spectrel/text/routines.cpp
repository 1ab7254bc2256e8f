// The text windows' routines in the table of routines by name, and the
// showing of a file in a window.
#include <fstream>
#include <string>

#include "spectrel/text/text.hpp"

namespace Spectrel {

void Show_File(Session& s, LTCX_UI::Window_Id w, const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        s.kit.Append_Line(w, line);
    }
}

void Install_Text_Routines(Session& s) {
    using Plain = void (*)(Session&);
    for (const auto& [name, f] : {std::pair<const char*, Plain>{"liste_hkl", liste_hkl},
                                  {"display_liste_reflexions", display_liste_reflexions},
                                  {"affichage_reflexion_suivante", affichage_reflexion_suivante},
                                  {"affichage_reflexion_precedente", affichage_reflexion_precedente},
                                  {"display_file_infos", display_file_infos},
                                  {"write_filenames_in_a_window", write_filenames_in_a_window}})
        s.routines[name] = [f](Session& ss, std::string_view) { f(ss); };
}

}  // namespace Spectrel
