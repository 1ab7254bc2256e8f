// The magnetic kernel of Fourier components: the closed form of one moment,
// the conventions (filter, signs, factors, domains, chirality) as a table,
// its value-only twin, and every derivative against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "state/atom_tables.hpp"
#include "state/fatal.hpp"
#include "state/formf_tables.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "structure_factors/tests/mag_job.hpp"

namespace Korvel {
namespace {

using namespace Testing;

// Amplitude per unit of moment in the closed forms below: F scales with P * m and F2 with its
// square. The loop variable P of Check_Derivatives hides this constant and is a parameter number
// there.
constexpr double P = 0.26954200863838196;

TEST(StfacMag, OneMomentInACubicCellGivesTheClosedForm) {
    // One atom at the origin, moment (0, 0, m), f_M = 1 (D only).
    const double m = 2.5;
    Mag_Job mj("P 1", {4, 4, 4, 90, 90, 90}, 1, 1, {1}, {}, {{"Fe", {0, 0, 0}, {0, 0, m}, {0, 0, 0}}});
    mj.job.formf.Species(1, 1).FFV = {0, 0, 0, 0, 0, 0, 1};
    // The two multipliers differ on purpose: F2 must carry 3 and not 1.5 squared, while the stored
    // components read through Mhv must carry 1.5.
    mj.job.phase.phase[0].Fsq_Mult = 3;
    mj.job.phase.phase[0].F_Mult = 1.5f;
    const std::vector<std::array<double, 3>> hs = {{0, 0, 1}, {1, 0, 0}, {1, 1, 1}, {2, 1, 3}, {0, 1, 2}};
    for (std::size_t n = 0; n < hs.size(); ++n) {
        const auto& H = hs[n];
        SCOPED_TRACE(::testing::Message() << H[0] << " " << H[1] << " " << H[2]);
        const double h2 = H[0] * H[0] + H[1] * H[1] + H[2] * H[2];
        const float f2 = mj.F2(mj.Args(int(n) + 1, H, 0));
        // Only the part of the moment perpendicular to H counts. For (0, 0, 1) the factor is 1 - 1
        // = 0, for (1, 1, 1) it is 2/3. The tolerance is a share of the full P * m value, so it
        // does not shrink to zero with the expected result.
        EXPECT_NEAR(f2, 3 * (P * m) * (P * m) * (1 - H[2] * H[2] / h2), 1e-5 * 3 * (P * m) * (P * m));
        EXPECT_NEAR(std::abs(mj.Mhv(int(n) + 1, 0)), 0.0, 1e-7);
        EXPECT_NEAR(std::abs(mj.Mhv(int(n) + 1, 1)), 0.0, 1e-7);
        // The stored component is the whole F before projection: it is the same for each H, also
        // for (0, 0, 1), where F2 vanishes.
        EXPECT_NEAR(mj.Mhv(int(n) + 1, 2).real(), 1.5 * P * m, 1e-6);
    }
}

// Two atoms of a k = (1/2, 0, 0) structure in P -1 with the real parts only,
// the second with Vek, phases and set of each case.
struct Convention_Case {
    const char* name;
    int nvk;                 // number of vectors
    bool negative;           // Nvk given negative
    // One flag per vector: 1 for k equivalent to -k, 0 otherwise.
    std::vector<int> keq;    // k equivalent to -k
    // vek is the selection written on the atom, kv the number of the vector of the reflection,
    // counted from 1.
    int vek, kv;
    bool contributes;
};

TEST(StfacMag, AtomFilterFollowsVekAndTheVectorList) {
    // A positive Vek admits the one kv equal to it and 0 admits all. A negative Vek admits v and
    // its partner: with two vectors v = 1 goes with kv 2, but with three positive vectors kv 3 is
    // no partner of v = 1.
    const std::vector<Convention_Case> cases = {
        {"Vek 0 every vector", 2, false, {1, 1}, 0, 2, true},
        {"Vek 1 on kv 1", 2, false, {1, 1}, 1, 1, true},
        {"Vek 1 not on kv 2", 2, false, {1, 1}, 1, 2, false},
        {"Vek -1 with Nvk -1 (stored 2): kv 1", 2, true, {0, 0}, -1, 1, true},
        {"Vek -1 with Nvk -1 (stored 2): kv 2", 2, true, {0, 0}, -1, 2, true},
        {"Vek -1 with Nvk +2: kv 2 (v + 1)", 2, false, {1, 1}, -1, 2, true},
        {"Vek -1 with Nvk +3: not kv 3", 3, false, {1, 1, 1}, -1, 3, false},
    };
    for (const Convention_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mag_Atom a{"Fe", {0.1, 0.2, 0.3}, {1, 0.5, 2}, {}};
        a.vek = c.vek;
        Mag_Job mj("P 1", {5, 6, 7, 90, 100, 90}, 1, 1, {1}, {}, {a});
        // All vectors are the same (0.5, 0, 0) and H is fixed too, so the outcome depends on the
        // numbers and flags alone and not on geometry.
        mj.Set_Kvec(std::vector<LTCX_Math::Vec3<float>>(std::size_t(c.nvk), {0.5f, 0, 0}), c.keq, c.negative);
        const float f2 = mj.F2(mj.Args(1, {1.5, 1, 2}, c.kv));
        if (c.contributes) EXPECT_GT(f2, 0.0f);
        else EXPECT_EQ(f2, 0.0f);
        mj.job.atoms.N_t[0] = 2;   // N_type 2 never contributes
        Clear_Structure_Cache(mj.job, 1);
        EXPECT_EQ(mj.F2(mj.Args(1, {1.5, 1, 2}, c.kv)), 0.0f);
        // The x component is checked as well because F2 could also vanish by projection; the x
        // moment of 1 would show here if the atom still took part.
        EXPECT_EQ(std::abs(mj.Mhv(1, 0)), 0.0f);
    }
}

TEST(StfacMag, SignsFactorsAndChirality) {
    // A helix: R and I of equal length at right angles; k not equivalent to -k.
    const Mag_Atom a{"Fe", {0.13, 0.27, 0.41}, {2, 0, 0}, {0, 2, 0}, 0.1};
    Mag_Job mj("P 1", {5, 5, 7, 90, 90, 90}, 1, 1, {1}, {}, {a});
    mj.job.formf.Species(1, 1).FFV = {0, 0, 0, 0, 0, 0, 1};
    // k and -k are stored as a pair that is not equivalent, so each vector has its own sign: kv 1
    // gives s_k = -1 and kv 2, in the upper half of the list, gives +1. Both kinds of pair member
    // are needed to test the sign rule.
    mj.Set_Kvec({{0.3f, 0, 0}, {-0.3f, 0, 0}}, {0, 0}, true);
    Stfac_Args s = mj.Args(1, {0.3, 0, 1}, 1);
    Mag_Conventions c1 = Magnetic_Conventions(mj.job, s, {});
    EXPECT_EQ(c1.sk, -1.0f);
    EXPECT_EQ(c1.ch, 0.5f);
    Stfac_Args s2 = mj.Args(2, {-0.3, 0, 1}, 2);
    Mag_Conventions c2 = Magnetic_Conventions(mj.job, s2, {});
    EXPECT_EQ(c2.sk, 1.0f);   // kv > NK/2 and not equivalent
    Mag_Kernel_Options chiral;
    chiral.chirality = true;
    EXPECT_EQ(Magnetic_Conventions(mj.job, s, chiral).sigma, 0.5f);
    // The closed form of the helix: F = p c_h (R - i s_k I) e^{i phi}, H // c*
    // leaves all of F perpendicular: |F|^2 = p^2 c_h^2 (|R|^2 + |I|^2).
    const float f2 = mj.F2(s);
    // Squared length of H = (0.3, 0, 1) in the orthogonal 5, 5, 7 cell: 0.0036 + 0.0204 = 0.0240.
    // As H has no y part, only the x component of F lies partly along it. Then hx^2 is about
    // 0.150, the bracket below 7.40, and F2 about 0.134. With a single atom the position and
    // magnetic phases drop out of the modulus.
    const double Hn2 = 0.3 * 0.3 / 25 + 1.0 / 49;
    const double hx = 0.3 / 5 / std::sqrt(Hn2);
    // F ~ (2, 2 i s_k, 0): |F_perp|^2 = 8 - |(2 hx)|^2 scaled.
    EXPECT_NEAR(f2, P * P * 0.25 * (8 - 4 * hx * hx), 1e-5);
    // The other chirality changes the result only through I: with I = 0 both agree.
    const float f2c = mj.F2(s, chiral);
    EXPECT_NEAR(f2c, f2, 1e-5);   // here the two helices of this H give equal |F_perp|
    mj.V(1, 10) = 0;
    Clear_Structure_Cache(mj.job, 1);
    EXPECT_FLOAT_EQ(mj.F2(s, chiral), mj.F2(s));
}

TEST(StfacMag, DomainsTransformTheReflectionOrTheMatrices) {
    const Mag_Atom a{"Fe", {0.13, 0.27, 0.41}, {1, 0.5, 2}, {}};
    Mag_Job mj("P 1", {5, 6, 7, 90, 90, 90}, 1, 1, {1}, {}, {a});
    const LTCX_Math::Mat3<float> D{{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    Mag_Kernel_Options t;
    // Mode T leaves the moments alone and turns the reflection: (1, 2, 3) becomes (1, 2, -3),
    // which the untwinned call evaluates directly. The reflections are numbered apart, so the
    // stored components of one call do not mix with those of another.
    t.domain_matrix = D;
    t.domain_mode = 'T';
    const float twin = mj.F2(mj.Args(1, {1, 2, 3}, 0), t);
    const float turned = mj.F2(mj.Args(2, {1, 2, -3}, 0));
    EXPECT_FLOAT_EQ(twin, turned);
    // Mode N: M D with M the identity is the moment (1, 0.5, -2).
    Mag_Kernel_Options nd = t;
    nd.domain_mode = 'N';
    const float magnetic_domain = mj.F2(mj.Args(3, {1, 2, 3}, 0), nd);
    // Slot 8 is the z component of R. The plain kernel with the moment turned by hand must
    // reproduce what mode N did through the matrices.
    mj.V(1, 8) = -2;
    Clear_Structure_Cache(mj.job, 1);
    EXPECT_FLOAT_EQ(magnetic_domain, mj.F2(mj.Args(4, {1, 2, 3}, 0)));
}

TEST(StfacMag, RefinedMagneticPhaseIsReducedOnceInTheAtomTable) {
    // The reduction drops whole turns and keeps the sign: -1.3 becomes -0.3, not 0.7, and a value
    // already inside one turn stays untouched.
    for (const auto& [given, reduced] : std::vector<std::pair<float, float>>{{1.3f, 0.3f}, {-1.3f, -0.3f}, {0.2f, 0.2f}}) {
        Mag_Job mj("P 1", {5, 6, 7, 90, 90, 90}, 1, 1, {1}, {}, {{"Fe", {0.1, 0.2, 0.3}, {1, 0, 0}, {}, given}});
        // The code on slot 12 is what triggers the reduction, so it must be set before the
        // preparation runs. Without it the same 1.3 survives, as the last block shows.
        mj.cj->Refine(1, 12, 1);
        PREPARE_STFAC_PHASE(mj.job, 1);
        EXPECT_NEAR(mj.V(1, 12), reduced, 1e-6);
    }
    // Not refined: kept as given.
    Mag_Job mj("P 1", {5, 6, 7, 90, 90, 90}, 1, 1, {1}, {}, {{"Fe", {0.1, 0.2, 0.3}, {1, 0, 0}, {}, 1.3}});
    PREPARE_STFAC_PHASE(mj.job, 1);
    EXPECT_FLOAT_EQ(mj.V(1, 12), 1.3f);
}

TEST(StfacMag, TwinWithTheFormFactorRowEqualsTheKernel) {
    Mag_Job mj("P 1 21/c 1", {5.2, 6.1, 7.3, 90, 103, 90}, -1, 1, {1, 2, 1, 2}, {0, 0.25f, 0, 0.25f},
               {{"Fe", {0.11, 0.23, 0.37}, {2.1, 30, 70}, {1.2, 110, 40}, 0.05, 0.3, 0.9}});
    mj.Set_Kvec({{0.5f, 0, 0.25f}}, {0});
    for (int n = 1; n <= 4; ++n) {
        // Integer indices plus the vector (0.5, 0, 0.25): n = 1 gives (1.5, 1, 1.25) and n = 2
        // gives (2.5, 2, 0.25).
        const std::array<double, 3> H{0.5 + n, double(n % 3), 0.25 + n % 2};
        const Stfac_Args a = mj.Args(n, H, 1);
        const float f2 = mj.F2(a);
        // Taken at the SS of the same arguments, since the twin uses a row passed to it in place
        // of its own evaluation. The row has a single entry because the phase has a single
        // species.
        const float fm = Magnetic_Form_Factor(mj.job, 1, 1, a.SS);
        // A squared modulus cannot be negative, so a twin that leaves its output unwritten fails
        // the comparison.
        float nd = -1, nd_row = -1;
        STFAC_MAG_ND(mj.job, a, nd);
        STFAC_MAG_ND(mj.job, a, nd_row, &fm);
        EXPECT_FLOAT_EQ(nd, f2);
        EXPECT_FLOAT_EQ(nd_row, f2);
    }
}

TEST(StfacMag, ImpossibleLimitsNamedByThePreparation) {
    Mag_Job mj("P 1", {5, 6, 7, 90, 90, 90}, 1, 1, {1}, {}, {{"Fe9", {0.1, 0.2, 0.3}, {1, 0, 0}, {}, 0, 0, 1, 2}});
    // The recorder has to be in place before the preparation, which reports and then throws.
    Recording_Hooks* hooks = Record_Messages(mj.job);
    EXPECT_THROW(PREPARE_STFAC_PHASE(mj.job, 1), Run_Stop);
    ASSERT_EQ(hooks->stop_boxes.size(), 1u);
    bool named = false;
    for (const std::string& m : hooks->messages) named = named || m.find("Fe9") != std::string::npos;
    EXPECT_TRUE(named);
    // A tabulated magnetic species without points.
    Mag_Job tab("P 1", {5, 6, 7, 90, 90, 90}, 1, 1, {1}, {}, {{"Fe7", {0.1, 0.2, 0.3}, {1, 0, 0}, {}}});
    Recording_Hooks* h2 = Record_Messages(tab.job);
    tab.job.patt.pattern[0].Nsc = -1;
    EXPECT_THROW(PREPARE_STFAC_PHASE(tab.job, 1), Run_Stop);
    // A fatal assertion, because the next check reads the first message.
    ASSERT_FALSE(h2->messages.empty());
    EXPECT_NE(h2->messages[0].find("Fe7"), std::string::npos);
}

// ------------------------------------------------------------ derivatives

struct Derivative_Case {
    const char* name;
    const char* group;
    std::array<double, 6> cell;
    // jbt above 0 takes the moments as components along the axes, otherwise as modulus and two
    // angles.
    int jbt, icent;
    std::vector<int> codes;
    // Runs parallel to codes, one entry per symmetry operator.
    std::vector<float> phases;
    std::vector<Mag_Atom> atoms;
    // All zeros mean a phase without a vector; the reflections then use kv 0.
    std::array<float, 3> k;
    int keq;
    bool chiral = false;
    // A blank means no domain; otherwise N or T is passed on. The translation flag has an effect
    // only together with a mode.
    char mode = ' ';
    bool translation = false;
};

// Refines all 12 slots of each atom, takes the analytic derivatives from one kernel call, then
// moves one slot at a time and compares with the central difference of the value. Symmetry,
// options and ICENT must be the same in both kinds of call.
void Check_Derivatives(const Derivative_Case& c) {
    SCOPED_TRACE(c.name);
    Mag_Job mj(c.group, c.cell, c.jbt, 1, c.codes, c.phases, c.atoms);
    const bool has_k = c.k != std::array<float, 3>{};
    if (has_k) mj.Set_Kvec({{c.k[0], c.k[1], c.k[2]}}, {c.keq});
    // Parameters are numbered through atoms and slots in turn, so slot 3 of atom 2 is parameter
    // 15. slot_of is the way back, indexed from 0.
    int p = 0;
    std::vector<std::pair<int, int>> slot_of;
    for (int j = 1; j <= int(c.atoms.size()); ++j)
        for (int q = 1; q <= 12; ++q) {
            // A multiplier other than 1 on one slot: it enters with its value.
            mj.cj->Refine(j, q, ++p, q == 2 ? 0.5f : 1.0f);
            slot_of.push_back({j, q});
        }
    Mag_Kernel_Options o;
    o.chirality = c.chiral;
    if (c.mode != ' ') {
        // A quarter turn that mixes a and b, which is why the domain cases use cells with a = b
        // and right angles.
        o.domain_matrix = LTCX_Math::Mat3<float>{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
        o.domain_mode = c.mode;
        if (c.translation) o.domain_translation = std::array<float, 3>{0.5f, 0.25f, 0.1f};
    }
    const std::vector<std::array<double, 3>> hs = {{1, 2, 1}, {2, -1, 3}, {0, 1, 2}};
    for (std::size_t n = 0; n < hs.size(); ++n) {
        std::array<double, 3> H = hs[n];
        // The fundamental indices become those of the satellite: (1, 2, 1) with k = (0.5, 0, 0.25)
        // gives (1.5, 2, 1.25).
        for (int i = 0; i < 3; ++i) H[std::size_t(i)] += c.k[std::size_t(i)];
        SCOPED_TRACE(::testing::Message() << H[0] << " " << H[1] << " " << H[2]);
        std::vector<float> deriv(std::size_t(p), 0.0f);
        Stfac_Args a = mj.Args(int(n) + 1, H, has_k ? 1 : 0, deriv);
        a.ICENT = c.icent;
        const float f2 = mj.F2(a, o);
        for (int P = 1; P <= p; ++P) {
            const auto [j, q] = slot_of[std::size_t(P - 1)];
            // Slots 1 to 3 are positions, which enter the phase times 2 pi H: at an index of 3 the
            // step moves it by about 0.019 radians. Slots 7, 8, 10 and 11 are angles in degrees
            // for spherical moments and need the larger 0.2; slots 6 and 9 are moduli there and
            // keep 2e-3. F2 is a float, so much smaller steps would drown the difference in
            // rounding.
            const float h = q <= 3 ? 1e-3f : (q >= 7 && q != 9 && q <= 11 && c.jbt <= 0) ? 0.2f : 2e-3f;
            const float m = mj.job.atoms.code[Atom_Tables::Index(j, q)];
            const float x0 = mj.V(j, q);
            // No derivative vector is passed here, so the analytic values in deriv stay as the
            // first call left them.
            Stfac_Args b = mj.Args(int(n) + 1, H, has_k ? 1 : 0);
            b.ICENT = c.icent;
            mj.V(j, q) = x0 + h;
            Clear_Structure_Cache(mj.job, 1);
            const double up = mj.F2(b, o);
            mj.V(j, q) = x0 - h;
            Clear_Structure_Cache(mj.job, 1);
            const double dn = mj.F2(b, o);
            // Put back from the saved value rather than by adding h, so rounding does not build up
            // from one slot to the next.
            mj.V(j, q) = x0;
            Clear_Structure_Cache(mj.job, 1);
            // The derivative is with respect to the parameter, not the slot, hence the multiplier:
            // slot 2 carries 0.5 and expects half of its plain slope.
            const double numeric = m * (up - dn) / (2 * h);
            // The share of F2 allows for cancellation in up - dn, the share of the slope for the
            // error of the finite step, and the constant for cases where both are zero.
            EXPECT_NEAR(deriv[std::size_t(P - 1)], numeric, 1e-3 * std::abs(double(f2)) + 3e-3 * std::abs(numeric) + 1e-6)
                << "atom " << j << " slot " << q;
        }
    }
}

TEST(StfacMag, EveryDerivativeFollowsTheValue) {
    const Mag_Atom a1{"Fe1", {0.11, 0.23, 0.37}, {2.1, -0.7, 1.3}, {0.4, 1.1, -0.6}, 0.05, 0.3, 0.9};
    const Mag_Atom a2{"Fe2", {0.61, 0.08, 0.79}, {-1.2, 0.5, 0.9}, {0.3, -0.8, 0.2}, 0.21, 0.5, 0.7};
    const Mag_Atom s1{"Fe1", {0.11, 0.23, 0.37}, {2.1, 30, 70}, {1.2, 110, 40}, 0.05, 0.3, 0.9};
    const Mag_Atom s2{"Fe2", {0.61, 0.08, 0.79}, {1.7, -50, 120}, {0.8, 20, 65}, 0.21, 0.5, 0.7};
    // P 21/c: the 2-fold along b and the inversion as magnetic rows 3 (-x, y, -z) and 1.
    const std::vector<int> mono = {1, 3, 1, 3};
    const std::vector<float> ph = {0, 0.25f, 0.1f, 0.35f};
    // The entries after the atoms are k, the equivalence flag, chirality, domain mode and
    // translation. A new branch in the kernel needs a row here that reaches it.
    const std::vector<Derivative_Case> cases = {
        {"axis, monoclinic, k = 0", "P 1 21/c 1", {5.2, 6.1, 7.3, 90, 103, 90}, 1, 1, mono, ph, {a1, a2}, {}, 1},
        {"spherical, monoclinic, k non-equivalent", "P 1 21/c 1", {5.2, 6.1, 7.3, 90, 103, 90}, -1, 1, mono, ph,
         {s1, s2}, {0.5f, 0, 0.25f}, 0},
        {"axis, centred cell, chirality", "C 1 2/c 1", {9.2, 6.1, 7.3, 90, 111, 90}, 1, 1, mono, ph, {a1}, {0.3f, 0, 0},
         0, true},
        {"axis, ICENT 2", "P 1 21/c 1", {5.2, 6.1, 7.3, 90, 103, 90}, 1, 2, mono, ph, {a1, a2}, {}, 1},
        {"spherical, ICENT 2, chirality", "P 1 21/c 1", {5.2, 6.1, 7.3, 90, 103, 90}, -1, 2, mono, ph, {s1},
         {0.5f, 0, 0}, 1, true},
        {"domain N with translation", "P 1 21/c 1", {5.2, 5.2, 7.3, 90, 90, 90}, 1, 1, mono, ph, {a1, a2}, {}, 1, false,
         'N', true},
        {"domain T with translation", "P 1 21/c 1", {5.2, 5.2, 7.3, 90, 90, 90}, 1, 1, mono, ph, {a1, a2}, {0.5f, 0, 0},
         0, true, 'T', true},
    };
    for (const Derivative_Case& c : cases) Check_Derivatives(c);
}

TEST(StfacMag, ZeroOccupancyAndModulusKeepFiniteDerivatives) {
    // Spherical moments, so slot 6 is the modulus of R. Slots 5 and 6 are both zero, where a
    // derivative formed by dividing F by the occupancy or modulus would be 0/0.
    Mag_Job mj("P 1", {5, 6, 7, 90, 95, 90}, -1, 1, {1}, {}, {{"Fe", {0.1, 0.2, 0.3}, {0, 30, 60}, {0, 10, 20}, 0, 0.2, 0}});
    mj.cj->Refine(1, 5, 1);
    mj.cj->Refine(1, 6, 2);
    // With Occ and Rm 0 the value is 0; with Occ 0 alone the Occ derivative
    // is 2 F.dF/dOcc = 0, but dF2/dRm is 0 as well: exercise the finite forms.
    std::vector<float> deriv(2, 0.0f);
    const float f2 = mj.F2(mj.Args(1, {1, 1, 1}, 0, deriv));
    EXPECT_EQ(f2, 0.0f);
    EXPECT_TRUE(std::isfinite(deriv[0]) && std::isfinite(deriv[1]));
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

using namespace Testing;

// The numpy expansion of tools/gen_magnetic_structure_factor_reference.py.
struct Numpy_Case {
    std::string name;
    std::array<double, 6> cell{};
    int jbt = 1, chi = 1, kv = 0, sets = 1, keq = 1;
    std::optional<std::array<float, 3>> k;
    std::vector<std::array<int, 9>> rot;
    std::vector<std::array<double, 3>> trans;
    // Indexed by operator, then by matrix set; each entry is a matrix with its phase. The outer
    // index runs parallel to rot and trans.
    std::vector<std::vector<std::pair<std::array<int, 9>, float>>> mags;
    std::vector<Mag_Atom> atoms;
    std::vector<std::pair<std::array<double, 3>, double>> refl;
};

// Each line starts with a key that selects how the rest is read, and unknown keys are skipped. A
// case is kept only when its end line arrives. A file that cannot be opened yields an empty list,
// which the count check in the test turns into a failure.
std::vector<Numpy_Case> Read_Numpy_Cases() {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/magnetic_reference.txt");
    std::vector<Numpy_Case> all;
    Numpy_Case c;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key, word;
        s >> key;
        if (key == "case") {
            // Back to the defaults, so that a case without a kvec line does not inherit the vector
            // of the one before.
            c = Numpy_Case{};
            s >> c.name;
        } else if (key == "cell") {
            for (double& v : c.cell) s >> v;
        } else if (key == "jbt") {
            // word swallows the token that stands between two values.
            s >> c.jbt >> word >> c.chi >> word >> c.kv >> word >> c.sets;
        } else if (key == "kvec") {
            std::array<float, 3> k{};
            s >> k[0] >> k[1] >> k[2] >> c.keq;
            c.k = k;
        } else if (key == "op") {
            std::array<int, 9> r{};
            std::array<double, 3> t{};
            for (int& v : r) s >> v;
            for (double& v : t) s >> v;
            // The number of sets comes from the jbt line, which therefore has to precede the op
            // lines of its case.
            std::vector<std::pair<std::array<int, 9>, float>> m(std::size_t(c.sets));
            for (auto& [mm, ph] : m) {
                for (int& v : mm) s >> v;
                s >> ph;
            }
            c.rot.push_back(r);
            c.trans.push_back(t);
            c.mags.push_back(m);
        } else if (key == "atom") {
            Mag_Atom a;
            a.label = "M" + std::to_string(c.atoms.size() + 1);
            s >> a.x[0] >> a.x[1] >> a.x[2] >> a.biso >> a.occ >> a.R[0] >> a.R[1] >> a.R[2] >> a.I[0] >> a.I[1] >>
                a.I[2] >> a.magph >> a.mag;
            c.atoms.push_back(a);
        } else if (key == "refl") {
            std::array<double, 3> H{};
            double f2 = 0;
            s >> H[0] >> H[1] >> H[2] >> f2;
            c.refl.push_back({H, f2});
        } else if (key == "end") {
            all.push_back(c);
        }
    }
    return all;
}

// The signed row of the table of 36 rotations of an integer matrix.
int Signed_Row(const std::array<int, 9>& m) {
    LTCX_Math::Mat3<int> r{}, n{};
    for (int e = 0; e < 9; ++e) {
        r[std::size_t(e / 3)][std::size_t(e % 3)] = m[std::size_t(e)];
        n[std::size_t(e / 3)][std::size_t(e % 3)] = -m[std::size_t(e)];
    }
    const int row = LTCX_Crystallographic_Symmetry::SearchOp(r, 1, 36);
    return row > 0 ? row : -LTCX_Crystallographic_Symmetry::SearchOp(n, 1, 36);
}

TEST(StfacMag, EqualsTheNumpyExpansionOfPositionsAndMoments) {
    const auto all = Read_Numpy_Cases();
    ASSERT_GE(all.size(), 6u);
    std::map<std::string, std::vector<float>> results;
    for (const Numpy_Case& c : all) {
        SCOPED_TRACE(c.name);
        std::vector<int> codes;
        std::vector<float> phases;
        // Flattened with the set running fastest: two operators with two sets give op 1 set 1, op
        // 1 set 2, op 2 set 1, op 2 set 2. Codes and phases must stay in step.
        for (const auto& set : c.mags)
            for (const auto& [m, ph] : set) {
                codes.push_back(Signed_Row(m));
                phases.push_back(ph);
            }
        Mag_Job mj("P 1", c.cell, c.jbt, c.sets, codes, phases, c.atoms);
        auto& cr = mj.job.crystal.phase[0];
        // The job is built in P 1 and its operators are then replaced by those of the case. Index,
        // translation and Nsym have to change together, with the cache cleared before the first
        // evaluation.
        cr.Op_Index.clear();
        cr.Op_Trans.clear();
        for (std::size_t s = 0; s < c.rot.size(); ++s) {
            cr.Op_Index.push_back(Signed_Row(c.rot[s]));
            cr.Op_Trans.push_back({float(c.trans[s][0]), float(c.trans[s][1]), float(c.trans[s][2])});
        }
        mj.job.phase.phase[0].Nsym = int(c.rot.size());
        if (c.k) mj.Set_Kvec({{(*c.k)[0], (*c.k)[1], (*c.k)[2]}}, {c.keq});
        Clear_Structure_Cache(mj.job, 1);
        Mag_Kernel_Options o;
        o.chirality = c.chi == -1;
        for (std::size_t n = 0; n < c.refl.size(); ++n) {
            const auto& [H, ref] = c.refl[n];
            SCOPED_TRACE(::testing::Message() << H[0] << " " << H[1] << " " << H[2]);
            const float f2 = mj.F2(mj.Args(int(n) + 1, H, c.kv), o);
            // The small constant keeps the check meaningful for reflections whose reference value
            // is zero.
            EXPECT_NEAR(f2, ref, 1e-5 * ref + 1e-9);
            results[c.name].push_back(f2);
        }
    }
    // One antiferromagnet in two descriptions.
    const auto& a = results["afm_k0_fourier"];
    const auto& b = results["afm_k0_atoms"];
    ASSERT_EQ(a.size(), b.size());
    // Relative to the value above 1 and absolute below it, so weak reflections are not held to
    // float precision of their own size.
    for (std::size_t n = 0; n < a.size(); ++n) EXPECT_NEAR(a[n], b[n], 1e-6f * std::max(1.0f, a[n]));
}

}  // namespace
}  // namespace Korvel
