#include "state/run_state.hpp"

#include "math/threads.hpp"
#include "state/console_hooks.hpp"

namespace Korvel {

Run_State::Run_State()
    : ARRAY_MEMORY_ROOM(LTCX_Threads::Usable_Memory_Room()), hooks(std::make_unique<Console_Hooks>()) {
    ARRAY_MEMORY_LIMIT = ARRAY_MEMORY_ROOM.bytes;
}

}  // namespace Korvel
