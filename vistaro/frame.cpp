// Cell, box, space group and the drawing of the cell edges and axes.
#include <algorithm>
#include <cmath>

#include "symmetry/space_group_builder.hpp"
#include "vistaro/scene.hpp"

namespace Vistaro {

namespace {
// Derives the view's centre and size from the box, which must be set. The centre is turned to
// Cartesian, while view_size is the longest box edge measured along the cell edges: limits of
// -0.15 and 1.15 on a = 10 give 13. Without a cell the limits count as lengths themselves.
void Renew_Centre(Viewer_State& s) {
    const auto& b = *s.box;
    Vec3f mid{(b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2};
    s.box_centre = Frac_To_Cart(s, mid);
    double ex = b[1] - b[0], ey = b[3] - b[2], ez = b[5] - b[4];
    if (s.cell) ex *= s.cell->a, ey *= s.cell->b, ez *= s.cell->c;
    s.view_size = std::max(ex, std::max(ey, ez));
}

void Ensure_Box(Viewer_State& s) {
    if (!s.box) Reset_Box(s);
}

LTCX_UI::Vec3d To_Vec(const Vec3<double>& v) { return {v[0], v[1], v[2]}; }

void Compile_Cell_Edges(Viewer_State& s) {
    auto P = [&](float x, float y, float z) { return To_Vec(Frac_To_Cart(s, {x, y, z})); };
    auto O = P(0, 0, 0), A = P(1, 0, 0), B = P(0, 1, 0), C = P(0, 0, 1), AB = P(1, 1, 0), AC = P(1, 0, 1),
         BC = P(0, 1, 1), ABC = P(1, 1, 1);
    auto& k = *s.kit;
    k.Begin_Model_List(s.cell->gl_list);
    k.Model_Lines({O, A, O, B, O, C, A, AB, A, AC, B, AB, B, BC, C, AC, C, BC, AB, ABC, AC, ABC, BC, ABC});
    k.End_Model_List();
}

void Compile_Axes(Viewer_State& s) {
    // Built once, and before the axes list is begun, because that list calls the arrow by its
    // number for each axis.
    if (s.axis_arrow_list == 0) Build_Axis_Arrow(s);
    auto& k = *s.kit;
    const auto& m = s.cell->moment_to_cart;
    static constexpr const char* letters[] = {"a", "b", "c"};
    k.Begin_Model_List(s.axes->gl_list);
    for (int ax = 0; ax < 3; ++ax) {
        // The columns of moment_to_cart are unit vectors along a, b and c, so an arrow gets the
        // length axes->scale whatever the cell edges are.
        Vec3<double> v{m[0][ax] * s.axes->scale, m[1][ax] * s.axes->scale, m[2][ax] * s.axes->scale};
        double r, phi, eps;
        Vector_Angles(v, r, phi, eps);
        Colour c{ax == 0 ? 1.0f : 0.0f, ax == 1 ? 1.0f : 0.0f, ax == 2 ? 1.0f : 0.0f, 1.0f};
        k.Model_Push();
        // The call nearest the drawing acts first: the arrow is shifted half a unit along x,
        // stretched by r, then tilted by eps and turned by phi into the direction of the axis.
        k.Model_Rotate(phi, 0, 0, 1);
        k.Model_Rotate(-eps, 0, 1, 0);
        k.Model_Scale(r, 0.7, 0.7);
        k.Model_Translate(0.5, 0, 0);
        k.Model_Material({c, {0, 0, 0, 1}, 0});
        k.Call_Model_List(s.axis_arrow_list);
        k.Model_Pop();
        k.Model_Push();
        k.Model_Translate(v[0], v[1], v[2]);
        k.Model_Colour(c);
        k.Model_Scale(1.5, 1.5, 1.5);
        k.Model_Text(letters[ax]);
        k.Model_Pop();
    }
    k.End_Model_List();
}
}  // namespace

bool Set_Cell(Viewer_State& s, float a, float b, float c, float alpha, float beta, float gamma) {
    Ensure_Box(s);
    // Written as a negated test so that a NaN edge or angle is refused as well. The previous cell
    // stays untouched whenever the result is false.
    if (!(a > 0 && b > 0 && c > 0 && alpha > 0 && beta > 0 && gamma > 0)) return false;
    // A cell has a volume: angles below 180 degrees that close a cell, and
    // edges whose product is a number.
    {
        constexpr double rad = 0.017453292519943295;
        const double ca = std::cos(alpha * rad), cb = std::cos(beta * rad), cg = std::cos(gamma * rad);
        // The square of the volume of a cell with unit edges: 1 for three right angles, and
        // negative when the angles cannot meet in a corner, as 60, 60 and 150 give about -0.68.
        // The max below keeps such a value out of the square root.
        const double g = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
        const double volume = double(a) * b * c * std::sqrt(std::max(g, 0.0));
        if (!(alpha < 180 && beta < 180 && gamma < 180 && g > 1e-10 && volume < 3.0e38)) return false;
    }
    s.cell_stand_in.clear();
    // Cell and axes come into being together, and their list numbers are kept, so a later call
    // recompiles the same lists.
    if (!s.cell) {
        s.cell.emplace();
        s.cell->gl_list = s.kit->New_Model_List();
        s.axes.emplace();
        s.axes->gl_list = s.kit->New_Model_List();
    }
    auto& cl = *s.cell;
    cl.a = a, cl.b = b, cl.c = c, cl.alpha = alpha, cl.beta = beta, cl.gamma = gamma;
    constexpr float rad = 0.017453292f;
    float ca = std::cos(alpha * rad), cb = std::cos(beta * rad), cg = std::cos(gamma * rad), sg = std::sin(gamma * rad);
    cl.volume = a * b * c * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
    // The columns are the cell edges in Cartesian axes: a along x, b in the xy plane, c with the
    // rest. For b = 10 and gamma = 120 the second column is about (-5, 8.66, 0).
    cl.frac_to_cart = {{{a, b * cg, c * cb}, {0, b * sg, c * (ca - cb * cg) / sg}, {0, 0, cl.volume / (a * b * sg)}}};
    cl.moment_to_cart = {{{1, cg, cb}, {0, sg, (ca - cb * cg) / sg}, {0, 0, cl.volume / (a * b * c * sg)}}};
    LTCX_Crystal_Metrics::Set_Crystal_Cell({a, b, c}, {alpha, beta, gamma}, s.crystal_cell);
    Compile_Cell_Edges(s);
    Compile_Axes(s);
    s.cell_changed = true;
    Renew_Centre(s);
    return true;
}

bool Set_Box_Limits(Viewer_State& s, float xmin, float xmax, float ymin, float ymax, float zmin, float zmax) {
    // Every list walks the cells of the box: a box of more cells than a
    // view can show, or with limits that are no numbers, is refused.
    const std::array<float, 6> b{xmin, xmax, ymin, ymax, zmin, zmax};
    const float span = s.molecule_mode ? Max_Molecule_Box : Max_Box_Cells;
    // The box is stored only after all three axes pass, so a refusal leaves the old limits in
    // force.
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(b[2 * a]) || !std::isfinite(b[2 * a + 1]) || b[2 * a + 1] - b[2 * a] > span ||
            std::abs(b[2 * a]) > Max_Molecule_Box || std::abs(b[2 * a + 1]) > Max_Molecule_Box)
            return false;
    s.box = b;
    s.box_changed = true;
    s.box_stand_in.clear();
    Renew_Centre(s);
    return true;
}

void Reset_Box(Viewer_State& s) {
    s.box_stand_in.clear();
    s.box = std::array<float, 6>{-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f};
    Renew_Centre(s);
}

bool Set_Scene_Group(Viewer_State& s, std::string_view symbol, const std::vector<std::string>& texts, bool complete) {
    using namespace LTCX_Crystallographic_Symmetry;
    // Built aside: a symbol or an operator list that is refused leaves the
    // group the scene had (the atoms' orbits need one).
    Space_Group_Type g;
    if (texts.empty())
        Set_SpaceGroup(symbol, g);
    else
        Set_SpaceGroup(symbol, g, texts, int(texts.size()), complete ? "FIX" : "GEN");
    // A refused symbol still leaves a group to work with: P 1 is put in when the scene had none,
    // though the result stays false.
    if (ERR_Symm || g.SymOp.empty()) {
        if (!s.space_group) Set_SpaceGroup("P 1", s.space_group.emplace());
        return false;
    }
    s.space_group = std::move(g);
    s.group_as_read.clear();
    s.group_changed = true;
    return true;
}

void Reset_Scene_Group(Viewer_State& s) { Set_Scene_Group(s, "P 1"); }

// Multiplies by the cell matrix in double precision. With no cell the coordinates pass through
// unchanged, so they are taken as Cartesian.
Vec3<double> Frac_To_Cart(const Viewer_State& s, const Vec3f& f) {
    if (!s.cell) return {f[0], f[1], f[2]};
    const auto& m = s.cell->frac_to_cart;
    Vec3<double> r{};
    for (int i = 0; i < 3; ++i) r[i] = double(m[i][0]) * f[0] + double(m[i][1]) * f[1] + double(m[i][2]) * f[2];
    return r;
}

bool Point_In_Box(Viewer_State& s, const Vec3f& p) {
    Ensure_Box(s);
    const auto& b = *s.box;
    // Written so that a NaN coordinate is outside.
    return p[0] >= b[0] && p[0] <= b[1] && p[1] >= b[2] && p[1] <= b[3] && p[2] >= b[4] && p[2] <= b[5];
}

// Truncation goes toward zero, so limits of -0.15 and 1.15 become 0 and 1 before lo and hi are
// added to the lower and upper end.
std::array<int, 6> Box_Translations(const std::array<float, 6>& b, int lo, int hi) {
    auto t = [](float v) { return int(std::trunc(v)); };
    return {t(b[0]) + lo, t(b[1]) + hi, t(b[2]) + lo, t(b[3]) + hi, t(b[4]) + lo, t(b[5]) + hi};
}

void Draw_Cell(Viewer_State& s) {
    if (!s.cell || s.cell->nodisplay) return;
    Ensure_Box(s);
    auto& k = *s.kit;
    k.Model_Line_Width(s.cell->cell_line_width);
    k.Model_Colour(s.cell->cell_colour);
    if (!s.cell->multiple) {
        k.Call_Model_List(s.cell->gl_list);
        return;
    }
    // With offsets 0 and -1 the default box gives 0 to 0 on each axis, a single cell; an upper
    // limit of 2.15 adds the cell at 1.
    auto r = Box_Translations(*s.box, 0, -1);
    for (int i = r[0]; i <= r[1]; ++i)
        for (int j = r[2]; j <= r[3]; ++j)
            for (int l = r[4]; l <= r[5]; ++l) {
                auto c = Frac_To_Cart(s, {float(i), float(j), float(l)});
                k.Model_Push();
                k.Model_Translate(c[0], c[1], c[2]);
                k.Call_Model_List(s.cell->gl_list);
                k.Model_Pop();
            }
}

// Gives the farthest distance of the axes from box_centre, over their origin and the three tips,
// or 0 when they do not count. In a cubic cell of 10 with the default box, axes at the cell origin
// with scale 1 give 8.66, from the origin itself.
double Axes_Reach(const Viewer_State& s) {
    if (!s.axes || s.axes->nodisplay || !s.cell || s.molecule_mode) return 0;
    const auto c = Frac_To_Cart(s, s.axes->position);
    const Vec3<double> o{c[0] - s.box_centre[0], c[1] - s.box_centre[1], c[2] - s.box_centre[2]};
    const auto length = [](const Vec3<double>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    double reach = length(o);
    const auto& m = s.cell->moment_to_cart;
    // The letters stand at the arrow tips, about a letter beyond them.
    for (int ax = 0; ax < 3; ++ax) {
        const double l = s.axes->scale + 0.6;
        reach = std::max(reach, length({o[0] + m[0][ax] * l, o[1] + m[1][ax] * l, o[2] + m[2][ax] * l}));
    }
    return reach;
}

void Draw_Axes(Viewer_State& s) {
    if (!s.axes || s.axes->nodisplay) return;
    auto& k = *s.kit;
    auto c = Frac_To_Cart(s, s.axes->position);
    k.Model_Push();
    k.Model_Translate(c[0], c[1], c[2]);
    k.Call_Model_List(s.axes->gl_list);
    k.Model_Pop();
}

}  // namespace Vistaro
