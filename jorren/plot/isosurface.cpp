// The isosurface view: lib/maps' mesh at a sigma level, turned and shaded
// by depth.
#include <cmath>
#include <numbers>
#include <optional>

#include "jorren/jorren.hpp"
#include "maps/maps_calculations.hpp"
#include "math/fixed_text.hpp"
#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/string_numbers.hpp"
#include "symmetry/operator_algebra.hpp"

#include <fstream>

namespace Jorren {

namespace {

constexpr double Deg = std::numbers::pi / 180.0;

// Palette entries 83 (front) to 95 (back) as greys, lighter in front.
LTCX_UI::Colour Depth_Shade(int entry) {
    // The clamp keeps the grey within 82 to 250, so the cast to unsigned char cannot wrap: entry
    // 83 gives 250, entry 89 gives 250 - 14 * 6 = 166 and entry 95 gives 82.
    const int t = std::clamp(entry, 83, 95) - 83;
    const auto g = static_cast<unsigned char>(250 - 14 * t);
    return {g, g, g};
}

// Turns the mesh points by the rotation m (rows), and the view matrix with it.
void Turn(Jorren_State& s, const LTCX_Math::Mat3<double>& m) {
    // The points are held relative to iso_centre, so a turn about the origin is a turn about the
    // centre of the scene. Mesh and atoms must get the same matrix, or the surface would slide
    // away from the bonds. The plot window is left alone, so the scale does not change while
    // turning.
    Plot_State& p = s.plot;
    for (std::size_t k = 0; k + 2 < p.mesh_cart.size(); k += 3) {
        // The three coordinates are copied before the first one is overwritten, since each new
        // value needs all the old ones.
        const double x = p.mesh_cart[k], y = p.mesh_cart[k + 1], z = p.mesh_cart[k + 2];
        p.mesh_cart[k] = float(m[0][0] * x + m[0][1] * y + m[0][2] * z);
        p.mesh_cart[k + 1] = float(m[1][0] * x + m[1][1] * y + m[1][2] * z);
        p.mesh_cart[k + 2] = float(m[2][0] * x + m[2][1] * y + m[2][2] * z);
    }
    for (std::size_t k = 0; k + 2 < p.enl_cart.size(); k += 3) {
        const double x = p.enl_cart[k], y = p.enl_cart[k + 1], z = p.enl_cart[k + 2];
        p.enl_cart[k] = float(m[0][0] * x + m[0][1] * y + m[0][2] * z);
        p.enl_cart[k + 1] = float(m[1][0] * x + m[1][1] * y + m[1][2] * z);
        p.enl_cart[k + 2] = float(m[2][0] * x + m[2][1] * y + m[2][2] * z);
    }
    // The new turn goes on the left of the product, so view_matrix holds all turns since the last
    // mesh was built and its transpose undoes them. The sum is built in v because the old matrix
    // is read until the last element is done.
    LTCX_Math::Mat3<double> v{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t q = 0; q < 3; ++q) v[i][j] += m[i][q] * p.view_matrix[q][j];
    p.view_matrix = v;
}

// The plot window over the least to the greatest x and y of the points,
// widened by a fifth of each range on both sides.
void Window_From(Plot_State& p, const std::vector<float>& xyz) {
    // Without a whole point the old window stays. Otherwise the margin comes from the range: x
    // from -2 to 3 gives a margin of 1 and a window from -3 to 4.
    if (xyz.size() < 3) return;
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    for (std::size_t k = 0; k + 2 < xyz.size(); k += 3) {
        x0 = std::min(x0, xyz[k]);
        x1 = std::max(x1, xyz[k]);
        y0 = std::min(y0, xyz[k + 1]);
        y1 = std::max(y1, xyz[k + 1]);
    }
    const float wx = 0.2f * (x1 - x0), wy = 0.2f * (y1 - y0);
    p.cart_x_min = x0 - wx, p.cart_x_max = x1 + wx;
    p.cart_y_min = y0 - wy, p.cart_y_max = y1 + wy;
}

// Fits the window to the mesh only where nothing else has set it: Iso_Limits_Dialog makes its own
// window and Centre_Enl_Atoms fits it to the atoms. An empty mesh keeps the last window, as it has
// no extent to offer.
void Window_From_Mesh(Plot_State& p) {
    if (p.iso_limits_set || p.mesh_count == 0 || p.enl_loaded) return;
    Window_From(p, p.mesh_cart);
}

}  // namespace

// Runs linearly from 95 at z_min to 83 at z_max and cuts off the decimals. With limits -2 and 2, z
// = 0 gives (2 * 83 + 2 * 95) / 4 = 89 and z = 1 gives 86. Equal limits return 95 at once, which
// avoids a division by zero.
int Depth_Colour(float z, float z_min, float z_max) {
    if (z_max == z_min) return 95;
    return int(std::min(95.0f, ((z - z_min) * 83.0f - (z - z_max) * 95.0f) / (z_max - z_min)));
}

// Makes the mesh anew from the map and leaves the scene unturned, centred and with view_matrix at
// identity. With in_box the mesh is limited to iso_box, in fractions of the cell. A caller that
// wants to keep the view must copy view_matrix first and pass the copy to Turn afterwards, as
// Iso_Sigma_Dialog does. The result is false when the calculation was not complete; the points
// that were found are stored all the same.
bool Build_Iso_Mesh(Jorren_State& s, bool in_box) {
    Plot_State& p = s.plot;
    const Fourier_Map& m = s.map;
    // The scene starts unturned: the atoms are turned back with the view.
    const LTCX_Math::Mat3<double>& v = p.view_matrix;
    // The indices run down the columns of v: this is the transpose, which for a rotation is the
    // inverse. As v refers to view_matrix itself, the loop has to come before the matrix is reset
    // further down.
    for (std::size_t k = 0; k + 2 < p.enl_cart.size(); k += 3) {
        const double x = p.enl_cart[k], y = p.enl_cart[k + 1], z = p.enl_cart[k + 2];
        p.enl_cart[k] = float(v[0][0] * x + v[1][0] * y + v[2][0] * z);
        p.enl_cart[k + 1] = float(v[0][1] * x + v[1][1] * y + v[2][1] * z);
        p.enl_cart[k + 2] = float(v[0][2] * x + v[1][2] * y + v[2][2] * z);
    }
    std::optional<LTCX_Maps_Calculations::Map_Limits> window;
    if (in_box)
        window = LTCX_Maps_Calculations::Map_Limits{
            {{p.iso_box[0], p.iso_box[1]}, {p.iso_box[2], p.iso_box[3]}, {p.iso_box[4], p.iso_box[5]}}};
    // The sigma level is turned into a density: 3 sigma with a rho_sigma of 0.2 and a mean of 0.05
    // gives 0.65.
    const float level = p.iso_sigma * m.rho_sigma + m.rho_mean;
    const std::size_t room = std::size_t(LTCX_Maps_Calculations::Max_Points);
    // The point array has a fixed size, so it is allocated on first use and kept for later meshes.
    if (p.mesh_points.rows() != 4 || p.mesh_points.cols() != room) p.mesh_points.resize(4, room);
    std::array<int, 1> count{};
    const std::array<float, 1> levels{level};
    LTCX_Maps_Calculations::Init_Err_Maps();
    const bool complete = LTCX_Maps_Calculations::Calculate_Mesh(m.rho, {m.nx, m.ny, m.nz}, 1, levels, "TT", count,
                                                                 p.mesh_points, {window, std::nullopt});
    // Cutting the count to the columns of mesh_points keeps the loop below inside the array,
    // whatever count comes back.
    p.mesh_count = std::min(count[0], int(room));
    p.mesh_cart.resize(std::size_t(p.mesh_count) * 3);
    p.mesh_types.resize(std::size_t(p.mesh_count));
    std::array<double, 3> sum{};
    for (int k = 0; k < p.mesh_count; ++k) {
        // Rows 0 to 2 of a column are the fractional position of the point. The sum is taken over
        // the Cartesian values, so the centre is a mean in space and not in cell fractions.
        const auto c = Frac_To_Cart(s, {p.mesh_points(0, std::size_t(k)), p.mesh_points(1, std::size_t(k)),
                                        p.mesh_points(2, std::size_t(k))});
        for (std::size_t a = 0; a < 3; ++a) {
            p.mesh_cart[std::size_t(k) * 3 + a] = float(c[a]);
            sum[a] += c[a];
        }
        // The fourth row carries the group type as a real number; it is rounded, not cut, so that
        // 2.9999 is still type 3. Draw_IsoSurface reads it to find how many points make a polygon.
        p.mesh_types[std::size_t(k)] = std::int8_t(std::lround(p.mesh_points(3, std::size_t(k))));
    }
    // With an atom list the scene is centred on the atoms (Centre_Enl_Atoms).
    if (!p.enl_loaded)
        for (std::size_t a = 0; a < 3; ++a) p.iso_centre[a] = p.mesh_count ? sum[a] / p.mesh_count : 0.0;
    // k % 3 picks the axis of a flat x, y, z list. With atoms loaded iso_centre is theirs, so mesh
    // and atoms end up in the same frame.
    for (std::size_t k = 0; k < p.mesh_cart.size(); ++k) p.mesh_cart[k] -= float(p.iso_centre[k % 3]);
    // From here on the matrix matches the stored points again: mesh and atoms are both unturned.
    p.view_matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    Window_From_Mesh(p);
    // A mesh cut short at the room of the point array is said so, not drawn silently short.
    if (!complete) Show_Error_Message(s, LTCX_Text::Trimmed(LTCX_Maps_Calculations::ERR_Maps_Mess));
    return complete;
}

// Switches the window from the 2D views to the isosurface. Choosing it again while it is shown
// does nothing, so the turned scene is not rebuilt. Mode 4 is also what Hard_Copy tests to pick
// the drawing routine for an export.
void Start_IsoSurface(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    if (p.mode == 4) return;
    p.mode = 4;
    k.Set_Menu_Check(Cmd_Contour_2D, false);
    k.Set_Menu_Check(Cmd_Fill_Contour_2D, false);
    k.Set_Menu_Check(Cmd_Contour_3D, false);
    k.Set_Menu_Check(Cmd_Isosurface, true);
    for (int id : {Cmd_Perspective, Cmd_Layer_Up, Cmd_Layer_Down, Cmd_Add_Layers, Cmd_Simulation, Cmd_Pointer,
                   Cmd_Atoms_On, Cmd_Export_ASC, Cmd_Legends, Cmd_Define_Plane, Cmd_Foreground})
        k.Set_Menu_Enabled(id, false);
    k.Set_Status_Text(1, "");
    k.Report_Mouse(true, true, true);
    // The atoms come before the mesh: when a list loads, iso_centre is set from it and
    // Build_Iso_Mesh then subtracts that centre from the mesh. The result is not needed, since
    // without a list the surface is shown alone.
    Read_Enl_List(s);
    Build_Iso_Mesh(s);
    Draw_IsoSurface(s);
}

// Draws the stored scene into plot.bitmap and then copies it to the window; it changes neither
// points nor view, so it may be called after any change to them. Hard_Copy uses the same path with
// a page image as the bitmap. The bonds go down first and the polygons over them.
void Draw_IsoSurface(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    if (!p.bitmap) return;
    k.Select_Image(p.bitmap);
    k.Clear_To_Colour(LTCX_UI::Colour_From_RGB(p.background_colour));
    k.Set_Area(0, 0, 1, 1);
    k.Set_Units(0, 0, 1, 1);
    k.Set_Plot_Area(0, 1, 0, 1);
    k.Set_Plot_Units(p.cart_x_min, p.cart_x_max, p.cart_y_min, p.cart_y_max);
    // Bonds, from the back: each entry to its bonded entries not behind it.
    if (p.enl_loaded) {
        // Pairs sort by z first, and a greater z is nearer to the viewer, so bonds starting
        // further back are drawn earlier. Equal depths fall back on the entry number, which keeps
        // the order the same from one drawing to the next.
        std::vector<std::pair<float, std::size_t>> order;
        for (std::size_t e = 0; e < p.enl.size(); ++e) order.push_back({p.enl_cart[e * 3 + 2], e});
        std::sort(order.begin(), order.end());
        std::vector<LTCX_UI::Segment> bonds;
        for (const auto& [z, e] : order)
            for (int b : p.enl[e].bonded) {
                // Bond numbers count the entries of the list from 1, so 3 means index 2. They are
                // not checked on reading, and a number outside the list is passed over here.
                if (b < 1 || std::size_t(b) > p.enl.size()) continue;
                const std::size_t o = std::size_t(b - 1);
                // A pair in which both entries name each other gives one line, drawn from the
                // further one: with depths -1 and 2 the bond is taken at -1 and skipped at 2.
                if (p.enl_cart[o * 3 + 2] < z) continue;
                bonds.push_back({p.enl_cart[e * 3], p.enl_cart[e * 3 + 1], p.enl_cart[o * 3], p.enl_cart[o * 3 + 1]});
            }
        k.Set_Colour_RGB(p.foreground_colour);
        k.Plot_Segments(bonds);
    }
    // The depth range is taken from the points as now turned, so the greys are spread afresh over
    // the visible depth after each rotation.
    float z0 = 1e30f, z1 = -1e30f;
    for (std::size_t q = 2; q < p.mesh_cart.size(); q += 3) {
        z0 = std::min(z0, p.mesh_cart[q]);
        z1 = std::max(z1, p.mesh_cart[q]);
    }
    // Mask_Outside_Section fills the same batch, so it has to be emptied before use.
    LTCX_UI::Polygon_Batch& b = p.iso_batch;
    b.Clear();
    int q = 0;
    while (q < p.mesh_count) {
        // The type of the first point of a group decides how many points belong to it; a type
        // outside 1 to 6 is read as a triangle.
        const int type = p.mesh_types[std::size_t(q)];
        const int size = type >= 1 && type <= 6 ? LTCX_Maps_Calculations::Mesh_Group_Size[std::size_t(type)] : 3;
        // A group cut off at the end of the mesh is dropped, as its missing points would be read
        // past the array: with 10 points in threes, the walk stops at q = 9 because 12 > 10.
        if (q + size > p.mesh_count) break;
        // Triangles (type 1) as they are; the polygon forms as one polygon.
        for (int v = 0; v < size; ++v)
            b.points.push_back({p.mesh_cart[std::size_t(q + v) * 3], p.mesh_cart[std::size_t(q + v) * 3 + 1]});
        b.counts.push_back(size);
        // One grey per polygon, from the depth of its first point.
        b.colours.push_back(Depth_Shade(Depth_Colour(p.mesh_cart[std::size_t(q) * 3 + 2], z0, z1)));
        q += size;
    }
    k.Plot_Polygons(b);
    k.Set_Colour_RGB(p.foreground_colour);
    k.Select_Window(LTCX_UI::Main_Window);
    if (p.page_size.width == 0) k.Copy_Image(p.bitmap, LTCX_UI::Main_Window);  // a page stays off the screen
}

// Reads the atoms and bonds to show with the surface from the code file's name plus ".enl".
// Everything is collected in local lists and stored only when all lines have passed, so a false
// result leaves the earlier list as it was. A file that cannot be opened, has fewer than two lines
// or holds no entry is passed over silently; a bad entry is reported with its line.
bool Read_Enl_List(Jorren_State& s) {
    Plot_State& p = s.plot;
    const Fourier_Map& m = s.map;
    const std::string name = std::string(LTCX_Text::Trimmed(m.code_file)) + ".enl";
    std::ifstream in(LTCX_Files::To_Path(name));
    if (!in) return false;
    std::vector<std::string> lines;
    for (std::string line; LTCX_Lines::Get_Line(in, line);) lines.push_back(line);
    if (lines.size() < 2) return false;
    std::vector<Plot_State::Enl_Entry> entries;
    std::vector<float> frac;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        // An exclamation mark counts as a comment only in the first column. Skipped lines still
        // advance n, so the number in a message is the line of the file.
        if (!line.empty() && line[0] == '!') continue;
        if (LTCX_Text::Trimmed(line).empty()) continue;
        std::array<float, 64> v{};
        std::array<int, 64> iv{};
        int count = 0;
        LTCX_String_Utilities::GetNum(line, v, iv, count);
        auto fail = [&](const std::string& what) {
            Show_Error_Message(s, what + " in " + name + ", line " + std::to_string(n + 1));
            return false;
        };
        if (count < 3) return fail("An entry needs an atom, an operator and a bond count");
        Plot_State::Enl_Entry e;
        e.atom = iv[0];
        e.operator_number = iv[1];
        // The test for three numbers above keeps the upper bound from going below zero, as
        // std::clamp requires. The line "1 1 4 2 3" announces four bonds but holds two, so two are
        // read; a negative count gives none.
        const int bonded = std::clamp(iv[2], 0, count - 3);  // as many as the line holds
        for (int b = 0; b < bonded; ++b) e.bonded.push_back(iv[std::size_t(3 + b)]);
        // Atoms and operators are numbered from 1 in the file, hence the range tests before the
        // subtraction of 1 below.
        if (e.atom < 1 || e.atom > int(m.atoms.Atom.size())) return fail("No atom " + std::to_string(e.atom));
        const auto& ops = m.space_group.SymOp;
        if (e.operator_number < 1 || e.operator_number > int(ops.size()))
            return fail("No symmetry operator " + std::to_string(e.operator_number));
        const auto x = LTCX_Crystallographic_Symmetry::ApplySO(ops[std::size_t(e.operator_number - 1)],
                                                              m.atoms.Atom[std::size_t(e.atom - 1)].X);
        // frac grows by three values for each entry kept, so entry e has its position at e * 3.
        frac.insert(frac.end(), x.begin(), x.end());
        entries.push_back(std::move(e));
    }
    if (entries.empty()) return false;
    p.enl = std::move(entries);
    p.enl_cart.resize(frac.size());
    for (std::size_t e = 0; e < p.enl.size(); ++e) {
        const auto c = Frac_To_Cart(s, {frac[e * 3], frac[e * 3 + 1], frac[e * 3 + 2]});
        // Rounding remains of up to 0.0001 become exactly zero, so that atoms meant to lie on an
        // axis do so.
        for (std::size_t a = 0; a < 3; ++a) p.enl_cart[e * 3 + a] = std::fabs(c[a]) <= 1.0e-4 ? 0.0f : float(c[a]);
    }
    p.enl_loaded = true;
    Centre_Enl_Atoms(s);
    return true;
}

// Moves the atoms so that their mean lies at the origin and keeps that mean in iso_centre, for the
// mesh and for Iso_Limits_Dialog. Atoms at x = 1, 2 and 6 have centre 3, become -2, -1 and 3 and
// give a window from -3 to 4. It expects coordinates as read: on atoms already centred it would
// replace iso_centre by about zero and lose their true place.
void Centre_Enl_Atoms(Jorren_State& s) {
    Plot_State& p = s.plot;
    const std::size_t n = p.enl_cart.size() / 3;
    if (n == 0) return;
    std::array<double, 3> sum{};
    for (std::size_t k = 0; k < p.enl_cart.size(); ++k) sum[k % 3] += p.enl_cart[k];
    for (std::size_t a = 0; a < 3; ++a) p.iso_centre[a] = sum[a] / double(n);
    for (std::size_t k = 0; k < p.enl_cart.size(); ++k) p.enl_cart[k] -= float(p.iso_centre[k % 3]);
    Window_From(p, p.enl_cart);
}

// A positive angle in degrees turns +y towards +z.
void Rotate_X(Jorren_State& s, double d) {
    const double c = std::cos(d * Deg), n = std::sin(d * Deg);
    Turn(s, {{{1, 0, 0}, {0, c, -n}, {0, n, c}}});
}
// A positive angle turns +z towards +x, so the near side of the scene moves to the right.
void Rotate_Y(Jorren_State& s, double d) {
    const double c = std::cos(d * Deg), n = std::sin(d * Deg);
    Turn(s, {{{c, 0, n}, {0, 1, 0}, {-n, 0, c}}});
}
// A positive angle turns +x towards +y, in the plane of the screen.
void Rotate_Z(Jorren_State& s, double d) {
    const double c = std::cos(d * Deg), n = std::sin(d * Deg);
    Turn(s, {{{c, -n, 0}, {n, c, 0}, {0, 0, 1}}});
}

// Turns or scales the scene by the pointer's way since the last call. The left button turns about
// y and x, the right button turns about z and scales the mesh.
void Iso_Pointer_Move(Jorren_State& s, double gx, double gy) {
    Plot_State& p = s.plot;
    const LTCX_UI::Point u = s.kit.Graphics_To_Plot(gx, gy);
    const LTCX_UI::Point last = s.kit.Graphics_To_Plot(p.mouse_x, p.mouse_y);
    const double dx = u.x - last.x, dy = u.y - last.y;
    // The position is stored before the buttons are looked at, so moves without a button count too
    // and a drag starts without a jump.
    p.mouse_x = float(gx);
    p.mouse_y = float(gy);
    // A move over the whole window width is 45 degrees: with a window 10 wide, a step of 2 gives 9
    // degrees. The lower bound prevents a division by zero when the window has no width.
    const double a = 45.0 * dx / std::max(1e-6f, p.cart_x_max - p.cart_x_min);
    const double b = 45.0 * dy / std::max(1e-6f, p.cart_y_max - p.cart_y_min);
    if (p.mouse_button == int(LTCX_UI::Mouse_Button::Left)) {
        if (dx != 0) Rotate_Y(s, a);
        if (dy != 0) Rotate_X(s, b);
    } else if (p.mouse_button == int(LTCX_UI::Mouse_Button::Right)) {
        if (dx != 0) Rotate_Z(s, -a);
        // The factor depends on the direction alone, not on the length of the move. The window
        // limits stay, so the mesh grows or shrinks on the screen about its centre; a rebuilt mesh
        // is back at its true size.
        if (dy != 0)
            for (float& v : p.mesh_cart) v *= dy > 0 ? 1.05f : 0.95f;
    } else {
        return;
    }
    Draw_IsoSurface(s);
}

namespace {

using LTCX_UI::Control_Kind;

// Built on the first call and kept, so the returned reference stays valid. Iso_Sigma_Dialog
// reaches the field by its number 1256 and takes button 1 as acceptance.
const LTCX_UI::Dialog_Template& Sigma_Level_Template() {
    static const LTCX_UI::Dialog_Template t{120,
                                            "Isosurface Level",
                                            "MS Sans Serif",
                                            8,
                                            150,
                                            60,
                                            {{1318, Control_Kind::Label, "Sigma Level:", 10, 12, 50, 10},
                                             {1256, Control_Kind::Edit_Field, "", 65, 10, 50, 12},
                                             {1, Control_Kind::Default_Push_Button, "OK", 15, 36, 50, 14},
                                             {2, Control_Kind::Push_Button, "Cancel", 85, 36, 50, 14}},
                                            2};
    return t;
}

// The three coordinate fields must keep consecutive numbers, as Iso_Limits_Dialog addresses them
// as 1261 + f.
const LTCX_UI::Dialog_Template& Iso_Limits_Template() {
    static const LTCX_UI::Dialog_Template t{121,
                                            "Limits of the Isosurface",
                                            "MS Sans Serif",
                                            8,
                                            180,
                                            110,
                                            {{1319, Control_Kind::Group_Box, "Central Point", 5, 5, 170, 44},
                                             {1320, Control_Kind::Label, "x/a", 15, 16, 40, 10},
                                             {1321, Control_Kind::Label, "y/b", 65, 16, 40, 10},
                                             {1322, Control_Kind::Label, "z/c", 115, 16, 40, 10},
                                             {1261, Control_Kind::Edit_Field, "", 12, 28, 45, 12},
                                             {1262, Control_Kind::Edit_Field, "", 62, 28, 45, 12},
                                             {1263, Control_Kind::Edit_Field, "", 112, 28, 45, 12},
                                             {1323, Control_Kind::Label, "Range (Å)", 15, 60, 50, 10},
                                             {1260, Control_Kind::Edit_Field, "", 70, 58, 45, 12},
                                             {1, Control_Kind::Default_Push_Button, "OK", 25, 86, 50, 14},
                                             {2, Control_Kind::Push_Button, "Cancel", 105, 86, 50, 14}},
                                            2};
    return t;
}

}  // namespace

void Iso_Sigma_Dialog(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    double value = p.iso_sigma;
    {
        const LTCX_UI::Dialog_Template& t = Sigma_Level_Template();
        k.Dialog_Load(t);
        k.Dialog_Put_Real(1256, p.iso_sigma, "F4.1");
        k.Dialog_Show();
        // Waits again, naming the field, while it holds no number.
        const int pressed = LTCX_UI::Dialog_Wait_For_Numbers(k, t, {1256}, t.caption);
        // The field has to be read before the dialog is unloaded.
        if (pressed == 1) k.Dialog_Get_Real(1256, value);
        k.Dialog_Unload();
        if (pressed != 1) return;
    }
    // An unchanged level needs no new mesh.
    if (std::fabs(value - p.iso_sigma) < 1.0e-4) return;
    p.iso_sigma = float(value);
    // The new level over the whole cell, seen as the scene was turned.
    const LTCX_Math::Mat3<double> view = p.view_matrix;
    Build_Iso_Mesh(s);
    // Build_Iso_Mesh has set view_matrix to identity, so this turn brings mesh, atoms and matrix
    // back to the saved view. That is why view is a copy and not a reference.
    Turn(s, view);
    Draw_IsoSurface(s);
}

void Iso_Limits_Dialog(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    // The dialog opens with the origin and 3 Å, not with the values of the last time.
    std::array<double, 4> v{0, 0, 0, 3.0};
    {
        const LTCX_UI::Dialog_Template& t = Iso_Limits_Template();
        k.Dialog_Load(t);
        for (int f = 0; f < 3; ++f) k.Dialog_Put_Real(1261 + f, 0.0, "F8.4");
        k.Dialog_Put_Real(1260, 3.0, "F4.2");
        k.Dialog_Show();
        // Waits again, naming the field, while one holds no number.
        const int pressed = LTCX_UI::Dialog_Wait_For_Numbers(k, t, {1261, 1262, 1263, 1260}, t.caption);
        if (pressed == 1) {
            for (int f = 0; f < 3; ++f) k.Dialog_Get_Real(1261 + f, v[std::size_t(f)]);
            k.Dialog_Get_Real(1260, v[3]);
        }
        k.Dialog_Unload();
        if (pressed != 1) return;
    }
    const Fourier_Map& m = s.map;
    p.iso_point = {v[0], v[1], v[2]};
    p.iso_range = float(v[3]);
    for (std::size_t a = 0; a < 3; ++a) {
        // The range is the full width of the box along a cell axis: 3 Å on an axis of 10 Å is 0.15
        // to either side, so a centre at 0.5 gives 0.35 to 0.65. The lower bound on the length
        // avoids a division by zero.
        const double half = v[3] / (2.0 * std::max(double(m.cell.lengths[a]), 1e-6));
        p.iso_box[2 * a] = float(v[a] - half);
        p.iso_box[2 * a + 1] = float(v[a] + half);
    }
    // Keeps Window_From_Mesh from replacing the window that is set at the end of this function.
    p.iso_limits_set = true;
    const LTCX_Math::Vec3<double> centre = Frac_To_Cart(s, {v[0], v[1], v[2]});
    if (p.enl_loaded && p.enl_cart.size() >= 3) {
        // The atoms about the dialog's point; the box then spans them.
        const LTCX_Math::Mat3<double>& w = p.view_matrix;
        std::array<float, 6> box{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
        for (std::size_t q = 0; q + 2 < p.enl_cart.size(); q += 3) {
            // Unturned position about the old centre, then about the new one.
            const double x = p.enl_cart[q], y = p.enl_cart[q + 1], z = p.enl_cart[q + 2];
            LTCX_Math::Vec3<double> c{w[0][0] * x + w[1][0] * y + w[2][0] * z, w[0][1] * x + w[1][1] * y + w[2][1] * z,
                                      w[0][2] * x + w[1][2] * y + w[2][2] * z};
            // Adding the centre gives back the true Cartesian position, which Cart_To_Frac needs.
            // It must still be the old centre, so iso_centre is replaced only after this loop.
            for (std::size_t a = 0; a < 3; ++a) c[a] += p.iso_centre[a];
            const LTCX_Math::Vec3<double> f = Cart_To_Frac(s, c);
            for (std::size_t a = 0; a < 3; ++a) {
                box[2 * a] = std::min(box[2 * a], float(f[a]));
                box[2 * a + 1] = std::max(box[2 * a + 1], float(f[a]));
                c[a] -= centre[a];
            }
            // Stored turned as the view stands (Build_Iso_Mesh turns them back).
            for (std::size_t a = 0; a < 3; ++a)
                p.enl_cart[q + a] = float(w[a][0] * c[0] + w[a][1] * c[1] + w[a][2] * c[2]);
        }
        // With atoms the box typed in serves only as a start: the mesh is cut to the extent of the
        // atoms in fractions.
        p.iso_box = box;
    }
    // Set before the mesh is built, because with atoms loaded Build_Iso_Mesh subtracts it from the
    // mesh. Without atoms that function puts the mean of the mesh in its place.
    p.iso_centre = {centre[0], centre[1], centre[2]};
    Build_Iso_Mesh(s, true);
    // The plot window: the exact extent of the mesh, or of the atoms.
    const std::vector<float>& xyz = p.enl_loaded ? p.enl_cart : p.mesh_cart;
    // With no points at all the old window is kept, as the starting values of 1e30 would be no
    // usable limits.
    if (xyz.size() >= 3) {
        p.cart_x_min = p.cart_y_min = 1e30f;
        p.cart_x_max = p.cart_y_max = -1e30f;
        for (std::size_t q = 0; q + 2 < xyz.size(); q += 3) {
            p.cart_x_min = std::min(p.cart_x_min, xyz[q]);
            p.cart_x_max = std::max(p.cart_x_max, xyz[q]);
            p.cart_y_min = std::min(p.cart_y_min, xyz[q + 1]);
            p.cart_y_max = std::max(p.cart_y_max, xyz[q + 1]);
        }
    }
    Draw_IsoSurface(s);
}

}  // namespace Jorren
