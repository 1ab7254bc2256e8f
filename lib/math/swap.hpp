// Exchanging values: Swap exchanges two variables of the same kind and
// shape, Masked_Swap only the elements a mask selects.
//
// Values are moved bit for bit in their own type (no conversion). Arrays of
// different shapes are not exchanged at all: the error state of
// LTCX_Math_General is set and both arrays are left as they were, so no
// element is written past the end of the shorter one.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <utility>

#include "math/math_general.hpp"
#include "math/matrix.hpp"

namespace LTCX_Math_General {

namespace Swap_Detail {
inline bool Check_Sizes(std::size_t a, std::size_t b, std::size_t mask, const char* what) {
    if (a == b && mask == a) return true;
    return LTCX_Error::Set_Error(ERR_MathGen, ERR_MathGen_Mess, what);
}
}  // namespace Swap_Detail

template <class T> inline void Swap(T& a, T& b) {
    T t = a;
    a = b;
    b = t;
}

template <class T> inline void Swap(std::span<T> a, std::span<T> b) {
    if (!Swap_Detail::Check_Sizes(a.size(), b.size(), a.size(), "Swap: the two vectors differ in size")) return;
    for (std::size_t i = 0; i < a.size(); ++i) std::swap(a[i], b[i]);
}

template <class T> inline void Swap(LTCX_Math::Matrix<T>& a, LTCX_Math::Matrix<T>& b) {
    if (a.rows() != b.rows() || a.cols() != b.cols()) {
        LTCX_Error::Set_Error(ERR_MathGen, ERR_MathGen_Mess, "Swap: the two matrices differ in shape");
        return;
    }
    for (std::size_t i = 0; i < a.size(); ++i) std::swap(a.data()[i], b.data()[i]);
}

// Named members, as callers know them.
inline void Swap_C(std::complex<float>& a, std::complex<float>& b) { Swap(a, b); }
inline void Swap_I(int& a, int& b) { Swap(a, b); }
inline void Swap_R(float& a, float& b) { Swap(a, b); }
inline void Swap_D(double& a, double& b) { Swap(a, b); }
inline void Swap_CV(std::span<std::complex<float>> a, std::span<std::complex<float>> b) { Swap(a, b); }
inline void Swap_IV(std::span<int> a, std::span<int> b) { Swap(a, b); }
inline void Swap_RV(std::span<float> a, std::span<float> b) { Swap(a, b); }
inline void Swap_DV(std::span<double> a, std::span<double> b) { Swap(a, b); }
inline void Swap_CM(LTCX_Math::Matrix<std::complex<float>>& a, LTCX_Math::Matrix<std::complex<float>>& b) { Swap(a, b); }
inline void Swap_IM(LTCX_Math::Matrix<int>& a, LTCX_Math::Matrix<int>& b) { Swap(a, b); }
inline void Swap_RM(LTCX_Math::Matrix<float>& a, LTCX_Math::Matrix<float>& b) { Swap(a, b); }
inline void Swap_DM(LTCX_Math::Matrix<double>& a, LTCX_Math::Matrix<double>& b) { Swap(a, b); }

// Exchanges only where the mask is true.
inline void Masked_Swap_R(float& a, float& b, bool mask) {
    if (mask) Swap(a, b);
}

inline void Masked_Swap_RV(std::span<float> a, std::span<float> b, std::span<const bool> mask) {
    if (!Swap_Detail::Check_Sizes(a.size(), b.size(), mask.size(), "Masked_Swap: the vectors and the mask differ in size"))
        return;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (mask[i]) std::swap(a[i], b[i]);
}

// The mask is a matrix of any element type that converts to bool
// (Matrix<unsigned char>, Matrix<int>): Matrix<bool> would sit on
// std::vector<bool>, which has no element references.
template <class Mask>
inline void Masked_Swap_RM(LTCX_Math::Matrix<float>& a, LTCX_Math::Matrix<float>& b, const LTCX_Math::Matrix<Mask>& mask) {
    if (a.rows() != b.rows() || a.cols() != b.cols() || mask.rows() != a.rows() || mask.cols() != a.cols()) {
        LTCX_Error::Set_Error(ERR_MathGen, ERR_MathGen_Mess, "Masked_Swap: the matrices and the mask differ in shape");
        return;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
        if (mask.data()[i]) std::swap(a.data()[i], b.data()[i]);
}

inline void Masked_Swap(float& a, float& b, bool mask) { Masked_Swap_R(a, b, mask); }
inline void Masked_Swap(std::span<float> a, std::span<float> b, std::span<const bool> mask) { Masked_Swap_RV(a, b, mask); }
template <class Mask>
inline void Masked_Swap(LTCX_Math::Matrix<float>& a, LTCX_Math::Matrix<float>& b, const LTCX_Math::Matrix<Mask>& mask) {
    Masked_Swap_RM(a, b, mask);
}

}  // namespace LTCX_Math_General
