// The structure factor of modes 1 and 5 against the crystal kernel and
// cctbx, what it keeps of the result, and its derivatives against central
// differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "state/atom_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_nx.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel {
namespace {

using namespace Testing;

// Prepares phase 1 before each evaluation, because STFAC_NX works on what the preparation left in
// the job. A parameter written straight into the job also needs Clear_Structure_Cache first, as
// the tests below do.
float Nx_F2(Crystal_Job& cj, const Stfac_Args& a) {
    PREPARE_STFAC_PHASE(cj.job, 1);
    float f2 = 0;
    STFAC_NX(cj.job, a, f2);
    return f2;
}

// Plain atoms on general and special positions, anisotropic betas on one,
// f'' on both species.
std::unique_ptr<Crystal_Job> Plain_Job(const char* group) {
    const std::vector<Test_Atom> atoms = {{"Fe1", "Fe", 0.11, 0.23, 0.37, 0.4, 0.9, {}, 0},
                                          {"O1", "O", 0.41, 0.07, 0.19, 0.6, 1.0, {}, 0},
                                          {"O2", "O", 0.5, 0.0, 0.5, 0.5, 0.5, {}, 0}};
    auto job = std::make_unique<Crystal_Job>(
        group, atoms, std::vector<Test_Species>{{"Fe", {}, 0.95f, 0.6f}, {"O", {}, 0.58f, 0.1f}}, 1);
    Crystal_Job& cj = *job;
    cj.cell = {5.1, 6.3, 7.2, 90, 97, 90};
    const float b[6] = {0.004f, 0.003f, 0.002f, 0.0005f, -0.0004f, 0.0003f};
    // Slots 13 to 18 of atom 1 hold the six betas; the derivative test refines these same slots.
    for (int q = 0; q < 6; ++q) cj.Value(1, 13 + q) = b[q];
    // Atoms count from 1 in Value but from 0 here, so this marks Fe1, the atom that was just given
    // betas.
    cj.job.atoms.N_t[0] = 2;
    return job;
}

TEST(StfacNx, EqualsTheCrystalKernelAndCctbxForEveryReferenceStructure) {
    const auto all = Read_Reference(std::string(KORVEL_TEST_DATA) + "/structure_factor_reference.txt");
    // An empty list would let the loops below pass without comparing anything.
    ASSERT_FALSE(all.empty());
    for (const Reference_Structure& s : all) {
        SCOPED_TRACE(s.name + " " + s.radiation);
        Crystal_Job cj(s.group, s.atoms, s.species, s.radiation == "xray" ? 0 : 1, int(s.refl.size()));
        cj.cell = s.cell;
        // Without Fou the kernels leave FHASEN alone, and the phase comparison below would compare
        // nothing.
        cj.job.patt.pattern[0].Fou = 1;
        double big = 0;
        // The largest modulus of the structure sets the absolute part of the tolerances; a nearly
        // extinct reflection could not meet a purely relative one.
        for (const auto& r : s.refl) big = std::max({big, std::abs(r.F), std::abs(r.Fm)});
        for (std::size_t n = 0; n < s.refl.size(); ++n) {
            const Reference_Reflection& r = s.refl[n];
            const int iref = int(n) + 1;
            SCOPED_TRACE(::testing::Message() << r.h << " " << r.k << " " << r.l);
            // Both kernels write F and FHASEN of the same reflection, so the crystal kernel's
            // results are copied out before Nx_F2 replaces them.
            const float crystal = cj.F2(cj.Args(iref, r.h, r.k, r.l));
            const std::complex<double> Fc = cj.F(iref);
            const float phase_c = cj.job.work.refl.FHASEN(n, 0);
            const float nx = Nx_F2(cj, cj.Args(iref, r.h, r.k, r.l));
            const double scale = 1e-6 * big * big * cj.job.phase.phase[0].Fsq_Mult;
            EXPECT_NEAR(nx, crystal, 1e-6 * std::abs(crystal) + 1e-3 * scale);
            EXPECT_NEAR(std::abs(cj.F(iref) - Fc), 0.0, 1e-6 * std::abs(Fc) + 1e-9 * big);
            // The phase of a nearly vanishing F is rounding noise, so it is compared only where F
            // is above a thousandth of the largest one.
            if (std::abs(Fc) > 1e-3 * big) {
                EXPECT_EQ(cj.job.work.refl.FHASEN(n, 0), phase_c);
            }
            // The kernel's F2 is the mean of the two squared moduli of the reference: with 100 for
            // F and 90 for Fm it must give 95.
            const double mean = 0.5 * (std::norm(r.F) + std::norm(r.Fm));
            EXPECT_NEAR(nx, mean, 1e-5 * big * big + 2e-5 * mean);
        }
    }
}

// With Irf 3 the structure factor given with the list is added to A' and
// B' and kept; with Fou 0 no phase is stored.
TEST(StfacNx, StoredStructureFactorIsAddedAndFourierPhaseOnlyWhenAsked) {
    const std::vector<Test_Atom> atoms = {{"Fe1", "Fe", 0.11, 0.23, 0.37, 0.4, 0.9, {}, 0}};
    Crystal_Job cj("P 21", atoms, {{"Fe", {}, 0.95f, 0.0f}}, 1);
    cj.cell = {5.1, 6.3, 7.2, 90, 97, 90};
    auto& refl = cj.job.work.refl;
    // A value no evaluation here would store, so an untouched entry can be told from one that was
    // written.
    refl.FHASEN(0, 0) = -7.0f;
    const float f0 = Nx_F2(cj, cj.Args(1, 1, 2, 3));
    EXPECT_EQ(refl.FHASEN(0, 0), -7.0f);   // Fou 0
    const double m1 = cj.job.phase.phase[0].F_Mult, m2 = cj.job.phase.phase[0].Fsq_Mult;
    // ASFA and BSFA are stored multiplied by F_Mult, while F2 carries Fsq_Mult; dividing by m1
    // gives the sums on the scale that the expected F2 is built from.
    const double A = refl.ASFA(0, 0) / m1, B = refl.BSFA(0, 0) / m1;   // f'' = 0: A', B'
    EXPECT_NEAR(f0, m2 * (A * A + B * B), 1e-5 * f0);
    cj.job.phase.In_Pattern(1, 1).Irf = 3;
    refl.ASFA(0, 0) = 0.3f;
    refl.BSFA(0, 0) = -0.2f;
    const float f3 = Nx_F2(cj, cj.Args(1, 1, 2, 3));
    // The given 0.3 and -0.2 are on the stored scale, so they too are divided by F_Mult before
    // they join A' and B'.
    const double a3 = A + 0.3 / m1, b3 = B - 0.2 / m1;
    EXPECT_NEAR(f3, m2 * (a3 * a3 + b3 * b3), 1e-5 * f3);
    EXPECT_EQ(refl.ASFA(0, 0), 0.3f);
    EXPECT_EQ(refl.BSFA(0, 0), -0.2f);
    // F = 0: phase 0, never a failure.
    cj.job.phase.In_Pattern(1, 1).Irf = 0;
    cj.job.patt.pattern[0].Fou = 1;
    // Slot 5 is the occupancy; at zero the only atom contributes nothing and F vanishes exactly.
    // FHASEN still holds -7 here, so the final check also proves that a phase was written.
    cj.Value(1, 5) = 0.0f;
    Clear_Structure_Cache(cj.job, 1);
    EXPECT_EQ(Nx_F2(cj, cj.Args(1, 1, 2, 3)), 0.0f);
    EXPECT_EQ(refl.FHASEN(0, 0), 0.0f);
}

// Five-point central difference of F2 in one atom parameter, with an error of fourth order in the
// step. For x squared at 1 with step 0.1 it gives (0.64 - 8*0.81 + 8*1.21 - 1.44) / 1.2 = 2.
double Numerical(Crystal_Job& cj, int iref, std::array<int, 3> h, int atom, int slot, double step) {
    float& v = cj.Value(atom, slot);
    const float keep = v;
    auto at = [&](double x) {
        v = float(x);
        // The parameter is changed behind the cache's back, so the cache is dropped before each of
        // the four evaluations.
        Clear_Structure_Cache(cj.job, 1);
        return double(Nx_F2(cj, cj.Args(iref, h[0], h[1], h[2])));
    };
    const double d = (at(keep - 2 * step) - 8 * at(keep - step) + 8 * at(keep + step) - at(keep + 2 * step)) / (12 * step);
    // The starting value is put back and the cache dropped again, so the next slot is
    // differentiated at the same point.
    v = keep;
    Clear_Structure_Cache(cj.job, 1);
    return d;
}

TEST(StfacNx, DerivativesMatchCentralDifferencesAcentricAndCentric) {
    struct Slot {
        int atom, slot;
        double step;
    };
    // Atom, slot and step; the position in this list decides the parameter number and the element
    // of deriv.
    const std::vector<Slot> slots = {{1, 1, 1e-3},  {1, 2, 1e-3},  {1, 3, 1e-3},  {1, 4, 2e-2},  {1, 5, 1e-2},
                                     {1, 13, 1e-3}, {1, 14, 1e-3}, {1, 15, 1e-3}, {1, 16, 1e-3}, {1, 17, 1e-3},
                                     {1, 18, 1e-3}, {2, 1, 1e-3},  {2, 4, 2e-2},  {3, 5, 1e-2}};
    for (const char* group : {"P 21", "P 21/c"}) {
        for (int irf : {0, 3}) {
            SCOPED_TRACE(::testing::Message() << group << " Irf " << irf);
            auto owner = Plain_Job(group);
            Crystal_Job& cj = *owner;
            cj.job.phase.In_Pattern(1, 1).Irf = irf;
            // The loop must run by reference, since the number comes from the address of s: {2, 4}
            // at index 12 refines parameter 13, whose derivative is read from deriv[12].
            for (const Slot& s : slots) cj.Refine(s.atom, s.slot, 1 + int(&s - slots.data()));
            int iref = 0;
            for (auto h : std::vector<std::array<int, 3>>{{1, 2, 1}, {2, -1, 3}, {-3, 1, 2}}) {
                ++iref;
                // With Irf 3 this is the structure factor added to the sums. The kernel keeps it,
                // so the evaluations inside Numerical all see the same one.
                cj.job.work.refl.ASFA(std::size_t(iref - 1), 0) = 1.5f;
                cj.job.work.refl.BSFA(std::size_t(iref - 1), 0) = -0.7f;
                std::vector<float> deriv(200, 0.0f);
                Nx_F2(cj, cj.Args(iref, h[0], h[1], h[2], deriv));
                for (std::size_t n = 0; n < slots.size(); ++n) {
                    SCOPED_TRACE(::testing::Message() << "hkl " << h[0] << h[1] << h[2] << " atom " << slots[n].atom
                                                      << " slot " << slots[n].slot);
                    const double numeric = Numerical(cj, iref, h, slots[n].atom, slots[n].slot, slots[n].step);
                    // The tolerance is 2e-3 absolute for derivatives up to 1 and relative above: a
                    // derivative of 50 may differ by 0.1.
                    EXPECT_NEAR(deriv[n], numeric, 2e-3 * std::max(1.0, std::abs(numeric)));
                }
            }
        }
    }
}

// Occupancy 0 keeps a finite occupancy derivative; |Cry| 2 adds none.
TEST(StfacNx, EmptySiteAndSearchJobs) {
    auto owner = Plain_Job("P 21");
    Crystal_Job& cj = *owner;
    // F2 still depends on the occupancy at zero through the cross term with the other atoms, so
    // the derivative must come out finite and not zero.
    cj.Value(2, 5) = 0.0f;
    cj.Refine(2, 5, 1);
    std::vector<float> d(4, 0.0f);
    Nx_F2(cj, cj.Args(1, 1, 2, 3, d));
    EXPECT_TRUE(std::isfinite(d[0]));
    EXPECT_NE(d[0], 0.0f);
    // The difference steps through occupancies from -0.002 to 0.002, so the kernel must accept
    // slightly negative ones.
    EXPECT_NEAR(d[0], Numerical(cj, 1, {1, 2, 3}, 2, 5, 1e-3), 2e-3 * std::max(1.0, std::abs(double(d[0]))));
    for (int cry : {2, -2}) {
        cj.job.kvc.Cry = cry;
        std::vector<float> e(4, 0.0f);
        // Parameter 1 is still refined here; F2 must be computed as usual while the derivative
        // array stays at its initial zeros.
        EXPECT_GT(Nx_F2(cj, cj.Args(1, 1, 2, 3, e)), 0.0f);
        EXPECT_EQ(e[0], 0.0f);
    }
}

}  // namespace
}  // namespace Korvel
