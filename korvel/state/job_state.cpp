// The job state's own constructor: every table sized for its pattern slots
// and reset to the defaults of a job (the routines of the task folders are
// bound by the run driver when it starts a job, Bind_Default_Routines), and
// the group of a phase as the output files name it.
#include "state/job_state.hpp"

#include "math/fixed_text.hpp"
#include "state/init_values.hpp"

namespace Korvel {

Job_State::Job_State(int npatt_)
    : npatt(npatt_), shell(npatt_), kvc_frame(npatt_), patt(npatt_), globals(npatt_), vary_fix(npatt_), phase(npatt_),
      phase_params(npatt_), profile(npatt_), irf(npatt_), setup(npatt_), calc_mode(npatt_), cycle(npatt_), data(npatt_),
      formf(npatt_), profile_agreement(npatt_), int_data(npatt_), output(npatt_) {
    INIT_ALL_VALUES(*this);
}

Cycle_Routines::Cycle_Routines()
    : tof{"REFL_WIDTHS_TOF", "PROFILE_TOF", {}, {}, {}, {}},
      edx{"REFL_WIDTHS_EDX", "PROFILE_EDX", {}, {}, {}, {}},
      cw_nx{"REFL_WIDTHS_NX", "PROFILE_NX", {}, {}, {}, {}},
      cw_general{"REFL_WIDTHS_CW", "PROFILE_CW", {}, {}, {}, {}},
      cw_pv{"REFL_WIDTHS_PV", "PROFILE_PV", {}, {}, {}, {}} {}

std::string Phase_Group_Label(const Job_State& job, int p) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    if (ph.Magnetic_SG_Phase) {
        // The symbol field of the group line holds 20 columns, where the
        // symbol and its BNS number often run on past them.
        const auto& g = job.crystal.phase[std::size_t(p - 1)].MGp;
        const std::string_view symbol = LTCX_Text::Stripped(g.BNS_Symbol), number = LTCX_Text::Stripped(g.BNS_Number);
        if (!symbol.empty())
            return std::string(symbol) + (number.empty() ? std::string() : "  number:" + std::string(number));
    }
    return std::string(LTCX_Text::Trimmed(ph.SpaceGroup_Symbol));
}

}  // namespace Korvel
