#include "single_crystal/profile_agreement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "state/job_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

struct Reference {
    int npts = 0, max_reflx = 0;
    std::vector<std::pair<float, float>> regions;
    std::vector<float> x, yo, var, yc, bk;
    std::vector<std::int64_t> kr;
    std::vector<std::vector<double>> rows;  // constant step, then TXV
};

Reference Load() {
    Reference r;
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/profile_agreement_reference.txt");
    std::string line;
    std::getline(in, line);  // comment
    int nreg = 0;
    in >> r.npts >> r.max_reflx >> nreg;
    r.regions.resize(std::size_t(nreg));
    for (auto& g : r.regions) in >> g.first >> g.second;
    for (int i = 0; i < r.npts; ++i) {
        float x, yo, var, yc, bk;
        std::int64_t kr;
        in >> x >> yo >> var >> yc >> bk >> kr;
        r.x.push_back(x), r.yo.push_back(yo), r.var.push_back(var), r.yc.push_back(yc), r.bk.push_back(bk),
            r.kr.push_back(kr);
    }
    for (int k = 0; k < 2; ++k) {
        std::vector<double> row(29);
        for (double& v : row) in >> v;
        r.rows.push_back(row);
    }
    EXPECT_TRUE(bool(in)) << "reference file";
    return r;
}

std::vector<float> Items(const Profile_Agreement& a) {
    return {a.SumYdif, a.Residual, a.SumYcal, a.SumYobs, a.SumwYobsSQ, a.Rp_conv, a.Rp, a.Rwp, a.Rwp_conv,
            a.Deviance, a.DevC, a.DW_Stat, a.SumYnet, a.SumwYnetSQ, a.Scor, a.SumYdif_B, a.Residual_B,
            a.SumYcal_B, a.SumYobs_B, a.SumwYobsSQ_B, a.Rp_conv_B, a.Rp_B, a.Rwp_B, a.Rwp_conv_B, a.Deviance_B,
            a.DevC_B, a.DW_Stat_B, a.SumYnet_B, a.SumwYnetSQ_B};
}

template <class T>
void Sized(Work_Array<T>& a, std::size_t rows) {
    a.data.assign(rows * 2, T{});
    a.extent = {rows, 2, 1};
    a.allocated = true;
}

// A job holding the reference pattern as pattern 2.
struct Fixture : ::testing::Test {
    Reference ref = Load();
    Job_State job;
    static constexpr int pattern = 2;
    void SetUp() override {
        job.dims.NumPATT = 2;
        job.dims.MaxPOINT = ref.npts + 10;
        job.dims.MaxREFLX = ref.max_reflx;
        auto& p = job.work.point;
        const std::size_t rows = std::size_t(ref.npts + 10);
        for (auto* a : {&p.TXV, &p.Y, &p.VAR, &p.YC, &p.BK}) Sized(*a, rows);
        Sized(p.KR, rows);
        for (int i = 0; i < ref.npts; ++i) {
            const std::size_t k = std::size_t(i), c = pattern - 1;
            p.TXV(k, c) = ref.x[k], p.Y(k, c) = ref.yo[k], p.VAR(k, c) = ref.var[k], p.YC(k, c) = ref.yc[k],
                     p.BK(k, c) = ref.bk[k], p.KR(k, c) = ref.kr[k];
        }
        auto& pf = job.patt.pattern[pattern - 1];
        pf.Nex = int(ref.regions.size());
        for (std::size_t r = 0; r < ref.regions.size(); ++r)
            pf.Exc_Low[r] = ref.regions[r].first, pf.Exc_High[r] = ref.regions[r].second;
        auto& pts = job.profile_agreement.points[pattern - 1];
        pts.NPTS = ref.npts;
        pts.First_X = ref.x[0];
        pts.Step_X = ref.x[1] - ref.x[0];
        job.kvc.NCY = 5;
    }
};

TEST_F(Fixture, EveryItemAgainstNumpy) {
    for (int form = 0; form < 2; ++form) {
        job.profile_agreement.points[pattern - 1].Constant_Step = form == 0;
        CALC_SCOR(job, pattern, 5, 0);
        const auto got = Items(job.profile_agreement.row[pattern - 1]);
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], ref.rows[std::size_t(form)][k], 2e-5 * std::abs(ref.rows[std::size_t(form)][k]) + 1e-6)
                << "item " << k + 1 << (form == 0 ? " (constant step)" : " (located in TXV)");
    }
}

TEST_F(Fixture, ScorOnlyInTheLastCycleAndTheFinalPass) {
    job.profile_agreement.points[pattern - 1].Constant_Step = true;
    job.profile_agreement.row[pattern - 1].Scor = 7.0f;
    CALC_SCOR(job, pattern, 3, 0);
    EXPECT_EQ(job.profile_agreement.row[pattern - 1].Scor, 7.0f);  // kept below NCY
    CALC_SCOR(job, pattern, 3, 123);                                // converged early: computed
    EXPECT_NEAR(job.profile_agreement.row[pattern - 1].Scor, ref.rows[0][14], 1e-4);
}

TEST_F(Fixture, ScorOfAlternatingAndOneSignedResiduals) {
    // Every point a Bragg point, no region excluded.
    auto& p = job.work.point;
    auto& pts = job.profile_agreement.points[pattern - 1];
    job.patt.pattern[pattern - 1].Nex = 0;
    const int n = 2000;
    pts.NPTS = n;
    for (int i = 0; i < n; ++i) {
        const std::size_t k = std::size_t(i), c = pattern - 1;
        p.Y(k, c) = 100.0f + ((i % 2) ? 10.0f : -10.0f), p.VAR(k, c) = 100.0f, p.YC(k, c) = 100.0f,
                 p.BK(k, c) = 0.0f, p.KR(k, c) = 1 + ref.max_reflx;
    }
    CALC_SCOR(job, pattern, 5, 0);
    EXPECT_NEAR(job.profile_agreement.row[pattern - 1].Scor, 1.0, 1.0 / n + 1e-3);
    for (int i = 0; i < n; ++i) p.Y(std::size_t(i), pattern - 1) = 150.0f;  // 5 sigma, one sign
    CALC_SCOR(job, pattern, 5, 0);
    EXPECT_GT(job.profile_agreement.row[pattern - 1].Scor, 3.0f);
}

TEST_F(Fixture, EmptyPatternsGiveZeroNotNaN) {
    job.profile_agreement.points[pattern - 1].NPTS = 0;
    CALC_SCOR(job, pattern, 5, 123);
    for (float v : Items(job.profile_agreement.row[pattern - 1])) EXPECT_EQ(v, 0.0f);
    // Points but no Bragg point: the _B ratios and Scor are 0.
    job.profile_agreement.points[pattern - 1].NPTS = 50;
    for (int i = 0; i < 50; ++i) job.work.point.KR(std::size_t(i), pattern - 1) = 0;
    CALC_SCOR(job, pattern, 5, 123);
    const auto& row = job.profile_agreement.row[pattern - 1];
    EXPECT_GT(row.Rwp, 0.0f);
    EXPECT_EQ(row.Rwp_B, 0.0f);
    EXPECT_EQ(row.Scor, 0.0f);
    EXPECT_FALSE(std::isnan(row.DW_Stat_B));
}

}  // namespace
}  // namespace Korvel
