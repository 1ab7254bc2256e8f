// Internal helpers of the molecule module: every per-atom array visited in
// one place, so that copies, moves and permutations never forget one.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>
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
    f(m.Atom_Coord_Sigmas);
    f(m.Atom_Biso);
    f(m.Atom_Biso_Code);
    f(m.Atom_Biso_Number);
    f(m.Atom_Biso_Sigma);
    f(m.Atom_Occ);
    f(m.Atom_Occ_Code);
    f(m.Atom_Occ_Number);
    f(m.Atom_Occ_Sigma);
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

// Double-precision vectors for the geometry whose rounding would otherwise
// show in the results (angles near 0 or 180 degrees, chains of placements).
using D3 = std::array<double, 3>;
inline D3 To_D(const Vec3<float>& v) { return {v[0], v[1], v[2]}; }
inline D3 Sub(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline D3 Scale(const D3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double Dot_D(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double Len(const D3& a) { return std::sqrt(Dot_D(a, a)); }
inline D3 Cross(const D3& u, const D3& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
// The position of an atom at distance d from a, at the angle theta (at a)
// from b and with the Z-matrix torsion phi against c (degrees, the IUPAC
// sign of Zmatrix_Torsion); the side of the plane a-b-c follows sin(phi).
// False when a and b coincide or a, b, c
// lie on one line.
bool Place_Zmatrix_Atom(double d, double theta, double phi, const D3& a, const D3& b, const D3& c, D3& p);

// Distance of p from a and the angle at a between p and b, in degrees.
std::pair<float, float> Bond_Geometry(const Vec3<float>& p, const Vec3<float>& a, const Vec3<float>& b);

// Sets ERR_Molec with the message; returns false.
inline bool Report(std::string_view text) { return LTCX_Error::Set_Error(ERR_Molec, ERR_Molec_Mess, text); }

}  // namespace LTCX_Molecules
