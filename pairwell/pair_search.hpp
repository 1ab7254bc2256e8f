// The lattice translations that bring one pair of atoms into a range of
// distances, found from the lattice points near the pair's displacement
// instead of by a test of every translation of the list.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

class Translation_Finder {
public:
    // The translations `list` (integer triples along the axes of `cell`),
    // each found again by its triple.
    void Set(const Cell_Type& cell, const std::vector<Vec3f>& list);
    // Calls visit(l) once for each translation l of the list whose lattice
    // point T_l lies within R of -b (b Cartesian: |b + T_l| <= R) and not
    // nearer than Rin; points within 1e-3 A beyond either bound may be
    // visited too (the caller tests the distance it sums).
    template <class Visit>
    void Near(double bx, double by, double bz, double R, double Rin, Visit&& visit) const;

private:
    double axis_[3][3]{};  // axis k: axis_[k][0..2], Cartesian
    double frac_[3][3]{};  // fractional from Cartesian (rows)
    double rho_[3]{};      // the lengths of frac_'s rows: a fractional coordinate per Angstrom
    int half_[3]{};        // the triples of the list lie within -half_ .. half_
    std::vector<int> index_;  // the list position of each triple of that box, -1 for none
};

// The translation numbers that select(on) passes to on, each once, given
// to take(l) in increasing order: marked in `marked` (a bit per translation
// of the list, clear before and after). Returns how many.
template <class Select, class Take>
int In_Order(std::vector<std::uint64_t>& marked, Select&& select, Take&& take) {
    const std::size_t words = marked.size();
    std::size_t first = words, last = 0;
    select([&](int l) {
        const std::size_t word = std::size_t(l) >> 6;
        marked[word] |= std::uint64_t(1) << (l & 63);
        first = std::min(first, word), last = std::max(last, word);
    });
    int n = 0;
    for (std::size_t word = first; word <= last && word < words; ++word) {
        for (std::uint64_t bits = marked[word]; bits != 0; bits &= bits - 1)
            take(int(word * 64 + std::size_t(std::countr_zero(bits)))), ++n;
        marked[word] = 0;
    }
    return n;
}

template <class Visit>
void Translation_Finder::Near(double bx, double by, double bz, double R, double Rin, Visit&& visit) const {
    if (index_.empty() || !(R >= 0.0)) return;
    R += 1.0e-3;
    Rin -= 1.0e-3;
    const double R2 = R * R, Rin2 = Rin > 0.0 ? Rin * Rin : -1.0;
    // The sphere's centre -b in fractional coordinates: a point within R of
    // it lies within R rho_k of it along axis k.
    double c[3];
    for (int k = 0; k < 3; ++k) c[k] = -(frac_[k][0] * bx + frac_[k][1] * by + frac_[k][2] * bz);
    const auto lower = [&](int k) { return std::max(-half_[k], int(std::ceil(c[k] - R * rho_[k]))); };
    const auto upper = [&](int k) { return std::min(half_[k], int(std::floor(c[k] + R * rho_[k]))); };
    const int n1 = 2 * half_[1] + 1, n2 = 2 * half_[2] + 1;
    const double* const a0 = axis_[0];
    const double* const a1 = axis_[1];
    const double* const a2 = axis_[2];
    const double a22 = a2[0] * a2[0] + a2[1] * a2[1] + a2[2] * a2[2];
    for (int t0 = lower(0), e0 = upper(0); t0 <= e0; ++t0)
        for (int t1 = lower(1), e1 = upper(1); t1 <= e1; ++t1) {
            // The line b + t0 a0 + t1 a1 + t2 a2: the t2 within R (a
            // quadratic in t2), less those nearer than Rin.
            const double v0 = bx + t0 * a0[0] + t1 * a1[0], v1 = by + t0 * a0[1] + t1 * a1[1],
                         v2 = bz + t0 * a0[2] + t1 * a1[2];
            const double p = v0 * a2[0] + v1 * a2[1] + v2 * a2[2], vv = v0 * v0 + v1 * v1 + v2 * v2;
            const double disc = p * p - a22 * (vv - R2);
            if (disc < 0.0) continue;
            const double s = std::sqrt(disc);
            const int lo = std::max(-half_[2], int(std::ceil((-p - s) / a22)));
            const int hi = std::min(half_[2], int(std::floor((-p + s) / a22)));
            int skip_lo = hi + 1, skip_hi = hi;  // none
            const double din = p * p - a22 * (vv - Rin2);
            if (Rin2 > 0.0 && din > 0.0) {
                const double si = std::sqrt(din);
                skip_lo = int(std::floor((-p - si) / a22)) + 1;
                skip_hi = int(std::ceil((-p + si) / a22)) - 1;
            }
            const int* const row = index_.data() + (std::size_t(t0 + half_[0]) * std::size_t(n1) +
                                                    std::size_t(t1 + half_[1])) * std::size_t(n2) + half_[2];
            for (int t2 = lo, end = std::min(hi, skip_lo - 1); t2 <= end; ++t2)
                if (row[t2] >= 0) visit(row[t2]);
            for (int t2 = std::max(lo, skip_hi + 1); t2 <= hi; ++t2)
                if (row[t2] >= 0) visit(row[t2]);
        }
}

}  // namespace Pairwell
