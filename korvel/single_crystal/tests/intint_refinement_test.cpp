// Refinements of the cycle against F2 that cctbx computed for a P 1 21/c 1
// crystal of 12 atoms (tools/gen_intint_refinement_reference.py): from a
// displaced model back to cctbx's, and the fraction of a twin.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "cycle/normal_matrix.hpp"
#include "single_crystal/intint.hpp"
#include "single_crystal/tests/intint_job.hpp"
#include "state/atom_tables.hpp"
#include "state/int_data.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"

namespace Korvel {
namespace {

using namespace Testing;

struct Observation {
    int h, k, l;
    double f2obs, sigma, f2;
};

// Builds a fresh job per test from one reference file: the structure through Read_Reference, the
// observations by a second pass over the same lines. npar is the last parameter number handed out.
struct Refinement : ::testing::Test {
    Reference_Structure s;
    std::vector<Observation> obs;
    std::unique_ptr<Intint_Job> t;
    int npar = 0;
    void SetUp() override {
        const std::string path = std::string(KORVEL_TEST_DATA) + "/intint_refinement.txt";
        const auto all = Read_Reference(path);
        ASSERT_EQ(all.size(), 1u);
        s = all[0];
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            std::istringstream is(line);
            std::string key;
            Observation o{};
            // A line enters the list when its key is "obs" and all six numbers parse; other lines
            // are the structure's and are passed over.
            if (is >> key && key == "obs" && is >> o.h >> o.k >> o.l >> o.f2obs >> o.sigma >> o.f2) obs.push_back(o);
        }
        ASSERT_GT(obs.size(), 1500u);
        // Twice the observations, since the twin test adds the whole list once for each domain.
        t = std::make_unique<Intint_Job>(s.group, s.cell, s.atoms, int(2 * obs.size()) + 100, 200, s.species);
    }
    // Observations with code `cod`, observed values times `fraction`.
    void Add_All(int cod, double fraction) {
        Int_Phase_Data& d = t->job.int_data.At(1, 1);
        for (const Observation& o : obs) {
            t->Add(o.h, o.k, o.l, float(fraction * o.f2obs), float(fraction * o.sigma), cod);
            // A negative observed value still becomes a reflection, but stays out of Nobs and the
            // sums; its square root would not be a number.
            if (o.f2obs >= 0) {
                ++d.Nobs;
                d.SumF2 += float(fraction * o.f2obs);
                d.SumF += float(std::sqrt(fraction * o.f2obs));
            }
        }
    }
    void Refine_Structure() {
        // Four numbers per atom in the order x, y, z, B: atom 1 takes 1 to 4, atom 2 takes 5 to 8,
        // and so on.
        for (int j = 1; j <= int(s.atoms.size()); ++j)
            for (int q : {1, 2, 3, 4}) t->cj->Refine(j, q, ++npar);
    }
    // Cycles of the normal equations; returns the inverse of the last matrix.
    std::vector<float> Cycles(int n) {
        const int np = t->Npar();
        std::vector<float> a(std::size_t(np) * np);
        for (int c = 1; c <= n; ++c) {
            // The flag selects the domain routine, so a twin test has to set it before its cycles.
            t->Cycle(t->job.phase.Domain_Fractions_Present);
            std::vector<float> v(static_cast<std::size_t>(np));
            for (int p = 1; p <= np; ++p) {
                v[std::size_t(p - 1)] = t->VX(p);
                for (int q = 1; q <= np; ++q)
                    a[std::size_t(p - 1) + std::size_t(np) * (q - 1)] = p <= q ? t->RJAC(p, q) : t->RJAC(q, p);
            }
            float cond = 0;
            // The right-hand side v is overwritten by the shifts, and a by the inverse that the
            // caller uses for standard deviations.
            EXPECT_TRUE(Invert_Normal_Kernel(a.data(), np, v.data(), np, cond));
            for (int j = 1; j <= int(s.atoms.size()); ++j)
                for (int q : {1, 2, 3, 4}) {
                    const int p = t->job.atoms.number[Atom_Tables::Index(j, q)];
                    // The full shift is applied without damping. A number of 0 marks a parameter
                    // that is not refined, and p - 1 would then index before the start of v.
                    if (p > 0) t->cj->Value(j, q) += v[std::size_t(p - 1)];
                }
            // Phase parameters 1 to 3 alone are updated here; a test that refines another slot
            // would see its value stay put.
            for (int q = 1; q <= 3; ++q) {
                const int p = t->job.phase_params.number[Phase_Params::Index(1, q, 1)];
                if (p > 0) t->Param(q) += v[std::size_t(p - 1)];
            }
        }
        return a;
    }
};

TEST_F(Refinement, DisplacedModelConvergesToCctbx) {
    Add_All(1, 1.0);
    // The model itself gives cctbx's F2.
    t->Cycle();
    // Reflections were added in the order of obs, so the j-th one belongs to obs[j - 1]. The fixed
    // 1e-3 in the tolerance keeps very weak reflections from demanding a near-exact match.
    for (int j = 1; j <= t->nref; ++j) {
        const double f2 = obs[std::size_t(j - 1)].f2;
        EXPECT_NEAR(t->FF(j), f2, 2e-4 * f2 + 1e-3) << obs[std::size_t(j - 1)].h << obs[std::size_t(j - 1)].k << obs[std::size_t(j - 1)].l;
    }
    Refine_Structure();
    t->Refine_Param(1, ++npar);
    // The least-squares minimum, reached from cctbx's model itself.
    Cycles(3);
    // Kept in the order atom by atom, x, y, z, B, which the running index k follows in the
    // comparison below.
    std::vector<float> minimum;
    for (int j = 1; j <= int(s.atoms.size()); ++j)
        for (int q = 1; q <= 4; ++q) minimum.push_back(t->cj->Value(j, q));
    minimum.push_back(t->Param(Phase_Slot::Scale));
    // Displaced: 0.02 along one axis of each atom in turn (0.14 to 0.21
    // angstrom), B by 0.3, the scale by 20 %.
    for (int j = 1; j <= int(s.atoms.size()); ++j) {
        const Test_Atom& a = s.atoms[std::size_t(j - 1)];
        t->cj->Value(j, 1) = float(a.x), t->cj->Value(j, 2) = float(a.y), t->cj->Value(j, 3) = float(a.z);
        // Atom 1 moves by +0.02 in y, atom 2 by -0.02 in z, atom 3 by +0.02 in x, then the pattern
        // of axes repeats. The coordinates were reset just above because the first cycles had
        // already shifted them.
        t->cj->Value(j, 1 + j % 3) += j % 2 ? 0.02f : -0.02f;
        t->cj->Value(j, 4) = float(a.biso + 0.3);
    }
    t->Param(Phase_Slot::Scale) = 1.2f;
    const std::vector<float> inv = Cycles(12);
    const Intint_Factors f = Intint_Agreement(t->job, 1, 1, 2, 1);
    EXPECT_LT(f.RF2, 2.0);
    EXPECT_GT(f.Chi2, 0.5);
    EXPECT_LT(f.Chi2, 2.0);
    // The same minimum, and cctbx's model within 3 standard deviations of
    // every parameter, with a mean square deviation near 1.
    auto sd = [&](int p) { return std::sqrt(double(inv[std::size_t(p - 1) * (npar + 1)]) * f.Chi2); };
    double z2 = 0.0;
    int k = 0;
    for (int j = 1; j <= int(s.atoms.size()); ++j) {
        const Test_Atom& a = s.atoms[std::size_t(j - 1)];
        const double want[4] = {a.x, a.y, a.z, a.biso};
        for (int q = 1; q <= 4; ++q, ++k) {
            const int p = t->job.atoms.number[Atom_Tables::Index(j, q)];
            const double v = t->cj->Value(j, q);
            EXPECT_NEAR(v, minimum[std::size_t(k)], 0.05 * sd(p)) << a.label << " " << q;
            EXPECT_NEAR(v, want[q - 1], 3 * sd(p)) << a.label << " " << q;
            z2 += std::pow((v - want[q - 1]) / sd(p), 2);
        }
    }
    EXPECT_NEAR(t->Param(Phase_Slot::Scale), 1.0, 3 * sd(npar));
    // k has counted the atom parameters, 48 for 12 atoms, so this is their mean square deviation
    // without the scale.
    EXPECT_LT(z2 / k, 2.0);
}

TEST_F(Refinement, TwinFractionOfTwoDomains) {
    t->job.phase.phase[0].N_Domains = 2;
    t->job.phase.Domain_Fractions_Present = true;
    // Each observation enters twice, as 0.7 of its value with code 1 and 0.3 with code 2. The
    // model gives S x F2 and S (1 - x) F2: their sum fixes the scale S and their ratio the
    // fraction x, so both can be refined together from 1.1 and 0.5.
    Add_All(1, 0.7);
    Add_All(2, 0.3);
    t->Refine_Param(1, ++npar);
    t->Refine_Param(2, ++npar);
    t->Param(2) = 0.5f;
    t->Param(Phase_Slot::Scale) = 1.1f;
    Cycles(6);
    EXPECT_NEAR(t->Param(2), 0.7, 0.01);                 // domain 1
    EXPECT_NEAR(1.0 - t->Param(2), 0.3, 0.01);           // the complement: domain 2
    EXPECT_NEAR(t->Param(Phase_Slot::Scale), 1.0, 0.01);
    t->job.phase.Domain_Fractions_Present = false;
}

}  // namespace
}  // namespace Korvel
