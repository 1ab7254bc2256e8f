#include "math/integer_systems.hpp"

#include <cmath>
#include <string_view>
#include <utility>

namespace LTCX_Math_3D {

namespace {

using LTCX_Error::Set_Error;

// Up to three equations in up to three unknowns.
struct System {
    int rows = 0, cols = 0;
    std::array<std::array<int, 3>, 3> w{};
    std::array<float, 3> t{};
};

struct Solution {
    std::array<double, 3> s{};
    std::array<std::array<double, 3>, 3> full{};  // x(j) = s(j) + sum_k full[j][k] X(k)
};

// Fraction-free Gauss-Jordan elimination (Bareiss): every division is exact,
// so the integer coefficients stay exact minors of w and zero tests need no
// tolerance. Pivots are taken from the last column down, so the free
// variables are the lowest-numbered ones. 128-bit integers hold any minor of
// 32-bit coefficients. Returns false when the system is inconsistent.
bool Solve(const System& sys, bool inclusive, Solution& out) {
    using Int = __int128;
    const int m = sys.rows, n = sys.cols;
    std::array<std::array<Int, 3>, 3> a{};
    std::array<double, 3> b{};
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) a[i][j] = sys.w[i][j];
        b[i] = sys.t[i];
    }
    std::array<int, 3> pivot_col{};
    int rank = 0;
    Int prev = 1;
    for (int c = n - 1; c >= 0 && rank < m; --c) {
        int r = rank;
        while (r < m && a[r][c] == 0) ++r;
        if (r == m) continue;
        std::swap(a[r], a[rank]);
        std::swap(b[r], b[rank]);
        const Int piv = a[rank][c];
        for (int i = 0; i < m; ++i) {
            if (i == rank) continue;
            const Int factor = a[i][c];
            for (int j = 0; j < n; ++j) a[i][j] = (piv * a[i][j] - factor * a[rank][j]) / prev;
            b[i] = (double(piv) * b[i] - double(factor) * b[rank]) / double(prev);
        }
        prev = piv;
        pivot_col[rank++] = c;
    }

    out = Solution{};
    std::array<bool, 3> is_pivot{};
    for (int k = 0; k < rank; ++k) is_pivot[pivot_col[k]] = true;
    for (int j = 0; j < n; ++j)
        if (!is_pivot[j]) out.full[j][j] = 1.0;
    // Every pivot row ends with the same pivot value, the last one.
    const double d = double(prev);
    for (int k = 0; k < rank; ++k) {
        const int c = pivot_col[k];
        out.s[c] = b[k] / d;
        for (int j = 0; j < n; ++j)
            if (!is_pivot[j] && a[k][j] != 0) out.full[c][j] = -double(a[k][j]) / d;
    }

    // The free directions solve the equations exactly; the point must solve
    // every equation, the dropped ones (zero rows, multiples) included.
    const double eps = Eps_Math3D;
    for (int i = 0; i < m; ++i) {
        double r = -double(sys.t[i]);
        for (int j = 0; j < n; ++j) r += double(sys.w[i][j]) * out.s[j];
        const double ar = std::abs(r);
        if (inclusive ? !(ar <= eps) : !(ar < eps)) return false;
    }
    return true;
}

// Puts the solution in the s, f, p form; false when a variable depends on
// two parameters.
template <std::size_t N>
bool To_Parametric(const Solution& sol, std::array<float, N>& s, std::array<float, N>& f,
                   std::array<int, N>& p) {
    bool single = true;
    for (std::size_t j = 0; j < N; ++j) {
        s[j] = float(sol.s[j]);
        f[j] = 0.0f;
        p[j] = 0;
        int count = 0;
        for (std::size_t k = 0; k < N; ++k) {
            if (sol.full[j][k] == 0.0) continue;
            if (++count == 1) {
                f[j] = float(sol.full[j][k]);
                p[j] = int(k) + 1;
            }
        }
        if (count > 1) single = false;
    }
    return single;
}

template <std::size_t N>
void Start_Values(std::array<float, N>& s, std::array<float, N>& f, std::array<int, N>& p) {
    s.fill(0.0f);
    f.fill(1.0f);
    p.fill(0);
}

template <std::size_t N>
void Run(const System& sys, bool inclusive, std::string_view inconsistent, std::string_view two_parameters,
         std::array<float, N>& s, std::array<float, N>& f, std::array<int, N>& p, Mat3<float>* full) {
    Init_Err_Math3D();
    Start_Values(s, f, p);
    if (full) *full = Mat3<float>{};
    Solution sol;
    if (!Solve(sys, inclusive, sol)) {
        Set_Error(ERR_Math3D, ERR_Math3D_Mess, inconsistent);
        return;
    }
    const bool single = To_Parametric(sol, s, f, p);
    if (full)
        for (std::size_t j = 0; j < N; ++j)
            for (std::size_t k = 0; k < N; ++k) (*full)[j][k] = float(sol.full[j][k]);
    else if (!single)
        Set_Error(ERR_Math3D, ERR_Math3D_Mess, two_parameters);
}

constexpr std::string_view Two_Parameters =
    "A variable depends on two free parameters: ask for the full parametric form";

}  // namespace

void Resolv_Sist_1x2(const std::array<int, 2>& w, float t, std::array<float, 2>& s, std::array<float, 2>& f,
                     std::array<int, 2>& p) {
    System sys;
    sys.rows = 1;
    sys.cols = 2;
    sys.w[0] = {w[0], w[1], 0};
    sys.t[0] = t;
    Run(sys, false, "Inconsistent solution (1x2)", Two_Parameters, s, f, p, nullptr);
}

void Resolv_Sist_1x3(const Vec3<int>& w, float t, Vec3<float>& s, Vec3<float>& f, Vec3<int>& p,
                     Mat3<float>* full) {
    System sys;
    sys.rows = 1;
    sys.cols = 3;
    sys.w[0] = w;
    sys.t[0] = t;
    Run(sys, false, "Inconsistent solution (1 x 3)", Two_Parameters, s, f, p, full);
}

void Resolv_Sist_2x2(const std::array<std::array<int, 2>, 2>& w, const std::array<float, 2>& t,
                     std::array<float, 2>& s, std::array<float, 2>& f, std::array<int, 2>& p) {
    System sys;
    sys.rows = 2;
    sys.cols = 2;
    for (int i = 0; i < 2; ++i) {
        sys.w[i] = {w[i][0], w[i][1], 0};
        sys.t[i] = t[i];
    }
    Run(sys, true, "Inconsistent solution (2x2)", Two_Parameters, s, f, p, nullptr);
}

void Resolv_Sist_2x3(const std::array<std::array<int, 3>, 2>& w, const std::array<float, 2>& t,
                     Vec3<float>& s, Vec3<float>& f, Vec3<int>& p, Mat3<float>* full) {
    System sys;
    sys.rows = 2;
    sys.cols = 3;
    for (int i = 0; i < 2; ++i) {
        sys.w[i] = w[i];
        sys.t[i] = t[i];
    }
    Run(sys, true, "Inconsistent solution in (2x3)", Two_Parameters, s, f, p, full);
}

void Resolv_Sist_3x3(const Mat3<int>& w, const Vec3<float>& t, Vec3<float>& s, Vec3<float>& f, Vec3<int>& p,
                     Mat3<float>* full) {
    System sys;
    sys.rows = 3;
    sys.cols = 3;
    sys.w = w;
    sys.t = t;
    Run(sys, false, "Inconsistent system (3 x 3)", Two_Parameters, s, f, p, full);
}

}  // namespace LTCX_Math_3D
