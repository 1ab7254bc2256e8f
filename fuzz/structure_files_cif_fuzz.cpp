// Fuzz target of the CIF structure reader and the CIF tokenizer under it: the bytes are the file's text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/cif_reader.hpp"

using namespace LTCX_Structure_Files;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    File_Lines_Type file;
    Get_Text_Lines(std::string_view(reinterpret_cast<const char*>(data), size), file);
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Read_CIF_Structure(file, cell, spg, atoms);
    int start = 1, n_atoms = 0;
    Read_CIF_Atoms(file.line, start, file.nlines, n_atoms, atoms);
    return 0;
}
