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
#include "cycle/tests/case_file.hpp"
#include "crystal/reflection_generation.hpp"
#include "crystal/reflections.hpp"
#include "data/tests/data_job.hpp"
#include "math/fixed_format.hpp"
#include "setup/setup.hpp"
#include "state/closing_blocks.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/int_data.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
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
    EXPECT_NE(j.Out().find("dmax: 500.0000 A"), std::string::npos) << j.Out();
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

// Cases of satellite_classes.py: the classes (rotations and -1) of every
// node, node + q and node - q in range, by brute force; the stored list holds
// a member of each and no two vectors related by a rotation.
TEST(Drange, SatelliteClassesAgreeWithBruteForce) {
    const auto files = Testing::Case_Files("KORVEL_SATELLITE_CASES", "satellites_");
    if (files.empty()) GTEST_SKIP() << "run by satellite_classes.py";
    for (const auto& f : files) {
        const Testing::Case c = Testing::Read_Case(f);
        std::ifstream in(f);
        std::string word, hall;
        in >> word;
        std::getline(in, hall);
        hall.erase(0, hall.find_first_not_of(' '));
        const auto& cell = c.at("cell");
        const auto& rng = c.at("range");
        Testing::Data_Job j(100, 20000);
        Sx_Phase(j.job, hall, {float(cell[0]), float(cell[1]), float(cell[2]), float(cell[3]), float(cell[4]), float(cell[5])});
        j.job.int_data.At(1, 1).Lambda = float(rng[0]);
        j.job.patt.pattern[0].Thmin = float(rng[1]);
        j.job.patt.pattern[0].Thmax = float(rng[2]);
        j.job.phase.phase[0].Nvk = 1;
        const auto& q = c.at("q");
        j.job.crystal.phase[0].Kvec = {{float(q[0]), float(q[1]), float(q[2])}};
        GENERATE_HKL_DRANGE(j.job, j.job.dims.MaxREFLX, 1);
        const auto& R = c.at("rotations");
        const std::size_t nrot = R.size() / 9;
        // Keys of v under the rotations (with -1 when `friedel`): the largest quadrupled image.
        auto key = [&](const V3& v, bool friedel) {
            std::array<long, 3> best{-99999, -99999, -99999};
            for (std::size_t r = 0; r < nrot; ++r) {
                std::array<long, 3> m{};
                for (std::size_t k = 0; k < 3; ++k) {
                    double t = 0.0;
                    for (std::size_t a = 0; a < 3; ++a) t += v[a] * R[9 * r + 3 * a + k];
                    m[k] = std::lround(4.0 * t);
                }
                best = std::max(best, m);
                if (friedel) best = std::max(best, {-m[0], -m[1], -m[2]});
            }
            return best;
        };
        std::set<std::array<long, 3>> expected, got, rotation_keys;
        const auto& keys = c.at("keys");
        for (std::size_t i = 0; i + 2 < keys.size(); i += 3)
            expected.insert({std::lround(keys[i]), std::lround(keys[i + 1]), std::lround(keys[i + 2])});
        const float smax = std::sin(float(rng[2]) / 2.0f * float(M_PI) / 180.0f) / float(rng[0]);
        for (const Sx& x : Bottom(j.job)) {
            EXPECT_TRUE(rotation_keys.insert(key(x.H, false)).second) << f << ": " << x.H[0] << " " << x.H[1] << " " << x.H[2];
            const bool origin = x.hkl == std::array<int, 3>{0, 0, 0};
            const float s = LTCX_Reflections_Utilities::Hs_R({x.H[0], x.H[1], x.H[2]}, j.job.crystal.phase[0].Cell);
            const float smin = std::max(std::sin(float(rng[1]) / 2.0f * float(M_PI) / 180.0f) / float(rng[0]), 0.001f);
            if (!origin || (s >= smin && s <= smax)) got.insert(key(x.H, true));
        }
        EXPECT_EQ(got, expected) << f << ": " << got.size() << " classes stored, " << expected.size() << " by brute force";
    }
}

// The run set-up hands the control file's wavelength and UB matrix to the
// builder.
TEST(Drange, SetupPassesTheGivenUbMatrix) {
    Testing::Data_Job j(100, 4000);
    Sx_Phase(j.job, "-P 4 2 3");
    j.job.kvc.Cry = 4;
    auto& sx = j.job.closing.sxtal;
    sx.Lambda = 1.2f;   // a calculation job's wavelength is its block's, not the 1 A of no file
    sx.UB_Given = true;
    sx.UB = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    REFLECTION_SOURCE(j.job, 1, 1);
    int tilted = 0;
    for (const Sx& x : Bottom(j.job)) {
        const float v2 = x.H[0] * x.H[0] + x.H[1] * x.H[1] + x.H[2] * x.H[2];
        EXPECT_NEAR(x.gam, 1.0f - x.H[2] * x.H[2] / v2, 1e-6f);
        // 2theta at 1.2 A in the cubic cell of 4 A: sin(theta) = 1.2 |H| / 8.
        EXPECT_NEAR(x.tth, 2.0 * std::asin(1.2 * std::sqrt(double(v2)) / 8.0) * 180.0 / 3.14159265358979, 1e-3);
        tilted += x.gam < 0.99f;
    }
    EXPECT_GT(tilted, 0);
    EXPECT_FLOAT_EQ(j.job.int_data.At(1, 1).Lambda, 1.2f);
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

namespace Korvel {
namespace {

// One reflection in slot 1 of pattern 1, phase 1, F^2 = 400, with the
// extinction parameters 1 to 6 refined as parameters 1 to 6.
struct Ext_Job : Testing::Data_Job {
    Ext_Job() : Data_Job(100, 100) {
        job.work.refl.FF(0, 0) = 400.0f;
        for (int e = 1; e <= 7; ++e) {
            job.phase_params.number[Phase_Params::Index(1, Phase_Slot::Ext(e), 1)] = e;
            Ext(e) = 0.0f;
        }
    }
    float& Ext(int e) { return job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Ext(e), 1)]; }
    float& Refs(int c) { return job.work.refl.REFS(0, std::size_t(c - 1), 0); }
    float Corr() const { return job.work.refl.CORR(0, 0); }
    float Deriv(int m) const { return job.work.param.DERIV(std::size_t(m - 1)); }
    bool Run(const V3& H, float s2, float lambda = 1.2f) { return EXTINCTION_CORRECTION(job, 1, 1, 1, H, s2, lambda); }
};

TEST(Extinction, BaseValueOriginAndClusterData) {
    Ext_Job j;
    j.job.crystal.phase[0].Ext_Model = 1;
    j.Ext(1) = 0.3f;
    j.job.phase.In_Pattern(1, 1).Jtyp = -1;
    j.Refs(6) = 2.5f;
    j.Run({0, 0, 0}, 0.0f);
    EXPECT_FLOAT_EQ(j.Corr(), 2.5f);
    // A satellite of a phase with negative vectors and EFF_MOMENT: b = Nvk.
    Ext_Job s;
    s.job.phase.phase[0].Nvk = 3;
    s.job.phase.phase[0].Nvk_Sign = "Y";
    s.job.phase.phase[0].Eff_Moment = true;
    s.job.work.refl.IHKL(0, 0) = 2;
    s.Run({1, 0, 0.5f}, 0.02f);
    EXPECT_FLOAT_EQ(s.Corr(), 3.0f);
    // Cluster intensities carry their own factor in column 1.
    s.job.int_data.At(1, 1).iPow = -2;
    s.Refs(1) = 0.75f;
    s.job.crystal.phase[0].Ext_Model = 4;
    s.Run({1, 2, 3}, 0.1f);
    EXPECT_FLOAT_EQ(s.Corr(), 0.75f);
}

TEST(Extinction, ModelFourWithoutExtinctionGivesOne) {
    Ext_Job j;
    j.job.crystal.phase[0].Ext_Model = 4;
    const V3 H{1, 2, 3};
    const float s2 = 0.09f, lambda = 1.2f;
    j.Run(H, s2, lambda);
    EXPECT_FLOAT_EQ(j.Corr(), 1.0f);
    const double st = lambda * 0.3, s2t = 2 * st * std::sqrt(1 - st * st);
    const double t = 1.0e-6 * lambda * lambda * lambda * 400.0 / (4 * s2 * s2t);
    const double c[6] = {1, 4, 9, 2, 3, 6};
    for (int e = 1; e <= 6; ++e) EXPECT_NEAR(j.Deriv(e), -400.0 * c[e - 1] * t / 2, 1e-6 * 400 * c[e - 1] * t) << e;
}

// For every model, with b = 2.5: DERIV x CORR is the derivative of FF x CORR
// (central differences of the correction itself).
TEST(Extinction, DerivativesAgreeWithCentralDifferences) {
    struct Case {
        int model;
        std::vector<float> ext;
    };
    const std::vector<Case> cases{{1, {0.8f}},
                                  {2, {0.6f, 0.4f}},
                                  {3, {0.6f, 0.4f}},
                                  {2, {0.0f, 0.4f}},  // r = 0: the limit of x / r
                                  {3, {0.0f, 0.4f}},
                                  {4, {0.5f, 0.3f, 0.2f, 0.1f, -0.05f, 0.08f}}};
    const V3 H{1, 2, 3};
    const float s2 = 0.09f;
    for (const Case& c : cases) {
        Ext_Job j;
        j.job.crystal.phase[0].Ext_Model = c.model;
        j.job.phase.In_Pattern(1, 1).Jtyp = -1;
        j.Refs(6) = 2.5f;
        j.Refs(1) = 0.02f;  // a, A, B of the two-parameter models
        j.Refs(2) = 0.6f;
        j.Refs(3) = 0.3f;
        for (std::size_t e = 0; e < c.ext.size(); ++e) j.Ext(int(e) + 1) = c.ext[e];
        j.Run(H, s2);
        const float corr = j.Corr();
        if (c.ext[0] > 0.0f) {
            EXPECT_LT(corr, 2.5f * 0.99f) << c.model;
        }
        std::vector<float> d(c.ext.size());
        for (std::size_t e = 0; e < c.ext.size(); ++e) d[e] = j.Deriv(int(e) + 1);
        for (std::size_t e = 0; e < c.ext.size(); ++e) {
            const float step = 1.0e-2f;
            auto at = [&](float v) {
                j.Ext(int(e) + 1) = v;
                j.Run(H, s2);
                j.Ext(int(e) + 1) = c.ext[e];
                return double(j.Corr()) * 400.0;
            };
            const double numeric = (at(c.ext[e] + step) - at(c.ext[e] - step)) / (2 * step) / corr;
            EXPECT_NEAR(d[e], numeric, 2e-3 * std::max(1.0, std::fabs(numeric))) << c.model << " Ext" << e + 1;
        }
    }
}

TEST(Extinction, SinThetaBeyondOneAndZeroGWarn) {
    for (const int model : {1, 2, 3, 4}) {
        Ext_Job j;
        j.job.crystal.phase[0].Ext_Model = model;
        j.Ext(1) = 0.5f;
        j.Ext(2) = 0.4f;
        EXPECT_TRUE(EXTINCTION_CORRECTION(j.job, 1, 1, 1, {1, -2, 3}, 1.0f, 1.2f, false)) << model;
        EXPECT_FALSE(j.job.run.EXTINCTION_WARNING);  // a parallel caller sets it itself
        EXPECT_TRUE(j.Run({1, -2, 3}, 1.0f)) << model;
        EXPECT_FLOAT_EQ(j.Corr(), 1.0f);
        EXPECT_TRUE(j.job.run.EXTINCTION_WARNING);
        EXPECT_EQ(j.job.run.EXTINCTION_WARNING_TEXT,
                  " ----> WARNING!: Extinction correction fixed to 1.0 for reflection:     1.00   -2.00    3.00"
                  "  Check cell parameters !!!");
    }
    // g = 0: no extinction, no derivative of g, and a warning naming the phase.
    for (const int model : {2, 3}) {
        Ext_Job j;
        j.job.crystal.phase[0].Ext_Model = model;
        j.Ext(1) = 0.5f;
        j.job.work.param.DERIV(1) = -7.0f;
        EXPECT_FALSE(j.Run({1, 2, 3}, 0.09f));
        EXPECT_FLOAT_EQ(j.Corr(), 1.0f);
        EXPECT_EQ(j.Deriv(2), -7.0f);
        EXPECT_NE(j.job.run.EXTINCTION_WARNING_TEXT.find("for phase 1"), std::string::npos);
    }
    // A negative isotropic parameter is reset in the table.
    Ext_Job n;
    n.job.crystal.phase[0].Ext_Model = 1;
    n.Ext(1) = -0.2f;
    n.Run({1, 2, 3}, 0.09f);
    EXPECT_FLOAT_EQ(n.Ext(1), 1.0e-5f);
}

}  // namespace
}  // namespace Korvel
