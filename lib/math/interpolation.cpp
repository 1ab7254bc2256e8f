/*
 * Evaluates, differentiates and smooths curves held as tables, and lays points along a segment.
 * Splint and First_Derivative need second derivatives that Spline or Second_Derivative has filled
 * before from the same table; both of these get them from spline_solve and differ just in the end
 * conditions they pass. The spline and smoothing routines go through table_fits first, so a bad
 * length is reported before an element is touched. Nothing is kept between calls except the error
 * state.
 */
#include "math/interpolation.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "math/sorting.hpp"

namespace LTCX_Math_General {

namespace {

using LTCX_Error::Set_Error;

// `have` is the size of the shortest array the caller will index. n is tested against `minimum`
// before the cast, because a negative n turned into size_t would be huge.
bool table_fits(int n, std::size_t have, int minimum, const char* name) {
    if (n >= minimum && std::size_t(n) <= have) return true;
    return Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                     std::string(name) + ": table too short (n = " + std::to_string(n) + ")");
}

// The tridiagonal solution of the spline; the end conditions come in as the
// first and last rows (natural: y2 = 0 and u = 0; otherwise -0.5, 0.5 and the
// right-hand sides u1, un).
void spline_solve(std::span<const float> x, std::span<const float> y, int n, bool natural1, float u1, bool naturaln,
                  float un, std::span<float> y2, std::vector<float>& u) {
    // On the way forward y2 holds the elimination coefficients and u the reduced right-hand sides;
    // y2 holds second derivatives only after the last loop. For x = 0, 1, 2 and y = 0, 1, 0 with
    // natural ends, row 1 gives sig = 0.5, p = 2, y2 = -0.25, u = -3, and the result is 0, -3, 0.
    u.assign(std::size_t(n), 0.0f);
    y2[0] = natural1 ? 0.0f : -0.5f;
    u[0] = natural1 ? 0.0f : u1;
    for (int i = 1; i < n - 1; ++i) {
        const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        u[i] = (6.0f * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                    (x[i + 1] - x[i - 1]) -
                sig * u[i - 1]) /
               p;
    }
    const float qn = naturaln ? 0.0f : 0.5f;
    // The caller worked un out from the slope that marks a natural end, so it is huge or infinite
    // here and must not reach the next line.
    if (naturaln) un = 0.0f;
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0f);
    // Back substitution has to run downwards: y2[k + 1] must already be final while y2[k] is still
    // a coefficient.
    for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

float splint(std::span<const float> xa, std::span<const float> ya, std::span<const float> y2a, int n, float x) {
    // klo and khi are knot numbers from 1. The bisection keeps them inside 1..n and stops when
    // they are neighbours, so an x outside the table ends in the first or last interval. An x
    // equal to an inner knot takes the interval to its right.
    int klo = 1, khi = n;
    if (n >= 3)
        while (khi - klo > 1) {
            const int k = (khi + klo) / 2;
            if (xa[k - 1] > x)
                khi = k;
            else
                klo = k;
        }
    const float h = xa[khi - 1] - xa[klo - 1];
    const float a = (xa[khi - 1] - x) / h;
    const float b = (x - xa[klo - 1]) / h;
    // The linear part plus a cubic correction that vanishes at both knots (a or b is 0 or 1
    // there), so the curve passes through the tabulated values.
    return a * ya[klo - 1] + b * ya[khi - 1] +
           ((a * a * a - a) * y2a[klo - 1] + (b * b * b - b) * y2a[khi - 1]) * (h * h) / 6.0f;
}

// One pass of the filter from c into s (n >= 6).
void smooth_pass(const float* c, float* s, int n) {
    // Near the ends the missing neighbours are left out and the sum is divided by the weights that
    // remain: 16, 26 and 31 against 32 inside. A constant curve therefore stays constant. c and s
    // must be different arrays, as old values are needed on both sides of a point.
    s[0] = (10.0f * c[1] + 5.0f * c[2] + c[3]) / 16.0f;
    s[1] = (10.0f * (c[0] + c[2]) + 5.0f * c[3] + c[4]) / 26.0f;
    s[2] = (10.0f * (c[1] + c[3]) + 5.0f * (c[0] + c[4]) + c[5]) / 31.0f;
    for (int k = 3; k < n - 3; ++k)
        s[k] = (10.0f * (c[k - 1] + c[k + 1]) + 5.0f * (c[k - 2] + c[k + 2]) + c[k - 3] + c[k + 3]) * 0.03125f;
    s[n - 3] = (10.0f * (c[n - 4] + c[n - 2]) + 5.0f * (c[n - 5] + c[n - 1]) + c[n - 6]) / 31.0f;
    s[n - 2] = (10.0f * (c[n - 1] + c[n - 3]) + 5.0f * c[n - 4] + c[n - 5]) / 26.0f;
    s[n - 1] = (10.0f * c[n - 2] + 5.0f * c[n - 3] + c[n - 4]) * 0.0625f;
}

}  // namespace

void Linear_Interpolation(std::span<const float> x, std::span<const float> y, float xval, float& yval) {
    const int n = int(x.size());
    yval = 0.0f;
    if (n < 1 || y.size() < x.size()) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, "Linear_Interpolation: empty table or fewer values than abscissae");
        return;
    }
    if (n == 1) {
        yval = y[0];
        return;
    }
    // Answered here so that Locate_R is asked only for values strictly between the first and last
    // abscissa.
    if (xval == x[n - 1]) {
        yval = y[n - 1];
        return;
    }
    // Past the last abscissa the last interval is extrapolated, as the
    // first one is below the first.
    int j = 1;
    if (xval > x[n - 1])
        j = n - 1;
    else if (xval > x[0])
        j = Locate_R(x, n, xval);
    // j counts from 1 and names the left knot, so j - 1 and j are the two ends in C++ indices.
    // With x = 0, 10, y = 0, 5 and xval = 12, j is 1 and the result is 6.
    yval = y[j - 1] + (xval - x[j - 1]) * (y[j] - y[j - 1]) / (x[j] - x[j - 1]);
}

void Spline(std::span<const float> x, std::span<const float> y, int n, float yp1, float ypn, std::span<float> y2) {
    if (!table_fits(n, std::min({x.size(), y.size(), y2.size()}), 2, "Spline")) return;
    std::vector<float> u;
    const float u1 = (3.0f / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1);
    const float un = (3.0f / (x[n - 1] - x[n - 2])) * (ypn - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
    spline_solve(x, y, n, yp1 > 1.0e30f, u1, ypn > 1.0e30f, un, y2, u);
}

void Second_Derivative(std::span<const float> x, std::span<const float> y, int n, std::span<float> d2y) {
    if (!table_fits(n, std::min({x.size(), y.size(), d2y.size()}), 2, "Second_Derivative")) return;
    std::vector<float> u;
    // Zero right-hand sides with non-natural ends mean that each end slope equals the slope of the
    // chord over its end interval, since u1 and un in Spline are differences of just these two.
    spline_solve(x, y, n, false, 0.0f, false, 0.0f, d2y, u);
}

void Splint(std::span<const float> xa, std::span<const float> ya, std::span<const float> y2a, int n, float x,
            float& y) {
    y = 0.0f;
    if (!table_fits(n, std::min({xa.size(), ya.size(), y2a.size()}), 2, "Splint")) return;
    y = splint(xa, ya, y2a, n, x);
}

void First_Derivative(std::span<const float> x, std::span<const float> y, int n, std::span<const float> d2y,
                      std::span<float> d1y) {
    if (!table_fits(n, std::min({x.size(), y.size(), d2y.size(), d1y.size()}), 2, "First_Derivative")) return;
    // The two values of each knot lie next to it: the interval of each is
    // walked to from the last one (the interval splint's search would find).
    int k = 0;
    // k is kept from one call to the next, so the walk is short when the points advance. It stays
    // within 0..n-2, and points half a step outside the table use the end cubics.
    auto at = [&](float v) {
        while (k < n - 2 && !(x[k + 1] > v)) ++k;
        while (k > 0 && x[k] > v) --k;
        const float h = x[k + 1] - x[k];
        const float a = (x[k + 1] - v) / h;
        const float b = (v - x[k]) / h;
        return a * y[k] + b * y[k + 1] + ((a * a * a - a) * d2y[k] + (b * b * b - b) * d2y[k + 1]) * (h * h) / 6.0f;
    };
    for (int i = 0; i < n; ++i) {
        // The step is the interval to the right of the knot, except at the last one. With knots 0,
        // 1, 11 the middle knot is sampled at -4 and 6, which is why `at` must also be able to
        // walk back.
        const float h = i < n - 1 ? x[i + 1] - x[i] : x[n - 1] - x[n - 2];
        const float lo = at(x[i] - h / 2.0f);
        const float hi = at(x[i] + h / 2.0f);
        // d1y must not share storage with y or d2y: later knots still read table entries behind i.
        d1y[i] = (hi - lo) / h;
    }
}

void SmoothingVec(std::span<float> y, int n, int niter) {
    if (niter <= 0) return;
    if (!table_fits(n, y.size(), 6, "SmoothingVec")) return;
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int it = 0; it < niter; ++it) {
        smooth_pass(y.data(), s.data(), n);
        std::copy(s.begin(), s.end(), y.begin());
    }
}

void SmoothingVec(std::span<const float> y, int n, int niter, std::span<float> ys) {
    if (niter <= 0) return;
    if (!table_fits(n, std::min(y.size(), ys.size()), 6, "SmoothingVec")) return;
    std::vector<float> c(y.begin(), y.begin() + n);
    for (int it = 0; it < niter; ++it) {
        smooth_pass(c.data(), ys.data(), n);
        // After the last pass the result is already in ys; c is refreshed only when another pass
        // will read it.
        if (it + 1 < niter) std::copy(ys.begin(), ys.begin() + n, c.begin());
    }
}

void Points_In_Line2D(const std::array<float, 2>& x1, const std::array<float, 2>& x2, int n,
                      LTCX_Math::Matrix<float>& xp) {
    if (xp.rows() != 2 || (n > 0 && xp.cols() < std::size_t(n)))
        xp.resize(2, std::size_t(std::max(n, 0)));
    else
        xp.fill(0.0f);
    if (n <= 1) return;
    const float dx = x2[0] - x1[0], dy = x2[1] - x1[1];
    const float d = std::sqrt(dx * dx + dy * dy);
    // Both this return and the one for n <= 1 leave the zeros set above as the result.
    if (d <= 1.0e-4f) return;
    xp(0, 0) = x1[0];
    xp(1, 0) = x1[1];
    if (n > 2) {
        // Lines nearly parallel to an axis are stepped along that axis; for the vertical ones the
        // slope below would divide by almost zero.
        if (std::abs(dy) <= 1.0e-4f) {
            const float step = std::abs(dx) / float(n - 1);
            for (int k = 1; k < n - 1; ++k) {
                xp(0, k) = x2[0] > x1[0] ? xp(0, k - 1) + step : xp(0, k - 1) - step;
                xp(1, k) = xp(1, k - 1);
            }
        } else if (std::abs(dx) <= 1.0e-4f) {
            const float step = std::abs(dy) / float(n - 1);
            for (int k = 1; k < n - 1; ++k) {
                xp(1, k) = x2[1] > x1[1] ? xp(1, k - 1) + step : xp(1, k - 1) - step;
                xp(0, k) = xp(0, k - 1);
            }
        } else {
            const float m = dy / dx, c = x1[1] - m * x1[0];
            // Each point is where the line y = m x + c cuts the circle of radius r around x1, a
            // quadratic in x. From (0, 0) to (3, 4) with n = 6, k = 1: r = 1, the roots are 0.6
            // and -0.6, and the point is (0.6, 0.8).
            const float a = 1.0f + m * m, b = 2.0f * (m * (c - x1[1]) - x1[0]);
            for (int k = 1; k < n - 1; ++k) {
                const float r = d * float(k) / float(n - 1);
                const float cc = x1[0] * x1[0] + (c - x1[1]) * (c - x1[1]) - r * r;
                // Rounding could push the discriminant slightly below zero, and the root would
                // then be NaN.
                const float root = std::sqrt(std::max(b * b - 4.0f * a * cc, 0.0f));
                const float xplus = (-b + root) / (2.0f * a), xminus = (-b - root) / (2.0f * a);
                // The larger root lies between the ends only when the line runs to the right; when
                // x2 is left of x1 the test cannot hold and the smaller root is taken.
                const float xk = (x1[0] <= xplus && xplus <= x2[0]) ? xplus : xminus;
                xp(0, k) = xk;
                xp(1, k) = m * xk + c;
            }
        }
    }
    // The end point is copied, not stepped to, so rounding from the steps does not reach it.
    xp(0, n - 1) = x2[0];
    xp(1, n - 1) = x2[1];
}

}  // namespace LTCX_Math_General
