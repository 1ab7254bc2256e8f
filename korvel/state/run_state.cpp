#include "state/run_state.hpp"

#include <unistd.h>

#include "state/console_hooks.hpp"

namespace Korvel {

namespace {

std::int64_t Physical_Memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page <= 0) return INT64_MAX;
    return std::int64_t(pages) * std::int64_t(page);
}

}  // namespace

Run_State::Run_State() : ARRAY_MEMORY_LIMIT(Physical_Memory()), hooks(std::make_unique<Console_Hooks>()) {}

}  // namespace Korvel
