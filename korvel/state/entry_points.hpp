// The routines RUN_JOB calls, as a table: empty in a fresh state, the real
// ones bound by the run driver when it starts a job (Bind_Default_Routines,
// run/run_job.hpp), fakes in tests of the run's frame.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace Korvel {

struct Job_State;

// The writers of files for other programs (exports/) that the end of a run
// (EXPUT, on the floor below them) calls; an empty one is noted pending.
struct Export_Writers {
    std::function<void(Job_State&, std::string_view name, int pattern)> WRITE_SIMPLE_CIF, WRITE_CIF_REPORT,
        WRITE_POWDER_CIF;
    std::function<void(Job_State&, std::string_view name, int phase)> WRITE_MCIF;
    std::function<void(Job_State&, int phase)> WRITE_VESTA_FILE, WRITE_ATM_FILE;
    std::function<void(Job_State&, int pattern)> WRITE_OUTSIDE_PROGRAM_INPUTS;
    // Whether the CIF file `name` is a report a run wrote (replaced, not kept).
    bool (*Is_Cif_Report)(std::string_view name) = nullptr;
};

struct Entry_Points {
    std::function<void(Job_State&, std::optional<int> flag)> READ_KVC;
    std::function<void(Job_State&)> WRITE_OUT;
    std::function<void(Job_State&, int& abort, int nref)> ITER;
    std::function<void(Job_State&, int nphases)> EXPUT;
    std::function<void(Job_State&, int pattern, int nre)> SIMULATED_ANNEALING;
    std::function<void(Job_State&, int pattern)> MONTECARLO_SEARCH;
    Export_Writers exports;
};

}  // namespace Korvel
