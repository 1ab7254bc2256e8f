// The molecule records and their initialisation.
#include "molecules.hpp"

#include "molecule_arrays.hpp"

namespace LTCX_Molecules {

void Init_Molecule(Molecule_Type& molecule, std::optional<int> n_atoms) {
    molecule = Molecule_Type{};
    const int n = n_atoms.value_or(0);
    // A missing, zero or negative count stops here, which leaves the reset record with N_Atoms 0
    // and empty arrays.
    if (n <= 0) return;
    molecule.N_Atoms = n;
    // Sizing through the same visitor that Atom_Arrays_Sized uses keeps the lengths equal to
    // N_Atoms; each entry starts as zero or empty text.
    For_Each_Atom_Array(molecule, [n](auto& v) { v.assign(std::size_t(n), {}); });
}

void Init_Mol_Crys(Molecular_Crystal_Type& crystal, std::optional<int> n_free, std::optional<int> n_mol) {
    crystal = Molecular_Crystal_Type{};
    if (n_mol.value_or(0) > 0) {
        crystal.N_Mol = *n_mol;
        crystal.Molecules.resize(std::size_t(*n_mol));
        for (auto& m : crystal.Molecules) Init_Molecule(m);
    }
    if (n_free.value_or(0) > 0) {
        crystal.N_Free = *n_free;
        crystal.Free_Atoms.resize(std::size_t(*n_free));
        for (auto& a : crystal.Free_Atoms) LTCX_Atom_Lists::Init_Atom(a);
    }
}

bool Atom_Arrays_Sized(const Molecule_Type& molecule) {
    bool ok = true;
    // A negative N_Atoms counts as zero, so such a record passes only when its arrays are empty.
    const std::size_t n = molecule.N_Atoms > 0 ? std::size_t(molecule.N_Atoms) : 0;
    For_Each_Atom_Array(molecule, [&](const auto& v) { ok = ok && v.size() == n; });
    return ok;
}

void Move_Atom(Molecule_Type& molecule, int k, int t) {
    For_Each_Atom_Array(molecule, [k, t](auto& v) {
        // Places count from 1 and t must not exceed k. With k = 4 and t = 2, a b c d becomes a d b
        // c: the atoms between shift down one place and keep their order.
        std::rotate(v.begin() + (t - 1), v.begin() + (k - 1), v.begin() + k);
    });
}

void Permute_Atoms(Molecule_Type& molecule, const std::vector<int>& order) {
    For_Each_Atom_Array(molecule, [&order](auto& v) {
        auto old = v;
        // order[k] is the old number, from 1, of the atom that goes to place k + 1: {3, 1, 2}
        // turns a b c into c a b. Reading from the copy keeps entries that the loop has already
        // overwritten.
        for (std::size_t k = 0; k < order.size(); ++k) v[k] = old[std::size_t(order[k] - 1)];
    });
}

}  // namespace LTCX_Molecules
