// A region of the 2D image as a shaded surface in a window of its own,
// heights being the image values: turned by dragging, the eye moved
// nearer and farther by the wheel, until the window is closed.
#include <algorithm>
#include <cmath>

#include "math/sorting.hpp"
#include "spectrel2006/detector/tools2d.hpp"
#include "ui/surface_model.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_UI::Matrix4;
using LTCX_UI::Message_Type;
using LTCX_UI::Mouse_Button;
using LTCX_UI::Vec3d;

// A turn by `deg` degrees about axis 1 (x) or 2 (y), in column order.
Matrix4 Turn(double deg, int axis) {
    const double a = deg * std::acos(-1.0) / 180, c = std::cos(a), s = std::sin(a);
    Matrix4 m = LTCX_UI::Identity_Matrix();
    if (axis == 1)
        m[5] = c, m[6] = s, m[9] = -s, m[10] = c;
    else
        m[0] = c, m[2] = -s, m[8] = s, m[10] = c;
    return m;
}

// The region's columns and rows (from 1) of the image: nearest pixels in
// detector space, the nearest grid values of a map section.
void Region(const Detector2D_State& d, const Limits& l, int& i1, int& i2, int& j1, int& j2, int& nx,
            int& ny) {
    if (d.Map_Mode) {
        nx = int(d.Image2D_X.size()), ny = int(d.Image2D_Y.size());
        auto nearest = [](const std::vector<float>& g, double v) {
            if (g.empty()) return 0;
            const int a = std::clamp(LTCX_Math_General::Locate_Rb(g, float(v)), 1, int(g.size()));
            if (a < int(g.size()) && std::fabs(g[std::size_t(a)] - v) < std::fabs(g[std::size_t(a - 1)] - v))
                return a + 1;
            return a;
        };
        i1 = nearest(d.Image2D_X, l.xmin), i2 = nearest(d.Image2D_X, l.xmax);
        j1 = nearest(d.Image2D_Y, l.ymin), j2 = nearest(d.Image2D_Y, l.ymax);
    } else {
        nx = d.Det_NX, ny = d.Det_NY;
        i1 = std::max(1, int(std::lround(l.xmin))), i2 = std::min(int(std::lround(l.xmax)), nx);
        j1 = std::max(1, int(std::lround(l.ymin))), j2 = std::min(int(std::lround(l.ymax)), ny);
    }
}

}  // namespace

bool Build_Region_Model(const Detector2D_State& d, const Limits& l, LTCX_UI::Surface_Model& m) {
    int i1 = 1, i2 = 0, j1 = 1, j2 = 0, nx = 0, ny = 0;
    Region(d, l, i1, i2, j1, j2, nx, ny);
    const bool image = nx >= 1 && ny >= 1 && d.Image2D.size() >= std::size_t(nx) * std::size_t(ny);
    const int cols = std::max(i2 - i1 + 1, 0), rows = std::max(j2 - j1 + 1, 0);
    LTCX_UI::Model_Create(m, std::max(cols * rows, 1), std::max((cols - 1) * (rows - 1), 1), 1);
    if (!image || std::abs(i2 - i1) < 3 || std::abs(j2 - j1) < 3) return false;
    std::vector<Vec3d> points;
    points.reserve(std::size_t(cols) * std::size_t(rows));
    for (int j = j1; j <= j2; ++j)
        for (int i = i1; i <= i2; ++i)
            points.push_back(
                {double(i), double(j), d.Image2D[std::size_t(j - 1) * std::size_t(nx) + std::size_t(i - 1)]});
    LTCX_UI::Model_Vertices(m, points);
    LTCX_UI::Model_Set_Material(m, 1, {0, 0, 1, 1});
    // Cell by cell, row by row: its lower-left vertex a, the one above b.
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c) {
            const int a = r * cols + c + 1, b = a + cols;
            LTCX_UI::Model_Facet(m, {{a, a + 1, b + 1, b}, 1});
        }
    return true;
}

void Plot_Region_3D(Kit& kit, S_State& s, Detector2D_State& d) {
    auto back_to_image = [&] {
        kit.Select_Window(d.Win_Plot2D);
        Restore_Zone_2D(kit, s, d, 1);
    };
    if (d.Win_3D < 1) return;
    LTCX_UI::Surface_Model model;
    if (!Build_Region_Model(d, s.plot.Plot_Limits, model)) {
        LTCX_Message_Windows::Show_Info_Message(kit, s.messages, "You need to increase the zone to PLOT");
        back_to_image();
        return;
    }
    const LTCX_UI::List_Id list = kit.New_Model_List();
    LTCX_UI::Compile_Surface_Model(kit, model, LTCX_UI::Render_Method::Gouraud, list);
    // The surface's middle in the base plane, and the eye three times the
    // highest value of the image above it.
    const Vec3d first = model.vertices.front(), last = model.vertices.back();
    const Vec3d target{0.5 * (first[0] + last[0]), 0.5 * (first[1] + last[1]), 0};
    const float top = d.Image2D.empty() ? 0.0f : *std::max_element(d.Image2D.begin(), d.Image2D.end());
    double eye_distance = std::max(3.0 * double(top), Region_Eye_Min);
    Matrix4 orientation = LTCX_UI::Identity_Matrix();
    // A drag across the window turns the surface by 180 degrees.
    kit.Select_Window(d.Win_3D);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 1, 1);
    const double rate = 180.0;
    auto render = [&] {
        kit.Select_Window(d.Win_3D);
        // The eye along the third column of the orientation; a camera of
        // 45 degrees sees d tan 22.5 degrees either side of the target.
        const Vec3d eye{target[0] + eye_distance * orientation[8], target[1] + eye_distance * orientation[9],
                        target[2] + eye_distance * orientation[10]};
        const LTCX_UI::Pixel_Size size = kit.Window_Size(d.Win_3D);
        const LTCX_UI::View_3D view =
            LTCX_UI::Observer_View(eye, target, eye, eye_distance * std::tan(std::acos(-1.0) / 8), size.width,
                                   size.height, LTCX_UI::Render_Method::Gouraud, {1, 1, 1, 1});
        kit.Draw_Model_View(list, view);
    };
    render();
    bool dragging = false;
    LTCX_UI::Point from;
    for (;;) {
        const LTCX_UI::Message m = kit.Wait_Message();
        if (m.type == Message_Type::Close_Request) {
            // Its own close box; any other window's ends the view too, so
            // that no close is lost while this loop holds the program.
            break;
        }
        if (m.window != d.Win_3D) continue;
        if (m.type == Message_Type::Mouse_Down) {
            if (m.button == Mouse_Button::Left) {
                dragging = true;
                kit.Report_Mouse(true, true, true);
                from = {m.x, m.y};
            } else if (m.button == Mouse_Button::Wheel_Forward) {
                eye_distance = std::max(eye_distance - Region_Eye_Step, Region_Eye_Min);
                render();
            } else if (m.button == Mouse_Button::Wheel_Back) {
                eye_distance = std::min(eye_distance + Region_Eye_Step, Region_Eye_Max);
                render();
            }
        } else if (m.type == Message_Type::Mouse_Up && m.button == Mouse_Button::Left) {
            dragging = false;
            kit.Report_Mouse(true, false, true);
        } else if (m.type == Message_Type::Mouse_Move && dragging) {
            orientation = LTCX_UI::Matrix_Product(orientation, Turn((from.x - m.x) * rate, 2));
            orientation = LTCX_UI::Matrix_Product(orientation, Turn((m.y - from.y) * rate, 1));
            from = {m.x, m.y};
            render();
        } else if (m.type == Message_Type::Expose || m.type == Message_Type::Resize) {
            render();
        }
    }
    if (dragging) kit.Report_Mouse(true, false, true);
    kit.Delete_Model_List(list);
    kit.Close_Child_Window(d.Win_3D);
    d.Win_3D = -1;
    back_to_image();
}

}  // namespace Spectrel2006
