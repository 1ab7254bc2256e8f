// Further pictures of a value grid on the kit's polygons and segments:
// granulated cell fills, the surface in four shadings and a stack of 3D
// lines. They only build polygons and segments, so every backend draws
// them alike through Plot_Polygons and Plot_Segments.
#pragma once

#include <array>
#include <span>
#include <utility>
#include <vector>

#include "ui/plot_graphics.hpp"

namespace LTCX_UI {

// The colour a fraction t (0 to 1, clamped) of the way from a to b.
Colour Blend(Colour a, Colour b, double t);
// A colour scaled by a factor 0 to 1 (rounded).
Colour Scaled(Colour c, double factor);

// Granulated filled contours: the grid's cells gathered into at most
// `granularity` blocks each way (a block is whole cells), each block one
// rectangle filled in colours[band of the mean of its nodes among levels]
// (levels.size() + 1 colours). Appended to `batch`.
void Granulated_Cells(const Grid_Values& grid, int granularity, std::span<const double> levels,
                      std::span<const Colour> colours, Polygon_Batch& batch);

// Shadings of the surface: bands between the two colours lit by the view
// direction, one colour lit, bands unlit, and a colour following each
// cell's height unlit.
enum class Surface_Shading { Contoured_Smooth = 1, Uniform = 2, Graduated = 3, Variable = 4 };

// The Lambert factor of a plane spanned by u and v seen from direction
// `view` (towards the viewer): |cos| of the angle between its normal and
// the view; 0 for a degenerate plane.
using Direction = std::array<double, 3>;
double Facing_Factor(const Direction& u, const Direction& v, const Direction& view);

struct Surface_Scratch {
    std::vector<double> levels;
    std::vector<Colour> colours;
    std::vector<std::pair<double, int>> order;
};

// The surface of Surface_Polygons (farthest cell first) between colours
// low (view.z_min) and high (view.z_max) in `bands` bands; lit cells take
// 0.3 + 0.7 of the facing factor. Appended to `batch`.
void Shaded_Surface_Polygons(const Grid_Values& grid, const Surface_View& view, Surface_Shading shading,
                             Colour low, Colour high, int bands, Polygon_Batch& batch, Surface_Scratch& scratch);

// A stack of 3D lines in the box x_min..x_max (along the lines), y_min..
// y_max (across: one line per y) and view.z_min..z_max (the values): the
// line at y through the points (x[i], z[i]) projected as Surface_Projection
// does, its segments appended to `out`.
struct Stack_Box {
    double x_min = 0, x_max = 1, y_min = 0, y_max = 1;
    Surface_View view;
};
void Stack_Line_Segments(const Stack_Box& box, double y, std::span<const float> x, std::span<const float> z,
                         std::vector<Segment>& out);
// The twelve edges of the box, projected alike.
void Stack_Box_Edges(const Stack_Box& box, std::vector<Segment>& out);

}  // namespace LTCX_UI
