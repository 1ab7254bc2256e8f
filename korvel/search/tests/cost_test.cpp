// The cost of a trial configuration: its R-factor and chi-square forms over
// clusters, the closed-form scale, the .spr groups, the refusals at set-up,
// and moves of single atoms giving the bits of a full evaluation on any
// number of threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "search/tests/search_job.hpp"
#include "state/closing_blocks.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/mag_domains.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/spr_file.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/tests/mag_job.hpp"
#include "state/fatal.hpp"
#include "state/tests/recording.hpp"

namespace Korvel {
namespace {

using namespace Testing;

// 30 reflections: observed 1.1 x the model's F2 (2.5 for every fourth),
// sigma 1 + 0.05 Fo; clusters of members with negative FOBS closing on the
// next row; one row with ICOD 0.
struct Cost_Table : ::testing::Test {
    std::unique_ptr<Search_Job> s;
    // cluster[j]: the cluster number of reflection j (-1 none).
    std::vector<int> cluster;
    int nclusters = 0;
    void SetUp() override {
        s = std::make_unique<Search_Job>("P 21 21 21", Random_Atoms(6, 7), 30);
        s->t->Param(1) = 0.5f;
        s->Setup();
        s->Cost(1.0f);
        cluster.assign(31, -1);
        for (int j = 1; j <= 30; ++j) {
            const float fc = s->FF(j) * s->CORR(j) * 0.5f;
            s->FOBS(j) = fc * (j % 4 == 0 ? 2.5f : 1.1f) + 3.0f;
            s->SIGM(j) = 1.0f + 0.05f * s->FOBS(j);
        }
        for (int j : {3, 4, 10, 20, 21, 22}) s->FOBS(j) = -1.0f;   // members of 5, 11, 23
        s->ICOD(15) = 0;
        int open = 0;
        for (int j = 1; j <= 30; ++j) {
            if (j == 15) continue;
            cluster[std::size_t(j)] = nclusters;
            open = 1;
            if (s->FOBS(j) >= 0.0f) ++nclusters, open = 0;
        }
        ASSERT_EQ(open, 0);
        Int_Phase_Data& d = s->job->int_data.At(1, 1);
        d.Nobs = nclusters;
        d.MeanVar = 7.5f;
    }
    // Per cluster: Fo, Fc, sigma, s of the closing row.
    struct Cl {
        double fo = 0, fc = 0, sigma = 0, s = 0;
    };
    std::vector<Cl> Clusters() {
        std::vector<Cl> c(static_cast<std::size_t>(nclusters));
        for (int j = 1; j <= 30; ++j) {
            if (cluster[std::size_t(j)] < 0) continue;
            Cl& x = c[std::size_t(cluster[std::size_t(j)])];
            x.fc += double(s->t->Param(1)) * s->CORR(j) * s->FF(j);
            if (s->FOBS(j) >= 0.0f) {
                x.fo = s->FOBS(j);
                x.sigma = s->SIGM(j);
                x.s = s->job->work.refl.REFS(s->t->Row(j), 3, 0);
            }
        }
        return c;
    }
};

TEST_F(Cost_Table, RFactorOverClustersAndTheScaleThatMatchesTheTotals) {
    const float sum_obs = s->Sum_Obs();
    const float cost = s->Cost(sum_obs, {}, true);
    double num = 0.0;
    const auto c = Clusters();
    for (const Cl& x : c) num += std::abs(x.fo - x.fc);
    EXPECT_NEAR(cost, 100.0 * num / sum_obs, 1e-5 * cost);
    // The plot copy: one point per cluster.
    EXPECT_EQ(s->job->setup.pattern[0].NPTS, nclusters);
    EXPECT_FLOAT_EQ(s->job->work.point.YC(2, 0), float(c[2].fc));
    EXPECT_FLOAT_EQ(s->job->work.point.Y(2, 0), float(c[2].fo));
    // The closed-form scale: sum S CORR FF over the coded rows is sum_obs,
    // every scale of the table multiplied alike.
    s->job->closing.search.Nscalef = 1;
    s->t->Param(2) = 0.25f;
    const float ratio_before = s->t->Param(2) / s->t->Param(1);
    s->Cost(sum_obs);
    double sc = 0.0;
    for (int j = 1; j <= 30; ++j)
        if (j != 15) sc += double(s->t->Param(1)) * s->CORR(j) * s->FF(j);
    EXPECT_NEAR(sc, sum_obs, 1e-5 * sum_obs);
    EXPECT_FLOAT_EQ(s->t->Param(2) / s->t->Param(1), ratio_before);
    // Nothing calculated (all FF 0): the scales stay.
    for (int j = 1; j <= s->t->cj->job.phase.phase[0].Nat; ++j) s->Atom(j, 5) = 0.0f;
    const float kept = s->t->Param(1);
    s->Cost(sum_obs);
    EXPECT_EQ(s->t->Param(1), kept);
}

TEST_F(Cost_Table, ChiSquareFormsByWeightingScheme) {
    s->job->closing.search.Accept_Negative = true;
    const int nre = 3;
    s->Setup(nre);
    auto& pf = s->job->patt.pattern[0];
    pf.Wght = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.25f};
    for (int iwg : {0, 1, 2, 3}) {
        SCOPED_TRACE(iwg);
        pf.Iwg = iwg;
        const float cost = s->Cost(s->Sum_Obs());
        double sum = 0.0;
        for (const Cl& x : Clusters()) {
            double v = x.sigma * x.sigma, q = 1.0;
            if (iwg == 1) v = 7.5;
            if (iwg == 2) v += 0.01 * std::pow((x.fo + 2 * x.fc) / 3, 2);   // the cycle's 0.01
            if (iwg == 3) {
                const double P = 0.25 * x.fo + 0.75 * x.fc;
                v += std::pow(0.1 * P, 2) + 0.2 * P + 0.4 + 0.5 * x.s;
                q = std::exp(0.3 * x.s * x.s);
            }
            sum += q * (x.fo - x.fc) * (x.fo - x.fc) / v;
        }
        EXPECT_NEAR(cost, sum / (nclusters - nre), 2e-5 * cost);
    }
    // |c| <= 1e-4: q is 1.
    pf.Iwg = 3;
    pf.Wght[2] = 0.0001f;
    const float cost = s->Cost(s->Sum_Obs());
    double sum = 0.0;
    for (const Cl& x : Clusters()) {
        const double P = 0.25 * x.fo + 0.75 * x.fc;
        sum += (x.fo - x.fc) * (x.fo - x.fc) / (x.sigma * x.sigma + std::pow(0.1 * P, 2) + 0.2 * P + 0.4 + 0.5 * x.s);
    }
    EXPECT_NEAR(cost, sum / (nclusters - nre), 2e-5 * cost);
}

TEST_F(Cost_Table, RefusalsAndTheWarningOfAnOpenCluster) {
    Recording_Hooks* hooks = Record_Messages(*s->job);
    // As many observations as parameters: no chi-square.
    s->job->closing.search.Accept_Negative = true;
    EXPECT_THROW(s->Setup(nclusters), Run_Stop);
    EXPECT_NO_THROW(s->Setup(nclusters - 1));
    s->job->closing.search.Accept_Negative = false;
    // A structure type the search has no kernel for.
    for (int jbt : {2, -4, 15, 7}) {
        s->job->stfac.phase[0].Jbt = jbt;
        EXPECT_THROW(s->Setup(), Run_Stop) << jbt;
    }
    s->job->stfac.phase[0].Jbt = 0;
    EXPECT_NE(hooks->messages.back().find("Phase#  1 (Jbt =   7) cannot be calculated in the global search"),
              std::string::npos);
    // The last rows left open: one warning at set-up, no term in the cost.
    hooks->messages.clear();
    s->FOBS(29) = s->FOBS(30) = -1.0f;
    s->Setup();
    ASSERT_EQ(hooks->messages.size(), 1u);
    EXPECT_NE(hooks->messages[0].find("last 2 reflection(s)"), std::string::npos);
    const float sum_obs = s->Sum_Obs();
    const float cost = s->Cost(sum_obs);
    double num = 0.0;
    const auto c = Clusters();
    for (std::size_t i = 0; i + 1 < c.size(); ++i) num += std::abs(c[i].fo - c[i].fc);
    EXPECT_NEAR(cost, 100.0 * num / sum_obs, 1e-5 * cost);
    EXPECT_EQ(hooks->messages.size(), 1u);
    // Rows outside the reflection arrays are refused; an atom outside the
    // phase makes the move a full evaluation.
    EXPECT_THROW(SETUP_SEARCH_COST(*s->job, s->sc, 1, 1, s->job->dims.MaxREFLX + 1, s->Lo(), 0), Run_Stop);
    EXPECT_THROW(SETUP_SEARCH_COST(*s->job, s->sc, 1, 1, s->Hi(), 0, 0), Run_Stop);
    s->Setup();
    const float before = s->Cost(sum_obs);
    const int outside[2] = {1, 99};
    EXPECT_EQ(s->Cost(sum_obs, outside), before);
    // An empty range: cost 0, no plot points.
    float empty = -1.0f;
    CALC_COST(*s->job, s->sc, {1, 1, 0, s->Lo() - 1, s->Lo()}, sum_obs, empty, true);
    EXPECT_EQ(empty, 0.0f);
    EXPECT_EQ(s->job->setup.pattern[0].NPTS, 0);
}

// The correction of each reflection is formed from its new FF (isotropic
// extinction, model 1), not from the previous trial's.
TEST_F(Cost_Table, ExtinctionCorrectionFollowsTheNewValues) {
    Job_State& job = *s->job;
    job.crystal.phase[0].Ext_Model = 1;
    job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Or2, 1)] = 0.05f;
    const float lambda = job.int_data.At(1, 1).Lambda;
    s->Cost(s->Sum_Obs());
    s->Atom(2, 1) += 0.1f;
    s->Cost(s->Sum_Obs());
    for (int j = 1; j <= 30; ++j) {
        const double sv = job.work.refl.REFS(s->t->Row(j), 3, 0), st = lambda * sv;
        if (st > 1.0) {   // beyond the sphere: the base value, and the warning
            EXPECT_EQ(s->CORR(j), 1.0f);
            EXPECT_TRUE(job.run.EXTINCTION_WARNING);
            continue;
        }
        const double s2t = 2.0 * st * std::sqrt(1.0 - st * st);
        const double y = 1.0 / std::sqrt(1.0 + 0.05 * 0.001 * std::pow(lambda, 3) * s->FF(j) / s2t);
        EXPECT_NEAR(s->CORR(j), y, 1e-5) << j;
    }
}

// The groups of a profile-points file: row k of a group with weight
// n_g + 1 - k, the scale, and chi-square with the mean variance of the groups.
TEST(CalcCostSpr, GroupsPairRowsWithReversedWeights) {
    Search_Job s("P 21 21 21", Random_Atoms(4, 3), 6);
    s.job->patt.pattern[0].Ipr = -1;
    s.t->Param(1) = 2.0f;
    Spr_Points& spr = s.job->spr;
    auto group = [&](float yobs, float v, int first_slot, std::vector<float> w) {
        Spr_Point p;
        p.yobs = yobs;
        p.sigma2 = v;
        p.n_contributions = int(w.size());
        p.first_reversed = first_slot;
        p.contribution = w;
        spr.point.push_back(p);
        spr.Sum_Yobs += yobs;
    };
    group(100.0f, 4.0f, s.t->Slot(6), {0.5f, 0.3f, 0.2f});   // rows slot(6), slot(5), slot(4)
    group(50.0f, 9.0f, s.t->Slot(3), {1.0f, 0.25f});
    group(80.0f, 1.0f, s.t->Slot(1), {1.0f});
    spr.Npoi = 3;
    spr.Mean_Sigma2 = (4.0 + 9.0 + 1.0) / 3.0;
    s.Setup();
    const float cost = s.Cost(0.0f);
    const double F[7] = {0, s.FF(1), s.FF(2), s.FF(3), s.FF(4), s.FF(5), s.FF(6)};
    const double fc[3] = {2.0 * (0.2 * F[6] + 0.3 * F[5] + 0.5 * F[4]), 2.0 * (0.25 * F[3] + 1.0 * F[2]), 2.0 * F[1]};
    const double fo[3] = {100, 50, 80};
    double num = 0.0;
    for (int g = 0; g < 3; ++g) {
        EXPECT_NEAR(spr.point[std::size_t(g)].ycal, fc[g], 1e-5 * fc[g]);
        num += std::abs(fo[g] - fc[g]);
    }
    EXPECT_NEAR(cost, 100.0 * num / 230.0, 1e-5 * cost);
    // Iwg 1: each term divides by the mean variance of the groups.
    s.job->closing.search.Accept_Negative = true;
    s.job->patt.pattern[0].Iwg = 1;
    s.Setup(1);
    const float chi2 = s.Cost(0.0f);
    double sum = 0.0;
    for (int g = 0; g < 3; ++g) sum += (fo[g] - fc[g]) * (fo[g] - fc[g]) / (14.0 / 3.0);
    EXPECT_NEAR(chi2, sum / 2.0, 1e-5 * chi2);
    // The closed-form scale: the groups' total is the observed total.
    s.job->closing.search.Nscalef = 1;
    s.Cost(0.0f);
    EXPECT_NEAR(spr.point[0].ycal + spr.point[1].ycal + spr.point[2].ycal, 230.0, 1e-4 * 230.0);
}

// Moves of single atoms, each scored incrementally and then by a fresh
// full evaluation: the same bits, cost and every FF.
TEST(CalcCostIncremental, SingleAtomMovesEqualFullEvaluations) {
    Search_Job s("P 21 21 21", Random_Atoms(24, 11), 200);
    s.Setup();
    for (int j = 1; j <= s.t->nref; ++j) s.FOBS(j) = 100.0f + float(j % 17);
    const float sum_obs = s.Sum_Obs();
    s.Cost(sum_obs);
    std::mt19937 g(5);
    std::uniform_int_distribution<int> atom(0, 23);
    std::uniform_real_distribution<float> step(-0.05f, 0.05f);
    std::vector<float> ff(std::size_t(s.t->nref));
    int differing = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        const int j = atom(g);
        for (int q = 1; q <= 3; ++q) s.Atom(j + 1, q) += step(g);
        if (trial % 7 == 0) s.Atom(j + 1, 4) += 0.1f;   // Biso too
        const int moved[1] = {j};
        const float inc = s.Cost(sum_obs, moved);
        for (int r = 1; r <= s.t->nref; ++r) ff[std::size_t(r - 1)] = s.FF(r);
        const float full = s.Cost(sum_obs);
        ASSERT_EQ(inc, full) << trial;
        for (int r = 1; r <= s.t->nref; ++r) differing += ff[std::size_t(r - 1)] != s.FF(r);
    }
    EXPECT_EQ(differing, 0);
}

TEST(CalcCostIncremental, OneTwoAndEightThreadsGiveTheSameCost) {
    const int saved = omp_get_max_threads();
    std::vector<float> costs;
    for (int threads : {1, 2, 8}) {
        omp_set_num_threads(threads);
        Search_Job s("P 21 21 21", Random_Atoms(24, 11), 1000);
        for (int j = 1; j <= s.t->nref; ++j) s.FOBS(j) = j % 5 == 0 ? -1.0f : 100.0f + float(j % 13);
        s.Setup();
        const float sum_obs = s.Sum_Obs();
        costs.push_back(s.Cost(sum_obs));
        s.Atom(3, 1) += 0.01f;
        const int moved[1] = {2};
        costs.push_back(s.Cost(sum_obs, moved));
    }
    omp_set_num_threads(saved);
    for (std::size_t i = 2; i < costs.size(); ++i) EXPECT_EQ(costs[i], costs[i % 2]) << i;
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// A magnetic phase (Jbt 1): one moment m along c at the origin of a cubic
// cell, f_M = 1, so F2 = M (p m)^2 (1 - l^2 / |H|^2); with a domain set of
// two (the second turning the moment onto b) the populations weight the
// two closed forms. FF and the magnetic store receive the value.
TEST(CalcCostMagnetic, DomainsWeightTheClosedForms) {
    const double m = 2.0, p = 0.26954200863838196;
    Testing::Mag_Job mj("P 1", {4, 4, 4, 90, 90, 90}, 1, 1, {1}, {}, {{"Fe", {0, 0, 0}, {0, 0, m}, {0, 0, 0}}});
    Job_State& job = mj.job;
    job.formf.Species(1, 1).FFV = {0, 0, 0, 0, 0, 0, 1};
    job.phase.phase[0].Fsq_Mult = 3;
    job.phase.In_Pattern(1, 1).Irf = 4;
    job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Scale, 1)] = 1.0f;
    const std::vector<std::array<int, 3>> hs = {{0, 0, 1}, {1, 0, 0}, {1, 1, 1}, {2, 1, 3}, {0, 1, 2}};
    auto& R = job.work.refl;
    for (std::size_t n = 0; n < hs.size(); ++n) {
        const auto& H = hs[n];
        R.IREFS(n, 0) = Pack_Int_Reflection(H[0], H[1], H[2], 1);
        R.REFS(n, 3, 0) = float(std::sqrt(double(H[0] * H[0] + H[1] * H[1] + H[2] * H[2])) / 8.0);
        R.ICOD(n, 0) = 1;
        R.FOBS(n, 0) = 10.0f;
        R.SIGM(n, 0) = 1.0f;
    }
    auto closed = [&](const std::array<int, 3>& H, int axis) {
        const double h2 = H[0] * H[0] + H[1] * H[1] + H[2] * H[2];
        return 3 * (p * m) * (p * m) * (1 - H[std::size_t(axis)] * H[std::size_t(axis)] / h2);
    };
    const int bk0 = job.dims.MaxPOINT - job.dims.MaxREFLX;
    for (bool domains : {false, true}) {
        SCOPED_TRACE(domains);
        if (domains) {
            Mag_Domain_Set& set = job.domains.Set[0];
            set.N_Dom = 2;
            set.Domain[0].Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
            set.Domain[0].Pop = {0.6f, 0.0f};
            set.Domain[1].Rot = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
            set.Domain[1].Pop = {0.4f, 0.0f};
            job.phase.phase[0].Domain_Set = 1;
        }
        Search_Cost sc;
        SETUP_SEARCH_COST(job, sc, 1, 1, 5, 1, 0);
        float cost = 0.0f;
        CALC_COST(job, sc, {1, 1, 0, 5, 1}, 50.0f, cost);
        for (std::size_t n = 0; n < hs.size(); ++n) {
            const double want = domains ? 0.6 * closed(hs[n], 2) + 0.4 * closed(hs[n], 1) : closed(hs[n], 2);
            EXPECT_NEAR(R.FF(n, 0), want, 1e-5 * 3 * (p * m) * (p * m)) << n;
            EXPECT_EQ(job.work.point.BK(std::size_t(bk0) + n, 0), R.FF(n, 0));
        }
    }
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

using namespace Testing;

// The reference of tools/gen_search_cost_reference.py: cctbx's F2 of each
// reflection and numpy's costs over the clusters.
TEST(CalcCostReference, AgreesWithCctbxAndNumpy) {
    const std::string path = std::string(KORVEL_TEST_DATA) + "/search_cost_reference.txt";
    const auto all = Read_Reference(path);
    ASSERT_EQ(all.size(), 1u);
    const Reference_Structure& ref = all[0];
    struct Row {
        int h, k, l, icod;
        float fobs, sigma;
        double f2;
    };
    std::vector<Row> rows;
    std::map<std::string, double> result;
    float scale = 0, mean_var = 0;
    int nre = 0, clusters = 0;
    std::array<float, 6> wght{};
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream is(line);
        std::string key;
        is >> key;
        Row r{};
        if (key == "row" && is >> r.h >> r.k >> r.l >> r.icod >> r.fobs >> r.sigma >> r.f2) rows.push_back(r);
        if (key == "scale") {
            std::string w;
            is >> scale >> w >> mean_var >> w >> nre >> w >> clusters;
        }
        if (key == "wght")
            for (float& w : wght) is >> w;
        if (key == "result") {
            std::string name;
            double v;
            is >> name >> v;
            result[name] = v;
        }
    }
    ASSERT_EQ(rows.size(), 30u);
    Intint_Job t(ref.group, ref.cell, ref.atoms, 40, 200, ref.species);
    Job_State& job = t.job;
    job.kvc.Cry = 3;
    for (const Row& r : rows) t.Add(r.h, r.k, r.l, r.fobs, r.sigma, r.icod);
    t.Param(1) = scale;
    Int_Phase_Data& d = job.int_data.At(1, 1);
    d.Nobs = clusters;
    d.MeanVar = mean_var;
    job.patt.pattern[0].Wght = wght;
    Search_Cost sc;
    const int hi = t.Slot(1), lo = t.Slot(30);
    const float sum_obs = float(result.at("sum_obs"));
    float cost = 0.0f;
    SETUP_SEARCH_COST(job, sc, 1, 1, hi, lo, nre);
    CALC_COST(job, sc, {1, 1, 0, hi, lo}, sum_obs, cost);
    double big = 0.0;
    for (const Row& r : rows) big = std::max(big, r.f2);
    for (int j = 1; j <= 30; ++j)
        EXPECT_NEAR(t.FF(j), rows[std::size_t(j - 1)].f2, 1e-5 * rows[std::size_t(j - 1)].f2 + 1e-6 * big) << j;
    EXPECT_NEAR(cost, result.at("R"), 1e-5 * result.at("R"));
    job.closing.search.Accept_Negative = true;
    SETUP_SEARCH_COST(job, sc, 1, 1, hi, lo, nre);
    for (int iwg : {0, 1, 2, 3}) {
        job.patt.pattern[0].Iwg = iwg;
        CALC_COST(job, sc, {1, 1, 0, hi, lo}, sum_obs, cost);
        const double want = result.at("chi2_iwg" + std::to_string(iwg));
        EXPECT_NEAR(cost, want, 2e-5 * want) << iwg;
    }
    job.closing.search.Nscalef = 1;
    CALC_COST(job, sc, {1, 1, 0, hi, lo}, sum_obs, cost);
    EXPECT_NEAR(t.Param(1) / scale, result.at("scale_ratio"), 1e-5 * result.at("scale_ratio"));
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// A sphere ("SPHE") among the atoms: the cost's F2 of every row is the
// crystal kernel's, the sphere with its own form factor, on the first
// evaluation and after a move of another atom.
TEST(CalcCostSpecial, ASphereScattersWithItsOwnFormFactor) {
    std::vector<Test_Atom> atoms = Random_Atoms(6, 7);
    atoms[1].typ = "SPHE";
    Search_Job s("P 21 21 21", atoms, 30);
    ASSERT_LT(s.job->formf.ISPC(2, 1, 1), 0);
    s.Atom(2, 19) = 0.7f;
    s.Atom(2, 20) = 0.4f;
    s.Atom(2, 21) = 1.0f;   // the solid sphere
    Clear_Structure_Cache(*s.job, 1);
    s.Setup();
    for (int j = 1; j <= s.t->nref; ++j) s.FOBS(j) = 100.0f;
    const float sum_obs = s.Sum_Obs();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const int moved[1] = {3};
        if (pass == 1) s.Atom(4, 1) += 0.02f;
        s.Cost(sum_obs, pass == 1 ? std::span<const int>(moved) : std::span<const int>());
        std::vector<float> ff;
        for (int j = 1; j <= s.t->nref; ++j) ff.push_back(s.FF(j));
        Clear_Structure_Cache(*s.job, 1);
        int j = 0;
        for (int h = 0; h < 40 && j < s.t->nref; ++h)
            for (int k = 0; k < 40 && j < s.t->nref; ++k)
                for (int l = 0; l < 40 && j < s.t->nref; ++l) {
                    if (h + k + l == 0) continue;
                    ++j;
                    const float ref = s.t->cj->F2(s.t->cj->Args(int(s.t->Row(j)) + 1, h, k, l));
                    EXPECT_NEAR(ff[std::size_t(j - 1)], ref, 2e-4f * std::max(1.0f, ref)) << h << " " << k << " " << l;
                }
    }
}

}  // namespace
}  // namespace Korvel
