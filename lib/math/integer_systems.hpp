// Every solution of a small linear system with integer coefficients and real
// right-hand sides, singular systems included, as a point plus free
// parameters: the fixed points of a symmetry operator (rotation minus the
// identity) read like the triplet (x, 1/2-x, 1/4).
//
// Parametric form: variable j is s(j) + f(j) X(p(j)) when p(j) > 0, where
// X(k) is the free value of variable k; p(j) = 0 fixes it at s(j) with
// f(j) = 0. A free variable k has s = 0, f = 1, p = k. Among equivalent
// choices the lower-numbered variables are the free ones.
//
// One equation with three non-zero coefficients (a plane with no axis in it)
// makes one variable depend on two parameters, which s, f, p cannot hold.
// The three-variable solvers therefore also give the full form through the
// optional `full`: x(j) = s(j) + sum over k of full[j][k] X(k+1). Without
// `full` such a solution is reported through the error state.
//
// Every solver resets the module's error state, reports an inconsistent
// system (an equation off by more than Eps_Math3D once the others hold) and
// then returns the start values s = 0, f = 1, p = 0.
#pragma once

#include <array>

#include "math/math_3d.hpp"

namespace LTCX_Math_3D {

// a x1 + b x2 = t
void Resolv_Sist_1x2(const std::array<int, 2>& w, float t, std::array<float, 2>& s, std::array<float, 2>& f,
                     std::array<int, 2>& p);
// w(1) x1 + w(2) x2 + w(3) x3 = t
void Resolv_Sist_1x3(const Vec3<int>& w, float t, Vec3<float>& s, Vec3<float>& f, Vec3<int>& p,
                     Mat3<float>* full = nullptr);
// w[i][0] x1 + w[i][1] x2 = t(i), i = 1, 2
void Resolv_Sist_2x2(const std::array<std::array<int, 2>, 2>& w, const std::array<float, 2>& t,
                     std::array<float, 2>& s, std::array<float, 2>& f, std::array<int, 2>& p);
void Resolv_Sist_2x3(const std::array<std::array<int, 3>, 2>& w, const std::array<float, 2>& t,
                     Vec3<float>& s, Vec3<float>& f, Vec3<int>& p, Mat3<float>* full = nullptr);
void Resolv_Sist_3x3(const Mat3<int>& w, const Vec3<float>& t, Vec3<float>& s, Vec3<float>& f, Vec3<int>& p,
                     Mat3<float>* full = nullptr);

}  // namespace LTCX_Math_3D
