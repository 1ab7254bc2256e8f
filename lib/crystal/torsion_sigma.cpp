/*
 * The torsion and its standard deviation are computed in single precision from unit bond vectors
 * in Cartesian space. Fractions go through the orthogonalisation matrix, degenerate chains are
 * turned away before any division by a length or a sine, and the angle follows from its sine and
 * cosine. An estimate of the rounding error decides whether a nearly trans chain reads as 180. The
 * variance is a sum of one term per atom, so the four positions are treated as uncorrelated.
 */
#include "crystal/torsion_sigma.hpp"

#include <algorithm>
#include <cmath>

namespace LTCX_Distances_Angles {

namespace {

// With absolute set, the matrix elements enter by magnitude, so contributions to a component
// cannot cancel.
Vec3<float> Times(const Mat3<float>& m, const Vec3<float>& v, bool absolute) {
    Vec3<float> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i] += (absolute ? std::fabs(m[i][j]) : m[i][j]) * v[j];
    return r;
}
Vec3<float> Minus(const Vec3<float>& a, const Vec3<float>& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
float Dot(const Vec3<float>& a, const Vec3<float>& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3<float> Cross(const Vec3<float>& a, const Vec3<float>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

constexpr float To_Degrees = 57.2957795130823f;

// Both outputs are zeroed, so no earlier value survives a failure.
bool Fail(const char* text, float& tau, float& sigma) {
    tau = 0.0f;
    sigma = 0.0f;
    return LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess, text);
}

}  // namespace

bool Torsion_and_Sigma(const Cell_Type& cell, const Position_Sigma& a1, const Position_Sigma& a2,
                       const Position_Sigma& a3, const Position_Sigma& a4, float& tau, float& sigma) {
    const Vec3<float>&x1 = a1.x, &x2 = a2.x, &x3 = a3.x, &x4 = a4.x;
    const Vec3<float>&s1 = a1.s, &s2 = a2.s, &s3 = a3.s, &s4 = a4.s;
    Init_Err_Geometry();
    const Mat3<float>& c = cell.Cr_Orth_cel;
    const Vec3<float> p1 = Times(c, x1, false), p2 = Times(c, x2, false), p3 = Times(c, x3, false),
                      p4 = Times(c, x4, false);
    // Bond 2-3 is taken from atom 3 to atom 2.
    const Vec3<float> r1 = Minus(p2, p1), r2 = Minus(p2, p3), r3 = Minus(p4, p3);
    const float l1 = std::sqrt(Dot(r1, r1)), l2 = std::sqrt(Dot(r2, r2)), l3 = std::sqrt(Dot(r3, r3));
    if (l1 <= 0.0001f || l2 <= 0.0001f || l3 <= 0.0001f)
        return Fail("Some of the distances between atoms are zero! ", tau, sigma);
    const Vec3<float> e1{r1[0] / l1, r1[1] / l1, r1[2] / l1}, e2{r2[0] / l2, r2[1] / l2, r2[2] / l2},
        e3{r3[0] / l3, r3[1] / l3, r3[2] / l3};
    // Cosines of the bond angles at atoms 2 and 3. Beyond 0.9999, within about 0.8 degrees of a
    // straight line, the sines used as divisors below become too small.
    const float c1 = Dot(e1, e2), c2 = Dot(e2, e3);
    if (std::fabs(c1) > 0.9999f || std::fabs(c2) > 0.9999f)
        return Fail("Problem in Torsion and Sigma routine!. Please check!", tau, sigma);
    const float w1 = std::sqrt(1.0f - c1 * c1), w2 = std::sqrt(1.0f - c2 * c2), q = w1 * w2;
    const Vec3<float> m1 = Cross(e2, e1), m2 = Cross(e3, e2);
    const float cos_t = Dot(m1, m2) / q, sin_t = Dot(e3, m1) / q;
    // What rounding in single precision may have left in sin_t, to first
    // order: each point off by Single_Point_Rounding of its size, each
    // difference by one unit more, each unit vector by three (a square root
    // and a division), the triple product e3 . (e2 x e1) by five.
    constexpr double u = 0x1p-24;
    // Bounds the terms summed for a coordinate, not the coordinate itself, which may be small
    // after cancellation.
    const auto size = [&](const Vec3<float>& x) {
        const Vec3<float> a = Times(c, {std::fabs(x[0]), std::fabs(x[1]), std::fabs(x[2])}, true);
        return double(std::max({a[0], a[1], a[2]}));
    };
    const double z1 = size(x1), z2 = size(x2), z3 = size(x3), z4 = size(x4);
    const auto unit_error = [&](double za, double zb, float l) {
        return std::sqrt(3.0) * (Single_Point_Rounding * (za + zb) + u * l) / l + 3.0 * u;
    };
    const double sin_rounding =
        (unit_error(z1, z2, l1) + unit_error(z2, z3, l2) + unit_error(z3, z4, l3) + 5.0 * u) / q;
    const float t = Trans_Torsion_As_180(sin_t, cos_t, sin_rounding);

    // Isotropic positional standard deviations in angstroms.
    auto iso = [&](const Vec3<float>& s) {
        // This u is a vector and hides the rounding unit above.
        const Vec3<float> u = Times(c, s, true);
        return std::sqrt(Dot(u, u) / 3.0f);
    };
    const float g1 = iso(s1), g2 = iso(s2), g3 = iso(s3), g4 = iso(s4);
    const float P = (l2 - l1 * c1) / (l1 * w1), Q = (l2 - l3 * c2) / (l3 * w2);
    // With right bond angles, 1 A bonds and 0.001 A for every atom, P = Q = 1, so v = 4e-6 and
    // sigma is 0.002 radians, about 0.11 degrees.
    const float v = std::pow(g1 / (l1 * w1), 2.0f) +
                    std::pow(g2 / l2, 2.0f) * ((c2 / w2 - 2.0f * P * cos_t) * (c2 / w2) + P * P) +
                    std::pow(g3 / l2, 2.0f) * ((c1 / w1 - 2.0f * Q * cos_t) * (c1 / w1) + Q * Q) +
                    std::pow(g4 / (l3 * w2), 2.0f);
    // Tested before the square root; tau is assigned only once nothing can fail any more.
    if (v < 0.0f) return Fail("Problem in Torsion and Sigma routine!. Please check!", tau, sigma);
    tau = t;
    sigma = std::sqrt(v) * To_Degrees;
    return true;
}

}  // namespace LTCX_Distances_Angles
