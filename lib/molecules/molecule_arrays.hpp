// Internal helpers of the molecule module: every per-atom array visited in
// one place, so that copies, moves and permutations never forget one.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "molecules.hpp"

namespace LTCX_Molecules {

template <class M, class F>
void For_Each_Atom_Array(M& m, F&& f) {
    f(m.Atom_Label);
    f(m.Atom_Species);
    f(m.Spare_Int_1);
    f(m.Spare_Int_2);
    f(m.Atom_Coords);
    f(m.Atom_Coord_Codes);
    f(m.Atom_Coord_Numbers);
    f(m.Atom_Biso);
    f(m.Atom_Biso_Code);
    f(m.Atom_Biso_Number);
    f(m.Atom_Occ);
    f(m.Atom_Occ_Code);
    f(m.Atom_Occ_Number);
    f(m.Spare_Int_3);
    f(m.Spare_Int_4);
    f(m.Spare_Int_5);
    f(m.Atom_Connect);
}

// Every per-atom array holds exactly N_Atoms entries (none when N_Atoms <= 0).
bool Atom_Arrays_Sized(const Molecule_Type& molecule);
// Atom k goes to place t (t < k); atoms t .. k-1 move up one place.
void Move_Atom(Molecule_Type& molecule, int k, int t);
// Atom order[k] (from 1) becomes atom k + 1.
void Permute_Atoms(Molecule_Type& molecule, const std::vector<int>& order);

// Sets ERR_Molec with the message; returns false.
inline bool Report(std::string_view text) { return LTCX_Error::Set_Error(ERR_Molec, ERR_Molec_Mess, text); }

}  // namespace LTCX_Molecules
