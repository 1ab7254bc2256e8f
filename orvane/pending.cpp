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

void Reset_Graphics(Visualiser& v) { Not_Yet_Built(v, "Reset_Graphics"); }
void Draw_Title_Screen(Visualiser& v) { Not_Yet_Built(v, "Draw_Title_Screen"); }
void Fit_Plot_To_Window(Visualiser& v) { Not_Yet_Built(v, "Fit_Plot_To_Window"); }
void Draw_Reciprocal_Plane(Visualiser& v) { Not_Yet_Built(v, "Draw_Reciprocal_Plane"); }
void Draw_Lattice_3D(Visualiser& v) { Not_Yet_Built(v, "Draw_Lattice_3D"); }
void Set_Spot_Rotation(Visualiser& v) { Not_Yet_Built(v, "Set_Spot_Rotation"); }
void Plot_Node_Data(Visualiser& v, const Vec3<int>&, int) { Not_Yet_Built(v, "Plot_Node_Data"); }
void Mouse_Move(Visualiser& v, const LTCX_UI::Message&) { Not_Yet_Built(v, "Mouse_Move"); }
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
