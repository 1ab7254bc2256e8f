// Sorting of a pattern's reflections by position, carrying every array
// already filled for them.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "cycle/cycle.hpp"
#include "state/cycle_access.hpp"
#include "state/data_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using namespace Cycle_Access;

namespace {

// Reorders entries offset .. offset + m - 1 of `a` so that slot j receives
// the old entry perm[j]; arrays without those entries are left alone.
template <class T>
void Permute(Work_Array<T>& a, std::size_t offset, const std::vector<int>& perm) {
    const std::size_t m = perm.size();
    if (a.data.size() < offset + m) return;
    std::vector<T> buf(a.data.begin() + std::ptrdiff_t(offset), a.data.begin() + std::ptrdiff_t(offset + m));
    for (std::size_t j = 0; j < m; ++j) a.data[offset + j] = std::move(buf[std::size_t(perm[j])]);
}

template <class... Arrays>
void Permute_Each(std::size_t offset, const std::vector<int>& perm, Arrays&... arrays) {
    (Permute(arrays, offset, perm), ...);
}

}  // namespace

void SORT_REFLECTIONS(Job_State& job, int pattern, int limit, int code) {
    const int n = pattern;
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    int first = 1, m = 0;
    if (code == 1000) {
        for (int k = 1; k <= nph; ++k) m += job.data.NREF(k, n);
    } else {
        if (code < 1 || code > NPHT) return;
        for (int k = 1; k < code; ++k) first += job.data.NREF(k, n);
        m = job.data.NREF(code, n);
    }
    Reflection_Arrays& ra = job.work.refl;
    const std::size_t R = ra.MLT.extent[0];
    m = std::min({m, limit, int(R) - (first - 1)});
    if (m <= 1) return;
    const std::size_t col = R * std::size_t(n - 1) + std::size_t(first - 1);
    const auto refs_at = [&](int c) { return R * (std::size_t(c - 1) + 6 * std::size_t(n - 1)) + std::size_t(first - 1); };
    if (ra.REFS.data.size() < refs_at(6) + std::size_t(m)) return;

    // A stable sort by position; a position that is not a number goes last.
    std::vector<int> perm(static_cast<std::size_t>(m));
    std::iota(perm.begin(), perm.end(), 0);
    const float* const key = ra.REFS.data.data() + refs_at(2);
    std::stable_sort(perm.begin(), perm.end(), [key](int a, int b) {
        const float ka = key[a], kb = key[b];
        if (std::isnan(ka)) return false;
        if (std::isnan(kb)) return true;
        return ka < kb;
    });
    bool moved = false;
    for (int j = 0; j < m && !moved; ++j) moved = perm[std::size_t(j)] != j;
    if (!moved) return;

    for (int c = 1; c <= 6; ++c) Permute(ra.REFS, refs_at(c), perm);
    // The phases read per reflection follow their reflections; so do the
    // widths, the special-reflection mark and the resolution file's terms,
    // whatever the profile code: left in place, they belong to other
    // reflections after the sort (the instrument's width of one reflection
    // given to another, a special reflection's parameters to an ordinary one).
    Permute_Each(col, perm, ra.IREFS, ra.MLT, ra.IHKL, ra.ICOD, ra.GAM, ra.FF, ra.CORR, ra.ASFA, ra.BSFA, ra.FHASEN,
                 ra.HALFL, ra.HALFG, ra.SPEC_REF);
    if (Pattern(job, n).Res != 0) Permute_Each(col, perm, ra.CCI, ra.GGI, ra.ALFI, ra.BETI, ra.SL_I, ra.DL_I);
}

}  // namespace Korvel
