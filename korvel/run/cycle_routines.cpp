// The default routines of the cycle: the built ones are bound here, and those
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
#include "single_crystal/intint.hpp"
#include "single_crystal/laue/laue.hpp"
#include "single_crystal/profile_agreement.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/cycle_tables.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pending.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "structure_factors/stfac_crystal.hpp"
#include "update/update.hpp"

namespace Korvel {

Cycle_Routines::Cycle_Routines()
    : tof{"REFL_WIDTHS_TOF", "PROFILE_TOF", REFL_WIDTHS_TOF, PROFILE_TOF, {}},
      edx{"REFL_WIDTHS_EDX", "PROFILE_EDX", REFL_WIDTHS_EDX, PROFILE_EDX, {}},
      cw_nx{"REFL_WIDTHS_NX", "PROFILE_NX", REFL_WIDTHS_NX, PROFILE_NX, REACH_CW},
      cw_general{"REFL_WIDTHS_CW", "PROFILE_CW", REFL_WIDTHS_CW, PROFILE_CW, REACH_CW},
      cw_pv{"REFL_WIDTHS_PV", "PROFILE_PV", REFL_WIDTHS_PV, PROFILE_PV, REACH_CW} {
    UPDATE_PARAMETERS = [](Job_State& job, int cycle, int state) { Korvel::UPDATE_PARAMETERS(job, cycle, state); };
    CALC_SCOR = [](Job_State& job, int n, int cycle, int final_mark) {
        Korvel::CALC_SCOR(job, n, cycle, final_mark);
        // The cycle's Chi2 divides by the points with a Bragg contribution:
        // its sum is over the same points, so a model that fits gives 1.
        return job.profile_agreement.row[std::size_t(n - 1)].Residual_B;
    };
    DISTANCE_CONSTRAINTS = [](Job_State& job, float chi2) { Korvel::DISTANCE_CONSTRAINTS(job, chi2); };
    LINEAR_RESTRAINTS = [](Job_State& job, float chi2) { Korvel::LINEAR_RESTRAINTS(job, chi2); };
    CALC_INTINT = [](Job_State& job, int n, int nparam) { Korvel::CALC_INTINT(job, n, nparam); };
    CALC_INTINT_DOM = [](Job_State& job, int n, int nparam) { Korvel::CALC_INTINT_DOM(job, n, nparam); };
    CALC_INTINT_LAUE = [](Job_State& job, int n, int nparam) { Korvel::CALC_INTINT_LAUE(job, n, nparam); };
    CALC_INTINT_LAUE_DOM = [](Job_State& job, int n, int nparam) { Korvel::CALC_INTINT_LAUE_DOM(job, n, nparam); };
    CALC_INTINT_PATT = [](Job_State& job, int n) {
        std::array<float, NPHT> ratios{};
        Korvel::CALC_INTINT_PATT(job, n, ratios);
    };
    SIMUL_SX_INTENS = [](Job_State& job, int n) { Korvel::SIMUL_SX_INTENS(job, n); };
    RFACT_INTINT = [](Job_State& job, int n, int k, int mode, int cycle) { Korvel::RFACT_INTINT(job, n, k, mode, cycle); };
    RFACT_INTINT_LAUE = [](Job_State& job, int n, int k, int mode, int cycle) {
        Korvel::RFACT_INTINT_LAUE(job, n, k, mode, cycle);
    };
    GEN_KVW_FILE = [](Job_State& job, int n, int offset, std::ostream& out, int mode) {
        Korvel::GEN_KVW_FILE(job, n, offset, out, mode);
    };
    PLOT_CYCLE = [](Job_State& job, int cycle) { Korvel::PLOT_CYCLE(job, cycle); };
    RIGID_BODY_SETUP = [](Job_State& job, int pattern, int phase, bool full) {
        Rigid_Body_Setup(job, pattern, phase, full);
    };
    THERMAL_ELLIPSOID = [](Job_State& job, int phase, const std::array<float, 6>& betas) {
        Korvel::THERMAL_ELLIPSOID(job, phase, betas);
    };
    CHECK_STOP_REQUEST = [](Job_State& job, int& cycle) { Korvel::CHECK_STOP_REQUEST(job, cycle); };
    // Each cycle prepares the atoms of every phase again from the shifted
    // parameters: a kept preparation would compute every cycle with the
    // structure of the first.
    // The magnetic preparation refuses impossible limits: it runs here, on
    // one thread before the reflection loops, never inside them.
    CLEAR_STFAC_FLAGS = [](Job_State& job) {
        Clear_Structure_Caches(job);
        for (int ph = 1; ph <= std::min(job.kvc.Nph, NPHT); ++ph) {
            const int aj = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt);
            if (aj == 1 || aj == 4 || aj == 5 || aj == 10 || aj == 15) PREPARE_STFAC_PHASE(job, ph);
        }
    };
}

}  // namespace Korvel
