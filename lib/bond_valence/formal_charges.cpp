// Formal charges: the frame of a call, the distinct sites, the elements and
// their classes; the valence search is valence_combinations.cpp.
#include "bond_valence/formal_charges.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "bond_valence/oxid_states.hpp"
#include "crystal/distances.hpp"
#include "formats/element_tables.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_general.hpp"
#include "symmetry/orbits.hpp"

namespace LTCX_BVS_Energy_Calc {

using LTCX_Atom_Lists::Atom_Type;
using LTCX_Error::Set_Error;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Math::Vec3;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// Two images of one site: equal coordinates up to 0.01 of a cell edge,
// modulo lattice translations (0.99999 and 0.00001 are one site).
bool Same_Site(const Vec3<float>& a, const Vec3<float>& b) {
    for (int m = 0; m < 3; ++m) {
        const float d = a[m] - b[m];
        if (std::fabs(d - std::round(d)) >= 0.01f) return false;
    }
    return true;
}

std::string Label4(const Atom_Type& atom) { return Fixed_Text(atom.Label, 4); }

void Banner(std::ostream& Lun, const LTCX_Crystallographic_Symmetry::Space_Group_Type& SpG) {
    Lun << "\n\n"
        << "             ============================\n"
        << "             ====== IONWISE ======\n"
        << "             ============================\n"
        << "    ***********************************************\n"
        << "    *  Formal charges from  *.lcf or *.cif files  *\n"
        << "    ***********************************************\n"
        << "      (Latticore bond valence: formal charges, 12/2026)\n"
        << "\n \n\n";
    Lun << "    Space Group Number: " << Fmt_I(SpG.IT_Number, 3) << '\n';
    Lun << "    Space Group Symbol: " << Fixed_Text(SpG.HM_Symbol, 20) << "\n\n";
}

// The body of a call; false after a failure (ERR_Charges set). Non_Integer
// tells the exit to warn about fractional charges.
bool Ionwise(const LTCX_Crystallographic_Symmetry::Space_Group_Type& SpG,
             const LTCX_Crystal_Metrics::Cell_Type& Cell, LTCX_Atom_Lists::Atom_List_Type& A,
             std::ostream& Lun, bool& Non_Integer) {
    if (A.N_Atoms < 0 || std::size_t(A.N_Atoms) > A.Atom.size())
        return Set_Error(ERR_Charges, ERR_Charges_Mess,
                         " => The atom list holds fewer atoms than its count. Unable to set charges");
    // Neighbours and energies need a cell with a volume.
    if (!(Cell.volume > 0.0f) || !std::isfinite(Cell.volume))
        return Set_Error(ERR_Charges, ERR_Charges_Mess, " => The cell has no volume. Unable to set charges");
    const int n_atoms = A.N_Atoms;
    std::vector<Atom_Type>& atoms = A.Atom;

    // Orbits: each atom owns Mult consecutive entries of the expanded cell.
    std::vector<Vec3<float>> orbit(static_cast<std::size_t>(std::max(SpG.Multiplicity, 1)));
    std::vector<Vec3<float>> entry_x;
    for (int i = 0; i < n_atoms; ++i) {
        int mult = 0;
        LTCX_Crystallographic_Symmetry::Get_Orbit(atoms[std::size_t(i)].X, SpG, mult, orbit);
        if (mult != atoms[std::size_t(i)].Mult)
            return Set_Error(ERR_Charges, ERR_Charges_Mess,
                             "Error in multiplicities. Check space group (or increase epsg)");
        entry_x.insert(entry_x.end(), orbit.begin(), orbit.begin() + mult);
    }
    const std::size_t n_entries = entry_x.size();

    // Distinct sites and the occupancy summed on each.
    LTCX_Atom_Lists::Cell_Atoms_Type site_set;
    site_set.X.reserve(n_entries);
    std::vector<int> entry_site(n_entries, 0);
    std::vector<float> site_occupancy;
    site_occupancy.reserve(n_entries);
    {
        std::size_t entry = 0;
        for (int i = 0; i < n_atoms; ++i)
            for (int m = 0; m < atoms[std::size_t(i)].Mult; ++m, ++entry) {
                std::size_t s = 0;
                while (s < site_set.X.size() && !Same_Site(site_set.X[s], entry_x[entry])) ++s;
                if (s == site_set.X.size()) {
                    site_set.X.push_back(entry_x[entry]);
                    site_occupancy.push_back(0.0f);
                }
                entry_site[entry] = int(s) + 1;
                site_occupancy[s] += atoms[std::size_t(i)].Occ;
            }
    }
    site_set.N_Atoms = int(site_set.X.size());
    site_set.Charge.assign(site_set.X.size(), 0.0f);

    LTCX_Element_Tables::Set_Element_Table();
    LTCX_BV_Tables::Set_Reported_Oxid_States_Table();
    LTCX_BV_Tables::Set_Usual_Oxid_States_Table();
    const auto& reported = LTCX_BV_Tables::Reported_Oxid_States_Table;

    // Elements: normalised symbols first, so that "fe" and "Fe1" are one.
    int unknown = 0;  // first atom (from 1) without a tabulated element
    for (int i = 0; i < n_atoms; ++i) {
        Atom_Type& atom = atoms[std::size_t(i)];
        std::string symbol;
        int z = 0;
        LTCX_Element_Tables::Get_Element_Z(atom.Chem_Symbol, symbol, z);
        atom.Chem_Symbol = std::string(Trimmed(symbol));
        if (z >= 1 && z <= LTCX_BV_Tables::Num_Oxid_Elements)
            atom.Atomic_Number = z;
        else if (unknown == 0)
            unknown = i + 1;
    }
    if (unknown > 0) {
        const Atom_Type& atom = atoms[std::size_t(unknown - 1)];
        return Set_Error(ERR_Charges, ERR_Charges_Mess,
                         " => Error! Unknown element \"" + atom.Chem_Symbol + "\" of atom " +
                             std::string(Trimmed(atom.Label)) +
                             ": no oxidation states. Unable to set charges");
    }
    std::vector<int> element_index(std::size_t(n_atoms), 0);
    std::vector<char> anion_candidate(std::size_t(n_atoms), 0);
    int n_elements = 0;
    for (int i = 0; i < n_atoms; ++i) {
        const Atom_Type& atom = atoms[std::size_t(i)];
        for (int j = 0; j < i && element_index[std::size_t(i)] == 0; ++j)
            if (atoms[std::size_t(j)].Chem_Symbol == atom.Chem_Symbol)
                element_index[std::size_t(i)] = element_index[std::size_t(j)];
        for (int v : reported[std::size_t(atom.Atomic_Number - 1)])
            if (v < 0) anion_candidate[std::size_t(i)] = 1;
        if (element_index[std::size_t(i)] == 0) element_index[std::size_t(i)] = ++n_elements;
    }

    Lun << " => Number of elements found: " << Fmt_I(n_elements, 2) << "\n\n";
    Lun << " => Searching ions that can be anions....\n\n";
    Lun << "    ----------------\n    Anion candidates\n    ----------------\n";
    bool any_anion = false;
    for (int i = 0; i < n_atoms; ++i) {
        Lun << "    " << Label4(atoms[std::size_t(i)]) << "         "
            << (anion_candidate[std::size_t(i)] ? "YES" : " NO") << '\n';
        any_anion = any_anion || anion_candidate[std::size_t(i)];
    }
    Lun << "    ----------------\n\n";

    if (n_elements == 1 || !any_anion) {
        for (int i = 0; i < n_atoms; ++i) atoms[std::size_t(i)].Charge = 0.0f;
        if (n_elements == 1)
            Lun << "\n => This is an element. All charges are have been set to zero\n";
        else
            Lun << "\n => No anions candidates have been found\n    All charges have been set to zero\n";
        return true;
    }

    LTCX_Distances_Angles::Calc_Distances_Angles(4.0f, 0.0f, Cell, SpG, A);
    const auto& ct = LTCX_Distances_Angles::Coord_Tables;
    if (LTCX_Distances_Angles::ERR_Geometry || ct.Num_Atoms < n_atoms)
        return Set_Error(ERR_Charges, ERR_Charges_Mess,
                         " => Error in the neighbour search: " +
                             std::string(Trimmed(LTCX_Distances_Angles::ERR_Geometry_Mess)));

    Lun << " => Computing first neighbor distance, needed to define cations and anions...\n\n";
    Lun << "    -----------------------\n    First neighbor distance\n    -----------------------\n";
    std::vector<int> first_neighbour(std::size_t(n_atoms), 0);
    for (int i = 1; i <= n_atoms; ++i) {
        float d_min = 1.0e8f;
        int nearest = 0;
        for (int s = 1; s <= ct.Max_Coord; ++s) {
            const int j = ct.Atom(s, i);
            if (j != 0 && ct.Dist(s, i) < d_min) {
                d_min = ct.Dist(s, i);
                nearest = j;
            }
        }
        const Atom_Type& atom = atoms[std::size_t(i - 1)];
        if (nearest == 0)
            return Set_Error(ERR_Charges, ERR_Charges_Mess,
                             " => Error! Coordination for atom: " + Fixed_Text(atom.Chem_Symbol, 2) +
                                 " is zero. Increase Dmax!");
        first_neighbour[std::size_t(i - 1)] = nearest;
        Lun << "    " << Label4(atom) << "  " << Label4(atoms[std::size_t(nearest - 1)]) << "       "
            << Fmt_F(d_min, 6, 3) << '\n';
    }
    Lun << "    -----------------------\n\n";

    // Cation or anion: of two neighbouring anion candidates the less
    // electronegative is the cation (equal values: both anions).
    LTCX_BV_Tables::Set_Pauling_Electroneg_Table();
    const auto& chi = LTCX_BV_Tables::Pauling_Electroneg_Table;
    std::vector<int> ion_kind(std::size_t(n_atoms), 1);
    for (int i = 0; i < n_atoms; ++i) {
        if (!anion_candidate[std::size_t(i)]) continue;
        const int j = first_neighbour[std::size_t(i)] - 1;
        if (!anion_candidate[std::size_t(j)])
            ion_kind[std::size_t(i)] = -1;
        else
            ion_kind[std::size_t(i)] = chi[std::size_t(atoms[std::size_t(j)].Atomic_Number - 1)] >
                                               chi[std::size_t(atoms[std::size_t(i)].Atomic_Number - 1)]
                                           ? 1
                                           : -1;
    }

    Lun << " => Anion / Cation assignment....\n\n";
    Lun << "    ----------------\n    Anions / Cations\n    ----------------\n";
    for (int i = 0; i < n_atoms; ++i)
        Lun << "    " << Label4(atoms[std::size_t(i)]) << "      "
            << (ion_kind[std::size_t(i)] > 0 ? "CATION" : " ANION") << '\n';
    Lun << "    ----------------\n\n";

    bool same_kind = false;
    for (int i = 0; i < n_atoms; ++i) {
        const int j = first_neighbour[std::size_t(i)] - 1;
        if (ion_kind[std::size_t(i)] != ion_kind[std::size_t(j)]) continue;
        same_kind = true;
        Lun << " => Error! The pair " << Trimmed(atoms[std::size_t(i)].Label) << "-"
            << Trimmed(atoms[std::size_t(j)].Label)
            << (ion_kind[std::size_t(i)] > 0 ? " is a CATION-CATION pair" : " is an ANION-ANION pair")
            << '\n';
    }
    if (same_kind)
        return Set_Error(ERR_Charges, ERR_Charges_Mess,
                         " => Error in first-neighbor:  Cation-Cation or Anion-Anion first-neighbor pairs "
                         "have been found");

    std::vector<Ion_Element_Type> elements(static_cast<std::size_t>(n_elements));
    bool mixed_kind = false;
    for (int e = 1; e <= n_elements; ++e) {
        int j = 0;
        while (element_index[std::size_t(j)] != e) ++j;
        elements[std::size_t(e - 1)] = {atoms[std::size_t(j)].Chem_Symbol,
                                        atoms[std::size_t(j)].Atomic_Number, ion_kind[std::size_t(j)]};
        for (int k = j + 1; k < n_atoms; ++k)
            if (element_index[std::size_t(k)] == e && ion_kind[std::size_t(k)] != ion_kind[std::size_t(j)]) {
                mixed_kind = true;
                Lun << " => Error! Atom " << Fmt_I(j + 1, 4) << " and Atom " << Fmt_I(k + 1, 4)
                    << " must be both cations or anions\n";
            }
    }
    if (mixed_kind)
        return Set_Error(ERR_Charges, ERR_Charges_Mess,
                         " => Error in element:  Cations and anions found for an element");

    return Search_Valence_Combinations(elements, element_index, A, {entry_site, site_occupancy}, site_set, Cell, Lun,
                                       Non_Integer);
}

}  // namespace

void SET_IONWISE(const LTCX_Crystallographic_Symmetry::Space_Group_Type& SpG,
                 const LTCX_Crystal_Metrics::Cell_Type& Cell, LTCX_Atom_Lists::Atom_List_Type& A,
                 std::optional<float> Tol, std::ostream& Lun) {
    ERR_Charges = false;
    WRN_Charges = false;
    Banner(Lun, SpG);
    // The caller's global tolerance comes back on every way out.
    const LTCX_Math_General::Scoped_Epsg tolerance(Tol.value_or(0.01f));
    bool non_integer = false;
    Ionwise(SpG, Cell, A, Lun, non_integer);
    if (non_integer) Lun << " => WARNING: Non-integer valences found\n\n";
}

}  // namespace LTCX_BVS_Energy_Calc
