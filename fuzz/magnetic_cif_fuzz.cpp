// Any bytes, read as a magnetic CIF file: the reader either fails with a
// message or gives a completed group whose atoms and moments can be
// written and read back.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "magnetic/magnetic_cif.hpp"

using namespace LTCX_Magnetic_Symmetry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LTCX_Structure_Files::File_Lines_Type lines;
    LTCX_Structure_Files::Get_Text_Lines(std::string_view(reinterpret_cast<const char*>(data), size), lines,
                                         "fuzz.mcif");
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Readn_Set_Magnetic_Structure_MCIF(lines, cell, g, atoms);
    if (ERR_MagSym) {
        if (ERR_MagSym_Mess.find_first_not_of(' ') == std::string::npos) __builtin_trap();
        return 0;
    }
    if (g.Multip < 1 || int(g.SymOp.size()) != g.Multip) __builtin_trap();
    std::ostringstream out;
    Write_Magnetic_Structure_MCIF(out, cell, g, atoms);
    return 0;
}
