// Coordination polyhedra: the hull of the bonded neighbours of every copy
// of a centre atom, repeated over the box.
#include <cmath>

#include "vistaro/scene.hpp"

namespace Vistaro {

// Compiles the hull of the bonded neighbours around each copy of a centre atom and repeats these
// hulls over the box. Add_Poly_Rule calls Build_Polyhedra once and stores the result;
// Build_Poly_Rule_List only places the compiled hulls, and a combined list gathers the rules for
// Draw_Poly_Rules. Neighbours are read from existing bond segments, so the bond rules have to be
// built first. All hulls are worked out in the one state s.hull, one after another.
std::vector<Polyhedron_Type> Build_Polyhedra(Viewer_State& s, std::string_view centre_label, bool edges,
                                             const Vec3f& edge_colour, float edge_width,
                                             std::optional<Colour> face_colour, bool& found) {
    found = false;
    std::vector<Polyhedron_Type> out;
    bool any = false;
    auto centres = Gather_Atoms_By_Label(s, centre_label, any);
    if (!any) return out;
    // The segments are read in place: the rules of the label, then those of
    // each centre atom's symbol.
    auto rules = Centre_Bond_Rules(s, centre_label);
    for (const auto& c : centres) {
        auto more = Centre_Bond_Rules(s, Pad(c.symbol, 10));
        rules.insert(rules.end(), more.begin(), more.end());
    }
    bool any_segment = false;
    for (const auto* r : rules) any_segment = any_segment || !r->segments.empty();
    if (!any_segment) return out;
    std::vector<float> cart;
    std::size_t last_count = 0;
    for (const auto& c : centres) {
        Polyhedron_Type p;
        p.colour = face_colour ? *face_colour : c.colour;
        p.edge_colour = edge_colour, p.edge_width = edge_width, p.edges = edges;
        p.centres = c.orbit;
        for (std::size_t k = 0; k < c.orbit.size(); ++k) {
            const Vec3f& at = c.orbit[k];
            std::vector<Vec3f> v;
            for (const auto* r : rules)
                for (const auto& seg : r->segments)
                    for (const auto& e : seg.ends) {
                        float dx = e[0] - at[0], dy = e[1] - at[1], dz = e[2] - at[2];
                        // Compares fractional coordinates as they stand, with a tolerance for
                        // rounding only: a bond end at 1.25 does not match a centre at 0.25. The
                        // first three numbers of an end are matched and the last three taken as
                        // the neighbour.
                        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= 1.0e-5f) v.push_back({e[3], e[4], e[5]});
                    }
            if (k == 0) p.vertex_count = int(v.size());
            cart.clear();
            for (const Vec3f& q : v) {
                auto x = Frac_To_Cart(s, q);
                // Three numbers per neighbour in one flat array, as chull3D expects for dimension
                // 3: six neighbours give 18.
                cart.insert(cart.end(), {float(x[0]), float(x[1]), float(x[2])});
            }
            // A list is made even for a copy without neighbours, because Build_Poly_Rule_List uses
            // the centre's index to pick from copy_lists.
            List_Id id = s.kit->New_Model_List();
            s.kit->Begin_Model_List(id);
            chull3D(s.hull, *s.kit, 3, cart, p.colour, edges, edge_colour, edge_width);
            s.kit->End_Model_List();
            p.copy_lists.push_back(id);
            last_count = v.size();
            p.vertices.push_back(std::move(v));
        }
        out.push_back(std::move(p));
    }
    found = last_count > 0;
    return out;
}

bool Add_Poly_Rule(Viewer_State& s, std::string_view centre_label, bool nodisplay, std::optional<Colour> face_colour,
                   bool edges, const Vec3f& edge_colour, float edge_width) {
    bool found = false;
    auto items = Build_Polyhedra(s, centre_label, edges, edge_colour, edge_width, face_colour, found);
    if (!found) {
        // The hulls are already compiled at this point and items holds their ids, so the lists are
        // deleted before it goes out of scope.
        for (const auto& p : items)
            for (List_Id id : p.copy_lists) s.kit->Delete_Model_List(id);
        return false;
    }
    Poly_Rule_Type r;
    r.centre_label = Pad(centre_label, 10);
    r.polyhedra = std::move(items);
    r.nodisplay = nodisplay;
    r.edge_radius = edge_width;
    r.gl_list = s.kit->New_Model_List();
    s.poly_rules.push_back(std::move(r));
    Build_Poly_Rule_List(s, s.poly_rules.back());
    Rebuild_Poly_Combined(s);
    return true;
}

void Build_Poly_Rule_List(Viewer_State& s, Poly_Rule_Type& rule) {
    if (!s.box) Reset_Box(s);
    auto& k = *s.kit;
    k.Begin_Model_List(rule.gl_list);
    auto r = Box_Translations(*s.box, -1, 0);
    for (int tx = r[0]; tx <= r[1]; ++tx)
        for (int ty = r[2]; ty <= r[3]; ++ty)
            for (int tz = r[4]; tz <= r[5]; ++tz) {
                // The hull's points are already Cartesian and sit at their copy's own place, so
                // only the lattice translation is applied, not the centre's position.
                auto t = Frac_To_Cart(s, {float(tx), float(ty), float(tz)});
                for (const auto& p : rule.polyhedra)
                    for (std::size_t c = 0; c < p.centres.size(); ++c) {
                        const Vec3f& at = p.centres[c];
                        // The centre alone decides: a polyhedron is drawn whole even where its
                        // corners reach outside the box.
                        if (!Point_In_Box(s, {at[0] + tx, at[1] + ty, at[2] + tz})) continue;
                        k.Model_Push();
                        k.Model_Translate(t[0], t[1], t[2]);
                        k.Call_Model_List(p.copy_lists[c]);
                        k.Model_Pop();
                    }
            }
    k.End_Model_List();
}

// Recompiles under the same id, leaving out hidden rules. With no rules it returns at once;
// Clear_Poly_Rules is what deletes the combined list.
void Rebuild_Poly_Combined(Viewer_State& s) {
    if (s.poly_rules.empty()) return;
    auto& k = *s.kit;
    if (s.poly_combined_list == 0) s.poly_combined_list = k.New_Model_List();
    k.Begin_Model_List(s.poly_combined_list);
    for (const auto& r : s.poly_rules)
        if (!r.nodisplay) k.Call_Model_List(r.gl_list);
    k.End_Model_List();
}

void Draw_Poly_Rules(Viewer_State& s) {
    // Only the placing is redone, under unchanged ids, so the combined list needs no rebuild.
    if (s.box_changed || s.cell_changed || s.group_changed)
        for (auto& r : s.poly_rules) Build_Poly_Rule_List(s, r);
    if (s.poly_combined_list != 0) s.kit->Call_Model_List(s.poly_combined_list);
}

// Deletes the hull lists as well as the lists that call them, then the combined one; its id
// returns to 0 so that Draw_Poly_Rules skips it and the next rule makes a new list.
void Clear_Poly_Rules(Viewer_State& s) {
    for (const auto& r : s.poly_rules) {
        for (const auto& p : r.polyhedra)
            for (List_Id id : p.copy_lists) s.kit->Delete_Model_List(id);
        s.kit->Delete_Model_List(r.gl_list);
    }
    s.poly_rules.clear();
    if (s.poly_combined_list != 0) s.kit->Delete_Model_List(s.poly_combined_list);
    s.poly_combined_list = 0;
}

}  // namespace Vistaro
