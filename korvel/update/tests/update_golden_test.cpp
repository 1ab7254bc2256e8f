// Golden listings (.out, .sum, .rpa) of the per-cycle update of a job of two
// patterns (a constant-wavelength doublet with a polynomial background, a
// time-of-flight bank with Chebyshev polynomials) and three phases (a
// structure, an idle phase, a profile-matching phase with an atom): the
// final cycle of a run listing only it, and a convergence at cycle 3 of 10.
// KORVEL_UPDATE_GOLDEN=1 rewrites the files (review them).
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "crystal/cell.hpp"

#include "setup/tests/setup_job.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/golden_file.hpp"
#include "state/work_arrays.hpp"
#include "update/update.hpp"

namespace Korvel {
namespace {

struct Update_Golden_Job : Testing::Setup_Job {
    int n = 0;   // parameters numbered so far
    Update_Golden_Job() : Testing::Setup_Job(10000, 2) {
        // Room for the 412 reflections of pattern 2 below.
        job.dims.MaxREFLX = 500;
        ALLOCATE_WORK_ARRAYS(job);
        auto& k = job.kvc;
        k.Nph = 3;
        k.Rpa = 1;
        k.R_at = 1.0f;
        k.R_gl = 0.5f;
        OPEN_RUN_FILE(job, 4, 0, 1);
        Phase(1, "Corundum", "R -3 c", 0, 2);
        Phase(2, "Idle impurity", "F m -3 m", 0, 1);
        Phase(3, "Matrix (profile matching)", "P 63/m m c", 2, 1);
        job.codes.Phase_Excluded[1] = true;
        job.phase.In_Pattern(1, 1).Contribution = job.phase.In_Pattern(1, 2).Contribution = 1;
        job.phase.In_Pattern(3, 1).Contribution = 1;
        Cell(1, 1, {4.7589f, 4.7589f, 12.991f, 90.0f, 90.0f, 120.0f});
        Cell(1, 2, {4.7589f, 4.7589f, 12.991f, 90.0f, 90.0f, 120.0f});
        Cell(3, 1, {3.2496f, 3.2496f, 5.2066f, 90.0f, 90.0f, 120.0f});
        job.data.NREF(1, 1) = 180;
        job.data.NREF(1, 2) = 412;
        job.data.NREF(3, 1) = 95;
        const char* labels[4] = {"Al", "O", "Zn", "Ghost"};
        for (int a = 1; a <= 4; ++a) {
            job.atoms.Label[std::size_t(a - 1)] = labels[a - 1];
            job.atoms.Mult[std::size_t(a - 1)] = 12;
            for (int p = 1; p <= 5; ++p) Atom(a, p, 0.125f * float(p), 0.0f);
        }
        Atom(1, 3, 0.35217f, 0.0003f);
        Atom(1, 4, 0.25f, 0.02f);
        Atom(2, 1, 0.30624f, -0.0002f);
        Atom(4, 1, 0.3333f, 0.001f);   // the atom of the profile-matching phase

        auto& p1 = P(1);
        p1.Lambda1 = 1.5406f;
        p1.Lambda2 = 1.5444f;
        p1.Ratio = 0.5f;
        p1.Debye_Scherrer = true;
        p1.Nba = 0;
        Global(1, 1, -0.0125f, 0.001f);
        Global(1, 14, 120.5f, -0.25f);
        Global(1, 15, -3.75f, 0.05f);
        Global(1, 9, 1.5406f, 0.0001f);

        auto& p2 = P(2);
        p2.Uni = 1;
        p2.Nba = 5;
        p2.Nba_Sign = -1;
        p2.Lambda1 = p2.Lambda2 = 1.0f;
        Global(2, 1, -4.5f, 0.25f);
        Global(2, 2, 5012.5f, 1.5f);
        Global(2, 14, 230.0f, 2.0f);
        job.irf.pattern[1].Dtt1_i = 10.0f;
        job.codes.NUM_LSQ_PARAMS = n;
        for (int i = 0; i < n; ++i) job.work.lsq.RJAC(std::size_t(i), std::size_t(i)) = 1.0e-6f * float(i + 1);
    }
    void Phase(int p, const char* name, const char* group, int jbt, int nat) {
        auto& f = job.phase.phase[std::size_t(p - 1)];
        f.Name = name;
        f.SpaceGroup_Symbol = group;
        f.Nat = nat;
        job.stfac.phase[std::size_t(p - 1)].Jbt = jbt;
    }
    // The cell of phase p in pattern n as its profile slots hold it: the
    // reciprocal-form coefficients A, B, C, D (kl), E (hl), F (hk) in slots
    // 6 to 11, the direct cell beside them.
    void Cell(int p, int n, const std::array<float, 6>& c) {
        LTCX_Crystal_Metrics::Cell_Type cell;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell);
        const auto& g = cell.GR;
        const float a[6] = {g[0][0], g[1][1], g[2][2], 2.0f * g[1][2], 2.0f * g[0][2], 2.0f * g[0][1]};
        for (int i = 0; i < 6; ++i)
            job.phase_params.value[Phase_Params::Index(p, Phase_Slot::Cell_A + i, n)] = a[i];
        job.profile.In_Pattern(p, n).Cell = c;
    }
    // A slot refined (number > 0) with the cycle's solution vx.
    void Refined(float& value, float& code, std::int32_t& number, float v, float vx) {
        value = v;
        if (vx == 0.0f) return;
        code = 1.0f;
        number = ++n;
        job.work.param.VX(std::size_t(n - 1)) = vx;
    }
    void Atom(int a, int k, float v, float vx) {
        const std::size_t x = Atom_Tables::Index(a, k);
        Refined(job.atoms.value[x], job.atoms.code[x], job.atoms.number[x], v, vx);
    }
    void Global(int pattern, int k, float v, float vx) {
        const std::size_t x = Pattern_Globals::Index(k, pattern);
        Refined(job.globals.value[x], job.globals.code[x], job.globals.number[x], v, vx);
    }
    void Check(const std::string& name) {
        CLOSE_RUN_FILE(job, 2);
        const std::string dir = std::string(KORVEL_TEST_DATA) + "/golden/";
        const std::string got[3] = {Out(), Sum(), Testing::Read_File("job.rpa")};
        const char* ext[3] = {".out", ".sum", ".rpa"};
        for (int i = 0; i < 3; ++i) Testing::Expect_Golden(dir + name + ext[i], got[i]);
    }
    float V(int a, int k) const { return job.atoms.value[Atom_Tables::Index(a, k)]; }
};

TEST(UpdateGolden, OnlyTheFinalCycleListed) {
    Update_Golden_Job t;
    t.job.kvc.Sho = 1;
    t.job.kvc.NCY = 5;
    for (int c = 1; c <= 5; ++c) UPDATE_PARAMETERS(t.job, c, 0);
    // Every cycle moved the slots: five shifts of 0.0003 on z of Al.
    EXPECT_NEAR(t.V(1, 3), 0.35367f, 1e-5f);
    // The refined wavelength moved both lines of the doublet, keeping their ratio.
    EXPECT_NEAR(t.P(1).Lambda2 / t.P(1).Lambda1, 1.5444f / 1.5406f, 1e-6f);
    EXPECT_NEAR(t.P(1).Lambda1, 1.5406f + 5 * 0.5f * 0.0001f, 1e-6f);
    t.Check("update_final_cycle");
}

TEST(UpdateGolden, ConvergenceAtThreeOfTen) {
    Update_Golden_Job t;
    t.job.kvc.Sho = 0;
    t.job.kvc.NCY = 10;
    UPDATE_PARAMETERS(t.job, 1, 0);
    UPDATE_PARAMETERS(t.job, 2, 0);
    // Convergence: ITER has set every shift to zero.
    for (int i = 0; i < t.n; ++i) t.job.work.param.VX(std::size_t(i)) = 0.0f;
    UPDATE_PARAMETERS(t.job, 3, 123);
    EXPECT_NEAR(t.V(1, 3), 0.35277f, 1e-5f);
    t.Check("update_convergence");
}

}  // namespace
}  // namespace Korvel
