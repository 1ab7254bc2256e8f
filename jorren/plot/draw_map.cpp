// Drawing the 2D views: the drawing area with the cell's aspect, the
// levels, line or filled contours through the kit, axes, the legend and the
// status text.
#include <algorithm>
#include <array>
#include <cmath>

#include "jorren/jorren.hpp"
#include "maps/maps_calculations.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "ui/plot_graphics.hpp"

namespace Jorren {

// Palette entries 197 to 216: level k takes entry 196 + k.
const std::array<std::array<unsigned char, 3>, 20> Colour_Set_1 = {{
    {128, 255, 255}, {55, 255, 255}, {0, 255, 255}, {181, 218, 255}, {77, 166, 255},
    {6, 131, 255},   {153, 153, 255}, {94, 94, 255}, {0, 0, 249},     {0, 0, 170},
    {231, 81, 16},   {241, 107, 50},  {255, 128, 0}, {255, 152, 49},  {230, 169, 9},
    {247, 189, 36},  {249, 205, 89},  {206, 191, 2}, {251, 232, 2},   {254, 240, 73},
}};
const std::array<std::array<unsigned char, 3>, 20> Colour_Set_2 = {{
    {68, 120, 57},  {73, 150, 57},  {76, 186, 54},  {44, 252, 3},   {166, 163, 72},
    {199, 194, 55}, {224, 218, 33}, {250, 242, 0},  {120, 48, 6},   {158, 67, 14},
    {214, 91, 19},  {250, 144, 82}, {238, 167, 242}, {223, 99, 230}, {226, 50, 235},
    {242, 3, 255},  {31, 95, 115},  {37, 132, 161}, {18, 161, 204}, {3, 204, 255},
}};

void Compute_Levels(Plot_State& p, float lo, float hi) {
    const int n = std::clamp(p.n_levels, 1, 20);
    p.level_values = {};
    for (int k = 1; k <= n; ++k) p.level_values[std::size_t(k - 1)] = lo + (hi - lo) * float(k) / float(n + 1);
}

LTCX_UI::Colour Level_Colour(const Plot_State& p, int k) {
    const std::size_t i = std::size_t(std::clamp(k, 1, 20) - 1);
    if (p.colour_set == 3 && p.user_colours_defined) return LTCX_UI::Colour_From_RGB(p.user_colours[i]);
    const auto& c = p.colour_set == 2 ? Colour_Set_2[i] : Colour_Set_1[i];
    return {c[0], c[1], c[2]};
}

namespace {

const char* Axis_Title(int axis) { return axis == 0 ? "x/a" : axis == 1 ? "y/b" : "z/c"; }

namespace {

// The part of the segment (x0, y0, x1, y1) inside a convex outline of four
// corners (either turn): false when none is.
bool Clip_To_Outline(const std::array<std::array<float, 2>, 4>& outline, std::array<double, 4>& seg) {
    double area = 0;
    for (std::size_t q = 0; q < 4; ++q) {
        const auto &a = outline[q], &b = outline[(q + 1) % 4];
        area += double(a[0]) * b[1] - double(b[0]) * a[1];
    }
    if (area == 0) return true;
    const double turn = area > 0 ? 1 : -1;
    const double dx = seg[2] - seg[0], dy = seg[3] - seg[1];
    double t0 = 0, t1 = 1;
    for (std::size_t q = 0; q < 4; ++q) {
        const auto &a = outline[q], &b = outline[(q + 1) % 4];
        // Inside is where the cross product with the edge has the outline's turn.
        const double ex = double(b[0]) - a[0], ey = double(b[1]) - a[1];
        const double start = turn * (ex * (seg[1] - a[1]) - ey * (seg[0] - a[0]));
        const double rate = turn * (ex * dy - ey * dx);
        if (rate == 0) {
            if (start < 0) return false;
            continue;
        }
        const double t = -start / rate;
        if (rate > 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    seg = {seg[0] + t0 * dx, seg[1] + t0 * dy, seg[0] + t1 * dx, seg[1] + t1 * dy};
    return true;
}

}  // namespace

void Line_Contours(Jorren_State& s, int n) {
    Plot_State& p = s.plot;
    const int nh = int(p.section.rows()), nv = int(p.section.cols());
    p.axis_h.resize(std::size_t(nh));
    p.axis_v.resize(std::size_t(nv));
    for (int i = 0; i < nh; ++i) p.axis_h[std::size_t(i)] = p.section_origin[0] + float(i) * p.section_step[0];
    for (int j = 0; j < nv; ++j) p.axis_v[std::size_t(j)] = p.section_origin[1] + float(j) * p.section_step[1];
    if (p.contour_points.rows() != 3 || p.contour_points.cols() != std::size_t(LTCX_Maps_Calculations::Max_Points))
        p.contour_points.resize(3, std::size_t(LTCX_Maps_Calculations::Max_Points));
    int npoints = 0;
    const bool complete = LTCX_Maps_Calculations::Contour_Lines(
        p.section, {1, nh, 1, nv}, p.axis_h, p.axis_v, std::span<const float>(p.level_values.data(), std::size_t(n)), n,
        npoints, p.contour_points);
    if (!complete) Show_Error_Message(s, LTCX_Text::Trimmed(LTCX_Maps_Calculations::ERR_Maps_Mess));
    std::vector<LTCX_UI::Contour_Level> levels(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        levels[std::size_t(k)].value = p.level_values[std::size_t(k)];
        levels[std::size_t(k)].colour = Level_Colour(p, k + 1);
        levels[std::size_t(k)].style.width = std::max(1, p.level_line_width[std::size_t(k)]);
        // Types 0 (never chosen) and 1 are solid; dots, dashes and dot/dash
        // are all the kit's one broken pattern.
        levels[std::size_t(k)].style.pattern =
            p.level_line_type[std::size_t(k)] <= 1 ? LTCX_UI::Line_Pattern::Solid : LTCX_UI::Line_Pattern::Dashed;
    }
    // An oblique section's lines are cut at its outline: under the mask
    // their ends would show through its smoothed edges as rows of dots
    // along the window's frame.
    const bool cut = p.oblique_view && !p.plane_mode;
    for (int c = 0; c + 1 < npoints; c += 2) {
        const int level = int(std::lround(p.contour_points(2, std::size_t(c))));
        if (level < 1 || level > n) continue;
        std::array<double, 4> seg = {p.contour_points(0, std::size_t(c)), p.contour_points(1, std::size_t(c)),
                                     p.contour_points(0, std::size_t(c + 1)), p.contour_points(1, std::size_t(c + 1))};
        if (cut && !Clip_To_Outline(p.outline, seg)) continue;
        levels[std::size_t(level - 1)].segments.push_back({seg[0], seg[1], seg[2], seg[3]});
    }
    s.kit.Plot_Contours(levels);
}

void Filled_Contours(Jorren_State& s, int n) {
    Plot_State& p = s.plot;
    std::vector<double> levels(static_cast<std::size_t>(n));
    std::vector<LTCX_UI::Colour> colours(static_cast<std::size_t>(n) + 1);
    // Below the first level the background shows.
    colours[0] = LTCX_UI::Colour_From_RGB(p.background_colour);
    for (int k = 0; k < n; ++k) {
        levels[std::size_t(k)] = p.level_values[std::size_t(k)];
        colours[std::size_t(k) + 1] = Level_Colour(p, k + 1);
    }
    const LTCX_UI::Grid_Values grid{std::span<const float>(p.section.data(), p.section.size()),
                                    int(p.section.rows()),
                                    int(p.section.cols()),
                                    p.section_origin[0],
                                    p.section_origin[1],
                                    p.section_step[0],
                                    p.section_step[1]};
    s.kit.Plot_Filled_Contours(grid, levels, colours, p.iso_batch);
}

// Mode 3: the section transposed (x the vertical axis, y the horizontal
// one) as a surface from lo to hi, coloured by level band.
void Surface_3D(Jorren_State& s, int n, float lo, float hi) {
    Plot_State& p = s.plot;
    const int nh = int(p.section.rows()), nv = int(p.section.cols());
    p.surface_values.resize(std::size_t(nh) * std::size_t(nv));
    for (int i = 0; i < nh; ++i)
        for (int j = 0; j < nv; ++j) p.surface_values[std::size_t(j) + std::size_t(nv) * std::size_t(i)] = p.section(std::size_t(i), std::size_t(j));
    const LTCX_UI::Grid_Values grid{p.surface_values, nv, nh, p.section_origin[1], p.section_origin[0],
                                    p.section_step[1], p.section_step[0]};
    std::vector<double> levels(static_cast<std::size_t>(n));
    std::vector<LTCX_UI::Colour> colours(static_cast<std::size_t>(n) + 1);
    colours[0] = Level_Colour(p, 1);
    for (int k = 0; k < n; ++k) {
        levels[std::size_t(k)] = p.level_values[std::size_t(k)];
        colours[std::size_t(k) + 1] = Level_Colour(p, k + 1);
    }
    const LTCX_UI::Surface_View view{p.view_azimuth, p.view_elevation, lo, hi};
    LTCX_UI::Polygon_Batch& batch = p.iso_batch;
    batch.Clear();
    LTCX_UI::Surface_Polygons(grid, view, levels, colours, batch, p.surface_order);
    LTCX_UI::Kit& k = s.kit;
    k.Set_Plot_Units(-1, 1, -1, 1);
    k.Plot_Polygons(batch);
    // The base of the box and the z scale, with the axis titles at their ends.
    const LTCX_UI::Surface_Projection proj(grid, view);
    const double x0 = grid.x0, x1 = grid.x0 + (nv - 1) * grid.dx, y0 = grid.y0, y1 = grid.y0 + (nh - 1) * grid.dy;
    double d = 0;
    const std::array<LTCX_UI::Point, 5> base{proj.Project(x0, y0, lo, d), proj.Project(x1, y0, lo, d),
                                             proj.Project(x1, y1, lo, d), proj.Project(x0, y1, lo, d),
                                             proj.Project(x0, y0, hi, d)};
    std::array<LTCX_UI::Segment, 4> edges{};
    for (std::size_t q = 0; q < 4; ++q)
        edges[q] = {base[q].x, base[q].y, base[(q + 1) % 4].x, base[(q + 1) % 4].y};
    k.Set_Colour_RGB(p.foreground_colour);
    k.Plot_Segments(edges);
    // Eleven ticks on each axis at max - k range / 10, every second one
    // numbered: x and y along the base's near edges, z up its first corner
    // (the z scale, in a colour of its own). Ticks point away from the box.
    const double tick_x = 0.04 * (y1 - y0), tick_y = 0.04 * (x1 - x0);
    const auto axis = [&](int which, double from, double to) {
        std::array<LTCX_UI::Segment, 11> marks{};
        double step = 0.1 * (to - from);
        for (int q = 0; q <= 10; ++q) {
            const double v = to - 0.1 * q * (to - from);
            double d0 = 0;
            LTCX_UI::Point a, b;
            if (which == 0) a = proj.Project(v, y0, lo, d0), b = proj.Project(v, y0 - tick_x, lo, d0);
            else if (which == 1) a = proj.Project(x0, v, lo, d0), b = proj.Project(x0 - tick_y, v, lo, d0);
            else a = proj.Project(x0, y0, v, d0), b = proj.Project(x0 - tick_y, y0 - tick_x, v, d0);
            marks[std::size_t(q)] = {a.x, a.y, b.x, b.y};
            if (q % 2 == 0) {
                const LTCX_UI::Point g = k.Plot_To_Graphics(b.x, b.y);
                const std::string label = LTCX_UI::Tick_Label(v, std::fabs(step) > 0 ? std::fabs(step) : 1.0);
                k.Text(b.x < a.x ? g.x - k.Text_Width(label) : g.x, g.y, label);
            }
        }
        k.Plot_Segments(marks);
    };
    axis(0, x0, x1);
    axis(1, y0, y1);
    k.Set_Colour_RGB(Z_Scale_Colour);
    const std::array<LTCX_UI::Segment, 1> z_line{{{base[0].x, base[0].y, base[4].x, base[4].y}}};
    k.Plot_Segments(z_line);
    axis(2, lo, hi);
    k.Set_Colour_RGB(p.foreground_colour);
    if (p.plane_mode) return;  // a plane's axes are not the cell's
    const auto at = [&](LTCX_UI::Point q) { return k.Plot_To_Graphics(q.x, q.y); };
    const LTCX_UI::Point tx = at(base[1]), ty = at(base[3]), tz = at(base[4]);
    // Titles by direction: the horizontal axis of the section runs along y here.
    k.Text(tx.x, tx.y, Axis_Title(p.frame_axis[1]));
    k.Text(ty.x, ty.y, Axis_Title(p.frame_axis[0]));
    k.Text(tz.x, tz.y, "Density");
}

}  // namespace

// Each move with the left button held turns the view a degree about the
// vertical (by the sign of the move across) and tips it by 0.75 degrees
// within 0 to 45 (by the sign of the move up or down).
void Rotate_3D_View(Jorren_State& s, double gx, double gy) {
    Plot_State& p = s.plot;
    const double dx = gx - p.mouse_x, dy = gy - p.mouse_y;
    p.mouse_x = float(gx);
    p.mouse_y = float(gy);
    if (p.mode != 3 || p.mouse_button != int(LTCX_UI::Mouse_Button::Left)) return;
    p.view_azimuth = std::fmod(p.view_azimuth + (dx > 0 ? 1.0f : -1.0f), 360.0f);
    p.view_elevation = dy > 0 ? std::min(p.view_elevation + 0.75f, 45.0f) : std::max(p.view_elevation - 0.75f, 0.0f);
    Draw_Map(s);
}

void Draw_Legend(Jorren_State& s) {
    Plot_State& p = s.plot;
    const int n = std::clamp(p.n_levels, 1, 20);
    std::vector<LTCX_UI::Legend_Entry> key;
    for (int k = 1; k <= n; ++k) {
        std::string label = LTCX_Format::Fmt_F(p.level_values[std::size_t(k - 1)], 10, 3);
        label.resize(15, ' ');
        key.push_back({std::string(LTCX_Text::Trimmed(label)), Level_Colour(p, k)});
    }
    LTCX_UI::Kit& k = s.kit;
    const LTCX_UI::Drawing_State keep = k.State();
    k.Set_Area(0, 0, 1, 1);
    k.Set_Units(0, 0, 1, 1);
    k.Set_Colour_RGB(p.foreground_colour);
    k.Legend_Key(0.85, 0.1, 0.98, 0.9, key);
    LTCX_UI::Text_Style left;
    k.Set_Text_Style(left);
    k.Text(0.02, 0.95, LTCX_Text::Trimmed(s.map.title));
    k.Set_Area(keep.area_x1, keep.area_y1, keep.area_x2, keep.area_y2);
    k.Set_Units(keep.units_x1, keep.units_y1, keep.units_x2, keep.units_y2);
}

void Draw_Map(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    if (s.map.plot_map.empty() || !p.bitmap) return;
    if (p.mode > 3) return;  // the isosurface has a drawing of its own
    k.Select_Image(p.bitmap);
    k.Clear_To_Colour(LTCX_UI::Colour_From_RGB(p.background_colour));
    Set_Section_Frame(s);
    // Drawing area with the true aspect of the cell's section.
    const LTCX_UI::Pixel_Size size = View_Size(s);
    const double usable_w = (p.legends_on ? 0.68 : 0.75) * size.width, usable_h = 0.68 * size.height;
    const double cx = p.legends_on ? 0.45 : 0.5, cy = 0.5;
    // Lengths in A of the two plot axes: the frame's fractions of the cell
    // edges, or the plane's window.
    double lh = s.map.cell.lengths[std::size_t(p.frame_axis[0])] * std::max(p.frame_max[0] - p.frame_min[0], 1e-6f);
    double lv = s.map.cell.lengths[std::size_t(p.frame_axis[1])] * std::max(p.frame_max[1] - p.frame_min[1], 1e-6f);
    if (p.oblique_view) {
        lh = std::max(p.cart_x_max - p.cart_x_min, 1e-6f);
        lv = std::max(p.cart_y_max - p.cart_y_min, 1e-6f);
    }
    if (p.plane_mode) {
        lh = std::max(p.plane_u_max - p.plane_u_min, 1e-6f);
        lv = std::max(p.plane_v_max - p.plane_v_min, 1e-6f);
    }
    const double scale = std::min(usable_w / std::max(std::fabs(lh), 1e-6), usable_h / std::max(std::fabs(lv), 1e-6));
    const double hw = 0.5 * scale * std::fabs(lh) / size.width, hh = 0.5 * scale * std::fabs(lv) / size.height;
    k.Set_Area(cx - hw, cy - hh, cx + hw, cy + hh);
    k.Set_Units(0, 0, 1, 1);
    k.Set_Plot_Area(0, 1, 0, 1);
    if (p.plane_mode) k.Set_Plot_Units(p.plane_u_min, p.plane_u_max, p.plane_v_min, p.plane_v_max);
    else if (p.oblique_view) k.Set_Plot_Units(p.cart_x_min, p.cart_x_max, p.cart_y_min, p.cart_y_max);
    else k.Set_Plot_Units(p.frame_min[0], p.frame_max[0], p.frame_min[1], p.frame_max[1]);
    Build_Section(s);
    float lo = s.map.rho_min, hi = s.map.rho_max;
    if (!s.map.rho.empty() && !p.user_levels) {
        const auto [a, b] = std::minmax_element(s.map.rho.begin(), s.map.rho.end());
        lo = *a;
        hi = *b;
    }
    if (p.user_levels) {
        lo = p.level_min;
        hi = p.level_max;
    }
    if (p.adding_layers && !p.section.empty()) {
        const auto [a, b] = std::minmax_element(p.section.data(), p.section.data() + p.section.size());
        lo = *a;
        hi = *b;
    }
    Compute_Levels(p, lo, hi);
    const int n = std::clamp(p.n_levels, 1, 20);
    if (p.mode == 3) {
        Surface_3D(s, n, lo, hi);
        if (p.legends_on) Draw_Legend(s);
        Show_Drawing(s);
        return;
    }
    if (p.mode == 1) Line_Contours(s, n);
    else Filled_Contours(s, n);
    if (p.atoms_on) Draw_Atoms_And_Peaks(s);
    if (p.oblique_view) Mask_Outside_Section(s);
    k.Set_Colour_RGB(p.foreground_colour);
    if (p.plane_mode || p.oblique_view) {
        // Planes and oblique sections carry the outline of their frame.
        Draw_Section_Frame(s);
        if (!p.plane_mode) k.Axis_Titles(Axis_Title(p.frame_axis[0]), Axis_Title(p.frame_axis[1]));
    } else {
        k.Plot_Axes({p.frame_min[1], p.frame_min[0], LTCX_UI::Axis_Style::Ticks_And_Numbers});
        k.Axis_Titles(Axis_Title(p.frame_axis[0]), Axis_Title(p.frame_axis[1]));
    }
    k.Set_Fill(LTCX_UI::Fill_Mode::Outline);
    if (p.legends_on) Draw_Legend(s);
    Show_Drawing(s);
}

void Show_Drawing(Jorren_State& s) {
    LTCX_UI::Kit& k = s.kit;
    k.Select_Window(LTCX_UI::Main_Window);
    if (s.plot.page_size.width > 0) return;  // a page being made stays off the screen
    k.Copy_Image(s.plot.bitmap, LTCX_UI::Main_Window);
    Show_View_Text(s);
}

}  // namespace Jorren
