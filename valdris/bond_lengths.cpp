// Bond-length distributions: the distances of the coordination tables per
// ordered pair of chemical species, sorted and grouped within 0.001 A.
#include <algorithm>
#include <numeric>

#include "crystal/distances.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "valdris/valdris_state.hpp"

namespace Valdris {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;

// Reads the shared Coord_Tables, which must already be filled for this same atom list: neighbour
// numbers from the tables index of_atom directly. dmax is only printed in the heading and filters
// nothing here. With no atoms, nothing is written.
void CALC_PDB(const LTCX_Atom_Lists::Atom_List_Type& atoms, float dmax, std::ostream& o) {
    const auto& t = LTCX_Distances_Angles::Coord_Tables;
    if (atoms.N_Atoms <= 0) return;
    o << "\n  ---------------------------------------------\n"
      << "  {--- BONDS DISTRIBUTIONS (UP TO " << Fmt_F_Wide(dmax, 6, 3) << " ) ---}\n"
      << "  ---------------------------------------------\n";
    // Species in order of first appearance, symbols compared in upper case;
    // no limit on their number or on the distances of a pair.
    std::vector<std::string> species;
    std::vector<int> of_atom(std::size_t(atoms.N_Atoms));
    for (int i = 0; i < atoms.N_Atoms; ++i) {
        // Only the first two characters count, so "Fe" and "FE" become one species.
        std::string s = atoms.Atom[std::size_t(i)].Chem_Symbol.substr(0, 2);
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        auto it = std::find(species.begin(), species.end(), s);
        if (it == species.end()) it = species.insert(species.end(), s);
        of_atom[std::size_t(i)] = int(it - species.begin());
    }
    const std::size_t ns = species.size();
    // Rows are read only as far as both the tables and the atom list reach.
    const int n_tab = std::min(t.Num_Atoms, atoms.N_Atoms);
    std::vector<int> marks(ns * ns, 0);
    for (int i = 1; i <= n_tab; ++i)
        for (int s = 1; s <= t.Count(i); ++s) {
            const std::size_t a = std::size_t(of_atom[std::size_t(i - 1)]);
            const std::size_t b = std::size_t(of_atom[std::size_t(t.Atom(s, i) - 1)]);
            // Marks form an ns by ns matrix stored by rows: with two species, pair (0,1) is entry
            // 1 and (1,0) entry 2. Both orders are marked, so each gets its own block.
            ++marks[a * ns + b];
            ++marks[b * ns + a];
        }
    std::vector<float> d;
    for (std::size_t h = 0; h < ns; ++h)
        for (std::size_t u = 0; u < ns; ++u) {
            if (!marks[h * ns + u]) continue;
            d.clear();
            for (int w = 1; w <= n_tab; ++w) {
                // Distances come from the rows of atoms of species h alone; the reverse order
                // collects its own from the rows of u.
                if (std::size_t(of_atom[std::size_t(w - 1)]) != h) continue;
                for (int s = 1; s <= t.Count(w); ++s)
                    if (std::size_t(of_atom[std::size_t(t.Atom(s, w) - 1)]) == u) d.push_back(t.Dist(s, w));
            }
            std::sort(d.begin(), d.end());
            o << "\n Bond type: " << LTCX_Text::Fixed_Text(species[h], 2) << " - " << LTCX_Text::Fixed_Text(species[u], 2) << "      Num: " << Fmt_I(long(d.size()), 4)
              << '\n'
              << "  Num. Bonds         Distance\n";
            // A group is measured from its shortest distance, not from its last member, so it
            // cannot drift: 2.0000, 2.0008 and 2.0016 give two bonds at 2.0000 and one at 2.0016.
            // This needs the ascending sort.
            for (std::size_t g = 0; g < d.size();) {
                std::size_t e = g + 1;
                while (e < d.size() && d[e] - d[g] <= 0.001f) ++e;
                o << "   " << Fmt_I(long(e - g), 3) << std::string(12, ' ') << Fmt_F_Wide(d[g], 12, 4) << '\n';
                g = e;
            }
        }
}

}  // namespace Valdris
