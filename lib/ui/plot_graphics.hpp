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

// The image file kind by the name's extension (".png" or ".bmp", any
// case); empty for another.
std::string Image_File_Kind(const std::string& path);

// The hard-copy kind by the name's extension (".pdf", ".svg" or ".ps", any
// case); empty for another.
std::string Hard_Copy_Kind(const std::string& path);

// An Encapsulated PostScript page holding the raster's pixels as one
// colour image, a point a pixel.
void Write_PostScript_Image(std::ostream& out, const Raster& r);

}  // namespace LTCX_UI
