// Filled contours, polygon scan conversion and the legend key of the kit.
#include "ui/plot_graphics.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "ui/ui.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_UI {

// The band is the number of levels not above the value, so the levels must be in ascending order.
// With levels 1, 2, 3 the value 0.5 gives 0, 1 gives 1 (a value on a level belongs to the band
// above it) and 3 gives 3. The result runs from 0 to levels.size(), which is why callers need one
// colour more than there are levels.
int Level_Band(double value, std::span<const double> levels) {
    return int(std::upper_bound(levels.begin(), levels.end(), value) - levels.begin());
}

namespace {

// A corner with its grid value, so that a cut can interpolate position and value together.
struct Vertex {
    double x, y, v;
};

// Sutherland-Hodgman against one linear condition on v: keeps v >= t
// (keep_above) or v < t. At most 3 + 2 vertices per cut of a triangle,
// so fixed arrays do.
using Poly = std::array<Vertex, 8>;

// Walks the edges a to b round the polygon, writing each kept corner and a new one wherever an
// edge crosses t. It returns the new corner count. The output must be a different array from the
// input, since corners are still read after the first ones are written.
int Clip(const Poly& in, int n, double t, bool keep_above, Poly& out) {
    int m = 0;
    for (int k = 0; k < n; ++k) {
        const Vertex& a = in[k];
        const Vertex& b = in[(k + 1) % n];
        const bool ia = keep_above ? a.v >= t : a.v < t;
        const bool ib = keep_above ? b.v >= t : b.v < t;
        if (ia) out[m++] = a;
        if (ia != ib && m < 8) {
            // The ends lie on opposite sides of t, so their values differ and the division holds.
            // With a.v = 1, b.v = 3 and t = 1.5, f is 0.25, a quarter of the way along. The new
            // corner is given t itself, not a rounded interpolation, so a later cut sees it
            // exactly on the level.
            const double f = (t - a.v) / (b.v - a.v);
            out[m++] = {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), t};
        }
    }
    return m;
}

}  // namespace

// Appends to the batch without clearing it. A grid under 2 by 2, too few values or fewer than
// levels + 1 colours adds nothing.
void Filled_Contour_Polygons(const Grid_Values& g, std::span<const double> levels, std::span<const Colour> colours,
                             Polygon_Batch& batch) {
    if (g.nx < 2 || g.ny < 2 || g.values.size() < std::size_t(g.nx) * std::size_t(g.ny) ||
        colours.size() < levels.size() + 1)
        return;
    const int nb = int(levels.size());
    Poly tri{}, a{}, b{};
    const auto value = [&](int ii, int jj) { return g.values[std::size_t(ii) + std::size_t(jj) * g.nx]; };
    // Band of a whole cell, or -1 when its corners lie in different bands.
    const auto cell_band = [&](int ii, int jj) {
        const int b = Level_Band(value(ii, jj), levels);
        return Level_Band(value(ii + 1, jj), levels) == b && Level_Band(value(ii + 1, jj + 1), levels) == b &&
                       Level_Band(value(ii, jj + 1), levels) == b
                   ? b
                   : -1;
    };
    for (int j = 0; j + 1 < g.ny; ++j) {
        for (int i = 0; i + 1 < g.nx; ++i) {
            // A run of cells wholly in one band is one rectangle.
            if (const int band = cell_band(i, j); band >= 0) {
                // Cell last + 1 has its right corners in column last + 2, hence the bound. With nx
                // = 5 the cells are 0 to 3: from last = 2 cell 3 may still be tested, from last =
                // 3 the run stops.
                int last = i;
                while (last + 2 < g.nx && cell_band(last + 1, j) == band) ++last;
                const double xa = g.x0 + i * g.dx, xb = g.x0 + (last + 1) * g.dx;
                const double ya = g.y0 + j * g.dy, yb = g.y0 + (j + 1) * g.dy;
                batch.points.insert(batch.points.end(), {{xa, ya}, {xb, ya}, {xb, yb}, {xa, yb}});
                batch.counts.push_back(4);
                batch.colours.push_back(colours[std::size_t(band)]);
                // The loop's own increment then moves on to the first cell after the run.
                i = last;
                continue;
            }
            const auto at = [&](int ii, int jj) { return Vertex{g.x0 + ii * g.dx, g.y0 + jj * g.dy, value(ii, jj)}; };
            const Vertex c00 = at(i, j), c10 = at(i + 1, j), c11 = at(i + 1, j + 1), c01 = at(i, j + 1);
            // A mixed cell is split along the diagonal c00 to c11. Values vary linearly over a
            // triangle, so each band within it is one convex piece, and both halves cut their
            // common diagonal at the same places.
            for (int half = 0; half < 2; ++half) {
                tri[0] = c00;
                tri[1] = half == 0 ? c10 : c11;
                tri[2] = half == 0 ? c11 : c01;
                const double lo = std::min({tri[0].v, tri[1].v, tri[2].v});
                const double hi = std::max({tri[0].v, tri[1].v, tri[2].v});
                const int b0 = Level_Band(lo, levels), b1 = Level_Band(hi, levels);
                // Band k holds levels[k - 1] <= v < levels[k]. Band 0 has no lower cut and band nb
                // no upper one, so each skips the level that does not exist.
                for (int band = b0; band <= b1; ++band) {
                    int n = 3;
                    const Poly* cur = &tri;
                    if (band > 0) {
                        n = Clip(*cur, n, levels[band - 1], true, a);
                        cur = &a;
                    }
                    if (band < nb && n >= 3) {
                        n = Clip(*cur, n, levels[band], false, b);
                        cur = &b;
                    }
                    if (n < 3) continue;
                    for (int k = 0; k < n; ++k) batch.points.push_back({(*cur)[k].x, (*cur)[k].y});
                    batch.counts.push_back(n);
                    batch.colours.push_back(colours[band]);
                }
            }
        }
    }
}

// Lends the caller's crossings buffer to the full version by swapping, so its capacity survives
// from call to call without copying.
void Fill_Polygon(Raster& r, Pixel_Box clip, std::span<const Point> p, std::uint32_t value,
                  std::vector<double>& crossings) {
    Polygon_Scratch scratch;
    scratch.crossings.swap(crossings);
    Fill_Polygon(r, clip, p, value, scratch);
    crossings.swap(scratch.crossings);
}

void Fill_Polygon(Raster& r, Pixel_Box clip, std::span<const Point> p, std::uint32_t value, Polygon_Scratch& w) {
    // Clipping to the raster first keeps every row and column written below inside the pixel
    // array.
    clip = Intersect(clip, Whole(r));
    const std::size_t n = p.size();
    if (n < 3 || clip.x1 <= clip.x0 || clip.y1 <= clip.y0) return;
    // An edge crosses the centre line yc = y + 0.5 of the rows between its
    // ends, its lower end counted, its upper not.
    w.edges.clear();
    for (std::size_t k = 0; k < n; ++k) {
        const Point& a = p[k];
        const Point& b = p[(k + 1) % n];
        // A horizontal edge crosses no centre line and would divide by zero in the slope; an edge
        // with a NaN or infinite end is dropped as well.
        if (!(a.y != b.y) || !std::isfinite(a.x + a.y + b.x + b.y)) continue;
        const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
        // An edge from y = 1.2 to 3.5 covers rows 1 and 2 (centres 1.5 and 2.5); one going on from
        // 3.5 starts at row 3. A corner shared by two such edges is thus counted once, which keeps
        // the crossings in pairs.
        const int first = std::max(clip.y0, int(std::ceil(lo - 0.5))), last = std::min(clip.y1 - 1, int(std::ceil(hi - 0.5)) - 1);
        if (first > last) continue;
        w.edges.push_back({first, last, a.x, a.y, (b.x - a.x) / (b.y - a.y)});
    }
    if (w.edges.empty()) return;
    std::sort(w.edges.begin(), w.edges.end(),
              [](const Polygon_Scratch::Edge& a, const Polygon_Scratch::Edge& b) { return a.first_row < b.first_row; });
    w.active.clear();
    std::size_t next = 0;
    for (int y = w.edges.front().first_row; y < clip.y1; ++y) {
        while (next < w.edges.size() && w.edges[next].first_row <= y) w.active.push_back(int(next++));
        // Finished edges are replaced by the last active one, and k stays put so that the moved
        // edge is tested too. The order lost here does not matter, as the crossings are sorted for
        // each row.
        for (std::size_t k = 0; k < w.active.size();)
            if (w.edges[std::size_t(w.active[k])].last_row < y) {
                w.active[k] = w.active.back();
                w.active.pop_back();
            } else {
                ++k;
            }
        // No edge on this row: stop if none is still to come, otherwise go on to the row where the
        // next one starts.
        if (w.active.empty()) {
            if (next == w.edges.size()) break;
            continue;
        }
        const double yc = y + 0.5;
        w.crossings.clear();
        for (int e : w.active) {
            const Polygon_Scratch::Edge& d = w.edges[std::size_t(e)];
            w.crossings.push_back(d.x + (yc - d.y) * d.slope);
        }
        std::sort(w.crossings.begin(), w.crossings.end());
        std::uint32_t* row = r.pixels + std::ptrdiff_t(y) * r.stride;
        // Pixels between the first and second crossing are filled, then between the third and
        // fourth: the even-odd rule, so an area the outline covers twice stays unfilled.
        for (std::size_t k = 0; k + 1 < w.crossings.size(); k += 2) {
            // A pixel is filled when its centre lies from the left crossing up to, but not on, the
            // right one. Crossings 2.3 and 5.5 fill pixels 2 to 4.
            const int x0 = std::max(clip.x0, int(std::ceil(w.crossings[k] - 0.5)));
            const int x1 = std::min(clip.x1 - 1, int(std::ceil(w.crossings[k + 1] - 0.5)) - 1);
            for (int x = x0; x <= x1; ++x) row[x] = value;
        }
    }
}

// Prepares the shift and scale that bring the grid and the range z_min to z_max into a unit cube
// centred on the origin. An axis of no extent gets scale 1 instead of a division by zero. The
// view's angles are in degrees.
Surface_Projection::Surface_Projection(const Grid_Values& g, const Surface_View& v) {
    const double w = (g.nx - 1) * g.dx, h = (g.ny - 1) * g.dy;
    x0_ = g.x0 + 0.5 * w;
    y0_ = g.y0 + 0.5 * h;
    sx_ = w != 0 ? 1.0 / w : 1.0;
    sy_ = h != 0 ? 1.0 / h : 1.0;
    z0_ = 0.5 * (v.z_min + v.z_max);
    sz_ = v.z_max != v.z_min ? 1.0 / (v.z_max - v.z_min) : 1.0;
    const double d = std::acos(-1.0) / 180.0;
    ca_ = std::cos(v.azimuth * d);
    sa_ = std::sin(v.azimuth * d);
    ce_ = std::cos(v.elevation * d);
    se_ = std::sin(v.elevation * d);
}

Point Surface_Projection::Project(double x, double y, double z, double& depth) const {
    const double u = (x - x0_) * sx_, v = (y - y0_) * sy_, w = (z - z0_) * sz_;
    // Turn about the vertical axis, then tip: the viewer stands at -y of
    // the turned frame, raised by the elevation.
    const double xr = u * ca_ - v * sa_, yr = u * sa_ + v * ca_;
    // Depth grows towards the viewer. At elevation 90 it is the height alone, at elevation 0 the
    // turned y negated.
    depth = w * se_ - yr * ce_;
    // The cube's half diagonal (sqrt 3 / 2) fits inside -1..1.
    constexpr double k = 1.1547;
    return {k * xr, k * (w * ce_ + yr * se_)};
}

// Draws the surface by painting whole cells from back to front, so nearer ones cover those behind.
// The polygons are appended to the batch, while order is working space that is cleared here.
void Surface_Polygons(const Grid_Values& g, const Surface_View& view, std::span<const double> levels,
                      std::span<const Colour> colours, Polygon_Batch& batch, std::vector<std::pair<double, int>>& order) {
    if (g.nx < 2 || g.ny < 2 || g.values.size() < std::size_t(g.nx) * std::size_t(g.ny) ||
        colours.size() < levels.size() + 1)
        return;
    const Surface_Projection proj(g, view);
    const auto value = [&](int i, int j) { return g.values[std::size_t(i) + std::size_t(j) * g.nx]; };
    order.clear();
    for (int j = 0; j + 1 < g.ny; ++j)
        for (int i = 0; i + 1 < g.nx; ++i) {
            double depth = 0;
            const double mean = 0.25 * (value(i, j) + value(i + 1, j) + value(i + 1, j + 1) + value(i, j + 1));
            proj.Project(g.x0 + (i + 0.5) * g.dx, g.y0 + (j + 0.5) * g.dy, mean, depth);
            // The cell is packed into one number and unpacked below: with nx = 5, cell (3, 2)
            // becomes 13, and 13 % 5 = 3, 13 / 5 = 2.
            order.push_back({depth, i + j * g.nx});
        }
    // Ascending depth puts the farthest cell first; equal depths fall back on the cell number, so
    // the order is repeatable.
    std::sort(order.begin(), order.end());
    for (const auto& [depth, cell] : order) {
        const int i = cell % g.nx, j = cell / g.nx;
        double d = 0, sum = 0;
        for (const auto& [di, dj] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
            const double z = value(i + di, j + dj);
            sum += z;
            batch.points.push_back(proj.Project(g.x0 + (i + di) * g.dx, g.y0 + (j + dj) * g.dy, z, d));
        }
        batch.counts.push_back(4);
        // One flat colour per cell, from the mean of its four corners, the same mean that placed
        // it in depth.
        batch.colours.push_back(colours[std::size_t(Level_Band(0.25 * sum, levels))]);
    }
}

namespace {
std::string Lower_Extension(const std::string& path) {
    std::string ext = LTCX_String_Utilities::File_Extension(path);
    if (ext.empty()) return {};
    ext.erase(0, 1);
    // The cast matters: tolower is undefined for a negative char, which a non-ASCII path can
    // contain.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}
}  // namespace

std::string Image_File_Kind(const std::string& path) {
    const std::string ext = Lower_Extension(path);
    return ext == "png" || ext == "bmp" ? ext : std::string();
}

// Each grid node gets the mean of the points within hx and hy of it, weighted by the inverse
// square of their distance. Points beyond the shortest input or Max_Scattered_Points are ignored.
void Grid_Scattered_Points(std::span<const double> x, std::span<const double> y, std::span<const double> value,
                           double hx, double hy, Grid_Values& grid, std::vector<double>& out) {
    const std::size_t n = std::min({x.size(), y.size(), value.size(), Max_Scattered_Points});
    const int nx = std::max(grid.nx, 0), ny = std::max(grid.ny, 0);
    out.assign(std::size_t(nx) * std::size_t(ny), Missing_Grid_Value);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double gx = grid.x0 + i * grid.dx, gy = grid.y0 + j * grid.dy;
            double sum = 0, weight = 0;
            bool exact = false;
            for (std::size_t k = 0; k < n && !exact; ++k) {
                const double ex = x[k] - gx, ey = y[k] - gy;
                if (std::abs(ex) > hx || std::abs(ey) > hy) continue;
                const double d2 = ex * ex + ey * ey;
                // A point exactly on the node replaces whatever was summed so far and ends the
                // search, which also avoids dividing by zero. Of several points there, the first
                // counts.
                if (d2 == 0) {
                    sum = value[k], weight = 1, exact = true;
                } else {
                    // A value of 10 at distance 1 and 20 at distance 2 weigh 1 and 0.25, giving 15
                    // / 1.25 = 12.
                    sum += value[k] / d2, weight += 1 / d2;
                }
            }
            // A node with no point in reach keeps Missing_Grid_Value.
            if (weight > 0) out[std::size_t(i) + std::size_t(j) * std::size_t(nx)] = sum / weight;
        }
    grid.values = Values(std::span<const double>(out));
}

std::string Hard_Copy_Kind(const std::string& path) {
    const std::string ext = Lower_Extension(path);
    return ext == "pdf" || ext == "svg" || ext == "ps" ? ext : std::string();
}

void Write_PostScript_Image(std::ostream& out, const Raster& r) {
    // One pixel becomes one point. The negative height in the image matrix turns the picture over,
    // because the raster's rows run from the top and PostScript's y runs upwards.
    out << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " << r.width << ' ' << r.height << "\n%%Pages: 1\n%%EndComments\n"
        << "gsave\n" << r.width << ' ' << r.height << " scale\n"
        << r.width << ' ' << r.height << " 8 [" << r.width << " 0 0 -" << r.height << " 0 " << r.height << "]\n"
        << "currentfile /ASCIIHexDecode filter false 3 colorimage\n";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string line;
    for (int y = 0; y < r.height; ++y) {
        const std::uint32_t* row = r.pixels + std::ptrdiff_t(y) * r.stride;
        for (int x = 0; x < r.width; ++x) {
            // Red, green, blue, the order colorimage expects; any bits above the low 24 are
            // ignored.
            for (int shift : {16, 8, 0}) {
                const unsigned v = (row[x] >> shift) & 0xFFu;
                line += hex[v >> 4];
                line += hex[v & 15u];
            }
            // Each pixel adds six digits, so a line breaks after twelve pixels, and a part-filled
            // line carries over into the next row.
            if (line.size() >= 72) {
                out << line << '\n';
                line.clear();
            }
        }
    }
    // The > marks the end of the hexadecimal data and must come before the closing operators.
    out << line << ">\ngrestore\nshowpage\n%%EOF\n";
}

// ---------------------------------------------------------------- the kit's block

void Kit::Plot_Contours(std::span<const Contour_Level> levels) {
    // Colour and line style are saved so that the caller's drawing state is unchanged afterwards.
    const Colour keep_colour = state_.colour;
    const Line_Style keep_style = line_style_;
    for (const Contour_Level& level : levels) {
        Set_Colour(level.colour);
        Set_Line_Style(level.style);
        Plot_Segments(level.segments);
    }
    Set_Line_Style(keep_style);
    Set_Colour(keep_colour);
}

void Kit::Plot_Filled_Contours(const Grid_Values& grid, std::span<const double> levels,
                               std::span<const Colour> colours, Polygon_Batch& scratch) {
    // The polygon builder only appends, so polygons of an earlier plot would otherwise be drawn
    // again.
    scratch.Clear();
    Filled_Contour_Polygons(grid, levels, colours, scratch);
    Plot_Polygons(scratch);
}

void Kit::Legend_Key(double x1, double y1, double x2, double y2, std::span<const Legend_Entry> entries) {
    if (entries.empty()) return;
    const Colour keep_colour = state_.colour;
    const Fill_Mode keep_fill = state_.fill;
    const double h = (y2 - y1) / double(entries.size());
    // The height is made positive because h is negative when y2 lies below y1. For a key 100 wide
    // and 80 high with four entries, h is 20 and the box min(30, 16) = 16 wide.
    const double box_w = std::min(0.3 * (x2 - x1), 0.8 * std::fabs(h));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // The first entry at the bottom: the levels rise up the key.
        const double yb = y1 + h * double(k), yt = yb + 0.8 * h;
        Set_Colour(entries[k].colour);
        Set_Fill(Fill_Mode::Solid);
        Rectangle(x1, yb, x1 + box_w, yt);
        // The outline goes over the solid box, and it and the label use the caller's colour, not
        // the entry's.
        Set_Colour(keep_colour);
        Set_Fill(Fill_Mode::Outline);
        Rectangle(x1, yb, x1 + box_w, yt);
        Text(x1 + box_w * 1.2, yb + 0.2 * h, entries[k].label);
    }
    Set_Fill(keep_fill);
    Set_Colour(keep_colour);
}

}  // namespace LTCX_UI
