// The final files of integrated-intensity phases: merging of equivalent
// reflections against cctbx, the maximum-entropy files, the simulated
// intensity file read back, the bad-reflection list of two phases.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "crystal/reflections.hpp"
#include "math/fixed_format.hpp"
#include "single_crystal/tests/int_file_job.hpp"
#include "single_crystal/int_file_writer.hpp"
#include "single_crystal/intint.hpp"
#include "single_crystal/intint_context.hpp"
#include "single_crystal/listing_vectors.hpp"
#include "single_crystal/mem_files.hpp"
#include "single_crystal/merge.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

// sigma(F) of the Fourier and SHELX files: sigma(F^2) / 2F of the member's
// F^2 on the absolute scale (cctbx's CRYSTALS rule), sigma(F^2) itself for
// a weak or negative observation; the same whatever the data's scale.
TEST(SigmaF, PropagatedFromTheSharedSigmaOfF2) {
    // fc is an amplitude, while fobs, sigma and G are on the F^2 scale: G is the calculated total
    // of the whole overlap group and fobs its observed total. A member's share is fc^2 / G, so for
    // fc 4 and G 25 the observed 50 gives 50 * 16 / 25 = 32 and sigma 5 gives 3.2. The last case
    // has a zero group total, which must give 0 rather than a division by zero.
    struct Case { double fc, fobs, sigma, G, want; };
    for (const Case c : {Case{2, 16, 2, 4, 2.0 / (2 * 4)},               // F^2 16, sigma 2
                         Case{2, 1, 2, 4, 2},                            // weak: sigma(F^2)
                         Case{2, -3, 1, 4, 1},                           // negative: sigma(F^2)
                         Case{4, 50, 5, 25, 3.2 / (2 * std::sqrt(32.0))},  // of a group 9 + 16: F^2 32, sigma 3.2
                         Case{3, 50, 5, 25, 1.8 / (2 * std::sqrt(18.0))},
                         Case{2, 16, 2, 0, 0}}) {
        // The tolerance is purely relative, so the case with want 0 must return exactly 0.
        EXPECT_NEAR(Sigma_F_Of_Member(c.fc, c.fobs, c.sigma, c.G), c.want, 1e-12 * c.want) << c.fc << " " << c.fobs;
        // Data on another scale (observed and calculated both times k): the same sigma(F).
        for (const double k : {1e-3, 7.5, 1e4})
            EXPECT_NEAR(Sigma_F_Of_Member(c.fc, k * c.fobs, k * c.sigma, k * c.G), c.want, 1e-12 + 1e-12 * c.want) << k;
    }
}

using Testing::Read_File;
using Testing::Write_File;

// ---- Merging ------------------------------------------------------------------

struct Reference_Set {
    std::string group;
    bool friedel = true;
    int ngroups = 0;
    std::vector<Merge_Item> items;
    // Holds zero-based reference group numbers, which also index cctbx_mean.
    std::vector<int> cctbx_group;      // by item (read order)
    std::vector<double> cctbx_mean;
    // A fraction, not a percentage; the test multiplies it by 100 before comparing it with
    // R_internal.
    double rint = 0.0;
};

// Parses a file of keyword lines, where the first word decides how the rest is read and a line
// with another keyword is passed over. The obs, group and rint lines belong to the latest set
// line, so that line has to come first. A file that cannot be opened gives an empty result and no
// error here; the callers' checks on the number of sets or of org2 entries catch it.
std::vector<Reference_Set> Read_Reference(std::vector<int>& org2) {
    std::ifstream f(std::string(KORVEL_TEST_DATA) + "/merge_reference.txt");
    std::vector<Reference_Set> sets;
    for (std::string l; std::getline(f, l);) {
        std::istringstream s(l);
        std::string key;
        s >> key;
        if (key == "org2") {
            // Numbers are appended to whatever the caller's vector already holds, so callers pass
            // an empty one.
            for (int n; s >> n;) org2.push_back(n);
        } else if (key == "set") {
            Reference_Set r;
            int fr = 0, nobs = 0;
            // nobs is read only to step over its column; the number of items comes from counting
            // the obs lines.
            s >> r.group >> fr >> nobs >> r.ngroups;
            r.friedel = fr != 0;
            sets.push_back(r);
        } else if (key == "obs") {
            Merge_Item it;
            int g = 0;
            s >> it.hkl[0] >> it.hkl[1] >> it.hkl[2] >> it.F >> it.sigma >> it.s >> g;
            // The merge returns the items in its own sorted order, so this field is the only way
            // back from a sorted item to its entry in cctbx_group. The number is taken before the
            // push_back, which makes it zero-based.
            it.a = double(sets.back().items.size());   // carries the read order
            sets.back().items.push_back(it);
            sets.back().cctbx_group.push_back(g);
        } else if (key == "group") {
            int i = 0;
            double m = 0;
            // The number i is dropped and the mean is stored by position, so the group lines must
            // stand in ascending order from 0 for cctbx_mean[id] to be the right mean.
            s >> i >> m;
            sets.back().cctbx_mean.push_back(m);
        } else if (key == "rint") {
            s >> sets.back().rint;
        }
    }
    return sets;
}

TEST(Merge, GroupsMeansAndRInternalAsCctbx) {
    std::vector<int> org2;
    const auto sets = Read_Reference(org2);
    ASSERT_EQ(sets.size(), 4u);
    for (const Reference_Set& r : sets) {
        SCOPED_TRACE(r.group + (r.friedel ? " Friedel" : " no Friedel"));
        LTCX_Crystallographic_Symmetry::Space_Group_Type g;
        // The reference file writes the monoclinic symbol without blanks, so it is translated
        // here; whatever other name a set carries is taken as F m -3 m. A reference set of a third
        // group needs its own branch.
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(r.group == "P121/c1" ? "P 1 21/c 1" : "F m -3 m", g);
        // The merge knows nothing of symmetry itself: equivalence comes in as this relation, which
        // captures the space group and the set's Friedel choice. The same group with and without
        // Friedel's law therefore differs only in the last argument.
        const Merge_Result m = Merge_Equivalents(r.items, [&](const Merge_Item& x, const Merge_Item& y) {
            return LTCX_Reflections_Utilities::Hkl_Equivi({x.hkl[0], x.hkl[1], x.hkl[2]}, {y.hkl[0], y.hkl[1], y.hkl[2]},
                                                          g, r.friedel);
        });
        ASSERT_EQ(int(m.groups.size()), r.ngroups);
        // Each merged group must lead to a reference group not met before. Together with the equal
        // group counts asserted above, this makes the match one to one, so no reference group can
        // be split in two or left out.
        std::set<int> seen;
        for (const Merge_Group& gr : m.groups) {
            // gr.ini and gr.members are one-based positions in m.sorted, hence the - 1. The item's
            // a field then gives its read order, and that gives the reference group number.
            const int id = r.cctbx_group[std::size_t(m.sorted[std::size_t(gr.ini - 1)].a)];
            EXPECT_TRUE(seen.insert(id).second);
            int size = 0;
            // The comparison adds 1 for each observation of the reference group, so size is its
            // full membership and a group that lost an observation shows up in neqv.
            for (int c : r.cctbx_group) size += c == id;
            EXPECT_EQ(gr.neqv, size);
            for (int p : gr.members) EXPECT_EQ(r.cctbx_group[std::size_t(m.sorted[std::size_t(p - 1)].a)], id);
            EXPECT_NEAR(gr.mean, r.cctbx_mean[std::size_t(id)], 5e-4);   // printed with three decimals
        }
        // The tolerance is half a unit of the second decimal, the rounding error of a value
        // printed with two.
        EXPECT_NEAR(m.R_internal, 100.0 * r.rint, 0.005);                 // printed F6.2
    }
}

// Builds the reflection (h, 0, 0), so that a test relation can tell observations apart by h alone.
Merge_Item Item(int h, double F, double sigma, double s) {
    Merge_Item it;
    it.hkl = {h, 0, 0};
    it.F = F;
    it.sigma = sigma;
    it.s = s;
    return it;
}

TEST(Merge, CandidateJoinsOneGroupAndSigmaOfItsMembers) {
    // 3 is equivalent to 1 and to 2, which are not equivalent to each other:
    // it joins the first group only, so four observations stay four.
    const auto rel = [](const Merge_Item& x, const Merge_Item& y) {
        // The relation is deliberately neither transitive nor symmetric: 3 matches 1 in both
        // directions, but 2 matches 3 only when 2 comes first. Reflection 3 is thus a candidate
        // for two groups.
        const int a = x.hkl[0], b = y.hkl[0];
        return a == b || (a == 1 && b == 3) || (a == 2 && b == 3) || (a == 3 && b == 1);
    };
    // The first three share s = 0.2 and can be compared with each other; the fourth is alone at
    // 0.3. Reflection 1 takes 3, then 2 and 4 stay single, which gives three groups.
    const Merge_Result m = Merge_Equivalents(
        {Item(1, 10.0, 1.0, 0.2), Item(2, 50.0, 2.0, 0.2), Item(3, 14.0, 1.0, 0.2), Item(4, 7.0, 0.5, 0.3)}, rel);
    ASSERT_EQ(m.groups.size(), 3u);
    // If reflection 3 were also put in the group of 2, the members would add up to five.
    int members = 0;
    for (const auto& g : m.groups) members += g.neqv;
    EXPECT_EQ(members, 4);
    // Group {1, 3} with the non-member 2 between: mean 12, sqrt(V) = 2, S over
    // its members only: max(2, (1 + 1) / 1) = 2.
    EXPECT_EQ(m.groups[0].neqv, 2);
    // Equal sigmas give equal weights, so the mean is (10 + 14) / 2 = 12; the 50 of reflection 2,
    // which sorts between them, must not enter.
    EXPECT_DOUBLE_EQ(m.groups[0].mean, 12.0);
    EXPECT_DOUBLE_EQ(m.groups[0].sigma, 2.0);
    // A group of one keeps its value and sigma.
    EXPECT_DOUBLE_EQ(m.groups[1].mean, 50.0);
    EXPECT_DOUBLE_EQ(m.groups[1].sigma, 2.0);
    // Counts the observations that belong to groups of more than one, here 1 and 3; the two single
    // reflections are not included.
    EXPECT_EQ(m.n_equivalent, 2);
    // Deviations |10 - 12| + |14 - 12| = 4 over the sum 10 + 14 = 24. Single reflections add
    // nothing to either sum; with them the denominator would be 81.
    EXPECT_NEAR(m.R_internal, 100.0 * 4.0 / 24.0, 1e-12);
    // Averages one sigma per group, whatever the number of its members: (2 + 2 + 0.5) / 3 = 1.5.
    EXPECT_NEAR(m.mean_sigma, (2.0 + 2.0 + 0.5) / 3.0, 1e-12);
    // A reflection beyond the 1e-5 window is never tested against the group.
    const Merge_Result w = Merge_Equivalents({Item(1, 10.0, 1.0, 0.2), Item(1, 12.0, 1.0, 0.20002)}, rel);
    // Both have h = 1, so the relation would accept them; the difference of 2e-5 in s alone keeps
    // them apart.
    EXPECT_EQ(w.groups.size(), 2u);
}

// ---- Maximum-entropy files ----------------------------------------------------------

TEST(Mem_Files, OriginChoicesAsCctbxAndGridDivisions) {
    std::vector<int> org2;
    Read_Reference(org2);
    ASSERT_EQ(org2.size(), 24u);
    // Running over all 230 numbers checks both directions: a listed group must give 2, and an
    // unlisted one must give 1.
    for (int n = 1; n <= 230; ++n)
        EXPECT_EQ(Mem_Origin_Choice(n), std::find(org2.begin(), org2.end(), n) != org2.end() ? 2 : 1) << n;
    // The divisions are about 40 per unit of edge, in multiples of 4 and capped at 128: 3.1 gives
    // 124, 20 would give 800 and is cut to 128, and 0.25 gives 12 rather than 10 because 10 is not
    // a multiple of 4.
    for (auto [a, nx] : std::vector<std::pair<float, int>>{{3.0f, 120}, {3.1f, 124}, {3.2f, 128}, {20.0f, 128}, {0.25f, 12}})
        EXPECT_EQ(Mem_Grid_Divisions(a), nx) << a;
    // The word COMM and the trailing blanks go, but the blank after COMM stays. The data set test
    // below relies on this when it expects \" NaCl\" with its leading blank.
    EXPECT_EQ(Shown_Title("COMM a title   "), " a title");
    EXPECT_EQ(Shown_Title("Title"), "Title");
}

// Gives each test its own folder and a job set up under the name run1, with helpers that fill a
// phase and read files back. The folder is declared before the job, so it is constructed first and
// destroyed only after the job is gone. Phase and pattern numbers passed to the helpers are
// one-based, as in the calls under test.
struct Sx_Files : ::testing::Test {
    Testing::Temp_Folder dir{"sx_files"};
    Job_State job;
    Recording_Hooks* hooks = nullptr;
    void SetUp() override { hooks = Testing::Int_File_Job(job, "run1"); }
    void Set_Phase(int p, const char* group, float a) {
        auto& c = job.crystal.phase[std::size_t(p - 1)];
        // A failed assertion in a helper leaves only the helper, not the test that called it; the
        // test would go on with a phase lacking its space group and cell slots.
        ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({a, a, a}, {90, 90, 90}, c.Cell));
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, c.SpG);
        // The cell slots hold the reciprocal metric, as the cycles leave them.
        for (int q = 0; q < 6; ++q)
            job.phase_params.value[Phase_Params::Index(p, Phase_Slot::Cell_A + q, 1)] =
                q < 3 ? 1.0f / (a * a) : 0.0f;
    }
    // The merged intensity file `code`.int read back as phase p's data of
    // pattern 1, the observed values cleared first.
    void Read_Merged(const char* code, int p) {
        // Values left from the write would make the read-back checks pass without any reading, so
        // the column is emptied first.
        for (auto& v : job.work.refl.FOBS.data) v = 0.0f;
        // Entry 0 is the name of the run itself and entry 1 that of the data of pattern 1, so the
        // run name stays as it was.
        job.shell.CODEFIL[1] = code;
        job.shell.INTEGRATED_DATA[1] = true;
        job.shell.DATA_EXT[1] = ".int";
        job.phase.In_Pattern(p, 1).Irf = 4;
        // A fresh record drops the count and settings of the phase that was just written; what the
        // test sees in Nref afterwards was set by the read.
        job.int_data.At(1, p) = Int_Phase_Data{};
        READ_INT_FILE(job, 1, p);
    }
    // The lines of the maximum-entropy data set of phase 1 (none when it
    // could not be opened).
    std::vector<std::string> Mem_Data_Lines() {
        // The writer hands back its channel still open. It has to be closed before the file is
        // read, or the last lines could still be in the buffer.
        const int ch = WRITE_MEM_DATA(job, 1, 1);
        // The empty result makes the size assertions of the callers fail before they index a line.
        if (ch <= 0) return {};
        job.run.files.Close(ch);
        std::istringstream f(Read_File("run1_dys_01.mem"));
        std::vector<std::string> l;
        for (std::string s; std::getline(f, s);) l.push_back(s);
        return l;
    }
};

TEST_F(Sx_Files, MemDataOfNaClGivesFZeroOfFourFormulaUnits) {
    // Na at 4a and Cl at 4b of F m -3 m, X-rays: F(000) = 4 (11 + 17) = 112.
    Set_Phase(1, "F m -3 m", 5.64f);
    job.kvc.Title = "COMM NaCl";
    job.kvc.Nph = 1;
    job.phase.phase[0].Nat = 2;
    job.phase.In_Pattern(1, 1).Irf = 4;
    // No reflections are filled in; the number only has to reappear in the count line l[15].
    job.int_data.At(1, 1).Nref = 17;
    job.patt.pattern[0].Job = 0;
    const int g = job.crystal.phase[0].SpG.Multiplicity;   // 192
    // The atoms per cell come out as occupancy / OccScale * multiplicity. With occupancy 1 and
    // OccScale 192 / 4 = 48 this is 192 / 48 = 4 atoms of each species.
    job.setup.phase[0].OccScale = float(g) * 1.0f / 4.0f;
    auto& sp = job.formf.pattern[0].species;
    // Cromer-Mann coefficients a1, b1, ..., a4, b4, c of Na and Cl.
    sp[0].FFV = {4.7626f, 3.285f, 3.1736f, 8.8422f, 1.2674f, 0.3136f, 1.1128f, 129.424f, 0.676f};
    sp[1].FFV = {11.4604f, 0.0104f, 7.1963f, 1.1662f, 6.2556f, 18.5194f, 1.6455f, 47.7784f, -9.5574f};
    sp[0].SYMB = "NA", sp[1].SYMB = "CL";
    // Atoms are counted from 1 here; slot 5 of an atom is its occupancy, and ispc links atom i to
    // species i, so atom 1 is Na and atom 2 is Cl.
    for (int i = 1; i <= 2; ++i) {
        job.atoms.value[Atom_Tables::Index(i, 5)] = 1.0f;
        job.formf.ispc[Formf_Tables::Ispc_Index(i, 1, 1)] = i;
    }
    const Phase_Scattering_Totals t = PHASE_SCATTERING_TOTALS(job, 1, 1);
    // At zero angle the exponentials are 1, so f(0) is a1 + a2 + a3 + a4 + c: 10.9924 for Na and
    // 17.0004 for Cl. Four of each make 111.97, which is why the tolerance is 0.05.
    EXPECT_NEAR(t.positive, 112.0, 0.05);   // the fits give f(0) to about 0.01
    EXPECT_EQ(t.negative, 0.0);
    EXPECT_EQ(t.species, (std::vector<std::string>{"NA", "CL"}));
    const std::vector<std::string> l = Mem_Data_Lines();
    // All 17 lines are heading, ending with the column titles; that this equals Nref is a
    // coincidence. It has to be an assertion, since the lines below are reached by index.
    ASSERT_EQ(l.size(), 17u);
    EXPECT_EQ(l[1], " NaCl");
    EXPECT_EQ(l[3], "   5.64000   5.64000   5.64000  90.00000  90.00000  90.00000");
    // Space group number, origin choice and the grid: 225 is F m -3 m, it has a single origin
    // choice, and 40 * 5.64 is above the cap of 128 along each axis.
    EXPECT_EQ(l[10], "  225    1  128  128  128");
    EXPECT_EQ(l[11], "# Total number of electrons per unit cell (for Xrays)");
    // The total of 111.97 is written as a whole number of electrons, so the small misfit of the
    // coefficients does not show.
    EXPECT_EQ(l[13], "       112     0.001");
    EXPECT_EQ(l[15], "     17");
    EXPECT_EQ(l[16], "#  h   k   l      Fo(R)          Fo(I)        sigma(F)");
}

TEST_F(Sx_Files, MemDataHoldsTheRefinedDirectCellAndItsGrid) {
    // Forsterite, P b n m: the pattern's refined cell is written, not the
    // reciprocal metric of the cell slots (0.00962 0.02796 0.04426 0 0 0).
    Set_Phase(1, "P b n m", 10.0f);
    job.kvc.Nph = 1;
    job.phase.In_Pattern(1, 1).Irf = 4;
    // Three cells are now in play: the edges of 10 from Set_Phase, the reciprocal metric in the
    // slots and this refined one. They all differ, so the cell line shows which of them the writer
    // took.
    job.profile.In_Pattern(1, 1).Cell = {10.1943f, 5.9807f, 4.7535f, 90.0f, 90.0f, 90.0f};
    const float a[3] = {10.1943f, 5.9807f, 4.7535f};
    for (int q = 0; q < 3; ++q)
        job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Cell_A + q, 1)] = 1.0f / (a[q] * a[q]);
    const std::vector<std::string> l = Mem_Data_Lines();
    ASSERT_GE(l.size(), 11u);
    EXPECT_EQ(l[3], "  10.19430   5.98070   4.75350  90.00000  90.00000  90.00000");
    // 4 x 10 a, at most 128: every edge above 3.2 A gives 128.
    EXPECT_EQ(l[10], "   62    1  128  128  128");
}

TEST_F(Sx_Files, MemPreferenceFileAsGoldenText) {
    // Phase 3 is used so that the phase number in the file name and the index 2 of the phase
    // tables cannot be mixed up unnoticed.
    Set_Phase(3, "F d -3 m", 3.1f);
    job.patt.pattern[0].Job = 1;
    job.phase.phase[2].Nat = 0;
    WRITE_MEM_PREF(job, 3, 1);
    // The comparison is of the whole text, blanks and line ends included, so a change of layout in
    // the writer needs a new reference file.
    EXPECT_EQ(Read_File("run1_dys_03.prf"), Read_File(std::string(KORVEL_TEST_DATA) + "/mem_preferences.prf"));
    // A neutron phase with a negative scattering length (H, -0.374) is of
    // type 1, and that length goes to the negative total of the data set.
    job.phase.phase[2].Nat = 2;
    job.phase.In_Pattern(3, 1).Irf = 4;
    job.setup.phase[2].OccScale = 1.0f;
    auto& sp = job.formf.pattern[0].species;
    sp[0].Dfp = 0.6646f;   // C
    sp[1].Dfp = -0.3739f;  // H
    for (int i = 1; i <= 2; ++i) {
        // With OccScale 1 this occupancy puts exactly one atom of each species in the cell, so the
        // totals written are the bare scattering lengths.
        job.atoms.value[Atom_Tables::Index(i, 5)] = 1.0f / float(job.crystal.phase[2].SpG.Multiplicity);
        job.formf.ispc[Formf_Tables::Ispc_Index(i, 1, 1)] = i;
    }
    WRITE_MEM_PREF(job, 3, 1);
    std::istringstream f(Read_File("run1_dys_03.prf"));
    std::vector<std::string> l;
    for (std::string x; std::getline(f, x);) l.push_back(x);
    ASSERT_EQ(l.size(), 75u);
    EXPECT_EQ(l[14], " 1");
    job.run.files.Close(WRITE_MEM_DATA(job, 3, 1));
    // The positive and the negative lengths are kept as separate totals, not added: 0.6646 becomes
    // 0.665 and -0.3739 becomes -0.374. A net sum would be 0.291.
    EXPECT_NE(Read_File("run1_dys_03.mem").find("     0.665    -0.374     0.001\n"), std::string::npos);
}

// ---- The simulated intensity file and the bad reflections ------------------------

TEST_F(Sx_Files, SimulatedIntensitiesReadBackAsWritten) {
    Set_Phase(1, "P 21/c", 6.0f);
    job.kvc.Title = "simulated";
    job.kvc.Cry = 4;
    job.shell.CODEFIL[0] = "data";
    job.phase.In_Pattern(1, 1).Irf = 4;
    Int_Phase_Data& d = job.int_data.At(1, 1);
    d.Lambda = 0.8f;
    // Negative indices are included because the packed form and the fixed columns both have to
    // keep the sign.
    const std::vector<std::array<int, 3>> hkl{{1, 0, 0}, {0, 1, 1}, {2, -1, 3}, {1, 1, 1}, {3, 0, -2}};
    auto& R = job.work.refl;
    for (std::size_t j = 0; j < hkl.size(); ++j) {
        // Reflections are stored from the last row of the table downwards, so the first one sits
        // in row MaxREFLX - 1. The loops that check the result use the same formula.
        const std::size_t row = std::size_t(job.dims.MaxREFLX) - 1 - j;
        R.IREFS(row, 0) = Pack_Int_Reflection(hkl[j][0], hkl[j][1], hkl[j][2], 1);
        // More digits than the file keeps, so that rounding on writing really takes place and the
        // tolerance below is put to use.
        R.FOBS(row, 0) = 12.345678f * float(j + 1);
        R.CORR(row, 0) = 1.0f;
    }
    d.Nref = int(hkl.size());
    WRITE_SIM_INT_FILE(job, 1, 1);
    std::vector<float> written;
    // Copied after the write and before the column is cleared, so the comparison is with what the
    // table holds once WRITE_SIM_INT_FILE has returned.
    for (std::size_t j = 0; j < hkl.size(); ++j) written.push_back(R.FOBS(std::size_t(job.dims.MaxREFLX) - 1 - j, 0));
    for (auto& v : R.FOBS.data) v = 0.0f;
    // d is a reference into the job, so this resets the stored record itself; count and wavelength
    // must then come back through the file.
    d = Int_Phase_Data{};
    READ_INT_FILE(job, 1, 1);
    ASSERT_EQ(job.int_data.At(1, 1).Nref, int(hkl.size()));
    EXPECT_FLOAT_EQ(job.int_data.At(1, 1).Lambda, 0.8f);
    for (std::size_t j = 0; j < hkl.size(); ++j) {
        const std::size_t row = std::size_t(job.dims.MaxREFLX) - 1 - j;
        const auto id = Unpack_Int_Reflection(R.IREFS(row, 0));
        EXPECT_EQ((std::array<int, 3>{id.h, id.k, id.l}), hkl[j]);
        // 5e-5 is half a unit of the fourth decimal; the second term widens it with the value, to
        // about 8e-5 for the largest one, near 61.7.
        EXPECT_NEAR(R.FOBS(row, 0), written[j], 5e-5f * (1.0f + written[j] / 100.0f));
        // SIGM is not filled before the write, so the 0.1 arrives by the round trip, as does the
        // code 1 below.
        EXPECT_FLOAT_EQ(R.SIGM(row, 0), 0.1f);
        EXPECT_EQ(R.ICOD(row, 0), 1);
    }
}


TEST_F(Sx_Files, BadReflectionsOfBothPhasesAndSortedLists) {
    job.kvc.Nph = 2;
    job.patt.pattern[0].Prf = 1;
    job.patt.pattern[0].Fou = 0;
    Set_Phase(1, "P 1", 5.0f);
    Set_Phase(2, "P 1", 6.0f);
    job.phase.phase[0].Name = "first";
    job.phase.phase[1].Name = "second";
    auto& R = job.work.refl;
    // Phase 1 in slots 100, 99, 98; phase 2 in 97, 96.
    struct R_ {
        // slot is one-based and runs downwards, so the table row is slot - 1; phase 2 follows
        // directly below the three reflections of phase 1.
        int slot, h;
        float s, fobs, ds;
    } refl[] = {{100, 1, 0.30f, 10.0f, 5.0f}, {99, 2, 0.10f, 20.0f, 1.0f}, {98, 3, 0.20f, 30.0f, -3.5f},
                {97, 4, 0.25f, 40.0f, -4.0f}, {96, 5, 0.05f, 50.0f, 2.0f}};
    std::vector<Intint_Listing_Row> rows[2];
    for (const auto& r : refl) {
        const std::size_t row = std::size_t(r.slot - 1);
        // The boundary has to agree with the counts 3 and 2 set in Nref below, because the phases
        // share one table without gaps.
        const int phase = r.slot >= 98 ? 1 : 2;
        R.IREFS(row, 0) = Pack_Int_Reflection(r.h, 0, 0, phase);
        R.FOBS(row, 0) = r.fobs;
        R.SIGM(row, 0) = 1.0f;
        R.ICOD(row, 0) = 1;
        R.CORR(row, 0) = 1.0f;
        R.REFS(row, 3, 0) = r.s;
        Intint_Listing_Row lr;
        lr.d = r.slot;
        lr.position = {float(r.h), 0, 0};
        // Every sigma is 1, so the calculated value is simply the observed one less the wanted
        // deviation: 30 - (-3.5) = 33.5. Group and member values are equal because no reflections
        // overlap.
        lr.F2cal = lr.group = r.fobs - r.ds;
        lr.delta_sigma = r.ds;
        lr.counted = true;
        rows[phase - 1].push_back(lr);
    }
    job.int_data.At(1, 1).Nref = 3;
    job.int_data.At(1, 2).Nref = 2;
    // The limit is 0.60 * 5 = 3 and applies to the absolute deviation: 5.0, -3.5 and -4.0 are
    // listed, while 1.0 and 2.0 are not. This field is set by hand because the rows are built here
    // and not by a calculation.
    job.int_data.MAX_DELTA_SIGMA = 5.0f;   // threshold 3
    // Both phases write to one bad-reflection list, in the order of the calls: the title lines
    // come once, then a section for each phase. The file is read only after everything has been
    // closed.
    INTINT_LISTINGS(job, 1, 1, 1, rows[0]);
    INTINT_LISTINGS(job, 1, 2, 1, rows[1]);
    job.run.files.Close_All(true);
    const std::string bad = Read_File("run1_bad_refl.hkl");
    EXPECT_EQ(bad,
              "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)\n"
              "  ------------------------------------------------------------\n"
              "  => KVC-file:run1.kvc\n"
              "  => Pattern:  1  Phase:  1  first\n"
              "  => F2cal= scale*Corr*F2\n"
              "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   \n"
              "   1   0   0   0     1      10.0000       5.0000        5.0000\n"
              "   3   0   0   0     1      30.0000      33.5000       -3.5000\n"
              "  => Pattern:  1  Phase:  2  second\n"
              "  => F2cal= scale*Corr*F2\n"
              "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   \n"
              "   4   0   0   0     1      40.0000      44.0000       -4.0000\n");
    // The sorted lists, run1.prf and run12.prf, by ascending sin(theta)/lambda.
    const std::string p1 = Read_File("run1.prf"), p2 = Read_File("run12.prf");
    // The leading line break ties each search to the start of a line, so an equal number in a
    // later column cannot match.
    const std::size_t a = p1.find("\n     0.10000"), b = p1.find("\n     0.20000"), c = p1.find("\n     0.30000");
    // npos is the largest value of its type, so a < b and b < c already rule it out for a and b; c
    // needs its own test.
    EXPECT_TRUE(a != std::string::npos && a < b && b < c && c != std::string::npos) << p1;
    // Reads as s, observed, calculated, two columns of 1.00 and the indices: 20 - 19 = 1, which
    // with a sigma of 1 is also the deviation in sigmas.
    EXPECT_NE(p1.find("     0.10000       20.00       19.00        1.00        1.00   2   0   0    0"), std::string::npos) << p1;
    EXPECT_LT(p2.find("\n     0.05000"), p2.find("\n     0.25000"));
}

// The list names its control file as seen from its own folder, the same
// whatever folder the run was started from.
TEST_F(Sx_Files, BadReflectionListNamesTheControlFileFromItsOwnFolder) {
    std::filesystem::create_directories("runs/-x");
    // The code name carries a folder. The list is written in that folder, but its text must name
    // the control file without the folder.
    job.shell.CODEFIL[0] = "runs/-x/forst";
    Open_Bad_List(job);
    job.run.files.Close_All(true);
    EXPECT_NE(Read_File("runs/-x/forst_bad_refl.hkl").find("\n  => KVC-file:forst.kvc\n"), std::string::npos);
}

TEST(Listing_Vectors, InteractionVectorIsMsLessItsPartAlongH) {
    LTCX_Crystal_Metrics::Cell_Type cell;
    // A monoclinic cell with unequal edges makes direct, reciprocal and Cartesian components all
    // differ; in a cubic cell a mix-up of them could go unseen.
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5.2f, 7.1f, 8.3f}, {90.0f, 104.0f, 90.0f}, cell));
    const std::array<float, 3> h{2.0f, -1.0f, 3.0f};
    // s = |H|/2 from the reciprocal metric.
    double h2 = 0;
    // This is the quadratic form of h with the reciprocal metric, |H|^2, which is why the square
    // root is halved to get s.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) h2 += h[std::size_t(i)] * cell.GR[std::size_t(i)][std::size_t(j)] * h[std::size_t(j)];
    const float s = float(std::sqrt(h2) / 2);
    const std::array<std::complex<float>, 3> ms{std::complex<float>(1.5f, 0.2f), {-0.7f, 0.4f}, {2.0f, -1.0f}};
    const Magnetic_Vectors m = Interaction_Vector(ms, h, s, cell);
    // Cartesian forms: a unit-vector component x_i is the direct-cell
    // component x_i / L_i; H from its reciprocal components.
    auto direct = [&](const std::array<double, 3>& u) {
        // Divides by the edge to turn unit-vector components into direct-cell ones, then applies
        // the orthogonalisation matrix. Only in this Cartesian frame are the plain dot and cross
        // products below valid.
        std::array<double, 3> c{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) c[std::size_t(i)] += cell.Cr_Orth_cel[std::size_t(i)][std::size_t(j)] * u[std::size_t(j)] / cell.lengths[std::size_t(j)];
        return c;
    };
    // The reciprocal metric turns the indices of H into its components along the direct axes.
    std::array<double, 3> hd{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) hd[std::size_t(i)] += cell.GR[std::size_t(i)][std::size_t(j)] * h[std::size_t(j)];
    std::array<double, 3> hl{};   // H's direct-cell components times L, as unit-vector components
    // direct() divides by the edge lengths, so they are multiplied in here to cancel.
    for (int i = 0; i < 3; ++i) hl[std::size_t(i)] = hd[std::size_t(i)] * cell.lengths[std::size_t(i)];
    const auto hc = direct(hl);
    // Real and imaginary parts are checked as two separate real vectors: MiV and Ms store them
    // alternately, so component i is at 2 * i and 2 * i + 1.
    for (int part = 0; part < 2; ++part) {
        std::array<double, 3> mi{}, mo{};
        for (int i = 0; i < 3; ++i) {
            mi[std::size_t(i)] = m.MiV[std::size_t(2 * i + part)];
            mo[std::size_t(i)] = m.Ms[std::size_t(2 * i + part)] - m.MiV[std::size_t(2 * i + part)];
        }
        const auto ci = direct(mi), co = direct(mo);
        // Divided by both lengths this is the cosine of the angle to H, so the tolerance does not
        // depend on the size of the moment.
        const double dot = ci[0] * hc[0] + ci[1] * hc[1] + ci[2] * hc[2];
        const double ni = std::hypot(ci[0], ci[1], ci[2]), nh = std::hypot(hc[0], hc[1], hc[2]);
        EXPECT_NEAR(dot / (ni * nh), 0.0, 1e-5);
        // What was taken away lies along H.
        const std::array<double, 3> x{co[1] * hc[2] - co[2] * hc[1], co[2] * hc[0] - co[0] * hc[2], co[0] * hc[1] - co[1] * hc[0]};
        // The normalised cross product is the sine of the angle between the removed part and H;
        // zero means parallel or antiparallel.
        EXPECT_NEAR(std::hypot(x[0], x[1], x[2]) / (std::hypot(co[0], co[1], co[2]) * nh), 0.0, 1e-5);
    }
}

TEST_F(Sx_Files, FourierMergeReplacesTheFileWithUniqueReflections) {
    Set_Phase(1, "P 21/c", 6.0f);
    job.patt.pattern[0].Job = 1;   // neutrons: Friedel's law
    Write_File("run1.fou",
               "!  a comment line\n"
               "   1   2   3      5.000000     30.000000      4.000000      0.100000      0.250000         \n"
               "  -1   2  -3      5.000000     30.000000      6.000000      0.100000      0.250000     Excl\n"
               "   1  -2   3      5.000000     30.000000      5.000000      0.200000      0.250000         \n"
               "   2   0   0      9.000000      0.000000      8.000000      0.500000      0.180000         \n");
    std::string error;
    // In P 21/c with Friedel's law the three records 1 2 3, -1 2 -3 and 1 -2 3 are one reflection.
    // Weights are 1 / sigma^2, 100, 100 and 25, which give the mean 1125 / 225 = 5. The record
    // marked Excl takes part: without it the mean would be 525 / 125 = 4.2.
    ASSERT_TRUE(MERGE_FOURIER_REFLECTIONS(job, "run1.fou", 1, error)) << error;
    // The output is in ascending s, 0.18 before 0.25, although 2 0 0 came last in the input. The
    // column order changes too: the input has calculated, phase, observed, the result has
    // observed, calculated, phase.
    EXPECT_EQ(Read_File("run1.fou"),
              "   2   0   0    8.00000000    9.00000000      0.0000\n"
              "   1   2   3    5.00000000    5.00000000     30.0000\n");   // (400 + 600 + 125) / 225
    const std::string mrg = Read_File("run1.mrg");
    EXPECT_NE(mrg.find(" => Number of reflections read               :      4"), std::string::npos) << mrg;
    EXPECT_NE(mrg.find(" => Number of valid independent   reflections:      2"), std::string::npos);
    EXPECT_NE(mrg.find(" => Number of equivalent          reflections:      3"), std::string::npos);
    // A record that is not one: the file and line are named, the file stays.
    Write_File("bad.fou", "   1   2   3      5.000000     xx\n");
    // The result replaces the input file, so a record that cannot be read must stop the merge
    // before the file is opened for writing.
    EXPECT_FALSE(MERGE_FOURIER_REFLECTIONS(job, "bad.fou", 1, error));
    EXPECT_NE(error.find("bad.fou line 1"), std::string::npos) << error;
    EXPECT_EQ(Read_File("bad.fou"), "   1   2   3      5.000000     xx\n");
}

TEST_F(Sx_Files, MagneticMergeKeepsUnscaledReflectionsOutAndNamesInFull) {
    // A two-digit phase number has to appear in full in the file names, as in run1_12_1.mrg.
    const int k = 12;
    Set_Phase(k, "P 1", 5.0f);
    job.kvc.Title = "magnetic";
    // The calculated intensity is scale * CORR * FF, so the values of FF give 2 * 5 = 10 and 2 * 1
    // = 2 in the merged file.
    job.phase_params.value[Phase_Params::Index(k, Phase_Slot::Scale, 1)] = 2.0f;
    auto& R = job.work.refl;
    // Slots of phase 12: the phases before it hold none.
    struct M_ {
        // A cod of 0 marks a reflection to be left out. Its observed value of 99 would shift the
        // mean of 10 and 12 visibly if it were taken in.
        int h, cod;
        float fobs, ff, s;
    } refl[] = {{1, 1, 10.0f, 5.0f, 0.2f}, {-1, 1, 12.0f, 5.0f, 0.2f}, {1, 0, 99.0f, 5.0f, 0.2f}, {2, 1, 3.0f, 1.0f, 0.3f}};
    for (int j = 0; j < 4; ++j) {
        const std::size_t row = std::size_t(job.dims.MaxREFLX - 1 - j);
        R.IREFS(row, 0) = Pack_Int_Reflection(refl[j].h, 0, 0, k);
        R.ICOD(row, 0) = refl[j].cod;
        R.FOBS(row, 0) = refl[j].fobs;
        R.SIGM(row, 0) = 1.0f;
        R.FF(row, 0) = refl[j].ff;
        R.CORR(row, 0) = 1.0f;
        R.REFS(row, 3, 0) = refl[j].s;
    }
    job.int_data.At(1, k).Nref = 4;
    // Starts from an impossible value, so an output that was not set is noticed.
    float rf = -1.0f;
    MERGE_MAG_REFLECTIONS(job, 1, k, rf);
    const std::string mrg = Read_File("run1_12_1.mrg");
    EXPECT_NE(mrg.find(" => Number of reflections read               :      3"), std::string::npos) << mrg;
    EXPECT_NE(mrg.find(" => Number of valid independent   reflections:      2"), std::string::npos) << mrg;
    // <F> 11 against Icalc 10, 3 against 2: RF = 100 (1 + 1) / 14.
    EXPECT_NEAR(rf, 100.0f * 2.0f / 14.0f, 1e-4f);
    // The merged sigma is the larger of the scatter and the combined sigma: 10 and 12 scatter by 1
    // about their mean 11, but (1 + 1) / 1 = 2, so 2 is written. The columns after the code are
    // the calculated value and s.
    EXPECT_EQ(Read_File("run1_12_1_merged.int"),
              "magnetic\n(3i4,2f13.4,i3,4f8.4)\n!  Lambda  Itypdata  iPow \n  0.0000       0       0\n"
              "   1   0   0      11.0000       2.0000  1 10.0000  0.2000\n"
              "   2   0   0       3.0000       1.0000  1  2.0000  0.3000\n");
    // The merged file reads back as written.
    Read_Merged("run1_12_1_merged", k);
    ASSERT_EQ(job.int_data.At(1, k).Nref, 2);
    const std::size_t top = std::size_t(job.dims.MaxREFLX - 1);
    EXPECT_EQ(Unpack_Int_Reflection(R.IREFS(top, 0)).h, 1);
    EXPECT_FLOAT_EQ(R.FOBS(top, 0), 11.0f);
    EXPECT_FLOAT_EQ(R.SIGM(top, 0), 2.0f);
    EXPECT_FLOAT_EQ(R.FOBS(top - 1, 0), 3.0f);
    EXPECT_FLOAT_EQ(R.SIGM(top - 1, 0), 1.0f);
    EXPECT_EQ(R.ICOD(top - 1, 0), 1);
}

// Values wider than their fields in the merged files give up decimals and
// keep their columns: the rewritten Fourier file reads back by its layout
// and the merged intensity file by its format line, never as asterisks.
TEST_F(Sx_Files, MergedFilesKeepWideValuesInTheirColumns) {
    Set_Phase(1, "P 1", 6.0f);
    job.patt.pattern[0].Job = 1;
    // 1234567.25 with eight decimals needs 16 characters and the rewritten column has 14, so
    // decimals have to go; the phase 98765.4320 still fits its 12.
    Write_File("run1.fou", "   1   2   3 123456.500000  98765.432000 1234567.25000      0.100000      0.250000\n");
    std::string error;
    ASSERT_TRUE(MERGE_FOURIER_REFLECTIONS(job, "run1.fou", 1, error)) << error;
    const std::string fou = Read_File("run1.fou");
    EXPECT_EQ(fou.find('*'), std::string::npos) << fou;
    int h = 0, k = 0, l = 0;
    double f = 0, fc = 0, phase = 0;
    std::string why;
    // Reading by fixed columns, not by blanks, shows that no wide value pushed its neighbours
    // along.
    ASSERT_TRUE(LTCX_Format::Read_Formatted(fou.substr(0, fou.find('\n')), "(3i4,2f14.8,f12.4)", why, h, k, l, f, fc, phase))
        << why;
    EXPECT_TRUE(h == 1 && k == 2 && l == 3);
    EXPECT_NEAR(f, 1234567.25, 1e-6 * 1234567.25);
    EXPECT_NEAR(fc, 123456.5, 1e-6 * 123456.5);
    EXPECT_NEAR(phase, 98765.432, 1e-4);

    const int ph = 2;
    Set_Phase(ph, "P 1", 5.0f);
    job.kvc.Title = "wide";
    job.phase_params.value[Phase_Params::Index(ph, Phase_Slot::Scale, 1)] = 1.0f;
    auto& R = job.work.refl;
    const std::size_t row = std::size_t(job.dims.MaxREFLX - 1);
    R.IREFS(row, 0) = Pack_Int_Reflection(1, 0, 0, ph);
    R.ICOD(row, 0) = 1;
    // Ten digits before the point and four decimals would need 15 characters in a 13-wide field.
    // The sigma below fills its field exactly with 35000000.0000, leaving no blank between the
    // columns.
    R.FOBS(row, 0) = 1.2345678e9f;
    R.SIGM(row, 0) = 3.5e7f;
    R.FF(row, 0) = 2.5e6f;
    R.CORR(row, 0) = 1.0f;
    R.REFS(row, 3, 0) = 0.2f;
    job.int_data.At(1, ph).Nref = 1;
    float rf = 0.0f;
    MERGE_MAG_REFLECTIONS(job, 1, ph, rf);
    const std::string merged = Read_File("run1_2_1_merged.int");
    EXPECT_EQ(merged.find('*'), std::string::npos) << merged;
    Read_Merged("run1_2_1_merged", ph);
    ASSERT_EQ(job.int_data.At(1, ph).Nref, 1) << merged;
    // The tolerance is relative, since dropped decimals and the precision of a float matter in
    // proportion to the value.
    EXPECT_NEAR(R.FOBS(row, 0), 1.2345678e9f, 1e-6 * 1.2345678e9f) << merged;
    EXPECT_NEAR(R.SIGM(row, 0), 3.5e7f, 1e-6 * 3.5e7f) << merged;
}

// The listing lines of a phase with a propagation vector (Fourier records of
// Fou 4), of a flipping-ratio phase with its list (Hkl 2) and the
// maximum-entropy records (Fou 6), and of a powder group of three whose
// middle member has code 0 (Fou 4, sorted list), as the files receive them.
TEST_F(Sx_Files, SatelliteAndFlippingListingsAsGoldenText) {
    std::string all;
    auto& R = job.work.refl;
    for (int kind = 0; kind < 3; ++kind) {
        // Every pass gets its own folder and its own job, because the three kinds write files of
        // the same names.
        Testing::Temp_Folder sub{"sx_golden"};
        Job_State j2;
        j2.shell.CODEFIL[0] = "run1";
        // The sizes are copied before the work arrays are allocated, and the row numbers below are
        // computed from them.
        j2.dims = job.dims;
        ALLOCATE_WORK_ARRAYS(j2);
        j2.run.hooks = std::make_unique<Recording_Hooks>();
        OPEN_RUN_FILE(j2, 2, 0, 1);
        auto& Q = j2.work.refl;
        auto& c = j2.crystal.phase[0];
        ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5.0f, 5.0f, 5.0f}, {90, 90, 90}, c.Cell));
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", c.SpG);
        j2.kvc.Nph = 1;
        j2.kvc.Title = "golden";
        Pattern_Entry& pf = j2.patt.pattern[0];
        pf.Prf = 0;
        Int_Phase_Data& d = j2.int_data.At(1, 1);
        std::vector<Intint_Listing_Row> rows;
        if (kind == 0) {
            j2.phase.phase[0].Nvk = 1;
            c.Kvec = {{0.5f, 0.0f, 0.0f}};
            pf.Fou = 4;
            OPEN_RUN_FILE(j2, 7, 1, 1);
        } else if (kind == 2) {
            d.iPow = 2;
            pf.Fou = 4;
            pf.Prf = 1;
            OPEN_RUN_FILE(j2, 7, 1, 1);
        } else {
            d.Itypdata = 2;
            pf.Fou = 6;
            pf.Hkl = 2;
            pf.Job = 1;
            OPEN_RUN_FILE(j2, 7, 1, 1);
        }
        const int count = kind == 2 ? 3 : 2;
        // Running calculated total of the overlap group, used by the powder kind only.
        float G = 0.0f;
        for (int i = 0; i < count; ++i) {
            const std::size_t row = std::size_t(j2.dims.MaxREFLX - 1 - i);
            Q.IREFS(row, 0) = Pack_Int_Reflection(1, i, 0, 1);
            // Gives the number of the propagation vector, 0 for the fundamental reflection. The
            // second reflection of kind 0 is a satellite, so its position below is h = 1 + 0.5.
            Q.IHKL(row, 0) = kind == 0 ? i : 0;
            Q.ICOD(row, 0) = 1;
            Q.FOBS(row, 0) = kind == 0 ? 40.0f + 10.0f * i : 1.2f + 0.1f * i;
            Q.SIGM(row, 0) = kind == 0 ? 2.0f : 0.02f;
            Q.FF(row, 0) = kind == 0 ? 36.0f + 16.0f * i : 1.18f + 0.1f * i;
            Q.CORR(row, 0) = 1.0f;
            Q.REFS(row, 3, 0) = 0.1f * float(i + 1);
            Q.FHASEN(row, 0) = 0.5f;
            Q.ASFA(row, 0) = 1.5f;
            Q.BSFA(row, 0) = -0.5f;
            Q.ALFI(row, 0) = 1.25f;
            Q.BETI(row, 0) = 0.05f;
            Q.GAM(row, 0) = 0.75f;
            Q.Mhv(0, row, 0) = {1.0f, 0.0f};
            Q.Mhv(2, row, 0) = {0.0f, 2.0f};
            Q.extraSXinfo(row, 0) = "info" + std::to_string(i);
            Intint_Listing_Row lr;
            lr.d = int(row) + 1;
            lr.position = {1.0f + (kind == 0 && i == 1 ? 0.5f : 0.0f), float(i), 0.0f};
            lr.F2cal = lr.group = Q.FF(row, 0);
            lr.delta_sigma = (Q.FOBS(row, 0) - Q.FF(row, 0)) / Q.SIGM(row, 0);
            lr.counted = true;
            if (kind == 2) {
                // Members carry a negative observed value; the third closes with the total.
                Q.ICOD(row, 0) = i == 1 ? 0 : 1;
                Q.MLT(row, 0) = 6;
                // Members before the last carry -1 as a flag, and the observed total of the group
                // stands on the last one.
                Q.FOBS(row, 0) = i < 2 ? -1.0f : 100.0f;
                Q.FF(row, 0) = 30.0f + 5.0f * float(i);
                lr.F2cal = i == 1 ? 0.0f : Q.FF(row, 0);
                // The middle member has code 0 and adds nothing, so the total runs 30, 30, 70. The
                // closing row then has the deviation (100 - 70) / 2 = 15 and is the only one
                // counted.
                G += lr.F2cal;
                lr.member = i < 2;
                lr.counted = i == 2;
                lr.group = G;
                lr.delta_sigma = i == 2 ? (100.0f - G) / 2.0f : 0.0f;
            }
            rows.push_back(lr);
        }
        d.Nref = count;
        // Gives a limit of 0.60 * 2 = 1.2 for the bad list. Of the two satellite-kind reflections
        // the first deviates by (40 - 36) / 2 = 2 and is above it, the second by -1 and is below.
        j2.int_data.MAX_DELTA_SIGMA = 2.0f;
        j2.phase_params.value[Phase_Params::Index(1, Phase_Slot::Scale, 1)] = 1.0f;
        INTINT_LISTINGS(j2, 1, 1, 1, rows);
        // The files have to be closed before they are read back, and before the folder of this
        // pass goes away at the end of the loop body.
        j2.run.files.Close_All(true);
        all += "=== listing\n" + Read_File("run1.out");
        all += "=== fourier\n" + Read_File("run1.fou");
        if (kind == 2) all += "=== sorted\n" + Read_File("run1.prf");
        if (kind == 1) all += "=== list\n" + Read_File("run1.hkl") + "=== data set\n" + Read_File("run1_dys_01.mem");
        all += "=== bad\n" + Read_File("run1_bad_refl.hkl");
    }
    (void)R;
    const std::string golden = std::string(KORVEL_TEST_DATA) + "/sx_listings.txt";
    // With this environment variable set the reference is overwritten by the present result, and
    // the comparison below then reads back the same text. The temporary stream is closed at the
    // end of the statement, so the new text is complete by then.
    if (std::getenv("KORVEL_WRITE_GOLDEN")) std::ofstream(golden) << all;
    EXPECT_EQ(all, Read_File(golden));
}

}  // namespace
}  // namespace Korvel
