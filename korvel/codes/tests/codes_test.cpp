// The split, numbering and restoration of refinement codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "codes/codes.hpp"
#include "codes/refinement_code.hpp"
#include "codes/slot_walk.hpp"
#include "codes/tests/code_fixture.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/mag_domains.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/recording.hpp"
#include "state/work_arrays.hpp"

using namespace Korvel;
using namespace Korvel::Testing;

// A code packs a parameter number n and a multiplier m as 10 n + |m|, and the sign of the whole
// belongs to m. So 21.5 gives 2 and 1.5, -31 gives 3 and -1, and 0.5, being below 10, gives number
// 0: a bare multiplier.
TEST(CodeRule, SplitsAndPacksTheDocumentedValues) {
    struct Case { float c; int n; float m; };
    for (auto k : {Case{11.0f, 1, 1.0f}, Case{21.5f, 2, 1.5f}, Case{-31.0f, 3, -1.0f}, Case{10.0f, 1, 0.0f},
                   Case{0.5f, 0, 0.5f}}) {
        const Code_Parts p = Split_Code(k.c);
        EXPECT_EQ(p.n, k.n) << k.c;
        EXPECT_NEAR(p.m, k.m, 1e-5) << k.c;
    }
    // -20 splits into 2 and a multiplier of -0, which packs back positive.
    const Code_Parts p = Split_Code(-20.0f);
    EXPECT_EQ(Pack_Code(p.n, p.m, false), 20.0f);
}

// A code is split as the file wrote it: the multiplier is the float of the
// figures after the parameter number (1.33 of 5001.33), not what 10 n + m
// in single precision leaves of them (1.330078), and packs back to the code.
TEST(CodeRule, TheMultiplierKeepsTheFiguresWritten) {
    // The table writes the sign on n for readability, but Split_Code returns n unsigned and puts
    // the sign on m. The row -10.01 therefore expects n = 1 and m = -0.01.
    struct Case { const char* text; int n; float m; };
    for (auto k : {Case{"5001.33", 500, 1.33f}, Case{"-123456.7", -12345, 6.7f}, Case{"41.33333", 4, 1.33333f},
                   Case{"-10.01", -1, 0.01f}, Case{"99999.125", 9999, 9.125f}}) {
        // Parsing the text gives the float a file reader would hold, and the comparisons below are
        // exact, so an error of one last digit in the multiplier fails.
        const float c = std::strtof(k.text, nullptr);
        const Code_Parts p = Split_Code(c);
        EXPECT_EQ(p.n, std::abs(k.n)) << k.text;
        EXPECT_EQ(p.m, k.n < 0 ? -k.m : k.m) << k.text;
        EXPECT_EQ(Pack_Code(p.n, p.m, false), c) << k.text;
    }
}

TEST(RestoreCodes, PacksNumbersAndDropsBareMultipliersWithoutAut) {
    // The last two rows differ in Aut alone: a bare 1.0 goes to 0 without Aut, because no number
    // stands behind it, and stays 1.0 with Aut, where it can still be given one.
    struct Case { int n; float m; int aut; float code; };
    for (auto k : {Case{3, -0.5f, 0, -30.5f}, Case{3, 0.0f, 0, 30.0f}, Case{0, 1.0f, 0, 0.0f},
                   Case{0, 1.0f, 1, 1.0f}}) {
        auto job = Code_Job(1, 1, 1);
        job->kvc.Aut = k.aut;
        job->atoms.number[Atom_Tables::Index(1, 2)] = k.n;
        Atom_Code(*job, 1, 2) = k.m;
        // The same number and multiplier go into an atom slot and a pattern global, so that
        // restoration is checked in two separate tables.
        job->globals.number[Pattern_Globals::Index(Global_Slot::Xcross, 1)] = k.n;
        job->globals.code[Pattern_Globals::Index(Global_Slot::Xcross, 1)] = k.m;
        // The flag says that the tables hold numbers and multipliers apart. It is set by hand
        // because the split itself is not run here; RESTORE_CODES packs the pairs and clears it.
        job->codes.Codes_Split = true;
        RESTORE_CODES(*job);
        EXPECT_FLOAT_EQ(Atom_Code(*job, 1, 2), k.code) << k.n << " " << k.m;
        EXPECT_FLOAT_EQ(job->globals.code[Pattern_Globals::Index(Global_Slot::Xcross, 1)], k.code);
        EXPECT_FALSE(job->codes.Codes_Split);
    }
}

TEST(GetCodeMax, HighestNumberOfPackedCodes) {
    auto job = Code_Job(2, 2, 1);
    Atom_Code(*job, 2, 5) = 11.0f;
    // A negative code counts by the size of its number: -52.5 is number 5 with multiplier -2.5,
    // which beats the 1 of the atom code 11.
    job->phase_params.code[Phase_Params::Index(2, MPAR, 2)] = -52.5f;
    int m = -1;
    GET_CODE_MAX(*job, m);
    EXPECT_EQ(m, 5);
    auto empty = Code_Job(0, 0, 0);
    // m still holds 5 from the first job, so the 0 expected next shows that the result is written
    // even when there are no slots to scan.
    GET_CODE_MAX(*empty, m);
    EXPECT_EQ(m, 0);
}

TEST(SetParameterCodes, LargestNumberIsMaxParam) {
    auto job = Code_Job(1, 1, 1);
    const int maxp = job->dims.MaxPARAM;
    // With 500 parameters allowed this is code 5001, number 500 and multiplier 1: the highest
    // number that is still accepted.
    Atom_Code(*job, 1, 1) = 10.0f * maxp + 1.0f;
    SET_PARAMETER_CODES(*job);
    EXPECT_EQ(LTCX_String_Utilities::FindFMT_State.code, 0);
    EXPECT_EQ(Atom_Number(*job, 1, 1), maxp);

    auto bad = Code_Job(1, 1, 1);
    // A count that the failing call has to leave alone; it is compared again at the end of the
    // block.
    bad->kvc.Num_Refined = 7;
    Atom_Code(*bad, 1, 1) = 11.0f;
    // Number 501 with multiplier 0, code 5010. The number is what is held against the limit, so a
    // zero multiplier does not excuse it.
    Atom_Code(*bad, 1, 2) = 10.0f * (maxp + 1);
    Atom_Code(*bad, 1, 3) = 21.0f;
    SET_PARAMETER_CODES(*bad);
    // A reference to the global error state, not a copy: the checks further down read through it
    // what the latest call left there.
    const auto& st = LTCX_String_Utilities::FindFMT_State;
    ASSERT_EQ(st.code, 100);
    ASSERT_EQ(st.report_count, 2);
    EXPECT_EQ(LTCX_Text::Trimmed(st.report[0]), "                        Error in a code:  5010.0");
    EXPECT_EQ(LTCX_Text::Trimmed(st.report[1]), "    The maximum number of parameters is:  500");
    // A failure leaves the tables half converted under a raised flag: slot 1 already holds a
    // number and a multiplier, while slot 3 still holds the packed 21.
    EXPECT_TRUE(bad->codes.Codes_Split);
    EXPECT_EQ(Atom_Number(*bad, 1, 1), 1);       // split before the failure
    EXPECT_FLOAT_EQ(Atom_Code(*bad, 1, 3), 21.0f);  // not reached
    EXPECT_EQ(bad->kvc.Num_Refined, 7);

    // Numbered by the user: a number above the declared count has no row in
    // the cycle's arrays, and the message names that count.
    auto above = Code_Job(1, 1, 1);
    // With 7 declared, code 71 (number 7) passes and 81 (number 8) is refused, although both lie
    // far below 500.
    above->kvc.Num_Refined = 7;
    Atom_Code(*above, 1, 1) = 71.0f;
    Atom_Code(*above, 1, 2) = 81.0f;
    SET_PARAMETER_CODES(*above);
    ASSERT_EQ(st.code, 100);
    EXPECT_EQ(LTCX_Text::Trimmed(st.report[0]), "                        Error in a code:  81.0");
    EXPECT_EQ(LTCX_Text::Trimmed(st.report[1]), "    The maximum number of parameters is:  7");
    // Codes with no integer number, refused as beyond the maximum.
    for (float code : {1e38f, 99999999999.0f, -1e30f, std::nanf("")}) {
        // Dividing these by ten gives values outside the range of a 32-bit int, or no number at
        // all for the NaN. Converting such a float to int is undefined in C++, so the limit has to
        // be tested on the float first.
        auto job2 = Code_Job(1, 1, 1);
        Atom_Code(*job2, 1, 1) = code;
        SET_PARAMETER_CODES(*job2);
        EXPECT_EQ(st.code, 100) << code;
        EXPECT_EQ(LTCX_Text::Trimmed(st.report[1]), "    The maximum number of parameters is:  500") << code;
    }
}

TEST(SetParameterCodes, HolesAndBareCodes) {
    // 11, 21, 41 under Aut: 3 is a hole, closed by moving 4 down.
    auto job = Code_Job(1, 1, 1);
    job->kvc.Aut = 1;
    Atom_Code(*job, 1, 1) = 11.0f;
    Atom_Code(*job, 1, 2) = 21.0f;
    Atom_Code(*job, 1, 3) = 41.0f;
    // A value on the slot whose number changes from 4 to 3. Finding it in VALX(3) shows that the
    // start values are indexed by the new numbers.
    Atom_Value(*job, 1, 3) = 0.25f;
    SET_PARAMETER_CODES(*job);
    EXPECT_EQ(job->kvc.Num_Refined, 3);
    EXPECT_EQ(Atom_Number(*job, 1, 3), 3);
    EXPECT_FLOAT_EQ(job->work.param.VALX(3), 0.25f);
    // The maximum is the highest number before the hole was closed, so it stays 4 although 3
    // parameters are left.
    EXPECT_EQ(job->codes.Maximum_Lcode, 4);

    // Bare 1.0 and 2.0 both end with multiplier 1; 0.0005 stays unnumbered.
    auto bare = Code_Job(1, 1, 1);
    bare->kvc.Aut = 1;
    Atom_Code(*bare, 1, 1) = 1.0f;
    Atom_Code(*bare, 1, 2) = 2.0f;
    // The sign survives the numbering: -2.5 ends with multiplier -1.5, just as 2.0 ends with 1.0,
    // one less in size.
    Atom_Code(*bare, 1, 3) = -2.5f;
    Atom_Code(*bare, 1, 4) = 0.0005f;
    SET_PARAMETER_CODES(*bare);
    EXPECT_EQ(bare->kvc.Num_Refined, 3);
    EXPECT_FLOAT_EQ(Atom_Code(*bare, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(Atom_Code(*bare, 1, 2), 1.0f);
    EXPECT_FLOAT_EQ(Atom_Code(*bare, 1, 3), -1.5f);
    EXPECT_EQ(Atom_Number(*bare, 1, 4), 0);
    // The test does not fix which slot gets which number. Comparing as a set asks for 1, 2 and 3
    // with no duplicate and no gap.
    std::set<int> got{Atom_Number(*bare, 1, 1), Atom_Number(*bare, 1, 2), Atom_Number(*bare, 1, 3)};
    EXPECT_EQ(got, (std::set<int>{1, 2, 3}));

    // Nothing to number: npar 0.
    auto none = Code_Job(1, 1, 1);
    none->kvc.Aut = 1;
    SET_PARAMETER_CODES(*none);
    EXPECT_EQ(none->kvc.Num_Refined, 0);
}

TEST(SetParameterCodes, IdlePatternsAndPhases) {
    // Pattern 2 out of use: its codes cleared, Aut switched on for the
    // numbering, and back off for a job that refines nothing.
    auto job = Code_Job(2, 2, 1);
    // The flag arrays count from 0 while the Index functions and Atom_Code count from 1, so
    // Pattern_Use[1] belongs to pattern 2.
    job->codes.Pattern_Use[1] = 0;
    job->phase.In_Pattern(2, 1).Contribution = 0;   // phase 2 only in pattern 2
    job->phase_params.code[Phase_Params::Index(1, Phase_Slot::U, 2)] = 31.0f;
    job->globals.code[Pattern_Globals::Index(Global_Slot::Zero, 2)] = 21.0f;
    job->globals.code[Pattern_Globals::Index(Global_Slot::Zero, 1)] = 1.0f;
    Atom_Code(*job, 2, 1) = 41.0f;                  // atom of phase 2
    // Domain_Set counts from 1: the value 1 ties phase 2 to domains.Set[0]. The population code
    // below thus belongs to an excluded phase.
    job->phase.phase[1].Domain_Set = 1;
    job->domains.Set[0].N_Dom = 2;
    job->domains.Set[0].Domain[0].Pop_Code[0] = 51.0f;
    SET_PARAMETER_CODES(*job);
    EXPECT_TRUE(job->codes.Phase_Excluded[1]);
    EXPECT_FALSE(job->codes.Phase_Excluded[0]);
    EXPECT_EQ(job->phase_params.number[Phase_Params::Index(1, Phase_Slot::U, 2)], 0);
    EXPECT_EQ(job->globals.number[Pattern_Globals::Index(Global_Slot::Zero, 2)], 0);
    EXPECT_EQ(Atom_Number(*job, 2, 1), 0);
    EXPECT_EQ(job->domains.Set[0].Domain[0].Pop_Number[0], 2.0f);  // not cleared; 5 closed down to 2
    // The count is 0 although a population above still carries number 2, so a number left in a
    // table does not prove that the job refines something.
    EXPECT_EQ(job->kvc.Num_Refined, 0);
    EXPECT_EQ(job->kvc.Aut, 0);
}

TEST(SetParameterCodes, DomainPopulationsThatCanBeRefined) {
    for (bool chir : {false, true}) {
        auto job = Code_Job(1, 1, 0);
        job->phase.phase[0].Domain_Set = 1;
        auto& set = job->domains.Set[0];
        set.N_Dom = 3;
        set.Chirality = chir;
        // Domain d gets the numbers 2d+1 and 2d+2 with multiplier 1: 11 and 21 for the first
        // domain, 31 and 41 for the second, 51 and 61 for the third.
        for (int d = 0; d < 3; ++d) set.Domain[d].Pop_Code = {float(10 * (2 * d + 1) + 1), float(10 * (2 * d + 2) + 1)};
        SET_PARAMETER_CODES(*job);
        for (int d = 0; d < 3; ++d) {
            // One population is left unnumbered as the dependent one. Without chirality that is
            // the first population of domain 3, and second populations do not take part, which
            // leaves 2 numbers. With chirality it is the second population of domain 3, which
            // leaves 5 of 6.
            EXPECT_EQ(set.Domain[d].Pop_Number[0] != 0, d < 2 || chir) << chir << d;
            EXPECT_EQ(set.Domain[d].Pop_Number[1] != 0, chir && d < 2) << chir << d;
        }
    }
}

namespace {
// Random packed codes over every group of a small job: shared numbers,
// bare multipliers, holes.
void Random_Codes(Job_State& job, std::mt19937& rng, int top) {
    std::uniform_int_distribution<int> num(0, top), pick(0, 9);
    std::uniform_real_distribution<float> val(-2.0f, 2.0f);
    // Of ten equally likely draws, 0 to 5 give no code, 6 gives a bare multiplier and 7 to 9 give
    // a numbered code.
    auto code_of = [&] {
        const int r = pick(rng);
        if (r < 6) return 0.0f;
        const float m = std::vector<float>{1.0f, 0.5f, -1.0f, 2.0f}[std::size_t(pick(rng) % 4)];
        if (r == 6) return m;
        // num can return 0, which would make a bare multiplier of what is meant to be a numbered
        // code; it is raised to 1.
        const int n = std::max(1, num(rng));
        // The sign has to cover the whole code. For n = 3 and m = -1 this gives -(30 + 1) = -31,
        // which splits back into 3 and -1, whereas 30 - 1 = 29 would read as number 2 with
        // multiplier 9.
        return m < 0 ? -(10.0f * n - m) : 10.0f * n + m;
    };
    // The slot comes as a const reference, yet assigning to its code and value writes into the
    // job's own tables.
    Code_Slots::Numbering_Walk(job, [&](const Code_Slots::Slot& s) {
        if (pick(rng) < 8) return;   // keep the tables sparse
        s.code = code_of();
        s.value = val(rng);
    });
}
}  // namespace

TEST(SetParameterCodes, RandomTablesKeepTheirGroups) {
    // The seed is fixed, so the same tables come back on a repeated run and a failing trial can be
    // reproduced.
    std::mt19937 rng(42);
    for (int trial = 0; trial < 6; ++trial) {
        for (int aut : {0, 1}) {
            auto job = Code_Job(3, 3, 4);
            job->kvc.Aut = aut;
            // Numbered by the user, every number lies within the declared count.
            job->kvc.Num_Refined = aut ? 1 : 60;
            job->phase.phase[2].Domain_Set = 1;
            job->domains.Set[0].N_Dom = 2;
            job->domains.Set[0].Chirality = true;
            job->domains.Set[0].Domain[1].Pop_Code[1] = 0.0f;
            Random_Codes(*job, rng, 60);
            // Random_Codes may have put a code here. It is the second population of the last
            // domain, which gets no number, so a numbered code would trip the ASSERT_NE below.
            job->domains.Set[0].Domain[1].Pop_Code[1] = 0.0f;   // never refined
            std::vector<float> before;
            // The snapshot holds packed codes in walk order. The walk after the numbering visits
            // the slots in the same order, so index i means the same slot in both lists.
            Code_Slots::Numbering_Walk(*job, [&](const Code_Slots::Slot& s) { before.push_back(s.code); });
            SET_PARAMETER_CODES(*job);
            ASSERT_EQ(LTCX_String_Utilities::FindFMT_State.code, 0);
            std::vector<std::pair<int, float>> after;
            // After the split, Get() returns the slot's number and code holds just the multiplier.
            Code_Slots::Numbering_Walk(*job, [&](const Code_Slots::Slot& s) { after.push_back({s.Get(), s.code}); });
            ASSERT_EQ(after.size(), before.size());
            std::map<int, int> old_to_new, new_to_old;
            std::set<int> used;
            for (std::size_t i = 0; i < before.size(); ++i) {
                const Code_Parts old = Split_Code(before[i]);
                const auto [n, m] = after[i];
                // Slots that were bare or empty have no old number to compare. A bare one may
                // still have been numbered, and then it counts in `used` below.
                if (old.n > 0) {
                    EXPECT_NEAR(m, old.m, 1e-4) << i;
                    ASSERT_NE(n, 0);
                    // One old number, one new number, both ways.
                    if (old_to_new.count(old.n)) { EXPECT_EQ(old_to_new[old.n], n); }
                    if (new_to_old.count(n)) { EXPECT_EQ(new_to_old[n], old.n); }
                    old_to_new[old.n] = n;
                    new_to_old[n] = old.n;
                    if (!aut) { EXPECT_EQ(n, old.n); }
                }
                if (n > 0) used.insert(n);
            }
            if (aut) {
                const int npar = job->kvc.Num_Refined;
                ASSERT_EQ(int(used.size()), npar);
                // The set holds npar different positive numbers, and a largest one equal to npar
                // leaves no room for a hole: they are 1 to npar.
                if (npar > 0) { EXPECT_EQ(*used.rbegin(), npar); }
            }
            // Restoring gives back every code that carried a number (when
            // nothing was renumbered).
            if (!aut) {
                RESTORE_CODES(*job);
                std::size_t i = 0;
                Code_Slots::Numbering_Walk(*job, [&](const Code_Slots::Slot& s) {
                    // Bare multipliers are dropped on restoration without Aut, so they are left
                    // out of the comparison.
                    if (Split_Code(before[i]).n > 0) { EXPECT_NEAR(s.code, before[i], 1e-4) << i; }
                    ++i;
                });
            }
        }
    }
}

TEST(SetParameterCodes, ValxTakesTheFirstPositiveSlotInSplitOrder) {
    auto job = Code_Job(1, 1, 2);
    // Atoms come before the phase parameters in the split.
    Atom_Code(*job, 1, 1) = -31.0f;  Atom_Value(*job, 1, 1) = 9.0f;    // negative: skipped
    Atom_Code(*job, 2, 1) = 31.0f;   Atom_Value(*job, 2, 1) = 0.0f;    // no value: skipped
    Atom_Code(*job, 2, 2) = 31.0f;   Atom_Value(*job, 2, 2) = 0.125f;  // first
    // The scale shares number 3 and would give 7.0 if the phase parameters were walked before the
    // atoms.
    job->phase_params.code[Phase_Params::Index(1, Phase_Slot::Scale, 1)] = 31.0f;
    job->phase_params.value[Phase_Params::Index(1, Phase_Slot::Scale, 1)] = 7.0f;
    job->kvc.Num_Refined = 3;
    SET_PARAMETER_CODES(*job);
    EXPECT_FLOAT_EQ(job->work.param.VALX(3), 0.125f);
}

TEST(SetParameterCodes, AtomLevel) {
    // With Jbt 0, the N_t values 0, 2 and 5 give levels 0, 1 and 3. With N_t 0, a Jbt of 4 or -4
    // gives 1, in the last row even with a zero value. No codes are set, so the level does not
    // depend on what is refined.
    struct Case { int jbt, nt; int slot; float value; int level; };
    for (auto c : {Case{0, 0, 1, 0.3f, 0}, Case{0, 2, 1, 0.3f, 1}, Case{1, 1, 10, 0.5f, 2}, Case{4, 0, 10, 0.5f, 1},
                   Case{0, 5, 10, 0.5f, 3}, Case{-4, 0, 1, 0.0f, 1}}) {
        auto job = Code_Job(1, 1, 1);
        job->stfac.phase[0].Jbt = c.jbt;
        job->atoms.N_t[0] = c.nt;
        Atom_Value(*job, 1, c.slot) = c.value;
        SET_PARAMETER_CODES(*job);
        EXPECT_EQ(job->codes.Atom_Level[0], c.level) << c.jbt << " " << c.nt;
    }
}

TEST(SetParameterCodes, HelicalMomentsStayPerpendicular) {
    auto job = Code_Job(1, 1, 1);
    auto* rec = Record_Messages(*job);
    job->stfac.phase[0].Jbt = 1;
    job->stfac.phase[0].Hel = 1;
    // Oblique angles bring in the cross terms of the metric; with right angles a wrong cosine
    // would go unnoticed.
    job->crystal.phase[0].Cell.angles = {80.0f, 100.0f, 115.0f};
    const float R[3] = {1.0f, -0.5f, 2.0f}, I[2] = {0.3f, 0.7f};
    for (int k = 0; k < 3; ++k) Atom_Value(*job, 1, 6 + k) = R[k];
    Atom_Value(*job, 1, 9) = I[0];
    Atom_Value(*job, 1, 10) = I[1];
    Atom_Code(*job, 1, 8) = 11.0f;
    Atom_Code(*job, 1, 11) = 21.0f;
    job->kvc.Num_Refined = 2;
    SET_PARAMETER_CODES(*job);
    // R.I = 0 in the metric of unit vectors along the axes.
    const double d = 0.017453292519943295;
    const double ca = std::cos(80 * d), cb = std::cos(100 * d), cg = std::cos(115 * d);
    const double G[3][3] = {{1, cg, cb}, {cg, 1, ca}, {cb, ca, 1}};
    const double Iv[3] = {I[0], I[1], Atom_Value(*job, 1, 11)};
    double dot = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) dot += R[i] * G[i][j] * Iv[j];
    EXPECT_NEAR(dot, 0.0, 1e-5);
    // The solved component follows from the other five, so its code 21 is dropped; left as a free
    // parameter it could break the condition.
    EXPECT_EQ(Atom_Number(*job, 1, 11), 0);
    EXPECT_TRUE(rec->messages.empty());

    // A denominator of zero: the moment keeps its value and code, warned.
    auto flat = Code_Job(1, 1, 1);
    auto* rec2 = Record_Messages(*flat);
    flat->stfac.phase[0].Jbt = 1;
    flat->stfac.phase[0].Hel = 1;
    flat->crystal.phase[0].Cell.angles = {90.0f, 90.0f, 90.0f};
    flat->atoms.Label[0] = "Fe1";
    Atom_Value(*flat, 1, 8) = 0.0f;
    Atom_Value(*flat, 1, 11) = 0.4f;
    Atom_Code(*flat, 1, 8) = 11.0f;
    Atom_Code(*flat, 1, 11) = 21.0f;
    flat->kvc.Num_Refined = 2;
    SET_PARAMETER_CODES(*flat);
    EXPECT_FLOAT_EQ(Atom_Value(*flat, 1, 11), 0.4f);
    EXPECT_EQ(Atom_Number(*flat, 1, 11), 2);
    ASSERT_EQ(rec2->messages.size(), 1u);
    EXPECT_NE(rec2->messages[0].find("Fe1"), std::string::npos);
}

TEST(MarkFixedStructures, PhasesWithNothingStructuralRefined) {
    auto job = Code_Job(3, 1, 1);
    // Numbers are written directly because MARK_FIXED_STRUCTURES reads the split tables. A refined
    // cell does not count as structural, so phase 1 is still marked fixed.
    job->phase_params.number[Phase_Params::Index(1, Phase_Slot::Cell_A, 1)] = 4;  // only the cell of phase 1
    job->atoms.number[Atom_Tables::Index(2, 3)] = 1;              // an atom of phase 2
    job->stfac.phase[2].Jbt = 4;                                  // rigid body with a further parameter
    job->phase.phase[2].Furth = 3;
    // The third further parameter is a phase parameter, but here it belongs to the structure
    // model, so phase 3 is not fixed although none of its atoms is refined.
    job->phase_params.number[Phase_Params::Index(3, Phase_Slot::Amplitude(3), 1)] = 2;
    MARK_FIXED_STRUCTURES(*job);
    EXPECT_TRUE(job->codes.Fixed_Structure[0]);
    EXPECT_FALSE(job->codes.Fixed_Structure[1]);
    EXPECT_FALSE(job->codes.Fixed_Structure[2]);
}

TEST(SetParameterCodes, SphericalMomentsOfAHelix) {
    struct Case { float theta_r, theta_i; bool applied; float phi_i; };
    // |thetaR - thetaI| > 90: phi_I = phi_R and theta_I = thetaR + 90. Else
    // phi_I = phi_R + acos(-cot thetaR cot thetaI), when that is defined.
    const double d = 0.017453292519943295;
    // With phi_R = 30, thetaR = 80 and thetaI = 100 the argument is 0.0311, its arc cosine 88.2
    // degrees, and phi_I about 118.2.
    const float acos_case = float(30.0 + std::acos(-1.0 / std::tan(80 * d) / std::tan(100 * d)) / d);
    // The first row differs by 140 degrees, so phi_I becomes 30. In the last, cot 10 * cot 20 is
    // about 15.6, outside the range of acos: phi_I keeps its 5 and its number, and one warning is
    // sent.
    for (auto c : {Case{10, 150, true, 30}, Case{80, 100, true, acos_case}, Case{10, 20, false, 5}}) {
        auto job = Code_Job(1, 1, 1);
        auto* rec = Record_Messages(*job);
        job->stfac.phase[0].Jbt = -1;
        job->stfac.phase[0].Hel = 1;
        job->crystal.phase[0].Cell.angles = {90, 90, 90};
        Atom_Value(*job, 1, 7) = 30.0f;       // phi_R
        Atom_Value(*job, 1, 8) = c.theta_r;
        Atom_Value(*job, 1, 10) = 5.0f;       // phi_I
        Atom_Value(*job, 1, 11) = c.theta_i;
        Atom_Code(*job, 1, 7) = 11.0f;
        Atom_Code(*job, 1, 10) = 21.0f;
        job->kvc.Num_Refined = 2;
        SET_PARAMETER_CODES(*job);
        EXPECT_NEAR(Atom_Value(*job, 1, 10), c.phi_i, 1e-3) << c.theta_r << " " << c.theta_i;
        EXPECT_EQ(Atom_Number(*job, 1, 10) == 0, c.applied);
        EXPECT_EQ(rec->messages.size(), c.applied ? 0u : 1u);
        // Picks the row where thetaI itself is replaced: 10 + 90 = 100 instead of the 150 given.
        if (c.theta_i == 150) {
            EXPECT_FLOAT_EQ(Atom_Value(*job, 1, 11), 100.0f);
        }
    }
}
