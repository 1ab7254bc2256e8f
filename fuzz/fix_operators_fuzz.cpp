// Operator lists taken as they are (FIX mode): the first line is the
// lattice letter, each further line an operator text.
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Crystallographic_Symmetry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::string lattice(in.Line());
    const std::vector<std::string> ops = in.Lines(48);
    Space_Group_Type g;
    Set_SpaceGroup(lattice, g, ops, static_cast<int>(ops.size()), "FIX");
    if (!ERR_Symm) Korvel_Fuzz::Check(g.Num_Ops == static_cast<int>(ops.size()), "every operator kept");
    return 0;
}
