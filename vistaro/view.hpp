// The view of the structure viewer: the rotation, zoom and pan of the model,
// the one lamp and the front-face material, the trackball that turns the
// model with the mouse, and the redraw of one whole frame through the GUI
// kit's 3D view.
#pragma once

#include <array>

#include "vistaro/scene.hpp"

namespace Vistaro {

struct View_Transform {
    LTCX_UI::Matrix4 rotation_matrix = LTCX_UI::Identity_Matrix();
    double zoom_factor = 1;              // half-width of the view volume in units of view_size
    std::array<int, 2> pan_offset{0, 0};  // pixels, x to the right, y upwards
    int draw_width = 0, draw_height = 0;
    Vec3<double> previous_point{0, 0, 1};
};

struct Scene_Lighting {
    Colour ambient_colour{0.05f, 0.05f, 0.05f, 1.0f};
    Colour lamp_colour{0.9f, 0.9f, 0.9f, 1.0f};
    std::array<float, 4> lamp_position{0, 0, 50, 0};  // w = 0: a directional lamp
    Colour specular_colour{1, 1, 1, 1};
    int shininess = 80;  // 0 to 128
};

struct View_State {
    View_Transform view;
    Scene_Lighting lighting;
    List_Id frame_list = 0;  // the model list of one frame, compiled anew by every redraw
};

// The square viewport of the larger side, centred vertically in a wide
// area, shifted by the pan (OpenGL's origin: lower left).
struct Viewport {
    int x = 0, y = 0, size = 0;
};

void Init_View(Viewer_State& s, View_State& v);
void Reset_View_Matrix(View_Transform& v);
// A window position (pixels, y down) on or around the unit sphere.
Vec3<double> Trackball_Point(double x, double y, int width, int height);
// The increment turning the old trackball point into the new one.
Quaternion Trackball_Rotation(const Vec3<double>& p, const Vec3<double>& q);
void Pan_View(View_Transform& v, int old_x, int old_y, int new_x, int new_y);
Viewport View_Viewport(const View_Transform& v);
// The kit's view of the present frame (projection, viewport, lamp, colours).
LTCX_UI::View_3D Frame_View(const Viewer_State& s, const View_State& v);
// Rebuilds the item lists the change flags ask for, compiles the frame
// (cell and axes unless a molecule, atoms, bonds, moments, polyhedra),
// draws it into the selected target and clears the flags.
LTCX_UI::View_Result Redraw_Scene(Viewer_State& s, View_State& v);

}  // namespace Vistaro
