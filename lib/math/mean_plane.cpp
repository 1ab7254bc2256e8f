/*
 * Fits a plane n.r = c to weighted points and estimates the deviations of its four coefficients by
 * repeating the fit on disturbed copies. Get_Plane_From_Points checks its input, converts
 * fractional points and deviations with the given matrix, and calls Fit::Run first on the given
 * points, then on 200 perturbed sets. Run solves three points exactly; for more it starts from the
 * unweighted normal and refines it with weights that depend on the normal itself. Fit only refers
 * to the caller's vectors, so overwriting p between runs is what feeds it new points.
 */
#include "math/mean_plane.hpp"

#include <cmath>
#include <vector>

namespace LTCX_Math_3D {

namespace {

using LTCX_Error::Set_Error;
using LTCX_Math::Matrix;

constexpr float Tiny = 1.1754944e-38f;  // smallest normal single: the zero test of the scatter sums
constexpr int Refits = 200;
constexpr int Max_Passes = 201;
constexpr int Max_Newton = 100;
constexpr double Perturbation = 0.001;
// Must change together with Refits and Perturbation. If every refit moves a coefficient by 2e-5,
// the sum of squares is 8e-8, its root 2.83e-4, and the deviation comes out as 0.02.
constexpr double Sigma_Scale = 70.71067811865476;  // 1 / (0.001 sqrt(200))

constexpr std::string_view Fit_Error = "Error in Get_Plane_From_Points Procedure!";

// Additive generator over the last three values: the sum is brought back below 1e8 by at most two
// subtractions, as three terms below 1e8 stay under 3e8. Each draw advances the shared state, so
// the sequence carries on from one call to the next.
float Next_Random() {
    auto& st = Plane_Rand_State;
    float v = (st[0] + st[1]) + st[2];
    if (st[1] < 5.0e7f) v += 1357.0f;
    if (v >= 1.0e8f) v -= 1.0e8f;
    if (v >= 1.0e8f) v -= 1.0e8f;
    st = {st[1], st[2], v};
    return v;
}

double Norm(const Vec3<double>& v) { return std::sqrt(detail::Dot(v, v)); }

struct Fit {
    std::vector<Vec3<double>>& p;        // current points
    const std::vector<Vec3<double>>& e;  // their standard deviations
    std::vector<double>& w;
    double eps;

    // One fit of the current points: unit normal and constant with n.r = c.
    bool Run(Vec3<double>& n, double& c) const {
        const int np = int(p.size());
        if (np == 3) {
            n = Cross_Product(detail::Minus(p[1], p[0]), detail::Minus(p[2], p[0]));
            const double len = Norm(n);
            // Coincident or collinear points give a zero cross product; the negated comparison
            // also stops a NaN length.
            if (!(len > 0.0))
                return Set_Error(ERR_Math3D, ERR_Math3D_Mess,
                                 "Imposible to define a Plane with the three given points ");
            // n.p[0] expands to the triple product of the three points, so c needs no centroid.
            // For (1,0,0), (0,1,0), (0,0,1) the normal is (1,1,1), the determinant 1 and c =
            // 1/1.732 = 0.577.
            c = Determ_V(p[0], p[1], p[2]) / len;
            for (auto& x : n) x /= len;
            return true;
        }

        Vec3<double> mean{0.0, 0.0, 0.0};
        for (const auto& q : p)
            for (int k = 0; k < 3; ++k) mean[k] += q[k];
        for (auto& x : mean) x /= double(np);
        double sxx = 0, sxy = 0, sxz = 0, syy = 0, syz = 0, szz = 0;
        for (const auto& q : p) {
            const double dx = q[0] - mean[0], dy = q[1] - mean[1], dz = q[2] - mean[2];
            sxx += dx * dx, sxy += dx * dy, sxz += dx * dz;
            syy += dy * dy, syz += dy * dz, szz += dz * dz;
        }
        auto zero = [](double v) { return std::abs(v) <= Tiny; };
        // A vanishing row of the scatter matrix means that all points share that coordinate, so
        // the axis itself is the normal and the cubic is not needed.
        if (zero(sxx) && zero(sxy) && zero(sxz)) {
            n = {1.0, 0.0, 0.0};
        } else if (zero(sxy) && zero(syy) && zero(syz)) {
            n = {0.0, 1.0, 0.0};
        } else if (zero(sxz) && zero(syz) && zero(szz)) {
            n = {0.0, 0.0, 1.0};
        } else {
            // Smallest eigenvalue of the scatter matrix from its characteristic cubic.
            const double pp = sxx + syy + szz;
            // With pp the trace and ss the determinant, det(S - l I) = -l^3 + pp l^2 + qq l + ss,
            // which is the g evaluated in the Newton loop.
            const double qq = sxy * sxy + sxz * sxz + syz * syz - sxx * syy - sxx * szz - syy * szz;
            const double ss = Determ_V(Vec3<double>{sxx, sxy, sxz}, Vec3<double>{sxy, syy, syz},
                                       Vec3<double>{sxz, syz, szz});
            // A determinant below eps means the points are coplanar within the tolerance, and the
            // smallest eigenvalue is taken as 0.
            double l = 0.0;
            if (std::abs(ss) >= eps) {
                const double disc = qq * qq - 4.0 * pp * ss;
                if (disc < 0.0) return Set_Error(ERR_Math3D, ERR_Math3D_Mess, Fit_Error);
                // The starting value is the smaller root once the cubic term is dropped. For
                // eigenvalues 10, 10, 1: pp = 21, qq = -120, ss = 100 give l = 1.0129, and one
                // Newton step brings it to about 0.99996.
                l = (-qq - std::sqrt(disc)) / (2.0 * pp);
                // Newton steps; rounding may keep |g| above an absolute limit
                // for large coordinates, hence the cap.
                if (std::abs(l) >= eps) {
                    for (int it = 0; it < Max_Newton; ++it) {
                        const double g = ((-l + pp) * l + qq) * l + ss;
                        const double gp = (-3.0 * l + 2.0 * pp) * l + qq;
                        if (gp == 0.0) break;
                        const double next = l - g / gp;
                        const bool last = std::abs(g) <= eps || next == l;
                        l = next;
                        if (last) break;
                    }
                }
            }
            // The null vector of S - L I as the cross product of two of its
            // rows; rows 1 and 2 first, another pair when they are parallel
            // (a plane containing the z axis direction, such as x = y).
            const Vec3<double> r1{sxx - l, sxy, sxz}, r2{sxy, syy - l, syz}, r3{sxz, syz, szz - l};
            n = Cross_Product(r2, r1);
            const Vec3<double> alt[2] = {Cross_Product(r3, r1), Cross_Product(r3, r2)};
            for (const auto& a : alt)
                if (Norm(n) < 1.0e-3 * Norm(a)) n = a;
            // Points on one oblique line make all three rows parallel, so every cross product
            // vanishes and no single plane is defined.
            if (!(Norm(n) > 0.0)) return Set_Error(ERR_Math3D, ERR_Math3D_Mess, Fit_Error);
        }
        {
            const double len = Norm(n);
            for (auto& x : n) x /= len;
        }

        // Reweighting by inverse iteration on the weighted scatter matrix.
        Vec3<double> n1 = n;
        for (int pass = 1; pass <= Max_Passes; ++pass) {
            // Variance of each point across the plane. Points known exactly
            // would weigh infinitely: they get a variance far below the
            // others', and equal weights when no point has any.
            double min_var = 0.0;
            for (int i = 0; i < np; ++i) {
                const double v = (e[i][0] * n[0]) * (e[i][0] * n[0]) + (e[i][1] * n[1]) * (e[i][1] * n[1]) +
                                 (e[i][2] * n[2]) * (e[i][2] * n[2]);
                w[i] = v;
                if (v > 0.0 && (min_var == 0.0 || v < min_var)) min_var = v;
            }
            double wsum = 0.0;
            for (int i = 0; i < np; ++i) {
                // Variances 0, 4 and 9 give min_var = 4 and weights 250000, 0.25 and 0.111: the
                // exact point dominates while the sums stay finite.
                w[i] = min_var == 0.0 ? 1.0 : 1.0 / (w[i] > 0.0 ? w[i] : 1.0e-6 * min_var);
                wsum += w[i];
            }
            const double wmean = wsum / double(np);
            double sw = 0, swx = 0, swy = 0, swz = 0, cxx = 0, cxy = 0, cxz = 0, cyy = 0, cyz = 0, czz = 0;
            for (int i = 0; i < np; ++i) {
                // Scaling the weights to a mean of 1 keeps the determinant tested against eps
                // below independent of the overall size of the deviations.
                const double wi = w[i] / wmean;
                const double x = p[i][0], y = p[i][1], z = p[i][2];
                sw += wi, swx += wi * x, swy += wi * y, swz += wi * z;
                cxx += wi * x * x, cxy += wi * x * y, cxz += wi * x * z;
                cyy += wi * y * y, cyz += wi * y * z, czz += wi * z * z;
            }
            // Subtracting these products moves the sums to the weighted centroid, turning raw
            // second moments into a scatter matrix.
            cxx -= swx * swx / sw, cxy -= swx * swy / sw, cxz -= swx * swz / sw;
            cyy -= swy * swy / sw, cyz -= swy * swz / sw, czz -= swz * swz / sw;
            const Mat3<double> cm{{{cxx, cxy, cxz}, {cxy, cyy, cyz}, {cxz, cyz, czz}}};
            const double det = Determ_V(cm[0], cm[1], cm[2]);
            // A nearly singular matrix cannot be inverted reliably, and means the points already
            // lie on a plane within the tolerance. The current normal is kept, with c taken
            // through the unweighted mean.
            if (std::abs(det) <= 0.1 * eps) {
                c = detail::Dot(n, mean);
                return true;
            }
            // Multiplying by the inverse (adjugate over det) magnifies the part of n along the
            // smallest eigenvalue: with eigenvalues 1 and 100, the unwanted part shrinks a
            // hundredfold in relative terms each pass.
            n1 = detail::Mat_Vec(Adjugate(cm), n);
            for (auto& x : n1) x /= det;
            const double len = Norm(n1);
            for (auto& x : n1) x /= len;
            const Vec3<double> h{swx / sw, swy / sw, swz / sw};
            bool settled = true;
            // Magnitudes are compared, so a mere change of sign counts as settled. With eps at
            // zero this never holds and the pass cap ends the loop.
            for (int k = 0; k < 3; ++k) settled = settled && std::abs(std::abs(n1[k]) - std::abs(n[k])) < eps;
            n = n1;
            if (settled || pass == Max_Passes) {
                c = detail::Dot(n, h);
                return true;
            }
        }
        return true;
    }
};

// Only the first character that is not a blank decides; an empty or blank string means the
// coordinates are used as they are.
bool Fractional(std::string_view ctype) {
    for (char ch : ctype) {
        if (ch == ' ') continue;
        return ch == 'F' || ch == 'f';
    }
    return false;
}

}  // namespace

void Get_Plane_From_Points(int n, const Matrix<float>& x, const Matrix<float>& xs,
                           std::array<float, 4>& plane, std::array<float, 4>* sigma, std::string_view ctype,
                           const Mat3<float>* m) {
    // Error state and outputs are cleared before any check, so every early return leaves a zero
    // plane and zero deviations.
    Init_Err_Math3D();
    plane = {0.0f, 0.0f, 0.0f, 0.0f};
    if (sigma) *sigma = {0.0f, 0.0f, 0.0f, 0.0f};
    if (n < 3) {
        Set_Error(ERR_Math3D, ERR_Math3D_Mess, "The number of Points is less than 3!");
        return;
    }
    const bool frac = Fractional(ctype);
    if (frac && !m) {
        Set_Error(ERR_Math3D, ERR_Math3D_Mess,
                  "You need pass the Metric array to convert Fractional to Orthogonal coordinates!");
        return;
    }
    // n is at least 3 by now, so the casts cannot turn a negative count into a huge one.
    if (x.rows() < std::size_t(n) || xs.rows() < std::size_t(n) || x.cols() < 3 || xs.cols() < 3) {
        Set_Error(ERR_Math3D, ERR_Math3D_Mess,
                  "The array of points holds fewer points than the number given");
        return;
    }

    // The fits run in double precision: the perturbed refits move the plane
    // by about 0.001 of its standard deviation, far below what single
    // precision resolves on ordinary coordinates.
    std::vector<Vec3<double>> p(static_cast<std::size_t>(n)), p0, e(static_cast<std::size_t>(n));
    std::vector<double> w(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Vec3<double> xi{x(i, 0), x(i, 1), x(i, 2)}, si{xs(i, 0), xs(i, 1), xs(i, 2)};
        if (frac) {
            Mat3<double> md, am;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) md[r][c] = (*m)[r][c], am[r][c] = std::abs(double((*m)[r][c]));
            p[i] = detail::Mat_Vec(md, xi);
            // Absolute matrix elements keep deviations from cancelling: a row (2, -1, 0) with
            // deviations 0.01, 0.02, 0 gives 0.04, where the signed row would give 0.
            e[i] = detail::Mat_Vec(am, si);
        } else {
            p[i] = xi;
            e[i] = si;
        }
    }
    // Each perturbation starts from this copy; disturbing p itself would let the shifts accumulate
    // over the refits.
    p0 = p;

    const Fit fit{p, e, w, double(Eps_Math3D)};
    Vec3<double> nr{}, nt{};
    double er = 0.0, et = 0.0;
    std::array<double, 4> sums{0.0, 0.0, 0.0, 0.0};
    for (int t = 0; t <= Refits; ++t) {
        // A failure in any refit abandons the whole result, even when the fit of the undisturbed
        // points succeeded.
        if (!fit.Run(nt, et)) return;
        if (t == 0) {
            nr = nt;
            er = et;
        } else if (detail::Dot(nt, nr) < 0.0) {
            // The same plane with the opposite normal: compare like with like.
            for (auto& a : nt) a = -a;
            et = -et;
        }
        const std::array<double, 4> now{nt[0], nt[1], nt[2], et}, ref{nr[0], nr[1], nr[2], er};
        for (int q = 0; q < 4; ++q) sums[q] += (now[q] - ref[q]) * (now[q] - ref[q]);
        if (t == Refits) break;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                p[i][k] = Next_Random() < 5.0e7f ? p0[i][k] - Perturbation * e[i][k]
                                                 : p0[i][k] + Perturbation * e[i][k];
    }
    // The constant changes sign here because the result is stored for n.r + d = 0, while Run works
    // with n.r = c.
    plane = {float(nr[0]), float(nr[1]), float(nr[2]), float(-er)};
    // Root mean square change over the refits divided by the perturbation.
    if (sigma)
        for (int q = 0; q < 4; ++q) (*sigma)[q] = float(std::sqrt(sums[q]) * Sigma_Scale);
}

}  // namespace LTCX_Math_3D
