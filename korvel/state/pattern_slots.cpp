/*
 * Resizes the work arrays to add or drop a pattern, and duplicates a pattern or a phase into the
 * slot after the last one. Each operation first checks its request, then prepares the storage it
 * can run out of, and changes the job only after that, so a refusal or a memory shortage leaves
 * the tables as they were. COPY_PATTERN builds on INCREASE_PATTERNS: the fixed tables are filled
 * only once the work arrays have their new slot. The counts job.dims.NumPATT and job.kvc.Nph are
 * read but not changed here, so a new slot lies outside them on return.
 */
#include "state/pattern_slots.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/listed_reflections.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/slack_constraints.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/vary_fix.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

// ---- the per-pattern work arrays ---------------------------------------------------------

// Table rows of the arrays with a pattern extent: the 30 reflection and point
// arrays, with WGHT (24) and Mhv (47).
constexpr std::array<int, 32> Pattern_Rows{21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 38,
                                           39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54};
constexpr int Y_Row = 49;

// Which extent of a row is the pattern.
std::size_t Pattern_Axis(Extent_Rule rule) {
    // The result is a 0-based index into the extents. The default covers every rule not named
    // here, so a listed row whose pattern extent is the first or third needs its own case; without
    // one its second extent would be resized as if it were the pattern.
    switch (rule) {
        case Extent_Rule::T: return 0;
        case Extent_Rule::Rx6xT:
        case Extent_Rule::Fx3RxT: return 2;
        default: return 1;
    }
}

// What a row becomes: its extents and counted bytes for the new count.
struct Row_Plan {
    std::array<std::int64_t, 3> extent{};
    // Bytes charged to ARRAY_MEMORY for the row. They can be fewer than the extents imply, as for
    // the row Y_Row with its spare column.
    std::int64_t counted = 0;
};

// Where new slot q (0-based) takes its data from, or -1 for a cleared slot.
struct Slot_Source {
    // With three old slots and removed = 1, new slots 0 and 1 come from old slots 0 and 2. With
    // removed = -1 each slot keeps its place. The result is not checked against the old extent: an
    // index past it is what makes Fill_And_Install clear the slot.
    int removed = -1;   // 0-based slot left out (DECREASE_PATTERNS), -1 none
    std::int64_t operator()(std::int64_t q) const { return removed >= 0 && q >= removed ? q + 1 : q; }
};

// Elements of one pattern, which is also the distance between two patterns in the data, since the
// first index runs fastest. Extents {100, 6, 4} with axis 2 give 600, so pattern slot 3 begins at
// element 1800. Extents after the axis are left out, which relies on the pattern being the slowest
// index.
template <class T>
std::size_t Slot_Elements(const Work_Array<T>& a, std::size_t axis) {
    std::size_t s = 1;
    for (std::size_t i = 0; i < axis; ++i) s *= a.extent[i];
    return s;
}

// Fills the prepared (reserved, empty) array from the old one, slot by slot,
// then puts it in place. Nothing here allocates: the storage was reserved.
template <class T>
void Fill_And_Install(Work_Array<T>& old, Work_Array<T>& fresh, const Row_Plan& plan, std::size_t axis,
                      Slot_Source source) {
    std::size_t new_slot = 1;
    for (std::size_t i = 0; i < axis; ++i) new_slot *= std::size_t(plan.extent[i]);
    const std::size_t new_slots = std::size_t(plan.extent[axis]);
    // An array not yet allocated counts as having no slots, so all its new slots come out cleared.
    const std::size_t old_slot = old.allocated ? Slot_Elements(old, axis) : 0;
    const std::size_t old_slots = old.allocated ? old.extent[axis] : 0;
    // If the size of a slot has changed too, only the leading elements common to both sizes are
    // carried over and the rest of the new slot is cleared.
    const std::size_t kept = std::min(old_slot, new_slot);
    for (std::size_t q = 0; q < new_slots; ++q) {
        const std::size_t from = std::size_t(source(std::int64_t(q)));
        if (from < old_slots && kept > 0) {
            auto first = old.data.begin() + std::ptrdiff_t(from * old_slot);
            // Elements are moved, not copied, so the old array is spent from here on. This is why
            // the filling waits until all the reservations have succeeded.
            fresh.data.insert(fresh.data.end(), std::make_move_iterator(first),
                              std::make_move_iterator(first + std::ptrdiff_t(kept)));
        }
        // Pads the slot to its full length with value-initialised elements: the whole slot when it
        // has no source, otherwise what is left after the kept part. Every slot must end at
        // exactly new_slot elements, or all later ones would be displaced.
        fresh.data.resize(fresh.data.size() + (new_slot - (from < old_slots ? kept : 0)));
    }
    fresh.extent = {std::size_t(plan.extent[0]), std::size_t(plan.extent[1]), std::size_t(plan.extent[2])};
    fresh.allocated = true;
    // After the swap `fresh` holds the old storage, and releasing it at once lets memory fall row
    // by row during the commit instead of at its end.
    std::swap(old, fresh);
    fresh.Release();
}

// Builds and installs every per-pattern array for `new_count` patterns,
// slot q of each taken from old slot source(q). Either every array is
// replaced or none is.
Slot_Status Resize_Pattern_Arrays(Job_State& job, int new_count, Slot_Source source) {
    // A local copy of the dimensions: the new count serves to work out the extents and is not
    // written back to the job.
    Run_Dimensions d = job.dims;
    d.NumPATT = new_count;
    std::array<Row_Plan, Pattern_Rows.size()> plan{};
    Work_Arrays fresh;
    std::int64_t pending = 0;   // counted bytes of the new arrays, held beside the old ones
    bool ok = true;
    for (std::size_t i = 0; i < Pattern_Rows.size() && ok; ++i) {
        // Row numbers start at 1, table positions at 0.
        const Work_Array_Row& row = Work_Array_Table()[std::size_t(Pattern_Rows[i] - 1)];
        Row_Plan& p = plan[i];
        p.extent = Work_Array_Extents(row, d, job.npatt);
        // Y keeps a spare column as VAR does; its counted bytes stay those of
        // the table (4 N T), so ARRAY_MEMORY is the full allocation's figure.
        if (row.number == Y_Row) p.extent[1] = std::max<std::int64_t>(p.extent[1], 2);
        // Old and new arrays exist together until the commit, so the new bytes must fit on top of
        // ARRAY_MEMORY, which still includes the old ones. With a limit of 100, 60 in use and 30
        // pending, a row of 10 passes and one of 11 does not. Subtracting from the limit keeps the
        // sum from overflowing on a huge row.
        ok = Work_Array_Counted_Bytes(row, d, job.npatt, p.counted) && p.counted >= 0 &&
             job.run.ARRAY_MEMORY + pending <= job.run.ARRAY_MEMORY_LIMIT - p.counted;
        if (!ok) break;
        pending += p.counted;
        Visit_Work_Array(
            row.number,
            [&](auto& a) {
                std::int64_t n = 0;
                // The element count is formed with overflow checks. A negative product turns into
                // a huge unsigned number and fails the comparison with max_size, so it is refused
                // as well.
                if (__builtin_mul_overflow(p.extent[0], p.extent[1], &n) || __builtin_mul_overflow(n, p.extent[2], &n) ||
                    std::uint64_t(n) > a.data.max_size()) {
                    ok = false;
                    return;
                }
                try {
                    // Only capacity is taken here and the size stays 0, because Fill_And_Install
                    // appends to the array and counts on never having to grow it.
                    a.data.reserve(std::size_t(n));
                } catch (const std::bad_alloc&) {
                    ok = false;
                } catch (const std::length_error&) {
                    ok = false;
                }
            },
            fresh);
    }
    // On this path the job's arrays have not been touched, and whatever was reserved goes away
    // with the local `fresh`.
    if (!ok) {
        WRITE_MESSAGE(job, " => Error Allocating the incremented Pattern Arrays");
        return Slot_Status::no_memory;
    }
    // Commit: nothing below can fail.
    for (std::size_t i = 0; i < Pattern_Rows.size(); ++i) {
        const Work_Array_Row& row = Work_Array_Table()[std::size_t(Pattern_Rows[i] - 1)];
        const std::size_t axis = Pattern_Axis(row.rule);
        Visit_Work_Array(
            row.number, [&](auto& old, auto& neu) { Fill_And_Install(old, neu, plan[i], axis, source); }, job.work,
            fresh);
        // The row's old bytes are replaced by its new ones in the total: a row going from 400 to
        // 600 adds 200. The per-row figure has to be updated with it, since the next resize
        // subtracts that figure.
        std::int64_t& counted = job.work.counted[std::size_t(row.number - 1)];
        job.run.ARRAY_MEMORY += plan[i].counted - counted;
        counted = plan[i].counted;
    }
    return Slot_Status::done;
}

// Copies slot `from` of every per-pattern array into slot `to` (0-based),
// both within the arrays' extents.
void Copy_Pattern_Slot(Work_Arrays& w, std::size_t from, std::size_t to) {
    for (int number : Pattern_Rows) {
        const std::size_t axis = Pattern_Axis(Work_Array_Table()[std::size_t(number - 1)].rule);
        Visit_Work_Array(
            number,
            [&](auto& a) {
                // An array that is not allocated, or has no such slot, is passed over without a
                // message. COPY_PATTERN therefore has to enlarge the arrays before it calls this.
                if (!a.allocated || from >= a.extent[axis] || to >= a.extent[axis]) return;
                const std::size_t s = Slot_Elements(a, axis);
                const auto first = a.data.begin() + std::ptrdiff_t(from * s);
                std::copy(first, first + std::ptrdiff_t(s), a.data.begin() + std::ptrdiff_t(to * s));
            },
            w);
    }
}

// ---- the fixed tables --------------------------------------------------------------------

// Copies the block of `size` entries at `from` to `to` in each table.
template <class... V>
void Copy_Block(std::size_t from, std::size_t to, std::size_t size, V&... tables) {
    (std::copy_n(tables.begin() + std::ptrdiff_t(from), size, tables.begin() + std::ptrdiff_t(to)), ...);
}

// The special reflections with room for pattern `patterns`, or nothing when
// the table already has it (or holds nothing to copy).
std::optional<Special_Reflections> Grown_Special_Reflections(const Special_Reflections& t, int patterns) {
    // An empty result means the present table can stay. The caller then has to check room and
    // patterns itself before copying a block.
    if (t.room == 0 || t.patterns >= patterns) return std::nullopt;
    Special_Reflections g;
    g.room = t.room;
    g.phases = t.phases;
    g.patterns = patterns;
    g.hkl_nvk.assign(std::size_t(g.room) * std::size_t(g.phases) * std::size_t(patterns), {});
    // With the pattern slowest, the old entries are exactly the front part of the larger table and
    // keep their indices; the added patterns follow as default entries.
    std::copy(t.hkl_nvk.begin(), t.hkl_nvk.end(), g.hkl_nvk.begin());   // pattern slowest
    return g;
}

}  // namespace

// ---- the pattern operations --------------------------------------------------------------

Slot_Status INCREASE_PATTERNS(Job_State& job) {
    // The ceiling is job.npatt, the number of slots the fixed tables were made for, and not the
    // memory available.
    const int old_count = job.dims.NumPATT;
    if (old_count + 1 > job.npatt) {
        WRITE_MESSAGE(job, " => Error increasing the number of Patterns. You have the maximum possible!");
        return Slot_Status::refused;
    }
    // A negative count is taken as no patterns, so the first increase gives one slot. The default
    // source keeps every existing slot in place.
    return Resize_Pattern_Arrays(job, std::max(old_count, 0) + 1, Slot_Source{});
}

// Takes pattern n (1-based) out of the per-pattern work arrays and moves the later ones down by
// one. The last remaining pattern cannot be removed.
Slot_Status DECREASE_PATTERNS(Job_State& job, int n) {
    const int old_count = job.dims.NumPATT;
    if (old_count <= 1) {
        WRITE_MESSAGE(job, " => Error decreasing the number of Patterns. You have 0 Patterns to delete!");
        return Slot_Status::refused;
    }
    if (n < 1 || n > old_count) {
        WRITE_MESSAGE(job, " => Error decreasing the number of Patterns. There is no Pattern " + std::to_string(n));
        return Slot_Status::refused;
    }
    // The source skips the 0-based slot n - 1. Removing pattern 2 of 3 leaves old patterns 1 and 3
    // as the new 1 and 2.
    return Resize_Pattern_Arrays(job, old_count - 1, Slot_Source{n - 1});
}

// Duplicates pattern n as pattern NumPATT + 1, in the work arrays and in the fixed tables. With a
// count of 0 every n is refused, as there is nothing to copy.
Slot_Status COPY_PATTERN(Job_State& job, int n) {
    const int count = job.dims.NumPATT, m = count + 1;
    if (m > job.npatt) {
        WRITE_MESSAGE(job, " => Error copying the Pattern. You already have the maximum number of patterns allowed!");
        return Slot_Status::refused;
    }
    if (n < 1 || n > count) {
        WRITE_MESSAGE(job, " => Error copying the Pattern. There is no Pattern " + std::to_string(n));
        return Slot_Status::refused;
    }
    // 0-based positions for the tables that begin with pattern 1. The shell tables below are
    // indexed by the pattern number itself, so they take n and m instead; mixing the two would hit
    // the neighbouring pattern.
    const auto src = std::size_t(n - 1), dst = std::size_t(m - 1);
    // Prepare the copies that hold texts and lists, then the arrays.
    Pattern_Entry pattern;
    // These locals hold everything whose copying may allocate. Once they are filled, the commit
    // only has to move them.
    Vary_Fix_Entry vary_fix;
    Irf_Entry irf;
    std::array<Phase_Pattern_Entry, NPHT> in_phase;
    std::array<std::string, 4> shell;
    std::optional<Special_Reflections> special;
    try {
        pattern = job.patt.pattern[src];
        vary_fix = job.vary_fix.pattern[src];
        irf = job.irf.pattern[src];
        for (int p = 1; p <= NPHT; ++p) in_phase[std::size_t(p - 1)] = job.phase.In_Pattern(p, n);
        const Shell_State& sh = job.shell;
        shell = {sh.CODEFIL[std::size_t(n)], sh.DATA_EXT[std::size_t(n)], sh.IRF_FILE_NAME[std::size_t(n)],
                 sh.TEMP_FILE[std::size_t(n)]};
        special = Grown_Special_Reflections(job.special_refl, m);
    } catch (const std::bad_alloc&) {
        WRITE_MESSAGE(job, " => Error copying the Pattern. Not enough memory");
        return Slot_Status::no_memory;
    }
    // The new slot of the work arrays first: nothing is copied without it.
    const Slot_Status status = INCREASE_PATTERNS(job);
    // A failed increase has already written its own message, and the prepared copies are simply
    // dropped.
    if (status != Slot_Status::done) return status;

    job.patt.pattern[dst] = std::move(pattern);
    job.vary_fix.pattern[dst] = std::move(vary_fix);
    job.irf.pattern[dst] = std::move(irf);
    for (int p = 1; p <= NPHT; ++p) job.phase.In_Pattern(p, m) = std::move(in_phase[std::size_t(p - 1)]);
    Shell_State& sh = job.shell;
    sh.CODEFIL[std::size_t(m)] = std::move(shell[0]);
    sh.DATA_EXT[std::size_t(m)] = std::move(shell[1]);
    sh.IRF_FILE_NAME[std::size_t(m)] = std::move(shell[2]);
    sh.TEMP_FILE[std::size_t(m)] = std::move(shell[3]);
    sh.INTEGRATED_DATA[std::size_t(m)] = bool(sh.INTEGRATED_DATA[std::size_t(n)]);
    job.kvc_frame.Pattern_Refined[dst] = job.kvc_frame.Pattern_Refined[src];
    job.kvc_frame.Pattern_Weight[dst] = job.kvc_frame.Pattern_Weight[src];
    // Pattern_Use may be shorter than the pattern tables, so it is written only where the slot
    // exists. Testing dst is enough, because src is smaller.
    if (dst < job.codes.Pattern_Use.size()) job.codes.Pattern_Use[dst] = job.codes.Pattern_Use[src];

    // Each pattern's slot is one block of every parameter table.
    Pattern_Globals& g = job.globals;
    // Codes and parameter numbers are copied with the values, so the new pattern's parameters
    // carry the same numbers as those of pattern n until they are numbered again.
    Copy_Block(Pattern_Globals::Index(Global_Slot::Zero, n), Pattern_Globals::Index(Global_Slot::Zero, m),
               NGL, g.value, g.code, g.number);
    Phase_Params& pp = job.phase_params;
    Copy_Block(Phase_Params::Index(1, Phase_Slot::Scale, n), Phase_Params::Index(1, Phase_Slot::Scale, m),
               Phase_Params::Slot_Size, pp.value, pp.code, pp.number);
    Copy_Block(src * NPHT, dst * NPHT, NPHT, job.profile.in_pattern);
    // The enlarged table has to be in place before its block is copied, since the old one may have
    // no entries for pattern m.
    if (special) job.special_refl = std::move(*special);
    Special_Reflections& t = job.special_refl;
    if (t.room > 0 && t.patterns >= m) {
        // One pattern's block is room times phases entries. With room 10 and 16 phases, the third
        // pattern begins at entry 320.
        const std::size_t slot = std::size_t(t.room) * std::size_t(t.phases);
        Copy_Block(src * slot, dst * slot, slot, t.hkl_nvk);
    }

    // Fills the slot that INCREASE_PATTERNS added; both indices lie within the enlarged extents.
    Copy_Pattern_Slot(job.work, src, dst);
    return Slot_Status::done;
}

// ---- the phase ---------------------------------------------------------------------------

Slot_Status COPY_PHASE(Job_State& job, int n) {
    // Phase n is duplicated as phase Nph + 1, for which the fixed tables need a free slot among
    // their NPHT.
    const int nph = job.kvc.Nph;
    if (nph >= NPHT) {
        WRITE_MESSAGE(job, " => Error copying the Phase. You already have the maximum number of phases allowed!");
        return Slot_Status::refused;
    }
    if (n < 1 || n > nph) {
        WRITE_MESSAGE(job, " => Error copying the Phase. There is no Phase " + std::to_string(n));
        return Slot_Status::refused;
    }
    // A negative atom count is taken as 0, so it cannot shift the positions of the phases after
    // it.
    auto Nat = [&](int p) { return std::max(job.phase.phase[std::size_t(p - 1)].Nat, 0); };
    // The atoms of all phases lie one after another in phase order. With 3, 5 and 2 atoms, copying
    // phase 2 gives first = 3, nat = 5 and total = 10, so atoms 3 to 7 are copied to 10 to 14
    // (0-based).
    int total = 0, first = 0;
    for (int p = 1; p <= nph; ++p) total += Nat(p);
    for (int p = 1; p < n; ++p) first += Nat(p);
    const int nat = Nat(n);
    // The atom tables have a fixed length of NATS, so the copy must fit behind the atoms already
    // there.
    if (total + nat > NATS) {
        WRITE_MESSAGE(job, " => Error copying the Phase. The maximum number of atoms allowed was superada!");
        return Slot_Status::refused;
    }
    const int q = nph + 1;
    const auto s = std::size_t(n - 1), d = std::size_t(q - 1);
    const int npatt = job.npatt;

    // Prepare every copy that allocates.
    Phase_Entry phase;
    Profile_Phase_Entry profile;
    std::vector<Phase_Pattern_Entry> in_pattern;
    Soft_Constraints soft;
    std::vector<Slack_Constraint> slack;
    Phase_Crystal_Entry crystal;
    Kvec_Codes kvec;
    std::array<std::vector<std::string>, 3> atom_texts;
    try {
        phase = job.phase.phase[s];
        profile = job.profile.phase[s];
        in_pattern.reserve(std::size_t(npatt));
        // All npatt slots are taken, not only the patterns in use, so a pattern added later finds
        // the phase's entry already copied.
        for (int k = 1; k <= npatt; ++k) in_pattern.push_back(job.phase.In_Pattern(n, k));
        soft = job.closing.soft[s];
        // The constraints of a phase are a block of NCONST entries, and the whole block is taken
        // whatever the phase's Count says.
        slack.assign(job.slack.entry.begin() + std::ptrdiff_t(s * NCONST),
                     job.slack.entry.begin() + std::ptrdiff_t((s + 1) * NCONST));
        const Phase_Crystal_Entry& from = job.crystal.phase[s];
        // The space group, magnetic group and cell as whole records, each its
        // own copy; the basis functions stay the target's.
        crystal.Cell = from.Cell;
        crystal.SpG = from.SpG;
        crystal.MGp = from.MGp;
        crystal.Kvec = from.Kvec;
        crystal.Magnetic_Symmetry_Text = from.Magnetic_Symmetry_Text;
        crystal.MagMat = from.MagMat;
        crystal.Ext_Model = from.Ext_Model;
        crystal.SpG_Operators = from.SpG_Operators;
        crystal.Mag_Rot = from.Mag_Rot;
        crystal.Mag_Phase = from.Mag_Phase;
        crystal.Mag_Index = from.Mag_Index;
        crystal.Op_Index = from.Op_Index;
        crystal.Op_Rot = from.Op_Rot;
        crystal.Op_Trans = from.Op_Trans;
        kvec = job.codes.Kvec[s];
        // Only the text columns of the atoms are prepared here, as strings may need memory; the
        // numeric columns are copied straight within their tables at the end.
        const Atom_Tables& at = job.atoms;
        const std::vector<std::string>* texts[3] = {&at.Label, &at.Species, &at.Comment_Text};
        for (int i = 0; i < 3; ++i)
            atom_texts[std::size_t(i)].assign(texts[i]->begin() + first, texts[i]->begin() + first + nat);
    } catch (const std::bad_alloc&) {
        WRITE_MESSAGE(job, " => Error copying the Phase. Not enough memory");
        return Slot_Status::no_memory;
    }

    // Commit. What is not copied stays the target's.
    Phase_Entry& to = job.phase.phase[d];
    // The target's own flags are put into the prepared copy first, because the move that follows
    // replaces the whole entry.
    phase.Domain_Set = to.Domain_Set;
    phase.Mag_Merge = to.Mag_Merge;
    phase.Mag_Only = to.Mag_Only;
    phase.Save_Mag_Strf = to.Save_Mag_Strf;
    phase.HKL_Check_Phase = to.HKL_Check_Phase;
    phase.Magnetic_SG_Phase = to.Magnetic_SG_Phase;
    to = std::move(phase);
    job.profile.phase[d] = std::move(profile);
    for (int k = 1; k <= npatt; ++k) {
        Phase_Pattern_Entry& e = job.phase.In_Pattern(q, k);
        // The swap puts the target's own HKL_Check_File into the prepared entry, so it comes back
        // when that entry is moved over the target. Moving first would leave the name belonging to
        // phase n.
        in_pattern[std::size_t(k - 1)].HKL_Check_File.swap(e.HKL_Check_File);
        e = std::move(in_pattern[std::size_t(k - 1)]);
        job.profile.In_Pattern(q, k) = job.profile.In_Pattern(n, k);
    }
    job.closing.soft[d] = std::move(soft);
    std::move(slack.begin(), slack.end(), job.slack.entry.begin() + std::ptrdiff_t(d * NCONST));
    job.slack.Count[d] = job.slack.Count[s];
    Phase_Crystal_Entry& cto = job.crystal.phase[d];
    // The basis functions are taken out of the target before it is overwritten; after the
    // assignment they would be lost.
    crystal.Basis_Real = std::move(cto.Basis_Real);
    crystal.Basis_Imag = std::move(cto.Basis_Imag);
    cto = std::move(crystal);
    job.codes.Kvec[d] = std::move(kvec);
    job.codes.Cell_Set[d] = job.codes.Cell_Set[s];
    job.stfac.phase[d] = job.stfac.phase[s];
    job.stfac.Moments_Converted[d] = job.stfac.Moments_Converted[s];
    job.stfac.Structure_Ready[d] = false;   // its cache is built afresh

    // The phase's parameters in every pattern: one entry of each (phase, k)
    // pair, the phase fastest.
    Phase_Params& pp = job.phase_params;
    // Since the phase runs fastest, the values of one phase are scattered through the table and
    // are copied one by one, not as a block. Codes and parameter numbers go along unchanged, as in
    // COPY_PATTERN.
    for (int k = 1; k <= npatt; ++k)
        for (int i = 1; i <= MPAR; ++i) {
            const std::size_t a = Phase_Params::Index(n, i, k), b = Phase_Params::Index(q, i, k);
            pp.value[b] = pp.value[a];
            pp.code[b] = pp.code[a];
            pp.number[b] = pp.number[a];
        }

    // The atoms, appended after the last atom of the job.
    Atom_Tables& at = job.atoms;
    const auto f = std::size_t(first), t = std::size_t(total), count = std::size_t(nat);
    std::move(atom_texts[0].begin(), atom_texts[0].end(), at.Label.begin() + std::ptrdiff_t(t));
    std::move(atom_texts[1].begin(), atom_texts[1].end(), at.Species.begin() + std::ptrdiff_t(t));
    std::move(atom_texts[2].begin(), atom_texts[2].end(), at.Comment_Text.begin() + std::ptrdiff_t(t));
    // Source and target ranges cannot overlap, since the target begins behind the last atom in
    // use. A phase without atoms gives count 0 and copies nothing.
    Copy_Block(f, t, count, at.In, at.Fin, at.N_t, at.Spc, at.Mag, at.Vek, at.Nki, at.DEG, at.KIND, at.Mult, at.Radius);
    // Each atom parameter has its own run of NATS entries, so the same atom range is copied once
    // per parameter, offset by the start of that run. For k = 2 the copy goes from NATS + f to
    // NATS + t.
    for (int k = 1; k <= NAT_P; ++k) {
        const std::size_t row = std::size_t(NATS) * std::size_t(k - 1);
        Copy_Block(row + f, row + t, count, at.value, at.code, at.number);
    }
    // Dep and Dvek are laid out the same way, with one run of NATS atoms for each of the MAX_NKI
    // indices.
    for (int j = 1; j <= MAX_NKI; ++j) {
        const std::size_t row = std::size_t(NATS) * std::size_t(j - 1);
        Copy_Block(row + f, row + t, count, at.Dep, at.Dvek);
    }
    return Slot_Status::done;
}

}  // namespace Korvel
