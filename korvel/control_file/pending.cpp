// Bodies of the control-file routines not built yet (see state/pending.hpp).
#include "control_file/control_file.hpp"
#include "state/pending.hpp"

namespace Korvel {

}  // namespace Korvel
