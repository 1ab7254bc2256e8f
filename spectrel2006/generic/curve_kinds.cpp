// The curve kinds of the generic-graphics window: lines and scatter points
// with error bars, histograms, a polar plot and a pie chart, each the whole
// store drawn through the kit's presentation graphs with the texts and
// curve styles of the preferences.
#include <algorithm>
#include <cmath>
#include <limits>

#include "spectrel2006/generic/generic.hpp"
#include "spectrel2006/plot/plot.hpp"
#include "ui/presentation.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_UI::Colour;
using LTCX_UI::Colour_From_RGB;

// The plot frame of the XY plot and the histogram, fractions of the window.
constexpr double Frame_1 = 0.15, Frame_2 = 0.85;

const Curve_Style_Row& Style_Of_Curve(const S_State& s, int k) {
    return s.prefs.Curve_Style[std::size_t(k % 12)];
}

bool Any(const std::array<bool, Max_Generic_Curves>& flags) {
    return std::any_of(flags.begin(), flags.end(), [](bool b) { return b; });
}

// A clean target on the window's fractions.
void Start(Kit& kit) {
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 1, 1);
    kit.Clear_To_Colour({255, 255, 255});
    kit.Set_Line_Style({});
}

// Plot units kept apart: an empty or flat range opens to one unit.
void Units(Kit& kit, double x1, double x2, double y1, double y2) {
    auto open = [](double& a, double& b) {
        if (!(a < b) || !std::isfinite(a) || !std::isfinite(b)) {
            if (!std::isfinite(a) || !std::isfinite(b) || a > b) a = b = 0;
            a -= 0.5, b += 0.5;
        }
    };
    open(x1, x2);
    open(y1, y2);
    kit.Set_Plot_Units(x1, x2, y1, y2);
}

// The title over the plot area [left, right] in the title group.
void Title(Kit& kit, const S_State& s, const Generic_Store& g, double left, double right, double top) {
    Placed_Text(kit, s.prefs.Title_Font, left, right, std::min(top + 0.06, 0.96), Trim(g.title));
}

void Labels(Kit& kit, const S_State& s, const Generic_Store& g) {
    Placed_Text(kit, s.prefs.LabelX_Font, Frame_1, Frame_2, 0.05, Trim(g.legend_x));
    Y_Label(kit, s.prefs.LabelY_Font, 0.05, Frame_1, Frame_2, Trim(g.legend_y));
}

void Frame(Kit& kit) {
    kit.Set_Line_Style({2, LTCX_UI::Line_Pattern::Solid});
    kit.Set_Colour({0, 0, 0});
    kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
    kit.Rectangle(Frame_1, Frame_1, Frame_2, Frame_2);
    kit.Set_Line_Style({});
}

// The axes with their numbers and ticks in the scale group.
void Scales(Kit& kit, const Font_Setting& f, double x_axis_at, double y_axis_at) {
    kit.Set_Colour(Colour_From_RGB(f.colour));
    kit.Set_Text_Style(Style_Of(f, LTCX_UI::Text_Justify::Left));
    kit.Set_Text_Size(Get_Font_Width(f.size), Get_Font_Height(f.size));
    kit.Plot_Axes({x_axis_at, y_axis_at, LTCX_UI::Axis_Style::Ticks_And_Numbers});
    kit.Set_Text_Style({});
}

// The key of the curve legends in the legend group, when any curve asks.
void Key(Kit& kit, const S_State& s, const Generic_Store& g, int sets, double x1, double y1, double x2,
         double y2) {
    if (!Any(g.legend_flag) || sets < 1) return;
    std::vector<LTCX_UI::Legend_Entry> entries;
    for (int k = 0; k < sets && k < Max_Generic_Curves; ++k)
        entries.push_back(
            {Trim(g.legend[std::size_t(k)]), Colour_From_RGB(Style_Of_Curve(s, k).line_colour)});
    const Font_Setting& f = s.prefs.Legend_Font;
    kit.Set_Colour({0, 0, 0});
    kit.Set_Text_Style(Style_Of(f, LTCX_UI::Text_Justify::Left));
    kit.Set_Text_Size(Get_Font_Width(f.size), Get_Font_Height(f.size));
    kit.Legend_Key(x1, y1, x2, y2, entries);
    kit.Set_Text_Style({});
}

// The pixel shape of the target, so that a polar plot and a pie stay round.
double Aspect(Kit& kit, const Generic_Store& g, double area_w, double area_h) {
    const LTCX_UI::Pixel_Size p = kit.Window_Size(g.window);
    if (p.width <= 0 || p.height <= 0) return 1;
    return (area_w * p.width) / (area_h * p.height);
}

// Every element of an array, rows beyond a curve's points too.
void Extremes(const std::vector<float>& v, double& lo, double& hi) {
    lo = std::numeric_limits<float>::max();
    hi = -std::numeric_limits<float>::max();
    for (float a : v) {
        lo = std::min(lo, double(a));
        hi = std::max(hi, double(a));
    }
}

}  // namespace

void Draw_Generic_XY(Kit& kit, const S_State& s, const Generic_Store& g) {
    double xmin = 1e36, xmax = -1e36, ymin = 1e36, ymax = -1e36;
    for (int k = 0; k < g.curve_count; ++k)
        for (int i = 0; i < g.point_count[std::size_t(k)]; ++i) {
            xmin = std::min(xmin, double(g.X(i, k))), xmax = std::max(xmax, double(g.X(i, k)));
            ymin = std::min(ymin, double(g.Y(i, k))), ymax = std::max(ymax, double(g.Y(i, k)));
        }
    if (Any(g.error_flag)) {
        double e = 0;
        for (float v : g.s) e = std::max(e, double(std::fabs(v)));
        ymin -= e, ymax += e;
    }
    Start(kit);
    kit.Set_Plot_Area(Frame_1, Frame_2, Frame_1, Frame_2);
    Units(kit, xmin, xmax, ymin, ymax);
    const LTCX_UI::Drawing_State& d = kit.State();
    Title(kit, s, g, Frame_1, Frame_2, Frame_2);
    Labels(kit, s, g);
    Frame(kit);
    Scales(kit, s.prefs.ScaleX_Font, d.user_y1, d.user_x1);
    for (int k = 0; k < g.curve_count; ++k) {
        const Curve_Style_Row& st = Style_Of_Curve(s, k);
        const int n = g.point_count[std::size_t(k)];
        const bool scatter = g.scatter_flag[std::size_t(k)];
        LTCX_UI::Data_Set set;
        set.x = g.X_Column(k, n);
        set.y = g.Y_Column(k, n);
        set.colour = Colour_From_RGB(st.line_colour);
        kit.Set_Line_Style({std::max(st.line_pitch, 1), st.line_style > 0 ? LTCX_UI::Line_Pattern::Dashed
                                                                          : LTCX_UI::Line_Pattern::Solid});
        if (!scatter && st.line_style >= 0) {
            set.style = LTCX_UI::Plot_Style::Lines;
            kit.Plot_Data(set);
        }
        if ((scatter || g.marker_flag[std::size_t(k)]) && st.marker_type > 1) {
            LTCX_UI::Data_Set m = set;
            m.style = LTCX_UI::Plot_Style::Markers;
            m.colour = Colour_From_RGB(st.marker_colour);
            m.marker = Shape_Of(st.marker_type);
            m.marker_width = 0.008;
            m.marker_height = 0.012;
            kit.Plot_Data(m);
        }
        // Error bars: sigma long in all, half of it each side.
        if (g.error_flag[std::size_t(k)]) {
            LTCX_UI::Data_Set e = set;
            e.style = LTCX_UI::Plot_Style::Error_Bars;
            e.error = g.S_Column(k, n);
            e.error_scale = 0.5;
            kit.Plot_Data(e);
        }
        kit.Set_Line_Style({});
    }
    Key(kit, s, g, g.curve_count, 0.85, 0.5, 0.95, 0.85);
}

void Draw_Generic_Histogram(Kit& kit, const S_State& s, const Generic_Store& g) {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    Extremes(g.x, xmin, xmax);
    Extremes(g.y, ymin, ymax);
    ymin = std::min(0.0, ymin);
    Start(kit);
    kit.Set_Plot_Area(Frame_1, Frame_2, Frame_1, Frame_2);
    Units(kit, xmin, xmax, ymin, ymax);
    const LTCX_UI::Drawing_State& d = kit.State();
    Title(kit, s, g, Frame_1, Frame_2, Frame_2);
    Labels(kit, s, g);
    Frame(kit);
    Scales(kit, s.prefs.ScaleX_Font, d.user_y1, d.user_x1);
    std::vector<LTCX_UI::Histogram_Set> sets;
    for (int k = 0; k < g.curve_count && k < g.columns; ++k)
        sets.push_back({g.Y_Column(k, g.rows), Colour_From_RGB(Style_Of_Curve(s, k).line_colour)});
    kit.Set_Colour({0, 0, 0});
    kit.Plot_Histogram(sets);
    Key(kit, s, g, g.curve_count, 0.85, 0.5, 0.95, 0.85);
}

void Draw_Generic_Polar(Kit& kit, const S_State& s, const Generic_Store& g) {
    // The outer radius from the radii (every point inside), 1 when none is
    // positive.
    double lo = 0, outer = 0;
    Extremes(g.y, lo, outer);
    if (!(outer > 0) || !std::isfinite(outer)) outer = 1;
    Start(kit);
    kit.Set_Plot_Area(0.1, 0.8, 0.1, 0.8);
    const double a = Aspect(kit, g, 0.7, 0.7);
    kit.Set_Plot_Units(-1.15 * outer * a, 1.15 * outer * a, -1.15 * outer, 1.15 * outer);
    Title(kit, s, g, 0.1, 0.8, 0.8);
    // The grid's numbers in the X-scale group's font with the X label's colour.
    const Font_Setting& f = s.prefs.ScaleX_Font;
    kit.Set_Colour(Colour_From_RGB(s.prefs.LabelX_Font.colour));
    kit.Set_Text_Style(Style_Of(f, LTCX_UI::Text_Justify::Centre));
    kit.Set_Text_Size(Get_Font_Width(f.size), Get_Font_Height(f.size));
    kit.Plot_Polar_Grid(outer, 4, 12);
    kit.Set_Text_Style({});
    for (int k = 0; k < g.curve_count; ++k) {
        const Curve_Style_Row& st = Style_Of_Curve(s, k);
        const int n = g.point_count[std::size_t(k)];
        LTCX_UI::Polar_Set p;
        p.angle = g.X_Column(k, n);
        p.radius = g.Y_Column(k, n);
        p.colour = Colour_From_RGB(st.marker_colour);
        p.marker = Shape_Of(std::max(st.marker_type, 2));
        kit.Plot_Polar(p);
    }
    Key(kit, s, g, g.curve_count, 0.85, 0.5, 0.95, 0.85);
}

void Draw_Generic_PieChart(Kit& kit, const S_State& s, const Generic_Store& g) {
    Start(kit);
    kit.Set_Plot_Area(0.2, 0.8, 0.2, 0.8);
    const double a = Aspect(kit, g, 0.6, 0.6);
    kit.Set_Plot_Units(-1.2 * a, 1.2 * a, -1.2, 1.2);
    Title(kit, s, g, 0.2, 0.8, 0.8);
    const int n = g.curve_count > 0 && g.columns > 0 ? std::min(g.point_count[0], g.rows) : 0;
    LTCX_UI::Pie_Chart pie;
    pie.values = g.Y_Column(0, n);
    // The sectors in the line colours of the curve styles in turn.
    for (int k = 0; k < 12; ++k) pie.colours.push_back(Colour_From_RGB(Style_Of_Curve(s, k).line_colour));
    pie.exploded.assign(g.exploded.begin(), g.exploded.begin() + std::min(n, Max_Generic_Curves));
    pie.start = 90;
    kit.Set_Colour({0, 0, 0});
    if (n > 0) kit.Plot_Pie(pie);
    Key(kit, s, g, std::min(n, Max_Generic_Curves), 0.82, 0.25, 0.97, 0.75);
}

}  // namespace Spectrel2006
