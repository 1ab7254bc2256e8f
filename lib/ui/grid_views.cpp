/*
 * Turns a grid of values into coloured polygons, and the curves of a stacked plot and their box
 * into line segments. The flat view averages blocks of cells. The surface view lets
 * Surface_Polygons build and colour the polygons first, then recolours them in place, with Blend
 * by height or with Scaled and Facing_Factor by light. Curves and box edges go through the same
 * Box_Projection, so lines made from one Stack_Box fit together. Results are appended to the
 * caller's batch or list, which is not cleared here.
 */
#include "ui/grid_views.hpp"

#include <algorithm>
#include <cmath>

namespace LTCX_UI {

Colour Blend(Colour a, Colour b, double t) {
    // Clamping alone would let a NaN through to lround, so a t that is not finite, infinity
    // included, counts as 0 and gives `a`.
    t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
    auto mix = [t](unsigned char u, unsigned char v) {
        // Rounded, as the cast alone would truncate: from 0 to 255 at t = 0.5 is 127.5, stored as
        // 128.
        return static_cast<unsigned char>(std::lround(double(u) + t * (double(v) - double(u))));
    };
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

Colour Scaled(Colour c, double factor) {
    // The factor can only darken: above 1 it leaves the colour as it is, and one that is not
    // finite gives black.
    factor = std::clamp(std::isfinite(factor) ? factor : 0.0, 0.0, 1.0);
    auto s = [factor](unsigned char u) { return static_cast<unsigned char>(std::lround(factor * double(u))); };
    return {s(c.red), s(c.green), s(c.blue)};
}

void Granulated_Cells(const Grid_Values& g, int granularity, std::span<const double> levels,
                      std::span<const Colour> colours, Polygon_Batch& batch) {
    // n levels separate n + 1 bands, so one colour more than levels is needed for the lookup
    // below. Unfit input adds nothing to the batch.
    if (g.nx < 2 || g.ny < 2 || g.values.size() < std::size_t(g.nx) * std::size_t(g.ny) ||
        colours.size() < levels.size() + 1)
        return;
    const int cells_x = g.nx - 1, cells_y = g.ny - 1;
    const int gran = std::max(granularity, 1);
    // No more blocks than cells, so that each block is at least one cell wide and high.
    const int bx = std::min(gran, cells_x), by = std::min(gran, cells_y);
    for (int b = 0; b < by; ++b) {
        // Integer division spreads the remainder without gaps: 10 cells in 3 blocks are cut at 0,
        // 3, 6 and 10.
        const int j0 = b * cells_y / by, j1 = (b + 1) * cells_y / by;
        for (int a = 0; a < bx; ++a) {
            const int i0 = a * cells_x / bx, i1 = (a + 1) * cells_x / bx;
            double sum = 0;
            // Both ends are included because values stand on nodes: a block of 3 cells has 4 nodes
            // a side, and neighbouring blocks share their border nodes.
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i) sum += g.values[std::size_t(i) + std::size_t(j) * std::size_t(g.nx)];
            const double mean = sum / double((i1 - i0 + 1) * (j1 - j0 + 1));
            const double x0 = g.x0 + i0 * g.dx, x1 = g.x0 + i1 * g.dx;
            const double y0 = g.y0 + j0 * g.dy, y1 = g.y0 + j1 * g.dy;
            batch.points.insert(batch.points.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
            batch.counts.push_back(4);
            batch.colours.push_back(colours[std::size_t(Level_Band(mean, levels))]);
        }
    }
}

// The absolute cosine of the angle between the normal of the plane of u and v and the view: 1 face
// on, 0 edge on. Neither the vectors' lengths nor the side the normal points to matter; a zero
// normal or view gives 0.
double Facing_Factor(const Direction& u, const Direction& v, const Direction& view) {
    const double nx = u[1] * v[2] - u[2] * v[1], ny = u[2] * v[0] - u[0] * v[2], nz = u[0] * v[1] - u[1] * v[0];
    const double ln = std::sqrt(nx * nx + ny * ny + nz * nz);
    const double lv = std::sqrt(view[0] * view[0] + view[1] * view[1] + view[2] * view[2]);
    return ln > 0 && lv > 0 ? std::fabs(nx * view[0] + ny * view[1] + nz * view[2]) / (ln * lv) : 0.0;
}

void Shaded_Surface_Polygons(const Grid_Values& g, const Surface_View& view, Surface_Shading shading, Colour low,
                             Colour high, int bands, Polygon_Batch& batch, Surface_Scratch& w) {
    bands = std::max(bands, 1);
    const bool banded = shading == Surface_Shading::Contoured_Smooth || shading == Surface_Shading::Graduated;
    w.levels.clear();
    w.colours.clear();
    if (banded) {
        // With 4 bands from 0 to 8 the levels are 2, 4 and 6, and the colours are blended at 0,
        // 1/3, 2/3 and 1.
        for (int k = 1; k < bands; ++k) w.levels.push_back(view.z_min + (view.z_max - view.z_min) * k / bands);
        for (int k = 0; k < bands; ++k) w.colours.push_back(Blend(low, high, bands > 1 ? double(k) / (bands - 1) : 0));
    } else {
        w.colours.push_back(low);
    }
    // The batch may already hold other polygons; entry k of w.order belongs to polygon first + k.
    // If the counts differ this pairing fails, and the colours stay as they were put.
    const std::size_t first = batch.counts.size();
    Surface_Polygons(g, view, w.levels, w.colours, batch, w.order);
    if (batch.counts.size() - first != w.order.size()) return;
    const bool lit = shading == Surface_Shading::Contoured_Smooth || shading == Surface_Shading::Uniform;
    const bool variable = shading == Surface_Shading::Variable;
    if (!lit && !variable) return;
    // The cells in the unit cube the projection fills, and the direction
    // towards the viewer there (the turned frame's -y tipped up).
    const double width = (g.nx - 1) * g.dx, height = (g.ny - 1) * g.dy;
    const double su = width != 0 ? 1 / width : 1, sv = height != 0 ? 1 / height : 1;
    const double span = view.z_max - view.z_min, sw = span != 0 ? 1 / span : 1;
    const double d = std::acos(-1.0) / 180;
    const Direction towards{-std::sin(view.azimuth * d) * std::cos(view.elevation * d),
                            -std::cos(view.azimuth * d) * std::cos(view.elevation * d), std::sin(view.elevation * d)};
    auto value = [&](int i, int j) { return double(g.values[std::size_t(i) + std::size_t(j) * std::size_t(g.nx)]); };
    for (std::size_t k = 0; k < w.order.size(); ++k) {
        // A cell is numbered by its lowest corner node, i + j * nx, hence the division by nx and
        // not by the cells in a row: with nx = 5, cell 7 is i = 2, j = 1.
        const int cell = w.order[k].second, i = cell % g.nx, j = cell / g.nx;
        Colour& c = batch.colours[first + k];
        if (variable) {
            const double mean = 0.25 * (value(i, j) + value(i + 1, j) + value(i + 1, j + 1) + value(i, j + 1));
            c = Blend(low, high, span != 0 ? (mean - view.z_min) / span : 0);
            continue;
        }
        // The cell's diagonals span its plane (its mean plane when warped).
        const Direction a{g.dx * su, g.dy * sv, (value(i + 1, j + 1) - value(i, j)) * sw};
        const Direction b{-g.dx * su, g.dy * sv, (value(i, j + 1) - value(i + 1, j)) * sw};
        // An edge-on cell keeps 0.3 of its colour, so that it does not turn black; a factor of 0.5
        // gives 0.65.
        c = Scaled(c, 0.3 + 0.7 * Facing_Factor(a, b, towards));
    }
}

namespace {
// With two nodes each way one step is a whole side, so the grid covers exactly the box.
Surface_Projection Box_Projection(const Stack_Box& box) {
    Grid_Values g;
    g.nx = g.ny = 2;
    g.x0 = box.x_min;
    g.y0 = box.y_min;
    g.dx = box.x_max - box.x_min;
    g.dy = box.y_max - box.y_min;
    return Surface_Projection(g, box.view);
}
}  // namespace

void Stack_Line_Segments(const Stack_Box& box, double y, std::span<const float> x, std::span<const float> z,
                         std::vector<Segment>& out) {
    const Surface_Projection proj = Box_Projection(box);
    const std::size_t n = std::min(x.size(), z.size());
    double depth = 0;
    Point prev{};
    for (std::size_t i = 0; i < n; ++i) {
        // Heights beyond the box's range are drawn flat along its floor or top; x is not limited.
        const double zi = std::clamp(double(z[i]), box.view.z_min, box.view.z_max);
        const Point p = proj.Project(x[i], y, zi, depth);
        if (i > 0) out.push_back({prev.x, prev.y, p.x, p.y});
        prev = p;
    }
}

void Stack_Box_Edges(const Stack_Box& box, std::vector<Segment>& out) {
    const Surface_Projection proj = Box_Projection(box);
    const double xs[2] = {box.x_min, box.x_max}, ys[2] = {box.y_min, box.y_max},
                 zs[2] = {box.view.z_min, box.view.z_max};
    double depth = 0;
    // Bits 0, 1 and 2 of a corner's number choose the upper end in x, y and z: corner 5 is x_max,
    // y_min, z_max.
    auto corner = [&](int c) { return proj.Project(xs[c & 1], ys[(c >> 1) & 1], zs[(c >> 2) & 1], depth); };
    // An edge joins two corners that differ in one bit. Starting only where that bit is clear
    // gives each of the 12 edges once: corner 1 leads to 3 and 5, not back to 0.
    for (int c = 0; c < 8; ++c)
        for (int bit = 1; bit < 8; bit <<= 1)
            if ((c & bit) == 0) {
                const Point a = corner(c), b = corner(c | bit);
                out.push_back({a.x, a.y, b.x, b.y});
            }
}

}  // namespace LTCX_UI
