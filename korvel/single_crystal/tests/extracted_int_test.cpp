// The extracted intensities of a profile-matching phase: the grouping of
// overlapping peaks, the cluster file read back as integrated intensities,
// the .pow list and the .cdr template.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "crystal/reflections.hpp"
#include "math/fixed_format.hpp"
#include "single_crystal/extracted_int.hpp"
#include "single_crystal/int_data.hpp"
#include "single_crystal/single_crystal.hpp"
#include "single_crystal/tests/int_file_job.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/golden_file.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

using Testing::Read_File;

TEST(GroupExtracted, ClustersByHand) {
    struct Case {
        const char* what;
        int jvi;
        float cw, ci;
        std::vector<float> pos, fwhm, value, sigma;
        std::vector<float> want_value, want_sigma;
        std::vector<int> want_size, want_mark;
    };
    const std::vector<Case> cases = {
        // 0.05 < (0.10 + 0.12) / 2: condition a.
        {"a", 11, 1.0f, 0.2f, {20.0f, 20.05f}, {0.10f, 0.12f}, {30, 40}, {3, 4}, {-1, 70}, {3, 5}, {0, 2}, {0, 1}},
        // 0.09 >= 0.055 (a fails), 0.09 < 0.11 and 10 < 0.2 x 100: condition b.
        {"b", 11, 0.5f, 0.2f, {20.0f, 20.09f}, {0.10f, 0.12f}, {100, 10}, {3, 4}, {-1, 110}, {3, 5}, {0, 2}, {0, 1}},
        // The same without the weak second peak: two clusters.
        {"b fails", 11, 0.5f, 0.2f, {20.0f, 20.09f}, {0.10f, 0.12f}, {100, 30}, {3, 4}, {100, 30}, {3, 4}, {1, 1}, {1, 1}},
        // Two overlapped peaks and one isolated; the list ends inside no cluster.
        {"three", 11, 1.0f, 0.2f, {20.0f, 20.05f, 30.0f}, {0.1f, 0.1f, 0.1f}, {5, 7, 9}, {3, 4, 12},
         {-1, 12, 9}, {3, 5, 12}, {0, 2, 1}, {0, 1, 1}},
        // The last entry closes the cluster it belongs to.
        {"last", 11, 1.0f, 0.2f, {20.0f, 30.0f, 30.05f}, {0.1f, 0.1f, 0.1f}, {5, 7, 9}, {3, 4, 12},
         {5, -1, 16}, {3, 4, std::sqrt(160.0f)}, {1, 0, 2}, {1, 0, 1}},
        // Jvi 12, clusters {1, 2}, {3}, {4, 5}: sums, sizes and numbers on every member.
        {"12", 12, 1.0f, 0.2f, {20.0f, 20.05f, 30.0f, 40.0f, 40.05f}, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f},
         {1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, {3, 3, 3, 9, 9}, {1, std::sqrt(2.0f), 1, 1, std::sqrt(2.0f)},
         {2, 2, 1, 2, 2}, {1, 1, 2, 3, 3}},
        // Jvi -12: the flag on the first member of each cluster.
        {"-12", -12, 1.0f, 0.2f, {20.0f, 20.05f, 30.0f, 40.0f, 40.05f}, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f},
         {1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, {3, 3, 3, 9, 9}, {1, std::sqrt(2.0f), 1, 1, std::sqrt(2.0f)},
         {2, 2, 1, 2, 2}, {1, 0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        Extracted_Groups g;
        g.value = c.value;
        g.sigma = c.sigma;
        Group_Extracted(c.jvi, c.cw, c.ci, c.pos, c.fwhm, g);
        EXPECT_EQ(g.value, c.want_value) << c.what;
        EXPECT_EQ(g.size, c.want_size) << c.what;
        EXPECT_EQ(g.mark, c.want_mark) << c.what;
        // The sigma of each closing entry (spreading copies no sigma).
        for (std::size_t k = 0; k < c.want_sigma.size(); ++k) {
            if (c.want_value[k] >= 0.0f && (std::abs(c.jvi) != 12 || k + 1 == c.value.size() || c.want_size[k] == 1)) {
                EXPECT_FLOAT_EQ(g.sigma[k], c.want_sigma[k]) << c.what << " " << k;
            }
        }
    }
}

// A profile-matching phase in I m -3 m (a = 4) with three extracted
// reflections: 1 1 0 and 2 0 0 overlapped, 2 1 1 isolated.
struct Extracted_Job : ::testing::Test {
    Testing::Temp_Folder dir{"extracted"};
    Job_State job;
    void SetUp() override {
        Testing::Int_File_Job(job);
        job.kvc.Title = "Extraction of a cubic pattern";
        auto& c = job.crystal.phase[0];
        ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, c.Cell));
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("I m -3 m", c.SpG);
        job.phase.phase[0].Name = "Cubic";
        job.stfac.phase[0].Jbt = 2;
        job.phase.In_Pattern(1, 1).Jtyp = 0;   // X-ray data
        auto& pf = job.patt.pattern[0];
        pf.Lambda1 = 1.5406f;
        pf.muR = 0.3f;
        pf.Cthm = 0.8f;
        pf.Rpolarz = 0.5f;
        Entry({1, 1, 0}, 31.6f, 0.10f, 100.0f, 3.0f, 12);
        Entry({2, 0, 0}, 31.65f, 0.12f, 50.0f, 4.0f, 6);
        Entry({2, 1, 1}, 56.0f, 0.15f, 80.0f, 2.0f, 24);
    }
    // Reflection r = entry number, at its place in the list.
    void Entry(std::array<int, 3> hkl, float pos, float fwhm, float value, float sigma, int mult) {
        auto& r = job.work.refl;
        const std::size_t k = job.output.EXTRACTED.size();
        r.IREFS(k, 0) = Pack_IREFS({hkl[0], hkl[1], hkl[2], 1, 1});
        r.REFS(k, 0, 0) = fwhm;
        r.REFS(k, 1, 0) = pos;
        r.REFS(k, 3, 0) = 4.0f / std::sqrt(float(hkl[0] * hkl[0] + hkl[1] * hkl[1] + hkl[2] * hkl[2]));
        r.MLT(k, 0) = mult;
        r.ASFA(k, 0) = 1.5f;
        job.output.EXTRACTED.push_back({int(k + 1), value, sigma});
    }
    std::string Listing() {
        job.run.files.Close_All(true);
        return Read_File("job.out");
    }
};

TEST_F(Extracted_Job, ClusterFileIsReadBackAsIntegratedIntensities) {
    job.phase.phase[0].Jvi = 11;
    WRITE_EXTRACTED_INT(job, 1, 1);
    // The list itself is left as extracted.
    EXPECT_EQ(job.output.EXTRACTED[0].value, 100.0f);
    const std::string file = Read_File("job1_cltr.int");
    const std::string want =
        "! Phase No.:   1 Cubic" + std::string(25, ' ') + "  Overlapped reflections re-grouped  -> Obs = j LP F^2" +
        std::string(22, ' ') + "\n(3i4,2f16.5,i4,3f14.4)" + std::string(18, ' ') +
        "\n  1.54060   0   2    0.3000\n    0.8000    0.5000    0.3000\n"
        "   1   1   0        -1.00000         3.00000   1        1.5000        0.0000       31.6000\n"
        "   2   0   0       150.00000         5.00000   1        1.5000        0.0000       31.6500\n"
        "   2   1   1        80.00000         2.00000   1        1.5000        0.0000       56.0000\n";
    EXPECT_EQ(file, want);
    const std::string out = Listing();
    EXPECT_NE(out.find("   a) twth(i+1)-twth(i) < (fwhm(i)+fwhm(i+1))*cw/2  cw =  1.00\n"
                       "   b) twth(i+1)-twth(i) < (fwhm(i)+fwhm(i+1))/2 and io(i+1)<isum*ci  ci =  0.20\n"),
              std::string::npos)
        << out;

    // Read back: the member of the cluster stays -1, the cluster sum on its last member.
    std::filesystem::copy_file("job1_cltr.int", "data.int");
    job.phase.In_Pattern(1, 1).Irf = 4;
    OPEN_RUN_FILE(job, 2, 0, 1);
    READ_INT_FILE(job, 1, 1);
    ASSERT_EQ(job.int_data.At(1, 1).Nref, 3);
    const std::size_t top = std::size_t(job.dims.MaxREFLX);
    EXPECT_EQ(job.int_data.At(1, 1).iPow, 2);
    EXPECT_FLOAT_EQ(job.work.refl.FOBS(top - 1, 0), -1.0f);
    EXPECT_FLOAT_EQ(job.work.refl.FOBS(top - 2, 0), 150.0f);
    EXPECT_FLOAT_EQ(job.work.refl.SIGM(top - 2, 0), 5.0f);
    EXPECT_FLOAT_EQ(job.work.refl.FOBS(top - 3, 0), 80.0f);
}

TEST_F(Extracted_Job, TimeOfFlightClustersFromTheLastEntry) {
    // Time of flight (Jtyp -1, bank at 90 degrees): the entries from the last
    // down, each cluster's member before its sum.
    job.phase.phase[0].Jvi = 11;
    job.patt.pattern[0].Uni = 1;
    job.phase.In_Pattern(1, 1).Jtyp = -1;
    job.globals.value[Pattern_Globals::Index(Global_Slot::TOF_2Theta, 1)] = 90.0f;
    WRITE_EXTRACTED_INT(job, 1, 1);
    const std::string file = Read_File("job1_cltr.int");
    const std::size_t at = file.find('\n', file.find('\n') + 1) + 1;
    EXPECT_EQ(file.substr(at),
              "  0.70711   0  -2\n"
              "   2   1   1        80.00000         2.00000   1        1.5000        0.0000       56.0000\n"
              "   1   1   0        -1.00000         3.00000   1        1.5000        0.0000       31.6000\n"
              "   2   0   0       150.00000         5.00000   1        1.5000        0.0000       31.6500\n");
    EXPECT_NE(file.find("(3i4,2f16.5,i4,4f14.4)"), std::string::npos);
}

TEST_F(Extracted_Job, ModulusFileCarriesTheDataTypeOfModuli) {
    job.phase.phase[0].Jvi = -11;
    job.phase.In_Pattern(1, 1).Jtyp = 1;
    // |F| values of the isolated peaks (no grouping: cw small).
    job.phase.In_Pattern(1, 1).RMub = 0.01f;
    job.phase.In_Pattern(1, 1).RMuc = 0.011f;
    for (std::size_t k = 0; k < 3; ++k) job.work.refl.REFS(k, 1, 0) = 20.0f + 10.0f * float(k);
    WRITE_EXTRACTED_INT(job, 1, 1);
    const auto file = Read_File("job1_cltr.int");
    EXPECT_NE(file.find("\n  1.54060   1   1    0.3000\n"), std::string::npos) << file;
    std::filesystem::copy_file("job1_cltr.int", "data.int");
    job.phase.In_Pattern(1, 1).Irf = 4;
    READ_INT_FILE(job, 1, 1);
    // The reader squares the moduli: F2 and 2 F sigma(F).
    const std::size_t top = std::size_t(job.dims.MaxREFLX);
    EXPECT_FLOAT_EQ(job.work.refl.FOBS(top - 1, 0), 10000.0f);
    EXPECT_FLOAT_EQ(job.work.refl.SIGM(top - 1, 0), 600.0f);
}

TEST_F(Extracted_Job, PowAndCdrFilesOfEveryEntry) {
    job.phase.phase[0].Jvi = 12;
    WRITE_EXTRACTED_INT(job, 1, 1);
    // Every entry, members with their cluster's sum, size and number.
    EXPECT_EQ(Read_File("job.pow"),
              "   1   1   0        150.0000 12  2    1      31.600    0.10000\n"
              "   2   0   0        150.0000  6  2    1      31.650    0.12000\n"
              "   2   1   1         80.0000 24  1    2      56.000    0.15000\n");
    Testing::Expect_Golden(std::string(KORVEL_TEST_DATA) + "/extracted_int.cdr", Read_File("job.cdr"));
    // I m -3 m: centring I (6), centre at the origin: -6.
    EXPECT_NE(Read_File("job.cdr").find("LATTICE\n-6\nSYMMETRY\n"), std::string::npos);

    job.phase.phase[0].Jvi = -12;
    WRITE_EXTRACTED_INT(job, 1, 1);
    EXPECT_EQ(Read_File("job.pow"),
              "   1   1   0        150.0000 12  2    1      31.600    2.82843     0.10000\n"
              "   2   0   0        150.0000  6  2    0      31.650    2.00000     0.12000\n"
              "   2   1   1         80.0000 24  1    1      56.000    1.63299     0.15000\n");
}

}  // namespace
}  // namespace Korvel
