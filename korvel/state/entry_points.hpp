// The routines RUN_JOB calls, as a table: empty in a fresh state, the real
// ones bound by the run driver when it starts a job (Bind_Default_Routines,
// run/run_job.hpp), fakes in tests of the run's frame.
#pragma once

#include <functional>
#include <optional>

namespace Korvel {

struct Job_State;

struct Entry_Points {
    std::function<void(Job_State&, std::optional<int> flag)> READ_KVC;
    std::function<void(Job_State&)> WRITE_OUT;
    std::function<void(Job_State&, int& abort, int nref)> ITER;
    std::function<void(Job_State&, int nphases)> EXPUT;
    std::function<void(Job_State&, int pattern, int nre)> SIMULATED_ANNEALING;
    std::function<void(Job_State&, int pattern)> MONTECARLO_SEARCH;
};

}  // namespace Korvel
