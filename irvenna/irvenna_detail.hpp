// Helpers shared by the little-group sources (not part of the interface).
#pragma once

#include <string>
#include <string_view>

#include "irvenna/irvenna_state.hpp"
#include "math/fixed_format.hpp"

namespace Irvenna::Detail {

// Records the failure in the state; returns false for `return Fail(...)`.
inline bool Fail(Irvenna_State& state, std::string message) {
    state.ERR_Irvenna = true;
    state.ERR_Irvenna_Mess = std::move(message);
    return false;
}

inline void Clear_Error(Irvenna_State& state) {
    state.ERR_Irvenna = false;
    state.ERR_Irvenna_Mess.clear();
}

// "k = (  0.50000,  0.00000,  0.00000)" for the messages.
inline std::string K_Text(const LTCX_Math::Vec3<float>& k) {
    using LTCX_Format::Fmt_F;
    return "k = (" + Fmt_F(k[0], 9, 5) + "," + Fmt_F(k[1], 9, 5) + "," + Fmt_F(k[2], 9, 5) + ")";
}

// The stream of the run's output file, else the caller's.
inline std::ostream& Run_Output(Irvenna_State& state, std::ostream& unit) {
    return state.Run_Output ? *state.Run_Output : unit;
}

}  // namespace Irvenna::Detail

namespace Irvenna {
enum class Extend_Status;
// The condition an extension failed on, for the messages.
std::string Extend_Failure(Extend_Status s);
}  // namespace Irvenna
