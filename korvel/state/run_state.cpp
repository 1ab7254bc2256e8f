/*
 * Builds and tears down a run's state, and gives programs that run no job plain functions over its
 * error, messages and Chi2.
 */
#include "state/run_state.hpp"
#include "state/run_outcome.hpp"

#include "math/files.hpp"
#include "math/threads.hpp"
#include "state/console_hooks.hpp"
#include "state/job_state.hpp"
#include "state/run_files.hpp"

namespace Korvel {

Run_State::Run_State()
    : files_(std::make_unique<Run_Files>()), ARRAY_MEMORY_ROOM(LTCX_Threads::Usable_Memory_Room()), files(*files_),
      hooks(std::make_unique<Console_Hooks>()) {
    // Set in the body because ARRAY_MEMORY_LIMIT is declared before ARRAY_MEMORY_ROOM: an
    // initializer would read the room before it was filled.
    ARRAY_MEMORY_LIMIT = ARRAY_MEMORY_ROOM.bytes;
}

// Defined here, where Run_Files is complete, as unique_ptr needs to delete it; channels still open
// are then closed uncommitted.
Run_State::~Run_State() = default;

std::ostream& Run_State::Out(int channel) { return files.Out(channel); }

bool Run_Failed(const Job_State& job) { return job.run.RUN_ERROR; }
const std::string& Run_Error_Text(const Job_State& job) { return job.run.RUN_ERROR_TEXT; }
void Clear_Run_Error(Job_State& job) {
    job.run.RUN_ERROR = false;
    job.run.RUN_ERROR_TEXT.clear();
}
void Set_Run_Error(Job_State& job, std::string_view text) {
    job.run.RUN_ERROR = true;
    job.run.RUN_ERROR_TEXT = std::string(text);
}
const std::vector<std::string>& Pending_Routines(const Job_State& job) { return job.run.pending; }
// The previous hooks are destroyed here, so references to them must not be kept.
void Set_Message_Hooks(Job_State& job, std::unique_ptr<Message_Hooks> hooks) { job.run.hooks = std::move(hooks); }
float Global_Chi2(const Job_State& job) { return job.run.GLOBAL_CHI2; }
void Set_Global_Chi2(Job_State& job, float chi2) { job.run.GLOBAL_CHI2 = chi2; }

}  // namespace Korvel
