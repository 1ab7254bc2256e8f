// CALC_COST and its set-up: the value of every reflection of a phase by the
// value-only kernels (in parallel above a size threshold, each reflection
// on its own, so the bits do not depend on the threads), then the scale and
// the cost in one serial scan.
#include "search/cost.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "math/threads.hpp"
#include "single_crystal/intint_context.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/fatal.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/spr_file.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/value_tables.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/stfac_crystal.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;

namespace {

// Returns a reference into the job's parameter table, so an assignment through it changes the
// run's own value. CALC_COST relies on that when it rescales, and when it resets a negative
// isotropic extinction value.
float& Param(Job_State& job, int phase, int q, int n) {
    return job.phase_params.value[Phase_Params::Index(phase, q, n)];
}

// The scale of reflection code icod (SCALE_CODE_TABLE), 0 beyond it.
float Code_Scale(Job_State& job, int phase, int n, int icod) {
    // The sign of the code is dropped: -3 and 3 read the same entry of SCALE_CODE_TABLE. Code 0
    // and codes past 24 give scale 0, so such a row adds nothing to a calculated sum and the table
    // is not read out of range.
    const int d = std::abs(icod);
    return d >= 1 && d <= 24 ? Param(job, phase, SCALE_CODE_TABLE[std::size_t(d)], n) : 0.0f;
}

// Copies parameters 6 to 11 of the phase in this pattern; the set-up hands them to the
// atom-by-reflection tables as the metric.
std::array<float, 6> Phase_Metric(Job_State& job, int phase, int n) {
    std::array<float, 6> m{};
    for (int q = 0; q < 6; ++q) m[std::size_t(q)] = Param(job, phase, 6 + q, n);
    return m;
}

// The reflection of row h: indices, position with the propagation vector,
// s2 = (sin(theta)/lambda)^2 from the stored sin(theta)/lambda.
void Row_Reflection(const Job_State& job, int phase, int n, int h, std::array<int, 3>& ihkl, std::array<float, 3>& H,
                    float& s2) {
    const std::size_t row = std::size_t(h - 1), col = std::size_t(n - 1);
    const Reflection_Arrays& R = job.work.refl;
    const Reflection_Identity id = Unpack_Int_Reflection(R.IREFS(row, col));
    ihkl = {id.h, id.k, id.l};
    H = {float(id.h), float(id.k), float(id.l)};
    // The stored number of the propagation vector counts from 1. Zero, a negative number or one
    // past the phase's list leaves H at the integer indices.
    const int u = R.IHKL(row, col);
    const auto& kvec = job.crystal.phase[std::size_t(phase - 1)].Kvec;
    if (u > 0 && std::size_t(u) <= kvec.size())
        for (int c = 0; c < 3; ++c) H[std::size_t(c)] += kvec[std::size_t(u - 1)][std::size_t(c)];
    const float s = R.REFS(row, 3, col);
    s2 = s * s;
}

// The kept shares of one reflection summed in one fixed order: per block of
// KEPT_BLOCK atoms in atom order (kept per row, so that a move sums again
// only the blocks of its atoms), then the blocks in order.
constexpr int KEPT_BLOCK = 8;
// Rounds up, so a last partial block counts: 17 atoms give (17 + 7) / 8 = 3 blocks, and no atoms
// give 0.
int Kept_Blocks(int nat) { return (nat + KEPT_BLOCK - 1) / KEPT_BLOCK; }

// Sums one block afresh from its stored shares instead of subtracting an old share and adding a
// new one, so rounding errors do not build up over many moves. The last block may be short: with
// 17 atoms, block 2 covers atom 16 alone.
void Sum_Kept_Block(const float* p, int nat, int b, double* block) {
    double a = 0, e = 0, h = 0, c = 0;
    for (int j = b * KEPT_BLOCK, end = std::min(nat, j + KEPT_BLOCK); j < end; ++j) {
        a += double(p[4 * j]);
        e += double(p[4 * j + 1]);
        h += double(p[4 * j + 2]);
        c += double(p[4 * j + 3]);
    }
    block[4 * b] = a, block[4 * b + 1] = e, block[4 * b + 2] = h, block[4 * b + 3] = c;
}

// Adds every block in ascending order, the unchanged ones too. Since the order of the additions
// never depends on which atoms moved, a partial evaluation rounds exactly as a full one does.
Crystal_Sums Kept_Sums(const double* block, int blocks) {
    Crystal_Sums s;
    for (int b = 0; b < blocks; ++b) {
        s.a += block[4 * b];
        s.e += block[4 * b + 1];
        s.h += block[4 * b + 2];
        s.c += block[4 * b + 3];
    }
    return s;
}

// The order of the four products is the layout that Sum_Kept_Block reads. Both the lane pass and
// the row-by-row pass store through here, so an atom's share has the same form whichever pass took
// it.
void Keep_Share(float u, float v, float C, float S, float* p) {
    p[0] = u * C;
    p[1] = v * C;
    p[2] = u * S;
    p[3] = v * S;
}
// Reads the workspace entries of atom j, so it must follow the Crystal_Atom_Operator_Sum call that
// filled them for this same row.
void Keep_Atom(const Stfac_Workspace& ws, int j, float* p) {
    const std::size_t i = std::size_t(j);
    Keep_Share(ws.u[i], ws.v[i], ws.C1[i], ws.S2[i], p + 4 * j);
}

// One reflection: FF and (unless the phase's data carry their own) CORR.
// `kept`: the moved atoms' shares are in place already.
void Evaluate_Row(Job_State& job, Search_Cost& sc, F2_Refl_Work& w, int h, const Stfac_Args& args) {
    const int n = sc.pattern, P = sc.phase;
    const std::size_t row = std::size_t(h - 1), col = std::size_t(n - 1);
    Reflection_Arrays& R = job.work.refl;
    std::array<int, 3> ihkl{};
    std::array<float, 3> H{};
    float s2 = 0.0f;
    if (sc.kept_sums) {
        // The atoms' pass read the row already.
        const std::size_t N = std::size_t(std::max(0, sc.h_hi - sc.h_lo + 1)), i = std::size_t(sc.h_hi - h);
        // The table is held by columns of N rows: h, k, l, then s2. Row h_hi is entry 0, so with
        // h_hi = 100 the reflection in row 97 is entry 3. The integer indices stay zero on this
        // path, as only CALC_F2_REFL takes them.
        const float* r = sc.lane_rows.data();
        H = {r[i], r[N + i], r[2 * N + i]};
        s2 = r[3 * N + i];
    } else {
        Row_Reflection(job, P, n, h, ihkl, H, s2);
    }
    // The shared arguments are copied for each reflection because the fields set next differ by
    // row and by thread; writing them into the common object would be a race.
    Stfac_Args a = args;
    a.IREF = h;
    a.HKL = H;
    a.SS = s2;
    a.work = &w.ws;
    float F = 0.0f;
    if (sc.kept_sums) {
        const Atom_Refl_Table& t = job.value_tables.phase[std::size_t(P - 1)];
        a.form_factors = t.F_Row(h);
        const Stfac_Phase_Cache& cache = job.stfac.cache[std::size_t(P - 1)];
        // Start of this row's shares, four floats per atom: with 5 atoms, the row two below h_hi
        // starts at 2 * 5 * 4 = 40.
        float* p = sc.parts.data() + std::size_t(sc.h_hi - h) * std::size_t(sc.nat) * 4;
        // The atoms the lanes left, one row at a time.
        if (!sc.rest.empty()) {
            Crystal_Atom_Operator_Sum(job, cache, a, false, sc.rest);
            for (const int j : sc.rest) Keep_Atom(w.ws, j, p);
        }
        const int blocks = Kept_Blocks(sc.nat);
        double* block = sc.blocks.data() + std::size_t(sc.h_hi - h) * std::size_t(blocks) * 4;
        // Only the listed blocks are summed again; the others still hold their sums from an
        // earlier evaluation. It has to come after the remaining atoms have stored their shares,
        // or their blocks would be summed from old values.
        for (const int b : sc.dirty) Sum_Kept_Block(p, sc.nat, b, block);
        F = Crystal_F2_Of_Sums(job, a, Kept_Sums(block, blocks), true).F2;
    } else {
        F = CALC_F2_REFL(job, a, ihkl, 0.0f, w);
    }
    R.FF(row, col) = F;
    const Int_Phase_Data& d = job.int_data.At(n, P);
    // In the other cases CORR is left as it stands, and the scans of CALC_COST use it unchanged.
    if (d.Itypdata != 2 && d.iPow == 0) {
        // The workspace is sized with this same nderiv in Size_Work, so the two must change
        // together.
        const std::span<float> scratch(w.scratch.data(), std::size_t(sc.nderiv));
        sc.beyond[std::size_t(sc.h_hi - h)] =
            EXTINCTION_CORRECTION(job, n, h, P, H, s2, d.Lambda, false, scratch) ? 1 : 0;
    }
}

// The shares of `atoms` in every row, each atom over all rows at once with
// the rows in the vector lanes (the bits of one row at a time, whichever
// atoms go together, on whichever thread). Atoms the lanes cannot take are
// left in sc.rest for the rows.
void Keep_Atom_Rows(Job_State& job, Search_Cost& sc, std::span<const int> atoms, bool full, bool parallel, int threads) {
    const int P = sc.phase, n = sc.pattern, rows = std::max(0, sc.h_hi - sc.h_lo + 1);
    const Stfac_Phase_Cache& cache = job.stfac.cache[std::size_t(P - 1)];
    // Special atoms take their own form factor (in the rows, not the lanes).
    const Object_Form_Factors objects(job);
    // Both the choice of lanes and the kernel below take these arguments, and `special` points at
    // the local object above, which therefore has to live until the parallel loop ends.
    Stfac_Args a = Phase_Args(job, n, P);
    a.special = &objects;
    const std::size_t N = std::size_t(rows);
    float* r = sc.lane_rows.data();
    // The rows' indices and s2 change with no move of atoms.
    for (int i = 0; i < rows && full; ++i) {
        std::array<int, 3> ihkl{};
        std::array<float, 3> H{};
        // s2 is written straight into the fourth column; the indices are copied into the first
        // three by the loop below.
        Row_Reflection(job, P, n, sc.h_hi - i, ihkl, H, r[3 * N + std::size_t(i)]);
        for (int c = 0; c < 3; ++c) r[std::size_t(c) * N + std::size_t(i)] = H[std::size_t(c)];
    }
    // The three lists are rebuilt at each evaluation, and Evaluate_Row reads `rest` and `dirty`
    // afterwards. Clearing keeps the storage reserved at set-up.
    sc.rest.clear();
    sc.lanes.clear();
    sc.dirty.clear();
    for (const int j : atoms) {
        (Crystal_Atom_In_Lanes(job, cache, a, j) ? sc.lanes : sc.rest).push_back(j);
        // Several moved atoms can share a block, and the search through the list enters it once:
        // atoms 16, 17 and 3 give blocks 2 and 0.
        const int b = j / KEPT_BLOCK;
        if (!full && std::find(sc.dirty.begin(), sc.dirty.end(), b) == sc.dirty.end()) sc.dirty.push_back(b);
    }
    // A full evaluation replaces every share, so every block is due, listed once each.
    for (int b = 0; full && b < Kept_Blocks(sc.nat); ++b) sc.dirty.push_back(b);
    const Atom_Refl_Table& t = job.value_tables.phase[std::size_t(P - 1)];
    const int count = int(sc.lanes.size());
#pragma omp parallel for schedule(static) if (parallel) num_threads(threads)
    // The loop runs over atoms, not rows. Each atom owns its own four floats in each row of
    // `parts`, so threads never write the same element and need no lock.
    for (int m = 0; m < count; ++m) {
        const int j = sc.lanes[std::size_t(m)];
        // Scratch of this thread, five columns of N rows after the four shared ones. With N =
        // 1000, thread 2 starts at 1000 * (4 + 10) = 14000. Size_Work must have allowed for as
        // many threads as the region uses.
        float* w = r + N * (4 + 5 * std::size_t(omp_get_thread_num()));
        Atom_Reflection_Rows ar;
        ar.n = rows;
        ar.h = r, ar.k = r + N, ar.l = r + 2 * N, ar.ss = r + 3 * N;
        ar.f = w, ar.C = w + N, ar.S = w + 2 * N, ar.u = w + 3 * N, ar.v = w + 4 * N;
        // The form factors are stored by row, whereas the kernel wants one atom over all rows, so
        // they are gathered into a contiguous column first.
        for (int i = 0; i < rows; ++i) w[i] = t.F_Row(sc.h_hi - i)[j];
        Crystal_Atom_Reflections(job, cache, a, j, ar);
        // Scatters the atom's column back into the row-by-row layout that the block sums read.
        for (int i = 0; i < rows; ++i)
            Keep_Share(ar.u[i], ar.v[i], ar.C[i], ar.S[i],
                       sc.parts.data() + (std::size_t(i) * std::size_t(sc.nat) + std::size_t(j)) * 4);
    }
}

// Called at set-up and again before each evaluation, since the thread limit can change between
// them. The workspaces only grow in number. With the same rows, resizing `lane_rows` keeps its
// first four columns, which a partial evaluation reuses without filling them again.
void Size_Work(const Job_State& job, Search_Cost& sc) {
    const std::size_t threads = std::size_t(std::max(1, omp_get_max_threads()));
    if (sc.work.size() < threads) sc.work.resize(threads);
    for (F2_Refl_Work& w : sc.work) w.Size(job, sc.nderiv);
    if (sc.kept_sums)
        sc.lane_rows.resize(std::size_t(std::max(0, sc.h_hi - sc.h_lo + 1)) * (4 + 5 * sc.work.size()));
}

}  // namespace

// Atoms are matched to the mode's records by trimmed label, not by number. The result is ascending
// and 0-based, the form CALC_COST expects as `moved`. An empty result makes CALC_COST evaluate
// everything again.
void Mode_Moved_Atoms(const Job_State& job, int phase, int mode, std::vector<int>& atoms) {
    atoms.clear();
    const int nat = job.phase.phase[std::size_t(phase - 1)].Nat, ioff = Atom_Offset(job, phase);
    const auto& records = job.modes.phase[std::size_t(phase - 1)].Vector_Modes;
    for (int j = 0; j < nat; ++j) {
        const std::string_view label = LTCX_Text::Trimmed(job.atoms.Label[std::size_t(ioff + j)]);
        for (const Mode_Vector& m : records)
            if (m.Nm == mode && LTCX_Text::Trimmed(m.Atm) == label) {
                atoms.push_back(j);
                // One matching record is enough; without leaving the loop, an atom with several
                // records of the mode would be listed repeatedly.
                break;
            }
    }
}

void SETUP_SEARCH_COST(Job_State& job, Search_Cost& sc, int pattern, int phase, int h_hi, int h_lo, int nre) {
    // Everything from an earlier set-up is dropped, including sums_valid, so the first evaluation
    // afterwards is a full one.
    sc = Search_Cost{};
    sc.pattern = pattern;
    sc.phase = phase;
    sc.atom_offset = Atom_Offset(job, phase);
    sc.h_hi = h_hi;
    sc.h_lo = h_lo;
    sc.nre = nre;
    sc.nat = std::max(0, job.phase.phase[std::size_t(phase - 1)].Nat);
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(pattern - 1)];
    sc.spr_groups = pf.Ipr == -1 || pf.Ipr == -2;
    sc.weighted = job.closing.search.Accept_Negative;
    const Stfac_Codes& codes = job.stfac.phase[std::size_t(phase - 1)];
    const std::string name = " => Phase#" + Fmt_I(phase, 3) + " (Jbt =" + Fmt_I(codes.Jbt, 4) + ")";
    // An empty range (h_hi below h_lo) passes this test; the row counts are then held at 0 and the
    // loops do nothing.
    if (h_hi >= h_lo && (h_lo < 1 || h_hi > job.dims.MaxREFLX)) {
        WRITE_MESSAGE(job, name + ": reflection rows " + std::to_string(h_lo) + " to " + std::to_string(h_hi) +
                               " outside 1 to MaxREFLX =" + Fmt_I(job.dims.MaxREFLX, 8));
        if (h_hi > job.dims.MaxREFLX) WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxREFLX);
        STOP_WARNING(job, " Reflections of the global search outside the reflection arrays", true);
        return;
    }
    if (!Stfac_Served(Stfac_Caller::Global_Search, codes)) {
        WRITE_MESSAGE(job, name + " cannot be calculated in the global search");
        if (const std::string& at = job.run.Phase_Codes_Place[std::size_t(phase - 1)]; !at.empty()) WRITE_MESSAGE(job, at);
        STOP_WARNING(job, " Structure type not available for the global search", true);
        return;
    }
    if (sc.weighted) {
        const int nobs = sc.spr_groups ? job.spr.Npoi : job.int_data.At(pattern, phase).Nobs;
        // The chi-square divides by this difference: 10 observations with 10 searched parameters
        // stop here, 11 leave one degree of freedom.
        if (nobs - nre <= 0) {
            WRITE_MESSAGE(job, name + " has " + std::to_string(nobs) + " observations for " + std::to_string(nre) +
                                   " searched parameters");
            STOP_WARNING(job, " No degree of freedom for the chi-square cost of the global search", true);
            return;
        }
    }
    // A cluster closes on its last row in the scan (FOBS >= 0): members left
    // open at the bottom of the range never reach the cost.
    if (!sc.spr_groups) {
        const Reflection_Arrays& R = job.work.refl;
        const std::size_t col = std::size_t(pattern - 1);
        int open = 0;
        // Runs in the order of the cost scan. If the last three rows with a code have FOBS 12, -1
        // and -1, the first closes its cluster and `open` ends at 2. Rows with code 0 belong to no
        // cluster and leave the count alone.
        for (int h = h_hi; h >= h_lo; --h) {
            if (R.ICOD(std::size_t(h - 1), col) == 0) continue;
            open = R.FOBS(std::size_t(h - 1), col) >= 0.0f ? 0 : open + 1;
        }
        if (open > 0)
            WRITE_MESSAGE(job, " => The last " + std::to_string(open) +
                                   " reflection(s) of the search form a cluster without its observed value: "
                                   "left out of the cost");
    }
    PREPARE_STFAC_PHASE(job, phase);
    PREP_ATOM_REFL_TABLES(job, pattern, phase, sc.atom_offset, h_hi, h_lo, Phase_Metric(job, phase, pattern));
    const int rows = std::max(0, h_hi - h_lo + 1);
    // The phase has to be prepared before this test, which reads any_special from its cache. A
    // phase that fails it goes through CALC_F2_REFL and is evaluated in full every time.
    sc.kept_sums = (codes.Jbt == 0 || codes.Jbt == 6) && !job.stfac.cache[std::size_t(phase - 1)].any_special;
    if (sc.kept_sums) {
        sc.parts.assign(std::size_t(rows) * std::size_t(sc.nat) * 4, 0.0f);
        sc.all_atoms.resize(std::size_t(sc.nat));
        for (int j = 0; j < sc.nat; ++j) sc.all_atoms[std::size_t(j)] = j;
        sc.rest.reserve(std::size_t(sc.nat));
        sc.dirty.reserve(std::size_t(Kept_Blocks(sc.nat)));
        sc.blocks.assign(std::size_t(rows) * std::size_t(Kept_Blocks(sc.nat)) * 4, 0.0);
        sc.lanes.reserve(std::size_t(sc.nat));
    }
    sc.beyond.assign(std::size_t(rows), 0);
    const bool plain_mag = codes.Hel != 2 && codes.Isy != -2;
    const int aj = std::abs(codes.Jbt);
    // Phases outside these cases run on one thread however large they are. The flag governs the
    // atoms' pass as well as the rows. The line after withdraws it again for Jbt 10 or -10 with
    // data of type 2.
    sc.parallel = codes.Jbt == 0 || codes.Jbt == 6 || (aj == 1 && plain_mag) || (aj == 10 && codes.Isy != 2 && plain_mag);
    sc.parallel = sc.parallel && !(aj == 10 && job.int_data.At(pattern, phase).Itypdata == 2);
    sc.nderiv = std::max(1, int(job.work.param.DERIV.size()));
    Size_Work(job, sc);
}

void CALC_COST(Job_State& job, Search_Cost& sc, const Cost_Rows& scored, float sum_obs, float& cost, bool plot,
               std::span<const int> moved) {
    const int pattern = scored.pattern, phase = scored.phase, atom_offset = scored.atom_offset;
    const int h_hi = scored.h_hi, h_lo = scored.h_lo;
    // A change of phase, pattern or rows sets the cost up again here. The number of searched
    // parameters is carried over from `sc`, so a caller gives it through SETUP_SEARCH_COST
    // beforehand.
    if (sc.pattern != pattern || sc.phase != phase || sc.h_hi != h_hi || sc.h_lo != h_lo ||
        sc.atom_offset != atom_offset)
        SETUP_SEARCH_COST(job, sc, pattern, phase, h_hi, h_lo, sc.nre);
    const int n = pattern, P = phase;
    const std::size_t col = std::size_t(n - 1);
    Reflection_Arrays& R = job.work.refl;
    // A partial evaluation needs a list of moved atoms, a phase type that keeps shares, and shares
    // left by a completed evaluation. If one of these is lacking, all atoms are computed.
    bool full = moved.empty() || !sc.sums_valid || !sc.kept_sums;
    // An atom outside the phase is no move of it, and a cache cleared since
    // (a cycle, another caller) may hold another structure: everything again.
    for (const int j : moved) full = full || j < 0 || j >= sc.nat;
    full = full || !job.stfac.Structure_Ready[std::size_t(P - 1)];
    if (full) {
        // A new configuration: the phase is prepared again, on this thread.
        Clear_Structure_Cache(job, P);
        PREPARE_STFAC_PHASE(job, P);
    } else {
        // The cache entries of the moved atoms must be renewed before Keep_Atom_Rows, which
        // computes their shares from that cache.
        for (const int j : moved) Refresh_Cache_Atom(job, P, j);
    }
    if (job.crystal.phase[std::size_t(P - 1)].Ext_Model == 1) {
        // The threads would race to reset a negative isotropic value.
        float& e = Param(job, P, 13, n);
        if (e < 0.0f) e = 1.0e-5f;
    }
    Size_Work(job, sc);
    // Set at each evaluation because Size_Work may just have added workspaces that do not have the
    // pointer yet.
    for (F2_Refl_Work& w : sc.work) w.tables = &job.value_tables.phase[std::size_t(P - 1)];
    const int rows = std::max(0, h_hi - h_lo + 1);
    // A rough operation count that decides on threads. For 500 rows, 20 atoms and Nsym 4, a full
    // evaluation counts 500 * 20 * 4 * 30 = 1,200,000. Moving one atom counts 60,000 plus 500 * 20
    // * 4 = 40,000 for the sums.
    const long ops = long(rows) * long(full ? std::max(sc.nat, 1) : std::max<int>(int(moved.size()), 1)) *
                     long(std::max(job.phase.phase[std::size_t(P - 1)].Nsym, 1)) * 30L +
                     (full ? 0L : long(rows) * sc.nat * 4L);
    const bool parallel = sc.parallel && ops >= LTCX_Threads::Min_Parallel_Work;
    const int threads = LTCX_Threads::Threads_For(ops);
    // Has to finish before the loop over rows: Evaluate_Row takes from it the indices, the shares,
    // the atoms left over and the blocks to sum.
    if (sc.kept_sums)
        Keep_Atom_Rows(job, sc, full ? std::span<const int>(sc.all_atoms) : moved, full, parallel, threads);
    const Object_Form_Factors objects(job);
    Stfac_Args args = Phase_Args(job, n, P);
    args.special = &objects;
    // A kernel's set-up that stops (a rigid group it refuses) is reported
    // after the region.
    Region_Stop stop;
#pragma omp parallel for schedule(static) if (parallel) num_threads(threads)
    // Each pass writes only its own row of FF and its own entry of `beyond`, and uses the
    // workspace of its thread.
    for (int i = 0; i < rows; ++i)
        stop.Run([&] { Evaluate_Row(job, sc, sc.work[std::size_t(omp_get_thread_num())], h_hi - i, args); });
    if (stop.Stopped()) STOP_WARNING(job, stop.Text(), true);
    // Set only after the stop has been dealt with. It stays false for phase types without kept
    // shares.
    sc.sums_valid = sc.kept_sums;
    // The warnings are given here, serially and in row order, since the parallel loop only set a
    // flag per row. The indices are read again because the flag does not carry them.
    for (int i = 0; i < rows; ++i)
        if (sc.beyond[std::size_t(i)]) {
            std::array<int, 3> ihkl{};
            std::array<float, 3> H{};
            float s2 = 0.0f;
            Row_Reflection(job, P, n, h_hi - i, ihkl, H, s2);
            Set_Extinction_Warning(job, H);
        }

    const Pattern_Entry& pf = job.patt.pattern[col];
    const Int_Phase_Data& d = job.int_data.At(n, P);
    auto& pt = job.work.point;
    if (sc.spr_groups) {
        Spr_Points& spr = job.spr;
        // A reference, so the rescaling below is seen by the calculated values that follow and
        // stays in the parameter table.
        float& S = Param(job, P, 1, n);
        // Contributions are stored in the reverse order of the rows. With 3 contributions and
        // first_reversed 10, row 10 takes contribution[2] and row 12 takes contribution[0]. Rows
        // outside FF are skipped.
        auto group_sum = [&](const Spr_Point& g) {
            double s = 0.0;
            for (int k = 1; k <= g.n_contributions; ++k) {
                const int r = g.first_reversed + k - 1;
                if (r < 1 || std::size_t(r) > R.FF.extent[0]) continue;
                s += double(g.contribution[std::size_t(g.n_contributions - k)]) * double(R.FF(std::size_t(r - 1), col));
            }
            return s;
        };
        if (job.closing.search.Nscalef != 0) {
            double sc_sum = 0.0;
            for (const Spr_Point& g : spr.point) sc_sum += double(S) * group_sum(g);
            // Makes the calculated total equal the observed one: with S = 2, a calculated sum of
            // 400 and an observed sum of 500, S becomes 2.5. A scale of zero gives a zero sum and
            // so stays zero.
            if (sc_sum != 0.0) S = float(double(S) * spr.Sum_Yobs / sc_sum);
        }
        // A copy, so that the mean variance of the groups reaches the weights without altering the
        // phase's own data.
        Int_Phase_Data groups = d;
        groups.MeanVar = float(spr.Mean_Sigma2);
        double num = 0.0;
        for (Spr_Point& g : spr.point) {
            // Stored in the group itself, where the plot part below reads it back.
            g.ycal = float(double(S) * group_sum(g));
            const float diff = g.yobs - g.ycal;
            if (sc.weighted) {
                const Int_Weight w = Intint_Weight(pf.Iwg, pf.Wght, groups, 0.0f, g.yobs, g.ycal,
                                                   std::sqrt(std::max(g.sigma2, 0.0f)), 0.0f);
                num += double(diff) * double(diff) / double(w.v);
            } else {
                num += std::abs(double(diff));
            }
        }
        // Without a positive number of degrees of freedom the chi-square is returned as 0 instead
        // of dividing. The R-factor is in per cent: absolute differences of 30 against an observed
        // sum of 600 give 5.
        const int free = int(spr.point.size()) - sc.nre;
        if (sc.weighted) cost = free > 0 ? float(num / free) : 0.0f;
        else cost = spr.Sum_Yobs != 0.0 ? float(100.0 * num / spr.Sum_Yobs) : 0.0f;
        if (plot) {
            // Groups beyond the size of the plot arrays are left out of the plot but have already
            // counted in the cost.
            const std::size_t np = std::min<std::size_t>(spr.point.size(), pt.Y.extent[0]);
            for (std::size_t i = 0; i < np; ++i) {
                pt.Y(i, col) = spr.point[i].yobs;
                pt.YC(i, col) = spr.point[i].ycal;
                pt.TXV(i, col) = spr.point[i].x;
            }
            job.setup.pattern[col].NPTS = int(np);
        }
        // The groups bring their own observed total, so sum_obs has no part in this branch.
        return;
    }

    if (job.closing.search.Nscalef != 0) {
        double sc_sum = 0.0;
        for (int h = h_hi; h >= h_lo; --h) {
            const std::size_t row = std::size_t(h - 1);
            const int icod = R.ICOD(row, col);
            if (icod == 0) continue;
            // The sum contains the current scales, so the ratio below is a correction to them:
            // sum_obs 900 against 600 multiplies each scale by 1.5 and keeps their proportions.
            sc_sum += double(Code_Scale(job, P, n, icod)) * double(R.CORR(row, col)) * double(R.FF(row, col));
        }
        // Nothing calculated: the scales stay as they are.
        if (sc_sum != 0.0) {
            const double ratio = double(sum_obs) / sc_sum;
            for (int k = 1; k <= 24; ++k) {
                const int q = SCALE_CODE_TABLE[std::size_t(k)];
                bool seen = false;
                // Different codes may name the same parameter. Only the first of them applies the
                // ratio, otherwise a shared scale would be multiplied more than once.
                for (int m = 1; m < k; ++m) seen = seen || SCALE_CODE_TABLE[std::size_t(m)] == q;
                if (!seen) Param(job, P, q, n) = float(double(Param(job, P, q, n)) * ratio);
            }
        }
    }
    double num = 0.0, fc = 0.0;
    int clusters = 0;
    for (int h = h_hi; h >= h_lo; --h) {
        const std::size_t row = std::size_t(h - 1);
        const int icod = R.ICOD(row, col);
        if (icod == 0) continue;
        // Reads the scales after the update above. Overlapping reflections add up in `fc` until a
        // row with an observed value closes the cluster: contributions 10, 15 and 20 with FOBS -1,
        // -1 and 50 give a difference of 5.
        fc += double(Code_Scale(job, P, n, icod)) * double(R.CORR(row, col)) * double(R.FF(row, col));
        const float fo = R.FOBS(row, col);
        if (fo < 0.0f) continue;
        const float sigma = R.SIGM(row, col), s = R.REFS(row, 3, col);
        const double diff = double(fo) - fc;
        if (sc.weighted) {
            // The weight takes sigma and sin(theta)/lambda from the closing row alone, while `fc`
            // is the total of the whole cluster.
            const Int_Weight w = Intint_Weight(pf.Iwg, pf.Wght, d, 0.0f, fo, float(fc), sigma, s);
            num += double(w.q) * diff * diff / double(w.v);
        } else {
            num += std::abs(diff);
        }
        // `clusters` is the plot index as well as the count. Once the plot arrays are full the
        // values are no longer stored, but the cost still includes them.
        if (plot && std::size_t(clusters) < pt.Y.extent[0]) {
            pt.Y(std::size_t(clusters), col) = fo;
            pt.YC(std::size_t(clusters), col) = float(fc);
            pt.TXV(std::size_t(clusters), col) = s;
        }
        ++clusters;
        // Without this reset the next cluster would start from the total of this one.
        fc = 0.0;
    }
    if (plot) job.setup.pattern[col].NPTS = int(std::min<std::size_t>(std::size_t(clusters), pt.Y.extent[0]));
    if (sc.weighted) {
        // Uses the phase's Nobs, the number the set-up tested against nre, not the clusters
        // counted in the scan.
        const int free = d.Nobs - sc.nre;
        cost = free > 0 ? float(num / free) : 0.0f;
    } else {
        // An observed sum of zero gives cost 0 in place of a division by zero.
        cost = sum_obs != 0.0f ? float(100.0 * num / double(sum_obs)) : 0.0f;
    }
}

}  // namespace Korvel
