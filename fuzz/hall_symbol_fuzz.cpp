// Hall symbols ("-P 2ac 2n", "P 31 2c (0 0 1)"): Get_SO_from_Hall and
// Set_SpaceGroup in Hall mode. What the builder accepts is a group.
#include <string>

#include "fuzz_input.hpp"
#include "group_checks.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Crystallographic_Symmetry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Hall_Result r = Get_SO_from_Hall(text);
    if (!ERR_Symm) Korvel_Fuzz::Check(!r.Ops.empty() && r.Ops.size() <= 24, "a reduced set of at most 24");
    // A refusal says what is wrong with the symbol, never which table filled up.
    if (ERR_Symm) Korvel_Fuzz::Check(ERR_Symm_Mess.find("Dimension of Table") == std::string::npos, "a refusal that says why");
    Space_Group_Type g;
    Set_SpaceGroup(text, g, {}, std::nullopt, "HAL");
    if (!ERR_Symm) Korvel_Fuzz::Check(Korvel_Fuzz::Operators_Form_Group(g), "the operators form a group");
    return 0;
}
