/*
 * Supplies the small shared pieces of the scene: blank-padded names, rotations as quaternions,
 * per-element colours and radii, and the unit shapes the model lists are made of. The shape
 * settings live in the state's primitives; a setter changes them and then refills the affected
 * lists, so settings and lists stay in step. Each list id is made on first use and kept
 * afterwards, so a refill goes into the same list.
 */
#include "vistaro/scene.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vistaro/element_defaults.hpp"

namespace Vistaro {

// The result has exactly n characters: "Fe1" padded to 5 gains two blanks, and a longer text loses
// its tail.
std::string Pad(std::string_view s, std::size_t n) {
    std::string r(s.substr(0, std::min(n, s.size())));
    r.resize(n, ' ');
    return r;
}

std::string Trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r\n");
    // Leaving here for empty or all-blank text guarantees that the search from the end finds a
    // character.
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// ---------------------------------------------------------------- quaternions

Quaternion Quat_Product(const Quaternion& p, const Quaternion& q) {
    // The order matters: the product rotates by q first and then by p.
    return {p[0] * q[0] - p[1] * q[1] - p[2] * q[2] - p[3] * q[3],
            p[0] * q[1] + q[0] * p[1] + p[2] * q[3] - p[3] * q[2],
            p[0] * q[2] + q[0] * p[2] + p[3] * q[1] - p[1] * q[3],
            p[0] * q[3] + q[0] * p[3] + p[1] * q[2] - p[2] * q[1]};
}

// The angle is in degrees, so angle * pi / 360 is half of it in radians. Dividing by n lets the
// axis have any length: 90 about (0, 0, 2) gives about (0.707, 0, 0, 0.707). An axis of nearly
// zero length gives the identity.
Quaternion Quat_From_Axis(double angle, const Vec3<double>& axis) {
    double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (n < 1.0e-8) return {1, 0, 0, 0};
    double h = angle * std::numbers::pi / 360, s = std::sin(h) / n;
    return {std::cos(h), s * axis[0], s * axis[1], s * axis[2]};
}

void Quat_To_Axis(const Quaternion& q, double& angle, Vec3<double>& axis) {
    // Rounding can carry w slightly past 1, where acos would return NaN.
    double w = std::clamp(q[0], -1.0, 1.0);
    angle = 2 * std::acos(w) * 180 / std::numbers::pi;
    double s = std::sin(angle * std::numbers::pi / 360);
    // Near 0 or 360 degrees the sine vanishes; dividing by 1 instead leaves a nearly zero axis,
    // which Quat_From_Axis turns back into the identity.
    if (std::abs(s) <= 1.0e-10) s = 1;
    axis = {q[1] / s, q[2] / s, q[3] / s};
}

LTCX_UI::Matrix4 Quat_To_Matrix(const Quaternion& q) {
    double w = q[0], x = q[1], y = q[2], z = q[3];
    return {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),     0,
            2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),     0,
            2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y), 0,
            0,                       0,                       0,                       1};
}

// ---------------------------------------------------------------- element defaults

namespace {
// Row of a symbol: "H " (capital and blank), "Fe" or "FE"; -1 otherwise.
int Element_Row(std::string_view symbol) {
    std::string s = Pad(symbol, 2);
    if (s[0] < 'A' || s[0] > 'Z') return -1;
    for (int k = 0; k < 86; ++k) {
        const char* t = Data::Element_Defaults[k].symbol;
        // A one-letter symbol must be followed by a blank, otherwise "He" would also match the row
        // of "H".
        if (t[1] == '\0') {
            if (s[0] == t[0] && s[1] == ' ') return k;
        } else if (s[0] == t[0] && (s[1] == t[1] || s[1] == t[1] - 'a' + 'A')) {
            return k;
        }
    }
    return -1;
}
}  // namespace

Colour Element_Colour(std::string_view symbol) {
    int k = Element_Row(symbol);
    if (k < 0) return {0.5f, 0.5f, 0.5f, 1.0f};
    const auto& r = Data::Element_Defaults[k];
    return {r.red, r.green, r.blue, 1.0f};
}

float Element_Radius(std::string_view symbol) {
    int k = Element_Row(symbol);
    return k < 0 ? 1.0f : Data::Element_Defaults[k].radius;
}

// ---------------------------------------------------------------- primitives

namespace {
// An id of 0 means that no list exists yet. It is taken by reference so that the new id is stored
// in the state.
List_Id Ensure(Viewer_State& s, List_Id& id) {
    if (id == 0) id = s.kit->New_Model_List();
    return id;
}

// An x-aligned arrow: shaft from `offset` along x, head after it.
void Arrow(LTCX_UI::Kit& k, double offset, double shaft_r, double shaft_l, double head_r, int slices, int stacks) {
    k.Model_Push();
    k.Model_Translate(offset, 0, 0);
    // Turns the z direction, along which the pieces are stacked, onto x; the later translation
    // along z therefore moves along the shaft.
    k.Model_Rotate(90, 0, 1, 0);
    k.Model_Disk(0, shaft_r, slices, stacks);
    k.Model_Cylinder(shaft_r, shaft_r, shaft_l, slices, stacks);
    k.Model_Translate(0, 0, shaft_l);
    k.Model_Disk(0, head_r, slices, stacks);
    // The head takes what the shaft leaves of a total length of 1: a shaft of 0.7 gets a head of
    // 0.3. With an offset of -0.5 the arrow is centred on the origin.
    k.Model_Cylinder(head_r, 0.005, 1 - shaft_l, slices, stacks);
    k.Model_Pop();
}
}  // namespace

void Build_Atom_Sphere(Viewer_State& s) {
    auto& k = *s.kit;
    k.Begin_Model_List(Ensure(s, s.atom_sphere_list));
    k.Model_Sphere(s.primitives.sphere_radius, s.primitives.sphere_slices, s.primitives.sphere_slices);
    k.End_Model_List();
}

// Runs from 0 to 1 along x, with a disk closing each end.
void Build_Bond_Cylinder(Viewer_State& s) {
    auto& k = *s.kit;
    const auto& p = s.primitives;
    k.Begin_Model_List(Ensure(s, s.bond_cylinder_list));
    k.Model_Push();
    k.Model_Rotate(90, 0, 1, 0);
    k.Model_Disk(0, p.bond_radius, p.bond_slices, p.bond_stacks);
    k.Model_Cylinder(p.bond_radius, p.bond_radius, 1, p.bond_slices, p.bond_stacks);
    k.Model_Translate(0, 0, 1);
    k.Model_Disk(0, p.bond_radius, p.bond_slices, p.bond_stacks);
    k.Model_Pop();
    k.End_Model_List();
}

void Build_Moment_Arrow(Viewer_State& s) {
    auto& k = *s.kit;
    const auto& p = s.primitives;
    k.Begin_Model_List(Ensure(s, s.moment_arrow_list));
    Arrow(k, p.arrow_offset, p.shaft_radius, p.shaft_length, p.head_radius, p.arrow_slices, p.arrow_stacks);
    k.End_Model_List();
}

// Its dimensions are constants, so the quality and arrow setters leave it alone.
void Build_Axis_Arrow(Viewer_State& s) {
    auto& k = *s.kit;
    k.Begin_Model_List(Ensure(s, s.axis_arrow_list));
    Arrow(k, -0.5, 0.07, 0.7, 0.27, 15, 1);
    k.End_Model_List();
}

namespace {
void Rebuild_Quality_Lists(Viewer_State& s) {
    Build_Atom_Sphere(s);
    Build_Moment_Arrow(s);
    Build_Bond_Cylinder(s);
}
}  // namespace

// Leaves fine_set untouched, which is what lets Set_Fine_Quality bring the earlier counts back.
void Set_Coarse_Quality(Viewer_State& s) {
    auto& p = s.primitives;
    p.fine_quality = false;
    p.sphere_slices = 6;
    p.arrow_slices = 6, p.arrow_stacks = 1;
    p.bond_slices = 2, p.bond_stacks = 1;
    Rebuild_Quality_Lists(s);
}

void Set_Fine_Quality(Viewer_State& s) {
    auto& p = s.primitives;
    p.fine_quality = true;
    p.sphere_slices = p.fine_set[0], p.bond_slices = p.fine_set[1], p.bond_stacks = p.fine_set[2];
    p.arrow_slices = p.fine_set[3], p.arrow_stacks = p.fine_set[4];
    Rebuild_Quality_Lists(s);
}

void Set_Tessellation(Viewer_State& s, int n) {
    if (n < 6 || n > 60) return;
    auto& p = s.primitives;
    // The count goes into the live values and into fine_set, so it survives a switch to coarse and
    // back. The stack counts come from fine_set because coarse quality may have overwritten them.
    p.sphere_slices = p.bond_slices = p.arrow_slices = n;
    p.fine_set[0] = p.fine_set[1] = p.fine_set[3] = n;
    p.bond_stacks = p.fine_set[2], p.arrow_stacks = p.fine_set[4];
    p.fine_quality = true;
    Rebuild_Quality_Lists(s);
}

void Set_Shaft_Radius(Viewer_State& s, int percent) {
    if (percent < 5) return;
    s.primitives.shaft_radius = float(percent) / 100.0f;
    Build_Moment_Arrow(s);
}

void Set_Head_Radius(Viewer_State& s, int percent) {
    float r = float(percent) / 100.0f;
    // A head thinner than the shaft is refused: with a shaft of 0.07, 6 percent changes nothing
    // while 8 is taken.
    if (percent < 5 || s.primitives.shaft_radius > r) return;
    s.primitives.head_radius = r;
    Build_Moment_Arrow(s);
}

void Set_Head_Length(Viewer_State& s, int percent) {
    if (percent < 5 || percent > 95) return;
    // Stored as the shaft's share, since Arrow derives the head from it: 30 percent gives a shaft
    // of 0.7.
    s.primitives.shaft_length = float(100 - percent) / 100.0f;
    Build_Moment_Arrow(s);
}

void Vector_Angles(const Vec3<double>& v, double& r, double& phi, double& eps) {
    constexpr double deg = 57.29578;
    r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // On the z axis phi is set to 0 outright, as atan2 can return 180 degrees when x is a negative
    // zero.
    phi = (v[0] == 0 && v[1] == 0) ? 0 : std::atan2(v[1], v[0]) * deg;
    // Elevation is 90 minus the angle from z, so (1, 1, 0) gives phi 45 and eps 0. A zero vector
    // skips the division and gets eps 90.
    eps = 90 - (r == 0 ? 0 : std::acos(std::clamp(v[2] / r, -1.0, 1.0)) * deg);
}

}  // namespace Vistaro
