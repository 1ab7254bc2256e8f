// A planar six-atom ring in P 1 21/c 1 refined as one rigid group with the
// integrated-intensity cycle against F2 from cctbx
// (tools/gen_rigid_refinement_reference.py): from an orientation 10 degrees
// off in each angle and a displaced centre back to cctbx's.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "cycle/normal_matrix.hpp"
#include "single_crystal/tests/intint_job.hpp"
#include "state/cycle_tables.hpp"
#include "state/int_data.hpp"
#include "state/rigid_bodies.hpp"
#include "state/stfac_kernel_codes.hpp"

namespace Korvel {
namespace {

using namespace Testing;

// Loads a reference structure and its reflections, starts a rigid ring away from the known answer,
// and lets ten least-squares cycles bring it back. The file is read twice, by Read_Reference for
// the structure and by a line loop for the ring and its reflections. In each cycle the job's
// Cycle() comes first; the test then copies the normal matrix and right-hand side, solves for the
// shifts and adds them itself. The ring parameters, the scale and the atom positions are compared
// with the reference at the end.
TEST(Rigid_Refinement, RingOrientationAndCentreFromCctbx) {
    const std::string path = std::string(KORVEL_TEST_DATA) + "/rigid_refinement.txt";
    const auto all = Read_Reference(path);
    ASSERT_EQ(all.size(), 1u);
    const Reference_Structure& s = all[0];
    std::array<double, 8> ring{};   // centre, phi, theta, chi (degrees), r, B
    struct Obs {
        int h, k, l;
        double f2, sigma;
    };
    std::vector<Obs> obs;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream is(line);
        std::string key;
        is >> key;
        // A fresh zeroed record for each line; it is kept only when all five numbers after "obs"
        // parse, so a truncated line adds nothing.
        Obs o{};
        if (key == "ring")
            for (double& v : ring) is >> v;
        else if (key == "obs" && is >> o.h >> o.k >> o.l >> o.f2 >> o.sigma)
            obs.push_back(o);
    }
    ASSERT_GT(obs.size(), 500u);
    Intint_Job t(s.group, s.cell, s.atoms, int(obs.size()) + 50, 50, s.species);
    Job_State& job = t.job;
    // cctbx's Cartesian frame: x along a.
    LTCX_Crystal_Metrics::Set_Crystal_Cell({float(s.cell[0]), float(s.cell[1]), float(s.cell[2])},
                                           {float(s.cell[3]), float(s.cell[4]), float(s.cell[5])},
                                           job.crystal.phase[0].Cell, 'A');
    job.stfac.phase[0].Jbt = 4;
    job.rigid.ort_written = true;
    Int_Phase_Data& d = job.int_data.At(1, 1);
    for (const Obs& o : obs) {
        t.Add(o.h, o.k, o.l, float(o.f2), float(o.sigma), 1);
        ++d.Nobs;
        d.SumF2 += float(o.f2);
        // The reference f2 must not be negative: one negative value would turn the whole sum into
        // NaN.
        d.SumF += float(std::sqrt(o.f2));
    }
    const double rad = M_PI / 180.0;
    // Returns a reference, so the same call sets a start value, takes a shift and reads a result.
    // Atoms and slots both count from 1.
    auto V = [&](int a, int q) -> float& { return t.cj->Value(a, q); };
    V(1, 6) = 1.0f;
    // The slot order differs from the order in `ring`: phi is slot 8, theta 7 and chi 15. Angles
    // are held in radians, so the 10 degree offset is added before the conversion.
    V(1, 8) = float((ring[3] + 10) * rad);   // PHI
    V(1, 7) = float((ring[4] + 10) * rad);   // THETA
    V(1, 15) = float((ring[5] + 10) * rad);  // CHI
    const float shift[3] = {0.012f, -0.008f, 0.010f};
    for (int m = 0; m < 3; ++m) V(1, 12 + m) = float(ring[m]) + shift[m];
    // Each atom gets its place in the ring as polar values: a common radius, a common angle of 90
    // degrees that keeps the ring planar, and steps of 60 degrees, so atom 4 sits at 180.
    for (int j = 1; j <= 6; ++j) {
        V(j, 9) = float(ring[6]);
        V(j, 10) = float(M_PI / 2);
        V(j, 11) = float(60.0 * (j - 1) * rad);
    }
    int np = 0;
    // This order fixes the parameter numbers: centre 1 to 3, theta 4, phi 5, chi 6, then the scale
    // as 7. The update at the end of each cycle relies on it, taking v[0] to v[5] for these slots
    // and v[6] for the scale.
    const int slots[6] = {12, 13, 14, 7, 8, 15};
    for (int q : slots) t.cj->Refine(1, q, ++np);
    t.Refine_Param(1, ++np);
    std::vector<float> a(std::size_t(np) * np);
    for (int c = 1; c <= 10; ++c) {
        ++job.cycle.ICYCLE;
        t.Cycle();
        std::vector<float> v(static_cast<std::size_t>(np));
        // RJAC is read only where p <= q and mirrored into a full column-by-column matrix: element
        // (2,1), at index 1, takes RJAC(1, 2).
        for (int p = 1; p <= np; ++p) {
            v[std::size_t(p - 1)] = t.VX(p);
            for (int q = 1; q <= np; ++q)
                a[std::size_t(p - 1) + std::size_t(np) * (q - 1)] = p <= q ? t.RJAC(p, q) : t.RJAC(q, p);
        }
        float cond = 0;
        // On entry v is the right-hand side, on return the shifts; a failed inversion ends the
        // test before they are applied.
        ASSERT_TRUE(Invert_Normal_Kernel(a.data(), np, v.data(), np, cond));
        for (int k = 0; k < 6; ++k) V(1, slots[k]) += v[std::size_t(k)];
        t.Param(Phase_Slot::Scale) += v[6];
    }
    EXPECT_NEAR(V(1, 8) / rad, ring[3], 0.2);
    EXPECT_NEAR(V(1, 7) / rad, ring[4], 0.2);
    EXPECT_NEAR(V(1, 15) / rad, ring[5], 0.2);
    for (int m = 0; m < 3; ++m) EXPECT_NEAR(V(1, 12 + m), ring[m], 0.005);
    EXPECT_NEAR(t.Param(Phase_Slot::Scale), 1.0, 0.01);
    // The generated atoms sit on cctbx's.
    for (int j = 1; j <= 6; ++j)
        for (int m = 0; m < 3; ++m) {
            const Test_Atom& at = s.atoms[std::size_t(j - 1)];
            const double want[3] = {at.x, at.y, at.z};
            // No line of the loop recalculates these positions after the tenth shifts are added,
            // so the ring must have settled by then.
            EXPECT_NEAR(V(j, 1 + m), want[m], 1e-3) << j;
        }
}

}  // namespace
}  // namespace Korvel
