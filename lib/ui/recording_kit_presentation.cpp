// The recording kit's presentation graphs and child-window menus: one line
// for each graph with what it was given, then the kit's own drawing of it.
#include <algorithm>
#include <string>

#include "math/error_state.hpp"
#include "ui/presentation.hpp"
#include "ui/recording_kit.hpp"

namespace LTCX_UI {

namespace {
std::string Rgb(Colour c) { return std::to_string(RGB_Number(c)); }
}  // namespace

// The line is recorded before the base class draws, so whatever the drawing itself records follows
// the graph it belongs to.
void Recording_Kit::Plot_Histogram(std::span<const Histogram_Set> sets) {
    std::string line = "Plot_Histogram(" + std::to_string(sets.size()) + " sets";
    for (const Histogram_Set& s : sets)
        line += ", " + std::to_string(s.y.size()) + " values colour " + Rgb(s.colour);
    Record(line + ")");
    Kit::Plot_Histogram(sets);
}

void Recording_Kit::Plot_Polar_Grid(double outer_radius, int rings, int spokes) {
    Record("Plot_Polar_Grid(" + Record_Number(outer_radius) + ", " + std::to_string(rings) + ", " +
           std::to_string(spokes) + ")");
    Kit::Plot_Polar_Grid(outer_radius, rings, spokes);
}

void Recording_Kit::Plot_Polar(const Polar_Set& set) {
    // A point needs both an angle and a radius, so the shorter list sets the count: 5 angles and 4
    // radii are recorded as 4 points.
    Record("Plot_Polar(" + std::to_string(std::min(set.angle.size(), set.radius.size())) +
           " points, colour " + Rgb(set.colour) + ", marker " + std::to_string(int(set.marker)) + ")");
    Kit::Plot_Polar(set);
}

void Recording_Kit::Plot_Pie(const Pie_Chart& pie) {
    std::string line = "Plot_Pie(" + std::to_string(pie.values.size()) + " values, start " +
                       Record_Number(pie.start) + ", exploded";
    bool any = false;
    // Slices are numbered from 1 in the record: flags false, true, true give "exploded 2 3". With
    // no flag set the line ends in "exploded none".
    for (std::size_t k = 0; k < pie.exploded.size(); ++k)
        if (pie.exploded[k]) line += " " + std::to_string(k + 1), any = true;
    Record(line + (any ? ")" : " none)"));
    Kit::Plot_Pie(pie);
}

// The call is recorded even when it is refused. The main window is turned away without an error
// here, and a window that is not found leaves child_menus_ unchanged.
void Recording_Kit::Set_Child_Menu(Window_Id w, const Menu& menu) {
    Record("Set_Child_Menu(" + std::to_string(w) + ", " + std::to_string(menu.size()) + " popups)");
    if (w == Main_Window || !Find_Window(w, "Set_Child_Menu")) return;
    child_menus_[w] = menu;
    // A menu set again starts with every item enabled.
    auto f = child_frames_.find(w);
    if (f == child_frames_.end()) return;
    // Menu and toolbar share one map of enabled ids. An id that also stands on the window's
    // toolbar keeps its state, so that setting a menu does not enable a button that was disabled;
    // the bar's buttons count only while has_bar is set.
    for (auto& [id, on] : f->second.enabled)
        if (!f->second.has_bar || std::none_of(f->second.bar.buttons.begin(), f->second.bar.buttons.end(),
                                               [id = id](const Toolbar_Button& b) { return b.id == id; }))
            on = true;
}

// Returns null for a window without a menu. The pointer leads into the stored menu, so a later
// Set_Child_Menu for the same window changes what it shows.
const Menu* Recording_Kit::Child_Menu(Window_Id w) const {
    auto it = child_menus_.find(w);
    return it == child_menus_.end() ? nullptr : &it->second;
}

}  // namespace LTCX_UI
