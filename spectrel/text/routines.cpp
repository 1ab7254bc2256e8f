// The text windows' routines in the table of routines by name, and the
// showing of a file in a window.
#include <fstream>
#include <string>

#include "spectrel/text/text.hpp"

#include "math/line_ends.hpp"

namespace Spectrel {

// Sizes and places come in as fractions of the screen and are cut to whole pixels: w = 0.5 on a
// screen 1920 wide gives 960.
LTCX_UI::Window_Id Text_Window(Session& s, const std::string& title, double x, double y, double w, double h) {
    const LTCX_UI::Pixel_Size screen = s.kit.Screen_Size();
    // The order changes here: size goes before place, though the parameters give x and y first.
    const LTCX_UI::Window_Id id = s.kit.Open_Child_Window(
        {title, int(w * screen.width), int(h * screen.height), int(x * screen.width), int(y * screen.height)});
    s.kit.Open_Text_Pane(id);
    // Lines marked with the mouse go to the clipboard (drag_proc).
    s.kit.Report_Marked_Lines(id, true);
    return id;
}

void Close_Text_Window(Session& s, LTCX_UI::Window_Id& w) {
    // The handle comes by reference and is reset below, so a second close of the same variable
    // does nothing.
    if (w != LTCX_UI::No_Window) s.kit.Close_Child_Window(w);
    w = LTCX_UI::No_Window;
}

void Show_File(Session& s, LTCX_UI::Window_Id w, const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (LTCX_Lines::Get_Line(in, line)) {
        // Binary reading can leave the '\r' of a CRLF line end, so one is dropped; the empty test
        // must come first, since back() needs a character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        s.kit.Append_Line(w, line);
    }
}

void Install_Text_Routines(Session& s) {
    using Plain = void (*)(Session&);
    // The first entry spells out the pair type, which the bare braces after it take on. Each
    // lambda keeps its own copy of the function pointer and ignores the text argument.
    for (const auto& [name, f] : {std::pair<const char*, Plain>{"liste_hkl", liste_hkl},
                                  {"display_liste_reflexions", display_liste_reflexions},
                                  {"affichage_reflexion_suivante", affichage_reflexion_suivante},
                                  {"affichage_reflexion_precedente", affichage_reflexion_precedente},
                                  {"display_file_infos", display_file_infos},
                                  {"write_filenames_in_a_window", write_filenames_in_a_window}})
        s.routines[name] = [f = f](Session& ss, std::string_view) { f(ss); };
}

}  // namespace Spectrel
