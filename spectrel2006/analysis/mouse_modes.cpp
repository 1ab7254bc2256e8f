// The other mouse modes of the plot: dragging the plot, the excluded-region
// band and the turn of the 3D drawings.
#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/plot/multi_grid.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_UI::Message_Type;
using LTCX_UI::Mouse_Button;

// Also leaves the kit set up for further conversions: the window, the plot area and the units of
// the view as drawn (Graph_Window) stay in force after the return. Band_X and the release in
// MouseMovement_SelExclReg convert through that setup, so this has to run before them.
LTCX_UI::Point To_Plot(Kit& kit, const Plot_State& p, double gx, double gy) {
    kit.Select_Window(LTCX_UI::Main_Window);
    kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
    const Limits& v = p.Graph_Window;
    kit.Set_Plot_Units(v.xmin, v.xmax, v.ymin, v.ymax);
    return kit.Graphics_To_Plot(gx, gy);
}

// The modes in which the drag and the excluded-region handlers redraw with Plot_Graph; in any
// other mode they report a fault instead.
bool Two_D(const std::string& m) { return m == "single" || m == "multi" || m == "multi_log"; }

// The graphics x of a band edge for the event at gx: the frame's edges
// outside the view, plot 0 below zero.
double Band_X(Kit& kit, const Plot_State& p, double gx, double x) {
    // The kit must already hold the view's units, as To_Plot leaves them. The test for x below 0
    // comes before the one for the left edge: in a view from -5 to 50 a cursor at -2 gives the
    // graphics x of plot 0, not that of -2.
    double g = gx;
    if (x < 0)
        g = kit.Plot_To_Graphics(0.0, 0.0).x;
    else if (x < p.Graph_Window.xmin)
        g = p.Frame_X1 * p.Window_Units_X;
    if (x > p.Graph_Window.xmax) g = p.Frame_X2 * p.Window_Units_X;
    return g;
}

// The band hatched, so the plot stays visible through it.
void Band(Kit& kit, const Plot_State& p, double x1, double x2) {
    // Under exclusive-or a second call with the same x1 and x2 undoes the first, which is how the
    // moving band is taken away. The hatch goes back to 0 for later fills, while the solid fill
    // mode stays until the release sets Outline.
    kit.Set_Fill(LTCX_UI::Fill_Mode::Solid);
    kit.Set_Fill_Hatch(3);
    kit.Rectangle(x1, p.Frame_Y1 * p.Window_Units_Y, x2, p.Frame_Y2 * p.Window_Units_Y);
    kit.Set_Fill_Hatch(0);
}

}  // namespace

// Each move of an active drag shifts Plot_Limits and draws the plot again. The cursor is converted
// with Graph_Window, but the zone test uses Plot_Limits and is strict, so a press exactly on a
// limit starts nothing.
void MouseMovement_DragPlot(Kit& kit, S_State& s) {
    Plot_State& p = s.plot;
    auto& d = p.drag;
    const LTCX_UI::Message& m = s.Msg;
    Limits& l = p.Plot_Limits;
    const LTCX_UI::Point q = To_Plot(kit, p, m.x, m.y);
    const bool inside = l.xmin < q.x && q.x < l.xmax && l.ymin < q.y && q.y < l.ymax;
    if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Left) {
        if (!inside) return;
        kit.Report_Mouse(true, true, true);
        d.Drag_Active = true;
        d.Last_X = q.x;
        d.Last_Y = q.y;
    } else if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Right) {
        // The right button ends the mode: MoveMode returns to 0, the arrow cursor comes back and
        // the two menu entries are switched over.
        p.MoveMode = 0;
        kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
        kit.Set_Menu_Enabled(40113, false);
        kit.Set_Menu_Enabled(40105, true);
    } else if (m.type == Message_Type::Mouse_Up) {
        kit.Report_Mouse(true, false, true);
        d.Drag_Active = false;
    } else if (m.type == Message_Type::Mouse_Move) {
        if (d.Drag_Active && inside) {
            // Half the cursor's move, measured before the limits change.
            const double dx = 0.5 * (d.Last_X - q.x), dy = 0.5 * (d.Last_Y - q.y);
            // Both ends get the same step, so the width of the range stays. With the last x at 20
            // and the cursor at 24, dx is -2 and limits of 10 to 50 become 8 to 48: the plot
            // follows the cursor.
            l.xmin += dx;
            l.xmax += dx;
            l.ymin += dy;
            l.ymax += dy;
            if (Two_D(p.Plot_Mode))
                Plot_Graph(kit, s);
            else
                Report_Fault(kit, s, "Fault /spxg_win_root/MouseMovement_DragPlot/026 operation not permited");
        }
        // Kept up to date on moves without a drag or outside the limits too, so a drag that comes
        // back into the zone goes on from the last cursor position instead of jumping by the way
        // made outside.
        d.Last_X = q.x;
        d.Last_Y = q.y;
    }
}

// The press fixes one edge, moves redraw the band, and the release turns both edges into x values
// and stores them. Band_Start and Band_End stay in graphics units until then, so an erase repeats
// the exact coordinates of the draw it cancels.
void MouseMovement_SelExclReg(Kit& kit, S_State& s) {
    Plot_State& p = s.plot;
    auto& d = p.drag;
    const LTCX_UI::Message& m = s.Msg;
    const LTCX_UI::Point q = To_Plot(kit, p, m.x, m.y);
    if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Left) {
        kit.Report_Mouse(true, true, true);
        d.Band_Active = true;
        kit.Set_Colour_By_Name("Yellow");
        // Both edges start equal and the band is drawn at once, because the first move begins by
        // drawing the old band again to erase it.
        d.Band_Start = d.Band_End = Band_X(kit, p, m.x, q.x);
        kit.Set_Exclusive_Or(true);
        Band(kit, p, d.Band_Start, d.Band_End);
    } else if (m.type == Message_Type::Mouse_Move) {
        const Limits& v = p.Graph_Window;
        if (v.xmin <= q.x && q.x <= v.xmax && v.ymin <= q.y && q.y <= v.ymax) {
            kit.Set_Status_Text(3, " X= " + LTCX_Format::Fmt_F(q.x, 12, 4));
            kit.Set_Status_Text(4, " Y= " + LTCX_Format::Fmt_F(q.y, 12, 1));
        } else {
            kit.Set_Status_Text(3, " ");
            kit.Set_Status_Text(4, " ");
        }
        // The read-out above also serves moves before a press; without a band on the screen, the
        // erase below would paint one.
        if (!d.Band_Active) return;
        Band(kit, p, d.Band_Start, d.Band_End);  // exclusive-or: the old band goes
        d.Band_End = Band_X(kit, p, m.x, q.x);
        Band(kit, p, d.Band_Start, d.Band_End);
    } else if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Right) {
        d.Band_Active = false;
        kit.Set_Menu_Enabled(40110, true);
        kit.Report_Mouse(true, false, true);
        p.MoveMode = 0;
        // Exclusive-or has to go off on this way out too, or later drawing would combine with what
        // is already on the screen.
        kit.Set_Exclusive_Or(false);
    } else if (m.type == Message_Type::Mouse_Up && m.button == Mouse_Button::Left && d.Band_Active) {
        // The mode and the drawing state are put back first, so no message box or redraw below
        // runs with exclusive-or on or the band still active.
        d.Band_Active = false;
        kit.Set_Menu_Enabled(40110, true);
        kit.Report_Mouse(true, false, true);
        p.MoveMode = 0;
        kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
        kit.Set_Exclusive_Or(false);
        // Called for its setup alone: the result is dropped, and the two conversions below use the
        // units it sets.
        To_Plot(kit, p, 0, 0);
        const double x1 = kit.Graphics_To_Plot(d.Band_Start, 0).x, x2 = kit.Graphics_To_Plot(d.Band_End, 0).x;
        // A single profile takes the region directly; with any other count Add_Excluded_Region
        // gets the two ends as dragged, in either order.
        if (s.store.nperfiles == 1) {
            Profile_Info& info = s.store.Info(1);
            if (info.nexcl >= Max_Excluded_Regions) {
                LTCX_Message_Windows::Show_Error_Message(
                    kit, s.messages, "Profile No " + Trim_Right(info.file_name) + "has too much number of Excluded Regions");
            } else {
                // nexcl is both the count and the next free index from 0: with 2 regions stored
                // the new one goes to index 2 and the count becomes 3. The ends are put in order,
                // so a drag from 40 back to 30 is kept as 30 to 40.
                info.excl_lo[std::size_t(info.nexcl)] = float(std::min(x1, x2));
                info.excl_hi[std::size_t(info.nexcl)] = float(std::max(x1, x2));
                ++info.nexcl;
            }
        } else {
            bool err = false;
            std::string msg;
            Add_Excluded_Region(kit, s, x1, x2, err, msg);
            // A cancel comes back as an error with this text and is passed over without a box.
            if (err && msg != "Cancelled") LTCX_Message_Windows::Show_Error_Message(kit, s.messages, msg);
        }
        if (Two_D(p.Plot_Mode))
            Plot_Graph(kit, s);
        else
            Report_Fault(kit, s, "Fault /spxg_win_root/MouseMovement_SelExclReg/028 mode invalid for this subroutine");
    }
}

void MouseMovement_Graph3D(Kit& kit, S_State& s) {
    Plot_State& p = s.plot;
    auto& d = p.drag;
    const LTCX_UI::Message& m = s.Msg;
    if (m.type == Message_Type::Mouse_Down) {
        kit.Report_Mouse(true, true, true);
        d.Turn_Active = true;
        // Graphics units here, whereas MouseMovement_DragPlot keeps plot units in the same two
        // fields.
        d.Last_X = m.x;
        d.Last_Y = m.y;
    } else if (m.type == Message_Type::Mouse_Up) {
        kit.Report_Mouse(true, false, true);
        d.Turn_Active = false;
    } else if (m.type == Message_Type::Mouse_Move && d.Turn_Active) {
        // Only the direction of the move counts, not its length: one event moves each angle by 1,
        // whether the cursor went 2 units or 30. The tests before the steps hold whole-numbered
        // angles within -180 to 180 for the rotation and 0 to 45 for the elevation.
        if (m.x > d.Last_X) {
            if (p.Rotation_3D < 180) p.Rotation_3D += 1;
        } else if (p.Rotation_3D > -180) {
            p.Rotation_3D -= 1;
        }
        if (m.y > d.Last_Y) {
            if (p.Elevation_3D < 45) p.Elevation_3D += 1;
        } else if (p.Elevation_3D > 0) {
            p.Elevation_3D -= 1;
        }
        kit.Set_Status_Text(3, " Rotation : " + Trim(LTCX_Format::Fmt_F(p.Rotation_3D, 12, 1)));
        kit.Set_Status_Text(4, " Elevation : " + Trim(LTCX_Format::Fmt_F(p.Elevation_3D, 12, 1)));
        d.Last_X = m.x;
        d.Last_Y = m.y;
        if (p.Plot_Mode == "graph3dsurf")
            Plot_Graph3DSurf(kit, s, p.Rotation_3D, p.Elevation_3D);
        else
            Plot_Graph3D(kit, s, s.store.nperfiles,
                         {p.Plot_Limits.xmin, p.Plot_Limits.xmax, p.Data_Range.ymin, p.Data_Range.ymax}, p.Rotation_3D,
                         p.Elevation_3D);
    }
}

// A left drag zooms to a rectangle of x and patterns, the right button goes back to the full
// range. Both change Plot_Limits and the Contour fields first, then build the grid, then draw, as
// the drawing reads the limits in force when it is called.
void MouseMovement_graph2dcontour(Kit& kit, S_State& s) {
    Plot_State& p = s.plot;
    auto& d = p.drag;
    const LTCX_UI::Message& m = s.Msg;
    const int n = s.store.nperfiles;
    auto draw_contour = [&] {
        plot_graph2dcontour(kit, s, p.Plot_Limits.xmin, p.Plot_Limits.xmax, p.Contour_First, p.Contour_Last);
    };
    // A new grid for the present limits; a refusal is shown and the former
    // grid and limits stay.
    auto new_grid = [&](const Limits& keep, int keep_first, int keep_last) {
        // Starts as a failure, so the new limits are kept only when the call clears it.
        bool error = true;
        std::string message;
        Prepare_Grid_Multi(s, p.Plot_Limits.xmin, p.Plot_Limits.xmax, p.Contour_First, p.Contour_Last, error, message,
                           p.Plot_Mode == "graph2dcontour_log" ? "log" : "");
        if (!error) return;
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "ERROR: " + message);
        p.Plot_Limits = keep;
        p.Contour_First = keep_first;
        p.Contour_Last = keep_last;
    };
    if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Left) {
        kit.Report_Mouse(true, true, true);
        d.Contour_Active = true;
        kit.Select_Window(LTCX_UI::Main_Window);
        kit.Set_Line_Style({1, LTCX_UI::Line_Pattern::Dashed});
        kit.Set_Colour_By_Name("Yellow");
        d.Contour_Start = d.Contour_Current = {m.x, m.y};
        kit.Set_Exclusive_Or(true);
        kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
        kit.Rectangle(m.x, m.y, m.x, m.y);
    } else if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Right) {
        if (p.Plot_Mode != "graph2dcontour" && p.Plot_Mode != "graph2dcontour_log") {
            Report_Fault(kit, s, "Fault : /spxg_graphics/MouseMovement_graph2dcontour/013");
            return;
        }
        // Saved before Get_XRange_All and the lines after it, so that new_grid has the former
        // limits to put back.
        const Limits keep = p.Plot_Limits;
        const int keep_first = p.Contour_First, keep_last = p.Contour_Last;
        Get_XRange_All(s);
        p.Contour_First = 1;
        p.Contour_Last = n;
        new_grid(keep, keep_first, keep_last);
        draw_contour();
    } else if (m.type == Message_Type::Mouse_Move) {
        // The contour plot's y units are the pattern numbers.
        kit.Select_Window(LTCX_UI::Main_Window);
        kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
        // The upper unit is held at least one above the lower: a view of pattern 4 alone gets 4 to
        // 5, not a range of no height that could not be converted.
        kit.Set_Plot_Units(p.Graph_Window.xmin, p.Graph_Window.xmax, d.View_First, std::max(d.View_Last, d.View_First + 1));
        const LTCX_UI::Point q = kit.Graphics_To_Plot(m.x, m.y);
        if (p.Graph_Window.xmin <= q.x && q.x <= p.Graph_Window.xmax && 1 <= q.y && q.y <= n) {
            kit.Set_Status_Text(3, " X= " + Trim(LTCX_Format::Fmt_F(q.x, 14, 4)));
            // Adding 0.5 before the cut rounds to the nearest pattern: 3.4 gives 3 and 3.6 gives
            // 4.
            kit.Set_Status_Text(4, " Pattern: " + std::to_string(int(q.y + 0.5)));
        } else {
            kit.Set_Status_Text(3, " ");
            kit.Set_Status_Text(4, " ");
        }
        if (!d.Contour_Active) return;
        kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
        // The first rectangle cancels the one on the screen by exclusive-or, the second draws the
        // new one; Contour_Current then remembers it for the next erase.
        kit.Rectangle(d.Contour_Start.x, d.Contour_Start.y, d.Contour_Current.x, d.Contour_Current.y);
        kit.Rectangle(d.Contour_Start.x, d.Contour_Start.y, m.x, m.y);
        d.Contour_Current = {m.x, m.y};
    } else if (m.type == Message_Type::Mouse_Up && m.button == Mouse_Button::Left && d.Contour_Active) {
        d.Contour_Active = false;
        kit.Report_Mouse(true, false, true);
        kit.Select_Window(LTCX_UI::Main_Window);
        // The last exclusive-or rectangle is erased while that mode is still on; the final one is
        // then drawn plainly, still dashed, before the line style is reset.
        kit.Rectangle(d.Contour_Start.x, d.Contour_Start.y, d.Contour_Current.x, d.Contour_Current.y);
        kit.Set_Exclusive_Or(false);
        kit.Rectangle(d.Contour_Start.x, d.Contour_Start.y, m.x, m.y);
        kit.Set_Line_Style({});
        d.Contour_Current = {m.x, m.y};
        kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
        kit.Set_Plot_Units(p.Graph_Window.xmin, p.Graph_Window.xmax, d.View_First, std::max(d.View_Last, d.View_First + 1));
        const LTCX_UI::Point a = kit.Graphics_To_Plot(d.Contour_Start.x, d.Contour_Start.y);
        const LTCX_UI::Point b = kit.Graphics_To_Plot(m.x, m.y);
        // A refused grid goes back to the view as drawn.
        Limits keep = p.Plot_Limits;
        keep.xmin = p.Graph_Window.xmin;
        keep.xmax = p.Graph_Window.xmax;
        const int keep_first = d.View_First, keep_last = d.View_Last;
        // A drag of 0.02 or less in x counts as no zoom: the limits return to those of the drawn
        // view and no grid is built, whatever the height of the rectangle.
        if (std::abs(a.x - b.x) > 0.02) {
            p.Plot_Limits.xmin = std::max(p.Graph_Window.xmin, std::min(a.x, b.x));
            p.Plot_Limits.xmax = std::min(p.Graph_Window.xmax, std::max(a.x, b.x));
            // The rows are rounded to patterns and cut to 1 and n: a drag between y 2.4 and 6.7
            // chooses patterns 2 to 7, in whichever direction it was made.
            p.Contour_First = std::max(1, int(std::min(a.y, b.y) + 0.5));
            p.Contour_Last = std::min(n, int(std::max(a.y, b.y) + 0.5));
            new_grid(keep, keep_first, keep_last);
        } else {
            p.Plot_Limits.xmin = p.Graph_Window.xmin;
            p.Plot_Limits.xmax = p.Graph_Window.xmax;
            p.Contour_First = d.View_First;
            p.Contour_Last = d.View_Last;
        }
        draw_contour();
    }
}

}  // namespace Spectrel2006
