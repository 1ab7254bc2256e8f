// The structure factor of displacively modulated phases: the supercell
// denominators, an unmodulated phase against the crystal kernel, a
// modulation against the direct sum over the explicit supercell, the
// derivatives against central differences, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "state/atom_tables.hpp"
#include "state/fatal.hpp"
#include "state/formf_tables.hpp"
#include "state/message_hooks.hpp"
#include "state/phase_flags.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/recording.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "structure_factors/tests/crystal_job.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {
namespace {

using namespace Testing;
constexpr double TWO_PI = 6.283185307179586;

// The order matters: Direct_Sum and ReferenceTable address these atoms as 1 to 3 and take their
// scattering lengths by position. The fields after the label are species, x, y, z, isotropic B,
// occupancy, betas and N_t.
const std::vector<Test_Atom> Atoms = {{"Sr1", "SR", 0.02, 0.25, 0.51, 0.4, 1.0, {}, 0},
                                      {"Ti1", "TI", 0.5, 0.03, 0.0, 0.3, 0.9, {}, 0},
                                      {"O1", "O", 0.47, 0.25, 0.06, 0.6, 1.0, {}, 0}};
// The lengths are written out again as b[] in Direct_Sum and in ReferenceTable, so a change here
// has to be made there too.
const std::vector<Test_Species> Species = {{"SR", {}, 0.702f, 0}, {"TI", {}, -0.3438f, 0}, {"O", {}, 0.5803f, 0}};

// A modulated phase (Jbt 15) of the atoms with propagation vector k and
// one displacement set: each operator's own rotation, phases `phd`.
struct Mod_Job {
    std::unique_ptr<Crystal_Job> cj;
    Mod_Job(const char* group, std::array<float, 3> k, const std::vector<float>& phd = {},
            const std::vector<Test_Atom>& atoms = Atoms)
        : cj(std::make_unique<Crystal_Job>(group, atoms, Species, 1)) {
        // The cell is given twice: Direct_Sum reads cj->cell, while the job's own metric comes
        // from Set_Crystal_Cell. Both must agree. The right angles matter as well, because
        // Direct_Sum turns angstrom into fractions by dividing by the edge alone.
        cj->cell = {5.5, 5.6, 7.8, 90, 90, 90};
        Job_State& job = cj->job;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({5.5f, 5.6f, 7.8f}, {90, 90, 90}, job.crystal.phase[0].Cell);
        // Tests that compare with the crystal kernel set this to 0 and back to 15, clearing the
        // structure cache at each switch.
        job.stfac.phase[0].Jbt = 15;
        job.crystal.phase[0].Kvec = {k};
        job.phase.phase[0].Nvk = 1;
        job.phase.phase[0].DepMat = 1;
        const auto& ops = job.crystal.phase[0].SpG.SymOp;
        const int ns = job.phase.phase[0].Nsym;
        for (int s = 0; s < ns; ++s) {
            // The index is that of the operator's own rotation, looked up among table entries 1 to
            // 36, so a displacement turns with the operator that carries its atom.
            job.crystal.phase[0].Dep_Index.push_back(LTCX_Crystallographic_Symmetry::SearchOp(ops[std::size_t(s)].Rotation, 1, 36));
            // A phase list shorter than the operator count is filled up with 0: {0, 0.25} gives
            // the second operator 0.25 and any later one 0.
            job.crystal.phase[0].Dep_Phase.push_back(std::size_t(s) < phd.size() ? phd[std::size_t(s)] : 0.0f);
        }
        // One entry per propagation vector. With 0 the vector counts towards the supercell;
        // SupercellDenominators sets a 1 to take a vector out.
        job.setup.phase[0].UsedKvec.assign(1, 0);
    }
    // One wave on atom j: R, I (angstrom along the axes), phase.
    void Wave(int j, std::array<float, 3> R, std::array<float, 3> I, float phase) {
        Job_State& job = cj->job;
        // One wave, tied to displacement set 1 and propagation vector 1, the ones the constructor
        // has set up.
        job.atoms.Nki[std::size_t(j - 1)] = 1;
        job.atoms.Dep[Atom_Tables::Component_Index(j, 1)] = 1;
        job.atoms.Dvek[Atom_Tables::Component_Index(j, 1)] = 1;
        for (int c = 0; c < 3; ++c) {
            // Slots 19 to 21 take the cosine amplitudes, 22 to 24 the sine amplitudes and 25 the
            // phase in cycles, as Direct_Sum reads them back.
            cj->Value(j, 19 + c) = R[std::size_t(c)];
            cj->Value(j, 22 + c) = I[std::size_t(c)];
        }
        cj->Value(j, 25) = phase;
        // F2 prepares the phase at every call; dropping the cache here makes the next preparation
        // start from the new wave.
        Clear_Structure_Cache(job, 1);
    }
    float F2(const Stfac_Args& a) {
        // Preparation has to come before the kernel. It is also the step that refuses an
        // impossible phase, so the refusal tests call it directly. After the kernel has run,
        // cj->F(1) holds the complex F of reflection 1.
        PREPARE_STFAC_PHASE(cj->job, 1);
        float f2 = 0;
        MOD_STFAC(cj->job, a, f2);
        return f2;
    }
};

// The derivatives of the refined (atom, slot) pairs, parameters 1, 2, ... in
// that order, at the main reflection and satellite of the derivative tests
// against five-point central differences (a negative code turns the sign).
void Expect_Central_Differences(Mod_Job& mj, const std::vector<std::pair<int, int>>& refined) {
    const int p = int(refined.size());
    // The first H is (1, 2, 1) + k for k = (1/3, 0, 1/2), so a caller must build its phase with
    // that vector. The second is a main reflection.
    for (const std::array<double, 3>& H : std::vector<std::array<double, 3>>{{1 + 1.0 / 3, 2, 1.5}, {2, 1, -1}}) {
        std::vector<float> d(std::size_t(p), 0.0f);
        const Stfac_Args a = mj.cj->Args(1, H[0], H[1], H[2], d);
        const float f2 = mj.F2(a);
        Stfac_Args b = a;
        // The copy carries no derivative span, so the shifted evaluations leave the analytic
        // values in d untouched.
        b.DERIV = {};
        for (int n = 0; n < p; ++n) {
            const auto [atom, q] = refined[std::size_t(n)];
            // Slots 13 to 18 are the betas, a few thousandths in these tests. A step of 1e-3 would
            // be as large as the values themselves, hence the finer one.
            const double step = q >= 13 && q <= 18 ? 2e-4 : 1e-3;
            // The difference quotient moves the slot itself, whereas d is taken with respect to
            // the parameter; under a negative code the two run in opposite directions.
            const double sign = mj.cj->job.atoms.code[Atom_Tables::Index(atom, q)] < 0 ? -1 : 1;
            const double num = Five_Point_In(mj.cj->job, mj.cj->Value(atom, q), step, [&] { return mj.F2(b); });
            // The tolerance scales with F2 and has a floor of 2e-3, so weak reflections are not
            // held to a vanishing margin.
            EXPECT_NEAR(d[std::size_t(n)], sign * num, 2e-3 * std::max(1.0f, f2)) << "atom " << atom << " slot " << q;
        }
    }
}

TEST(ModStfac, SupercellDenominators) {
    const std::vector<std::pair<float, int>> cases = {{0.3334f, 3}, {0.35f, 20}, {1.000001f, 1}, {0.5f, 2},
                                                      {2.0f / 3, 3}, {-0.25f, 4}, {0.0f, 1}, {300.3f, 0}};
    // The match is tolerant and ignores the sign: 0.3334 passes as 1/3, 0.35 is 7/20, and a whole
    // number gives 1. A result of 0 means that no denominator was found, as for 300.3.
    for (const auto& [c, q] : cases) EXPECT_EQ(Mod_Denominator(c), q) << c;
    Mod_Job mj("P 1", {1.0f / 3, 0.25f, 0.5f});
    std::array<int, 3> N{};
    ASSERT_TRUE(MOD_SUPERCELL(mj.cj->job, 1, 1, N));
    EXPECT_EQ(N, (std::array<int, 3>{3, 4, 2}));
    // Two vectors: the least common multiples; a magnetic vector moves nothing.
    mj.cj->job.crystal.phase[0].Kvec.push_back({0.5f, 1.0f / 6, 0.0f});
    // Along the axes: lcm(3, 2) = 6, lcm(4, 6) = 12 and lcm(2, 1) = 2, a zero component counting
    // as denominator 1. Nvk still says 1, so the number of vectors goes in as an argument.
    ASSERT_TRUE(MOD_SUPERCELL(mj.cj->job, 1, 2, N));
    EXPECT_EQ(N, (std::array<int, 3>{6, 12, 2}));
    // The 1 marks the second vector as magnetic, and the supercell falls back to that of the first
    // alone.
    mj.cj->job.setup.phase[0].UsedKvec = {0, 1};
    ASSERT_TRUE(MOD_SUPERCELL(mj.cj->job, 1, 2, N));
    EXPECT_EQ(N, (std::array<int, 3>{3, 4, 2}));
}

TEST(ModStfac, TooLargeOrUnfoundSupercellsStopThePreparation) {
    // In the second case 0.5 is accepted and 300.3 is not, so the message must name component 2
    // and not merely the vector.
    for (const auto& [k, text] : std::vector<std::pair<std::array<float, 3>, std::string>>{
             {{0.001f, 0.001f, 0.001f}, "component 1 of propagation vector 1"},
             {{0.5f, 300.3f, 0.0f}, "component 2 of propagation vector 1"}}) {
        Mod_Job mj("P 1", k);
        // The hooks must be in place before the preparation, since the message is issued while it
        // stops.
        Recording_Hooks* hooks = Record_Messages(mj.cj->job);
        EXPECT_THROW(PREPARE_STFAC_PHASE(mj.cj->job, 1), Run_Stop);
        bool named = false;
        // Run_Stop alone would not tell why the run stopped, so the recorded messages are searched
        // for the component.
        for (const std::string& m : hooks->messages) named = named || m.find(text) != std::string::npos;
        EXPECT_TRUE(named) << text;
    }
}

TEST(ModStfac, UnmodulatedPhaseIsTheCrystalPhaseAndItsSatellitesVanish) {
    for (const char* group : {"P 21", "P 21/c", "C 2/c"}) {
        SCOPED_TRACE(group);
        Mod_Job mj(group, {0.5f, 0.0f, 0.25f});
        for (const std::array<int, 3>& h : std::vector<std::array<int, 3>>{{1, 2, 1}, {2, -1, 3}, {-3, 1, 2}, {0, 2, 4}}) {
            const Stfac_Args a = mj.cj->Args(1, h[0], h[1], h[2]);
            const float f2 = mj.F2(a);
            // F is read before the crystal kernel runs, because that kernel writes its result to
            // the same reflection.
            const std::complex<double> F = mj.cj->F(1);
            mj.cj->job.stfac.phase[0].Jbt = 0;
            // The prepared state belongs to the kernel chosen by Jbt; without clearing it, the
            // second kernel could work on the first one's preparation.
            Clear_Structure_Cache(mj.cj->job, 1);
            const float ref = mj.cj->F2(a);
            EXPECT_NEAR(f2, ref, 2e-5 * std::max(1.0f, ref));
            EXPECT_NEAR(std::abs(mj.cj->F(1) - F), 0.0, 2e-5 * std::max(1.0, std::abs(F)));
            mj.cj->job.stfac.phase[0].Jbt = 15;
            Clear_Structure_Cache(mj.cj->job, 1);
            // For h = (1, 2, 1) this is (1.5, 2, 0.75) = (2, 2, 1) - k. Without waves the cells of
            // the supercell are identical, and their contributions cancel at such a point.
            EXPECT_NEAR(mj.F2(mj.cj->Args(1, h[0] + 0.5, h[1], h[2] - 0.25)), 0.0f, 1e-6f);
        }
    }
}

// F of the modulated P 1 structure by the direct sum over the supercell of
// N cells (vector k, by default the threefold one), per nuclear cell:
// (1/N) sum_L sum_j b_j T_j occ_j e^(2 pi i H (x_j + L + u_j(L))).
std::complex<double> Direct_Sum(Mod_Job& mj, const std::array<double, 3>& H,
                                const std::array<double, 3>& k = {1.0 / 3, 0, 0}, const std::array<int, 3>& N = {3, 1, 1}) {
    const Job_State& job = mj.cj->job;
    std::complex<double> F;
    const double ss = Sin_Theta_Over_Lambda_Sq(mj.cj->cell, H[0], H[1], H[2]);
    // Lengths of Sr, Ti and O in the order of Atoms. The sum applies no symmetry operators and no
    // betas, so it stands for P 1 with isotropic atoms.
    const double b[3] = {0.702, -0.3438, 0.5803};
    const double cells = double(N[0]) * N[1] * N[2];
    for (int cell = 0; cell < N[0] * N[1] * N[2]; ++cell)
        for (int j = 1; j <= 3; ++j) {
            // The running number is split with l3 fastest: for N = {2, 3, 7}, cell 41 gives l1 =
            // 1, l2 = 5 % 3 = 2 and l3 = 6.
            const int l1 = cell / (N[1] * N[2]), l2 = cell / N[2] % N[1], l3 = cell % N[2];
            std::array<double, 3> x{};
            for (int c = 0; c < 3; ++c) x[std::size_t(c)] = mj.cj->Value(j, c + 1);
            x[0] += l1, x[1] += l2, x[2] += l3;
            if (job.atoms.Nki[std::size_t(j - 1)] > 0) {
                // The wave's argument takes the cell translation L and not the atom's position
                // inside the cell; a kernel counting from the atom would differ by a phase k.x.
                const double arg = TWO_PI * (k[0] * l1 + k[1] * l2 + k[2] * l3 + mj.cj->Value(j, 25));
                for (int c = 0; c < 3; ++c)
                    x[std::size_t(c)] += (mj.cj->Value(j, 19 + c) * std::cos(arg) + mj.cj->Value(j, 22 + c) * std::sin(arg)) /
                                         mj.cj->cell[std::size_t(c)];
            }
            const double w = b[j - 1] * mj.cj->Value(j, 5) * std::exp(-mj.cj->Value(j, 4) * ss);
            // Dividing by the number of cells keeps F on the scale of one nuclear cell, whatever
            // supercell is summed.
            F += w * std::polar(1.0, TWO_PI * (H[0] * x[0] + H[1] * x[1] + H[2] * x[2])) / cells;
        }
    return F;
}

TEST(ModStfac, DisplaciveWaveEqualsTheDirectSumOfTheSupercell) {
    Mod_Job mj("P 1", {1.0f / 3, 0.0f, 0.0f});
    mj.Wave(1, {0.05f, 0.02f, 0.0f}, {0.0f, 0.03f, 0.01f}, 0.1f);
    mj.Wave(3, {0.0f, -0.04f, 0.02f}, {0.03f, 0.0f, 0.0f}, -0.2f);
    // One main reflection and four satellites on either side: -1/3 is 0 - k, and 3 + 2/3 is 4 - k.
    for (const std::array<double, 3>& H : std::vector<std::array<double, 3>>{
             {1, 1, 0}, {1 + 1.0 / 3, 2, 1}, {2 - 1.0 / 3, 0, 1}, {-1.0 / 3, 3, 2}, {3 + 2.0 / 3, -1, 1}}) {
        const float f2 = mj.F2(mj.cj->Args(1, H[0], H[1], H[2]));
        const std::complex<double> ref = Direct_Sum(mj, H);
        EXPECT_NEAR(f2, std::norm(ref), 2e-5 * std::max(1.0, std::norm(ref))) << H[0] << " " << H[1] << " " << H[2];
        // F2 hides the phase of F, so the complex value is compared too.
        EXPECT_NEAR(std::abs(mj.cj->F(1) - ref), 0.0, 2e-5);
    }
}

// Supercells of 42 cells (the vector lanes of one operator) and of 168
// (more than the lanes hold: the cell-by-cell path) against the direct sum.
TEST(ModStfac, LargeSupercellsEqualTheDirectSum) {
    struct Case {
        std::array<float, 3> k;
        std::array<int, 3> N;
    };
    for (const Case& c : {Case{{0.5f, 1.0f / 3, 1.0f / 7}, {2, 3, 7}}, Case{{1.0f / 3, 1.0f / 7, 0.125f}, {3, 7, 8}}}) {
        SCOPED_TRACE(c.N[0] * c.N[1] * c.N[2]);
        Mod_Job mj("P 1", c.k);
        mj.Wave(1, {0.05f, 0.02f, 0.0f}, {0.0f, 0.03f, 0.01f}, 0.1f);
        mj.Wave(3, {0.0f, -0.04f, 0.02f}, {0.03f, 0.0f, 0.0f}, -0.2f);
        // The components are widened from the floats given to the job, so that the reference uses
        // the same rounded vector.
        const std::array<double, 3> k = {c.k[0], c.k[1], c.k[2]};
        // The fractional indices are points of the supercell's reciprocal lattice but not
        // first-order satellites. With k = (1/2, 1/3, 1/7), (1.5, 2, 1) differs from 21k = (10.5,
        // 7, 3) by whole indices, so it tests a high harmonic.
        for (const std::array<double, 3>& H : std::vector<std::array<double, 3>>{
                 {1, 1, 0}, {1 + k[0], 2, 1}, {2, -k[1], 1}, {-1, 3, 2 + k[2]}, {3 - k[0], -1 + k[1], 1 - k[2]}}) {
            const float f2 = mj.F2(mj.cj->Args(1, H[0], H[1], H[2]));
            const std::complex<double> ref = Direct_Sum(mj, H, k, c.N);
            EXPECT_NEAR(f2, std::norm(ref), 2e-5 * std::max(1.0, std::norm(ref))) << H[0] << " " << H[1] << " " << H[2];
            EXPECT_NEAR(std::abs(mj.cj->F(1) - ref), 0.0, 2e-5);
        }
    }
}

// A sphere ("SPHE") among the atoms: without waves the modulated kernel
// gives the crystal kernel's F2 and derivatives (its own factor at each
// operator's indices, not 1); beside a wave its slots match central
// differences; with waves of its own it is refused.
TEST(ModStfac, SpecialAtomsScatterWithTheirOwnFormFactor) {
    std::vector<Test_Atom> atoms = Atoms;
    atoms[2].typ = "SPHE";
    // N_t = 2 brings in the betas, here falling from 0.003 to 0.001.
    atoms[2].n_t = 2;
    for (int q = 0; q < 6; ++q) atoms[2].beta[std::size_t(q)] = 0.003 - 0.0004 * q;
    const auto sphere = [](Mod_Job& mj) {
        // For a sphere slots 19 to 21 are its radius, its amplitude at Q = 0 and the option, the
        // same slots into which Wave writes R. An atom cannot hold both.
        mj.cj->Value(3, 19) = 0.7f;
        mj.cj->Value(3, 20) = 0.4f;
        mj.cj->Value(3, 21) = 1.0f;   // the solid sphere
        Clear_Structure_Cache(mj.cj->job, 1);
    };
    // Slot 21 is left out because it selects a form and is not a continuous quantity to
    // differentiate.
    const std::vector<int> slots = {1, 2, 3, 4, 5, 13, 16, 19, 20};
    for (const char* group : {"P 21", "P 21/c"}) {
        SCOPED_TRACE(group);
        Mod_Job mj(group, {1.0f / 3, 0.0f, 0.5f}, {0.0f, 0.25f}, atoms);
        sphere(mj);
        // A negative species code marks a special form factor. Without this guard the comparison
        // could pass with atom 3 treated as plain oxygen.
        ASSERT_LT(mj.cj->job.formf.ISPC(3, 1, 1), 0);
        int p = 0;
        // Parameters are numbered in the order of slots, so d[n] belongs to slots[n].
        for (int q : slots) mj.cj->Refine(3, q, ++p);
        for (const std::array<double, 3>& H : std::vector<std::array<double, 3>>{{1, 2, 1}, {2, -1, 3}, {-3, 1, 2}}) {
            std::vector<float> d(std::size_t(p), 0.0f), ref(std::size_t(p), 0.0f);
            const float f2 = mj.F2(mj.cj->Args(1, H[0], H[1], H[2], d));
            mj.cj->job.stfac.phase[0].Jbt = 0;
            Clear_Structure_Cache(mj.cj->job, 1);
            const float f2c = mj.cj->F2(mj.cj->Args(1, H[0], H[1], H[2], ref));
            mj.cj->job.stfac.phase[0].Jbt = 15;
            Clear_Structure_Cache(mj.cj->job, 1);
            EXPECT_NEAR(f2, f2c, 2e-5f * std::max(1.0f, f2c));
            for (int n = 0; n < p; ++n)
                EXPECT_NEAR(d[std::size_t(n)], ref[std::size_t(n)], 1e-4f * std::max(1.0f, std::abs(ref[std::size_t(n)])))
                    << "slot " << slots[std::size_t(n)];
        }
        // A wave on Ti1: main reflections and satellites, the sphere's slots
        // by central differences.
        mj.Wave(2, {0.05f, 0.02f, -0.03f}, {0.01f, 0.03f, 0.02f}, 0.1f);
        std::vector<std::pair<int, int>> refined;
        // The parameter numbers given by Refine above still hold, so the pairs must follow the
        // same order.
        for (int q : slots) refined.emplace_back(3, q);
        Expect_Central_Differences(mj, refined);
    }
    Mod_Job mj("P 1", {1.0f / 3, 0.0f, 0.0f}, {}, atoms);
    sphere(mj);
    // This overwrites the sphere's slots 19 to 21, which does no harm here: the preparation is
    // expected to refuse the atom before any sum.
    mj.Wave(3, {0.05f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f);
    Recording_Hooks* hooks = Record_Messages(mj.cj->job);
    EXPECT_THROW(PREPARE_STFAC_PHASE(mj.cj->job, 1), Run_Stop);
    bool named = false;
    for (const std::string& m : hooks->messages) named = named || m.find("O1 has a special form factor") != std::string::npos;
    EXPECT_TRUE(named);
}

// With KORVEL_MOD_TABLE set: the modulated P 1 structure ("cell", "atom
// label b x y z biso occ" and "wave label Rx Ry Rz Ix Iy Iz phase") and its
// F at main reflections and satellites ("refl h k l A B"), for
// mod_stfac_cctbx_check.py.
TEST(ModStfac, ReferenceTable) {
    const char* path = std::getenv("KORVEL_MOD_TABLE");
    if (path == nullptr) GTEST_SKIP() << "written for the cctbx comparison only";
    Mod_Job mj("P 1", {1.0f / 3, 0.0f, 0.0f});
    mj.Wave(1, {0.05f, 0.02f, 0.0f}, {0.0f, 0.03f, 0.01f}, 0.1f);
    mj.Wave(3, {0.0f, -0.04f, 0.02f}, {0.03f, 0.0f, 0.0f}, -0.2f);
    std::ofstream out(path);
    // Nine significant digits bring a float back exactly from its decimal text.
    out.precision(9);
    out << "cell";
    for (double v : mj.cj->cell) out << ' ' << v;
    out << '\n';
    const double b[3] = {0.702, -0.3438, 0.5803};
    for (int j = 1; j <= 3; ++j) {
        out << "atom " << Atoms[std::size_t(j - 1)].label << ' ' << b[j - 1];
        for (int q : {1, 2, 3, 4, 5}) out << ' ' << mj.cj->Value(j, q);
        out << '\n';
        // Ti1 carries no wave and gets no wave line.
        if (mj.cj->job.atoms.Nki[std::size_t(j - 1)] == 0) continue;
        out << "wave " << Atoms[std::size_t(j - 1)].label;
        for (int q = 19; q <= 25; ++q) out << ' ' << mj.cj->Value(j, q);
        out << '\n';
    }
    for (int h = -2; h <= 2; ++h)
        for (int k = -1; k <= 2; ++k)
            for (int l = 0; l <= 2; ++l)
                for (int sat : {0, 1, -1}) {
                    // 3h + sat runs from -7 to 7 without repeats, so each h along the first axis
                    // is written once per k and l.
                    const double H = h + sat / 3.0;
                    if (H == 0 && k == 0 && l == 0) continue;
                    // The returned F2 is dropped; the call is made for the complex F it leaves in
                    // cj.
                    mj.F2(mj.cj->Args(1, H, k, l));
                    const std::complex<double> F = mj.cj->F(1);
                    // The first index is written as a fraction, -5/3 for h = -2 and sat = 1, so
                    // the reader of the table gets it without rounding.
                    out << "refl " << 3 * h + sat << "/3 " << k << ' ' << l << ' ' << F.real() << ' ' << F.imag() << '\n';
                }
}

TEST(ModStfac, DerivativesMatchCentralDifferences) {
    for (const char* group : {"P 21", "P 21/c"}) {
        SCOPED_TRACE(group);
        // This k is the one for which the satellite in Expect_Central_Differences is defined; the
        // phase 0.25 makes the second operator's displacement differ from the first's by more than
        // its rotation.
        Mod_Job mj(group, {1.0f / 3, 0.0f, 0.5f}, {0.0f, 0.25f});
        mj.Wave(2, {0.05f, 0.02f, -0.03f}, {0.01f, 0.03f, 0.02f}, 0.1f);
        mj.cj->job.atoms.N_t[1] = 2;
        for (int q = 0; q < 6; ++q) mj.cj->Value(2, 13 + q) = 0.002f + 0.0005f * float(q);
        const std::vector<int> slots = {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
        std::vector<std::pair<int, int>> refined;
        for (int q : slots) {
            refined.emplace_back(2, q);
            // The pair is added first, so the size is already the 1-based parameter number. The y
            // slot gets a negative code to test the sign rule.
            mj.cj->Refine(2, q, int(refined.size()), q == 2 ? -1.0f : 1.0f);
        }
        // Parameter 19 is the x of Sr1, an atom without a wave, which covers the derivatives of
        // unmodulated atoms beside a modulated one.
        refined.emplace_back(1, 1);
        mj.cj->Refine(1, 1, int(refined.size()));
        Expect_Central_Differences(mj, refined);
    }
}

}  // namespace
}  // namespace Korvel
