// Records of a main window changed while the program runs: toolbar
// buttons shown, hidden or greyed with their tooltips, status fields that
// the kit fills with the date or the time itself, and the window's paint
// procedure kept by the kit. The Kit calls that use them stand in one
// block of ui.hpp.
#pragma once

#include <functional>
#include <string>

namespace LTCX_UI {

// A toolbar button: shown and enabled, hidden (and so disabled), or shown
// greyed.
enum class Button_State { Shown, Hidden, Greyed };

// What a status field shows: its own text, the time of day or the date
// (kept current by the kit), the keyboard locks, or nothing.
enum class Status_Field_Kind { Hidden, Text, Time, Date, Num_Lock, Caps_Lock };

struct Status_Field {
    Status_Field_Kind kind = Status_Field_Kind::Text;
    double width = 0;  // fraction of the window's width; 0 takes the rest
    std::string text;
};

// Called by the kit, with the window selected, whenever the window must be
// drawn again: shown, resized, or asked through Redraw_Window.
using Redraw_Procedure = std::function<void()>;

// The id with which a dialog's No button ends it (OK 1, Cancel 2).
inline constexpr int No_Button_Id = 7;

}  // namespace LTCX_UI
