// The small box that says a file is being read, then processed.
#include "spectrel/dialogs/dialogs.hpp"
#include "math/fixed_text.hpp"

namespace Spectrel {

// Shows a small box without buttons that names the step in progress, and keeps its window id in
// the session so that the next call can remove it before loading another.
void create_reading_data_box(Session& s, std::string_view kind) {
    LTCX_UI::Window_Id& box = s.menus.reading_box;
    if (box != LTCX_UI::No_Window && s.kit.Modeless_Loaded(box)) s.kit.Modeless_Unload(box);
    box = LTCX_UI::No_Window;
    // Any other kind gets the combined text.
    const bool read = kind == "read", process = kind == "process";
    const char* text = read ? "Spectrel is reading the data"
                     : process ? "Processing data for plot. Please wait ..."
                               : "Reading and process the data";
    LTCX_UI::Dialog_Template t;
    t.id = read ? 9001 : process ? 9002 : 9003;  // one dialog id a text
    t.caption = std::string(LTCX_Text::Trimmed(s.st.file_name)) + ":";
    t.width = 250, t.height = 30;
    t.controls.push_back({1, LTCX_UI::Control_Kind::Label, text, 8, 10, process ? 200 : 130, 10});
    const LTCX_UI::Pixel_Size screen = s.kit.Screen_Size();
    // On a 1000 by 800 screen the position is 400, 400.
    box = s.kit.Modeless_Load(t, int(0.4 * screen.width), int(0.5 * screen.height));
}

}  // namespace Spectrel
