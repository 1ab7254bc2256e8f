// The cycle's job-state tables: the values ITER leaves program-wide, the
// per-pattern cycle values the profile routines read, and the table of the
// routines the cycle calls (the built ones by default, pending bodies for the
// others; tests put fakes there).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "math/unset_allocator.hpp"
#include "state/bounds.hpp"
#include "state/microstructure_model.hpp"
#include "state/profile_point.hpp"

namespace Korvel {

struct Job_State;

// Per pattern, set by ITER and the point pass.
struct Cycle_Pattern {
    int CUR_FIRST_REFL = 0, CUR_LAST_REFL = 0;
    int N_POINTS_SEEN = 0, N_POINTS_REFL = 0;
    bool BKG_ANALYTIC = false, BKG_FROM_FILE = false;
    // Points whose weight had no positive denominator in the last pass.
    int Bad_Weights = 0;
    // Points not excluded where the background model came out below 0
    // (and was set to 0) in the last cycle.
    int Negative_Background = 0;
    // Time of flight: the phases (bit p - 1 for phase p) of a reflection
    // among the points whose rise (alpha) or decay (beta) constant was zero
    // or below in the last pass.
    std::uint32_t Tof_Bad_Alpha = 0, Tof_Bad_Beta = 0;
    // Of each point, from the last pass: 1 where a reflection reaches it at
    // its width of that pass (the points with a Bragg contribution, which
    // N_POINTS_REFL counts), 0 elsewhere. Empty before the first pass.
    std::vector<unsigned char> Bragg;
    bool operator==(const Cycle_Pattern&) const = default;
};

// The agreement factors of every phase in every pattern after a cycle (in
// percent): Bragg R, RF, and for a phase of a magnetic space group the
// nuclear, magnetic and purely magnetic R-factors.
struct Phase_R_Table {
    explicit Phase_R_Table(int npatt)
        : RBRAGG(std::size_t(NPHT) * npatt), RF(RBRAGG.size()), RNUC(RBRAGG.size()), RMAG(RBRAGG.size()),
          RPMAG(RBRAGG.size()) {}
    std::vector<float> RBRAGG, RF, RNUC, RMAG, RPMAG;
    static std::size_t Index(int k, int n) { return std::size_t(k - 1) + NPHT * std::size_t(n - 1); }
    bool operator==(const Phase_R_Table&) const = default;
};

// What a width routine leaves for one reflection: its stored derivative
// row, which the profile routine reads at every point the reflection
// reaches (sparse: parameter numbers and values), and what the pass reports
// afterwards in reflection order (listing lines, the flags, a stop).
struct Width_Result {
    bool neg_gauss = false, neg_lorentz = false;
    // A time-of-flight reflection whose exponential constants are not
    // positive (the back-to-back profile is then out of its range).
    bool neg_alpha = false, neg_beta = false;
    std::string listing;   // lines for the listing, each ending in '\n'
    std::string stop;      // a refused request: the run stops with this text
    std::vector<int> deriv_number;
    std::vector<float> deriv_value;
    // The quantity each entry acts on (Cw_Role of cw_general.hpp; empty:
    // the routine pair does not tag its entries).
    std::vector<std::uint8_t> deriv_role;
    // False when the reflection was left out of this pass (beyond the
    // wavelength limit): it contributes nothing to the points.
    bool computed = true;
    // tan(theta), tan(2 theta) and sqrt(|strain|) of the reflection.
    float TANN = 0.0f, TANN2 = 0.0f, HSS = 0.0f;
    // Its phase and the peak position with the zero and displacement terms,
    // the same at every point of the pass (0: not given by the pair).
    int phase = 0;
    float position = 0.0f;
    // The derivatives of the TCH width and mixing with respect to HG and HL
    // (dH/dHG, dH/dHL, deta/dHG, deta/dHL), the same at every point of the
    // reflection; tch_set false: not given by the width routine.
    std::array<float, 4> tch{};
    bool tch_set = false;
    // An entry acts on the Lorentzian width or the mixing of a pseudo-Voigt
    // (a refined term moves the profile's Lorentzian share).
    bool lorentz_moves = false;
    // A TCH pseudo-Voigt without asymmetry of finite width H and mixing eta
    // (with tch set): its pairs with the points take the vector lanes
    // without further tests (false: not known to).
    bool lane = false;
    float lane_h = 0.0f, lane_eta = 0.0f;
    // Back to a new result's values, keeping the room of its texts and rows
    // (a pass reuses the results of the last one).
    void Reset() {
        neg_gauss = neg_lorentz = neg_alpha = neg_beta = false;
        listing.clear();
        stop.clear();
        deriv_number.clear();
        deriv_value.clear();
        deriv_role.clear();
        computed = true;
        TANN = TANN2 = HSS = 0.0f;
        phase = 0;
        position = 0.0f;
        tch = {};
        tch_set = false;
        lorentz_moves = false;
        lane = false;
        lane_h = lane_eta = 0.0f;
    }
    bool operator==(const Width_Result&) const = default;
};

// What a point's pair with a reflection reads when the reflection takes
// the vector lanes (Width_Result::lane), together in a few cache lines: the
// result's lane values and the reflection's table entries (REFS column 2,
// its phase's scale, F^2 times CORR, HALFG, the TCH derivatives).
struct Lane_Record {
    float position = 0.0f, h = 1.0f, eta = 0.0f;
    float r2 = 0.0f, scale = 0.0f, fc = 0.0f, hg = 1.0f;
    std::array<float, 4> tch{};
    bool computed = false, lane = false;
    // Its Lorentzian width moves and its window may reach where the profile
    // is too small to divide by: its lane pairs look for the tail's road.
    bool to_tail = false;
    bool operator==(const Lane_Record&) const = default;
};

// The stored derivative rows of a pass as small dense blocks, so that a
// point adds a reflection's row by whole vectors instead of entry by entry:
// the distinct parameter numbers the rows name (`numbers`, rising: slot u
// holds numbers[u]) and the roles they use (`roles`, rising). Each role
// keeps only the run of slots its entries fall in (a width role a few
// widths, the intensity every atom parameter): role q's values stand in
// slots first[q] to first[q] + width[q] - 1 (whole vectors of 8), at
// offset[q] of reflection j's block from values[(j - 1) * block], zero
// where its row has no entry (entries of one number and role summed). The
// vector of slots 8 t to 8 t + 7 is covered by the runs tile_role[i] at
// tile_at[i] of the block, for i from tile_start[t] to tile_start[t + 1] - 1.
struct Dense_Rows {
    std::vector<int> numbers;
    std::vector<std::uint8_t> roles;
    std::vector<float> values;
    std::vector<int> first, width, offset;
    std::vector<int> tile_start, tile_role, tile_at;
    int stride = 0;   // numbers.size() rounded up to whole vectors of 8
    int block = 0;    // the sum of the runs' widths
    // Where slot u of role q stands in a block, -1 outside its run.
    int At(int q, int u) const {
        const std::size_t k = std::size_t(q);
        return u >= first[k] && u < first[k] + width[k] ? offset[k] + u - first[k] : -1;
    }
    bool operator==(const Dense_Rows&) const { return true; }
};

// The most slots a dense layout holds (parameters a pass's rows name).
inline constexpr int Max_Dense_Slots = 2048;

// The slots (bits of `numbers`) and role rows (bits of `roles`) one
// reflection's dense block fills in a given layout; fits false when its row
// names a number or role outside it. A layout has at most Max_Dense_Slots
// slots and 64 role rows.
struct Dense_Use {
    std::array<std::uint64_t, Max_Dense_Slots / 64> numbers{};
    std::uint64_t roles = 0;
    bool fits = false;
    bool operator==(const Dense_Use&) const = default;
};

// Floats that a resize leaves unset (no zeros written): the rows of a point
// pass are written by the thread that takes the point before anything reads
// them, so their pages are first touched by those threads, not all zeroed
// by one before the pass.
using LTCX_Memory::Unset_Allocator;
using Unset_Floats = std::vector<float, Unset_Allocator<float>>;

// The logarithm in the deviance term of the agreement sums of a point with
// observed yo, profile yc and background b: log|yo / (yc + b)| taken in
// single precision, 0 where either is negligible (the term is then 0).
inline float Agreement_Log(double yo, float yc, float b) {
    const double y = double(yc) + b;
    if (std::abs(y) <= 1.0e-10 || std::abs(yo) <= 1.0e-10) return 0.0f;
    return std::log(std::abs(float(yo * double(1.0f / float(y)))));
}

// The rows of a run of consecutive blocks of points packed for a team to
// add them by tiles of the totals (cycle/normal_matrix.hpp): slot s
// (slot_points rows from s slot_points) holds count[s] rows, g by strips of
// 16 rows and d by groups of 6 columns over all the slots' rows, r beside
// them. Each thread packs the slots of its own blocks; no list of every
// block's sums.
struct Block_Panels {
    int n = 0, slots = 0, slot_points = 0;
    Unset_Floats g, d, r;
    std::vector<int> count;
    // Room for `slots` slots of `points` rows of nparam numbers, every
    // slot empty.
    void Resize(int nparam, int slots, int points);
};

// Room the point pass keeps from pass to pass so that a cycle allocates
// nothing: it carries no values (two states compare equal whatever it
// holds).
struct Point_Pass_Room {
    // On a team, each block's sums of a window of blocks, kept apart until
    // the team adds them in block order (block_used: those with rows);
    // where a window's sums would take too much room, the rows of two runs
    // of blocks instead (one packed while the team adds the other's).
    Unset_Floats block_sums;
    std::vector<unsigned char> block_used;
    std::array<Block_Panels, 2> panels;
    std::vector<float> block_total;   // the totals while the blocks are added up
    std::vector<float> block_spare;   // a block's sums apart, when more rows than a tile's are added at once
    std::vector<int> block_bad, block_order;
    std::vector<long> block_cost;
    std::vector<float> low, high, block_low, block_high;
    std::vector<int> slot;
    Dense_Rows dense;
    // The parameter count `dense` and `slot` were last built for (0: none):
    // the next pass fills its blocks in that layout while the widths are
    // computed, and keeps them where its rows need the same one.
    int dense_nparam = 0;
    std::vector<Lane_Record> lane_records;
    // The microstructure model of each phase of pattern `micro_pattern`
    // (micro[ph - 1]; 0: none), gathered before the pass's widths from the
    // parameters of this cycle and read by every reflection of the phase.
    // 0 again once the pass is over: the update moves those parameters.
    std::vector<Microstructure_Model> micro;
    int micro_pattern = 0;
    // The points with reflections of each point block, and the pairs of
    // points and reflections each thread found in each block (the order of
    // the blocks).
    std::vector<int> block_rows;
    std::vector<long> thread_pairs;
    // Agreement_Log of each point the last pass of pattern `log_pattern`
    // reached (log_set 1), for the agreement sums that follow the pass;
    // `log_pattern` 0 once they are read, and while a pass runs.
    std::vector<float> log_ratio;
    std::vector<unsigned char> log_set;
    int log_pattern = 0;
    // The Chebyshev background's terms T_1 .. T_23 of each point of pattern
    // `terms_pattern` (0: none) at the abscissae terms_x, for the range
    // terms_min .. terms_max, 23 a point: the same at every cycle.
    std::vector<float> terms_x, terms;
    float terms_min = 0.0f, terms_max = 0.0f;
    int terms_pattern = 0;
    // The threads of the last point pass. The parallel regions after it in
    // the cycle take as many: a region of fewer threads ends the others in
    // the GNU runtime, and the next pass would start them again.
    int team = 1;
    bool operator==(const Point_Pass_Room&) const { return true; }
};

struct Cycle_State {
    explicit Cycle_State(int npatt)
        : pattern(std::size_t(npatt)), PHASE_CHI2(std::size_t(NPHT) * npatt), phase_r(npatt),
          last_widths(std::size_t(npatt)) {}
    int ICYCLE = 0;
    float CHI2 = 0.0f, CHI2_INITIAL = 0.0f, CHI2_WSUM = 0.0f, COND_NUMBER = 0.0f;
    // Whether the cycles of the run ended worse than they started (the
    // verdict after them): 1 worse, 0 not, -1 not judged (no cycle ran).
    int ENDED_WORSE = -1;
    // False when some phase is refined by profile matching with a fixed scale.
    bool CONV_TEST = true;
    std::vector<Cycle_Pattern> pattern;        // pattern[n - 1]
    std::vector<std::string> TITLES;           // line 0 the job, line n pattern n
    // chi2 of phase k in pattern n of the integrated-intensity R-factor routines.
    std::vector<float> PHASE_CHI2;
    float& Phase_Chi2(int k, int n) { return PHASE_CHI2[std::size_t(k - 1) + NPHT * std::size_t(n - 1)]; }
    Phase_R_Table phase_r;                     // PHASE_R_FACTORS
    // The width results of the last point pass of each pattern
    // (last_widths[n - 1][j - 1] for reflection j): the writers after the
    // cycles rebuild a phase's profile from the very values the pass used
    // (the next pass reuses their room).
    std::vector<std::vector<Width_Result>> last_widths;
    // The phase parameters and pattern globals that pass used: the update
    // after it moves them, and a profile drawn from its widths takes its
    // scale, shape and zero values too.
    std::vector<float> last_phase_params, last_globals;
    // Of each reflection of each pattern (pattern n - 1, reflection j - 1),
    // the logarithm of the last ratio a profile-matching intensity took on
    // (0: none yet this run).
    std::vector<std::vector<float>> matching_steps;
    Point_Pass_Room room;
    bool operator==(const Cycle_State&) const = default;
};

// The per-thread work of a point: its derivative row (NPARAM entries, zero
// on entry) and the shape record of the profile routines.
struct Point_Context {
    float* deriv = nullptr;
    int nparam = 0;
    PROFILE_POINT point;
    // This thread's shape values (ETA_CUR, ETA_RIGHT, PV7_COEFS).
    Profile_Shape_Tables shapes;
    // The width results of this pass, widths[j - 1] for reflection j
    // (empty when no width routine ran).
    const Width_Result* widths = nullptr;
    int nwidths = 0;
    // F^2 of reflection j at F2[j - 1] in place of FF (null: FF), for a
    // writer that draws only the magnetic part.
    const float* F2 = nullptr;
    // The reflections (1-based, rising) of first..last that reach the point,
    // count of them, in place of the whole range; null: the whole range.
    // Given only to the profile routine of a pair with a reach routine.
    const int* reaching = nullptr;
    int nreaching = 0;
    // The pass's rows in dense form (null: add them entry by entry) and
    // this thread's sums of the point over them, one per dense number.
    const Dense_Rows* dense = nullptr;
    std::vector<float> dense_sum;
    // The lane records of the widths, lane_records[j - 1] for reflection j
    // (null: the profile routine forms them pair by pair).
    const Lane_Record* lane_records = nullptr;
};

// Width routine of reflection j (1-based) of pattern n. Called in parallel
// for distinct reflections: it writes only that reflection's entries and
// sets no error state.
using Width_Routine = std::function<void(Job_State&, int j, int n, Width_Result&)>;
// Profile routine of point i of pattern n at x over reflections first..last
// (0..0: none): returns the reflection sum without background and adds the
// derivatives of that sum to ctx.deriv. Called in parallel for distinct
// points; reads the job only.
using Profile_Routine =
    std::function<float(const Job_State&, int i, int n, float x, int first, int last, Point_Context& ctx)>;

// The abscissae [low, high] outside which reflection j of pattern n adds
// nothing to a point, from its width result (a bound, never tighter than
// the profile routine's own window). Called with the width routine, in
// parallel for distinct reflections.
using Reach_Routine = std::function<void(const Job_State&, int j, int n, const Width_Result&, float& low, float& high)>;

// The points of one block of a point pass, for a routine that takes them
// together: `count` points (at most 64) at x[p], each with the range
// first[p]..last[p] of reflections it may take (0..0: none), the reaches
// [reach_low[j - 1], reach_high[j - 1]] of reflection j, and room for the
// points' reflection sums (ycalc[p]) and their sums over the dense numbers
// (sums[p * stride ..], stride of ctx.dense), and of the marks of the points
// some reflection reaches.
struct Point_Block {
    int count = 0;
    const float* x = nullptr;
    const int* first = nullptr;
    const int* last = nullptr;
    const float* reach_low = nullptr;
    const float* reach_high = nullptr;
    float* ycalc = nullptr;
    float* sums = nullptr;
    // Set to 1 for each point a reflection of its range reaches (null: not asked).
    unsigned char* reached = nullptr;
};
// Block routine of a pair: the sums of the block's points as the profile
// routine gives them point by point (the same bits), formed reflection by
// reflection. false where a pair of a point and a reflection of the block
// needs the profile routine's own road: the block is then taken point by
// point.
using Block_Routine = std::function<bool(const Job_State&, int n, const Point_Context& ctx, Point_Block& b)>;

// A width and profile routine pair; an empty function is not yet built. An
// empty reach lets every reflection of a point's range reach it; without a
// block routine every point goes through the profile routine.
struct Profile_Pair {
    std::string width_name, profile_name;
    Width_Routine width;
    Profile_Routine profile;
    Reach_Routine reach;
    Block_Routine block;
};

// The routines the cycle calls across the task folders. A fresh table holds
// the pairs' names and no routine; the run driver binds the real ones when
// it starts a job (Bind_Default_Routines), tests bind fakes.
struct Cycle_Routines {
    Cycle_Routines();
    Profile_Pair tof, edx, cw_nx, cw_general, cw_pv;
    std::function<void(Job_State&, int cycle, int final_mark)> UPDATE_PARAMETERS;
    // CALC_SCOR, returning S(n) = sum (yo - yc)^2 / var.
    std::function<float(Job_State&, int n, int cycle, int final_mark)> CALC_SCOR;
    std::function<void(Job_State&, float chi2)> DISTANCE_CONSTRAINTS, LINEAR_RESTRAINTS;
    std::function<void(Job_State&, int n, int nparam)> CALC_INTINT, CALC_INTINT_DOM, CALC_INTINT_LAUE,
        CALC_INTINT_LAUE_DOM;
    std::function<void(Job_State&, int n)> CALC_INTINT_PATT, SIMUL_SX_INTENS;
    std::function<void(Job_State&, int n, int phase, int mode, int cycle)> RFACT_INTINT, RFACT_INTINT_LAUE;
    std::function<void(Job_State&, int phase, int offset, std::ostream& out, int mode)> GEN_KVW_FILE;
    std::function<void(Job_State&, int cycle)> PLOT_CYCLE;
    std::function<void(Job_State&, int& cycle)> CHECK_STOP_REQUEST;
    // Clears the structure-factor kernels' per-phase precomputation flags.
    std::function<void(Job_State&)> CLEAR_STFAC_FLAGS;
    // The rigid-body set-up of a phase (once per cycle; `full` false: the
    // value-only kernel's reduced one) and its atoms for the kernels; the
    // structure-factor preparation calls it.
    std::function<void(Job_State&, int pattern, int phase, bool full)> RIGID_BODY_SETUP;
    // The displacement ellipsoid of one atom of `phase` from its six betas
    // x 10^4 (b11, b22, b33, b12, b13, b23), to the listing; the update calls
    // it on the final cycle (empty: noted pending).
    std::function<void(Job_State&, int phase, const std::array<float, 6>& betas)> THERMAL_ELLIPSOID;
};

}  // namespace Korvel
