/*
 * Turns a box of integer triples into a list of unique reflections. The group and cell are checked
 * first, then the box is scanned, cut to the sphere and the centring rules, and sorted by
 * sin(theta)/lambda. A flat table maps a triple back to its sorted position, so the grouping pass
 * can find every operator image by lookup instead of searching. Each set is reduced to one
 * representative, which alone is tested for nuclear and magnetic absence and given its
 * multiplicity.
 */
#include "crystal/magnetic_reflections.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "crystal/reflection_generation.hpp"

namespace LTCX_Reflections_Utilities {

namespace {

// Beyond this many triples in the box the work arrays are not worth having.
constexpr long long Max_Box = 50'000'000;

}  // namespace

void Hkl_Gen_Shub(const Cell_Type& cell, const Magnetic_Space_Group_Type& msg, float stlmax, int& num_ref,
                  std::vector<Reflect_Type>& reflex) {
    // The outputs are emptied before the checks, so every early return leaves a count of zero and
    // no records.
    num_ref = 0;
    reflex.clear();
    reflex.shrink_to_fit();
    // Written as a negation so that a NaN limit returns here too; no error is set for it.
    if (!(stlmax > 0.0f)) return;
    if (msg.NumOps < 1 || msg.Multip < msg.NumOps || int(msg.SymOp.size()) < msg.Multip ||
        int(msg.Latt_trans.size()) < msg.Num_Lat || int(msg.aLatt_trans.size()) < msg.Num_aLat ||
        (msg.MagType != 2 && msg.MagType != 4 && int(msg.MSymOp.size()) < msg.Multip))
        return void(
            LTCX_Error::Set_Error(ERR_Refl, ERR_Refl_Mess,
                                  "Hkl_Gen_Shub: the magnetic group holds fewer operators than it counts"));
    if (!(cell.volume > 0.0f))
        return void(LTCX_Error::Set_Error(ERR_Refl, ERR_Refl_Mess, "Hkl_Gen_Shub: the cell has not been set"));
    const Vec3<int> lim = Hkl_Limits(cell, stlmax);
    const long long nh = 2LL * lim[0] + 1, nk = 2LL * lim[1] + 1, nl = 2LL * lim[2] + 1;
    // Each factor bounded first, so the product cannot overflow.
    if (lim[0] < 0 || lim[1] < 0 || lim[2] < 0 || nh > Max_Box || nk > Max_Box || nl > Max_Box ||
        nh * nk > Max_Box || nh * nk * nl > Max_Box)
        return void(LTCX_Error::Set_Error(
            ERR_Refl, ERR_Refl_Mess,
            "Hkl_Gen_Shub: index box too large for sin(theta)/lambda " + std::to_string(stlmax)));

    // Candidates, with s in double so that equal s of equivalents stays equal.
    double g[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g[i][j] = cell.GR[i][j];
    // Row-major position in the box: with limits 1, 1, 1 the triple (-1,-1,-1) gives 0, (0,0,0)
    // gives 13 and (1,1,1) gives 26. The triple must pass in_box first, or the index can land on
    // another triple or outside the table.
    auto box_index = [&](const Vec3<int>& h) {
        return ((long long)(h[0] + lim[0]) * nk + (h[1] + lim[1])) * nl + (h[2] + lim[2]);
    };
    auto in_box = [&](const Vec3<int>& h) {
        return std::abs(h[0]) <= lim[0] && std::abs(h[1]) <= lim[1] && std::abs(h[2]) <= lim[2];
    };
    const std::span<const Vec3<float>> latt(msg.Latt_trans.data(), std::size_t(std::max(msg.Num_Lat, 0)));
    std::vector<Vec3<int>> hkl;
    std::vector<double> s;
    const double smax = stlmax;
    for (int h = -lim[0]; h <= lim[0]; ++h)
        for (int k = -lim[1]; k <= lim[1]; ++k)
            for (int l = -lim[2]; l <= lim[2]; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                const double v[3] = {double(h), double(k), double(l)};
                double q = 0.0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) q += v[i] * g[i][j] * v[j];
                // Half the root of the quadratic form: a diagonal of 0.01 and (2,0,0) give q =
                // 0.04 and 0.1 here. The max keeps a rounding error below zero out of the root.
                const double st = 0.5 * std::sqrt(std::max(q, 0.0));
                if (st > smax) continue;
                const Vec3<int> t{h, k, l};
                if (Hkl_Lat_Absent(t, latt, msg.Num_Lat)) continue;  // every centring vector
                hkl.push_back(t);
                s.push_back(st);
            }
    const int n = int(hkl.size());
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // A stable sort keeps scan order (h, then k, then l ascending) among equal values, which later
    // settles ties between representatives.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return s[std::size_t(a)] < s[std::size_t(b)]; });
    // Sorted position of each box triple (-1: not a candidate).
    std::vector<int> where(std::size_t(nh * nk * nl), -1);
    for (int p = 0; p < n; ++p) where[std::size_t(box_index(hkl[std::size_t(order[std::size_t(p)])]))] = p;

    // Sets of equivalents, decided by the operators alone.
    std::vector<char> assigned(std::size_t(n), 0);
    std::vector<int> members;
    members.reserve(2 * std::size_t(msg.NumOps));
    for (int p = 0; p < n; ++p) {
        if (assigned[std::size_t(p)]) continue;
        const Vec3<int> h0 = hkl[std::size_t(order[std::size_t(p)])];
        members.clear();
        for (int i = 0; i < msg.NumOps; ++i) {
            const Vec3<int> hr = Hr_I(h0, msg.SymOp[std::size_t(i)].Rotation);
            for (const Vec3<int>& e : {hr, Vec3<int>{-hr[0], -hr[1], -hr[2]}}) {
                if (!in_box(e)) continue;
                const int q = where[std::size_t(box_index(e))];
                // Skips images that were not candidates and those already taken, so operators that
                // give the same triple add it once.
                if (q < 0 || assigned[std::size_t(q)]) continue;
                assigned[std::size_t(q)] = 1;
                members.push_back(q);
            }
        }
        // The member with the most positive indices, the first in order on ties.
        std::sort(members.begin(), members.end());
        Vec3<int> rep = h0;
        int best = -1;
        for (int q : members) {
            const Vec3<int>& e = hkl[std::size_t(order[std::size_t(q)])];
            const int pos = (e[0] > 0) + (e[1] > 0) + (e[2] > 0);
            // The strict comparison keeps the earliest member on equal counts.
            if (pos > best) best = pos, rep = e;
        }
        // The sign change comes after the choice: (1,-2,1) beats (-1,2,-1) by two positive indices
        // to one, yet is stored as (-1,2,-1).
        if (rep[1] < 0) rep = {-rep[0], -rep[1], -rep[2]};
        const bool nuclear_absent = Hkl_Absent_Sh(rep, msg);
        const bool magnetic_absent = Mhkl_Absent(rep, msg);
        // The members stay marked as assigned, so a set dropped here is not visited again.
        if (nuclear_absent && magnetic_absent) continue;
        Reflect_Type r;
        r.H = rep;
        r.SinTh_Lda = float(s[std::size_t(order[std::size_t(p)])]);
        r.Contrib = nuclear_absent ? 1 : magnetic_absent ? 0 : 2;
        r.Mult = Hkl_Mult_Sh(rep, msg);
        reflex.push_back(r);
    }
    num_ref = int(reflex.size());
}

}  // namespace LTCX_Reflections_Utilities
