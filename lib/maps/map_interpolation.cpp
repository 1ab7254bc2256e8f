// Interpolation, the cube helpers and sections of a map on a grid plane.
#include <algorithm>
#include <cmath>
#include <vector>

#include "maps/map_grid.hpp"
#include "maps/maps_calculations.hpp"

namespace LTCX_Maps_Calculations {

using LTCX_Error::Set_Error;

namespace {

// Corners of each edge (numbers from 1) and the axis it runs along.
struct Edge { int from, to, axis; };
constexpr std::array<Edge, 12> Edges = {{{1, 2, 0}, {2, 3, 1}, {3, 4, 0}, {4, 1, 1}, {5, 6, 0}, {6, 7, 1},
                                         {7, 8, 0}, {8, 5, 1}, {1, 5, 2}, {2, 6, 2}, {4, 8, 2}, {3, 7, 2}}};
// Offsets of the corners 1..8 from the cube's lowest corner.
constexpr std::array<std::array<int, 3>, 8> Corner_Offsets = {
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};

// Cell k (1..n) of a periodic coordinate u in [0, 1), (k - 1)/n < u <= k/n,
// with u = 0 (and anything within 1e-4 above it) in cell 1; found directly
// rather than by stepping up from 1, which costs n per point.
int Locate_Cell(float u, int n, float& fraction) {
    int k = u <= 1.0e-4f ? 1 : int(std::ceil(u * float(n)));
    k = std::clamp(k, 1, n);
    // In double: the node's own rounding would otherwise show in the value.
    fraction = float(double(u) * double(n) - double(k - 1));
    return k;
}

// Lower node, upper node (periodic) and fraction of each point along a direction.
struct Section_Axis {
    std::vector<int> low, high;
    std::vector<float> fraction;
};

}  // namespace

float Interpolate_Linear(float t, float a, float b) { return (1.0f - t) * a + t * b; }

float Bilinear_Interpolation(float t, float u, float f00, float f01, float f10, float f11) {
    return f00 + t * (f10 - f00) + u * (f01 - f00) + t * u * (f00 - f01 - f10 + f11);
}

float Trilinear_Interpolation(float x, float y, float z, const std::array<float, 8>& f) {
    const float a = f[0], b = f[1], c = f[2], d = f[3], e = f[4], ff = f[5], g = f[6], h = f[7];
    return a + x * (e - a) + y * (c - a) + z * (b - a) + x * y * (a - c - e + g) + x * z * (a - b - e + ff) +
           y * z * (a - b - c + d) + x * y * z * (-a + b + c - d + e - ff - g + h);
}

float Zero_Crossing(int p, int q, std::span<const float> h, std::span<const float> c) {
    if (p < 0 || q < 0 || std::size_t(p) >= h.size() || std::size_t(q) >= h.size() || std::size_t(p) >= c.size() ||
        std::size_t(q) >= c.size())
        return 0.0f;
    // Equal values have no crossing between them; the midpoint is the only fair answer.
    if (h[q] == h[p]) return 0.5f * (c[p] + c[q]);
    return (h[q] * c[p] - h[p] * c[q]) / (h[q] - h[p]);
}

int Cube_Case_Index(const std::array<int, 8>& flags, bool triangles) {
    int index = 0;
    for (int c = 0; c < 8; ++c)
        if (flags[c] != 0) index += 1 << c;
    if (triangles ? index <= 127 : index >= 128) index = 255 - index;
    return index;
}

std::array<int, 8> Case_Vertex_Flags(int index) {
    std::array<int, 8> flags{};
    int rest = index;
    for (int c = 7; c >= 0; --c) {
        flags[c] = rest / (1 << c);
        rest %= (1 << c);
    }
    return flags;
}

Vec3<float> Edge_Crossing_Point(int edge, float level, const std::array<float, 8>& corner) {
    Vec3<float> p{0.0f, 0.0f, 0.0f};
    if (edge < 1 || edge > 12) return p;
    const Edge& e = Edges[edge - 1];
    const auto& from = Corner_Offsets[e.from - 1];
    for (int a = 0; a < 3; ++a)
        if (a != e.axis) p[a] = float(from[a]);
    // Measured from the end whose free coordinate is 0.
    const bool from_low = from[e.axis] == 0;
    const float va = from_low ? corner[e.from - 1] : corner[e.to - 1];
    const float vb = from_low ? corner[e.to - 1] : corner[e.from - 1];
    p[e.axis] = std::fabs(vb - va) <= 1.0e-5f ? 0.5f : (level - va) / (vb - va);
    return p;
}

Vec3<float> Edge_Midpoint(int edge) {
    Vec3<float> p{0.0f, 0.0f, 0.0f};
    if (edge < 1 || edge > 12) return p;
    const Edge& e = Edges[edge - 1];
    const auto& from = Corner_Offsets[e.from - 1];
    for (int a = 0; a < 3; ++a) p[a] = a == e.axis ? 0.5f : float(from[a]);
    return p;
}

bool Map_Section(std::span<const float> Rho, const Vec3<int>& ngrid, int code, int plane,
                 const Section_Window& window, const std::array<int, 2>& npoints, Matrix<float>& section) {
    section.fill(0.0f);
    if (code < 1 || code > 3) return Set_Error(ERR_Maps, ERR_Maps_Mess, " Map_Section: the section code must be 1, 2 or 3");
    if (!Detail::Map_Fits(Rho, ngrid))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " Map_Section: the map holds fewer values than its grid counts");
    if (!Detail::Usable_Bounds(window))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " Map_Section: the window must be finite and within 1000 cells");
    const int pu = npoints[0], pv = npoints[1];
    if (pu < 0 || pv < 0) return Set_Error(ERR_Maps, ERR_Maps_Mess, " Map_Section: negative number of points");
    if (section.rows() < std::size_t(pu) || section.cols() < std::size_t(pv))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " Map_Section: the section array is smaller than its points");

    // In-plane counts and the count across the plane, by code.
    const int nu = code == 1 ? ngrid[0] : code == 2 ? ngrid[1] : ngrid[2];
    const int nv = code == 1 ? ngrid[1] : code == 2 ? ngrid[2] : ngrid[0];
    const int n = code == 1 ? ngrid[2] : code == 2 ? ngrid[0] : ngrid[1];
    int c = plane % (n + 1);
    if (c < 0) c += n + 1;
    if (c == 0) c = 1;
    auto value = [&](int k, int l) {
        switch (code) {
            case 1: return Rho[Detail::Offset(k, l, c, ngrid)];
            case 2: return Rho[Detail::Offset(c, k, l, ngrid)];
            default: return Rho[Detail::Offset(l, c, k, ngrid)];
        }
    };
    // One point along a direction is the window's start (no step).
    // Reduced into the cell directly: an offset of 10 would cost the
    // coordinate its last digits.
    auto along = [](float start, float end, int i, int count) {
        const float s = count > 1 ? start + (end - start) * float(i - 1) / float(count - 1) : start;
        const float u = s - std::floor(s);
        return u >= 1.0f ? 0.0f : u;
    };
    auto nodes = [&](float start, float end, int count, int n) {
        Section_Axis a;
        a.low.resize(std::size_t(count));
        a.high.resize(std::size_t(count));
        a.fraction.resize(std::size_t(count));
        for (int i = 1; i <= count; ++i) {
            const std::size_t p = std::size_t(i - 1);
            a.low[p] = Locate_Cell(along(start, end, i, count), n, a.fraction[p]);
            a.high[p] = a.low[p] == n ? 1 : a.low[p] + 1;
        }
        return a;
    };
    const Section_Axis u = nodes(window[0][0], window[0][1], pu, nu);
    const Section_Axis v = nodes(window[1][0], window[1][1], pv, nv);
    for (std::size_t j = 0; j < std::size_t(pv); ++j) {
        const int l = v.low[j], l1 = v.high[j];
        for (std::size_t i = 0; i < std::size_t(pu); ++i) {
            const int k = u.low[i], k1 = u.high[i];
            section(i, j) += Bilinear_Interpolation(u.fraction[i], v.fraction[j], value(k, l), value(k, l1),
                                                    value(k1, l), value(k1, l1));
        }
    }
    return true;
}

}  // namespace LTCX_Maps_Calculations
