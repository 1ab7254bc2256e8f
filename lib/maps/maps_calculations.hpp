// Computations on density maps: interpolation, sections and contour lines,
// the cube helpers and the iso-surface mesh, maps extended beyond one cell,
// the peak search reduced by symmetry, map statistics and the density
// synthesis from Fourier coefficients.
//
// A density map Rho holds nx * ny * nz values, x fastest: grid index
// (i, j, k), each from 1, is element (i-1) + nx*((j-1) + ny*(k-1)) and stands
// for the fractional point ((i-1)/nx, (j-1)/ny, (k-1)/nz). The grid is
// periodic: index nx + 1 is index 1 again. The grid counts come beside the
// values; a map holding fewer values than they imply is refused.
//
// Cube corners 1..8 sit at the offsets (0,0,0), (1,0,0), (1,1,0), (0,1,0),
// (0,0,1), (1,0,1), (1,1,1), (0,1,1); edges 1..12 join corners 1-2, 2-3,
// 3-4, 4-1, 5-6, 6-7, 7-8, 8-5, 1-5, 2-6, 4-8, 3-7. The case index of a cube
// is the sum of 2^(c-1) over the corners c whose value reaches the level.
//
// Outputs (segments, mesh points with their type codes, sections, peak
// lists) are plain arrays for the drawing programs. A caller's output array
// is checked against what the routine would write: too small is an error
// (ERR_Maps), never a write past it. Nothing is kept between calls but the
// error state, which is set on the calling thread only.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "crystal/cell.hpp"
#include "math/error_state.hpp"
#include "math/matrix.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Maps_Calculations {

using LTCX_Math::Matrix;
using LTCX_Math::Vec3;

LTCX_MODULE_ERR_STATE(ERR_Maps, ERR_Maps_Mess, Init_Err_Maps)

// Room of the point arrays of the contours and of the mesh.
inline constexpr int Max_Points = 500000;

// Fractional bounds per axis: limits[a][0] and limits[a][1] for axis a
// (x, y, z), in either order where a routine says so.
using Map_Limits = std::array<std::array<float, 2>, 3>;

// ---- Interpolation and cube helpers -------------------------------------

// (1 - t) a + t b.
float Interpolate_Linear(float t, float a, float b);

// Bilinear value at fractions t (first coordinate) and u (second) from the
// corners f(0,0), f(0,1), f(1,0), f(1,1); fractions outside 0..1 extrapolate.
float Bilinear_Interpolation(float t, float u, float f00, float f01, float f10, float f11);

// Trilinear value at fractions x, y, z from the corners in counting order with
// x the highest digit: f(0,0,0), f(0,0,1), f(0,1,0), f(0,1,1), f(1,0,0), ...
float Trilinear_Interpolation(float x, float y, float z, const std::array<float, 8>& f);

// (h(q) c(p) - h(p) c(q)) / (h(q) - h(p)), positions p and q from 0.
float Zero_Crossing(int p, int q, std::span<const float> h, std::span<const float> c);

// Weighted sum of the corner flags (0 or 1), folded: with triangles an index
// up to 127 becomes 255 - index, without an index from 128 on does.
int Cube_Case_Index(const std::array<int, 8>& flags, bool triangles);

// The base-2 digits of a case index, corner 1 the least significant.
std::array<int, 8> Case_Vertex_Flags(int index);

// The point of edge 1..12 where the linear interpolation of its two corner
// values (corners 1..8) equals the level; the midpoint when the two values
// are within 1e-5; not clamped. (0,0,0) for an edge outside 1..12.
Vec3<float> Edge_Crossing_Point(int edge, float level, const std::array<float, 8>& corner);

// Midpoint of edge 1..12 of the unit cube; (0,0,0) outside 1..12.
Vec3<float> Edge_Midpoint(int edge);

// ---- Sections and contours ------------------------------------------------

// window[0][0], window[1][0]: start of u and v; window[0][1], window[1][1]:
// their ends (fractional).
using Section_Window = std::array<std::array<float, 2>, 2>;

// The section of the plane chosen by code (1: xy at index plane along z,
// 2: yz along x, 3: zx along y) on npoints[0] x npoints[1] points spread
// evenly over the window, bilinearly interpolated; section(i-1, j-1) for
// point (i, j). The whole section array is zeroed first. A single point along
// a direction is the window's start. False (ERR_Maps set, section zeroed)
// for a code outside 1..3, bad grid counts, a map too small or a section
// array smaller than the points.
bool Map_Section(std::span<const float> Rho, const Vec3<int>& ngrid, int code, int plane,
                 const Section_Window& window, const std::array<int, 2>& npoints, Matrix<float>& section);

// The 27 segment cases of a contour triangle, by the signs (-1, 0, +1) at
// its first corner (a), the cell centre (b) and its second corner (c):
// Contour_Case_Table[c + 1][b + 1][a + 1].
extern const std::array<std::array<std::array<std::int8_t, 3>, 3>, 3> Contour_Case_Table;

// The grid nodes (i, j) of a section, i1 <= i <= i2 and j1 <= j <= j2.
struct Node_Range {
    int i1 = 1, i2 = 1, j1 = 1, j2 = 1;
};

// Contour segments of d at the levels z[0..nc-1] (increasing), appended to
// points from column npoints on: each segment is two columns (x, y, level
// number from 1). d(i - i1, j - j1) is the value at grid node (i, j) of the
// range, at (x[i - i1], y[j - j1]). The points array
// holds at most Max_Points columns (fewer if it has fewer): the first segment
// that does not fit ends the scan with ERR_Maps set and false returned; the
// points stored stay a complete prefix. Arrays too small for the extents also
// give false with ERR_Maps set.
bool Contour_Lines(const Matrix<float>& d, const Node_Range& nodes, std::span<const float> x,
                   std::span<const float> y, std::span<const float> z, int nc, int& npoints, Matrix<float>& points);

// ---- Iso-surface mesh -----------------------------------------------------

// One row of the mesh case table: the number of groups (0..4), the type code
// of all of them (1..6; 0 for an empty row) and their edge numbers one group
// after the other (unused positions 0). Rows 0..127 hold the polygon form,
// rows 128..255 the triangle form; row 255 - c cuts row c's surface into
// triangles.
struct Mesh_Case_Row {
    std::int8_t groups;
    std::int8_t type;
    std::array<std::int8_t, 12> edges;
};
extern const std::array<Mesh_Case_Row, 256> Mesh_Case_Table;

// Points per group of each type code 1..6 (entry 0 unused).
inline constexpr std::array<int, 7> Mesh_Group_Size = {0, 3, 4, 7, 10, 4, 7};

// The iso-surfaces of Rho at levels[0..nlev-1] as edge midpoints of the grid
// cubes: points(0..2, n) the fractional point, points(3, n) its group's type
// code. A mode whose first two characters after leading blanks are "TR" or
// "tr" gives triangles, any other the polygon form. Without limits the cubes
// cover the cell with one cube to spare on each side (the map continued
// periodically); steps (default 1, 1, 1) give the cube size in grid steps.
// points_per_level[k] counts the points of level k + 1. The points array
// holds at most Max_Points columns (fewer if it has fewer): the first group
// that does not fit ends the mesh with ERR_Maps set and false returned, the
// points stored being a complete prefix. The error state is not cleared on
// entry. nlev < 1 returns true at once, touching nothing.
// The cubes of a mesh: the box they cover and their size in grid steps.
struct Mesh_Cubes {
    std::optional<Map_Limits> limits;
    std::optional<Vec3<int>> steps;
};
bool Calculate_Mesh(std::span<const float> Rho, const Vec3<int>& ngrid, int nlev, std::span<const float> levels,
                    std::string_view mode, std::span<int> points_per_level, Matrix<float>& points,
                    const Mesh_Cubes& cubes = {});

// ---- Extended maps, peaks and statistics ----------------------------------

// Fills ext, (nx+1) x (ny+1) x (nz+1) values x fastest: with limits (0, 1)
// on every axis the map closed on itself (plane n + 1 repeats plane 1),
// otherwise the map trilinearly interpolated at limits[a][0] + (i-1) *
// |limits[a][1] - limits[a][0]| / n along each axis, periodically. False
// (ERR_Maps set) for bad grid counts or arrays too small.
bool LOAD_EXTENDEDMAP(std::span<const float> Rho, const Vec3<int>& ngrid, const Map_Limits& limits,
                      std::span<float> ext);

// Sub-grid position of a maximum at grid indices (i, j, k) of an integer map:
// the Newton step of the quadratic fitted by least squares to the logarithms
// of the 19 values of the point, its face and its edge neighbours (values
// below 1 taken as 1), kept when every shift is within one grid step.
// Fractional result in 0 <= x < 1, coordinates within 0.001 of 0 or 1 set
// to 0. A map smaller than its grid counts gives (0,0,0) with ERR_Maps set.
Vec3<float> Refine_Peak_Position(std::span<const int> map, const Vec3<int>& ngrid, int i, int j, int k);

// Adds peak (x, y, z, value) to the list (columns 0..npeaks-1; rows 0..2 the
// position, row 3 the value) as its first image inside the asymmetric unit,
// unless an image of a listed peak by one of the group's operators lies
// within 0.25 Angstrom of it, lattice translations included. A list without
// room for one more column is an error (ERR_Maps, false).
bool Add_Map_Peak(const std::array<float, 4>& peak, const LTCX_Crystallographic_Symmetry::Space_Group_Type& spg,
                  const LTCX_Crystal_Metrics::Cell_Type& cell, int& npeaks, Matrix<float>& peaks);

// The highest maxima of Rho reduced by symmetry: npeaks in is the number
// wanted (at least 1), out the number found; peaks gets one column per peak
// (rows beyond the fourth zeroed), in bands of 1 % of the largest magnitude
// from the highest. With absolute values, minima count by their depth (their
// row-4 value stays negative). Clears the error state; sets it for a number
// wanted below 1, a list with fewer columns than wanted, a map too small for
// its grid counts or holding values that are not finite (npeaks 0).
bool SEARCH_PEAKS(std::span<const float> Rho, const Vec3<int>& ngrid,
                  const LTCX_Crystallographic_Symmetry::Space_Group_Type& spg,
                  const LTCX_Crystal_Metrics::Cell_Type& cell, int& npeaks, Matrix<float>& peaks,
                  std::optional<bool> absolute = std::nullopt);

// Maximum, minimum, mean and population standard deviation (0 when the
// variance is at most 1e-4). Clears the error state; an empty extent sets
// "Some dimension on Rho is zero" and leaves the outputs, as does a map too
// small for its grid counts or holding values that are not finite (with its
// own message).
bool Map_Statistics(std::span<const float> Rho, const Vec3<int>& ngrid, float& maximum, float& minimum,
                    float& mean, float& sd);

// ---- Density synthesis ---------------------------------------------------

// One Fourier coefficient: its indices and its complex value.
struct Fourier_Coefficient {
    Vec3<int> h;
    std::complex<float> c;
};

// The density Rho = scale (f0 + sum Re[C(h) exp(-2 pi i h.x)]) at the grid
// points x = ((i-1)/nx, (j-1)/ny, (k-1)/nz), over the coefficient grid C
// that the coefficients fill by the group: each coefficient c of h gives, for
// every operator (R, t) of the general multiplicity in order, C(h R) =
// c exp(-2 pi i h.t) (c itself without phase shifts, as for Patterson
// coefficients) and then C(-h R) its conjugate; a later value at a point
// replaces an earlier one (coefficient order, then operator order); points
// no coefficient reaches are zero. Indices beyond half the grid wrap round.
// The grid sides must be powers of two (nx at least 2). Clears the error
// state; false with ERR_Maps set, Rho untouched, for other sides, a map
// smaller than the grid or no memory. Parallel above some size; the values
// are the same for any number of threads.
bool Fourier_Synthesis(std::span<const Fourier_Coefficient> coefficients,
                       const LTCX_Crystallographic_Symmetry::Space_Group_Type& spg, bool phase_shifts,
                       const Vec3<int>& ngrid, float f0, float scale, std::span<float> rho);

}  // namespace LTCX_Maps_Calculations
