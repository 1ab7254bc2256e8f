// Routines whose work is not in this program yet: each says so in the
// error box, so a run that reaches one never passes silently.
#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

void Pending(Kit& kit, S_State& s, std::string_view name) {
    LTCX_Message_Windows::Show_Error_Message(kit, s.messages, " => Not yet built: " + std::string(name));
}

}  // namespace Spectrel2006
