// The default routines of the cycle, bound across the task folders; those
// whose own issues have not built them yet only record their name (see
// state/pending.hpp). The width and profile pairs not built are empty
// functions, which the point pass reports by name.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "cycle/cw_general.hpp"
#include "cycle/cycle.hpp"
#include "cycle/cw_modes.hpp"
#include "cycle/tof.hpp"
#include "exports/rigid_setup.hpp"
#include "exports/thermal_ellipsoid.hpp"
#include "output/scene_file.hpp"
#include "run/run_job.hpp"
#include "single_crystal/intint.hpp"
#include "single_crystal/laue/laue.hpp"
#include "single_crystal/profile_agreement.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/cycle_tables.hpp"
#include "state/entry_points.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pending.hpp"
#include "state/profile_agreement.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "update/update.hpp"

namespace Korvel {

Cycle_Routines Default_Cycle_Routines() {
    Cycle_Routines r;
    r.tof = {"REFL_WIDTHS_TOF", "PROFILE_TOF", REFL_WIDTHS_TOF, PROFILE_TOF, {}, {}};
    r.edx = {"REFL_WIDTHS_EDX", "PROFILE_EDX", REFL_WIDTHS_EDX, PROFILE_EDX, {}, {}};
    r.cw_nx = {"REFL_WIDTHS_NX", "PROFILE_NX", REFL_WIDTHS_NX, PROFILE_NX, REACH_CW, PROFILE_CW_BLOCK};
    r.cw_general = {"REFL_WIDTHS_CW", "PROFILE_CW", REFL_WIDTHS_CW, PROFILE_CW, REACH_CW, PROFILE_CW_BLOCK};
    r.cw_pv = {"REFL_WIDTHS_PV", "PROFILE_PV", REFL_WIDTHS_PV, PROFILE_PV, REACH_CW, PROFILE_CW_BLOCK};
    r.UPDATE_PARAMETERS = [](Job_State& job, int cycle, int state) { Korvel::UPDATE_PARAMETERS(job, cycle, state); };
    r.CALC_SCOR = [](Job_State& job, int n, int cycle, int final_mark) {
        Korvel::CALC_SCOR(job, n, cycle, final_mark);
        // The cycle's Chi2 divides by the points with a Bragg contribution:
        // its sum is over the same points, so a model that fits gives 1.
        return job.profile_agreement.row[std::size_t(n - 1)].Residual_B;
    };
    r.DISTANCE_CONSTRAINTS = [](Job_State& job, float chi2) { Korvel::DISTANCE_CONSTRAINTS(job, chi2); };
    r.LINEAR_RESTRAINTS = [](Job_State& job, float chi2) { Korvel::LINEAR_RESTRAINTS(job, chi2); };
    r.CALC_INTINT = [](Job_State& job, int n, int nparam) { Korvel::CALC_INTINT(job, n, nparam); };
    r.CALC_INTINT_DOM = [](Job_State& job, int n, int nparam) { Korvel::CALC_INTINT_DOM(job, n, nparam); };
    r.CALC_INTINT_LAUE = [](Job_State& job, int n, int nparam) { Korvel::CALC_INTINT_LAUE(job, n, nparam); };
    r.CALC_INTINT_LAUE_DOM = [](Job_State& job, int n, int nparam) { Korvel::CALC_INTINT_LAUE_DOM(job, n, nparam); };
    r.CALC_INTINT_PATT = [](Job_State& job, int n) {
        std::array<float, NPHT> ratios{};
        Korvel::CALC_INTINT_PATT(job, n, ratios);
    };
    r.SIMUL_SX_INTENS = [](Job_State& job, int n) { Korvel::SIMUL_SX_INTENS(job, n); };
    r.RFACT_INTINT = [](Job_State& job, int n, int k, int mode, int cycle) { Korvel::RFACT_INTINT(job, n, k, mode, cycle); };
    r.RFACT_INTINT_LAUE = [](Job_State& job, int n, int k, int mode, int cycle) {
        Korvel::RFACT_INTINT_LAUE(job, n, k, mode, cycle);
    };
    r.GEN_KVW_FILE = [](Job_State& job, int n, int offset, std::ostream& out, int mode) {
        Korvel::GEN_KVW_FILE(job, n, offset, out, mode);
    };
    r.PLOT_CYCLE = [](Job_State& job, int cycle) { Korvel::PLOT_CYCLE(job, cycle); };
    r.RIGID_BODY_SETUP = [](Job_State& job, int pattern, int phase, bool full) {
        Rigid_Body_Setup(job, pattern, phase, full);
    };
    r.THERMAL_ELLIPSOID = [](Job_State& job, int phase, const std::array<float, 6>& betas) {
        Korvel::THERMAL_ELLIPSOID(job, phase, betas);
    };
    r.CHECK_STOP_REQUEST = [](Job_State& job, int& cycle) { Korvel::CHECK_STOP_REQUEST(job, cycle); };
    // Each cycle prepares the atoms of every phase again from the shifted
    // parameters: a kept preparation would compute every cycle with the
    // structure of the first.
    // The magnetic preparation refuses impossible limits: it runs here, on
    // one thread before the reflection loops, never inside them.
    r.CLEAR_STFAC_FLAGS = [](Job_State& job) {
        Clear_Structure_Caches(job);
        for (int ph = 1; ph <= std::min(job.kvc.Nph, NPHT); ++ph) {
            const int aj = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
            if (aj == 1 || aj == 4 || aj == 5 || aj == 10 || aj == 15) PREPARE_STFAC_PHASE(job, ph);
        }
    };
    return r;
}

void Bind_Default_Routines(Job_State& job) {
    // What a caller bound already (a shell's own step, a test's fake) stays.
    const auto fill = [](auto& slot, const auto& with) {
        if (!slot) slot = with;
    };
    const Entry_Points e = Default_Entry_Points();
    Entry_Points& E = job.entry_points;
    fill(E.READ_KVC, e.READ_KVC), fill(E.WRITE_OUT, e.WRITE_OUT), fill(E.ITER, e.ITER), fill(E.EXPUT, e.EXPUT);
    fill(E.SIMULATED_ANNEALING, e.SIMULATED_ANNEALING), fill(E.MONTECARLO_SEARCH, e.MONTECARLO_SEARCH);
    Export_Writers& X = E.exports;
    const Export_Writers& x = e.exports;
    fill(X.WRITE_SIMPLE_CIF, x.WRITE_SIMPLE_CIF), fill(X.WRITE_CIF_REPORT, x.WRITE_CIF_REPORT);
    fill(X.WRITE_POWDER_CIF, x.WRITE_POWDER_CIF), fill(X.WRITE_MCIF, x.WRITE_MCIF);
    fill(X.WRITE_VESTA_FILE, x.WRITE_VESTA_FILE), fill(X.WRITE_ATM_FILE, x.WRITE_ATM_FILE);
    fill(X.WRITE_OUTSIDE_PROGRAM_INPUTS, x.WRITE_OUTSIDE_PROGRAM_INPUTS), fill(X.Is_Cif_Report, x.Is_Cif_Report);
    const Cycle_Routines d = Default_Cycle_Routines();
    Cycle_Routines& c = job.cycle_routines;
    for (auto [slot, with] : {std::pair{&c.tof, &d.tof}, {&c.edx, &d.edx}, {&c.cw_nx, &d.cw_nx},
                              {&c.cw_general, &d.cw_general}, {&c.cw_pv, &d.cw_pv}}) {
        // The block routine stands for the default profile routine only: a
        // profile routine bound before keeps its points to itself.
        if (!slot->profile) fill(slot->block, with->block);
        fill(slot->width, with->width), fill(slot->profile, with->profile), fill(slot->reach, with->reach);
    }
    fill(c.UPDATE_PARAMETERS, d.UPDATE_PARAMETERS), fill(c.CALC_SCOR, d.CALC_SCOR);
    fill(c.DISTANCE_CONSTRAINTS, d.DISTANCE_CONSTRAINTS), fill(c.LINEAR_RESTRAINTS, d.LINEAR_RESTRAINTS);
    fill(c.CALC_INTINT, d.CALC_INTINT), fill(c.CALC_INTINT_DOM, d.CALC_INTINT_DOM);
    fill(c.CALC_INTINT_LAUE, d.CALC_INTINT_LAUE), fill(c.CALC_INTINT_LAUE_DOM, d.CALC_INTINT_LAUE_DOM);
    fill(c.CALC_INTINT_PATT, d.CALC_INTINT_PATT), fill(c.SIMUL_SX_INTENS, d.SIMUL_SX_INTENS);
    fill(c.RFACT_INTINT, d.RFACT_INTINT), fill(c.RFACT_INTINT_LAUE, d.RFACT_INTINT_LAUE);
    fill(c.GEN_KVW_FILE, d.GEN_KVW_FILE), fill(c.PLOT_CYCLE, d.PLOT_CYCLE);
    fill(c.RIGID_BODY_SETUP, d.RIGID_BODY_SETUP), fill(c.THERMAL_ELLIPSOID, d.THERMAL_ELLIPSOID);
    fill(c.CHECK_STOP_REQUEST, d.CHECK_STOP_REQUEST), fill(c.CLEAR_STFAC_FLAGS, d.CLEAR_STFAC_FLAGS);
}

}  // namespace Korvel
