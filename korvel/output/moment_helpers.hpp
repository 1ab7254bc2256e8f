// Small coordinate helpers of the structure writers: a moment given by its
// modulus and spherical angles (degrees) as crystal components (along the
// unit vectors of the cell axes), a symmetry operation with a lattice
// translation, and a point moved into a rotated frame. No state, no failure.
#pragma once

#include <string>

#include "math/matrix.hpp"
#include "symmetry/symmetry_records.hpp"

namespace Korvel {

using Vec3f = LTCX_Math::Vec3<float>;
using Mat3f = LTCX_Math::Mat3<float>;

// out(i) = s(i) sum_j M(i, j) v(j), v = m (sin t cos p, sin t sin p, cos t);
// with M = Orth_Cr_cel and s the cell lengths: the crystal components.
void SPHER_TO_CRYST(float m, float phi, float theta, const Mat3f& M, const Vec3f& s, Vec3f& out);
// The same for a cell with alpha = beta = 90 and the angle gamma between a and b.
void SPHER_TO_CRYST_CELL(float m, float phi, float theta, float gamma, Vec3f& out);
// out = R x + n t.
void AFFINE_POINT(const Mat3f& R, const Vec3f& x, Vec3f& out, const Vec3f& t, int n);
// p <- M (p - o).
void REL_COORD_ROTATE(const Mat3f& M, const Vec3f& o, Vec3f& p);

// The moment part of a magnetic operator as text ("-u,v,-w"): a moment is
// an axial vector, so it turns with sign x det(R) x R; translations do not
// act on it. text is at least `length` characters (blank-padded); returns
// its length without trailing blanks.
int SYMM_OP_UVW(const LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type& op, int sign, std::string& text,
                int length);

}  // namespace Korvel
