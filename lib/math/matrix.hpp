// The array types shared by the whole library.
//
// Small fixed sizes (3-vectors, 3x3 rotations and metrics) are std::array:
//     Vec3<double> v;      v[i]
//     Mat3<int> r;         r[i][j]   row i, column j (from 0)
// Matrices of any size are Matrix<T>: column by column in one block, as the
// numerical routines expect, with a(i, j) for row i, column j (from 0).
// Rows and columns are numbered from 1 only where a number is data (a row
// reported to the user), never in storage.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace LTCX_Math {

template <class T> using Vec3 = std::array<T, 3>;
template <class T> using Mat3 = std::array<std::array<T, 3>, 3>;

template <class T>
class Matrix {
public:
    Matrix() = default;
    Matrix(std::size_t rows, std::size_t cols, const T& value = T{}) : rows_(rows), cols_(cols), a_(rows * cols, value) {}

    std::size_t rows() const { return rows_; }
    std::size_t cols() const { return cols_; }
    std::size_t size() const { return a_.size(); }
    bool empty() const { return a_.empty(); }

    T& operator()(std::size_t i, std::size_t j) { return a_[j * rows_ + i]; }
    const T& operator()(std::size_t i, std::size_t j) const { return a_[j * rows_ + i]; }

    T* data() { return a_.data(); }
    const T* data() const { return a_.data(); }
    std::span<T> col(std::size_t j) { return {a_.data() + j * rows_, rows_}; }
    std::span<const T> col(std::size_t j) const { return {a_.data() + j * rows_, rows_}; }

    // Keeps the storage when the size does not grow: reuse in loops costs nothing.
    void resize(std::size_t rows, std::size_t cols, const T& value = T{}) {
        rows_ = rows;
        cols_ = cols;
        a_.assign(rows * cols, value);
    }
    void fill(const T& value) { a_.assign(a_.size(), value); }

    static Matrix identity(std::size_t n) {
        Matrix m(n, n);
        for (std::size_t i = 0; i < n; ++i) m(i, i) = T{1};
        return m;
    }

    friend bool operator==(const Matrix&, const Matrix&) = default;

private:
    std::size_t rows_ = 0, cols_ = 0;
    std::vector<T> a_;
};

}  // namespace LTCX_Math
