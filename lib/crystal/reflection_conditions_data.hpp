// The texts of the reflection conditions (internal to the reflection-condition searches).
#pragma once

#include <array>
#include <string_view>

namespace LTCX_Reflections_Utilities::Data {

inline constexpr int Num_Ref_Conditions = 58;
extern const std::array<std::string_view, Num_Ref_Conditions> Ref_Condition_Rows;

}  // namespace LTCX_Reflections_Utilities::Data
