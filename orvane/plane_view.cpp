// The 2D view: one plane of reciprocal-lattice nodes with the cell mesh,
// intensities as graded discs, absences, resolution circles, the axes
// legend and the layer label; the fit of either view to the window, the
// title screen and the reset of the graphics area.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

#include "crystal/reflections.hpp"
#include "math/fixed_text.hpp"
#include "orvane/visualiser.hpp"

namespace Orvane {

using LTCX_UI::Colour;
using LTCX_UI::Colour_From_RGB;
using LTCX_UI::Fill_Mode;
using LTCX_UI::Text_Justify;
using LTCX_UI::Text_Style;

namespace {

// Draws one plane at a scale of one plot unit to a pixel. Fit_Plot_To_Window has to come first:
// from the node coordinates it derives the Zoom and the plot units, or marks the plane as unfit.
// Draw_Reciprocal_Plane then multiplies the coordinates by that Zoom and paints in layers, later
// ones over earlier ones. Legend, label and title switch to units from 0 to 1 for their text and
// put the saved units back before they return.
constexpr float Huge = 3.4028235e38f;

Colour Named(const char* name) {
    Colour c;
    LTCX_UI::Colour_By_Name(name, c);
    return c;
}

// The kit's font families 101 (sans serif) and 103 (serif) with their style
// codes: 1 bold, 2 italic, 3 both.
Text_Style Font(int family, int style, Text_Justify justify) {
    Text_Style t;
    t.family = family == 103 ? 3 : 2;
    t.bold = (style & 1) != 0;
    t.italic = (style & 2) != 0;
    t.justify = justify;
    return t;
}

// For blanks only, find_first_not_of gives npos, with which substr would throw, so that case
// returns an empty string.
std::string Left_Trimmed(const std::string& s) {
    const std::size_t k = s.find_first_not_of(' ');
    return k == std::string::npos ? std::string() : s.substr(k);
}

std::string Three_Fields(const Vec3<int>& v) {
    // Three ints need at most 33 characters and the end mark, so the buffer is large enough. (1,
    // 0, -2) gives "   1   0  -2".
    char buf[48];
    std::snprintf(buf, sizeof buf, "%4d%4d%4d", v[0], v[1], v[2]);
    return buf;
}

// Rounding can leave the square of a very short vector slightly negative; the floor of 0 keeps the
// root from giving NaN.
float Length(const Vec3f& u, const Mat3f& g) { return std::sqrt(std::max(0.0f, Metric_Product(u, u, g))); }
Vec3f Real(const Vec3<int>& h) { return {float(h[0]), float(h[1]), float(h[2])}; }

// The node's indices with the one along the viewing direction set to the
// layer.
Vec3<int> Layer_Indices(const Visualiser& v, Vec3<int> h) {
    // With direction 3 and layer 2 the node (1, -1, 0) becomes (1, -1, 2); along a zone axis the
    // indices stay as they are. The absence tests need the indices of the layer on view, not those
    // stored with the node.
    const int d = v.view.View_Direction;
    if (d >= 1 && d <= 3) h[d - 1] = v.view.Layer[d - 1];
    return h;
}

// Reflection r drawn at node n of the current plane.
bool Reflection_At_Node(const Visualiser& v, const Vec3<int>& r, const Vec3<int>& n) {
    const int d = v.view.View_Direction;
    if (d == 4) return r == n;
    if (d < 1 || d > 3) return false;
    // With direction 3 and layer 2, reflection (1, -1, 2) belongs to node (1, -1, 0): the index
    // along the view is compared with the layer, the other two with the node.
    for (int k = 0; k < 3; ++k)
        if (k == d - 1 ? r[k] != v.view.Layer[d - 1] : r[k] != n[k]) return false;
    return true;
}

void Draw_Mesh(Visualiser& v, const Mat3f& g) {
    LTCX_UI::Kit& kit = v.kit;
    const Vec3f& u1 = v.view.Plane_Basis[0];
    const Vec3f& u2 = v.view.Plane_Basis[1];
    const float n1 = Length(u1, g), n2 = Length(u2, g);
    if (n1 <= 0 || n2 <= 0 || v.crystal.D_Min <= 0) return;
    const float c = Metric_Product(u1, u2, g) / (n1 * n2);
    // The same count that Generate_Plane_Nodes gets from Half_Range, so for the same vectors the
    // mesh reaches as far as the nodes. With D_Min 1 and a vector of length 0.1 it is 11 cells to
    // each side.
    const int m1 = Nint(1.0f / (v.crystal.D_Min * n1)) + 1, m2 = Nint(1.0f / (v.crystal.D_Min * n2)) + 1;
    const double z = v.view.Zoom;
    // The first vector lies along x and the second at its true angle above it, as in Plane_Frame,
    // so the crossings of the mesh fall on the nodes.
    const double v1x = n1 * z, v1y = 0;
    const double v2x = n2 * c * z, v2y = n2 * std::sqrt(1.0f - std::min(1.0f, c * c)) * z;
    kit.Set_Line_Style({});
    const Colour grid = Colour_From_RGB(v.plot.Grid_Colour), blue{0, 0, 255};
    for (int i = -m1; i <= m1; ++i)
        for (int j = -m2; j <= m2; ++j) {
            const double px = i * v1x + j * v2x, py = i * v1y + j * v2y;
            // The two edges leaving the origin are blue and so show the basis vectors. The tests
            // on m1 and m2 keep edges from running past the last row.
            kit.Set_Colour(i == 0 && j == 0 ? blue : grid);
            if (i < m1) kit.Line(px, py, px + v1x, py + v1y);
            if (j < m2) kit.Line(px, py, px + v2x, py + v2y);
        }
}

void Draw_Intensities(Visualiser& v) {
    Refl_List_Type& list = v.refl.Reflections;
    if (list.NRef <= 0) return;
    const int mode = v.view.Intensity_Mode;
    // The difference is written into the list itself, so drawing in mode 2 overwrites Aux1 of the
    // reflections.
    if (mode == 2)
        for (int k = 0; k < list.NRef; ++k) list.Ref[k].Aux1 = list.Ref[k].Fobs - list.Ref[k].Fc;
    auto value = [mode](const LTCX_Reflections_Utilities::Reflection_Type& r) {
        return mode == 0 ? r.Fobs : mode == 1 ? r.Fc : r.Aux1;
    };
    // The limits cover the whole list and not just the layer on view, so a colour stands for the
    // same value when the layer changes. The first value replaces both starting limits.
    float vmin = Huge, vmax = -Huge;
    for (int k = 0; k < list.NRef; ++k) vmin = std::min(vmin, value(list.Ref[k])), vmax = std::max(vmax, value(list.Ref[k]));
    const float step = std::abs(vmax - vmin) / 18.0f;
    // Radii grow evenly up to half of Max_Symbol_Size at level 18. Plane_Frame sets that size to
    // 0.7 of its first vector, so if it last ran for this plane, the largest discs of neighbours
    // along that vector do not touch.
    for (int k = 0; k < 18; ++k) v.plot.Level_Radii[k] = float(k + 1) * v.axes.Max_Symbol_Size / 36.0f;
    v.kit.Set_Fill(Fill_Mode::Solid);
    const double z = v.view.Zoom;
    const Refl_List_Type& nodes = v.refl.Plane_Nodes;
    // The time grows with the product of both counts. Reflections with equal indices are painted
    // over one another, the last in the list on top.
    for (int r = 0; r < list.NRef; ++r)
        for (int n = 0; n < nodes.NRef; ++n) {
            if (!Reflection_At_Node(v, list.Ref[r].H, nodes.Ref[n].H)) continue;
            const int level = Intensity_Level(value(list.Ref[r]), vmin, step, 18);
            v.kit.Set_Colour(Colour_From_RGB(v.plot.Level_Colours[level - 1]));
            const Vec3f& c = v.refl.Node_Coords[n];
            v.kit.Plot_Disc(c[0] * z, c[1] * z, v.plot.Level_Radii[level - 1] * z, 1);
        }
    v.kit.Set_Fill(Fill_Mode::Outline);
}

void Draw_Absences(Visualiser& v) {
    v.kit.Set_Colour(Colour_From_RGB(v.plot.Absence_Colour));
    v.kit.Set_Fill(Fill_Mode::Outline);
    const double z = v.view.Zoom, radius = 0.15 * v.axes.Max_Symbol_Size * z;
    const Refl_List_Type& nodes = v.refl.Plane_Nodes;
    for (int n = 0; n < nodes.NRef; ++n) {
        // Generate_Plane_Nodes stores the d-spacing in SinTh_Lda, which is why it can be compared
        // with D_Min. The test matters when D_Min was raised after the nodes were made.
        if (nodes.Ref[n].SinTh_Lda < v.crystal.D_Min) continue;
        if (!LTCX_Reflections_Utilities::Hkl_Absenti(Layer_Indices(v, nodes.Ref[n].H), v.crystal.SpG)) continue;
        const Vec3f& c = v.refl.Node_Coords[n];
        v.kit.Plot_Disc(c[0] * z, c[1] * z, radius, 1);
    }
}

// Each circle passes through the node whose d-spacing is its own (within
// 0.001 Angstrom) or, failing one, the nearest; with no node there is
// nothing to measure it by and it is skipped.
void Draw_Circles(Visualiser& v) {
    const Refl_List_Type& nodes = v.refl.Plane_Nodes;
    if (nodes.NRef <= 0) return;
    v.kit.Set_Fill(Fill_Mode::Outline);
    for (int k = 0; k < std::clamp(v.plot.Circle_Count, 0, 10); ++k) {
        const Resolution_Circle& circle = v.plot.Circle_List[k];
        // Such a circle would lie beyond 1/D_Min, outside the range in which nodes are generated.
        if (circle.D < v.crystal.D_Min) continue;
        int found = -1;
        float best = 10000;
        // The first node within 0.001 ends the search; otherwise the smallest difference wins, and
        // among equal ones the first in the list.
        for (int n = 0; n < nodes.NRef; ++n) {
            const float diff = std::abs(nodes.Ref[n].SinTh_Lda - circle.D);
            if (diff <= 0.001f) {
                found = n;
                break;
            }
            if (diff < best) best = diff, found = n;
        }
        if (found < 0) continue;
        const Vec3f& c = v.refl.Node_Coords[found];
        v.kit.Set_Colour(Colour_From_RGB(circle.Colour));
        // The radius is the node's own distance from the origin: a circle of 2.0 whose nearest
        // node has a d-spacing of 1.9 is drawn at 0.526, not at 0.5.
        v.kit.Plot_Disc(0, 0, std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) * v.view.Zoom, 1);
    }
}

// The legend and the layer label end with this call because Restore_User_Units puts back neither
// text style nor text size.
void Default_Font(LTCX_UI::Kit& kit) {
    kit.Set_Text_Style(Font(101, 0, Text_Justify::Left));
    kit.Set_Text_Size(0.013333, 0.033333);
}

std::string Layer_Label(const Visualiser& v) {
    const int d = v.view.View_Direction;
    if (d >= 1 && d <= 3) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%4d", v.view.Layer[d - 1]);
        return std::string(d == 1 ? "H= " : d == 2 ? "K= " : "L= ") + Left_Trimmed(buf);
    }
    if (d == 4) return "View [uvw]= " + Left_Trimmed(Three_Fields(v.plot.Zone_UVW));
    // For a direction outside 1 to 4 the stored label is returned, so the caller's assignment
    // leaves it unchanged.
    return v.plot.Layer_Label;
}

}  // namespace

// Rounds to the nearest step and clamps the result to 1 up to levels, so callers subtract 1 to
// index their tables. With vmin 0 and step 10 a value of 97 gives 10, while 0 is raised to 1. A
// step of 0 means that all values are equal; they share level 1 and nothing is divided by zero.
int Intensity_Level(float value, float vmin, float step, int levels) {
    if (step <= 0) return 1;
    return std::clamp(Nint((value - vmin) / step), 1, levels);
}

// Gives the graphics units and the plot units the same limits over the full plot area, so a point
// has the same numbers in both. Mind the argument orders: Set_Units takes corner by corner,
// Set_Plot_Units both x limits first.
void Set_User_Units(LTCX_UI::Kit& kit, double x1, double y1, double x2, double y2) {
    kit.Set_Units(x1, y1, x2, y2);
    kit.Set_Plot_Area(0, 1, 0, 1);
    kit.Set_Plot_Units(x1, x2, y1, y2);
}

// Only the units come back. The plot area is set to the full one whatever it was before, and
// colour and font are left to the caller.
void Restore_User_Units(LTCX_UI::Kit& kit, const LTCX_UI::Drawing_State& saved) {
    Set_User_Units(kit, saved.units_x1, saved.units_y1, saved.units_x2, saved.units_y2);
}

// The main window is selected first so that the settings do not land in a child window. The last
// clear is made with exclusive-or off and the full area in force.
void Reset_Graphics(Visualiser& v) {
    LTCX_UI::Kit& kit = v.kit;
    kit.Select_Window(LTCX_UI::Main_Window);
    kit.Clear_To_Colour(Colour{0, 0, 0});
    kit.Set_Exclusive_Or(false);
    kit.Set_Fill(Fill_Mode::Outline);
    kit.Set_Line_Style({});
    kit.Set_Area(0, 0, 1, 1);
    Set_User_Units(kit, 0, 0, 1, 1);
    kit.Clear_To_Colour(Colour{0, 0, 0});
}

void Draw_Title_Screen(Visualiser& v) {
    LTCX_UI::Kit& kit = v.kit;
    kit.Select_Window(LTCX_UI::Main_Window);
    kit.Clear_To_Colour(Colour{0, 0, 0});
    // Read after the main window is selected, so the units put back at the end are its own.
    const LTCX_UI::Drawing_State saved = kit.State();
    Set_User_Units(kit, 0, 0, 1, 1);
    kit.Set_Colour(Named("Yellow"));
    kit.Set_Text_Style(Font(103, 1, Text_Justify::Centre));
    kit.Set_Text_Size(0.04, 0.06);
    kit.Text(0.5, 0.65, "Reciprocal Lattice Visualizer");
    kit.Set_Text_Style(Font(101, 1, Text_Justify::Centre));
    kit.Set_Text_Size(0.015, 0.03);
    kit.Text(0.5, 0.35, "02.00  June - 2013");
    if (v.plot.Plane_Unfit && v.view.Mode_2D) kit.Text(0.5, 0.2, "No nodes spanning a plane to draw");
    kit.Set_Text_Style(Font(101, 0, Text_Justify::Centre));
    Restore_User_Units(kit, saved);
}

void Fit_Plot_To_Window(Visualiser& v) {
    const LTCX_UI::Pixel_Size size = v.kit.Window_Size(LTCX_UI::Main_Window);
    const double w = size.width, h = size.height;
    // The limits start inverted: the first coordinate replaces them, and without any coordinate
    // the maximum stays below the minimum, which the tests further down take as nothing to fit.
    float xmin = Huge, xmax = -Huge, ymin = Huge, ymax = -Huge;
    if (v.view.Mode_2D) {
        for (int n = 0; n < v.refl.Plane_Nodes.NRef && n < int(v.refl.Node_Coords.size()); ++n) {
            const Vec3f& c = v.refl.Node_Coords[n];
            xmin = std::min(xmin, c[0]), xmax = std::max(xmax, c[0]);
            ymin = std::min(ymin, c[1]), ymax = std::max(ymax, c[1]);
        }
    } else if (v.view.Mode_3D) {
        if (v.view.ED_Loaded && v.crystal.D_Min > 0) {
            xmin = ymin = -1.0f / v.crystal.D_Min;
            xmax = ymax = 1.0f / v.crystal.D_Min;
        } else {
            for (int p = 0; p < v.points.Num_Points && p < int(v.points.Point_Table.size()); ++p) {
                const auto& t = v.points.Point_Table[p];
                xmin = std::min(xmin, t[0]), xmax = std::max(xmax, t[0]);
                ymin = std::min(ymin, t[1]), ymax = std::max(ymax, t[1]);
            }
            // Widens the range so that the origin is in the middle: -0.2 to 0.5 becomes -0.5 to
            // 0.5. Without points both ends are equally large, the else branch applies and the
            // range stays inverted.
            if (std::abs(xmax) > std::abs(xmin)) xmin = -xmax; else xmax = -xmin;
            if (std::abs(ymax) > std::abs(ymin)) ymin = -ymax; else ymax = -ymin;
        }
    } else {
        const auto& l = v.view.Plot_Limits;
        xmin = l[0], xmax = l[1], ymin = l[2], ymax = l[3];
    }
    // A plane whose nodes span no area (none, or all on one line) cannot
    // be scaled: the view falls back to the title screen with a note.
    v.plot.Plane_Unfit = v.view.Mode_2D && !(xmax > xmin && ymax > ymin);
    // Outside the 3D view the return leaves the previous Zoom, limits and units in force.
    // Plane_Unfit above depends on the extent alone, so a window without size does not mark a
    // plane as unfit.
    if (!(xmax > xmin) || !(ymax > ymin) || w <= 0 || h <= 0) {
        if (v.view.Mode_3D) {  // no point yet: the axes at a scale of the resolution sphere
            const float r = v.crystal.D_Min > 0 ? 1.0f / v.crystal.D_Min : 1.0f;
            xmin = ymin = -r, xmax = ymax = r;
        } else {
            return;
        }
    }
    v.view.Plot_Limits = {xmin, xmax, ymin, ymax};
    // One scale serves both directions, so circles stay round, and the tighter direction fills 90
    // percent. In a window of 800 by 600, limits of -0.5 to 0.5 give min(720, 540) = 540; margins
    // of 130 and 30 then make the units run from -400 to 400 and from -300 to 300.
    const double zoom = std::min(0.9 * w / (double(xmax) - xmin), 0.9 * h / (double(ymax) - ymin));
    v.view.Zoom = float(zoom);
    const double mx = (w - (double(xmax) - xmin) * zoom) / 2, my = (h - (double(ymax) - ymin) * zoom) / 2;
    Set_User_Units(v.kit, xmin * zoom - mx, ymin * zoom - my, xmax * zoom + mx, ymax * zoom + my);
}

void Draw_Plane_Axes_Legend(Visualiser& v) {
    LTCX_UI::Kit& kit = v.kit;
    const LTCX_UI::Drawing_State saved = kit.State();
    Set_User_Units(kit, 0, 0, 1, 1);
    kit.Set_Colour(Named("white"));
    kit.Set_Text_Style(Font(101, 3, Text_Justify::Left));
    kit.Set_Text_Size(0.008, 0.02);
    const Mat3f& g = v.crystal.Cells[0].GR;
    const int d = v.view.View_Direction;
    float t = 0;
    std::string name1, name2;
    if (d >= 1 && d <= 3) {
        static constexpr const char* names[3] = {"a*", "b*", "c*"};
        const int i1 = d % 3, i2 = (d + 1) % 3;  // b* c*, c* a*, a* b*
        Vec3f e1{}, e2{};
        e1[i1] = 1, e2[i2] = 1;
        const float n = Length(e1, g) * Length(e2, g);
        t = n > 0 ? Metric_Product(e1, e2, g) / n : 0;
        name1 = names[i1], name2 = names[i2];
    } else if (d == 4) {
        const Vec3f e1 = Real(v.plot.Zone_Vector_1), e2 = Real(v.plot.Zone_Vector_2);
        const float n = Length(e1, g) * Length(e2, g);
        t = n > 0 ? Metric_Product(e1, e2, g) / n : 0;
        name1 = Three_Fields(v.plot.Zone_Vector_1), name2 = Three_Fields(v.plot.Zone_Vector_2);
    }
    // Rounding can carry the cosine just past 1, and the root taken for tip_y would then be NaN.
    t = std::clamp(t, -1.0f, 1.0f);
    // The units run 0 to 1 across the window both ways: an upward length in
    // them is the window's width over its height times a sideways one, so
    // the angle between the arrows on screen is the angle between the axes.
    const LTCX_UI::Pixel_Size size = kit.Window_Size(LTCX_UI::Main_Window);
    const double aspect = size.width > 0 && size.height > 0 ? double(size.width) / size.height : 1.0;
    // For t = 0 in a window of 800 by 600 the rise is 0.08 times 1.333, or 0.107, which is 64
    // pixels, as many as 0.08 across.
    const double tip_x = 0.02 + 0.08 * t, tip_y = 0.02 + 0.08 * aspect * std::sqrt(1.0 - double(t) * t);
    kit.Plot_Arrow(0.02, 0.02, 0.08, 0.02, 0.015);
    kit.Text(0.09, 0.02, name1);
    kit.Plot_Arrow(0.02, 0.02, tip_x, tip_y, 0.015);
    kit.Text(tip_x + 0.01, tip_y, name2);
    Default_Font(kit);
    Restore_User_Units(kit, saved);
}

void Draw_Reciprocal_Plane(Visualiser& v) {
    if (!v.view.Mode_2D) return;
    if (v.plot.Plane_Unfit) {
        // The title screen reads the same flag and adds the note that tells the user why no plane
        // is shown.
        Draw_Title_Screen(v);
        return;
    }
    LTCX_UI::Kit& kit = v.kit;
    kit.Clear_To_Colour(Colour{0, 0, 0});
    const Mat3f& g = v.crystal.Cells[0].GR;
    if (v.view.Show_Cell) Draw_Mesh(v, g);

    const double z = v.view.Zoom;
    const Refl_List_Type& nodes = v.refl.Plane_Nodes;
    kit.Set_Colour(Colour_From_RGB(v.plot.Node_Colour));
    kit.Set_Fill(Fill_Mode::Solid);
    for (int n = 0; n < nodes.NRef; ++n) {
        // Absent nodes get no dot here; Draw_Absences rings them when absences are switched on.
        if (LTCX_Reflections_Utilities::Hkl_Absenti(Layer_Indices(v, nodes.Ref[n].H), v.crystal.SpG)) continue;
        const Vec3f& c = v.refl.Node_Coords[n];
        // The radius is not multiplied by Zoom, so the dots keep their size at any scale, unlike
        // the intensity discs.
        kit.Plot_Disc(c[0] * z, c[1] * z, 0.1, 1);
    }
    kit.Set_Fill(Fill_Mode::Outline);
    kit.Set_Colour(Colour{0, 0, 255});
    // Generate_Plane_Nodes leaves out the zero vector, so the origin is marked separately. The
    // spans below do not own this array, which must therefore last until Plot_Data has run.
    const double origin[1] = {0};
    LTCX_UI::Data_Set marker;
    marker.x = std::span<const double>(origin), marker.y = std::span<const double>(origin);
    marker.colour = Colour{0, 0, 255};
    marker.marker = LTCX_UI::Marker_Shape::Plus;
    kit.Plot_Data(marker);

    if (v.view.Show_Intensities) Draw_Intensities(v);
    if (v.view.Show_Absences) Draw_Absences(v);
    if (v.view.Show_Circles) Draw_Circles(v);
    Draw_Plane_Axes_Legend(v);

    v.plot.Layer_Label = Layer_Label(v);
    const LTCX_UI::Drawing_State saved = kit.State();
    Set_User_Units(kit, 0, 0, 1, 1);
    kit.Set_Colour(Named("Yellow"));
    kit.Set_Text_Style(Font(101, 1, Text_Justify::Right));
    kit.Set_Text_Size(0.01, 0.03);
    kit.Text(0.95, 0.95, v.plot.Layer_Label);
    Default_Font(kit);
    Restore_User_Units(kit, saved);
    // Where the plane's coordinates (reciprocal Angstroms) stand in the
    // window, for a user played by a script: a node at c is drawn at c Zoom.
    const LTCX_UI::Point g0 = kit.Plot_To_Graphics(0, 0), g1 = kit.Plot_To_Graphics(z, z);
    // Coordinates 0 and 1 are drawn at 0 and at Zoom, so two points fix the scale on each axis.
    // They must be converted after the plane's units are restored, since the label's units from 0
    // to 1 would give other positions.
    kit.Set_Data_Axes(LTCX_UI::Main_Window, {0, g0.x, 1, g1.x, 0, g0.y, 1, g1.y});
}

}  // namespace Orvane
