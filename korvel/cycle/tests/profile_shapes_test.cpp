// The normalised peak shapes by profile code, their shape-derivative
// factors, the three-pseudo-Voigt derivatives and the Pearson VII set-up.
#include "cycle/profile_shapes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "math/profile_finger.hpp"
#include "math/tof_profiles.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/profile_point.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

struct Shapes : ::testing::Test {
    Job_State job;
    PROFILE_POINT pp;
    Profile_Shape_Tables tables{NPATT};
    static constexpr int pattern = 2;
    static constexpr float H = 0.3f;

    void SetUp() override {
        pp.IPH = 3;
        pp.FWHM = pp.FWHM_R = H;
    }
    float& Eta() { return tables.ETA_CUR[Profile_Shape_Tables::Index(pp.IPH, pattern)]; }
    float& Eta_Right() { return tables.ETA_RIGHT[Profile_Shape_Tables::Index(pp.IPH, pattern)]; }
    void Set_M(float m) {
        Eta() = m;
        ASSERT_TRUE(PEARSON_VII_SETUP(pp, tables, pattern));
    }
    // The shape at the distance delta from the peak (x2 from the width of
    // the side that applies), with its DSHAPE.
    float At(int code, float delta, float* dshape = nullptr, float pos = 0.0f) {
        pp.DELTA = delta;
        const float w = code == 11 && delta > 0.0f ? pp.FWHM_R : pp.FWHM;
        const float x2 = (delta / w) * (delta / w);
        float v = -1.0f;
        EXPECT_TRUE(PROFILE_VALUE(job, pp, tables, pattern, code, x2, pos, v));
        if (dshape) *dshape = pp.DSHAPE;
        return v;
    }
    // Area over the position, by the midpoint rule in u with delta = H sinh(u)
    // (smooth, and the heavy tails decay exponentially in u).
    double Area(int code, float pos = 0.0f) {
        const int n = 200000;
        const double umax = 40.0, du = 2 * umax / n;
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            const double u = -umax + (i + 0.5) * du;
            sum += At(code, float(H * std::sinh(u)), nullptr, pos) * H * std::cosh(u) * du;
        }
        return sum;
    }
    // A Gaussian of unit area and unit width tabulated from -3 to 3 for the
    // angles 20 and 40 (the second twice the first).
    void Numerical_Gaussian() {
        auto& np = job.setup.profiles;
        np.NP_NPTS = 121;
        np.NP_NANG = 2;
        np.NP_ANGLES[0] = 20.0f;
        np.NP_ANGLES[1] = 40.0f;
        for (int i = 0; i < np.NP_NPTS; ++i) {
            const float x = -3.0f + 0.05f * float(i);
            np.NP_X[std::size_t(i)] = x;
            np.Shape[0][std::size_t(i)] = 0.93943727f * std::exp(-2.7725887f * x * x);
            np.Shape[1][std::size_t(i)] = 2.0f * np.Shape[0][std::size_t(i)];
        }
    }
};

TEST_F(Shapes, UnitAreaOfTheNormalisedCodes) {
    Eta() = 0.4f;
    for (int code : {0, 1, 2, 3, 5}) EXPECT_NEAR(Area(code), 1.0, 2e-5) << code;
    pp.W1 = 0.2f, pp.W2 = 0.15f, pp.SEP = 0.1f;
    EXPECT_NEAR(Area(4), 1.0, 2e-5);
    for (float m : {0.8f, 1.0f, 1.7f, 2.7f, 10.0f}) {
        Set_M(m);
        EXPECT_NEAR(Area(6), 1.0, 1e-4) << "m " << m;
    }
    Numerical_Gaussian();
    // Over the tabulated abscissae (below the first one the shape is
    // extrapolated from the first two).
    double area = 0.0;
    for (int i = 0; i < 60000; ++i)
        area += At(8, H * (-3.0f + 6.0f * (float(i) + 0.5f) / 60000.0f), nullptr, 20.0f) * H * 6e-4 / 6.0;
    EXPECT_NEAR(area, 1.0, 1e-4);
    for (float eta : {0.0f, 0.35f, 1.0f}) {
        Eta() = Eta_Right() = eta;
        EXPECT_NEAR(Area(11), 1.0, 2e-5) << eta;
    }
}

TEST_F(Shapes, HalfHeightAtOneHalfWidth) {
    for (int code : {0, 1, 2, 3}) EXPECT_NEAR(At(code, H / 2) / At(code, 0.0f), 0.5, 2e-6) << code;
    EXPECT_FLOAT_EQ(At(0, 0.0f), 0.93943727f / H);
}

TEST_F(Shapes, LimitsOfTheMixedShapesAreThePureOnes) {
    for (float delta : {0.0f, 0.05f, -0.2f, 0.7f}) {
        float d5, d0, d1, d4, d6;
        Eta() = 0.0f;
        EXPECT_FLOAT_EQ(At(5, delta, &d5), At(0, delta, &d0));
        EXPECT_FLOAT_EQ(d5, d0);
        Eta() = Eta_Right() = 0.0f;
        EXPECT_NEAR(At(11, delta), At(0, delta), 1e-6f / H);
        Eta() = 1.0f;
        EXPECT_FLOAT_EQ(At(5, delta, &d5), At(1, delta, &d1));
        EXPECT_FLOAT_EQ(d5, d1);
        Eta() = Eta_Right() = 1.0f;
        EXPECT_NEAR(At(11, delta), At(1, delta), 1e-6f / H);
        Eta() = 0.37f;
        pp.W1 = 0.3f, pp.W2 = 0.2f, pp.SEP = 0.0f;
        EXPECT_FLOAT_EQ(At(4, delta, &d4), At(5, delta, &d5));
        EXPECT_FLOAT_EQ(d4, d5);
        Set_M(1.0f);
        EXPECT_NEAR(At(6, delta, &d6), At(1, delta, &d1), 2e-6f / H);
        EXPECT_NEAR(d6, d1, 1e-5f);
    }
}

// Far in a wide window a Gaussian underflows to 0 in single precision
// (exp(-4 ln2 x2) < 1e-45 beyond about 6.3 widths): the mixed shapes give 0
// there, as their pure Gaussian limit does, and never 0/0.
TEST_F(Shapes, GaussianTailsUnderflowToZeroNotNan) {
    Eta() = 0.0f;
    pp.W1 = 0.3f, pp.W2 = 0.2f, pp.SEP = 0.0f;
    for (int code : {0, 4, 5})
        for (float delta : {6.08f * H, 8.0f * H}) {   // a denormal value, and 0
            float d = 1.0f;
            const float v = At(code, delta, &d);
            EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v < 1.0e-30f) << code << " " << delta;
            EXPECT_TRUE(std::isfinite(d)) << code << " " << delta;
        }
}

TEST_F(Shapes, DshapeIsMinusTheLogDerivativeInX2) {
    Eta() = 0.4f;
    Eta_Right() = 0.7f;
    pp.FWHM_R = 0.4f;
    Numerical_Gaussian();
    pp.W1 = 0.3f, pp.W2 = 0.2f, pp.SEP = 0.0f;  // the side terms share the argument only without separation
    // Every code of the table whose shape is computed here: not those of
    // the library (the axial-divergence and the time-of-flight shapes).
    const auto library = [](const Profile_Code& c) { return c.axial || c.rise_decay != Rise_Decay::None; };
    for (const Profile_Code& row : Profile_Code_Table) {
        if (library(row)) continue;
        const int code = row.code;
        if (code == 6) Set_M(1.7f);
        for (float side : {-1.0f, 1.0f}) {
            if (code == 8 && side < 0) continue;  // tabulated on r, one side is enough
            for (float x2 : {0.02f, 0.3f, 1.5f}) {
                const float w = code == 11 && side > 0 ? pp.FWHM_R : pp.FWHM;
                const auto ln_at = [&](double t) {
                    return std::log(double(At(code, side * w * float(std::sqrt(t)), nullptr, 30.0f)));
                };
                float ds = 0.0f;
                At(code, side * w * std::sqrt(x2), &ds, 30.0f);
                const double e = 2e-3 * x2;
                const double fd = -(ln_at(x2 + e) - ln_at(x2 - e)) / (2 * e);
                EXPECT_NEAR(ds, fd, 2e-3 * std::fabs(fd) + 2e-3)
                    << "code " << code << " x2 " << x2 << " side " << side;
            }
        }
    }
    // The shapes of the library leave it 0.
    for (const Profile_Code& row : Profile_Code_Table) {
        if (!library(row)) continue;
        const int code = row.code;
        pp.DSHAPE = 5.0f;
        pp.TOF_ALPHA = 0.2f, pp.TOF_BETA = 0.05f, pp.TOF_WIDTH = 3.0f, pp.TOF_D = 1.5f, pp.TOF_EXTRA = 1.0f;
        pp.TWOTH = 30.0f, pp.TWOTH0 = 30.1f;
        float ds = 1.0f;
        At(code, 0.1f, &ds);
        EXPECT_EQ(ds, 0.0f) << code;
    }
}

TEST_F(Shapes, LibraryShapesReceiveTheRecordsFields) {
    Eta() = 0.3f;
    pp.TWOTH = 40.05f, pp.TWOTH0 = 40.0f;
    const float v = At(7, 0.05f);
    // Without asymmetry the symmetric pseudo-Voigt of the width.
    const float g = 0.93943727f * std::exp(-2.7725887f * (0.05f / H) * (0.05f / H)) / H;
    const float l = 0.63661975f * H / (H * H + 4 * 0.05f * 0.05f);
    EXPECT_NEAR(v, 0.7f * g + 0.3f * l, 1e-4f * v);
    EXPECT_EQ(At(12, 0.05f), v);
    pp.TOF_ALPHA = 0.2f, pp.TOF_BETA = 0.05f, pp.TOF_WIDTH = 3.0f, pp.TOF_ETA = 0.4f;
    float lib = 0.0f;
    tof_profiles::Tof_Lorentzian = true;
    tof_profiles::Tof_Jorgensen(2.0f, 0.2f, 0.05f, 3.0f, 0.4f, lib);
    EXPECT_EQ(At(9, 2.0f), lib);
    tof_profiles::Tof_Lorentzian = false;
    tof_profiles::Tof_Jorgensen(2.0f, 0.2f, 0.05f, 3.0f, 0.4f, lib);
    EXPECT_EQ(At(10, 2.0f), lib);
    job.globals.value[Pattern_Globals::Index(Global_Slot::TOF_2Theta, pattern)] = 1.6f;
    pp.TOF_D = 1.2f, pp.TOF_EXTRA = 0.8f;
    tof_profiles::Tof_Jorgensen_Vondreele(2.0f, 1.2f, 0.2f, 0.05f, 3.0f, 0.4f, 0.8f, 1.6f, lib);
    EXPECT_EQ(At(13, 2.0f), lib);
}

TEST_F(Shapes, NumericalProfileInterpolatesAndExtrapolatesInAngle) {
    Numerical_Gaussian();
    const float at20 = At(8, 0.1f, nullptr, 20.0f);
    EXPECT_NEAR(At(8, 0.1f, nullptr, 30.0f), 1.5f * at20, 1e-5f * at20);
    // Beyond the last angle the last two angles extrapolate.
    EXPECT_NEAR(At(8, 0.1f, nullptr, 50.0f), 2.5f * at20, 1e-5f * at20);
    EXPECT_NEAR(At(8, 0.1f, nullptr, 10.0f), 0.5f * at20, 1e-5f * at20);
    float ds = 1.0f;
    EXPECT_EQ(At(8, 3.1f * H, &ds, 30.0f), 0.0f);  // beyond the last abscissa
    EXPECT_EQ(ds, 0.0f);
    EXPECT_NEAR(At(8, 0.0f, &ds, 20.0f), 0.93943727f / H, 1e-5f);
    EXPECT_EQ(ds, 0.0f);
}

TEST_F(Shapes, ThreePseudoVoigtDerivativesAgreeWithDifferences) {
    Eta() = 0.4f;
    pp.W1 = 0.25f, pp.W2 = 0.15f, pp.SEP = 0.08f;
    for (float delta : {-0.2f, 0.03f, 0.15f}) {
        const auto sum = [&]() { return double(At(4, delta)) * H; };
        struct Case {
            int mode;
            float* p;
        };
        for (Case c : {Case{1, &Eta()}, Case{2, &pp.W1}, Case{3, &pp.W2}, Case{4, &pp.SEP}}) {
            const float keep = *c.p, e = 1e-3f;
            *c.p = keep + e;
            const double up = sum();
            *c.p = keep - e;
            const double dn = sum();
            *c.p = keep;
            pp.DELTA = delta;
            float out = -99.0f;
            PV3_DERIVATIVE(pp, tables, pattern, c.mode, out);
            const double fd = (up - dn) / (2.0 * e);
            EXPECT_NEAR(out, fd, 1e-3 * std::fabs(fd) + 1e-4) << "mode " << c.mode << " delta " << delta;
        }
        float out = 3.0f;
        PV3_DERIVATIVE(pp, tables, pattern, 5, out);
        EXPECT_EQ(out, 3.0f);
    }
}

TEST(AsymTerms, GaussianDerivativeForms) {
    struct Case {
        float z, fa, fb;
    };  // 2 z exp(-z^2) and its product with 4 z^2 - 3, by hand
    for (auto c : {Case{0.0f, 0.0f, 0.0f}, Case{0.5f, 0.7788008f, -1.5576016f},
                   Case{1.0f, 0.7357589f, 0.7357589f}, Case{-1.0f, -0.7357589f, -0.7357589f}}) {
        float fa, fb;
        ASYM_TERMS(c.z, fa, fb);
        EXPECT_NEAR(fa, c.fa, 1e-6f) << c.z;
        EXPECT_NEAR(fb, c.fb, 2e-6f) << c.z;
    }
}

TEST(PearsonVii, NormalisationAgreesWithGammaFunctions) {
    // On the table's nodes and their shifts by whole numbers (the recurrence),
    // up to m = 20.
    for (int j = 0; j <= 19; ++j)
        for (int i = 0; i < 51; ++i) {
            const float m = 0.6f + 0.02f * float(i) + float(j);
            if (m > 20.0f) continue;
            PV7_COEFS c;
            ASSERT_TRUE(Pearson_VII_Coefs(m, c));
            const double md = m;
            const double ref = 2 * std::tgamma(md) * std::sqrt(std::pow(2.0, 1 / md) - 1) /
                               (std::sqrt(M_PI) * std::tgamma(md - 0.5));
            EXPECT_NEAR(c.PV7_C / ref, 1.0, 2e-5) << "m " << m;
            // d ln C/dm = B'/B - ln2 u/(2 w^2 m^2); the kept B'(0.60) is 6e-5
            // off the digamma value, and the recurrence multiplies that by
            // up to six.
            const double dm = 1e-5;
            const auto lnc = [](double x) {
                return std::log(2 * std::tgamma(x) * std::sqrt(std::pow(2.0, 1 / x) - 1) /
                                std::tgamma(x - 0.5));
            };
            EXPECT_NEAR(c.PV7_DLNC, (lnc(md + dm) - lnc(md - dm)) / (2 * dm), 4e-4) << m;
        }
    // Between the nodes too (interpolated with the tabulated slopes), from
    // 0.6 to 20.
    for (float m = 0.601f; m < 20.0f; m += 0.0137f) {
        PV7_COEFS c;
        ASSERT_TRUE(Pearson_VII_Coefs(m, c));
        const double ref = 2 * std::tgamma(double(m)) * std::sqrt(std::pow(2.0, 1 / double(m)) - 1) /
                           (std::sqrt(M_PI) * std::tgamma(double(m) - 0.5));
        EXPECT_NEAR(c.PV7_C / ref, 1.0, 2e-5) << "m " << m;
    }
}

TEST(PearsonVii, TableRowsHaveTheKeptValues) {
    EXPECT_EQ(PV7_RATIO_TABLE.front().B, 0.156535f);
    EXPECT_EQ(PV7_RATIO_TABLE.front().dB, 1.390576f);
    EXPECT_EQ(PV7_RATIO_TABLE[20].m, 1.00f);
    EXPECT_EQ(PV7_RATIO_TABLE[20].B, 0.564190f);
    EXPECT_EQ(PV7_RATIO_TABLE[20].dB, 0.782274f);
    EXPECT_EQ(PV7_RATIO_TABLE.back().m, 1.62f);
    EXPECT_EQ(PV7_RATIO_TABLE.back().dB, 0.511296f);
}

// Every code of the table has its shape in the profile routine: a value at
// the peak, finite and above 0, and a code beside the table has none.
TEST_F(Shapes, EveryCodeOfTheTableHasItsShape) {
    Numerical_Gaussian();
    for (const Profile_Code& c : Profile_Code_Table) {
        SCOPED_TRACE(c.code);
        Eta() = 0.3f;
        Eta_Right() = 0.3f;
        if (c.shape == Peak_Shape::Pearson_VII) Set_M(1.7f);
        // A time-of-flight peak: its rise and decay, variance and d.
        pp.TOF_ALPHA = 0.2f, pp.TOF_BETA = 0.05f, pp.TOF_WIDTH = 20.0f, pp.TOF_ETA = 0.2f, pp.TOF_D = 1.5f;
        const float v = At(c.code, 0.0f, nullptr, 30.0f);
        EXPECT_TRUE(std::isfinite(v) && v > 0.0f) << v;
    }
    float v = 1.0f;
    for (const int code : {-1, int(Profile_Code_Table.size())})
        EXPECT_FALSE(PROFILE_VALUE(job, pp, tables, pattern, code, 0.0f, 0.0f, v)) << code;
}

TEST_F(Shapes, RefusedRequestsReturnFalseAndStopWithTheirTexts) {
    PV7_COEFS c;
    EXPECT_TRUE(Pearson_VII_Coefs(0.6f, c));
    EXPECT_FALSE(Pearson_VII_Coefs(0.59f, c));
    EXPECT_EQ(c.PV7_C, 0.0f);
    float v = 1.0f;
    EXPECT_FALSE(PROFILE_VALUE(job, pp, tables, pattern, int(Profile_Code_Table.size()), 0.1f, 0.0f, v));
    EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(PROFILE_VALUE(job, pp, tables, pattern, -1, 0.1f, 0.0f, v));

    Recording_Hooks* hooks = Testing::Record_Messages(job);
    Testing::Temp_Folder dir("pv7_stop");
    auto f = std::make_unique<Run_Channel>("job.out", Run_Channel::Kind::write_kept);
    ASSERT_TRUE(f->Open());
    job.run.files.Attach(7, std::move(f));
    EXPECT_THROW(PEARSON_VII_STOP(job, 0.59f), Run_Stop);
    job.run.files.Close_All(true);
    std::ifstream in("job.out");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "\n\n => Unacceptable M value in calculating Pearson VII function  0.59\n\n\n");
    ASSERT_FALSE(hooks->stop_boxes.empty());
    EXPECT_EQ(hooks->stop_boxes.back(), " Pearson VII M-value unacceptable!");
    EXPECT_THROW(PROFILE_CODE_STOP(job), Run_Stop);
    EXPECT_EQ(hooks->stop_boxes.back(), " Illegal profile function request");
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// The vector-lane pseudo-Voigts against the library's plain profile (one
// point at a time, its own exponential), inside and beyond the six widths of
// the Gaussian, pure and mixed shapes: the same value and derivatives to the
// exponential's error. The window refuses a point that is not finite.
TEST(PseudoVoigtLanes, PairsAndWindowMatchTheLibraryProfile) {
    Pseudo_Voigt_Lanes l;
    const float pos = 41.3f;
    std::array<float, 20> x{};
    int m = 0;
    for (float eta : {0.0f, 0.35f, 1.0f})
        for (float h : {0.05f, 0.4f})
            for (float r : {0.0f, -0.3f, 1.7f, -5.9f, 6.5f}) {
                if (m == Pseudo_Voigt_Lanes::Size) break;
                l.d[std::size_t(m)] = (pos + r * h) - pos;   // as the library forms it
                l.h[std::size_t(m)] = h;
                l.eta[std::size_t(m)] = eta;
                ++m;
            }
    Pseudo_Voigt_Pairs(l, m);
    for (int j = 0; j < m; ++j) {
        const std::size_t u = std::size_t(j);
        float dt = 0, dg = 0, de = 0, ds = 0, dd = 0, v = 0;
        ASSERT_TRUE(LTCX_PowderProfiles_Finger::Prof_Val(l.eta[u], l.h[u], 0.0f, 0.0f, pos + l.d[u], pos, dt, dg, de,
                                                        ds, dd, v, false, false));
        auto near = [&](float a, float b, const char* what) {
            EXPECT_NEAR(a, b, 1e-6f * std::fabs(b) + 1e-9f) << what << " pair " << j;
        };
        near(l.p[u], v, "value");
        near(l.dpos[u], dt, "position");
        near(l.dh[u], dg, "width");
        near(l.deta[u], de, "eta");
        if (v <= 1e-6f) continue;   // the ratios serve only above the floor of the TCH factors
        near(l.r_pos[u], dt / v, "position ratio");
        near(l.r_h[u], dg / v, "width ratio");
        near(l.r_eta[u], de / v, "eta ratio");
    }
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = pos + 0.05f * (float(i) - 10.0f);
    std::array<float, 20> v{};
    ASSERT_TRUE(Pseudo_Voigt_Window(x.data(), int(x.size()), pos, 0.35f, 0.2f, v.data()));
    for (std::size_t i = 0; i < x.size(); ++i) {
        float dt = 0, dg = 0, de = 0, ds = 0, dd = 0, p = 0;
        LTCX_PowderProfiles_Finger::Prof_Val(0.35f, 0.2f, 0.0f, 0.0f, x[i], pos, dt, dg, de, ds, dd, p, false, false);
        EXPECT_NEAR(v[i], p, 1e-6f * p) << i;
    }
    x[7] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Pseudo_Voigt_Window(x.data(), int(x.size()), pos, 0.35f, 0.2f, v.data()));
    x[7] = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(Pseudo_Voigt_Window(x.data(), int(x.size()), pos, 0.35f, 0.2f, v.data()));
}

// The pairs of one reflection, its width and eta given once, against the
// same values in every lane: every result to the bit, for a full set of
// lanes and a part one (the vector loop's tail), near and far from the peak.
TEST(PseudoVoigtLanes, OneWidthForAllPairsKeepsEveryBit) {
    for (int m : {Pseudo_Voigt_Lanes::Size, 13})
        for (float eta : {0.0f, 0.42f, 1.0f}) {
            const float h = 0.173f;
            Pseudo_Voigt_Lanes each, one;
            for (int j = 0; j < m; ++j) {
                const std::size_t u = std::size_t(j);
                each.d[u] = one.d[u] = h * (0.37f * float(j) - 9.1f);
                each.h[u] = h;
                each.eta[u] = eta;
                one.h[u] = std::numeric_limits<float>::quiet_NaN();   // unread
                one.eta[u] = std::numeric_limits<float>::quiet_NaN();
            }
            Pseudo_Voigt_Pairs(each, m);
            Pseudo_Voigt_Pairs(one, m, h, eta);
            auto same = [&](const std::array<float, Pseudo_Voigt_Lanes::Size>& a,
                            const std::array<float, Pseudo_Voigt_Lanes::Size>& b, const char* what) {
                for (int j = 0; j < m; ++j)
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(a[std::size_t(j)]), std::bit_cast<std::uint32_t>(b[std::size_t(j)]))
                        << what << " pair " << j << " of " << m << ", eta " << eta;
            };
            same(each.p, one.p, "value");
            same(each.dpos, one.dpos, "position");
            same(each.dh, one.dh, "width");
            same(each.deta, one.deta, "eta");
            same(each.r_pos, one.r_pos, "position ratio");
            same(each.r_h, one.r_h, "width ratio");
            same(each.r_eta, one.r_eta, "eta ratio");
        }
}

}  // namespace
}  // namespace Korvel
