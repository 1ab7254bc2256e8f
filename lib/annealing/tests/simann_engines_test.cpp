/*
 * Runs the local search and the three annealing engines on small problems whose minimum is known,
 * and checks the returned records, the listing, the screen lines and the temperature log. Most
 * engine tests start from a Bowl_Job, which holds the problem and a short schedule with a fixed
 * seed and builds fresh state vectors on request. A run writes its result into the vector it is
 * given and may adjust the conditions, so tests copy job.c and build a new vector before a run.
 * ERR_SimAnn is shared by the module, so it is read right after the run it concerns.
 */
#include "annealing/simann_engines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "formats/tests/scratch_files.hpp"
#include "math/fixed_format.hpp"
#include "test_functions.hpp"

using namespace LTCX_Simulated_Annealing;
using namespace Annealing_Tests;

namespace {

// Resumes one character after a hit, not after its end, so overlapping hits count too: "aa" is
// found twice in "aaa". The texts searched for here do not overlap themselves.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// A final newline adds no empty line, while blank lines inside the text are kept: "a\n\nb\n" gives
// three entries. The tests that index from the end of a listing or count log lines rely on this.
std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A quadratic bowl of n parameters with a short schedule.
struct Bowl_Job {
    // The parameter count stays 0 until the constructor sets it; the bounds -5 and 5 give a range
    // of 10 in each parameter.
    Test_Function f{"bowl", 0, -5.0f, 5.0f, Bowl};
    SimAnn_Conditions_Type c;
    Vector_Input in;
    explicit Bowl_Job(int n, int seed = 77) {
        // The count must be set before Input_Of takes f, or the bounds, names and start values
        // would be built for a bowl of no parameters.
        f.n = n;
        in = Input_Of(f);
        // 20 cycles less the 2 of num_therm leave 18 for the statistics of a temperature. Twelve
        // temperatures cool from 5 to 5 x 0.8^11, about 0.43. What is not set keeps its default:
        // random start, Corana steps from the full range, threshold 0.
        c.t_ini = 5.0f, c.anneal = 0.8f, c.num_temps = 12, c.nm_cycl = 20, c.num_therm = 2, c.seed = seed;
        c.cost_function_name = "bowl";
    }
    State_Vector_Type Single() const {
        State_Vector_Type vs;
        Set_SimAnn_StateV(f.n, in.bcond, in.lim, in.names, in.values, vs);
        return vs;
    }
    MultiState_Vector_Type Multi(int nconf) const {
        MultiState_Vector_Type vm;
        SET_SIMANN_MSTATEV(f.n, nconf, in.bcond, in.lim, in.names, in.values, vm);
        return vm;
    }
    // The procedure keeps a pointer to this job, so the job must outlive it. It passes f.n to Bowl
    // because the engines hand over all 1024 entries, of which only the first n mean anything.
    Cost_Procedure Cost() const {
        return [this](std::span<const float> v, float& cost) { cost = float(Bowl(v, f.n)); };
    }
};

}  // namespace

// ---- the local search ----------------------------------------------------------------

TEST(LocalRandomSearch, FromAnUnimprovableStartHalvesSevenTimesAndStops) {
    SimAnn_Context ctx;
    const int n = 4;
    // The start is the exact minimum of the cost below, a sum of distances to 1, 2, 3 and 4, so no
    // trial can improve on it and the search can only shrink its step.
    std::vector<float> v{1.0f, 2.0f, 3.0f, 4.0f}, low(n, -10.0f), high(n, 10.0f);
    std::vector<int> bcond(n, 0);
    std::size_t seen_size = 0;
    int calls = 0;
    const Cost_Procedure cost = [&](std::span<const float> x, float& f) {
        seen_size = x.size();
        ++calls;
        f = 0.0f;
        for (int i = 0; i < n; ++i) f += std::abs(x[i] - float(i + 1));
    };
    // A cost that the function below can never return, so the 0 expected at the end shows that the
    // search costed the start itself instead of trusting the value passed in.
    float f = -1.0f;
    const int evaluations = Local_Random_Search(cost, n, v, f, low, high, bcond, ctx);
    // 0.001 / 2^7 < 1e-5 after seven halvings, each after two failed
    // directions tried both ways: 28 trials, plus the first costing.
    EXPECT_EQ(evaluations, 28);
    // The returned number counts trials only; the costing of the start shows up just in calls,
    // hence 28 against 29.
    EXPECT_EQ(calls, 29);
    EXPECT_EQ(seen_size, std::size_t(n)) << "the search passes exactly n entries";
    // The failed trials must leave no trace in the caller's vector, so the comparison is exact.
    EXPECT_EQ(v, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(f, 0.0f);
}

TEST(LocalRandomSearch, ConvergesOnABowlKeepsBoundsAndIgnoresEmptyVectors) {
    SimAnn_Context ctx;
    const int seed[1] = {5};
    Set_SimAnn_Seed(ctx, seed);
    const int n = 6;
    const Cost_Procedure cost = [&](std::span<const float> x, float& f) { f = float(Bowl(x, n)); };
    std::vector<float> v(n), low(n, -5.0f), high(n, 5.0f);
    // The offsets from the centre repeat as -0.01, 0.01 and 0.03, so no parameter starts on its
    // minimum: for i = 2 the sum is 0.02 x 1 + 0.01.
    for (int i = 0; i < n; ++i) v[i] = float(Bowl_Centre(i)) + 0.02f * float(i % 3 - 1) + 0.01f;
    std::vector<int> bcond(n, 0);
    float f = 0;
    const int evaluations = Local_Random_Search(cost, n, v, f, low, high, bcond, ctx);
    EXPECT_LE(evaluations, 10002);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(v[i], Bowl_Centre(i), 2e-3) << i;
    EXPECT_LT(f, 1e-5f);
    // The minimum beyond a bound: the bounded parameter ends on the bound.
    std::vector<float> w{-1.9f}, lo{-1.95f}, hi{0.0f};
    const std::vector<int> bounded{0};
    // The cost falls all the way down to -3, below the lower bound of -1.95, so the bound is the
    // best reachable point. The check that follows is exact: the value has to be the bound, not
    // just near it.
    const Cost_Procedure outside = [](std::span<const float> x, float& c) { c = (x[0] + 3.0f) * (x[0] + 3.0f); };
    Local_Random_Search(outside, 1, w, f, lo, hi, bounded, ctx);
    EXPECT_EQ(w[0], -1.95f);
    int calls = 0;
    const Cost_Procedure counted = [&](std::span<const float>, float& c) { ++calls, c = 0; };
    // With no parameters even the costing of the start is skipped, so the function is not called
    // at all.
    EXPECT_EQ(Local_Random_Search(counted, 0, w, f, lo, hi, bounded, ctx), 0);
    EXPECT_EQ(calls, 0);
}

// ---- runs: repetition, checks, retirement ------------------------------------------------------

TEST(Engines, AGivenSeedRepeatsARunBitForBitAlsoInOneContext) {
    const Bowl_Job job(5);
    SimAnn_Context shared;
    std::vector<State_Vector_Type> single;
    std::vector<MultiState_Vector_Type> multi, opt;
    std::vector<std::string> listings;
    for (int run = 0; run < 2; ++run) {
        // Taken afresh from job.c before each engine, since the checks can write defaults into the
        // conditions and one run must not influence the next.
        SimAnn_Conditions_Type c = job.c;
        State_Vector_Type vs = job.Single();
        std::ostringstream l1, l2, l3;
        // The same context serves both rounds, with the multi-configuration engine in between. The
        // second round therefore finds a used generator and used work tables, and matches the
        // first only if the run reseeds and resets what it reads.
        Simanneal_Gen(job.Cost(), c, vs, l1, {}, shared);
        single.push_back(vs);
        MultiState_Vector_Type vm = job.Multi(4);
        c = job.c;
        SIMANNEAL_MULTICONF(job.Cost(), c, vm, l2, {}, shared);
        multi.push_back(vm);
        vm = job.Multi(4);
        c = job.c;
        // A chain whose cost drops below 1 goes to the local search, so the random directions of
        // that search fall under the repetition check as well.
        c.threshold = 1.0f;
        SANN_OPT_MULTICONF(job.Cost(), c, vm, l3, {});  // a context of its own
        opt.push_back(vm);
        listings.push_back(l1.str() + l2.str() + l3.str());
    }
    // The comparison covers the whole record, including steps, costs, names and the slots beyond
    // npar, and not only the best vector.
    EXPECT_TRUE(single[0] == single[1]);
    EXPECT_TRUE(multi[0] == multi[1]);
    EXPECT_TRUE(opt[0] == opt[1]);
    EXPECT_EQ(listings[0], listings[1]);
    // A seed of 0 takes the clock: two runs differ.
    SimAnn_Conditions_Type c = job.c;
    c.seed = 0;
    // b is a copy of a, so both runs start from equal records.
    State_Vector_Type a = job.Single(), b = a;
    std::ostringstream la, lb;
    Simanneal_Gen(job.Cost(), c, a, la);
    Simanneal_Gen(job.Cost(), c, b, lb);
    EXPECT_FALSE(a == b);
}

TEST(Engines, ACheckFailureIsShownAndNothingRuns) {
    Bowl_Job job(3);
    // One cycle is fewer than the two that num_therm leaves out, so no cycle would remain for the
    // statistics and the check has to refuse the conditions.
    job.c.nm_cycl = 1;
    std::vector<std::string> screen;
    SimAnn_Output out;
    out.screen = [&](std::string_view line) { screen.emplace_back(line); };
    int calls = 0;
    const Cost_Procedure cost = [&](std::span<const float>, float& f) { ++calls, f = 0; };
    State_Vector_Type vs = job.Single();
    const State_Vector_Type before = vs;
    std::ostringstream listing;
    SimAnn_Conditions_Type c = job.c;
    Simanneal_Gen(cost, c, vs, listing, out);
    EXPECT_TRUE(ERR_SimAnn);
    // An assertion that ends the test, because the next line reads screen[0].
    ASSERT_EQ(screen.size(), 1u);
    EXPECT_EQ(screen[0], std::string(LTCX_Text::Trimmed(ERR_SimAnn_Mess)));
    EXPECT_TRUE(vs == before);
    // More configurations than the tables hold.
    MultiState_Vector_Type vm = job.Multi(3);
    // Written straight into the record, as the setter takes 1 to 30 configurations only.
    vm.nconf = 31;
    c = job.c;
    SIMANNEAL_MULTICONF(cost, c, vm, listing, out);
    SANN_OPT_MULTICONF(cost, c, vm, listing, out);
    EXPECT_TRUE(ERR_SimAnn);
    // One line from the single engine and one from each multi-configuration engine.
    EXPECT_EQ(screen.size(), 3u);
    // The counter is shared by all three calls, so this also shows that no start configuration was
    // costed before the checks.
    EXPECT_EQ(calls, 0);
    // The failure goes to the screen only; the listing gets no header either.
    EXPECT_EQ(listing.str(), "");
}

TEST(Engines, SingleRunReportsEveryTemperatureAndKeepsTheBest) {
    const Bowl_Job job(3);
    SimAnn_Conditions_Type c = job.c;
    State_Vector_Type vs = job.Single();
    std::vector<float> improvements;
    std::vector<std::string> screen;
    SimAnn_Output out;
    out.improved = [&](std::span<const float> best, float cost) {
        EXPECT_EQ(best.size(), std::size_t(Max_SimAnn_Par));
        improvements.push_back(cost);
    };
    out.screen = [&](std::string_view line) { screen.emplace_back(line); };
    std::ostringstream listing;
    Simanneal_Gen(job.Cost(), c, vs, listing, out);
    EXPECT_FALSE(ERR_SimAnn);
    ASSERT_FALSE(improvements.empty());
    // The callback must fire on strict improvements only; an equal cost reported again would fail
    // here.
    for (std::size_t k = 1; k < improvements.size(); ++k) EXPECT_LT(improvements[k], improvements[k - 1]);
    EXPECT_EQ(vs.cost, improvements.back());
    float best = 0;
    // Recomputing from best_conf shows that the vector and its cost belong together. Exact
    // equality is right because the same function sees the same floats.
    job.Cost()(vs.best_conf, best);
    EXPECT_EQ(best, vs.cost);
    const std::string text = listing.str();
    // Neither the acceptance limit nor the zero threshold ends this run early, so all 12
    // temperatures are listed.
    EXPECT_EQ(Count(text, " => NT:"), c.num_temps);
    EXPECT_EQ(Count(text, " => Average value of parameters, sigmas and steps:"), c.num_temps);
    // (a,i4,2(a,f8.3),a,f10.5,a,g14.7), trimmed, at the first temperature t_ini.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\n => NT:   1 Temp:   5\.000 \(%Acc\):[ \d.]{8}  <Step>:[ \d.]{10}  <bowl>: *[\d.E+-]+\n)")));
    EXPECT_NE(text.find("\n -> Best Solution Cost (before eventual local optimization)="), std::string::npos);
    EXPECT_EQ(screen[1], " ---- Simulated Annealing to minimize General Cost Functions ----");
    const std::vector<std::string> lines = Lines_Of(text);
    // Guards the unsigned subtraction below, which would wrap around for a listing of fewer than
    // three lines.
    ASSERT_GE(lines.size(), 3u);
    // The listing ends with one line per parameter, so with three parameters the first of them is
    // third from the end.
    EXPECT_EQ(lines[lines.size() - 3].substr(0, 23), "     1               x1");
    // Slots beyond npar are never touched.
    for (int i = 3; i < Max_SimAnn_Par; ++i) ASSERT_EQ(vs.best_conf[i], 0.0f);
}

TEST(Engines, SingleRunBelowTheThresholdIsPolishedLocally) {
    Bowl_Job job(3);
    job.c.threshold = 1e6f;  // the first temperature already lies below it
    SimAnn_Conditions_Type c = job.c;
    State_Vector_Type vs = job.Single();
    std::ostringstream listing;
    Simanneal_Gen(job.Cost(), c, vs, listing);
    const std::string text = listing.str();
    // One temperature out of the 12 allowed: falling below the threshold ends the cooling.
    EXPECT_EQ(Count(text, " => NT:"), 1);
    EXPECT_NE(text.find(" => Local Optimization of the best configuration because <Cost> = "), std::string::npos);
    EXPECT_NE(text.find(" => Final configuration locally optimized. Final cost: "), std::string::npos);
    // All 1024 entries are compared, so the polished vector must be in both value and best_conf.
    EXPECT_TRUE(std::equal(vs.value.begin(), vs.value.end(), vs.best_conf.begin()));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(vs.best_conf[i], Bowl_Centre(i), 0.05) << i;
}

TEST(Engines, MultiConfigurationRunsRetireDuplicatesAndNeverExceedTheRequest) {
    Bowl_Job job(4);
    job.c.initconfig = 1;  // every chain starts at the same point
    job.c.num_temps = 40;
    // Both multi-configuration engines go through the same checks; local selects
    // SANN_OPT_MULTICONF and is printed with a failure to tell them apart.
    for (bool local : {false, true}) {
        SimAnn_Conditions_Type c = job.c;
        MultiState_Vector_Type vm = job.Multi(6);
        std::ostringstream listing;
        if (local)
            SANN_OPT_MULTICONF(job.Cost(), c, vm, listing);
        else
            SIMANNEAL_MULTICONF(job.Cost(), c, vm, listing);
        const std::string text = listing.str();
        EXPECT_GT(Count(text, " dead, because it is equal to Configuration #"), 0) << local;
        EXPECT_EQ(Count(text, " => Initial configuration cost("), 6);
        std::smatch m;
        const std::regex conf(R"(     Conf:\s*(\d+))");
        int highest = 0;
        // Collects the largest configuration number printed anywhere in the listing. A result of 6
        // shows both that the last chain was reported and that none beyond the request was.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), conf); it != std::sregex_iterator(); ++it)
            highest = std::max(highest, std::stoi((*it)[1]));
        EXPECT_EQ(highest, 6) << local;
        const int retired = Count(text, " => Configuration #");
        EXPECT_GE(retired, 1);
        if (local) {
            EXPECT_NE(text.find("after local optimization! Final cost:"), std::string::npos);
        }
        if (local) {  // polished by the local search
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(vm.best_conf[i], Bowl_Centre(i), 0.01) << i;
        }
        float best = 0;
        job.Cost()(vm.best_conf, best);
        // The cost recomputed from best_conf, in 16 columns with 4 decimals, must be the one the
        // listing quotes. The two engines differ by one blank before the equals sign, hence the
        // choice of label.
        EXPECT_NE(text.find(" -> Best Solution Cost (before eventual local optimization)" +
                            std::string(local ? " = " : "= ") + LTCX_Format::Fmt_F(best, 16, 4)),
                  std::string::npos);
    }
}

TEST(Engines, BelowThresholdChainsAreOptimisedAndRetired) {
    Bowl_Job job(3);
    job.c.threshold = 1e6f;
    SimAnn_Conditions_Type c = job.c;
    MultiState_Vector_Type vm = job.Multi(3);
    std::ostringstream listing;
    SANN_OPT_MULTICONF(job.Cost(), c, vm, listing);
    const std::string text = listing.str();
    // All three chains retire at the first temperature, which leaves none to cool further.
    EXPECT_EQ(Count(text, "  => New Temp:"), 1);
    EXPECT_EQ(Count(text, " => Local Optimization of Configuration #"), 3);
    EXPECT_EQ(Count(text, " dead, because it has been locally optimized (cost < Threshold). Final cost: "), 3);
    EXPECT_NE(text.find(" => Convergence reached, look the list of configurations"), std::string::npos);
    // Configurations count from 1 in Value(j) but costs are stored from 0, hence j - 1. A retired
    // chain must keep its optimized vector together with the cost of exactly that vector.
    for (int j = 1; j <= 3; ++j) {
        float cost = 0;
        job.Cost()(vm.Value(j), cost);
        EXPECT_EQ(cost, vm.cost[j - 1]) << j;
    }
}

// ---- the temperature log -------------------------------------------------------------------

TEST(Engines, LogRecordsContinueOnFurtherLinesAndAnUnwritableLogIsReportedOnce) {
    Scratch_Files::Scratch dir("annealing_log");
    // Forty parameters, so that a log record does not fit on one line.
    Bowl_Job job(40);
    job.c.num_temps = 3;
    SimAnn_Output out;
    out.anl_code = dir / "run";
    SimAnn_Conditions_Type c = job.c;
    MultiState_Vector_Type vm = job.Multi(2);
    std::ostringstream listing;
    SIMANNEAL_MULTICONF(job.Cost(), c, vm, listing, out);
    const std::vector<std::string> log = Lines_Of(Scratch_Files::Read(dir / "run.anl"));
    // Two header lines, then two lines for each of the three temperatures, 8 in all.
    ASSERT_EQ(log.size(), 2u + 3u * 2u);
    EXPECT_EQ(log[0], "! Simulated Anneling Run with cost function: bowl");
    EXPECT_EQ(log[1].size(), 54u + 26u * 17u) << "the header names 26 parameters";
    // nt, t, best cost and 40 values: 4 + 31 x 10 columns, then 4 + 11 x 10.
    EXPECT_EQ(log[2].size(), 314u);
    EXPECT_EQ(log[2].substr(0, 14), "   1    5.0000");
    EXPECT_EQ(log[3].size(), 114u);
    // A continuation line leaves blank the four columns where the first line has the temperature
    // number.
    EXPECT_EQ(log[3].substr(0, 4), "    ");
    // Index 7 is 2 + 2 x 2 + 1, the second line of the third temperature, so the last record is
    // complete.
    EXPECT_EQ(log[7].substr(0, 4), "    ");

    // Single engine: 5 values and at most 26 means, one line.
    State_Vector_Type vs = job.Single();
    c = job.c;
    Simanneal_Gen(job.Cost(), c, vs, listing, out);
    const std::vector<std::string> single = Lines_Of(Scratch_Files::Read(dir / "run.anl"));
    // Two headers and three records. The log has the same name as that of the run before, so a
    // count of 5 also shows that the file was replaced and not extended.
    ASSERT_EQ(single.size(), 5u);
    // 5 values and 26 means fill the 31 fields of one line exactly, so no continuation follows
    // although there are 40 parameters.
    EXPECT_EQ(single[4].size(), 4u + 31u * 10u);

    // A log in a folder that does not exist: one report, the same run otherwise.
    std::vector<std::string> screen;
    out.anl_code = dir / "missing/run";
    out.screen = [&](std::string_view line) { screen.emplace_back(line); };
    c = job.c;
    State_Vector_Type with_log = job.Single(), without = job.Single();
    std::ostringstream l1, l2;
    Simanneal_Gen(job.Cost(), c, with_log, l1, out);
    c = job.c;
    Simanneal_Gen(job.Cost(), c, without, l2);
    // Both runs use seed 77, so equal records show that the failed log neither draws random
    // numbers nor changes the course of the run.
    EXPECT_TRUE(with_log == without);
    // Three temperatures would each have a record to write, yet the listing reports the failure
    // once; the screen is checked the same way next.
    EXPECT_EQ(Count(l1.str(), "cannot be written"), 1);
    EXPECT_EQ(std::count_if(screen.begin(), screen.end(),
                            [](const std::string& s) { return s.find("cannot be written") != std::string::npos; }),
              1);
    // The engine must not create the folder on its own.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(Engines, StepsStayAsGivenWithAConstantStepAlgorithmAndStartAtTheRangeWithCorana) {
    Bowl_Job job(3);
    job.c.nalgor = 2;
    SimAnn_Conditions_Type c = job.c;
    State_Vector_Type vs = job.Single();
    std::ostringstream listing;
    Simanneal_Gen(job.Cost(), c, vs, listing);
    // 1.0 is the step given in the input; a Corana update or a start from the full range would
    // have changed it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vs.step[i], 1.0f) << i;
    MultiState_Vector_Type vm = job.Multi(2);
    c = job.c;
    SIMANNEAL_MULTICONF(job.Cost(), c, vm, listing);
    for (int j = 1; j <= 2; ++j)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(vm.Step(j)[i], 1.0f) << i;
    // Corana from the full range: one temperature, then the update; no step exceeds the range.
    job.c.nalgor = 0;
    // A single temperature keeps the steps close to where they started, so the start from the full
    // range can still be told from the given step.
    job.c.num_temps = 1;
    c = job.c;
    vs = job.Single();
    Simanneal_Gen(job.Cost(), c, vs, listing);
    for (int i = 0; i < 3; ++i) {
        // The range is 5 - (-5) = 10, and Corana_Step cuts anything larger back to it. With a
        // factor c of 2, for instance, even a ratio of 0 divides by no more than 3, from 10 to
        // about 3.33, so a step of 1 would point to a start from the given step.
        EXPECT_LE(vs.step[i], 10.0f) << i;
        EXPECT_NE(vs.step[i], 1.0f) << i;
    }
}
