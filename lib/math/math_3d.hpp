// Three-dimensional geometry: the module's error state and tolerance, and the
// elementary vector and matrix operations (cross and tensor products, 3 x 3
// determinants and inverses, the matrix of a cross product, rotations about
// the axes, lengths of transformed vectors).
//
// The module is split by topic; every topic header includes this one and adds
// its routines to namespace LTCX_Math_3D:
//     integer_systems.hpp  parametric solution of small integer systems
//     point_sets.hpp       coordinate conversions, centres, volumes, planes
//     mean_plane.hpp       weighted mean plane with Monte Carlo deviations
//     jacobi3.hpp          3 x 3 inversion with a report, Jacobi eigenvectors
//
// Vectors are LTCX_Math::Vec3<T> (v[0] is x), matrices LTCX_Math::Mat3<T>
// (m[i][j]: row i, column j, from 0). The products are small inline templates:
// they sit in the inner loops of the symmetry and cell code.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "math/error_state.hpp"
#include "math/matrix.hpp"

namespace LTCX_Math_3D {

using LTCX_Math::Mat3;
using LTCX_Math::Vec3;

LTCX_MODULE_ERR_STATE(ERR_Math3D, ERR_Math3D_Mess, Init_Err_Math3D)

// Absolute tolerance of the module (coordinate conversions, plane fit, the
// integer solvers). Any value is accepted, zero and negative included.
inline float Eps_Math3D = 1.0e-5f;
inline void Set_Eps(float eps) { Eps_Math3D = eps; }
inline void Set_Eps_Default() { Eps_Math3D = 1.0e-5f; }

namespace detail {

// Integer members wrap around in 32 bits like the hardware does; doing the
// arithmetic unsigned keeps that defined instead of undefined behaviour.
template <class T>
inline T Mul(T a, T b) {
    if constexpr (std::is_same_v<T, int>)
        return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
    else
        return a * b;
}
template <class T>
inline T Sub(T a, T b) {
    if constexpr (std::is_same_v<T, int>)
        return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
    else
        return a - b;
}
template <class T>
inline T Add(T a, T b) {
    if constexpr (std::is_same_v<T, int>)
        return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    else
        return a + b;
}
template <class T>
inline T Neg(T a) {
    return Sub(T{}, a);
}

template <class T>
inline T Dot(const Vec3<T>& a, const Vec3<T>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
template <class T>
inline Vec3<T> Minus(const Vec3<T>& a, const Vec3<T>& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
template <class T>
inline Vec3<T> Mat_Vec(const Mat3<T>& a, const Vec3<T>& v) {
    return {a[0][0] * v[0] + a[0][1] * v[1] + a[0][2] * v[2],
            a[1][0] * v[0] + a[1][1] * v[1] + a[1][2] * v[2],
            a[2][0] * v[0] + a[2][1] * v[1] + a[2][2] * v[2]};
}

}  // namespace detail

// u x v, no conjugation for complex vectors.
template <class T>
inline Vec3<T> Cross_Product(const Vec3<T>& u, const Vec3<T>& v) {
    using namespace detail;
    return {Sub(Mul(u[1], v[2]), Mul(u[2], v[1])), Sub(Mul(u[2], v[0]), Mul(u[0], v[2])),
            Sub(Mul(u[0], v[1]), Mul(u[1], v[0]))};
}
inline Vec3<int> Cross_Product_In(const Vec3<int>& u, const Vec3<int>& v) { return Cross_Product(u, v); }
inline Vec3<float> Cross_Product_Sp(const Vec3<float>& u, const Vec3<float>& v) {
    return Cross_Product(u, v);
}
inline Vec3<double> Cross_Product_Dp(const Vec3<double>& u, const Vec3<double>& v) {
    return Cross_Product(u, v);
}
inline Vec3<std::complex<float>> Cross_Product_Cmpl_Sp(const Vec3<std::complex<float>>& u,
                                                       const Vec3<std::complex<float>>& v) {
    return Cross_Product(u, v);
}
inline Vec3<std::complex<double>> Cross_Product_Cmpl_Dp(const Vec3<std::complex<double>>& u,
                                                        const Vec3<std::complex<double>>& v) {
    return Cross_Product(u, v);
}

// Determinant of an integer matrix, expanded along the first row.
inline int Determ_A_I(const Mat3<int>& a) {
    using namespace detail;
    const int t1 = Mul(a[0][0], Sub(Mul(a[1][1], a[2][2]), Mul(a[2][1], a[1][2])));
    const int t2 = Mul(a[0][1], Sub(Mul(a[1][0], a[2][2]), Mul(a[2][0], a[1][2])));
    const int t3 = Mul(a[0][2], Sub(Mul(a[1][0], a[2][1]), Mul(a[2][0], a[1][1])));
    return Add(Sub(t1, t2), t3);
}
// Determinant of a single-precision matrix, expanded along the first column.
inline float Determ_A_R(const Mat3<float>& a) {
    const float c11 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c21 = -(a[0][1] * a[2][2] - a[0][2] * a[2][1]);
    const float c31 = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    return a[0][0] * c11 + a[1][0] * c21 + a[2][0] * c31;
}
inline int Determ_A(const Mat3<int>& a) { return Determ_A_I(a); }
inline float Determ_A(const Mat3<float>& a) { return Determ_A_R(a); }

// a . (b x c): the determinant of the matrix whose columns are a, b, c.
template <class T>
inline T Determ_V(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& c) {
    using namespace detail;
    const T t1 = Mul(a[0], Sub(Mul(b[1], c[2]), Mul(c[1], b[2])));
    const T t2 = Mul(a[1], Sub(Mul(b[2], c[0]), Mul(c[2], b[0])));
    const T t3 = Mul(a[2], Sub(Mul(b[0], c[1]), Mul(c[0], b[1])));
    return Add(Add(t1, t2), t3);
}
inline int Determ_V_I(const Vec3<int>& a, const Vec3<int>& b, const Vec3<int>& c) {
    return Determ_V(a, b, c);
}
inline float Determ_V_R(const Vec3<float>& a, const Vec3<float>& b, const Vec3<float>& c) {
    return Determ_V(a, b, c);
}

// The transposed matrix of cofactors.
template <class Real>
inline Mat3<Real> Adjugate(const Mat3<Real>& a) {
    Mat3<Real> b;
    b[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    b[1][0] = -(a[1][0] * a[2][2] - a[1][2] * a[2][0]);
    b[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    b[0][1] = -(a[0][1] * a[2][2] - a[0][2] * a[2][1]);
    b[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    b[2][1] = -(a[0][0] * a[2][1] - a[0][1] * a[2][0]);
    b[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    b[1][2] = -(a[0][0] * a[1][2] - a[0][2] * a[1][0]);
    b[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    return b;
}

// Inverse by cofactors; the zero matrix, reported through ERR_Math3D, when
// |det| is not above the smallest normal number of the precision.
template <class Real>
inline Mat3<Real> Invert(const Mat3<Real>& a) {
    Mat3<Real> b = Adjugate(a);
    const Real det = a[0][0] * b[0][0] + a[0][1] * b[1][0] + a[0][2] * b[2][0];
    if (!(std::abs(det) > std::numeric_limits<Real>::min())) {
        // The zero matrix stays the result callers test for; the error state
        // says so too, so a singular input is never taken for an inverse.
        LTCX_Error::Set_Error(ERR_Math3D, ERR_Math3D_Mess, "Singular Matrix: inversion imposible");
        return Mat3<Real>{};
    }
    for (auto& row : b)
        for (auto& x : row) x /= det;
    return b;
}
inline Mat3<float> Invert_Sp(const Mat3<float>& a) { return Invert(a); }
inline Mat3<double> Invert_Dp(const Mat3<double>& a) { return Invert(a); }

// M with M.w = w x v for every w (the transpose gives v x w).
template <class T>
inline Mat3<T> Mat_Cross(const Vec3<T>& v) {
    using detail::Neg;
    Mat3<T> m{};
    m[0][1] = v[2];
    m[0][2] = Neg(v[1]);
    m[1][0] = Neg(v[2]);
    m[1][2] = v[0];
    m[2][0] = v[1];
    m[2][1] = Neg(v[0]);
    return m;
}
inline Mat3<int> Mat_Cross_In(const Vec3<int>& v) { return Mat_Cross(v); }
inline Mat3<float> Mat_Cross_Sp(const Vec3<float>& v) { return Mat_Cross(v); }
inline Mat3<double> Mat_Cross_Dp(const Vec3<double>& v) { return Mat_Cross(v); }
inline Mat3<std::complex<float>> Mat_Cross_Cmpl_Sp(const Vec3<std::complex<float>>& v) {
    return Mat_Cross(v);
}
inline Mat3<std::complex<double>> Mat_Cross_Cmpl_Dp(const Vec3<std::complex<double>>& v) {
    return Mat_Cross(v);
}

// T(i,j) = u(i) v(j), no conjugation.
template <class T>
inline Mat3<T> Tensor_Product(const Vec3<T>& u, const Vec3<T>& v) {
    Mat3<T> t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = detail::Mul(u[i], v[j]);
    return t;
}
inline Mat3<int> Tensor_Product_In(const Vec3<int>& u, const Vec3<int>& v) { return Tensor_Product(u, v); }
inline Mat3<float> Tensor_Product_Sp(const Vec3<float>& u, const Vec3<float>& v) {
    return Tensor_Product(u, v);
}
inline Mat3<double> Tensor_Product_Dp(const Vec3<double>& u, const Vec3<double>& v) {
    return Tensor_Product(u, v);
}
inline Mat3<std::complex<float>> Tensor_Product_Cmpl_Sp(const Vec3<std::complex<float>>& u,
                                                        const Vec3<std::complex<float>>& v) {
    return Tensor_Product(u, v);
}
inline Mat3<std::complex<double>> Tensor_Product_Cmpl_Dp(const Vec3<std::complex<double>>& u,
                                                         const Vec3<std::complex<double>>& v) {
    return Tensor_Product(u, v);
}

// Right-handed rotations of x by phi degrees about the Cartesian axes.
Vec3<float> Rotate_OX(const Vec3<float>& x, float phi);
Vec3<float> Rotate_OY(const Vec3<float>& x, float phi);
Vec3<float> Rotate_OZ(const Vec3<float>& x, float phi);

// |A.v|: with A the fractional-to-Cartesian matrix of a cell, the Cartesian
// length of a vector given in crystal coordinates.
float Veclength(const Mat3<float>& a, const Vec3<float>& v);

}  // namespace LTCX_Math_3D
