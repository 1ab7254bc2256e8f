// Hermann-Mauguin symbols ("P 21/c", "F d -3 m"): Get_SO_from_HMS and
// Set_SpaceGroup in H-M mode. Both apply one rule: a symbol that one of
// them refuses for its form, the other refuses too.
#include <array>
#include <string>

#include "fuzz_input.hpp"
#include "symmetry/hm_symbol.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Crystallographic_Symmetry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::array<Mat3<int>, 24> rot;
    std::array<Vec3<float>, 24> tr;
    int crystal = 0, centre = 0, ibravl = 0, num_ops = 0;
    std::string bravais;
    Get_SO_from_HMS(crystal, centre, ibravl, num_ops, rot, tr, bravais, text);
    if (!ERR_Symm) Korvel_Fuzz::Check(num_ops >= 1 && num_ops <= 24, "at most 24 operators");
    Space_Group_Type g;
    Set_SpaceGroup(text, g, {}, std::nullopt, "HMS");
    Set_SpaceGroup(text, g);
    return 0;
}
