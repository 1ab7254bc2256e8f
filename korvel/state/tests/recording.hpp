// Installs Recording_Hooks on a job and gives them back for inspection.
#pragma once

#include <memory>
#include <string>

#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"

namespace Korvel::Testing {

inline Recording_Hooks* Record_Messages(Job_State& job) {
    auto hooks = std::make_unique<Recording_Hooks>();
    Recording_Hooks* raw = hooks.get();
    job.run.hooks = std::move(hooks);
    return raw;
}

// What the run has written so far on an open channel (the listing, which
// reaches its name only when it is closed); empty for a closed one.
inline std::string Channel_Text(Job_State& job, int channel) {
    Run_Channel* c = job.run.files.Find(channel);
    return c ? c->Text_Since(0) : std::string();
}

}  // namespace Korvel::Testing
