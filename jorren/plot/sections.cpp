// Sections of the map for the plot window: the frame of the view, the
// section of a layer or of a sum of layers, values and the pointer read-out
// on it, the layer ranges of adding mode and the check of plane points.
#include <cmath>

#include "jorren/jorren.hpp"
#include "maps/maps_calculations.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace Jorren {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Math::Vec3;

namespace {

// Axis 0, 1, 2 is x, y, z. This is not the numbering of view_direction, in which 1 looks along z,
// 2 along x and 3 along y.
int Grid_Count(const Fourier_Map& m, int axis) { return axis == 0 ? m.nx : axis == 1 ? m.ny : m.nz; }

// nint: half away from zero.
int Nint(float x) { return int(std::lround(x)); }

const char* Axis_Letter(int axis) { return axis == 0 ? "X" : axis == 1 ? "Y" : "Z"; }

}  // namespace

// Derives the frame fields from limits, direction and current layer. Build_Section,
// Draw_Section_Frame, Pointer_Move and Show_View_Text read them, so it has to run again after any
// of these change. For a right-angled layer view it leaves `outline` as it is.
void Set_Section_Frame(Jorren_State& s) {
    Plot_State& p = s.plot;
    const int d = p.view_direction;
    // Horizontal, vertical and layer axes by direction: xy|z, yz|x, zx|y.
    p.frame_axis = d == 2 ? std::array<int, 3>{1, 2, 0} : d == 3 ? std::array<int, 3>{2, 0, 1} : std::array<int, 3>{0, 1, 2};
    for (std::size_t k = 0; k < 3; ++k) {
        const int a = p.frame_axis[k];
        // At least 1, because the step below divides by it.
        const int n = std::max(Grid_Count(s.map, a), 1);
        p.frame_min[k] = p.limit_min[std::size_t(a)];
        p.frame_max[k] = p.limit_max[std::size_t(a)];
        // The map's steps are spread over the chosen limits, not the whole cell: limits 0 to 0.5
        // with 50 steps give 0.01.
        p.frame_step[k] = std::fabs(p.frame_max[k] - p.frame_min[k]) / float(n);
    }
    // Nodes at both ends are counted, so there is one point more than steps.
    p.frame_points_h = Grid_Count(s.map, p.frame_axis[0]) + 1;
    p.frame_points_v = Grid_Count(s.map, p.frame_axis[1]) + 1;
    // Directions count from 1 and the flags from 0. A free plane has its own right-angled axes, so
    // plane mode always switches the oblique treatment off.
    p.oblique_view = !p.plane_mode && s.map.oblique[std::size_t(d - 1)];
    if (p.plane_mode) {
        // The order of the corners is fixed: low-low, low-high, high-high, high-low.
        // Draw_Section_Frame takes 0 to 1 as the left edge and 0 to 3 as the bottom one; the
        // oblique case below keeps the same order.
        p.outline = {{{p.plane_u_min, p.plane_v_min}, {p.plane_u_min, p.plane_v_max}, {p.plane_u_max, p.plane_v_max},
                      {p.plane_u_max, p.plane_v_min}}};
        return;
    }
    if (!p.oblique_view) return;
    // The frame's corners at the current layer, in the Cartesian plot axes.
    const float c = p.frame_min[2] + float(Current_Layer(p) - 1) * p.frame_step[2];
    const std::array<std::array<float, 2>, 4> corners{{{p.frame_min[0], p.frame_min[1]},
                                                       {p.frame_min[0], p.frame_max[1]},
                                                       {p.frame_max[0], p.frame_max[1]},
                                                       {p.frame_max[0], p.frame_min[1]}}};
    // Start values beyond any real coordinate, so that the first corner replaces them.
    p.cart_x_min = p.cart_y_min = 1e30f;
    p.cart_x_max = p.cart_y_max = -1e30f;
    for (std::size_t q = 0; q < 4; ++q) {
        Vec3<double> f{};
        f[std::size_t(p.frame_axis[0])] = corners[q][0];
        f[std::size_t(p.frame_axis[1])] = corners[q][1];
        f[std::size_t(p.frame_axis[2])] = c;
        // A rectangle in fractions becomes a parallelogram in Cartesian axes. The outline keeps
        // its true corners, while the cart_ limits enclose it in an upright box that is sampled as
        // a regular grid.
        const Vec3<double> cart = Frac_To_Cart(s, f);
        p.outline[q] = {float(cart[std::size_t(p.frame_axis[0])]), float(cart[std::size_t(p.frame_axis[1])])};
        p.cart_x_min = std::min(p.cart_x_min, p.outline[q][0]);
        p.cart_x_max = std::max(p.cart_x_max, p.outline[q][0]);
        p.cart_y_min = std::min(p.cart_y_min, p.outline[q][1]);
        p.cart_y_max = std::max(p.cart_y_max, p.outline[q][1]);
    }
    // Twice as many steps as the map has: 51 points give 100 steps, matching the 101 points
    // Build_Section allocates. The floor of 1 avoids a division by zero.
    p.cart_x_step = std::fabs(p.cart_x_max - p.cart_x_min) / float(std::max(2 * p.frame_points_h - 2, 1));
    p.cart_y_step = std::fabs(p.cart_y_max - p.cart_y_min) / float(std::max(2 * p.frame_points_v - 2, 1));
}

// Cell m (from 0) of n steps holding f in [0, 1), a node within 1e-4
// counting as the lower end; t the fraction within it.
int Grid_Cell(double f, int n, double& t) {
    // Needs n of at least 1. For f = 0.29999 and n = 10, g is 2.9999; adding 0.001 lifts it past
    // 3, so the cell is 3 and t is -0.0001, not cell 2 with t = 0.9999.
    const double g = f * n;
    const int m = std::clamp(int(std::floor(g + 1.0e-4 * n)), 0, n - 1);
    t = g - m;  // slightly below 0 when snapped up to a node: the same line on across it
    return m;
}

double Wrap_Fraction(double x) {
    // Without this snap a rounding error such as -0.00005 would wrap to 0.99995, at the far end of
    // the cell, instead of staying at 0.
    if (std::fabs(x) <= 1.0e-4) x = 0.0;
    // Brings any fraction into 0 to 1 by the map's periodicity: -0.25 becomes 9.75 and then 0.75,
    // and 1.0 becomes 0.
    x += 10.0;
    return x - std::floor(x);
}

// Adds one layer onto p.section, which Build_Section has already sized and zeroed; calling it once
// per layer forms the sum. Each point of the upright Cartesian grid is taken back to fractions and
// read from the cell's density.
void Oblique_Layer_Section(Jorren_State& s, int k) {
    Plot_State& p = s.plot;
    const Fourier_Map& m = s.map;
    const std::array<int, 3> ax = p.frame_axis;
    const std::array<int, 3> n{m.nx, m.ny, m.nz};
    const int nl = n[std::size_t(ax[2])];
    const float c = float(k - 1) * p.frame_step[2] + p.frame_min[2];
    // Layers run from 1 to nl + 1, but rho has no repeated end node. With nl = 40, layer 41 gives
    // remainder 0 and so becomes layer 1, the same plane one cell further on.
    int layer = k % (nl + 1);
    if (layer == 0) layer = 1;
    Vec3<double> f0{};
    f0[std::size_t(ax[0])] = p.frame_min[0];
    f0[std::size_t(ax[1])] = p.frame_min[1];
    f0[std::size_t(ax[2])] = c;
    // The Cartesian height of the layer, taken at the frame's lower corner and used for each point
    // of the grid.
    const double fixed = Frac_To_Cart(s, f0)[std::size_t(ax[2])];
    const int nh = n[std::size_t(ax[0])], nv = n[std::size_t(ax[1])];
    const auto rho = [&](int ih, int iv) {
        std::array<int, 3> g{};
        g[std::size_t(ax[0])] = ih;
        g[std::size_t(ax[1])] = iv;
        g[std::size_t(ax[2])] = layer - 1;
        // In rho x runs fastest and the rows are nx long; plot_map, read in Build_Section, has nx
        // + 1 instead. The two strides must not be mixed.
        return m.rho[std::size_t(g[0]) + std::size_t(m.nx) * (std::size_t(g[1]) + std::size_t(m.ny) * std::size_t(g[2]))];
    };
    const int ni = int(p.section.rows()), nj = int(p.section.cols());
    for (int j = 0; j < nj; ++j) {
        for (int i = 0; i < ni; ++i) {
            Vec3<double> cart{};
            cart[std::size_t(ax[0])] = p.cart_x_min + i * p.cart_x_step;
            cart[std::size_t(ax[1])] = p.cart_y_min + j * p.cart_y_step;
            cart[std::size_t(ax[2])] = fixed;
            Vec3<double> f = Cart_To_Frac(s, cart);
            double th = 0, tv = 0;
            const int ih = Grid_Cell(Wrap_Fraction(f[std::size_t(ax[0])]), nh, th);
            const int iv = Grid_Cell(Wrap_Fraction(f[std::size_t(ax[1])]), nv, tv);
            // The neighbour of the last node is the first one, as the density repeats from cell to
            // cell.
            const int jh = (ih + 1) % nh, jv = (iv + 1) % nv;
            const float v = LTCX_Maps_Calculations::Bilinear_Interpolation(float(th), float(tv), rho(ih, iv),
                                                                             rho(ih, jv), rho(jh, iv), rho(jh, jv));
            // The sign rule is applied to the interpolated value of this layer, before it is
            // added, and not to the finished sum.
            if (p.sum_rule == 1 || (p.sum_rule == 2 && v >= 0.0f) || (p.sum_rule == 3 && v < 0.0f))
                p.section(std::size_t(i), std::size_t(j)) += v;
        }
    }
}

void Draw_Section_Frame(Jorren_State& s) {
    const Plot_State& p = s.plot;
    std::array<LTCX_UI::Segment, 4> edges{};
    for (std::size_t q = 0; q < 4; ++q) {
        const auto& a = p.outline[q];
        // The remainder joins the last corner to the first and so closes the frame.
        const auto& b = p.outline[(q + 1) % 4];
        edges[q] = {a[0], a[1], b[0], b[1]};
    }
    s.kit.Plot_Segments(edges);
    // Eleven ticks of 4 pixels along the bottom edge (corner 1 to 4, ticks
    // up into the frame) and along the left edge (1 to 2, ticks to the right).
    const LTCX_UI::Point unit = Plot_Units_Per_Pixel(s);
    const auto& c1 = p.outline[0];
    const auto& c2 = p.outline[1];
    const auto& c4 = p.outline[3];
    // The sign follows the direction of the edge, so ticks point into the frame even if an axis
    // runs the other way. The factor `unit` keeps them 4 pixels long at any scale.
    const double up = (c2[1] >= c1[1] ? 4.0 : -4.0) * unit.y, right = (c4[0] >= c1[0] ? 4.0 : -4.0) * unit.x;
    std::array<LTCX_UI::Segment, 22> ticks{};
    for (int i = 0; i <= 10; ++i) {
        const double f = 0.1 * i;
        // Tick feet are interpolated along the real edges, so on an oblique frame they sit on the
        // slanted line, while the ticks stay parallel to the screen axes.
        const double hx = c1[0] + f * (c4[0] - c1[0]), hy = c1[1] + f * (c4[1] - c1[1]);
        const double vx = c1[0] + f * (c2[0] - c1[0]), vy = c1[1] + f * (c2[1] - c1[1]);
        ticks[std::size_t(i)] = {hx, hy, hx, hy + up};
        ticks[std::size_t(11 + i)] = {vx, vy, vx + right, vy};
    }
    s.kit.Plot_Segments(ticks);
    // A free plane has no fractional limits along its edges, so there is nothing to write.
    if (p.plane_mode) return;
    // The frame's fractional limits by its corners, 15 pixels off.
    LTCX_UI::Kit& k = s.kit;
    const auto put = [&](const std::array<float, 2>& c, double dx_px, double dy_px, float value, bool left) {
        const std::string text = Fmt_F(value, 4, 1);
        LTCX_UI::Point g = k.Plot_To_Graphics(c[0] + dx_px * unit.x, c[1] + dy_px * unit.y);
        // Shifts the text by its own width, so that it ends at the given point and does not run
        // into the frame.
        if (left) g.x -= k.Text_Width(text);
        k.Text(g.x, g.y, text);
    };
    put(c1, 0, -15, p.frame_min[0], false);
    put(c4, 0, -15, p.frame_max[0], false);
    put(c1, -15, 0, p.frame_min[1], true);
    put(c2, -15, 0, p.frame_max[1], true);
}

// Fills p.section with one layer, a sum of layers or a free plane, and sets the origin and step by
// which Section_Value_At finds a place in it. Set_Section_Frame must have run for the same state.
void Build_Section(Jorren_State& s) {
    Plot_State& p = s.plot;
    const Fourier_Map& m = s.map;
    if (p.plane_mode) {
        Plane_Section(s);
        return;
    }
    std::size_t nh = std::size_t(p.frame_points_h), nv = std::size_t(p.frame_points_v);
    p.section_origin = {p.frame_min[0], p.frame_min[1]};
    p.section_step = {p.frame_step[0], p.frame_step[1]};
    if (p.oblique_view) {
        // An oblique view is resampled at double density over its Cartesian box, so origin and
        // step change from fractions to Cartesian units as well.
        nh = 2 * nh - 1;
        nv = 2 * nv - 1;
        p.section_origin = {p.cart_x_min, p.cart_y_min};
        p.section_step = {p.cart_x_step, p.cart_y_step};
    }
    // Matrix::resize keeps its storage when the size does not grow.
    p.section.resize(nh, nv, 0.0f);
    const int n = Grid_Count(m, p.frame_axis[2]);
    // First and last layer of up to two ranges, both ends included; Layer_Ranges makes two when an
    // interval crosses a cell boundary.
    std::array<int, 2> first{}, last{};
    int ranges = 1;
    if (!p.adding_layers) {
        first[0] = last[0] = Current_Layer(p);
    } else {
        ranges = p.layer_range_count;
        for (int r = 0; r < ranges; ++r) {
            const float step = p.frame_step[2] > 0 ? p.frame_step[2] : 1.0f;
            // The clamp keeps sums within layers 1 to n. With 40 steps of 0.025 a range ending at
            // 1.0 stops at layer 40; layer 41, which in a whole cell repeats layer 1, is not
            // counted a second time.
            first[std::size_t(r)] = std::clamp(Nint(p.layer_from[std::size_t(r)] / step), 1, std::max(n, 1));
            last[std::size_t(r)] = std::clamp(Nint(p.layer_to[std::size_t(r)] / step), 1, std::max(n, 1));
        }
    }
    // plot_map stores the end node of each axis too, hence the + 1.
    const std::size_t mx = std::size_t(m.nx + 1), my = std::size_t(m.ny + 1);
    const std::array<int, 3> ax = p.frame_axis;
    std::array<std::size_t, 3> stride{1, mx, mx * my};
    // Steps in the flat array for one move along the horizontal, vertical and layer axis. In
    // direction 2 these are y, z and x, so sh = mx, sv = mx * my and sl = 1.
    const std::size_t sh = stride[std::size_t(ax[0])], sv = stride[std::size_t(ax[1])], sl = stride[std::size_t(ax[2])];
    for (int r = 0; r < ranges; ++r) {
        for (int k = first[std::size_t(r)]; k <= last[std::size_t(r)]; ++k) {
            if (p.oblique_view) {
                Oblique_Layer_Section(s, k);
                continue;
            }
            const std::size_t base = std::size_t(k - 1) * sl;
            // Tests the highest index the layer would touch, so the loops below need no check of
            // their own; a layer that does not fit in the map adds nothing.
            if (base + (nh - 1) * sh + (nv - 1) * sv >= m.plot_map.size()) continue;
            for (std::size_t j = 0; j < nv; ++j) {
                for (std::size_t i = 0; i < nh; ++i) {
                    const float v = m.plot_map[base + i * sh + j * sv];
                    // Filters node by node before adding. For layers holding 0.5 and -0.3, rule 1
                    // gives 0.2, rule 2 gives 0.5 and rule 3 gives -0.3.
                    if (p.sum_rule == 1 || (p.sum_rule == 2 && v >= 0.0f) || (p.sum_rule == 3 && v < 0.0f))
                        p.section(i, j) += v;
                }
            }
        }
    }
}

// Coordinates are in the units of section_origin and section_step, fractions or Cartesian
// depending on the view. On false `value` is left unchanged.
bool Section_Value_At(const Jorren_State& s, float h, float v, float& value) {
    const Plot_State& p = s.plot;
    if (p.section.empty() || p.section_step[0] <= 0 || p.section_step[1] <= 0) return false;
    const float th = (h - p.section_origin[0]) / p.section_step[0], tv = (v - p.section_origin[1]) / p.section_step[1];
    const int nh = int(p.section.rows()), nv = int(p.section.cols());
    // The small margin lets a point on the border count as inside despite rounding.
    if (th < -1e-4f || tv < -1e-4f || th > float(nh - 1) + 1e-4f || tv > float(nv - 1) + 1e-4f) return false;
    // At the far edge the last cell is used with fraction 1: with 51 points th = 50 gives i = 49.
    // The inner max keeps the range valid for a section one point wide.
    const int i = std::clamp(int(std::floor(th)), 0, std::max(nh - 2, 0));
    const int j = std::clamp(int(std::floor(tv)), 0, std::max(nv - 2, 0));
    const int i1 = std::min(i + 1, nh - 1), j1 = std::min(j + 1, nv - 1);
    const auto at = [&](int a, int b) { return p.section(std::size_t(a), std::size_t(b)); };
    // The corner values go in the order low-low, low-high, high-low, high-high, horizontal index
    // first, as in Oblique_Layer_Section.
    value = LTCX_Maps_Calculations::Bilinear_Interpolation(th - float(i), tv - float(j), at(i, j), at(i, j1),
                                                           at(i1, j), at(i1, j1));
    return true;
}

void Pointer_Move(Jorren_State& s, double gx, double gy) {
    Plot_State& p = s.plot;
    if (p.mode > 2 || !p.pointer_on) return;
    const LTCX_UI::Point u = s.kit.Graphics_To_Plot(gx, gy);
    float value = 0.0f;
    // Outside the section the status line keeps its last text.
    if (!Section_Value_At(s, float(u.x), float(u.y), value)) return;
    std::array<float, 3> f{};
    if (p.plane_mode) {
        // In the plane's own frame the offset is the third coordinate; the point is then rotated
        // to Cartesian axes and turned into fractions.
        const Vec3<double> fr = Cart_To_Frac(s, Rotate_From_Plane_Frame(p, {u.x, u.y, p.plane_offset}));
        f = {float(fr[0]), float(fr[1]), float(fr[2])};
    } else if (p.oblique_view) {
        // The third Cartesian coordinate of the layer: that of the point
        // with 0 on both section axes.
        Vec3<double> f0{};
        f0[std::size_t(p.frame_axis[2])] = p.frame_min[2] + float(Current_Layer(p) - 1) * p.frame_step[2];
        Vec3<double> cart{};
        cart[std::size_t(p.frame_axis[0])] = u.x;
        cart[std::size_t(p.frame_axis[1])] = u.y;
        cart[std::size_t(p.frame_axis[2])] = Frac_To_Cart(s, f0)[std::size_t(p.frame_axis[2])];
        const Vec3<double> fr = Cart_To_Frac(s, cart);
        // The sampled box is larger than the slanted frame, so a point can have a value and still
        // lie outside the outline. Its two in-plane fractions decide.
        for (std::size_t a = 0; a < 2; ++a) {
            const float g = float(fr[std::size_t(p.frame_axis[a])]);
            if (g < std::min(p.frame_min[a], p.frame_max[a]) - 1e-4f || g > std::max(p.frame_min[a], p.frame_max[a]) + 1e-4f)
                return;  // outside the frame
        }
        f = {float(fr[0]), float(fr[1]), float(fr[2])};
    } else {
        // In a right-angled view the plot axes already carry fractions, so no conversion is
        // needed.
        f[std::size_t(p.frame_axis[0])] = float(u.x);
        f[std::size_t(p.frame_axis[1])] = float(u.y);
        f[std::size_t(p.frame_axis[2])] = p.frame_min[2] + float(Current_Layer(p) - 1) * p.frame_step[2];
    }
    s.kit.Set_Status_Text(1, "X:" + Fmt_F(f[0], 7, 3) + " Y:" + Fmt_F(f[1], 7, 3) + " Z:" + Fmt_F(f[2], 7, 3) +
                                 " Density:" + Fmt_F(value, 9, 3));
}

void Show_View_Text(Jorren_State& s) {
    Plot_State& p = s.plot;
    const int a = p.frame_axis[2];
    const int k = Current_Layer(p);
    // Layer 1 lies at the lower limit: with a step of 0.025 layer 5 is at 0.1.
    const float c = p.frame_min[2] + float(k - 1) * p.frame_step[2];
    std::string text;
    // Plane mode is tested first, as it takes precedence over adding mode in Build_Section too.
    if (p.plane_mode) {
        text = " Plane at " + Fmt_F(p.plane_offset, 8, 3) + " A";
    } else if (p.adding_layers) {
        text = " Adding layers along " + std::string(Axis_Letter(a));
    } else {
        text = " Layer " + std::string(Axis_Letter(a)) + ": " + Fmt_I(k, 3) + "/" + Fmt_I(Grid_Count(s.map, a) + 1, 3) +
               " " + Axis_Letter(a) + ": " + Fmt_F(c, 7, 4);
    }
    s.kit.Set_Status_Text(1, text);
}

// Splits the interval a to b into one or two ranges within a single cell. An empty result means
// success with adding mode switched on; a text means refusal, and then p is unchanged.
std::string Layer_Ranges(Plot_State& p, float a, float b) {
    if (a >= 0.0f && b >= 0.0f) {
        // An interval wholly beyond the first cell is moved back into it: 1.2 to 1.5 becomes 0.2
        // to 0.5.
        if (a > 1.0f && b > 1.0f) {
            a -= std::trunc(a);
            b -= std::trunc(b);
        }
        p.add_from = std::min(a, b);
        p.add_to = std::max(a, b);
        // The interval runs over the end of the cell and is cut there: 0.8 to 1.3 becomes 0.8 to 1
        // and 0 to 0.3.
        if (p.add_to > 1.0f) {
            p.layer_range_count = 2;
            p.layer_from = {p.add_from, 0.0f};
            p.layer_to = {1.0f, p.add_to - std::trunc(p.add_to)};
        } else {
            p.layer_range_count = 1;
            p.layer_from = {p.add_from, 0.0f};
            p.layer_to = {p.add_to, 0.0f};
        }
    } else if (a < 0.0f && b < 0.0f) {
        // Both ends below zero move up by one cell: -0.3 to -0.1 becomes 0.7 to 0.9.
        p.add_from = a + 1.0f;
        p.add_to = b + 1.0f;
        p.layer_range_count = 1;
        p.layer_from = {std::min(p.add_from, p.add_to), 0.0f};
        p.layer_to = {std::max(p.add_from, p.add_to), 0.0f};
    } else {
        // With zero inside the interval, the negative part comes from the top of the cell: -0.2 to
        // 0.3 becomes 0 to 0.3 and 0.8 to 1.
        const float hi = std::max(a, b), lo = std::min(a, b);
        if (hi - lo > 2.0f) return "Interval exceedes 2 units";
        if (hi > 1.0f) return "Upper conditions exceedes the unit";
        p.add_from = a;
        p.add_to = b;
        p.layer_range_count = 2;
        p.layer_from = {0.0f, lo + 1.0f};
        p.layer_to = {hi, 1.0f};
    }
    p.adding_layers = true;
    return {};
}

namespace {

// Dialog 108.
const LTCX_UI::Dialog_Template& Add_Layers_Template() {
    // Add_Layers_Dialog addresses the controls by these numbers: 1115 and 1173 are the two limits,
    // 1098 to 1100 the sum rules. A number changed here must be changed there too.
    static const LTCX_UI::Dialog_Template t{
        108,
        "Adding Layers",
        "MS Sans Serif",
        8,
        180,
        110,
        {{1201, LTCX_UI::Control_Kind::Label, "From:", 10, 12, 30, 10},
         {1115, LTCX_UI::Control_Kind::Edit_Field, "", 45, 10, 40, 12},
         {1202, LTCX_UI::Control_Kind::Label, "To:", 95, 12, 20, 10},
         {1173, LTCX_UI::Control_Kind::Edit_Field, "", 120, 10, 40, 12},
         {1098, LTCX_UI::Control_Kind::Check_Box, "Sum All", 10, 35, 80, 10},
         {1099, LTCX_UI::Control_Kind::Check_Box, "Sum Positive", 10, 50, 80, 10},
         {1100, LTCX_UI::Control_Kind::Check_Box, "Sum Negative", 10, 65, 80, 10},
         {1, LTCX_UI::Control_Kind::Default_Push_Button, "OK", 30, 88, 50, 14},
         {2, LTCX_UI::Control_Kind::Push_Button, "Cancel", 100, 88, 50, 14}},
        2};
    return t;
}

}  // namespace

void Add_Layers_Dialog(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    p.layer_from = {};
    p.layer_to = {};
    // The interval offered is the whole axis, 0 to 1; the boxes show the sum rule now in force.
    double a = 0.0, b = 1.0;
    for (;;) {
        k.Dialog_Load(Add_Layers_Template());
        k.Dialog_Put_Real(1115, a, "F6.4");
        k.Dialog_Put_Real(1173, b, "F6.4");
        k.Dialog_Put_Check_Box(1098, p.sum_rule == 1);
        k.Dialog_Put_Check_Box(1099, p.sum_rule == 2);
        k.Dialog_Put_Check_Box(1100, p.sum_rule == 3);
        k.Dialog_Show();
        // Waits again, naming the field, while one holds no number or one
        // beyond the layers it can add.
        const LTCX_UI::Dialog_Template& t = Add_Layers_Template();
        // Gives the complaint about the first field out of range, or an empty text when both will
        // do.
        const auto in_range = [&]() -> std::string {
            for (const int id : {1115, 1173}) {
                double x = 0;
                k.Dialog_Get_Real(id, x);
                if (x < -1.0 || x > 1.999)
                    return LTCX_UI::Dialog_Field_Name(t, id) + ": " +
                           std::string(LTCX_Text::Stripped(k.Dialog_Get_String(id))) +
                           " is not within -1 to 1.999";
            }
            return {};
        };
        const int pressed = LTCX_UI::Dialog_Wait_For_Numbers(k, t, {1115, 1173}, t.caption, in_range);
        // Any button but OK ends adding mode and goes back to the single current layer; the sum
        // rule stays as it was.
        if (pressed != 1) {
            k.Dialog_Unload();
            p.adding_layers = false;
            p.layer_range_count = 1;
            return;
        }
        // The fields have to be read before Dialog_Unload.
        k.Dialog_Get_Real(1115, a);
        k.Dialog_Get_Real(1173, b);
        // The boxes are not exclusive, so their order decides: negative before positive before
        // all. With none ticked the rule is 1.
        p.sum_rule = k.Dialog_Get_Check_Box(1100) ? 3 : k.Dialog_Get_Check_Box(1099) ? 2 : 1;
        k.Dialog_Unload();
        break;
    }
    // Fields that are each within range can still be refused together: -0.2 to 1.5 has an upper
    // end above 1, so the message is shown and nothing is drawn.
    const std::string refused = Layer_Ranges(p, float(a), float(b));
    if (!refused.empty()) {
        Show_Error_Message(s, refused);
        return;
    }
    Draw_Map(s);
}

// Multiplies the cell's matrix by the column vector f; the sums rely on c starting at zero.
// Cart_To_Frac does the same with the matrix for the opposite direction.
Vec3<double> Frac_To_Cart(const Jorren_State& s, const Vec3<double>& f) {
    const auto& m = s.map.cell.Cr_Orth_cel;
    Vec3<double> c{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) c[i] += double(m[i][j]) * f[j];
    return c;
}

Vec3<double> Cart_To_Frac(const Jorren_State& s, const Vec3<double>& c) {
    const auto& m = s.map.cell.Orth_Cr_cel;
    Vec3<double> f{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) f[i] += double(m[i][j]) * c[j];
    return f;
}

// The check is made in Cartesian axes, because lengths and right angles cannot be read off
// fractions of an oblique cell. An empty text means the points are accepted.
std::string Plane_Points_Message(const Jorren_State& s, const std::array<Vec3<double>, 3>& frac) {
    const Vec3<double> p1 = Frac_To_Cart(s, frac[0]), p2 = Frac_To_Cart(s, frac[1]), p3 = Frac_To_Cart(s, frac[2]);
    const Vec3<double> u{p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const Vec3<double> v{p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    // The cross product of two edges from the first point is normal to the plane, and its length
    // is twice the area of the triangle.
    const Vec3<double> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Points that coincide or lie on one line leave no area and so no normal.
    if (len <= 1.0e-4) return "The points aren't defining a plane";
    // A normal along the Cartesian z axis alone, such as (0, 0, 5), is turned down: that plane is
    // parallel to the x and y axes.
    if (std::fabs(n[0]) <= 1.0e-4 && std::fabs(n[1]) <= 1.0e-4 && std::fabs(n[2]) >= 1.0e-4)
        return "For these points you don't need define a plane";
    return {};
}

}  // namespace Jorren
