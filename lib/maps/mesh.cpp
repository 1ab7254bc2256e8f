// Iso-surface mesh: every grid cube is classified by which corners reach
// the level and its surface is looked up in the case table; the surface
// points are the midpoints of the crossed cube edges.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "maps/map_grid.hpp"
#include "maps/maps_calculations.hpp"

namespace LTCX_Maps_Calculations {

using LTCX_Error::Set_Error;

namespace {

// Leading blanks are skipped and only the next two letters count, so "  tr" selects triangles
// while "Tr", "T" and an empty mode select the polygon form.
bool Triangle_Mode(std::string_view mode) {
    const std::size_t first = mode.find_first_not_of(' ');
    if (first == std::string_view::npos || mode.size() < first + 2) return false;
    const std::string_view two = mode.substr(first, 2);
    return two == "TR" || two == "tr";
}

// Storage offsets along one axis of the cubes' low and high corners.
struct Axis_Cubes {
    // first is the 1-based grid index of the first cube's low corner and is kept unwrapped, so it
    // can be 0 or negative.
    int first = 0, count = 0;
    // The offsets are already multiplied by the axis stride, so the storage position of a cube
    // corner is the sum of one x, one y and one z offset.
    std::vector<std::size_t> low, high;
};

// The cubes start one grid point before the lower limit and run to one past the upper, whichever
// order a and b come in.
Axis_Cubes Cubes_Along(float a, float b, int n, int step, std::size_t stride) {
    Axis_Cubes axis;
    const float low = std::min(a, b), high = std::max(a, b);
    axis.first = Detail::Nearest(low * float(n)) - 1;
    const int last = Detail::Nearest(high * float(n)) + 1;
    // Both ends are included. For limits 0 to 1 with n = 8, first is -1 and last is 9, which gives
    // 11 cubes at step 1, or 6 at step 2 with low corners -1, 1, 3, 5, 7 and 9.
    axis.count = std::max(0, (last - axis.first + step) / step);
    axis.low.resize(std::size_t(axis.count));
    axis.high.resize(std::size_t(axis.count));
    for (int c = 0; c < axis.count; ++c) {
        const int index = axis.first + c * step;
        // Wrapping makes the map periodic: with n = 8, index 0 reads point 8 and index 9 reads
        // point 1.
        axis.low[std::size_t(c)] = std::size_t(Detail::Wrap(index, n) - 1) * stride;
        axis.high[std::size_t(c)] = std::size_t(Detail::Wrap(index + step, n) - 1) * stride;
    }
    return axis;
}

// size is the point count of the group that did not fit, while "ntr+" is literal text; the running
// total is not printed.
std::string Overflow_Text(int size, int room) {
    if (room == Max_Points)
        return "The number of points (ntr+" + std::to_string(size) + ") is higher than Max_Points: 500000!";
    return "The number of points (ntr+" + std::to_string(size) + ") is higher than the points array holds: " +
           std::to_string(room) + "!";
}

}  // namespace

// Points are written level by level, then along x, y and z with z fastest, each as one column
// holding the fractional x, y, z and the group type. An overflow returns false but leaves the
// points and counters stored so far usable.
bool Calculate_Mesh(std::span<const float> Rho, const Vec3<int>& ngrid, int nlev, std::span<const float> levels,
                    std::string_view mode, std::span<int> points_per_level, Matrix<float>& points,
                    const Mesh_Cubes& cubes) {
    const std::optional<Map_Limits>& limits = cubes.limits;
    const std::optional<Vec3<int>>& steps = cubes.steps;
    // Asking for no levels succeeds before anything is checked or written, so the counters keep
    // their old values.
    if (nlev < 1) return true;
    if (levels.size() < std::size_t(nlev) || points_per_level.size() < std::size_t(nlev))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " Calculate_Mesh: fewer levels or counters than levels asked for");
    // Zeroing waits until the counter span is known to be long enough; a refusal further down
    // therefore leaves zeros.
    std::fill_n(points_per_level.begin(), nlev, 0);
    if (!Detail::Map_Fits(Rho, ngrid))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " Calculate_Mesh: the map holds fewer values than its grid counts");
    const Vec3<int> step = steps.value_or(Vec3<int>{1, 1, 1});
    if (step[0] < 1 || step[1] < 1 || step[2] < 1)
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " Calculate_Mesh: the steps must be at least 1");
    if (points.rows() < 4) return Set_Error(ERR_Maps, ERR_Maps_Mess, " Calculate_Mesh: the points array needs 4 rows");
    const int room = int(std::min<std::size_t>(points.cols(), Max_Points));
    const bool triangles = Triangle_Mode(mode);

    // This has to come before Cubes_Along, which turns the limits into integer grid indices; NaN
    // or a huge value has no usable index.
    if (limits && !Detail::Usable_Bounds(*limits))
        return Set_Error(ERR_Maps, ERR_Maps_Mess, " Calculate_Mesh: the limits must be finite and within 1000 cells");
    const Map_Limits box = limits.value_or(Map_Limits{{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}}});
    const int nx = ngrid[0], ny = ngrid[1], nz = ngrid[2];
    // The strides 1, nx and nx * ny match a map stored with x varying fastest.
    const Axis_Cubes cx = Cubes_Along(box[0][0], box[0][1], nx, step[0], 1);
    const Axis_Cubes cy = Cubes_Along(box[1][0], box[1][1], ny, step[1], std::size_t(nx));
    const Axis_Cubes cz = Cubes_Along(box[2][0], box[2][1], nz, step[2], std::size_t(nx) * std::size_t(ny));
    const float dx = 1.0f / float(nx), dy = 1.0f / float(ny), dz = 1.0f / float(nz);
    const Vec3<float> edge_length{float(step[0]) / float(nx), float(step[1]) / float(ny), float(step[2]) / float(nz)};

    // Edge midpoints scaled to the cube, by edge number.
    std::array<Vec3<float>, 13> mid{};
    // Edge numbers start at 1 because 0 marks an empty slot in the case table rows, so mid[0]
    // stays unused.
    for (int e = 1; e <= 12; ++e) {
        const Vec3<float> m = Edge_Midpoint(e);
        for (int a = 0; a < 3; ++a) mid[std::size_t(e)][a] = edge_length[a] * m[a];
    }

    const float* rho = Rho.data();
    int ntr = 0;
    for (int k = 0; k < nlev; ++k) {
        const float level = levels[std::size_t(k)];
        for (int ci = 0; ci < cx.count; ++ci) {
            const std::size_t xa = cx.low[std::size_t(ci)], xb = cx.high[std::size_t(ci)];
            // Grid index 1 lies at x = 0. The unwrapped index is used, so periodic images keep
            // their own coordinates: index -1 with nx = 8 gives -0.25.
            const float x0 = float(cx.first + ci * step[0] - 1) * dx;
            for (int cj = 0; cj < cy.count; ++cj) {
                const std::size_t ya = cy.low[std::size_t(cj)], yb = cy.high[std::size_t(cj)];
                const float y0 = float(cy.first + cj * step[1] - 1) * dy;
                // Flags of the four corners of a cube face at height z, in
                // the bits of corners 1-4; a value that does not compare (NaN)
                // counts as below the level.
                auto face = [&](std::size_t z) {
                    return (rho[xa + ya + z] >= level ? 1 : 0) | (rho[xb + ya + z] >= level ? 2 : 0) |
                           (rho[xb + yb + z] >= level ? 4 : 0) | (rho[xa + yb + z] >= level ? 8 : 0);
                };
                int low_face = cz.count > 0 ? face(cz.low[0]) : 0;
                for (int cl = 0; cl < cz.count; ++cl) {
                    // The top face of one cube is the bottom face of the next
                    // one whenever they share the grid plane.
                    const std::size_t zb = cz.high[std::size_t(cl)];
                    const int high_face = face(zb);
                    int index = low_face | (high_face << 4);
                    if (cl + 1 < cz.count) {
                        const std::size_t next = cz.low[std::size_t(cl + 1)];
                        low_face = next == zb ? high_face : face(next);
                    }
                    // Complementing all eight flags leaves the same edges crossed, so either half
                    // of the table can describe a cube. Polygons use rows 0-127 and triangles rows
                    // 128-255: a cube with only corner 1 high has index 1, which triangle mode
                    // turns into 254.
                    if (triangles ? index <= 127 : index >= 128) index = 255 - index;
                    const Mesh_Case_Row& row = Mesh_Case_Table[std::size_t(index)];
                    // Rows 0 and 255 have no groups: all corners lie on the same side of the
                    // level.
                    if (row.groups == 0) continue;
                    const int size = Mesh_Group_Size[std::size_t(row.type)];
                    const float z0 = float(cz.first + cl * step[2] - 1) * dz;
                    const float type = float(row.type);
                    for (int g = 0; g < row.groups; ++g) {
                        // The first group that does not fit ends the mesh, so
                        // the points stored stay a complete prefix.
                        if (ntr + size > room) return Set_Error(ERR_Maps, ERR_Maps_Mess, Overflow_Text(size, room));
                        for (int p = 0; p < size; ++p) {
                            // Groups are packed one after another in the row: with size 3, point 2
                            // of group 1 is in slot 5.
                            const Vec3<float>& m = mid[std::size_t(row.edges[std::size_t(g * size + p)])];
                            float* column = points.data() + std::size_t(ntr) * points.rows();
                            column[0] = x0 + m[0];
                            column[1] = y0 + m[1];
                            column[2] = z0 + m[2];
                            // The type is repeated on each point, so a reader can look up the
                            // group size from the first point of a group and step to the next.
                            column[3] = type;
                            ++ntr;
                        }
                        // Counting whole groups right after they are stored keeps the sum of the
                        // counters equal to ntr, also when a later group overflows.
                        points_per_level[std::size_t(k)] += size;
                    }
                }
            }
        }
    }
    return true;
}

}  // namespace LTCX_Maps_Calculations
