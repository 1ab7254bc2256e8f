// Deleting a pattern or a phase, checked over the whole registry of tables:
// every table with a pattern (phase, atom) index is marked with distinct
// values in two jobs, one job deletes, and the registry walks both.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/pattern_slots.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/slot_tables.hpp"
#include "state/tests/recording.hpp"
#include "state/vary_fix.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

// A value for entry k of a table; records get it in a field or two.
template <class T>
void Mark(T& x, std::size_t k) {
    if constexpr (std::is_same_v<T, bool>) x = k % 3 == 1;
    else if constexpr (std::is_arithmetic_v<T>) x = T(k % 100000 + 1);
    else if constexpr (std::is_same_v<T, std::string>) x = "e" + std::to_string(k);
}
void Mark(std::array<int, 4>& x, std::size_t k) { x = {int(k), 1, 2, 3}; }
void Mark(Pattern_Entry& x, std::size_t k) { x.Job = int(k), x.Thmin = float(k), x.Anm = int(k) + 3, x.Laue_Sets = int(k); }
void Mark(Phase_Entry& x, std::size_t k) { x.Name = "phase " + std::to_string(k), x.Domain_Set = int(k); }
void Mark(Phase_Pattern_Entry& x, std::size_t k) { x.Irf = int(k), x.Ph_Shift = int(k) + 1, x.HKL_Check_File = std::to_string(k); }
void Mark(Profile_Pattern_Entry& x, std::size_t k) { x.naxes = int(k); }
void Mark(Profile_Phase_Entry& x, std::size_t k) { x.Nonequiv = int(k); }
void Mark(Vary_Fix_Entry& x, std::size_t k) { x.Vary_Text = "VARY " + std::to_string(k); }

struct Marker {
    template <class T>
    void operator()(const char*, Slot_Axis, Compare_As, T& t) const {
        for (std::size_t k = 0; k < t.size(); ++k) {
            if constexpr (std::is_same_v<T, std::vector<bool>>) t[k] = k % 3 == 1;
            else Mark(t[k], k);
        }
    }
};

// moved entry (i, s, o) against original (i, source(s), o), for the tables
// whose entries can be compared; names of the tables that differ.
template <class Source>
struct Checker {
    Source source;
    std::vector<std::string>& bad;
    template <class T>
    void operator()(const char* name, Slot_Axis ax, Compare_As, T& moved, T& original) const {
        if constexpr (std::equality_comparable<typename T::value_type>) {
            const std::size_t size = moved.size();
            if (ax.inner == 0 || size <= ax.first) return;
            const std::size_t slots = ax.count ? ax.count : (size - ax.first) / ax.inner;
            if (slots == 0) return;
            const std::size_t outer = (size - ax.first) / (ax.inner * slots);
            for (std::size_t o = 0; o < outer; ++o)
                for (std::size_t s = 0; s < slots; ++s)
                    for (std::size_t i = 0; i < ax.inner; ++i) {
                        const std::size_t from = source(s, slots);
                        const auto at = [&](std::size_t q) { return ax.first + i + ax.inner * (q + slots * o); };
                        if (!(moved[at(s)] == original[at(from)])) {
                            bad.push_back(std::string(name) + " slot " + std::to_string(s + 1));
                            return;
                        }
                    }
        }
    }
};

struct Delete_Slots : ::testing::Test {
    std::unique_ptr<Job_State> a, b;
    Recording_Hooks* hooks = nullptr;
    // Two fresh jobs marked alike.
    void SetUp() override {
        a = std::make_unique<Job_State>(7), b = std::make_unique<Job_State>(7);
        hooks = Testing::Record_Messages(*a);
        for (Job_State* j : {a.get(), b.get()}) {
            Visit_Pattern_Tables(Marker{}, *j);
            Visit_Phase_Tables(Marker{}, *j);
            Visit_Atom_Tables(Marker{}, *j);
            j->dims.NumPATT = 3;
            j->kvc.Nph = 3;
            const int nat[] = {5, 4, 2};
            for (int p = 0; p < NPHT; ++p) j->phase.phase[std::size_t(p)].Nat = p < 3 ? nat[p] : 0;
        }
    }
};

TEST_F(Delete_Slots, APatternLeavesEveryPerPatternTable) {
    for (int n : {1, 2, 3}) {
        SetUp();
        ASSERT_EQ(DELETE_PATTERN(*a, n), Slot_Status::done) << n;
        EXPECT_EQ(a->dims.NumPATT, 3);   // the caller lowers the count
        std::vector<std::string> bad;
        // Slots n .. 2 take the next; slot 3 and the unused slots keep theirs.
        const auto source = [n](std::size_t s, std::size_t) { return s + 1 >= std::size_t(n) && s + 1 < 3 ? s + 1 : s; };
        Visit_Pattern_Tables(Checker<decltype(source)>{source, bad}, *a, *b);
        EXPECT_EQ(bad, std::vector<std::string>{}) << n;
        // Phase and atom tables without a pattern index are untouched.
        EXPECT_TRUE(a->atoms == b->atoms);
        EXPECT_TRUE(a->phase.phase == b->phase.phase);
    }
}

TEST_F(Delete_Slots, APatternNumberOutOfRangeOrTheOnlyPatternIsRefused) {
    struct Case {
        int count, n;
    };
    for (const Case c : {Case{3, 0}, Case{3, 4}, Case{1, 1}, Case{0, 1}}) {
        SetUp();
        a->dims.NumPATT = b->dims.NumPATT = c.count;
        EXPECT_EQ(DELETE_PATTERN(*a, c.n), Slot_Status::refused) << c.count << " " << c.n;
        std::vector<std::string> bad;
        const auto same = [](std::size_t s, std::size_t) { return s; };
        Visit_Pattern_Tables(Checker<decltype(same)>{same, bad}, *a, *b);
        EXPECT_EQ(bad, std::vector<std::string>{});
    }
    EXPECT_EQ(hooks->lines.back(), " => Error decreasing the number of Patterns. You have 0 Patterns to delete!");
}

TEST_F(Delete_Slots, APhaseLeavesEveryPerPhaseTableAndItsAtoms) {
    const int nat[] = {5, 4, 2};
    for (int p : {1, 2, 3}) {
        SetUp();
        ASSERT_EQ(DELETE_PHASE(*a, p), Slot_Status::done) << p;
        EXPECT_EQ(a->kvc.Nph, 3);
        std::vector<std::string> bad;
        const auto source = [p](std::size_t s, std::size_t) { return s + 1 >= std::size_t(p) && s + 1 < 3 ? s + 1 : s; };
        Visit_Phase_Tables(Checker<decltype(source)>{source, bad}, *a, *b);
        EXPECT_EQ(bad, std::vector<std::string>{}) << p;
        // The atoms after the phase move down by its Nat; those before stay.
        int before = 0;
        for (int q = 1; q < p; ++q) before += nat[q - 1];
        const std::size_t first = std::size_t(before), gap = std::size_t(nat[p - 1]);
        bad.clear();
        const auto atoms = [first, gap](std::size_t s, std::size_t slots) {
            return s >= first && s + gap < slots ? s + gap : s;
        };
        Visit_Atom_Tables(Checker<decltype(atoms)>{atoms, bad}, *a, *b);
        EXPECT_EQ(bad, std::vector<std::string>{}) << p;
        EXPECT_EQ(a->atoms.Label[first], b->atoms.Label[first + gap]);
        EXPECT_EQ(a->atoms.value[Atom_Tables::Index(int(first) + 1, 7)], b->atoms.value[Atom_Tables::Index(int(first + gap) + 1, 7)]);
        // The pattern tables keep their patterns.
        EXPECT_TRUE(a->patt.pattern == b->patt.pattern);
    }
}

TEST_F(Delete_Slots, APhaseNumberOutOfRangeOrNoPhaseIsRefused) {
    struct Case {
        int nph, p;
        const char* text;
    };
    const Case cases[] = {{0, 1, " => Error deleting Phase. None phase is defined at the moment!"},
                          {3, 0, " => Error deleting Phase. There is no Phase 0"},
                          {3, 4, " => Error deleting Phase. There is no Phase 4"}};
    for (const Case& c : cases) {
        SetUp();
        a->kvc.Nph = b->kvc.Nph = c.nph;
        hooks->lines.clear();
        EXPECT_EQ(DELETE_PHASE(*a, c.p), Slot_Status::refused);
        EXPECT_EQ(hooks->lines, std::vector<std::string>{c.text});
        EXPECT_TRUE(a->phase.phase == b->phase.phase);
        EXPECT_TRUE(a->atoms == b->atoms);
    }
}

// Every atom table of `moved` against `original` (slot source(s)) and,
// where source gives `Blank`, against a fresh job; names of those that differ.
constexpr std::size_t Blank = std::size_t(-1);
template <class Source>
struct Atom_Checker {
    Source source;
    std::vector<std::string>& bad;
    template <class T>
    void operator()(const char* name, Slot_Axis ax, Compare_As, T& moved, T& original, T& fresh) const {
        if constexpr (std::equality_comparable<typename T::value_type>) {
            const std::size_t slots = ax.count, outer = moved.size() / slots;
            for (std::size_t o = 0; o < outer; ++o)
                for (std::size_t s = 0; s < slots; ++s) {
                    const std::size_t from = source(s);
                    const auto& want = from == Blank ? fresh[s + slots * o] : original[from + slots * o];
                    if (!(moved[s + slots * o] == want)) {
                        bad.push_back(std::string(name) + " slot " + std::to_string(s + 1));
                        return;
                    }
                }
        }
    }
};

TEST_F(Delete_Slots, ANewAtomCountMovesTheLaterPhasesAtomsWithAllTheirRecords) {
    struct Case {
        int p, n;
        std::size_t later_from, later_to, later_count;  // 0-based slots of the later phases' atoms
        std::size_t blank_from, blank_to;                // blank slots after the move
    };
    // Phases of 5, 4 and 2 atoms (11 in all).
    const Case cases[] = {{1, 7, 5, 7, 6, 5, 7},     // two new atoms after the first five
                          {2, 1, 9, 6, 2, 8, 11},    // the last phase's two atoms follow atom 6
                          {3, 0, 11, 9, 0, 9, 11},   // the last phase emptied
                          {2, 4, 9, 9, 2, 0, 0}};    // the same count: nothing moves
    auto fresh = std::make_unique<Job_State>(7);
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(RESIZE_PHASE_ATOMS(*a, c.p, c.n), Slot_Status::done);
        EXPECT_EQ(a->phase.phase[std::size_t(c.p - 1)].Nat, c.n);
        const auto source = [&c](std::size_t s) {
            if (s >= c.blank_from && s < c.blank_to) return Blank;
            if (s >= c.later_to && s < c.later_to + c.later_count) return s - c.later_to + c.later_from;
            return s;
        };
        std::vector<std::string> bad;
        Visit_Atom_Tables(Atom_Checker<decltype(source)>{source, bad}, *a, *b, *fresh);
        EXPECT_EQ(bad, std::vector<std::string>{}) << c.p << " " << c.n;
    }
}

TEST_F(Delete_Slots, AnAtomCountBeyondTheTablesOrAPhaseOutOfRangeIsRefused) {
    for (const auto& [p, n] : {std::pair{0, 3}, {4, 1}, {1, -1}, {1, NATS - 6 + 1}}) {
        SetUp();
        EXPECT_EQ(RESIZE_PHASE_ATOMS(*a, p, n), Slot_Status::refused) << p << " " << n;
        EXPECT_TRUE(a->atoms == b->atoms);
        EXPECT_TRUE(a->phase.phase == b->phase.phase);
    }
    SetUp();
    EXPECT_EQ(RESIZE_PHASE_ATOMS(*a, 1, NATS - 6), Slot_Status::done);
}

}  // namespace
}  // namespace Korvel
