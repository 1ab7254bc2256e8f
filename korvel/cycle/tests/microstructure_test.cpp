// Strain, size and shift models of a reflection: the scales, the cases that
// can be worked by hand, symmetry invariance of the Laue-class models, the
// generalized strain against a numpy propagation, and every derivative
// array against central differences.
#include "cycle/microstructure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "cycle/cw_general.hpp"
#include "cycle/micro_harmonics.hpp"
#include "math/harmonics.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/microstructure_model.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/tests/recording.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

using LTCX_Math::Mat3;
using LTCX_Math::Vec3;

// One reflection with what the width and shift routines take: Q is the squared length of the
// reciprocal vector, and M holds the factors of h^2, k^2, l^2, hk, hl and kl on and above its
// diagonal.
struct Reflection {
    float h, k, l, Q;
    Mat3<float> M;
};

// A model on the cell (lengths, angles) at constant wavelength 1.5406.
Microstructure_Model Model(Vec3<float> lengths, Vec3<float> angles, char frame = 'C') {
    // The cell check does not abort, so a rejected cell is reported and the caller still gets a
    // model. Lambda holds two wavelengths so that the choice between them shows in the size scale,
    // and MaxREFLX is the highest reflection number STRAIN accepts.
    Microstructure_Model m;
    EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell(lengths, angles, m.cell, frame));
    m.Lambda = {1.5406f, 1.5444f};
    m.MaxREFLX = 100;
    return m;
}

// Q is the quadratic form v G v with the reciprocal metric. On the cubic cell a = 4 used in many
// tests, (2, 0, 0) gives 4/16 = 0.25 and (1, 2, 3) gives 14/16 = 0.875.
Reflection Refl(const Microstructure_Model& m, float h, float k, float l) {
    const auto& g = m.cell.GR;
    Reflection r{h, k, l, 0.0f, {}};
    const float v[3] = {h, k, l};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.Q += v[i] * g[i][j] * v[j];
    // M is triangular: the off-diagonal terms are doubled and the lower half stays zero, so
    // summing M[i][j] v[i] v[j] over i <= j gives the same Q as the full symmetric sum above.
    r.M[0][0] = g[0][0], r.M[1][1] = g[1][1], r.M[2][2] = g[2][2];
    r.M[0][1] = 2 * g[0][1], r.M[0][2] = 2 * g[0][2], r.M[1][2] = 2 * g[1][2];
    return r;
}

// Calls STRAIN as reflection 1, within the limit set by Model. The width starts at -1, so a call
// that forgets to write it cannot pass for a zero result; a null der asks for the value alone.
float Strain(const Microstructure_Model& m, const Reflection& r, float* der = nullptr) {
    float w = -1.0f;
    EXPECT_TRUE(STRAIN(m, 1, r.h, r.k, r.l, w, r.Q, r.M, der));
    return w;
}
// Same pattern as Strain. The wavelength number is 1-based, and kvec matters to size model 8,
// which the selection test calls with two values of it.
float Size(const Microstructure_Model& m, const Reflection& r, float* der = nullptr, int wavelength = 1,
           int kvec = 0) {
    float w = -1.0f;
    SIZE_BROADENING(m, 1, wavelength, r.h, r.k, r.l, w, r.Q, r.M, der, kvec);
    return w;
}
// G enters as a factor of the Laue-form and condition shifts, while x is the factor that model 2
// multiplies by tan(theta); the other tests leave x at 0.
float Shift(const Microstructure_Model& m, const Reflection& r, float G, float* der = nullptr,
            float x = 0.0f) {
    float w = -1.0f;
    HKL_SHIFTS(m, 1, 1, r.h, r.k, r.l, G, w, r.Q, r.M, der, x);
    return w;
}

// Every derivative entry of value() against a central difference in the
// coefficient array coefs (float arithmetic, so the tolerance is relative to
// the largest term).
void Check_Derivatives(const std::function<float(float*)>& value, float* coefs, int n,
                       const std::string& what) {
    // Left unset on purpose: value(der) has to fill the whole array, since the entries from n
    // onwards are compared with zero below. The callback must read the same storage that coefs
    // points to, or the perturbations would have no effect.
    float der[N_Micro_Derivatives];
    const float w = value(der);
    for (int j = 0; j < n; ++j) {
        const float keep = coefs[j];
        // The step is relative with a floor: a coefficient of 0.3 moves by 0.001, one of 20 by
        // 0.02. Smaller steps would drown the difference of two float widths in rounding.
        const float e = 1e-3f * std::max(1.0f, std::fabs(keep));
        coefs[j] = keep + e;
        const double up = value(nullptr);
        coefs[j] = keep - e;
        const double dn = value(nullptr);
        // Put back before the next entry, so each difference varies one coefficient and the
        // caller's model comes out unchanged.
        coefs[j] = keep;
        const double fd = (up - dn) / (2.0 * double(e));
        // The part proportional to w covers cancellation in up - dn, which is large when a
        // coefficient has little weight in a large width; the 1e-12 keeps the bound above zero
        // when both are zero.
        EXPECT_NEAR(der[j], fd,
                    2e-3 * (std::fabs(fd) + std::fabs(w) / std::max(1.0f, std::fabs(keep))) + 1e-12)
            << what << " entry " << j + 1;
    }
    for (int j = n; j < N_Micro_Derivatives; ++j)
        EXPECT_EQ(der[j], 0.0f) << what << " unused entry " << j + 1;
}

// 8 ln 2 turns a Gaussian variance into a squared full width at half maximum, (180/pi)^2 turns
// squared radians into squared degrees, and 1e-8 is the square of a 1e-4 coefficient unit. The
// product is 1.8203743e-4.
const double K0 = 8 * std::log(2.0) * std::pow(180 / M_PI, 2) * 1e-8;

TEST(Strain, ScalesOfTheDataKinds) {
    auto m = Model({4, 4, 4}, {90, 90, 90});
    EXPECT_NEAR(Strain_Scale_K0(m), K0, 1e-11);
    EXPECT_NEAR(Strain_Scale_K0(m), 1.8203743e-4, 1e-11);
    m.Dtt1_Eff = 6000.0f;
    m.Uni = 1;
    EXPECT_FLOAT_EQ(Strain_Scale_K0(m), 2.5e-9f * 6000.0f * 6000.0f);
    m.Uni = 2;
    EXPECT_FLOAT_EQ(Strain_Scale_K0(m), 1.0e-8f * 6000.0f);
    m.Uni = 10;
    EXPECT_EQ(Strain_Scale_K0(m), 0.0f);
    m.Uni = 0;
    EXPECT_NEAR(Size_Scale_K1(m, 1), 0.36 / (M_PI * M_PI) * 1.5406, 1e-8);
    EXPECT_NEAR(Size_Scale_K1(m, 1), 0.036475625 * 1.5406, 1e-8);
    EXPECT_NEAR(Size_Scale_K1(m, 2), 0.036475625 * 1.5444, 1e-8);  // the second wavelength
}

TEST(Strain, HandWorkedCasesOfEachFamily) {
    auto m = Model({4, 4, 4}, {90, 90, 90});
    m.S = {0.3f, 0.2f, 0.5f, 0.7f};
    // Str 0, model 2: (2, 0, 0), a = 4, Q = 0.25: t = 2.
    m.Strain_Model = 2;
    float der[21];
    // With t = 2 and S1 = 0.3 the width is K0 (0.6)^2 = 0.36 K0, and its slope in S1 is 2 t^2 S1
    // K0 = 8 x 0.3 K0.
    EXPECT_NEAR(Strain(m, Refl(m, 2, 0, 0), der), K0 * 0.36, 1e-10);
    EXPECT_NEAR(der[0], 8 * K0 * 0.3, 1e-10);
    // Model 9 at (0, 0, 1): S1 + S2, unscaled, even for data kind 10.
    m.Strain_Model = 9;
    m.Uni = 10;
    EXPECT_FLOAT_EQ(Strain(m, Refl(m, 0, 0, 1)), 0.5f);
    // Data kind 10 is still set, so model 2 vanishes with its scale on the very reflection that
    // gave 0.36 K0 before; this contrasts with model 9.
    m.Strain_Model = 2;
    EXPECT_EQ(Strain(m, Refl(m, 2, 0, 0)), 0.0f);
    // Back to constant wavelength; otherwise the zero scale would carry over into the cases below.
    m.Uni = 0;
    // Str 1, Laue 14 at (1, 1, 0): T1 = 2, T2 = 1.
    m.Str = 1, m.Strain_Model = 14;
    const auto r110 = Refl(m, 1, 1, 0);
    // The quartic form is linear in S and divided by Q^2. Here Q = 2/16 = 0.125 and the sum is
    // 0.8, so W = 51.2 K0.
    EXPECT_NEAR(Strain(m, r110), K0 * (2 * 0.3 + 0.2) / (r110.Q * r110.Q), 1e-9);
    // Str 4, Laue 14 along [100]: K00, K41, K61, K81 = 1, 1, 0.5625, 1.
    m.Str = 4;
    // The harmonic sum is squared, unlike the quartic one: s = 0.3 + 0.2 + 0.28125 + 0.7 =
    // 1.48125. The derivative for a coefficient is therefore 2 K0 s times its own harmonic, 0.5625
    // for the third.
    const double s = 0.3 + 0.2 + 0.5625 * 0.5 + 0.7;
    EXPECT_NEAR(Strain(m, Refl(m, 2, 0, 0), der), K0 * s * s, 1e-9);
    EXPECT_NEAR(der[2], 2 * K0 * s * 0.5625, 1e-9);
    m.Strain_Model = 0;  // no harmonics
    // der still holds the harmonic derivatives of the previous model, so the loop after this also
    // shows that a code without harmonics clears them.
    EXPECT_EQ(Strain(m, Refl(m, 2, 0, 0), der), 0.0f);
    for (float d : der) EXPECT_EQ(d, 0.0f);
    // Str 1 without a Laue code falls to the generalized model.
    m.Str = 1;
    // The three codes lie outside 1 to 14 and differ from -2, the values used for Laue classes
    // here. The copy g differs in Str alone, so both calls must take the same route and exact
    // equality is fair.
    for (int code : {0, -1, 15}) {
        m.Strain_Model = code;
        auto g = m;
        g.Str = 7;
        EXPECT_EQ(Strain(m, Refl(m, 1, 2, 3)), Strain(g, Refl(m, 1, 2, 3))) << code;
    }
}

// Along a cell axis each closed-form model reduces to the variance of that
// axis alone: W = K0 (factor x S_axis)^2 whatever the other coefficients.
TEST(Strain, ClosedFormsAlongTheAxes) {
    // axis is the 0-based index into S of the one coefficient that should count, and factor is
    // what multiplies it before squaring. Model 1 keeps the factor 2 at (3, 0, 0), as model 2 does
    // at (2, 0, 0): these widths are relative to Q.
    struct Case { int model; Vec3<float> lengths, angles, hkl; int axis; double factor; };
    const double a = 4.2, c = 6.1;
    for (auto t : {Case{1, {4.2f, 4.2f, 6.1f}, {90, 90, 90}, {3, 0, 0}, 0, 2.0},
                   Case{2, {4.2f, 4.2f, 6.1f}, {90, 90, 90}, {2, 0, 0}, 0, 2.0},
                   Case{5, {4.2f, 5.3f, 6.1f}, {90, 90, 90}, {2, 0, 0}, 0, 2.0},
                   Case{5, {4.2f, 5.3f, 6.1f}, {90, 90, 90}, {0, 3, 0}, 1, 2.0},
                   Case{6, {4.2f, 5.3f, 6.1f}, {90, 90, 90}, {0, 0, 2}, 2, 2.0},
                   Case{8, {4.2f, 4.2f, 6.1f}, {90, 90, 120}, {0, 0, 2}, 1, c * c},
                   Case{10, {4.2f, 5.3f, 6.1f}, {90, 90, 90}, {2, 0, 0}, 0, a * a},
                   Case{11, {4.2f, 5.3f, 6.1f}, {90, 90, 90}, {2, 0, 0}, 0, a * a},
                   Case{7, {4.2f, 5.3f, 6.1f}, {90, 90, 90}, {0, 0, 3}, 0, 1.0}}) {
        auto m = Model(t.lengths, t.angles);
        // Eight different nonzero coefficients, so that one leaking in from another axis shifts
        // the result far beyond the tolerance.
        m.S = {0.3f, 0.2f, 0.5f, 0.7f, 0.4f, 0.6f, 0.8f, 0.9f};
        if (t.model == 6) m.S[0] = 0.0f;  // its correlations tie a to b and c
        m.Strain_Model = t.model;
        // The axis is c*, parallel to the (0, 0, 3) reflection of the model 7 case. Strain_Axis_N
        // must be the squared length of Strain_Axis, so it has to be recomputed for each cell.
        m.Strain_Axis = {0, 0, 1};
        m.Strain_Axis_N = Refl(m, 0, 0, 1).Q;
        const double sx = m.S[std::size_t(t.axis)];
        // The bound is relative, about 2e-6 of the expected width, which leaves room for a few
        // float roundings and no more.
        EXPECT_NEAR(Strain(m, Refl(m, t.hkl[0], t.hkl[1], t.hkl[2])), K0 * std::pow(t.factor * sx, 2),
                    2e-6 * K0 * std::pow(t.factor * sx, 2))
            << "model " << t.model;
    }
}

TEST(Strain, ReflectionBeyondMaxReflxIsRefused) {
    auto m = Model({4, 4, 4}, {90, 90, 90});
    m.S[0] = 1.0f, m.Strain_Model = 2;
    const auto r = Refl(m, 2, 0, 0);
    float w = 1.0f, der[21];
    der[0] = 1.0f;
    // The limit is inclusive, as number 100 is accepted with MaxREFLX = 100. This call leaves W =
    // 4 K0 and der[0] = 8 K0, both nonzero, so the zeros seen after number 101 come from the
    // refusal itself.
    EXPECT_TRUE(STRAIN(m, 100, r.h, r.k, r.l, w, r.Q, r.M, der));
    EXPECT_FALSE(STRAIN(m, 101, r.h, r.k, r.l, w, r.Q, r.M, der));
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(der[0], 0.0f);
    Job_State job;
    // The recorder has to be in place before STRAIN_STOP, which shows its stop box and then throws
    // Run_Stop. The size assertion below guards the indexing of stop_boxes.
    Recording_Hooks* hooks = Testing::Record_Messages(job);
    EXPECT_THROW(STRAIN_STOP(job), Run_Stop);
    ASSERT_EQ(hooks->stop_boxes.size(), 1u);
    EXPECT_EQ(hooks->stop_boxes[0], "  Too many reflections passed to STRAIN!");
}

TEST(Strain, DerivativesOfEveryModelAgreeWithDifferences) {
    // One monoclinic cell and one reflection without zero indices serve the Str 0, 1 and 4
    // families. The cell breaks most Laue symmetries, which does no harm: derivatives must agree
    // whether or not the metric fits the class.
    auto m = Model({5.1f, 6.3f, 7.2f}, {90, 97, 90});
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coef(0.1f, 1.0f);
    for (auto& s : m.S) s = coef(rng);
    m.Strain_Axis = {0.1f, 0.05f, 0.12f};
    m.Strain_Axis_N = Refl(m, 0.1f, 0.05f, 0.12f).Q;
    const auto r = Refl(m, 1, 2, 3);
    // n is the number of leading coefficients that enter the model. Check_Derivatives
    // differentiates those and demands exact zeros in the rest, so a model that gains a
    // coefficient needs its count changed here too.
    struct Family {
        int str, code, n;
    };
    // Indexed directly by model code; element 0 is a placeholder, here and in the two tables
    // below.
    const int nmodel[12] = {0, 1, 1, 1, 2, 3, 3, 1, 3, 4, 6, 8};
    std::vector<Family> cases;
    for (int code = 1; code <= 11; ++code) cases.push_back({0, code, nmodel[code]});
    // The quartic counts fall as symmetry rises, from 15 independent terms for the triclinic class
    // to 2 for the cubic ones. Code -2 is added separately because it cannot index the table.
    const int nquartic[15] = {0, 15, 9, 6, 4, 4, 4, 4, 3, 3, 3, 3, 3, 2, 2};
    for (int code = 1; code <= 14; ++code) cases.push_back({1, code, nquartic[code]});
    cases.push_back({1, -2, 9});
    const int nharm[15] = {0, 6, 9, 6, 8, 6, 5, 7, 5, 7, 7, 6, 5, 5, 4};
    for (int code = 1; code <= 14; ++code) cases.push_back({4, code, nharm[code]});
    cases.push_back({4, -2, 9});
    // The generalized model, monoclinic (angles S5.. in degrees) and hexagonal.
    for (auto& s : std::span(m.S).subspan(4, 6)) s = 40.0f * coef(rng) - 20.0f;
    cases.push_back({7, 0, 10});
    // The checks start only after S5 to S10 were redrawn, so the earlier families also run with
    // those values, which lie between -16 and 20, and not with the first draw.
    for (auto [str, code, n] : cases) {
        m.Str = str, m.Strain_Model = code;
        // The callback holds m by reference and the pointer leads into m.S, so each step made in
        // Check_Derivatives is seen by the next Strain call.
        Check_Derivatives([&](float* der) { return Strain(m, r, der); }, m.S.data(), n,
                          "Str " + std::to_string(str) + " model " + std::to_string(code));
    }
    auto hx = Model({3.2f, 3.2f, 5.1f}, {90, 90, 120});
    // Laue 12 switches the generalized model to its hexagonal form with three coefficients,
    // against ten for the monoclinic cell.
    hx.Str = 7, hx.Laue = 12, hx.S = {0.004f, 0.006f, 25.0f};
    Check_Derivatives([&](float* der) { return Strain(hx, Refl(hx, 1, 1, 2), der); }, hx.S.data(), 3,
                      "hexagonal");
}

TEST(Strain, GeneralizedModelIsThePropagatedVarianceOfQ) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/profile_function_reference.txt");
    // Ends the test at once when the file cannot be opened; the line count at the end would
    // otherwise be the only sign.
    ASSERT_TRUE(in);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        // Blank lines and records of other kinds are skipped, so the file can hold references for
        // other tests as well.
        if (!(s >> kind) || kind != "gstrain") continue;
        int laue;
        float a, b, c, beta, h, k, l;
        double q, v;
        s >> laue >> a >> b >> c >> beta >> h >> k >> l;
        // In a hexagonal record b and beta are read to keep the columns aligned but not used: a
        // serves both lengths and gamma is 120.
        Microstructure_Model m =
            laue == 12 ? Model({a, a, c}, {90, 90, 120}) : Model({a, b, c}, {90, beta, 90});
        for (int j = 0; j < 10; ++j) s >> m.S[std::size_t(j)];
        s >> q >> v;
        m.Str = 7, m.Laue = laue;
        float w = 0.0f;
        // M is passed as zeros, so the generalized model has to get its width from the indices,
        // the cell and Q, without the factors the other helpers supply.
        ASSERT_TRUE(STRAIN(m, 1, h, k, l, w, float(q), Mat3<float>{}, nullptr));
        // v is the variance of Q from the reference, so v / Q^2 is the relative variance and K0
        // scales it to the width. Testing a ratio keeps the tolerance relative for large and small
        // widths alike.
        EXPECT_NEAR(w / (K0 * v / (q * q)), 1.0, 2e-4) << line;
        ++n;
    }
    // Without this count a file with no gstrain records would pass with nothing compared.
    EXPECT_EQ(n, 3);
}

// The polynomial harmonics are proportional to the library's real spherical
// harmonics of the same (l, m): one ratio over all directions.
TEST(Harmonics, PolynomialsFollowTheSphericalHarmonics) {
    using namespace Micro_Harmonics;
    // l, m and p address the library harmonic that belongs to id; p is 1 for the names ending in p
    // and for m = 0, and 0 for those ending in m.
    struct Case {
        Id id;
        int l, m, p;
    };
    for (auto c : {Case{Y20, 2, 0, 1}, Case{Y21p, 2, 1, 1}, Case{Y21m, 2, 1, 0}, Case{Y22p, 2, 2, 1},
                   Case{Y22m, 2, 2, 0}, Case{Y40, 4, 0, 1}, Case{Y42p, 4, 2, 1}, Case{Y42m, 4, 2, 0},
                   Case{Y43p, 4, 3, 1}, Case{Y43m, 4, 3, 0}, Case{Y44p, 4, 4, 1}, Case{Y44m, 4, 4, 0},
                   Case{Y60, 6, 0, 1}, Case{Y63m, 6, 3, 0}, Case{Y64p, 6, 4, 1}, Case{Y64m, 6, 4, 0},
                   Case{Y66p, 6, 6, 1}, Case{Y66m, 6, 6, 0}}) {
        // Zero means not yet known. The first usable direction fixes the ratio and so agrees with
        // itself; the real test lies in the directions after it.
        double ratio = 0.0;
        std::mt19937 rng(5);
        std::normal_distribution<float> g;
        for (int t = 0; t < 20; ++t) {
            // Three independent normal deviates, normalized below, give directions spread evenly
            // over the sphere. The generator is reseeded per case, so each harmonic sees the same
            // 20 directions.
            Vec3<float> u{g(rng), g(rng), g(rng)};
            const float n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
            for (auto& x : u) x /= n;
            const float lib = LTCX_Harmonic_Functions::Real_Harmonic_Ylmp(c.l, c.m, c.p, u);
            // Close to a node of the harmonic both values are small and float rounding would
            // dominate their quotient, so such directions are left out.
            if (std::fabs(lib) < 0.05f) continue;
            const double r = Eval(c.id, u[0], u[1], u[2]) / lib;
            if (ratio == 0.0) ratio = r;
            EXPECT_NEAR(r / ratio, 1.0, 1e-4) << "l " << c.l << " m " << c.m << " p " << c.p;
        }
    }
    // Along the axes K41 = K81 = 1 and K61 = 21.65625 - 29.53125 + 8.4375.
    for (Id id : {K41, K81}) EXPECT_NEAR(Eval(id, 0, 0, 1), 1.0f, 1e-5f);
    EXPECT_NEAR(Eval(K61, 0, 0, 1), 0.5625f, 1e-5f);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// The cell of each row must obey the metric of its group. If it did not, Q would change under the
// operators and the comparisons would fail whatever the models do.
struct Class_Case {
    int laue;           // strain Laue code
    const char* group;  // a group of the class
    Vec3<float> lengths, angles;
    char frame;
    int size_code;  // harmonic size model of the class (0: none)
};

// One group per Laue code. The trigonal harmonics Y43- and Y63- are even
// under the two-fold axes along x: -3m1 and -3m R put those axes along a, so
// their cells use the frame with x along a; -31m has them perpendicular to
// b, which is x in the frame with y along b.
const Class_Case Classes[] = {
    {1, "P -1", {5.1f, 6.2f, 7.3f}, {81, 97, 103}, 'C', 22},
    {2, "P 1 2/m 1", {5.1f, 6.2f, 7.3f}, {90, 103, 90}, 'C', 15},
    {-2, "P 1 1 2/m", {5.1f, 6.2f, 7.3f}, {90, 90, 112}, 'C', 0},
    {3, "P m m m", {5.1f, 6.2f, 7.3f}, {90, 90, 90}, 'C', 18},
    {4, "P 4/m", {5.1f, 5.1f, 7.3f}, {90, 90, 90}, 'C', 21},
    {5, "P 4/m m m", {5.1f, 5.1f, 7.3f}, {90, 90, 90}, 'C', 0},
    {6, "R -3:H", {5.1f, 5.1f, 13.3f}, {90, 90, 120}, 'C', 20},
    {7, "R -3 m:H", {5.1f, 5.1f, 13.3f}, {90, 90, 120}, 'A', 16},
    {8, "P -3", {5.1f, 5.1f, 7.3f}, {90, 90, 120}, 'C', 20},
    {9, "P -3 m 1", {5.1f, 5.1f, 7.3f}, {90, 90, 120}, 'A', 16},
    {10, "P -3 1 m", {5.1f, 5.1f, 7.3f}, {90, 90, 120}, 'C', 0},
    {11, "P 6/m", {5.1f, 5.1f, 7.3f}, {90, 90, 120}, 'C', 19},
    {12, "P 6/m m m", {5.1f, 5.1f, 7.3f}, {90, 90, 120}, 'C', 0},
    {13, "P m -3", {5.1f, 5.1f, 5.1f}, {90, 90, 90}, 'C', 17},
    {14, "P m -3 m", {5.1f, 5.1f, 5.1f}, {90, 90, 90}, 'C', 0},
};

TEST(Microstructure, LaueClassModelsAreInvariantUnderTheirGroups) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coef(-1.0f, 1.0f);
    for (const auto& c : Classes) {
        LTCX_Crystallographic_Symmetry::Space_Group_Type g;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(c.group, g);
        // With no operators the loop over SymOp would compare nothing, so a group that was not
        // built has to stop the test here.
        ASSERT_GT(g.Multiplicity, 0) << c.group;
        auto m = Model(c.lengths, c.angles, c.frame);
        for (auto& s : m.S) s = coef(rng);
        for (auto& z : m.Z) z = coef(rng);
        m.S[0] = m.Z[0] = 3.0f;  // the isotropic term keeps the values away from zero
        m.Strain_Model = c.laue;
        m.Size_Model = c.size_code;
        // Three reflections off the special directions, one with a negative index and one with k =
        // 0, so that sign errors and dropped terms both show.
        for (Vec3<float> h : {Vec3<float>{1, 2, 3}, Vec3<float>{3, -1, 2}, Vec3<float>{2, 0, 5}}) {
            const auto r0 = Refl(m, h[0], h[1], h[2]);
            m.Str = 1;
            const float q0 = Strain(m, r0);
            m.Str = 4;
            const float y0 = Strain(m, r0);
            // Str must leave 2 and take 0 here for the size code to count, because Str 2 forces
            // the quadratic size form.
            m.Str = 0;
            const float z0 = Size(m, r0);
            for (const auto& op : g.SymOp) {
                // Reciprocal vectors transform as rows: h' = h R.
                Vec3<float> e{};
                // e[j] sums h[i] R[i][j], the row-vector product. For a four-fold R with rows (0,
                // -1, 0), (1, 0, 0), (0, 0, 1), the reflection (1, 2, 3) becomes (2, -1, 3); the
                // transposed product would give (-2, 1, 3).
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i) e[j] += h[i] * float(op.Rotation[i][j]);
                const auto r = Refl(m, e[0], e[1], e[2]);
                const std::string at = std::string(c.group) + " " + std::to_string(int(e[0])) + "," +
                                       std::to_string(int(e[1])) + "," + std::to_string(int(e[2]));
                m.Str = 1;
                // The tolerance scales with the value, which is why the first coefficient was
                // fixed at 3 while the others stay within -1 to 1.
                EXPECT_NEAR(Strain(m, r), q0, 1e-6f * std::fabs(q0)) << "quartic " << at;
                m.Str = 4;
                EXPECT_NEAR(Strain(m, r), y0, 1e-6f * std::fabs(y0)) << "harmonic " << at;
                m.Str = 0;
                if (c.size_code) {
                    EXPECT_NEAR(Size(m, r), z0, 1e-6f * std::fabs(z0)) << "size " << at;
                }
            }
        }
    }
}

TEST(Size, SelectionAxialAndQuadraticModels) {
    auto m = Model({4, 4, 4}, {90, 90, 90});
    m.Z[0] = 2.0f;
    // iso is the full width K1 Z1 that a selective model gives to the reflections it picks; the
    // others get exactly zero.
    const float K1 = Size_Scale_K1(m, 1), iso = K1 * 2.0f;
    // Several codes appear with a reflection they pick and one they leave out: code 10 takes (3,
    // 0, 1) but not (3, 0, 2). Codes -12, 25 and -20 give the full width at (1, 0, 0).
    struct Case {
        int code;
        float h, k, l;
        bool broadened;
    };
    for (auto c : {Case{2, 0, 0, 2, true},    Case{2, 1, 0, 2, false},  Case{-14, 1, 1, 1, false},
                   Case{-14, 2, 0, 0, false}, Case{-14, 1, 1, 0, true}, Case{11, 1, 1, 0, false},
                   Case{11, 1, 2, 0, true},   Case{9, -3, 1, 0, true},  Case{9, 2, 1, 0, false},
                   Case{10, 3, 0, 1, true},   Case{10, 3, 0, 2, false}, Case{12, -1, 0, 0, true},
                   Case{13, 2, 1, 0, true},   Case{14, 0, 1, 1, true},  Case{14, 0, 2, 1, false},
                   Case{3, 0, 2, 0, true},    Case{4, 2, 0, 0, true},   Case{5, 1, 1, 0, true},
                   Case{6, 1, 0, 1, true},    Case{7, 0, 1, 1, true},   Case{7, 1, 1, 1, false},
                   Case{-12, 1, 0, 0, true},  Case{25, 1, 0, 0, true},  Case{-20, 1, 0, 0, true}}) {
        m.Size_Model = c.code;
        float der[21];
        EXPECT_FLOAT_EQ(Size(m, Refl(m, c.h, c.k, c.l), der), c.broadened ? iso : 0.0f)
            << "code " << c.code << " (" << c.h << "," << c.k << "," << c.l << ")";
        // The width is linear in Z1, so its derivative is K1 on a picked reflection and zero
        // elsewhere.
        EXPECT_FLOAT_EQ(der[0], c.broadened ? K1 : 0.0f) << c.code;
    }
    m.Size_Model = 8;
    // Model 8 depends on kvec: the same (1, 0, 0) has no width for kvec 0 and the full one for 2.
    EXPECT_EQ(Size(m, Refl(m, 1, 0, 0), nullptr, 1, 0), 0.0f);
    EXPECT_FLOAT_EQ(Size(m, Refl(m, 1, 0, 0), nullptr, 1, 2), iso);
    m.Size_Model = 0;
    EXPECT_EQ(Size(m, Refl(m, 1, 0, 0)), 0.0f);
    // Platelets normal to u = c*, needles along it.
    m.Size_Axis = {0, 0, 1};
    // The squared length of the axis, 1/16 on this cell. It must follow any change of Size_Axis.
    m.Size_Axis_N = Refl(m, 0, 0, 1).Q;
    m.Size_Model = 1;
    EXPECT_FLOAT_EQ(Size(m, Refl(m, 0, 0, 2)), iso);
    EXPECT_NEAR(Size(m, Refl(m, 2, 0, 0)), 0.0f, 1e-7f);
    m.Size_Model = -1;
    EXPECT_NEAR(Size(m, Refl(m, 0, 0, 2)), 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(Size(m, Refl(m, 2, 0, 0)), iso);
    // At (1, 0, 1) the angle to c* is 45 degrees, so the needle model gives the sine, 0.7071, of
    // the full width.
    EXPECT_NEAR(Size(m, Refl(m, 1, 0, 1)), iso * std::sqrt(0.5f), 1e-6f);
    // Str 2 takes the quadratic form whatever the code.
    m.Str = 2;
    m.Z = {0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.05f};
    const auto r = Refl(m, 1, 2, 3);
    // For (1, 2, 3) the squares are 1, 4, 9 and the cross terms follow in the order 2kl = 12, 2hl
    // = 6, 2hk = 4. The sum is 8.0, and with Q = 0.875 the width is 9.143 K1.
    EXPECT_NEAR(Size(m, r), K1 / r.Q * (0.5f + 1.6f + 2.7f + 0.2f * 12 + 0.1f * 6 + 0.05f * 4), 1e-6f);
    Check_Derivatives([&](float* der) { return Size(m, r, der); }, m.Z.data(), 6, "quadratic size");
    m.Str = 0;
    // Code 30 reaches the same quadratic form with Str 0, so the expected value is the one just
    // worked out.
    m.Size_Model = 30;
    EXPECT_NEAR(Size(m, r), K1 / r.Q * (0.5f + 1.6f + 2.7f + 0.2f * 12 + 0.1f * 6 + 0.05f * 4), 1e-6f);
    // Coefficient counts for codes 15 to 22, indexed by code - 15.
    const int nharm[8] = {9, 7, 5, 6, 6, 5, 8, 6};
    for (int code = 15; code <= 22; ++code) {
        m.Size_Model = code;
        // Nine coefficients are set even where a code uses five, so the zeros demanded beyond its
        // count are checked against nonzero Z.
        for (int j = 0; j < 9; ++j) m.Z[std::size_t(j)] = 0.1f * float(j + 1);
        Check_Derivatives([&](float* der) { return Size(m, r, der); }, m.Z.data(), nharm[code - 15],
                          "harmonic size " + std::to_string(code));
    }
    EXPECT_FLOAT_EQ(Size(m, r, nullptr, 2), Size(m, r) * 1.5444f / 1.5406f);  // the second wavelength
}

TEST(Size, AntiphaseConditionsInOrderAfterTheZeroCount) {
    auto m = Model({4, 4, 4}, {90, 90, 90});
    m.Z = {1.0f, 2.0f, 3.0f};
    const float K1 = Size_Scale_K1(m, 1);
    // The magnitude of the code is the number of conditions, here three, and the first one met
    // supplies its own Z.
    m.Size_Model = -3;
    // A condition reads n1 h + n2 k + n3 l = n4 n + n5 for some integer n. With 1, 1, 0, 2, 1 the
    // reflection (1, 0, 0) gives 1 = 2 x 0 + 1 and is met, while (1, 1, 0) gives 2 and is not.
    m.Size_Conditions[0].n = {1, 1, 0, 2, 1};  // h + k odd
    m.Size_Conditions[1].n = {0, 0, 0, 1, 0};  // counted in Nz
    m.Size_Conditions[2].n = {0, 0, 1, 2, 0};  // l even
    // Has to be set before Size is called, since |code| - Nz = 2 limits how many conditions are
    // tried.
    m.Size_Nz = Count_Zero_Conditions(m.Size_Conditions, 3);
    EXPECT_EQ(m.Size_Nz, 1);
    float der[21];
    EXPECT_FLOAT_EQ(Size(m, Refl(m, 1, 0, 0), der), K1 * 1.0f);
    EXPECT_FLOAT_EQ(der[0], K1);
    // (1, 1, 0) fails the first; the second (0 = n + 0) takes it; the third
    // is beyond |code| - Nz.
    EXPECT_FLOAT_EQ(Size(m, Refl(m, 1, 1, 0), der), K1 * 2.0f);
    EXPECT_FLOAT_EQ(der[1], K1);
    // Now 0 = 3n + 1 has no integer solution. At (1, 1, 2) the first two conditions fail, and the
    // third, which l = 2 would satisfy, is not reached.
    m.Size_Conditions[1].n = {0, 0, 0, 3, 1};
    EXPECT_EQ(Size(m, Refl(m, 1, 1, 2)), 0.0f);
    // A sign pattern limits a condition to its octant.
    m.Size_Conditions[0].sign = {1, 2, 0};
    EXPECT_FLOAT_EQ(Size(m, Refl(m, 2, 1, 0)), K1);
    // h + k = 1 is odd, so the parity is met and it is the sign pattern that turns the reflection
    // away.
    EXPECT_EQ(Size(m, Refl(m, 2, -1, 0)), 0.0f);
    // n4 = 0 divides nothing: met only for N = n5 = 0.
    m.Size_Conditions[0] = {};
    m.Size_Conditions[0].n = {1, 0, 0, 0, 0};
    m.Size_Model = -1 - 1;
    // With code -2 and Nz = 0 two conditions are tried, but the second still asks for 0 = 3n + 1,
    // so the outcome rests on the first.
    m.Size_Nz = 0;
    EXPECT_FLOAT_EQ(Size(m, Refl(m, 0, 1, 0)), K1);
    EXPECT_EQ(Size(m, Refl(m, 1, 1, 0)), 0.0f);
    m.Size_Conditions[0].n = {1, 0, 0, 0, 1};
    EXPECT_EQ(Size(m, Refl(m, 3, 1, 0)), 0.0f);
}

TEST(HklShifts, LaueFormsAxialPerReflectionAndConditions) {
    auto m = Model({4, 4, 4}, {90, 90, 90});
    const float G = 0.3f;
    // 113 at (1, 1, 1): 0.02 G/Q x 1.5.
    m.ModS = 113;
    m.D[0] = 0.5f;
    const auto r111 = Refl(m, 1, 1, 1);
    // Q = 3/16 and h^2 + k^2 + l^2 = 3, so the shift is 0.02 x 0.3 / 0.1875 x 3 x 0.5 = 0.048.
    EXPECT_FLOAT_EQ(Shift(m, r111, G), 0.02f * G / r111.Q * 1.5f);
    // 104: consecutive entries over its two quadratic and four quartic terms.
    m.ModS = 104;
    const auto r = Refl(m, 1, 2, 3);
    const float F = 0.01f * 2.0f * G / r.Q;
    float der[21];
    Shift(m, r, G, der);
    // At (1, 2, 3) the terms are h^2 + k^2 = 5, l^2 = 9, h^4 + k^4 = 17, l^4 = 81, h^2 k^2 = 4 and
    // (h^2 + k^2) l^2 = 45, in the order their derivatives are stored.
    const float expect[6] = {5, 9, 17, 81, 4, 45};
    for (int j = 0; j < 6; ++j) EXPECT_FLOAT_EQ(der[j], F * expect[j]) << j;
    for (int j = 6; j < 21; ++j) EXPECT_EQ(der[j], 0.0f);
    // Every Laue form against differences in its coefficients (slots 64.. and 70..).
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> coef(-1.0f, 1.0f);
    for (int mods : {101, 102, -102, 103, 105, 107, 110, 114}) {
        m.ModS = mods;
        for (auto& d : m.D) d = coef(rng);
        float d1[21];
        const float w = Shift(m, r, G, d1);
        double sum = 0.0;
        // Used only in the tolerance, which keeps its size when terms of opposite sign leave a
        // small w.
        for (int j = 0; j < 21; ++j) sum += d1[j];
        // The value is linear in the coefficients: entry j times its coefficient sums to it.
        int nq = mods == 101 ? 6 : (mods == 102 || mods == -102) ? 4 : mods == 103 ? 3 : mods == 114 ? 1 : 2;
        double rebuilt = 0.0;
        for (int j = 0; j < 21; ++j) {
            // Derivatives are packed but the coefficients are not: quartic terms start at D[6]
            // whatever the number nq of quadratic ones. For 103, nq = 3, so entry 2 belongs to
            // D[2] and entry 3 to D[6].
            const std::size_t k = std::size_t(j < nq ? j : 6 + j - nq);
            // k reaches 25 for nq = 1 and j = 20, so it is compared with the size of D before it
            // is used as an index.
            if (k < m.D.size()) rebuilt += d1[j] * m.D[k];
            else EXPECT_EQ(d1[j], 0.0f) << mods << " entry " << j;   // no coefficient behind it
        }
        EXPECT_NEAR(rebuilt, w, 1e-5 * (std::fabs(w) + std::fabs(sum))) << mods;
    }
    // Axial models along c*.
    m.Shift1 = 0.07f;
    m.Shift_Axis = {0, 0, 1};
    m.Shift_Axis_N = Refl(m, 0, 0, 1).Q;
    m.ModS = 1;
    // The axial shift is Shift1 itself, without G, Q or the D coefficients, and its derivative
    // across the axis is 1 for model -1.
    EXPECT_FLOAT_EQ(Shift(m, Refl(m, 0, 0, 2), G), 0.07f);
    EXPECT_NEAR(Shift(m, Refl(m, 2, 0, 0), G), 0.0f, 1e-8f);
    m.ModS = -1;
    EXPECT_NEAR(Shift(m, Refl(m, 0, 0, 2), G), 0.0f, 1e-8f);
    EXPECT_FLOAT_EQ(Shift(m, Refl(m, 2, 0, 0), G, der), 0.07f);
    EXPECT_FLOAT_EQ(der[0], 1.0f);
    // Model 2: tan(theta) of the reflection times X.
    m.ModS = 2;
    const auto r200 = Refl(m, 2, 0, 0);
    // sin(theta) = lambda / (2d) with d = a/2 = 2, so sin(theta) = 0.38515 and tan(theta) =
    // 0.4173; times 0.07 and 0.4 this makes 0.01169.
    const double th = std::asin(1.5406 / (2 * 2.0));
    EXPECT_NEAR(Shift(m, r200, G, der, 0.4f), 0.07 * std::tan(th) * 0.4, 1e-6);
    // Conditions: h + k + l odd shifted by F x slot 64.
    m.ModS = -2;
    m.D[0] = 0.9f;
    m.Shift_Conditions[0].n = {1, 1, 1, 2, 1};
    m.Shift_Conditions[1].n = {0, 0, 0, 1, 0};  // n1 = n2 = n3 = 0: counted in Nz
    m.Shift_Nz = Count_Zero_Conditions(m.Shift_Conditions, 2);
    EXPECT_EQ(m.Shift_Nz, 1);
    const auto r100 = Refl(m, 1, 0, 0);
    // Q = 1/16 gives the factor 0.006 / 0.0625 = 0.096, and 0.9 times that is 0.0864.
    EXPECT_FLOAT_EQ(Shift(m, r100, G, der), 0.01f * 2 * G / r100.Q * 0.9f);
    EXPECT_FLOAT_EQ(der[0], 0.01f * 2 * G / r100.Q);
    // h + k + l = 2 is even. The second condition, 0 = n, would hold for this reflection too, yet
    // it brings no shift, in contrast to the size model above.
    EXPECT_EQ(Shift(m, Refl(m, 1, 1, 0), G), 0.0f);
    EXPECT_EQ(Shift(m, Refl(m, 1, -1, 0), G), 0.0f);  // N = 0 ends the search
    // n4 = 0: no division.
    m.Shift_Conditions[0].n = {1, 0, 0, 0, 1};
    EXPECT_EQ(Shift(m, Refl(m, 3, 0, 0), G), 0.0f);
    m.Shift_Conditions[0].n = {1, 0, 0, 0, 0};
    // N = 0 counts as a match here because n4 and n5 are zero as well, although N = 0 ended the
    // search for the condition with n4 = 2.
    EXPECT_FLOAT_EQ(Shift(m, Refl(m, 0, 1, 0), G), 0.01f * 2 * G / Refl(m, 0, 1, 0).Q * 0.9f);
    // Data kind 10: no scale for the Laue forms and conditions, the axial
    // model keeps its own.
    m.Uni = 10;
    // Conditions and reflection are those of the line before, so the zero comes from the data kind
    // alone.
    EXPECT_EQ(Shift(m, Refl(m, 0, 1, 0), G), 0.0f);
    m.ModS = 113;
    EXPECT_EQ(Shift(m, r111, G), 0.0f);
    m.ModS = 1;
    EXPECT_FLOAT_EQ(Shift(m, Refl(m, 0, 0, 2), G), 0.07f);
    m.ModS = 0;
    EXPECT_EQ(Shift(m, r111, G, der), 0.0f);
    // der was last filled by a condition model, so these zeros show that ModS 0 clears the array.
    for (float d : der) EXPECT_EQ(d, 0.0f);
}

TEST(Microstructure, LoadsThePatternAndTheCoefficientSlots) {
    Job_State job;
    // Phase and pattern differ from each other and from 1, so swapped or ignored indices would
    // read a slot left unset. Both are 1-based, hence the - 1 on the pattern array.
    const int phase = 2, pattern = 3;
    job.patt.pattern[pattern - 1].Uni = 1;
    job.patt.pattern[pattern - 1].Lambda1 = 1.2f;
    job.globals.value[Pattern_Globals::Index(Global_Slot::Dtt1, pattern)] = 6100.0f;
    auto& v = job.phase_params.value;
    // Each slot gets its own value, and the numbered blocks are probed at both ends: Strain 1 and
    // 15 must land in S[0] and S[14], Shf 1 and 21 in D[0] and D[20].
    v[Phase_Params::Index(phase, Phase_Slot::Strain1, pattern)] = 0.18f;
    v[Phase_Params::Index(phase, Phase_Slot::Strain(15), pattern)] = 0.32f;
    v[Phase_Params::Index(phase, Phase_Slot::Shift1, pattern)] = 0.38f;
    v[Phase_Params::Index(phase, Phase_Slot::L_Size, pattern)] = 0.51f;
    v[Phase_Params::Index(phase, Phase_Slot::Shf1, pattern)] = 0.64f;
    v[Phase_Params::Index(phase, Phase_Slot::Shf(21), pattern)] = 0.84f;
    Microstructure_Model m;
    Load_Microstructure(job, phase, pattern, m);
    EXPECT_EQ(m.Uni, 1);
    EXPECT_EQ(m.Lambda[0], 1.2f);
    EXPECT_EQ(m.Dtt1, 6100.0f);
    EXPECT_EQ(m.MaxREFLX, job.dims.MaxREFLX);
    EXPECT_EQ(m.S[0], 0.18f);
    EXPECT_EQ(m.S[14], 0.32f);
    // Shift1 and Shf1 are separate slots: the first feeds the axial models through m.Shift1, the
    // second starts the D array.
    EXPECT_EQ(m.Shift1, 0.38f);
    EXPECT_EQ(m.Z[0], 0.51f);
    EXPECT_EQ(m.D[0], 0.64f);
    EXPECT_EQ(m.D[20], 0.84f);
}

// The conditions the profile block stored (and the counts of those with
// n1 = n2 = n3 = 0) reach the model the width routines evaluate: size
// model -3 and shift model -2 act on the reflections their first
// conditions select.
TEST(Load_Phase_Micro, ConditionsOfTheProfileTablesReachTheModel) {
    Job_State job;
    // Later values depend on this cell, so a rejected one ends the test. It is stored at index 0,
    // which phase number 1 refers to in the load below.
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, job.crystal.phase[0].Cell, 'C'));
    job.patt.pattern[0].Lambda1 = 1.5406f;
    job.phase.phase[0].Str = 0;
    Profile_Phase_Entry& pr = job.profile.phase[0];
    pr.Size_Model = -3;
    pr.Size_Cond[0] = {1, 1, 0, 2, 1};   // h + k odd
    pr.Size_Cond[1] = {0, 0, 0, 1, 0};
    pr.Size_Cond[2] = {0, 0, 1, 2, 0};
    // Entered by hand to match the single all-zero condition above; the test then checks that the
    // load carries the count over.
    pr.Size_Zero_Count = 1;
    pr.ModS = -2;
    pr.Shift_Cond[0] = {1, 1, 1, 2, 1};  // h + k + l odd
    pr.Shift_Cond[1] = {0, 0, 0, 1, 0};
    pr.Shift_Zero_Count = 1;
    job.phase_params.value[Phase_Params::Index(1, Phase_Slot::L_Size, 1)] = 1.0f;
    job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Size2, 1)] = 2.0f;
    job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Shf1, 1)] = 0.9f;
    Microstructure_Model m;
    Load_Phase_Micro(job, 1, 1, m);
    m.MaxREFLX = 100;
    EXPECT_EQ(m.Size_Nz, 1);
    EXPECT_EQ(m.Shift_Nz, 1);
    const float K1 = Size_Scale_K1(m, 1);
    EXPECT_FLOAT_EQ(Size(m, Refl(m, 1, 0, 0)), K1 * 1.0f);
    // (1, 1, 0) fails the odd condition and takes the second one, so this value needs the second
    // stored condition and the Size2 slot to have arrived as well.
    EXPECT_FLOAT_EQ(Size(m, Refl(m, 1, 1, 0)), K1 * 2.0f);
    const float G = 1.0f;
    const auto r100 = Refl(m, 1, 0, 0);
    // With G = 1 and Q = 1/16 the shift is 0.02 x 16 x 0.9 = 0.288.
    EXPECT_FLOAT_EQ(Shift(m, r100, G), 0.01f * 2 * G / r100.Q * 0.9f);
    EXPECT_EQ(Shift(m, Refl(m, 1, 1, 0), G), 0.0f);
}

}  // namespace
}  // namespace Korvel
