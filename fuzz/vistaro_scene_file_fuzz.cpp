// The viewer's scene file reader. Whatever it reads, the scene it leaves is
// saved, and a saved file reads back as it was saved: saving what it gives
// writes the same text. Against the scene read from the input itself only
// the items that do not depend on the lines above them are compared: bonds
// and polyhedra are found with the cell and atoms read before their line,
// and a molecule's box follows the atoms read, while a saved file puts cell,
// atoms and rules in one order.
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "ui/recording_kit.hpp"
#include "vistaro/scene.hpp"

namespace {

std::string Saved(const std::string& text) {
    LTCX_UI::Recording_Kit kit;
    Vistaro::Viewer_State s{kit};
    Vistaro::Quaternion view{1, 0, 0, 0};
    std::istringstream in(text);
    Vistaro::Read_Scene_Stream(s, in, &view);
    return Vistaro::Scene_File_Text(s, view);
}

std::string Order_Free(const std::string& text) {
    const bool molecule = text.find("\nMOLECULE\n") != std::string::npos;
    std::istringstream in(text);
    std::string out;
    for (std::string l; std::getline(in, l);) {
        const bool rule = l.rfind("POLY ", 0) == 0 || l.rfind("BOND ", 0) == 0 || l.rfind("CONN ", 0) == 0;
        if (!rule && !(molecule && l.rfind("BOX", 0) == 0)) out += l + '\n';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string first = Saved(std::string(reinterpret_cast<const char*>(data), size));
    const std::string second = Saved(first);
    Korvel_Fuzz::Check(Order_Free(second) == Order_Free(first), "a scene's items read back otherwise");
    Korvel_Fuzz::Check(Saved(second) == second, "a saved scene reads back otherwise");
    return 0;
}
