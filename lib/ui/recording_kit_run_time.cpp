// The recording kit's run-time frame: toolbar button states and tooltips,
// status fields (time and date from the kit's clock), paint procedures
// called for exposes and resizes, and the ranges of dialog spin fields.
#include <algorithm>
#include <charconv>

#include "ui/recording_kit.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

namespace {
// The switch has no default; the "?" after it answers for a value outside the enumeration.
const char* State_Name(Button_State s) {
    switch (s) {
        case Button_State::Shown: return "shown";
        case Button_State::Hidden: return "hidden";
        case Button_State::Greyed: return "greyed";
    }
    return "?";
}
const char* Kind_Name(Status_Field_Kind k) {
    switch (k) {
        case Status_Field_Kind::Hidden: return "hidden";
        case Status_Field_Kind::Text: return "text";
        case Status_Field_Kind::Time: return "time";
        case Status_Field_Kind::Date: return "date";
        case Status_Field_Kind::Num_Lock: return "num";
        case Status_Field_Kind::Caps_Lock: return "caps";
    }
    return "?";
}
}  // namespace

// Replaces state and tooltip together. An empty tooltip is stored as well, and Toolbar_Tooltip
// then returns it instead of the text given with the toolbar.
void Recording_Kit::Set_Toolbar_Button(int id, Button_State state, std::string_view tooltip) {
    Record("Set_Toolbar_Button(" + std::to_string(id) + ", " + State_Name(state) + ", " + Record_Text(tooltip) +
           ")");
    button_states_[id] = {state, std::string(tooltip)};
}

Button_State Recording_Kit::Toolbar_Button_State(int id) {
    auto it = button_states_.find(id);
    return it == button_states_.end() ? Button_State::Shown : it->second.first;
}

// What Set_Toolbar_Button stored comes first, then the top bar, then the bottom bar; the first
// button with the id wins.
std::string Recording_Kit::Toolbar_Tooltip(int id) {
    auto it = button_states_.find(id);
    if (it != button_states_.end()) return it->second.second;
    for (const Toolbar* bar : {&top_bar_, &bottom_bar_})
        for (const Toolbar_Button& b : bar->buttons)
            if (b.id == id) return b.tooltip;
    return {};
}

void Recording_Kit::Set_Status_Fields(const std::vector<Status_Field>& fields) {
    std::string line;
    std::vector<int> widths;
    for (const Status_Field& f : fields) {
        line += (line.empty() ? "" : ", ") + std::string(Kind_Name(f.kind)) + " " + Record_Number(f.width);
        // Widths are kept in ten-thousandths of the window, rounded to the nearest: 0.25 becomes
        // 2500 and 0.33333 becomes 3333. A width of 0 stays 0.
        widths.push_back(int(f.width * 10000 + 0.5));
    }
    Record("Set_Status_Fields(" + line + ")");
    status_fields_ = fields;
    status_widths_ = widths;
    // Texts of the earlier fields must not survive under the new ones. Parts count from 1, and a
    // hidden field gets no entry at all.
    status_.clear();
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const Status_Field& f = fields[k];
        const int part = int(k) + 1;
        if (f.kind == Status_Field_Kind::Text) status_[part] = f.text;
        if (f.kind == Status_Field_Kind::Time) status_[part] = clock_time;
        if (f.kind == Status_Field_Kind::Date) status_[part] = clock_date;
        if (f.kind == Status_Field_Kind::Num_Lock) status_[part] = "NUM";
        if (f.kind == Status_Field_Kind::Caps_Lock) status_[part] = "CAPS";
    }
}

// An empty procedure removes the entry, so Redraw_Window can call whatever it finds in redraws_
// without testing it.
void Recording_Kit::Set_Redraw_Procedure(Window_Id w, Redraw_Procedure redraw) {
    Record("Set_Redraw_Procedure(" + std::to_string(w) + (redraw ? ")" : ", none)"));
    if (redraw)
        redraws_[w] = std::move(redraw);
    else
        redraws_.erase(w);
}

// A window without a procedure is recorded but not selected. Otherwise w is selected first,
// because the procedure takes no argument to tell it where to draw.
void Recording_Kit::Redraw_Window(Window_Id w) {
    Record("Redraw_Window(" + std::to_string(w) + ")");
    auto it = redraws_.find(w);
    if (it == redraws_.end()) return;
    Select_Window(w);
    const Redraw_Procedure redraw = it->second;  // the procedure may replace itself
    redraw();
}

void Recording_Kit::Redraw_For(const Message& m) {
    if (m.type != Message_Type::Expose && m.type != Message_Type::Resize) return;
    // Tested here as well as in Redraw_Window, so that an expose of a window without a procedure
    // leaves no redraw line in the record.
    if (redraws_.count(m.window)) Redraw_Window(m.window);
}

// The range is stored only for an integer spin field and with lo not above hi; equal ends are
// allowed and fix the value. The field's present text is brought into the new range at once.
void Recording_Kit::Dialog_Integer_Range(int id, int lo, int hi) {
    Record("Dialog_Integer_Range(" + std::to_string(id) + ", " + std::to_string(lo) + ", " + std::to_string(hi) +
           ")");
    const Field* f = Find_Field(id, "Dialog_Integer_Range");
    if (!f) return;
    if (f->kind != Control_Kind::Integer_Spin || lo > hi) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Dialog_Integer_Range: control " + std::to_string(id) +
                                           (lo > hi ? " given an empty range" : " is no integer spin field"));
        return;
    }
    spin_ranges_[id] = {lo, hi};
    Clamp_Spins();
}

// Goes over all stored ranges, not only the newest. A range whose field is not in fields_ is
// passed over but kept.
void Recording_Kit::Clamp_Spins() {
    for (const auto& [id, range] : spin_ranges_) {
        auto it = fields_.find(id);
        if (it == fields_.end()) continue;
        std::string& text = it->second.text;
        long long v = 0;
        const char* b = text.data();
        while (b < text.data() + text.size() && *b == ' ') ++b;
        // from_chars takes neither leading blanks, hence the loop before it, nor a plus sign. With
        // the range 1 to 10, " 12" becomes 10, "-3" becomes 1, and "4x", "+5" and an empty text
        // become 1. A number too long for long long also counts as no number and gives the low
        // end.
        const auto [end, ec] = std::from_chars(b, text.data() + text.size(), v);
        // A spin field holds a number: what is not one becomes the low end.
        if (ec != std::errc() || end != text.data() + text.size()) v = range.first;
        // Compared as long long, so that a number beyond int, such as 5000000000, is limited to
        // the high end before it could be cut short.
        v = std::max<long long>(range.first, std::min<long long>(range.second, v));
        text = std::to_string(v);
    }
}

}  // namespace LTCX_UI
