// The point passes of a pattern: the widths of the reflections reached, then
// every point's profile, background derivatives, weight and rows of the
// normal equations.
//
// Both passes run in parallel and give the same bits for any number of
// threads: each reflection and each point writes only its own entries, and
// the rows of the points are summed by fixed blocks of points, the blocks'
// sums then added in block order.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <ostream>
#include <utility>
#include <span>
#include <vector>

#include <omp.h>

#include "cycle/cw_general.hpp"
#include "cycle/cycle.hpp"
#include "cycle/normal_matrix.hpp"
#include "cycle/point_weight.hpp"
#include "math/threads.hpp"
#include "state/calc_mode.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/kvc_frame.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/pending.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_crystal.hpp"

namespace Korvel {

using namespace Cycle_Access;

namespace {

// The work of the passes in simple operations, measured on the benchmarked
// jobs: a reflection's width with its derivative row, and a point's profile
// over the reflections that reach it (besides its rows of the normal
// matrix, counted apart).
constexpr long Width_Work = 3000;
constexpr long Point_Work = 2000;
// Points per block of the normal equations (fixed: the sums depend on it).
constexpr int Rows_Block = 64;
// Where a block's sums are too large for a team to keep a window of them
// (Kept_Sums_Window), the team takes runs of this many blocks: their rows
// packed into panels the team shares, then the totals' tiles shared among
// it (the next run's rows packed meanwhile); 64 KB of g numbers a strip of
// 16 parameters.
constexpr int Team_Run = 16;
// Reflections per block of reach bounds.
constexpr int Reach_Block = 16;

// The range of a point from its KR = first + maxr * last: one division
// where last is below maxr, as a range always is (64-bit divisions are
// most of the cost of reading 10,000 ranges).
inline void Point_Range(std::int64_t v, std::int64_t maxr, int& first, int& last) {
    const std::int64_t q = v / maxr;
    first = int(v - q * maxr);
    last = int(q >= 0 && q < maxr ? q : q % maxr);
}
// The dense block of a reflection's row (floats) is taken up to this size,
// or up to Zero_Share times the entries of the longest row: beyond both the
// zeros cost more than the entries (many roles spread over many slots).
constexpr int Max_Dense_Block = 256;
constexpr int Zero_Share = 4;
// The most floats the blocks of a pass may hold (32 MB).
constexpr std::size_t Max_Dense_Values = std::size_t(8) << 20;


// The work of a point with its row, and of one pair of a point and a
// reflection reaching it (measured on the benchmarked jobs: a pair costs
// about as much as 1/19 of a row of 40 parameters).
long Row_Work(int nparam) { return long(nparam) * nparam / 2 + 2L * nparam + 64; }
constexpr long Pair_Work = 48;

// Reflection j's dense block in the layout the last pass built (slot of each
// number, row of each role), as Build_Dense_Rows fills it; fits false when
// its row does not fit that layout.
void Fill_Dense_Block(const Width_Result& r, int nparam, const std::vector<int>& slot,
                      const std::array<int, 256>& role_row, Dense_Rows& dense, std::size_t j, Dense_Use& use) {
    use = Dense_Use{};
    if (r.deriv_role.size() != r.deriv_number.size() || r.deriv_value.size() != r.deriv_number.size()) return;
    float* const v = dense.values.data() + j * std::size_t(dense.block);
    std::fill(v, v + dense.block, 0.0f);
    for (std::size_t e = 0; e < r.deriv_number.size(); ++e) {
        const int num = r.deriv_number[e];
        if (num < 1 || num > nparam) return;
        const int u = slot[std::size_t(num)], q = role_row[r.deriv_role[e]];
        if (u < 0 || q < 0) return;
        const int at = dense.At(q, u);
        if (at < 0) return;
        v[std::size_t(at)] += r.deriv_value[e];
        use.numbers[std::size_t(u >> 6)] |= std::uint64_t(1) << (u & 63);
        use.roles |= std::uint64_t(1) << q;
    }
    use.fits = true;
}

// What the points' ranges tell before any width: the last reflection
// reached, and the abscissae of the first and last points reflections reach.
struct Point_Ranges {
    int max_last = 0;
    float x_low = 0.0f, x_high = 0.0f;
};

// The ranges of the pattern's npts points read block by block of
// Rows_Block: each block's cost (its points and the reflections of their
// ranges) and its rows, the pattern's counters of points seen and with
// reflections and its current range. The counts are kept in locals (the
// tables' counters would be stored and read again at every point).
Point_Ranges Count_Point_Ranges(Cycle_Pattern& cp, const std::int64_t* KR, const float* TXV, int npts, int maxr,
                                std::vector<long>& cost, std::vector<int>& block_rows) {
    const int nblocks = (std::max(npts, 0) + Rows_Block - 1) / Rows_Block;
    cost.assign(std::size_t(nblocks), 0);
    block_rows.assign(std::size_t(nblocks), 0);
    Point_Ranges out;
    int seen = cp.N_POINTS_SEEN, with_refl = cp.N_POINTS_REFL, cur_first = cp.CUR_FIRST_REFL,
        cur_last = cp.CUR_LAST_REFL;
    for (int b = 0; b < nblocks; ++b) {
        const int i0 = b * Rows_Block, i1 = std::min(npts, i0 + Rows_Block);
        long c = i1 - i0;
        int rows = 0;
        for (int i = i0; i < i1; ++i) {
            const std::int64_t v = KR[i];
            if (v == maxr) continue;
            int first, last;
            Point_Range(v, maxr, first, last);
            cur_first = first;
            cur_last = last;
            ++seen;
            if (first != 0 && last != 0) {
                if (with_refl == 0) out.x_low = TXV[i];
                out.x_high = TXV[i];
                ++with_refl;
                out.max_last = std::max(out.max_last, last);
                c += last - first + 1;
                ++rows;
            }
        }
        cost[std::size_t(b)] = c;
        block_rows[std::size_t(b)] = rows;
    }
    cp.N_POINTS_SEEN = seen;
    cp.N_POINTS_REFL = with_refl;
    cp.CUR_FIRST_REFL = cur_first;
    cp.CUR_LAST_REFL = cur_last;
    return out;
}

// The structures of pattern n's phases prepared on this thread: a
// preparation that refuses a phase stops the run here, before the
// reflections' parallel region.
void Prepare_Pattern_Phases(Job_State& job, int n) {
    for (int ph = 1; ph <= std::min(job.kvc.Nph, NPHT); ++ph) {
        const int aj = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
        if (aj != 2 && aj != 3 && job.phase.In_Pattern(ph, n).Contribution != 0) PREPARE_STFAC_PHASE(job, ph);
    }
}

// What a thread saw of its widths, so the one that finishes them reads a
// few records rather than every result (touched by another thread): texts
// to write or a refused request, negative widths within the points, vector
// lanes, and the use of the dense layout.
struct alignas(64) Widths_Seen {
    bool text = false, neg_gauss = false, neg_lorentz = false, lane = false, fits = true;
    std::uint32_t bad_alpha = 0, bad_beta = 0;   // phases of non-positive TOF constants
    Dense_Use use;

    // Dense_Use u of one reflection's row added.
    void Add_Use(const Dense_Use& u) {
        fits = fits && u.fits;
        for (std::size_t w = 0; w < u.numbers.size(); ++w) use.numbers[w] |= u.numbers[w];
        use.roles |= u.roles;
    }
    // Another thread's record added.
    void Add(const Widths_Seen& t) {
        text = text || t.text;
        neg_gauss = neg_gauss || t.neg_gauss;
        neg_lorentz = neg_lorentz || t.neg_lorentz;
        bad_alpha |= t.bad_alpha;
        bad_beta |= t.bad_beta;
        lane = lane || t.lane;
        fits = fits && t.fits;
        for (std::size_t w = 0; w < use.numbers.size(); ++w) use.numbers[w] |= t.use.numbers[w];
        use.roles |= t.use.roles;
    }
};

// Whether every number and every role of the dense layout `dense` was used
// by the rows `all` saw (the layout is then this pass's own).
bool Dense_Layout_Full(const Dense_Rows& dense, const Widths_Seen& all) {
    const std::size_t nn = dense.numbers.size(), nr = dense.roles.size();
    bool full_use = true;
    for (std::size_t w = 0; w < all.use.numbers.size(); ++w) {
        const std::size_t bits = nn > 64 * w ? std::min<std::size_t>(64, nn - 64 * w) : 0;
        const std::uint64_t full = bits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
        full_use = full_use && all.use.numbers[w] == full;
    }
    return full_use && all.use.roles == (nr == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << nr) - 1);
}

// The widths of a pass, one reflection at a time on the thread that takes
// it: the pattern, its points' abscissae and the layout of the dense rows
// the widths' rows are filled into.
struct Width_Pass {
    Job_State& job;
    const Profile_Pair& pair;
    Point_Pass_Room& room;
    const float* TXV;
    int n, npts, nparam;
    bool cut, predict;                       // reaches wanted; dense blocks filled in the last layout
    const std::array<int, 256>& role_row;    // the last layout's row of each role
    float x_min, x_max;                      // the points reflections reach

    // A negative width is fixed to a vanishing one, so a reflection whose
    // peak lies beyond the points reaches none of them: its width says
    // nothing about the pattern and raises no warning.
    bool Reaches_Points(const Width_Result& r) const {
        return r.phase == 0 || (r.position >= x_min && r.position <= x_max);
    }

    // Reflection j's width into r, its reach into the room's bounds (low
    // and high widened with it, its points counted in my_pairs by block of
    // points), its lane record and dense block; what it shows into mine.
    void Take(int j, Width_Result& r, Widths_Seen& mine, long* my_pairs, float& lowest, float& highest) const {
        r.Reset();
        // A stop reached inside is the reflection's refusal, reported in
        // reflection order after the region.
        Region_Stop thread_stop;
        thread_stop.Run([&] { pair.width(job, j, n, r); });
        if (thread_stop.Stopped() && r.stop.empty()) r.stop = thread_stop.Text();
        if (cut) {
            float& low = room.low[std::size_t(j - 1)];
            float& high = room.high[std::size_t(j - 1)];
            pair.reach(job, j, n, r, low, high);
            // The points x with low <= x <= high, counted in their blocks
            // (for the order of the blocks only).
            const float* const e = TXV + std::max(npts, 0);
            const int a = int(std::lower_bound(TXV, e, low) - TXV);
            const int z = std::max(a, int(std::upper_bound(TXV, e, high) - TXV));
            for (int b = a / Rows_Block; b * Rows_Block < z; ++b)
                my_pairs[b] += std::min(z, (b + 1) * Rows_Block) - std::max(a, b * Rows_Block);
            lowest = std::min(lowest, low);
            highest = std::max(highest, high);
        }
        Fill_Lane_Record(job, j, n, r, nullptr, room.lane_records[std::size_t(j - 1)]);
        mine.text = mine.text || !r.listing.empty() || !r.stop.empty();
        if (Reaches_Points(r)) {
            mine.neg_gauss = mine.neg_gauss || r.neg_gauss;
            mine.neg_lorentz = mine.neg_lorentz || r.neg_lorentz;
            const std::uint32_t bit = r.phase >= 1 && r.phase <= 32 ? std::uint32_t(1) << (r.phase - 1) : 0;
            if (r.neg_alpha) mine.bad_alpha |= bit;
            if (r.neg_beta) mine.bad_beta |= bit;
        }
        mine.lane = mine.lane || r.lane;
        if (predict) {
            Dense_Use u;
            Fill_Dense_Block(r, nparam, room.slot, role_row, room.dense, std::size_t(j - 1), u);
            mine.Add_Use(u);
        }
    }
};

// The blocks' costs once the reaches are known: their points, the pairs of
// points and reflections the team's threads counted in them (thread t's
// counts at t * nblocks), and their rows.
void Cost_By_Pairs(std::vector<long>& cost, const std::vector<long>& thread_pairs, const std::vector<int>& block_rows,
                   int team, int npts, int nparam) {
    const int nblocks = int(cost.size());
    for (int b = 0; b < nblocks; ++b) {
        long pairs = 0;
        for (int t = 0; t < team; ++t) pairs += thread_pairs[std::size_t(t) * std::size_t(nblocks) + std::size_t(b)];
        cost[std::size_t(b)] = std::min(Rows_Block, npts - b * Rows_Block) + Pair_Work * pairs +
                               Row_Work(nparam) * block_rows[std::size_t(b)];
    }
}

// The reaches of a pass's reflections (reflection j's at j - 1) and the
// bounds of each block of Reach_Block of them.
struct Reaches {
    const float *low, *high, *block_low, *block_high;

    // The reflections first..top whose reaches cover x, into `reaching`;
    // their count.
    [[gnu::always_inline]] int Reaching(float x, int first, int top, int* reaching) const {
        int m = 0;
        for (int b = (first - 1) / Reach_Block; b <= (top - 1) / Reach_Block; ++b) {
            if (!(x >= block_low[b] && x <= block_high[b])) continue;
            const int j1 = std::min(top, (b + 1) * Reach_Block);
            for (int j = std::max(first, b * Reach_Block + 1); j <= j1; ++j)
                if (x >= low[j - 1] && x <= high[j - 1]) reaching[m++] = j;
        }
        return m;
    }
};

// The ranges of points k0..k1-1 (0-based) for a block routine, 0 and 0
// where a point has no reflection.
[[gnu::always_inline]] inline void Block_Ranges(const std::int64_t* KR, int k0, int k1, int maxr, int* first, int* last) {
    for (int k = k0; k < k1; ++k) {
        const std::int64_t v = KR[k];
        int f = 0, l = 0;
        if (v != maxr) Point_Range(v, maxr, f, l);
        const bool reflections = f != 0 && l != 0;
        first[k - k0] = reflections ? f : 0;
        last[k - k0] = reflections ? l : 0;
    }
}

// A point's row of g: its derivatives d weighted by f, zeros after nparam up
// to the row's stride.
[[gnu::always_inline]] inline void Weighted_Row(const float* d, float f, int nparam, int stride, float* g) {
    for (int p = 0; p < nparam; ++p) g[p] = d[p] * f;
    std::fill(g + nparam, g + stride, 0.0f);
}

// Pattern n's slots of `from` kept in `to` (`slot` numbers a pattern, of
// `patterns`): the whole table copied where `to` has another size.
void Keep_Pattern_Slots(const std::vector<float>& from, std::vector<float>& to, std::size_t slot, int n,
                        std::size_t patterns) {
    const std::size_t used = std::min(from.size(), slot * patterns);
    if (to.size() != used) {
        to.assign(from.begin(), from.begin() + std::ptrdiff_t(used));
        return;
    }
    const std::size_t b = slot * std::size_t(n - 1), e = std::min(from.size(), b + slot);
    if (b < e) std::copy(from.begin() + std::ptrdiff_t(b), from.begin() + std::ptrdiff_t(e), to.begin() + std::ptrdiff_t(b));
}

// One point pass of pattern n: what its parts share, gathered before its
// parallel region. The parts run in this order: the points' ranges (on
// construction), the widths' room, the pattern's columns and switches, the
// dense layout, the team and its road; inside the region the widths, then
// the points (Point_Taker); after it the totals and what is kept.
struct Pattern_Pass {
    Job_State& job;
    const Job_State& cjob;
    const Profile_Pair& pair;
    Point_Pass_Room& room;
    Cycle_Pattern& cp;
    bool &neg_gauss, &neg_lorentz;
    const int n;
    // The points and the reflections their ranges reach.
    int npts = 0, maxr = 0, nblocks = 0, max_last = 0;
    const std::int64_t* KR = nullptr;
    const float* TXV = nullptr;
    float x_min = 0.0f, x_max = 0.0f;   // the points reflections reach
    unsigned char* bragg = nullptr;
    // The widths: wanted, with reaches (`cut`), and their results.
    bool widths = false, cut = false;
    std::vector<Width_Result> results;
    std::ostream* listing = nullptr;   // where their lines go
    // The pattern's columns and what the pass does with its points.
    const Pattern_Entry* pf = nullptr;
    int nparam = 0;
    float wpat = 0.0f, varfac = 0.0f;
    bool accumulate = false, analytic = false, fill_terms = false, rows_wanted = false, logs = false;
    float* YC = nullptr;
    float* VAR = nullptr;   // the variance a weight sets
    const float *Y = nullptr, *BK = nullptr;
    const std::int32_t* IWW = nullptr;
    float* rjac = nullptr;
    int ld = 0;
    float* vx = nullptr;
    float* log_ratio = nullptr;
    unsigned char* log_set = nullptr;
    int* block_bad = nullptr;
    // The dense rows: wanted, filled beside the widths in the last pass's
    // layout (`predict`, with the row of each role), and taken.
    bool dense_wanted = false, predict = false;
    std::array<int, 256> role_row{};
    int reach_blocks = 0;
    // The team and its road to the normal equations (see Plan_Team).
    int team = 1, group = 0;
    bool one_thread = false, by_windows = false, by_runs = false;
    std::size_t sums_size = 0;
    // What the widths gave the points (After_Widths): the first refused
    // request (-1 none), dense rows and lane records taken.
    std::vector<Widths_Seen> seen;
    std::atomic<int> widths_left{0};
    int stop_at = -1;
    bool dense = false, lane_records = false;

    Pattern_Pass(Job_State& j, int pattern, const Profile_Pair& p, bool& gauss, bool& lorentz)
        : job(j), cjob(j), pair(p), room(j.cycle.room), cp(Cycle(j, pattern)), neg_gauss(gauss),
          neg_lorentz(lorentz), n(pattern) {
        Read_Ranges();
    }

    // The blocks of points' costs and rows, the counters, the last
    // reflection reached and the abscissae of the first and last points
    // reflections reach (see Order_Blocks); the phases prepared for the
    // widths and the Bragg marks cleared.
    void Read_Ranges() {
        npts = std::min<int>(Npts(job, n), int(job.work.point.KR.extent[0]));
        maxr = job.dims.MaxREFLX;
        KR = Column(job.work.point.KR, n);
        TXV = Column(job.work.point.TXV, n);
        nblocks = (std::max(npts, 0) + Rows_Block - 1) / Rows_Block;
        const Point_Ranges ranges = Count_Point_Ranges(cp, KR, TXV, npts, maxr, room.block_cost, room.block_rows);
        max_last = ranges.max_last;
        x_min = std::min(ranges.x_low, ranges.x_high);
        x_max = std::max(ranges.x_low, ranges.x_high);
        if (max_last > 0 && !pair.width) Note_Pending(job, pair.width_name);
        if (max_last > 0 && pair.width) Prepare_Pattern_Phases(job, n);
        if ((max_last > 0 || cp.BKG_ANALYTIC) && !pair.profile) Note_Pending(job, pair.profile_name);
        cp.Bragg.assign(std::size_t(std::max(npts, 0)), 0);
        bragg = cp.Bragg.data();
    }

    // Widths of reflections 1..max_last, reported in reflection order; a
    // refused request stops the run, before any point. With them the
    // abscissae each reflection reaches: a point takes only the reflections
    // of its range whose reach covers it (the others add nothing), found
    // through blocks of reflections with the bounds of their reaches.
    void Size_Widths() {
        results.swap(job.cycle.last_widths[std::size_t(n - 1)]);
        cut = pair.width && pair.reach && max_last > 0;
        widths = pair.width && max_last > 0;
        if (!widths) results.clear();
        listing = widths ? &job.run.Out(7) : nullptr;
        if (widths) {
            results.resize(std::size_t(max_last));
            if (cut) {
                room.low.resize(std::size_t(max_last));
                room.high.resize(std::size_t(max_last));
            }
        }
    }

    // The pattern's columns, weights and switches; the background terms and
    // the log terms of the agreement sums made beside the points.
    void Read_Columns() {
        pf = &Pattern(job, n);
        nparam = std::max(0, job.codes.NUM_LSQ_PARAMS);
        wpat = job.kvc_frame.Pattern_Weight[std::size_t(n - 1)];
        varfac = job.data.pattern[std::size_t(n - 1)].VARFAC;
        accumulate = std::abs(pf->Job) < 2;
        // Points without reflections enter the fit where the background has
        // derivatives there: an analytic one, or a file's whose scale,
        // offset, stretch or shift is refined (left out, its scale and
        // offset were fitted to the points under the peaks alone, off the
        // minimum of the pattern).
        analytic = cp.BKG_ANALYTIC;
        for (int g = 14; g <= 17 && cp.BKG_FROM_FILE && !analytic; ++g) analytic = Global_Number(job, g, n) > 0;
        YC = Column(job.work.point.YC, n);
        VAR = Column(job.work.point.VAR, n);
        Y = Column(job.work.point.Y, n);
        IWW = Column(job.work.point.IWW, n);
        rjac = job.work.lsq.RJAC.data.data();
        ld = int(job.work.lsq.RJAC.extent[0]);
        vx = job.work.param.VX.data.data();
        // New Chebyshev terms (the first pass of a run: an arc cosine and 23
        // cosines a point, more than a millisecond for 10,000 points) are
        // made by the threads, block by block before the blocks' points
        // read them.
        fill_terms = accumulate && nparam > 0 && Prepare_Background_Terms(job, n, true);
        if (fill_terms && room.terms_x.size() != std::size_t(std::max(npts, 0))) {
            Fill_Background_Terms(job, n, 0, int(room.terms_x.size()));
            fill_terms = false;
        }
        rows_wanted = accumulate && nparam > 0;
        room.block_bad.assign(std::size_t(nblocks), 0);
        block_bad = room.block_bad.data();
        // The log terms of the agreement sums, made beside each point's
        // profile (their logarithms would be the most of those sums, on one
        // thread).
        room.log_pattern = 0;
        logs = accumulate && job.work.point.BK.extent[0] == job.work.point.Y.extent[0];
        if (logs) {
            room.log_ratio.resize(std::size_t(std::max(npts, 0)));
            room.log_set.assign(std::size_t(std::max(npts, 0)), 0);
        }
        log_ratio = room.log_ratio.data();
        log_set = room.log_set.data();
        BK = Column(job.work.point.BK, n);
    }

    // The dense blocks are filled beside the widths in the layout of the
    // last pass, and kept where the rows of this one make the same layout
    // (the same numbers and roles); else they are built again after them.
    // With them the lane records and the bounds of the blocks of reaches
    // the widths are handed out by.
    void Plan_Dense() {
        role_row.fill(-1);
        dense_wanted = accumulate && nparam > 0 && widths;
        predict = dense_wanted && room.dense_nparam == nparam && !room.dense.numbers.empty() &&
                  room.slot.size() == std::size_t(nparam) + 1 &&
                  results.size() * std::size_t(room.dense.block) <= Max_Dense_Values;
        if (predict) {
            for (std::size_t q = 0; q < room.dense.roles.size(); ++q) role_row[room.dense.roles[q]] = int(q);
            room.dense.values.resize(results.size() * std::size_t(room.dense.block));
        }
        if (widths) room.lane_records.resize(results.size());
        reach_blocks = (std::max(max_last, 0) + Reach_Block - 1) / Reach_Block;
        if (cut) {
            room.block_low.resize(std::size_t(reach_blocks));
            room.block_high.resize(std::size_t(reach_blocks));
        }
    }

    // The team, and its road to the normal equations, the totals packed as
    // a block's sums: on one thread the blocks are taken in their order, a
    // few together, and their sums added to the totals as they are made (in
    // cache; no block's sums are kept). On a team each block's sums are
    // made apart by the thread that takes it, a window of blocks at a time,
    // and added to the totals in block order by the team; where a block's
    // sums are too large for that, the rows of a run of blocks are packed
    // into shared panels by the threads that take the blocks, and the
    // totals' tiles are then shared among the team, each tile adding the
    // blocks' sums in block order. Every way each entry is
    // RJAC + S_1 + S_2 + ... in block order, S_b from zero over the block's
    // points: the same bits.
    void Plan_Team() {
        const long work = long(cp.N_POINTS_REFL) * Point_Work +
                          long(npts) * (long(nparam) * nparam / 2 + 2 * nparam) +
                          (widths ? long(max_last) * Width_Work : 0);
        team = work >= LTCX_Threads::Min_Parallel_Work ? LTCX_Threads::Threads_For(work) : 1;
        room.team = team;
        one_thread = team == 1;
        group = nblocks;
        sums_size = Block_Sums_Size(nparam);
        if (rows_wanted && !one_thread) {
            const int window = Kept_Sums_Window(nparam, nblocks, team);
            by_windows = window > 0;
            by_runs = !by_windows;
            group = by_windows ? window : Team_Run;
        }
        if (!cut) Order_Blocks();
        if (rows_wanted) Pack_Totals(rjac, ld, vx, nparam, room.block_total);
        if (by_windows) {
            room.block_sums.resize(std::size_t(group) * sums_size);
            room.block_used.assign(std::size_t(group), 0);
        }
        if (by_runs)
            for (Block_Panels& p : room.panels) p.Resize(nparam, Team_Run, Rows_Block);
        seen.assign(std::size_t(team), Widths_Seen{});
        // Each thread's pairs of the point blocks, by the points its
        // reflections reach.
        if (cut) room.thread_pairs.assign(std::size_t(team) * std::size_t(nblocks), 0);
        // Without widths there is nothing to wait for.
        widths_left.store(widths ? reach_blocks : 0, std::memory_order_relaxed);
        if (!widths) After_Widths();
    }

    // The blocks are handed out the dearest first, so that the last ones
    // taken are short and no thread is left with a crowded block at the
    // end. With the reaches of the reflections a block costs by the pairs
    // its points make (known once the widths are); without them by the
    // reflections of the points' ranges. (On one thread they go in their
    // order, each block's sums added to the totals as soon as they are
    // made; a team that adds rows takes windows (or runs) of `group` blocks
    // in their order, the dearest first within each.)
    void Order_Blocks() {
        const std::vector<long>& cost = room.block_cost;
        room.block_order.resize(std::size_t(nblocks));
        std::iota(room.block_order.begin(), room.block_order.end(), 0);
        const auto dearer = [&](int a, int b) { return cost[std::size_t(a)] > cost[std::size_t(b)]; };
        if (!one_thread)
            for (int b0 = 0; b0 < nblocks; b0 += group)
                std::stable_sort(room.block_order.begin() + b0,
                                 room.block_order.begin() + std::min(nblocks, b0 + group), dearer);
    }

    Width_Pass Widths() const {
        return {job, pair, room, TXV, n, npts, nparam, cut, predict, role_row, x_min, x_max};
    }

    // The widths of the pass, handed out by blocks of reflections; the
    // thread that finishes the last one makes what the points need of them.
    // The loop's closing barrier holds the team until they are done
    // (threads asleep, as every barrier's).
    void Take_Widths() {
        const int me = omp_get_thread_num();
        Widths_Seen& mine = seen[std::size_t(me)];
        long* const my_pairs = cut ? room.thread_pairs.data() + std::size_t(me) * std::size_t(nblocks) : nullptr;
        const Width_Pass width_pass = Widths();
#pragma omp for schedule(dynamic, 1)
        for (int rb = 0; rb < reach_blocks; ++rb) {
            float lowest = std::numeric_limits<float>::infinity(), highest = -lowest;
            for (int j = rb * Reach_Block + 1; j <= std::min(max_last, (rb + 1) * Reach_Block); ++j)
                width_pass.Take(j, results[std::size_t(j - 1)], mine, my_pairs, lowest, highest);
            if (cut) {
                room.block_low[std::size_t(rb)] = lowest;
                room.block_high[std::size_t(rb)] = highest;
            }
            if (widths_left.fetch_sub(1, std::memory_order_acq_rel) == 1) After_Widths();
        }
    }

    // What the points need of the widths, made once all are known by the
    // thread that finished the last one (the others wait asleep): the
    // listing lines and warnings in reflection order up to the first
    // refused request (the points are then skipped and the run stops after
    // the region), the order of the blocks by their pairs, the dense rows,
    // and whether the pairs of the reflections in the vector lanes read
    // their small records rather than their results.
    void After_Widths() {
        Widths_Seen all;
        for (const Widths_Seen& t : seen) all.Add(t);
        if (!all.text) {
            neg_gauss = neg_gauss || all.neg_gauss;
            neg_lorentz = neg_lorentz || all.neg_lorentz;
        }
        cp.Tof_Bad_Alpha = all.bad_alpha;
        cp.Tof_Bad_Beta = all.bad_beta;
        if (all.text) {
            const Width_Pass width_pass = Widths();
            for (std::size_t j = 0; j < results.size(); ++j) {
                const Width_Result& r = results[j];
                if (!r.listing.empty()) *listing << r.listing;
                if (width_pass.Reaches_Points(r)) {
                    neg_gauss = neg_gauss || r.neg_gauss;
                    neg_lorentz = neg_lorentz || r.neg_lorentz;
                }
                if (!r.stop.empty()) {
                    stop_at = int(j);
                    return;
                }
            }
        }
        if (cut) {
            Cost_By_Pairs(room.block_cost, room.thread_pairs, room.block_rows, team, npts, nparam);
            Order_Blocks();
        }
        const bool kept = predict && !results.empty() && all.fits && Dense_Layout_Full(room.dense, all);
        dense = kept || (dense_wanted && !results.empty() && Build_Dense_Rows(results, nparam, room.slot, room.dense));
        room.dense_nparam = dense ? nparam : 0;
        lane_records = all.lane;
    }

    // After the region: a refused request reported, the bad weights and
    // the points with a Bragg contribution counted, the last window's sums
    // and the totals into the normal equations, and what the writers and
    // the next pass keep.
    void Finish() {
        if (logs && stop_at < 0) room.log_pattern = n;
        if (fill_terms && stop_at >= 0) room.terms_pattern = 0;   // no point was taken
        if (stop_at >= 0) STOP_WARNING(job, results[std::size_t(stop_at)].stop, true);
        int bad = 0;
        for (int blk = 0; blk < nblocks; ++blk) bad += block_bad[blk];
        const int point_blocks_taken = stop_at < 0 ? nblocks : 0;
        if (by_windows && point_blocks_taken > 0) {
            const int w0 = (point_blocks_taken - 1) / group * group;
            Add_Kept_Block_Sums_On(room.block_sums.data(), room.block_used.data(), point_blocks_taken - w0, nparam,
                                   room.block_total.data(), team);
        }
        if (rows_wanted) Unpack_Totals(room.block_total, nparam, rjac, ld, vx);
        cp.Bad_Weights = bad;
        if (stop_at < 0) cp.N_POINTS_REFL = int(std::count(cp.Bragg.begin(), cp.Bragg.end(), 1));
        // Kept for the writers after the cycles (who read neither the rows
        // nor the texts) and for the room of the next pass.
        job.cycle.last_widths[std::size_t(n - 1)] = std::move(results);
        // Pattern n's slots only (the tables hold every pattern slot of the
        // job): no update runs between the passes of a cycle, so after the
        // last pass every slot holds what its own pass used. Only the job's
        // own patterns are kept: the tables have room for every pattern the
        // program allows (9 MB of phase values), whose copy cost more than
        // the pass.
        const std::size_t patterns = std::size_t(std::max(n, job.dims.NumPATT));
        Keep_Pattern_Slots(job.phase_params.value, job.cycle.last_phase_params, Phase_Params::Slot_Size, n, patterns);
        Keep_Pattern_Slots(job.globals.value, job.cycle.last_globals, std::size_t(NGL), n, patterns);
    }
};

// The points of a pass on one thread of its team: the blocks it takes,
// each block's points' profiles, derivatives and weighted rows, and the
// rows added to the normal equations by the pass's road.
struct Point_Taker {
    // On one thread, the rows of Runs blocks (ends: where each block's rows end).
    static constexpr int Runs = Point_Rows::Panel_Points / Rows_Block;

    Pattern_Pass& pass;
    const Point_Pass_Room& room;
    const int point_blocks;
    const int* const block_order;   // ordered once the widths are known
    const Reaches reaches;
    Point_Context ctx;
    std::vector<int> reaching;
    Point_Rows rows;
    std::array<int, Runs> ends{};
    int runs = 0;
    // A block's points taken together by the pair's block routine: their
    // ranges, and the sums it gives (the reflection sum and the sums over
    // the dense numbers of each point).
    const bool by_blocks;
    std::array<int, Rows_Block> block_first{}, block_last{};
    std::vector<float> block_y, block_dense;

    explicit Point_Taker(Pattern_Pass& p)
        : pass(p), room(p.room), point_blocks(p.stop_at < 0 ? p.nblocks : 0), block_order(p.room.block_order.data()),
          reaches{p.room.low.data(), p.room.high.data(), p.room.block_low.data(), p.room.block_high.data()},
          reaching(p.cut ? std::size_t(p.max_last) : 0), by_blocks(p.cut && p.dense && p.lane_records && p.pair.block),
          block_y(by_blocks ? std::size_t(Rows_Block) : 0),
          block_dense(by_blocks ? std::size_t(Rows_Block) * std::size_t(p.room.dense.stride) : 0) {
        ctx.nparam = p.nparam;
        ctx.widths = p.results.data();
        ctx.nwidths = int(p.results.size());
        if (p.lane_records) ctx.lane_records = p.room.lane_records.data();
        if (p.dense) {
            ctx.dense = &p.room.dense;
            ctx.dense_sum.assign(std::size_t(p.room.dense.stride), 0.0f);
        }
        rows.Resize(p.nparam, p.one_thread ? Runs * Rows_Block : Rows_Block, false);
    }

    // The rows held on one thread added to the totals.
    void Add_Runs() {
        if (runs > 0) Add_Point_Rows_Into(rows, ends.data(), runs, pass.room.block_total.data(), pass.room.block_spare);
        runs = 0;
    }

    // Point i (from 1): 0 nothing to add, 1 a row, 2 a bad weight; row k
    // is the block's k-th point; `taken` its sums from the block routine
    // (null: the profile routine forms them).
    int One_Point(int i, int k, const float* taken) {
        const Pattern_Pass& p = pass;
        const std::int64_t v = p.KR[i - 1];
        if (v == p.maxr) return 0;
        int first, last;
        Point_Range(v, p.maxr, first, last);
        const bool reflections = first != 0 && last != 0;
        // The points with a Bragg contribution: those a reflection of their
        // range reaches at its width of this pass (without reaches, every
        // reflection of a range reaches its points), whatever widths the
        // ranges were ordered with. The block routine marks the points it
        // takes.
        if (!taken) p.bragg[i - 1] = reflections && !p.cut;
        if (!reflections && !p.analytic) return 0;
        float* const d = rows.D(k);
        std::fill(d, d + rows.stride, 0.0f);
        ctx.deriv = d;
        const float x = p.TXV[i - 1];
        ctx.reaching = nullptr;
        float ycalc = 0.0f;
        if (taken) {
            if (reflections) {
                ycalc = block_y[std::size_t(taken - block_dense.data()) / std::size_t(room.dense.stride)];
                for (std::size_t u = 0; u < room.dense.numbers.size(); ++u) d[room.dense.numbers[u] - 1] += taken[u];
            }
        } else if (p.cut && reflections && std::isfinite(x)) {
            const int m = reaches.Reaching(x, first, std::min(last, p.max_last), reaching.data());
            ctx.reaching = reaching.data();
            ctx.nreaching = m;
            p.bragg[i - 1] = m > 0;
        }
        const int n = p.n;
        if (!taken && p.pair.profile)
            ycalc = p.pair.profile(p.cjob, i, n, x, reflections ? first : 0, reflections ? last : 0, ctx);
        if (p.nparam > 0) Background_Derivatives(p.cjob, i, n, x, std::span<float>(d, std::size_t(p.nparam)));
        p.YC[i - 1] = ycalc;
        if (!p.accumulate) return 0;
        if (p.logs) {
            p.log_ratio[i - 1] = Agreement_Log(p.Y[i - 1], ycalc, p.BK[i - 1]);
            p.log_set[i - 1] = 1;
        }
        const float b = BACKGROUND_AT_POINT(p.cjob, i, n);
        const float r = p.Y[i - 1] - ycalc - b;
        ctx.point.DELTA = r;
        float w = 0.0f;
        if (!Point_Weight(*p.pf, p.varfac, p.Y[i - 1], ycalc + b, p.VAR[i - 1], p.IWW[i - 1], w)) return 2;
        const float f = w * p.wpat;
        Weighted_Row(d, f, p.nparam, rows.stride, rows.G(k));
        rows.r[std::size_t(k)] = r;
        return 1;
    }

    // Block blk's points: its rows after row `base` of `rows`, the count of
    // rows it leaves there (base when none was added), its bad weights
    // counted.
    [[gnu::always_inline]] int Take_Block(int blk, int base) {
        Pattern_Pass& p = pass;
        const int k0 = blk * Rows_Block, k1 = std::min(p.npts, k0 + Rows_Block);
        if (p.fill_terms) Fill_Background_Terms(p.job, p.n, k0, k1);
        bool taken = false;
        if (by_blocks) {
            Block_Ranges(p.KR, k0, k1, p.maxr, block_first.data(), block_last.data());
            Point_Block pb;
            pb.count = k1 - k0;
            pb.x = p.TXV + k0;
            pb.first = block_first.data();
            pb.last = block_last.data();
            pb.reach_low = reaches.low;
            pb.reach_high = reaches.high;
            pb.ycalc = block_y.data();
            pb.sums = block_dense.data();
            pb.reached = p.bragg + k0;
            taken = p.pair.block(p.cjob, p.n, ctx, pb);
        }
        int count = base, bad_here = 0;
        for (int k = k0; k < k1; ++k) {
            const float* const sums_k =
                taken ? block_dense.data() + std::size_t(k - k0) * std::size_t(room.dense.stride) : nullptr;
            const int s = One_Point(k + 1, count, sums_k);
            if (s == 1) rows.active[std::size_t(count)] = count, ++count;
            else if (s == 2) ++bad_here;
        }
        p.block_bad[blk] = bad_here;
        return count;
    }

    // Windows of `group` blocks in their order: each block's sums apart,
    // made by the thread that takes it as threads come free (the points of
    // a crowded range cost many times those of a sparse one), then added
    // to the totals in block order by the team's entries. The last
    // window's sums are added after the region, so its blocks need no
    // barrier here (most jobs have one window).
    void By_Windows() {
        const int group = pass.group, nparam = pass.nparam;
        const std::size_t sums_size = pass.sums_size;
        float* const sums = pass.room.block_sums.data();
        unsigned char* const used = pass.room.block_used.data();
        const auto take = [&](int t, int w0) {
            const int blk = block_order[t];
            const int count = Take_Block(blk, 0);
            used[blk - w0] = count > 0;
            if (count > 0) Add_Point_Rows_Packed(rows, 0, count, sums + std::size_t(blk - w0) * sums_size);
        };
        int w0 = 0;
        for (; w0 + group < point_blocks; w0 += group) {
#pragma omp for schedule(dynamic, 1)
            for (int t = w0; t < w0 + group; ++t) take(t, w0);
            Add_Kept_Block_Sums(sums, used, group, nparam, pass.room.block_total.data());
        }
#pragma omp for schedule(dynamic, 1) nowait
        for (int t = w0; t < point_blocks; ++t) take(t, w0);
    }

    // Runs of Team_Run blocks in their order: the rows of each block packed
    // into its slot of the run's panels, then the totals' tiles shared by
    // the team (a barrier at their end), the next run's blocks taken by the
    // threads as they come free from the tiles of the last.
    void By_Runs() {
        const int run_count = (point_blocks + Team_Run - 1) / Team_Run;
        const auto fill = [&](int run) {
            Block_Panels& panels = pass.room.panels[std::size_t(run % 2)];
#pragma omp for schedule(dynamic, 1) nowait
            for (int t = run * Team_Run; t < (run + 1) * Team_Run; ++t) {
                if (t >= point_blocks) {
                    panels.count[std::size_t(t - run * Team_Run)] = 0;
                    continue;
                }
                const int blk = block_order[t];
                const int count = Take_Block(blk, 0);
                Pack_Block_Rows(rows, count, panels, blk - run * Team_Run);
            }
        };
        if (run_count > 0) fill(0);
#pragma omp barrier
        for (int run = 0; run < run_count; ++run) {
            if (run + 1 < run_count) fill(run + 1);
            Add_Block_Panels(pass.room.panels[std::size_t(run % 2)], pass.room.block_total.data());
        }
    }

    // Blocks handed out as threads come free (the points of a crowded range
    // cost many times those of a sparse one); on one thread the rows of a
    // few blocks held together and added to the totals.
    void In_Turn() {
        const bool one_thread = pass.one_thread, rows_wanted = pass.rows_wanted;
#pragma omp for schedule(dynamic, 1) nowait
        for (int t = 0; t < point_blocks; ++t) {
            const int blk = block_order[t];
            // This block's rows follow those of the blocks held before it.
            const int base = one_thread && runs > 0 ? ends[std::size_t(runs - 1)] : 0;
            const int count = Take_Block(blk, base);
            if (count == base || !rows_wanted) continue;
            ends[std::size_t(runs++)] = count;
            if (runs == Runs) Add_Runs();
        }
        if (one_thread) Add_Runs();
    }
};

// One parallel region for the pass, without a barrier: a thread woken late
// only finds less to do. The widths first, then the points handed out by
// blocks of Rows_Block, the thread that takes a block adding its rows to
// the block's own sums while they are in cache. The blocks' sums are then
// added in block order, so the normal equations have the same bits for any
// thread count.
void Point_Pass(Job_State& job, int n, const Profile_Pair& pair, bool& neg_gauss, bool& neg_lorentz) {
    Pattern_Pass pass(job, n, pair, neg_gauss, neg_lorentz);
    pass.Size_Widths();
    pass.Read_Columns();
    pass.Plan_Dense();
    pass.Plan_Team();
    // The phases' microstructure models, gathered here once rather than by
    // every reflection, and marked gone however the pass ends.
    struct Micro_Release {
        Job_State& job;
        ~Micro_Release() { Release_Phase_Micro(job); }
    } micro_release{job};
    if (pass.widths) Gather_Phase_Micro(job, n);
#pragma omp parallel if (pass.team > 1) num_threads(pass.team)
    {
        if (pass.widths) pass.Take_Widths();
        Point_Taker taker(pass);
        if (pass.by_windows) taker.By_Windows();
        else if (pass.by_runs) taker.By_Runs();
        else taker.In_Turn();
    }
    pass.Finish();
}

}  // namespace

bool Build_Dense_Rows(const std::vector<Width_Result>& results, int nparam, std::vector<int>& slot,
                      Dense_Rows& dense) {
    dense.numbers.clear();
    dense.roles.clear();
    slot.assign(std::size_t(nparam) + 1, -1);
    std::array<int, 256> role_row{};
    role_row.fill(-1);
    for (const Width_Result& r : results) {
        if (r.deriv_role.size() != r.deriv_number.size() || r.deriv_value.size() != r.deriv_number.size())
            return false;
        for (std::size_t e = 0; e < r.deriv_number.size(); ++e) {
            const int num = r.deriv_number[e];
            if (num < 1 || num > nparam) return false;
            if (slot[std::size_t(num)] < 0) {
                slot[std::size_t(num)] = 0;
                dense.numbers.push_back(num);
            }
            if (role_row[r.deriv_role[e]] < 0) {
                role_row[r.deriv_role[e]] = 0;
                dense.roles.push_back(r.deriv_role[e]);
            }
        }
    }
    if (dense.numbers.empty() || dense.numbers.size() > std::size_t(Max_Dense_Slots)) return false;
    std::sort(dense.numbers.begin(), dense.numbers.end());
    std::sort(dense.roles.begin(), dense.roles.end());
    for (std::size_t u = 0; u < dense.numbers.size(); ++u) slot[std::size_t(dense.numbers[u])] = int(u);
    for (std::size_t q = 0; q < dense.roles.size(); ++q) role_row[dense.roles[q]] = int(q);
    dense.stride = int((dense.numbers.size() + 7) / 8 * 8);
    // Each role's run: the whole vectors from its lowest slot to its highest.
    const std::size_t nr = dense.roles.size();
    std::vector<int> low(nr, dense.stride), high(nr, -1);
    std::size_t longest = 0;
    for (const Width_Result& r : results) {
        longest = std::max(longest, r.deriv_number.size());
        for (std::size_t e = 0; e < r.deriv_number.size(); ++e) {
            const std::size_t q = std::size_t(role_row[r.deriv_role[e]]);
            const int u = slot[std::size_t(r.deriv_number[e])];
            low[q] = std::min(low[q], u);
            high[q] = std::max(high[q], u);
        }
    }
    dense.first.assign(nr, 0);
    dense.width.assign(nr, 0);
    dense.offset.assign(nr, 0);
    dense.block = 0;
    for (std::size_t q = 0; q < nr; ++q) {
        dense.first[q] = low[q] / 8 * 8;
        dense.width[q] = (high[q] / 8 + 1) * 8 - dense.first[q];
        dense.offset[q] = dense.block;
        dense.block += dense.width[q];
    }
    if (std::size_t(dense.block) > std::max<std::size_t>(Max_Dense_Block, Zero_Share * longest) ||
        results.size() * std::size_t(dense.block) > Max_Dense_Values)
        return false;
    dense.tile_start.assign(1, 0);
    dense.tile_role.clear();
    dense.tile_at.clear();
    for (int u0 = 0; u0 < dense.stride; u0 += 8) {
        for (std::size_t q = 0; q < nr; ++q)
            if (const int at = dense.At(int(q), u0); at >= 0) {
                dense.tile_role.push_back(int(q));
                dense.tile_at.push_back(at);
            }
        dense.tile_start.push_back(int(dense.tile_role.size()));
    }
    dense.values.assign(results.size() * std::size_t(dense.block), 0.0f);
    for (std::size_t j = 0; j < results.size(); ++j) {
        const Width_Result& r = results[j];
        float* const v = dense.values.data() + j * std::size_t(dense.block);
        for (std::size_t e = 0; e < r.deriv_number.size(); ++e)
            v[std::size_t(dense.At(role_row[r.deriv_role[e]], slot[std::size_t(r.deriv_number[e])]))] +=
                r.deriv_value[e];
    }
    return true;
}

const Profile_Pair& Pattern_Profile_Pair(const Job_State& job, int n) {
    const Cycle_Routines& r = job.cycle_routines;
    const int uni = Pattern(job, n).Uni;
    if (uni == 1) return r.tof;
    if (uni == 2) return r.edx;
    const int mode = job.calc_mode.mode[std::size_t(n - 1)];
    return mode == 1 || mode == 5 ? r.cw_nx : mode >= 10 ? r.cw_pv : r.cw_general;
}

void POINTS_PROFILE_CW(Job_State& job, int n, bool& neg_gauss, bool& neg_lorentz) {
    const int mode = job.calc_mode.mode[std::size_t(n - 1)];
    const Cycle_Routines& r = job.cycle_routines;
    const Profile_Pair& pair = mode == 1 || mode == 5 ? r.cw_nx : mode >= 10 ? r.cw_pv : r.cw_general;
    Point_Pass(job, n, pair, neg_gauss, neg_lorentz);
}

void POINTS_PROFILE_TOF(Job_State& job, int n, bool& neg_gauss, bool& neg_lorentz) {
    Point_Pass(job, n, job.cycle_routines.tof, neg_gauss, neg_lorentz);
}

void POINTS_PROFILE_EDX(Job_State& job, int n, bool& neg_gauss, bool& neg_lorentz) {
    Point_Pass(job, n, job.cycle_routines.edx, neg_gauss, neg_lorentz);
}

Pass_Values::Pass_Values(Job_State& job) : job_(job) {
    // The pass kept the job's own pattern slots, the first ones of the tables.
    active_ = !job.cycle.last_phase_params.empty() && job.cycle.last_phase_params.size() <= job.phase_params.value.size() &&
              job.cycle.last_globals.size() <= job.globals.value.size();
    if (active_) Swap();
}

Pass_Values::~Pass_Values() {
    if (active_) Swap();
}

void Pass_Values::Swap() {
    auto& kept = job_.cycle;
    std::swap_ranges(kept.last_phase_params.begin(), kept.last_phase_params.end(), job_.phase_params.value.begin());
    std::swap_ranges(kept.last_globals.begin(), kept.last_globals.end(), job_.globals.value.begin());
}

}  // namespace Korvel
