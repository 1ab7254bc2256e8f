// The set-up of one phase in the listing, step after step: head and job
// lines, data block and cell content, per pattern the profile block closed
// by the cell report, the propagation vectors and the constraints.
#include "setup/setup.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

void WRITE_PHASE_SECTIONS(Job_State& job, int p) {
    WRITE_PHASE_HEADER(job, p);
    WRITE_PHASE_DATA(job, p);
    bool first = true;
    for (int n = 1; n <= job.dims.NumPATT; ++n) {
        if (job.phase.In_Pattern(p, n).Contribution == 0) continue;
        WRITE_PHASE_PROFILE(job, p, n);
        WRITE_CELL_REPORT(job, p, first);
        first = false;
    }
    WRITE_PROPAGATION_VECTORS(job, p);
    WRITE_CONSTRAINT_LISTING(job, p);
}

}  // namespace Korvel
