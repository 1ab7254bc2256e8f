// Engine and output routines that later parts of the program build. Each
// ends the run that reaches it with " => Not yet built: NAME", so no step is
// ever skipped in silence.
#include "strativ/strativ_job.hpp"

namespace Strativ {

namespace {
[[noreturn]] void Pending(const char* name) { throw Not_Yet_Built(name); }
}  // namespace

void WRITE_STACK_KVW(Strativ_Job&, std::ostream&) { Pending("WRITE_STACK_KVW"); }

}  // namespace Strativ
