/*
 * Turns boxes, outlines, discs and one-pixel lines into pixel writes on a raster whose buffer
 * belongs to the caller. Outlines and discs are split into boxes for Fill_Box, while Draw_Line
 * writes its own pixels; both ways cut the clip to the raster first, so a clip may reach beyond
 * the buffer. Boxes are half-open, and no figure covers a pixel twice, because a second
 * exclusive-or would undo the first.
 */
#include "ui/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace LTCX_UI {

namespace {
// White exclusive-or this gives the colour itself.
std::uint32_t Flip_Of(std::uint32_t value) { return ~value & 0x00FFFFFFu; }
}  // namespace

Pixel_Box Whole(const Raster& r) { return {0, 0, r.width, r.height}; }

// Disjoint boxes give an inverted box: columns 0 to 10 and 20 to 30 give x0 = 20, x1 = 10.
// Fill_Box and Draw_Line test for that before they write.
Pixel_Box Intersect(Pixel_Box a, Pixel_Box b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

int Pixel_Index(double p, int size) {
    // The negated test also catches NaN, which ends at -1000000000; the bound keeps the conversion
    // to int, and the + 1 in Box_Between, from overflowing.
    if (!(std::fabs(p) < 1e9)) return p > 0 ? 1000000000 : -1000000000;  // far outside, or NaN
    if (p >= size && p <= size + 1e-9) return size - 1;
    return int(std::floor(p));
}

Pixel_Box Box_Between(double x0, double y0, double x1, double y1, Pixel_Size size) {
    const int ax = Pixel_Index(x0, size.width), bx = Pixel_Index(x1, size.width);
    const int ay = Pixel_Index(y0, size.height), by = Pixel_Index(y1, size.height);
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1};
}

void Fill_Box(Raster& r, Pixel_Box clip, Pixel_Box box, std::uint32_t value, bool exclusive_or) {
    const Pixel_Box b = Intersect(Intersect(clip, Whole(r)), box);
    if (b.x0 >= b.x1 || b.y0 >= b.y1) return;
    const std::uint32_t flip = Flip_Of(value);
    for (int y = b.y0; y < b.y1; ++y) {
        std::uint32_t* row = r.pixels + y * r.stride;
        if (exclusive_or)
            for (int x = b.x0; x < b.x1; ++x) row[x] ^= flip;
        else
            std::fill(row + b.x0, row + b.x1, value);
    }
}

void Fill_Disc(Raster& r, Pixel_Box clip, double cx, double cy, double radius, std::uint32_t value,
               bool exclusive_or) {
    const Pixel_Box c = Intersect(clip, Whole(r));
    if (radius < 0.5) {
        const int x = int(std::floor(cx)), y = int(std::floor(cy));
        Fill_Box(r, c, {x, y, x + 1, y + 1}, value, exclusive_or);
        return;
    }
    // Rows whose centre y + 0.5 lies within the radius: cy = 10 and radius = 2 give rows 8 to 11,
    // and row 8 with cx = 10 covers pixels 9 and 10.
    const int y0 = std::max(c.y0, int(std::ceil(cy - radius - 0.5))), y1 = std::min(c.y1, int(std::floor(cy + radius - 0.5)) + 1);
    const double r2 = radius * radius;
    for (int y = y0; y < y1; ++y) {
        const double dy = y + 0.5 - cy, half = r2 - dy * dy;
        if (half < 0) continue;
        const double w = std::sqrt(half);
        // Pixel x is covered when its centre x + 0.5 lies in [cx - w, cx + w].
        const int x0 = int(std::ceil(cx - w - 0.5)), x1 = int(std::floor(cx + w - 0.5)) + 1;
        Fill_Box(r, c, {x0, y, x1, y + 1}, value, exclusive_or);
    }
}

void Outline_Box(Raster& r, Pixel_Box clip, Pixel_Box box, std::uint32_t value, bool exclusive_or) {
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
    // Four edges that share no pixel.
    Fill_Box(r, clip, {box.x0, box.y0, box.x1, box.y0 + 1}, value, exclusive_or);
    // In a one-row box the bottom edge is the top edge, and drawing it again would flip it back.
    if (box.y1 - 1 > box.y0) Fill_Box(r, clip, {box.x0, box.y1 - 1, box.x1, box.y1}, value, exclusive_or);
    if (box.y1 - box.y0 > 2) {
        Fill_Box(r, clip, {box.x0, box.y0 + 1, box.x0 + 1, box.y1 - 1}, value, exclusive_or);
        if (box.x1 - 1 > box.x0)
            Fill_Box(r, clip, {box.x1 - 1, box.y0 + 1, box.x1, box.y1 - 1}, value, exclusive_or);
    }
}

namespace {

// Liang-Barsky: cuts the segment to the box [x0, x1] x [y0, y1] (given as
// its corners); false when nothing is left. `start_moved` tells whether the
// first end was cut.
bool Clip_Segment(Pixel_Segment& s, const Pixel_Segment& box, bool& start_moved) {
    auto& [ax, ay, bx, by] = s;
    const auto [x0, y0, x1, y1] = box;
    double t0 = 0, t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    // A point is inside a side while t * p <= q, so a negative p marks an entry that raises t0 and
    // a positive p an exit that lowers t1. From (-10, 5) to (10, 5) with the left side at 0, t =
    // -10 / -20 = 0.5 becomes t0.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    start_moved = t0 > 0;
    const double sx = ax, sy = ay;
    ax = sx + t0 * dx, ay = sy + t0 * dy;
    bx = sx + t1 * dx, by = sy + t1 * dy;
    return true;
}

}  // namespace

void Draw_Line(Raster& r, Pixel_Box clip, Pixel_Segment s, Pixel_Pen pen, bool skip_first) {
    const auto [value, exclusive_or] = pen;
    const Pixel_Box c = Intersect(clip, Whole(r));
    if (c.x0 >= c.x1 || c.y0 >= c.y1) return;
    if (!std::isfinite(s.x0) || !std::isfinite(s.y0) || !std::isfinite(s.x1) || !std::isfinite(s.y1)) return;
    bool start_moved = false;
    // Clip to the box of pixel positions, the far edges just inside.
    const double eps = 1e-7;
    if (!Clip_Segment(s, {double(c.x0), double(c.y0), c.x1 - eps, c.y1 - eps}, start_moved)) return;
    const auto [x0, y0, x1, y1] = s;
    int ix = int(std::floor(x0)), iy = int(std::floor(y0));
    const int ex = int(std::floor(x1)), ey = int(std::floor(y1));
    const int dx = std::abs(ex - ix), dy = -std::abs(ey - iy);
    const int sx = ix < ex ? 1 : -1, sy = iy < ey ? 1 : -1;
    const std::uint32_t flip = Flip_Of(value);
    bool first = true;
    // Bresenham's error term, with dy negative: (0, 0) to (3, 1) starts at err = 2 and colours (0,
    // 0), (1, 0), (2, 1) and (3, 1).
    int err = dx + dy;
    for (;;) {
        // Rounding in the clip can leave an end just outside, so the bounds are tested before each
        // write. A start that was cut is no joint and is drawn despite skip_first.
        if (!(first && skip_first && !start_moved) && ix >= c.x0 && ix < c.x1 && iy >= c.y0 && iy < c.y1) {
            std::uint32_t& p = r.pixels[iy * r.stride + ix];
            p = exclusive_or ? p ^ flip : value;
        }
        first = false;
        if (ix == ex && iy == ey) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, ix += sx;
        if (e2 <= dx) err += dx, iy += sy;
    }
}

}  // namespace LTCX_UI
