// Simulated electron-diffraction tilt series of a known cell: planes of the
// reciprocal lattice that share one row (the tilt axis, along x), each
// written as the plane file gives it (two moduli, their angle, the tilt
// angle), optionally with noise on the moduli and angles.
#pragma once

#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "crystal/cell.hpp"
#include "math/math_3d.hpp"
#include "orvane/visualiser.hpp"

namespace Orvane_Test {

struct Simulated_Plane {
    float u1, u2, angle, tilt;  // moduli (1/A), degrees
};

// Cartesian reciprocal vectors of a primitive basis of the lattice whose
// conventional reciprocal basis is `conv` (columns a*, b*, c*), for the
// centring letter of the direct lattice.
inline std::array<std::array<double, 3>, 3> Primitive_Reciprocal(const std::array<std::array<double, 3>, 3>& conv,
                                                                 char centring) {
    // Reflection indices (hkl) allowed by the centring that form a basis of
    // the allowed set.
    std::array<std::array<int, 3>, 3> h;
    switch (centring) {
        case 'F': h = {{{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}}; break;
        case 'I': h = {{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}}; break;
        case 'C': h = {{{1, 1, 0}, {1, -1, 0}, {0, 0, 1}}}; break;
        default: h = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; break;
    }
    std::array<std::array<double, 3>, 3> p{};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 3; ++j) p[k][c] += h[k][j] * conv[j][c];
    return p;  // p[k] is the k-th primitive reciprocal vector
}

// The conventional reciprocal vectors a*, b*, c* (rows) of a cell.
inline std::array<std::array<double, 3>, 3> Reciprocal_Vectors(const Orvane::Cell_Type& cell) {
    // Cr_Orth_cel columns are a, b, c; the reciprocal vectors are the rows of its inverse.
    LTCX_Math::Mat3<double> a{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = cell.Cr_Orth_cel[i][j];
    const LTCX_Math::Mat3<double> r = LTCX_Math_3D::Invert(a);
    return r;  // row i: the i-th reciprocal vector (inverse transposed)
}

// Planes through the row of the first primitive vector, with second vectors
// drawn from small combinations: every pair spans its plane's net.
inline std::vector<Simulated_Plane> Tilt_Series(const Orvane::Cell_Type& cell, char centring, int planes,
                                                double noise_modulus, double noise_angle, unsigned seed) {
    const auto prim = Primitive_Reciprocal(Reciprocal_Vectors(cell), centring);
    auto vec = [&](int i, int j, int k) {
        std::array<double, 3> x{};
        for (int c = 0; c < 3; ++c) x[c] = i * prim[0][c] + j * prim[1][c] + k * prim[2][c];
        return x;
    };
    const std::array<double, 3> r0 = vec(1, 0, 0);
    const double l0 = std::sqrt(r0[0] * r0[0] + r0[1] * r0[1] + r0[2] * r0[2]);
    // A frame with r0 along x.
    std::array<double, 3> ex = {r0[0] / l0, r0[1] / l0, r0[2] / l0};
    std::array<double, 3> t = std::abs(ex[0]) < 0.9 ? std::array<double, 3>{1, 0, 0} : std::array<double, 3>{0, 1, 0};
    const double d = t[0] * ex[0] + t[1] * ex[1] + t[2] * ex[2];
    std::array<double, 3> ey = {t[0] - d * ex[0], t[1] - d * ex[1], t[2] - d * ex[2]};
    const double ly = std::sqrt(ey[0] * ey[0] + ey[1] * ey[1] + ey[2] * ey[2]);
    for (double& x : ey) x /= ly;
    const std::array<double, 3> ez = {ex[1] * ey[2] - ex[2] * ey[1], ex[2] * ey[0] - ex[0] * ey[2],
                                      ex[0] * ey[1] - ex[1] * ey[0]};
    // Second vectors (0, j, k) with gcd(j, k) = 1: (r0, h) is then a basis of the plane's net.
    const std::array<std::array<int, 2>, 8> jk = {{{1, 0}, {0, 1}, {1, 1}, {1, -1}, {2, 1}, {1, 2}, {2, -1}, {1, -2}}};
    std::mt19937 gen(seed);
    // Noise uniform within the given fractions and degrees.
    std::uniform_real_distribution<double> n01(-1.0, 1.0);
    std::vector<Simulated_Plane> out;
    for (int p = 0; p < planes && p < int(jk.size()); ++p) {
        const auto h = vec(0, jk[p][0], jk[p][1]);
        const double hx = h[0] * ex[0] + h[1] * ex[1] + h[2] * ex[2];
        const double hy = h[0] * ey[0] + h[1] * ey[1] + h[2] * ey[2];
        const double hz = h[0] * ez[0] + h[1] * ez[1] + h[2] * ez[2];
        const double perp = std::sqrt(hy * hy + hz * hz);
        // Reduce h along r0 so the in-plane angle is near 90: h - m r0.
        const double m = std::round(hx / l0);
        const double hxr = hx - m * l0;
        Simulated_Plane sp;
        sp.u1 = float(l0 * (1 + noise_modulus * n01(gen)));
        sp.u2 = float(std::sqrt(hxr * hxr + perp * perp) * (1 + noise_modulus * n01(gen)));
        sp.angle = float(std::atan2(perp, hxr) * 180 / 3.14159265358979 + noise_angle * n01(gen));
        sp.tilt = float(std::atan2(hz, hy) * 180 / 3.14159265358979 + noise_angle * n01(gen));
        out.push_back(sp);
    }
    return out;
}

inline void Load_Planes(Orvane::Visualiser& v, const std::vector<Simulated_Plane>& planes, float d_min) {
    v.ed = Orvane::ED_Plane_Data{};
    v.ed.Num_Planes = int(planes.size());
    for (std::size_t k = 0; k < planes.size(); ++k) {
        auto& p = v.ed.Planes[k];
        p.U1_Module = planes[k].u1, p.U2_Module = planes[k].u2, p.U1_U2_Angle = planes[k].angle;
        p.Ref_Angle = planes[k].tilt, p.Selected = true, p.Cent_Type = 'P';
    }
    v.crystal.D_Min = d_min;
    const float s = 1.0f / d_min;
    v.crystal.XYZ_Limits = {-s, s, -s, s, -s, s};
    v.view.ED_Loaded = true;
    Orvane::Generate_ED_Spots(v);
}

}  // namespace Orvane_Test
