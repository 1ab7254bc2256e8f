// Fuzz target of the KVC phase reader: the bytes are the file's text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/kvc_reader.hpp"

using namespace LTCX_Structure_Files;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    File_Lines_Type file;
    Get_Text_Lines(std::string_view(reinterpret_cast<const char*>(data), size), file);
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Read_KVC_Structure(file, cell, spg, atoms);
    return 0;
}
