#include "state/run_state.hpp"

#include "math/threads.hpp"
#include "state/console_hooks.hpp"

namespace Korvel {

Run_State::Run_State()
    : ARRAY_MEMORY_LIMIT(LTCX_Threads::Usable_Memory()), hooks(std::make_unique<Console_Hooks>()) {}

}  // namespace Korvel
