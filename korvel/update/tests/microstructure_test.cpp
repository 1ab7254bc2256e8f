// The strain and size blocks of the microstructure stage. Each strain block
// lists exactly the slots STRAIN evaluates for the model, in slot order; the
// golden files tests/data/golden/micro_* were written out by hand from the
// edit descriptors (a value 0.01 (k - 17), deviation 0.0004 (k - 17) in
// slot k, shifts of 0.001 in slots 18, 21 and 51).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cycle/microstructure.hpp"
#include "state/microstructure_model.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "update/tests/block_job.hpp"

namespace Korvel {
namespace {

// Drives UPDATE_PROFILE_SLOTS and UPDATE_MICROSTRUCTURE on a one-phase job and compares the text
// they write with golden files or counts headings in it. A fixture test picks the models, then
// calls Fill, Run and Check in that order, all on the same job. The last test instead plants a
// marker in each strain slot and compares the slots the listing shows with those STRAIN gives a
// derivative for, so block writer and strain model cannot drift apart unnoticed.
struct Micro_Test : ::testing::Test, Testing::Block_Job {
    Profile_Slots ps;
    Micro_Test() { job.kvc.R_pr = 1.0f; }
    auto& Profile() { return job.profile.phase[0]; }
    void Fill() {
        for (int k : {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 51, 52, 53, 54, 55, 56, 57, 58, 59}) {
            const float s = (k == 18 || k == 21 || k == 51) ? 0.001f : 0.0f;
            // The start value is lowered by the shift, so the update lands on the round number:
            // slot 18 starts at 0.009, moves by 0.001 and is listed as 0.01 with deviation 0.0004.
            Refine(k, 0.01f * float(k - 17) - s, s, 0.0004f * float(k - 17));
        }
    }
    void Run() {
        // The shifts must be applied first, since the block lists updated values; ps carries the
        // slot results from this call to the next.
        UPDATE_PROFILE_SLOTS(job, uc, ps, 1, 1);
        UPDATE_MICROSTRUCTURE(job, uc, ps, 1, 1);
    }
    void Check(const std::string& name, bool rpa) {
        const std::string dir = std::string(KORVEL_TEST_DATA) + "/golden/micro_" + name;
        EXPECT_EQ(Out(), Testing::Read_File(dir + ".out")) << name;
        EXPECT_EQ(Sum(), Testing::Read_File(dir + ".sum")) << name;
        // With rpa false the keyword output must be empty, so a stray keyword line fails too.
        EXPECT_EQ(Rpa(), rpa ? Testing::Read_File(dir + ".rpa") : "") << name;
    }
};

TEST_F(Micro_Test, AdditionalStrainOfModelNine) {
    job.phase.phase[0].Str = 0;
    Profile().Strain_Model = 9;
    Fill();
    Run();
    Check("add", false);
}

TEST_F(Micro_Test, SHklGroupsOfMonoclinicCode) {
    job.phase.phase[0].Str = 1;
    Profile().Strain_Model = 2;
    Fill();
    Run();
    Check("shkl", true);
}

TEST_F(Micro_Test, SizeConditions) {
    Profile().Size_Model = -3;
    Profile().Size_Cond[0] = {1, 0, 0, 2, 0};
    Profile().Size_Cond[1] = {0, 1, 1, 2, 1};
    Profile().Size_Cond[2] = {0, 0, 0, 1, 0};
    Fill();
    Run();
    Check("size3", false);
}

TEST_F(Micro_Test, QuadraticSizeNamedInSlotOrder) {
    Profile().Size_Model = 30;
    Fill();
    Run();
    Check("quad", false);
}

TEST_F(Micro_Test, GeneralizedStrainMixingAndSizeOfStrTwo) {
    job.phase.phase[0].Str = 2;
    Profile().Strain_Model = 5;
    job.phase.In_Pattern(1, 1).Npr = 7;
    Fill();
    Run();
    Check("gen", true);
}

TEST_F(Micro_Test, HarmonicSizeHeadingsEvenForIsotropicCode) {
    for (int model : {17, 23}) {
        Profile().Size_Model = model;
        Fill();
        Run();
    }
    // Both runs append to one listing, so one heading from each model gives the 2 expected below.
    const std::string out = Out();
    std::size_t at = 0, count = 0;
    while ((at = out.find(" => Spherical Harmonics coeff.(size):\n", at)) != std::string::npos) ++count, ++at;
    EXPECT_EQ(count, 2u);
}

TEST_F(Micro_Test, MixingAfterSHklOnlyFromNprSeven) {
    job.phase.phase[0].Str = 1;
    Profile().Strain_Model = 14;
    uc.summary_flag = false;
    std::size_t seen[2]{};
    for (int i = 0; i < 2; ++i) {
        job.phase.In_Pattern(1, 1).Npr = i == 0 ? 7 : 5;
        Fill();
        Run();
        // Out() returns the whole listing so far, so the second count includes the first run. It
        // stays at 1 only if Npr 5 writes no heading; another would make it 2.
        const std::string out = Out();
        std::size_t at = 0;
        while ((at = out.find("Lorentzian-Anisotropic-Strain Mixing Parameter", at)) != std::string::npos) ++seen[i], ++at;
    }
    EXPECT_EQ(seen[0], 1u);   // Npr 7
    EXPECT_EQ(seen[1], 1u);   // Npr 5 adds none
}

// The slots the listing shows: slot k holds the marker 10 k + 0.25, found
// in the listing in whatever format the block uses.
std::vector<int> Listed_Slots(const std::string& out) {
    std::vector<std::pair<std::size_t, int>> found;
    for (int k = 18; k <= 33; ++k) {
        // The markers run from 180.25 to 330.25. None contains another, and .25 is exact in a
        // float, so the text search cannot mistake one slot for another.
        const std::size_t at = out.find(std::to_string(10 * k) + ".25");
        if (at != std::string::npos) found.push_back({at, k});
    }
    std::vector<int> slots;
    std::size_t last = 0;
    for (const auto& [at, k] : found) {
        // The slots are visited in ascending order, so their positions in the listing must not
        // fall.
        EXPECT_GE(at, last) << "slot " << k << " out of order";
        last = at;
        slots.push_back(k);
    }
    return slots;
}

// The slots STRAIN evaluates: those with a non-zero derivative at a general
// reflection.
std::vector<int> Evaluated_Slots(int str, int code) {
    Microstructure_Model m;
    m.Str = str;
    m.Strain_Model = code;
    m.MaxREFLX = 10;
    // A triclinic cell keeps all six metric coefficients non-zero; with right angles some terms,
    // and their derivatives, could vanish and drop a slot.
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5.1f, 6.3f, 7.2f}, {84.0f, 99.0f, 107.0f}, m.cell);
    for (int j = 0; j < 15; ++j) m.S[std::size_t(j)] = 0.01f * float(j + 1);
    const auto g = Testing::Metric_Of({5.1f, 6.3f, 7.2f, 84.0f, 99.0f, 107.0f});
    // Unequal, non-zero, non-integer indices avoid a derivative that is zero merely by symmetry.
    const float h = 1.3f, k = -0.7f, l = 2.1f;
    // The cross coefficients are already doubled, so each stands once above the diagonal and the
    // quadratic form of M in (h, k, l) equals Q.
    const LTCX_Math::Mat3<float> M = {{{float(g[0]), float(g[5]), float(g[4])},
                                       {0.0f, float(g[1]), float(g[3])},
                                       {0.0f, 0.0f, float(g[2])}}};
    const float Q = float(g[0] * h * h + g[1] * k * k + g[2] * l * l + g[3] * k * l + g[4] * h * l + g[5] * h * k);
    float w = 0.0f, der[N_Micro_Derivatives]{};
    EXPECT_TRUE(STRAIN(m, 1, h, k, l, w, Q, M, der));
    std::vector<int> slots;
    for (int j = 0; j < 16; ++j)
        if (der[j] != 0.0f) slots.push_back(18 + j);
    return slots;
}

TEST(MicroStrainSlots, EachBlockListsTheSlotsStrainEvaluates) {
    struct Case {
        int str, code;
        bool exact;   // the harmonic block always shows its ten slots
    };
    std::vector<Case> cases;
    for (int code : {1, 2, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, -1}) cases.push_back({1, code, true});
    for (int code : {0, 5}) cases.push_back({2, code, true});
    for (int code : {0, 3}) cases.push_back({3, code, true});
    for (int code = 1; code <= 14; ++code) cases.push_back({4, code, false});
    for (const Case& c : cases) {
        // A fresh job for each case keeps earlier blocks out of the listing searched.
        Testing::Block_Job t;
        t.uc.summary_flag = false;
        t.job.phase.phase[0].Str = c.str;
        t.job.profile.phase[0].Strain_Model = c.code;
        // All sixteen slots get a marker, used by the model or not, so a slot listed in excess is
        // seen as well as a missing one.
        for (int k = 18; k <= 33; ++k) t.V(k) = 10.0f * float(k) + 0.25f;
        Profile_Slots ps;
        UPDATE_MICROSTRUCTURE(t.job, t.uc, ps, 1, 1);
        const std::vector<int> listed = Listed_Slots(t.Out()), evaluated = Evaluated_Slots(c.str, c.code);
        // An empty set would let the one-way check below pass without testing anything.
        ASSERT_FALSE(evaluated.empty()) << c.str << ' ' << c.code;
        if (c.exact) {
            EXPECT_EQ(listed, evaluated) << "Str " << c.str << " code " << c.code;
        } else {
            // Only one direction is checked here: evaluated slots must be listed, but further
            // listed slots are allowed.
            for (int k : evaluated)
                EXPECT_NE(std::find(listed.begin(), listed.end(), k), listed.end()) << "Str 4 code " << c.code << " slot " << k;
        }
    }
}

}  // namespace
}  // namespace Korvel
