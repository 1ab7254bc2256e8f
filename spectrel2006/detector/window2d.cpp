// The window "Graphics in 2D": opened beside the main window, its own
// message loop until its close box, the title screen while nothing is
// drawn, and the main window left empty on the way out.
#include "spectrel2006/detector/window2d.hpp"

#include <ctime>

#include "spectrel2006/detector/frame_plot.hpp"
#include "spectrel2006/detector/panel2d.hpp"
#include "spectrel2006/detector/profiles.hpp"
#include "spectrel2006/detector/tools2d.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_UI::Message_Type;

void Title_Screen_2D(Kit& kit, S_State& s, Detector2D_State& d) {
    const double W = s.plot.Window_Units_X, H = s.plot.Window_Units_Y;
    kit.Select_Window(d.Win_Plot2D);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, W, H);
    kit.Clear_To_Colour(LTCX_UI::Colour{192, 192, 192});  // the window's own grey
    kit.Set_Colour(LTCX_UI::Colour{0, 0, 255});
    LTCX_UI::Text_Style style;
    style.family = 1;  // Courier
    style.bold = true;
    style.justify = LTCX_UI::Text_Justify::Centre;
    kit.Set_Text_Style(style);
    kit.Set_Text_Size(0.05, 0.07);
    kit.Text(0.5 * W, 0.6 * H, Trim(s.config.Prog_Name));
    style.italic = true;
    kit.Set_Text_Style(style);
    kit.Set_Text_Size(0.02, 0.04);
    kit.Text(0.5 * W, 0.5 * H, "2D/3D Image Visualisation of 2D-detectors");
    style.italic = false;
    kit.Set_Text_Style(style);
    kit.Set_Text_Size(0.015, 0.03);
    kit.Text(0.5 * W, 0.2 * H, Trim(s.config.Prog_Version) + "  " + Trim(s.config.Prog_Date));
    kit.Set_Text_Style({});
}

// Expose and resize of the image pane: the title screen until something
// is shown, else the image again within the limits kept in zone 1.
void Redraw_Pane_2D(Kit& kit, S_State& s, Detector2D_State& d) {
    kit.Select_Window(d.Win_Plot2D);
    if (!d.Plot_Shown_2D) {
        Title_Screen_2D(kit, s, d);
        return;
    }
    const Zone_2D& z = d.Zones_2D[0];
    if (d.Display_Mode_2D == 0) {
        Plot_Frame_2D(kit, s, d, z.x1, z.x2, z.y1, z.y2);
    } else {
        Compute_Profile_2D(d);
        Plot_Profile_2D(kit, d);
    }
}

void Close_Extra_Views_2D(Kit& kit, Detector2D_State& d) {
    for (int* w : {&d.Win_CrossSection, &d.Win_3D})
        if (*w >= 1) {
            kit.Close_Child_Window(*w);
            *w = -1;
        }
}

}  // namespace

void Detector2D_Main(Kit& kit, S_State& s) {
    if (!s.detector2d) s.detector2d = std::make_shared<Detector2D_State>();
    Detector2D_State& d = *s.detector2d;
    d.Win_Main2D = kit.Open_Child_Window({"Graphics in 2D", 1000, 650});
    // The panel on the left, the image pane on the right.
    const std::vector<LTCX_UI::Window_Id> panes =
        kit.Split_Window(d.Win_Main2D, LTCX_UI::Split_Direction::Side_By_Side, 2);
    d.Win_Plot2D = panes.size() == 2 ? panes[1] : d.Win_Main2D;
    d.Saved_Graphics_2D = {s.plot.Frame_X1, s.plot.Frame_X2, s.plot.Frame_Y1, s.plot.Frame_Y2};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    d.Year_List = Year_List_2D(1900 + t.tm_year);
    // The panel in the first pane; the status bar of the image pane in four
    // fields (0.45, 0.25, 0.15 of the window and the rest).
    if (panes.size() == 2) Start_Panel_2D(kit, d, panes[0]);
    kit.Select_Window(d.Win_Plot2D);
    Show_Status_Bar_2D(kit, d);
    d.Zones_2D[0] = {};
    Zone_Parts_2D units;
    units.graphics_units = std::array<double, 4>{0, 0, s.plot.Window_Units_X, s.plot.Window_Units_Y};
    Set_Zone_2D(d, 1, units);
    d.Plot_Shown_2D = false;
    d.Display_Mode_2D = d.Extra_View_2D = d.Intensity_Scale_2D = d.Select_Mode_2D = 0;
    d.Win_CrossSection = d.Win_3D = -1;
    d.Drag_Active_2D = false;
    Title_Screen_2D(kit, s, d);
    kit.Report_Mouse(true, true, true);
    for (bool open = true; open;) {
        // The panel's messages and the windows' in one wait.
        const LTCX_UI::Any_Message any = kit.Wait_Any_Message(LTCX_UI::Wait_Forever);
        if (any.source == LTCX_UI::Any_Source::Form) {
            Panel_Message_2D(kit, s, d, any.form);
            continue;
        }
        if (any.source != LTCX_UI::Any_Source::Window) continue;
        const LTCX_UI::Message& m = any.window;
        switch (m.type) {
            case Message_Type::Expose:
            case Message_Type::Resize:
                // A cross-section window drawn again at its new size, then
                // the image (the expose of an extra view draws nothing).
                if (m.type == Message_Type::Resize && m.window == d.Win_CrossSection && d.Win_CrossSection >= 1) {
                    Draw_Cross_Section_2D(kit, s, d);
                    Redraw_Pane_2D(kit, s, d);
                    break;
                }
                if (m.window == d.Win_CrossSection || m.window == d.Win_3D) break;
                if (m.window == d.Win_Plot2D || m.window == d.Win_Main2D) Redraw_Pane_2D(kit, s, d);
                break;
            case Message_Type::Close_Request:
                if (m.window == d.Win_CrossSection && d.Win_CrossSection >= 1) {
                    Close_View_2D(kit, d, d.Win_CrossSection);
                } else if (m.window == d.Win_3D && d.Win_3D >= 1) {
                    Close_View_2D(kit, d, d.Win_3D);
                } else {
                    // Its own close box, or the main window's while it is
                    // open (which would otherwise wait here for ever).
                    open = false;
                }
                break;
            case Message_Type::Menu_Command:
                if (m.window == d.Win_Plot2D) Panel_After_Toolbar_2D(kit, d, Toolbar_Command_2D(kit, s, d, m.command));
                break;
            case Message_Type::Mouse_Down:
            case Message_Type::Mouse_Up:
            case Message_Type::Mouse_Move:
                Mouse_Event_2D(kit, s, d, m);
                break;
            default:
                break;  // keys and the rest
        }
    }
    Close_Extra_Views_2D(kit, d);
    LTCX_Message_Windows::Show_Info_Message(kit, s.messages, " Leaving 2D mode");
    End_Panel_2D(kit, d);
    kit.Close_Child_Window(d.Win_Main2D);
    d.Win_Main2D = -1;
    kit.Report_Mouse(true, true, false);
    kit.Select_Window(LTCX_UI::Main_Window);
    Update_Recent_Files(kit, s);
    Set_Mode_None(kit, s);
    s.plot.Frame_X1 = d.Saved_Graphics_2D[0], s.plot.Frame_X2 = d.Saved_Graphics_2D[1];
    s.plot.Frame_Y1 = d.Saved_Graphics_2D[2], s.plot.Frame_Y2 = d.Saved_Graphics_2D[3];
    Plot_Empty_Window(kit, s);
}

}  // namespace Spectrel2006
