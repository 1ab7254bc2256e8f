// Histograms, polar plots and pie charts built on the kit's own polygons,
// segments and markers.
#include "ui/presentation.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/ui.hpp"

namespace LTCX_UI {

namespace {

// Radians in one degree: pie and polar angles are kept in degrees, while std::cos and std::sin
// take radians.
constexpr double Degree = std::numbers::pi / 180;

}  // namespace

// The bars come out set by set with nothing in between, so Plot_Histogram can walk the same sets
// with one running index and find the matching bar. A set shorter than the longest gives fewer
// bars and leaves its later slots empty.
std::vector<Bar> Histogram_Bars(std::span<const Histogram_Set> sets, double x1, double x2, double y1,
                                double y2) {
    std::vector<Bar> bars;
    std::size_t n = 0;
    for (const Histogram_Set& s : sets) n = std::max(n, s.y.size());
    if (n == 0 || sets.empty()) return bars;
    const double lo = std::min(y1, y2), hi = std::max(y1, y2);
    // Zero where the y range holds it, else the nearer end: a range of 5 to 20 gives a base of 5,
    // one of -9 to -2 a base of -2.
    const double base = std::clamp(0.0, lo, hi);
    // Over x 0 to 10 with five slots and two sets, slot is 2 and width 0.8; the first bar of the
    // second set then runs from 0 + 2 * 0.1 + 0.8 = 1 to 1.8.
    const double slot = (x2 - x1) / double(n), width = 0.8 * slot / double(sets.size());
    for (std::size_t k = 0; k < sets.size(); ++k)
        for (std::size_t i = 0; i < sets[k].y.size(); ++i) {
            const double left = x1 + slot * (double(i) + 0.1) + width * double(k);
            bars.push_back({left, left + width, base, std::clamp(sets[k].y[i], lo, hi)});
        }
    return bars;
}

void Pie_Polygons(const Pie_Chart& pie, Polygon_Batch& batch, std::vector<int>* first) {
    double total = 0;
    // The same test as in the loop below, so the spans of the sectors drawn add up to 360 degrees.
    for (std::size_t k = 0; k < pie.values.size(); ++k)
        if (pie.values[k] > 0 && std::isfinite(pie.values[k])) total += pie.values[k];
    if (total <= 0) return;
    double from = pie.start;
    for (std::size_t k = 0; k < pie.values.size(); ++k) {
        const double v = pie.values[k];
        if (!(v > 0) || !std::isfinite(v)) continue;
        // Values 1 and 3 from a start of 90 give spans of 90 and 270 degrees: the first sector
        // runs from 90 to 180 with its middle at 135, the second from 180 to 450.
        const double span = 360 * v / total, mid = (from + 0.5 * span) * Degree;
        double cx = pie.x, cy = pie.y;
        if (k < pie.exploded.size() && pie.exploded[k]) {
            cx += pie.explode * pie.radius * std::cos(mid);
            cy += pie.explode * pie.radius * std::sin(mid);
        }
        // A span of 90 degrees takes 30 steps; a sliver still takes two, so its arc has a point
        // between its ends.
        const int steps = std::max(2, int(std::ceil(span / 3)));
        // A sector that is the whole disc has no centre vertex, which would cut a line from rim to
        // centre into its outline.
        if (span < 360) batch.points.push_back({cx, cy});
        for (int j = 0; j <= steps; ++j) {
            const double a = (from + span * double(j) / double(steps)) * Degree;
            batch.points.push_back({cx + pie.radius * std::cos(a), cy + pie.radius * std::sin(a)});
        }
        batch.counts.push_back(steps + 1 + (span < 360 ? 1 : 0));
        // The colour goes by the value's index, not the polygon's, so a skipped value does not
        // shift the colours after it.
        batch.colours.push_back(pie.colours.empty() ? Colour{128, 128, 128}
                                                    : pie.colours[k % pie.colours.size()]);
        if (first) first->push_back(int(k));
        from += span;
    }
}

// ---------------------------------------------------------------- the kit's drawing

void Kit::Plot_Histogram(std::span<const Histogram_Set> sets) {
    const Drawing_State& d = state_;
    const std::vector<Bar> bars = Histogram_Bars(sets, d.user_x1, d.user_x2, d.user_y1, d.user_y2);
    Polygon_Batch batch;
    std::vector<Segment> edges;
    // Runs over the bars in the order Histogram_Bars made them.
    std::size_t b = 0;
    for (const Histogram_Set& s : sets)
        for (std::size_t i = 0; i < s.y.size(); ++i, ++b) {
            const Bar& r = bars[b];
            batch.points.insert(batch.points.end(), {{r.x1, r.y1}, {r.x2, r.y1}, {r.x2, r.y2}, {r.x1, r.y2}});
            batch.counts.push_back(4);
            batch.colours.push_back(s.colour);
            // Left side, top and right side; the edge along the base is left out.
            edges.insert(edges.end(),
                         {{r.x1, r.y1, r.x1, r.y2}, {r.x1, r.y2, r.x2, r.y2}, {r.x2, r.y2, r.x2, r.y1}});
        }
    Plot_Polygons(batch);
    Plot_Segments(edges);  // outlines in the current colour
}

void Kit::Plot_Polar_Grid(double outer_radius, int rings, int spokes) {
    if (!(outer_radius > 0) || !std::isfinite(outer_radius)) return;
    std::vector<Segment> lines;
    // At least one ring, since the radii below are divided by this count.
    rings = std::max(rings, 1);
    for (int r = 1; r <= rings; ++r) {
        const double radius = outer_radius * double(r) / double(rings);
        for (int j = 0; j < 120; ++j) {
            const double a = 3.0 * j * Degree, b = 3.0 * (j + 1) * Degree;
            lines.push_back(
                {radius * std::cos(a), radius * std::sin(a), radius * std::cos(b), radius * std::sin(b)});
        }
    }
    for (int j = 0; j < std::max(spokes, 0); ++j) {
        const double a = 360.0 * j / spokes * Degree;
        lines.push_back({0, 0, outer_radius * std::cos(a), outer_radius * std::sin(a)});
    }
    Plot_Segments(lines);
    // The ring radii along the x axis, the angles beyond the outer ring.
    double step = outer_radius / rings;
    for (int r = 1; r <= rings; ++r) {
        const Point at = Plot_To_Graphics(outer_radius * r / rings, 0);
        Text(at.x, at.y, Tick_Label(outer_radius * r / rings, step));
    }
    for (int j = 0; j < std::max(spokes, 0); ++j) {
        const double deg = 360.0 * j / spokes, a = deg * Degree;
        const Point at =
            Plot_To_Graphics(1.08 * outer_radius * std::cos(a), 1.08 * outer_radius * std::sin(a));
        Text(at.x, at.y, Tick_Label(deg, 1));
    }
}

void Kit::Plot_Polar(const Polar_Set& set) {
    const std::size_t n = std::min(set.angle.size(), set.radius.size());
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = set.radius[i] * std::cos(set.angle[i] * Degree);
        y[i] = set.radius[i] * std::sin(set.angle[i] * Degree);
    }
    Data_Set d;
    d.x = x;
    d.y = y;
    d.style = Plot_Style::Markers;
    d.colour = set.colour;
    d.marker = set.marker;
    d.marker_width = set.marker_width;
    d.marker_height = set.marker_height;
    Plot_Data(d);
}

void Kit::Plot_Pie(const Pie_Chart& pie) {
    Polygon_Batch batch;
    Pie_Polygons(pie, batch);
    Plot_Polygons(batch);
    // Each sector's outline in the current colour.
    std::vector<Segment> edges;
    std::size_t at = 0;
    for (int c : batch.counts) {
        // The remainder closes the outline: after the last vertex comes the first again.
        for (int j = 0; j < c; ++j) {
            const Point a = batch.points[at + std::size_t(j)],
                        b = batch.points[at + std::size_t((j + 1) % c)];
            edges.push_back({a.x, a.y, b.x, b.y});
        }
        at += std::size_t(c);
    }
    Plot_Segments(edges);
}

}  // namespace LTCX_UI
