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
#include "single_crystal/int_file_writer.hpp"
#include "single_crystal/intint.hpp"
#include "single_crystal/mem_files.hpp"
#include "single_crystal/merge.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/run_files.hpp"
#include "state/tests/temp_folder.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

using Testing::Read_File;
using Testing::Write_File;

// ---- Merging ------------------------------------------------------------------

struct Reference_Set {
    std::string group;
    bool friedel = true;
    int ngroups = 0;
    std::vector<Merge_Item> items;
    std::vector<int> cctbx_group;      // by item (read order)
    std::vector<double> cctbx_mean;
    double rint = 0.0;
};

std::vector<Reference_Set> Read_Reference(std::vector<int>& org2) {
    std::ifstream f(std::string(KORVEL_TEST_DATA) + "/merge_reference.txt");
    std::vector<Reference_Set> sets;
    for (std::string l; std::getline(f, l);) {
        std::istringstream s(l);
        std::string key;
        s >> key;
        if (key == "org2") {
            for (int n; s >> n;) org2.push_back(n);
        } else if (key == "set") {
            Reference_Set r;
            int fr = 0, nobs = 0;
            s >> r.group >> fr >> nobs >> r.ngroups;
            r.friedel = fr != 0;
            sets.push_back(r);
        } else if (key == "obs") {
            Merge_Item it;
            int g = 0;
            s >> it.hkl[0] >> it.hkl[1] >> it.hkl[2] >> it.F >> it.sigma >> it.s >> g;
            it.a = double(sets.back().items.size());   // carries the read order
            sets.back().items.push_back(it);
            sets.back().cctbx_group.push_back(g);
        } else if (key == "group") {
            int i = 0;
            double m = 0;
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
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(r.group == "P121/c1" ? "P 1 21/c 1" : "F m -3 m", g);
        const Merge_Result m = Merge_Equivalents(r.items, [&](const Merge_Item& x, const Merge_Item& y) {
            return LTCX_Reflections_Utilities::Hkl_Equivi({x.hkl[0], x.hkl[1], x.hkl[2]}, {y.hkl[0], y.hkl[1], y.hkl[2]},
                                                          g, r.friedel);
        });
        ASSERT_EQ(int(m.groups.size()), r.ngroups);
        std::set<int> seen;
        for (const Merge_Group& gr : m.groups) {
            const int id = r.cctbx_group[std::size_t(m.sorted[std::size_t(gr.ini - 1)].a)];
            EXPECT_TRUE(seen.insert(id).second);
            int size = 0;
            for (int c : r.cctbx_group) size += c == id;
            EXPECT_EQ(gr.neqv, size);
            for (int p : gr.members) EXPECT_EQ(r.cctbx_group[std::size_t(m.sorted[std::size_t(p - 1)].a)], id);
            EXPECT_NEAR(gr.mean, r.cctbx_mean[std::size_t(id)], 5e-4);   // printed with three decimals
        }
        EXPECT_NEAR(m.R_internal, 100.0 * r.rint, 0.005);                 // printed F6.2
    }
}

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
        const int a = x.hkl[0], b = y.hkl[0];
        return a == b || (a == 1 && b == 3) || (a == 2 && b == 3) || (a == 3 && b == 1);
    };
    const Merge_Result m = Merge_Equivalents(
        {Item(1, 10.0, 1.0, 0.2), Item(2, 50.0, 2.0, 0.2), Item(3, 14.0, 1.0, 0.2), Item(4, 7.0, 0.5, 0.3)}, rel);
    ASSERT_EQ(m.groups.size(), 3u);
    int members = 0;
    for (const auto& g : m.groups) members += g.neqv;
    EXPECT_EQ(members, 4);
    // Group {1, 3} with the non-member 2 between: mean 12, sqrt(V) = 2, S over
    // its members only: max(2, (1 + 1) / 1) = 2.
    EXPECT_EQ(m.groups[0].neqv, 2);
    EXPECT_DOUBLE_EQ(m.groups[0].mean, 12.0);
    EXPECT_DOUBLE_EQ(m.groups[0].sigma, 2.0);
    // A group of one keeps its value and sigma.
    EXPECT_DOUBLE_EQ(m.groups[1].mean, 50.0);
    EXPECT_DOUBLE_EQ(m.groups[1].sigma, 2.0);
    EXPECT_EQ(m.n_equivalent, 2);
    EXPECT_NEAR(m.R_internal, 100.0 * 4.0 / 24.0, 1e-12);
    EXPECT_NEAR(m.mean_sigma, (2.0 + 2.0 + 0.5) / 3.0, 1e-12);
    // A reflection beyond the 1e-5 window is never tested against the group.
    const Merge_Result w = Merge_Equivalents({Item(1, 10.0, 1.0, 0.2), Item(1, 12.0, 1.0, 0.20002)}, rel);
    EXPECT_EQ(w.groups.size(), 2u);
}

// ---- Maximum-entropy files ----------------------------------------------------------

TEST(Mem_Files, OriginChoicesAsCctbxAndGridDivisions) {
    std::vector<int> org2;
    Read_Reference(org2);
    ASSERT_EQ(org2.size(), 24u);
    for (int n = 1; n <= 230; ++n)
        EXPECT_EQ(Mem_Origin_Choice(n), std::find(org2.begin(), org2.end(), n) != org2.end() ? 2 : 1) << n;
    for (auto [a, nx] : std::vector<std::pair<float, int>>{{3.0f, 120}, {3.1f, 124}, {3.2f, 128}, {20.0f, 128}, {0.25f, 12}})
        EXPECT_EQ(Mem_Grid_Divisions(a), nx) << a;
    EXPECT_EQ(Shown_Title("COMM a title   "), " a title");
    EXPECT_EQ(Shown_Title("Title"), "Title");
}

struct Sx_Files : ::testing::Test {
    Testing::Temp_Folder dir{"sx_files"};
    Job_State job;
    Recording_Hooks* hooks = nullptr;
    void SetUp() override {
        auto h = std::make_unique<Recording_Hooks>();
        hooks = h.get();
        job.run.hooks = std::move(h);
        job.shell.CODEFIL[0] = "run1";
        job.shell.CODEFIL[1] = "data";
        job.dims.NumPATT = 1;
        job.dims.MaxPOINT = 300;
        job.dims.MaxREFLX = 100;
        job.dims.MaxPARAM = 20;
        job.dims.MaxOVERL = 10;
        ALLOCATE_WORK_ARRAYS(job);
        OPEN_RUN_FILE(job, 2, 0, 1);
    }
    void Set_Phase(int p, const char* group, float a) {
        auto& c = job.crystal.phase[std::size_t(p - 1)];
        ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({a, a, a}, {90, 90, 90}, c.Cell));
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, c.SpG);
        for (int q = 0; q < 6; ++q) job.phase_params.value[Phase_Params::Index(p, 6 + q, 1)] = q < 3 ? a : 90.0f;
    }
};

TEST_F(Sx_Files, MemDataOfNaClGivesFZeroOfFourFormulaUnits) {
    // Na at 4a and Cl at 4b of F m -3 m, X-rays: F(000) = 4 (11 + 17) = 112.
    Set_Phase(1, "F m -3 m", 5.64f);
    job.kvc.Title = "COMM NaCl";
    job.kvc.Nph = 1;
    job.phase.phase[0].Nat = 2;
    job.phase.In_Pattern(1, 1).Irf = 4;
    job.int_data.At(1, 1).Nref = 17;
    job.patt.pattern[0].Job = 0;
    const int g = job.crystal.phase[0].SpG.Multiplicity;   // 192
    job.setup.phase[0].OccScale = float(g) * 1.0f / 4.0f;
    auto& sp = job.formf.pattern[0].species;
    // Cromer-Mann coefficients a1, b1, ..., a4, b4, c of Na and Cl.
    sp[0].FFV = {4.7626f, 3.285f, 3.1736f, 8.8422f, 1.2674f, 0.3136f, 1.1128f, 129.424f, 0.676f};
    sp[1].FFV = {11.4604f, 0.0104f, 7.1963f, 1.1662f, 6.2556f, 18.5194f, 1.6455f, 47.7784f, -9.5574f};
    for (int i = 1; i <= 2; ++i) {
        job.atoms.value[Atom_Tables::Index(i, 5)] = 1.0f;
        job.formf.ispc[Formf_Tables::Ispc_Index(i, 1, 1)] = i;
    }
    const int ch = WRITE_MEM_DATA(job, 1, 1);
    ASSERT_GT(ch, 0);
    job.run.files.Close(ch);
    std::istringstream f(Read_File("run1_dys_01.mem"));
    std::vector<std::string> l;
    for (std::string s; std::getline(f, s);) l.push_back(s);
    ASSERT_EQ(l.size(), 17u);
    EXPECT_EQ(l[1], " NaCl");
    EXPECT_EQ(l[3], "   5.64000   5.64000   5.64000  90.00000  90.00000  90.00000");
    EXPECT_EQ(l[10], "  225    1  128  128  128");
    EXPECT_EQ(l[11], "# Total number of electrons per unit cell (for Xrays)");
    EXPECT_EQ(l[13], "       112     0.001");
    EXPECT_EQ(l[15], "     17");
    EXPECT_EQ(l[16], "#  h   k   l      Fo(R)          Fo(I)        sigma(F)");
}

TEST_F(Sx_Files, MemPreferenceFileAsGoldenText) {
    Set_Phase(3, "F d -3 m", 3.1f);
    job.patt.pattern[0].Job = 1;
    job.phase.phase[2].Nat = 0;
    WRITE_MEM_PREF(job, 3, 1);
    EXPECT_EQ(Read_File("run1_dys_03.prf"), Read_File(std::string(KORVEL_TEST_DATA) + "/mem_preferences.prf"));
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
    const std::vector<std::array<int, 3>> hkl{{1, 0, 0}, {0, 1, 1}, {2, -1, 3}, {1, 1, 1}, {3, 0, -2}};
    auto& R = job.work.refl;
    for (std::size_t j = 0; j < hkl.size(); ++j) {
        const std::size_t row = std::size_t(job.dims.MaxREFLX) - 1 - j;
        R.IREFS(row, 0) = Pack_Int_Reflection(hkl[j][0], hkl[j][1], hkl[j][2], 1);
        R.FOBS(row, 0) = 12.345678f * float(j + 1);
        R.CORR(row, 0) = 1.0f;
    }
    d.Nref = int(hkl.size());
    WRITE_SIM_INT_FILE(job, 1, 1);
    std::vector<float> written;
    for (std::size_t j = 0; j < hkl.size(); ++j) written.push_back(R.FOBS(std::size_t(job.dims.MaxREFLX) - 1 - j, 0));
    for (auto& v : R.FOBS.data) v = 0.0f;
    d = Int_Phase_Data{};
    READ_INT_FILE(job, 1, 1);
    ASSERT_EQ(job.int_data.At(1, 1).Nref, int(hkl.size()));
    EXPECT_FLOAT_EQ(job.int_data.At(1, 1).Lambda, 0.8f);
    for (std::size_t j = 0; j < hkl.size(); ++j) {
        const std::size_t row = std::size_t(job.dims.MaxREFLX) - 1 - j;
        const auto id = Unpack_Int_Reflection(R.IREFS(row, 0));
        EXPECT_EQ((std::array<int, 3>{id.h, id.k, id.l}), hkl[j]);
        EXPECT_NEAR(R.FOBS(row, 0), written[j], 5e-5f * (1.0f + written[j] / 100.0f));
        EXPECT_FLOAT_EQ(R.SIGM(row, 0), 0.1f);
        EXPECT_EQ(R.ICOD(row, 0), 1);
    }
}

}  // namespace
}  // namespace Korvel
