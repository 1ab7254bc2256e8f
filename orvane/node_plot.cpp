// Detector data around one node of the plane view: the spots of the layer
// near the node gridded onto 50 x 50 points and drawn in a child window as
// a contour map or as a surface in seven bands.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "maps/maps_calculations.hpp"
#include "orvane/visualiser.hpp"
#include "ui/plot_graphics.hpp"

namespace Orvane {

namespace {

// Repaints one child window with the measured spots around a node. Plot_Node_Data drives the work:
// it finds or opens the window by its title, has the spots collected into the work arrays kept in
// the visualiser, grids them and hands the same work record to the surface or the contour drawer.
// Both drawers need the grid, its values and the value limits to be ready. The settings read on
// entry go back to the main window at the end.
constexpr int Grid_Size = 50;

// Each index is padded and then stripped, so (1, -2, 0) gives "HKL 1  -2  0". Select_Node_Window
// compares this text to tell whether the open window belongs to the same node, so two nodes must
// never share a title.
std::string Node_Title(const Vec3<int>& hkl) {
    std::string t = "HKL";
    for (int k = 0; k < 3; ++k) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%5d", hkl[k]);
        std::string s(buf);
        s.erase(0, s.find_first_not_of(' '));
        t += (k == 0 ? " " : "  ") + s;
    }
    return t;
}

// The window for the node, opened (or opened again under the node's title)
// when needed; false when the kit gives none.
bool Select_Node_Window(Visualiser& v, const std::string& title) {
    View_State& s = v.view;
    // Setting the number to -1 is what makes the next test open a new window. With an unchanged
    // title the window is kept, so a change between contours and surface is drawn in place.
    if (s.Child_Window > 0 && v.plot.Child_Title != title) {
        v.kit.Close_Child_Window(s.Child_Window);
        s.Child_Window = -1;
    }
    if (s.Child_Window < 0) {
        s.Child_Window = v.kit.Open_Child_Window({title, 400, 400});
        v.plot.Child_Title = title;
    }
    if (s.Child_Window <= 0) return false;
    v.kit.Select_Window(s.Child_Window);
    return true;
}

void Draw_Contour_Map(Visualiser& v, Node_Plot_Work& w, float zmin, float zmax) {
    const int n = 10;
    float levels[n];
    // Ten levels cut the range into eleven equal steps and touch neither end: from 0 to 11 they
    // are 1, 2 and so on to 10.
    for (int k = 0; k < n; ++k) levels[k] = zmin + (zmax - zmin) * float(k + 1) / float(n + 1);
    if (w.section.rows() != std::size_t(Grid_Size) || w.section.cols() != std::size_t(Grid_Size))
        w.section.resize(Grid_Size, Grid_Size);
    w.axis_x.resize(Grid_Size), w.axis_y.resize(Grid_Size);
    for (int i = 0; i < Grid_Size; ++i) {
        w.axis_x[i] = float(w.grid.x0 + i * w.grid.dx);
        w.axis_y[i] = float(w.grid.y0 + i * w.grid.dy);
    }
    // A node without data lies below every level, so no line runs round it.
    for (int j = 0; j < Grid_Size; ++j)
        for (int i = 0; i < Grid_Size; ++i) {
            const double g = w.values[std::size_t(i + j * Grid_Size)];
            w.section(std::size_t(i), std::size_t(j)) = g == LTCX_UI::Missing_Grid_Value ? zmin : float(g);
        }
    if (w.points.rows() != 3) w.points.resize(3, 20000);
    int count = 0;
    LTCX_Maps_Calculations::Contour_Lines(w.section, {1, Grid_Size, 1, Grid_Size}, w.axis_x, w.axis_y,
                                          std::span<const float>(levels, n), n, count, w.points);
    std::vector<LTCX_UI::Contour_Level> out(n);
    static constexpr long first_two[2] = {RGB(0, 0, 255), RGB(0, 255, 0)};
    for (int k = 0; k < n; ++k) {
        out[k].value = levels[k];
        // From the third level on, alternate table entries are used: 4 for k = 2 up to 18 for k =
        // 9.
        out[k].colour = LTCX_UI::Colour_From_RGB(k < 2 ? first_two[k] : Level_Colour_Table[std::size_t(2 * k)]);
    }
    // Two columns make one segment, with the level number, counted from 1, in the third row. The
    // test on c + 1 drops an unpaired last point, and a level outside 1 to n is skipped before it
    // can be used as an index.
    for (int c = 0; c + 1 < count; c += 2) {
        const int level = int(std::lround(w.points(2, std::size_t(c))));
        if (level < 1 || level > n) continue;
        out[level - 1].segments.push_back({w.points(0, std::size_t(c)), w.points(1, std::size_t(c)),
                                           w.points(0, std::size_t(c + 1)), w.points(1, std::size_t(c + 1))});
    }
    v.kit.Plot_Contours(out);
}

void Draw_Surface(Visualiser& v, Node_Plot_Work& w, float zmin, float zmax) {
    // This overwrites the gridded values themselves, while the contour map replaces missing ones
    // only in its own section. It must be done before Surface_Polygons reads the grid.
    for (double& g : w.values)
        if (g == LTCX_UI::Missing_Grid_Value) g = zmin;
    w.grid.values = LTCX_UI::Values(std::span<const double>(w.values));
    double levels[6];
    LTCX_UI::Colour colours[7];
    // Six inner levels bound seven equal bands: from 0 to 7 they are 1 to 6.
    for (int k = 0; k < 6; ++k) levels[k] = zmin + (zmax - zmin) * (k + 1) / 7.0;
    for (int k = 0; k < 7; ++k) colours[k] = LTCX_UI::Colour_From_RGB(Surface_Colour_Table[std::size_t(k)]);
    LTCX_UI::Surface_View view;
    view.azimuth = v.plot.Surface_Azimuth, view.elevation = v.plot.Surface_Elevation;
    view.z_min = zmin, view.z_max = zmax;
    // Replaces the index units that Plot_Node_Data set for the plot area.
    v.kit.Set_Plot_Units(-1, 1, -1, 1);
    w.batch.Clear();
    LTCX_UI::Surface_Polygons(w.grid, view, levels, colours, w.batch, w.order);
    v.kit.Plot_Polygons(w.batch);
}

}  // namespace

// Keeps spots within half an index of the node on the two axes of the plane and within 0.05 along
// the view, limits included, and returns their number. The arrays are emptied first, so a view
// along a zone axis (direction 4) leaves them empty and gives 0.
int Gather_Node_Spots(Visualiser& v, const Vec3<int>& hkl, Node_Plot_Work& w) {
    w.x.clear(), w.y.clear(), w.z.clear();
    const int d = v.view.View_Direction;
    if (d < 1 || d > 3) return 0;
    // The two remaining axes in rising order: direction 1 gives 1 and 2, direction 2 gives 0 and
    // 2, direction 3 gives 0 and 1.
    const int along = d - 1, first = along == 0 ? 1 : 0, second = along == 2 ? 1 : 2;
    const int n = std::min<int>(v.refl.Num_Observations, int(v.refl.Spot_List.size()));
    for (int k = 0; k < n && w.x.size() < LTCX_UI::Max_Scattered_Points; ++k) {
        const Spot_Entry& s = v.refl.Spot_List[k];
        if (std::abs(s[first] - float(hkl[first])) > 0.5f || std::abs(s[second] - float(hkl[second])) > 0.5f ||
            std::abs(s[along] - float(hkl[along])) > 0.05f)
            continue;
        w.x.push_back(s[first]), w.y.push_back(s[second]), w.z.push_back(s[6]);
    }
    return int(w.x.size());
}

void Plot_Node_Data(Visualiser& v, const Vec3<int>& hkl, int mode) {
    LTCX_UI::Kit& kit = v.kit;
    // Read before Select_Node_Window changes the selected window, because these are the settings
    // to return to.
    const LTCX_UI::Drawing_State saved = kit.State();
    if (!Select_Node_Window(v, Node_Title(hkl))) return;
    kit.Clear_To_Colour(LTCX_UI::Colour{0, 0, 0});
    Node_Plot_Work& w = v.node_plot;
    const int n = Gather_Node_Spots(v, hkl, w);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 1, 1);
    if (n == 0) {
        // Nothing to grid: say so rather than plot empty ranges.
        kit.Set_Colour(LTCX_UI::Colour{255, 255, 0});
        LTCX_UI::Text_Style t;
        t.justify = LTCX_UI::Text_Justify::Centre;
        kit.Set_Text_Style(t);
        kit.Set_Text_Size(0.02, 0.04);
        kit.Text(0.5, 0.5, "No data lie near this node");
        kit.Set_Text_Style({});
    } else {
        // The iterators are dereferenced below, so this branch relies on there being at least one
        // spot.
        const auto [x0, x1] = std::minmax_element(w.x.begin(), w.x.end());
        const auto [y0, y1] = std::minmax_element(w.y.begin(), w.y.end());
        const auto [z0, z1] = std::minmax_element(w.z.begin(), w.z.end());
        // A twentieth of the spread, but at least 0.2 of an index: a spread of 0.8 would give
        // 0.04, so 0.2 is used.
        const double sx = std::max(0.2, (*x1 - *x0) / 20), sy = std::max(0.2, (*y1 - *y0) / 20);
        // A single column or row of spots still spans one search window.
        const double xa = *x1 > *x0 ? *x0 : *x0 - sx / 2, xb = *x1 > *x0 ? *x1 : *x0 + sx / 2;
        const double ya = *y1 > *y0 ? *y0 : *y0 - sy / 2, yb = *y1 > *y0 ? *y1 : *y0 + sy / 2;
        // Equal values would make all levels coincide, so a flat set is given a range of 1. The
        // test is made after rounding to float, as values that differ only in double would also
        // give equal limits.
        const float zmin = float(*z0), zmax = float(*z1) > float(*z0) ? float(*z1) : float(*z0) + 1;
        w.grid.nx = w.grid.ny = Grid_Size;
        w.grid.x0 = xa, w.grid.y0 = ya;
        // Fifty points have 49 gaps, so the last one falls on the far edge: from 0 to 0.98 the
        // step is 0.02.
        w.grid.dx = (xb - xa) / (Grid_Size - 1), w.grid.dy = (yb - ya) / (Grid_Size - 1);
        LTCX_UI::Grid_Scattered_Points(w.x, w.y, w.z, sx / 2, sy / 2, w.grid, w.values);
        kit.Set_Plot_Area(0.05, 0.95, 0.05, 0.95);
        kit.Set_Plot_Units(xa, xb, ya, yb);
        if (mode == 1)
            Draw_Surface(v, w, zmin, zmax);
        else
            Draw_Contour_Map(v, w, zmin, zmax);
    }
    // The main window is selected first, or its settings would be applied to the child window.
    kit.Select_Window(LTCX_UI::Main_Window);
    kit.Set_Area(saved.area_x1, saved.area_y1, saved.area_x2, saved.area_y2);
    Restore_User_Units(kit, saved);
    kit.Set_Colour(saved.colour);
}

}  // namespace Orvane
