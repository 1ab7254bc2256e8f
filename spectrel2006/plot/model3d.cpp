// The 3D model of the intensity grid: a surface of quadrilateral facets
// whose height follows the intensity, axis rods with tick rings along x and
// across the patterns, flat labels and titles, and the low-pass filter the
// window applies to the grid.
#include "spectrel2006/plot/model3d.hpp"

#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/plot/multi_grid.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_UI::RGBA;
using LTCX_UI::Vec3d;

RGBA Material_Of(long rgb) {
    const LTCX_UI::Colour c = LTCX_UI::Colour_From_RGB(rgb);
    return {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, 1};
}

std::string Value_Text(double v) { return Trim(LTCX_Format::Fmt_F(v, 20, 1)); }

// A rod along one axis with rings at the ends, the quarters and the middle
// (each 0.005 wide, inside the rod's length).
LTCX_UI::Surface_Rod Axis_Rod(const Vec3d& from, const Vec3d& to, double length) {
    LTCX_UI::Surface_Rod r;
    r.from = from;
    r.to = to;
    r.radius = 0.005;
    r.ring_radius = 0.025;
    r.material = 6;
    const double w = 0.005;
    r.rings = {{0, w}, {length / 4, length / 4 + w}, {length / 2 - w / 2, length / 2 + w / 2},
               {3 * length / 4 - w, 3 * length / 4}, {length - w, length}};
    return r;
}

}  // namespace

void Build_Surface_Model(S_State& s) {
    Model3D_State& m = s.model3d;
    Grid_State& g = s.grid;
    // Facets finer than the window's pixels add time, not detail: a large
    // grid is joined into blocks (their largest value) first.
    const LTCX_Math::Matrix<float>* grid = &g.Grid_Z;
    if (g.Grid_Z.rows() > std::size_t(Max_Model_Columns) || g.Grid_Z.cols() > std::size_t(Max_Model_Rows)) {
        Block_Max_Grid(g.Grid_Z, g.Grid_X, Max_Model_Columns, Max_Model_Rows, m.Reduced_Z, m.Reduced_X);
        grid = &m.Reduced_Z;
    }
    const int nx = int(grid->rows()), ny = int(grid->cols());
    const int n = nx * ny;
    LTCX_UI::Model_Create(m.Model, 3 * n, 9 * n, 30);
    m.Model.edge_colour = Material_Of(m.Edge_Colour);
    for (int k = 1; k <= 6; ++k) {
        static constexpr long fixed[5] = {30 + 256 * 212 + 65536 * 192, 192, 256 * 192, 65536 * 192, 0};
        LTCX_UI::Model_Set_Material(m.Model, k, Material_Of(k == 1 ? m.Model_Colour : fixed[k - 2]));
    }
    if (nx < 2 || ny < 2) return;
    const double Lx = 3 * m.Scale_X, Ly = 2.5 * m.Scale_Y, Lz = 2 * m.Scale_Z, base = -Ly / 3;
    const std::span<const float> z(grid->data(), grid->size());
    const auto [lo, hi] = std::minmax_element(z.begin(), z.end());
    const double imin = *lo, range = double(*hi) - double(*lo);
    // One intensity everywhere: no height scale, the surface on the base.
    const double scale = range > 0 && std::isfinite(range) ? Ly / range : 0;
    std::vector<Vec3d> v(static_cast<std::size_t>(n));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double h = std::isfinite(z[std::size_t(i + j * nx)]) ? z[std::size_t(i + j * nx)] - imin : 0;
            v[std::size_t(i + j * nx)] = {i * Lx / (nx - 1) - Lx / 2, h * scale + base, j * Lz / (ny - 1) - Lz / 2};
        }
    LTCX_UI::Model_Vertices(m.Model, v);
    for (int j = 1; j < ny; ++j)
        for (int i = 1; i < nx; ++i) {
            const int a = i + (j - 1) * nx;
            // The cell's corners anticlockwise seen from above: its normal
            // points up, to the side the light and the observer are on.
            LTCX_UI::Model_Facet(m.Model, {{a, a + nx, a + 1 + nx, a + 1}, 1});
        }
    // The x axis just in front of the surface, the pattern axis at its left.
    m.Model.rods.push_back(Axis_Rod({-Lx / 2, base, 0.55 * Lz}, {Lx / 2, base, 0.55 * Lz}, Lx));
    m.Model.rods.push_back(Axis_Rod({-0.55 * Lx, base, -Lz / 2}, {-0.55 * Lx, base, Lz / 2}, Lz));
    auto label = [&](Vec3d at, std::string text, double w, double h) {
        m.Model.labels.push_back({at, std::move(text), w, h, 6});
    };
    const double x1 = g.Grid_X.front(), x2 = g.Grid_X.back();
    for (double f : {0.0, 0.25, 0.5, 0.75, 1.0})
        label({-Lx / 2 + f * Lx, base, 0.625 * Lz}, Value_Text(f == 1.0 ? x2 : x1 + f * (x2 - x1)), 0.05, 0.12);
    label({0, base, 0.7 * Lz}, Trim(s.plot.X_Axis_Label), 0.1, 0.15);
    const int rows = int(g.Grid_Y.size());
    auto y_value = [&](int k) { return double(g.Grid_Y[std::size_t(std::clamp(k, 1, rows) - 1)]); };
    if (s.store.nperfiles < 5) {
        label({-0.56 * Lx, base, Lz / 2}, Value_Text(y_value(ny)), 0.05, 0.12);
        label({-0.56 * Lx, base, -Lz / 2}, Value_Text(y_value(1)), 0.05, 0.12);
    } else {
        const int at[5] = {rows, 3 * rows / 4, rows / 2, rows / 4, 1};
        for (int k = 0; k < 5; ++k) label({-0.56 * Lx, base, Lz / 2 - k * Lz / 4}, Value_Text(y_value(at[k])), 0.05, 0.12);
    }
    label({-0.7 * Lx, base, 0}, Trim(g.Grid_Y_Label), 0.1, 0.15);
}

void LowPass_Grid(S_State& s) {
    Model3D_State& m = s.model3d;
    LTCX_Math::Matrix<float>& z = s.grid.Grid_Z;
    const std::size_t nx = z.rows(), ny = z.cols();
    for (std::size_t j = 0; j < ny; ++j) Smooth_SG5(z.col(j), m.Smooth_Work);
    m.Column.resize(ny);
    for (std::size_t i = 0; i < nx; ++i) {
        for (std::size_t j = 0; j < ny; ++j) m.Column[j] = z(i, j);
        Smooth_SG5(m.Column, m.Smooth_Work);
        for (std::size_t j = 0; j < ny; ++j) z(i, j) = m.Column[j];
    }
}

void Set_View_Position(S_State& s) {
    Model3D_State& m = s.model3d;
    m.View_Position = LTCX_UI::Observer_Eye(m.View_Distance, m.View_Elevation, m.View_Rotation);
}

void Set_Light_Position(S_State& s) {
    Model3D_State& m = s.model3d;
    m.Light_Position = LTCX_UI::Observer_Eye(m.Light_Distance, m.Light_Elevation, m.Light_Rotation);
}

void Animation_Step(S_State& s) {
    Model3D_State& m = s.model3d;
    double r = m.View_Rotation + m.Anim_Step;
    if (r > 180) r = -180 + m.Anim_Step;
    if (r < -180) r = 180 + m.Anim_Step;
    m.View_Rotation = r;
    Set_View_Position(s);
}

void Drag_Rotation(S_State& s, LTCX_UI::Point from, LTCX_UI::Point to) {
    Model3D_State& m = s.model3d;
    const Plot_State& p = s.plot;
    double r = m.View_Rotation + (from.x - to.x) * 180 / p.Window_Units_X;
    while (r > 180) r -= 360;
    while (r < -180) r += 360;
    double e = m.View_Elevation + (from.y - to.y) * 180 / p.Window_Units_Y;
    if (e >= 90) e = 89.9;
    if (e <= -90) e = -89.9;
    m.View_Rotation = r;
    m.View_Elevation = e;
    Set_View_Position(s);
}

LTCX_UI::Render_Method Kit_Render_Method(int method) {
    using LTCX_UI::Render_Method;
    switch (method) {
        case 0:
        case 1: return Render_Method::Wireframe;
        case 2: return Render_Method::Solid_Unlit;
        case 3: return Render_Method::Flat;
        default: return Render_Method::Gouraud;
    }
}

}  // namespace Spectrel2006
