// Power-of-two transforms of lines in blocks: the kernel under the parallel
// 3D transform, the mixed-radix driver's power-of-two 3D case and the
// density-map synthesis.
//
// A block holds up to Lanes lines side by side: row j is element j of every
// line, first the real parts of the lanes, then their imaginary parts, so
// each butterfly runs over whole vectors without shuffles. Lanes beyond the
// lines a block was given are zero. Every lane is computed the same way
// whatever its neighbours, so a line's result does not depend on how lines
// are grouped into blocks (nor on the threads that take the blocks).
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <vector>

namespace LTCX_FFT {

// Lanes of the blocks of lines of length n: 16 while a block stays within
// the second-level cache, one beyond.
inline int Block_Lanes(int n) { return n <= 8192 ? 16 : 1; }
inline std::size_t Block_Floats(int n) { return std::size_t(n) * 2 * std::size_t(Block_Lanes(n)); }

struct Line_Plan {
    int n = 0, m = 0;  // n = 2^m
    int lanes = 16;
    float sign = -1.0f;         // sign of the exponent
    std::vector<float> wr, wi;  // exp(sign 2 pi i k / n), k = 0 .. n-1
    std::vector<int> rev;       // row j of a transformed block holds element rev[j]
};

// The tables of length n = 2^m (m >= 0) with exponent sign (+1 or -1).
// Throws std::bad_alloc when they cannot be had.
void Make_Line_Plan(Line_Plan& plan, int n, int sign);

// In place, unscaled: afterwards row j holds element rev[j] of each line.
void Transform_Block(float* block, const Line_Plan& plan);

// cnt lines whose elements are adjacent rows of the array: element j of line
// b at src[j * row_step + b]. Rows j with present[j] == 0 are taken as zero
// without being read (present may be null: all rows read).
void Gather_Rows(const std::complex<float>* src, std::ptrdiff_t row_step, int cnt, const Line_Plan& plan,
                 float* block, const unsigned char* present = nullptr);
// The transformed block back in natural order, every value times scale.
void Scatter_Rows(const float* block, const Line_Plan& plan, std::complex<float>* dst,
                  std::ptrdiff_t row_step, int cnt, float scale);

// cnt contiguous lines, line b from src + b * line_step.
void Gather_Lines(const std::complex<float>* src, std::ptrdiff_t line_step, int cnt, const Line_Plan& plan,
                  float* block);
void Scatter_Lines(const float* block, const Line_Plan& plan, std::complex<float>* dst,
                   std::ptrdiff_t line_step, int cnt, float scale);

// The floats from the start of one thread's slice of a shared work array to
// the next when each holds `floats`: whole cache lines and a 4 kB page
// between slices. Each thread writes its own slice over and over; with
// slices side by side the processor's prefetching past the end of one pulls
// in the lines its neighbour is writing, and the two threads take turns
// with them (on two threads a 64^3 transform ran no faster than on one).
inline std::size_t Thread_Slice_Floats(std::size_t floats) { return (floats + 15) / 16 * 16 + 1024; }

// Work floats of Transform_3D on `threads` threads.
std::size_t Work_Floats_3D(const std::array<int, 3>& n, int threads);

// The plans of the three lengths and the work of Transform_3D on `threads`
// threads, kept by the calling thread from one transform to the next (a
// 64^3 transform on eight threads took some 4 % of its time building its
// tables again). Throws std::bad_alloc when they cannot be had; a plan left
// half built is then forgotten.
struct Transform_3D_Work {
    std::array<Line_Plan, 3> plans;
    std::vector<float> blocks;
};
Transform_3D_Work& Prepare_3D(const std::array<int, 3>& n, int sign, int threads);
// Gives back what Prepare_3D keeps for long lines or many threads (above
// 4 MB of blocks, lines above 2^16).
void Release_Large_3D();

// In-place transform of the contiguous array of power-of-two extents n
// (first fastest; an extent of 1 is left alone) by the plans of its three
// lengths, every value times scale, on up to `threads` threads (the planes
// in cache for the first two lengths, then blocks of whole columns). The
// result is the same for any thread count.
void Transform_3D(std::complex<float>* data, const std::array<int, 3>& n,
                  const std::array<Line_Plan, 3>& plans, float scale, int threads, float* work);

}  // namespace LTCX_FFT
