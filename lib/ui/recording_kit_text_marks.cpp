// The recording of the clipboard, the pop-up lists, the colours and the
// marked lines of text panes, and the rubber band that follows a drag.
#include <cmath>

#include "ui/recording_kit.hpp"

namespace LTCX_UI {

void Recording_Kit::Copy_To_Clipboard(std::string_view text) {
    Record("Copy_To_Clipboard(" + Record_Text(text) + ")");
    clipboard = text;
}

// An unknown window returns before the record line, so such a call leaves neither a line nor a
// changed list.
void Recording_Kit::Show_Popup_List(Window_Id w, Point at, int dx, int dy, const std::vector<std::string>& items) {
    const Window* win = Find_Window(w, "Show_Popup_List");
    if (!win) return;
    // The window stands at the screen's origin: its pixels are the screen's.
    const Point px = State().Graphics_To_Pixel(at, win->size);
    // popup_at holds a position: width is x and height is y. floor rounds downwards on both sides
    // of zero, so -0.3 gives pixel -1 where a plain cast would give 0.
    popup_at = {int(std::floor(px.x)) + dx, int(std::floor(px.y)) + dy};
    popup_items = items;
    Record("Show_Popup_List(" + std::to_string(w) + ", " + std::to_string(popup_at.width) + ", " +
           std::to_string(popup_at.height) + ", " + std::to_string(items.size()) + " items)");
}

void Recording_Kit::Set_Line_Colour(Window_Id w, Colour c) {
    Record("Set_Line_Colour(" + std::to_string(w) + ", " + std::to_string(RGB_Number(c)) + ")");
    if (Find_Window(w, "Set_Line_Colour")) line_colour_[w] = c;
}

// Adds the colour in force now as one more entry. Earlier entries keep theirs when Set_Line_Colour
// changes the colour later; a window that never had one set gets the default Colour.
void Recording_Kit::Note_Line_Colour(Window_Id w) {
    const auto it = line_colour_.find(w);
    line_colours_[w].push_back(it == line_colour_.end() ? Colour{} : it->second);
}

std::vector<Colour> Recording_Kit::Line_Colours(Window_Id w) const {
    const auto it = line_colours_.find(w);
    return it == line_colours_.end() ? std::vector<Colour>{} : it->second;
}

// The flag is used in Follow_Band, which clears text_marked on a mouse-up unless reporting is on
// for that window.
void Recording_Kit::Report_Marked_Lines(Window_Id w, bool on) {
    Record("Report_Marked_Lines(" + std::to_string(w) + ", " + (on ? "on" : "off") + ")");
    if (Find_Window(w, "Report_Marked_Lines")) report_marks_[w] = on;
}

void Recording_Kit::Mark_Lines(Window_Id w, int first, int last) { marks_[w] = {first, last}; }

// Lines count from 1 and both ends of the marked range belong to it: marks 2 to 3 in "a\nb\nc"
// give "b\nc". An unknown window, no marks or a first line after the last give an empty text.
std::string Recording_Kit::Marked_Lines(Window_Id w) {
    std::string out;
    const Window* win = Find_Window(w, "Marked_Lines");
    const auto it = marks_.find(w);
    if (win && it != marks_.end()) {
        int line = 1;
        std::size_t at = 0;
        // at may equal the size, so the empty line after a final newline is counted too. The last
        // line puts at one past the size, which ends the loop.
        while (at <= win->text.size() && win->lines > 0) {
            std::size_t end = win->text.find('\n', at);
            if (end == std::string::npos) end = win->text.size();
            if (line >= it->second.first && line <= it->second.second) {
                if (!out.empty()) out += '\n';
                out += win->text.substr(at, end - at);
            }
            ++line;
            at = end + 1;
        }
    }
    Record("Marked_Lines(" + std::to_string(w) + ") -> " + Record_Text(out));
    return out;
}

void Recording_Kit::Clear_Marked_Lines(Window_Id w) {
    Record("Clear_Marked_Lines(" + std::to_string(w) + ")");
    marks_.erase(w);
}

void Recording_Kit::Set_Rubber_Band(Window_Id w, bool on) {
    Record("Set_Rubber_Band(" + std::to_string(w) + ", " + (on ? "on" : "off") + ")");
    if (!Find_Window(w, "Set_Rubber_Band")) return;
    bands_[w] = on;
    // Drops a band still being pulled in this window, so the mouse-up that follows does not turn
    // into a drag.
    if (!on && band_.window == w) band_ = {};
}

// Changes the message in place. A band runs from a left press through moves to a left release in
// the same window, with band_ holding the state between the calls.
void Recording_Kit::Follow_Band(Message& m) {
    if (m.type == Message_Type::Mouse_Up && m.text_marked) {
        const auto it = report_marks_.find(m.window);
        if (it == report_marks_.end() || !it->second) m.text_marked = false;
        return;
    }
    const auto it = bands_.find(m.window);
    if (it == bands_.end() || !it->second) return;
    const bool left = m.button == Mouse_Button::Left;
    if (m.type == Message_Type::Mouse_Down && left) {
        // The press only notes the starting point; shown stays false until the first move, so a
        // plain click records no band.
        band_ = {true, false, m.window, m.x, m.y};
    } else if (m.type == Message_Type::Mouse_Move && band_.pressed && band_.window == m.window) {
        band_.shown = true;
        Record("Rubber_Band(" + std::to_string(m.window) + ", " + Record_Number(band_.x0) + ", " +
               Record_Number(band_.y0) + ", " + Record_Number(m.x) + ", " + Record_Number(m.y) + ")");
    } else if (m.type == Message_Type::Mouse_Up && left && band_.pressed && band_.window == m.window) {
        if (band_.shown) Record("Rubber_Band_Away(" + std::to_string(m.window) + ")");
        const Window* win = Find_Window(m.window, "Follow_Band");
        const Pixel_Size size = win ? win->size : Pixel_Size{1000, 1000};
        const Point a = State().Graphics_To_Pixel({band_.x0, band_.y0}, size),
                    b = State().Graphics_To_Pixel({m.x, m.y}, size);
        // Measured in pixels, so the limit does not depend on the graphics units. From (100, 100)
        // a release at (101, 101) stays a click, while (102, 100) is a drag and gets its starting
        // point in graphics units.
        if (std::fabs(a.x - b.x) >= 2 || std::fabs(a.y - b.y) >= 2) {
            m.dragged = true;
            m.start_x = band_.x0, m.start_y = band_.y0;
        }
        band_ = {};
    }
}

}  // namespace LTCX_UI
