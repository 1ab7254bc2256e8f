// Molecules as atom lists, their chemical formula and weight, and single
// atoms between Z-matrix and Cartesian coordinates.
#include <cctype>
#include <string>

#include "formats/element_tables.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "molecule_arrays.hpp"
#include "molecules.hpp"
#include "math/ascii.hpp"

namespace LTCX_Molecules {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Atom_Lists::Atom_Type;
using LTCX_Crystal_Metrics::Cell_Type;

// Converts a private copy to the requested kind (fractional when none is given), then copies it
// atom by atom into list records. On false the reason is in ERR_Molec_Mess.
bool Molecule_to_Atom_List(const Molecule_Type& molecule, Atom_List_Type& atom_list,
                           std::optional<std::string_view> coord_type, const Cell_Type* cell) {
    // Cleared before any check, so a refused molecule leaves an empty list rather than the
    // previous contents.
    atom_list = Atom_List_Type{};
    const int n = molecule.N_Atoms;
    // No atoms is a success with an empty list, decided before the coordinate kinds are looked at.
    if (n <= 0) return true;
    if (!Atom_Arrays_Sized(molecule))
        return Report("Error in Molecule_to_Atom_List: the per-atom arrays do not hold N_Atoms entries");
    char want = 'F';
    if (coord_type) {
        const std::string_view t = LTCX_Text::Stripped(*coord_type);
        // Only the first letter counts, in either case: "frac" asks for F. A blank request becomes
        // ' ', which the test below refuses instead of falling back to F.
        want = t.empty() ? ' ' : LTCX_Ascii::Upper(t[0]);
    }
    const std::string& have = molecule.Coordinates_Type;
    static constexpr std::string_view kinds = "CFSZ";
    if (kinds.find(want) == std::string_view::npos)
        return Report(std::string("Error in Molecule_to_Atom_List: unknown coordinate type requested: \"") + want + "\"");
    // The stored kind must be exactly one capital letter, because the conversions compare the
    // whole string with "C", "F", "S" or "Z".
    if (have.size() != 1 || kinds.find(have[0]) == std::string_view::npos)
        return Report("Error in Molecule_to_Atom_List: the molecule's coordinate type is unknown");

    // The conversions work in place, and the one to a Z-matrix may also renumber the atoms; the
    // copy keeps the caller's molecule as it was. The list then follows the copy's order.
    Molecule_Type w = molecule;
    const char from = have[0];
    if (from != want) {
        const bool needs_cell = from == 'F' || want == 'F';
        if (needs_cell && !cell) return Report("You need the Cell_Type on this routine");
        bool ok = false;
        // The kinds differ here, so three sources remain for each target and the last branch of
        // each choice takes the third: for C, F and S are tested and Z is what is left.
        switch (want) {
            case 'C':
                ok = from == 'F' ? Fractional_to_Cartesian(w, *cell)
                                 : from == 'S' ? Spherical_to_Cartesian(w) : Zmatrix_to_Cartesian(w);
                break;
            case 'F':
                ok = from == 'C' ? Cartesian_to_Fractional(w, *cell)
                                 : from == 'S' ? Spherical_to_Fractional(w, *cell) : Zmatrix_to_Fractional(w, *cell);
                break;
            case 'S':
                ok = from == 'C' ? Cartesian_to_Spherical(w)
                                 : from == 'F' ? Fractional_to_Spherical(w, *cell) : Zmatrix_to_Spherical(w);
                break;
            case 'Z':
                // The cell may be null here and is passed on all the same: a molecule in a crystal
                // whose first atom is off the origin needs it to shift the centre.
                ok = from == 'C' ? Cartesian_to_Zmatrix(w, nullptr, cell)
                                 : from == 'F' ? Fractional_to_Zmatrix(w, *cell) : Spherical_to_ZMatrix(w, nullptr, cell);
                break;
        }
        // The conversion has already set the message, and the list is still empty.
        if (!ok) return false;
    }

    LTCX_Atom_Lists::Allocate_Atom_List(n, atom_list);
    if (atom_list.N_Atoms != n) return Report("Error in Molecule_to_Atom_List: no room for the atom list");
    for (int i = 0; i < n; ++i) {
        Atom_Type& a = atom_list.Atom[std::size_t(i)];
        a.Label = w.Atom_Label[i];
        std::string symbol;
        LTCX_Element_Tables::Get_Element_Z(w.Atom_Species[i], symbol);
        a.Chem_Symbol = std::string(LTCX_Text::Trimmed(symbol));
        a.Scatt_Symbol = w.Atom_Species[i];
        // Copied from the molecule's own array; the element lookup above supplies the symbol
        // alone.
        a.Atomic_Number = w.Spare_Int_1[i];
        a.Mult = 1;
        a.X = w.Atom_Coords[i];
        // The names shift between the two records: the molecule's Codes become the list's Mult,
        // and its Numbers become the list's Code. Occupancy and Biso follow the same pattern.
        a.X_Mult = w.Atom_Coord_Codes[i];
        a.X_Code = w.Atom_Coord_Numbers[i];
        a.Occ = w.Atom_Occ[i];
        a.Occ_Mult = w.Atom_Occ_Code[i];
        a.Occ_Code = w.Atom_Occ_Number[i];
        a.Biso = w.Atom_Biso[i];
        a.Biso_Mult = w.Atom_Biso_Code[i];
        a.Biso_Code = w.Atom_Biso_Number[i];
    }
    return true;
}

// Free atoms come first, copied unchanged, then the atoms of each placed molecule in fractional
// coordinates. If a molecule fails, the list keeps what was added before it.
bool Molecular_Crystal_to_Atom_List(const Molecular_Crystal_Type& crystal, Atom_List_Type& atom_list) {
    atom_list = Atom_List_Type{};
    const int n_free = std::min<int>(crystal.N_Free, int(crystal.Free_Atoms.size()));
    const int n_mol = std::min<int>(crystal.N_Mol, int(crystal.Molecules.size()));
    // A molecule without crystal information has no position in the cell, so it is passed over
    // without an error.
    const auto qualifies = [](const Molecule_Type& m) { return m.N_Atoms > 0 && m.In_Crystal; };
    // Summed in 64 bits so that several large counts cannot overflow an int. With 3 free atoms, a
    // placed molecule of 5 and an unplaced one of 4, the total is 8.
    long long total = std::max(n_free, 0);
    for (int j = 0; j < n_mol; ++j)
        if (qualifies(crystal.Molecules[std::size_t(j)])) total += crystal.Molecules[std::size_t(j)].N_Atoms;
    if (total <= 0) return true;
    atom_list.Atom.reserve(std::size_t(total));
    for (int i = 0; i < n_free; ++i) atom_list.Atom.push_back(crystal.Free_Atoms[std::size_t(i)]);
    atom_list.N_Atoms = int(atom_list.Atom.size());
    Atom_List_Type part;
    for (int j = 0; j < n_mol; ++j) {
        const Molecule_Type& m = crystal.Molecules[std::size_t(j)];
        if (!qualifies(m)) continue;
        // The count says how many records were filled, also when a molecule fails.
        if (!Molecule_to_Atom_List(m, part, "F", &crystal.Crystal_Cell)) return false;
        atom_list.Atom.insert(atom_list.Atom.end(), part.Atom.begin(), part.Atom.end());
        atom_list.N_Atoms = int(atom_list.Atom.size());
    }
    return true;
}

namespace {

// Counts the elements of a structure and writes its formula ("H2O1": the
// elements in the order of the element table, each count written, also 1).
// The built-in rows are read whether or not the table's view is present,
// and the view is left as the caller had it.
class Formula_Counter {
public:
    void Add(std::string_view species) {
        std::string symbol;
        LTCX_Element_Tables::Get_Element_Z(species, symbol);
        const int row = LTCX_Element_Tables::Find_Element_Row(symbol);
        // Rows are numbered from 1 and the counters from 0. A species without a row adds nothing
        // to the formula or the weight.
        if (row > 0) ++count_[std::size_t(row - 1)];
    }
    void Write(std::string& formula, float* weight) const {
        // The length of the string passed in sets the width of the result, so callers must size it
        // beforehand. The weight is summed apart from the text and does not depend on that width.
        const std::size_t width = formula.size();
        std::string text;
        float sum = 0.0f;
        // The table view is switched on only for the time of the call when
        // the caller had it off, and left as it was otherwise.
        const bool present = !LTCX_Element_Tables::Element_Info.empty();
        if (!present) LTCX_Element_Tables::Set_Element_Table();
        const auto rows = LTCX_Element_Tables::Element_Info;
        for (std::size_t r = 0; r < count_.size(); ++r) {
            const int c = count_[r];
            if (c == 0) continue;
            std::string symbol(LTCX_Text::Trimmed(rows[r].Symb));
            // Only the letters after the first are lowered: "CL" is written "Cl".
            for (std::size_t k = 1; k < symbol.size(); ++k)
                symbol[k] = LTCX_Ascii::Lower(symbol[k]);
            std::string count = LTCX_Format::Fmt_I(c, 5);
            LTCX_Text::Adjust_Left(count);
            // The count is left-adjusted in five columns, so its trailing blanks must be trimmed
            // before the next symbol is joined: "H2    " and then O with 1 gives "H2O1".
            text = std::string(LTCX_Text::Trimmed(text)) + symbol + count;
            sum += float(c) * rows[r].Atomic_Weight;
        }
        if (!present) LTCX_Element_Tables::Remove_Element_Table();
        formula = LTCX_Text::Fixed_Text(text, width);
        if (weight) *weight = sum;
    }

private:
    std::array<int, LTCX_Element_Tables::Num_Element_Info> count_{};
};

}  // namespace

// Each record counts as one atom; occupancy and multiplicity are not applied.
void Get_Formula_Atom_List(const Atom_List_Type& atom_list, std::string& formula, float* weight) {
    Formula_Counter counter;
    const int n = std::min<int>(atom_list.N_Atoms, int(atom_list.Atom.size()));
    for (int i = 0; i < n; ++i) counter.Add(atom_list.Atom[std::size_t(i)].Chem_Symbol);
    counter.Write(formula, weight);
}

void Get_Formula_Molecule(const Molecule_Type& molecule, std::string& formula, float* weight) {
    Formula_Counter counter;
    // Arrays that do not match N_Atoms are not read: the formula comes out without elements and
    // the weight is 0, with no error set.
    if (Atom_Arrays_Sized(molecule))
        for (int i = 0; i < molecule.N_Atoms; ++i) counter.Add(molecule.Atom_Species[std::size_t(i)]);
    counter.Write(formula, weight);
}

void Get_Formula_Molcrys(const Molecular_Crystal_Type& crystal, std::string& formula, float* weight) {
    Formula_Counter counter;
    const int n_free = std::min<int>(crystal.N_Free, int(crystal.Free_Atoms.size()));
    for (int i = 0; i < n_free; ++i) counter.Add(crystal.Free_Atoms[std::size_t(i)].Chem_Symbol);
    const int n_mol = std::min<int>(crystal.N_Mol, int(crystal.Molecules.size()));
    for (int j = 0; j < n_mol; ++j) {
        const Molecule_Type& m = crystal.Molecules[std::size_t(j)];
        // In_Crystal is not asked for here, so unplaced molecules count too, unlike in
        // Molecular_Crystal_to_Atom_List.
        if (m.N_Atoms > 0 && Atom_Arrays_Sized(m))
            for (int i = 0; i < m.N_Atoms; ++i) counter.Add(m.Atom_Species[std::size_t(i)]);
    }
    counter.Write(formula, weight);
}

// z_coords holds the distance to atom_a, the angle at atom_a and the torsion, in degrees. With a =
// (0,0,0), b = (1,0,0), c = (1,1,0), the triple (2, 90, 0) gives (0,2,0), on the side of c, and
// (2, 90, 90) gives (0,0,-2). On false xyz is unchanged and no message is set.
bool Zmatrix_Atom_to_Cartesian(const Vec3<float>& z_coords, Vec3<float>& xyz, const Vec3<float>& atom_a,
                               const Vec3<float>& atom_b, const Vec3<float>& atom_c) {
    D3 p;
    if (!Place_Zmatrix_Atom(z_coords[0], z_coords[1], z_coords[2], To_D(atom_a), To_D(atom_b), To_D(atom_c), p))
        return false;
    xyz = {float(p[0]), float(p[1]), float(p[2])};
    return true;
}

bool Cartesian_Atom_to_Zmatrix(Vec3<float>& z_coords, const Vec3<float>& xyz, const Vec3<float>& atom_a,
                               const Vec3<float>& atom_b, const Vec3<float>& atom_c) {
    const D3 pa = Sub(To_D(xyz), To_D(atom_a)), ba = Sub(To_D(atom_b), To_D(atom_a));
    // Tested first because Bond_Geometry divides by both lengths; coincident atoms would make the
    // angle not a number. The caller learns of it from the return value alone.
    if (Len(pa) < 1.0e-5 || Len(ba) < 1.0e-5) return false;
    const auto [d, theta] = Bond_Geometry(xyz, atom_a, atom_b);
    z_coords = {d, theta, Zmatrix_Torsion(xyz, atom_a, atom_b, atom_c)};
    return true;
}

}  // namespace LTCX_Molecules
