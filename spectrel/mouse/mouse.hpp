// The mouse tools of the plot window: the conversions between data and
// window portions, the cursor read-out, the zoom tool with the reload of a
// rewritten profile file, the reflection highlight, and the tools that
// collect background points, selected points and integration limits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "spectrel/spectrel.hpp"
#include "spectrel/mouse/mouse_state.hpp"

namespace Spectrel {

// Data to portions: "X" (no clamping) or "Y" (clamped to the frame). Any
// other axis gives no value.
std::optional<double> get_coord_pixel(const Session& s, std::string_view axis, double value);
// Portions to data by the first character of the axis ("X" or "Y").
std::optional<double> get_position_curseur(const Session& s, std::string_view axis, double portion);

// The texts of the read-out at a point of the window, as the status bar
// shows them (64 characters, blank-padded).
struct Read_Out {
    std::string x, y;
};
Read_Out Coordinates_Text(const Session& s, double px, double py);
// The read-out in the status bar.
void affichage_coordonnees(Session& s, double px, double py);
// The read-out of a data point in the status bar and over the plot.
void affichage_coordonnees_point(Session& s, double px, double py);
// The marker that follows the current pattern's point under the cursor.
void locked_cursor_routine(Session& s, double px, double py);

// The reflections of the tick row under the cursor: highlighted, and with
// "click" also listed. Returns their count.
int affichage_hkl(Session& s, std::string_view action, double px, double py);
// The index range (from 0) of the sorted values within [lo, hi].
struct Index_Range {
    std::size_t first = 0, last = 0;  // last one past
};
Index_Range Sorted_Range(const std::vector<float>& sorted, double lo, double hi);

// The points under a click of the zoom tool, listed and copied to the pick
// pattern; their count.
int Pick_Points(Session& s, double px, double py);

// The mouse procedures, given the event in the state (plot.mouse.event).
void mouse_zoom(Session& s);
void mouse_background(Session& s);
void selected_points_proc(Session& s);
void integration_proc(Session& s);
void add_peaks_proc(Session& s);
void remove_peaks_proc(Session& s);
// A profile file rewritten since it was read is read again; the plot is
// replaced only when the new file read completely. True when it reloaded.
bool Reload_Changed_Profile(Session& s);

// Shared by the tools: the wavelength or calibration of the scratch
// pattern N + 1 from the loaded ones; marks drawn over the plot (in
// portions) between Begin_Transient and End_Transient, gone with the next
// repaint.
void Scratch_Pattern_Space(Session& s);
void Begin_Transient(Session& s);
void Transient_Marker(Session& s, double x, double y, int type, float size, long colour);
void End_Transient(Session& s);
// A selected reflection drawn over the plot: the tick row and the
// selection's curve alone on a profile plot (the kept picture stays whole).
void Draw_Selected_Reflection(Session& s);
// True when the values ascend (remembered for the same vector until it changes).
bool Ascending(Mouse_State& m, const std::vector<float>& v);

// The reflection information window: a line appended (brought to the front).
void affichage_info_reflexions(Session& s, std::string_view line);

// The lines marked in one of the program's text windows go to the
// clipboard and the mark is removed.
void drag_proc(Session& s, LTCX_UI::Window_Id w);

// A window message turned into the event of the installed procedure,
// which then runs (nothing for a message that is no mouse message).
void Dispatch_Mouse(Session& s, const LTCX_UI::Message& m);

// The procedures above in the table of routines by name.
void Install_Mouse_Routines(Session& s);

}  // namespace Spectrel
