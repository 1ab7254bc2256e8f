// The spin-density synthesis of a flipping-ratio phase from its form-factor
// model: coefficient file, grid size and the density at the origin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "output/fourier_density.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_state.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel {
namespace {

std::string Read_All(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One magnetic atom (MPOL, weight W0) at the origin of P 1, a = b = c = 10 A.
struct Density_Job {
    std::unique_ptr<Testing::Crystal_Job> cj;
    Job_State& job;
    Recording_Hooks* hooks;
    explicit Density_Job(int max_reflections)
        : cj(std::make_unique<Testing::Crystal_Job>("P 1", std::vector<Testing::Test_Atom>{{"A", "MPOL", 0, 0, 0, 0, 1.0}},
                                                    std::vector<Testing::Test_Species>{}, 1, max_reflections, false)),
          job(cj->job), hooks(Testing::Record_Messages(job)) {
        LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, job.crystal.phase[0].Cell, 'A');
        job.shell.CODEFIL[0] = "job";
        job.patt.pattern[0].Nsc = 0;
        job.formf.Species(3, 1).FFV = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};
        job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Scale, 1)] = 1.0f;
        job.formf.Species(1, 1).Dfp = 0.945f;
        // The set-up's codes of an MPOL atom: both species negative.
        job.formf.ISPC(1, 1, 1) = -1;
        job.formf.ISPC(1, 2, 1) = -3;
        job.atoms.Species[0] = "MPOL";
        cj->Value(1, 19) = 2.0f;
    }
};

TEST(Spin_Density, CoefficientsGridOfSixtyFourAndTheDensityAtTheOrigin) {
    Testing::Temp_Folder tmp("dens");
    Density_Job d(20000);
    GEN_FOURIER_DENSITY(d.job, 1, 1);
    // Unique reflections of P -1 to sin(theta)/lambda = 1 in a 10 A cube:
    // half of the lattice points within |h| <= 20 but 000.
    int expected = 0;
    for (int h = -20; h <= 20; ++h)
        for (int k = -20; k <= 20; ++k)
            for (int l = -20; l <= 20; ++l) expected += h * h + k * k + l * l <= 400;
    std::istringstream fou(Read_All("job_dens.fou"));
    double sum = 0.0;
    int n = 0, m = 0;
    std::string line;
    while (std::getline(fou, line)) {
        ASSERT_EQ(line.size(), 48u) << line;
        const int h = std::stoi(line.substr(0, 4)), k = std::stoi(line.substr(4, 4)), l = std::stoi(line.substr(8, 4));
        const double F = std::stod(line.substr(12, 12)), phase = std::stod(line.substr(36, 12));
        EXPECT_EQ(line.substr(12, 12), line.substr(24, 12));
        m = std::max({m, std::abs(h), std::abs(k), std::abs(l)});
        // rho(0) = (1/V) sum over the full sphere: F000 once, every other
        // coefficient with its Friedel mate.
        sum += (h == 0 && k == 0 && l == 0 ? 1.0 : 2.0) * F * std::cos(phase * M_PI / 180.0);
        ++n;
    }
    EXPECT_EQ(2 * n + 1, expected);
    EXPECT_EQ(m, 20);
    const std::string g = Read_All("job_dens.pgrid");
    ASSERT_EQ(g.size(), 152u + 4u * 64 * 64 * 64);
    std::int32_t dims[3];
    std::memcpy(dims, g.data() + 96 + 16, 12);
    EXPECT_EQ(dims[0], 64);
    EXPECT_EQ(dims[1], 64);
    EXPECT_EQ(dims[2], 64);
    float rho0;
    std::memcpy(&rho0, g.data() + 152, 4);
    EXPECT_NEAR(rho0, sum / 1000.0, 2e-3 * std::abs(sum / 1000.0));
    EXPECT_TRUE(std::filesystem::exists("do_fft_Korvel.inf"));
}

TEST(Spin_Density, AJobOfAnotherFolderHasEveryFileBesideIt) {
    Testing::Temp_Folder tmp("dens_folder");
    std::filesystem::create_directories("run.2026 data");
    Density_Job d(20000);
    d.job.shell.CODEFIL[0] = "run.2026 data/job";
    GEN_FOURIER_DENSITY(d.job, 1, 1);
    for (const char* f : {"job_dens.fou", "job_dens.pgrid", "do_fft_Korvel.inf"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path("run.2026 data") / f)) << f;
    EXPECT_FALSE(std::filesystem::exists("do_fft_Korvel.inf"));
}

TEST(Spin_Density, TooManyReflectionsWriteAnEmptyListAndNoGrid) {
    Testing::Temp_Folder tmp("dens_max");
    Density_Job d(50);
    GEN_FOURIER_DENSITY(d.job, 1, 1);
    ASSERT_EQ(d.hooks->messages.size(), 3u);
    EXPECT_EQ(d.hooks->messages[0], " => Maximum number or reflections attained! Increase MaxREFLX above      50");
    // Where the limit came from: no dimension file was read for this job.
    EXPECT_EQ(d.hooks->messages[1], " => MaxREFLX = 50 (no dimension file read from korvel.dim): a korvel.dim there "
                                    "with a larger MaxREFLX on its line 2 lets the run through");
    EXPECT_EQ(d.hooks->messages[2], " => Spin Density not calculated!");
    EXPECT_TRUE(std::filesystem::exists("job_dens.fou"));
    EXPECT_EQ(std::filesystem::file_size("job_dens.fou"), 0u);
    EXPECT_FALSE(std::filesystem::exists("job_dens.pgrid"));
}

}  // namespace
}  // namespace Korvel
