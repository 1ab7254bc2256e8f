// Fourier transforms of complex data (module LTCX_FFT).
//
// Three transforms with three scaling conventions, each kept as its callers
// expect it:
//   FFT / FFT_Multidim   any lengths, ranks 1 to 7, 1/sqrt(N) both ways;
//   HFFT                 3D, power-of-two extents 8 .. 2^20, +i unscaled and
//                        -i scaled by 1/N, parallel over lines;
//   Split_Radix_FFT      1D, 2^m, unscaled forward, 1/n inverse.
// Arrays are flat, first index fastest (column order).
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace LTCX_FFT {

using Complex = std::complex<float>;

// Status of the last mixed-radix pass that reported one (0 = success).
inline int FFT_Alloc_Status = 0;

// Status codes of the mixed-radix transform.
inline constexpr int FFT_Status_Ok = 0;
inline constexpr int FFT_Status_No_Memory = 1;  // a work array could not be allocated
inline constexpr int FFT_Status_Bad_Shape = 2;  // extents, dims or array size inconsistent

// ---------------------------------------------------------------------------
// General mixed-radix transform.

// Transforms dimension with length n and span nspan (= product of the
// extents up to and including it) of the flat array of ntot values, in
// place, unscaled; exponent +i when inverse, -i otherwise. Returns the
// status (also stored in *status when given). A failure leaves the array
// untouched.
int FFT_Mixed_Radix(std::span<Complex> array, int ntot, int n, int nspan, bool inverse,
                    int* status = nullptr);

// Transforms the listed dimensions (numbered from 1; all when dims is absent,
// truncated to the rank) of the flat array of shape dim, in place, scaled by
// 1/sqrt(product of the transformed extents) in both directions. Returns the
// status (also stored in *status when given). The array is left untouched
// when the shape is inconsistent or the work arrays cannot be had.
int FFT_Multidim(std::span<Complex> array, std::span<const int> dim,
                 std::optional<std::span<const int>> dims = std::nullopt, bool inverse = false,
                 int* status = nullptr);

// The generic transform: returns the transform of an array of rank 1 to 7
// given by its extents and, optionally, the strides (in elements) of its
// dimensions in `array` (contiguous column order when absent). The result is
// contiguous. On failure the result is empty and FFT_Alloc_Status holds the
// status; no partial result is ever returned.
std::vector<Complex> FFT(std::span<const Complex> array, std::span<const int> shape,
                         std::optional<std::span<const int>> dims = std::nullopt, bool inverse = false,
                         std::span<const std::ptrdiff_t> strides = {});

// The rank-specific members of the generic family.
inline std::vector<Complex> FFT_1D(std::span<const Complex> a,
                                   std::optional<std::span<const int>> dims = std::nullopt,
                                   bool inverse = false) {
    const int n = static_cast<int>(a.size());
    return FFT(a, std::span<const int>(&n, 1), dims, inverse);
}
template <std::size_t R>
std::vector<Complex> FFT_Rank(std::span<const Complex> a, const std::array<int, R>& shape,
                              std::optional<std::span<const int>> dims = std::nullopt, bool inverse = false,
                              std::span<const std::ptrdiff_t> strides = {}) {
    static_assert(R >= 1 && R <= 7);
    return FFT(a, std::span<const int>(shape), dims, inverse, strides);
}
inline auto FFT_2D(std::span<const Complex> a, const std::array<int, 2>& s,
                   std::optional<std::span<const int>> d = std::nullopt, bool inv = false,
                   std::span<const std::ptrdiff_t> st = {}) {
    return FFT_Rank(a, s, d, inv, st);
}
inline auto FFT_3D(std::span<const Complex> a, const std::array<int, 3>& s,
                   std::optional<std::span<const int>> d = std::nullopt, bool inv = false,
                   std::span<const std::ptrdiff_t> st = {}) {
    return FFT_Rank(a, s, d, inv, st);
}
inline auto FFT_4D(std::span<const Complex> a, const std::array<int, 4>& s,
                   std::optional<std::span<const int>> d = std::nullopt, bool inv = false,
                   std::span<const std::ptrdiff_t> st = {}) {
    return FFT_Rank(a, s, d, inv, st);
}
inline auto FFT_5D(std::span<const Complex> a, const std::array<int, 5>& s,
                   std::optional<std::span<const int>> d = std::nullopt, bool inv = false,
                   std::span<const std::ptrdiff_t> st = {}) {
    return FFT_Rank(a, s, d, inv, st);
}
inline auto FFT_6D(std::span<const Complex> a, const std::array<int, 6>& s,
                   std::optional<std::span<const int>> d = std::nullopt, bool inv = false,
                   std::span<const std::ptrdiff_t> st = {}) {
    return FFT_Rank(a, s, d, inv, st);
}
inline auto FFT_7D(std::span<const Complex> a, const std::array<int, 7>& s,
                   std::optional<std::span<const int>> d = std::nullopt, bool inv = false,
                   std::span<const std::ptrdiff_t> st = {}) {
    return FFT_Rank(a, s, d, inv, st);
}

// The factor list of a pass: square factors, square-free factors, square
// factors mirrored; kt counts the leading square factors.
struct FFT_Factors {
    std::vector<int> factors;
    int kt = 0;
};
FFT_Factors FFT_Factorize(int n);

// The radices of the stages a pass of length n runs, in order: the
// self-sorting stages need no digit reversal, so the factors are taken in
// the largest radices the butterflies have (8, with 4 or 2 for the rest of
// the power of two; 3, 5 and any other prime once each time it divides),
// with the largest of 2, 3, 4, 5 and 8 moved last: the last stage's
// butterflies need no twiddles. Fewer stages than the factor list: 120 is
// 3 5 8, three stages instead of five. For one line alone (a 1D
// transform), whose first stages cannot run over several lines at once, a
// 2 and radix 4 for the power of two, then the odd radices.
std::vector<int> FFT_Pass_Radices(int n, bool one_line = false);

// Testing seam: when positive, the k-th following work-array allocation of
// the mixed-radix pass fails as if memory were exhausted (then it resets).
inline int FFT_Fail_Allocation_At = 0;

// ---------------------------------------------------------------------------
// Parallel three-dimensional power-of-two transform.

// Transforms the contiguous array of extents n (first fastest) in place.
// ifset > 0: exponent +i, unscaled; ifset < 0: exponent -i, scaled by 1/N;
// ifset = 0: check and return. iferr = 0 on success, 1 when an extent is not
// 2^e with 3 <= e <= 20, 2 when the array does not hold N values, 3 when no
// memory could be had for the tables; on error the array is untouched. The line transforms run on the default
// OpenMP team.
void HFFT(std::span<Complex> array, const std::array<int, 3>& n, int ifset, int& iferr);

// ---------------------------------------------------------------------------
// Power-of-two split-radix transform and convolutions.

// In place; inverse exactly when inv is "INV" (trailing blanks ignored).
// With err: 0 after a good length, 1 when the length is 1 or not 2^m with
// 1 <= m <= 20 (the array is then unchanged). Without err such a length
// leaves the array unchanged too.
void Split_Radix_FFT(std::span<Complex> array, std::string_view inv = {}, int* err = nullptr);
std::vector<Complex> Split_Radix_FFT_Copy(std::span<const Complex> array, std::string_view inv = {});

struct Sample_Interval_Type {
    int np = 0;
    float low = 0.0f;
    float high = 0.0f;
};

// A real profile of x with its own parameter vector.
using Profile_Function = std::function<float(float x, std::span<const float> par)>;

// Convolution of f and g sampled on the interval (np must be 2^m, 2 .. 2^20;
// other counts give zeros), normalised to unit area (zeros when the area is 0).
std::vector<float> Convolve_Sampled(const Profile_Function& f, std::span<const float> pf,
                                    const Profile_Function& g, std::span<const float> pg,
                                    const Sample_Interval_Type& interval);

// Convolution of f and g on [-pf(1) ext, +pf(1) ext], npts values, computed
// on a power-of-two grid and interpolated when npts is not one. Zeros when
// pf is empty or the area is 0; empty when npts < 1.
std::vector<float> Convolve_Padded(const Profile_Function& f, std::span<const float> pf,
                                   const Profile_Function& g, std::span<const float> pg, float ext, int npts);

}  // namespace LTCX_FFT
