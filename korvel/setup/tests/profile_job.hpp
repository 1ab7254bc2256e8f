// One phase contributing to one constant-wavelength pattern, for the
// tests of its profile block: its PHASE_PARAMS values and codes by number.
#pragma once

#include <string>

#include "setup/setup.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Testing {

struct Profile_Job : Setup_Job {
    Profile_Job() {
        job.kvc.Nph = 1;
        job.dims.NumPATT = 1;
        P().Job = 0;
        job.phase.In_Pattern(1, 1).Contribution = 1;
        job.phase.In_Pattern(1, 1).Npr = 5;
        job.profile.In_Pattern(1, 1).Cell = {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f};
        V(Phase_Slot::X) = 0.0f;  // X starts at its default otherwise
    }
    float& V(int k) { return job.phase_params.value[Phase_Params::Index(1, k, 1)]; }
    float& C(int k) { return job.phase_params.code[Phase_Params::Index(1, k, 1)]; }
    std::string Block() {
        WRITE_PHASE_PROFILE(job, 1, 1);
        return Out();
    }
};

// What the description of a size or strain model writes, on its own.
inline std::string Size_Model_Text(int model) {
    Setup_Job j;
    WRITE_SIZE_MODEL(j.job, model);
    return j.Out();
}
inline std::string Strain_Model_Text(int model) {
    Setup_Job j;
    WRITE_STRAIN_MODEL(j.job, model);
    return j.Out();
}

}  // namespace Korvel::Testing
