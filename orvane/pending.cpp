// The drawing, dialog and mouse routines the commands call. Their bodies
// come with the drawing and dialog work; until then each one says on the
// console that it was reached (once a name, so mouse moves do not flood it)
// and does nothing. The dialogs answer as if cancelled.
#include <algorithm>
#include <ostream>

#include "orvane/visualiser.hpp"

namespace Orvane {

void Not_Yet_Built(Visualiser& v, const std::string& name) {
    if (std::find(v.pending_reached.begin(), v.pending_reached.end(), name) != v.pending_reached.end()) return;
    v.pending_reached.push_back(name);
    *v.console << " => Not yet built: " << name << '\n';
}

bool Dialog_Intensity_Levels(Visualiser& v) { return Not_Yet_Built(v, "Dialog_Intensity_Levels"), true; }
bool Dialog_Resolution_Circles(Visualiser& v) { return Not_Yet_Built(v, "Dialog_Resolution_Circles"), true; }
bool Dialog_Unit_Cell(Visualiser& v) { return Not_Yet_Built(v, "Dialog_Unit_Cell"), true; }
void Dialog_Dynamic_Cell(Visualiser& v) { Not_Yet_Built(v, "Dialog_Dynamic_Cell"); }
bool Dialog_Space_Group(Visualiser& v) { return Not_Yet_Built(v, "Dialog_Space_Group"), true; }
bool Dialog_Resolution(Visualiser& v) { return Not_Yet_Built(v, "Dialog_Resolution"), true; }
bool Dialog_XYZ_Limits(Visualiser& v) { return Not_Yet_Built(v, "Dialog_XYZ_Limits"), true; }
void Dialog_ED_Angles(Visualiser& v) { Not_Yet_Built(v, "Dialog_ED_Angles"); }
bool Dialog_Tolerances(Visualiser& v) { return Not_Yet_Built(v, "Dialog_Tolerances"), true; }
void Dialog_Cells_Settings(Visualiser& v) { Not_Yet_Built(v, "Dialog_Cells_Settings"); }
int Dialog_Zone_Axis(Visualiser& v) { return Not_Yet_Built(v, "Dialog_Zone_Axis"), 1; }

}  // namespace Orvane
