// The toolbar commands of the 2D-detector window: contour or omega scan,
// the extra cross-section or 3D view, the intensity scale and the
// selection tool of the mouse.
#include <algorithm>

#include "spectrel2006/detector/panel2d.hpp"
#include "spectrel2006/detector/tools2d.hpp"

namespace Spectrel2006 {

namespace {

void Mark(Kit& kit, const Detector2D_State& d, int id, bool on) {
    kit.Set_Child_Button_Checked(d.Win_Plot2D, id, on);
}

// The mouse selects lines (1) or rectangles (0).
void Select_Tool(Kit& kit, Detector2D_State& d, int mode) {
    d.Select_Mode_2D = mode;
    Mark(kit, d, Cmd_Rectangle_2D, mode == 0);
    Mark(kit, d, Cmd_Line_2D, mode == 1);
}

// Extra view 0, 1 cross section or 2 3D, with the marks of both view
// buttons.
void Extra_View(Kit& kit, Detector2D_State& d, int view) {
    d.Extra_View_2D = view;
    Mark(kit, d, Cmd_Cross_Section_2D, view == 1);
    Mark(kit, d, Cmd_Plot_3D_2D, view == 2);
}

// The extra views off: both view buttons unmarked, rectangle selection.
void Extra_Views_Off(Kit& kit, Detector2D_State& d) {
    Extra_View(kit, d, 0);
    Select_Tool(kit, d, 0);
}

void Scale_Marks(Kit& kit, const Detector2D_State& d) {
    Mark(kit, d, Cmd_Linear_2D, d.Intensity_Scale_2D == 0);
    Mark(kit, d, Cmd_Log_2D, d.Intensity_Scale_2D == 1);
    Mark(kit, d, Cmd_Root_2D, d.Intensity_Scale_2D == 2);
}

}  // namespace

void Show_Toolbar_2D(Kit& kit, const Detector2D_State& d) {
    kit.Show_Child_Toolbar(d.Win_Plot2D, Detector_Toolbar_2D());
    for (int id : {Cmd_Contour_2D, Cmd_Linear_2D, Cmd_Rectangle_2D}) Mark(kit, d, id, true);
    for (int id :
         {Cmd_Omega_Scan_2D, Cmd_Cross_Section_2D, Cmd_Plot_3D_2D, Cmd_Log_2D, Cmd_Root_2D, Cmd_Line_2D})
        Mark(kit, d, id, false);
}

void Show_Status_Bar_2D(Kit& kit, const Detector2D_State& d) {
    // 0.45, 0.25 and 0.15 of the window and the rest
    const int width = kit.Window_Size(d.Win_Main2D).width;
    const int status[4] = {width * 4500 / 10000, width * 2500 / 10000, width * 1500 / 10000, 0};
    kit.Set_Child_Status_Parts(d.Win_Plot2D, status);
}

void Restore_Zone_2D(Kit& kit, const S_State& s, const Detector2D_State& d, int zone) {
    const Zone_2D& z = d.Zones_2D[std::size_t(std::clamp(zone, 1, 3) - 1)];
    kit.Set_Area(0, 0, 1, 1);
    // The image is drawn over the window's units, the profiles over 0..1.
    if (zone == 1)
        kit.Set_Units(0, 0, s.plot.Window_Units_X, s.plot.Window_Units_Y);
    else
        kit.Set_Units(0, 0, 1, 1);
    kit.Set_Plot_Area(z.area_x1, z.area_x2, z.area_y1, z.area_y2);
    kit.Set_Plot_Units(z.x1, z.x2, z.y1, z.y2);
}

Panel_Update_2D Toolbar_Command_2D(Kit& kit, S_State& s, Detector2D_State& d, int command) {
    const LTCX_UI::Window_Id w = d.Win_Plot2D;
    switch (command) {
        case Cmd_Cross_Section_2D:
            if (d.Display_Mode_2D == 1) break;
            if (!kit.Child_Button_Checked(w, Cmd_Cross_Section_2D)) {
                Extra_View(kit, d, 1);
                Select_Tool(kit, d, 1);
            } else {
                // the 3D button is not marked while this one is
                Extra_Views_Off(kit, d);
                Close_View_2D(kit, d, d.Win_CrossSection);
            }
            break;
        case Cmd_Plot_3D_2D:
            if (d.Display_Mode_2D == 1) break;
            if (!kit.Child_Button_Checked(w, Cmd_Plot_3D_2D)) {
                Extra_View(kit, d, 2);
                Select_Tool(kit, d, 0);
            } else {
                Extra_View(kit, d, 0);
                Close_View_2D(kit, d, d.Win_3D);
            }
            break;
        case Cmd_Linear_2D:
        case Cmd_Root_2D:
        case Cmd_Log_2D:
            d.Intensity_Scale_2D = command == Cmd_Linear_2D ? 0 : command == Cmd_Log_2D ? 1 : 2;
            Scale_Marks(kit, d);
            Redraw_2D(kit, s, d);
            break;
        case Cmd_Contour_2D: {
            d.Display_Mode_2D = 0;
            Mark(kit, d, Cmd_Contour_2D, true);
            Mark(kit, d, Cmd_Omega_Scan_2D, false);
            Extra_Views_Off(kit, d);
            // The frame of the brightest pixel; a map section keeps its
            // slice, which frames of the numor do not index.
            if (d.Map_Mode) {
                d.Current_Frame = std::clamp(d.Current_Frame, 1, std::max(d.Frames_Available, 1));
            } else if (d.Numor_Index >= 1 && d.Numor_Index <= int(d.Numors2D.size())) {
                d.Current_Frame = Maximum_Frame_2D(d.Numors2D[std::size_t(d.Numor_Index - 1)]);
            }
            Redraw_2D(kit, s, d);
            return Panel_Update_2D::Contour_Shown;
        }
        case Cmd_Omega_Scan_2D:
            d.Display_Mode_2D = 1;
            Mark(kit, d, Cmd_Contour_2D, false);
            Mark(kit, d, Cmd_Omega_Scan_2D, true);
            Extra_Views_Off(kit, d);
            d.Current_Frame = 1;
            Redraw_2D(kit, s, d);
            return Panel_Update_2D::Omega_Scan_Shown;
        default:
            break;  // the selection buttons follow the views
    }
    return Panel_Update_2D::None;
}

}  // namespace Spectrel2006
