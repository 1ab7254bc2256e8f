/*
 * Plays a user interface without a screen: calls are written down as lines of text, and the user's
 * part is read from queues filled beforehand. Message boxes, file selectors, dialogs and
 * Wait_Message each take the front entry of their own queue; an empty queue sets script_ran_out
 * and yields a fallback answer, so the program under test keeps running. Windows, images, menu
 * checks and dialog fields are kept only as far as needed to answer questions and to report
 * unknown ids through Set_Error. Drawing calls leave a line and no pixels, while those that set
 * areas, units, colours or modes also pass on to Kit.
 */
#include "ui/recording_kit.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace LTCX_UI {

namespace {

using LTCX_Error::Set_Error;

const char* Name(Answer a) {
    return a == Answer::Ok ? "OK" : a == Answer::Yes ? "Yes" : a == Answer::No ? "No" : "Cancel";
}
const char* Name(Icon i) {
    switch (i) {
        case Icon::Stop:
            return "stop";
        case Icon::Question:
            return "question";
        case Icon::Exclamation:
            return "exclamation";
        case Icon::Information:
            return "information";
    }
    // Reached by a value that none of the cases covers, so the record still gets a readable word.
    return "?";
}
const char* Name(Message_Type t) {
    switch (t) {
        case Message_Type::Menu_Command:
            return "menu";
        case Message_Type::Mouse_Down:
            return "mouse down";
        case Message_Type::Mouse_Up:
            return "mouse up";
        case Message_Type::Mouse_Move:
            return "mouse move";
        case Message_Type::Expose:
            return "expose";
        case Message_Type::Resize:
            return "resize";
        case Message_Type::Close_Request:
            return "close request";
    }
    return "?";
}
const char* Name(Mouse_Button b) {
    return b == Mouse_Button::Left     ? "left"
           : b == Mouse_Button::Right  ? "right"
           : b == Mouse_Button::Middle ? "middle"
           : b == Mouse_Button::Wheel_Forward ? "wheel forward"
           : b == Mouse_Button::Wheel_Back    ? "wheel back"
                                       : "none";
}

// Writes a menu on one line, calling itself for submenus: an item 1 "Open" beside a submenu "View"
// with a checked item 2 "Grid" gives 1 "Open"; "View" {2 "Grid" checked}. The id and check of an
// entry that holds items are left out.
std::string Menu_Record(const Menu& menu) {
    std::string s;
    for (const Menu_Item& item : menu) {
        if (!s.empty()) s += "; ";
        if (item.items.empty()) {
            s += std::to_string(item.id) + " " + Record_Text(item.text) + (item.checked ? " checked" : "");
        } else {
            s += Record_Text(item.text) + " {" + Menu_Record(item.items) + "}";
        }
    }
    return s;
}

// Adds to the map without emptying it, so the caller clears it first. Id 0 is skipped as an entry
// that cannot be looked up, and when an id occurs twice the one visited last decides.
void Collect_Checks(const Menu& menu, std::map<int, bool>& checks) {
    for (const Menu_Item& item : menu) {
        if (item.id != 0) checks[item.id] = item.checked;
        Collect_Checks(item.items, checks);
    }
}

std::string Size_Text(Pixel_Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

std::string Numbers(std::initializer_list<double> values) {
    std::string s;
    for (double v : values) {
        if (!s.empty()) s += ", ";
        s += Record_Number(v);
    }
    return s;
}

}  // namespace

std::string Record_Number(double v) {
    char buf[32];
    // Six significant digits keep rounding noise out of comparisons of records: 1.0 / 3 gives
    // 0.333333 and 1234567 gives 1.23457e+06. Values below 1e-12 in size become plain 0, which
    // also removes the sign of a negative zero.
    std::snprintf(buf, sizeof buf, "%.6g", std::fabs(v) < 1e-12 ? 0.0 : v);
    return buf;
}

// Quotes inside the text are not escaped, so a record line is meant for comparing, not for parsing
// back.
std::string Record_Text(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The name must be followed by an opening bracket, so "Text" finds "Text(0.5, 0.5, ...)" but not
// "Text_Length(1) -> 4". The size test comes before the index, for a call no longer than the name.
std::vector<std::string> Recording_Kit::Calls_Named(std::string_view name) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.compare(0, name.size(), name) == 0 && c.size() > name.size() && c[name.size()] == '(')
            out.push_back(c);
    return out;
}

// ---------------------------------------------------------------- windows

Pixel_Size Recording_Kit::On_Screen(Pixel_Size asked) const {
    // The upper bound is raised to at least 1 because std::clamp needs its low bound not above its
    // high one; a screen of size 0 would break that. A request of 0 or less becomes 1 pixel.
    return {std::clamp(asked.width, 1, std::max(screen.width, 1)), std::clamp(asked.height, 1, std::max(screen.height, 1))};
}

bool Recording_Kit::Open_Main_Window(const Main_Window_Spec& spec) {
    // Both measures must be positive to count; with only one given, the size comes from the
    // fraction of the screen. A 1000 x 800 screen at 0.5 gives 500x400.
    const bool pixels = spec.width > 0 && spec.height > 0;
    const Pixel_Size asked = pixels ? Pixel_Size{spec.width, spec.height}
                                    : Pixel_Size{int(std::lround(screen.width * spec.screen_fraction)),
                                                 int(std::lround(screen.height * spec.screen_fraction))};
    // As on a screen: no larger than it, and placed within it.
    const Pixel_Size size = On_Screen(asked);
    // A position counts only when both coordinates are non-negative; -1 stands for none asked and
    // keeps " at x,y" out of the record. Otherwise the window is pulled back onto the screen: x =
    // 800 with a width of 400 on a screen 1000 wide becomes 600.
    const int x = spec.x >= 0 && spec.y >= 0 ? std::min(spec.x, screen.width - size.width) : -1;
    const int y = spec.x >= 0 && spec.y >= 0 ? std::min(spec.y, screen.height - size.height) : -1;
    // Opening again forgets the earlier windows with their panes, but next_window_ runs on, so an
    // id held from before is reported as unknown instead of meaning a new window.
    windows_.clear();
    windows_[Main_Window] = Window{size, false, {}};
    // The checks are rebuilt from this menu alone; without the clear, ids of an earlier menu would
    // still be accepted by Set_Menu_Check.
    checks_.clear();
    Collect_Checks(spec.menu, checks_);
    Reset_Frame();
    Collect_Frame(spec.menu);
    Record("Open_Main_Window(" + Record_Text(spec.title) + ", " + Record_Number(spec.screen_fraction) +
           (spec.resizable ? ", resizable" : ", fixed") + ", menu: " + Menu_Record(spec.menu) + ") -> " +
           Size_Text(size) +
           (x >= 0 ? " at " + std::to_string(x) + "," + std::to_string(y) : "") +
           (spec.has_background ? " background " + std::to_string(spec.background.red) + "," +
                                      std::to_string(spec.background.green) + "," +
                                      std::to_string(spec.background.blue)
                                : ""));
    return true;
}

void Recording_Kit::Close() {
    // The record itself, the menu checks, the loaded dialog and the queued answers are left as
    // they are, so they can be inspected after the program has closed its windows.
    Record("Close()");
    windows_.clear();
    images_.clear();
    redraws_.clear();
    button_states_.clear();
}

Pixel_Size Recording_Kit::Screen_Size() {
    Record("Screen_Size() -> " + Size_Text(screen));
    return screen;
}

// Shared lookup for the window calls: the caller's name goes into the error text, and nullptr
// tells the caller to carry on with a neutral result.
Recording_Kit::Window* Recording_Kit::Find_Window(Window_Id w, const char* caller) {
    auto it = windows_.find(w);
    if (it != windows_.end()) return &it->second;
    Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": no window " + std::to_string(w));
    return nullptr;
}

Pixel_Size Recording_Kit::Window_Size(Window_Id w) {
    const Window* win = Find_Window(w, "Window_Size");
    const Pixel_Size size = win ? win->size : Pixel_Size{};
    // Recorded even when the window is unknown, with the default size as the answer.
    Record("Window_Size(" + std::to_string(w) + ") -> " + Size_Text(size));
    return size;
}

void Recording_Kit::Set_Menu_Check(int id, bool checked) {
    // Written before the id is checked, so a call that fails still shows up in the record.
    Record("Set_Menu_Check(" + std::to_string(id) + ", " + (checked ? "checked" : "unchecked") + ")");
    auto it = checks_.find(id);
    if (it == checks_.end()) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Set_Menu_Check: no menu item " + std::to_string(id));
        return;
    }
    it->second = checked;
}

bool Recording_Kit::Menu_Check(int id) {
    auto it = checks_.find(id);
    // An unknown id reads as unchecked and raises no error, unlike in Set_Menu_Check.
    const bool checked = it != checks_.end() && it->second;
    Record("Menu_Check(" + std::to_string(id) + ") -> " + (checked ? "checked" : "unchecked"));
    return checked;
}

// Gives each pane a window of its own and leaves the window that was split in place at its full
// size. An unknown window or a pane count of 0 or less returns an empty list, but only the unknown
// window sets an error.
std::vector<Window_Id> Recording_Kit::Split_Window(Window_Id w, Split_Direction d, int panes) {
    std::vector<Window_Id> ids;
    Window* win = Find_Window(w, "Split_Window");
    if (win && panes > 0) {
        // The size is taken by value before the loop inserts new windows, so the panes do not
        // depend on the pointer once the map changes.
        const Pixel_Size whole = win->size;
        for (int k = 0; k < panes; ++k) {
            Pixel_Size s = whole;
            // Whole-number division drops the remainder: a height of 1000 in 3 stacked panes gives
            // 333 each, and one row belongs to no pane.
            if (d == Split_Direction::Stacked)
                s.height = whole.height / panes;
            else
                s.width = whole.width / panes;
            ids.push_back(next_window_);
            windows_[next_window_++] = Window{s, false, {}};
        }
    }
    std::string list;
    for (Window_Id id : ids) list += (list.empty() ? "" : " ") + std::to_string(id);
    Record("Split_Window(" + std::to_string(w) + ", " +
           (d == Split_Direction::Stacked ? "stacked" : "side by side") + ", " + std::to_string(panes) +
           ") -> " + list);
    return ids;
}

Window_Id Recording_Kit::Open_Child_Window(const Child_Window_Spec& spec) {
    // Width and height fall back to half the screen separately, so a request of 300 x 0 keeps its
    // width; Open_Main_Window instead wants both.
    const Pixel_Size s = On_Screen({spec.width > 0 ? spec.width : screen.width / 2,
                                    spec.height > 0 ? spec.height : screen.height / 2});
    const Window_Id id = next_window_++;
    windows_[id] = Window{s, false, {}};
    Record("Open_Child_Window(" + Record_Text(spec.title) + ", " + Size_Text(s) + ") -> " +
           std::to_string(id));
    return id;
}

void Recording_Kit::Close_Child_Window(Window_Id w) {
    Record("Close_Child_Window(" + std::to_string(w) + ")");
    // The main window is refused silently: the test for it comes first, so Find_Window is not
    // asked and no error is set. An unknown window does set one.
    if (w == Main_Window || !Find_Window(w, "Close_Child_Window")) return;
    windows_.erase(w);
    // The frame and menu of a child are kept in maps of their own and must go with it, or they
    // would outlive the window.
    child_frames_.erase(w);
    child_menus_.erase(w);
}

// ---------------------------------------------------------------- text panes

bool Recording_Kit::Open_Text_Pane(Window_Id w) {
    Record("Open_Text_Pane(" + std::to_string(w) + ", read-only)");
    Window* win = Find_Window(w, "Open_Text_Pane");
    if (!win) return false;
    win->text_pane = true;
    // Opening a pane on a window that already has one empties it, and the line count must restart
    // too, or the next first line would begin with a line break.
    win->text.clear();
    win->lines = 0;
    return true;
}

void Recording_Kit::Append_Line(Window_Id w, std::string_view line) {
    Record("Append_Line(" + std::to_string(w) + ", " + Record_Text(line) + ")");
    Window* win = Find_Window(w, "Append_Line");
    if (!win) return;
    if (!win->text_pane) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Append_Line: window " + std::to_string(w) + " has no text pane");
        return;
    }
    // Line breaks go between lines, with none after the last. Counting lines instead of testing
    // for empty text keeps an empty first line: "" and then "a" give a break followed by "a".
    if (win->lines++ > 0) win->text += '\n';
    win->text += line;
    Note_Line_Colour(w);
}

std::size_t Recording_Kit::Text_Length(Window_Id w) {
    const Window* win = Find_Window(w, "Text_Length");
    // Counts bytes, line breaks included: the lines "ab" and "c" give 4.
    const std::size_t n = win ? win->text.size() : 0;
    Record("Text_Length(" + std::to_string(w) + ") -> " + std::to_string(n));
    return n;
}

std::string Recording_Kit::Pane_Text(Window_Id w) {
    const Window* win = Find_Window(w, "Pane_Text");
    // The text goes to the caller but not into the record, which keeps a long pane from filling
    // it.
    Record("Pane_Text(" + std::to_string(w) + ")");
    return win ? win->text : std::string();
}

// ---------------------------------------------------------------- boxes, selectors

Answer Recording_Kit::Show_Message_Box(const Message_Box& box) {
    // The text is noted separately before an answer is picked, whether or not the script has one.
    if (unattended) unattended_boxes.push_back(box.text);
    Answer a;
    if (!box_answers.empty()) {
        a = box_answers.front();
        box_answers.pop_front();
    } else {
        script_ran_out = true;
        // Without a scripted answer the box is declined as far as its buttons allow: OK when that
        // is the only button, Cancel for OK/Cancel, and No for both Yes/No kinds, even the one
        // that has a Cancel button.
        a = box.buttons == Buttons::Ok                                                    ? Answer::Ok
            : box.buttons == Buttons::Ok_Cancel                                        ? Answer::Cancel
                                                                                         : Answer::No;
    }
    Record("Show_Message_Box(" + Record_Text(box.text) + ", " + Record_Text(box.caption) + ", " +
           (box.buttons == Buttons::Ok                ? "OK"
            : box.buttons == Buttons::Ok_Cancel   ? "OK/Cancel"
            : box.buttons == Buttons::Yes_No_Cancel ? "Yes/No/Cancel"
                                                  : "Yes/No") + ", " + Name(box.icon) + ", default " +
           std::to_string(box.default_button) + ") -> " + Name(a));
    return a;
}

File_Choice Recording_Kit::Select_Open_File(const File_Request& r) {
    // With no scripted choice left, the default-constructed one is returned.
    File_Choice c;
    if (!file_choices.empty()) {
        c = file_choices.front();
        file_choices.pop_front();
    } else {
        script_ran_out = true;
    }
    Record("Select_Open_File(" + Record_Text(r.title) + ", " + Record_Text(r.filter) + ", " +
           Record_Text(r.initial_name) + ", " + Record_Text(r.folder) + ") -> " +
           (c.confirmed ? "confirmed " + Record_Text(c.path) : std::string("cancelled")));
    return c;
}

// ---------------------------------------------------------------- dialogs

bool Recording_Kit::Dialog_Load(const Dialog_Template& t) {
    Record("Dialog_Load(" + std::to_string(t.id) + ", " + Record_Text(t.caption) + ", " +
           std::to_string(t.width) + "x" + std::to_string(t.height) + ", " +
           std::to_string(t.controls.size()) + " controls)");
    // The previous dialog and its spin ranges are replaced before the new table is checked, so a
    // failed load does not bring them back.
    dialog_ = t;
    fields_.clear();
    spin_ranges_.clear();
    for (const Dialog_Control& c : t.controls) {
        // Fields are found by id alone, so a repeated id would make two controls share one value.
        // The load stops there, and with dialog_loaded_ false the fields already entered cannot be
        // reached through Find_Field.
        if (fields_.count(c.id)) {
            dialog_loaded_ = false;
            return Set_Error(ERR_UI, ERR_UI_Mess,
                             "Dialog_Load: control " + std::to_string(c.id) + " appears twice in dialog " +
                                 std::to_string(t.id));
        }
        Field f{c.kind, {}, false};
        // Fields start as the table has them: spin fields at their number,
        // edit fields empty, check boxes clear.
        if (c.kind == Control_Kind::Integer_Spin) f.text = c.text.empty() ? "0" : c.text;
        fields_[c.id] = f;
    }
    dialog_loaded_ = true;
    return true;
}

void Recording_Kit::Dialog_Show() { Record("Dialog_Show()"); }

Recording_Kit::Field* Recording_Kit::Find_Field(int id, const char* caller) {
    // Tested before the id, so that a call made too early or after Dialog_Unload is reported as
    // that and not as an unknown control.
    if (!dialog_loaded_) {
        Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": no dialog is loaded");
        return nullptr;
    }
    auto it = fields_.find(id);
    if (it == fields_.end()) {
        Set_Error(ERR_UI, ERR_UI_Mess,
                  std::string(caller) + ": dialog " + std::to_string(dialog_.id) + " has no control " +
                      std::to_string(id));
        return nullptr;
    }
    return &it->second;
}

// Plays one step of the user: types the texts, sets the check boxes, then presses a button. With
// no dialog loaded or no step left it answers with the cancel id; only the second case sets
// script_ran_out, and the first leaves the queue untouched.
int Recording_Kit::Dialog_Wait() {
    int pressed = dialog_.cancel_id;
    if (!dialog_loaded_) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Dialog_Wait: no dialog is loaded");
    } else if (dialog_steps.empty()) {
        script_ran_out = true;
    } else {
        const Dialog_Step step = dialog_steps.front();
        dialog_steps.pop_front();
        // Typed text is stored directly and so adds no Dialog_Put_String line, which keeps the
        // user's input apart from the program's own calls. An id the dialog lacks sets an error,
        // and the rest of the step still runs.
        for (const auto& [id, text] : step.type_text)
            if (Field* f = Find_Field(id, "Dialog_Wait")) f->text = text;
        for (const auto& [id, on] : step.set_check)
            if (Field* f = Find_Field(id, "Dialog_Wait")) f->checked = on;
        pressed = step.press;
        // Called after all of the step's texts are in, and before the program can read a field.
        Clamp_Spins();
    }
    Record("Dialog_Wait() -> " + std::to_string(pressed));
    return pressed;
}

std::string Recording_Kit::Dialog_Get_String(int id) {
    const Field* f = Find_Field(id, "Dialog_Get_String");
    const std::string value = f ? f->text : std::string();
    Record("Dialog_Get_String(" + std::to_string(id) + ") -> " + Record_Text(value));
    return value;
}

int Recording_Kit::Dialog_Get_Integer(int id) {
    int value = 0;
    if (const Field* f = Find_Field(id, "Dialog_Get_Integer")) {
        if (!Read_Integer_Text(f->text, value)) {
            // Set back to 0 so that whatever a failed read left in value is not returned. A
            // missing control also gives 0, so the error, not the number, tells failure from a
            // true 0.
            value = 0;
            Set_Error(ERR_UI, ERR_UI_Mess,
                      "Dialog_Get_Integer: control " + std::to_string(id) + " holds no integer: " + f->text);
        }
    }
    Record("Dialog_Get_Integer(" + std::to_string(id) + ") -> " + std::to_string(value));
    return value;
}

bool Recording_Kit::Dialog_Get_Check_Box(int id) {
    const Field* f = Find_Field(id, "Dialog_Get_Check_Box");
    const bool value = f && f->checked;
    Record("Dialog_Get_Check_Box(" + std::to_string(id) + ") -> " + (value ? "checked" : "unchecked"));
    return value;
}

void Recording_Kit::Dialog_Put_String(int id, std::string_view text) {
    Record("Dialog_Put_String(" + std::to_string(id) + ", " + Record_Text(text) + ")");
    if (Field* f = Find_Field(id, "Dialog_Put_String"))
        f->text = f->kind == Control_Kind::Text_Box ? Text_Box_Text(text) : std::string(text);
}

void Recording_Kit::Dialog_Put_Integer(int id, int value) {
    Record("Dialog_Put_Integer(" + std::to_string(id) + ", " + std::to_string(value) + ")");
    // Numbers are held as text like everything typed, so Dialog_Get_Integer reads back the same
    // way whether the program or the script filled the field.
    if (Field* f = Find_Field(id, "Dialog_Put_Integer")) f->text = std::to_string(value);
    Clamp_Spins();
}

void Recording_Kit::Dialog_Put_Check_Box(int id, bool checked) {
    Record("Dialog_Put_Check_Box(" + std::to_string(id) + ", " + (checked ? "checked" : "unchecked") + ")");
    if (Field* f = Find_Field(id, "Dialog_Put_Check_Box")) f->checked = checked;
}

void Recording_Kit::Dialog_Unload() {
    Record("Dialog_Unload()");
    // dialog_ keeps its table, so a Dialog_Wait after this still has a cancel id to return, along
    // with its error.
    dialog_loaded_ = false;
    fields_.clear();
}

// ---------------------------------------------------------------- messages

bool Recording_Kit::Quiet(const Message& m) const {
    return (m.type == Message_Type::Mouse_Move && !report_moves_) ||
           (m.type == Message_Type::Mouse_Up && !report_releases_ && !m.dragged && !m.text_marked) ||
           (m.type == Message_Type::Mouse_Down && !report_presses_);
}

Message Recording_Kit::Wait_Message() {
    Message m;
    // Moves and releases the program has not asked for are never delivered.
    while (!messages.empty()) {
        m = messages.front();
        messages.pop_front();
        // Entries for these two window ids are dropped here without a line in the record and
        // without reaching Follow_Band.
        if (m.window == Time_Out_Window || m.window == Form_Turn_Window) continue;
        // Must come before the Quiet test, so that the band is also given the moves the program
        // never receives.
        Follow_Band(m);
        if (!Quiet(m)) {
            // Builds the part after the arrow; a left press at 0.5, 0.25 in window 3 gives
            // "Wait_Message() -> mouse down 3, left, 0.5, 0.25".
            std::string detail = std::to_string(m.window);
            if (m.type == Message_Type::Menu_Command) detail += ", " + std::to_string(m.command);
            if (m.type == Message_Type::Mouse_Down || m.type == Message_Type::Mouse_Up)
                detail += std::string(", ") + Name(m.button);
            if (m.type == Message_Type::Mouse_Down || m.type == Message_Type::Mouse_Up ||
                m.type == Message_Type::Mouse_Move)
                detail += ", " + Numbers({m.x, m.y});
            if (m.shift) detail += ", shift";
            if (m.control) detail += ", control";
            if (m.dragged) detail += ", dragged from " + Numbers({m.start_x, m.start_y});
            if (m.text_marked) detail += ", text marked";
            if (m.type == Message_Type::Resize) detail += ", " + Size_Text({m.width, m.height});
            Record(std::string("Wait_Message() -> ") + Name(m.type) + " " + detail);
            // Runs after the message is recorded, so any calls it writes down follow the message
            // that caused them.
            Redraw_For(m);
            return m;
        }
    }
    // An empty queue ends in a close request to the main window, so a program's message loop can
    // finish instead of waiting for ever.
    script_ran_out = true;
    Record("Wait_Message() -> close request 0");
    return Message{Message_Type::Close_Request, Main_Window};
}

void Recording_Kit::Report_Mouse_Moves(bool on) {
    Record(std::string("Report_Mouse_Moves(") + (on ? "on" : "off") + ")");
    // Moves and releases are switched together; reporting of presses has its own flag, which stays
    // as it is.
    report_moves_ = on;
    report_releases_ = on;
}

void Recording_Kit::Process_Pending() { Record("Process_Pending()"); }

// ---------------------------------------------------------------- targets

void Recording_Kit::Select_Window(Window_Id w) {
    Record("Select_Window(" + std::to_string(w) + ")");
    Find_Window(w, "Select_Window");
    // An image id of 0 means that drawing goes to the window. The selection changes even when the
    // window is unknown; the error is the only sign of that.
    view_window_ = w, view_image_ = 0;
}

Image_Id Recording_Kit::Create_Image(Pixel_Size size) {
    // 0 is the answer for a size that is not positive both ways, and is never stored. For a valid
    // image only the size is kept, since nothing is drawn into it.
    Image_Id id = 0;
    if (size.width > 0 && size.height > 0) {
        id = next_image_++;
        images_[id] = size;
    } else {
        Set_Error(ERR_UI, ERR_UI_Mess, "Create_Image: empty size " + Size_Text(size));
    }
    Record("Create_Image(" + Size_Text(size) + ") -> " + std::to_string(id));
    return id;
}

void Recording_Kit::Select_Image(Image_Id image) {
    Record("Select_Image(" + std::to_string(image) + ")");
    view_image_ = image;
    if (!images_.count(image))
        Set_Error(ERR_UI, ERR_UI_Mess, "Select_Image: no image " + std::to_string(image));
}

void Recording_Kit::Copy_Image(Image_Id image, Window_Id w) {
    Record("Copy_Image(" + std::to_string(image) + ", " + std::to_string(w) + ")");
    if (!images_.count(image))
        Set_Error(ERR_UI, ERR_UI_Mess, "Copy_Image: no image " + std::to_string(image));
}

void Recording_Kit::Destroy_Image(Image_Id image) {
    Record("Destroy_Image(" + std::to_string(image) + ")");
    // An id that is unknown or already destroyed is accepted without an error.
    images_.erase(image);
}

// ---------------------------------------------------------------- drawing

void Recording_Kit::Set_Area(double x1, double y1, double x2, double y2) {
    // The setters write their arguments as given and then hand them to Kit, which does the actual
    // setting; leaving out the second step would give a correct record but stale settings.
    Record("Set_Area(" + Numbers({x1, y1, x2, y2}) + ")");
    Kit::Set_Area(x1, y1, x2, y2);
}
void Recording_Kit::Set_Units(double x1, double y1, double x2, double y2) {
    Record("Set_Units(" + Numbers({x1, y1, x2, y2}) + ")");
    Kit::Set_Units(x1, y1, x2, y2);
}
void Recording_Kit::Clear() { Record("Clear()"); }
void Recording_Kit::Set_Colour(Colour c) {
    Record("Set_Colour(" + std::to_string(RGB_Number(c)) + ")");
    Kit::Set_Colour(c);
}
void Recording_Kit::Set_Exclusive_Or(bool on) {
    Record(std::string("Set_Exclusive_Or(") + (on ? "on" : "off") + ")");
    Kit::Set_Exclusive_Or(on);
}
void Recording_Kit::Set_Fill(Fill_Mode mode) {
    Record(std::string("Set_Fill(") + (mode == Fill_Mode::Solid ? "solid" : "outline") + ")");
    Kit::Set_Fill(mode);
}
void Recording_Kit::Rectangle(double x1, double y1, double x2, double y2) {
    // Shapes end with their line in the record; there is no Kit call, as there is no state to
    // change.
    Record("Rectangle(" + Numbers({x1, y1, x2, y2}) + ")");
}
void Recording_Kit::Line(double x1, double y1, double x2, double y2) {
    Record("Line(" + Numbers({x1, y1, x2, y2}) + ")");
}
void Recording_Kit::Set_Text_Size(double width, double height) {
    Record("Set_Text_Size(" + Numbers({width, height}) + ")");
    Kit::Set_Text_Size(width, height);
}
void Recording_Kit::Text(double x, double y, std::string_view text) {
    Record("Text(" + Numbers({x, y}) + ", " + Record_Text(text) + ")");
    // Moves the text position on as drawing would, so text that continues from it has a place to
    // start.
    Advance_Text({x, y}, text);
}
Point Recording_Kit::Graphics_To_Plot(double x, double y) {
    // Converted before recording, because the line holds the result as well as the arguments. The
    // qualified name picks Kit's version; a plain call would come back here without end.
    const Point p = Kit::Graphics_To_Plot(x, y);
    Record("Graphics_To_Plot(" + Numbers({x, y}) + ") -> " + Numbers({p.x, p.y}));
    return p;
}
Point Recording_Kit::Plot_To_Graphics(double x, double y) {
    const Point g = Kit::Plot_To_Graphics(x, y);
    Record("Plot_To_Graphics(" + Numbers({x, y}) + ") -> " + Numbers({g.x, g.y}));
    return g;
}
void Recording_Kit::Set_Plot_Area(double x1, double x2, double y1, double y2) {
    // Both x values come before the y values here and in Set_Plot_Units, while Set_Area and
    // Set_Units take corner by corner; the record keeps each call's own order.
    Record("Set_Plot_Area(" + Numbers({x1, x2, y1, y2}) + ")");
    Kit::Set_Plot_Area(x1, x2, y1, y2);
}
void Recording_Kit::Set_Plot_Units(double x1, double x2, double y1, double y2) {
    Record("Set_Plot_Units(" + Numbers({x1, x2, y1, y2}) + ")");
    Kit::Set_Plot_Units(x1, x2, y1, y2);
}
void Recording_Kit::Plot_Data(const Data_Set& set) {
    // The shorter of the two lists sets the count. Only that number is recorded, so two plots with
    // equal counts, style and colour look the same in the record.
    const std::size_t n = std::min(set.x.size(), set.y.size());
    const char* style = set.style == Plot_Style::Markers ? "markers"
                        : set.style == Plot_Style::Lines ? "lines"
                                                         : "error bars";
    Record(std::string("Plot_Data(") + style + ", " +
           std::to_string(n) + " points, colour " + std::to_string(RGB_Number(set.colour)) + ")");
}
void Recording_Kit::Plot_Segments(std::span<const Segment> segments) {
    Record("Plot_Segments(" + std::to_string(segments.size()) + " segments)");
}
void Recording_Kit::Plot_Rectangle(double x1, double y1, double x2, double y2) {
    Record("Plot_Rectangle(" + Numbers({x1, y1, x2, y2}) + ")");
}
void Recording_Kit::Plot_Axes(const Axes& axes) {
    const char* style = axes.style == Axis_Style::Ticks_And_Numbers ? "ticks and numbers"
                        : axes.style == Axis_Style::Ticks           ? "ticks"
                                                                    : "line only";
    Record("Plot_Axes(x axis at " + Record_Number(axes.x_axis_at) + ", y axis at " +
           Record_Number(axes.y_axis_at) + ", " + style + ")");
}
void Recording_Kit::Axis_Titles(std::string_view x_title, std::string_view y_title) {
    Record("Axis_Titles(" + Record_Text(x_title) + ", " + Record_Text(y_title) + ")");
}
void Recording_Kit::Plot_Title(std::string_view title) { Record("Plot_Title(" + Record_Text(title) + ")"); }

}  // namespace LTCX_UI

namespace LTCX_UI {

// Model calls are written as "Model(op, numbers...)"; the lists themselves
// keep the full contents for Flatten_Model.
void Recording_Kit::Model_List_Note(std::string_view what, List_Id id) {
    // Model calls are recorded only on request; the flag is tested first, so a large model costs
    // no text when it is off.
    if (!record_model_calls) return;
    Record(std::string(what) + "(" + std::to_string(id) + ")");
}

void Recording_Kit::Model_Note(const Model_Command& c) {
    if (!record_model_calls) return;
    // Indexed by the number of the operation, so the names must stand in the order of Model_Op; an
    // operation added there needs its name at the same place here.
    static constexpr const char* names[] = {"Sphere", "Cylinder", "Disk",   "Triangles", "Fan",       "Lines",
                                            "Line_Strip", "Colour", "Material", "Line_Width", "Push", "Pop",
                                            "Translate", "Rotate", "Scale",  "Multiply",  "Text",      "Call"};
    std::string line = std::string("Model_") + names[static_cast<int>(c.op)] + "(";
    // Each number brings its own ", " along, and the last one is cut off once the switch is done.
    auto num = [&](double v) { line += Record_Number(v) + ", "; };
    switch (c.op) {
        case Model_Op::Sphere:
        case Model_Op::Cylinder:
        case Model_Op::Disk:
            num(c.a), num(c.b), num(c.c), num(c.slices), num(c.stacks);
            break;
        case Model_Op::Triangles:
        case Model_Op::Fan:
        case Model_Op::Lines:
        // Shapes made of point lists show only how many points they have, as the list itself holds
        // the contents.
        case Model_Op::Line_Strip: num(double(c.points.size())); break;
        case Model_Op::Colour: num(c.colour.red), num(c.colour.green), num(c.colour.blue), num(c.colour.alpha); break;
        case Model_Op::Material:
            // Only the ambient and diffuse colour and the shininess are written; materials that
            // differ elsewhere give equal lines.
            num(c.material.ambient_diffuse.red), num(c.material.ambient_diffuse.green);
            num(c.material.ambient_diffuse.blue), num(c.material.shininess);
            break;
        case Model_Op::Rotate: num(c.a), num(c.b), num(c.c), num(c.d); break;
        case Model_Op::Line_Width:
        case Model_Op::Translate:
        case Model_Op::Scale: num(c.a), num(c.b), num(c.c); break;
        case Model_Op::Text: line += Record_Text(c.text) + ", "; break;
        case Model_Op::Call: num(c.list); break;
        default: break;
    }
    // Removes the last ", ". An operation without arguments still ends in its bracket, not a
    // space, and is left alone: Push becomes "Model_Push()", while Translate by 1, 0, 2.5 becomes
    // "Model_Translate(1, 0, 2.5)".
    if (line.back() == ' ') line.resize(line.size() - 2);
    Record(line + ")");
}

}  // namespace LTCX_UI
