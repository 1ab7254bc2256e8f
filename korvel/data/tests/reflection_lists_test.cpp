// Reflection lists: generation against cctbx for the 230 groups, satellites,
// layer factors, the packed code, and the reflection-file reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "crystal/cell.hpp"
#include "crystal/reflections.hpp"
#include "data/tests/data_job.hpp"
#include "math/fixed_format.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/irf_data.hpp"
#include "state/listed_reflections.hpp"
#include "state/pattern_flags.hpp"
#include "state/pending.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

namespace CS = LTCX_Crystallographic_Symmetry;
using LTCX_Format::Fmt_I;
using Testing::Write_File;

// An aggregate, so a test lists the leading members it needs and the rest keep their defaults: {"P
// 1"} means a Hall symbol in a cubic cell of 9 A. The cell holds a, b, c and then the three angles
// in degrees.
struct Phase_Setup {
    std::string symbol;
    const char* mode = "HAL";
    std::array<float, 6> cell{9, 9, 9, 90, 90, 90};
};

// Pattern 1: 2theta 5 to 60 degrees at 1.5406 A; phase 1 a profile-matching
// phase without atoms (no range margin) in the given group and cell.
void Set_Phase(Job_State& job, const Phase_Setup& s, int k = 1) {
    // Whatever k is, pattern 1 is rewritten here. A test that needs another range, unit or
    // resolution setting must assign it after this call, or its value is lost.
    Pattern_Entry& p = job.patt.pattern[0];
    p.Uni = 0;
    p.Job = 0;
    p.Lambda1 = 1.5406f;
    p.Lambda2 = 0.0f;
    p.Thmin = 5.0f;
    p.Thmax = 60.0f;
    p.Step = 0.02f;
    // Phases are numbered from 1, while the phase arrays start at 0. In_Pattern and
    // Phase_Params::Index below take the numbers from 1 themselves.
    Phase_Crystal_Entry& c = job.crystal.phase[std::size_t(k - 1)];
    CS::Set_SpaceGroup(s.symbol, c.SpG, {}, std::nullopt, s.mode);
    LTCX_Crystal_Metrics::Set_Crystal_Cell({s.cell[0], s.cell[1], s.cell[2]}, {s.cell[3], s.cell[4], s.cell[5]}, c.Cell);
    job.stfac.phase[std::size_t(k - 1)].Jbt = 2;
    job.stfac.phase[std::size_t(k - 1)].Isy = 0;
    job.phase.phase[std::size_t(k - 1)].Nat = 0;
    job.phase.In_Pattern(k, 1).Irf = 0;
    job.phase.In_Pattern(k, 1).Npr = 5;
    auto& gr = c.Cell.GR;
    // The cell enters the parameters as the coefficients of h2, k2, l2, kl, hl and hk, in this
    // order, not as lengths and angles. GR is symmetric, so each mixed product collects two equal
    // terms and its element is doubled. The order must match the six slots that follow Cell_A.
    const float coef[6] = {gr[0][0], gr[1][1], gr[2][2], 2 * gr[1][2], 2 * gr[0][2], 2 * gr[0][1]};
    for (int j = 0; j < 6; ++j)
        job.phase_params.value[Phase_Params::Index(k, Phase_Slot::Cell_A + j, 1)] = coef[j];
    job.phase_params.value[Phase_Params::Index(k, Phase_Slot::Scale, 1)] = 1.0f;
}

// One entry of the stored list after unpacking. The first three members come from the packed code,
// while mult and vector are kept in arrays of their own beside it. The tests read vector as the
// number of the propagation vector, or as the flag 2 in a Shubnikov phase.
struct Stored {
    std::array<int, 3> hkl;
    int w, phase, mult, vector;
};
// Reads column n of the reflection arrays in storage order, so front() is the reflection stored
// first. The column is shared by the phases of the pattern, and its length is therefore the sum of
// NREF over the phases, not the count of one phase.
std::vector<Stored> List(const Job_State& job, int n = 1) {
    std::vector<Stored> v;
    int total = 0;
    for (int k = 1; k <= NPHT; ++k) total += job.data.NREF(k, n);
    for (int i = 0; i < total; ++i) {
        const Decoded_Reflection d = Decode_Reflection(job.work.refl.IREFS(std::size_t(i), std::size_t(n - 1)));
        v.push_back({{d.h, d.k, d.l}, d.wavelength, d.phase, job.work.refl.MLT(std::size_t(i), std::size_t(n - 1)),
                     job.work.refl.IHKL(std::size_t(i), std::size_t(n - 1))});
    }
    return v;
}

// The largest index triple of the orbit of h under the group and -1.
std::array<int, 3> Orbit_Key(const CS::Space_Group_Type& g, const std::array<int, 3>& h) {
    // The start value lies below the indices these tests produce, so the first operator replaces
    // it.
    std::array<int, 3> best{-999, -999, -999};
    for (const auto& op : g.SymOp) {
        std::array<int, 3> r{};
        // Indices transform as a row vector, h' = h R, so the sum runs over the rows of the
        // rotation. Using R h instead would apply the transposed matrix, which gives wrong orbits
        // in groups with non-orthogonal axes.
        for (int j = 0; j < 3; ++j) r[std::size_t(j)] = h[0] * op.Rotation[0][j] + h[1] * op.Rotation[1][j] + h[2] * op.Rotation[2][j];
        const std::array<int, 3> m{-r[0], -r[1], -r[2]};
        // std::max compares the arrays lexicographically. With the identity alone, (-1 0 2) has
        // the opposite (1 0 -2), and the key is (1 0 -2) for both. Including the opposite merges
        // Friedel pairs in groups without a centre too.
        best = std::max({best, r, m});
    }
    return best;
}

// Each data line holds a Hall symbol, a cell and a reflection list, separated by "|"; the list has
// "h k l m" items separated by ";". Generated reflections are reduced to their orbit key first,
// since the generator may store another member of the orbit. The expected indices are compared as
// they stand, so the data file must already hold the largest triple of each orbit.
TEST(Generation, TwoHundredThirtyGroupsAgreeWithCctbx) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/hkl_laue_reference.txt");
    ASSERT_TRUE(in) << "hkl_laue_reference.txt";
    std::string line;
    int groups = 0;
    // One job serves all groups, so what a group leaves behind must be reset or overwritten before
    // the next.
    Testing::Data_Job j(100, 5000);
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string hall, cell_text, refl_text;
        std::getline(s, hall, '|');
        std::getline(s, cell_text, '|');
        std::getline(s, refl_text);
        // Drops the blanks before the "|". If the text is blank throughout, find_last_not_of
        // returns npos, npos + 1 wraps to 0 and the whole string is erased.
        hall.erase(hall.find_last_not_of(' ') + 1);
        Phase_Setup ps{hall};
        std::istringstream cs(cell_text);
        for (float& v : ps.cell) cs >> v;
        std::vector<std::tuple<int, int, int, int>> expected;
        std::istringstream rs(refl_text);
        std::string item;
        while (std::getline(rs, item, ';')) {
            std::istringstream is(item);
            int h, k, l, m;
            // An item without four integers is skipped, such as the blank text after a closing
            // ";".
            if (is >> h >> k >> l >> m) expected.emplace_back(h, k, l, m);
        }
        // The count left by the previous group is cleared before the new list is generated; List
        // relies on NREF for the length it reads.
        j.job.data.NREF(1, 1) = 0;
        Set_Phase(j.job, ps);
        GENERATE_HKL_LAUE(j.job, 1, j.job.dims.MaxREFLX, 1);
        std::vector<std::tuple<int, int, int, int>> got;
        for (const Stored& r : List(j.job)) {
            const auto key = Orbit_Key(j.job.crystal.phase[0].SpG, r.hkl);
            got.emplace_back(key[0], key[1], key[2], r.mult);
        }
        // Sorting makes the comparison independent of the order of generation. Duplicates stay in
        // the vectors, so a reflection stored twice still fails, as does a wrong multiplicity.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << hall << ": " << got.size() << " generated, " << expected.size() << " by cctbx";
        ++groups;
    }
    // Guards the loop itself: a shortened or empty data file would otherwise pass with few
    // comparisons or none.
    EXPECT_EQ(groups, 230);
}

TEST(Generation, SatellitesOfOneVectorWithoutDuplicates) {
    Testing::Data_Job j(100, 5000);
    Set_Phase(j.job, {"P 1", "HAL", {5, 5, 5, 90, 90, 90}});
    j.job.phase.phase[0].Nvk = 1;
    j.job.crystal.phase[0].Kvec = {{0.5f, 0.0f, 0.0f}};
    // Set after Set_Phase, which writes 60 degrees.
    j.job.patt.pattern[0].Thmax = 40.0f;
    GENERATE_HKL_LAUE(j.job, 1, j.job.dims.MaxREFLX, 1);
    const auto list = List(j.job);
    ASSERT_FALSE(list.empty());
    std::set<std::array<float, 3>> seen;
    bool origin = false;
    for (const Stored& r : list) {
        // The full scattering vector is h + k for a satellite and h alone otherwise. The component
        // 0.5 is exact in binary, so the floats can serve as set keys without a tolerance.
        std::array<float, 3> H{float(r.hkl[0]) + (r.vector == 1 ? 0.5f : 0.0f), float(r.hkl[1]), float(r.hkl[2])};
        const std::array<float, 3> m{-H[0], -H[1], -H[2]};
        // Both H and -H are looked up before H is inserted, because a reflection and its Friedel
        // opposite count as the same one here. Negating a zero gives -0.0, which compares equal to
        // 0.0 and finds the same key.
        EXPECT_FALSE(seen.count(H) || seen.count(m)) << H[0] << " " << H[1] << " " << H[2];
        seen.insert(H);
        // The satellite of 0 0 0 is k itself: 0.5 0 0 has d = 10 A, which lies near 8.8 degrees
        // and so inside the range that starts at 5. The reflection 0 0 0 without a vector would
        // not qualify.
        origin = origin || (r.hkl == std::array<int, 3>{0, 0, 0} && r.vector == 1);
    }
    EXPECT_TRUE(origin);
    // (1 0 0) gives itself and 1.5 0 0; -(1 0 0) + k is -0.5 0 0, the
    // negative of the origin satellite, and is not stored again.
    EXPECT_TRUE(seen.count({1.0f, 0.0f, 0.0f}) || seen.count({-1.0f, 0.0f, 0.0f}));
    // Either sign is accepted, since the generator is free to choose which member of the pair it
    // stores.
    EXPECT_TRUE(seen.count({1.5f, 0.0f, 0.0f}) || seen.count({-1.5f, 0.0f, 0.0f}));
    // Irf -1: the satellites alone.
    Testing::Data_Job s(100, 5000);
    Set_Phase(s.job, {"P 1", "HAL", {5, 5, 5, 90, 90, 90}});
    s.job.phase.phase[0].Nvk = 1;
    s.job.crystal.phase[0].Kvec = {{0.5f, 0.0f, 0.0f}};
    s.job.phase.In_Pattern(1, 1).Irf = -1;
    GENERATE_HKL_LAUE(s.job, 1, s.job.dims.MaxREFLX, 1);
    for (const Stored& r : List(s.job)) EXPECT_EQ(r.vector, 1);
}

// The magnetic group of a crystal group without time reversal (type 1).
LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type Type1_Group(const CS::Space_Group_Type& g) {
    LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type m;
    m.MagType = 1;
    m.NumOps = g.Num_Ops;
    m.Num_Lat = g.Num_Lattice;
    m.Latt_trans = g.Latt_trans;
    // A fixed label, whatever group is passed. The Shubnikov test looks for it in the output text.
    m.BNS_Symbol = "P1";
    for (const auto& op : g.SymOp) {
        // SymOp and MSymOp are filled in step, so the same index gives the crystal operator and
        // its magnetic part.
        m.SymOp.push_back(op);
        CS::Magnetic_Operator_Type mo;
        mo.Rotation = op.Rotation;
        // A phase of +1 marks an operator without time reversal, which holds for every operator of
        // a type 1 group.
        mo.Phase = 1.0f;
        m.MSymOp.push_back(mo);
    }
    m.Multip = int(m.SymOp.size());
    return m;
}

TEST(Generation, ShubnikovPhasesUseTheMagneticGroupAndItsFlags) {
    Testing::Data_Job a(100, 5000);
    Set_Phase(a.job, {"P 1", "HAL", {5, 6, 7, 90, 90, 90}});
    GENERATE_HKL_LAUE(a.job, 1, a.job.dims.MaxREFLX, 1);
    // The count from the ordinary crystal group is the reference. The type 1 group has the same
    // operators, so the phase that is not magnetic only must give this same number.
    const std::size_t crystal = List(a.job).size();
    for (bool mag_only : {false, true}) {
        Testing::Data_Job j(100, 5000);
        Set_Phase(j.job, {"P 1", "HAL", {5, 6, 7, 90, 90, 90}});
        j.job.phase.phase[0].Magnetic_SG_Phase = true;
        j.job.phase.phase[0].Mag_Only = mag_only;
        j.job.crystal.phase[0].MGp = Type1_Group(j.job.crystal.phase[0].SpG);
        GENERATE_HKL_LAUE(j.job, 1, j.job.dims.MaxREFLX, 1);
        const auto list = List(j.job);
        // Nuclear and magnetic reflections alike (flag 2): none is magnetic only.
        EXPECT_EQ(list.size(), mag_only ? 0u : crystal);
        for (const Stored& r : list) EXPECT_EQ(r.vector, 2);
        EXPECT_NE(j.Out().find(" => Full List of symmetry operators for the Shubnikov group P1 will be used"),
                  std::string::npos);
    }
}

TEST(Generation, FailuresStopNamingThePhase) {
    // A list beyond the capacity, and a symbol no group is built from.
    Testing::Data_Job j(100, 50);
    // With a 20 A cell the limit d = 1.5406 A at 60 degrees gives a sphere of radius about 13 in
    // index units, so roughly 4600 Friedel pairs, far more than the room for 50.
    Set_Phase(j.job, {"P 1", "HAL", {20, 20, 20, 90, 90, 90}});
    try {
        GENERATE_HKL_LAUE(j.job, 1, j.job.dims.MaxREFLX, 1);
        ADD_FAILURE() << "no stop";
    } catch (const Run_Stop& e) {
        EXPECT_NE(std::string(e.what()).find("Phase 1"), std::string::npos) << e.what();
    }
    Testing::Data_Job b(100, 500);
    Set_Phase(b.job, {"P 1", "HAL"});
    b.job.stfac.phase[0].Isy = 1;
    // Set_Phase has already built a valid P 1 group, and the bad symbol is placed only in the
    // phase entry. Finding it in the message shows that with Isy = 1 the generation works from
    // this symbol.
    b.job.phase.phase[0].SpaceGroup_Symbol = "Q 9 9";
    try {
        GENERATE_HKL_LAUE(b.job, 1, b.job.dims.MaxREFLX, 1);
        ADD_FAILURE() << "no stop";
    } catch (const Run_Stop& e) {
        EXPECT_NE(std::string(e.what()).find("Q 9 9"), std::string::npos) << e.what();
    }
}

TEST(Generation, LatticeOnlySymbolGainsTheCentreOnlyForTheGeneration) {
    Testing::Data_Job j(100, 5000);
    // The group built here is 2/m, while the phase symbol set below is the bare lattice "C 1". The
    // Laue class -1 in the output therefore comes from the symbol and not from this group.
    Set_Phase(j.job, {"C 1 2/m 1", "HM"});
    j.job.stfac.phase[0].Isy = 1;
    j.job.stfac.phase[0].Jbt = 1;
    j.job.phase.phase[0].SpaceGroup_Symbol = "C 1";
    j.job.phase.phase[0].Nat = 1;
    GENERATE_HKL_LAUE(j.job, 1, j.job.dims.MaxREFLX, 1);
    // The centre is added for the generation alone, so the phase must keep its symbol without it
    // afterwards.
    EXPECT_EQ(j.job.phase.phase[0].SpaceGroup_Symbol, "C 1");
    EXPECT_NE(j.Out().find(" => Laue symmetry -1    will be used to generate HKL for pattern#   1"), std::string::npos)
        << j.Out();
    EXPECT_EQ(j.Out().find("will be written"), std::string::npos);
    EXPECT_EQ(Spaced_Laue_Class("m-3m"), " m -3 m");
}

TEST(Setup, LayerFactorAndBroadeningOfAStackingAxis) {
    Testing::Data_Job j(100, 100);
    Set_Phase(j.job, {"P 1", "HAL", {4, 4, 7, 90, 90, 90}});
    // Clears the other width parameters so that W alone sets the width: W = 0.01 gives a FWHM of
    // 0.1.
    for (int slot : {3, 4, 15}) j.job.phase_params.value[Phase_Params::Index(1, slot, 1)] = 0.0f;
    j.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::W, 1)] = 0.01f;  // W alone
    j.job.phase.phase[0].Layer_Axis = 3;
    j.job.phase.phase[0].Layer_Order = 3;
    const Reflection_Limits lim = Setup_Limits(j.job, 1, 1);
    struct Case { std::array<int, 3> h; float factor; bool broadened; };
    // Setup_Reflection advances this count by reference. It is kept across the cases, so each one
    // fills a new row and nref - 1 is the row just written.
    int nref = 0;
    // Along the stacking axis, l = 3 is a multiple of the layer order and gains the factor 3,
    // while l = 4 is not and keeps 1. Neither is broadened. (1 0 2) points away from the axis, so
    // it is broadened but has no factor.
    for (const Case c : {Case{{0, 0, 3}, 3.0f, false}, Case{{0, 0, 4}, 1.0f, false}, Case{{1, 0, 2}, 1.0f, true}}) {
        Reflection_Candidate cand;
        cand.hkl = c.h;
        cand.g = {float(c.h[0]), float(c.h[1]), float(c.h[2])};
        cand.s = LTCX_Reflections_Utilities::Hs_R({cand.g[0], cand.g[1], cand.g[2]}, j.job.crystal.phase[0].Cell);
        ASSERT_EQ(Setup_Reflection(j.job, 1, 1, lim, cand, nref), 1);
        const std::size_t i = std::size_t(nref - 1);
        const auto& r = j.job.work.refl;
        // Column 3 holds the squared sine of theta, from which the sine and cosine follow.
        const float q = r.REFS(i, 3, 0), sinth = std::sqrt(q), costh = std::sqrt(1 - q);
        const float lp = LP_FACTOR(j.job, 1, 1, q, sinth, costh, r.REFS(i, 1, 0), 1);
        // Column 2 includes the Lorentz-polarisation factor. Dividing by the value recomputed for
        // the same angle leaves the layer factor.
        EXPECT_NEAR(r.REFS(i, 2, 0) / lp, c.factor, 1.0e-5) << c.h[2];
        // Without broadening the FWHM is sqrt(W).
        if (c.broadened) {
            // The bound lies above 0.1 by a hundred times the tolerance of the other branch, so
            // rounding alone can't pass for broadening.
            EXPECT_GT(r.REFS(i, 0, 0), 0.1001f);
        } else {
            EXPECT_NEAR(r.REFS(i, 0, 0), 0.1f, 1.0e-6);
        }
    }
}

TEST(Setup, NegativeLorentzianWidthIsClampedAndShiftListsAreInterpolated) {
    Testing::Data_Job j(100, 100);
    Set_Phase(j.job, {"P m -3 m", "HM", {4, 4, 4, 90, 90, 90}});
    j.job.phase.In_Pattern(1, 1).Npr = 7;
    // With X at zero the sign of the Lorentzian width follows Y, so it is negative at every angle.
    j.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::X, 1)] = 0.0f;
    j.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Y, 1)] = -0.5f;  // Y
    const Reflection_Limits lim = Setup_Limits(j.job, 1, 1);
    Reflection_Candidate c;
    c.hkl = {1, 1, 0};
    c.g = {1, 1, 0};
    c.s = LTCX_Reflections_Utilities::Hs_R({1, 1, 0}, j.job.crystal.phase[0].Cell);
    int nref = 0;
    ASSERT_EQ(Setup_Reflection(j.job, 1, 1, lim, c, nref), 1);
    // The floor is a tiny positive number rather than zero, and the total width in column 0 must
    // remain finite with it.
    EXPECT_FLOAT_EQ(j.job.work.refl.HALFL(0, 0), 1.0e-10f);
    EXPECT_TRUE(std::isfinite(j.job.work.refl.REFS(0, 0, 0)));
    // A time-of-flight pattern whose resolution file has a shift list alone.
    Testing::Data_Job t(100, 100);
    Set_Phase(t.job, {"P m -3 m", "HM", {4, 4, 4, 90, 90, 90}});
    Pattern_Entry& p = t.P();
    p.Uni = 1;
    p.Res = 1;
    p.Thmin = 2000.0f;
    p.Thmax = 20000.0f;
    // For (1 1 0) in a 4 A cell d is 2.828 A, so the flight time is about 5000 x 2.828 = 14142,
    // inside the range 2000 to 20000 set above.
    t.job.globals.value[Pattern_Globals::Index(Global_Slot::Dtt1, 1)] = 5000.0f;  // Dtt1
    Irf_Entry& irf = t.job.irf.pattern[0];
    irf.Has_Shift_List = true;
    irf.N_List = 2;
    // The two points bracket d = 2.828 A. With equal shifts at both ends the result must be 0.25
    // whatever weights the interpolation uses.
    irf.List_X = {0.1f, 100.0f};          // d in angstroms
    irf.List_Shift = {0.25f, 0.25f};      // the same shift at every d
    const Reflection_Limits tl = Setup_Limits(t.job, 1, 1);
    // The second job has empty lists, so the count starts again. The candidate c can be reused
    // because both jobs have the same cell.
    nref = 0;
    ASSERT_EQ(Setup_Reflection(t.job, 1, 1, tl, c, nref), 1);
    EXPECT_FLOAT_EQ(t.job.work.refl.SL_I(0, 0), 0.25f);   // reflection 1 of pattern 1
}

TEST(Setup, ASpecialReflectionListedTwiceTakesTheLaterSlot) {
    Testing::Data_Job j(100, 100);
    Set_Phase(j.job, {"P m -3 m", "HM", {4, 4, 4, 90, 90, 90}});
    Special_Reflections& sr = j.job.special_refl;
    sr.room = 3;
    sr.phases = 1;
    sr.patterns = 1;
    // Each entry is h, k, l and a vector number. Entries 1 and 3 are the same reflection, which
    // makes the choice of slot visible.
    sr.hkl_nvk = {{1, 1, 0, 0}, {2, 0, 0, 0}, {1, 1, 0, 0}};
    j.job.phase.In_Pattern(1, 1).Nsp_Ref = 3;
    const Reflection_Limits lim = Setup_Limits(j.job, 1, 1);
    int nref = 0;
    for (const std::array<int, 3> h : {std::array<int, 3>{1, 1, 0}, std::array<int, 3>{1, 1, 1}}) {
        Reflection_Candidate c;
        c.hkl = h;
        c.g = {float(h[0]), float(h[1]), float(h[2])};
        c.s = LTCX_Reflections_Utilities::Hs_R({c.g[0], c.g[1], c.g[2]}, j.job.crystal.phase[0].Cell);
        ASSERT_EQ(Setup_Reflection(j.job, 1, 1, lim, c, nref), 1);
    }
    const auto& r = j.job.work.refl;
    // Slot 5 (3 - 1) + 1 after the phase's 97 parameters.
    EXPECT_EQ(r.SPEC_REF(0, 0), 1);
    // The third entry gives 108. The first entry would give 5 x 0 + 97 + 1 = 98, so this line
    // tells the two apart.
    EXPECT_EQ(r.ICOD(0, 0), 5 * 2 + 97 + 1);
    // (1 1 1) is not in the list, and it must not inherit the mark of the reflection set up before
    // it.
    EXPECT_EQ(r.SPEC_REF(1, 0), 0);
}

TEST(Setup, PackedCodeRoundTrip) {
    struct Case { int h, k, l, w, p; };
    // The cases put both ends of the index range -128..127 on the three axes, use both
    // wavelengths, and take phases 8 and 9, where the sign of the code changes.
    for (const Case c : {Case{-128, 127, 0, 1, 1}, Case{127, -128, -128, 2, 8}, Case{-128, -128, 127, 1, 9},
                         Case{127, 127, 127, 2, 16}, Case{0, 0, 0, 1, 3}}) {
        const std::int64_t code = Reflection_Code(c.h, c.k, c.l, c.w, c.p);
        EXPECT_EQ(Decode_Reflection(code), (Decoded_Reflection{c.h, c.k, c.l, c.w, c.p})) << c.p;
        EXPECT_EQ(code < 0, c.p >= 9) << c.p;
        // The magnitude must fit in 31 bits although the code is held in 64, even with the extreme
        // indices and phase 16.
        EXPECT_LT(code < 0 ? -code : code, std::int64_t(1) << 31) << c.p;
    }
}

TEST(Read_Reflections, BlocksOfANamedFileAndTheJobFile) {
    // The job's own phase is 1 in both runs; HKL_Check_Phase alone picks the block. Block 1 must
    // end at the next "Phase No.:" line with 2 reflections, and block 2 at the end of the file
    // with 3.
    for (auto [phase, count] : {std::pair{1, 2}, std::pair{2, 3}}) {
        Testing::Data_Job j(100, 500);
        Write_File("two.hkl", "Phase No.: 1\n header\n 1 0 0 6\n 1 1 0 12\nPhase No.: 2\n header\n 1 1 1 8\n 2 0 0 6\n 2 1 0 24\n");
        Set_Phase(j.job, {"P m -3 m", "HM", {4, 4, 4, 90, 90, 90}});
        j.job.phase.In_Pattern(1, 1).Irf = 1;
        j.job.phase.In_Pattern(1, 1).HKL_Check_File = "two.hkl";
        j.job.phase.phase[0].HKL_Check_Phase = phase;
        READ_REFLECTIONS(j.job, 1, j.job.dims.MaxREFLX, 1);
        EXPECT_EQ(j.job.data.NREF(1, 1), count) << phase;
        EXPECT_EQ(List(j.job).front().mult, phase == 1 ? 6 : 8);
    }
    // The job's own file: reflections from line 3, or line 4 after a "!" line;
    // ATZ read when it is a number.
    for (auto [text, atz] : {std::pair{"title\n ATZ: 512.5\n 1 0 0 6\n", 512.5f}, std::pair{"title\n! note\n ATZ: many\n 1 0 0 6\n", 7.0f}}) {
        Testing::Data_Job j(100, 500);
        Write_File("job1.hkl", text);
        Set_Phase(j.job, {"P m -3 m", "HM", {4, 4, 4, 90, 90, 90}});
        j.job.phase.In_Pattern(1, 1).Irf = 1;
        // A preset that the first text replaces with 512.5. In the second, "many" is not a number,
        // so 7 must survive.
        j.job.phase.phase[0].ATZ = 7.0f;
        READ_REFLECTIONS(j.job, 1, j.job.dims.MaxREFLX, 1);
        EXPECT_EQ(j.job.data.NREF(1, 1), 1);
        EXPECT_FLOAT_EQ(j.job.phase.phase[0].ATZ, atz);
    }
}

TEST(Read_Reflections, EmptyPartsRangeAndPropagationVectors) {
    // An empty reflection part, and a reflection beyond the range read but not stored.
    for (auto [text, count] : {std::pair{"title\nheader\n", 0}, std::pair{"title\nheader\n 1 0 0 6\n 9 9 9 48\n", 1}}) {
        Testing::Data_Job j(100, 500);
        Write_File("job1.hkl", text);
        Set_Phase(j.job, {"P m -3 m", "HM", {4, 4, 4, 90, 90, 90}});
        j.job.phase.In_Pattern(1, 1).Irf = 1;
        READ_REFLECTIONS(j.job, 1, j.job.dims.MaxREFLX, 1);
        EXPECT_EQ(j.job.data.NREF(1, 1), count);
        // The number printed is that of the reflections kept: with two lines in the file and one
        // out of range, it is 1.
        EXPECT_NE(j.Out().find(" => The Number of Reflections read for phase   1 and pattern#   1 is: " + Fmt_I(count, 6)),
                  std::string::npos);
    }
    // One propagation vector: its header, a vector that differs by less than
    // 1e-4 (no warning), and the satellite of a line h k l v m.
    const std::string header = std::string(" Number of propagation vectors:") + "  1\n";
    // 0.50005 is 0.00005 from the supplied 0.5, below the limit, while 0.6 is 0.1 away. The
    // difference only causes a message: the satellite is stored in both runs.
    for (auto [vector, warned] : {std::pair{"  1  0.50005  0.0  0.0\n", false}, std::pair{"  1  0.6  0.0  0.0\n", true}}) {
        Testing::Data_Job j(100, 500);
        Write_File("job1.hkl", "title\nheader\n" + header + vector + " 1 0 0 1 2\n");
        Set_Phase(j.job, {"P m -3 m", "HM", {4, 4, 4, 90, 90, 90}});
        j.job.phase.In_Pattern(1, 1).Irf = 1;
        j.job.phase.phase[0].Nvk = 1;
        j.job.crystal.phase[0].Kvec = {{0.5f, 0.0f, 0.0f}};
        READ_REFLECTIONS(j.job, 1, j.job.dims.MaxREFLX, 1);
        ASSERT_EQ(j.job.data.NREF(1, 1), 1);
        EXPECT_EQ(List(j.job).front().vector, 1);
        EXPECT_EQ(j.Messages().find("difference between read and supplied K-vectors") != std::string::npos, warned);
    }
    Testing::Data_Job j(100, 500);
    // The file announces two vectors and the phase has one. Unlike a differing component, a
    // differing count stops the run.
    Write_File("job1.hkl", "title\nheader\n Number of propagation vectors:  2\n");
    Set_Phase(j.job, {"P m -3 m", "HM", {4, 4, 4, 90, 90, 90}});
    j.job.phase.In_Pattern(1, 1).Irf = 1;
    j.job.phase.phase[0].Nvk = 1;
    try {
        READ_REFLECTIONS(j.job, 1, j.job.dims.MaxREFLX, 1);
        ADD_FAILURE() << "no stop";
    } catch (const Run_Stop& e) {
        EXPECT_STREQ(e.what(), " Wrong number of k-vectors!!");
    }
}

TEST(Read_Reflections, BadLinesStopNamingFileAndLine) {
    struct Case { const char* text; int irf; const char* stop; };
    // The cases are a line cut short after two indices, an index that does not fit the packed
    // code, and a line without the F that Irf = 2 requires. Line numbers in the messages count
    // from 1 and include the two heading lines.
    for (const Case c : {Case{"t\nh\n 1 0 0 6\n 1 1\n", 1, "job1.hkl, line 4"},
                         Case{"t\nh\n 1 0 200 6\n", 1, "outside -128..127 (job1.hkl, line 3)"},
                         Case{"t\nh\n 1 0 0 6\n", 2, "job1.hkl, line 3"}}) {
        Testing::Data_Job j(100, 500);
        Write_File("job1.hkl", c.text);
        Set_Phase(j.job, {"P m -3 m", "HM", {4, 4, 4, 90, 90, 90}});
        j.job.phase.In_Pattern(1, 1).Irf = c.irf;
        try {
            READ_REFLECTIONS(j.job, 1, j.job.dims.MaxREFLX, 1);
            ADD_FAILURE() << c.text;
        } catch (const Run_Stop& e) {
            EXPECT_NE(std::string(e.what()).find(c.stop), std::string::npos) << e.what();
        }
    }
    // Irf -2 reads the layout of 2: h k l m F.
    Testing::Data_Job j(100, 500);
    // The same reflection as in the third case above, now with the fifth value 3.5 that was
    // lacking there.
    Write_File("job1.hkl", "t\nh\n 1 0 0 6 3.5\n");
    Set_Phase(j.job, {"P m -3 m", "HM", {4, 4, 4, 90, 90, 90}});
    j.job.phase.In_Pattern(1, 1).Irf = -2;
    j.job.stfac.phase[0].Jbt = 0;
    READ_REFLECTIONS(j.job, 1, j.job.dims.MaxREFLX, 1);
    EXPECT_EQ(j.job.data.NREF(1, 1), 1);
}

}  // namespace
}  // namespace Korvel
