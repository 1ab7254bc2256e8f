/*
 * The rotations fill a 3 x 3 matrix from the cosine and sine of an angle in degrees and apply it
 * with detail::Mat_Vec, which Veclength also uses before taking the Euclidean norm.
 */
#include "math/math_3d.hpp"

#include <cmath>

#include "math/degrees.hpp"

namespace LTCX_Math_3D {

using LTCX_Math_General::Cosd_sp;
using LTCX_Math_General::Sind_sp;

Vec3<float> Rotate_OX(const Vec3<float>& x, float phi) {
    const float c = Cosd_sp(phi), s = Sind_sp(phi);
    const Mat3<float> r{{{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}}};
    return detail::Mat_Vec(r, x);
}

Vec3<float> Rotate_OY(const Vec3<float>& x, float phi) {
    const float c = Cosd_sp(phi), s = Sind_sp(phi);
    // The minus sign is in the lower left because this turn carries z towards x: (0, 0, 1) at 90
    // degrees gives (1, 0, 0).
    const Mat3<float> r{{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}}};
    return detail::Mat_Vec(r, x);
}

Vec3<float> Rotate_OZ(const Vec3<float>& x, float phi) {
    const float c = Cosd_sp(phi), s = Sind_sp(phi);
    const Mat3<float> r{{{c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    return detail::Mat_Vec(r, x);
}

float Veclength(const Mat3<float>& a, const Vec3<float>& v) {
    const Vec3<float> w = detail::Mat_Vec(a, v);
    return std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
}

}  // namespace LTCX_Math_3D
