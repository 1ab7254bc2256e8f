// Prints what the reference script compares with numpy and spglib:
//   orvane_probe frame FILE   lines "a b c alpha beta gamma u1 u2 u3 v1 v2 v3" -> the frame's 9 values
//   orvane_probe angles FILE  lines "code lambda dist g nu om chi phi px py"  -> z1
//   orvane_probe absences FILE lines "a b c alpha beta gamma d_min direction layer SYMBOL"
//                             -> per node of that plane "h k l 1" when the drawing rings it as
//                             absent, "h k l 0" when it draws its dot
//   orvane_probe node FILE    line "H K L direction azimuth elevation", then spot lines
//                             "h k l intensity" -> "grid nx ny x0 y0 dx dy hx hy", the
//                             grid values (x fastest), then "corner x y value px py" for
//                             the four corners of the surface
//   orvane_probe cells        the cell search on four simulated tilt series:
//                             "known ...", "niggli ..." lines, "best ..."
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "orvane/tests/ed_simulation.hpp"
#include "symmetry/space_group_builder.hpp"
#include "ui/recording_kit.hpp"

namespace {

int Frames(Orvane::Visualiser& v, std::istream& in) {
    float a, b, c, al, be, ga;
    Orvane::Vec3f u, w;
    while (in >> a >> b >> c >> al >> be >> ga >> u[0] >> u[1] >> u[2] >> w[0] >> w[1] >> w[2]) {
        Orvane::Cell_Type cell;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({a, b, c}, {al, be, ga}, cell);
        const Orvane::Mat3f m = Orvane::Plane_Frame(v, u, w, cell);
        for (const auto& row : m) std::printf("%.9g %.9g %.9g ", row[0], row[1], row[2]);
        std::printf("\n");
    }
    return 0;
}

int Angles(Orvane::Visualiser& v, std::istream& in) {
    using namespace Orvane::Angle_Slot;
    int code;
    float lambda, dist, g, nu, om, chi, phi, px, py;
    while (in >> code >> lambda >> dist >> g >> nu >> om >> chi >> phi >> px >> py) {
        Orvane::Angle_Entry e{};
        e[Gamma] = g, e[Nu] = nu, e[Omega] = om, e[Chi] = chi, e[Phi] = phi, e[Pix_X] = px, e[Pix_Y] = py;
        v.refl.Angle_List = {e};
        v.refl.Num_Observations = 1;
        v.crystal.Wavelength = lambda;
        v.instrument.Det_Sample_Dist = dist;
        v.instrument.Geometry_Code = code;
        Orvane::Angles_To_Points(v);
        const auto& p = v.points.Point_Table[0];
        std::printf("%.9g %.9g %.9g\n", p[0], p[1], p[2]);
    }
    return 0;
}

int Cells(Orvane::Visualiser& v) {
    struct Known {
        std::array<float, 6> cell;
        char centring;
    };
    const Known cases[] = {{{8, 8, 8, 90, 90, 90}, 'F'},
                           {{5.2f, 11.3f, 7.3f, 90, 90, 90}, 'C'},
                           {{6.1f, 7.4f, 8.3f, 90, 101, 90}, 'P'},
                           {{6.5f, 6.5f, 5.2f, 90, 90, 120}, 'P'}};
    for (const Known& k : cases) {
        Orvane::Cell_Type known;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({k.cell[0], k.cell[1], k.cell[2]}, {k.cell[3], k.cell[4], k.cell[5]},
                                               known);
        std::ostringstream console;
        v.console = &console;
        Orvane_Test::Load_Planes(v, Orvane_Test::Tilt_Series(known, k.centring, 6, 0.01, 0.5, 29), 2.0f);
        v.crystal.Ang_Tol = 3.0f, v.crystal.D_Tol = 0.2f;
        const bool ok = Orvane::Find_Cells(v);
        std::printf("known %c %g %g %g %g %g %g\n", k.centring, k.cell[0], k.cell[1], k.cell[2], k.cell[3], k.cell[4],
                    k.cell[5]);
        std::istringstream lines(console.str());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Niggli Cell: ", 0) == 0) std::printf("niggli %s\n", line.substr(13).c_str());
        const auto& c = v.crystal.Cells[0];
        std::printf("best %d %g %g %g %g %g %g\n", ok ? 1 : 0, c.lengths[0], c.lengths[1], c.lengths[2], c.angles[0],
                    c.angles[1], c.angles[2]);
    }
    return 0;
}

// The absences as the plane drawing shows them: a ring (outline disc)
// around the node, or its dot.
int Absences(Orvane::Visualiser& v, LTCX_UI::Recording_Kit& kit, std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        float a, b, c, al, be, ga, d_min;
        int direction, layer;
        if (!(s >> a >> b >> c >> al >> be >> ga >> d_min >> direction >> layer)) continue;
        std::string symbol;
        std::getline(s, symbol);
        LTCX_Crystal_Metrics::Set_Crystal_Cell({a, b, c}, {al, be, ga}, v.crystal.Cells[0]);
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, v.crystal.SpG);
        if (LTCX_Crystallographic_Symmetry::ERR_Symm) return 3;
        v.crystal.Num_Cells = 1;
        v.crystal.D_Min = d_min;
        v.view.Mode_2D = true;
        v.view.View_Direction = direction;
        v.view.Layer = {};
        v.view.Layer[direction - 1] = layer;
        const Orvane::Vec3f e[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        v.view.Plane_Basis = {e[direction % 3], e[(direction + 1) % 3]};
        if (direction == 2) v.view.Plane_Basis = {e[0], e[2]};
        Orvane::Generate_Plane_Nodes(v, v.view.Plane_Basis[0], v.view.Plane_Basis[1]);
        Orvane::Fit_Plot_To_Window(v);
        v.view.Show_Absences = true;
        kit.calls.clear();
        Orvane::Draw_Reciprocal_Plane(v);
        const double z = v.view.Zoom;
        for (int n = 0; n < v.refl.Plane_Nodes.NRef; ++n) {
            if (v.refl.Plane_Nodes.Ref[n].SinTh_Lda < d_min) continue;
            Orvane::Vec3<int> h = v.refl.Plane_Nodes.Ref[n].H;
            h[direction - 1] = layer;
            const Orvane::Vec3f& p = v.refl.Node_Coords[n];
            // Numbers as the recording kit writes them.
            auto number = [](double x) { return std::fabs(x) < 1e-12 ? 0.0 : x; };
            char dot[96], ring[96];
            std::snprintf(dot, sizeof dot, "Plot_Disc(%.6g, %.6g, 0.1, 1)", number(p[0] * z), number(p[1] * z));
            std::snprintf(ring, sizeof ring, "Plot_Disc(%.6g, %.6g, ", number(p[0] * z), number(p[1] * z));
            bool has_dot = false, has_ring = false;
            const std::string solid_dot = std::string(dot).substr(0, std::strlen(dot) - 1) + ", solid)";
            for (const std::string& call : kit.calls) {
                if (call == solid_dot) has_dot = true;
                if (call.rfind(ring, 0) == 0 && call.ends_with(", outline)"))
                    has_ring = true;
            }
            std::printf("%d %d %d %d %d\n", h[0], h[1], h[2], has_ring ? 1 : 0, has_dot ? 1 : 0);
        }
        std::printf("end\n");
    }
    return 0;
}

// The node plot's grid as drawn, and where the surface puts its corners.
int Node(Orvane::Visualiser& v, std::istream& in) {
    int h, k, l, direction;
    float azimuth, elevation;
    if (!(in >> h >> k >> l >> direction >> azimuth >> elevation)) return 2;
    float x, y, z, value;
    while (in >> x >> y >> z >> value) v.refl.Spot_List.push_back({x, y, z, 0, 0, 0, value});
    v.refl.Num_Observations = int(v.refl.Spot_List.size());
    v.view.View_Direction = direction;
    v.plot.Surface_Azimuth = azimuth, v.plot.Surface_Elevation = elevation;
    Orvane::Plot_Node_Data(v, {h, k, l}, 0);
    const Orvane::Node_Plot_Work& w = v.node_plot;
    const LTCX_UI::Grid_Values& g = w.grid;
    const double sx = (g.dx * (g.nx - 1)), sy = (g.dy * (g.ny - 1));
    std::printf("grid %d %d %.17g %.17g %.17g %.17g %.17g %.17g\n", g.nx, g.ny, g.x0, g.y0, g.dx, g.dy,
                std::max(0.2, sx / 20) / 2, std::max(0.2, sy / 20) / 2);
    for (double value : w.values) std::printf("%.17g\n", value);
    const auto [z0, z1] = std::minmax_element(w.z.begin(), w.z.end());
    LTCX_UI::Surface_View view;
    view.azimuth = azimuth, view.elevation = elevation, view.z_min = *z0, view.z_max = *z1;
    const LTCX_UI::Surface_Projection proj(g, view);
    for (int j : {0, g.ny - 1})
        for (int i : {0, g.nx - 1}) {
            double value = w.values[std::size_t(i + j * g.nx)], depth = 0;
            if (value == LTCX_UI::Missing_Grid_Value) value = *z0;
            const LTCX_UI::Point p = proj.Project(g.x0 + i * g.dx, g.y0 + j * g.dy, value, depth);
            std::printf("corner %.17g %.17g %.17g %.17g %.17g\n", g.x0 + i * g.dx, g.y0 + j * g.dy, value, p.x, p.y);
        }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    LTCX_UI::Recording_Kit kit;
    Orvane::Visualiser v(kit);
    std::ostringstream quiet;
    v.console = &quiet;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "cells") return Cells(v);
    if (argc < 3) return 2;
    std::ifstream in(argv[2]);
    if (mode == "frame") return Frames(v, in);
    if (mode == "angles") return Angles(v, in);
    if (mode == "node") {
        Orvane::Open_Main_Window(v);
        return Node(v, in);
    }
    if (mode == "absences") {
        Orvane::Open_Main_Window(v);
        return Absences(v, kit, in);
    }
    return 2;
}
