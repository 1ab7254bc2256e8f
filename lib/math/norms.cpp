/*
 * Computes metric lengths and scalar products, overflow-safe norms, traces, triangles and
 * cell-reduced coordinates. Apart from the vector reduction at the end, the public functions fix
 * an element type and hand over to templates in unnamed namespaces. Metric products check sizes,
 * form G y, then take the dot product; a failed check sets the error state and returns a marker
 * value. The Euclidean norms check n first, because their template divides by it and indexes
 * without a test.
 */
#include "math/norms.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace LTCX_Math_General {

namespace {

using LTCX_Error::Set_Error;

// Compares element counts only, so for n = 3 a 9 x 1 matrix passes as well as a 3 x 3 one.
bool metric_fits(std::size_t n, const Matrix<float>& g, const char* name) {
    if (n * n == g.rows() * g.cols()) return true;
    return Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                     std::string(name) + ": the metric tensor does not match the size of the vector");
}

// G y accumulated column by column, as the metric of n components expects.
template <class T> void metric_times(const Matrix<float>& g, std::span<const T> y, std::vector<float>& w) {
    const std::size_t n = y.size();
    w.assign(n, 0.0f);
    // The stride is n, not g.rows(), so metric_fits must have passed before this walk over the
    // storage.
    const float* col = g.data();
    for (std::size_t j = 0; j < n; ++j, col += n) {
        const float yj = float(y[j]);
        for (std::size_t i = 0; i < n; ++i) w[i] += col[i] * yj;
    }
}

// For x = (1, 2) and G = diag(4, 9), v is (4, 18), s is 4 + 36 = 40 and the result about 6.32.
template <class T> float norm(std::span<const T> x, const Matrix<float>& g, const char* name) {
    if (!metric_fits(x.size(), g, name)) return Norm_Size_Mismatch;
    std::vector<float> v;
    metric_times(g, x, v);
    float s = 0.0f;
    for (std::size_t i = 0; i < x.size(); ++i) s += float(x[i]) * v[i];
    return std::sqrt(s);
}

template <class T> float scalar(std::span<const T> x, std::span<const T> y, const Matrix<float>& g, const char* name) {
    // Must come first: metric_fits sees only the size of x, while metric_times takes its size from
    // y.
    if (x.size() != y.size()) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, std::string(name) + ": the two vectors differ in size");
        return Norm_Size_Mismatch;
    }
    if (!metric_fits(x.size(), g, name)) return Norm_Size_Mismatch;
    std::vector<float> w;
    metric_times(g, y, w);
    float s = 0.0f;
    for (std::size_t i = 0; i < x.size(); ++i) s += float(x[i]) * w[i];
    return s;
}

template <class T> T trace(const Matrix<T>& a) {
    T s{};
    for (std::size_t i = 0; i < std::min(a.rows(), a.cols()); ++i) s += a(i, i);
    return s;
}

template <class T> Matrix<T> triangle(const Matrix<T>& a, int n, bool lower) {
    if (n <= 0) return {};
    Matrix<T> r(n, n);
    const std::size_t un = std::size_t(n);
    // When a is too small in either direction, only its leading square is copied: a 5 x 2 matrix
    // with n = 3 gives m = 2.
    const std::size_t m = (a.rows() >= un && a.cols() >= un) ? un : std::min(a.rows(), a.cols());
    for (std::size_t j = 0; j < m; ++j)
        for (std::size_t i = 0; i < m; ++i)
            if (lower ? j <= i : i <= j) r(i, j) = a(i, j);
    return r;
}

}  // namespace

float Norm_I(std::span<const int> x, const Matrix<float>& g) { return norm(x, g, "Norm_I"); }
float Norm_R(std::span<const float> x, const Matrix<float>& g) { return norm(x, g, "Norm_R"); }
float Scalar_I(std::span<const int> x, std::span<const int> y, const Matrix<float>& g) {
    return scalar(x, y, g, "Scalar_I");
}
float Scalar_R(std::span<const float> x, std::span<const float> y, const Matrix<float>& g) {
    return scalar(x, y, g, "Scalar_R");
}

namespace {

// The three-group sum of squares: tiny and huge components each scaled by
// the largest of their group, so that no square underflows or overflows.
// The limits are those of the classical single/double routine alike.
template <class T> T euclidean_norm(int n, std::span<const T> x) {
    constexpr T rdwarf = T(3.834e-20), rgiant = T(1.304e19);
    // Dividing by n keeps the plain sum of n middle squares below rgiant squared, about 1.7e38,
    // which a float still holds.
    const T agiant = rgiant / T(n);
    T s1 = 0, s2 = 0, s3 = 0, x1max = 0, x3max = 0;
    for (int i = 0; i < n; ++i) {
        const T a = std::abs(x[i]);
        if (a > rdwarf && a < agiant) {
            s2 += a * a;
        } else if (a > rdwarf) {
            // s1 holds the sum of (a / x1max) squared, so a new maximum rescales it. In single
            // precision 3e19 then 4e19 gives s1 = 1 + 0.75 * 0.75 = 1.5625, and the norm is 4e19 *
            // 1.25 = 5e19.
            if (a > x1max) {
                const T r = x1max / a;
                s1 = T(1) + s1 * (r * r);
                x1max = a;
            } else {
                const T r = a / x1max;
                s1 += r * r;
            }
        } else {
            if (a > x3max) {
                const T r = x3max / a;
                s3 = T(1) + s3 * (r * r);
                // Zeros are skipped below, since 0 / 0 would give NaN while x3max is still zero.
                x3max = a;
            } else if (a != T(0)) {
                const T r = a / x3max;
                s3 += r * r;
            }
        }
    }
    // Dividing twice by x1max avoids forming its square, which could overflow. The tiny group is
    // left out as too small to matter beside a huge component.
    if (s1 != T(0)) return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
    if (s2 != T(0)) {
        // The larger of s2 and x3max is factored out, so the quotient of the two never exceeds 1.
        if (s2 >= x3max) return std::sqrt(s2 * (T(1) + (x3max / s2) * (x3max * s3)));
        return std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
    }
    return x3max * std::sqrt(s3);
}

}  // namespace

float Euclidean_Norm(int n, std::span<const float> x) {
    if (n <= 0) return 0.0f;
    // The cast is sound only after the test above, as a negative n would wrap to a huge size. Zero
    // is also the norm of a zero vector, so only the error state tells a failure apart.
    if (std::size_t(n) > x.size()) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, "Euclidean_Norm: n larger than the vector");
        return 0.0f;
    }
    return euclidean_norm(n, x);
}

double Euclidean_Norm_dp(int n, std::span<const double> x) {
    if (n <= 0) return 0.0;
    if (std::size_t(n) > x.size()) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, "Euclidean_Norm_dp: n larger than the vector");
        return 0.0;
    }
    return euclidean_norm(n, x);
}

std::complex<float> Trace_C(const Matrix<std::complex<float>>& a) { return trace(a); }
int Trace_I(const Matrix<int>& a) { return trace(a); }
float Trace_R(const Matrix<float>& a) { return trace(a); }

Matrix<int> Lower_Triangular_I(const Matrix<int>& a, int n) { return triangle(a, n, true); }
Matrix<float> Lower_Triangular_R(const Matrix<float>& a, int n) { return triangle(a, n, true); }
Matrix<int> Upper_Triangular_I(const Matrix<int>& a, int n) { return triangle(a, n, false); }
Matrix<float> Upper_Triangular_R(const Matrix<float>& a, int n) { return triangle(a, n, false); }

std::vector<float> Modulo_Lat(std::span<const float> u) {
    std::vector<float> v(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) v[i] = Modulo_Lat(u[i]);
    return v;
}

}  // namespace LTCX_Math_General
