// Fuzz target of the binary atom-list reader: the bytes are the stream.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "crystal/atom_list_io.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    LTCX_Atom_Lists::Atom_List_Type list;
    bool ok = false;
    LTCX_Atom_Lists::Read_Bin_Atom_List(list, in, ok);
    return 0;
}
