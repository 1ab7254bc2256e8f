#include "math/point_sets.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace LTCX_Math_3D {

namespace {

using LTCX_Error::Set_Error;
using LTCX_Math::Matrix;

bool Degrees(std::string_view mode) { return !mode.empty() && (mode[0] == 'D' || mode[0] == 'd'); }

// Angles of the single twin are converted in double precision.
template <class Real>
Real Angle_In(Real x, bool deg) {
    return deg ? Real(double(x) * LTCX_Math_General::To_Rad) : x;
}
template <class Real>
Real Angle_Out(Real x, bool deg) {
    return deg ? Real(double(x) * LTCX_Math_General::To_Deg) : x;
}

bool Room(int n, const Matrix<float>& a, bool points_in_rows) {
    const std::size_t pts = points_in_rows ? a.rows() : a.cols();
    const std::size_t dim = points_in_rows ? a.cols() : a.rows();
    return dim >= 3 && pts >= std::size_t(n);
}

constexpr std::string_view No_Room = "The array of points holds fewer points than the number given";

}  // namespace

template <Real_Type Real>
void Get_Cart_From_Cylin(Real rho, Real phi, Real z, Vec3<Real>& xo, std::string_view mode) {
    const Real ph = Angle_In(phi, Degrees(mode));
    xo = {rho * std::cos(ph), rho * std::sin(ph), z};
}

template <Real_Type Real>
void Get_Cylindr_Coord(const Vec3<Real>& xo, Real& rho, Real& phi, Real& z, std::string_view mode) {
    z = xo[2];
    rho = std::sqrt(xo[0] * xo[0] + xo[1] * xo[1]);
    const Real eps = Eps_Math3D;
    phi = (std::abs(xo[1]) > eps || std::abs(xo[0]) > eps) ? std::atan2(xo[1], xo[0]) : Real(0);
    phi = Angle_Out(phi, Degrees(mode));
}

template <Real_Type Real>
void Get_Cart_From_Spher(Real r, Real theta, Real phi, Vec3<Real>& xo, std::string_view mode) {
    const bool deg = Degrees(mode);
    const Real th = Angle_In(theta, deg), ph = Angle_In(phi, deg);
    xo = {r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph), r * std::cos(th)};
}

template <Real_Type Real>
void Get_Spheric_Coord(const Vec3<Real>& xo, Real& r, Real& theta, Real& phi, std::string_view mode) {
    r = std::sqrt(xo[0] * xo[0] + xo[1] * xo[1] + xo[2] * xo[2]);
    theta = Real(0);
    phi = Real(0);
    if (r > Real(0)) {
        Real q = xo[2] / r;
        if (std::abs(q) > Real(1)) q = q > Real(0) ? Real(1) : Real(-1);
        theta = std::acos(q);
        const double eps = Eps_Math3D;
        // Points on the z axis have no azimuth.
        if (std::abs(double(theta)) >= eps && std::abs(double(theta) - 3.141592653589793) >= eps)
            phi = std::atan2(xo[1], xo[0]);
    }
    const bool deg = Degrees(mode);
    theta = Angle_Out(theta, deg);
    phi = Angle_Out(phi, deg);
}

template void Get_Cart_From_Cylin(float, float, float, Vec3<float>&, std::string_view);
template void Get_Cart_From_Cylin(double, double, double, Vec3<double>&, std::string_view);
template void Get_Cylindr_Coord(const Vec3<float>&, float&, float&, float&, std::string_view);
template void Get_Cylindr_Coord(const Vec3<double>&, double&, double&, double&, std::string_view);
template void Get_Cart_From_Spher(float, float, float, Vec3<float>&, std::string_view);
template void Get_Cart_From_Spher(double, double, double, Vec3<double>&, std::string_view);
template void Get_Spheric_Coord(const Vec3<float>&, float&, float&, float&, std::string_view);
template void Get_Spheric_Coord(const Vec3<double>&, double&, double&, double&, std::string_view);

void Get_Baricentre(int n, const Matrix<float>& x, Vec3<float>& ba, const Matrix<float>* xs,
                    Vec3<float>* sba) {
    Init_Err_Math3D();
    ba = {0.0f, 0.0f, 0.0f};
    if (sba) *sba = {0.0f, 0.0f, 0.0f};
    if (n <= 0) {
        Set_Error(ERR_Math3D, ERR_Math3D_Mess,
                  "Number of Points for Baricenter calculations was zero or negative!");
        return;
    }
    if (!Room(n, x, true) || (xs && !Room(n, *xs, true))) {
        Set_Error(ERR_Math3D, ERR_Math3D_Mess, No_Room);
        return;
    }
    for (int k = 0; k < 3; ++k) {
        float sum = 0.0f;
        for (int i = 0; i < n; ++i) sum += x(i, k);
        ba[k] = sum / float(n);
    }
    if (xs && sba) {
        for (int k = 0; k < 3; ++k) {
            float sum = 0.0f;
            for (int i = 0; i < n; ++i) sum += std::abs((*xs)(i, k));
            (*sba)[k] = sum / float(n);
        }
    }
}

namespace {

// Solves a c = r by Cramer's rule with the single-precision determinant.
Vec3<float> Cramer(const Mat3<float>& a, const Vec3<float>& r, float det) {
    Vec3<float> c;
    for (int col = 0; col < 3; ++col) {
        Mat3<float> b = a;
        for (int i = 0; i < 3; ++i) b[i][col] = r[i];
        c[col] = Determ_A_R(b) / det;
    }
    return c;
}

float Length(const Vec3<float>& v) { return std::sqrt(detail::Dot(v, v)); }

}  // namespace

void Get_Centroid_Coord(int n, const Matrix<float>& v, Vec3<float>& centre, Vec3<float>& baricentre) {
    Init_Err_Math3D();
    centre = {0.0f, 0.0f, 0.0f};
    baricentre = {0.0f, 0.0f, 0.0f};
    if (n < 3) {
        Set_Error(ERR_Math3D, ERR_Math3D_Mess, "Centroid calculation needs 3 vertives as minimum");
        return;
    }
    if (!Room(n, v, false)) {
        Set_Error(ERR_Math3D, ERR_Math3D_Mess, No_Room);
        return;
    }
    auto point = [&](int i) { return Vec3<float>{v(0, i), v(1, i), v(2, i)}; };

    if (n == 3) {
        const Vec3<float> p1 = point(0), p2 = point(1), p3 = point(2);
        const Vec3<float> u = detail::Minus(p2, p1), w = detail::Minus(p3, p1);
        const float lu = Length(u), lw = Length(w);
        if (lu <= 1.0e-4f || lw <= 1.0e-4f) {
            Set_Error(ERR_Math3D, ERR_Math3D_Mess, "Check your points! Seems that two of them are equal");
            return;
        }
        const Vec3<float> m = Cross_Product(u, w);
        const float lm = Length(m);
        if (lm <= 1.0e-4f) {  // collinear: no plane, no circle
            Set_Error(ERR_Math3D, ERR_Math3D_Mess,
                      "Imposible to define a Plane with the three given points ");
            return;
        }
        const Vec3<float> nrm{m[0] / lm, m[1] / lm, m[2] / lm};
        const float e = -detail::Dot(nrm, p2);
        const Vec3<float> uu{u[0] / lu, u[1] / lu, u[2] / lu}, ww{w[0] / lw, w[1] / lw, w[2] / lw};
        const Vec3<float> mid_u{p1[0] + 0.5f * u[0], p1[1] + 0.5f * u[1], p1[2] + 0.5f * u[2]};
        const Vec3<float> mid_w{p1[0] + 0.5f * w[0], p1[1] + 0.5f * w[1], p1[2] + 0.5f * w[2]};
        const Mat3<float> a{{nrm, uu, ww}};
        const float det = Determ_A_R(a);
        if (std::abs(det) <= 1.0e-4f) {
            Set_Error(ERR_Math3D, ERR_Math3D_Mess, "Determinant is singular to calculate Centroid point");
            return;
        }
        centre = Cramer(a, {-e, detail::Dot(uu, mid_u), detail::Dot(ww, mid_w)}, det);
        for (int k = 0; k < 3; ++k) baricentre[k] = (p1[k] + p2[k] + p3[k]) / 3.0f;
        return;
    }

    // Least-squares sphere: minimises the sum of (|p - c|^2 - R^2)^2. The
    // sums of cubes cancel badly far from the origin, so they are taken in
    // double precision about the first vertex (the centre moves with it).
    const Vec3<double> o{v(0, 0), v(1, 0), v(2, 0)};
    double sx = 0, sy = 0, sz = 0, sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
    double sxxx = 0, syyy = 0, szzz = 0, sxyy = 0, sxzz = 0, sxxy = 0, syzz = 0, sxxz = 0, syyz = 0;
    double bx = 0, by = 0, bz = 0;
    for (int i = 0; i < n; ++i) {
        bx += v(0, i), by += v(1, i), bz += v(2, i);
        const double x = v(0, i) - o[0], y = v(1, i) - o[1], z = v(2, i) - o[2];
        sx += x, sy += y, sz += z;
        sxx += x * x, syy += y * y, szz += z * z;
        sxy += x * y, sxz += x * z, syz += y * z;
        sxxx += x * x * x, syyy += y * y * y, szzz += z * z * z;
        sxyy += x * y * y, sxzz += x * z * z, sxxy += x * x * y;
        syzz += y * z * z, sxxz += x * x * z, syyz += y * y * z;
    }
    const double fn = n;
    const double mxx = sxx - sx * sx / fn, myy = syy - sy * sy / fn, mzz = szz - sz * sz / fn;
    const double mxy = sxy - sx * sy / fn, mxz = sxz - sx * sz / fn, myz = syz - sy * sz / fn;
    const double q = sxx + syy + szz;
    const Vec3<double> h{0.5 * (sxxx - sx * q / fn + sxyy + sxzz), 0.5 * (syyy - sy * q / fn + sxxy + syzz),
                         0.5 * (szzz - sz * q / fn + sxxz + syyz)};
    const Mat3<double> m{{{mxx, mxy, mxz}, {mxy, myy, myz}, {mxz, myz, mzz}}};
    const double det = Determ_V(m[0], m[1], m[2]);
    if (std::abs(det) <= 1.0e-4) {
        Set_Error(ERR_Math3D, ERR_Math3D_Mess, "Determinant is singular to calculate Centroid point");
        return;
    }
    const Vec3<double> rel = detail::Mat_Vec(Invert_Dp(m), h);
    centre = {float(o[0] + rel[0]), float(o[1] + rel[1]), float(o[2] + rel[2])};
    baricentre = {float(bx / fn), float(by / fn), float(bz / fn)};
}

namespace {

// Every face is found as the triangles of its vertices whose plane has no
// vertex beyond it (seen from the centre); the first such triangle takes the
// whole face (all its vertices in the plane) with its true polygon area, later
// triangles of the same face are skipped, so a face of any number of
// vertices counts once.
double Hull_Volume(int n, const Matrix<float>& v, const Vec3<double>& centre, bool& outside) {
    outside = false;
    std::vector<Vec3<double>> p(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) p[i][k] = double(v(k, i)) - centre[k];

    std::vector<int> face_start{0}, face_members;  // faces found so far, their vertices sorted
    std::vector<int> members;
    std::vector<std::pair<double, int>> ring;
    auto in_face = [&](std::size_t f, int i) {
        return std::binary_search(face_members.begin() + face_start[f],
                                  face_members.begin() + face_start[f + 1], i);
    };
    double volume = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                const Vec3<double> a = detail::Minus(p[j], p[i]), b = detail::Minus(p[k], p[i]);
                const Vec3<double> m = Cross_Product(a, b);
                const double lm = std::sqrt(detail::Dot(m, m));
                // Collinear vertices make no triangle.
                if (!(lm > 1.0e-9 * std::sqrt(detail::Dot(a, a) * detail::Dot(b, b)))) continue;
                const Vec3<double> un{m[0] / lm, m[1] / lm, m[2] / lm};
                const double h = detail::Dot(p[i], un);
                if (std::abs(h) < 1.0e-5) continue;
                bool known = false;
                for (std::size_t f = 0; f + 1 < face_start.size() && !known; ++f)
                    known = in_face(f, i) && in_face(f, j) && in_face(f, k);
                if (known) continue;
                members.assign({i, j, k});
                bool beyond = false, inside = false;
                for (int q = 0; q < n && !(beyond && inside); ++q) {
                    if (q == i || q == j || q == k) continue;
                    const double s = detail::Dot(detail::Minus(p[i], p[q]), un) * h;
                    if (s < -0.001)
                        beyond = true;
                    else if (s > 0.001)
                        inside = true;
                    else
                        members.push_back(q);
                }
                // Every vertex beyond a plane of vertices: the centre lies outside.
                if (beyond && !inside) outside = true;
                if (beyond) continue;

                // Area of the convex polygon: its vertices in angular order
                // around their mean, in the plane's own axes.
                Vec3<double> mean{0.0, 0.0, 0.0};
                for (int q : members)
                    for (int c = 0; c < 3; ++c) mean[c] += p[q][c] / double(members.size());
                const double la = std::sqrt(detail::Dot(a, a));
                const Vec3<double> e1{a[0] / la, a[1] / la, a[2] / la}, e2 = Cross_Product(un, e1);
                ring.clear();
                for (int q : members) {
                    const Vec3<double> d = detail::Minus(p[q], mean);
                    ring.emplace_back(std::atan2(detail::Dot(d, e2), detail::Dot(d, e1)), q);
                }
                std::sort(ring.begin(), ring.end());
                double area2 = 0.0;
                for (std::size_t r = 0; r < ring.size(); ++r) {
                    const Vec3<double> d1 = detail::Minus(p[ring[r].second], mean);
                    const Vec3<double> d2 = detail::Minus(p[ring[(r + 1) % ring.size()].second], mean);
                    area2 += detail::Dot(Cross_Product(d1, d2), un);
                }
                volume += 0.5 * std::abs(area2) * std::abs(h) / 3.0;

                std::sort(members.begin(), members.end());
                face_members.insert(face_members.end(), members.begin(), members.end());
                face_start.push_back(int(face_members.size()));
            }
    return volume;
}

}  // namespace

// The volume does not depend on the centre, but the faces are found from it:
// a centre outside the polyhedron is replaced by the mean of the vertices,
// which is inside.
float Polyhedron_Volume(int n, const Matrix<float>& v, const Vec3<float>& centre) {
    Init_Err_Math3D();
    if (n < 4) {
        Set_Error(ERR_Math3D, ERR_Math3D_Mess, "The number of vertices for polyhedron volume is less than 4");
        return 0.0f;
    }
    if (!Room(n, v, false)) {
        Set_Error(ERR_Math3D, ERR_Math3D_Mess, No_Room);
        return 0.0f;
    }
    bool outside = false;
    double volume = Hull_Volume(n, v, {centre[0], centre[1], centre[2]}, outside);
    if (outside) {
        Vec3<double> mean{0.0, 0.0, 0.0};
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) mean[k] += double(v(k, i)) / n;
        volume = Hull_Volume(n, v, mean, outside);
    }
    return float(volume);
}

void Get_Plane_From_3Points(const Vec3<float>& p1, const Vec3<float>& p2, const Vec3<float>& p3, float& a,
                            float& b, float& c, float& d) {
    const Vec3<float> m = Cross_Product(detail::Minus(p2, p1), detail::Minus(p3, p1));
    const float lm = Length(m);
    if (!(lm > 0.0f)) {
        a = b = c = d = 0.0f;
        Set_Error(ERR_Math3D, ERR_Math3D_Mess, "Imposible to define a Plane with the three given points ");
        return;
    }
    a = m[0] / lm;
    b = m[1] / lm;
    c = m[2] / lm;
    d = -(a * p2[0] + b * p2[1] + c * p2[2]);
}

}  // namespace LTCX_Math_3D
