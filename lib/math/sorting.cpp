/*
 * Finds positions in ordered tables, sorts numbers through index arrays, sorts texts in place and
 * picks medians. The int and float entry points share one template for the search and one for the
 * index sort, and pass their own name along for the error message. Indices handed in and out count
 * from 1 while the spans count from 0, hence the many subtractions of 1. Arrays shorter than n are
 * reported through the shared state ERR_MathGen, which only the index sort clears on entry.
 */
#include "math/sorting.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace LTCX_Math_General {

namespace {

using LTCX_Error::Set_Error;

template <class T> int locate(std::span<const T> xx, int n, T x, const char* name) {
    if (n < 1 || std::size_t(n) > xx.size()) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, std::string(name) + ": the table has fewer than n entries");
        return 0;
    }
    if (x <= xx[0]) return 1;
    if (x >= xx[n - 1]) return n;
    const bool ascending = xx[n - 1] > xx[0];
    // The bounds start one position outside the table and close in until they are adjacent. For
    // the table 10, 20, 30 and x = 20 the probes are 2 (ju becomes 2) and 1 (jl becomes 1), so the
    // result is 1: a value equal to an inner entry gets the position before it.
    int jl = 0, ju = n + 1;
    while (ju - jl > 1) {
        const int jm = (ju + jl) / 2;
        if (ascending == (x > xx[jm - 1]))
            jl = jm;
        else
            ju = jm;
    }
    return jl;
}

// Quicksort on the indices with an explicit stack of pending ranges. Equal keys need not keep
// their order, since the partition swaps across the range.
template <class T> void index_sort(std::span<const T> arr, int n, std::span<int> indx, const char* name) {
    Init_Err_MathGen();
    if (n < 0 || std::size_t(n) > arr.size() || std::size_t(n) > indx.size()) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, std::string(name) + ": arrays shorter than n");
        return;
    }
    constexpr int m = 7, nstack = 50;
    std::array<int, nstack> istack{};
    for (int j = 0; j < n; ++j) indx[j] = j + 1;
    // 1-based views of the two arrays, as the partition indices are.
    auto key = [&](int pos) { return arr[indx[pos - 1] - 1]; };
    auto ix = [&](int pos) -> int& { return indx[pos - 1]; };
    int jstack = 0, l = 1, ir = n;
    for (;;) {
        // Ranges of at most 7 positions are finished by insertion, then the next pending range is
        // popped. With n = 0 the difference is -1, so the empty case ends here too.
        if (ir - l < m) {
            for (int j = l + 1; j <= ir; ++j) {
                const int t = ix(j);
                const T a = arr[t - 1];
                int i = j - 1;
                for (; i >= l; --i) {
                    if (!(key(i) > a)) break;
                    ix(i + 1) = ix(i);
                }
                ix(i + 1) = t;
            }
            if (jstack == 0) return;
            ir = istack[jstack - 1];
            l = istack[jstack - 2];
            jstack -= 2;
        } else {
            // Median of three: the swaps leave key(l+1) <= key(l) <= key(ir), with the pivot at l.
            // The outer two act as sentinels, so the scans below need no bound check.
            const int k = (l + ir) / 2;
            std::swap(ix(k), ix(l + 1));
            if (key(l + 1) > key(ir)) std::swap(ix(l + 1), ix(ir));
            if (key(l) > key(ir)) std::swap(ix(l), ix(ir));
            if (key(l + 1) > key(l)) std::swap(ix(l + 1), ix(l));
            int i = l + 1, j = ir;
            const int t = ix(l);
            const T a = arr[t - 1];
            for (;;) {
                do ++i;
                while (key(i) < a);
                do --j;
                while (key(j) > a);
                if (j < i) break;
                std::swap(ix(i), ix(j));
            }
            // Position j holds a key not above the pivot, so it moves to l and the pivot takes its
            // final place at j, outside both remaining ranges.
            ix(l) = ix(j);
            ix(j) = t;
            jstack += 2;
            if (jstack > nstack) {
                Set_Error(ERR_MathGen, ERR_MathGen_Mess, " NSTACK too small in SORT");
                return;
            }
            // The longer part is pushed and the shorter one sorted next, which keeps the stack
            // depth logarithmic in n. A range takes two slots, so nstack = 50 holds 25 of them.
            if (ir - i + 1 >= j - l) {
                istack[jstack - 1] = ir;
                istack[jstack - 2] = i;
                ir = j - 1;
            } else {
                istack[jstack - 1] = j - 1;
                istack[jstack - 2] = l;
                l = i;
            }
        }
    }
}

}  // namespace

int Locate_I(std::span<const int> xx, int n, int x) { return locate(xx, n, x, "Locate_I"); }
int Locate_R(std::span<const float> xx, int n, float x) { return locate(xx, n, x, "Locate_R"); }

void Sort_I(std::span<const int> arr, int n, std::span<int> indx) { index_sort(arr, n, indx, "Sort_I"); }
void Sort_R(std::span<const float> arr, int n, std::span<int> indx) { index_sort(arr, n, indx, "Sort_R"); }

int Compare_Blank_Padded(std::string_view a, std::string_view b) {
    const std::size_t len = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < len; ++i) {
        // Unsigned codes rank characters above 127 after the ASCII ones, whether or not plain char
        // is signed.
        const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

void Partition(std::span<std::string> arr, int& marker) {
    // A copy, because the swaps can move arr[0] and the pivot would then change under the scans.
    const std::string pivot = arr[0];
    const int size = int(arr.size());
    int i = 0, j = size + 1;  // 1-based, as the markers are
    for (;;) {
        do --j;
        while (Compare_Blank_Padded(arr[j - 1], pivot) > 0);
        do ++i;
        while (Compare_Blank_Padded(arr[i - 1], pivot) < 0);
        if (i < j) {
            std::swap(arr[i - 1], arr[j - 1]);
        } else {
            // Scans that meet do so on an element equal to the pivot, which goes to the lower
            // part: "a", "b" stops with i = j = 1 and gives 2. Once they have crossed, i is
            // already the start of the upper part.
            marker = (i == j) ? i + 1 : i;
            return;
        }
    }
}

void Sort_Strings(std::span<std::string> arr) {
    // Texts that compare equal are equal (the texts of one array share one
    // length), so any correct sort gives the order of the partition sort;
    // this one keeps n log n on sorted input, where the first-element pivot
    // of Partition degrades to n^2.
    std::stable_sort(arr.begin(), arr.end(),
                     [](const std::string& a, const std::string& b) { return Compare_Blank_Padded(a, b) < 0; });
}

void In_Sort(std::span<const int> id, int n, std::span<const int> p, std::span<int> q) {
    if (n <= 0) return;
    if (std::size_t(n) > p.size() || std::size_t(n) > q.size() || id.empty()) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, "In_Sort: arrays shorter than n");
        return;
    }
    for (int i = 0; i < n; ++i)
        if (p[i] < 1 || std::size_t(p[i]) > id.size()) {
            Set_Error(ERR_MathGen, ERR_MathGen_Mess, "In_Sort: pointer outside the array of keys");
            return;
        }
    // The range covers all of id, including keys that no pointer selects. It is held in 64 bits
    // because the difference of two ints may not fit an int.
    const auto [mnp, mxp] = std::minmax_element(id.begin(), id.end());
    const std::int64_t mn = *mnp, range = std::int64_t(*mxp) - mn + 1;
    // Counting needs one counter per key value: worth it only while the key
    // range is comparable with the number of keys. Otherwise a stable sort
    // gives the same order without the memory.
    if (range <= 4 * std::int64_t(n) + 1024) {
        std::vector<int> k(std::size_t(range), 0);
        for (int i = 0; i < n; ++i) ++k[std::size_t(id[p[i] - 1] - mn)];
        // Each count becomes the number of smaller keys, which is the first slot in q for its key.
        int below = 0;
        for (auto& c : k) {
            const int count = c;
            c = below;
            below += count;
        }
        // Taking p in order keeps ties stable: keys 30, 10, 30 with p = 1, 2, 3 start at slots 1
        // and 0, giving q = 2, 1, 3. Since p is still read while q fills, the two must not share
        // storage.
        for (int i = 0; i < n; ++i) q[k[std::size_t(id[p[i] - 1] - mn)]++] = p[i];
        return;
    }
    std::vector<int> order(p.begin(), p.begin() + n);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return id[a - 1] < id[b - 1]; });
    std::copy(order.begin(), order.end(), q.begin());
}

void Am_Median(std::span<float> xs, int n, float& xmed) {
    xmed = 0.0f;
    if (n < 1) return;
    if (std::size_t(n) > xs.size()) {
        Set_Error(ERR_MathGen, ERR_MathGen_Mess, "Am_Median: the array has fewer than n values");
        return;
    }
    auto x = [&](int i) -> float& { return xs[i - 1]; };
    if (n == 1) {
        xmed = x(1);
        return;
    }
    if (n == 2) {
        xmed = (x(1) + x(2)) * 0.5f;
        return;
    }
    const int h = n / 2, h1 = h + 1;
    const bool odd = n % 2 == 1;
    int lo = 1, hi = n;
    do {
        const int mid = (lo + hi) / 2;
        // The clamp yields the median of the first, middle and last values, so v occurs in lo..hi
        // and stops the first scan from either end.
        const float v = std::clamp(x(mid), std::min(x(lo), x(hi)), std::max(x(lo), x(hi)));
        int i = lo, j = hi;
        for (;;) {
            while (x(i) < v) ++i;
            while (x(j) > v) --j;
            if (i < j) {
                std::swap(x(i), x(j));
                ++i;
                --j;
                if (i <= j) continue;
            }
            break;
        }
        if (!odd) {
            // The split falls exactly between the two middle positions, so the largest value on
            // the left and the smallest on the right are averaged: 4, 1, 3, 2 is split by v = 2
            // into 2, 1 and 3, 4, which gives 2.5.
            if (j == h && i == h1) {
                float below = x(1), above = x(n);
                for (int k = lo; k <= j; ++k) below = std::max(below, x(k));
                for (int k = i; k <= hi; ++k) above = std::min(above, x(k));
                xmed = (below + above) * 0.5f;
                return;
            }
            if (j < h) lo = i;
            if (i > h1) hi = j;
            // The scans met on an element equal to v, already in its final place. If it is one of
            // the middle pair, the range is cut to begin or end there, so that both stay inside.
            if (i == j) {
                if (i == h) lo = h;
                if (j == h1) hi = h1;
            }
        } else {
            if (j < h1) lo = i;
            if (i > h1) hi = j;
            if (i == j && i == h1) {
                xmed = v;
                return;
            }
        }
    } while (lo < hi - 1);
    if (!odd) {
        xmed = (x(h) + x(h1)) * 0.5f;
    } else {
        if (x(lo) > x(hi)) std::swap(x(lo), x(hi));
        xmed = x(h1);
    }
}

}  // namespace LTCX_Math_General
