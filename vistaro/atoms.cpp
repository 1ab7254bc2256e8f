// The atom list: orbits, the display list of each atom and the combined list.
#include <algorithm>
#include <cmath>
#include <vector>

#include "math/norms.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/orbits.hpp"
#include "vistaro/scene.hpp"

namespace Vistaro {

using LTCX_Crystallographic_Symmetry::Space_Group_Type;

namespace {
// Makes a group only when the scene has none, so callers can dereference s.space_group right after
// it.
void Ensure_Group(Viewer_State& s) {
    if (!s.space_group) Reset_Scene_Group(s);
}

// The values are positional, so their order must follow the fields of Gathered_Atom. The hidden
// flag and the model list number are not passed on.
Gathered_Atom Gathered(const Scene_Atom_Type& a) {
    return {a.label, a.symbol, a.radius, a.fixed_half, a.colour, a.xyz, a.multiplicity, a.default_colour, a.orbit};
}
}  // namespace

// Replaces the atom's orbit and sets its multiplicity to the number of images kept. A molecule has
// no symmetry images: its position goes in unreduced, as the only one.
void Generate_Orbit(const Viewer_State& s, Scene_Atom_Type& atom, const Space_Group_Type& group) {
    atom.orbit.clear();
    if (s.molecule_mode) {
        atom.orbit.push_back(atom.xyz);
        atom.multiplicity = 1;
        return;
    }
    // One image for each point of the orbit of the reduced position (the
    // site snapped to the special position its images name within the
    // viewer's 2e-4, as a chain of near images never is); only then are zero
    // coordinates raised to 1e-4 (the origin to (1e-4, 1e-4, 1e-4)), so that
    // the raise never splits one position into two (an image at -1e-4 would
    // sit a whole cell away).
    namespace CS = LTCX_Crystallographic_Symmetry;
    const Vec3f p0 = LTCX_Math_General::Modulo_Lat_Exact(atom.xyz);
    CS::Site_Orbit_Rule rule;
    rule.near = CS::Site_Nearness{2.0e-4};
    rule.reduce = false;
    // Room for one image per operator, and at least one, so that kept[0] exists even for a group
    // without operators.
    std::vector<Vec3f> kept(std::max<std::size_t>(group.SymOp.size(), 1));
    int count = 0;
    CS::Site_Orbit(p0, group.SymOp, rule, count, kept);
    kept.resize(std::size_t(std::max(count, 1)));
    // The first image is the atom's own reduced position, whatever came back for it.
    kept[0] = p0;
    for (std::size_t k = 1; k < kept.size(); ++k) kept[k] = LTCX_Math_General::Modulo_Lat_Exact(kept[k]);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        Vec3f q = kept[k];
        // For example 0.99995 becomes 0 here and then 1e-4 below, so it lands at the low edge of
        // the cell.
        for (float& x : q)
            if (x > 1.0f - 1.0e-4f) x = 0;  // just below a whole number: the cell's edge
        if (k == 0 && q[0] + q[1] + q[2] < 1.0e-4f) q = {1.0e-4f, 1.0e-4f, 1.0e-4f};
        for (float& x : q) x = std::max(x, 1.0e-4f);
        atom.orbit.push_back(q);
    }
    atom.multiplicity = int(atom.orbit.size());
}

// Label and symbol are padded to the fixed widths that the searches by label and symbol compare
// with.
void Init_Atom(const Viewer_State& s, const Space_Group_Type& group, Scene_Atom_Type& atom) {
    atom.label = Pad(atom.label, 10);
    atom.symbol = Pad(atom.symbol, 2);
    if (!s.molecule_mode) atom.xyz = LTCX_Math_General::Modulo_Lat_Exact(atom.xyz);
    Generate_Orbit(s, atom, group);
}

// The order matters: the orbit needs a group, Build_Atom_List records into a list number that must
// already be set, and the combined list comes last because it calls the new atom's list.
void Add_Atom(Viewer_State& s, std::string_view label, std::string_view symbol, const Vec3f& xyz, float fixed_half,
              float radius, bool nodisplay, std::optional<Colour> colour) {
    if (s.atoms.empty() && s.atom_sphere_list == 0) Build_Atom_Sphere(s);
    Ensure_Group(s);
    Scene_Atom_Type a;
    a.default_colour = !colour.has_value();
    a.label = std::string(label);
    a.symbol = std::string(symbol);
    a.xyz = xyz;
    a.fixed_half = fixed_half;
    a.radius = radius;
    a.colour = colour ? *colour : Element_Colour(Pad(symbol, 2));
    Init_Atom(s, *s.space_group, a);
    a.nodisplay = nodisplay;
    a.gl_list = s.kit->New_Model_List();
    s.atoms.push_back(std::move(a));
    Build_Atom_List(s, s.atoms.back());
    Rebuild_Atom_Combined(s);
}

// Atoms are numbered from 1, and a number out of range is ignored. Later atoms move down by one.
// The combined list is recorded again because it would still call the deleted list.
void Remove_Atom(Viewer_State& s, int n) {
    if (n < 1 || n > int(s.atoms.size())) return;
    s.kit->Delete_Model_List(s.atoms[n - 1].gl_list);
    s.atoms.erase(s.atoms.begin() + (n - 1));
    Rebuild_Atom_Combined(s);
}

void Clear_Atoms(Viewer_State& s) {
    for (const auto& a : s.atoms) s.kit->Delete_Model_List(a.gl_list);
    s.atoms.clear();
    if (s.atom_combined_list != 0) s.kit->Delete_Model_List(s.atom_combined_list);
    // Zero means no list: Draw_Atoms then skips it, and Rebuild_Atom_Combined makes a new one once
    // there are atoms.
    s.atom_combined_list = 0;
}

// Returns a copy; a number out of range gives a placeholder with multiplicity 0 and an empty list
// of images.
Scene_Atom_Type Get_Atom(const Viewer_State& s, int n) {
    if (n >= 1 && n <= int(s.atoms.size())) return s.atoms[n - 1];
    Scene_Atom_Type d;
    d.label = Pad("???", 10);
    d.symbol = "??";
    d.radius = 1, d.fixed_half = 0;
    d.colour = {0, 0, 0, 0};
    d.multiplicity = 0;
    d.default_colour = true;
    return d;
}

// Changes only the fields that are given. A new symbol alone leaves the colour as it was, even a
// default one; element_colour must be given too.
void Set_Atom(Viewer_State& s, int n, const Atom_Change& c) {
    if (n < 1 || n > int(s.atoms.size())) return;
    auto& a = s.atoms[n - 1];
    if (c.label) a.label = Pad(*c.label, 10);
    if (c.symbol) a.symbol = Pad(*c.symbol, 2);
    if (c.fixed_half) a.fixed_half = *c.fixed_half;
    if (c.nodisplay) {
        a.nodisplay = *c.nodisplay;
        Rebuild_Atom_Combined(s);
    }
    // The atom's model list depends on position, radius and colour only, so other changes need no
    // new recording.
    if (!c.xyz && !c.radius && !c.colour && !c.element_colour) return;
    if (c.radius) a.radius = *c.radius;
    if (c.xyz) {
        a.xyz = *c.xyz;
        Ensure_Group(s);
        Generate_Orbit(s, a, *s.space_group);
    }
    if (c.colour) a.colour = *c.colour, a.default_colour = false;
    // The symbol was updated above, so the colour is that of the new element. When both colour
    // requests are given, this one wins.
    if (c.element_colour) a.colour = Element_Colour(a.symbol), a.default_colour = true;
    Build_Atom_List(s, a);
}

void Set_Atoms_Hidden(Viewer_State& s, bool hidden) {
    if (s.atoms.empty()) return;
    for (auto& a : s.atoms) a.nodisplay = hidden;
    Rebuild_Atom_Combined(s);
}

void Set_Hydrogens_Hidden(Viewer_State& s, bool hidden) {
    if (s.atoms.empty()) return;
    // Symbols are stored two characters wide, hence the trailing blank.
    for (auto& a : s.atoms)
        if (a.symbol == "H " || a.symbol == "D ") a.nodisplay = hidden;
    Rebuild_Atom_Combined(s);
}

// Entry n, counted from 1, is atom n; with three atoms the fourth entry is the one for a new atom.
std::vector<std::string> Atom_Names(const Viewer_State& s) {
    std::vector<std::string> names;
    names.reserve(s.atoms.size() + 1);
    for (const auto& a : s.atoms) names.push_back(Pad(Trim(a.symbol) + " " + Trim(a.label), 13));
    names.push_back(Pad("-New atom-", 13));
    return names;
}

std::vector<Gathered_Atom> Gather_Atoms_By_Label(const Viewer_State& s, std::string_view label, bool& found) {
    std::vector<Gathered_Atom> out;
    // Padded like the stored labels, since the comparison is exact.
    std::string key = Pad(label, 10);
    for (const auto& a : s.atoms)
        if (a.label == key) out.push_back(Gathered(a));
    found = !out.empty();
    return out;
}

std::vector<Gathered_Atom> Gather_Atoms_By_Symbol(const Viewer_State& s, std::string_view symbol, bool& found) {
    std::vector<Gathered_Atom> out;
    std::string key = Pad(symbol, 2);
    for (const auto& a : s.atoms)
        if (a.symbol == key) out.push_back(Gathered(a));
    found = !out.empty();
    return out;
}

void Build_Atom_List(Viewer_State& s, Scene_Atom_Type& a) {
    if (!s.box) Reset_Box(s);
    // The stored orbit belongs to the former group, so it is made again before it is drawn.
    if (s.group_changed) {
        Ensure_Group(s);
        Generate_Orbit(s, a, *s.space_group);
    }
    auto& k = *s.kit;
    k.Begin_Model_List(a.gl_list);
    k.Model_Material({a.colour, {0, 0, 0, 1}, 0});
    // Push and pop keep one sphere's shift and scale from carrying over to the next.
    auto sphere_at = [&](const Vec3f& f) {
        auto c = Frac_To_Cart(s, f);
        k.Model_Push();
        k.Model_Translate(c[0], c[1], c[2]);
        k.Model_Scale(a.radius, a.radius, a.radius);
        k.Call_Model_List(s.atom_sphere_list);
        k.Model_Pop();
    };
    if (s.molecule_mode) {
        if (!a.orbit.empty()) sphere_at(a.orbit.front());
    } else {
        // The ranges come as low and high pairs for the three axes, both ends included. An image
        // at x = 0.25 with shifts -1, 0 and 1 is tried at -0.75, 0.25 and 1.25, and only points in
        // the box are drawn.
        auto r = Box_Translations(*s.box, -1, 1);
        for (int i = r[0]; i <= r[1]; ++i)
            for (int j = r[2]; j <= r[3]; ++j)
                for (int l = r[4]; l <= r[5]; ++l)
                    for (const Vec3f& p : a.orbit) {
                        Vec3f q{p[0] + float(i), p[1] + float(j), p[2] + float(l)};
                        if (Point_In_Box(s, q)) sphere_at(q);
                    }
    }
    k.End_Model_List();
}

// Hidden atoms are left out here alone and keep their own lists, so showing them again needs only
// this call. With no atoms left, an existing list is recorded empty.
void Rebuild_Atom_Combined(Viewer_State& s) {
    auto& k = *s.kit;
    if (s.atom_combined_list == 0) {
        if (s.atoms.empty()) return;
        s.atom_combined_list = k.New_Model_List();
    }
    k.Begin_Model_List(s.atom_combined_list);
    for (const auto& a : s.atoms)
        if (!a.nodisplay) k.Call_Model_List(a.gl_list);
    k.End_Model_List();
}

void Rebuild_All_Atoms(Viewer_State& s) {
    for (auto& a : s.atoms) Build_Atom_List(s, a);
}

// The combined list calls the atoms' lists by number, and rebuilding keeps those numbers, so it
// need not be recorded again.
void Draw_Atoms(Viewer_State& s) {
    if (s.box_changed || s.cell_changed || s.group_changed) Rebuild_All_Atoms(s);
    if (s.atom_combined_list != 0) s.kit->Call_Model_List(s.atom_combined_list);
}

}  // namespace Vistaro
