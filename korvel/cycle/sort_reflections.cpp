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

}  // namespace

void SORT_REFLECTIONS(Job_State& job, int pattern, int limit, int code) {
    const int n = pattern;
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    int first = 1, m = 0, width_code = 7;
    if (code == 1000) {
        for (int k = 1; k <= nph; ++k) m += job.data.NREF(k, n);
    } else {
        if (code < 1 || code > NPHT) return;
        for (int k = 1; k < code; ++k) first += job.data.NREF(k, n);
        m = job.data.NREF(code, n);
        width_code = job.phase.In_Pattern(code, n).Npr;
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

    Permute(ra.IREFS, col, perm);
    for (int c = 1; c <= 6; ++c) Permute(ra.REFS, refs_at(c), perm);
    Permute(ra.MLT, col, perm);
    Permute(ra.IHKL, col, perm);
    Permute(ra.ICOD, col, perm);
    Permute(ra.GAM, col, perm);
    Permute(ra.FF, col, perm);
    Permute(ra.CORR, col, perm);
    Permute(ra.ASFA, col, perm);
    Permute(ra.BSFA, col, perm);
    // The phases read per reflection follow their reflections.
    Permute(ra.FHASEN, col, perm);
    if (width_code >= 7) {
        Permute(ra.HALFL, col, perm);
        Permute(ra.HALFG, col, perm);
        Permute(ra.SPEC_REF, col, perm);
        const Pattern_Entry& pf = Pattern(job, n);
        if (pf.Res != 0 && pf.Uni != 1) {
            Permute(ra.CCI, col, perm);
            Permute(ra.GGI, col, perm);
            Permute(ra.SL_I, col, perm);
            Permute(ra.DL_I, col, perm);
        } else if (pf.Uni == 1 && pf.Res != 0) {
            // Every term interpolated in d (the shift among them, and those
            // of the crossover's file too) follows its reflection.
            Permute(ra.CCI, col, perm);
            Permute(ra.GGI, col, perm);
            Permute(ra.ALFI, col, perm);
            Permute(ra.BETI, col, perm);
            Permute(ra.SL_I, col, perm);
        }
    }
}

}  // namespace Korvel
