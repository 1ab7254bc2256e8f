// kv2k on an annealing job end to end: the known P 1 21/c 1 structure, its
// intensities (cctbx's F2 with 2 % noise) in known_search.int, searched from a scrambled start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/process.hpp"
#include "math/tests/process_scratch.hpp"
#include "control_file/phase/tests/phase_reading.hpp"
#include "search/tests/anneal_job.hpp"
#include "state/atom_tables.hpp"
#include "state/tests/recording.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SearchRun, Kv2kAnnealsTheKnownStructureAndWritesItsFiles) {
    const fs::path dir = LTCX_Testing::Scratch_Path("korvel_search_run");
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / "known_search.kvc", dir / "known_search.kvc");
    // The observations of the known structure: cctbx's F2 with 2 % noise.
    fs::copy_file(fs::path(KORVEL_SOURCE_ROOT) / "korvel/search/tests/data/known_structure.int", dir / "known_search.int");
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    const auto r = LTCX_Process::Start_Program({KV2K_PROGRAM, "known_search"}, LTCX_Process::Wait_Mode::Wait);
    fs::current_path(old);
    EXPECT_EQ(r.exit_code, 0) << Read(dir / "known_search.out");
    for (const char* ext : {".anl", ".cfg", ".so1", ".out"}) EXPECT_TRUE(fs::exists(dir / ("known_search" + std::string(ext)))) << ext;
    const std::string listing = Read(dir / "known_search.out");
    EXPECT_NE(listing.find(" **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****"), std::string::npos);
    EXPECT_NE(listing.find(" Sol#: 1 <R-factor(F2)>: "), std::string::npos);
    // job.so1 read back by the phase reader holds the best configuration the
    // listing gives (F9.4 there).
    std::vector<float> best;
    {
        std::istringstream in(listing.substr(listing.find(" Sol#: 1 ")));
        std::string line;
        std::getline(in, line);
        for (int b = 0; b < 2; ++b) {
            std::getline(in, line), std::getline(in, line), std::getline(in, line);
            std::istringstream v(line);
            for (float x; v >> x;) best.push_back(x);
        }
    }
    ASSERT_EQ(best.size(), 15u);
    Job_State back;
    Testing::Record_Messages(back);
    back.dims.NumPATT = 1;
    ALLOCATE_WORK_ARRAYS(back);
    ASSERT_TRUE(Testing::Read_Phases(back, Read(dir / "known_search.so1"))) << Read(dir / "known_search.so1");
    ASSERT_EQ(back.phase.phase[0].Nat, 5);
    for (int a = 1; a <= 5; ++a)
        for (int q = 1; q <= 3; ++q) {
            EXPECT_NEAR(back.atoms.value[Atom_Tables::Index(a, q)], best[std::size_t(3 * (a - 1) + q - 1)], 6e-5f);
            EXPECT_EQ(back.atoms.code[Atom_Tables::Index(a, q)], float(10 * (3 * (a - 1) + q) + 1));
        }
    if (!HasFailure()) fs::remove_all(dir);
}

// A Biso of -900 makes every cost of the search a NaN: the run fails at its
// start configuration, and the control file is not rewritten with NaN.
TEST(SearchRun, Kv2kRefusesAnAnnealingStartOfACostThatIsNotANumber) {
    const fs::path dir = LTCX_Testing::Scratch_Path("korvel_search_nan");
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string kvc = Read(fs::path(KORVEL_TEST_DATA) / "known_search.kvc");
    const std::string fe = "Fe1    FE      0.50000  0.50000  0.50000  0.50000";
    ASSERT_NE(kvc.find(fe), std::string::npos);
    kvc.replace(kvc.find(fe), fe.size(), "Fe1    FE      0.50000  0.50000  0.50000 -900.000");
    std::ofstream(dir / "ks.kvc") << kvc;
    fs::copy_file(fs::path(KORVEL_SOURCE_ROOT) / "korvel/search/tests/data/known_structure.int", dir / "ks.int");
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    const auto r = LTCX_Process::Start_Program({KV2K_PROGRAM, "ks", "--no-wait"}, LTCX_Process::Wait_Mode::Wait);
    fs::current_path(old);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(Read(dir / "ks.kvc"), kvc);
    EXPECT_FALSE(fs::exists(dir / "ks.kvc.old"));
    EXPECT_FALSE(fs::exists(dir / "ks.so1"));
    EXPECT_NE(Read(dir / "ks.out").find("The cost of the start configuration of phase 1 is not a finite number"),
              std::string::npos)
        << Read(dir / "ks.out");
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace Korvel
