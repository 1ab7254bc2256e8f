// The mouse in the 2D-detector window: the left button drags a rectangle
// (zoom, or the region of the 3D view) or a line (a cross section), the
// right button shows the whole image again or closes an extra view, and a
// move reads out the position, the intensity and the hkl under the cursor.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/interpolation.hpp"
#include "math/sorting.hpp"
#include "spectrel2006/detector/frame_plot.hpp"
#include "spectrel2006/detector/profiles.hpp"
#include "spectrel2006/detector/tools2d.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_UI::Message_Type;
using LTCX_UI::Mouse_Button;

bool Inside_View_2D(const Detector2D_State& d, double x, double y) {
    return d.View_Xmin <= x && x <= d.View_Xmax && d.View_Ymin <= y && y <= d.View_Ymax;
}

// A number as the read-out shows it: shortest form of seven digits.
std::string Number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.7g", v);
    return b;
}

// The rubber band from the drag's start to (x, y), in graphics units;
// drawn twice it is gone (exclusive-or).
void Band(Kit& kit, const Detector2D_State& d, double x, double y) {
    const auto& a = d.Drag_Start_2D;
    if (d.Select_Mode_2D == 1)
        kit.Line(a[0], a[1], x, y);
    else
        kit.Rectangle(a[0], a[1], x, y);
}

// The grid values of the section's x and y axes by view.
const std::vector<float>& Section_X(const Detector2D_State& d) {
    return d.View_H ? d.Map.Map_QK : d.Map.Map_QH;
}
const std::vector<float>& Section_Y(const Detector2D_State& d) {
    return d.View_L ? d.Map.Map_QK : d.Map.Map_QL;
}

// The whole image: pixels 1..Det_NX by 1..Det_NY, or the first and last
// grid values of the section's axes.
Limits Whole_Image(const Detector2D_State& d) {
    if (!d.Map_Mode) return {1, double(d.Det_NX), 1, double(d.Det_NY)};
    const std::vector<float>&gx = Section_X(d), &gy = Section_Y(d);
    if (gx.empty() || gy.empty()) return {d.View_Xmin, d.View_Xmax, d.View_Ymin, d.View_Ymax};
    return {gx.front(), gx.back(), gy.front(), gy.back()};
}

// The zoom of a rectangle from (x0, y0) to (x, y): inside the view in x,
// inside the whole image in y. No zoom (the view as it is) for a drag of
// 0.02 or less in x, or a rectangle left with no extent.
Limits Zoom_Limits(const Detector2D_State& d, double x0, double y0, double x, double y) {
    const Limits view{d.View_Xmin, d.View_Xmax, d.View_Ymin, d.View_Ymax};
    if (std::fabs(x - x0) <= 0.02) return view;
    const Limits whole = Whole_Image(d);
    const Limits z{std::max(d.View_Xmin, std::min(x0, x)), std::min(d.View_Xmax, std::max(x0, x)),
                   std::max(whole.ymin, std::min(y0, y)), std::min(whole.ymax, std::max(y0, y))};
    if (!(z.xmax > z.xmin) || !(z.ymax > z.ymin)) return view;
    return z;
}

// Column i and row j (from 1) of the image at (x, y), inside the image.
void Image_Pixel(const Detector2D_State& d, double x, double y, int& i, int& j, int& nx, int& ny) {
    if (d.Map_Mode) {
        nx = int(d.Image2D_X.size()), ny = int(d.Image2D_Y.size());
        i = nx > 0 ? LTCX_Math_General::Locate_Rb(d.Image2D_X, float(x)) : 1;
        j = ny > 0 ? LTCX_Math_General::Locate_Rb(d.Image2D_Y, float(y)) : 1;
    } else {
        nx = d.Det_NX, ny = d.Det_NY;
        i = int(std::lround(x)), j = int(std::lround(y));
    }
    i = std::clamp(i, 1, std::max(nx, 1));
    j = std::clamp(j, 1, std::max(ny, 1));
}

// hkl at (x, y): through the geometry of pixel (i, j) of the current frame,
// or in a map section the two plane values with the slice's along the view
// axis. False when there is nothing to read it from.
bool Cursor_HKL(const Detector2D_State& d, double x, double y, int i, int j, std::array<float, 3>& hkl) {
    if (d.Map_Mode) {
        const HKL_Map& m = d.Map;
        const std::vector<float>& axis = d.View_H ? m.Map_QH : d.View_K ? m.Map_QK : m.Map_QL;
        if (d.Current_Frame < 1 || d.Current_Frame > int(axis.size())) return false;
        const float along = axis[std::size_t(d.Current_Frame - 1)];
        if (d.View_H)
            hkl = {along, float(x), float(y)};
        else if (d.View_K)
            hkl = {float(x), along, float(y)};
        else
            hkl = {float(x), float(y), along};
        return true;
    }
    if (d.Numor_Index < 1 || d.Numor_Index > int(d.Numors2D.size())) return false;
    const LTCX_Diffractometer_Geometry::Vec3f h =
        Pixel_HKL_2D(d.Numors2D[std::size_t(d.Numor_Index - 1)],
                     LTCX_Vintor_Instrm_Data::Instrm_Data.Current_Orient.UBINV, i, j, d.Current_Frame);
    hkl = {h[0], h[1], h[2]};
    return true;
}

void Read_Out(Kit& kit, Detector2D_State& d, double x, double y) {
    const LTCX_UI::Window_Id w = d.Win_Plot2D;
    if (!Inside_View_2D(d, x, y)) {
        for (int k = 1; k <= 4; ++k) kit.Set_Child_Status_Text(w, k, " ");
        return;
    }
    if (d.Display_Mode_2D == 1) {
        const bool shown = d.Numor_Index >= 1 && d.Numor_Index <= int(d.Numors2D.size());
        kit.Set_Child_Status_Text(
            w, 1,
            " Numor= " + (shown ? std::to_string(d.Numors2D[std::size_t(d.Numor_Index - 1)].Numor) : ""));
        kit.Set_Child_Status_Text(w, 2, " Frame= " + std::to_string(std::lround(x)));
        kit.Set_Child_Status_Text(w, 3, " Int= " + Number(y));
        return;
    }
    if (d.Display_Mode_2D != 0) return;
    int i = 1, j = 1, nx = 0, ny = 0;
    Image_Pixel(d, x, y, i, j, nx, ny);
    // The hkl of this very position, so that it matches X and Y beside it.
    if (d.Instrm_Settings_Wanted && Cursor_HKL(d, x, y, i, j, d.HKL_Cursor_2D)) {
        const auto& h = d.HKL_Cursor_2D;
        kit.Set_Child_Status_Text(
            w, 1, " Last (h,k,l)-real :" + (" " + Number(h[0])) + " " + Number(h[1]) + " " + Number(h[2]));
    }
    const std::size_t at = std::size_t(j - 1) * std::size_t(std::max(nx, 0)) + std::size_t(i - 1);
    if (nx >= 1 && ny >= 1 && d.Image2D.size() >= std::size_t(nx) * std::size_t(ny))
        kit.Set_Child_Status_Text(w, 2, " Int= " + Number(d.Image2D[at]));
    kit.Set_Child_Status_Text(w, 3, " X= " + Number(x));
    kit.Set_Child_Status_Text(w, 4, " Y= " + Number(y));
}

void Left_Press(Kit& kit, Detector2D_State& d, const LTCX_UI::Message& m, double x, double y) {
    // Nothing to select on the title screen.
    if (m.window != d.Win_Plot2D || !d.Plot_Shown_2D || !Inside_View_2D(d, x, y)) return;
    kit.Report_Mouse(true, true, true);
    d.Drag_Active_2D = true;
    kit.Select_Window(d.Win_Plot2D);
    kit.Set_Line_Style({2, LTCX_UI::Line_Pattern::Dashed});
    kit.Set_Colour_By_Name("Yellow");
    kit.Set_Exclusive_Or(true);
    kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
    d.Drag_Start_2D = d.Drag_End_2D = {m.x, m.y};
    Band(kit, d, m.x, m.y);
}

void Right_Press(Kit& kit, S_State& s, Detector2D_State& d, const LTCX_UI::Message& m) {
    if (m.window == d.Win_Plot2D || m.window == d.Win_Main2D) {
        // Only an image has a zoom to undo.
        if (!d.Plot_Shown_2D || d.Display_Mode_2D != 0) return;
        s.plot.Plot_Limits = Whole_Image(d);
        const Limits& l = s.plot.Plot_Limits;
        Plot_Frame_2D(kit, s, d, l.xmin, l.xmax, l.ymin, l.ymax);
    } else if (m.window == d.Win_CrossSection) {
        Close_View_2D(kit, d, d.Win_CrossSection);
    } else if (m.window == d.Win_3D) {
        Close_View_2D(kit, d, d.Win_3D);
    }
}

void Left_Release(Kit& kit, S_State& s, Detector2D_State& d, double x, double y) {
    if (!d.Drag_Active_2D) return;
    kit.Report_Mouse(true, false, true);
    d.Drag_Active_2D = false;
    kit.Select_Window(d.Win_Plot2D);
    Band(kit, d, d.Drag_End_2D[0], d.Drag_End_2D[1]);
    kit.Set_Exclusive_Or(false);
    kit.Set_Line_Style({1, LTCX_UI::Line_Pattern::Solid});
    if (!Inside_View_2D(d, x, y)) return;
    const LTCX_UI::Point p0 = kit.Graphics_To_Plot(d.Drag_Start_2D[0], d.Drag_Start_2D[1]);
    if (d.Display_Mode_2D == 1) {
        Plot_Profile_2D(kit, d);
        return;
    }
    if (d.Display_Mode_2D != 0) return;
    if (d.Extra_View_2D == 0) {
        s.plot.Plot_Limits = Zoom_Limits(d, p0.x, p0.y, x, y);
        const Limits& l = s.plot.Plot_Limits;
        Plot_Frame_2D(kit, s, d, l.xmin, l.xmax, l.ymin, l.ymax);
    } else if (d.Extra_View_2D == 1) {
        // A line of no length has no points on it: no cross section.
        if (std::hypot(x - p0.x, y - p0.y) <= 1e-4) return;
        LTCX_Math::Matrix<float> points;
        LTCX_Math_General::Points_In_Line2D({float(p0.x), float(p0.y)}, {float(x), float(y)},
                                            int(d.Profile_Points_2D.size()), points);
        for (std::size_t k = 0; k < d.Profile_Points_2D.size(); ++k)
            d.Profile_Points_2D[k] = {points(0, k), points(1, k)};
        if (d.Win_CrossSection < 1) d.Win_CrossSection = kit.Open_Child_Window({"", 220, 280});
        Plot_Contour_2D(kit, s, d);
        Draw_Cross_Section_2D(kit, s, d);
    } else if (d.Extra_View_2D == 2) {
        s.plot.Plot_Limits = Zoom_Limits(d, p0.x, p0.y, x, y);
        if (d.Win_3D < 1) d.Win_3D = kit.Open_Child_Window({"", 220, 280});
        Plot_Contour_2D(kit, s, d);
        Plot_Region_3D(kit, s, d);
    }
}

}  // namespace

void Mouse_Event_2D(Kit& kit, S_State& s, Detector2D_State& d, const LTCX_UI::Message& m) {
    const LTCX_UI::Point p = kit.Graphics_To_Plot(m.x, m.y);
    switch (m.type) {
        case Message_Type::Mouse_Down:
            if (m.button == Mouse_Button::Left)
                Left_Press(kit, d, m, p.x, p.y);
            else if (m.button == Mouse_Button::Right)
                Right_Press(kit, s, d, m);
            break;
        case Message_Type::Mouse_Move:
            if (m.window != d.Win_Plot2D && m.window != d.Win_Main2D) break;
            if (d.Drag_Active_2D) {
                kit.Select_Window(d.Win_Plot2D);
                Band(kit, d, d.Drag_End_2D[0], d.Drag_End_2D[1]);
                Band(kit, d, m.x, m.y);
                d.Drag_End_2D = {m.x, m.y};
            }
            if (d.Plot_Shown_2D) Read_Out(kit, d, p.x, p.y);
            break;
        case Message_Type::Mouse_Up:
            if (m.button == Mouse_Button::Left) Left_Release(kit, s, d, p.x, p.y);
            break;
        default:
            break;
    }
}

}  // namespace Spectrel2006
