// The searches: places and moves of the parameters, the acceptance rule, the
// kept configurations, a known structure found from a scrambled start, the
// log and configuration files and bad search settings.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/cycle_tables.hpp"
#include "state/kvc_frame.hpp"
#include "state/mag_domains.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/temp_folder.hpp"
#include "annealing/simulated_annealing.hpp"
#include "codes/refinement_code.hpp"
#include "math/fixed_format.hpp"
#include "search/places.hpp"
#include "search/search.hpp"
#include "search/tests/anneal_job.hpp"
#include "state/fatal.hpp"
#include "state/tests/recording.hpp"
#include "math/tests/process_scratch.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using namespace Testing;
namespace fs = std::filesystem;

// Runs a test in a folder of its own (the searches write job.* files).
struct In_Folder {
    fs::path old = fs::current_path(), d;
    explicit In_Folder(const std::string& name) {
        d = LTCX_Testing::Process_Scratch() / ("korvel_search_" + name);
        fs::remove_all(d);
        fs::create_directories(d);
        fs::current_path(d);
    }
    ~In_Folder() {
        fs::current_path(old);
        std::error_code e;
        fs::remove_all(d, e);
    }
};

std::string Read(const std::string& name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SearchPlaces, ThreeSlotsMoveByTheirMultipliersAndAnUndoRestoresTheBits) {
    Anneal_Job a;
    Job_State& job = *a.job;
    // Parameter 1 at x of atoms 1, 2 and 3 with multipliers 1, -1, 0.5.
    for (int at : {1, 2, 3}) job.atoms.number[Atom_Tables::Index(at, 1)] = 1;
    job.atoms.code[Atom_Tables::Index(2, 1)] = -1.0f;
    job.atoms.code[Atom_Tables::Index(3, 1)] = 0.5f;
    for (int at : {2, 3}) job.atoms.number[Atom_Tables::Index(at, 1)] = 1;
    Param_Places pl;
    PARAM_PLACES(job, pl, 1, 1, 0, 15);
    EXPECT_EQ(pl.count[0], 3);
    EXPECT_EQ(pl.atom[0], 65 * 1 + 1);
    EXPECT_EQ(pl.atom[15], 65 * 2 + 1);   // the overflow region after entry N
    EXPECT_EQ(pl.atom[16], 65 * 3 + 1);
    EXPECT_EQ(pl.count[3], 0);            // x of atom 2 now belongs to parameter 1
    const float before[3] = {a.X(1, 1), a.X(2, 1), a.X(3, 1)};
    int overflow = 15;
    float shift = 0.2f;
    bool halved = true;
    ASSERT_TRUE(APPLY_PARAM_SHIFT(job, 1, 1, 0, overflow, pl, shift, halved));
    EXPECT_FALSE(halved);
    EXPECT_EQ(overflow, 17);
    EXPECT_FLOAT_EQ(a.X(1, 1) - before[0], 0.2f);
    EXPECT_FLOAT_EQ(a.X(2, 1) - before[1], -0.2f);
    EXPECT_FLOAT_EQ(a.X(3, 1) - before[2], 0.1f);
    Undo_Param_Shift(job, 1, 1, 0, 15, pl);
    for (int at = 1; at <= 3; ++at) EXPECT_EQ(a.X(at, 1), before[at - 1]);
    // The atoms the move recomputes.
    EXPECT_EQ(std::vector<int>(pl.moved.begin() + pl.moved_begin[0], pl.moved.begin() + pl.moved_begin[1]),
              (std::vector<int>{0, 1, 2}));
}

TEST(SearchPlaces, DomainMovesAreHalvedIntoRangeAndRefusedWhenTheyCannotBe) {
    Anneal_Job a;
    Job_State& job = *a.job;
    job.phase.phase[0].Domain_Set = 1;
    Mag_Domain_Set& set = job.domains.Set[0];
    set.N_Dom = 2;
    set.Domain[0].Pop[0] = 0.7f, set.Domain[0].Pop_Number[0] = 16.0f, set.Domain[0].Pop_Code[0] = 1.0f;
    set.Domain[1].Pop[0] = 0.3f;   // the absorbing fraction
    Limit_Line l;
    l.Number = 16, l.Low = 0.0f, l.High = 1.0f, l.Bound_Cond = 0;
    job.closing.limits.push_back(l);
    Param_Places pl;
    PARAM_PLACES(job, pl, 1, 1, 0, 16);
    EXPECT_EQ(pl.count[15], -1);
    EXPECT_EQ(pl.domain[15], 1);
    int overflow = 16;
    float shift = 0.8f;   // would take the absorbing 0.3 to -0.5: halved twice to 0.2
    bool halved = false;
    ASSERT_TRUE(APPLY_PARAM_SHIFT(job, 1, 1, 15, overflow, pl, shift, halved));
    EXPECT_TRUE(halved);
    EXPECT_FLOAT_EQ(shift, 0.2f);
    EXPECT_FLOAT_EQ(set.Domain[0].Pop[0], 0.9f);
    EXPECT_FLOAT_EQ(set.Domain[1].Pop[0], 0.1f);
    // An absorbing fraction outside [0, 1] as read: the halving ends, nothing moves.
    set.Domain[1].Pop[0] = 1.5f;
    shift = 0.1f;
    overflow = 16;
    EXPECT_FALSE(APPLY_PARAM_SHIFT(job, 1, 1, 15, overflow, pl, shift, halved));
    EXPECT_EQ(shift, 0.0f);
    EXPECT_FLOAT_EQ(set.Domain[0].Pop[0], 0.9f);
    EXPECT_FLOAT_EQ(set.Domain[1].Pop[0], 1.5f);
}

TEST(SearchPlaces, TrialValuesAreClampedOrWrappedIntoTheRange) {
    struct Case {
        float x;
        int bcond;
        float want;
    };
    // lo 2, hi 4, width 2.
    for (const Case c : {Case{2.0f - 1.3f * 2.0f, 1, 2.0f + 0.7f * 2.0f}, Case{4.0f + 4.5f, 1, 2.5f}, Case{1.0f, 0, 2.0f},
                         Case{9.0f, 0, 4.0f}, Case{3.0f, 1, 3.0f}, Case{4.0f, 1, 2.0f}})
        EXPECT_NEAR(Bounded_Trial(c.x, 2.0f, 4.0f, c.bcond), c.want, 1e-5f) << c.x << " " << c.bcond;
}

TEST(SearchPlaces, RandomStartStaysInsideTheLimits) {
    Anneal_Job a;
    LTCX_Simulated_Annealing::SimAnn_Random r;
    r.Seed(std::vector<int>{3, 4});
    for (Limit_Line& l : a.job->closing.limits) a.job->work.param.VLIM1(std::size_t(l.Number - 1)) = 0.25f;
    std::vector<float> xc;
    Start_Configuration(*a.job, 1, 1, 0, 15, 0, r, xc);
    for (int i = 0; i < 15; ++i) {
        EXPECT_GE(xc[std::size_t(i)], 0.25f);
        EXPECT_LE(xc[std::size_t(i)], 1.0f);
        EXPECT_EQ(a.X(i / 3 + 1, i % 3 + 1), xc[std::size_t(i)]);
    }
}

TEST(SearchMetropolis, AcceptanceOfFallsRisesAndHugeRises) {
    LTCX_Simulated_Annealing::SimAnn_Random r;
    r.Seed(std::vector<int>{11});
    int falls = 0, ones = 0, huge = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        falls += LTCX_Simulated_Annealing::Metropolis_Accept(i % 2 == 0 ? 0.0f : -1.0f, 2.0f, r);
        ones += LTCX_Simulated_Annealing::Metropolis_Accept(2.0f, 2.0f, r);
        huge += LTCX_Simulated_Annealing::Metropolis_Accept(88.73f * 2.0f, 2.0f, r);
    }
    EXPECT_EQ(falls, n);
    EXPECT_NEAR(double(ones) / n, std::exp(-1.0), 0.02 * std::exp(-1.0));
    EXPECT_EQ(huge, 0);
}

TEST(SearchStatistics, TemperatureFiguresAndStepsAgainstHandValues) {
    // Accepted changes 1, -2, 3 at T 2 on 2 parameters x 5 cycles.
    Temperature_Sums s{3, 0, 10.0 + 8.0 + 11.0, 6.0, 2.0, 14.0};
    Temperature_Statistics st = Temperature_Stats(s, 2, 5, 2.0f, 11.0f, 3.0f);
    EXPECT_FLOAT_EQ(st.pct_acc, 30.0f);
    EXPECT_FLOAT_EQ(st.r_mean, 29.0f / 3.0f);
    EXPECT_FLOAT_EQ(st.abs_rf, 2.0f);
    EXPECT_FLOAT_EQ(st.cp, float((14.0 / 3 - (2.0 / 3) * (2.0 / 3)) / 4.0));
    EXPECT_TRUE(st.stop_switching);
    // Nothing accepted: 0 %, the current cost, Cp 0 from the last change alone.
    st = Temperature_Stats(Temperature_Sums{}, 2, 5, 2.0f, 11.0f, 0.5f);
    EXPECT_EQ(st.pct_acc, 0.0f);
    EXPECT_EQ(st.r_mean, 11.0f);
    EXPECT_EQ(st.cp, 0.0f);
    // Corana's steps: ratio 0.8 doubles a step (c 2), 0.1 divides it by 2.5,
    // 0.5 keeps it, and no step exceeds the range.
    EXPECT_FLOAT_EQ(LTCX_Simulated_Annealing::Corana_Step(0.1f, 0.8f, 2.0f, 1.0f), 0.2f);
    EXPECT_FLOAT_EQ(LTCX_Simulated_Annealing::Corana_Step(0.1f, 0.1f, 2.0f, 1.0f), 0.04f);
    EXPECT_FLOAT_EQ(LTCX_Simulated_Annealing::Corana_Step(0.1f, 0.5f, 2.0f, 1.0f), 0.1f);
    EXPECT_FLOAT_EQ(LTCX_Simulated_Annealing::Corana_Step(0.7f, 1.0f, 2.0f, 1.0f), 1.0f);
}

TEST(SearchKept, RankedInsertKeepsTheBestAndTiesGoAfter) {
    Anneal_Job a;
    Job_State& job = *a.job;
    auto& list = job.closing.RF2_LIST;
    std::fill(list.begin(), list.end(), 9.9999e24f);
    for (float rf2 : {10.0f, 8.0f, 12.0f, 8.0f, 7.0f, 13.0f, 9.0f}) {
        a.t->cj->Value(1, 1) = rf2 / 100.0f;   // the configuration remembers its cost
        const int i = Kept_Rank(std::span<const float>(list.data(), 3), rf2);
        if (i > 0) STORE_CONFIG(job, 1, i, 1, 0, 3, rf2);
    }
    EXPECT_EQ(std::vector<float>(list.begin(), list.begin() + 3), (std::vector<float>{7.0f, 8.0f, 8.0f}));
    for (int q = 1; q <= 3; ++q) EXPECT_FLOAT_EQ(job.work.lsq.SOLUC(0, std::size_t(q - 1)), list[std::size_t(q - 1)] / 100.0f);
    // The best goes back into the tables.
    a.t->cj->Value(1, 1) = 0.5f;
    LOAD_BEST_CONFIG(job, 1, 1, 0);
    EXPECT_FLOAT_EQ(a.X(1, 1), 0.07f);
}

TEST(SearchConfigs, CodesRoundTripAndLargeMultipliersAreRefused) {
    for (float m : {1.0f, -1.0f, 0.5f, -0.5f, 9.5f}) {
        float c = 0.0f;
        ASSERT_TRUE(Config_Code(12, m, c));
        const Code_Parts back = Split_Code(c);
        EXPECT_EQ(back.n, 12) << m;
        EXPECT_FLOAT_EQ(back.m, m) << m;
    }
    float c = 1.0f;
    EXPECT_FALSE(Config_Code(12, 10.5f, c));
    EXPECT_EQ(c, 0.0f);
}

// The annealing of the known structure from a scrambled start.
TEST(SearchAnnealing, FindsTheKnownStructureAndWritesItsFiles) {
    Testing::Temp_Folder listing_dir("listing");  // the listing job.out of this test alone
    In_Folder here("known");
    Anneal_Job a;
    Job_State& job = *a.job;
    Recording_Hooks* hooks = a.t->cj->Open_Listing();
    a.Scramble();
    SIMULATED_ANNEALING(job, 1, 15);
    std::ostringstream note;
    note << "worst distance " << a.Worst_Distance() << " A, RF2 " << job.kvc_frame.Bragg_R(1, 1) << " %, trials "
         << job.cycle.ICYCLE;
    RecordProperty("search", note.str());
    std::cout << "[ search ] " << note.str() << '\n';
    EXPECT_LT(job.kvc_frame.Bragg_R(1, 1), 5.0f);
    EXPECT_LT(a.Worst_Distance(), 0.1);
    EXPECT_LE(job.cycle.ICYCLE, 36000 + 2);
    // The logs: a header and one line per temperature (.anl), per cycle (.cfg).
    const std::string anl = Read("job.anl"), cfg = Read("job.cfg");
    EXPECT_EQ(anl.rfind("! Simulated Anneling Run from Korvel 2000\n", 0), 0u);
    EXPECT_NE(anl.find("! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp     x_Fe1     y_Fe1   "), std::string::npos);
    // Temperature n is T_ini Anneal^(n - 1).
    std::istringstream lines(anl);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '!') continue;
        ++n;
        EXPECT_EQ(std::stoi(line.substr(0, 4)), n);
        EXPECT_NEAR(std::stod(line.substr(4, 10)), 10.0 * std::pow(0.9, n - 1), 6e-5) << line;
    }
    EXPECT_GE(n, 1);
    EXPECT_EQ(std::count(cfg.begin(), cfg.end(), '\n'), 2 + 60 * n);
    // The kept configurations as phase blocks.
    EXPECT_TRUE(fs::exists("job.so1"));
    EXPECT_TRUE(fs::exists("job.so3"));
    EXPECT_FALSE(fs::exists("job.so4"));
    {
        std::ostringstream head;
        head << "==> Current R_Bragg for Pattern#  1: " << LTCX_Format::Fmt_F(job.closing.RF2_LIST[2], 8, 2);
        EXPECT_NE(Read("job.so3").find(head.str()), std::string::npos);
    }
    const std::string listing = a.t->cj->Listing();
    EXPECT_NE(listing.find(" **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****"), std::string::npos);
    EXPECT_NE(listing.find(" -> Configuration parameters (   "), std::string::npos);
    EXPECT_NE(listing.find(" Sol#: 1 <R-factor(F2)>: "), std::string::npos);
    (void)hooks;
}

TEST(SearchAnnealing, StartFromTheTablesWithoutTemperaturesKeepsTheStart) {
    Testing::Temp_Folder listing_dir("listing");  // the listing job.out of this test alone
    In_Folder here("start");
    Anneal_Job a;
    Job_State& job = *a.job;
    a.t->cj->Open_Listing();
    job.closing.search.InitConf = 1;
    job.closing.search.NumTemps = 0;
    job.closing.search.Num_Ref = 40;
    const std::vector<Limit_Line> given = job.closing.limits;
    SIMULATED_ANNEALING(job, 1, 15);
    for (int at = 1; at <= 5; ++at)
        for (int q = 1; q <= 3; ++q) {
            EXPECT_EQ(a.X(at, q), float(a.truth[std::size_t(at - 1)].x * (q == 1) + a.truth[std::size_t(at - 1)].y * (q == 2) +
                                        a.truth[std::size_t(at - 1)].z * (q == 3)));
            EXPECT_EQ(job.work.lsq.SOLUC(std::size_t(3 * (at - 1) + q - 1), 0), a.X(at, q));
        }
    // The start is the true structure: its cost is the noise alone.
    EXPECT_LT(job.closing.RF2_LIST[0], 3.0f);
    EXPECT_EQ(job.closing.RF2_LIST[1], 9.9999e34f);
    // The search's reflection count is its own; the control file keeps the user's.
    EXPECT_EQ(job.closing.search.Num_Ref, 40);
    // The steps go back as the search left them: with NAlgor 0 the ranges.
    for (std::size_t i = 0; i < given.size(); ++i) {
        Limit_Line l = given[i];
        l.Step = 1.0f;
        EXPECT_EQ(job.closing.limits[i], l);
    }
}

TEST(SearchAnnealing, OneSeedGivesTheSameLogTwiceWithAnyThreadCount) {
    Testing::Temp_Folder listing_dir("listing");  // the listing job.out of this test alone
    std::string first;
    const int saved = omp_get_max_threads();
    for (int run = 0; run < 2; ++run) {
        omp_set_num_threads(run == 0 ? 1 : 4);
        In_Folder here("seed" + std::to_string(run));
        Anneal_Job a;
        a.t->cj->Open_Listing();
        a.job->closing.search.NumTemps = 3;
        a.job->closing.search.Nconfg = 10;
        a.Scramble();
        SIMULATED_ANNEALING(*a.job, 1, 15);
        const std::string anl = Read("job.anl");
        if (run == 0) first = anl;
        else EXPECT_EQ(anl, first);
    }
    omp_set_num_threads(saved);
}

TEST(SearchAnnealing, OneAtomInPMinusOneIsFoundWithEverySeed) {
    Testing::Temp_Folder listing_dir("listing");  // the listing job.out of this test alone
    for (int seed = 1; seed <= 10; ++seed) {
        In_Folder here("p1_" + std::to_string(seed));
        Anneal_Job a("P -1", {{"Fe1", "Fe", 0.2134, 0.0871, 0.3382, 0.5}});
        a.t->cj->Open_Listing();
        Search_Params& s = a.job->closing.search;
        s.Seed_Random.fill(seed);
        s.NumTemps = 40, s.Nconfg = 30;
        a.Scramble();
        SIMULATED_ANNEALING(*a.job, 1, 3);
        EXPECT_LT(a.Worst_Distance(false), 0.1) << "seed " << seed;
    }
}

// The layout of the files and listing blocks of a 3-temperature run with
// crystal frames (Ls2 6).
TEST(SearchAnnealing, ThreeTemperaturesWriteTheirRecordsFramesAndBlocks) {
    Testing::Temp_Folder listing_dir("listing");  // the listing job.out of this test alone
    In_Folder here("layout");
    Anneal_Job a;
    Job_State& job = *a.job;
    a.t->cj->Open_Listing();
    job.patt.pattern[0].Ls2 = 6;
    job.kvc.Title = "Known structure";
    Search_Params& s = job.closing.search;
    s.NumTemps = 3, s.Nconfg = 8, s.NumThCyc = 2, s.Accept = 0.0f, s.NAlgor = 2;
    a.Scramble();
    SIMULATED_ANNEALING(job, 1, 15);
    std::istringstream anl(Read("job.anl")), cfg(Read("job.cfg"));
    std::string line;
    std::vector<std::string> records;
    while (std::getline(anl, line))
        if (line[0] != '!') records.push_back(line);
    ASSERT_EQ(records.size(), 3u);
    // (I4, 51F10.4): n, T, <R>, %Acc, <Step>, Cp and 15 means.
    for (const std::string& r : records) EXPECT_EQ(r.size(), 4u + 10u * 20u) << r;
    EXPECT_EQ(records[2].substr(0, 14), "   3    8.1000");
    int cycles = 0;
    while (std::getline(cfg, line))
        if (line[0] != '!') {
            EXPECT_EQ(line.size(), 4u + 10u * 17u) << line;
            ++cycles;
        }
    EXPECT_EQ(cycles, 24);
    // The frames: header, then per cycle a blank line and the four images of each atom.
    std::istringstream snl(Read("job.snl"));
    std::vector<std::string> l;
    while (std::getline(snl, line)) l.push_back(line);
    ASSERT_GE(l.size(), 5u);
    EXPECT_EQ(l[0], "   Korvel Simulated Annealing for: Known structure");
    EXPECT_EQ(l[1], "NFRAMES   24");
    EXPECT_EQ(l[3], "LATT P");
    EXPECT_EQ(l[4], "Crystal Structure ");
    EXPECT_EQ(l.size(), 5u + 24u * (1u + 5u * 4u));
    EXPECT_EQ(l[5], "   ");
    EXPECT_EQ(l[6].substr(42), std::string(10, ' ') + "Fe    Fe1       ");   // the first frame is labelled
    EXPECT_EQ(l[6 + 21].substr(42), std::string(26, ' '));                // the next is not
    // The blocks of 8 parameters: names, numbers, values.
    const std::string listing = a.t->cj->Listing();
    EXPECT_NE(listing.find(" => Initial configuration state vector: \n   x_Fe1    y_Fe1    z_Fe1    x_O1     y_O1 "
                           "    z_O1     x_O2     y_O2    \n          1        2        3        4        5        6"
                           "        7        8\n"),
              std::string::npos);
    EXPECT_NE(listing.find(" => NT:   3 Temp:  8.1000 (%Acc):"), std::string::npos);
    EXPECT_NE(listing.find(" => Average value of parameters, sigmas and steps:"), std::string::npos);
}

// A fixed atom written to four decimals on a special position is drawn in
// each frame as often as its site holds it: graphite's 2c (0.3333, 0.6667,
// 1/4) of P 63/m m c twice, not six times, beside the 24 images of the
// searched atom in a general position.
TEST(SearchAnnealing, FramesDrawARoundedSpecialSiteAsTheExactOne) {
    Testing::Temp_Folder listing_dir("listing");  // the listing job.out of this test alone
    In_Folder here("rounded");
    Anneal_Job a("P 63/m m c", {{"Fe1", "Fe", 0.2134, 0.0871, 0.3382, 0.5}, {"C1", "C", 0.3333, 0.6667, 0.25, 0.5}});
    Job_State& job = *a.job;
    a.t->cj->Open_Listing();
    job.patt.pattern[0].Ls2 = 6;
    // Only the first atom is searched.
    for (int s = 1; s <= 3; ++s) a.t->cj->Refine(2, s, 0, 0.0f);
    job.closing.limits.resize(3);
    job.kvc.Nre = 3;
    Search_Params& s = job.closing.search;
    s.NumTemps = 2, s.Nconfg = 4, s.NumThCyc = 0, s.Accept = 0.0f, s.NAlgor = 2;
    SIMULATED_ANNEALING(job, 1, 3);
    // After the header, each frame is a blank line and its images, the
    // first frame labelled.
    std::istringstream snl(Read("job.snl"));
    std::vector<int> lines;   // per frame
    int c1_first = 0;
    std::string line;
    while (std::getline(snl, line)) {
        if (line == "   ") lines.push_back(0);
        else if (!lines.empty()) {
            ++lines.back();
            if (lines.size() == 1 && line.find("C1") != std::string::npos) ++c1_first;
        }
    }
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(c1_first, 2);
    for (std::size_t f = 0; f < lines.size(); ++f) EXPECT_EQ(lines[f], 24 + 2) << "frame " << f + 1;
}

TEST(SearchAnnealing, FramesStopAtTheAnnouncedCountWithOneWarning) {
    Testing::Temp_Folder listing_dir("listing");  // the listing job.out of this test alone
    In_Folder here("cap");
    Anneal_Job a("P -1", {{"Fe1", "Fe", 0.2134, 0.0871, 0.3382, 0.5}}, 0.25);
    Job_State& job = *a.job;
    Recording_Hooks* hooks = a.t->cj->Open_Listing();
    job.patt.pattern[0].Ls2 = 6;
    Search_Params& s = job.closing.search;
    s.NumTemps = 200, s.Nconfg = 100, s.NumThCyc = 0, s.Accept = 0.0f, s.NAlgor = 2, s.Anneal = 1.0f;
    for (Limit_Line& l : job.closing.limits) l.Step = 0.05f;
    SIMULATED_ANNEALING(job, 1, 3);
    const std::string snl = Read("job.snl");
    EXPECT_NE(snl.find("NFRAMES 9999\n"), std::string::npos);
    std::size_t frames = 0;
    for (std::size_t q = snl.find("\n   \n"); q != std::string::npos; q = snl.find("\n   \n", q + 1)) ++frames;
    EXPECT_EQ(frames, 9999u);
    int warnings = 0;
    for (const std::string& m : hooks->messages) warnings += m.find("9999 frames") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST(SearchScene, CurrentStructureWithDisplayTextsAndBonds) {
    Anneal_Job a;
    Job_State& job = *a.job;
    job.phase.phase[0].SpaceGroup_Symbol = "P 1 21/c 1";
    job.crystal.phase[0].Cell.lengths = {5.52f, 6.21f, 7.14f};
    job.crystal.phase[0].Cell.angles = {90.0f, 104.5f, 90.0f};
    job.atoms.Comment_Text[0] = "# COLOR deeppink BOND Fe O 2.1";
    std::ostringstream out;
    WRITE_SIMANN_SCENE(job, 1, out);
    std::istringstream in(out.str());
    std::vector<std::string> l;
    for (std::string line; std::getline(in, line);) l.push_back(line);
    ASSERT_EQ(l.size(), 4u + 5u + 1u);
    EXPECT_EQ(l[0], "!Title: Current Structure output by Simulated Annealing");
    EXPECT_EQ(l[1], LTCX_Text::Fixed_Text("SPACEG P 1 21/c 1", 80));
    EXPECT_EQ(l[2].substr(0, 41), "CELL      5.52000     6.21000     7.14000");
    EXPECT_EQ(l[2].size(), 80u);
    EXPECT_EQ(l[3], "box -0.29 1.29  -0.31 1.31 -0.25 1.25");
    EXPECT_EQ(l[4].substr(0, 16), "Atom Fe1    Fe  ");
    EXPECT_NEAR(std::stod(l[4].substr(16, 12)), 0.2134, 1e-4);
    EXPECT_NEAR(std::stod(l[4].substr(28, 12)), 0.0871, 1e-4);
    EXPECT_NEAR(std::stod(l[4].substr(40, 10)), 0.3382, 1e-4);
    EXPECT_NE(l[4].find("  COLOR  1.00 0.08 0.57 1.00"), std::string::npos) << l[4];
    EXPECT_EQ(l[9], "BOND Fe O 2.1");
}

TEST(SearchSnl, MagneticFrameWithTheInvertedImagesAndTheirPhases) {
    Anneal_Job a("P -1", {{"Fe1", "Fe", 0.2, 0.3, 1.4, 0.5}});
    Job_State& job = *a.job;
    job.stfac.phase[0].Jbt = 1;
    job.phase.phase[0].Nvk = 1;
    job.crystal.phase[0].Kvec = {{0.0f, 0.0f, 0.5f}};
    job.atoms.N_t[0] = 1, job.atoms.Vek[0] = 1, job.atoms.Mag[0] = 0;
    for (int q = 6; q <= 8; ++q) a.t->cj->Value(1, q) = float(q - 5);
    a.t->cj->Value(1, 12) = 0.1f;
    std::ostringstream out;
    WRITE_SNL_FRAME(job, 1, 0, out, true);
    WRITE_SNL_FRAME(job, 1, 0, out, false);
    std::istringstream in(out.str());
    std::vector<std::string> l;
    for (std::string line; std::getline(in, line);) l.push_back(line);
    ASSERT_EQ(l.size(), 2u + 2u * 5u) << out.str();
    EXPECT_EQ(l[0], "MULT   2  1");
    EXPECT_EQ(l[1].substr(0, 5), "SYMM ");
    EXPECT_EQ(l[2], "     2");
    // z 1.4 comes into the cell with T0 -1: phase 0.1 - 0.5; the inverted
    // image takes n' (1, 1, 1): phase -0.4 + 0.5.
    EXPECT_EQ(l[3], "ATOM Fe1         0.20000     0.30000     0.40000     Fe  ");
    EXPECT_EQ(l[4], "Sk_j           1.00000     2.00000     3.00000     0.00000     0.00000     0.00000 -0.40000");
    EXPECT_EQ(l[5], "ATOM Fe1         0.80000     0.70000     0.60000     Fe  ");
    EXPECT_EQ(l[6], "Sk_j           1.00000     2.00000     3.00000     0.00000     0.00000     0.00000  0.10000");
    // The second frame has no header and the same lines: MagPh is not changed.
    EXPECT_EQ(std::vector<std::string>(l.begin() + 7, l.end()), std::vector<std::string>(l.begin() + 2, l.begin() + 7));
}

TEST(SearchMonteCarlo, KeepsTheBestDrawsAndWritesTheirFiles) {
    Testing::Temp_Folder listing_dir("listing");  // the listing job.out of this test alone
    In_Folder here("mc");
    Anneal_Job a("P -1", {{"Fe1", "Fe", 0.2134, 0.0871, 0.3382, 0.5}});
    Job_State& job = *a.job;
    Recording_Hooks* hooks = a.t->cj->Open_Listing();
    job.kvc.Cry = 2;
    job.closing.search.Nconfg = 200;
    job.closing.search.Nsolu = 4;
    MONTECARLO_SEARCH(job, 1);
    const auto& list = job.closing.RF2_LIST;
    for (int q = 1; q < 4; ++q) EXPECT_LE(list[std::size_t(q - 1)], list[std::size_t(q)]);
    EXPECT_LT(list[3], 1.0e24f);
    // The tables hold the best configuration; the files the four kept.
    for (int d = 1; d <= 4; ++d) EXPECT_TRUE(fs::exists("job.so" + std::to_string(d)));
    bool titled = false;
    for (const std::string& m : hooks->messages) titled = titled || m == " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****";
    EXPECT_TRUE(titled);
    EXPECT_EQ(job.cycle.ICYCLE, 201);
}

}  // namespace
}  // namespace Korvel
