// The image of the 2D-detector window: the block of the image inside the
// limits, drawn in the plot bitmap of the pane and put into it whole.
#include "spectrel2006/detector/frame_plot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "math/sorting.hpp"
#include "spectrel2006/plot/multi_grid.hpp"
#include "spectrel2006/plot/plot.hpp"
#include "ui/colour_image.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_UI::Colour;
using LTCX_UI::Colour_From_RGB;

// Nearest index, halves away from zero, kept inside 1..n.
int Nearest_Index(double v, int n) { return std::clamp(int(std::lround(v)), 1, std::max(n, 1)); }

// Index (from 1) of a value among increasing grid values, inside 1..n.
int Grid_Index(std::span<const float> grid, double v) {
    const int n = int(grid.size());
    if (n == 0) return 1;
    return std::clamp(LTCX_Math_General::Locate_Rb(grid, float(v)), 1, n);
}

// The edges of the cells of indices i1..i2 (from 1) of a grid: half a step
// beyond the first and last values.
void Cell_Edges(std::span<const float> grid, int i1, int i2, double& lo, double& hi) {
    const double a = grid[std::size_t(i1 - 1)], b = grid[std::size_t(i2 - 1)];
    const double step = i2 > i1 ? (b - a) / (i2 - i1) : 1.0;
    lo = a - 0.5 * step;
    hi = b + 0.5 * step;
}

// Contour lines of the block at its levels: set 1 in the minimum colour,
// set 2 in the maximum colour, the rest in the default black.
void Frame_Contour_Lines(Kit& kit, Detector2D_State& d, const Preferences& pr, int nx, int ny, int width) {
    std::array<Colour, 10> colours{};
    colours[0] = Colour_From_RGB(pr.Contour_Colours[2]);
    colours[1] = Colour_From_RGB(pr.Contour_Colours[3]);
    std::vector<LTCX_UI::Contour_Level> sets;
    Plot_Contour_Lines(kit, {d.Plot_Block, nx, ny, d.Plot_Block_X, d.Plot_Block_Y}, d.Plot_Levels, colours, width,
                       d.Contour_Points, sets);
}

}  // namespace

void Plot_Frame_2D(Kit& kit, S_State& s, Detector2D_State& d, double xmin, double xmax, double ymin,
                   double ymax) {
    Plot_State& p = s.plot;
    Preferences& pr = s.prefs;
    d.View_Xmin = xmin, d.View_Xmax = xmax, d.View_Ymin = ymin, d.View_Ymax = ymax;
    // The whole image and the axis values of its columns and rows.
    int NX = d.Det_NX, NY = d.Det_NY;
    std::span<const float> ax, ay;
    if (d.Map_Mode) {
        ax = d.Image2D_X, ay = d.Image2D_Y;
        NX = int(ax.size()), NY = int(ay.size());
    }
    const bool have_image = NX >= 1 && NY >= 1 && d.Image2D.size() >= std::size_t(NX) * std::size_t(NY);
    int ix1 = 1, ix2 = 1, iy1 = 1, iy2 = 1;
    if (have_image) {
        if (d.Map_Mode) {
            ix1 = Grid_Index(ax, xmin), ix2 = Grid_Index(ax, xmax);
            iy1 = Grid_Index(ay, ymin), iy2 = Grid_Index(ay, ymax);
        } else {
            ix1 = Nearest_Index(xmin, NX), ix2 = Nearest_Index(xmax, NX);
            iy1 = Nearest_Index(ymin, NY), iy2 = Nearest_Index(ymax, NY);
        }
        if (ix2 < ix1) std::swap(ix1, ix2);
        if (iy2 < iy1) std::swap(iy1, iy2);
    }
    const int nx = ix2 - ix1 + 1, ny = iy2 - iy1 + 1;

    // A fresh bitmap of the pane's size.
    kit.Select_Window(d.Win_Plot2D);
    const LTCX_UI::Pixel_Size size = kit.Window_Size(d.Win_Plot2D);
    if (p.Plot_Bitmap) kit.Destroy_Image(p.Plot_Bitmap);
    p.Plot_Bitmap = kit.Create_Image(size);
    p.Plot_Bitmap_Size = size;
    kit.Select_Image(p.Plot_Bitmap);
    const double W = p.Window_Units_X, H = p.Window_Units_Y;
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, W, H);
    // Side margins as wide as the bottom one.
    p.Frame_X1 = p.Frame_Y1;
    p.Frame_X2 = 1 - p.Frame_Y1;
    kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
    const double fx1 = p.Frame_X1 * W, fx2 = p.Frame_X2 * W, fy1 = p.Frame_Y1 * H, fy2 = p.Frame_Y2 * H;
    kit.Clear_To_Colour(Colour_From_RGB(pr.Contour_Colours[0]));
    kit.Set_Colour(Colour_From_RGB(pr.Contour_Colours[1]));
    kit.Set_Fill(LTCX_UI::Fill_Mode::Solid);
    kit.Rectangle(fx1, fy1, fx2, fy2);
    kit.Set_Plot_Units(xmin, xmax, ymin, ymax);

    // The block as one contiguous array, x fastest, with its axis values
    // and value range.
    double zmin = 0, zmax = 0;
    if (have_image) {
        if (d.Plot_Block.rows() != std::size_t(nx) || d.Plot_Block.cols() != std::size_t(ny))
            d.Plot_Block.resize(std::size_t(nx), std::size_t(ny));
        float* out = d.Plot_Block.data();
        for (int j = iy1; j <= iy2; ++j) {
            const float* row = d.Image2D.data() + std::size_t(j - 1) * std::size_t(NX) + std::size_t(ix1 - 1);
            std::copy(row, row + nx, out);
            out += nx;
        }
        const auto [lo, hi] =
            std::minmax_element(d.Plot_Block.data(), d.Plot_Block.data() + std::size_t(nx) * ny);
        zmin = *lo, zmax = *hi;
        d.Plot_Block_X.resize(std::size_t(nx));
        d.Plot_Block_Y.resize(std::size_t(ny));
        for (int i = 0; i < nx; ++i)
            d.Plot_Block_X[std::size_t(i)] = d.Map_Mode ? ax[std::size_t(ix1 - 1 + i)] : float(ix1 + i);
        for (int j = 0; j < ny; ++j)
            d.Plot_Block_Y[std::size_t(j)] = d.Map_Mode ? ay[std::size_t(iy1 - 1 + j)] : float(iy1 + j);
    }
    Zone_2D& zone = d.Zones_2D[0];
    zone = {p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2, xmin, xmax, ymin, ymax, zmin, zmax};

    const int type = pr.Contour_Type;
    if (have_image && type >= 1 && type <= 5) {
        LTCX_UI::Value_Image image;
        image.columns = nx, image.rows = ny;
        image.values = std::span<const float>(d.Plot_Block.data(), std::size_t(nx) * std::size_t(ny));
        if (d.Map_Mode) {
            Cell_Edges(d.Plot_Block_X, 1, nx, image.x1, image.x2);
            Cell_Edges(d.Plot_Block_Y, 1, ny, image.y1, image.y2);
        } else {
            image.x1 = ix1 - 0.5, image.x2 = ix2 + 0.5, image.y1 = iy1 - 0.5, image.y2 = iy2 + 0.5;
        }
        LTCX_UI::Colour_Scale scale;
        scale.low = zmin, scale.high = zmax;
        const Colour low = Colour_From_RGB(pr.Contour_Colours[2]),
                     high = Colour_From_RGB(pr.Contour_Colours[3]);
        if (type <= 2) {
            // Ten levels at the middles of ten equal bands; none for a flat
            // block, which has no lines.
            d.Plot_Levels.resize(10);
            for (int k = 0; k < 10; ++k)
                d.Plot_Levels[std::size_t(k)] = float(zmin + (k + 0.5) * (zmax - zmin) / 10);
            if (zmax > zmin && nx >= 2 && ny >= 2) Frame_Contour_Lines(kit, d, pr, nx, ny, type == 1 ? 1 : 2);
        } else if (type <= 4) {
            // Two style sets: the lower half of the range in the minimum
            // colour, the upper in the maximum (mixed when smooth).
            scale.palette = {low, high};
            scale.granulated = type == 3;
            kit.Plot_Value_Image(image, scale);
        } else {
            pr.Contour_Granularity = Custom_Contour_Granularity(pr.Contour_Granularity);
            pr.Contour_Levels = Custom_Contour_Levels(pr.Contour_Levels);
            const int n = pr.Contour_Levels;
            // Band i from zmin + (i - 1) step to zmin + i step: the granulated
            // scale of n colours over zmin..zmax.
            scale.palette.resize(std::size_t(n));
            for (int k = 0; k < n; ++k)
                scale.palette[std::size_t(k)] = Colour_From_RGB(pr.Contour_Palette[std::size_t(k)]);
            scale.granulated = true;
            kit.Plot_Value_Image(image, scale);
            Custom_Fill_Key(kit, pr, scale.palette, fx2, fy1, fy2, W);
        }
    }

    // Title, axis titles, axes and the frame.
    if (pr.Title_Font.position != 1) {
        std::string title = Trim(pr.Contour_Title);
        if (p.Plot_Mode == "graph2dcontour_log") title += " (Log-Scale)";
        Placed_Text(kit, pr.Title_Font, fx1, fx2, fy2 + 0.04 * H, title);
    }
    const char* x_title = !d.Map_Mode ? "X-Horizontal PIXEL" : d.View_H ? " K-(r.l.u.)" : " H-(r.l.u.)";
    const char* y_title = !d.Map_Mode              ? "Y-Vertical PIXEL"
                          : (d.View_H || d.View_K) ? " L-(r.l.u.)"
                                                   : " K-(r.l.u.)";
    Placed_Text(kit, pr.LabelX_Font, fx1, fx2, fy1 - 0.09 * H, x_title);
    Y_Label(kit, pr.LabelY_Font, fx1 - 0.1 * W, fy1, fy2, y_title);
    kit.Set_Colour(Colour_From_RGB(pr.ScaleX_Font.colour));
    kit.Set_Text_Size(Get_Font_Width(pr.ScaleX_Font.size), Get_Font_Height(pr.ScaleX_Font.size));
    kit.Plot_Axes(LTCX_UI::Axes{ymin, xmin, LTCX_UI::Axis_Style::Ticks_And_Numbers});
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, W, H);
    kit.Set_Colour({0, 0, 0});
    kit.Set_Line_Style({2, LTCX_UI::Line_Pattern::Solid});
    kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
    kit.Rectangle(fx1, fy1, fx2, fy2);
    kit.Set_Line_Style({1, LTCX_UI::Line_Pattern::Solid});
    kit.Select_Window(d.Win_Plot2D);
    kit.Copy_Image(p.Plot_Bitmap, d.Win_Plot2D);
}

}  // namespace Spectrel2006
