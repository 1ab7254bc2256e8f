/*
 * Turns moments given in spherical angles into components along the cell axes, either through a
 * general matrix or through a closed formula in gamma, and moves points by affine maps. The
 * operator text is built from an integer rotation alone. The functions do not call each other, so
 * each can be changed on its own.
 */
#include "output/moment_helpers.hpp"

#include "math/degrees.hpp"
#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "symmetry/operator_text.hpp"

namespace Korvel {

using LTCX_Math_General::Cosd_sp;
using LTCX_Math_General::Sind_sp;

void SPHER_TO_CRYST(float m, float phi, float theta, const Mat3f& M, const Vec3f& s, Vec3f& out) {
    const float cp = Cosd_sp(phi), sp = Sind_sp(phi), ct = Cosd_sp(theta), st = Sind_sp(theta);
    const float x = m * st * cp, y = m * st * sp, z = m * ct;
    // The length scales each row after the product.
    for (int i = 0; i < 3; ++i) out[i] = s[i] * (M[i][0] * x + M[i][1] * y + M[i][2] * z);
}

void SPHER_TO_CRYST_CELL(float m, float phi, float theta, float gamma, Vec3f& out) {
    const float cp = Cosd_sp(phi), sp = Sind_sp(phi), ct = Cosd_sp(theta), st = Sind_sp(theta);
    const float cg = Cosd_sp(gamma), sg = Sind_sp(gamma);
    // The part along b takes all of y, and a gives back what b adds to x. With gamma 120, m 1, phi
    // 90 and theta 90 this gives about 0.577 and 1.155. A gamma of 0 or 180 has no solution, since
    // sin(gamma) divides.
    out[0] = m * cp * st - (cg / sg) * (m * sp * st);
    out[1] = m * sp * st / sg;
    out[2] = m * ct;
}

// out must be another object than x: each row reads the whole of x after earlier rows of out are
// written.
void AFFINE_POINT(const Mat3f& R, const Vec3f& x, Vec3f& out, const Vec3f& t, int n) {
    const float fn = float(n);
    for (int i = 0; i < 3; ++i) {
        float v = R[i][0] * x[0] + fn * t[i];
        v += R[i][1] * x[1];
        v += R[i][2] * x[2];
        out[i] = v;
    }
}

void REL_COORD_ROTATE(const Mat3f& M, const Vec3f& o, Vec3f& p) {
    // The difference is copied first because p is both input and result.
    const Vec3f d{p[0] - o[0], p[1] - o[1], p[2] - o[2]};
    for (int i = 0; i < 3; ++i) p[i] = M[i][0] * d[0] + M[i][1] * d[1] + M[i][2] * d[2];
}

int SYMM_OP_UVW(const LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type& op, int sign, std::string& text,
                int length) {
    // For the inversion with sign 1, f is -1 and the rotation becomes the identity, giving
    // "u,v,w".
    const int f = LTCX_Math_3D::Determ_A_I(op.Rotation) < 0 ? -sign : sign;
    LTCX_Math::Mat3<int> r = op.Rotation;
    for (auto& row : r)
        for (int& e : row) e *= f;
    text = LTCX_Crystallographic_Symmetry::Get_SymSymbI(r, {0.0f, 0.0f, 0.0f});
    // The length is taken before the padding, so it counts no added blanks.
    const int n = int(LTCX_Text::Len_Trim(text));
    for (int i = 0; i < n; ++i) {
        char& c = text[std::size_t(i)];
        if (c == 'x') c = 'u';
        else if (c == 'y') c = 'v';
        else if (c == 'z') c = 'w';
    }
    // Never cut: a longer text is kept whole.
    if (int(text.size()) < length) text.resize(std::size_t(length), ' ');
    return n;
}

}  // namespace Korvel
