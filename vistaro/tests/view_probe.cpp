// A probe of the viewer for the reference tests, one command a line:
//   drag W H x0 y0 x1 y1 ...        mouse down at the first point, moves to the rest
//                                   (rotate mode); prints the quaternion and the
//                                   rotation matrix (column order)
//   sphere W H zoom px py qw qx qy qz fx fy fz radius
//                                   one atom in a 10 A cubic cell, box 0..1, cell and
//                                   axes hidden; prints the box centre, view size, the
//                                   sphere's radius, and the count and centroid of the
//                                   pixels it covers
//   moments                         the moment list of two magnetic atoms (below)
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/recording_kit.hpp"
#include "vistaro/viewer.hpp"

using namespace Vistaro;

namespace {
Moment_Term_Type Term(int k, std::array<std::complex<float>, 3> c, float phase) {
    Moment_Term_Type t;
    t.k_index = k;
    t.coef = c;
    t.phase = phase;
    t.colour = {1, 0, 0, 1};
    return t;
}
}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        LTCX_UI::Recording_Kit kit;
        kit.record_model_calls = false;
        if (cmd == "drag") {
            int w, h;
            in >> w >> h;
            Program_State p(kit);
            Start_Viewer(p, {}, false);
            p.view.view.draw_width = w, p.view.view.draw_height = h;
            double x, y;
            bool first = true;
            while (in >> x >> y) {
                if (first) Mouse_Down(p, x, y), first = false;
                else Mouse_Move(p, x, y);
            }
            for (double q : p.scene.view_quaternion) std::printf("%.12g ", q);
            for (double m : p.view.view.rotation_matrix) std::printf("%.12g ", m);
            std::printf("\n");
        } else if (cmd == "sphere") {
            int w, h, px, py;
            double zoom, radius;
            Quaternion q;
            Vec3f f;
            in >> w >> h >> zoom >> px >> py >> q[0] >> q[1] >> q[2] >> q[3] >> f[0] >> f[1] >> f[2] >> radius;
            LTCX_UI::Main_Window_Spec spec;
            spec.width = w, spec.height = h;
            kit.Open_Main_Window(spec);
            Viewer_State s(kit);
            View_State v;
            Init_View(s, v);
            v.view.draw_width = w, v.view.draw_height = h;
            v.view.zoom_factor = zoom;
            v.view.pan_offset = {px, py};
            Set_Cell(s, 10, 10, 10, 90, 90, 90);
            Set_Box_Limits(s, 0, 1, 0, 1, 0, 1);
            Reset_Scene_Group(s);
            s.cell->nodisplay = true;
            if (s.axes) s.axes->nodisplay = true;
            Add_Atom(s, "Fe1", "Fe", f, 0.5f, float(radius), false);
            s.view_quaternion = q;
            v.view.rotation_matrix = Quat_To_Matrix(q);
            Redraw_Scene(s, v);
            const auto& img = kit.window_views.at(LTCX_UI::Main_Window);
            const std::uint32_t bg = img.At(0, 0);
            double n = 0, sx = 0, sy = 0;
            for (int yy = 0; yy < img.height; ++yy)
                for (int xx = 0; xx < img.width; ++xx)
                    if (img.At(xx, yy) != bg) n += 1, sx += xx + 0.5, sy += yy + 0.5;
            std::printf("%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", s.box_centre[0], s.box_centre[1],
                        s.box_centre[2], s.view_size, radius * s.primitives.sphere_radius, n, n > 0 ? sx / n : 0,
                        n > 0 ? sy / n : 0);
        } else if (cmd == "moments") {
            // Fe1: one term on k1 = (1/2, 0, 0); Mn1: a helix of two terms on
            // k2 = (0, 0, 1/4) (cosine along a, sine along b) with a phase.
            Viewer_State s(kit);
            Set_Cell(s, 5, 5, 5, 90, 90, 90);
            Set_Mag_Symmetry(s, 'P', {{0.5f, 0, 0}, {0, 0, 0.25f}}, {"x,y,z"}, {{"u,v,w,0.0"}});
            Add_Mag_Atom(s, "Fe1", "Fe", {0.1f, 0.2f, 0.3f}, {Term(1, {0.0f, 0.0f, 2.0f}, 0)}, {});
            Add_Mag_Atom(s, "Mn1", "Mn", {0.5f, 0.5f, 0.0f},
                         {Term(2, {1.5f, 0.0f, 0.0f}, 0.125f),
                          Term(2, {0.0f, std::complex<float>(0, 1.5f), 0.0f}, 0.125f)},
                         {});
            Write_Magnetic_List(s, std::cout);
        }
    }
    return 0;
}
