// Angular functions of the harmonic-functions module: associated Legendre
// functions, real spherical harmonics y(l, m, p) (p >= 1 cosine part, p <= 0
// sine part), their density-normalised form, cubic harmonics K(l, j) and the
// cubic harmonics allowed by each cubic point group. Single precision.
// The radial functions of the same module are in radial_integrals.hpp.
#pragma once

#include <ostream>
#include <string_view>

#include "math/error_state.hpp"
#include "math/matrix.hpp"

namespace LTCX_Harmonic_Functions {

LTCX_MODULE_ERR_STATE(ERR_Harmonics, ERR_Harmonics_Mess, Init_Err_Harmonics)

// P(l, m)(x) with the Condon-Shortley phase; 0 when m < 0, m > l or |x| > 1.
float Legendre_Plm(int l, int m, float x);

// y(l, m, p) of the direction of u (normalised here when it is not a unit
// vector; 0 for |u|^2 <= 1e-5). 0 when l < 0, m < 0 or m > l; the sine part
// of m = 0 is 0.
float Real_Harmonic_Ylmp(int l, int m, int p, const LTCX_Math::Vec3<float>& u);

// y(l, m, p) of the direction (theta, phi) in degrees.
float Real_Harmonic_Ylmp_Angles(int l, int m, int p, float theta, float phi);

// y(l, m, p) times the density normalisation factor, for l, m <= 10.
float Density_Harmonic_Ylmp(int l, int m, int p, const LTCX_Math::Vec3<float>& u);

// Cubic harmonic K(l, j) (j = 1 first, any other j the second where an l
// has two); 0 for an l without one.
float Cubic_Harmonic_Vec(int l, int j, const LTCX_Math::Vec3<float>& u);

// K(l, j) of the direction (theta, phi) in degrees, for l = 0, 3, 4, 6, 7,
// 8, 9, 10 (0 for any other l).
float Cubic_Harmonic_Angles(int l, int j, float theta, float phi);

// The (l, j) pairs allowed by the cubic point group "23", "m3", "432", "-43m"
// or "m3m": column k of lj holds pair k (row 0 l, row 1 j), nlj the count.
// An empty lj is sized to 2 x count; a non-empty one must have 2 rows and
// room for the pairs. With lun, a title, the count and the pairs are
// listed. An unknown group (or too small an lj) sets the error state and
// leaves lj and nlj alone.
void pikout_lj_cubic(std::string_view group, LTCX_Math::Matrix<int>& lj, int& nlj,
                     std::ostream* lun = nullptr);

}  // namespace LTCX_Harmonic_Functions
