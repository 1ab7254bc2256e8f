/*
 * Each listing writer is run on hand-filled conditions or state vectors, and the whole text it
 * puts into a string stream is compared with a stored golden file. The vectors are filled by the
 * setters of the annealing library, so a change in a setter can also break these comparisons. As
 * the match is on the full string, one changed blank or digit in a listing is enough to fail.
 */
#include "annealing/simann_listings.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "formats/tests/scratch_files.hpp"

using namespace LTCX_Simulated_Annealing;

namespace {

std::string Golden(const std::string& name) { return Scratch_Files::Read(std::string(KORVEL_TEST_DATA) + "/golden/" + name); }

struct Three {
    std::vector<int> bcond{0, 1, 0}, codes{1, 1, 0};
    // Each triple is low limit, high limit and step; the third has equal limits, so it has no
    // range.
    std::vector<std::array<float, 3>> lim{{0.0f, 1.0f, 0.1f}, {-180.0f, 180.0f, 10.0f}, {0.5f, 0.5f, 0.25f}};
    std::vector<std::string> names{"x1", "a long parameter name", "occ"};
    std::vector<float> values{0.5f, 10.25f, 0.5f};
};

}  // namespace

TEST(WriteSimAnnConditions, MatchesTheGoldenListings) {
    SimAnn_Conditions_Type single;
    single.cost_function_name = "Bowl cost";
    single.num_temps = 100, single.nm_cycl = 50, single.num_therm = 5;
    std::ostringstream a;
    Write_SimAnn_Conditions(a, single);
    EXPECT_EQ(a.str(), Golden("conditions_single.txt"));

    SimAnn_Conditions_Type multi;
    multi.cost_function_name = "Multi";
    multi.t_ini = 12.5f, multi.anneal = 0.85f, multi.num_temps = 7, multi.nalgor = 2, multi.nm_cycl = 12345;
    multi.num_conf = 12, multi.threshold = 0.75f, multi.seed = -42, multi.initconfig = 1;
    std::ostringstream b;
    Write_SimAnn_Conditions(b, multi);
    EXPECT_EQ(b.str(), Golden("conditions_multi.txt"));
}

TEST(WriteSimAnnState, MatchesTheGoldenListing) {
    const Three g;
    State_Vector_Type vs;
    Set_SimAnn_StateV(3, g.bcond, g.lim, g.names, g.values, vs, g.codes);
    std::ostringstream out;
    Write_SimAnn_State(out, vs, "INITIAL STATE   ");
    EXPECT_EQ(out.str(), Golden("state.txt"));
}

TEST(WriteSimAnnMState, MatchesTheGoldenListingsWithAndWithoutCosts) {
    const Three g;
    MultiState_Vector_Type vm;
    SET_SIMANN_MSTATEV(3, 2, g.bcond, g.lim, g.names, g.values, vm, g.codes);
    // Configurations count from 1 and parameters from 0, so this changes x1 in the second
    // configuration only and makes the two value columns differ.
    vm.Value(2)[0] = 0.75f;
    vm.cost[0] = 1.5f, vm.cost[1] = -2.25f;
    std::ostringstream two;
    Write_SimAnn_MState(two, vm, "FINAL STATE", true);
    EXPECT_EQ(two.str(), Golden("mstate_two.txt"));

    // The same vector is filled again with one configuration, and the last argument is left out to
    // get the listing without costs.
    SET_SIMANN_MSTATEV(3, 1, g.bcond, g.lim, g.names, g.values, vm, g.codes);
    std::ostringstream one;
    Write_SimAnn_MState(one, vm, "INITIAL STATE");
    EXPECT_EQ(one.str(), Golden("mstate_one.txt"));

    vm.nconf = 0;  // no configuration columns, never a negative repeat
    std::ostringstream none;
    Write_SimAnn_MState(none, vm, "EMPTY", true);
    EXPECT_NE(none.str().find("   Num           Name     Low_lim    High_Lim  BCond Code    BestConf\n"),
              std::string::npos);
}
