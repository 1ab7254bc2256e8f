// The job state's constructor lives with the driver: it takes the defaults
// of every folder (INIT_ALL_VALUES, the real entry points), which state/
// itself never includes.
#include "state/job_state.hpp"

#include "control_file/init_values.hpp"
#include "control_file/kvc_frame.hpp"

namespace Korvel {

Job_State::Job_State(int npatt_)
    : npatt(npatt_), shell(npatt_), entry_points(Default_Entry_Points()), kvc_frame(npatt_),
      kvc_sections(Default_Kvc_Sections()), patt(npatt_),
      globals(npatt_), vary_fix(npatt_), phase(npatt_), phase_params(npatt_), profile(npatt_), irf(npatt_),
      setup(npatt_), calc_mode(npatt_), cycle(npatt_), data(npatt_), formf(npatt_), profile_agreement(npatt_), int_data(npatt_),
      output(npatt_) {
    INIT_ALL_VALUES(*this);
}

}  // namespace Korvel
