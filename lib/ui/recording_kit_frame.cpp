// The recording kit's main-window frame: item states, toolbars, status
// bar, cursor, the further selectors and choosers, real fields, discs.
#include <string>

#include "ui/recording_kit.hpp"
#include "ui/window_place.hpp"

namespace LTCX_UI {

namespace {

using LTCX_Error::Set_Error;

const char* Place_Name(Toolbar_Place p) { return p == Toolbar_Place::Top ? "top" : "bottom"; }

const char* Shape_Name(Cursor_Shape s) {
    switch (s) {
        case Cursor_Shape::Arrow:
            return "arrow";
        case Cursor_Shape::Cross:
            return "cross";
        case Cursor_Shape::Move:
            return "move";
        case Cursor_Shape::Busy:
            return "busy";
    }
    return "?";
}

const char* On(bool b) { return b ? "on" : "off"; }

// Takes the front entry of a script and removes it, so successive calls use the entries in order,
// one per call. An empty script gives a default-constructed Choice and sets ran_out. The flag is
// never cleared here, so one shortfall stays visible after later calls succeed.
template <class Choice>
Choice Next(std::deque<Choice>& script, bool& ran_out) {
    Choice c;
    if (!script.empty()) {
        c = script.front();
        script.pop_front();
    } else {
        ran_out = true;
    }
    return c;
}

std::string Request_Text(const File_Request& r) {
    return Record_Text(r.title) + ", " + Record_Text(r.filter) + ", " + Record_Text(r.initial_name) + ", " +
           Record_Text(r.folder);
}

}  // namespace

// A new main window starts with its own frame.
void Recording_Kit::Reset_Frame() {
    enabled_.clear();
    texts_.clear();
    popups_.clear();
    top_bar_ = bottom_bar_ = Toolbar{};
    status_widths_.clear();
    status_.clear();
    cursor_ = Cursor_Shape::Arrow;
    report_presses_ = true;
    report_releases_ = report_moves_ = false;
}

// Walks the menu tree depth first and files each item by its id, or by its text when the id is 0.
// Everything starts enabled. Since the maps are keyed this way, two items with one id share a
// single state and the later text wins, and two popups with the same text are switched together.
void Recording_Kit::Collect_Frame(const Menu& menu) {
    for (const Menu_Item& item : menu) {
        if (item.id != 0) {
            enabled_[item.id] = true;
            texts_[item.id] = item.text;
        } else {
            popups_[item.text] = true;
        }
        Collect_Frame(item.items);
    }
}

void Recording_Kit::Set_Menu_Enabled(int id, bool enabled) {
    Record("Set_Menu_Enabled(" + std::to_string(id) + ", " + (enabled ? "enabled" : "disabled") + ")");
    enabled_[id] = enabled;  // a toolbar-only button has no menu entry
}

// An id that was never filed counts as enabled; Popup_Enabled answers the opposite way, with false
// for a text it doesn't know.
bool Recording_Kit::Menu_Enabled(int id) {
    auto it = enabled_.find(id);
    return it == enabled_.end() || it->second;
}

// The call is recorded before the lookup, so a failing call still leaves its line. Unlike
// Set_Menu_Enabled, it never adds an entry: an unknown popup is an error and the map stays as it
// was.
void Recording_Kit::Set_Popup_Enabled(std::string_view popup_text, bool enabled) {
    Record("Set_Popup_Enabled(" + Record_Text(popup_text) + ", " + (enabled ? "enabled" : "disabled") + ")");
    auto it = popups_.find(popup_text);
    if (it == popups_.end()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Set_Popup_Enabled: no popup " + std::string(popup_text));
        return;
    }
    it->second = enabled;
}

bool Recording_Kit::Popup_Enabled(std::string_view popup_text) const {
    auto it = popups_.find(popup_text);
    return it != popups_.end() && it->second;
}

void Recording_Kit::Set_Menu_Text(int id, std::string_view text) {
    Record("Set_Menu_Text(" + std::to_string(id) + ", " + Record_Text(text) + ")");
    auto it = texts_.find(id);
    if (it == texts_.end()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Set_Menu_Text: no menu item " + std::to_string(id));
        return;
    }
    it->second = text;
}

std::string Recording_Kit::Menu_Text(int id) {
    auto it = texts_.find(id);
    return it == texts_.end() ? std::string() : it->second;
}

// Builds the button list for the record, with a bar for each id of 0. A toolbar with id 5 and
// picture-less buttons 10, 0, 11 at the top gives "Show_Toolbar(top, 5: 10 | 11)". The toolbar is
// then stored whole, replacing the one kept for that place.
void Recording_Kit::Show_Toolbar(Toolbar_Place place, const Toolbar& bar) {
    std::string ids;
    for (const Toolbar_Button& b : bar.buttons) {
        ids += b.id == 0 ? std::string(" |") : " " + std::to_string(b.id);
        if (b.picture != Standard_Picture::None) ids += std::string("=") + Standard_Picture_Name(b.picture);
    }
    Record("Show_Toolbar(" + std::string(Place_Name(place)) + ", " + std::to_string(bar.id) + ":" + ids + ")");
    (place == Toolbar_Place::Top ? top_bar_ : bottom_bar_) = bar;
}

void Recording_Kit::Remove_Toolbar(Toolbar_Place place) {
    Record("Remove_Toolbar(" + std::string(Place_Name(place)) + ")");
    (place == Toolbar_Place::Top ? top_bar_ : bottom_bar_) = Toolbar{};
}

int Recording_Kit::Toolbar_Shown(Toolbar_Place place) {
    return (place == Toolbar_Place::Top ? top_bar_ : bottom_bar_).id;
}

// An id of 0 stands for no toolbar, hence the null result. Otherwise the pointer refers to the
// kit's own member, so a later Show_Toolbar or Remove_Toolbar for the same place changes what the
// caller sees through it.
const Toolbar* Recording_Kit::Toolbar_At(Toolbar_Place place) const {
    const Toolbar& t = place == Toolbar_Place::Top ? top_bar_ : bottom_bar_;
    return t.id == 0 ? nullptr : &t;
}

void Recording_Kit::Set_Status_Parts(std::span<const int> widths) {
    std::string w;
    for (int v : widths) w += (w.empty() ? "" : ", ") + std::to_string(v);
    Record("Set_Status_Parts(" + w + ")");
    status_widths_.assign(widths.begin(), widths.end());
    // Texts are keyed by part number, so those of the old division must go or they would turn up
    // in the new parts.
    status_.clear();
}

void Recording_Kit::Set_Status_Text(int part, std::string_view text) {
    Record("Set_Status_Text(" + std::to_string(part) + ", " + Record_Text(text) + ")");
    // Parts count from 1. With two widths set, parts 1 and 2 are accepted, while 0 and 3 raise the
    // error and store nothing.
    if (part < 1 || part > int(status_widths_.size())) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Set_Status_Text: no status part " + std::to_string(part));
        return;
    }
    status_[part] = text;
}

std::string Recording_Kit::Status_Text(int part) {
    auto it = status_.find(part);
    return it == status_.end() ? std::string() : it->second;
}

void Recording_Kit::Set_Cursor(Cursor_Shape shape) {
    Record(std::string("Set_Cursor(") + Shape_Name(shape) + ")");
    cursor_ = shape;
}

void Recording_Kit::Report_Mouse(bool press, bool release, bool move) {
    Record(std::string("Report_Mouse(press ") + On(press) + ", release " + On(release) + ", move " + On(move) +
           ")");
    report_presses_ = press;
    report_releases_ = release;
    report_moves_ = move;
}

// The answer is drawn from the script first because the record line holds both the request and its
// outcome. The path is written only for a confirmed choice.
File_Choice Recording_Kit::Select_Save_File(const File_Request& r) {
    const File_Choice c = Next(save_choices, script_ran_out);
    Record("Select_Save_File(" + Request_Text(r) + ") -> " +
           (c.confirmed ? "confirmed " + Record_Text(c.path) : std::string("cancelled")));
    return c;
}

Files_Choice Recording_Kit::Select_Open_Files(const File_Request& r) {
    const Files_Choice c = Next(files_choices, script_ran_out);
    std::string paths;
    for (const std::string& p : c.paths) paths += " " + Record_Text(p);
    Record("Select_Open_Files(" + Request_Text(r) + ") -> " +
           (c.confirmed ? "confirmed" + paths : std::string("cancelled")));
    return c;
}

File_Choice Recording_Kit::Select_Folder(const File_Request& r) {
    const File_Choice c = Next(folder_choices, script_ran_out);
    Record("Select_Folder(" + Record_Text(r.title) + ", " + Record_Text(r.folder) + ") -> " +
           (c.confirmed ? "confirmed " + Record_Text(c.path) : std::string("cancelled")));
    return c;
}

Colour_Choice Recording_Kit::Choose_Colour(Colour initial) {
    Colour_Choice c = Next(colour_choices, script_ran_out);
    // A cancelled choice hands back the caller's own colour, whatever colour the script entry
    // carried, so a caller may use the result without testing confirmed. Choose_Font does the same
    // with the font.
    if (!c.confirmed) c.colour = initial;
    Record("Choose_Colour(" + std::to_string(RGB_Number(initial)) + ") -> " +
           (c.confirmed ? "confirmed " + std::to_string(RGB_Number(c.colour)) : std::string("cancelled")));
    return c;
}

Font_Choice Recording_Kit::Choose_Font(const Font_Spec& initial) {
    Font_Choice c = Next(font_choices, script_ran_out);
    if (!c.confirmed) c.font = initial;
    Record("Choose_Font(" + Record_Text(initial.family) + ", " + std::to_string(initial.size) + ") -> " +
           (c.confirmed ? "confirmed " + Record_Text(c.font.family) + ", " + std::to_string(c.font.size)
                        : std::string("cancelled")));
    return c;
}

// The value is formatted once, and the same text goes into the record and the field. The field
// keeps no double, so Dialog_Get_Real reads back what the text says, including any digits the
// format dropped.
void Recording_Kit::Dialog_Put_Real(int id, double value, std::string_view format) {
    const std::string text = Real_Field_Text(value, format);
    Record("Dialog_Put_Real(" + std::to_string(id) + ", " + Record_Text(text) + ")");
    if (Field* f = Find_Field(id, "Dialog_Put_Real")) f->text = text;
}

bool Recording_Kit::Dialog_Get_Real(int id, double& value) {
    const Field* f = Find_Field(id, "Dialog_Get_Real");
    // The test of f comes first, so a missing field is never read and ends up as "input error",
    // just like text that can't be read as a number.
    const bool ok = f && Read_Real_Text(f->text, value);
    Record("Dialog_Get_Real(" + std::to_string(id) + ") -> " + (ok ? Record_Number(value) : "input error"));
    return ok;
}

void Recording_Kit::Clear_To_Colour(Colour c) { Record("Clear_To_Colour(" + std::to_string(RGB_Number(c)) + ")"); }

// Solid or outline comes from the fill mode in force at the time of the call, so the same
// arguments can give different lines. Any mode other than Solid is written as outline.
void Recording_Kit::Plot_Disc(double x, double y, double x_radius, double aspect) {
    Record("Plot_Disc(" + Record_Number(x) + ", " + Record_Number(y) + ", " + Record_Number(x_radius) + ", " +
           Record_Number(aspect) + (state_.fill == Fill_Mode::Solid ? ", solid" : ", outline") + ")");
}

// One character is text_width of the area across.
double Recording_Kit::Text_Width(std::string_view text) {
    // With text_width 0.02 and units running from 0 to 200, five characters measure 0.02 * 5 * 200
    // = 20 units. The length is text.size(), which counts bytes, so a character stored in several
    // bytes counts several times.
    return state_.text_width * double(text.size()) * (state_.units_x2 - state_.units_x1);
}

}  // namespace LTCX_UI
