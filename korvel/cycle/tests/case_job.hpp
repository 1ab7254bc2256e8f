// A one-pattern test job on a reference script's case file: the pattern's
// points ("x") and one profile-matching phase of a cubic cell ("cell") with
// the profile code "code".
#pragma once

#include <cstddef>
#include <filesystem>

#include "cycle/tests/case_file.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "state/cycle_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/stfac_kernel_codes.hpp"

namespace Korvel::Testing {

struct Case_Job {
    Case c;
    int code;
    int npts;
    Cycle_Job cj;

    explicit Case_Job(const std::filesystem::path& file)
        : c(Read_Case(file)), code(int(c["code"][0])), npts(int(c["x"].size())), cj(1, npts, 0, 40, 2) {
        Job_State& j = *cj;
        const auto& x = c["x"];
        for (int i = 1; i <= npts; ++i) cj.TXV(i, 1) = float(x[std::size_t(i - 1)]);
        j.phase.In_Pattern(1, 1).Contribution = 1;
        j.phase.In_Pattern(1, 1).Npr = code;
        j.stfac.phase[0].Jbt = 2;
        const float a = float(c["cell"][0]);
        P(Phase_Slot::Cell_A) = P(Phase_Slot::Cell_B) = P(Phase_Slot::Cell_C) = 1.0f / (a * a);
    }
    Job_State& job() { return *cj; }
    float& P(int slot) { return (*cj).phase_params.value[Phase_Params::Index(1, slot, 1)]; }
};

}  // namespace Korvel::Testing
