// Atoms with a density of symmetry-adapted harmonics: the limits, the phase
// factor i^l, the derivatives of slots 19..32 against central differences,
// and (for the scipy comparison) a table of single-harmonic form factors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/formf_tables.hpp"
#include "structure_factors/formf_objects.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel {
namespace {

using namespace Testing;
constexpr double PI = std::numbers::pi;

// X-ray species "Zz": f_X = 2 exp(-3 s2) + 1 + f' (f' = 0.4, f'' = 0.7).
constexpr float FP = 0.4f, FPP = 0.7f;
// Gives the real part only; f'' is compared separately through fi. The 2, 3 and 1 here must stay
// equal to the coefficients in Sash_Job. At ss = 0 the value is 2 + 1 + 0.4 = 3.4.
double F_X(double ss) { return 2 * std::exp(-3 * ss) + 1 + FP; }

// One "SASH" atom of the description kind/indices with local axes L, in a
// cubic cell of edge 5; rho = slot 19, K = slot 20, P_j = slots 21...
std::unique_ptr<Crystal_Job> Sash_Job(const std::string& kind, const std::vector<std::array<int, 3>>& indices,
                                      std::array<std::array<float, 3>, 3> L = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}) {
    std::vector<Test_Atom> atoms = {{"Sa1", "Zz", 0.1, 0.2, 0.3, 0, 1, {}, 2}};
    std::array<float, 9> coeff{2, 3, 0, 0, 0, 0, 0, 0, 1};
    // The atom is built under the ordinary species name "Zz", so that its ISPC code points at that
    // table entry. It is renamed to "SASH" only afterwards.
    auto cj = std::make_unique<Crystal_Job>("P 1", atoms, std::vector<Test_Species>{{"Zz", coeff, FP, FPP}}, 0);
    cj->cell = {5, 5, 5, 90, 90, 90};
    // The cell is held twice: cj->cell serves the s2 calculation in the reference table, the
    // phase's own Cell is set here. A change to one edge has to be made in both.
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, cj->job.crystal.phase[0].Cell);
    cj->job.atoms.Species[0] = "SASH";
    // A negative code marks an atom with a special form factor, and its magnitude still names the
    // species entry, which the tests read back as Species(-ISPC). The condition keeps a code that
    // is already negative from being turned positive.
    if (cj->job.formf.ISPC(1, 1, 1) > 0) cj->job.formf.ISPC(1, 1, 1) = -cj->job.formf.ISPC(1, 1, 1);
    Sash_Description& d = cj->job.formf.Sash[0];
    d.Kind = kind;
    d.N_Harm = int(indices.size());
    for (std::size_t h = 0; h < indices.size(); ++h) d.Indices[h] = indices[h];
    d.Matrix = L;
    cj->job.formf.N_Sash = 1;
    // Spc counts descriptions from 1, so 1 selects Sash[0]. With N_Sash = 1 the value 2 points
    // past the last description, which the first test uses.
    cj->job.atoms.Spc[0] = 1;
    return cj;
}

// Result of one evaluation. The derivative of slot q sits at index q - 1, and everything starts at
// zero, so a slot the evaluator leaves alone reads as 0.
struct Form {
    float fr = 0, fi = 0;
    std::array<float, NAT_P> dfr{}, dfi{};
};
Form Evaluate(Crystal_Job& cj, float ss, std::array<float, 3> hr) {
    Form f;
    Object_Form_Factors(cj.job).Evaluate({1, 1, cj.job.formf.ISPC(1, 1, 1), 1, ss}, hr, f.fr, f.fi, f.dfr, f.dfi);
    return f;
}

TEST(SashAtoms, MonopoleScattersAsTheSpeciesAndOddOrdersAreImaginary) {
    auto cj = Sash_Job("ylmp", {{0, 0, 1}});
    ASSERT_LT(cj->job.formf.ISPC(1, 1, 1), 0);
    cj->Value(1, 19) = 0.6f;
    cj->Value(1, 20) = 1.0f;
    cj->Value(1, 21) = 1.0f;
    // At Q = 0: 2 sqrt(pi) Y00 = 1, j0(0) = 1.
    Form f = Evaluate(*cj, 0.0f, {0, 0, 0});
    EXPECT_NEAR(f.fr, F_X(0), 2e-5);
    EXPECT_NEAR(f.fi, FPP, 2e-6);
    const float ss = 0.04f;
    // The argument of j0 is 4 pi s rho with s = sqrt(ss): 4 pi * 0.2 * 0.6 = 1.508. Then sin(x)/x
    // = 0.662, and fr should be about 3.174 * 0.662 = 2.10.
    const double x = 4 * PI * std::sqrt(double(ss)) * 0.6;
    f = Evaluate(*cj, ss, {1, 2, 0});
    EXPECT_NEAR(f.fr, F_X(ss) * std::sin(x) / x, 2e-5);
    EXPECT_NEAR(f.fi, FPP * std::sin(x) / x, 2e-6);

    // l = 1 and 3 without f'': purely imaginary; l = 2 along z: negative real.
    for (const auto& [l, sign_r, sign_i] : std::vector<std::array<int, 3>>{{1, 0, 1}, {2, -1, 0}, {3, 0, -1}}) {
        auto h = Sash_Job("ylmp", {{l, 0, 1}});
        // With f'' = 0 the species factor is real, so the phase i^l alone decides which part is
        // filled: i for l = 1, -1 for l = 2, -i for l = 3. A nonzero f'' would mix the two parts.
        h->job.formf.Species(-h->job.formf.ISPC(1, 1, 1), 1).Dfpp = 0.0f;
        h->Value(1, 19) = 0.6f;
        h->Value(1, 20) = 1.0f;
        h->Value(1, 21) = 1.0f;
        const Form g = Evaluate(*h, 0.1f, {0, 0, 1});
        SCOPED_TRACE(l);
        // The unused part must be exactly zero, not merely small.
        if (sign_r == 0) EXPECT_EQ(g.fr, 0.0f);
        else EXPECT_GT(g.fr * float(sign_r), 0.0f);
        if (sign_i == 0) EXPECT_EQ(g.fi, 0.0f);
        else EXPECT_GT(g.fi * float(sign_i), 0.0f);
    }
    // A description the atom does not have: (1, 0).
    cj->job.atoms.Spc[0] = 2;
    f = Evaluate(*cj, ss, {1, 2, 0});
    EXPECT_EQ(f.fr, 1.0f);
    EXPECT_EQ(f.fi, 0.0f);
}

// Sets the description's parameters and refines them as 1..(2 + n).
void Refine_All(Crystal_Job& cj, int n, bool refine = true) {
    cj.Value(1, 19) = 0.45f;
    cj.Value(1, 20) = 1.3f;
    // Four harmonics get 0.8, 0.5, 0.2 and -0.1: all different, none zero, and one negative, so
    // exchanged coefficients or a lost sign change the result.
    for (int h = 0; h < n; ++h) cj.Value(1, 21 + h) = 0.8f - 0.3f * float(h);
    if (refine)
        for (int q = 19; q <= 20 + n; ++q) cj.Refine(1, q, q - 18);
}

TEST(SashAtoms, DerivativesOfTheFormFactorAndOfF2MatchCentralDifferences) {
    // An orthonormal set turned about z, so the local axes differ from the cell axes and the
    // matrix takes part in the result.
    const std::array<std::array<float, 3>, 3> L = {{{0.8f, 0.6f, 0}, {-0.6f, 0.8f, 0}, {0, 0, 1}}};
    for (const char* kind : {"ylmp", "klj"}) {
        SCOPED_TRACE(kind);
        const std::vector<std::array<int, 3>> idx =
            std::string(kind) == "ylmp" ? std::vector<std::array<int, 3>>{{0, 0, 1}, {1, 1, 0}, {2, 1, 1}, {3, 2, 0}}
                                        : std::vector<std::array<int, 3>>{{0, 1, 0}, {3, 1, 0}, {4, 1, 0}, {6, 1, 0}};
        auto cj = Sash_Job(kind, idx, L);
        const int n = int(idx.size());
        Refine_All(*cj, n);
        const float ss = 0.05f;
        const std::array<float, 3> hr = {1, -2, 3};
        const Form f = Evaluate(*cj, ss, hr);
        for (int q = 19; q <= 20 + n; ++q) {
            // The reference points into the job's atom table, so writing to v changes what the
            // next Evaluate reads. The lambda below leaves its last trial value there.
            float& v = cj->Value(1, q);
            const float keep = v;
            const double h = 1e-2;
            auto at = [&](double x, bool imag) {
                v = float(x);
                const Form g = Evaluate(*cj, ss, hr);
                return double(imag ? g.fi : g.fr);
            };
            for (bool imag : {false, true}) {
                // Five-point formula, whose truncation error falls with h^4. This permits a step
                // as large as 0.01, which keeps single-precision rounding small in the quotient.
                const double num = (at(keep - 2 * h, imag) - 8 * at(keep - h, imag) + 8 * at(keep + h, imag) -
                                    at(keep + 2 * h, imag)) /
                                   (12 * h);
                // Restored before the other part is differenced and before the next slot is
                // shifted; otherwise later values would be taken about a displaced point.
                v = keep;
                EXPECT_NEAR(imag ? f.dfi[std::size_t(q - 1)] : f.dfr[std::size_t(q - 1)], num, 2e-3)
                    << "slot " << q << (imag ? " imaginary" : " real");
            }
        }
        // Slots past the description are not written.
        EXPECT_EQ(f.dfr[std::size_t(20 + n)], 0.0f);
        // K = 0: slot 20 stays the scale times S.
        cj->Value(1, 20) = 0.0f;
        // The form factor is linear in K, so its derivative is the same at K = 0 as at 1.3. A
        // derivative formed by dividing the value by K would give 0/0 here.
        const Form z = Evaluate(*cj, ss, hr);
        EXPECT_EQ(z.fr, 0.0f);
        EXPECT_NEAR(z.dfr[19], f.dfr[19], 1e-6);

        // Through the crystal kernel: the derivatives of F2.
        cj->Value(1, 20) = 1.3f;
        std::vector<float> d(std::size_t(2 + n), 0.0f);
        const Stfac_Args a = cj->Args(1, 1, -2, 3, d);
        const float f2 = cj->F2(a);
        // Keeps the comparison from passing on derivatives that are all practically zero.
        EXPECT_GT(std::abs(d[0]), 1e-3 * f2);
        for (int q = 19; q <= 20 + n; ++q) {
            // The copy carries no derivative span, so the shifted evaluations cannot alter the
            // analytic values in d.
            Stfac_Args b = a;
            b.DERIV = {};
            const double num = Five_Point_In(cj->job, cj->Value(1, q), 1e-2, [&] { return cj->F2(b); });
            EXPECT_NEAR(d[std::size_t(q - 19)], num, 3e-3 * std::max(1.0, double(f2))) << "slot " << q;
        }
    }
}

TEST(SashAtoms, NoDerivativesWithoutRefinedParametersOrOnAFixedPhase) {
    auto cj = Sash_Job("ylmp", {{2, 1, 1}});
    // The values are set but no parameter numbers are assigned, so every derivative must stay
    // zero. Below, the numbers are assigned and the fixed phase alone has to suppress them.
    Refine_All(*cj, 1, false);
    Form f = Evaluate(*cj, 0.05f, {1, 1, 1});
    for (float v : f.dfr) EXPECT_EQ(v, 0.0f);
    Refine_All(*cj, 1);
    cj->job.codes.Fixed_Structure[0] = true;
    f = Evaluate(*cj, 0.05f, {1, 1, 1});
    for (float v : f.dfr) EXPECT_EQ(v, 0.0f);
}

// With KORVEL_SASH_TABLE set: one line per harmonic and reflection,
// "kind l m p h k l ss rho fr fi", for sash_scipy_check.py.
TEST(SashAtoms, ReferenceTable) {
    const char* path = std::getenv("KORVEL_SASH_TABLE");
    if (path == nullptr) GTEST_SKIP() << "written for the scipy comparison only";
    std::ofstream out(path);
    const std::array<std::array<float, 3>, 3> L = {{{0.8f, 0.6f, 0}, {-0.6f, 0.8f, 0}, {0, 0, 1}}};
    std::vector<std::array<int, 3>> set;
    // For m = 0 only p = 1 exists, which leaves 2l + 1 harmonics for each l: 49 up to l = 6, and
    // 196 lines with the four reflections.
    for (int l = 0; l <= 6; ++l)
        for (int m = 0; m <= l; ++m)
            for (int p : {1, 0})
                if (m > 0 || p == 1) set.push_back({l, m, p});
    const std::vector<std::array<float, 3>> hkl = {{1, 2, 3}, {-2, 1, 1}, {0, 0, 4}, {3, -1, 2}};
    for (const auto& ix : set)
        for (const auto& h : hkl) {
            auto cj = Sash_Job("ylmp", {ix}, L);
            cj->job.formf.Species(-cj->job.formf.ISPC(1, 1, 1), 1).Dfpp = 0.0f;
            Refine_All(*cj, 1, false);
            // Has to follow Refine_All, which sets this coefficient to 0.8. With 1 the line holds
            // the bare harmonic times K and F_X.
            cj->Value(1, 21) = 1.0f;
            const float ss = float(Sin_Theta_Over_Lambda_Sq(cj->cell, h[0], h[1], h[2]));
            const Form f = Evaluate(*cj, ss, h);
            // Thirteen columns: kind, l m p, h k l, ss, slot 19, slot 20, F_X(ss), fr and fi.
            out << "ylmp " << ix[0] << ' ' << ix[1] << ' ' << ix[2] << ' ' << h[0] << ' ' << h[1] << ' ' << h[2]
                << ' ' << ss << ' ' << cj->Value(1, 19) << ' ' << cj->Value(1, 20) << ' ' << F_X(ss) << ' ' << f.fr
                << ' ' << f.fi << '\n';
        }
}

}  // namespace
}  // namespace Korvel
