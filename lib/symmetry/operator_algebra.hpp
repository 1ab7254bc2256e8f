// Operator algebra: applying, comparing, composing and inverting operators,
// comparing groups and the multiplication table of a group.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "math/matrix.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// -R: the rotation combined with the inversion.
inline Mat3<int> Negated(Mat3<int> m) {
    for (auto& r : m)
        for (int& v : r) v = -v;
    return m;
}

// R v + t, not reduced into the cell.
Vec3<float> ApplySO(const Symmetry_Operator_Type& op, const Vec3<float>& v);

// Equal rotations and translations within 0.0002 (no reduction modulo 1).
bool Equal_SymOp(const Symmetry_Operator_Type& a, const Symmetry_Operator_Type& b);
// Equal rotations and translations differing by a lattice translation; the
// explicit centring (null vector first) serves a "Z" lattice.
bool Equiv_SymOp(const Symmetry_Operator_Type& a, const Symmetry_Operator_Type& b, std::string_view lattice);
bool Equiv_SymOp(const Symmetry_Operator_Type& a, const Symmetry_Operator_Type& b, std::string_view lattice,
                 std::span<const Vec3<float>> centring);
// The number (from 0) of the operator of ops that op is modulo whole cells
// (Equiv_SymOp in a P lattice); -1 when none is.
int Find_Operator(std::span<const Symmetry_Operator_Type> ops, const Symmetry_Operator_Type& op);
// False when op equals (Equal_SymOp) one of list[0..n-1].
bool Is_New_Op(const Symmetry_Operator_Type& op, int n, std::span<const Symmetry_Operator_Type> list);

// a o b (b applied first); Product_SymOp never reduces the translation,
// Sym_Prod reduces it into [0,1) unless reduce_translation is false.
Symmetry_Operator_Type Product_SymOp(const Symmetry_Operator_Type& a, const Symmetry_Operator_Type& b);
Symmetry_Operator_Type Sym_Prod(const Symmetry_Operator_Type& a, const Symmetry_Operator_Type& b,
                                bool reduce_translation = true);
// The same on texts; a text that does not read leaves ERR_Symm set and the
// product text blank.
void Sym_Prod_St(std::string_view text_a, std::string_view text_b, std::string& text_product,
                 bool reduce_translation = true);

// Same multiplicity (not 0) and the same operator texts in any order.
bool Spgr_Equal(const Space_Group_Type& g1, const Space_Group_Type& g2);

// The inverse operator: R^-1 and -R^-1 t. A singular R sets
// "Inversion Matrix Failed" and gives zeros.
void Inverse_Symm(const Mat3<int>& r, const Vec3<float>& t, Mat3<int>& r_inv, Vec3<float>& t_inv);

// table(i-1, j-1) = k, the number of the operator equal to SymOp(i) o SymOp(j)
// modulo the group's centring (the reduced set and its inverted half), or
// over all Multiplicity operators modulo whole cells with full_table. A table
// too small for the group, or a product not found, sets ERR_Symm.
void Set_Spg_Mult_Table(const Space_Group_Type& g, LTCX_Math::Matrix<int>& table, bool full_table = false);

}  // namespace LTCX_Crystallographic_Symmetry
