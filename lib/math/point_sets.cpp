#include "math/point_sets.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "math/narrowing.hpp"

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

struct Hull_Face {
    int a, b, c;     // counter-clockwise seen from outside
    Vec3<double> n;  // unit outward normal
    double off;      // n . p for p on the plane
    bool alive, seen;
};

struct Hull_Work {
    std::vector<Hull_Face> faces;
    std::vector<int> owner;  // owner[u n + v]: the face with the edge u -> v, or -1
    std::vector<std::pair<int, int>> horizon;
};

// Volume of the convex hull of p, built one point at a time: a first
// tetrahedron, then each point farther than eps beyond some face takes the
// place of the faces it sees, joined to their horizon. A point within eps of
// the hull counts as on it, so the vertices of a face with more than three
// of them, exactly or nearly in one plane, neither make false faces nor
// count twice, and no centre is needed. False when the faces seen from a
// point are not one patch (a point within about eps of where several faces
// meet): the caller tries again with another eps.
bool Hull_Volume(const std::vector<Vec3<double>>& p, double eps, Hull_Work& w, double& volume) {
    volume = 0.0;
    const int n = int(p.size());
    auto dist2 = [&](int i, int j) {
        const Vec3<double> d = detail::Minus(p[i], p[j]);
        return detail::Dot(d, d);
    };
    // The first tetrahedron: far apart, off a line, off a plane; a set
    // without one has no volume.
    int i0 = 0, i1 = 0, i2 = 0, i3 = 0;
    for (int i = 1; i < n; ++i)
        if (detail::Dot(p[i], p[i]) > detail::Dot(p[i0], p[i0])) i0 = i;
    for (int i = 0; i < n; ++i)
        if (dist2(i, i0) > dist2(i1, i0)) i1 = i;
    if (!(std::sqrt(dist2(i1, i0)) > eps)) return true;
    const Vec3<double> u = detail::Minus(p[i1], p[i0]);
    const double lu = std::sqrt(detail::Dot(u, u));
    double best = 0.0;
    for (int i = 0; i < n; ++i) {
        const Vec3<double> m = Cross_Product(detail::Minus(p[i], p[i0]), u);
        const double d = std::sqrt(detail::Dot(m, m)) / lu;
        if (d > best) best = d, i2 = i;
    }
    if (!(best > eps)) return true;
    Vec3<double> m = Cross_Product(u, detail::Minus(p[i2], p[i0]));
    const double lm = std::sqrt(detail::Dot(m, m));
    best = 0.0;
    double side = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = detail::Dot(detail::Minus(p[i], p[i0]), m) / lm;
        if (std::abs(d) > best) best = std::abs(d), side = d, i3 = i;
    }
    if (!(best > eps)) return true;
    if (side > 0.0) std::swap(i1, i2);  // i3 below the face i0, i1, i2

    w.faces.clear();
    w.owner.assign(std::size_t(n) * std::size_t(n), -1);
    auto edge = [&](int from, int to) -> int& {
        return w.owner[std::size_t(from) * std::size_t(n) + std::size_t(to)];
    };
    auto add_face = [&](int a, int b, int c) {
        const Vec3<double> x = Cross_Product(detail::Minus(p[b], p[a]), detail::Minus(p[c], p[a]));
        const double lx = std::sqrt(detail::Dot(x, x));
        if (!(lx > 0.0)) return false;
        const Vec3<double> un{x[0] / lx, x[1] / lx, x[2] / lx};
        const int f = int(w.faces.size());
        for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
            if (edge(from, to) >= 0) return false;  // the surface would not close
            edge(from, to) = f;
        }
        w.faces.push_back({a, b, c, un, detail::Dot(un, p[a]), true, false});
        return true;
    };
    if (!add_face(i0, i1, i2) || !add_face(i0, i3, i1) || !add_face(i1, i3, i2) || !add_face(i2, i3, i0))
        return false;

    for (int k = 0; k < n; ++k) {
        if (k == i0 || k == i1 || k == i2 || k == i3) continue;
        bool any = false;
        for (Hull_Face& f : w.faces) {
            f.seen = f.alive && detail::Dot(f.n, p[k]) - f.off > eps;
            any = any || f.seen;
        }
        if (!any) continue;  // inside or on the hull
        w.horizon.clear();
        for (const Hull_Face& f : w.faces) {
            if (!f.alive || !f.seen) continue;
            for (const auto& [from, to] : {std::pair{f.a, f.b}, std::pair{f.b, f.c}, std::pair{f.c, f.a}}) {
                const int g = edge(to, from);
                if (g < 0) return false;
                if (!w.faces[std::size_t(g)].seen) w.horizon.emplace_back(from, to);
            }
        }
        for (Hull_Face& f : w.faces) {
            if (!f.alive || !f.seen) continue;
            f.alive = f.seen = false;
            edge(f.a, f.b) = edge(f.b, f.c) = edge(f.c, f.a) = -1;
        }
        for (const auto& [from, to] : w.horizon)
            if (!add_face(from, to, k)) return false;
    }
    for (const Hull_Face& f : w.faces)
        if (f.alive)
            volume +=
                detail::Dot(p[std::size_t(f.a)], Cross_Product(p[std::size_t(f.b)], p[std::size_t(f.c)]));
    volume /= 6.0;
    return true;
}

}  // namespace

// The volume of the convex hull of the vertices; it does not depend on the
// centre, which is not needed to find the faces.
float Polyhedron_Volume(int n, const Matrix<float>& v, const Vec3<float>&) {
    Init_Err_Math3D();
    if (n < 4) {
        Set_Error(ERR_Math3D, ERR_Math3D_Mess, "The number of vertices for polyhedron volume is less than 4");
        return 0.0f;
    }
    if (!Room(n, v, false)) {
        Set_Error(ERR_Math3D, ERR_Math3D_Mess, No_Room);
        return 0.0f;
    }
    // A vertex that is no number has no place: the faces found without it
    // would give a volume of nothing.
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(v(k, i))) {
                Set_Error(ERR_Math3D, ERR_Math3D_Mess, "A vertex of the polyhedron is not a finite number");
                return 0.0f;
            }
    // Relative to their mean, for small rounding; eps relative to their size.
    std::vector<Vec3<double>> p(static_cast<std::size_t>(n));
    Vec3<double> mean{0.0, 0.0, 0.0};
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) mean[k] += double(v(k, i)) / n;
    double size = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) p[i][k] = double(v(k, i)) - mean[k];
        size = std::max(size, std::sqrt(detail::Dot(p[i], p[i])));
    }
    Hull_Work w;
    double volume = 0.0;
    for (const double eps : {1.0e-6, 1.0e-5, 1.0e-4})
        if (Hull_Volume(p, eps * size, w, volume)) {
            float result = 0.0f;
            if (LTCX_Narrow::Narrow(volume, result)) return result;
            Set_Error(ERR_Math3D, ERR_Math3D_Mess, "The volume of the polyhedron is beyond single precision");
            return 0.0f;
        }
    Set_Error(ERR_Math3D, ERR_Math3D_Mess, "The vertices make no convex polyhedron");
    return 0.0f;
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
