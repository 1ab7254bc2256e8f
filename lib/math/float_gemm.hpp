// Products of single-precision matrices stored column by column, for the
// blocked kernels of the library (the symmetric eigenproblem):
//
//     C = beta C + alpha op(A) op(B)      op(X) = X or its transpose
//
// with op(A) m x k, op(B) k x n and C m x n, leading dimensions given.
// Blocks of A and B are copied into packed panels (the buffers of Gemm_Work,
// grown on first use and kept between calls) and multiplied tile by tile in
// vector registers. The sum over k runs in blocks of Gemm_Depth steps, each
// in the order of k, added to C block after block: the grouping depends on
// k alone, never on the processor, and no product is fused with its sum, so
// every build gives the same bits.
#pragma once

#include <cstddef>
#include <memory>

namespace LTCX_Gemm {

constexpr int Gemm_Depth = 256;

// A work array that grows on demand and is never filled: its values are
// written before they are read.
template <class T>
class Scratch {
  public:
    T* Get(std::size_t n) {
        if (n > size_) {
            p_.reset(new T[n]);
            size_ = n;
        }
        return p_.get();
    }

  private:
    std::unique_ptr<T[]> p_;
    std::size_t size_ = 0;
};

// The packed panels: in memory the caller gives (a and b, of the sizes
// Gemm_Pack_A and Gemm_Pack_B tell), or grown here when none is given.
struct Gemm_Work {
    float* a = nullptr;
    float* b = nullptr;
    std::size_t size_a = 0, size_b = 0;
    Scratch<float> own_a, own_b;
};
std::size_t Gemm_Pack_A();
std::size_t Gemm_Pack_B(int max_cols);

// beta is 0 (C is only written; NaNs in it do not matter) or 1.
void Gemm(bool trans_a, bool trans_b, int m, int n, int k, float alpha, const float* a, std::size_t lda,
          const float* b, std::size_t ldb, float beta, float* c, std::size_t ldc, Gemm_Work& work);

}  // namespace LTCX_Gemm
