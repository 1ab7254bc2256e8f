// Generator lists, one operator text a line: Check_Generator, the closure
// of Get_SO_from_Gener and Set_SpaceGroup in generator mode.
#include <array>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "symmetry/group_closure.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/user_operators.hpp"

using namespace LTCX_Crystallographic_Symmetry;

// Packs the operators that read without error at the front of two fixed arrays, closes them there
// into a group, then hands the builder the raw lines, including those the loop dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::vector<std::string> lines = in.Lines(12);
    std::array<Mat3<int>, 200> rot{};
    std::array<Vec3<float>, 200> tr{};
    int n = 0;
    for (const std::string& line : lines) {
        bool ok = false;
        std::string kind;
        Check_Generator(line, ok, &kind);
        Read_Xsym(line, 1, rot[n], tr[n]);
        // A refused line leaves n alone, so the next one overwrites its slot: if only the second
        // of three lines sets ERR_Symm, the third lands in rot[1] and n ends at 2.
        if (!ERR_Symm) ++n;
    }
    Group_Frame frame;
    frame.num_ops = n;
    Get_SO_from_Gener(frame, rot, tr);
    n = frame.num_ops;
    if (!ERR_Symm)
        for (int k = 0; k < n; ++k)
            Korvel_Fuzz::Check(Rotation_Order(rot[k]) != 0, "every operator of a closed group has an order");
    Space_Group_Type g;
    Set_SpaceGroup("", g, lines, static_cast<int>(lines.size()), "GEN");
    return 0;
}
