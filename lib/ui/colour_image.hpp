// Images of a 2D array of values drawn in one call through a colour scale:
// the frames of area detectors and the sections of reciprocal-space maps.
#pragma once

#include <span>
#include <vector>

#include "ui/ui.hpp"

namespace LTCX_UI {

// Values at or below `low` take the first colour, at or above `high` the
// last. Granulated: the range is cut into as many equal steps as there are
// colours, one colour a step; smooth: the colours stand at equal steps from
// low to high and a value between two is mixed linearly. Limits that do not
// span a range (high <= low, NaN) give every value the first colour.
struct Colour_Scale {
    double low = 0, high = 1;
    std::vector<Colour> palette;
    bool granulated = true;
};

// Values by rows, `columns` of them a row; row 0 is drawn at y1 and
// column 0 at x1, each value a cell of the box (x1, y1)-(x2, y2) in plot
// units.
struct Value_Image {
    int columns = 0, rows = 0;
    std::span<const float> values;
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
};

Colour Scale_Colour(const Colour_Scale& scale, double value);
// A blue to red palette of n colours (n >= 2), the scale of the frames.
std::vector<Colour> Rainbow_Palette(int n);

}  // namespace LTCX_UI
