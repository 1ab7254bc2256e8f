// Presentation graphs beyond the x-y data sets: histograms, polar plots and
// pie charts (the block "presentation graphs" of Kit), in plot units. Their
// shapes are worked out here and drawn with the kit's own polygons,
// segments and markers, so every backend and a vector page draw them alike.
#pragma once

#include <span>
#include <vector>

#include "ui/plot_graphics.hpp"

namespace LTCX_UI {

// One set of bars: value k of every set shares the k-th slot of the x range.
struct Histogram_Set {
    Values y;
    Colour colour;
};

// Markers at angles (degrees, anticlockwise from the x axis) and radii
// about the origin of the plot units.
struct Polar_Set {
    Values angle, radius;
    Colour colour;
    Marker_Shape marker = Marker_Shape::Filled_Circle;
    double marker_width = 0.01, marker_height = 0.015;  // fractions of the graphics area
};

// Sectors of a disc in proportion to the positive values, from `start`
// degrees anticlockwise, sector k in colours[k % size] (grey without);
// an exploded sector is pushed out along its middle by `explode` radii.
struct Pie_Chart {
    Values values;
    std::vector<Colour> colours;
    std::vector<bool> exploded;
    double start = 90;
    double explode = 0.15;
    double x = 0, y = 0, radius = 1;  // centre and radius in plot units
};

struct Bar {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// The bars of the histogram sets over the x range [x1, x2]: the longest set
// gives the number of slots; in each slot the sets stand side by side over
// its middle eight tenths, from the base (0 held inside [y1, y2]) to the
// value. Set by set, value by value.
std::vector<Bar> Histogram_Bars(std::span<const Histogram_Set> sets, double x1, double x2, double y1,
                                double y2);

// The sectors of a pie chart as polygons (centre, then the arc at least
// every 3 degrees), one a value with a positive share; `first` gets, for
// each polygon, the index of its value.
void Pie_Polygons(const Pie_Chart& pie, Polygon_Batch& batch, std::vector<int>* first = nullptr);

}  // namespace LTCX_UI
