// Contour lines of a 2-D array by the triangle method of CONREC (1987): each
// grid cell is split into four triangles meeting at its centre, and a level
// crosses each triangle in at most one straight segment.
#include <algorithm>
#include <string>

#include "maps/maps_calculations.hpp"

namespace LTCX_Maps_Calculations {

using LTCX_Error::Set_Error;

// By the signs at corner m (fastest), the centre, then corner m + 1.
const std::array<std::array<std::array<std::int8_t, 3>, 3>, 3> Contour_Case_Table = {{
    {{{0, 0, 9}, {0, 1, 5}, {7, 4, 8}}},
    {{{0, 3, 6}, {2, 3, 2}, {6, 3, 0}}},
    {{{8, 4, 7}, {5, 1, 0}, {9, 0, 0}}},
}};

namespace {

// An exact 0 is a class of its own: the level then passes through the vertex itself and no
// interpolation is needed.
int Sign(float h) { return h > 0.0f ? 1 : h < 0.0f ? -1 : 0; }

}  // namespace

// Appends segments to points as pairs of columns holding x, y and the level's number. npoints is
// both input and output, so segments already stored are kept and successive calls can accumulate.
bool Contour_Lines(const Matrix<float>& d, const Node_Range& nodes, std::span<const float> x,
                   std::span<const float> y, std::span<const float> z, int nc, int& npoints, Matrix<float>& points) {
    const int i1 = nodes.i1, i2 = nodes.i2, j1 = nodes.j1, j2 = nodes.j2;
    // No level, or fewer than two nodes in a direction, means no cell to scan: this succeeds and
    // leaves npoints as it was.
    if (nc < 1 || i2 <= i1 || j2 <= j1) return true;
    // The node ranges include both ends, while the arrays are read from 0: d(0, 0), x[0] and y[0]
    // belong to node (i1, j1).
    const std::size_t ni = std::size_t(i2 - i1) + 1, nj = std::size_t(j2 - j1) + 1;
    if (d.rows() < ni || d.cols() < nj || x.size() < ni || y.size() < nj || z.size() < std::size_t(nc))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " Contour_Lines: an array is smaller than its extents");
    const int room = int(std::min<std::size_t>(points.cols(), Max_Points));
    if (points.rows() < 3 || npoints < 0 || npoints > room)
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " Contour_Lines: the points array cannot take the points");

    // Slot 0 is the cell's centre and 1 to 4 are its corners in order around the cell, so
    // consecutive corners share a side.
    std::array<float, 5> h{}, xh{}, yh{};
    std::array<int, 5> sh{};
    for (int j = j2 - 1; j >= j1; --j) {
        const std::size_t jj = std::size_t(j - j1);
        for (int i = i1; i < i2; ++i) {
            const std::size_t ii = std::size_t(i - i1);
            const float d1 = d(ii, jj), d2 = d(ii + 1, jj), d3 = d(ii + 1, jj + 1), d4 = d(ii, jj + 1);
            const float dmin = std::min(std::min(d1, d2), std::min(d3, d4));
            const float dmax = std::max(std::max(d1, d2), std::max(d3, d4));
            // Levels must ascend, since the first and last stand for the whole range here. The
            // negated test also skips the cell when dmin or dmax is NaN.
            if (!(dmax >= z[0] && dmin <= z[nc - 1])) continue;
            for (int k = 1; k <= nc; ++k) {
                const float level = z[k - 1];
                if (!(level >= dmin && level <= dmax)) continue;
                h[1] = d1 - level, xh[1] = x[ii], yh[1] = y[jj];
                h[2] = d2 - level, xh[2] = x[ii + 1], yh[2] = y[jj];
                h[3] = d3 - level, xh[3] = x[ii + 1], yh[3] = y[jj + 1];
                h[4] = d4 - level, xh[4] = x[ii], yh[4] = y[jj + 1];
                // Heights are relative to the level, so the contour is where h is zero. The centre
                // has no datum and takes the mean of the corners.
                h[0] = 0.25f * (h[1] + h[2] + h[3] + h[4]);
                xh[0] = 0.5f * (x[ii] + x[ii + 1]);
                yh[0] = 0.5f * (y[jj] + y[jj + 1]);
                for (int m = 0; m < 5; ++m) sh[m] = Sign(h[m]);
                for (int m = 1; m <= 4; ++m) {
                    // Triangle m has corner m, the centre and the next corner, with corner 4
                    // followed by 1 to close the ring.
                    const int m1 = m, m2 = 0, m3 = m == 4 ? 1 : m + 1;
                    // Corners 0, 1, 1, 0 at level 0.5 give signs -, +, +, - and a centre of 0.
                    // Triangles 1 and 3 yield case 5, a segment from the centre to the middle of
                    // their outer side, and triangles 2 and 4 yield 0. The two segments join into
                    // one straight line across the cell.
                    const int c = Contour_Case_Table[sh[m3] + 1][sh[m2] + 1][sh[m1] + 1];
                    // Zero covers triangles wholly on one side of the level and those touching it
                    // at a single vertex.
                    if (c == 0) continue;
                    // The table asks for a crossing only on sides whose ends have opposite signs,
                    // so the two heights differ.
                    auto cross_x = [&](int p, int q) { return Zero_Crossing(p, q, h, xh); };
                    auto cross_y = [&](int p, int q) { return Zero_Crossing(p, q, h, yh); };
                    float x1, y1, x2, y2;
                    // Cases 1 to 3 run along a side whose two ends lie on the level, 4 to 6 go
                    // from a vertex to the opposite side, and 7 to 9 cut two sides. A cell lying
                    // flat on the level gives case 3 four times, which draws its outline.
                    switch (c) {
                        case 1: x1 = xh[m1], y1 = yh[m1], x2 = xh[m2], y2 = yh[m2]; break;
                        case 2: x1 = xh[m2], y1 = yh[m2], x2 = xh[m3], y2 = yh[m3]; break;
                        case 3: x1 = xh[m3], y1 = yh[m3], x2 = xh[m1], y2 = yh[m1]; break;
                        case 4:
                            x1 = xh[m1], y1 = yh[m1];
                            x2 = cross_x(m2, m3), y2 = cross_y(m2, m3);
                            break;
                        case 5:
                            x1 = xh[m2], y1 = yh[m2];
                            x2 = cross_x(m3, m1), y2 = cross_y(m3, m1);
                            break;
                        case 6:
                            x1 = xh[m3], y1 = yh[m3];
                            x2 = cross_x(m1, m2), y2 = cross_y(m1, m2);
                            break;
                        case 7:
                            x1 = cross_x(m1, m2), y1 = cross_y(m1, m2);
                            x2 = cross_x(m2, m3), y2 = cross_y(m2, m3);
                            break;
                        case 8:
                            x1 = cross_x(m2, m3), y1 = cross_y(m2, m3);
                            x2 = cross_x(m3, m1), y2 = cross_y(m3, m1);
                            break;
                        // Only 9 is left: corner m is alone on its side of the level, so both
                        // sides meeting there are cut.
                        default:
                            x1 = cross_x(m3, m1), y1 = cross_y(m3, m1);
                            x2 = cross_x(m1, m2), y2 = cross_y(m1, m2);
                            break;
                    }
                    // A segment that does not fit ends the scan: the points kept
                    // stay a complete prefix of the contours.
                    if (npoints + 2 > room) {
                        const std::string text =
                            room == Max_Points
                                ? "The number of points (ntr+2) is higher than Max_Points: 500000!"
                                : "The number of points (ntr+2) is higher than the points array holds: " +
                                      std::to_string(room) + "!";
                        return Set_Error(ERR_Maps, ERR_Maps_Mess, text);
                    }
                    // The third row stores the level's position in z counted from 1, not its
                    // height.
                    const float level_number = float(k);
                    points(0, npoints) = x1, points(1, npoints) = y1, points(2, npoints) = level_number;
                    points(0, npoints + 1) = x2, points(1, npoints + 1) = y2, points(2, npoints + 1) = level_number;
                    npoints += 2;
                }
            }
        }
    }
    return true;
}

}  // namespace LTCX_Maps_Calculations
