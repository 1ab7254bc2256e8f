// The views of a series of profiles together: the x range of all of them,
// their common intensity grid (x by profiles) and its pictures as a 2D
// contour map, a stack of 3D lines and a 3D surface.
#pragma once

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// Data_Range's and Plot_Limits' x parts from the first and last points of
// all profiles (trimmed by the excluded regions at the sides when that
// preference is on).
void Get_XRange_All(S_State& s);
// The trimmed range of all profiles whatever the preference; `empty`
// when it holds nothing (not xmin < xmax).
void Get_XRange_Trimmed(const S_State& s, double& xmin, double& xmax, bool& empty);
// The grid of profiles first..last over the points of profile 1 strictly
// inside (xmin, xmax); mode "log" takes logarithms (of the saturated
// counts). A refusal keeps the former grid and says why in `message`.
void Prepare_Grid_Multi(S_State& s, double xmin, double xmax, int first, int last, bool& error, std::string& message,
                        std::string_view mode = {});
// The three pictures into the plot bitmap, shown in the main window.
// The x range of the stacked patterns and the range of their heights.
struct Stack_Limits {
    double xmin = 0, xmax = 0, zmin = 0, zmax = 0;
};
void Plot_Graph3D(Kit& kit, S_State& s, int n, const Stack_Limits& limits, double rotation, double elevation);
void Plot_Graph3DSurf(Kit& kit, S_State& s, double rotation, double elevation);
void plot_graph2dcontour(Kit& kit, S_State& s, double xmin, double xmax, int first, int last);

// The grid z (x fastest) with at most max_columns by max_rows nodes:
// neighbouring nodes joined by their largest value (a peak narrower than a
// pixel stays in the picture), each joined column at the mean of its x.
void Block_Max_Grid(const LTCX_Math::Matrix<float>& z, std::span<const float> x, int max_columns, int max_rows,
                    LTCX_Math::Matrix<float>& out, std::vector<float>& out_x);

// The contour levels of the custom fill: `levels` clamped to 4..20 and
// rounded down to a multiple of 4, granularity clamped to 3..50.
int Custom_Contour_Levels(int levels);
int Custom_Contour_Granularity(int granularity);

// The segments of lib/maps' contour output (x, y and the level number from
// 1 in its three rows, two points a segment) added to the sets of their
// levels; segments of other level numbers are left out.
void Segments_To_Levels(const LTCX_Math::Matrix<float>& points, int npoints, std::span<LTCX_UI::Contour_Level> sets);
// A grid to contour: z at nodes 1..nx by 1..ny, at xs and ys.
struct Contour_Grid {
    const LTCX_Math::Matrix<float>& z;
    int nx = 0, ny = 0;
    std::span<const float> xs, ys;
};
// The contour lines of the grid at the levels `values`, level k in
// colours[k] and `width` pixels; `points` and `sets` keep their storage
// between drawings.
void Plot_Contour_Lines(Kit& kit, const Contour_Grid& grid, std::span<const float> values,
                        std::span<const LTCX_UI::Colour> colours, int width, LTCX_Math::Matrix<float>& points,
                        std::vector<LTCX_UI::Contour_Level>& sets);
// The key of the custom fill right of the plot frame (its right edge fx2,
// bottom fy1, top fy2, in a window W units wide): a swatch of each colour
// labelled 1 to n, "1 Min" at the bottom and "n Max" at the top, in the
// font of the y-axis numbers.
void Custom_Fill_Key(Kit& kit, const Preferences& pr, std::span<const LTCX_UI::Colour> colours, double fx2, double fy1,
                     double fy2, double W);

}  // namespace Spectrel2006
