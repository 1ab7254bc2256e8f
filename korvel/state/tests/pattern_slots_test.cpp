/*
 * Checks that patterns and phases can be added, removed and copied in a job without disturbing the
 * others. The tests fill the work arrays and per-pattern or per-phase tables with marked values,
 * call one slot function, and compare slot by slot with a state kept or built alike beforehand.
 * The slot functions leave the counts NumPATT and Nph alone; a caller that goes on with the new
 * slot sets them itself. The last tests send a copied pattern or phase through the control-file
 * writer and reader, so that a copy also has to survive as text.
 */
#include "state/pattern_slots.hpp"

#include <gtest/gtest.h>

#include <complex>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "control_file/compare_states.hpp"
#include "control_file/control_file.hpp"
#include "math/fixed_format.hpp"
#include "math/free_format.hpp"
#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/slack_constraints.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/vary_fix.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

// The rows with a pattern extent: the 30 reflection and point arrays, WGHT and Mhv.
const std::vector<int> Rows{21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 38,
                            39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54};

// Gives the index of the extent that counts patterns. The first index runs fastest in `data`, so a
// slot is one contiguous run only if this extent is the array's last; the stride computed in
// Slot_Difference and Not_Cleared depends on that.
std::size_t Axis(int row) {
    if (row == 24) return 0;          // WGHT: one record per pattern
    if (row == 46 || row == 47) return 2;   // REFS (R x 6 x T), Mhv (3 x R x T)
    return 1;
}

// Distinct values for every element, KR above 2^31.
void Put(std::uint8_t& x, std::size_t i, int) { x = std::uint8_t(i % 2); }
// The low 32 bits of 2^33 are zero, so a copy made through a 32-bit integer would keep just 7 * i
// + row and show up as a difference.
void Put(std::int64_t& x, std::size_t i, int row) { x = (std::int64_t(1) << 33) + std::int64_t(i) * 7 + row; }
void Put(std::string& x, std::size_t i, int row) { x = "reflection line " + std::to_string(i) + " of " + std::to_string(row); }
// WGHT has one record per pattern, so `i` is the slot itself, and the first coefficient tells the
// records apart.
void Put(Weight_Record& x, std::size_t i, int) { x.refine = i % 2 == 0, x.coeff = {float(i), 1, 2, 3, 4, 5}; }
void Put(std::int32_t& x, std::size_t i, int row) { x = std::int32_t(i) + 1000 * row; }
void Put(float& x, std::size_t i, int row) { x = float(i) + 0.25f * float(row); }
void Put(std::complex<float>& x, std::size_t i, int row) { x = {float(i), float(row)}; }
// The remainder keeps the value within a signed byte. With 15 values per slot (3 x 5),
// neighbouring slots still start at different values: 0, 15, 30.
void Put(std::int8_t& x, std::size_t i, int) { x = std::int8_t(i % 100); }

// Goes by the current size of each array, so it has to run after the allocation. It also
// overwrites the initial weighting records and the spare second column of Y and VAR.
void Mark(Work_Arrays& w) {
    for (int row : Rows)
        Visit_Work_Array(row, [&](auto& a) { for (std::size_t i = 0; i < a.size(); ++i) Put(a.data[i], i, row); }, w);
}

// Slot a (0-based) of a row in x against slot b in y; "" when equal.
std::string Slot_Difference(Work_Arrays& x, std::size_t a, Work_Arrays& y, std::size_t b) {
    // Collects the names of the rows that differ, so a failed check tells which arrays were moved
    // wrongly.
    std::string out;
    for (int row : Rows)
        Visit_Work_Array(
            row,
            [&](auto& u, auto& v) {
                const std::size_t ax = Axis(row);
                // `s` is the number of elements in one slot, the product of the extents before the
                // pattern axis. For REFS with 5 reflections, 6 values and 3 patterns it is 30, so
                // slot 2 is elements 60 to 89.
                std::size_t s = 1;
                for (std::size_t i = 0; i < ax; ++i) s *= u.extent[i];
                // The bounds come first: a slot beyond either array counts as a difference, and
                // std::equal is not run past the end. The stride of `u` serves for both arrays, so
                // `x` and `y` must have the same point and reflection dimensions.
                if (a >= u.extent[ax] || b >= v.extent[ax] || !std::equal(u.data.begin() + std::ptrdiff_t(a * s),
                                                                          u.data.begin() + std::ptrdiff_t((a + 1) * s),
                                                                          v.data.begin() + std::ptrdiff_t(b * s)))
                    out += Work_Array_Table()[std::size_t(row - 1)].name + std::string(" ");
            },
            x, y);
    return out;
}

// Whether slot a of every row holds the value of a fresh array.
std::string Not_Cleared(Work_Arrays& x, std::size_t a) {
    // Names the rows that still hold something, as Slot_Difference does; an empty result means the
    // slot is clear.
    std::string out;
    for (int row : Rows)
        Visit_Work_Array(
            row,
            [&](auto& u) {
                using T = typename std::decay_t<decltype(u.data)>::value_type;
                const std::size_t ax = Axis(row);
                std::size_t s = 1;
                for (std::size_t i = 0; i < ax; ++i) s *= u.extent[i];
                // T{} is the fresh value for whatever the row holds: zero for numbers, an empty
                // string, a default Weight_Record. The loop leaves at the first element that
                // differs, so a row is named once.
                for (std::size_t i = a * s; i < (a + 1) * s; ++i)
                    if (!(u.data[i] == T{})) {
                        out += Work_Array_Table()[std::size_t(row - 1)].name + std::string(" ");
                        break;
                    }
            },
            x);
    return out;
}

// Members are built in the order they are declared: `owned` must precede `job`, which refers to
// it, and `job` must precede `hooks`, which records for it.
struct Pattern_Slots : ::testing::Test {
    std::unique_ptr<Job_State> owned = std::make_unique<Job_State>();
    Job_State& job = *owned;
    Recording_Hooks* hooks = Testing::Record_Messages(job);
    // Small dimensions: R 5, N 7, so every slot holds a few elements.
    void Allocate(int patterns, Job_State* j = nullptr) {
        // Without `j` the fixture's job is used; the test of both slot counts passes a job of its
        // own. The tests call this again for each case, so a case starts from the same marks
        // whatever the previous one did.
        Job_State& t = j ? *j : job;
        t.dims = Run_Dimensions{patterns, 7, 5, 3, 2};
        ALLOCATE_WORK_ARRAYS(t);
        Mark(t.work);
    }
};


// ---- adding and removing a slot ----------------------------------------------------------

TEST_F(Pattern_Slots, LimitsOfTheCount) {
    struct Case {
        int patterns;
        bool increase;
        Slot_Status status;
        const char* text;
    };
    // The count may grow to 80 and shrink to 1. From 79 the increase still succeeds; at 80 it is
    // refused, and so is removing the last pattern.
    const Case cases[] = {
        {79, true, Slot_Status::done, nullptr},
        {0, true, Slot_Status::done, nullptr},   // one slot, two for Y and VAR
        {80, true, Slot_Status::refused, " => Error increasing the number of Patterns. You have the maximum possible!"},
        {1, false, Slot_Status::refused, " => Error decreasing the number of Patterns. You have 0 Patterns to delete!"},
        {2, false, Slot_Status::done, nullptr},
    };
    for (const Case& c : cases) {
        Allocate(c.patterns);
        hooks->lines.clear();
        // Copied before the call, so that a refusal can be shown to leave the arrays untouched.
        const Work_Arrays before = job.work;
        const Slot_Status s = c.increase ? INCREASE_PATTERNS(job) : DECREASE_PATTERNS(job, 1);
        EXPECT_EQ(s, c.status) << c.patterns;
        EXPECT_EQ(job.dims.NumPATT, c.patterns);   // the caller changes the count
        if (c.text) {
            EXPECT_EQ(hooks->lines, std::vector<std::string>{c.text});
            EXPECT_TRUE(job.work == before);
        } else {
            EXPECT_TRUE(hooks->lines.empty());
            // The extents follow the new count although NumPATT does not. From 0 patterns `now` is
            // 1, and from 2 after a removal it is 1 as well; in both cases Y and VAR keep two
            // columns.
            const std::size_t now = std::size_t(c.patterns + (c.increase ? 1 : -1));
            EXPECT_EQ(job.work.refl.IREFS.extent[1], now);
            EXPECT_EQ(job.work.refl.WGHT.extent[0], now);
            EXPECT_EQ(job.work.refl.Mhv.extent[2], now);
            EXPECT_EQ(job.work.refl.REFS.extent[2], now);
            EXPECT_EQ(job.work.point.KR.extent[1], now);
            EXPECT_EQ(job.work.point.Y.extent[1], std::max<std::size_t>(now, 2));
            EXPECT_EQ(job.work.point.VAR.extent[1], std::max<std::size_t>(now, 2));
        }
        // Code_ph and Aux_Arr have no pattern extent of the run.
        EXPECT_TRUE(job.work.refl.Code_ph == before.refl.Code_ph);
        EXPECT_TRUE(job.work.refl.Aux_Arr == before.refl.Aux_Arr);
    }
}

TEST_F(Pattern_Slots, IncreaseKeepsEverySlotAndClearsTheNewOne) {
    Allocate(3);
    Work_Arrays before = job.work;
    ASSERT_EQ(INCREASE_PATTERNS(job), Slot_Status::done);
    for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(Slot_Difference(job.work, p, before, p), "") << p;
    // Refers to the member itself, not to a copy, so after the second Allocate below it shows the
    // newly sized arrays.
    Work_Arrays& w = job.work;
    // The last point of the third pattern is still beyond 32 bits after the move into the larger
    // array.
    EXPECT_GT(w.point.KR(6, 2), std::int64_t(1) << 31);
    // The new slot: cleared, its weighting record the initial one (a
    // fresh Weight_Record).
    EXPECT_EQ(w.refl.WGHT(3), Weight_Record{});
    EXPECT_EQ(Not_Cleared(w, 3), "");

    // From one pattern Y gets two columns; the spare of VAR goes with it.
    Allocate(1);
    before = job.work;
    ASSERT_EQ(INCREASE_PATTERNS(job), Slot_Status::done);
    EXPECT_EQ(Slot_Difference(job.work, 0, before, 0), "");
    // With one pattern VAR already has two columns of 7 points. All 14 marked values must be at
    // the front of the new array: the spare column becomes the second pattern's as it stands and
    // is not cleared.
    EXPECT_TRUE(std::equal(before.point.VAR.data.begin(), before.point.VAR.data.end(), w.point.VAR.data.begin()));
}

TEST_F(Pattern_Slots, DecreaseMovesThePatternsBehindDown) {
    struct Case {
        int patterns, n;
        std::vector<int> from;   // old slot (1-based) of each new slot
    };
    // Removing slot 2 of 3 leaves old slots 1 and 3, so the third moves into place 2. Removing the
    // last slot moves nothing, and removing the first moves each of the others down by one.
    const Case cases[] = {{3, 2, {1, 3}}, {2, 1, {2}}, {3, 3, {1, 2}}, {3, 1, {2, 3}}};
    for (const Case& c : cases) {
        Allocate(c.patterns);
        Work_Arrays before = job.work;
        ASSERT_EQ(DECREASE_PATTERNS(job, c.n), Slot_Status::done);
        for (std::size_t p = 0; p < c.from.size(); ++p)
            EXPECT_EQ(Slot_Difference(job.work, p, before, std::size_t(c.from[p] - 1)), "")
                << c.patterns << " patterns, n " << c.n << ", slot " << p + 1;
        EXPECT_EQ(job.work.refl.WGHT.size(), c.from.size());   // WGHT goes with its patterns
    }
    // One pattern left: Y and VAR keep a second, cleared column.
    Allocate(2);
    ASSERT_EQ(DECREASE_PATTERNS(job, 1), Slot_Status::done);
    // Old slot 2 has moved to slot 1. Without the clearing, its marked values would remain in the
    // second column and could be taken for data.
    for (const auto* a : {&job.work.point.Y, &job.work.point.VAR}) {
        ASSERT_EQ(a->extent[1], 2u);
        for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ((*a)(i, 1), 0.0f);
    }
}

// The counted bytes with the standard dimensions, as the full allocation
// gives them (see work_arrays_test.cpp): 13,106,813 for one pattern,
// 18,606,838 for two.
TEST_F(Pattern_Slots, ArrayMemoryIsThatOfAFullAllocation) {
    job.dims = Run_Dimensions{};
    ALLOCATE_WORK_ARRAYS(job);
    EXPECT_EQ(job.run.ARRAY_MEMORY, 13106813);
    ASSERT_EQ(INCREASE_PATTERNS(job), Slot_Status::done);
    // The second pattern costs 5,500,025 bytes more. Y and VAR add nothing to that, having two
    // columns already for one pattern.
    EXPECT_EQ(job.run.ARRAY_MEMORY, 18606838);
    Job_State two;
    two.dims = Run_Dimensions{};
    two.dims.NumPATT = 2;
    ALLOCATE_WORK_ARRAYS(two);
    // Growing from one pattern and allocating for two at once must count the same bytes; otherwise
    // the total would drift with each added or removed slot.
    EXPECT_EQ(job.work.counted, two.work.counted);
    // The increase left NumPATT at 1, so the test sets it to the real number of slots before one
    // is removed.
    job.dims.NumPATT = 2;
    ASSERT_EQ(DECREASE_PATTERNS(job, 1), Slot_Status::done);
    EXPECT_EQ(job.run.ARRAY_MEMORY, 13106813);
    // Released, everything is given back.
    DEALLOCATE_WORK_ARRAYS(job);
    EXPECT_EQ(job.run.ARRAY_MEMORY, 0);
}

// Old and new arrays exist side by side during a resize, so it can fail partway. The arrays must
// then be as before, and the bytes counted for the new arrays already made must be given back.
TEST_F(Pattern_Slots, AFailedAllocationChangesNothing) {
    for (bool increase : {true, false}) {
        Allocate(3);
        // Room for the first new arrays only: both sets are held at the peak.
        job.run.ARRAY_MEMORY_LIMIT = job.run.ARRAY_MEMORY + 200;
        hooks->lines.clear();
        const Work_Arrays before = job.work;
        const std::int64_t memory = job.run.ARRAY_MEMORY;
        EXPECT_EQ(increase ? INCREASE_PATTERNS(job) : DECREASE_PATTERNS(job, 2), Slot_Status::no_memory);
        EXPECT_EQ(hooks->lines, std::vector<std::string>{" => Error Allocating the incremented Pattern Arrays"});
        EXPECT_TRUE(job.work == before);
        EXPECT_EQ(job.run.ARRAY_MEMORY, memory);
        // A copy does not start either.
        if (increase) {
            // Gives the source pattern a set value, so that the comparison of `patt` covers a
            // table copy begun before the allocation failed.
            job.patt.pattern[0].Job = 1;
            const Pattern_Flags patt = job.patt;
            EXPECT_EQ(COPY_PATTERN(job, 1), Slot_Status::no_memory);
            EXPECT_TRUE(job.patt == patt);
            EXPECT_TRUE(job.work == before);
        }
        // The same job is used for the second round, whose Allocate would otherwise run into the
        // lowered limit.
        job.run.ARRAY_MEMORY_LIMIT = INT64_MAX;
    }
}

// ---- copying a pattern -------------------------------------------------------------------

// Distinct values in every per-pattern table of slot n.
void Mark_Pattern(Job_State& job, int n) {
    // `n` counts from 1, and values depend on it so that slots can be told apart. Some members are
    // strings or vectors of a length set by `n`, so the comparison also covers contents held
    // outside the entry.
    Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
    p.Job = n, p.Thmin = 10.0f * float(n), p.Exc_Low[3] = float(n), p.Scatt.resize(std::size_t(n));
    p.Laue_Files = {"set" + std::to_string(n) + ".int"};
    job.vary_fix.pattern[std::size_t(n - 1)] = {true, false, "VARY xyz " + std::to_string(n), ""};
    for (int k = 1; k <= NGL; ++k) {
        job.globals.value[Pattern_Globals::Index(k, n)] = float(k * n);
        job.globals.code[Pattern_Globals::Index(k, n)] = float(k + n);
        job.globals.number[Pattern_Globals::Index(k, n)] = k - n;
    }
    for (int ph = 1; ph <= NPHT; ++ph) {
        // Marks every seventh parameter, which is enough here because Pattern_Difference compares
        // the whole run of a pattern, unmarked values included.
        for (int k = 1; k <= MPAR; k += 7) {
            job.phase_params.value[Phase_Params::Index(ph, k, n)] = float(ph + k + n);
            job.phase_params.code[Phase_Params::Index(ph, k, n)] = float(ph * 10 + n);
            job.phase_params.number[Phase_Params::Index(ph, k, n)] = ph * 100 + n;
        }
        job.phase.In_Pattern(ph, n).Irf = ph + n;
        job.phase.In_Pattern(ph, n).HKL_Check_File = "p" + std::to_string(ph) + "_" + std::to_string(n) + ".hkl";
        job.profile.In_Pattern(ph, n).Num_ScaleFact = ph * n;
    }
    // The shell's tables are indexed by `n` itself, unlike the others, which use n - 1: index 0 of
    // CODEFIL is the job's own name, as Read sets it below.
    job.shell.CODEFIL[std::size_t(n)] = "data" + std::to_string(n);
    job.shell.DATA_EXT[std::size_t(n)] = ".x" + std::to_string(n);
    job.shell.IRF_FILE_NAME[std::size_t(n)] = "res" + std::to_string(n) + ".irf";
    job.shell.TEMP_FILE[std::size_t(n)] = "points" + std::to_string(n) + ".spr";
    // True for pattern 1 alone. Copying 1 over 4 therefore has to change this flag, and
    // Pattern_Refined too, which goes from 0 to 1.
    job.shell.INTEGRATED_DATA[std::size_t(n)] = n == 1;
    job.kvc_frame.Pattern_Refined[std::size_t(n - 1)] = n % 2;
    job.kvc_frame.Pattern_Weight[std::size_t(n - 1)] = 0.1f * float(n);
    job.irf.pattern[std::size_t(n - 1)].IRF_Title = "bank " + std::to_string(n);
}

// What differs between slots a and b of the per-pattern tables.
std::string Pattern_Difference(const Job_State& x, int a, const Job_State& y, int b) {
    std::string out;
    auto check = [&](bool same, const char* name) {
        if (!same) out += std::string(name) + " ";
    };
    // Both slots are given from 1. These are the indices for tables that start at pattern 1; the
    // shell's tables use `a` and `b` directly.
    const auto i = std::size_t(a - 1), j = std::size_t(b - 1);
    check(x.patt.pattern[i] == y.patt.pattern[j], "patt");
    check(x.vary_fix.pattern[i] == y.vary_fix.pattern[j], "vary_fix");
    check(x.irf.pattern[i] == y.irf.pattern[j], "irf");
    // Compares `size` consecutive elements from two offsets. It suits the flat tables, where the
    // values of one pattern stand together.
    auto block = [](const auto& u, std::size_t from, const auto& v, std::size_t to, std::size_t size) {
        return std::equal(u.begin() + std::ptrdiff_t(from), u.begin() + std::ptrdiff_t(from + size),
                          v.begin() + std::ptrdiff_t(to));
    };
    // Takes Zero as the first global of a pattern, so the NGL values from there are the pattern's
    // whole set.
    const std::size_t g1 = Pattern_Globals::Index(Global_Slot::Zero, a),
                      g2 = Pattern_Globals::Index(Global_Slot::Zero, b);
    check(block(x.globals.value, g1, y.globals.value, g2, NGL) && block(x.globals.code, g1, y.globals.code, g2, NGL) &&
              block(x.globals.number, g1, y.globals.number, g2, NGL),
          "globals");
    // Starts at Scale of phase 1, the first parameter of the pattern, and runs over Slot_Size
    // values, which takes in the other phases too.
    const std::size_t p1 = Phase_Params::Index(1, Phase_Slot::Scale, a),
                      p2 = Phase_Params::Index(1, Phase_Slot::Scale, b), z = Phase_Params::Slot_Size;
    check(block(x.phase_params.value, p1, y.phase_params.value, p2, z) &&
              block(x.phase_params.code, p1, y.phase_params.code, p2, z) &&
              block(x.phase_params.number, p1, y.phase_params.number, p2, z),
          "phase_params");
    // The entries of a pattern's phases stand together, NPHT to a pattern: pattern 3 starts at 2 *
    // NPHT.
    check(block(x.phase.in_pattern, i * NPHT, y.phase.in_pattern, j * NPHT, NPHT), "phase.in_pattern");
    check(block(x.profile.in_pattern, i * NPHT, y.profile.in_pattern, j * NPHT, NPHT), "profile.in_pattern");
    const Shell_State &s = x.shell, &t = y.shell;
    const auto k = std::size_t(a), l = std::size_t(b);
    check(s.CODEFIL[k] == t.CODEFIL[l] && s.DATA_EXT[k] == t.DATA_EXT[l] && s.IRF_FILE_NAME[k] == t.IRF_FILE_NAME[l] &&
              s.TEMP_FILE[k] == t.TEMP_FILE[l] && s.INTEGRATED_DATA[k] == t.INTEGRATED_DATA[l],
          "shell");
    check(x.kvc_frame.Pattern_Refined[i] == y.kvc_frame.Pattern_Refined[j] &&
              x.kvc_frame.Pattern_Weight[i] == y.kvc_frame.Pattern_Weight[j],
          "kvc_frame");
    return out;
}

TEST_F(Pattern_Slots, CopyFillsTheNextSlotLikeTheSource) {
    Allocate(3);
    // A separate job filled by the same calls, not a copy of the tested one. It stays untouched
    // and serves as the reference for both the source slots and the new one.
    Job_State before;
    before.dims = job.dims;
    before.work = job.work;
    // Slot 4 holds something else before: the copy replaces all of it.
    for (int n = 1; n <= 4; ++n) {
        Mark_Pattern(before, n);
        Mark_Pattern(job, n);
    }
    ASSERT_EQ(COPY_PATTERN(job, 1), Slot_Status::done);
    // The copy fills slot 4 but does not count it; until the caller raises NumPATT the run still
    // has three patterns.
    EXPECT_EQ(job.dims.NumPATT, 3);
    EXPECT_EQ(Pattern_Difference(job, 4, before, 1), "");
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(Pattern_Difference(job, n, before, n), "") << n;
    // Work-array slots count from 0 and table slots from 1, so slot 3 against 0 here is again
    // pattern 4 against pattern 1.
    EXPECT_EQ(Slot_Difference(job.work, 3, before.work, 0), "");   // WGHT and Mhv too
    for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(Slot_Difference(job.work, p, before.work, p), "") << p;
    // KR above 2^31 and all six REFS values of each reflection.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(job.work.point.KR(i, 3), before.work.point.KR(i, 0));
    EXPECT_GT(job.work.point.KR(0, 3), std::int64_t(1) << 31);
    for (std::size_t r = 0; r < 5; ++r)
        for (std::size_t v = 0; v < 6; ++v) EXPECT_EQ(job.work.refl.REFS(r, v, 3), before.work.refl.REFS(r, v, 0));
    EXPECT_TRUE(job.work.refl.Code_ph == before.work.refl.Code_ph);
}

// The limit is the number of slots the job was built with, whether 80 or the editor's 7: a copy
// from the last slot but one still succeeds and fills the last, while a full job is refused.
TEST_F(Pattern_Slots, CopyLimitsInBothBuilds) {
    struct Case {
        int slots, patterns;
        Slot_Status status;
    };
    const char* refusal = " => Error copying the Pattern. You already have the maximum number of patterns allowed!";
    for (const Case& c : {Case{NPATT, 79, Slot_Status::done}, Case{NPATT, 80, Slot_Status::refused},
                          Case{NPATT_EDITOR, 6, Slot_Status::done}, Case{NPATT_EDITOR, 7, Slot_Status::refused}}) {
        Job_State j(c.slots);
        Recording_Hooks* h = Testing::Record_Messages(j);
        Allocate(c.patterns, &j);
        Mark_Pattern(j, c.patterns);
        const Work_Arrays before = j.work;
        EXPECT_EQ(COPY_PATTERN(j, c.patterns), c.status) << c.slots << " " << c.patterns;
        if (c.status == Slot_Status::done) {
            // Both slots are read from the same job, so this also shows that the source was not
            // moved or cleared while its copy was made.
            EXPECT_EQ(Pattern_Difference(j, c.patterns + 1, j, c.patterns), "");
            EXPECT_EQ(Slot_Difference(j.work, std::size_t(c.patterns), j.work, std::size_t(c.patterns - 1)), "");
            EXPECT_TRUE(h->lines.empty());
        } else {
            EXPECT_EQ(h->lines, std::vector<std::string>{refusal});
            EXPECT_TRUE(j.work == before);
        }
    }
}

// ---- copying a phase ---------------------------------------------------------------------

// Phases of the given atom counts, every atom and phase slot marked.
void Make_Phases(Job_State& job, const std::vector<int>& atoms) {
    // Sets the count to the number of phases given; COPY_PHASE puts its copy in the slot after
    // these.
    job.kvc.Nph = int(atoms.size());
    // Runs on across the phases, since their atoms share one table without gaps. With {12, 8},
    // phase 1 has entries 1 to 12 and phase 2 entries 13 to 20.
    int a = 0;
    for (std::size_t p = 0; p < atoms.size(); ++p) {
        Phase_Entry& e = job.phase.phase[p];
        e.Nat = atoms[p];
        e.Name = "phase " + std::to_string(p + 1);
        e.Command_Lines[0] = "MAG_ONLY";
        e.N_Commands = 1;
        // Set for phase 1, as are Domain_Set and Basis_Real, so that the test of what is not
        // copied has something in the source that could wrongly arrive in the copy.
        e.Mag_Only = p == 0;
        e.Domain_Set = int(p) + 1;
        job.stfac.phase[p].Jbt = int(p);
        job.profile.phase[p].Size_Model = int(p) + 1;
        // A different length for each phase, so that a copy from the wrong phase is noticed by
        // size alone.
        job.closing.soft[p].Dist.resize(p + 1);
        // The constraints of a phase stand together, NCONST to a phase; this is the fourth of
        // phase p + 1.
        job.slack.entry[p * NCONST + 3].Text = "slack of " + std::to_string(p + 1);
        job.slack.Count[p] = int(p) + 4;
        job.crystal.phase[p].SpG.HM_Symbol = "P " + std::to_string(p + 1);
        job.crystal.phase[p].Basis_Real.assign(p + 1, {1.0f, 0.0f, 0.0f});
        // Goes over all pattern slots the job has, not just those in use, because the copy is
        // checked in each of them.
        for (int n = 1; n <= job.npatt; ++n) {
            job.phase.In_Pattern(int(p) + 1, n).Npr = int(p) + n;
            job.phase.In_Pattern(int(p) + 1, n).HKL_Check_File = "file" + std::to_string(p);
            job.profile.In_Pattern(int(p) + 1, n).naxes = int(p) + n;
            for (int k = 1; k <= MPAR; k += 97) {
                job.phase_params.value[Phase_Params::Index(int(p) + 1, k, n)] = float(k + n) + 0.5f * float(p);
                job.phase_params.code[Phase_Params::Index(int(p) + 1, k, n)] = float(10 * k + p);
                job.phase_params.number[Phase_Params::Index(int(p) + 1, k, n)] = k * 3 + int(p);
            }
        }
        for (int i = 0; i < atoms[p]; ++i, ++a) {
            job.atoms.Label[std::size_t(a)] = "A" + std::to_string(a + 1);
            job.atoms.N_t[std::size_t(a)] = a % 3;
            for (int k = 1; k <= NAT_P; k += 9) {
                job.atoms.value[Atom_Tables::Index(a + 1, k)] = float(a + k);
                job.atoms.code[Atom_Tables::Index(a + 1, k)] = float(a + 10 * k);
                job.atoms.number[Atom_Tables::Index(a + 1, k)] = a - k;
            }
            job.atoms.Dvek[Atom_Tables::Component_Index(a + 1, 2)] = a;
        }
    }
}

// The atom entry i of x against entry j of y; "" when equal.
std::string Atom_Difference(const Job_State& x, int i, const Job_State& y, int j) {
    // Entries `i` and `j` count from 1. The Index functions take them so, while the plain vectors
    // need them reduced by one. The comparison covers unmarked parameters as well, so a stray
    // write anywhere in an entry shows.
    const Atom_Tables &u = x.atoms, &v = y.atoms;
    const auto a = std::size_t(i - 1), b = std::size_t(j - 1);
    bool same = u.Label[a] == v.Label[b] && u.Species[a] == v.Species[b] && u.N_t[a] == v.N_t[b];
    for (int k = 1; k <= NAT_P; ++k)
        same = same && u.value[Atom_Tables::Index(i, k)] == v.value[Atom_Tables::Index(j, k)] &&
               u.code[Atom_Tables::Index(i, k)] == v.code[Atom_Tables::Index(j, k)] &&
               u.number[Atom_Tables::Index(i, k)] == v.number[Atom_Tables::Index(j, k)];
    for (int c = 1; c <= MAX_NKI; ++c)
        same = same && u.Dvek[Atom_Tables::Component_Index(i, c)] == v.Dvek[Atom_Tables::Component_Index(j, c)];
    return same ? "" : "atom " + std::to_string(i) + " / " + std::to_string(j);
}

TEST_F(Pattern_Slots, PhaseCopyLimits) {
    struct Case {
        std::vector<int> atoms;
        int n;
        const char* text;   // the refusal, or nullptr
    };
    const std::vector<int> fifteen(15, 1), sixteen(16, 1);
    // Sixteen phases fill the table. The atoms of the copy count against the limit of 830: 770 +
    // 30 + 30 just fits, 769 + 31 + 31 is one too many. A phase without atoms needs no room and
    // can be copied even when the atom table is full.
    const Case cases[] = {
        {fifteen, 15, nullptr},
        {sixteen, 1, " => Error copying the Phase. You already have the maximum number of phases allowed!"},
        {{770, 30}, 2, nullptr},
        {{769, 31}, 2, " => Error copying the Phase. The maximum number of atoms allowed was superada!"},
        {{0, 830}, 1, nullptr},   // a phase without atoms
    };
    for (const Case& c : cases) {
        // A new job for each case, because a successful copy leaves a filled slot behind.
        auto fresh = std::make_unique<Job_State>();
        Job_State& j = *fresh;
        Recording_Hooks* h = Testing::Record_Messages(j);
        Make_Phases(j, c.atoms);
        const Atom_Tables atoms = j.atoms;
        const Phase_Flags phase = j.phase;
        const Phase_Params params = j.phase_params;
        const Slot_Status s = COPY_PHASE(j, c.n);
        EXPECT_EQ(j.kvc.Nph, int(c.atoms.size()));
        if (c.text) {
            EXPECT_EQ(s, Slot_Status::refused);
            EXPECT_EQ(h->lines, std::vector<std::string>{c.text});
            // The refusal has to come before the first write: atoms, phase entries and parameters
            // are all as they were.
            EXPECT_TRUE(j.atoms == atoms && j.phase == phase && j.phase_params == params);
        } else {
            EXPECT_EQ(s, Slot_Status::done);
            EXPECT_TRUE(h->lines.empty());
            const int q = int(c.atoms.size()) + 1, nat = c.atoms[std::size_t(c.n - 1)];
            EXPECT_EQ(j.phase.phase[std::size_t(q - 1)].Nat, nat);
            int total = 0;
            for (int a : c.atoms) total += a;
            EXPECT_LE(total + nat, NATS);
        }
    }
}

TEST_F(Pattern_Slots, PhaseCopyAppendsTheAtomsAndEveryPhaseTable) {
    Make_Phases(job, {12, 8});
    auto before_owned = std::make_unique<Job_State>();
    Job_State& before = *before_owned;
    Make_Phases(before, {12, 8});
    ASSERT_EQ(COPY_PHASE(job, 1), Slot_Status::done);
    EXPECT_EQ(job.kvc.Nph, 2);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(Atom_Difference(job, i, before, i), "");
    // The 12 atoms of phase 1 are appended after the 20 in use, as entries 21 to 32, and not
    // inserted behind their source. That leaves the entries of phase 2 where they were.
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(Atom_Difference(job, 20 + i, before, i), "");
    EXPECT_EQ(Atom_Difference(job, 33, before, 33), "");   // nothing past the copy

    // Slot 3 equals slot 1 in every copied table, codes and numbers unchanged.
    const Phase_Entry &to = job.phase.phase[2], &from = before.phase.phase[0];
    EXPECT_EQ(to.Name, from.Name);
    EXPECT_EQ(to.Command_Lines, from.Command_Lines);
    EXPECT_EQ(job.stfac.phase[2], before.stfac.phase[0]);
    EXPECT_EQ(job.profile.phase[2], before.profile.phase[0]);
    EXPECT_EQ(job.closing.soft[2], before.closing.soft[0]);
    // Slot 3 starts at 2 * NCONST, so this is its fourth constraint, held against the fourth of
    // phase 1.
    EXPECT_EQ(job.slack.entry[2 * NCONST + 3], before.slack.entry[3]);
    EXPECT_EQ(job.slack.Count[2], before.slack.Count[0]);
    // Compares the space group alone, since the rest of this record includes the basis functions,
    // which are left behind.
    EXPECT_EQ(job.crystal.phase[2].SpG, before.crystal.phase[0].SpG);
    for (int n = 1; n <= job.npatt; ++n) {
        // Compares Npr and not the whole entry, because the entry also holds the check file name,
        // which the copy leaves empty.
        EXPECT_EQ(job.phase.In_Pattern(3, n).Npr, before.phase.In_Pattern(1, n).Npr);
        EXPECT_EQ(job.profile.In_Pattern(3, n), before.profile.In_Pattern(1, n));
        for (int k = 1; k <= MPAR; ++k) {
            const std::size_t a = Phase_Params::Index(3, k, n), b = Phase_Params::Index(1, k, n);
            // An ASSERT, unlike the checks around it: one misplaced offset would otherwise report
            // thousands of parameters one by one.
            ASSERT_EQ(job.phase_params.value[a], before.phase_params.value[b]);
            ASSERT_EQ(job.phase_params.code[a], before.phase_params.code[b]);
            ASSERT_EQ(job.phase_params.number[a], before.phase_params.number[b]);
        }
    }
    // Not copied: the domain set, the COMMANDS switches, the basis functions.
    EXPECT_EQ(to.Domain_Set, 0);
    // The switch stays off although the copied command line still reads MAG_ONLY: the text is
    // carried over, the state that goes with it is not.
    EXPECT_FALSE(to.Mag_Only);
    EXPECT_EQ(job.phase.In_Pattern(3, 1).HKL_Check_File, "");
    EXPECT_TRUE(job.crystal.phase[2].Basis_Real.empty());
    // The sources are only read.
    EXPECT_TRUE(job.phase.phase[0] == before.phase.phase[0] && job.phase.phase[1] == before.phase.phase[1]);
}

TEST_F(Pattern_Slots, TheCopiedSpaceGroupIsARecordOfItsOwn) {
    Make_Phases(job, {1, 1});
    using LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type;
    auto& source = job.crystal.phase[0].SpG;
    source.SymOp.assign(2, Symmetry_Operator_Type{});
    source.SymopSymb = {"x,y,z", "-x,-y,-z"};
    source.Latt_trans.clear();
    // The target slot begins with two vectors and the source with none, so the copy has to replace
    // the list; adding to it or skipping an empty source would leave the old ones.
    job.crystal.phase[2].SpG.Latt_trans.assign(2, {0.5f, 0.5f, 0.5f});   // the target had centring vectors
    ASSERT_EQ(COPY_PHASE(job, 1), Slot_Status::done);
    auto& copy = job.crystal.phase[2].SpG;
    EXPECT_TRUE(copy.Latt_trans.empty());
    // Changes the copy after the fact. If both phases shared the operators or their symbols, the
    // edit would appear in phase 1, whose translation must still be zero.
    copy.SymOp[1].Translation = {0.5f, 0.0f, 0.0f};
    copy.SymopSymb[1] = "-x+1/2,-y,-z";
    EXPECT_EQ(source.SymOp[1].Translation, (LTCX_Math::Vec3<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(source.SymopSymb[1], "-x,-y,-z");
}

// ---- through the control-file writer ------------------------------------------------------

struct Kvc_Round_Trip : ::testing::Test {
    Testing::Temp_Folder folder{"pattern_slots"};
    std::filesystem::path examples = Testing::Examples_Folder();
    void SetUp() override {
        // Small dimensions, read from the working folder, keep the arrays of the example job
        // modest.
        Testing::Write_File("korvel.dim", "MaxPOINT=6000 !\nMaxREFLX=300 !\nMaxPARAM=40 !\nMaxOVERL=30 !\n");
        Testing::Write_File("job.kvc", Testing::Read_File((examples / "corundum_both.kvc").string()));
        for (const char* f : {"corundum_xray.dat", "corundum_neutron.dat"})
            std::filesystem::copy_file(examples / f, f);
    }
    // Reads job.kvc into a new job, so nothing of an earlier state can hide a value that the file
    // lacks. The tests call it twice: for the example and for the text they wrote themselves.
    std::unique_ptr<Job_State> Read() {
        auto job = std::make_unique<Job_State>();
        Testing::Record_Messages(*job);
        // Index 0 holds the job's name without extension, from which the control file is opened,
        // so it must be set before the call below.
        job->shell.CODEFIL[0] = "job";
        OPEN_RUN_FILE(*job, 1, 0, 1);
        READ_KVC(*job);
        job->run.files.Close(1, false);
        // This state belongs to the format library and not to the job, so it is looked at right
        // after the reading, before a later read can change it.
        EXPECT_EQ(LTCX_String_Utilities::FindFMT_State.code, 0);
        return job;
    }
    static std::string Written(Job_State& job) {
        std::ostringstream out;
        Write_Kvc_Lines(job, out);
        return out.str();
    }
};

// A final newline adds no empty line at the end, so joining the lines again with "\n" gives the
// same text.
std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The lines from the first that starts with `head` and contains `mark` up
// to (without) the first after it for which `end` holds, with the pattern
// and phase numbers blanked.
template <class End>
std::string Block(const std::string& text, const std::string& head, const std::string& mark, End end) {
    const std::vector<std::string> lines = Lines_Of(text);
    std::string out;
    bool in = false;
    for (const std::string& l : lines) {
        // The opening line is not tested with `end`. That matters for the profile blocks, whose
        // opening line itself meets their end condition and would otherwise close the block at
        // once.
        if (!in && l.rfind(head, 0) == 0 && l.find(mark) != std::string::npos) {
            in = true;
        } else if (in && end(l)) {
            break;
        }
        if (in) out += l + "\n";
    }
    // Leaves the label and replaces its number, so "Patt# 1" and "Patt# 3" both become "Patt# n";
    // without this a block and its copy would always differ in the heading.
    static const std::regex numbers(R"((Patt#:?|Pattern ?#|PHASE number:) *[0-9]+)");
    return std::regex_replace(out, numbers, "$1 n");
}

TEST_F(Kvc_Round_Trip, ACopiedPatternWritesAndReadsBackLikeItsSource) {
    auto a = Read();
    ASSERT_EQ(a->dims.NumPATT, 2);
    ASSERT_EQ(COPY_PATTERN(*a, 1), Slot_Status::done);
    // The writer goes by this count, so the copied pattern is not part of the file until the test
    // raises it.
    a->dims.NumPATT = 3;
    const std::string text = Written(*a);
    auto blank = [](const std::string& l) { return l == "!" || l.rfind("!---", 0) == 0; };
    auto profile_end = [](const std::string& l) {
        return l.rfind("!-------> Profile", 0) == 0 || l.rfind("!  2Th1", 0) == 0 || l.rfind("!-----", 0) == 0;
    };
    for (const char* head : {"! Lambda1", "!  Zero    Code"}) {
        const std::string one = Block(text, head, "Patt# 1", blank), three = Block(text, head, "Patt# 3", blank);
        // A block that is not found comes back empty, and two missing blocks would compare equal;
        // this check rules that out.
        EXPECT_FALSE(one.empty()) << head;
        EXPECT_EQ(three, one) << text;
    }
    const std::string one = Block(text, "!-------> Profile", "#  1", profile_end);
    EXPECT_NE(one.find("Scale"), std::string::npos);
    EXPECT_EQ(Block(text, "!-------> Profile", "#  3", profile_end), one) << text;

    // The file reads back into the same tables; the weights of the three
    // patterns are normalised by the reader, as the file holds them relative.
    Testing::Write_File("job.kvc", text);
    auto b = Read();
    // Scales the weights of the first job as the reader does. Were the two patterns to weigh 0.5
    // each, the copy would bring the sum to 1.5, and each would be read back as one third.
    float sum = 0.0f;
    for (int n = 0; n < 3; ++n) sum += a->kvc_frame.Pattern_Weight[std::size_t(n)];
    for (int n = 0; n < 3; ++n) a->kvc_frame.Pattern_Weight[std::size_t(n)] /= sum;
    // The file holds the plot range of the plotted pattern only.
    a->patt.pattern[2].Plot_Low = a->patt.pattern[2].Plot_High = 0.0f;
    EXPECT_EQ(Compare_Job_States(*a, *b), std::vector<std::string>{}) << text;
}

TEST_F(Kvc_Round_Trip, ACopiedPhaseWritesLikeItsSource) {
    auto a = Read();
    ASSERT_EQ(COPY_PHASE(*a, 1), Slot_Status::done);
    // The example has one phase; its copy is written only once the count includes it.
    a->kvc.Nph = 2;
    const std::string text = Written(*a);
    // Makes the end condition for a phase block: the heading of phase p or, after the last phase,
    // the line that starts with the 2Th1 limits. The number is four columns wide, so phase 2 reads
    // "number:   2".
    auto next_phase = [](int p) {
        return [p](const std::string& l) {
            return l.find("Data for PHASE number:" + LTCX_Format::Fmt_I(p, 4)) != std::string::npos ||
                   l.rfind("!  2Th1", 0) == 0;
        };
    };
    std::string one = Block(text, "!  Data for PHASE", "number:   1", next_phase(2));
    // Phase 1's block ends with the separator that opens phase 2's.
    const std::string separator = "!" + std::string(79, '-') + "\n";
    // Checked before the cut below, so that the resize removes just this line of 80 characters.
    // The block of phase 2 is followed by the 2Th1 line instead and has no separator to remove.
    ASSERT_TRUE(one.ends_with(separator));
    one.resize(one.size() - separator.size());
    EXPECT_NE(one.find("R -3 c"), std::string::npos);
    EXPECT_EQ(Block(text, "!  Data for PHASE", "number:   2", next_phase(3)), one) << text;
    Testing::Write_File("job.kvc", text);
    auto b = Read();
    EXPECT_EQ(b->kvc.Nph, 2);
    // No values need adjusting here, unlike in the pattern test: the job with the copied phase
    // must read back just as it was written.
    EXPECT_EQ(Compare_Job_States(*a, *b), std::vector<std::string>{}) << text;
}

}  // namespace
}  // namespace Korvel
