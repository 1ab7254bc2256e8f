// Searching in ordered tables, index sorts, the in-place sort of texts, the
// stable key sort through pointers and the median.
//
// Positions and indices that the routines return are numbered from 1, as the
// callers store them (indx(1) is the position of the smallest element).
#pragma once

#include <span>
#include <string>

#include "math/math_general.hpp"

namespace LTCX_Math_General {

// Position j of x in the ascending table xx(1..n): 1 for x <= xx(1), n for
// x >= xx(n), otherwise xx(j) < x <= xx(j+1). An empty table, or n beyond
// the table, sets the error state and gives 0.
int Locate_I(std::span<const int> xx, int n, int x);
int Locate_R(std::span<const float> xx, int n, float x);
inline int Locate_Ib(std::span<const int> xx, int x) { return Locate_I(xx, int(xx.size()), x); }
inline int Locate_Rb(std::span<const float> xx, float x) { return Locate_R(xx, int(xx.size()), x); }
inline int Locate(std::span<const int> xx, int n, int x) { return Locate_I(xx, n, x); }
inline int Locate(std::span<const float> xx, int n, float x) { return Locate_R(xx, n, x); }
inline int Locate(std::span<const int> xx, int x) { return Locate_Ib(xx, x); }
inline int Locate(std::span<const float> xx, float x) { return Locate_Rb(xx, x); }

// indx(1..n) orders arr(1..n) ascending (arr is not moved). Clears the error
// state first; sets it when the pending-subarray stack overflows or the
// arrays are shorter than n.
void Sort_I(std::span<const int> arr, int n, std::span<int> indx);
void Sort_R(std::span<const float> arr, int n, std::span<int> indx);
inline void Sort(std::span<const int> arr, int n, std::span<int> indx) { Sort_I(arr, n, indx); }
inline void Sort(std::span<const float> arr, int n, std::span<int> indx) { Sort_R(arr, n, indx); }

// Texts compared by character codes, a shorter one as if padded with blanks.
int Compare_Blank_Padded(std::string_view a, std::string_view b);

// Sorts the texts ascending in place; texts that compare equal keep their
// order.
void Sort_Strings(std::span<std::string> arr);
// One quicksort partition step on the first element as pivot:
// arr(1..marker-1) <= arr(marker..).
void Partition(std::span<std::string> arr, int& marker);

// q(1..n) receives the pointers p(1..n) (positions in id, from 1) ordered by
// id(p(i)) ascending; equal keys keep their order. Pointers outside id, or
// arrays shorter than n, set the error state and leave q untouched.
void In_Sort(std::span<const int> id, int n, std::span<const int> p, std::span<int> q);

// Median of x(1..n) by partial quicksort; x is partly reordered. 0 for n < 1.
void Am_Median(std::span<float> x, int n, float& xmed);

}  // namespace LTCX_Math_General
