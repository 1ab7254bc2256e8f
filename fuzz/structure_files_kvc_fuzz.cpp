// Fuzz target of the KVC phase reader: the bytes are the file's text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/structure_files.hpp"

using namespace LTCX_Structure_Files;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += char(data[i]);
    }
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Read_KVC_Structure(lines, int(lines.size()), cell, spg, atoms, std::nullopt, 1, "fuzz.kvc");
    return 0;
}
