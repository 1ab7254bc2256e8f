#include "pairwell/pair_search.hpp"

#include <algorithm>
#include <cstdlib>

namespace Pairwell {

void Translation_Finder::Set(const Cell_Type& cell, const std::vector<Vec3f>& list) {
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 3; ++r) axis_[k][r] = double(cell.Cr_Orth_cel[std::size_t(r)][std::size_t(k)]);
    // The inverse of the axes' matrix (columns axis_[k]) by cofactors.
    const double(&a)[3][3] = axis_;
    const auto cross = [](const double* u, const double* v, double* w) {
        w[0] = u[1] * v[2] - u[2] * v[1], w[1] = u[2] * v[0] - u[0] * v[2], w[2] = u[0] * v[1] - u[1] * v[0];
    };
    cross(a[1], a[2], frac_[0]);
    cross(a[2], a[0], frac_[1]);
    cross(a[0], a[1], frac_[2]);
    const double volume = a[0][0] * frac_[0][0] + a[0][1] * frac_[0][1] + a[0][2] * frac_[0][2];
    for (int k = 0; k < 3; ++k) {
        for (double& f : frac_[k]) f /= volume;
        rho_[k] = std::sqrt(frac_[k][0] * frac_[k][0] + frac_[k][1] * frac_[k][1] + frac_[k][2] * frac_[k][2]);
    }
    index_.clear();
    if (list.empty() || !(volume != 0.0) || !std::isfinite(volume)) return;
    for (int& h : half_) h = 0;
    for (const Vec3f& t : list)
        for (int k = 0; k < 3; ++k) half_[k] = std::max(half_[k], std::abs(int(t[std::size_t(k)])));
    const std::size_t n0 = std::size_t(2 * half_[0] + 1), n1 = std::size_t(2 * half_[1] + 1),
                      n2 = std::size_t(2 * half_[2] + 1);
    index_.assign(n0 * n1 * n2, -1);
    for (std::size_t l = 0; l < list.size(); ++l) {
        const Vec3f& t = list[l];
        index_[(std::size_t(int(t[0]) + half_[0]) * n1 + std::size_t(int(t[1]) + half_[1])) * n2 +
               std::size_t(int(t[2]) + half_[2])] = int(l);
    }
}

}  // namespace Pairwell
