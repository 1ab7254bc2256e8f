// The recording kit's child-window frame: a toolbar and a status bar per
// child window, recorded and kept for the tests to read back.
#include <string>

#include "math/error_state.hpp"
#include "ui/recording_kit.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

// The call is recorded before it is checked, so a refused one still leaves its line. A new bar
// clears the enabled and checked maps, which also drops states set for menu items of that window;
// the status parts stay.
void Recording_Kit::Show_Child_Toolbar(Window_Id w, const Toolbar& bar) {
    Record("Show_Child_Toolbar(" + std::to_string(w) + ", " + std::to_string(bar.id) + ")");
    // Returning here keeps the operator[] below from making a frame for the main window or for a
    // window not found.
    if (w == Main_Window || !Find_Window(w, "Show_Child_Toolbar")) return;
    Child_Frame& f = child_frames_[w];
    f.bar = bar;
    f.has_bar = true;
    f.enabled.clear();
    f.checked.clear();
    // The enabled map doubles as the list of known button ids. A button with id 0 gets no entry
    // and cannot be addressed later.
    for (const Toolbar_Button& b : bar.buttons)
        if (b.id != 0) f.enabled[b.id] = true;
}

namespace {

// Searches submenus by recursion. Items with id 0 do not match, so asking for id 0 gives false.
bool Menu_Has(const Menu& menu, int id) {
    for (const Menu_Item& it : menu)
        if ((it.id != 0 && it.id == id) || Menu_Has(it.items, id)) return true;
    return false;
}

}  // namespace

void Recording_Kit::Set_Child_Button_Enabled(Window_Id w, int id, bool enabled) {
    Record("Set_Child_Button_Enabled(" + std::to_string(w) + ", " + std::to_string(id) + ", " +
           (enabled ? "on" : "off") + ")");
    if (!Child_Id_Known(w, id, "Set_Child_Button_Enabled")) return;
    // A menu item without a button keeps its state beside the buttons'.
    child_frames_[w].enabled[id] = enabled;
}

// A stored state wins. Without one, an id found in the child's menu counts as enabled and an
// unknown id as disabled.
bool Recording_Kit::Child_Button_Enabled(Window_Id w, int id) {
    auto it = child_frames_.find(w);
    if (it != child_frames_.end()) {
        auto b = it->second.enabled.find(id);
        if (b != it->second.enabled.end()) return b->second;
    }
    const Menu* menu = Child_Menu(w);
    return menu && Menu_Has(*menu, id);
}

void Recording_Kit::Set_Child_Button_Checked(Window_Id w, int id, bool checked) {
    Record("Set_Child_Button_Checked(" + std::to_string(w) + ", " + std::to_string(id) + ", " +
           (checked ? "on" : "off") + ")");
    if (Child_Id_Known(w, id, "Set_Child_Button_Checked")) child_frames_[w].checked[id] = checked;
}

// Accepts an id that has an enabled entry or stands in the child's menu. It uses find, so a
// question about an unknown window creates no frame.
bool Recording_Kit::Child_Id_Known(Window_Id w, int id, const char* caller) {
    auto it = child_frames_.find(w);
    const Menu* menu = Child_Menu(w);
    if ((it != child_frames_.end() && it->second.enabled.count(id)) || (menu && Menu_Has(*menu, id))) return true;
    Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": no button " + std::to_string(id));
    return false;
}

// An id whose check was never set reads as unchecked, without an error.
bool Recording_Kit::Child_Button_Checked(Window_Id w, int id) {
    auto it = child_frames_.find(w);
    if (it == child_frames_.end()) return false;
    auto b = it->second.checked.find(id);
    return b != it->second.checked.end() && b->second;
}

void Recording_Kit::Set_Child_Status_Parts(Window_Id w, std::span<const int> widths) {
    std::string line = "Set_Child_Status_Parts(" + std::to_string(w);
    for (int v : widths) line += ", " + std::to_string(v);
    Record(line + ")");
    if (w == Main_Window || !Find_Window(w, "Set_Child_Status_Parts")) return;
    // The number of widths sets the number of parts, and earlier texts are blanked. The widths
    // themselves go into the record alone.
    child_frames_[w].status.assign(widths.size(), {});
}

void Recording_Kit::Set_Child_Status_Text(Window_Id w, int part, std::string_view text) {
    Record("Set_Child_Status_Text(" + std::to_string(w) + ", " + std::to_string(part) + ", " + Record_Text(text) +
           ")");
    auto it = child_frames_.find(w);
    // Parts count from 1: after three widths, parts 1 to 3 are stored at indexes 0 to 2, while 0
    // and 4 are refused.
    if (it == child_frames_.end() || part < 1 || part > int(it->second.status.size())) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Set_Child_Status_Text: no status part " + std::to_string(part));
        return;
    }
    it->second.status[std::size_t(part - 1)] = std::string(text);
}

// The same bounds as in Set_Child_Status_Text, but a miss gives an empty text with no error and no
// record line.
std::string Recording_Kit::Child_Status_Text(Window_Id w, int part) {
    auto it = child_frames_.find(w);
    if (it == child_frames_.end() || part < 1 || part > int(it->second.status.size())) return {};
    return it->second.status[std::size_t(part - 1)];
}

const Toolbar* Recording_Kit::Child_Toolbar(Window_Id w) const {
    auto it = child_frames_.find(w);
    // has_bar tells a frame made for status parts alone from one with a toolbar. The pointer goes
    // into the stored frame, so the next Show_Child_Toolbar for the window changes what it shows.
    return it != child_frames_.end() && it->second.has_bar ? &it->second.bar : nullptr;
}

}  // namespace LTCX_UI
