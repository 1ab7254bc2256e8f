// What the 2D views draw over the contours: atoms and peaks near the
// section, and the mask over the corners an oblique section does not cover.
#include <cmath>

#include "crystal/atoms_in_cell.hpp"
#include "jorren/jorren.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"

namespace Jorren {

using LTCX_Math::Vec3;

// Gives the size in pixels that the view is drawn for: the page during Hard_Copy, otherwise the
// main window. A window without width or height counts as 640 by 480, so that scales derived from
// the size stay finite.
LTCX_UI::Pixel_Size View_Size(Jorren_State& s) {
    if (s.plot.page_size.width > 0 && s.plot.page_size.height > 0) return s.plot.page_size;
    const LTCX_UI::Pixel_Size size = s.kit.Window_Size(LTCX_UI::Main_Window);
    return size.width < 1 || size.height < 1 ? LTCX_UI::Pixel_Size{640, 480} : size;
}

// Sends two opposite corners of the plot units through the same conversions as the drawing and
// divides the ranges by the pixel distance: a range of 10 over 500 pixels gives 0.02. The plot
// units must therefore be set before the call. Taking absolute values makes the result positive
// for axes that run backwards too.
LTCX_UI::Point Plot_Units_Per_Pixel(Jorren_State& s) {
    LTCX_UI::Kit& k = s.kit;
    const LTCX_UI::Pixel_Size size = View_Size(s);
    const LTCX_UI::Drawing_State& st = k.State();
    const double ux = st.user_x2 - st.user_x1, uy = st.user_y2 - st.user_y1;
    const LTCX_UI::Point a = st.Graphics_To_Pixel(k.Plot_To_Graphics(st.user_x1, st.user_y1), size);
    const LTCX_UI::Point b = st.Graphics_To_Pixel(k.Plot_To_Graphics(st.user_x2, st.user_y2), size);
    const double px = std::max(std::fabs(b.x - a.x), 1e-9), py = std::max(std::fabs(b.y - a.y), 1e-9);
    return {std::fabs(ux) / px, std::fabs(uy) / py};
}

void Draw_Atoms_And_Peaks(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    // The expansion to the full cell is done once and kept; atoms_expanded must be cleared when
    // the atom list changes, or the old atoms would be drawn on.
    if (!p.atoms_expanded) {
        p.cell_atoms = {};
        if (s.map.atoms.N_Atoms > 0)
            LTCX_Atom_Lists::Expand_Atoms_In_Cell(s.map.space_group, s.map.cell, s.map.atoms, p.cell_atoms, true);
        p.atoms_expanded = true;
    }
    if (p.cell_atoms.N_Atoms <= 0) return;
    // ax[0], ax[1] and ax[2] say which cell axis runs across, up and through the layers.
    const std::array<int, 3> ax = p.frame_axis;
    // The test box in fractions along the frame's horizontal, vertical and
    // layer axes (planes: the window and 0.1 A either side of the plane).
    std::array<double, 3> lo{}, hi{};
    double layer_at = 0;
    if (p.plane_mode) {
        lo = {p.plane_u_min, p.plane_v_min, p.plane_offset - 0.1};
        hi = {p.plane_u_max, p.plane_v_max, p.plane_offset + 0.1};
    } else {
        lo = {p.frame_min[0], p.frame_min[1], 0};
        hi = {p.frame_max[0], p.frame_max[1], 0};
        // Layers count from 1. With a first layer at 0 and a step of 0.02, layer 6 lies at 0.10
        // and takes atoms from 0.08 to 0.12, one step to either side.
        layer_at = p.frame_min[2] + float(Current_Layer(p) - 1) * p.frame_step[2];
        lo[2] = layer_at - p.frame_step[2];
        hi[2] = layer_at + p.frame_step[2];
        if (p.adding_layers) {
            lo[2] = p.add_from;
            hi[2] = p.add_to;
        }
    }
    // Keeps an atom on the upper limit from being lost to rounding.
    for (double& h : hi) h += 1.0e-4;
    // Whole cells are added to the atoms of one cell to fill the view. Limits of 0 and 1 give
    // shifts from -1 to 1; shifts that are not needed cost time but draw nothing, as the box test
    // below rejects them.
    std::array<int, 3> t0{-1, -1, -1}, t1{1, 1, 1};
    if (!p.plane_mode)
        for (std::size_t a = 0; a < 3; ++a) {
            t0[a] = int(std::lround(p.limit_min[a])) - 1;
            t1[a] = int(std::lround(p.limit_max[a]));
        }
    const LTCX_UI::Point unit = Plot_Units_Per_Pixel(s);
    // A radius of 15 pixels, expressed in plot units, keeps the discs the same size at any zoom.
    const double radius = 15.0 * unit.x, aspect = 1.0;  // round on the screen
    k.Set_Fill(LTCX_UI::Fill_Mode::Solid);
    for (const LTCX_Atom_Lists::Atom_Type& atom : p.cell_atoms.Atom) {
        const std::string label(LTCX_Text::Trimmed(atom.Label.substr(0, std::min<std::size_t>(atom.Label.size(), 20))));
        // Labels that begin with PK in either case are peaks and are left out unless peaks_too is
        // set.
        if (!p.peaks_too && LTCX_String_Utilities::U_Case(label.substr(0, std::min<std::size_t>(label.size(), 2))) == "PK") continue;
        for (int tx = t0[0]; tx <= t1[0]; ++tx)
            for (int ty = t0[1]; ty <= t1[1]; ++ty)
                for (int tz = t0[2]; tz <= t1[2]; ++tz) {
                    const Vec3<double> f{atom.X[0] + tx, atom.X[1] + ty, atom.X[2] + tz};
                    std::array<double, 3> q{}, at{};  // box coordinates, plot position in q[0], q[1]
                    double distance = 0;
                    if (p.plane_mode) {
                        const Vec3<double> w = Rotate_To_Plane_Frame(p, Frac_To_Cart(s, f));
                        q = {w[0], w[1], w[2]};
                        at = q;
                        distance = w[2] - p.plane_offset;
                    } else {
                        for (std::size_t a = 0; a < 3; ++a) q[a] = f[std::size_t(ax[a])];
                        at = q;
                        distance = q[2] - layer_at;
                        // The box test stays in fractions, but an oblique view is plotted in
                        // Cartesian units, so only the plot position is converted.
                        if (p.oblique_view) {
                            const Vec3<double> c = Frac_To_Cart(s, f);
                            at = {c[std::size_t(ax[0])], c[std::size_t(ax[1])], 0};
                        }
                    }
                    bool inside = true;
                    for (std::size_t a = 0; a < 3; ++a) inside = inside && q[a] >= lo[a] && q[a] <= hi[a];
                    if (!inside) continue;
                    k.Set_Colour_RGB(std::fabs(distance) <= 1.0e-4 ? Atom_On_Colour
                                     : distance > 0          ? Atom_Above_Colour
                                                             : Atom_Below_Colour);
                    k.Plot_Disc(at[0], at[1], radius, aspect);
                    k.Set_Colour_RGB(p.foreground_colour);
                    // The label is placed in graphics units, after the disc, so that it is not
                    // covered.
                    const LTCX_UI::Point g = k.Plot_To_Graphics(at[0], at[1]);
                    k.Text(g.x, g.y, label);
                }
    }
    k.Set_Fill(LTCX_UI::Fill_Mode::Outline);
}

// Paints the corners between the slanted section and its bounding rectangle in the background
// colour. It has to follow the contours it is to cover; plane sections and views that are not
// oblique need no mask.
void Mask_Outside_Section(Jorren_State& s) {
    Plot_State& p = s.plot;
    if (!p.oblique_view || p.plane_mode) return;
    // Each slanted edge of the parallelogram cuts a right triangle off the
    // bounding rectangle: the edge and the rectangle's corner on its far
    // side from the centre.
    double cx = 0, cy = 0;
    for (const auto& c : p.outline) cx += 0.25 * c[0], cy += 0.25 * c[1];
    LTCX_UI::Polygon_Batch& b = p.iso_batch;
    b.Clear();
    const LTCX_UI::Colour back = LTCX_UI::Colour_From_RGB(p.background_colour);
    for (std::size_t q = 0; q < 4; ++q) {
        const auto& a = p.outline[q];
        const auto& e = p.outline[(q + 1) % 4];
        const double dx = e[0] - a[0], dy = e[1] - a[1];
        const double len = std::hypot(dx, dy);
        // An edge along an axis lies on the rectangle and cuts nothing off. The tolerance is
        // relative to the length of the edge, so it holds at any scale.
        if (len <= 0 || std::fabs(dx) <= 1e-6 * len || std::fabs(dy) <= 1e-6 * len) continue;
        // The sign of this cross product tells on which side of the edge the centre lies.
        const double side_c = dx * (cy - a[1]) - dy * (cx - a[0]);
        LTCX_UI::Point corner{a[0], e[1]};
        // Of the two corners that complete the right triangle, the one across the edge from the
        // centre is wanted. For the outline (0,0), (4,0), (5,2), (1,2) the edge from (4,0) to
        // (5,2) has the centre (2.5,1) at +4; corner (4,2) gives +2, the same side, so (5,0) is
        // taken.
        if ((dx * (corner.y - a[1]) - dy * (corner.x - a[0])) * side_c > 0) corner = {e[0], a[1]};
        b.points.push_back({a[0], a[1]});
        b.points.push_back({e[0], e[1]});
        b.points.push_back(corner);
        b.counts.push_back(3);
        b.colours.push_back(back);
    }
    if (!b.counts.empty()) s.kit.Plot_Polygons(b);
    s.kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
    s.kit.Set_Colour_RGB(p.foreground_colour);
}

}  // namespace Jorren
