// Installs Recording_Hooks on a job and gives them back for inspection.
#pragma once

#include <memory>

#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/run_state.hpp"

namespace Korvel::Testing {

inline Recording_Hooks* Record_Messages(Job_State& job) {
    auto hooks = std::make_unique<Recording_Hooks>();
    Recording_Hooks* raw = hooks.get();
    job.run.hooks = std::move(hooks);
    return raw;
}

}  // namespace Korvel::Testing
