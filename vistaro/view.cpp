/*
 * Turns mouse movement and view settings into a drawn frame of the crystal or molecule scene. Two
 * window points pass through the trackball functions to give a rotation quaternion, while panning
 * shifts the viewport in pixels. Redraw_Scene records the rotated scene into the view's own model
 * list, then draws it with the projection, light and background that Frame_View works out from the
 * current state.
 */
#include "vistaro/view.hpp"

#include <algorithm>
#include <cmath>

namespace Vistaro {

void Reset_View_Matrix(View_Transform& v) { v.rotation_matrix = LTCX_UI::Identity_Matrix(); }

// Pan, zoom, lighting and the stored draw size all return to their defaults, but an existing frame
// list is kept, so repeated calls allocate no second one.
void Init_View(Viewer_State& s, View_State& v) {
    v.view = View_Transform{};
    v.lighting = Scene_Lighting{};
    Reset_View_Matrix(v.view);
    if (v.frame_list == 0) v.frame_list = s.kit->New_Model_List();
}

// Window y grows downwards, hence the flip. Points outside the unit circle go to its rim with z 0.
// In a 200 by 200 window, (150, 100) gives (0.5, 0, 0.866).
Vec3<double> Trackball_Point(double x, double y, int w, int h) {
    double xp = x < 0 ? -1.0 : x > w ? 1.0 : (2 * x - w) / w;
    double yp = y < 0 ? 1.0 : y > h ? -1.0 : (h - 2 * y) / h;
    double r = std::sqrt(xp * xp + yp * yp);
    if (r > 1) return {xp / r, yp / r, 0};
    return {xp, yp, std::sqrt(1 - r * r)};
}

Quaternion Trackball_Rotation(const Vec3<double>& p, const Vec3<double>& q) {
    Vec3<double> d{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    double c = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (c <= 1.0e-8) return {1, 0, 0, 0};
    Vec3<double> n{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
    double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Opposite rim points have a chord of 2 but a zero cross product, so there is no axis to
    // divide by.
    if (len == 0) return {1, 0, 0, 0};
    // 0.008726646 is pi/360, degrees to half-angle radians: a chord of 1 turns the scene 112.5
    // degrees.
    double half = c * 112.5 * 0.008726646, sh = std::sin(half) / len;
    return {std::cos(half), n[0] * sh, n[1] * sh, n[2] * sh};
}

void Pan_View(View_Transform& v, int old_x, int old_y, int new_x, int new_y) {
    v.pan_offset[0] += new_x - old_x;
    v.pan_offset[1] += old_y - new_y;
}

Viewport View_Viewport(const View_Transform& v) {
    int big = std::max(v.draw_width, v.draw_height), small = std::min(v.draw_width, v.draw_height);
    return {v.pan_offset[0], (small - big) / 2 + v.pan_offset[1], big};
}

LTCX_UI::View_3D Frame_View(const Viewer_State& s, const View_State& v) {
    LTCX_UI::View_3D f;
    const Viewport port = View_Viewport(v.view);
    f.viewport_x = port.x, f.viewport_y = port.y, f.viewport_width = f.viewport_height = std::max(port.size, 1);
    // An empty scene has no size yet: a unit box keeps the projection finite.
    const double size = s.view_size > 0 ? s.view_size : 1.0;
    // The square viewport shows its middle part in a window that is not
    // square: the axis triad must fit in the window's shorter side.
    const int shorter = std::max(1, std::min(v.view.draw_width, v.view.draw_height));
    // With a reach of 3 in an 800 by 600 window this is 3 * 1.05 * 800 / 600 = 4.2.
    const double triad = Axes_Reach(s) * 1.05 * double(std::max(port.size, 1)) / shorter;
    const double L = v.view.zoom_factor * std::max(size, triad);
    f.left = -L, f.right = L, f.bottom = -L, f.top = L;
    f.near = -10 * L, f.far = 10 * L;
    f.background = s.background_colour;
    const Scene_Lighting& l = v.lighting;
    f.ambient = l.ambient_colour;
    f.diffuse = l.lamp_colour;
    f.light_direction = {l.lamp_position[0], l.lamp_position[1], l.lamp_position[2]};
    // A lamp at the origin gives no direction, so the light falls back to the z axis.
    if (f.light_direction == LTCX_UI::Vec3d{0, 0, 0}) f.light_direction = {0, 0, 1};
    f.specular = l.specular_colour;
    f.shininess = float(std::clamp(l.shininess, 0, 128));
    return f;
}

namespace {
void Draw_Items(Viewer_State& s) {
    if (!s.molecule_mode) {
        Draw_Cell(s);
        Draw_Axes(s);
    }
    Draw_Atoms(s);
    Draw_Bond_Rules(s);
    Draw_Mag_Atoms(s);
    Draw_Poly_Rules(s);
}
}  // namespace

LTCX_UI::View_Result Redraw_Scene(Viewer_State& s, View_State& v) {
    auto& k = *s.kit;
    // The lists the change flags ask for are rebuilt first, outside the
    // frame (a list cannot be compiled inside another); their calls made
    // there are dropped, the frame below calls them again.
    if (s.box_changed || s.cell_changed || s.group_changed) Draw_Items(s);
    // Cleared before the frame list opens, so the second Draw_Items finds no rebuild pending.
    s.box_changed = s.cell_changed = s.group_changed = false;
    if (v.frame_list == 0) v.frame_list = k.New_Model_List();
    const auto& c = s.box_centre;
    k.Begin_Model_List(v.frame_list);
    k.Model_Translate(-c[0], -c[1], -c[2]);
    k.Model_Push();
    k.Model_Translate(c[0], c[1], c[2]);
    // Together the nested transforms turn the scene about the box centre and bring that centre to
    // the origin.
    k.Model_Multiply(v.view.rotation_matrix);
    k.Model_Translate(-c[0], -c[1], -c[2]);
    Draw_Items(s);
    k.Model_Pop();
    k.End_Model_List();
    LTCX_UI::View_Result r = k.Draw_Model_View(v.frame_list, Frame_View(s, v));
    s.box_changed = s.cell_changed = s.group_changed = false;
    return r;
}

}  // namespace Vistaro
