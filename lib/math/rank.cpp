/*
 * Counts the singular values of a matrix above a tolerance, and uses that count to decide whether
 * a vector adds a dimension to the rows or columns of a block. The dependence tests clear the
 * shared error state, preset the answer to true, check the sizes, then copy block and vector into
 * a double work matrix. The answer becomes false only when that matrix has full rank, so every
 * early return and a failed decomposition leave it true.
 */
#include "math/rank.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "math/svd.hpp"

namespace LTCX_Math_General {

namespace {

using LTCX_Error::Set_Error;
using LTCX_Math::Matrix;

// Absolute, not scaled by the size of the entries: a lone vector (1e-7, 0) has singular value 1e-7
// and counts as dependent.
constexpr double dependence_tolerance = 1.0e-6;

template <class Real> int rank_of(const Matrix<Real>& a, Real tol) {
    Matrix<Real> u = a;  // the caller's matrix stays as it is
    const std::size_t n = a.cols();
    std::vector<Real> w(n);
    Matrix<Real> v(n, n);
    SVDcmp(u, std::span<Real>(w), v);
    // The 0 returned on an error never equals the full rank the dependence tests expect, which is
    // at least 1, so they answer true.
    if (ERR_MathGen || n < 1) return 0;
    return int(std::count_if(w.begin(), w.end(), [tol](Real x) { return x > tol; }));
}

// Where the vector goes: beside the rows (na = nc) or the columns (na = nr).
enum class Side { rows, columns, bad_dimension, bad_length };

template <class T>
Side check_sides(std::span<const T> a, int na, const Matrix<T>& b, int nr, int nc) {
    // The sizes are lower bounds: b and a may be larger than the part in use.
    if (nr < 0 || nc < 0 || na < 0 || b.rows() < std::size_t(nr) || b.cols() < std::size_t(nc) ||
        a.size() < std::size_t(na))
        return Side::bad_dimension;
    // Tested first, so a square block with na = nr = nc is taken by rows.
    if (na == nc) return Side::rows;
    if (na == nr) return Side::columns;
    return Side::bad_length;
}

bool report(Side side, const char* name) {
    if (side == Side::bad_dimension)
        return Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                         std::string(" ") + name + ": Error in dimension of input matrix or vector");
    if (side == Side::bad_length)
        return Set_Error(ERR_MathGen, ERR_MathGen_Mess,
                         std::string(" ") + name + ": input dimension of vector incompatible with matrix");
    return true;
}

template <class T>
void linear_dependent_real(std::span<const T> a, int na, const Matrix<T>& b, int nr, int nc, bool& dependent,
                           const char* name) {
    // rank_of reads this same state after the decomposition, so an error left by an earlier call
    // must not linger.
    Init_Err_MathGen();
    dependent = true;
    const Side side = check_sides(a, na, b, nr, nc);
    if (!report(side, name)) return;
    // Integers pass through single precision first, as the test has always
    // seen them.
    auto value = [](T x) { return double(float(x)); };
    // Square, with room for one extra row or column. The rank test relies on cells not filled
    // below being zero, so that they add no rank.
    const int order = std::max(nr, nc) + 1;
    Matrix<double> work(order, order);
    if (side == Side::rows) {
        // nr + 1 vectors with nc components must be dependent when nr + 1 > nc, for example 4
        // vectors in 3 dimensions.
        if (nr + 1 > nc) return;
        for (int j = 0; j < nc; ++j) {
            for (int i = 0; i < nr; ++i) work(i, j) = value(b(i, j));
            work(nr, j) = value(a[j]);
        }
        // Full rank needs the rows of b to be independent among themselves too: rows (1,0,0) and
        // (2,0,0) with a = (0,1,0) give rank 2, not 3, hence true.
        dependent = rank_of(work, dependence_tolerance) != nr + 1;
    } else {
        if (nc + 1 > nr) return;
        for (int j = 0; j < nc; ++j)
            for (int i = 0; i < nr; ++i) work(i, j) = value(b(i, j));
        for (int i = 0; i < nr; ++i) work(i, nc) = value(a[i]);
        dependent = rank_of(work, dependence_tolerance) != nc + 1;
    }
}

}  // namespace

// Neither wrapper clears the error state itself, unlike the dependence tests.
void Rank_sp(const Matrix<float>& a, float tol, int& rank) { rank = rank_of(a, tol); }
void Rank_dp(const Matrix<double>& a, double tol, int& rank) { rank = rank_of(a, tol); }

void Linear_DependentI(std::span<const int> a, int na, const Matrix<int>& b, int nr, int nc, bool& dependent) {
    linear_dependent_real(a, na, b, nr, nc, dependent, "Linear_DependentI");
}
void Linear_DependentR(std::span<const float> a, int na, const Matrix<float>& b, int nr, int nc, bool& dependent) {
    linear_dependent_real(a, na, b, nr, nc, dependent, "Linear_DependentR");
}

void Linear_DependentC(std::span<const std::complex<float>> a, int na, const Matrix<std::complex<float>>& b, int nr,
                       int nc, bool& dependent) {
    Init_Err_MathGen();
    dependent = true;
    const Side side = check_sides(a, na, b, nr, nc);
    if (!report(side, "Linear_DependentC")) return;
    // Every complex number u + iv becomes the real block ((u, v), (-v, u)):
    // complex rank k is real rank 2k.
    const int order = 2 * (std::max(nr, nc) + 1);
    Matrix<double> work(order, order);
    int rank = 0;
    if (side == Side::rows) {
        if (nr >= nc) return;
        for (int j = 0; j < nc; ++j) {
            for (int i = 0; i < nr; ++i) {
                const double re = b(i, j).real(), im = b(i, j).imag();
                work(i, j) = re;
                work(i, nc + j) = im;
                // This second row is i times the first, so real combinations of the pair cover
                // every complex multiple. With b = (1, 0) and a = (i, 0), the four real rows have
                // rank 2 instead of 4: dependent.
                work(nr + i, j) = -im;
                work(nr + i, nc + j) = re;
            }
            const double re = a[j].real(), im = a[j].imag();
            work(2 * nr, j) = re;
            work(2 * nr, nc + j) = im;
            work(2 * nr + 1, j) = -im;
            work(2 * nr + 1, nc + j) = re;
        }
        Rank_dp(work, dependence_tolerance, rank);
        // Since nr < nc here, the minimum is always 2 nr + 2, the number of rows filled.
        dependent = rank != std::min(2 * nc, 2 * nr + 2);
    } else {
        if (nc >= nr) return;
        for (int i = 0; i < nr; ++i) {
            for (int j = 0; j < nc; ++j) {
                const double re = b(i, j).real(), im = b(i, j).imag();
                work(i, j) = re;
                // Transposed sign layout: here column nc + j is i times column j, as the vectors
                // now stand upright.
                work(i, nc + j) = -im;
                work(nr + i, j) = im;
                work(nr + i, nc + j) = re;
            }
            const double re = a[i].real(), im = a[i].imag();
            work(i, 2 * nc) = re;
            work(i, 2 * nc + 1) = -im;
            work(nr + i, 2 * nc) = im;
            work(nr + i, 2 * nc + 1) = re;
        }
        Rank_dp(work, dependence_tolerance, rank);
        // With nc < nr this is 2 nc + 2, the number of columns filled.
        dependent = rank != std::min(2 * nr, 2 * nc + 2);
    }
}

}  // namespace LTCX_Math_General
