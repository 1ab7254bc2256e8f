// The other magnetic kernels: Shubnikov groups (nuclear and magnetic in one
// pass), conical spirals, helices and basis functions. Closed forms of one
// or two atoms, equalities with the Fourier kernel for the same structure,
// the edge cases as tables, and every derivative against central
// differences.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "state/atom_tables.hpp"
#include "state/fatal.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/message_hooks.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/tests/recording.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/tests/mag_job.hpp"

namespace Korvel {
namespace {

using namespace Testing;

// Converts a moment into a scattering amplitude: in the closed forms below, a moment m
// perpendicular to H gives |F|^2 = (P m)^2. For m = 2.5 that is 0.6739^2 = 0.454.
constexpr double P = 0.26954200863838196;
constexpr double TWO_PI = 6.283185307179586;

using Mat3i = LTCX_Math::Mat3<int>;

// Central differences of value() by every refined parameter against the
// analytic derivative vector; slots[p - 1] = (atom, slot).
void Check_Against_Differences(Mag_Job& mj, const std::vector<std::pair<int, int>>& slots,
                               const std::function<float(std::span<float>)>& value, const std::string& what,
                               const std::function<float(int)>& step = {}) {
    SCOPED_TRACE(what);
    std::vector<float> deriv(slots.size(), 0.0f);
    // The call with the full span fills the analytic derivatives and also gives the value that
    // scales the tolerance. The later calls pass an empty span and ask for the value alone, so
    // deriv keeps what this call wrote.
    const float f0 = value(deriv);
    for (std::size_t n = 0; n < slots.size(); ++n) {
        const auto [j, q] = slots[n];
        // Coordinates in slots 1 to 3 are stepped more finely than the rest, since they enter
        // through phases of 2 pi H.x. A caller whose slots hold angles in degrees or very small
        // values passes its own step function.
        const float h = step ? step(q) : (q <= 3 ? 1e-3f : 2e-3f);
        // The refined parameter acts on the slot through this multiplier, so the derivative by the
        // parameter is m times the derivative by the slot. With m = 0.5, h = 0.002 and up - dn =
        // 0.008 the expected value is 0.5 * 0.008 / 0.004 = 1.
        const float m = mj.job.atoms.code[Atom_Tables::Index(j, q)];
        const float x0 = mj.V(j, q);
        mj.V(j, q) = x0 + h;
        // The slot is written directly, past the prepared structure, so the cache has to be
        // cleared after each write. Otherwise a value could still belong to the previous position
        // of the slot.
        Clear_Structure_Cache(mj.job, 1);
        const double up = value({});
        mj.V(j, q) = x0 - h;
        Clear_Structure_Cache(mj.job, 1);
        const double dn = value({});
        // Puts back the saved number instead of stepping back by h, so float rounding does not
        // build up over the slots. The cache is cleared again so that the next slot starts from
        // the unshifted structure.
        mj.V(j, q) = x0;
        Clear_Structure_Cache(mj.job, 1);
        const double numeric = m * (up - dn) / (2 * h);
        // The first term allows for float rounding in the two values, which scales with f0 and not
        // with the derivative; the last one covers derivatives that are zero. For f0 = 10 and
        // numeric = 2 the limit is 0.01 + 0.006 + 1e-6, about 0.016.
        EXPECT_NEAR(deriv[n], numeric, 1e-3 * std::abs(double(f0)) + 3e-3 * std::abs(numeric) + 1e-6)
            << "atom " << j << " slot " << q;
    }
}

// Refines the given slots of every atom, one parameter each (a multiplier
// m2 on slot 2: a magnetic kernel applies its value, a nuclear one its sign).
std::vector<std::pair<int, int>> Refine_All(Mag_Job& mj, int atoms, const std::vector<int>& slots, float m2 = 0.5f) {
    // Entry p - 1 belongs to parameter p, the order Check_Against_Differences relies on. With
    // slots {1, 2, 3} and two atoms, atom 2 slot 1 is parameter 4 and stands in out[3].
    std::vector<std::pair<int, int>> out;
    int p = 0;
    for (int j = 1; j <= atoms; ++j)
        for (int q : slots) {
            mj.cj->Refine(j, q, ++p, q == 2 ? m2 : 1.0f);
            out.push_back({j, q});
        }
    return out;
}

// ------------------------------------------------------------ Shubnikov

// A magnetic group from a space group's full operator list: theta_s = -1
// for the operators listed in `reversed` (0-based), M_s = theta det(R) R.
void Set_Shubnikov(Mag_Job& mj, const std::string& group, const std::vector<int>& reversed, int jbt = 10) {
    // The group comes first, then the phase switches, species and cache. Callers that need another
    // species, f'' or atom type must set them after this function, because it points every atom of
    // the phase at species 2.
    Set_Magnetic_Group(mj.job, group, reversed);
    mj.job.stfac.phase[0].Jbt = jbt;
    mj.job.stfac.phase[0].Isy = 2;
    // A nuclear species: a constant scattering length, and f''.
    auto& sp = mj.job.formf.Species(2, 1);
    // Cleared first, so that entry 8 is the only nonzero one and the nuclear amplitude of an atom
    // at the origin is simply 0.945.
    sp.FFV = {};
    sp.FFV[8] = 0.945f;
    // Only the nuclear scatterer is redirected to species 2. The moments keep the form factor of
    // species 1, which is why the tests below set Species(1, 1) when they need f_M = 1.
    for (int j = 1; j <= mj.job.phase.phase[0].Nat; ++j) mj.job.formf.ISPC(j, 1, 1) = 2;
    Clear_Structure_Cache(mj.job, 1);
}

// Nuclear and magnetic squares stay apart here because the kernel returns them through two
// references. The derivative vector is common to both, so the derivative tests compare it with nuc
// + mag.
struct Two_Results {
    float nuc = 0, mag = 0;
};

Two_Results Crystal_Mag(Mag_Job& mj, Stfac_Args a, const Mag_Kernel_Options& o = {}) {
    // Prepared on each call, so a test that has changed a slot and cleared the cache sees the
    // change without further steps.
    PREPARE_STFAC_PHASE(mj.job, 1);
    Two_Results r;
    STFAC_CRYSTAL_MAG(mj.job, a, r.nuc, r.mag, o);
    return r;
}

TEST(StfacCrystalMag, OneMomentAndTheTimeReversedCentre) {
    // One moment (0, 0, m) at the origin of a cubic cell, f_M = 1: no MULTFAC.
    const double m = 2.5;
    Mag_Job mj("P 1", {4, 4, 4, 90, 90, 90}, 10, 1, {1}, {}, {{"Fe", {0, 0, 0}, {0, 0, m}, {}}});
    Set_Shubnikov(mj, "P 1", {});
    // A single nonzero entry gives a form factor that does not fall off with H, so the expected
    // values need no f_M.
    mj.job.formf.Species(1, 1).FFV = {0, 0, 0, 0, 0, 0, 1};
    // Two different multipliers, to show where each one goes: neither appears in the expected
    // squares below, while F_Mult scales the stored magnetic vector.
    mj.job.phase.phase[0].Fsq_Mult = 3;
    mj.job.phase.phase[0].F_Mult = 1.5f;
    for (const std::array<double, 3>& H : std::vector<std::array<double, 3>>{{0, 0, 1}, {1, 0, 0}, {2, 1, 3}}) {
        const double h2 = H[0] * H[0] + H[1] * H[1] + H[2] * H[2];
        const Two_Results r = Crystal_Mag(mj, mj.Args(1, H, 2));
        // Only the part of the moment perpendicular to H scatters. For (0, 0, 1) nothing is left,
        // for (1, 0, 0) the full 0.4541, and for (2, 1, 3) the factor is 1 - 9/14 = 5/14, which
        // gives 0.1622.
        EXPECT_NEAR(r.mag, (P * m) * (P * m) * (1 - H[2] * H[2] / h2), 1e-6);
        EXPECT_NEAR(r.nuc, 0.945 * 0.945, 1e-5);
        // The same number is expected for all three H, even for (0, 0, 1) where r.mag is zero: the
        // stored vector is the one before projection onto the plane across H. Here it is 1.5 *
        // 0.6739 = 1.0108.
        EXPECT_NEAR(mj.Mhv(1, 2).real(), 1.5 * P * m, 1e-6);
    }
    // -1 and -1': two atoms' worth at +-x; nuclear 2 b cos phi both times,
    // magnetic 2 p m cos phi with the centre, 2 i p m sin phi with -1'.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "-1'" : "-1");
        Mag_Job c("P 1", {4, 4, 4, 90, 90, 90}, 10, 1, {1}, {}, {{"Fe", {0.13, 0.07, 0.21}, {0, 0, m}, {}}});
        // Operator 1 is the inversion, R = -1 with det(R) = -1. With theta = 1 its moment matrix
        // is theta det(R) R = +1, so both atoms carry the same moment; with theta = -1 it is -1
        // and the second moment is opposite.
        Set_Shubnikov(c, "P -1", reversed ? std::vector<int>{1} : std::vector<int>{});
        c.job.formf.Species(1, 1).FFV = {0, 0, 0, 0, 0, 0, 1};
        const double phi = TWO_PI * 0.13;
        Stfac_Args a = c.Args(1, {1, 0, 0}, 2);
        // Both operators are in the list already, so the sum runs over the two atoms explicitly.
        // With -1' the magnetic sum is purely imaginary, and ICENT 2 would keep that part out of
        // the returned value.
        a.ICENT = 1;
        const Two_Results r = Crystal_Mag(c, a);
        // phi is 46.8 degrees, cos^2 phi = 0.4686, and the nuclear value is 4 * 0.893 * 0.4686 =
        // 1.674 in both passes, since time reversal does not act on the nuclear part.
        EXPECT_NEAR(r.nuc, 4 * 0.945 * 0.945 * std::cos(phi) * std::cos(phi), 1e-5);
        const double t = reversed ? std::sin(phi) : std::cos(phi);
        // H = (1, 0, 0) is perpendicular to the moment, so no geometric factor enters: 4 * 0.4541
        // * 0.4686 = 0.851 for -1 and 4 * 0.4541 * 0.5314 = 0.965 for -1'.
        EXPECT_NEAR(r.mag, 4 * P * P * m * m * t * t, 1e-5);
    }
}

TEST(StfacCrystalMag, KindsSwitchesAndForms) {
    const Mag_Atom a{"Fe", {0.13, 0.27, 0.41}, {1, 0.5, 2}, {}};
    // One row per way of switching a part off or changing the form of the result. The checks below
    // are derived from these fields, so a new row needs no expected numbers.
    struct Case {
        const char* name;
        int kind;
        bool mag_only, no_fpp, intensities;
        int icent;
    };
    const std::vector<Case> cases = {
        {"kind 0: nuclear only", 0, false, false, false, 1},
        {"kind 1: magnetic only", 1, false, false, false, 1},
        {"kind 2: both", 2, false, false, false, 1},
        {"MAG_ONLY", 2, true, false, false, 1},
        {"NO_FPP", 2, false, true, false, 1},
        {"integrated intensities: |F(H)|^2", 2, false, false, true, 1},
        {"ICENT 2", 2, false, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A second, non-magnetic atom without f'': F(H) and F(-H) differ.
        Mag_Job mj("P 1", {5, 6, 7, 90, 100, 90}, 10, 1, {1}, {}, {a, {"O", {0.31, 0.05, 0.77}, {}, {}}});
        Set_Shubnikov(mj, "P 1 21 1", {1});
        // Only the Fe species gets an f''. If both atoms had the same ratio of f'' to scattering
        // length, |F(H)| and |F(-H)| would agree and the forms could not be told apart.
        mj.job.formf.Species(2, 1).Dfpp = 0.3f;
        mj.job.formf.Species(3, 1).FFV[8] = 0.58f;
        // Has to follow Set_Shubnikov, which has just pointed this atom at species 2 as well.
        mj.job.formf.ISPC(2, 1, 1) = 3;
        // N_t is indexed from 0, so this is the second atom, the O.
        mj.job.atoms.N_t[1] = 0;
        mj.job.phase.phase[0].Mag_Only = c.mag_only;
        if (c.intensities) {
            // Both settings together select the form of integrated intensities, in which the
            // nuclear value is |F(H)|^2 of this one reflection.
            mj.job.phase.In_Pattern(1, 1).Irf = 4;
            mj.job.int_data.At(1, 1).Itypdata = 0;
        }
        // A marker no calculation here would give by chance. Finding it unchanged afterwards shows
        // that the kernel skipped the nuclear store instead of writing a zero.
        mj.job.work.refl.ASFA(0, 0) = 7.0f;   // untouched when no nuclear part
        mj.cj->Refine(1, 1, 1);
        std::vector<float> deriv(1, 0.0f);
        Stfac_Args s = mj.Args(1, {1, 2, 3}, c.kind, deriv);
        s.ICENT = c.icent;
        s.NO_FPP = c.no_fpp;
        const Two_Results r = Crystal_Mag(mj, s);
        // Restates the rule under test: codes 0 and 2 have a nuclear part, and MAG_ONLY removes it
        // even for code 2.
        const bool nuclear = (c.kind == 0 || c.kind == 2) && !c.mag_only;
        if (nuclear) {
            EXPECT_GT(r.nuc, 0.0f);
            const double A = mj.job.work.refl.ASFA(0, 0), B = mj.job.work.refl.BSFA(0, 0);
            if (c.intensities) {
                // ASFA and BSFA hold the real and imaginary part of F(H), so the sum of their
                // squares must reproduce the value in this form.
                EXPECT_NEAR(r.nuc, A * A + B * B, 1e-5 * r.nuc);
            } else if (!c.no_fpp && c.icent == 1) {
                // In the ordinary form the value also takes in F(-H), so with f'' on one atom only
                // it must differ from A^2 + B^2 by more than rounding.
                EXPECT_GT(std::abs(r.nuc - (A * A + B * B)), 1e-5 * r.nuc);
            }
        } else {
            // Exact equality is meant: with no nuclear part the result is a plain zero, not a
            // small remainder of a sum.
            EXPECT_EQ(r.nuc, 0.0f);
            EXPECT_EQ(mj.job.work.refl.ASFA(0, 0), 7.0f);
        }
        if (c.kind == 0) {
            EXPECT_EQ(r.mag, 0.0f);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(std::abs(mj.Mhv(1, i)), 0.0f);
        } else {
            EXPECT_GT(r.mag, 0.0f);
        }
        if (c.no_fpp) {
            // The derivative vector started at zero and parameter 1 is refined, so an exact zero
            // means that no derivative was added in this mode.
            EXPECT_EQ(deriv[0], 0.0f);
        }
        if (c.icent == 2) {
            // The imaginary part stays in Mhv, not in the value.
            Stfac_Args s1 = s;
            // Same reflection and structure, only ICENT changed: with 1 the imaginary part counts
            // in the value, and the two results must therefore differ.
            s1.ICENT = 1;
            const Two_Results r1 = Crystal_Mag(mj, s1);
            EXPECT_NE(r1.mag, r.mag);
            double imag = 0;
            for (int i = 0; i < 3; ++i) imag += std::abs(mj.Mhv(1, i).imag());
            // Guards the comparison above: had the imaginary part been zero, both forms would
            // agree and the case would say nothing.
            EXPECT_GT(imag, 0.0);
        }
        // The annealing's instance gives the same.
        Two_Results sa;
        // A buffer of its own, so the second instance does not write into the vector the first
        // call filled.
        std::vector<float> d2(1, 0.0f);
        Stfac_Args s2 = s;
        s2.DERIV = d2;
        // Called without another preparation: it works on the structure Crystal_Mag has just
        // prepared. The comparisons are exact because both instances should run the same
        // arithmetic.
        STFAC_CRYSTAL_MAG_SA(mj.job, s2, sa.nuc, sa.mag);
        EXPECT_EQ(sa.nuc, r.nuc);
        if (c.icent == 1) {
            EXPECT_EQ(sa.mag, r.mag);
        }
    }
}

TEST(StfacCrystalMag, TwoPhasesKeepTheirOwnCachesInEitherOrder) {
    // Phase 1 and phase 2 with other cells, groups and moments: each gives
    // the same result whichever phase was evaluated before it.
    const Mag_Atom a1{"Fe1", {0.13, 0.27, 0.41}, {1, 0.5, 2}, {}}, a2{"Co1", {0.31, 0.05, 0.77}, {-0.4, 1.2, 0.3}, {}};
    // Builds a fresh job for each order of evaluation. Reusing one job would let the caches filled
    // in the first order hide a mix-up in the second.
    auto make = [&]() {
        auto mj = std::make_unique<Mag_Job>("P 1", std::array<double, 6>{5, 6, 7, 90, 100, 90}, 10, 1, std::vector<int>{1},
                                            std::vector<float>{}, std::vector<Mag_Atom>{a1, a2});
        Set_Shubnikov(*mj, "P 1 21/c 1", {1});
        Job_State& j = mj->job;
        // Must precede the copy below, so that both phases hold one atom each: Fe1 belongs to
        // phase 1 and Co1 to phase 2.
        j.phase.phase[0].Nat = 1;
        j.kvc.Nph = 2;
        j.phase.phase[1] = j.phase.phase[0];
        j.crystal.phase[1] = j.crystal.phase[0];
        j.stfac.phase[1] = j.stfac.phase[0];
        j.phase.In_Pattern(2, 1) = j.phase.In_Pattern(1, 1);
        // The second phase gets a hexagonal cell, so a metric or reciprocal cell left over from
        // phase 1 would change its result.
        LTCX_Crystal_Metrics::Set_Crystal_Cell({6.2f, 6.2f, 8.1f}, {90, 90, 120}, j.crystal.phase[1].Cell, 'A');
        LTCX_Crystallographic_Symmetry::Space_Group_Type g;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P -1", g);
        auto& mg = j.crystal.phase[1].MGp;
        mg.Multip = 2;
        // Takes the identity and the inversion, in line with Multip = 2 and the two moment
        // matrices set below.
        mg.SymOp.assign(g.SymOp.begin(), g.SymOp.begin() + 2);
        mg.MSymOp.assign(2, {});
        // The inversion gets the moment matrix -1, which by M_s = theta det(R) R means theta = -1:
        // the second phase has a time-reversed centre, unlike any operator of the first.
        for (int i = 0; i < 3; ++i) mg.MSymOp[0].Rotation[std::size_t(i)][std::size_t(i)] = 1, mg.MSymOp[1].Rotation[std::size_t(i)][std::size_t(i)] = -1;
        // Clears the caches of both phases, not only of phase 1, since cell and group of the
        // second were replaced after the copy.
        Clear_Structure_Caches(j);
        return mj;
    };
    auto result = [](Mag_Job& mj, int phase) {
        Stfac_Args a = Phase_Args(mj.job, 1, phase);
        // Each phase works on a reflection number of its own, so neither overwrites the stored
        // results of the other.
        a.IREF = phase;
        a.HKL = {1, 2, 1};
        a.SS = phase == 1 ? 0.05f : 0.04f;
        a.work = &mj.cj->ws;
        mj.job.work.refl.IHKL(std::size_t(phase - 1), 0) = 2;
        PREPARE_STFAC_PHASE(mj.job, phase);
        Two_Results r;
        STFAC_CRYSTAL_MAG(mj.job, a, r.nuc, r.mag);
        return r;
    };
    auto first = make();
    // Declarators are evaluated from left to right, so this line is the order 1, 2 and the one for
    // the second job the order 2, 1.
    const Two_Results p1 = result(*first, 1), p2 = result(*first, 2);
    auto second = make();
    const Two_Results q2 = result(*second, 2), q1 = result(*second, 1);
    EXPECT_EQ(p1.mag, q1.mag);
    EXPECT_EQ(p2.mag, q2.mag);
    EXPECT_EQ(p1.nuc, q1.nuc);
    // Without this the equalities above would also hold if both phases used the same cache.
    EXPECT_NE(p1.mag, p2.mag);
    // The second phase's moment is its own: the other phase's atom moved.
    second->V(1, 6) = 5;
    Clear_Structure_Caches(second->job);
    EXPECT_EQ(result(*second, 2).mag, q2.mag);
}

TEST(StfacCrystalMag, DomainsTurnTheReflectionOrTheMatrices) {
    const Mag_Atom a{"Fe", {0.13, 0.27, 0.41}, {1, 0.5, 2}, {}};
    // All angles are 90 degrees, so (1, 2, 3) and (1, 2, -3) have the same length and form
    // factors, and only the turned reflection itself can change the result.
    Mag_Job mj("P 1", {5, 6, 7, 90, 90, 90}, 10, 1, {1}, {}, {a});
    Set_Shubnikov(mj, "P 1", {});
    Mag_Kernel_Options t;
    t.domain_matrix = LTCX_Math::Mat3<float>{{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    t.domain_mode = 'T';
    // In mode T the matrix acts on the reflection: (1, 2, 3) becomes (1, 2, -3), so nuclear and
    // magnetic part both equal those of a plain run at that reflection.
    const Two_Results twin = Crystal_Mag(mj, mj.Args(1, {1, 2, 3}, 2), t);
    const Two_Results turned = Crystal_Mag(mj, mj.Args(2, {1, 2, -3}, 2));
    EXPECT_FLOAT_EQ(twin.nuc, turned.nuc);
    EXPECT_FLOAT_EQ(twin.mag, turned.mag);
    Mag_Kernel_Options n = t;
    // In mode N the matrix acts on the moments alone. With diag(1, 1, -1) the moment (1, 0.5, 2)
    // becomes (1, 0.5, -2), which is written out by hand below.
    n.domain_mode = 'N';
    const Two_Results magnetic = Crystal_Mag(mj, mj.Args(3, {1, 2, 3}, 2), n);
    mj.V(1, 8) = -2;
    Clear_Structure_Cache(mj.job, 1);
    const Two_Results flipped = Crystal_Mag(mj, mj.Args(4, {1, 2, 3}, 2));
    EXPECT_FLOAT_EQ(magnetic.mag, flipped.mag);
    // The nuclear part must not notice the domain in this mode; turning the reflection as well
    // would show up here.
    EXPECT_FLOAT_EQ(magnetic.nuc, flipped.nuc);
}

TEST(StfacCrystalMag, EveryDerivativeFollowsTheValue) {
    const Mag_Atom a1{"Fe1", {0.11, 0.23, 0.37}, {2.1, -0.7, 1.3}, {}, 0, 0.3, 0.9};
    const Mag_Atom a2{"Fe2", {0.61, 0.08, 0.79}, {-1.2, 0.5, 0.9}, {}, 0, 0.5, 0.7};
    // The same first atom with its moment as modulus 2.1 and two angles of 30 and 70 degrees, for
    // the case with negative Jbt.
    const Mag_Atom s1{"Fe1", {0.11, 0.23, 0.37}, {2.1, 30, 70}, {}, 0, 0.3, 0.9};
    struct Case {
        const char* name;
        const char* group;
        std::vector<int> reversed;
        int jbt, icent;
        std::vector<Mag_Atom> atoms;
        char mode;
        bool intensities;
    };
    const std::vector<Case> cases = {
        {"centred monoclinic, anti-centring", "C 1 2/c 1", {1, 4, 5}, 10, 1, {a1, a2}, ' ', false},
        {"spherical moments", "P 1 21/c 1", {1, 2}, -10, 1, {s1}, ' ', false},
        {"ICENT 2", "P 1 21/c 1", {1}, 10, 2, {a1, a2}, ' ', false},
        {"domain N with translation", "P 1 21/c 1", {1}, 10, 1, {a1, a2}, 'N', false},
        {"domain T with translation", "P 1 21/c 1", {3}, 10, 1, {a1, a2}, 'T', false},
        {"|F(H)|^2 of integrated intensities", "P 1 21/c 1", {1}, 10, 1, {a1, a2}, ' ', true},
    };
    for (const Case& c : cases) {
        Mag_Job mj("P 1", {9.2, 6.1, 7.3, 90, 111, 90}, c.jbt, 1, {1}, {}, c.atoms);
        Set_Shubnikov(mj, c.group, c.reversed, c.jbt);
        mj.job.formf.Species(2, 1).Dfpp = 0.3f;
        for (int j = 1; j <= int(c.atoms.size()); ++j) mj.job.atoms.N_t[std::size_t(j - 1)] = 3;
        // Gives slots 13 to 18 nonzero values that differ from each other, so exchanged terms
        // would show. Slot 15 gets 0.004 and slot 17 gets 0.002 + 0.001 * 4 * 0.2 = 0.0028.
        for (int j = 1; j <= int(c.atoms.size()); ++j)
            for (int q = 0; q < 6; ++q) mj.V(j, 13 + q) = 0.002f + 0.001f * float(q) * (q < 3 ? 1.0f : 0.2f);
        if (c.intensities) mj.job.phase.In_Pattern(1, 1).Irf = 4;
        // The multiplier on slot 2 is -1 because value and sign are then the same number. With 0.5
        // the magnetic part would apply 0.5 and the nuclear part 1, and no single factor could
        // match the derivative of their sum.
        const auto slots = Refine_All(mj, int(c.atoms.size()), {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18}, -1.0f);
        Mag_Kernel_Options o;
        if (c.mode != ' ') {
            // A quarter turn that is no symmetry of the monoclinic cell, together with a
            // translation, so a transposed matrix or a dropped phase changes the value.
            o.domain_matrix = LTCX_Math::Mat3<float>{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
            o.domain_mode = c.mode;
            o.domain_translation = std::array<float, 3>{0.5f, 0.25f, 0.1f};
        }
        for (const std::array<double, 3>& H : std::vector<std::array<double, 3>>{{1, 1, 1}, {2, 0, -3}}) {
            auto value = [&](std::span<float> d) {
                Stfac_Args s = mj.Args(1, H, 2, d);
                s.ICENT = c.icent;
                const Two_Results r = Crystal_Mag(mj, s, o);
                // The kernel adds the derivatives of both parts into one vector, so the value to
                // difference is their sum.
                return r.nuc + r.mag;
            };
            // Slots 7 and 8 are angles in degrees only when Jbt is negative, hence 0.2 there. The
            // values in slots 13 to 18 are a few thousandths, so they are stepped by 2e-4, at most
            // a tenth of the value.
            auto step = [&](int q) { return q <= 3 ? 1e-3f : (q == 7 || q == 8) && c.jbt < 0 ? 0.2f : q >= 13 ? 2e-4f : 2e-3f; };
            Check_Against_Differences(mj, slots, value, std::string(c.name), step);
        }
    }
}

// ------------------------------------------------- nuclear and magnetic modes

// Two axis-moment atoms and a spherical one (slot 12 above 1) moved by one
// structural, one magnetic and one occupational amplitude (slots 98, 99, 100).
const std::vector<Mag_Atom> Mode_Atoms = {{"Fe1", {0.11, 0.23, 0.37}, {2.1, -0.7, 1.3}, {}, 0, 0.3, 0.9},
                                          {"Fe2", {0.61, 0.08, 0.79}, {-1.2, 0.5, 0.9}, {}, 0, 0.5, 0.7},
                                          {"Fe3", {0.31, 0.66, 0.12}, {1.8, 30, 70}, {}, 2.0, 0.4, 1.0}};
constexpr std::array<double, 6> Mode_Cell = {9.2, 6.1, 7.3, 90, 111, 90};

// Returns a reference, so the tests can set an amplitude and also hand it to the difference
// formula, which steps it in place.
float& Amplitude(Mag_Job& mj, int slot) { return mj.job.phase_params.value[Phase_Params::Index(1, slot, 1)]; }

void Set_Modes(Mag_Job& mj) {
    Phase_Modes& pm = mj.job.modes.phase[0];
    // A record moves its atom by amplitude * coefficient * vector. With the amplitude 0.8 of slot
    // 98, Fe1 moves along a by 0.8 * 0.5 * 0.02 = 0.008.
    pm.Vector_Modes = {{1, "Fe1", "GM1", 0.5f, {0.02f, 0.0f, 0.01f}}, {1, "Fe2", "GM1", -0.3f, {0.0f, 0.03f, 0.0f}}};
    // Fe3 gives modulus and angles: its record moves nothing.
    pm.Magnetic_Modes = {{1, "Fe1", "mGM1", 1.0f, {0.2f, 0.0f, 0.1f}},
                         {1, "Fe2", "mGM1", 0.7f, {0.0f, 0.1f, 0.05f}},
                         {1, "Fe3", "mGM1", 0.7f, {0.3f, 0.1f, 0.05f}}};
    pm.Scalar_Modes = {{1, "Fe2", "GM1", 0.4f}};
    // The counts are separate from the record lists and have to agree with them: two, three and
    // one record. Each kind has a single amplitude, the one its records name as number 1.
    pm.N_vector_modes = 2, pm.N_magnetic_modes = 3, pm.N_scalar_modes = 1;
    pm.N_amplitudes = pm.N_magnetic_amplitudes = pm.N_scalar_amplitudes = 1;
    pm.Scalar_Amplitudes_Refined = true;
    Amplitude(mj, 98) = 0.8f;
    Amplitude(mj, 99) = 1.5f;
    Amplitude(mj, 100) = -0.5f;
}

TEST(StfacNucMagModes, EqualsTheCrystalMagKernelOnTheExplicitStructure) {
    // Leaves out the spherical Fe3, because the reference job with Jbt 10 reads slots 6 to 8 as
    // components along the axes.
    const std::vector<Mag_Atom> axes(Mode_Atoms.begin(), Mode_Atoms.begin() + 2);
    // The structure the amplitudes make, written out.
    std::vector<Mag_Atom> explicit_atoms = axes;
    for (int i = 0; i < 3; ++i) {
        explicit_atoms[0].x[std::size_t(i)] += 0.8 * 0.5 * std::array<double, 3>{0.02, 0, 0.01}[std::size_t(i)];
        explicit_atoms[1].x[std::size_t(i)] += 0.8 * -0.3 * std::array<double, 3>{0, 0.03, 0}[std::size_t(i)];
        // Magnetic mode vectors are scaled by the cell edge of their component as well. For Fe1
        // along a this adds 1.5 * 9.2 * 0.2 = 2.76 to the 2.1 already there.
        explicit_atoms[0].R[std::size_t(i)] += 1.5 * Mode_Cell[std::size_t(i)] * std::array<double, 3>{0.2, 0, 0.1}[std::size_t(i)];
        explicit_atoms[1].R[std::size_t(i)] += 1.5 * 0.7 * Mode_Cell[std::size_t(i)] * std::array<double, 3>{0, 0.1, 0.05}[std::size_t(i)];
    }
    // The occupational amplitude changes the occupancy additively: 0.7 - 0.5 * 0.4 = 0.5.
    explicit_atoms[1].occ += -0.5 * 0.4;
    for (const char* group : {"P 1 21/c 1", "C 1 2/c 1"}) {
        SCOPED_TRACE(group);
        Mag_Job ref("P 1", Mode_Cell, 10, 1, {1}, {}, explicit_atoms);
        Set_Shubnikov(ref, group, {1});
        Mag_Job mj("P 1", Mode_Cell, -6, 1, {1}, {}, axes);
        // The mode phase gets Jbt -6, the reference keeps 10. Everything else in the group is
        // identical, so a difference can only come from the modes or the kernel.
        Set_Shubnikov(mj, group, {1}, -6);
        Set_Modes(mj);
        float seen_nuc = 0, seen_mag = 0;
        for (int code : {0, 1, 2})
            for (const std::array<double, 3>& H : std::vector<std::array<double, 3>>{{1, 1, 1}, {2, 0, -3}, {0, 2, 1}}) {
                SCOPED_TRACE(code);
                const Two_Results r0 = Crystal_Mag(ref, ref.Args(1, H, code));
                // Keeps the largest reference values over all codes and reflections for the check
                // after the loops, since single entries may be zero by the code or by extinction.
                seen_nuc = std::max(seen_nuc, r0.nuc);
                seen_mag = std::max(seen_mag, r0.mag);
                PREPARE_STFAC_PHASE(mj.job, 1);
                Two_Results r, nd;
                STFAC_NUC_MAG_MODES(mj.job, mj.Args(1, H, code), r.nuc, r.mag);
                EXPECT_NEAR(r.nuc, r0.nuc, 2e-5 * std::max(1.0f, r0.nuc));
                EXPECT_NEAR(r.mag, r0.mag, 2e-5 * std::max(1.0f, r0.mag));
                // Code 1 has no nuclear part, so there is no nuclear structure factor to compare.
                if (code != 1) {
                    EXPECT_NEAR(std::abs(mj.cj->F(1) - ref.cj->F(1)), 0.0, 2e-5);
                }
                for (int i = 1; i <= 3; ++i) EXPECT_NEAR(std::abs(mj.Mhv(1, i) - ref.Mhv(1, i)), 0.0f, 2e-5f);
                // The value-only twin on the same prepared structure.
                STFAC_MAG_MODES_ND(mj.job, mj.Args(1, H, code), nd.nuc, nd.mag);
                EXPECT_EQ(nd.nuc, r.nuc);
                EXPECT_EQ(nd.mag, r.mag);
            }
        // Both parts were there to compare.
        EXPECT_GT(std::min(seen_nuc, seen_mag), 1e-2f);
    }
}

TEST(StfacNucMagModes, AmplitudeAndOwnDerivativesMatchCentralDifferences) {
    Mag_Job mj("P 1", Mode_Cell, -6, 1, {1}, {}, Mode_Atoms);
    Set_Shubnikov(mj, "P 1 21/c 1", {1}, -6);
    Set_Modes(mj);
    mj.job.formf.Species(2, 1).Dfpp = 0.3f;
    // Amplitudes as parameters 1..3 (the magnetic one with a negative code);
    // own codes: Biso of Fe1, Rx of Fe2 (its magnetic chain then stops
    // there), Rm and Rphi of the spherical Fe3.
    const std::array<int, 3> amp_slots = {98, 99, 100};
    for (int m = 0; m < 3; ++m) {
        mj.job.phase_params.number[Phase_Params::Index(1, amp_slots[std::size_t(m)], 1)] = m + 1;
        // The magnetic amplitude gets the code -1, so its analytic derivative must come out with
        // the opposite sign of the numeric one.
        mj.job.phase_params.code[Phase_Params::Index(1, amp_slots[std::size_t(m)], 1)] = m == 1 ? -1.0f : 1.0f;
    }
    mj.cj->Refine(1, 4, 4);
    mj.cj->Refine(2, 6, 5, 0.5f);
    mj.cj->Refine(3, 6, 6);
    mj.cj->Refine(3, 7, 7);
    // The order repeats the parameter numbers 4 to 7 given above: entry n is checked against d[3 +
    // n].
    const std::vector<std::pair<int, int>> own = {{1, 4}, {2, 6}, {3, 6}, {3, 7}};
    for (const std::array<double, 3>& H : std::vector<std::array<double, 3>>{{1, 1, 1}, {2, 0, -3}, {-1, 2, 2}}) {
        std::vector<float> d(7, 0.0f);
        auto value = [&](std::span<float> deriv) {
            // Prepared inside the function, because the amplitudes act on the structure during
            // preparation; a stepped amplitude would otherwise not reach the kernel.
            PREPARE_STFAC_PHASE(mj.job, 1);
            Two_Results r;
            STFAC_NUC_MAG_MODES(mj.job, mj.Args(1, H, 2, deriv), r.nuc, r.mag);
            return r.nuc + r.mag;
        };
        const float f = value(d);
        // At least one amplitude must matter noticeably for this reflection, or the comparisons
        // below would pass on zeros.
        EXPECT_GT(std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2]), 1e-3f * f);
        for (int m = 0; m < 3; ++m) {
            // The amplitude is stepped by 0.01 through its reference while value is called with an
            // empty span, so the analytic derivatives in d stay as they are.
            const double num = Five_Point_In(mj.job, Amplitude(mj, amp_slots[std::size_t(m)]), 1e-2,
                                             [&] { return value({}); });
            EXPECT_NEAR(d[std::size_t(m)], (m == 1 ? -1 : 1) * num, 2e-3 * std::max(1.0f, f)) << "amplitude " << m + 1;
        }
        for (std::size_t n = 0; n < own.size(); ++n) {
            const auto [j, q] = own[n];
            const double factor = j == 2 ? 0.5 : 1.0;   // a magnetic slot's multiplier itself
            // Slot 7 here belongs to the spherical Fe3 and is an angle in degrees, so it needs a
            // much larger step than the modulus or a component.
            const double num = Five_Point_In(mj.job, mj.V(j, q), q == 7 ? 0.2 : 1e-2, [&] { return value({}); });
            EXPECT_NEAR(d[3 + n], factor * num, 2e-3 * std::max(1.0f, f)) << "atom " << j << " slot " << q;
        }
    }
    // Without the occupational flag the occupancy amplitude gets nothing.
    mj.job.modes.phase[0].Scalar_Amplitudes_Refined = false;
    std::vector<float> d(7, 0.0f);
    PREPARE_STFAC_PHASE(mj.job, 1);
    Two_Results r;
    STFAC_NUC_MAG_MODES(mj.job, mj.Args(1, {1, 1, 1}, 2, d), r.nuc, r.mag);
    EXPECT_EQ(d[2], 0.0f);
}

TEST(StfacNucMagModes, RecordsNamingMissingAmplitudesStopThePreparation) {
    Mag_Job mj("P 1", Mode_Cell, -6, 1, {1}, {}, Mode_Atoms);
    Set_Shubnikov(mj, "P 1 21/c 1", {1}, -6);
    Set_Modes(mj);
    // Index 1 is the second record, that of Fe2. It now asks for magnetic amplitude 2 while only
    // one exists.
    mj.job.modes.phase[0].Magnetic_Modes[1].Nm = 2;
    // Installed before the preparation, so that the text written on the way to the stop can be
    // searched.
    Recording_Hooks* hooks = Record_Messages(mj.job);
    EXPECT_THROW(PREPARE_STFAC_PHASE(mj.job, 1), Run_Stop);
    bool named = false;
    // The message has to give the record counted from 1 and its atom, so a user can find the line;
    // it may be any of those recorded.
    for (const std::string& m : hooks->messages) named = named || m.find("magnetic mode record 2 (atom Fe2)") != std::string::npos;
    EXPECT_TRUE(named);
}

// ------------------------------------------------------------ conical

// A cone: slots 6 Mom, 7 Phic, 8 Phase; the axis from the first atom's 9, 10.
Mag_Job Cone_Job(const std::array<double, 6>& cell, const std::vector<std::array<float, 10>>& atoms) {
    // Atoms start blank; the loop below then writes slots 1 to 10 from elements 0 to 9, so the
    // arrays in the tests read in slot order.
    std::vector<Mag_Atom> ma(atoms.size());
    Mag_Job mj("P 1", cell, 5, 1, {1}, {}, ma);
    for (std::size_t j = 0; j < atoms.size(); ++j)
        for (int q = 1; q <= 10; ++q) mj.V(int(j) + 1, q) = atoms[j][std::size_t(q - 1)];
    // The default propagation vector. Cone() adds the same numbers by hand, so the two have to be
    // changed together.
    mj.Set_Kvec({{0.3f, 0.1f, 0}}, {0});
    Clear_Structure_Cache(mj.job, 1);
    return mj;
}

float Cone(Mag_Job& mj, int kv, const std::array<int, 3>& hkl, std::span<float> d = {}) {
    std::array<double, 3> H{double(hkl[0]), double(hkl[1]), double(hkl[2])};
    // A satellite's reflection vector is hkl + k, while the kernel also gets the integer hkl on
    // its own. A job with another propagation vector must not go through this helper.
    if (kv != 0) H[0] += 0.3, H[1] += 0.1;
    Stfac_Args a = mj.Args(1, H, kv, d);
    PREPARE_STFAC_PHASE(mj.job, 1);
    float f2 = 0;
    STFAC_CONICAL(mj.job, a, hkl, f2);
    return f2;
}

TEST(StfacConical, GeometricFactorAndTheCone) {
    // One atom at the origin, f_M = 1, axis along c (Theta 0): c = H.e / |H|.
    const float mom = 2.0f;
    struct Case {
        const char* name;
        float phic, theta;
        int kv;
        std::array<int, 3> hkl;
        double expected;   // in units of (p Mom)^2
    };
    const float s45 = std::sin(0.785398163f);
    // At H along the axis (c = 1) the nuclear factor 1 - c^2 vanishes. Across it the factor is 1
    // and cos^2 30 = 0.75 remains, so the result is 0.75 * (0.2695 * 2)^2 = 0.218. For satellites
    // sin^2 Phic = 0.5 turns the geometric factors 1/4 and 1/2 into 0.125 and 0.25.
    const std::vector<Case> cases = {
        {"nuclear, H along the axis: nothing", 30, 0, 0, {0, 0, 1}, 0.0},
        {"nuclear, H across the axis: cos^2 Phic", 30, 0, 0, {1, 0, 0}, 0.75},
        {"Phic 90: no nuclear part", 90, 90, 0, {0, 0, 1}, 0.0},
        {"satellite across the axis: g_c 1/4", 45, 0, 1, {0, 0, 0}, 0.25 * s45 * s45},
        {"satellite along the axis: g_c 1/2", 45, 90, 1, {0, 0, 0}, 0.5 * s45 * s45},
        {"Phic 0: satellites vanish", 0, 0, 1, {0, 0, 0}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Theta 90 with Phi chosen so that the axis lies along the satellite's H.
        const float phi = c.theta == 90 ? (c.kv ? 18.434949f : 0.0f) : 0.0f;
        Mag_Job mj = Cone_Job({5, 5, 5, 90, 90, 90}, {{0, 0, 0, 0, 1, mom, c.phic, 0.2f, phi, c.theta}});
        mj.job.formf.Species(1, 1).FFV = {0, 0, 0, 0, 0, 0, 1};
        mj.job.atoms.N_t[0] = 0;   // no atom filter
        EXPECT_NEAR(Cone(mj, c.kv, c.hkl), c.expected * P * P * mom * mom, 1e-6);
    }
    // MULTFAC scales; Phase enters satellites only; a refined Phase is reduced.
    Mag_Job mj = Cone_Job({5, 6, 7, 90, 95, 90}, {{0.1f, 0.2f, 0.3f, 0.2f, 1, mom, 40, 1.3f, 10, 30},
                                                 {0.6f, 0.1f, 0.8f, 0.3f, 0.8f, 1.5f, 60, 0.1f, 0, 0}});
    // Two atoms with different phases are needed here: for a single atom the phase would cancel in
    // the square.
    const float sat = Cone(mj, 1, {1, 0, 2}), nuc = Cone(mj, 0, {1, 0, 2});
    mj.job.phase.phase[0].Fsq_Mult = 4;
    // The multiplier enters the returned square linearly and only once, unlike in the Shubnikov
    // kernel, which leaves it out.
    EXPECT_FLOAT_EQ(Cone(mj, 1, {1, 0, 2}), 4 * sat);
    mj.job.phase.phase[0].Fsq_Mult = 1;
    mj.V(1, 8) = 0.45f;
    Clear_Structure_Cache(mj.job, 1);
    EXPECT_NE(Cone(mj, 1, {1, 0, 2}), sat);
    EXPECT_FLOAT_EQ(Cone(mj, 0, {1, 0, 2}), nuc);
    mj.V(1, 8) = 1.3f;
    // Refining the slot makes the preparation reduce it to its fractional part and write it back:
    // 1.3 becomes 0.3. Both the refinement code and the cleared cache are in place before that
    // preparation.
    mj.cj->Refine(1, 8, 1);
    Clear_Structure_Cache(mj.job, 1);
    PREPARE_STFAC_PHASE(mj.job, 1);
    EXPECT_NEAR(mj.V(1, 8), 0.3f, 1e-6);
    // The second atom's axis angles change nothing.
    const float before = Cone(mj, 1, {1, 0, 2});
    // The axis is common to the whole phase and read from the first atom, so even a large angle in
    // the second atom's slot must leave the value alone.
    mj.V(2, 9) = 77;
    Clear_Structure_Cache(mj.job, 1);
    EXPECT_FLOAT_EQ(Cone(mj, 1, {1, 0, 2}), before);
}

TEST(StfacConical, EveryDerivativeFollowsTheValue) {
    Mag_Job mj = Cone_Job({5.2, 6.1, 7.3, 90, 103, 90}, {{0.11f, 0.23f, 0.37f, 0.3f, 0.9f, 2.1f, 35, 0.15f, 20, 50},
                                                        {0.61f, 0.08f, 0.79f, 0.5f, 0.7f, 1.7f, 55, 0.4f, 0, 0}});
    // Parameters 1 to 10 belong to the first atom and 11 to 20 to the second. Slots 9 and 10 of
    // the second atom are included although the value ignores them, so their derivatives have to
    // be zero.
    const auto slots = Refine_All(mj, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    for (int kv : {0, 1})
        for (const std::array<int, 3>& hkl : std::vector<std::array<int, 3>>{{1, 2, 1}, {2, -1, 3}}) {
            auto value = [&](std::span<float> d) { return Cone(mj, kv, hkl, d); };
            // Steps are 0.1 for slots 7, 9 and 10, which are in degrees, but 0.002 for slot 8, a
            // phase in fractions of a turn.
            Check_Against_Differences(mj, slots, value, kv ? "satellite" : "nuclear reflection",
                                      [](int q) { return q <= 3 ? 1e-3f : q >= 7 && q != 8 ? 0.1f : 2e-3f; });
        }
    // A refined Occ or Mom of 0 keeps its (nonzero) derivative.
    for (int q : {5, 6}) {
        const float keep = mj.V(2, q);
        // The factor itself is zero now, so a derivative formed by dividing the atom's
        // contribution by Occ or Mom could not work. The other atom still scatters, so the cross
        // term leaves a nonzero slope.
        mj.V(2, q) = 0;
        Clear_Structure_Cache(mj.job, 1);
        std::vector<float> d(slots.size(), 0.0f);
        Cone(mj, 1, {1, 2, 1}, d);
        // Ten parameters of the first atom come before: slot 5 of the second atom is parameter 15,
        // at index 14.
        EXPECT_NE(d[std::size_t(q - 1 + 10)], 0.0f) << "slot " << q;
        mj.V(2, q) = keep;
    }
}

// ------------------------------------------------------------ helix

TEST(StfacMagHelix, EqualsTheFourierKernelOfItsVectors) {
    // Chi = Phi = Theta = 0: u along x, v along y. The Fourier kernel with
    // R = Mr u, I = Mi v and k not equivalent to -k has c_h 1/2 as well.
    for (int keq : {0, 1}) {
        SCOPED_TRACE(keq ? "k equivalent to -k: Fourier c_h 1" : "k not equivalent");
        const Mag_Atom f{"Fe", {0.13, 0.27, 0.41}, {2, 0, 0}, {0, 1.5, 0}, 0.1, 0.2, 0.9};
        Mag_Job four("P 1", {5, 6, 7, 90, 90, 90}, 1, 1, {1}, {}, {f});
        four.Set_Kvec({{0.3f, 0, 0}}, {keq});
        // The helix reads slots 6 and 7 as the two moments 2 and 1.5 and slots 8 to 10 as angles,
        // all zero here, where the Fourier atom above has the components of two vectors.
        Mag_Job hel("P 1", {5, 6, 7, 90, 90, 90}, 1, 1, {1}, {}, {{"Fe", {0.13, 0.27, 0.41}, {2, 1.5, 0}, {0, 0, 0}, 0.1, 0.2, 0.9}});
        hel.job.stfac.phase[0].Hel = 2;
        hel.Set_Kvec({{0.3f, 0, 0}}, {keq});
        for (const std::array<double, 3>& H : std::vector<std::array<double, 3>>{{1.3, 1, 2}, {0.3, 0, 1}, {2.3, -1, 0}}) {
            const float ref = four.F2(four.Args(1, H, 1));
            Stfac_Args a = hel.Args(1, H, 1);
            PREPARE_STFAC_PHASE(hel.job, 1);
            float f2 = 0;
            std::array<std::complex<float>, 3> q{};
            STFAC_MAG_HELIX(hel.job, a, f2, {}, &q);
            // The helix keeps the factor 1/2 whatever k is, while the Fourier kernel uses 1 when k
            // is equivalent to -k. The amplitude is then twice as large and its square four times,
            // hence ref / 4.
            EXPECT_NEAR(f2, keq ? ref / 4 : ref, 1e-6f * std::max(1.0f, ref));
            // In an orthogonal cell |interaction vector|^2 is the result.
            double q2 = 0;
            for (const auto& c : q) q2 += std::norm(c);
            EXPECT_NEAR(q2, f2, 1e-5 * std::max(1.0f, f2));
        }
    }
}

TEST(StfacMagHelix, EveryDerivativeFollowsTheValue) {
    const Mag_Atom h1{"Fe1", {0.11, 0.23, 0.37}, {2.1, 1.3, 25}, {40, 65, 0}, 0.05, 0.3, 0.9};
    // The second atom has a zero in slot 7, so the derivative by a vanishing moment is tested
    // along with the ordinary ones.
    const Mag_Atom h2{"Fe2", {0.61, 0.08, 0.79}, {1.7, 0.0, -30}, {120, 20, 0}, 0.21, 0.5, 0.7};
    for (int icent : {1, 2})
        for (bool chiral : {false, true}) {
            Mag_Job mj("P 1 21/c 1", {5.2, 6.1, 7.3, 90, 103, 90}, 1, 1, {1, 3, 1, 3}, {0, 0.25f, 0.1f, 0.35f}, {h1, h2});
            mj.job.stfac.phase[0].Hel = 2;
            mj.Set_Kvec({{0.5f, 0, 0.25f}}, {0});
            // Slot 11 is left out, as the five helix quantities end at slot 10; slot 12 is the
            // atom's magnetic phase.
            const auto slots = Refine_All(mj, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12});
            Mag_Kernel_Options o;
            o.chirality = chiral;
            for (const std::array<double, 3>& H : std::vector<std::array<double, 3>>{{1.5, 2, 1.25}, {0.5, -1, 3.25}}) {
                auto value = [&](std::span<float> d) {
                    Stfac_Args a = mj.Args(1, H, 1, d);
                    a.ICENT = icent;
                    PREPARE_STFAC_PHASE(mj.job, 1);
                    float f2 = 0;
                    STFAC_MAG_HELIX(mj.job, a, f2, o);
                    return f2;
                };
                // Slots 8 to 10 are angles in degrees and take a step of 0.1. Coordinates use
                // 3e-4, finer than the default.
                Check_Against_Differences(mj, slots, value,
                                          "ICENT " + std::to_string(icent) + (chiral ? ", other chirality" : ""),
                                          [](int q) { return q <= 3 ? 3e-4f : q >= 8 && q <= 10 ? 0.1f : 2e-3f; });
            }
        }
}

// ------------------------------------------------------------ basis functions

// A basis-function phase: Ireps representations (negative: complex), the
// functions of each operator and representation, the coefficients of the
// atoms in slots 6..11, 13..15.
struct Basis_Setup {
    int ireps = 1, nbas = 1;
    std::array<int, 12> indicator{};
    // Representations run inside operators and functions inside representations. With two
    // representations and three functions, the third function of representation 2 for operator 2
    // is at (1 * 2 + 1) * 3 + 2 = 11.
    std::vector<LTCX_Math::Vec3<float>> real, imag;   // [(s * |Ireps| + r) * nbas + n]
};

void Set_Basis(Mag_Job& mj, const Basis_Setup& b) {
    mj.job.stfac.phase[0].Isy = -2;
    Phase_Entry& pe = mj.job.phase.phase[0];
    // The number of representations is kept in the phase entry and in the crystal tables; both
    // copies have to be written together.
    pe.MagMat = b.ireps;
    pe.N_Bas = b.nbas;
    pe.Real_Imag_Ind = b.indicator;
    auto& cr = mj.job.crystal.phase[0];
    cr.MagMat = b.ireps;
    cr.Basis_Real = b.real;
    cr.Basis_Imag = b.imag;
    Clear_Structure_Cache(mj.job, 1);
}

float Basis(Mag_Job& mj, const Stfac_Args& a, const Mag_Kernel_Options& o = {}) {
    PREPARE_STFAC_PHASE(mj.job, 1);
    float f2 = 0;
    STFAC_MAG_BASIS(mj.job, a, f2, o);
    // A square cannot be -1, so a twin that returns without writing its result fails the
    // comparison below.
    float nd = -1;
    STFAC_MAG_BASIS_ND(mj.job, a, nd, nullptr, o);
    EXPECT_EQ(nd, f2);   // the twin equals its kernel
    return f2;
}

TEST(StfacMagBasis, EqualsTheFourierKernelOfTheSameMoments) {
    // P 1 2 1; the Fourier description with set codes 1 and 3 (-x, y, -z)
    // against functions whose second operator's vector is turned by the
    // same matrix. C1 real, C2 imaginary.
    const std::array<float, 3> b1{1, 0.5f, -0.3f}, b2{0.2f, -1, 0.7f};
    // The matrix diag(-1, 1, -1) of the twofold axis along b, which the Fourier job applies
    // through set code 3.
    auto turn = [](const std::array<float, 3>& v) { return LTCX_Math::Vec3<float>{-v[0], v[1], -v[2]}; };
    Basis_Setup b;
    b.nbas = 2;
    // Index 1 is the second coefficient: C2 counts as imaginary, C1 stays real.
    b.indicator[1] = 1;
    b.real = {{b1[0], b1[1], b1[2]}, {b2[0], b2[1], b2[2]}, turn(b1), turn(b2)};
    const float C1 = 1.4f, C2 = 0.6f;
    for (int keq : {1, 0}) {
        SCOPED_TRACE(keq ? "k equivalent" : "k not equivalent");
        Mag_Job bas("P 1 2 1", {5, 6, 7, 90, 100, 90}, 1, 1, {1, 1}, {}, {{"Fe", {0.13, 0.27, 0.41}, {C1, C2, 0}, {}, 0.1}});
        // Both set codes are 1 in this job, because the functions of the second operator already
        // contain the rotation.
        Set_Basis(bas, b);
        bas.Set_Kvec({{0.5f, 0, 0}}, {keq});
        // Fourier: R = C1 b1, I = C2 b2 (an imaginary coefficient -i s_k c_h C).
        const Mag_Atom f{"Fe", {0.13, 0.27, 0.41}, {C1 * b1[0], C1 * b1[1], C1 * b1[2]}, {C2 * b2[0], C2 * b2[1], C2 * b2[2]}, 0.1};
        Mag_Job four("P 1 2 1", {5, 6, 7, 90, 100, 90}, 1, 1, {1, 3}, {}, {f});
        four.Set_Kvec({{0.5f, 0, 0}}, {keq});
        for (const std::array<double, 3>& H : std::vector<std::array<double, 3>>{{1.5, 1, 2}, {0.5, 0, 1}, {2.5, -1, 0}}) {
            const float ref = four.F2(four.Args(1, H, 1));
            EXPECT_NEAR(Basis(bas, bas.Args(1, H, 1)), ref, 1e-6f * std::max(1.0f, ref));
        }
    }
}

TEST(StfacMagBasis, TimeReversedCentreSumsThePartnersAsTheFourierKernel) {
    // Jbt 10 in P 1 2/m 1 (NS 2, ICENT 2) with the centre's time-reversal
    // symbol -1: both kernels (and the helix) sum 2 NS operators with c_h
    // 1/2, the partners' components negated.
    const std::array<float, 3> b1{1, 0.5f, -0.3f};
    Basis_Setup b;
    // One function for two operators, the second already turned by the twofold axis. The partners
    // made by the centre are not listed; the kernel has to form them itself.
    b.real = {{b1[0], b1[1], b1[2]}, {-b1[0], b1[1], -b1[2]}};
    const float C1 = 1.4f;
    for (int symbol : {-1, 1}) {
        SCOPED_TRACE(symbol == -1 ? "time-reversed centre" : "plain centre");
        Mag_Job bas("P 1 2/m 1", {5, 6, 7, 90, 100, 90}, 10, 1, {1, 1}, {}, {{"Fe", {0.13, 0.27, 0.41}, {C1, 0, 0}, {}, 0.1}});
        Set_Basis(bas, b);
        const Mag_Atom f{"Fe", {0.13, 0.27, 0.41}, {C1 * b1[0], C1 * b1[1], C1 * b1[2]}, {}, 0.1};
        Mag_Job four("P 1 2/m 1", {5, 6, 7, 90, 100, 90}, 10, 1, {1, 3}, {}, {f});
        for (Mag_Job* m : {&bas, &four}) {
            ASSERT_EQ(m->job.phase.phase[0].Nsym, 2);
            // Index 2 is the centre's entry when there are two operators, hence the assertion on
            // Nsym before it.
            m->job.phase.phase[0].Time_Reversal[2] = symbol;
            m->Set_Kvec({{0.5f, 0, 0}}, {1});
        }
        for (const std::array<double, 3>& H : std::vector<std::array<double, 3>>{{1.5, 1, 2}, {0.5, 0, 1}}) {
            Stfac_Args a = four.Args(1, H, 1);
            // The centric form must come from the group itself here, unlike in the tests that
            // overwrite ICENT.
            ASSERT_EQ(a.ICENT, 2);
            const float ref = four.F2(a);
            if (symbol == -1) {
                // The two listed operators and their two partners through the time-reversed centre
                // give a sum over four.
                EXPECT_EQ(Magnetic_Conventions(four.job, a, {}).ns, 4);
                EXPECT_NEAR(Basis(bas, bas.Args(1, H, 1)), ref, 1e-6f * std::max(1.0f, ref));
            }
            EXPECT_GT(ref, 0.0f);
        }
    }
}

TEST(StfacMagBasis, EdgeCasesAndLimits) {
    Basis_Setup b;
    b.real = {{1, 0, 0}};
    Mag_Job mj("P 1", {5, 6, 7, 90, 90, 90}, 1, 1, {1}, {}, {{"Fe", {0.1, 0.2, 0.3}, {2, 0, 0}, {}}});
    Set_Basis(mj, b);
    // The moment lies along a and H = (0, 1, 1) is perpendicular to it, so the zero expected
    // further down is due to the missing functions and not to the geometry.
    EXPECT_GT(Basis(mj, mj.Args(1, {0, 1, 1}, 0)), 0.0f);
    // N_Bas 0: no component.
    b.nbas = 0;
    Set_Basis(mj, b);
    EXPECT_EQ(Basis(mj, mj.Args(1, {0, 1, 1}, 0)), 0.0f);
    // Real functions: both chiralities agree.
    b.nbas = 1;
    Set_Basis(mj, b);
    Mag_Kernel_Options chiral;
    chiral.chirality = true;
    // The other chirality can only matter through the imaginary part of the functions, and this
    // setup has none, so the results agree exactly.
    EXPECT_EQ(Basis(mj, mj.Args(1, {0, 1, 1}, 0), chiral), Basis(mj, mj.Args(1, {0, 1, 1}, 0)));
    // Ten functions: no coefficient slot; refused before the first cycle.
    b.nbas = 10;
    // Slots 6 to 11 and 13 to 15 make nine places for coefficients, so ten is the first number
    // that does not fit. The table is filled to match, leaving the count as the only cause of the
    // stop.
    b.real.assign(10, {1, 0, 0});
    Set_Basis(mj, b);
    Recording_Hooks* hooks = Record_Messages(mj.job);
    EXPECT_THROW(PREPARE_STFAC_PHASE(mj.job, 1), Run_Stop);
    ASSERT_FALSE(hooks->messages.empty());
    EXPECT_NE(hooks->messages[0].find("Phase#  1"), std::string::npos);
}

TEST(StfacMagBasis, EveryDerivativeFollowsTheValue) {
    // Complex functions, two operators of P 21/c, two representations.
    Basis_Setup b;
    // The negative sign marks complex functions and the size gives two representations, so both
    // tables need 4 * 2 * 3 = 24 vectors, pushed in the order of the layout.
    b.ireps = -2;
    b.nbas = 3;
    b.indicator[2] = 1;
    for (int s = 0; s < 4; ++s)
        for (int r = 0; r < 2; ++r)
            for (int n = 0; n < 3; ++n) {
                // The vectors vary with operator, representation and function, so an index error
                // picks a different one. For the first entry f = 0.3, which gives the real part
                // (0.3, 0.7, 0.15) and the imaginary part (0.06, -0.3, 0.3).
                const float f = 0.3f * float(s + 1) - 0.2f * float(r) + 0.1f * float(n);
                b.real.push_back({f, 1 - f, 0.5f * f});
                b.imag.push_back({0.2f * f, -f, 0.3f});
            }
    const Mag_Atom a1{"Fe1", {0.11, 0.23, 0.37}, {1.1, -0.7, 0.4}, {}, 0.05, 0.3, 0.9, 1};
    const Mag_Atom a2{"Fe2", {0.61, 0.08, 0.79}, {-0.6, 0.5, 0.9}, {}, 0.21, 0.5, 0.7, 2};
    struct Case {
        const char* name;
        int icent;
        bool chiral;
        char mode;
    };
    for (const Case& c : std::vector<Case>{{"acentric", 1, false, ' '},
                                           {"ICENT 2, other chirality", 2, true, ' '},
                                           {"domain N with translation", 1, false, 'N'},
                                           {"domain T with translation", 1, true, 'T'}}) {
        Mag_Job mj("P 1 21/c 1", {5.2, 6.1, 7.3, 90, 103, 90}, 1, 1, {1, 1, 1, 1}, {}, {a1, a2});
        Set_Basis(mj, b);
        mj.Set_Kvec({{0.5f, 0, 0.25f}}, {0});
        // Slots 6 to 8 are the three coefficients. No step function is needed later, as none of
        // these slots holds an angle in degrees.
        const auto slots = Refine_All(mj, 2, {1, 2, 3, 4, 5, 6, 7, 8, 12});
        Mag_Kernel_Options o;
        o.chirality = c.chiral;
        if (c.mode != ' ') {
            o.domain_matrix = LTCX_Math::Mat3<float>{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
            o.domain_mode = c.mode;
            o.domain_translation = std::array<float, 3>{0.5f, 0.25f, 0.1f};
        }
        for (const std::array<double, 3>& H : std::vector<std::array<double, 3>>{{1.5, 2, 1.25}, {0.5, -1, 3.25}}) {
            auto value = [&](std::span<float> d) {
                Stfac_Args a = mj.Args(1, H, 1, d);
                a.ICENT = c.icent;
                PREPARE_STFAC_PHASE(mj.job, 1);
                float f2 = 0;
                STFAC_MAG_BASIS(mj.job, a, f2, o);
                return f2;
            };
            Check_Against_Differences(mj, slots, value, c.name);
        }
    }
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

using namespace Testing;

// The numpy expansion of tools/gen_magnetic_kernels_reference.py.
struct Numpy_Kernel_Case {
    std::string kind, name;
    std::array<double, 6> cell{};
    std::array<float, 3> k{};
    std::array<float, 2> axis{};
    int chi = 1;
    std::array<int, 2> ind{};
    std::vector<std::array<int, 9>> rot;
    std::vector<std::array<double, 3>> trans;
    std::vector<std::vector<double>> funcs;   // per operator: BASR, BASI of each function
    std::vector<std::vector<double>> atoms;
    // The fourth index is used by cones only and stays 0 for basis functions, whose H already
    // contains the propagation vector.
    std::vector<std::pair<std::array<double, 4>, double>> refl;   // hkl (and kv) or H, F2
};

std::vector<Numpy_Kernel_Case> Read_Kernel_Cases() {
    // A file that cannot be opened gives an empty list and no error here; the test's assertion on
    // the number of cases catches it.
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/magnetic_kernels_reference.txt");
    std::vector<Numpy_Kernel_Case> all;
    Numpy_Kernel_Case c;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key, word;
        s >> key;
        if (key == "cone" || key == "basis") {
            // Starts each block from empty lists, so operators, atoms or reflections of the block
            // before cannot carry over.
            c = Numpy_Kernel_Case{};
            c.kind = key;
            s >> c.name;
        } else if (key == "cell") {
            for (double& v : c.cell) s >> v;
        } else if (key == "kvec") {
            s >> c.k[0] >> c.k[1] >> c.k[2];
        } else if (key == "axis") {
            s >> c.axis[0] >> c.axis[1];
        } else if (key == "chi") {
            // The word between chi and the two indicators is a label and is read only to step over
            // it.
            s >> c.chi >> word >> c.ind[0] >> c.ind[1];
        } else if (key == "op") {
            std::array<int, 9> r{};
            std::array<double, 3> t{};
            for (int& v : r) s >> v;
            for (double& v : t) s >> v;
            std::vector<double> f;
            // After the twelve numbers of rotation and translation the rest of the line belongs to
            // the functions, six numbers each, so the count of functions follows from the line's
            // length.
            for (double v; s >> v;) f.push_back(v);
            c.rot.push_back(r);
            c.trans.push_back(t);
            c.funcs.push_back(f);
        } else if (key == "atom") {
            std::vector<double> a;
            for (double v; s >> v;) a.push_back(v);
            c.atoms.push_back(a);
        } else if (key == "refl") {
            std::array<double, 4> h{};
            double f2 = 0;
            if (c.kind == "cone") s >> h[0] >> h[1] >> h[2] >> h[3] >> f2;
            else s >> h[0] >> h[1] >> h[2] >> f2;
            c.refl.push_back({h, f2});
        } else if (key == "end") {
            // A case counts only once its end line is reached; lines with an unknown keyword, and
            // empty ones, are passed over.
            all.push_back(c);
        }
    }
    return all;
}

TEST(StfacMagKernels, EqualTheNumpyExpansionOfConesAndBasisFunctions) {
    const auto all = Read_Kernel_Cases();
    // An assertion and not an expectation: with an unreadable or shortened file the loop would
    // otherwise run over too few cases and still pass.
    ASSERT_EQ(all.size(), 4u);
    for (const Numpy_Kernel_Case& c : all) {
        SCOPED_TRACE(c.name);
        if (c.kind == "cone") {
            std::vector<std::array<float, 10>> atoms;
            for (const auto& a : c.atoms) {
                std::array<float, 10> v{};
                // The first eight numbers of an atom line are already in slot order; slots 9 and
                // 10 stay zero except for the first atom, which gets the axis below.
                for (int q = 0; q < 8; ++q) v[std::size_t(q)] = float(a[std::size_t(q)]);
                atoms.push_back(v);
            }
            atoms[0][8] = c.axis[0];
            atoms[0][9] = c.axis[1];
            Mag_Job mj = Cone_Job(c.cell, atoms);
            // Replaces the default vector of Cone_Job, and the cache is cleared after it. For the
            // same reason the kernel is called directly below and not through Cone(), which would
            // add the default k.
            mj.Set_Kvec({{c.k[0], c.k[1], c.k[2]}}, {0});
            Clear_Structure_Cache(mj.job, 1);
            for (const auto& [h, ref] : c.refl) {
                const int kv = int(h[3]);
                // The kernel needs the satellite position h + kv k as well as the integer hkl; for
                // kv = 0 the two coincide.
                std::array<double, 3> H{h[0] + kv * c.k[0], h[1] + kv * c.k[1], h[2] + kv * c.k[2]};
                Stfac_Args a = mj.Args(1, H, kv);
                PREPARE_STFAC_PHASE(mj.job, 1);
                float f2 = 0;
                STFAC_CONICAL(mj.job, a, {int(h[0]), int(h[1]), int(h[2])}, f2);
                EXPECT_NEAR(f2, ref, 1e-5 * ref + 1e-9) << h[0] << " " << h[1] << " " << h[2] << " kv " << kv;
            }
            continue;
        }
        // Basis functions: the operators as the reader tabulates them.
        const int nbas = int(c.funcs[0].size() / 6);
        Basis_Setup b;
        // One representation with complex functions.
        b.ireps = -1;
        b.nbas = nbas;
        b.indicator[0] = c.ind[0];
        b.indicator[1] = c.ind[1];
        for (const auto& f : c.funcs)
            for (int n = 0; n < nbas; ++n) {
                // Six numbers per function: the three real components, then the three imaginary
                // ones.
                const double* v = &f[std::size_t(6 * n)];
                b.real.push_back({float(v[0]), float(v[1]), float(v[2])});
                b.imag.push_back({float(v[3]), float(v[4]), float(v[5])});
            }
        // The columns of an atom line are not in the order of Mag_Atom: the coefficients are
        // columns 5 and 6, the phase column 7, while columns 3 and 4 go into the two fields after
        // the phase.
        std::vector<Mag_Atom> atoms;
        for (const auto& a : c.atoms)
            atoms.push_back({"M", {a[0], a[1], a[2]}, {a[5], a[6], 0}, {}, a[7], a[3], a[4]});
        Mag_Job mj("P 1", c.cell, 1, 1, std::vector<int>(c.rot.size(), 1), {}, atoms);
        auto& cr = mj.job.crystal.phase[0];
        // The job was built in P 1, whose own operator tables are dropped here so that the file's
        // operators start at index 0.
        cr.Op_Index.clear();
        cr.Op_Trans.clear();
        for (std::size_t s = 0; s < c.rot.size(); ++s) {
            LTCX_Math::Mat3<int> r{};
            // The nine numbers come row by row: e = 5 is row 1, column 2.
            for (int e = 0; e < 9; ++e) r[std::size_t(e / 3)][std::size_t(e % 3)] = c.rot[s][std::size_t(e)];
            cr.Op_Index.push_back(LTCX_Crystallographic_Symmetry::SearchOp(r, 1, 24));
            cr.Op_Trans.push_back({float(c.trans[s][0]), float(c.trans[s][1]), float(c.trans[s][2])});
        }
        // The count still belongs to P 1 and has to follow the replaced tables, or the sum would
        // stop after the first operator. Set_Basis comes afterwards and clears the cache for all
        // of these changes.
        mj.job.phase.phase[0].Nsym = int(c.rot.size());
        Set_Basis(mj, b);
        mj.Set_Kvec({{c.k[0], c.k[1], c.k[2]}}, {0});
        Mag_Kernel_Options o;
        // The reference data give the chirality as a sign, the kernel takes a switch: -1 selects
        // the other hand.
        o.chirality = c.chi == -1;
        for (const auto& [h, ref] : c.refl) {
            const float f2 = Basis(mj, mj.Args(1, {h[0], h[1], h[2]}, 1), o);
            EXPECT_NEAR(f2, ref, 1e-5 * ref + 1e-9) << h[0] << " " << h[1] << " " << h[2];
        }
    }
}

}  // namespace
}  // namespace Korvel
