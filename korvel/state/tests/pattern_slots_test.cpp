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
#include "state/job_state.hpp"
#include "state/run_files.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

// The rows with a pattern extent: the 30 reflection and point arrays, WGHT and Mhv.
const std::vector<int> Rows{21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 38,
                            39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54};

std::size_t Axis(int row) {
    if (row == 24) return 0;          // WGHT: one record per pattern
    if (row == 46 || row == 47) return 2;   // REFS (R x 6 x T), Mhv (3 x R x T)
    return 1;
}

// Distinct values for every element, KR above 2^31.
void Put(std::uint8_t& x, std::size_t i, int) { x = std::uint8_t(i % 2); }
void Put(std::int64_t& x, std::size_t i, int row) { x = (std::int64_t(1) << 33) + std::int64_t(i) * 7 + row; }
void Put(std::string& x, std::size_t i, int row) { x = "reflection line " + std::to_string(i) + " of " + std::to_string(row); }
void Put(Weight_Record& x, std::size_t i, int) { x.refine = i % 2 == 0, x.coeff = {float(i), 1, 2, 3, 4, 5}; }
void Put(std::int32_t& x, std::size_t i, int row) { x = std::int32_t(i) + 1000 * row; }
void Put(float& x, std::size_t i, int row) { x = float(i) + 0.25f * float(row); }
void Put(std::complex<float>& x, std::size_t i, int row) { x = {float(i), float(row)}; }
void Put(std::int8_t& x, std::size_t i, int) { x = std::int8_t(i % 100); }

void Mark(Work_Arrays& w) {
    for (int row : Rows)
        Visit_Work_Array(row, [&](auto& a) { for (std::size_t i = 0; i < a.size(); ++i) Put(a.data[i], i, row); }, w);
}

// Slot a (0-based) of a row in x against slot b in y; "" when equal.
std::string Slot_Difference(Work_Arrays& x, std::size_t a, Work_Arrays& y, std::size_t b) {
    std::string out;
    for (int row : Rows)
        Visit_Work_Array(
            row,
            [&](auto& u, auto& v) {
                const std::size_t ax = Axis(row);
                std::size_t s = 1;
                for (std::size_t i = 0; i < ax; ++i) s *= u.extent[i];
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
    std::string out;
    for (int row : Rows)
        Visit_Work_Array(
            row,
            [&](auto& u) {
                using T = typename std::decay_t<decltype(u.data)>::value_type;
                const std::size_t ax = Axis(row);
                std::size_t s = 1;
                for (std::size_t i = 0; i < ax; ++i) s *= u.extent[i];
                for (std::size_t i = a * s; i < (a + 1) * s; ++i)
                    if (!(u.data[i] == T{})) {
                        out += Work_Array_Table()[std::size_t(row - 1)].name + std::string(" ");
                        break;
                    }
            },
            x);
    return out;
}

struct Pattern_Slots : ::testing::Test {
    std::unique_ptr<Job_State> owned = std::make_unique<Job_State>();
    Job_State& job = *owned;
    Recording_Hooks* hooks = Testing::Record_Messages(job);
    // Small dimensions: R 5, N 7, so every slot holds a few elements.
    void Allocate(int patterns, Job_State* j = nullptr) {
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
    const Case cases[] = {
        {79, true, Slot_Status::done, nullptr},
        {80, true, Slot_Status::refused, " => Error increasing the number of Patterns. You have the maximum possible!"},
        {1, false, Slot_Status::refused, " => Error decreasing the number of Patterns. You have 0 Patterns to delete!"},
        {2, false, Slot_Status::done, nullptr},
    };
    for (const Case& c : cases) {
        Allocate(c.patterns);
        hooks->lines.clear();
        const Work_Arrays before = job.work;
        const Slot_Status s = c.increase ? INCREASE_PATTERNS(job) : DECREASE_PATTERNS(job, 1);
        EXPECT_EQ(s, c.status) << c.patterns;
        EXPECT_EQ(job.dims.NumPATT, c.patterns);   // the caller changes the count
        if (c.text) {
            EXPECT_EQ(hooks->lines, std::vector<std::string>{c.text});
            EXPECT_TRUE(job.work == before);
        } else {
            EXPECT_TRUE(hooks->lines.empty());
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
    Work_Arrays& w = job.work;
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
    EXPECT_TRUE(std::equal(before.point.VAR.data.begin(), before.point.VAR.data.end(), w.point.VAR.data.begin()));
}

TEST_F(Pattern_Slots, DecreaseMovesThePatternsBehindDown) {
    struct Case {
        int patterns, n;
        std::vector<int> from;   // old slot (1-based) of each new slot
    };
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
    EXPECT_EQ(job.run.ARRAY_MEMORY, 18606838);
    Job_State two;
    two.dims = Run_Dimensions{};
    two.dims.NumPATT = 2;
    ALLOCATE_WORK_ARRAYS(two);
    EXPECT_EQ(job.work.counted, two.work.counted);
    job.dims.NumPATT = 2;
    ASSERT_EQ(DECREASE_PATTERNS(job, 1), Slot_Status::done);
    EXPECT_EQ(job.run.ARRAY_MEMORY, 13106813);
    // Released, everything is given back.
    DEALLOCATE_WORK_ARRAYS(job);
    EXPECT_EQ(job.run.ARRAY_MEMORY, 0);
}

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
            job.patt.pattern[0].Job = 1;
            const Pattern_Flags patt = job.patt;
            EXPECT_EQ(COPY_PATTERN(job, 1), Slot_Status::no_memory);
            EXPECT_TRUE(job.patt == patt);
            EXPECT_TRUE(job.work == before);
        }
        job.run.ARRAY_MEMORY_LIMIT = INT64_MAX;
    }
}

// ---- copying a pattern -------------------------------------------------------------------

// Distinct values in every per-pattern table of slot n.
void Mark_Pattern(Job_State& job, int n) {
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
        for (int k = 1; k <= MPAR; k += 7) {
            job.phase_params.value[Phase_Params::Index(ph, k, n)] = float(ph + k + n);
            job.phase_params.code[Phase_Params::Index(ph, k, n)] = float(ph * 10 + n);
            job.phase_params.number[Phase_Params::Index(ph, k, n)] = ph * 100 + n;
        }
        job.phase.In_Pattern(ph, n).Irf = ph + n;
        job.phase.In_Pattern(ph, n).HKL_Check_File = "p" + std::to_string(ph) + "_" + std::to_string(n) + ".hkl";
        job.profile.In_Pattern(ph, n).Num_ScaleFact = ph * n;
    }
    job.shell.CODEFIL[std::size_t(n)] = "data" + std::to_string(n);
    job.shell.DATA_EXT[std::size_t(n)] = ".x" + std::to_string(n);
    job.shell.IRF_FILE_NAME[std::size_t(n)] = "res" + std::to_string(n) + ".irf";
    job.shell.TEMP_FILE[std::size_t(n)] = "points" + std::to_string(n) + ".spr";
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
    const auto i = std::size_t(a - 1), j = std::size_t(b - 1);
    check(x.patt.pattern[i] == y.patt.pattern[j], "patt");
    check(x.vary_fix.pattern[i] == y.vary_fix.pattern[j], "vary_fix");
    check(x.irf.pattern[i] == y.irf.pattern[j], "irf");
    auto block = [](const auto& u, std::size_t from, const auto& v, std::size_t to, std::size_t size) {
        return std::equal(u.begin() + std::ptrdiff_t(from), u.begin() + std::ptrdiff_t(from + size),
                          v.begin() + std::ptrdiff_t(to));
    };
    const std::size_t g1 = Pattern_Globals::Index(1, a), g2 = Pattern_Globals::Index(1, b);
    check(block(x.globals.value, g1, y.globals.value, g2, NGL) && block(x.globals.code, g1, y.globals.code, g2, NGL) &&
              block(x.globals.number, g1, y.globals.number, g2, NGL),
          "globals");
    const std::size_t p1 = Phase_Params::Index(1, 1, a), p2 = Phase_Params::Index(1, 1, b), z = Phase_Params::Slot_Size;
    check(block(x.phase_params.value, p1, y.phase_params.value, p2, z) &&
              block(x.phase_params.code, p1, y.phase_params.code, p2, z) &&
              block(x.phase_params.number, p1, y.phase_params.number, p2, z),
          "phase_params");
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
    Job_State before;
    before.dims = job.dims;
    before.work = job.work;
    // Slot 4 holds something else before: the copy replaces all of it.
    for (int n = 1; n <= 4; ++n) {
        Mark_Pattern(before, n);
        Mark_Pattern(job, n);
    }
    ASSERT_EQ(COPY_PATTERN(job, 1), Slot_Status::done);
    EXPECT_EQ(job.dims.NumPATT, 3);
    EXPECT_EQ(Pattern_Difference(job, 4, before, 1), "");
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(Pattern_Difference(job, n, before, n), "") << n;
    EXPECT_EQ(Slot_Difference(job.work, 3, before.work, 0), "");   // WGHT and Mhv too
    for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(Slot_Difference(job.work, p, before.work, p), "") << p;
    // KR above 2^31 and all six REFS values of each reflection.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(job.work.point.KR(i, 3), before.work.point.KR(i, 0));
    EXPECT_GT(job.work.point.KR(0, 3), std::int64_t(1) << 31);
    for (std::size_t r = 0; r < 5; ++r)
        for (std::size_t v = 0; v < 6; ++v) EXPECT_EQ(job.work.refl.REFS(r, v, 3), before.work.refl.REFS(r, v, 0));
    EXPECT_TRUE(job.work.refl.Code_ph == before.work.refl.Code_ph);
}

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
            EXPECT_EQ(Pattern_Difference(j, c.patterns + 1, j, c.patterns), "");
            EXPECT_EQ(Slot_Difference(j.work, std::size_t(c.patterns), j.work, std::size_t(c.patterns - 1)), "");
            EXPECT_TRUE(h->lines.empty());
        } else {
            EXPECT_EQ(h->lines, std::vector<std::string>{refusal});
            EXPECT_TRUE(j.work == before);
        }
    }
}

}  // namespace
}  // namespace Korvel
