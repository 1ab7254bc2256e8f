/*
 * Checks the agreement figures that CALC_SCOR writes to job.profile_agreement, in two independent
 * ways. The Fixture tests load a reference pattern from a text file, place it in the work arrays
 * as pattern 2 and compare the row with reference values or with limits that follow from simple
 * data. The last test builds its own synthetic pattern and repeats the sums in a plain loop,
 * comparing bits instead of using a tolerance. In both, the arrays, point count, excluded regions
 * and NCY have to be in the job before CALC_SCOR is called, since it takes only the job and three
 * integers.
 */
#include "single_crystal/profile_agreement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "state/cycle_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/profile_agreement.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

struct Reference {
    int npts = 0, max_reflx = 0;
    std::vector<std::pair<float, float>> regions;
    std::vector<float> x, yo, var, yc, bk;
    std::vector<std::int64_t> kr;
    // Two rows of 29 values in the order of Items(); the tests pair them by index alone.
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
    // A failed extraction leaves the stream failed, so this one check at the end covers every read
    // above, including a file that is too short.
    EXPECT_TRUE(bool(in)) << "reference file";
    return r;
}

// The order is a contract with the reference rows: an item moved here would be compared with
// another item's value. Scor is the 15th entry, hence the index 14 used for it below.
std::vector<float> Items(const Profile_Agreement& a) {
    return {a.SumYdif, a.Residual, a.SumYcal, a.SumYobs, a.SumwYobsSQ, a.Rp_conv, a.Rp, a.Rwp, a.Rwp_conv,
            a.Deviance, a.DevC, a.DW_Stat, a.SumYnet, a.SumwYnetSQ, a.Scor, a.SumYdif_B, a.Residual_B,
            a.SumYcal_B, a.SumYobs_B, a.SumwYobsSQ_B, a.Rp_conv_B, a.Rp_B, a.Rwp_B, a.Rwp_conv_B, a.Deviance_B,
            a.DevC_B, a.DW_Stat_B, a.SumYnet_B, a.SumwYnetSQ_B};
}

// Gives the array two columns, one per pattern, all zero. Pattern 1 is never filled, so results
// taken from the wrong column would not match the reference.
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
        // Ten rows more than there are points; they stay zero, and NPTS alone tells where the data
        // end.
        job.dims.MaxPOINT = ref.npts + 10;
        job.dims.MaxREFLX = ref.max_reflx;
        auto& p = job.work.point;
        const std::size_t rows = std::size_t(ref.npts + 10);
        for (auto* a : {&p.TXV, &p.Y, &p.VAR, &p.YC, &p.BK}) Sized(*a, rows);
        Sized(p.KR, rows);
        for (int i = 0; i < ref.npts; ++i) {
            // Patterns count from 1 and columns from 0, so pattern 2 lives in column 1.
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
        // Needs at least two reference points. The step is set for both forms; the Constant_Step
        // flag chooses between them.
        pts.Step_X = ref.x[1] - ref.x[0];
        // Tests that pass 5 as the cycle are therefore in the last cycle, where Scor is computed.
        job.kvc.NCY = 5;
    }
};

TEST_F(Fixture, EveryItemAgainstNumpy) {
    for (int form = 0; form < 2; ++form) {
        job.profile_agreement.points[pattern - 1].Constant_Step = form == 0;
        CALC_SCOR(job, pattern, 5, 0);
        const auto got = Items(job.profile_agreement.row[pattern - 1]);
        // The tolerance is relative with a small absolute part, so that a reference of 0 can still
        // be met: a reference of 50 allows a difference of 0.001001.
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], ref.rows[std::size_t(form)][k], 2e-5 * std::abs(ref.rows[std::size_t(form)][k]) + 1e-6)
                << "item " << k + 1 << (form == 0 ? " (constant step)" : " (located in TXV)");
    }
}

TEST_F(Fixture, ScorOnlyInTheLastCycleAndTheFinalPass) {
    job.profile_agreement.points[pattern - 1].Constant_Step = true;
    // An arbitrary marker: finding it unchanged after cycle 3 of 5 shows that Scor was left alone,
    // not recomputed or cleared.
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
    // These points overwrite the reference ones in place, so they must fit in the ref.npts + 10
    // rows made by SetUp.
    const int n = 2000;
    pts.NPTS = n;
    for (int i = 0; i < n; ++i) {
        const std::size_t k = std::size_t(i), c = pattern - 1;
        p.Y(k, c) = 100.0f + ((i % 2) ? 10.0f : -10.0f), p.VAR(k, c) = 100.0f, p.YC(k, c) = 100.0f,
                 p.BK(k, c) = 0.0f, p.KR(k, c) = 1 + ref.max_reflx;
    }
    CALC_SCOR(job, pattern, 5, 0);
    // Residuals of +10 and -10 with variance 100 are one sigma each and change sign at every
    // point, so neighbours do not add up and Scor stays at 1. The margin for 2000 points is 0.0005
    // + 0.001.
    EXPECT_NEAR(job.profile_agreement.row[pattern - 1].Scor, 1.0, 1.0 / n + 1e-3);
    for (int i = 0; i < n; ++i) p.Y(std::size_t(i), pattern - 1) = 150.0f;  // 5 sigma, one sign
    CALC_SCOR(job, pattern, 5, 0);
    EXPECT_GT(job.profile_agreement.row[pattern - 1].Scor, 3.0f);
}

TEST_F(Fixture, EmptyPatternsGiveZeroNotNaN) {
    job.profile_agreement.points[pattern - 1].NPTS = 0;
    CALC_SCOR(job, pattern, 5, 123);
    // NaN compares unequal to 0, so this also catches a 0/0 in any of the ratios.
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

// The sums point by point in one plain loop, the excluded points found by
// testing every region: the summing pass forms its terms by runs of points
// between the regions and must give the same bits.
TEST(ProfileAgreementRuns, SumsOfRunsGiveTheBitsOfAPlainLoop) {
    Job_State job;
    constexpr int n = 700, max_reflx = 300;
    job.dims.NumPATT = 1;
    job.dims.MaxREFLX = max_reflx;
    auto& p = job.work.point;
    for (auto* a : {&p.TXV, &p.Y, &p.VAR, &p.YC, &p.BK}) {
        a->data.assign(n, 0.0f);
        a->extent = {std::size_t(n), 1, 1};
    }
    p.KR.data.assign(n, 0);
    p.KR.extent = {std::size_t(n), 1, 1};
    auto& room = job.cycle.room;
    room.log_ratio.assign(n, 0.0f);
    room.log_set.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        const std::size_t k = std::size_t(i);
        p.TXV.data[k] = 10.0f + 0.05f * float(i);
        // At i = 5, 102, ... background and calculated value are both 0, which reaches the
        // branches that must not divide by the total or take its logarithm.
        p.BK.data[k] = i % 97 == 5 ? 0.0f : 50.0f + 0.01f * float(i);
        // Peaks of height 300 every 60 points, the first centred at i = 30 (x = 11.5). The value
        // stays above 1 for six steps either side, and KR below marks those points as belonging to
        // a peak.
        p.YC.data[k] = i % 97 == 5 ? 0.0f : 300.0f * std::exp(-std::pow(std::fmod(0.05f * float(i), 3.0f) - 1.5f, 2.0f) / 0.02f);
        p.Y.data[k] = i % 89 == 7 ? 0.0f : p.YC.data[k] + p.BK.data[k] + float(i % 13) - 6.0f;
        // The floor of 1 keeps the weight 1/VAR finite where Y is 0 or negative, as at i = 7 and i
        // = 5.
        p.VAR.data[k] = std::max(1.0f, p.Y.data[k]);
        // Both 0 and max_reflx mean "no Bragg point" in the loop below. The ordinary codes run
        // from 1 to 40, so they cannot collide with 300.
        p.KR.data[k] = p.YC.data[k] > 1.0f ? (i % 31 == 0 ? max_reflx : 1 + i % 40) : 0;
        if (i % 3 != 0) {   // the pass's logarithms for two points in three
            room.log_set[k] = 1;
            room.log_ratio[k] = Agreement_Log(p.Y.data[k], p.YC.data[k], p.BK.data[k]);
        }
    }
    auto& pts = job.profile_agreement.points[0];
    pts.NPTS = n, pts.Constant_Step = true, pts.First_X = 10.0f, pts.Step_X = 0.05f;
    // Cycle 1 of 9 is not the last, so Scor is not due here and is not among the compared items.
    job.kvc.NCY = 9;
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> regions;
    };
    const std::vector<Case> cases{
        {"none", {}},
        {"overlapping, nested, unsorted", {{30.0f, 32.0f}, {12.0f, 14.5f}, {13.0f, 20.0f}, {16.0f, 17.0f}}},
        {"before the first and past the last point", {{0.0f, 10.2f}, {40.0f, 90.0f}}},
        {"reversed and single points", {{25.0f, 22.0f}, {15.0f, 15.0f}, {15.05f, 15.05f}}},
        {"everything", {{0.0f, 100.0f}}},
    };
    for (const Case& c : cases) {
        auto& pf = job.patt.pattern[0];
        pf.Nex = int(c.regions.size());
        for (std::size_t r = 0; r < c.regions.size(); ++r)
            pf.Exc_Low[r] = c.regions[r].first, pf.Exc_High[r] = c.regions[r].second;
        // Set before each call, so that every case starts with the stored logarithms assigned to
        // pattern 1, whatever the previous call left.
        room.log_pattern = 1;
        CALC_SCOR(job, 1, 1, 0);
        // The plain loop.
        const auto position = [](float v) { return int(std::trunc((double(v) - 10.0f) / 0.05f + 1.5)); };
        double all[9]{}, nb[9]{}, dw = 0.0, c_prev = 0.0;
        int counted = 0, counted_bragg = 0;
        for (int i = 1; i <= n; ++i) {
            bool excluded = false;
            // position() rounds to the nearest point, counted from 1: 12.0 gives 41 and 14.5 gives
            // 91, so that region drops points 41 to 91, ends included. The reversed region 25 to
            // 22 gives 301 to 241 and drops nothing, while 15.0 to 15.0 drops point 101 only.
            for (const auto& [low, high] : c.regions) excluded = excluded || (position(low) <= i && i <= position(high));
            if (excluded) continue;
            const std::size_t k = std::size_t(i - 1);
            const double yo = p.Y.data[k], b = p.BK.data[k], yc = double(p.YC.data[k]) + b, d = yo - yc;
            // The weight and its square root are formed in float and only then widened. Doing this
            // in double would change the last bits of the sums and break the comparison.
            const float wf = 1.0f / p.VAR.data[k];
            const double w = wf, cc = d * double(std::sqrt(wf));
            const bool tiny = std::abs(yc) <= 1.0e-10;
            const float lg = room.log_set[k] ? room.log_ratio[k] : Agreement_Log(yo, p.YC.data[k], p.BK.data[k]);
            const double t[9] = {std::abs(d), d * d * w, yc, yo, yo * yo * w,
                                 tiny || std::abs(yo) <= 1.0e-10 ? 0.0 : yo * double(lg) - d,
                                 tiny ? 0.0 : double(1.0f / float(yc)), yo - b, (yo - b) * (yo - b) * w};
            // Sums squared differences between successive counted points. Across an excluded
            // region the last point before the gap is paired with the first one after it; the
            // first counted point has no partner.
            if (++counted > 1) dw += (cc - c_prev) * (cc - c_prev);
            c_prev = cc;
            const bool bragg = p.KR.data[k] != 0 && p.KR.data[k] != max_reflx;
            counted_bragg += bragg;
            for (int q = 0; q < 9; ++q) {
                all[q] += t[q];
                if (!bragg) nb[q] += t[q];
            }
        }
        const auto& row = job.profile_agreement.row[0];
        // Comparing bit patterns also tells +0 from -0, which a float comparison treats as equal.
        const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
        // The Bragg sums are the total minus the non-Bragg part, subtracted in double and then
        // rounded to float. Adding up the Bragg points directly could round differently. With
        // everything excluded all[1] is 0, and the guard gives 0 for the last item.
        const float want[] = {float(all[0]), float(all[1]), float(all[2]), float(all[3]), float(all[4]),
                              float(2.0 * all[5]), float(all[6] / 6.0), float(all[7]), float(all[8]),
                              float(all[0] - nb[0]), float(all[1] - nb[1]), float(all[3] - nb[3]),
                              float(2.0 * (all[5] - nb[5])), all[1] > 0.0 ? float(dw / all[1]) : 0.0f};
        // Must keep the order of want, as the two arrays are matched by index.
        const float got[] = {row.SumYdif, row.Residual, row.SumYcal, row.SumYobs, row.SumwYobsSQ,
                             row.Deviance, row.DevC, row.SumYnet, row.SumwYnetSQ,
                             row.SumYdif_B, row.Residual_B, row.SumYobs_B, row.Deviance_B, row.DW_Stat};
        for (std::size_t q = 0; q < std::size(want); ++q)
            EXPECT_EQ(bits(got[q]), bits(want[q])) << c.what << ", item " << q << ": " << got[q] << " against " << want[q];
        EXPECT_EQ(job.setup.agreement[0].A.N, counted) << c.what;
        EXPECT_EQ(job.setup.agreement[0].B.N, counted_bragg) << c.what;
    }
}

}  // namespace
}  // namespace Korvel
