// Hand-made coordination tables: atoms of a P 1 cube of 10 A whose first
// atom has the given neighbours (identity operator, no translation).
#pragma once

#include <cmath>
#include <vector>

#include "crystal/distances.hpp"
#include "symmetry/space_group_builder.hpp"
#include "valdris/valdris_state.hpp"

namespace Valdris_Test {

// Builds a magnesium cation with oxygen anions around it and writes the matching neighbour entries
// by hand. The atoms, space group and cell come back by value, while the neighbours go into the
// global LTCX_Distances_Angles::Coord_Tables, which each call resets. A test therefore has to
// finish with one polyhedron before it builds the next.
struct Polyhedron_Fixture {
    LTCX_Atom_Lists::Atoms_Conf_List conf;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Crystal_Metrics::Cell_Type cell;
};

// Cation at the cell centre, anions at centre + the Cartesian vectors.
inline Polyhedron_Fixture Polyhedron(const std::vector<std::array<double, 3>>& vectors) {
    Polyhedron_Fixture f;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, f.cell);
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", f.spg);
    auto& c = f.conf;
    c.N_Species = 2, c.N_Cations = 1, c.N_Anions = 1;
    c.Species = {"MG+2", "O-2"};
    c.Radius = {0.72f, 1.40f};
    c.Tolerance = 20.0f;
    LTCX_Atom_Lists::Atom_Type a;
    a.Label = "Mg1", a.Chem_Symbol = "Mg", a.Charge = 2.0f, a.X = {0.5f, 0.5f, 0.5f};
    a.Index[0] = 1;
    c.Atom.push_back(a);
    for (std::size_t k = 0; k < vectors.size(); ++k) {
        LTCX_Atom_Lists::Atom_Type o;
        o.Label = "O" + std::to_string(k + 1), o.Chem_Symbol = "O", o.Charge = -2.0f;
        o.Index[0] = 2;
        // Dividing by the 10 A edge gives fractions: the vector (2, 0, 0) puts the anion at 0.7,
        // 0.5, 0.5. Nothing is wrapped back into the cell.
        for (std::size_t q = 0; q < 3; ++q) o.X[q] = float(0.5 + vectors[k][q] / 10.0);
        c.Atom.push_back(o);
    }
    c.N_Atoms = int(c.Atom.size());
    auto& t = LTCX_Distances_Angles::Coord_Tables;
    t = {};
    t.Num_Atoms = c.N_Atoms;
    t.Max_Coord = int(vectors.size());
    const std::size_t slots = std::size_t(t.Num_Atoms) * std::size_t(t.Max_Coord);
    t.Neighbour_Count.assign(std::size_t(t.Num_Atoms), 0);
    t.Neighbour_Atom.assign(slots, 0);
    t.Neighbour_Op.assign(slots, 1);
    t.Neighbour_Dist.assign(slots, 0.0f);
    t.Neighbour_Sigma.assign(slots, 0.0f);
    t.Neighbour_Trans.assign(slots, {});
    t.Neighbour_Count[0] = int(vectors.size());
    for (std::size_t k = 0; k < vectors.size(); ++k) {
        // Atom numbers count from 1 and the cation is number 1, so the first anion is 2. Only the
        // cation's slots are filled; the anions keep a count of zero.
        t.Neighbour_Atom[k] = int(k) + 2;
        const auto& v = vectors[k];
        t.Neighbour_Dist[k] = float(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    }
    return f;
}

}  // namespace Valdris_Test
