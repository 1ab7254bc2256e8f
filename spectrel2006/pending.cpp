// Routines whose work is not in this program yet: each says so in the
// error box, so a run that reaches one never passes silently.
#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

void Pending(Kit& kit, S_State& s, std::string_view name) {
    LTCX_Message_Windows::Show_Error_Message(kit, s.messages, " => Not yet built: " + std::string(name));
}

void Convert_2Theta_To_D(Kit& kit, S_State& s, Diffraction_Pattern&, Profile_Info&) {
    Pending(kit, s, "Convert_2Theta_To_D");
}
void Convert_TOF_To_D(Kit& kit, S_State& s, Diffraction_Pattern&, Profile_Info&) {
    Pending(kit, s, "Convert_TOF_To_D");
}
void Convert_D_To_Q(Kit& kit, S_State& s, Diffraction_Pattern&, Profile_Info&) { Pending(kit, s, "Convert_D_To_Q"); }
void Convert_D_To_S(Kit& kit, S_State& s, Diffraction_Pattern&, Profile_Info&) { Pending(kit, s, "Convert_D_To_S"); }

}  // namespace Spectrel2006
