// The image of the 2D-detector window drawn into its pane: a detector
// frame in pixels or a section of the reciprocal-space map in lattice
// units, in one of the five kinds of the 2D-contour preferences.
#pragma once

#include "spectrel2006/detector/detector2d.hpp"
#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// The part xmin..xmax, ymin..ymax of Image2D (limits inside the image)
// with its title, axes and frame; the limits, the plot area and the value
// range kept in View_* and zone 1. A block of equal values draws in one
// colour. Types outside 1..5 draw the frame and the texts only.
void Plot_Frame_2D(Kit& kit, S_State& s, Detector2D_State& d, double xmin, double xmax, double ymin,
                   double ymax);

}  // namespace Spectrel2006
