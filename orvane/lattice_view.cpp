// The 3D view: the measured points as discs coloured by value, drawn from
// far to near into the off-screen bitmap with the axes and the line
// families of up to three reciprocal cells, then copied to the window; and
// the mouse steps that turn, shift and zoom it.
#include <algorithm>
#include <cmath>

#include "math/math_3d.hpp"
#include "math/sorting.hpp"
#include "orvane/visualiser.hpp"

namespace Orvane {

using LTCX_UI::Colour_From_RGB;
using LTCX_UI::Fill_Mode;

namespace {

// A cell record holds four x, y, z triplets. The first is skipped here, so axis k starts at
// element 3 + 3k: axis 0 is elements 3 to 5 and axis 2 is elements 9 to 11.
Vec3f Axis(const std::array<float, 12>& rec, int k) { return {rec[3 + 3 * k], rec[4 + 3 * k], rec[5 + 3 * k]}; }

// Lays the three axes out as matrix columns, so that a matrix product acts on each axis
// separately. For example, row 2 of column 1 comes from rec[8].
Mat3f Columns(const std::array<float, 12>& rec) {
    Mat3f m{};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) m[row][col] = rec[3 + 3 * col + row];
    return m;
}

// A point's row holds x, y, z, then the value that picks its colour, then the figure compared with
// D_Min. Rows are visited through the sorted order and never moved, so Point_Visible keeps
// matching them by index.
void Draw_Points(Visualiser& v) {
    const Point_Data& pts = v.points;
    // The count and the table are separate fields, so the smaller one bounds the loops.
    const int n = std::min<int>(pts.Num_Points, int(pts.Point_Table.size()));
    if (n <= 0) return;
    Lattice_Scratch& s = v.scratch;
    s.depth.resize(n);
    s.order.resize(n);
    s.discs.clear();
    s.discs.reserve(n);
    float vmin = 3.4028235e38f, vmax = -3.4028235e38f;
    for (int p = 0; p < n; ++p) {
        // The range covers the hidden points and those below D_Min too, so hiding points does not
        // recolour the rest.
        vmin = std::min(vmin, pts.Point_Table[p][3]), vmax = std::max(vmax, pts.Point_Table[p][3]);
        s.depth[p] = pts.Point_Table[p][2];
    }
    const float step = std::abs(vmax - vmin) / 20.0f;
    LTCX_Math_General::Sort_R(s.depth, n, s.order);
    const double z = v.view.Zoom, radius = 0.007 * z;
    for (int k = 0; k < n; ++k) {
        const int p = s.order[k] - 1;  // the sort numbers from 1
        const auto& t = pts.Point_Table[p];
        if (t[4] < v.crystal.D_Min) continue;
        // A point beyond the end of Point_Visible counts as visible, so an empty list hides
        // nothing.
        if (p < int(pts.Point_Visible.size()) && !pts.Point_Visible[p]) continue;
        const int level = Intensity_Level(t[3], vmin, step, 20);
        // Pan is added before the zoom multiplies, so it is held in the units of the points. The
        // radius also grows with the zoom, which keeps discs in proportion to their spacing.
        s.discs.push_back({(v.view.Pan_X + t[0]) * z, (v.view.Pan_Y + t[1]) * z, radius,
                           Colour_From_RGB(v.plot.Level_Colours[level - 1])});
    }
    v.kit.Plot_Discs(s.discs);
}

// Draws the grid of one cell as straight lines between index triples. Only the x and y of the axes
// are used, so the view is a parallel projection along z.
void Draw_Cell_Lines(Visualiser& v, int cell) {
    const auto& rec = v.axes.Cell_Axes_View[cell];
    const Vec3f e[3] = {Axis(rec, 0), Axis(rec, 1), Axis(rec, 2)};
    const auto& range = v.plot.Cell_Ranges[cell];
    const double z = v.view.Zoom, px = v.view.Pan_X, py = v.view.Pan_Y;
    // Each end is the pan plus the sum of index times axis. With a = (1, 0, 2) the line starts at
    // pan + e0 + 2 e2, and the zoom is applied last.
    auto line = [&](const float a[3], const float b[3]) {
        double x1 = px, y1 = py, x2 = px, y2 = py;
        for (int k = 0; k < 3; ++k) {
            x1 += a[k] * e[k][0], y1 += a[k] * e[k][1];
            x2 += b[k] * e[k][0], y2 += b[k] * e[k][1];
        }
        v.kit.Line(x1 * z, y1 * z, x2 * z, y2 * z);
    };
    // Family f runs along axis f; the two other axes step through their
    // ranges, the higher-numbered one outer, as the cell's grid is laid out.
    for (int f = 0; f < 3; ++f) {
        v.kit.Set_Colour(Colour_From_RGB(v.plot.Cell_Line_Colours[cell][f]));
        // For f = 0, 1, 2 the (outer, inner) pairs are (2, 1), (2, 0) and (0, 1), so the three
        // axes are always distinct. Ranges include both ends: -1 to 1 on both gives nine lines,
        // and a range whose end is below its start gives none.
        const int outer = f == 2 ? 0 : 2, inner = f == 1 ? 0 : 1;
        for (int i = range[outer][0]; i <= range[outer][1]; ++i)
            for (int j = range[inner][0]; j <= range[inner][1]; ++j) {
                float a[3], b[3];
                a[outer] = b[outer] = float(i);
                a[inner] = b[inner] = float(j);
                a[f] = float(range[f][0]), b[f] = float(range[f][1]);
                line(a, b);
            }
    }
}

void Turn(Vec3f& x, int axis, float angle) {
    x = axis == 0 ? LTCX_Math_3D::Rotate_OX(x, angle) : axis == 1 ? LTCX_Math_3D::Rotate_OY(x, angle)
                                                                  : LTCX_Math_3D::Rotate_OZ(x, angle);
}

// All four triplets turn, including the first, so the record stays rigid.
void Turn_Record(std::array<float, 12>& rec, int axis, float angle) {
    for (int k = 0; k < 4; ++k) {
        Vec3f x{rec[3 * k], rec[3 * k + 1], rec[3 * k + 2]};
        Turn(x, axis, angle);
        rec[3 * k] = x[0], rec[3 * k + 1] = x[1], rec[3 * k + 2] = x[2];
    }
}

// The objects a rotation turns, by the drag's selection code: 4 points and
// moving cells (both records), 5 the drawn cells alone, 6 the points and
// the unturned cell records.
void Turn_Objects(Visualiser& v, int code, int axis, float angle) {
    const bool points = code == 4 || code == 6, axes = code == 4 || code == 6, view = code == 4 || code == 5;
    if (points)
        for (int p = 0; p < v.points.Num_Points && p < int(v.points.Point_Table.size()); ++p) {
            auto& t = v.points.Point_Table[p];
            Vec3f x{t[0], t[1], t[2]};
            Turn(x, axis, angle);
            t[0] = x[0], t[1] = x[1], t[2] = x[2];
        }
    // The points turn as a whole, but a cell follows only if its move flag is set. A cell left out
    // keeps its orientation relative to the window.
    for (int c = 0; c < v.crystal.Num_Cells && c < Max_Cells; ++c) {
        if (!v.view.Cell_Move_Flags[c]) continue;
        if (axes) Turn_Record(v.axes.Cell_Axes[c], axis, angle);
        if (view) Turn_Record(v.axes.Cell_Axes_View[c], axis, angle);
    }
}

void Mouse_Move_3D(Visualiser& v, const LTCX_UI::Message& m) {
    View_State& s = v.view;
    if (!s.Drag_Active) return;
    const LTCX_UI::Pixel_Size size = v.kit.Window_Size(LTCX_UI::Main_Window);
    const std::array<float, 4> here = Drag_Point(v, m);
    const float px = here[0], py = here[1];
    const LTCX_UI::Point plot{here[2], here[3]};
    // Differences are taken from the previous move, not from the button press, because Drag_Start
    // is replaced at the end. Each step is therefore applied on top of the last.
    const float dx = px - s.Drag_Start[0], dy = py - s.Drag_Start[1];
    // A drag across the full window width amounts to 180 degrees, so 100 pixels in a window 900
    // wide turn by 20. A window of no size gives no turn instead of a division by zero.
    const float ah = size.width > 0 ? 180.0f * dx / float(size.width) : 0;
    const float av = size.height > 0 ? 180.0f * dy / float(size.height) : 0;
    if (s.Mouse_Tool[0]) {
        if (dx != 0 && s.Show_Intensities) Turn_Objects(v, s.Drag_Code, 1, ah);
        if (dy != 0 && s.Show_Intensities) Turn_Objects(v, s.Drag_Code, 0, av);
    } else if (s.Mouse_Tool[1]) {
        if (dx != 0 && s.Show_Intensities) Turn_Objects(v, s.Drag_Code, 2, ah);
    } else if (s.Mouse_Tool[2]) {
        if (s.Zoom != 0) {
            // Drawing multiplies the pan by the zoom, so the shift is divided by it to keep the
            // picture under the pointer: 50 plot units at zoom 200 add 0.25.
            s.Pan_X += (float(plot.x) - s.Drag_Start[2]) / s.Zoom;
            s.Pan_Y += (float(plot.y) - s.Drag_Start[3]) / s.Zoom;
        }
    } else if (s.Mouse_Tool[3] && s.Show_Intensities) {
        // Only the direction of the move counts, not its length. The factor scales the coordinates
        // themselves and leaves Zoom alone; View_Scale gathers the product of the factors.
        const float f = dy > 0 ? 0.9f : dy < 0 ? 1.1f : 1.0f;
        for (int p = 0; p < v.points.Num_Points && p < int(v.points.Point_Table.size()); ++p)
            for (int k = 0; k < 3; ++k) v.points.Point_Table[p][k] *= f;
        for (auto& rec : v.axes.Cell_Axes_View)
            for (float& x : rec) x *= f;
        s.View_Scale *= f;
    }
    Draw_Lattice_3D(v);
    s.Drag_Start = here;
}

void Mouse_Move_2D(Visualiser& v, const LTCX_UI::Message& m) {
    View_State& s = v.view;
    // Moves over the node-plot window turn its surface; those over the
    // main window follow the node under the pointer.
    if (m.window == LTCX_UI::Main_Window) {
        const LTCX_UI::Point p = v.kit.Graphics_To_Plot(m.x, m.y);
        for (int j = 0; j < v.refl.Plane_Nodes.NRef && j < int(v.refl.Node_Coords.size()); ++j) {
            const Vec3f& c = v.refl.Node_Coords[j];
            // The first node within 5 plot units in both directions wins. When none is that near,
            // Hover_HKL keeps its last value, which the surface plot below also uses.
            if (std::abs(float(p.x) - c[0] * s.Zoom) <= 5 && std::abs(float(p.y) - c[1] * s.Zoom) <= 5) {
                s.Hover_HKL = v.refl.Plane_Nodes.Ref[j].H;
                // The index along the view direction is taken from the chosen layer, not from the
                // node.
                if (s.View_Direction >= 1 && s.View_Direction <= 3)
                    s.Hover_HKL[s.View_Direction - 1] = s.Layer[s.View_Direction - 1];
                Show_HKL_Status(v, s.Hover_HKL);
                break;
            }
        }
        return;
    }
    if (m.window != s.Child_Window || !s.Drag_Active) return;
    // The child window's own frame: its plot position from its graphics
    // units, the same unit square the node plot is laid out in.
    const float x = float(m.x), y = float(m.y);
    Plot_Settings& g = v.plot;
    // Every move message steps by 2 degrees whatever its length. The azimuth wraps at a full turn,
    // while the elevation stops at 0 and 45.
    g.Surface_Azimuth = std::fmod(g.Surface_Azimuth + (x > s.Drag_Start[2] ? 2.0f : -2.0f), 360.0f);
    g.Surface_Elevation = std::clamp(g.Surface_Elevation + (y > s.Drag_Start[3] ? 2.0f : -2.0f), 0.0f, 45.0f);
    s.Drag_Start[2] = x, s.Drag_Start[3] = y;
    Plot_Node_Data(v, s.Hover_HKL, 1);
}

}  // namespace

// Redraws the whole scene from the current records. Discs are filled and come first, so the axes
// and grid lines lie over them.
void Draw_Lattice_3D(Visualiser& v) {
    // Field changes and toggles may come before the 3D view exists: there
    // is no bitmap to draw into yet.
    if (v.view.Plot_Bitmap == 0) return;
    LTCX_UI::Kit& kit = v.kit;
    kit.Select_Image(v.view.Plot_Bitmap);
    kit.Clear_To_Colour(LTCX_UI::Colour{0, 0, 0});
    kit.Set_Colour(LTCX_UI::Colour{255, 255, 255});
    kit.Set_Fill(Fill_Mode::Solid);
    if (v.view.Show_Intensities) Draw_Points(v);
    kit.Set_Fill(Fill_Mode::Outline);
    if (v.crystal.Num_Cells >= 1) {
        const auto& first = v.axes.Cell_Axes_View[0];
        const double z = v.view.Zoom, ox = v.view.Pan_X * z, oy = v.view.Pan_Y * z;
        for (int k = 0; k < 3; ++k) {
            const Vec3f e = Axis(first, k);
            kit.Set_Colour(Colour_From_RGB(v.plot.Cell_Line_Colours[0][k]));
            kit.Line(ox, oy, (v.view.Pan_X + e[0]) * z, (v.view.Pan_Y + e[1]) * z);
        }
        // Recomputed on each redraw from the first cell's drawn axes, so it follows whatever
        // turned or scaled them. Without a cell it keeps its former value.
        v.view.View_Rotation = Product(Columns(first), v.axes.Axes_Inverse);
        for (int c = 0; c < v.crystal.Num_Cells && c < Max_Cells; ++c)
            if (v.view.Cell_Plot_Flags[c]) Draw_Cell_Lines(v, c);
    }
    // The bitmap is the drawing target until here; the window must be selected again before the
    // finished picture is copied to it.
    kit.Select_Window(LTCX_UI::Main_Window);
    kit.Copy_Image(v.view.Plot_Bitmap, LTCX_UI::Main_Window);
}

void Set_Spot_Rotation(Visualiser& v) {
    // Before any cell change the spots turn with the first drawn cell.
    const bool unset = std::all_of(v.axes.Spot_Axes.begin(), v.axes.Spot_Axes.end(), [](float x) { return x == 0; });
    const auto& rec = unset ? v.axes.Cell_Axes_View[0] : v.axes.Spot_Axes;
    v.view.Spot_Rotation = Product(Columns(rec), v.axes.Axes_Inverse);
}

// Returns whole pixels in elements 0 and 1 and the plot position in 2 and 3, the order in which
// Drag_Start is read. Outside the main window the message's own coordinates serve as the plot
// position.
std::array<float, 4> Drag_Point(Visualiser& v, const LTCX_UI::Message& m) {
    const LTCX_UI::Pixel_Size size = v.kit.Window_Size(m.window);
    const LTCX_UI::Point pixel = v.kit.State().Graphics_To_Pixel({m.x, m.y}, size);
    const LTCX_UI::Point plot = m.window == LTCX_UI::Main_Window ? v.kit.Graphics_To_Plot(m.x, m.y)
                                                                 : LTCX_UI::Point{m.x, m.y};
    return {std::floor(float(pixel.x)), std::floor(float(pixel.y)), float(plot.x), float(plot.y)};
}

// Shift wins when both keys are held. The result is the selection code that Turn_Objects reads.
int Drag_Code(const LTCX_UI::Message& m) { return m.shift ? 5 : m.control ? 6 : 4; }

void Mouse_Move(Visualiser& v, const LTCX_UI::Message& m) {
    // The 3D mode takes precedence if both flags are set; with neither, the move is ignored.
    if (v.view.Mode_3D)
        Mouse_Move_3D(v, m);
    else if (v.view.Mode_2D)
        Mouse_Move_2D(v, m);
}

}  // namespace Orvane
