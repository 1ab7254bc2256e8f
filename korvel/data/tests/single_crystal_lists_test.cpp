// Single-crystal simulation lists (reflections within the d range of pattern
// 1 and their satellites) and the extinction correction of one reflection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "crystal/cell.hpp"
#include "crystal/reflection_generation.hpp"
#include "crystal/reflections.hpp"
#include "data/tests/data_job.hpp"
#include "math/fixed_format.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

namespace CS = LTCX_Crystallographic_Symmetry;
using V3 = std::array<float, 3>;

// Phase 1 in `symbol` (Hall) and a cubic or given cell, wavelength 1 A,
// pattern 1 from 2theta 5 to 60 degrees.
void Sx_Phase(Job_State& job, const std::string& symbol, std::array<float, 6> cell = {4, 4, 4, 90, 90, 90}) {
    Pattern_Entry& p = job.patt.pattern[0];
    p.Thmin = 5.0f;
    p.Thmax = 60.0f;
    job.int_data.At(1, 1).Lambda = 1.0f;
    Phase_Crystal_Entry& c = job.crystal.phase[0];
    CS::Set_SpaceGroup(symbol, c.SpG, {}, std::nullopt, "HAL");
    LTCX_Crystal_Metrics::Set_Crystal_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, c.Cell);
    job.stfac.phase[0].Isy = 0;
    job.phase.In_Pattern(1, 1).Irf = 0;
}

struct Sx {
    std::array<int, 3> hkl;
    int vector;
    V3 H;
    float tth, gam;
};
std::vector<Sx> Bottom(const Job_State& job) {
    std::vector<Sx> v;
    const auto& r = job.work.refl;
    const auto& K = job.crystal.phase[0].Kvec;
    for (int i = 0; i < job.data.NREF(1, 1); ++i) {
        const Decoded_Reflection d = Decode_Reflection(r.IREFS(std::size_t(i), 0));
        const int j = r.IHKL(std::size_t(i), 0);
        V3 H{float(d.h), float(d.k), float(d.l)};
        if (j > 0)
            for (int a = 0; a < 3; ++a) H[std::size_t(a)] += K[std::size_t(j - 1)][std::size_t(a)];
        v.push_back({{d.h, d.k, d.l}, j, H, r.REFS(std::size_t(i), 1, 0), r.GAM(std::size_t(i), 0)});
    }
    return v;
}
bool Has(const std::vector<Sx>& v, const V3& H) {
    return std::any_of(v.begin(), v.end(), [&](const Sx& x) {
        return std::fabs(x.H[0] - H[0]) + std::fabs(x.H[1] - H[1]) + std::fabs(x.H[2] - H[2]) < 1e-4f;
    });
}

TEST(Drange, WithoutVectorsTheGeneratedListInRangeAndItsReversedTop) {
    Testing::Data_Job j(100, 4000);
    Sx_Phase(j.job, "-P 4 2 3");
    GENERATE_HKL_DRANGE(j.job, j.job.dims.MaxREFLX, 1);
    // Independent count: cubic m-3m classes of a = 4 A with 2 sin(theta)/lambda
    // between 2 sin(2.5 deg) and 2 sin(30 deg), that is |h|^2 = h^2+k^2+l^2 from
    // (4 * 0.0436)^2 = 0.03 to 16.
    int expected = 0;
    for (int h = 0; h <= 4; ++h)
        for (int k = 0; k <= h; ++k)
            for (int l = 0; l <= k; ++l) {
                const int q = h * h + k * k + l * l;
                if (q >= 1 && q <= 16) ++expected;
            }
    const int N = j.job.data.NREF(1, 1);
    EXPECT_EQ(N, expected);
    const auto list = Bottom(j.job);
    const auto& r = j.job.work.refl;
    const std::size_t M = std::size_t(j.job.dims.MaxREFLX);
    for (int i = 0; i < N; ++i) {
        EXPECT_EQ(list[std::size_t(i)].vector, 0);
        EXPECT_EQ(list[std::size_t(i)].gam, 1.0f);
        if (i > 0) {
            EXPECT_LE(list[std::size_t(i - 1)].tth, list[std::size_t(i)].tth);
        }
        const std::size_t top = M - 1 - std::size_t(i);
        EXPECT_EQ(r.IREFS(top, 0), r.IREFS(std::size_t(i), 0));
        EXPECT_EQ(r.ICOD(top, 0), 1);
        EXPECT_FLOAT_EQ(r.SIGM(top, 0), 0.1f);
        EXPECT_FLOAT_EQ(r.REFS(top, 0, 0), 1.0f);
        EXPECT_FLOAT_EQ(r.REFS(top, 2, 0), 0.0f);
    }
    // Slot MaxREFLX: the smallest 2theta, 1 0 0 at 2 asin(1/8).
    const Decoded_Reflection first = Decode_Reflection(r.IREFS(M - 1, 0));
    EXPECT_EQ(first.h * first.h + first.k * first.k + first.l * first.l, 1);
    EXPECT_NEAR(r.REFS(M - 1, 1, 0), 2.0 * std::asin(0.125) * 180.0 / M_PI, 1e-3);
    const Int_Phase_Data& d = j.job.int_data.At(1, 1);
    EXPECT_EQ(d.Nref, N);
    EXPECT_EQ(d.Nobs, N);
    EXPECT_EQ(d.SumF2, 1.0f);
    const std::string out = j.Out();
    EXPECT_NE(out.find(" => The final number of reflections is: " + LTCX_Format::Fmt_I(N, 6)), std::string::npos);
}

TEST(Drange, OneVectorGivesBothSatellitesOfEveryEntry) {
    Testing::Data_Job j(100, 4000);
    Sx_Phase(j.job, "P 1");
    j.job.phase.phase[0].Nvk = 1;
    j.job.crystal.phase[0].Kvec = {{0.0f, 0.0f, 0.5f}};
    GENERATE_HKL_DRANGE(j.job, j.job.dims.MaxREFLX, 1);
    const auto list = Bottom(j.job);
    // The origin satellite, and 0 1 1 with both of its satellites.
    EXPECT_TRUE(Has(list, {0, 0, 0.5f}));
    EXPECT_TRUE(Has(list, {0, 1, 1}) || Has(list, {0, -1, -1}));
    EXPECT_TRUE(Has(list, {0, 1, 1.5f}) || Has(list, {0, -1, -0.5f}));
    // A general entry: h k l, h k l + q, and now -(h k l) + q as well.
    const bool plus = Has(list, {1, 1, 1});
    const float s = plus ? 1.0f : -1.0f;
    EXPECT_TRUE(Has(list, {s, s, s}));
    EXPECT_TRUE(Has(list, {s, s, s + 0.5f}));
    EXPECT_TRUE(Has(list, {-s, -s, -s + 0.5f}));
    // No vector twice (P 1: only the identity relates them).
    std::set<std::array<long, 3>> seen;
    for (const Sx& x : list) {
        const std::array<long, 3> key{std::lround(x.H[0] * 4), std::lround(x.H[1] * 4), std::lround(x.H[2] * 4)};
        EXPECT_TRUE(seen.insert(key).second) << x.H[0] << " " << x.H[1] << " " << x.H[2];
    }
    // Satellites only: no fundamental; without vectors nothing at all.
    j.job.phase.In_Pattern(1, 1).Irf = -1;
    GENERATE_HKL_DRANGE(j.job, j.job.dims.MaxREFLX, 1);
    for (const Sx& x : Bottom(j.job)) EXPECT_EQ(x.vector, 1);
    j.job.phase.phase[0].Nvk = 0;
    j.job.crystal.phase[0].Kvec.clear();
    GENERATE_HKL_DRANGE(j.job, j.job.dims.MaxREFLX, 1);
    EXPECT_EQ(j.job.data.NREF(1, 1), 0);
    EXPECT_NE(j.Out().find(" => The final number of reflections is:      0"), std::string::npos);
}

TEST(Drange, RangeLimitsUbFactorAndPatternOne) {
    Testing::Data_Job j(100, 4000);
    Sx_Phase(j.job, "-P 4 2 3");
    j.job.patt.pattern[0].Thmin = 0.0f;
    j.job.data.NREF(1, 2) = 0;
    Metric3 ub{};
    for (int a = 0; a < 3; ++a) ub[std::size_t(a)][std::size_t(a)] = 1.0f;
    GENERATE_HKL_DRANGE(j.job, j.job.dims.MaxREFLX, 1, ub);
    EXPECT_NE(j.Out().find("dmax:500.0000 A"), std::string::npos) << j.Out();
    EXPECT_EQ(j.job.data.NREF(1, 2), 0);
    for (const Sx& x : Bottom(j.job)) {
        const float v2 = x.H[0] * x.H[0] + x.H[1] * x.H[1] + x.H[2] * x.H[2];
        EXPECT_NEAR(x.gam, 1.0f - x.H[2] * x.H[2] / v2, 1e-6f);
        if (x.hkl == std::array<int, 3>{0, 0, 1}) {
            EXPECT_EQ(x.gam, 0.0f);
        }
        if (x.hkl == std::array<int, 3>{1, 0, 0}) {
            EXPECT_EQ(x.gam, 1.0f);
        }
    }
    // A user d limit of 1 A: nothing beyond sin(theta)/lambda 0.5.
    j.job.codes.Dlim[0] = 1.0f;
    GENERATE_HKL_DRANGE(j.job, j.job.dims.MaxREFLX, 1);
    for (const Sx& x : Bottom(j.job)) EXPECT_LE(std::sqrt(x.H[0] * x.H[0] + x.H[1] * x.H[1] + x.H[2] * x.H[2]) / 8.0f, 0.5001f);
    EXPECT_NE(j.Out().find("limited by user to d > dmin:       1.000000 Angstroms"), std::string::npos);
}

TEST(Drange, TooManyReflectionsStops) {
    for (const int maxr : {40, 60}) {  // the generator list, then the room of both lists
        Testing::Data_Job j(100, maxr);
        Sx_Phase(j.job, "P 1");
        j.job.phase.phase[0].Nvk = maxr == 60 ? 1 : 0;
        j.job.crystal.phase[0].Kvec = {{0.0f, 0.0f, 0.5f}};
        j.job.patt.pattern[0].Thmax = maxr == 60 ? 28.0f : 60.0f;
        const std::string stop = Testing::Stop_Of([&] { GENERATE_HKL_DRANGE(j.job, maxr, 1); });
        EXPECT_NE(stop.find("Too many reflections"), std::string::npos) << maxr;
        EXPECT_NE(j.Out().find(" => Phase  1: more than " + LTCX_Format::Fmt_I(maxr, 8)), std::string::npos);
    }
}

}  // namespace
}  // namespace Korvel
