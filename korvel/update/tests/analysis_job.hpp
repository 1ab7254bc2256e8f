// A one-pattern job for the tests of the analysis of the refinement: a
// constant-step pattern of NPTS points from 10 degrees in steps of 0.01,
// reflections placed by hand, every point's range code covering them all.
#pragma once

#include <string>

#include "setup/tests/setup_job.hpp"
#include "state/data_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_agreement.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "update/analysis.hpp"

namespace Korvel::Testing {

struct Analysis_Job : Setup_Job {
    int nrefl = 0;
    explicit Analysis_Job(int npts = 4000, int nph = 1) : Setup_Job(std::max(npts, 10)) {
        job.dims.NumPATT = 1;
        job.kvc.Nph = nph;
        job.kvc.Rpa = 1;
        OPEN_RUN_FILE(job, 4, 0, 1);
        Points(npts);
        for (int i = 1; i <= nph; ++i) job.phase.In_Pattern(i, 1).Contribution = 1;
        P().Lambda1 = 1.5406f;
    }
    void Points(int npts) {
        S().NPTS = npts;
        S().CONST_STEP = 1;
        auto& pts = job.profile_agreement.points[0];
        pts = {npts, true, 10.0f, 0.01f};
        P().Step = 0.01f;
        for (int j = 1; j <= npts; ++j) {
            job.work.point.TXV(std::size_t(j - 1), 0) = 10.0f + 0.01f * float(j - 1);
            job.work.point.Y(std::size_t(j - 1), 0) = 100.0f;
            job.work.point.VAR(std::size_t(j - 1), 0) = 100.0f;
        }
    }
    // A reflection of phase `phase` and kind `kind` at `pos` with width F.
    int Reflection(int phase, float pos, float F, int kind = 1, float d = 2.0f) {
        const int r = ++nrefl;
        job.work.refl.REFS(std::size_t(r - 1), 0, 0) = F;
        job.work.refl.REFS(std::size_t(r - 1), 1, 0) = pos;
        job.work.refl.REFS(std::size_t(r - 1), 3, 0) = d;
        job.work.refl.IREFS(std::size_t(r - 1), 0) = Pack_IREFS({1, 0, 0, kind, phase});
        ++job.data.NREF(phase, 1);
        const int M = job.dims.MaxREFLX;
        for (int j = 1; j <= S().NPTS; ++j) job.work.point.KR(std::size_t(j - 1), 0) = Pack_KR(1, nrefl, M);
        return r;
    }
    std::string Rpa() {
        CLOSE_RUN_FILE(job, 2);
        return Read_File("job.rpa");
    }
};

}  // namespace Korvel::Testing
