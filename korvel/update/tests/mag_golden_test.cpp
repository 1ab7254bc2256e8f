// Golden listings (.out, .sum, .rpa) of the final cycle of a job of five
// magnetic phases: Cartesian moments (Jbt 1), spherical moments, a helix, a
// cone and a Shubnikov phase (Jbt 10, Isy 2) with two domains. The numbers
// the files hold are checked against arithmetic by hand first.
// KORVEL_UPDATE_GOLDEN=1 rewrites the files (review them).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "crystal/cell.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/mag_domains.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/golden_file.hpp"
#include "update/tests/block_job.hpp"

namespace Korvel {
namespace {

struct Magnetic_Job : Testing::Block_Job {
    Magnetic_Job() {
        job.kvc.Nph = 5;
        job.kvc.R_at = 1.0f;
        job.kvc.R_pr = 1.0f;
        job.kvc.NCY = 1;
        const char* names[5] = {"Cartesian moments", "Spherical moments", "Helix", "Cone", "Shubnikov with domains"};
        const int jbt[5] = {1, -1, 1, 5, 10};
        const std::array<float, 6> cells[5] = {{4, 4, 4, 90, 90, 90},
                                               {5, 5, 5, 90, 90, 90},
                                               {4, 4, 6, 90, 90, 90},
                                               {6, 6, 6, 90, 90, 90},
                                               {4, 5, 6, 90, 90, 90}};
        for (int p = 1; p <= 5; ++p) {
            auto& f = job.phase.phase[std::size_t(p - 1)];
            f.Name = names[p - 1];
            f.SpaceGroup_Symbol = "P 1";
            f.Nat = 2;
            job.stfac.phase[std::size_t(p - 1)].Jbt = jbt[p - 1];
            const auto& c = cells[p - 1];
            LTCX_Crystal_Metrics::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]},
                                                   job.crystal.phase[std::size_t(p - 1)].Cell);
            for (int j = 1; j <= 2; ++j) {
                const int a = 2 * (p - 1) + j;
                job.atoms.Label[std::size_t(a - 1)] = "M" + std::to_string(p) + std::to_string(j);
                job.atoms.N_t[std::size_t(a - 1)] = 1;
                job.atoms.Mult[std::size_t(a - 1)] = 1;
                Atom_Slot(a, 5, 1.0f);
            }
        }
        job.phase.In_Pattern(1, 1).Contribution = 0;
        job.stfac.phase[2].Hel = 2;
        // Phase 1: M11 = (2, 0, 0) refined by +0.5 from 1.5, M12 = (1, 2, 2).
        Atom_Slot(1, 6, 1.5f, Parameter(0.5f, 0.0390625f));
        Atom_Slot(1, 12, 0.25f);
        Atom_Slot(2, 6, 1.0f);
        Atom_Slot(2, 7, 2.0f);
        Atom_Slot(2, 8, 2.0f, Parameter(0.0f, 0.0625f));
        // Phase 2: Rm 2.5, phi 30, theta 60 (theta refined by -5 from 65); Rm 2 along c.
        Atom_Slot(3, 6, 2.5f);
        Atom_Slot(3, 7, 30.0f);
        Atom_Slot(3, 8, 65.0f, Parameter(-5.0f, 0.5f));
        Atom_Slot(4, 6, 2.0f);
        // Phase 3: the helix columns as they stand; its angle phi, 10 - 40, gives 330.
        for (int k = 6; k <= 10; ++k) Atom_Slot(5, k, 0.5f * float(k));
        Atom_Slot(5, 9, 10.0f, Parameter(-40.0f, 0.5f));
        Atom_Slot(5, 12, 0.125f);
        Atom_Slot(6, 6, 1.5f);
        // Phase 4: the cone, its axis with the first atom; an angle of 400 gives 40.
        Atom_Slot(7, 6, 3.0f);
        Atom_Slot(7, 7, 380.0f, Parameter(20.0f, 1.0f));
        Atom_Slot(7, 9, 45.0f);
        Atom_Slot(7, 10, 90.0f);
        Atom_Slot(8, 6, 1.0f);
        // Phase 5: two magnetic operators (1 and 2 along c), occupancies 0.5,
        // moments (1, 2, 3) and (0, 0, 1), and two domains 0.6 + 0.05 and 0.4.
        job.stfac.phase[4].Isy = 2;
        auto& g = job.crystal.phase[4].MGp;
        g.Multip = 2;
        g.MSymOp.resize(2);
        g.MSymOp[0].Rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        g.MSymOp[1].Rotation = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
        Atom_Slot(9, 5, 0.5f);
        Atom_Slot(9, 6, 1.0f, Parameter(0.0f, 0.1f));
        Atom_Slot(9, 7, 2.0f);
        Atom_Slot(9, 8, 3.0f);
        Atom_Slot(10, 5, 0.5f);
        Atom_Slot(10, 8, 1.0f);
        job.domains.N_Sets = 1;
        job.phase.phase[4].Domain_Set = 1;
        auto& ds = job.domains.Set[0];
        ds.N_Dom = 2;
        ds.Domain[0].Pop = {0.6f, 0.0f};
        ds.Domain[0].Pop_Number = {float(Parameter(0.05f, 0.01f)), 0.0f};
        ds.Domain[0].Pop_Code = {1.0f, 0.0f};
        ds.Domain[1].Pop = {0.4f, 0.0f};
        job.codes.NUM_LSQ_PARAMS = next;
    }
};

// The numbers after `mark` in `text` (the first n of them).
std::vector<double> Numbers_After(const std::string& text, const std::string& mark, int n) {
    std::vector<double> v;
    const std::size_t at = text.find(mark);
    if (at == std::string::npos) return v;
    std::string tail = text.substr(at + mark.size());
    for (char& c : tail)
        if (c == '(' || c == ')') c = ' ';
    std::istringstream is(tail);
    for (double x; int(v.size()) < n && is >> x;) v.push_back(x);
    return v;
}

TEST(MagneticGolden, FiveDescriptionsOnTheFinalCycle) {
    Magnetic_Job t;
    Job_State& job = t.job;
    UPDATE_PARAMETERS(job, 1, 0);
    const std::string out = t.Out(), sum = t.Sum(), rpa = t.Rpa();

    // Cartesian: (2, 0, 0) in a = 4 has modulus 2, (1, 2, 2) modulus 3.
    const auto m11 = Numbers_After(rpa, "MOMR M11 ", 5), m12 = Numbers_After(rpa, "MOMR M12 ", 5);
    ASSERT_EQ(m11.size(), 5u) << rpa;
    ASSERT_EQ(m12.size(), 5u) << rpa;
    EXPECT_NEAR(m11[0], 2.0, 1e-5);
    EXPECT_NEAR(m11[3], 2.0, 1e-5);
    EXPECT_NEAR(m12[3], 3.0, 1e-5);
    // Its deviation: only Mz is refined, d|M|/dMz = 2/3, so 0.0625 x 2/3.
    EXPECT_NEAR(Numbers_After(rpa.substr(rpa.find("MOMR M12 ")), "SIGM ", 4)[3], 0.0625 * 2 / 3, 1e-5);
    // Spherical: theta 65 - 5 = 60; Rm (sin 60 cos 30, sin 60 sin 30, cos 60) along the cubic axes.
    const auto sph = Numbers_After(rpa, "SPHR M21 ", 4);
    ASSERT_EQ(sph.size(), 4u);
    EXPECT_NEAR(sph[2], 60.0, 1e-4);
    const std::size_t m21 = sum.find(" M21 ", sum.find("Tet     sTet"));
    ASSERT_NE(m21, std::string::npos) << sum;
    const auto line2 = Numbers_After(sum.substr(m21), "\n", 6);
    ASSERT_EQ(line2.size(), 6u);
    const double r = 3.14159265358979 / 180;
    EXPECT_NEAR(line2[0], 2.5 * std::sin(60 * r) * std::cos(30 * r), 1e-3);
    EXPECT_NEAR(line2[2], 2.5 * std::sin(60 * r) * std::sin(30 * r), 1e-3);
    EXPECT_NEAR(line2[4], 2.5 * std::cos(60 * r), 1e-3);
    // Helix: phi 10 - 40 = -30 is listed as 330.
    EXPECT_NEAR(job.atoms.value[Atom_Tables::Index(5, 9)], 330.0f, 1e-4f);
    // Cone: 380 + 20 = 400 becomes 40.
    EXPECT_NEAR(job.atoms.value[Atom_Tables::Index(7, 7)], 40.0f, 1e-4f);
    // Domains: 0.65 and 0.35, summing to 1.
    const auto& ds = job.domains.Set[0];
    EXPECT_NEAR(ds.Domain[0].Pop[0], 0.65f, 1e-6f);
    EXPECT_NEAR(ds.Domain[0].Pop[0] + ds.Domain[1].Pop[0], 1.0f, 1e-6f);
    // Magnetisation: 0.5 ((1, 2, 3) + (-1, -2, 3)) + 0.5 ((0, 0, 1) + (0, 0, 1)) = (0, 0, 4)
    // in an orthogonal cell; the two operators carry the one refined x to
    // +x and -x, so Ma = 0.5 (x - x) has no deviation either.
    EXPECT_NEAR(Numbers_After(rpa.substr(rpa.find("MOMR M51 ")), "SIGM ", 4)[3], 0.1 / std::sqrt(14.0), 1e-5);
    const auto mag = Numbers_After(sum, " => Magnetization Vector per unit cell:", 6);
    ASSERT_EQ(mag.size(), 6u) << sum;
    EXPECT_NEAR(mag[0], 0.0, 1e-3);
    EXPECT_NEAR(mag[1], 0.0, 1e-6);
    EXPECT_NEAR(mag[4], 4.0, 1e-3);

    const std::string dir = std::string(KORVEL_TEST_DATA) + "/golden/";
    Testing::Expect_Golden(dir + "magnetic_phases.out", out);
    Testing::Expect_Golden(dir + "magnetic_phases.sum", sum);
    Testing::Expect_Golden(dir + "magnetic_phases.rpa", rpa);
}

}  // namespace
}  // namespace Korvel
