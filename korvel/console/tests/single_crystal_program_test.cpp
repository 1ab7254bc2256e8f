// kv2k on the single-crystal job of the run tests: a refinement that ends
// well exits 0 with its final files; without the intensity file it exits 1
// and leaves the earlier files.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "console/tests/run_kv2k.hpp"
#include "run/tests/sx_job.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

TEST(Single_Crystal_Program, RefinesAndWritesItsFilesThenFailsWithoutData) {
    Testing::Two_Threads threads;
    Testing::Temp_Folder dir{"sx_kv2k"};
    const Testing::Sx_Fixture fx = Testing::Write_Sx_Job(true);
    const std::string kvc_before = Testing::Slurp("sx.kvc");
    const Testing::Run_Result r = Testing::Run_Kv2k("sx");
    EXPECT_EQ(r.exit, 0) << r.console;
    EXPECT_GT(r.converged_at, 0);
    std::map<std::string, Testing::Parameter> params;   // names as listed, right-aligned
    for (const auto& [k, v] : r.params) params[k.substr(std::min(k.find_first_not_of(' '), k.size()))] = v;
    for (std::size_t j = 0; j < fx.atoms.size(); ++j) {
        const auto& a = fx.atoms[j];
        for (auto [name, want] : std::vector<std::pair<std::string, double>>{
                 {"X_" + a.label, a.x}, {"Y_" + a.label, a.y}, {"Z_" + a.label, a.z}, {"Biso_" + a.label, a.b}}) {
            const auto p = params.find(name);
            ASSERT_NE(p, params.end()) << name;
            EXPECT_LE(std::abs(p->second.value - want), 3 * p->second.sigma + 1e-6) << name;
        }
    }
    for (const char* name : {"sx.out", "sx.prf", "sx_bad_refl.hkl"}) EXPECT_NE(Testing::Slurp(name), "") << name;
    EXPECT_EQ(Testing::Slurp("sx.kvc.old"), kvc_before);
    const std::string kvc_after = Testing::Slurp("sx.kvc"), prf = Testing::Slurp("sx.prf");
    std::remove("sx.int");
    const Testing::Run_Result missing = Testing::Run_Kv2k("sx");
    EXPECT_EQ(missing.exit, 1);
    EXPECT_EQ(Testing::Slurp("sx.kvc"), kvc_after);
    EXPECT_EQ(Testing::Slurp("sx.prf"), prf);
}

}  // namespace
}  // namespace Korvel
