// Bond search and the bond rules (BOND by labels, CONN by symbols).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vistaro/scene.hpp"

namespace Vistaro {

namespace {
// The difference of two fractional points is converted as if it were a point itself, so the length
// is right as long as Frac_To_Cart adds no offset.
double Cart_Length(const Viewer_State& s, const Vec3f& d) {
    auto c = Frac_To_Cart(s, d);
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}
}  // namespace

// The translations come from the lattice's plane spacings for dmax, so a
// bond longer than a cell edge (or than an oblique cell's plane spacing) is
// found; without a cell the fractions are ångström and dmax bounds them.
// A pair's bonds are listed by partner position, then translation.
std::vector<Bond_Segment_Type> Find_Bond_Segments(const Viewer_State& s, const std::vector<Gathered_Atom>& first,
                                                  const std::vector<Gathered_Atom>& second, float dmin, float dmax,
                                                  bool by_species, std::optional<Colour> colour) {
    std::vector<Bond_Segment_Type> out;
    // Leaving here on an empty list also lets the code below read first[0] and second[0] when it
    // compares the two kinds.
    if (first.empty() || second.empty()) return out;
    // How far apart in fractions two points within dmax can be, per axis
    // (dmax over the plane spacing): the translations tried for a pair are
    // those that bring the partner within this reach.
    Vec3f reach{dmax, dmax, dmax};
    if (s.molecule_mode)
        reach = {0, 0, 0};
    else if (s.cell)
        reach = LTCX_Crystal_Metrics::Translation_Reach(s.crystal_cell, dmax);
    // The small slack keeps a translation that rounding would put just outside the reach, as for a
    // partner at exactly dmax. The distance test in the inner loop still decides.
    for (float& r : reach) r += 1.0e-4f;
    // A reach no view needs (a cell of a few hundredths of an angstrom, a
    // distance beyond reason) finds nothing rather than trying forever.
    if (!std::isfinite(dmax) || double(2 * reach[0] + 1) * double(2 * reach[1] + 1) * double(2 * reach[2] + 1) >
                                    Max_Bond_Translations)
        return out;
    // The first atom speaks for its whole list, so a list must hold one label, or one symbol with
    // by_species. When the kinds agree, both lists are taken as the same atoms in the same order
    // and j stops at i: three atoms give the 6 pairs 0-0, 1-0, 1-1, 2-0, 2-1, 2-2 instead of 9. An
    // atom stays paired with itself because its symmetry images can bond to each other.
    const bool same_kind = by_species ? first[0].symbol == second[0].symbol : first[0].label == second[0].label;
    out.reserve(first.size() * second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        const std::size_t jmax = same_kind ? std::min(i + 1, second.size()) : second.size();
        for (std::size_t j = 0; j < jmax; ++j) {
            const auto& A = first[i];
            const auto& B = second[j];
            Vec3f dx{A.xyz[0] - B.xyz[0], A.xyz[1] - B.xyz[1], A.xyz[2] - B.xyz[2]};
            // For an atom paired with itself, iq stops at ip so that two orbit positions are
            // joined once: 4 positions give 10 pairs, not 16. The 0.01 is measured in fractions,
            // not as a length.
            const bool same_atom = std::sqrt(dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2]) <= 0.01f;
            Bond_Segment_Type seg;
            seg.colour_from = colour ? *colour : A.colour;
            seg.colour_to = colour ? *colour : B.colour;
            for (std::size_t ip = 0; ip < A.orbit.size(); ++ip) {
                const Vec3f& p = A.orbit[ip];
                const std::size_t nq = same_atom ? std::min(ip + 1, B.orbit.size()) : B.orbit.size();
                for (std::size_t iq = 0; iq < nq; ++iq) {
                    const Vec3f& q0 = B.orbit[iq];
                    int lo[3], hi[3];
                    for (int c = 0; c < 3; ++c) {
                        // With p = 0.95, q0 = 0.05 and a reach of 0.2, d is 0.9 and both bounds
                        // come out as 1, so the partner is tried at 1.05 alone. With d = 0.5 the
                        // bounds are 1 and 0 and the loop is empty.
                        float d = p[c] - q0[c];
                        lo[c] = int(std::ceil(d - reach[c])), hi[c] = int(std::floor(d + reach[c]));
                    }
                    for (int tx = lo[0]; tx <= hi[0]; ++tx)
                        for (int ty = lo[1]; ty <= hi[1]; ++ty)
                            for (int tz = lo[2]; tz <= hi[2]; ++tz) {
                                Vec3f q{q0[0] + float(tx), q0[1] + float(ty), q0[2] + float(tz)};
                                double d = Cart_Length(s, {p[0] - q[0], p[1] - q[1], p[2] - q[2]});
                                // Both limits are inclusive. The 0.01 floor drops a position that
                                // meets itself, which a dmin of 0 would let through.
                                if (d >= dmin && d <= dmax && d > 0.01)
                                    seg.ends.push_back({p[0], p[1], p[2], q[0], q[1], q[2]});
                            }
                }
            }
            // A pair without bonds keeps one entry whose ends coincide, so seg.ends is not empty
            // for a stored pair. Build_Bond_Rule_List skips such an entry.
            if (seg.ends.empty()) seg.ends.push_back({0, 0, 0, 0, 0, 0});
            out.push_back(std::move(seg));
        }
    }
    return out;
}

bool Add_Bond_Rule(Viewer_State& s, const Bond_Request& rule) {
    const std::string_view from = rule.from, to = rule.to;
    const float dmin = rule.dmin, dmax = rule.dmax;
    const bool by_species = rule.by_species;
    const std::optional<Colour>& colour = rule.colour;
    bool f1 = false, f2 = false;
    auto a = by_species ? Gather_Atoms_By_Symbol(s, Pad(from, 2), f1) : Gather_Atoms_By_Label(s, from, f1);
    auto b = by_species ? Gather_Atoms_By_Symbol(s, Pad(to, 2), f2) : Gather_Atoms_By_Label(s, to, f2);
    if (!f1 || !f2) return false;
    if (s.bond_cylinder_list == 0) Build_Bond_Cylinder(s);
    Bond_Rule_Type r;
    r.from_name = Pad(by_species ? Pad(from, 2) : std::string(from), 10);
    r.to_name = Pad(by_species ? Pad(to, 2) : std::string(to), 10);
    r.dmin = dmin, r.dmax = dmax, r.by_species = by_species, r.has_colour = colour.has_value();
    r.radius = rule.radius, r.nodisplay = rule.nodisplay;
    r.segments = Find_Bond_Segments(s, a, b, dmin, dmax, by_species, colour);
    // Pairs without a bond still carry a placeholder, so this is empty when the search refused the
    // distance, not when no atoms lie in range; a rule that finds no bond is still kept. Returning
    // before New_Model_List leaves no unused list behind.
    if (r.segments.empty()) return false;
    r.gl_list = s.kit->New_Model_List();
    // The largest dmax among the rules by symbol, which Centre_Bond_Rules compares with dmin.
    // Removing or clearing rules here does not lower it.
    if (by_species) s.conn_reach = std::max(s.conn_reach, dmax);
    s.bond_rules.push_back(std::move(r));
    // r has been moved from, so the stored rule is used. Its list is recorded before the combined
    // list that calls it.
    Build_Bond_Rule_List(s, s.bond_rules.back());
    Rebuild_Bond_Combined(s);
    return true;
}

// Records the rule's bonds anew under its existing list number, from the stored segments and the
// present box and cell. No search is made here.
void Build_Bond_Rule_List(Viewer_State& s, Bond_Rule_Type& rule) {
    if (!s.box) Reset_Box(s);
    auto& k = *s.kit;
    k.Begin_Model_List(rule.gl_list);
    auto r = Box_Translations(*s.box, -1, 0);
    // Draws half a bond from the given point. L is the whole bond's length, hence the scale of L /
    // 2 along x. The calls must stay in this order: the cylinder is scaled first, then tilted,
    // turned and moved, so scaling does not distort the tilt.
    auto half = [&](const Vec3<double>& from, double L, double phi, double eps, const Colour& c) {
        k.Model_Push();
        k.Model_Translate(from[0], from[1], from[2]);
        k.Model_Rotate(phi, 0, 0, 1);
        k.Model_Rotate(-eps, 0, 1, 0);
        k.Model_Material({c, {0, 0, 0, 1}, 0});
        k.Model_Scale(L / 2, rule.radius, rule.radius);
        k.Call_Model_List(s.bond_cylinder_list);
        k.Model_Pop();
    };
    const auto& b = *s.box;
    // The translations of the box that keep both ends inside it, found per
    // bond from its coordinates (bounds included) rather than by trying
    // every translation; a bond whose ends coincide is never drawn.
    for (const auto& seg : rule.segments)
        for (const auto& e : seg.ends) {
            if (e[0] == e[3] && e[1] == e[4] && e[2] == e[5]) continue;
            int lo[3], hi[3];
            bool none = false;
            for (int c = 0; c < 3; ++c) {
                float mn = std::min(e[c], e[c + 3]), mx = std::max(e[c], e[c + 3]);
                // The extra translation on either side makes up for rounding, and Point_In_Box has
                // the last word. For a box from 0 to 2 and ends at 0.9 and 1.1 this gives -1 to 1,
                // within the limits in r; -1 and 1 then fail the box test and 0 is drawn.
                lo[c] = std::max(r[2 * c], int(std::ceil(b[2 * c] - mn)) - 1);
                hi[c] = std::min(r[2 * c + 1], int(std::floor(b[2 * c + 1] - mx)) + 1);
                // A molecule is drawn once, not repeated over the box.
                if (s.molecule_mode) lo[c] = std::max(lo[c], 0), hi[c] = std::min(hi[c], 0);
                none = none || lo[c] > hi[c];
            }
            if (none) continue;
            for (int tx = lo[0]; tx <= hi[0]; ++tx)
                for (int ty = lo[1]; ty <= hi[1]; ++ty)
                    for (int tz = lo[2]; tz <= hi[2]; ++tz) {
                        Vec3f p1{tx + e[0], ty + e[1], tz + e[2]}, p2{tx + e[3], ty + e[4], tz + e[5]};
                        if (!Point_In_Box(s, p1) || !Point_In_Box(s, p2)) continue;
                        auto c1 = Frac_To_Cart(s, p1), c2 = Frac_To_Cart(s, p2);
                        Vec3<double> m{(c1[0] + c2[0]) / 2, (c1[1] + c2[1]) / 2, (c1[2] + c2[2]) / 2};
                        double L, phi, eps;
                        Vector_Angles({c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]}, L, phi, eps);
                        half(c1, L, phi, eps, seg.colour_from);
                        half(m, L, phi, eps, seg.colour_to);
                    }
        }
    k.End_Model_List();
}

// The combined list calls the rules' lists by number, so recording a rule's list again needs no
// rebuild here, while adding, removing or hiding a rule does. With no rules it returns early and
// leaves an existing list as it was.
void Rebuild_Bond_Combined(Viewer_State& s) {
    if (s.bond_rules.empty()) return;
    auto& k = *s.kit;
    if (s.bond_combined_list == 0) s.bond_combined_list = k.New_Model_List();
    k.Begin_Model_List(s.bond_combined_list);
    for (const auto& r : s.bond_rules)
        if (!r.nodisplay) k.Call_Model_List(r.gl_list);
    k.End_Model_List();
}

void Draw_Bond_Rules(Viewer_State& s) {
    if (s.box_changed || s.cell_changed || s.group_changed)
        for (auto& r : s.bond_rules) Build_Bond_Rule_List(s, r);
    if (s.bond_combined_list != 0) s.kit->Call_Model_List(s.bond_combined_list);
}

void Set_Bond_Rules_Hidden(Viewer_State& s, bool hidden) {
    for (auto& r : s.bond_rules) r.nodisplay = hidden;
    Rebuild_Bond_Combined(s);
}

void Remove_Bond_Rule(Viewer_State& s, int n) {
    if (n < 1 || n > int(s.bond_rules.size())) return;
    s.kit->Delete_Model_List(s.bond_rules[n - 1].gl_list);
    s.bond_rules.erase(s.bond_rules.begin() + (n - 1));
    // Rebuild_Bond_Combined does nothing without rules, so the list is emptied here; otherwise it
    // would go on calling the list just deleted.
    if (s.bond_rules.empty() && s.bond_combined_list != 0) {
        s.kit->Begin_Model_List(s.bond_combined_list);  // draws nothing now
        s.kit->End_Model_List();
    }
    Rebuild_Bond_Combined(s);
}

void Clear_Bond_Rules(Viewer_State& s) {
    for (const auto& r : s.bond_rules) s.kit->Delete_Model_List(r.gl_list);
    s.bond_rules.clear();
    if (s.bond_combined_list != 0) s.kit->Delete_Model_List(s.bond_combined_list);
    // Zero makes the next Rebuild_Bond_Combined ask for a new list and Draw_Bond_Rules skip the
    // call until then.
    s.bond_combined_list = 0;
}

// Matches the centre against the from side alone, and leaves out rules that join a kind to itself.
// The pointers lead into s.bond_rules and go stale once a rule is added or removed.
std::vector<const Bond_Rule_Type*> Centre_Bond_Rules(const Viewer_State& s, std::string_view centre_label) {
    std::vector<const Bond_Rule_Type*> out;
    std::string key = Pad(centre_label, 10);
    for (const auto& r : s.bond_rules)
        if (r.from_name == key && r.to_name != key && r.dmin < s.conn_reach) out.push_back(&r);
    return out;
}

std::vector<Bond_Segment_Type> Gather_Centre_Bonds(const Viewer_State& s, std::string_view centre_label, bool& found) {
    std::vector<Bond_Segment_Type> out;
    auto rules = Centre_Bond_Rules(s, centre_label);
    // True when a rule matches, even if its segments hold nothing but placeholders.
    found = !rules.empty();
    for (const auto* r : rules) out.insert(out.end(), r->segments.begin(), r->segments.end());
    return out;
}

std::vector<std::string> Bond_Rule_Names(const Viewer_State& s) {
    std::vector<std::string> names;
    for (const auto& r : s.bond_rules) names.push_back(Pad(Trim(r.from_name) + "--" + Trim(r.to_name), 22));
    names.push_back(Pad("-New bond-", 22));
    return names;
}

// Rules count from 1. Another n, such as the entry for a new bond, gives the starting values of a
// new rule. The colour is that of the first segment's from end, which is the rule's own colour if
// it has one.
Bond_Rule_Type Get_Bond_Rule(const Viewer_State& s, int n, Colour& colour) {
    if (n >= 1 && n <= int(s.bond_rules.size())) {
        const auto& r = s.bond_rules[n - 1];
        colour = r.segments.empty() ? Colour{1, 1, 1, 1} : r.segments.front().colour_from;
        return r;
    }
    Bond_Rule_Type d;
    d.from_name = d.to_name = Pad("???", 10);
    d.dmin = 0, d.dmax = 2.0f, d.radius = 1, d.by_species = true, d.has_colour = true, d.nodisplay = false;
    colour = {1, 1, 1, 1};
    return d;
}

}  // namespace Vistaro
