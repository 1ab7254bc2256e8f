#include "state/run_state.hpp"

#include "math/files.hpp"
#include "math/threads.hpp"
#include "state/console_hooks.hpp"
#include "state/run_files.hpp"

namespace Korvel {

Run_State::Run_State()
    : files_(std::make_unique<Run_Files>()), ARRAY_MEMORY_ROOM(LTCX_Threads::Usable_Memory_Room()), files(*files_),
      hooks(std::make_unique<Console_Hooks>()) {
    ARRAY_MEMORY_LIMIT = ARRAY_MEMORY_ROOM.bytes;
}

Run_State::~Run_State() = default;

std::ostream& Run_State::Out(int channel) { return files.Out(channel); }

}  // namespace Korvel
