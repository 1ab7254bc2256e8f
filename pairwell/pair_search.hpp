// The pairs of a phase found where they are: every atom brought into the
// supercell by a whole translation of it (the pair sums never depend on the
// cell a job writes an atom in), and the supercell atoms binned in a cell
// list, so that the pairs within a distance of an atom are found from the
// bins near it, at a cost that grows with those pairs and not with the
// atoms of the supercell.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pairwell/pair_frame.hpp"
#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

void Make_Pair_Frame(const Job& job, int iph, Pair_Frame& frame);
// Record_Pairs_Made and Pairs_Cover_Moves of a frame already made.
void Record_Pairs_Made(const Job& job, int iph, const Pair_Frame& frame, Pairs_Made& made);
bool Pairs_Cover_Moves(const Job& job, const Pairs_Made& made, int iph, const Pair_Frame& frame);

void Make_Pair_Atoms(const Job& job, int iph, Pair_Atoms& atoms);
// sigma^2 of a pair along its displacement d (r2 = |d|^2): from the two
// Biso when both atoms are isotropic, else d'(U_i + U_j)d / r2.
inline double Pair_Sigma2(const Pair_Atoms& p, int i, int j, double dx, double dy, double dz, double r2) {
    if (p.Iso_A[std::size_t(i)] && p.Iso_B[std::size_t(j)])
        return (p.Biso_A[std::size_t(i)] + p.Biso_B[std::size_t(j)]) * 0.012665148;
    const auto &P = p.UA[std::size_t(i)], &S = p.UB[std::size_t(j)];
    const double q = (P[0] + S[0]) * dx * dx + (P[4] + S[4]) * dy * dy + (P[8] + S[8]) * dz * dz +
                     2.0 * ((P[1] + S[1]) * dx * dy + (P[2] + S[2]) * dx * dz + (P[5] + S[5]) * dy * dz);
    return q / r2;
}
// The largest absolute row sum of a symmetric 3 x 3 tensor: a bound of its
// eigenvalues, so of sigma^2 = d'Ud / d'd, and of a sum's by the parts'.
inline double Row_Bound(const std::array<double, 9>& U) {
    double b = 0.0;
    for (int r = 0; r < 3; ++r)
        b = std::max(b, std::fabs(U[std::size_t(3 * r)]) + std::fabs(U[std::size_t(3 * r + 1)]) +
                            std::fabs(U[std::size_t(3 * r + 2)]));
    return b;
}
// The bound of sigma^2 of every pair of asymmetric atom i.
inline double Sigma2_Bound(const Pair_Atoms& p, int i) {
    const double iso = p.Iso_A[std::size_t(i)] ? std::max(0.0, p.Biso_A[std::size_t(i)]) * 0.012665148 + p.Iso_B_Max : 0.0;
    return std::max(iso, Row_Bound(p.UA[std::size_t(i)]) + p.Row_B_Max);
}

// The supercell atoms of a frame in bins of about `edge` angstroms (at
// least one along each axis, at most one per atom on the whole), each bin's
// atoms by increasing number.
class Pair_Cells {
public:
    void Set(const Pair_Frame& frame, double edge);
    // Calls visit(j, t, dx, dy, dz, r2) for every supercell atom j and
    // translation t of the supercell with Rin^2 <= r2 <= R^2, where (dx, dy,
    // dz) = B_j + t - a and r2 its square: bin images in the order of their
    // triples (the first axis outermost), the atoms of a bin by number. With
    // parts > 1, only part `part` of the images along the first axis (all
    // parts together visit each pair once, in that order).
    template <class Visit>
    void Near(const Vec3d& a, double R, double Rin, Visit&& visit, int part = 0, int parts = 1) const;

private:
    int nb_[3]{1, 1, 1};
    double axis_[3][3]{}, frac_[3][3]{}, rho_[3]{}, half_{};
    std::vector<int> first_, atom_;    // atoms by bin: bin b holds atom_[first_[b] .. first_[b + 1])
    std::vector<double> x_, y_, z_;    // their positions, in that order
};

// The place of each translation of a list by its triple (-1 none).
class Translation_Index {
public:
    void Set(const std::vector<Vec3f>& list);
    int operator()(const Triple& t) const {
        std::size_t place = 0;
        for (int k = 0; k < 3; ++k) {
            const int v = t[std::size_t(k)], h = half_[k];
            if (v < -h || v > h) return -1;
            place = place * std::size_t(2 * h + 1) + std::size_t(v + h);
        }
        return index_.empty() ? -1 : index_[place];
    }

private:
    int half_[3]{};
    std::vector<int> index_;
};

// A pair of a kept list: supercell atom j and a translation, packed so that
// the order of the packed values is that of (j, t) by number and triple.
inline constexpr int Packed_T_Bits = 15, Packed_T_Half = 1 << (Packed_T_Bits - 1);
static_assert(Packed_T_Half == Max_Key_Cells);
inline std::uint64_t Pack_Pair(int j, const Triple& t) {
    return std::uint64_t(j) << (3 * Packed_T_Bits) | std::uint64_t(t[0] + Packed_T_Half) << (2 * Packed_T_Bits) |
           std::uint64_t(t[1] + Packed_T_Half) << Packed_T_Bits | std::uint64_t(t[2] + Packed_T_Half);
}
inline int Packed_J(std::uint64_t p) { return int(p >> (3 * Packed_T_Bits)); }
inline Triple Packed_T(std::uint64_t p) {
    constexpr std::uint64_t m = (std::uint64_t(1) << Packed_T_Bits) - 1;
    return {int(p >> (2 * Packed_T_Bits) & m) - Packed_T_Half, int(p >> Packed_T_Bits & m) - Packed_T_Half,
            int(p & m) - Packed_T_Half};
}

template <class Visit>
void Pair_Cells::Near(const Vec3d& a, double R, double Rin, Visit&& visit, int part, int parts) const {
    if (!(R >= 0.0) || !std::isfinite(R) || first_.empty()) return;
    const double R2 = R * R, Rin2 = Rin > 0.0 ? Rin * Rin : -1.0;
    // A bin's atoms lie within half_ of its centre: the bins whose centre
    // lies within R + half_ of a, less those within Rin - half_.
    const double Rb = (R + half_) * (1.0 + 1.0e-9) + 1.0e-9, Ri = Rin - half_ - 1.0e-9;
    double fa[3];
    for (int k = 0; k < 3; ++k) fa[k] = frac_[k][0] * a[0] + frac_[k][1] * a[1] + frac_[k][2] * a[2];
    int lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = int(std::ceil((fa[k] - Rb * rho_[k]) * nb_[k] - 0.5));
        hi[k] = int(std::floor((fa[k] + Rb * rho_[k]) * nb_[k] - 0.5));
    }
    if (parts > 1) {
        const long span = long(hi[0]) - lo[0] + 1, from = lo[0];
        lo[0] = int(from + span * part / parts);
        hi[0] = int(from + span * (part + 1) / parts - 1);
    }
    const auto floor_div = [](int u, int n) { return u >= 0 ? u / n : -((-u + n - 1) / n); };
    // Bin centres along the third axis: c(u2) - a = v + u2 s.
    double s[3];
    for (int r = 0; r < 3; ++r) s[r] = axis_[2][r] / nb_[2];
    const double ss = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
    for (int u0 = lo[0]; u0 <= hi[0]; ++u0) {
        const int t0 = floor_div(u0, nb_[0]), b0 = u0 - t0 * nb_[0];
        for (int u1 = lo[1]; u1 <= hi[1]; ++u1) {
            const int t1 = floor_div(u1, nb_[1]), b1 = u1 - t1 * nb_[1];
            double v[3];
            for (int r = 0; r < 3; ++r)
                v[r] = (u0 + 0.5) / nb_[0] * axis_[0][r] + (u1 + 0.5) / nb_[1] * axis_[1][r] + 0.5 * s[r] - a[r];
            const double p = v[0] * s[0] + v[1] * s[1] + v[2] * s[2], vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            const double disc = p * p - ss * (vv - Rb * Rb);
            if (disc < 0.0) continue;
            const double root = std::sqrt(disc);
            const int from = std::max(lo[2], int(std::ceil((-p - root) / ss)));
            const int to = std::min(hi[2], int(std::floor((-p + root) / ss)));
            int skip_from = to + 1, skip_to = to;  // none
            if (Ri > 0.0) {
                const double din = p * p - ss * (vv - Ri * Ri);
                if (din > 0.0) {
                    const double ri = std::sqrt(din);
                    skip_from = int(std::floor((-p - ri) / ss)) + 1;
                    skip_to = int(std::ceil((-p + ri) / ss)) - 1;
                }
            }
            const double base[3] = {t0 * axis_[0][0] + t1 * axis_[1][0] - a[0], t0 * axis_[0][1] + t1 * axis_[1][1] - a[1],
                                    t0 * axis_[0][2] + t1 * axis_[1][2] - a[2]};
            const int row = (b0 * nb_[1] + b1) * nb_[2];
            for (int u2 = from; u2 <= to; ++u2) {
                if (u2 >= skip_from && u2 <= skip_to) {
                    u2 = skip_to;
                    continue;
                }
                const int t2 = floor_div(u2, nb_[2]), b = row + (u2 - t2 * nb_[2]);
                const double ox = base[0] + t2 * axis_[2][0], oy = base[1] + t2 * axis_[2][1],
                             oz = base[2] + t2 * axis_[2][2];
                const Triple t{t0, t1, t2};
                for (int m = first_[std::size_t(b)], e = first_[std::size_t(b) + 1]; m < e; ++m) {
                    const double dx = x_[std::size_t(m)] + ox, dy = y_[std::size_t(m)] + oy, dz = z_[std::size_t(m)] + oz;
                    const double r2 = dx * dx + dy * dy + dz * dz;
                    if (r2 <= R2 && r2 >= Rin2) visit(atom_[std::size_t(m)], t, dx, dy, dz, r2);
                }
            }
        }
    }
}

}  // namespace Pairwell
