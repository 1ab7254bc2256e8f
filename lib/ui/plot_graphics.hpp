// Contour plots, filled polygons, legend keys and image files of the kit's
// presentation plots (the block "contours, polygons and image files" of
// Kit). Contour segments come from the caller (lib/maps computes them); the
// filled contours and the legend key are built here on the kit's own
// polygons, rectangles and texts, so both backends draw them alike.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "ui/line_style.hpp"
#include "ui/raster.hpp"

namespace LTCX_UI {

// One contour level: its segments in plot units, drawn in its colour and
// line style.
struct Contour_Level {
    double value = 0;
    Colour colour;
    Line_Style style;
    std::vector<Segment> segments;
};

// A 2D array of values on a regular grid of plot units: value(i, j) =
// values[i + j * nx] at (x0 + i * dx, y0 + j * dy).
struct Grid_Values {
    Values values;
    int nx = 0, ny = 0;
    double x0 = 0, y0 = 0, dx = 1, dy = 1;
};

// Filled polygons: the vertices of polygon k are the counts[k] points after
// those of the polygons before it; colours[k] fills it.
struct Polygon_Batch {
    std::vector<Point> points;
    std::vector<int> counts;
    std::vector<Colour> colours;
    void Clear() {
        points.clear();
        counts.clear();
        colours.clear();
    }
};

struct Legend_Entry {
    std::string label;
    Colour colour;
};

// Band of a value among increasing levels: 0 below the first level, k
// from levels[k-1] up to (not including) levels[k], levels.size() at or
// above the last.
int Level_Band(double value, std::span<const double> levels);

// The filled contours of a grid between increasing levels: every grid cell
// is cut into two triangles and each triangle into the pieces between
// consecutive levels (linear interpolation along the edges); band k is
// filled in colours[k] (levels.size() + 1 colours). Appended to `batch`.
void Filled_Contour_Polygons(const Grid_Values& grid, std::span<const double> levels,
                             std::span<const Colour> colours, Polygon_Batch& batch);

// Pixels of a raster whose centres lie inside the polygon (even-odd rule),
// within clip; `crossings` is scratch space the caller keeps between calls.
void Fill_Polygon(Raster& r, Pixel_Box clip, std::span<const Point> pixel_points, std::uint32_t value,
                  std::vector<double>& crossings);
// The same with all its scratch kept by the caller: the edges are taken
// row by row as they begin and end, so a polygon of many vertices (the area
// under a curve) fills in time of its edges and pixels.
struct Polygon_Scratch {
    struct Edge {
        int first_row, last_row;
        double x, y, slope;  // a point of the edge and dx / dy
    };
    std::vector<Edge> edges;
    std::vector<int> active;
    std::vector<double> crossings;
};
void Fill_Polygon(Raster& r, Pixel_Box clip, std::span<const Point> pixel_points, std::uint32_t value,
                  Polygon_Scratch& scratch);

// The image file kind by the name's extension (".png" or ".bmp", any
// case); empty for another.
std::string Image_File_Kind(const std::string& path);

// A 3D surface view of a grid: the grid's x, y and the values from z_min
// to z_max fill a unit cube about the origin, turned by the azimuth about
// the vertical axis and tipped by the elevation towards the viewer, and
// projected orthographically onto plot units -1 to 1 (both ways).
struct Surface_View {
    double azimuth = -90, elevation = 22.5;  // degrees
    double z_min = 0, z_max = 1;
};

// The projection of a point (grid x, grid y, value) and its depth (larger
// is nearer the viewer).
struct Surface_Projection {
    Surface_Projection(const Grid_Values& grid, const Surface_View& view);
    Point Project(double x, double y, double z, double& depth) const;

  private:
    double x0_, y0_, sx_, sy_, z0_, sz_, ca_, sa_, ce_, se_;
};

// The surface as one quadrilateral per grid cell, coloured by the band of
// the cell's mean value among `levels` (levels.size() + 1 colours), drawn
// from the farthest to the nearest so nearer cells cover farther ones.
// `order` is scratch kept by the caller.
void Surface_Polygons(const Grid_Values& grid, const Surface_View& view, std::span<const double> levels,
                      std::span<const Colour> colours, Polygon_Batch& batch, std::vector<std::pair<double, int>>& order);

// The value the gridding gives a node with no point near it.
inline constexpr double Missing_Grid_Value = -100000;
inline constexpr std::size_t Max_Scattered_Points = 1000;

// Scattered points (x, y, value) onto the nodes of grid (its nx, ny, x0, y0,
// dx, dy given): each node takes the mean of the points within half-widths
// hx and hy of it, weighted by the inverse square of their distance (a point
// on the node gives its own value), or Missing_Grid_Value when none lies in
// that window. Only the first Max_Scattered_Points points count. The nx * ny
// values go into `out` (x fastest), which grid.values is then set to.
void Grid_Scattered_Points(std::span<const double> x, std::span<const double> y, std::span<const double> value,
                           double hx, double hy, Grid_Values& grid, std::vector<double>& out);

// The hard-copy kind by the name's extension (".pdf", ".svg" or ".ps", any
// case); empty for another.
std::string Hard_Copy_Kind(const std::string& path);

// An Encapsulated PostScript page holding the raster's pixels as one
// colour image, a point a pixel.
void Write_PostScript_Image(std::ostream& out, const Raster& r);

}  // namespace LTCX_UI
