// The magnetic structure-factor file and the merged magnetic reflection list.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "magnetic_output/magnetic_output.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using cf = std::complex<float>;

// Holds a Job_State with one pattern and just enough filled in for WRITE_MSTF to run without a
// real refinement. Each Add appends one reflection, and the work arrays have room for N = 16 of
// them. CODEFIL "run" fixes the file names the tests look for, run_ph1_pat1.mstf and run1.hkl.
struct Mstf_Job {
    std::unique_ptr<Job_State> owner = std::make_unique<Job_State>();
    // A reference into the heap object of owner, so owner must be declared first: members are
    // initialised in the order of declaration.
    Job_State& job = *owner;
    int count = 0;
    static constexpr int N = 16;
    Mstf_Job(int jbt, int nvk = 0) {
        auto& pe = job.phase.phase[0];
        pe.Name = "magnetic phase for the list";
        pe.Save_Mag_Strf = true;
        pe.Nvk = nvk;
        if (nvk > 0) job.crystal.phase[0].Kvec = {{0.5f, 0, 0}};
        job.stfac.phase[0].Jbt = jbt;
        job.stfac.phase[0].Isy = 1;
        job.shell.CODEFIL[0] = "run";
        job.kvc.Nph = 1;
        EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({4, 5, 6}, {90, 90, 90}, job.crystal.phase[0].Cell));
        auto& r = job.work.refl;
        // Gives an array one slot per reflection. Data and extent are set together because the
        // accessors index through the extent.
        auto size2 = [](auto& a) {
            a.data.assign(N, {});
            a.extent = {N, 1, 1};
        };
        size2(r.IREFS), size2(r.FF), size2(r.BSFA), size2(r.MLT), size2(r.IHKL);
        r.REFS.data.assign(N * 6, 0.0f);
        r.REFS.extent = {N, 6, 1};
        r.Mhv.data.assign(3 * N, {});
        r.Mhv.extent = {3, N, 1};
        auto& pf = job.patt.pattern[0];
        pf.Thmin = 5.0f;
        pf.Thmax = 100.0f;
        pf.Nex = 1;
        // Add puts no limit on positions; a test gets an excluded reflection by placing it between
        // 60 and 70, as at 65.
        pf.Exc_Low[0] = 60.0f;
        pf.Exc_High[0] = 70.0f;
        job.data.pattern[0].NUMOR = 1234;
        job.setup.pattern[0].SAMPLE_TEMP = 1.5f;
    }
    // Fills the next row of every reflection array, with the position in column 1 of REFS and d in
    // column 3. Rows of different phases may be mixed, since the phase is packed into IREFS with
    // the indices.
    void Add(std::array<int, 3> hkl, float pos, float ff, float obs, std::array<cf, 3> M = {}, int mlt = 2, int n = 0,
             int phase = 1) {
        const std::size_t r = std::size_t(count++);
        auto& a = job.work.refl;
        a.IREFS(r, 0) = Pack_IREFS({hkl[0], hkl[1], hkl[2], 0, phase});
        a.FF(r, 0) = ff;
        a.BSFA(r, 0) = obs;
        a.MLT(r, 0) = mlt;
        a.IHKL(r, 0) = n;
        a.REFS(r, 1, 0) = pos;
        // d of an orthorhombic cell 4 x 5 x 6 (plus k along a when n = 1).
        const double h = hkl[0] + (n == 1 ? 0.5 : 0.0);
        // With n = 1, (1 0 0) becomes h = 1.5 and d = 4 / 1.5 = 2.667. The indices 0 0 0 with n =
        // 0 would divide by zero.
        a.REFS(r, 3, 0) = float(1.0 / std::sqrt(h * h / 16.0 + hkl[1] * hkl[1] / 25.0 + hkl[2] * hkl[2] / 36.0));
        for (int i = 0; i < 3; ++i) a.Mhv(std::size_t(i), r, 0) = M[std::size_t(i)];
        // The count of this phase is rebuilt from all rows so far, so the order in which phases
        // are added does not matter.
        job.data.NREF(phase, 1) = 0;
        for (int k = 0; k < count; ++k)
            if (Unpack_IREFS(a.IREFS(std::size_t(k), 0)).phase == phase) ++job.data.NREF(phase, 1);
    }
};

TEST(WriteMstf, InteractionVectorIsThePerpendicularPart) {
    Mstf_Job j(1);
    const auto& cell = j.job.crystal.phase[0].Cell;
    // H along a*: the a component goes.
    auto mp = Magnetic_Interaction_Vector(cell, {1, 0, 0}, 4.0f, {cf(1, 0), cf(1, 0), cf(0, 2)});
    EXPECT_NEAR(std::abs(mp[0]), 0.0f, 1e-6);
    EXPECT_NEAR(mp[1].real(), 1.0f, 1e-6);
    EXPECT_NEAR(mp[2].imag(), 2.0f, 1e-6);
    // M along H = (0, 1, 1): the Cartesian direction (0, 1/5, 1/6), which
    // along the unit axes has the same components.
    const float d = float(1.0 / std::sqrt(1.0 / 25 + 1.0 / 36));
    // M is three times that direction, (0, 0.6, 0.5), so nothing perpendicular to H remains.
    mp = Magnetic_Interaction_Vector(cell, {0, 1, 1}, d, {cf(0), cf(0.2f * 3), cf(3.0f / 6.0f)});
    for (const auto& c : mp) EXPECT_NEAR(std::abs(c), 0.0f, 1e-6);
}

TEST(WriteMstf, MergingAndSorting) {
    // Builds entries from pairs of position and FF. BSFA is FF + 1, so a merged sum of observed
    // values exceeds the calculated sum by the number of entries merged.
    auto merged = [](std::vector<std::array<float, 2>> pos_ff) {
        std::vector<Magnetic_Reflection> in;
        for (const auto& [p, f] : pos_ff) {
            Magnetic_Reflection r;
            r.pos = p, r.FF = f, r.BSFA = f + 1, r.MLT = 2;
            in.push_back(r);
        }
        return Merge_Magnetic_Reflections(in);
    };
    // The two differ by 0.05 percent, under the limit of 0.1, so FF adds up to 20.005, BSFA to 11
    // + 11.005 and the multiplicity to 2 times 2.
    auto m = merged({{20, 10.0f}, {20, 10.005f}});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NEAR(m[0].calc, 20.005f, 1e-4);
    EXPECT_NEAR(m[0].obs, 22.005f, 1e-4);
    EXPECT_EQ(m[0].mult, 4);
    // Here the difference is 0.2 percent and both stay.
    EXPECT_EQ(merged({{20, 10.0f}, {20, 10.02f}}).size(), 2u);
    // 10, 5, 10 at one position: 10, 10, 5; the two tens merge.
    m = merged({{30, 10.0f}, {30, 5.0f}, {30, 10.0f}});
    // Only neighbours are compared, so without the sort the 5 would keep the two tens apart and
    // three entries would come back.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_NEAR(m[0].calc, 20.0f, 1e-5);
    EXPECT_EQ(m[0].mult, 4);
    EXPECT_NEAR(m[1].calc, 5.0f, 1e-5);
    // Below 0.001 left out; positions 0.001 apart never merge.
    EXPECT_EQ(merged({{40, 0.0005f}, {41, 2.0f}}).size(), 1u);
    EXPECT_EQ(merged({{40, 2.0f}, {40.0011f, 2.0f}}).size(), 2u);
}

TEST(WriteMstf, FilesOfAPhase) {
    Testing::Temp_Folder folder("mstf");
    Mstf_Job j(1);
    j.Add({1, 0, 0}, 20.0f, 10.0f, 11.0f, {cf(1, 0), cf(1, 0), cf(0, 2)});
    j.Add({1, 0, 0}, 20.0f, 10.005f, 9.0f);
    // Left out of RF2 but still listed. If it counted, its |2 - 4| would raise the result from
    // 4.57 to about 12.5 percent.
    j.Add({0, 1, 1}, 65.0f, 4.0f, 2.0f);   // excluded region
    // Must reach neither file; the line counts below would show it.
    j.Add({2, 0, 0}, 40.0f, 3.0f, 0.0f, {}, 2, 0, 2);   // another phase
    j.Add({0, 0, 1}, 30.0f, 1.0f, 2.0f);
    WRITE_MSTF(j.job, 1, 1);
    const std::string mstf = Testing::Read_File("run_ph1_pat1.mstf");
    std::istringstream in(mstf);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Five heading lines, then one line for each of the four reflections of phase 1. Nothing is
    // merged or excluded in this file, unlike in the list.
    ASSERT_EQ(lines.size(), 5u + 4u);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[4].size(), 205u);
    EXPECT_EQ(lines[3].size(), 191u);
    EXPECT_EQ(lines[5].substr(0, 16), "   1   0   0   0");
    // The list: three merged reflections (1 0 0 twice), the excluded one marked.
    const std::string hkl = Testing::Read_File("run1.hkl");
    std::istringstream hin(hkl);
    std::vector<std::string> h;
    for (std::string l; std::getline(hin, l);) h.push_back(l);
    // Three heading lines and three merged reflections.
    ASSERT_EQ(h.size(), 6u) << hkl;
    EXPECT_EQ(h[0], "! Phase No.:   1 magnetic phase for the list   ");
    // RF2 = 100 (|20.005 - 20| + |1 - 2|) / (20 + 2).
    EXPECT_EQ(h[1], "       3    1234    1.50 RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} =   4.57");
    EXPECT_EQ(h[2], "   h   k   k  Mult       F2(obs)      F2(calc)     d-spacing");
    EXPECT_EQ(h[3].substr(0, 45), "   1   0   0    4        20.000        20.005");
    // In the order of the reflections.
    EXPECT_EQ(h[4].substr(0, 12), "   0   1   1");
    EXPECT_EQ(h[4].substr(h[4].size() - 17), "Excluded from RF2");
    // A counted reflection ends in 17 blanks, the width of the exclusion mark.
    EXPECT_EQ(h[5].substr(h[5].size() - 17), std::string(17, ' '));
}

TEST(WriteMstf, NoCommandNoFileAndCombinedPhasesNoList) {
    Testing::Temp_Folder folder("mstf2");
    // With this Jbt and Save_Mag_Strf off, neither file may appear. These checks come before the
    // second job, which uses the same file names in the same folder.
    Mstf_Job j(-6);
    j.job.phase.phase[0].Save_Mag_Strf = false;
    j.Add({1, 0, 0}, 20.0f, 10.0f, 11.0f);
    WRITE_MSTF(j.job, 1, 1);
    EXPECT_FALSE(std::filesystem::exists("run_ph1_pat1.mstf"));
    EXPECT_FALSE(std::filesystem::exists("run1.hkl"));
    // An unwritable .mstf is reported and the list still comes.
    Mstf_Job k(1);
    // A directory of that name makes opening the file for writing fail, whatever the user's
    // permissions.
    std::filesystem::create_directory("run_ph1_pat1.mstf");
    k.Add({1, 0, 0}, 20.0f, 10.0f, 11.0f);
    WRITE_MSTF(k.job, 1, 1);
    EXPECT_TRUE(std::filesystem::exists("run1.hkl"));
}

// With KORVEL_MSTF_OUT set (by mstf_reference.py): a phase with one
// propagation vector written there for numpy.
TEST(WriteMstfReference, WritesTheCase) {
    const char* out = std::getenv("KORVEL_MSTF_OUT");
    if (!out) GTEST_SKIP() << "run through mstf_reference.py";
    Mstf_Job j(1, 1);
    // The path becomes part of the file names, so the output lands in the folder given by the
    // variable, where the script can find it.
    j.job.shell.CODEFIL[0] = std::string(out) + "/ref";
    j.Add({1, 0, 0}, 20.0f, 10.0f, 11.0f, {cf(1, 0.5f), cf(1, 0), cf(0, 2)}, 2, 1);
    // With k added H is (0.5, 1, 1), and (0.5/4, 1/5, 1/6) times 3 gives this M, so its
    // perpendicular part is zero.
    j.Add({0, 1, 1}, 25.0f, 4.0f, 2.0f, {cf(0.375f), cf(0.6f), cf(0.5f)}, 4, 1);   // along H
    j.Add({1, 2, 3}, 35.0f, 3.0f, 3.5f, {cf(-1, 0.3f), cf(2, 0), cf(0.5f, -1)}, 8, 1);
    j.Add({2, 1, 0}, 65.0f, 2.0f, 1.0f, {cf(0.1f), cf(0.2f), cf(0.3f)}, 4, 1);
    j.Add({0, 0, 2}, 45.0f, 5.0f, 4.0f, {cf(1), cf(1), cf(1)}, 2, 1);
    // The results are not checked here; the test only leaves the files for the script.
    WRITE_MSTF(j.job, 1, 1);
}

}  // namespace
}  // namespace Korvel
