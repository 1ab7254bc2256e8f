// Z-matrix connectivity, reordering of the reference atoms and the frame they
// fix.
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "crystal/geometry_primitives.hpp"
#include "math/math_3d.hpp"
#include "molecule_arrays.hpp"
#include "molecules.hpp"

namespace LTCX_Molecules {

using LTCX_Math_3D::Cross_Product_Sp;
using LTCX_Math_3D::detail::Dot;

namespace {

// True for a species that is one capital H with nothing but blanks around it. "H", " H" and "H   "
// pass; "He", "H1", "h" and an empty text do not.
bool Is_Hydrogen(const std::string& species) {
    const auto first = species.find_first_not_of(' ');
    if (first == std::string::npos || species[first] != 'H') return false;
    return species.find_first_not_of(' ', first + 1) == std::string::npos;
}

// The bond table of Connectivity: dist(i, k) is the distance of a bonded
// pair and 0 otherwise; bond(i, k) holds the lower number of a bonded pair.
struct Bond_Tables {
    int n = 0;
    std::vector<float> dist;
    std::vector<int> bond;
    // Atom numbers run from 1, the storage from 0, row after row: with n = 3, D(2, 1) is element
    // 3.
    float& D(int i, int k) { return dist[std::size_t(i - 1) * std::size_t(n) + std::size_t(k - 1)]; }
    int& B(int i, int k) { return bond[std::size_t(i - 1) * std::size_t(n) + std::size_t(k - 1)]; }

    // Fills both tables symmetrically, so row i lists the bonds of atom i to lower and higher
    // numbers alike. The tables go by atom number and hold only for the atom order they were built
    // from.
    void Build(const Molecule_Type& m, float lo, float hi) {
        n = m.N_Atoms;
        dist.assign(std::size_t(n) * std::size_t(n), 0.0f);
        bond.assign(std::size_t(n) * std::size_t(n), 0);
        for (int i = 1; i < n; ++i)
            for (int j = i + 1; j <= n; ++j) {
                const float d = LTCX_Distances_Angles::Distance_By_Code(m.Atom_Coords[std::size_t(i - 1)],
                                                                        m.Atom_Coords[std::size_t(j - 1)]);
                if (!(d >= lo && d <= hi)) continue;  // also drops a distance that is not a number
                // Two hydrogens never count as bonded: those of one water molecule, about 1.5
                // apart, lie well inside the default window of 0.6 to 3.0 and would otherwise
                // serve as each other's reference.
                if (Is_Hydrogen(m.Atom_Species[std::size_t(i - 1)]) &&
                    Is_Hydrogen(m.Atom_Species[std::size_t(j - 1)]))
                    continue;
                B(i, j) = B(j, i) = i;
                D(i, j) = D(j, i) = d;
            }
    }

    // Nearest bonded atom of row r among atoms 1 .. last, not one of `excluded`;
    // 1 when the row has no bonded atom there. 0 when neither exists, so the
    // caller takes its fallback (zero-length bonds would otherwise never end
    // the search).
    int Nearest(int r, int last, std::initializer_list<int> excluded) {
        const auto is_excluded = [&excluded](int k) {
            for (int e : excluded)
                if (e == k) return true;
            return false;
        };
        int best = 0;
        float best_d = 0.0f;
        for (int k = 1; k <= last; ++k) {
            const float d = D(r, k);
            // A zero entry means no bond, and the strict comparison gives the lowest number among
            // equally near atoms.
            if (d > 0.0f && !is_excluded(k) && (best == 0 || d < best_d)) {
                best = k;
                best_d = d;
            }
        }
        if (best != 0) return best;
        bool any_positive = false;
        for (int k = 1; k <= last; ++k) any_positive = any_positive || D(r, k) > 0.0f;
        if (!any_positive && !is_excluded(1)) return 1;
        return 0;
    }

    // Bonded atoms among 1 .. last in row r whose table entry differs from the given numbers.
    int Count(int r, int last, std::initializer_list<int> other_than) {
        int count = 0;
        for (int k = 1; k <= last; ++k) {
            // The entry is the lower number of the pair, not k. In row r a neighbour below r shows
            // its own number and a neighbour above r shows r, so naming r among the excluded
            // numbers leaves only the lower neighbours. With atom 3 bonded to 1 and 5, row 3 holds
            // 1 and 3, and Count(3, 5, {3}) gives 1.
            const int b = B(r, k);
            if (b == 0) continue;
            bool differs = true;
            for (int o : other_than) differs = differs && b != o;
            if (differs) ++count;
        }
        return count;
    }
};

}  // namespace

// Gives each atom up to three reference atoms with lower numbers, chosen along bonds where
// possible. The atoms may be reordered on the way, so numbers a caller held before the call may
// name other atoms afterwards.
bool Connectivity(Molecule_Type& molecule, std::optional<float> min_distance, std::optional<float> max_distance) {
    const float lo = min_distance.value_or(0.6f), hi = max_distance.value_or(3.0f);
    if (molecule.Coordinates_Type != "C")
        return Report("Error in Connectivity: the input molecule is not in Cartesian coordinates");
    const int n = molecule.N_Atoms;
    // An empty molecule succeeds with its connectivity untouched; the code below may therefore
    // count on atom 1.
    if (n <= 0) return true;
    if (!Atom_Arrays_Sized(molecule))
        return Report("Error in Connectivity: the per-atom arrays do not hold N_Atoms entries");

    Bond_Tables t;
    t.Build(molecule, lo, hi);

    bool renumber = false;
    // The order is kept when each atom from 2 on has a bond to an earlier one; the first atom
    // without such a bond starts the renumbering.
    for (int i = 2; i <= n && !renumber; ++i) {
        bool bonded_before = false;
        for (int k = 1; k < i; ++k) bonded_before = bonded_before || t.B(i, k) != 0;
        renumber = !bonded_before;
    }
    if (renumber) {
        std::vector<int> order{1};
        std::vector<char> placed(std::size_t(n) + 1, 0);
        placed[1] = 1;
        // One sweep over the rows in number order, adding bonded partners not yet placed. With
        // bonds 1-3 and 2-3, row 1 adds 3, row 2 adds nothing and row 3 adds 2, so the order is 1,
        // 3, 2.
        for (int a = 1; a <= n; ++a)
            for (int b = 1; b <= n; ++b)
                if (t.B(a, b) != 0 && !placed[std::size_t(b)]) {
                    order.push_back(b);
                    placed[std::size_t(b)] = 1;
                }
        // Atoms bonded to nothing cannot be reached from atom 1: they go last.
        for (int a = 1; a <= n; ++a)
            if (!placed[std::size_t(a)]) order.push_back(a);
        Permute_Atoms(molecule, order);
        // The tables still describe the old numbers after the permutation and must be built again
        // before references are picked.
        t.Build(molecule, lo, hi);
    }

    std::vector<Vec3<int>> refs(std::size_t(n), Vec3<int>{0, 0, 0});
    // In a chain 1-2-3-4, atom 4 takes n1 = 3, then n2 = 2 from row 3 and n3 = 1 from row 2. Atom
    // 1 keeps 0 0 0, atom 2 has one reference and atom 3 has two.
    for (int i = 2; i <= n; ++i) {
        const int last = i - 1;
        int n1 = t.Nearest(i, last, {});
        if (n1 == 0) n1 = 1;
        int n2 = 0, n3 = 0;
        if (i >= 3) {
            const int fallback2 = n1 != 1 ? 1 : 2;
            if (t.Count(n1, last, {n1}) > 0)
                n2 = t.Nearest(n1, last, {n1});
            else if (t.Count(i, last, {n1}) > 0)
                n2 = t.Nearest(i, last, {n1});
            // Count looks at the bond table and Nearest at the distances, so a bond of length zero
            // is counted yet not found. The fallback also differs from n1, and exists because last
            // is at least 2 here.
            if (n2 == 0) n2 = fallback2;
        }
        if (i >= 4) {
            if (t.Count(n2, last, {n1, n2}) > 0)
                n3 = t.Nearest(n2, last, {n1, n2});
            else if (t.Count(n1, last, {n1, n2}) > 0)
                n3 = t.Nearest(n1, last, {n1, n2});
            else if (t.Count(i, last, {n1, n2}) > 0)
                n3 = t.Nearest(i, last, {n1, n2});
            // With at least three earlier atoms, one besides n1 and n2 is left, so the three
            // references are distinct.
            if (n3 == 0)
                for (int k = 1; k <= last && n3 == 0; ++k)
                    if (k != n1 && k != n2) n3 = k;
        }
        refs[std::size_t(i - 1)] = {n1, n2, n3};
    }
    molecule.Atom_Connect = std::move(refs);
    return true;
}

// Brings the three chosen atoms to places 1, 2 and 3. The work is done on a copy, so a failure
// leaves the input as it was, while a separate output has already been emptied.
bool Fix_Reference(Molecule_Type& molecule, Molecule_Type* out_molecule, std::optional<int> origin_atom,
                   std::optional<int> x_axis_atom, std::optional<int> xy_plane_atom) {
    // An output that is the input itself means working in place; clearing it on the next line
    // would wipe the input.
    if (out_molecule == &molecule) out_molecule = nullptr;
    if (out_molecule) *out_molecule = Molecule_Type{};
    int o = origin_atom.value_or(1), x = x_axis_atom.value_or(2), p = xy_plane_atom.value_or(3);
    Init_Err_Molec();
    if (o == x) return Report("The atom defining origin and X axis is the same");
    if (p == o || p == x)
        return Report("The atom defining the Plane XY is equal to the origin or that define the X axis");
    if (!Atom_Arrays_Sized(molecule))
        return Report("Error in Fix_Reference: the per-atom arrays do not hold N_Atoms entries");
    const int n = molecule.N_Atoms;
    // An atom that has to move must exist: a reference outside the molecule
    // would read past its arrays.
    for (int k : {o, x, p})
        if (k < 1) return Report("Error in Fix_Reference: a reference atom lies outside the molecule");

    Molecule_Type w = molecule;
    const auto move = [&](int k, int target) {
        // The upper bound is tested only for an atom that moves, so the defaults 2 and 3 pass in a
        // molecule of one or two atoms.
        if (k > n) return false;
        Move_Atom(w, k, target);
        if (w.Is_Connected)
            for (auto& refs : w.Atom_Connect)
                for (int& e : refs) {
                    // Moves go only towards the front, so the references between target and k
                    // shift up by one. For k = 4 and target = 1, 4 becomes 1 and 1, 2, 3 become 2,
                    // 3, 4; 5 stays, and so does 0, which names no atom.
                    if (e == k)
                        e = target;
                    else if (e >= target && e < k)
                        ++e;
                }
        return true;
    };
    const auto outside = [] { return Report("Error in Fix_Reference: a reference atom lies outside the molecule"); };
    if (o != 1) {
        if (!move(o, 1)) return outside();
        // The atoms not yet placed are followed through each move. For origin 3, X axis 1 and
        // plane 2, the first move makes them 1, 2 and 3, and no other is needed.
        if (x < o) ++x;
        if (p < o) ++p;
    }
    if (x != 2) {
        if (!move(x, 2)) return outside();
        if (p < x) ++p;
    }
    if (p != 3 && !move(p, 3)) return outside();

    if (out_molecule) {
        if (w.N_Atoms <= 0) return Report("Error in Fix_Reference: The optional variable was not dimensioned!");
        *out_molecule = std::move(w);
    } else {
        molecule = std::move(w);
    }
    return true;
}

// Puts atom 1 at the origin, atom 2 on the positive X axis and atom 3 in the XY plane with
// positive y. Lengths come from plain dot products, so the coordinates must be Cartesian. The
// input is replaced only at the end, and only without a separate output.
bool Fix_Orient_Cartesian(Molecule_Type& molecule, Molecule_Type* out_molecule, std::optional<int> origin_atom,
                          std::optional<int> x_axis_atom, std::optional<int> xy_plane_atom, Mat3<float>* axes) {
    if (out_molecule == &molecule) out_molecule = nullptr;
    if (out_molecule) *out_molecule = Molecule_Type{};
    Molecule_Type w;
    if (!Fix_Reference(molecule, &w, origin_atom.value_or(1), x_axis_atom.value_or(2), xy_plane_atom.value_or(3)))
        return false;
    const int n = w.N_Atoms;
    // Fix_Reference accepts smaller molecules, but r[1] and r[2] are read below.
    if (n < 3) return Report("Error in Fix_Orient_Cartesian: three atoms are needed to fix the frame");
    auto& r = w.Atom_Coords;
    for (int i = 1; i < n; ++i)
        for (int k = 0; k < 3; ++k) r[std::size_t(i)][k] -= r[0][k];
    // Atom 1 is zeroed only after the loop, since every other atom subtracts its old position.
    r[0] = {0.0f, 0.0f, 0.0f};
    const float l2 = std::sqrt(Dot(r[1], r[1]));
    // Written as a negated comparison so that a length that is not a number is refused too.
    if (!(l2 >= 1.0e-5f)) return Report("Error in Fix_Orient_Cartesian: the origin and X-axis atoms coincide");
    const Vec3<float> ex = {r[1][0] / l2, r[1][1] / l2, r[1][2] / l2};
    const Vec3<float> z = Cross_Product_Sp(ex, r[2]);
    const float lz = std::sqrt(Dot(z, z));
    // lz is the length of r[2] times the sine of its angle to the X axis, so the limit is on the
    // angle, whatever the size of the molecule. The test for zero catches a third atom on the
    // origin, where both sides are 0.
    if (!(lz >= 1.0e-5f * std::sqrt(Dot(r[2], r[2]))) || lz == 0.0f)
        return Report("Error in Fix_Orient_Cartesian: the three reference atoms are on one line");
    const Vec3<float> ez = {z[0] / lz, z[1] / lz, z[2] / lz};
    // This order of the product makes the axes right-handed. With atoms 2 and 3 at (0, 2, 0) and
    // (-1, 0, 0), ex is (0, 1, 0), ez (0, 0, 1) and ey (-1, 0, 0), and the atoms end at (2, 0, 0)
    // and (0, 1, 0).
    const Vec3<float> ey = Cross_Product_Sp(ez, ex);
    // The new axes stand in the second index, so this matrix times the new coordinates gives back
    // the old ones relative to atom 1. It is written only once all checks have passed.
    if (axes)
        for (int k = 0; k < 3; ++k) (*axes)[k] = {ex[k], ey[k], ez[k]};
    for (int i = 1; i < n; ++i) {
        const Vec3<float> v = r[std::size_t(i)];
        r[std::size_t(i)] = {Dot(ex, v), Dot(ey, v), Dot(ez, v)};
    }
    (out_molecule ? *out_molecule : molecule) = std::move(w);
    return true;
}

}  // namespace LTCX_Molecules
