// A series of profiles on one grid (x by profiles) and its pictures: the
// 2D contour map in five kinds, the stack of 3D lines and the 3D surface,
// all drawn into the plot bitmap with the kit's presentation graphics.
#include "spectrel2006/plot/multi_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "maps/maps_calculations.hpp"
#include "math/fixed_format.hpp"
#include "spectrel2006/plot/plot.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_UI::Colour;
using LTCX_UI::Colour_From_RGB;

// Turns a series of profiles into one matrix with x along its rows and one profile per column, and
// draws maps, stacked lines or a surface from it. Prepare_Grid_Multi checks the profiles and fills
// the grid state; the contour map and the surface read only that grid, so it has to be filled
// first, while the stacked lines read the profiles directly. Each drawing prepares the plot
// bitmap, draws in plot units and ends by copying the bitmap to the main window. A grid wider than
// the frame is first thinned to block maxima. The buffers in the grid state are shared and
// overwritten by each drawing.
constexpr double Huge_Real = 3.4028235e38;

// The trimmed range of one profile: its ends moved inside the excluded
// regions that cover them.
void Trimmed_Range(const Diffraction_Pattern& d, const Profile_Info& info, double& start, double& end) {
    // Both ends begin at the limits of the data, and a region lying inside the range moves
    // neither. With x_min = 10, a region from 0 to 12 moves the start to 12, while one from 40 to
    // 50 leaves it at 10. If the regions cover everything, start can end up beyond end, which
    // Get_XRange_Trimmed relies on to report an empty range.
    start = d.x_min;
    end = d.x_max;
    for (int k = 0; k < info.nexcl; ++k) {
        const double lo = info.excl_lo[std::size_t(k)], hi = info.excl_hi[std::size_t(k)];
        // A region that begins at or below zero counts as covering the start. The max keeps the
        // start from moving back when the region ends before it: start 10 with a region from 2 to
        // 5 stays 10.
        if (lo <= 0 || start >= lo) start = std::max(start, hi);
    }
    for (int k = 0; k < info.nexcl; ++k) {
        const double lo = info.excl_lo[std::size_t(k)], hi = info.excl_hi[std::size_t(k)];
        // The min does the same for the upper end: end 100 with a region from 110 to 120 stays
        // 100, with one from 90 to 105 it becomes 90.
        if (end <= hi) end = std::min(end, lo);
    }
}

// Fresh plot bitmap of the window's size, selected, with the window units
// and the plot frame.
void Begin_Bitmap(Kit& kit, S_State& s) {
    Plot_State& p = s.plot;
    // The bitmap must be selected before the area, units and frame are set, since these are meant
    // for it and not for the main window.
    Select_Plot_Bitmap(kit, p);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, p.Window_Units_X, p.Window_Units_Y);
    kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
}

// Counterpart of Begin_Bitmap, called on every way out of a drawing, early returns included;
// without it the picture would stay in the bitmap and the main window would stay unselected.
void End_Bitmap(Kit& kit, S_State& s) {
    kit.Select_Window(LTCX_UI::Main_Window);
    kit.Copy_Image(s.plot.Plot_Bitmap, LTCX_UI::Main_Window);
}

// Smallest and largest finite value. NaN and infinities are skipped so that one bad point can't
// spoil the scale; an empty or wholly non-finite input gives 0 and 0. The result may have lo ==
// hi, so callers that divide by the span or set units from it have to widen it themselves.
void Range_Of(std::span<const float> v, double& lo, double& hi) {
    lo = Huge_Real;
    hi = -Huge_Real;
    for (float a : v) {
        // The test comes before both comparisons because an infinity would otherwise win one of
        // them.
        if (!std::isfinite(a)) continue;
        lo = std::min(lo, double(a));
        hi = std::max(hi, double(a));
    }
    // The ends are still crossed only if no finite value was met.
    if (lo > hi) lo = hi = 0;
}

// The grid with at most `max_columns` columns: in grid index units
// (x0 = y0 = 0, dx = dy = 1), Reduced_X the x of its columns.
LTCX_UI::Grid_Values Drawn_Grid(Grid_State& g, int max_columns) {
    const int nx = int(g.Grid_Z.rows()), ny = int(g.Grid_Z.cols());
    LTCX_UI::Grid_Values v;
    v.ny = ny;
    // A limit below 2 counts as no limit, as a grid of one column could not be drawn as a map or
    // surface.
    if (nx <= max_columns || max_columns < 2) {
        v.nx = nx;
        // Reduced_X is filled even when nothing is reduced, so callers can pair it with the
        // returned grid in both cases.
        g.Reduced_X.assign(g.Grid_X.begin(), g.Grid_X.end());
        v.values = LTCX_UI::Values(std::span<const float>(g.Grid_Z.data(), g.Grid_Z.size()));
        return v;
    }
    // Passing ny as the row limit keeps every profile; only the x direction is thinned.
    Block_Max_Grid(g.Grid_Z, g.Grid_X, max_columns, ny, g.Reduced_Z, g.Reduced_X);
    v.nx = int(g.Reduced_Z.rows());
    v.values = LTCX_UI::Values(std::span<const float>(g.Reduced_Z.data(), g.Reduced_Z.size()));
    return v;
}

// A position along increasing grid indices mapped onto the axis values.
double Axis_Value(std::span<const float> axis, double u) {
    // Linear interpolation between neighbouring axis entries. For the axis 10, 20, 40 and u = 1.5,
    // i is 1 and t is 0.5, which gives 30. An empty axis returns the index itself and a single
    // entry is returned whatever u is.
    const int n = int(axis.size());
    if (n == 0) return u;
    if (n == 1) return axis[0];
    // The clamp to n - 2 keeps entry i + 1 inside the axis. Positions outside the grid are
    // therefore extrapolated from the first or last interval: u = -0.5 on the axis 10, 20, 40
    // gives 5.
    const int i = std::clamp(int(std::floor(u)), 0, n - 2);
    const double t = u - i;
    return axis[std::size_t(i)] + t * (double(axis[std::size_t(i) + 1]) - axis[std::size_t(i)]);
}

// Converts the points in place, from index `from` to the end of the batch. Run it once per point:
// a second pass would read axis values as grid indices.
void To_Axis_Units(LTCX_UI::Polygon_Batch& batch, std::size_t from, std::span<const float> xs,
                   std::span<const float> ys) {
    for (std::size_t k = from; k < batch.points.size(); ++k) {
        LTCX_UI::Point& q = batch.points[k];
        q = {Axis_Value(xs, q.x), Axis_Value(ys, q.y)};
    }
}

// Columns worth drawing: the pixel width of the plot frame in the main
// window (at least 64); no limit while the window has no size.
int Frame_Pixels(Kit& kit, const Plot_State& p) {
    const LTCX_UI::Pixel_Size size = kit.Window_Size(LTCX_UI::Main_Window);
    // The largest int makes Drawn_Grid take the full grid, as no grid has more columns than that.
    if (size.width <= 0) return std::numeric_limits<int>::max();
    // A frame from 0.1 to 0.9 of a window 1000 pixels wide gives 800 columns.
    return std::max(64, int(std::lround((p.Frame_X2 - p.Frame_X1) * size.width)));
}

// The contour lines of the drawn grid at `n` levels, each in its colour.
void Line_Contours(Kit& kit, S_State& s, const LTCX_UI::Grid_Values& v, int width) {
    // Needs Drawn_Grid to have run just before, as it reads the Reduced_X and Reduced_Z left by
    // it. The lines are computed directly in axis values, so To_Axis_Units is not applied to them.
    Grid_State& g = s.grid;
    const std::size_t n = g.Levels.size();
    g.Level_Values.resize(n);
    for (std::size_t k = 0; k < n; ++k) g.Level_Values[k] = float(g.Levels[k]);
    // A reduced grid has fewer columns than Grid_Z, so equal widths mean that the full grid is the
    // one being drawn.
    const LTCX_Math::Matrix<float>& z = v.nx == int(g.Grid_Z.rows()) ? g.Grid_Z : g.Reduced_Z;
    Plot_Contour_Lines(kit, {z, v.nx, v.ny, g.Reduced_X, g.Grid_Y}, g.Level_Values, g.Colours, width,
                       g.Contour_Points, g.Contours);
}

// Band colours from one colour to another.
void Blended_Colours(std::vector<Colour>& out, int n, Colour low, Colour high) {
    // At least one entry is kept even for n = 0. For n = 5 the blend fractions are 0, 0.25, 0.5,
    // 0.75 and 1, so both end colours appear exactly; for n = 1 the division by n - 1 is avoided
    // and the low colour is used.
    out.resize(std::size_t(std::max(n, 1)));
    for (int k = 0; k < n; ++k) out[std::size_t(k)] = LTCX_UI::Blend(low, high, n > 1 ? double(k) / (n - 1) : 0.0);
}

// A text at a point of the plot units, in graphics units.
void Text_At_Plot(Kit& kit, double x, double y, std::string_view text) {
    const LTCX_UI::Point q = kit.Plot_To_Graphics(x, y);
    kit.Text(q.x, q.y, text);
}

// One decimal from 100 upwards in magnitude, three below; the padding of the fixed width is
// trimmed off so that centred and right-justified labels sit correctly.
std::string Number_Text(double v) { return Trim(LTCX_Format::Fmt_F(v, 20, std::fabs(v) >= 100 ? 1 : 3)); }

}  // namespace

// Thins the grid by taking the largest value of each block, so a narrow peak stays visible where
// sampling or averaging could lose it. The x of a reduced column is the mean x of its block. z
// must hold at least one row and one column, x at least as many entries as z has rows, and `out`
// must be a different matrix from z, since it is resized and overwritten while z is read.
void Block_Max_Grid(const LTCX_Math::Matrix<float>& z, std::span<const float> x, int max_columns, int max_rows,
                    LTCX_Math::Matrix<float>& out, std::vector<float>& out_x) {
    const int nx = int(z.rows()), ny = int(z.cols());
    // Limiting the parts to the size of the grid ensures that no block is empty: the mean below
    // divides by the block length, and max_element needs at least one value.
    const int m = std::clamp(max_columns, 1, std::max(nx, 1)), r = std::clamp(max_rows, 1, std::max(ny, 1));
    // The matrix is resized only when its shape changes, so repeated drawings at one window size
    // reuse the buffer.
    if (out.rows() != std::size_t(m) || out.cols() != std::size_t(r)) out.resize(std::size_t(m), std::size_t(r));
    out_x.resize(std::size_t(m));
    // Start of block k when n items are split into `parts`. Ten items in four parts start at 0, 2,
    // 5 and 7 and end at 10, so the blocks are contiguous and differ by at most one item. The
    // product is formed in 64 bits because k * n can exceed an int.
    auto first = [](int k, int n, int parts) { return int(std::int64_t(k) * n / parts); };
    for (int c = 0; c < m; ++c) {
        const int a = first(c, nx, m), b = first(c + 1, nx, m);
        double sx = 0;
        for (int i = a; i < b; ++i) sx += x[std::size_t(i)];
        out_x[std::size_t(c)] = float(sx / double(b - a));
    }
    for (int q = 0; q < r; ++q) {
        const int j0 = first(q, ny, r), j1 = first(q + 1, ny, r);
        float* o = out.data() + std::size_t(q) * std::size_t(m);
        // Minus infinity lets negative values win the first comparison too; starting from zero
        // would lift them.
        for (int c = 0; c < m; ++c) o[c] = -std::numeric_limits<float>::infinity();
        for (int j = j0; j < j1; ++j) {
            // The values of one profile lie next to each other in memory, so column j of z starts
            // at j * nx and the block maximum runs over consecutive floats.
            const float* col = z.data() + std::size_t(j) * std::size_t(nx);
            for (int c = 0; c < m; ++c) {
                const int a = first(c, nx, m), b = first(c + 1, nx, m);
                o[c] = std::max(o[c], *std::max_element(col + a, col + b));
            }
        }
    }
}

// Clamps first, then rounds down to a multiple of four: 11 gives 8, 23 gives 20 and 1 gives 4. In
// the other order, 3 would become 0 before the clamp.
int Custom_Contour_Levels(int levels) { return std::clamp(levels, 4, 20) / 4 * 4; }
int Custom_Contour_Granularity(int granularity) { return std::clamp(granularity, 3, 50); }

void Plot_Contour_Lines(Kit& kit, const Contour_Grid& grid, std::span<const float> values,
                        std::span<const LTCX_UI::Colour> colours, int width, LTCX_Math::Matrix<float>& points,
                        std::vector<LTCX_UI::Contour_Level>& sets) {
    namespace M = LTCX_Maps_Calculations;
    // A level without a colour, or a colour without a level, is left out.
    const std::size_t n = std::min(values.size(), colours.size());
    // The contour routine writes into this buffer of fixed size: x, y and level number in the
    // three rows, one point per column.
    if (points.rows() != 3 || points.cols() != std::size_t(M::Max_Points)) points.resize(3, std::size_t(M::Max_Points));
    int npoints = 0;
    // The index bounds are counted from 1 and include both ends.
    M::Contour_Lines(grid.z, {1, grid.nx, 1, grid.ny}, grid.xs, grid.ys, values, int(n), npoints, points);
    sets.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        sets[k].value = values[k];
        sets[k].colour = colours[k];
        sets[k].style = {width, LTCX_UI::Line_Pattern::Solid};
        // `sets` is reused between drawings, so the old segments have to go before new ones are
        // appended; otherwise the previous contours would be drawn again.
        sets[k].segments.clear();
    }
    Segments_To_Levels(points, npoints, sets);
    kit.Plot_Contours(sets);
}

// Draws the key to the right of the frame, from 0.02 to 0.13 of the window width beyond it and as
// high as the frame. Bands are numbered from 1 with the ends marked: eight colours give "1 Min",
// "2" and so on to "8 Max".
void Custom_Fill_Key(Kit& kit, const Preferences& pr, std::span<const LTCX_UI::Colour> colours, double fx2, double fy1,
                     double fy2, double W) {
    const int n = int(colours.size());
    std::vector<LTCX_UI::Legend_Entry> key(colours.size());
    for (int k = 1; k <= n; ++k) {
        std::string label = std::to_string(k);
        if (k == 1) label = "1 Min";
        if (k == n) label += " Max";
        key[std::size_t(k - 1)] = {label.substr(0, 8), colours[std::size_t(k - 1)]};
    }
    const Font_Setting& f = pr.ScaleY_Font;
    kit.Set_Colour(LTCX_UI::Colour_From_RGB(f.colour));
    kit.Set_Text_Size(0.8 * Get_Font_Width(f.size), 0.8 * Get_Font_Height(f.size));
    kit.Set_Text_Style(Style_Of(f, LTCX_UI::Text_Justify::Left));
    kit.Legend_Key(fx2 + 0.02 * W, fy1, fx2 + 0.13 * W, fy2, key);
    // Back to the default style, so that the font of the key doesn't carry over to later texts.
    kit.Set_Text_Style({});
}

// Points come in pairs, each pair being one line segment. The level number is taken from the first
// point of the pair, and the segment is appended to that level's list, which the caller has to
// have cleared.
void Segments_To_Levels(const LTCX_Math::Matrix<float>& points, int npoints, std::span<LTCX_UI::Contour_Level> sets) {
    const long n = long(sets.size());
    // The bound c + 1 < npoints drops a last point that has no partner.
    for (int c = 0; c + 1 < npoints; c += 2) {
        // The level is stored as a float in the point matrix, hence the rounding. It counts from
        // 1, so level 3 goes to sets[2]; numbers outside the sets are skipped.
        const long level = std::lround(points(2, std::size_t(c)));
        if (level < 1 || level > n) continue;
        sets[std::size_t(level - 1)].segments.push_back({points(0, std::size_t(c)), points(1, std::size_t(c)),
                                                         points(0, std::size_t(c + 1)), points(1, std::size_t(c + 1))});
    }
}

void Get_XRange_Trimmed(const S_State& s, double& xmin, double& xmax, bool& empty) {
    const Profile_Store& st = s.store;
    // The range starts crossed, so the first profile replaces both ends.
    xmin = Huge_Real;
    xmax = -Huge_Real;
    for (int k = 1; k <= st.nperfiles; ++k) {
        double a = 0, b = 0;
        Trimmed_Range(*st.data[std::size_t(k - 1)], *st.info[std::size_t(k - 1)], a, b);
        xmin = std::min(xmin, a);
        xmax = std::max(xmax, b);
    }
    // True when there are no profiles or when the exclusions leave nothing; xmin and xmax are then
    // not usable as a range. Writing the test as a negation also makes a NaN end count as empty.
    empty = !(xmin < xmax);
}

// Sets the data range over all profiles and makes it the plot limits. Only the first and last x of
// each profile are looked at, so x must be in increasing order.
void Get_XRange_All(S_State& s) {
    Plot_State& p = s.plot;
    const Profile_Store& st = s.store;
    p.Data_Range.xmin = Huge_Real;
    p.Data_Range.xmax = -Huge_Real;
    for (int k = 1; k <= st.nperfiles; ++k) {
        const Diffraction_Pattern& d = *st.data[std::size_t(k - 1)];
        if (d.x.empty()) continue;
        p.Data_Range.xmin = std::min(p.Data_Range.xmin, double(d.x.front()));
        p.Data_Range.xmax = std::max(p.Data_Range.xmax, double(d.x.back()));
    }
    if (s.prefs.Ignore_Excluded_Sides) {
        double a = 0, b = 0;
        bool empty = true;
        Get_XRange_Trimmed(s, a, b, empty);
        // If trimming leaves nothing, the untrimmed range is kept.
        if (!empty) {
            p.Data_Range.xmin = a;
            p.Data_Range.xmax = b;
        }
    }
    p.Plot_Limits.xmin = p.Data_Range.xmin;
    p.Plot_Limits.xmax = p.Data_Range.xmax;
}

void Prepare_Grid_Multi(S_State& s, double xmin, double xmax, int first, int last, bool& error, std::string& message,
                        std::string_view mode) {
    // The error is assumed until the last line, so each early return reports failure. The grid is
    // not touched before all checks have passed: a refused call leaves the previous grid in place.
    error = true;
    message.clear();
    const Profile_Store& st = s.store;
    const std::string xs = Trim(s.plot.XSpace);
    if (xs != "2theta" && xs != "TOF" && xs != "mono" && xs != "Distance" && xs != "Lambda") {
        message = "Graphic type not permitted in present xspace";
        return;
    }
    const int n = st.nperfiles;
    // Neighbours are compared over the whole store, not just over first to last, so one odd
    // profile outside the requested rows also refuses the grid. Equal neighbours make all sizes
    // equal, which keeps the indexing of the next check in bounds.
    for (int k = 1; k < n; ++k)
        if (st.data[std::size_t(k - 1)]->x.size() != st.data[std::size_t(k)]->x.size()) {
            message = "X Size mismatch data";
            return;
        }
    if (n >= 2) {
        const std::vector<float>& x1 = st.data[0]->x;
        for (int k = 1; k < n; ++k) {
            const std::vector<float>& a = st.data[std::size_t(k - 1)]->x;
            const std::vector<float>& b = st.data[std::size_t(k)]->x;
            for (std::size_t i = 0; i < x1.size(); ++i)
                if (!(a[i] == b[i])) {
                    message = "X-values of different patterns are not equal ";
                    return;
                }
        }
    }
    // Profiles outside the store count as absent: the rows stay within it.
    first = std::max(first, 1);
    last = std::min(last, n);
    const int ny = last - first + 1;
    if (ny < 4) {
        message = "Data points along Y < 4";
        return;
    }
    const Diffraction_Pattern& d1 = *st.data[0];
    // x and y of the first profile may differ in length; only points having both are considered.
    const int npts = int(std::min(d1.x.size(), d1.y.size()));
    // Both searches use strict bounds, so a point exactly at xmin or xmax is left out: with x =
    // 10, 11, 12 and so on and xmin = 10, i1 is 2. The indices count from 1. If no point lies
    // above xmin, i1 stays at the last point, and the column check below then refuses the range.
    int i1 = npts;
    for (int i = 1; i <= npts; ++i)
        if (d1.x[std::size_t(i - 1)] > xmin) {
            i1 = i;
            break;
        }
    int i2 = 1;
    for (int i = npts; i >= 1; --i)
        if (d1.x[std::size_t(i - 1)] < xmax) {
            i2 = i;
            break;
        }
    const int nx = i2 - i1 + 1;
    if (nx < 10) {
        message = "Data points along X < 10";
        return;
    }
    // Every row must hold the columns (sizes of y may differ from x's).
    for (int k = first; k <= last; ++k)
        if (int(st.data[std::size_t(k - 1)]->y.size()) < i2) {
            message = "X Size mismatch data";
            return;
        }

    Grid_State& g = s.grid;
    // i1 and i2 count from 1 and are both included, which as iterators is i1 - 1 up to, but not
    // including, i2.
    g.Grid_X.assign(d1.x.begin() + (i1 - 1), d1.x.begin() + i2);
    g.Grid_Y.resize(std::size_t(ny));
    g.Grid_Z.resize(std::size_t(nx), std::size_t(ny));
    // Sample temperatures serve as the y axis only if they run steadily one way, since otherwise
    // rows would fold back over each other. The first two profiles set the direction and every
    // later step has to keep it strictly: 300, 310, 305 falls back to pattern numbers. All
    // profiles of the store are tested, so the kind of axis doesn't change with the rows chosen.
    bool monotonic = true;
    if (n >= 3) {
        auto T = [&](int k) { return st.data[std::size_t(k - 1)]->temp_sample; };
        const bool up = T(2) > T(1);
        for (int k = 3; k <= n && monotonic; ++k) monotonic = up ? T(k) > T(k - 1) : T(k) < T(k - 1);
    }
    for (int j = 1; j <= ny; ++j)
        g.Grid_Y[std::size_t(j - 1)] =
            monotonic ? float(st.data[std::size_t(first + j - 2)]->temp_sample) : float(first + j - 1);
    g.Grid_Y_Label = monotonic ? "Temperature" : "Pattern";
    const bool log = mode == "log";
    const bool cap = s.prefs.Contour_Saturation;
    const float cap_value = float(s.prefs.Contour_Saturation_Value);
    for (int j = 1; j <= ny; ++j) {
        const std::vector<float>& y = st.data[std::size_t(first + j - 2)]->y;
        float* out = g.Grid_Z.data() + std::size_t(j - 1) * std::size_t(nx);
        for (int i = 0; i < nx; ++i) {
            float v = y[std::size_t(i1 - 1 + i)];
            // The cap is in counts: applied before the logarithm.
            if (cap && v > cap_value) v = cap_value;
            // Values below 1 are raised to 1, so zero and negative intensities become 0 instead of
            // minus infinity or NaN. With a cap of 1000, a count of 5000 ends as ln 1000, about
            // 6.91.
            if (log) v = std::log(std::max(v, 1.0f));
            out[i] = v;
        }
    }
    error = false;
}

void Plot_Graph3D(Kit& kit, S_State& s, int n, const Stack_Limits& limits, double rotation, double elevation) {
    const double xmin = limits.xmin, xmax = limits.xmax, zmin = limits.zmin, zmax = limits.zmax;
    const Plot_State& p = s.plot;
    const Preferences& pr = s.prefs;
    Grid_State& g = s.grid;
    n = std::clamp(n, 0, s.store.nperfiles);
    Begin_Bitmap(kit, s);
    kit.Clear_To_Colour(Colour_From_RGB(pr.Graph3D_Background));
    // All lines use the point count of the shortest x or y array, so that the `first(m)` calls
    // below stay inside each profile.
    std::size_t m = std::numeric_limits<std::size_t>::max();
    for (int b = 1; b <= n; ++b) {
        const Diffraction_Pattern& d = s.store.Data(b);
        m = std::min({m, d.x.size(), d.y.size()});
    }
    // Without profiles m would still be the largest size_t.
    if (n == 0) m = 0;
    LTCX_UI::Stack_Box box;
    box.x_min = xmin;
    // An empty x or z range is widened by 1, and the depth is at least 1 even for a single
    // profile, so the box never has a side of zero length.
    box.x_max = xmax > xmin ? xmax : xmin + 1;
    box.y_min = 0;
    box.y_max = std::max(n - 1, 1);
    box.view.azimuth = rotation;
    box.view.elevation = elevation;
    box.view.z_min = zmin;
    box.view.z_max = zmax > zmin ? zmax : zmin + 1;
    kit.Set_Plot_Units(-1, 1, -1, 1);
    const Colour text = {0, 0, 0};
    kit.Set_Colour(text);
    g.Segments.clear();
    LTCX_UI::Stack_Box_Edges(box, g.Segments);
    kit.Plot_Segments(g.Segments);
    // The farthest profile first: a nearer line is drawn over it.
    const bool back_first = std::cos(rotation * std::acos(-1.0) / 180) >= 0;
    for (int t = 0; t < n; ++t) {
        const int b = back_first ? n - t : t + 1;
        const Diffraction_Pattern& d = s.store.Data(b);
        g.Segments.clear();
        // Profile b sits at depth b - 1, matching the box, which runs from 0 to n - 1.
        LTCX_UI::Stack_Line_Segments(box, b - 1, std::span<const float>(d.x).first(m),
                                     std::span<const float>(d.y).first(m), g.Segments);
        // Twelve curve styles are used in turn: profile 13 takes the colour of profile 1.
        kit.Set_Colour(Colour_From_RGB(pr.Curve_Style[std::size_t((b - 1) % 12)].line_colour));
        kit.Plot_Segments(g.Segments);
    }
    // Titles and the end values of the three axes.
    const LTCX_UI::Grid_Values corners{{}, 2, 2, box.x_min, box.y_min, box.x_max - box.x_min, box.y_max - box.y_min};
    const LTCX_UI::Surface_Projection proj(corners, box.view);
    double depth = 0;
    auto at = [&](double x, double y, double z, std::string_view t) {
        const LTCX_UI::Point q = proj.Project(x, y, z, depth);
        Text_At_Plot(kit, q.x, q.y, t);
    };
    kit.Set_Colour(text);
    kit.Set_Text_Size(0.013333, 0.04);
    kit.Set_Text_Style({1, false, false, LTCX_UI::Text_Justify::Centre, 0});
    const double xm = 0.5 * (box.x_min + box.x_max), ym = 0.5 * (box.y_min + box.y_max);
    // Offsets are fractions of the box sides, so the labels keep their place outside the box
    // whatever the data range.
    at(xm, box.y_min - 0.15 * (box.y_max - box.y_min), box.view.z_min, Trim(p.X_Axis_Label));
    at(box.x_max + 0.15 * (box.x_max - box.x_min), ym, box.view.z_min, "Patterns");
    at(box.x_min, box.y_min, box.view.z_max + 0.08 * (box.view.z_max - box.view.z_min), "Intensity (arb. units)");
    at(box.x_min, box.y_min - 0.06 * (box.y_max - box.y_min), box.view.z_min, Number_Text(box.x_min));
    at(box.x_max, box.y_min - 0.06 * (box.y_max - box.y_min), box.view.z_min, Number_Text(box.x_max));
    at(box.x_max + 0.05 * (box.x_max - box.x_min), box.y_min, box.view.z_min, "1");
    at(box.x_max + 0.05 * (box.x_max - box.x_min), box.y_max, box.view.z_min, std::to_string(std::max(n, 1)));
    kit.Set_Text_Style({1, false, false, LTCX_UI::Text_Justify::Right, 0});
    at(box.x_min, box.y_min, box.view.z_min, Number_Text(box.view.z_min) + " ");
    at(box.x_min, box.y_min, box.view.z_max, Number_Text(box.view.z_max) + " ");
    kit.Set_Text_Style({1, false, false, LTCX_UI::Text_Justify::Centre, 0});
    kit.Text(0.5 * p.Window_Units_X, 0.93 * p.Window_Units_Y, Trim(pr.Graph3D_Title));
    kit.Set_Text_Style({});
    End_Bitmap(kit, s);
}

void Plot_Graph3DSurf(Kit& kit, S_State& s, double rotation, double elevation) {
    const Plot_State& p = s.plot;
    const Preferences& pr = s.prefs;
    Grid_State& g = s.grid;
    Begin_Bitmap(kit, s);
    kit.Clear_To_Colour(Colour_From_RGB(pr.Surface_Colours[0]));
    const int nx = int(g.Grid_Z.rows()), ny = int(g.Grid_Z.cols());
    if (nx < 2 || ny < 2) {
        // The cleared bitmap is still shown, so an earlier picture doesn't stay on the screen.
        End_Bitmap(kit, s);
        return;
    }
    // More columns than pixels add nothing but time.
    LTCX_UI::Grid_Values v = Drawn_Grid(g, std::max(Frame_Pixels(kit, p) / 2, 32));
    LTCX_UI::Surface_View view;
    view.azimuth = rotation;
    view.elevation = elevation;
    // The height scale comes from the full grid. Block maxima can raise the minimum, so a scale
    // from the reduced grid would shift with the window size.
    Range_Of(std::span<const float>(g.Grid_Z.data(), g.Grid_Z.size()), view.z_min, view.z_max);
    using LTCX_UI::Surface_Shading;
    const int type = pr.Surface_Type;
    const Surface_Shading shading = type == 2   ? Surface_Shading::Uniform
                                    : type == 3 ? Surface_Shading::Graduated
                                    : type == 4 ? Surface_Shading::Variable
                                    : type == 5 ? Surface_Shading::Graduated
                                                : Surface_Shading::Contoured_Smooth;
    g.Batch.Clear();
    LTCX_UI::Shaded_Surface_Polygons(v, view, shading, Colour_From_RGB(pr.Surface_Colours[2]),
                                     Colour_From_RGB(pr.Surface_Colours[3]), 16, g.Batch, g.Surface);
    kit.Set_Plot_Units(-1, 1, -1, 1);
    kit.Plot_Polygons(g.Batch);
    // The frame of the box in the lattice colour, the labels in black.
    LTCX_UI::Stack_Box box;
    // The box is in grid index units like the values from Drawn_Grid; axis values here would
    // detach it from the surface.
    box.x_min = 0;
    box.x_max = v.nx - 1;
    box.y_min = 0;
    box.y_max = ny - 1;
    box.view = view;
    // Only the copy held by the box is widened when the surface is flat.
    if (box.view.z_max <= box.view.z_min) box.view.z_max = box.view.z_min + 1;
    g.Segments.clear();
    LTCX_UI::Stack_Box_Edges(box, g.Segments);
    kit.Set_Colour(Colour_From_RGB(pr.Surface_Colours[1]));
    kit.Plot_Segments(g.Segments);
    const LTCX_UI::Surface_Projection proj(v, view);
    double depth = 0;
    auto at = [&](double x, double y, double z, std::string_view t) {
        const LTCX_UI::Point q = proj.Project(x, y, z, depth);
        Text_At_Plot(kit, q.x, q.y, t);
    };
    kit.Set_Colour({0, 0, 0});
    kit.Set_Text_Size(0.015, 0.03);
    kit.Set_Text_Style({1, false, false, LTCX_UI::Text_Justify::Centre, 0});
    // Positions are in index units, but the numbers shown are the ends of the real axes, taken
    // from the full grid and not from the block means in Reduced_X.
    at(0, -0.06 * (ny - 1), view.z_min, Number_Text(g.Grid_X.front()));
    at(v.nx - 1, -0.06 * (ny - 1), view.z_min, Number_Text(g.Grid_X.back()));
    at(v.nx - 1 + 0.05 * (v.nx - 1), 0, view.z_min, Number_Text(g.Grid_Y.front()));
    at(v.nx - 1 + 0.05 * (v.nx - 1), ny - 1, view.z_min, Number_Text(g.Grid_Y.back()));
    kit.Set_Text_Style({1, false, false, LTCX_UI::Text_Justify::Right, 0});
    at(0, 0, view.z_min, Number_Text(view.z_min) + " ");
    at(0, 0, view.z_max, Number_Text(view.z_max) + " ");
    kit.Set_Text_Size(0.02, 0.04);
    kit.Set_Text_Style({1, false, false, LTCX_UI::Text_Justify::Centre, 0});
    at(0.5 * (v.nx - 1), -0.15 * (ny - 1), view.z_min, Trim(p.X_Axis_Label));
    at(1.15 * (v.nx - 1), 0.5 * (ny - 1), view.z_min, Trim(g.Grid_Y_Label));
    at(0, 0, view.z_max + 0.08 * (view.z_max - view.z_min), "Intensity (arb. units)");
    kit.Set_Colour({0, 0, 255});
    kit.Set_Text_Style({3, false, false, LTCX_UI::Text_Justify::Centre, 0});
    kit.Text(0.5 * p.Window_Units_X, 0.93 * p.Window_Units_Y, Trim(pr.Surface_Title));
    kit.Set_Text_Style({});
    End_Bitmap(kit, s);
}

void plot_graph2dcontour(Kit& kit, S_State& s, double xmin, double xmax, int first, int last) {
    Plot_State& p = s.plot;
    Preferences& pr = s.prefs;
    Grid_State& g = s.grid;
    // The range and the rows are only recorded here as the current view. What is drawn comes from
    // the grid, so Prepare_Grid_Multi must have been run with the same values before.
    p.Graph_Window.xmin = xmin;
    p.Graph_Window.xmax = xmax;
    p.drag.View_First = first;
    p.drag.View_Last = last;
    Begin_Bitmap(kit, s);
    const double W = p.Window_Units_X, H = p.Window_Units_Y;
    const double fx1 = p.Frame_X1 * W, fx2 = p.Frame_X2 * W, fy1 = p.Frame_Y1 * H, fy2 = p.Frame_Y2 * H;
    kit.Clear_To_Colour(Colour_From_RGB(pr.Contour_Colours[0]));
    kit.Set_Colour(Colour_From_RGB(pr.Contour_Colours[1]));
    // The previous map ended with the fill mode set to outline, so solid has to be set again for
    // the background.
    kit.Set_Fill(LTCX_UI::Fill_Mode::Solid);
    kit.Rectangle(fx1, fy1, fx2, fy2);
    const int nx = int(g.Grid_Z.rows()), ny = int(g.Grid_Z.cols());
    if (nx < 2 || ny < 2) {
        End_Bitmap(kit, s);
        return;
    }
    double gx1 = 0, gx2 = 0, gy1 = 0, gy2 = 0, zmin = 0, zmax = 0;
    // The limits come out in increasing order even when the temperatures fall from row to row.
    Range_Of(g.Grid_X, gx1, gx2);
    Range_Of(g.Grid_Y, gy1, gy2);
    Range_Of(std::span<const float>(g.Grid_Z.data(), g.Grid_Z.size()), zmin, zmax);
    // A range without width is widened by 1 to give usable plot units.
    if (gx2 <= gx1) gx2 = gx1 + 1;
    if (gy2 <= gy1) gy2 = gy1 + 1;
    kit.Set_Plot_Units(gx1, gx2, gy1, gy2);
    const Colour low = Colour_From_RGB(pr.Contour_Colours[2]), high = Colour_From_RGB(pr.Contour_Colours[3]);
    const LTCX_UI::Grid_Values v = Drawn_Grid(g, Frame_Pixels(kit, p));
    const int type = std::clamp(pr.Contour_Type, 1, 5);
    if (type <= 2) {
        // Ten levels at the middles of ten equal bands of the range.
        constexpr int n = 10;
        g.Levels.resize(n);
        // For a range of 0 to 100 the levels are 5, 15 and so on to 95, so none lies on the
        // minimum or the maximum itself.
        for (int k = 0; k < n; ++k) g.Levels[std::size_t(k)] = zmin + (k + 0.5) * (zmax - zmin) / n;
        Blended_Colours(g.Colours, n, low, high);
        Line_Contours(kit, s, v, type == 1 ? 1 : 2);
    } else {
        int n = 0;
        if (type == 5) {
            // The limited values are written back to the preferences, so later readers see the
            // numbers that were really used. The palette is read up to the level count, at most 20
            // entries.
            pr.Contour_Granularity = Custom_Contour_Granularity(pr.Contour_Granularity);
            pr.Contour_Levels = Custom_Contour_Levels(pr.Contour_Levels);
            n = pr.Contour_Levels;
            g.Colours.resize(std::size_t(n));
            for (int k = 0; k < n; ++k) g.Colours[std::size_t(k)] = Colour_From_RGB(pr.Contour_Palette[std::size_t(k)]);
        } else {
            // At least two bands, so that there is an inner level to part them.
            n = std::clamp(pr.Contour_Levels, 2, 20);
            Blended_Colours(g.Colours, n, low, high);
        }
        // Band k (from 1) runs from level k - 1 to level k, level 0 being
        // the smallest value: the n - 1 inner levels part the n bands.
        g.Levels.resize(std::size_t(n - 1));
        // With four bands over 0 to 100 the levels are 25, 50 and 75.
        for (int k = 1; k < n; ++k) g.Levels[std::size_t(k - 1)] = zmin + k * (zmax - zmin) / n;
        g.Batch.Clear();
        if (type == 4)
            LTCX_UI::Filled_Contour_Polygons(v, g.Levels, g.Colours, g.Batch);
        else
            LTCX_UI::Granulated_Cells(v, type == 5 ? pr.Contour_Granularity : std::max(v.nx, v.ny), g.Levels,
                                      g.Colours, g.Batch);
        // The polygons are built in grid indices while the plot units are axis values, so they
        // must be converted before being drawn. Reduced_X is used because its entries match the
        // columns of the drawn grid.
        To_Axis_Units(g.Batch, 0, g.Reduced_X, g.Grid_Y);
        kit.Plot_Polygons(g.Batch);
        if (type == 5) Custom_Fill_Key(kit, pr, g.Colours, fx2, fy1, fy2, W);
    }
    // Titles, axes and the frame.
    if (pr.Title_Font.position != 1) {
        std::string title = Trim(pr.Contour_Title);
        if (p.Plot_Mode == "graph2dcontour_log") title += " (Log-Scale)";
        Placed_Text(kit, pr.Title_Font, fx1, fx2, fy2 + 0.04 * H, title);
    }
    Placed_Text(kit, pr.LabelX_Font, fx1, fx2, fy1 - 0.09 * H, Trim(p.X_Axis_Label));
    Y_Label(kit, pr.LabelY_Font, fx1 - 0.1 * W, fy1, fy2,
            g.Grid_Y_Label.find("Patt") == std::string::npos ? "Temperature" : "Pattern");
    kit.Set_Colour(Colour_From_RGB(pr.ScaleX_Font.colour));
    kit.Set_Text_Size(Get_Font_Width(pr.ScaleX_Font.size), Get_Font_Height(pr.ScaleX_Font.size));
    kit.Plot_Axes(LTCX_UI::Axes{gy1, gx1, LTCX_UI::Axis_Style::Ticks_And_Numbers});
    // The frame is outlined last, because the filled polygons would cover an edge drawn earlier.
    kit.Set_Colour({0, 0, 0});
    kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
    kit.Rectangle(fx1, fy1, fx2, fy2);
    End_Bitmap(kit, s);
}

}  // namespace Spectrel2006
