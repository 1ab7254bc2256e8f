// RESTORE_CODES, GET_CODE_MAX, MARK_FIXED_STRUCTURES.
#include <climits>
#include <cmath>

#include "codes/codes.hpp"
#include "codes/slot_walk.hpp"
#include "math/threads.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"

namespace Korvel {

using namespace Code_Slots;

// Joins each slot's parameter number and multiplier back into one code, the reverse of
// SPLIT_CODES: number 12 with multiplier -0.5 becomes -120.5. The codes must be split on entry,
// since packing -120.5 again with number 12 would give -240.5. The numbers themselves stay in
// place.
void RESTORE_CODES(Job_State& job) {
    const bool automatic = job.kvc.Aut != 0;
    auto pack = [automatic](const Slot& s) { s.code = Pack_Code(s.Get(), s.code, automatic); };
    const int np = Patterns(job), nph = Phases(job);
    // Every slot is its own: the large groups are split among the threads.
    auto& at = job.atoms;
    // The end of the last phase's atoms bounds the rows, so one pass covers the atoms of all
    // phases; without phases no count is added.
    const int natoms = Atom_Offset(job, nph) + (nph > 0 ? Atom_Count(job, nph) : 0);
#pragma omp parallel for schedule(static) if (long(NAT_P) * natoms >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(NAT_P) * natoms))
    for (int k = 1; k <= NAT_P; ++k)
        for (int i = 1; i <= natoms; ++i) {
            const std::size_t ix = Atom_Tables::Index(i, k);
            at.code[ix] = Pack_Code(at.number[ix], at.code[ix], automatic);
        }
    // PHASE_PARAMS pattern by pattern in storage order (all phases at once).
#pragma omp parallel for schedule(static) if (long(np) * nph * MPAR >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(np) * nph * MPAR))
    for (int n = 1; n <= np; ++n) Phase_Block(job, n, pack);
    for (int p = 1; p <= nph; ++p) {
        Kvecs(job, p, pack);
        Domains(job, p, pack);
    }
#pragma omp parallel for schedule(static) if (long(np) * NGL >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(np) * NGL))
    for (int n = 1; n <= np; ++n) Globals(job, n, pack);
    // Cleared only after all slots are packed, because Code_Multiplier takes a code as the bare
    // multiplier while its split argument is true.
    job.codes.Codes_Split = false;
}

// Reads the numbers out of packed codes, so it belongs before the split or after RESTORE_CODES; a
// split code of 1.0 would count as number 0. A code too large for an int yields the largest int as
// the maximum, and no codes at all yield 0.
void GET_CODE_MAX(Job_State& job, int& max_n) {
    int best = 0;
    auto f = [&best](const Slot& s) { best = std::max(best, Split_Code(s.code).n); };
    const int np = Patterns(job), nph = Phases(job);
    for (int p = 1; p <= nph; ++p) {
        Atoms(job, p, f);
        Kvecs(job, p, f);
        Domains(job, p, f);
    }
    auto& pp = job.phase_params;
    for (int n = 1; n <= np; ++n) {
        for (int p = 1; p <= nph; ++p) {
            // Each thread keeps its own m and the reduction merges them, so the shared best is
            // updated outside the parallel loop.
            int m = 0;
#pragma omp parallel for schedule(static) reduction(max : m) if (MPAR >= LTCX_Threads::Min_Parallel_Work) \
    num_threads(LTCX_Threads::Threads_For(MPAR))
            for (int k = 1; k <= MPAR; ++k) m = std::max(m, Split_Code(pp.code[Phase_Params::Index(p, k, n)]).n);
            best = std::max(best, m);
        }
        int m = 0;
#pragma omp parallel for schedule(static) reduction(max : m) if (NGL >= LTCX_Threads::Min_Parallel_Work) \
    num_threads(LTCX_Threads::Threads_For(NGL))
        for (int k = 1; k <= NGL; ++k) m = std::max(m, Split_Code(job.globals.code[Pattern_Globals::Index(k, n)]).n);
        best = std::max(best, m);
    }
    max_n = best;
}

// Works from the parameter numbers, not the codes, so the split must have set them. Flags are only
// raised here, and a phase with no numbered slot, even one without atoms, counts as fixed.
void MARK_FIXED_STRUCTURES(Job_State& job) {
    for (int p = 1; p <= Phases(job); ++p) {
        bool refined = false;
        Atoms(job, p, [&](const Slot& s) { refined = refined || s.Get() != 0; });
        const auto& ph = job.phase.phase[std::size_t(p - 1)];
        const int jbt = std::abs(job.stfac.phase[std::size_t(p - 1)].Jbt);
        // For these kinds the phase parameters from 98 on also count, read from pattern 1 alone,
        // hence the check that a pattern exists. Furth = 3 covers 98 to 100, and Furth = 0 covers
        // none.
        if ((jbt == 4 || jbt == 6) && job.npatt >= 1)
            for (int k = 98; k <= std::min(97 + ph.Furth, MPAR) && !refined; ++k)
                refined = job.phase_params.number[Phase_Params::Index(p, k, 1)] != 0;
        if (!refined) job.codes.Fixed_Structure[std::size_t(p - 1)] = true;
    }
}

}  // namespace Korvel
