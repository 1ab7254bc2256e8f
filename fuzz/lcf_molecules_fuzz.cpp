// Fuzz target of the molecules of an LCF phase and the molecular front
// door: the bytes are the file's text. The molecules are also read into a
// crystal with a fixed cell (so they are reached without a readable CELL
// line) and written back as MOLEX blocks.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "molecules/lcf_molecules.hpp"

using namespace LTCX_Structure_Files;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    File_Lines_Type file;
    Get_Text_Lines(std::string_view(reinterpret_cast<const char*>(data), size), file, "fuzz");
    Molecular_Crystal_Type crystal;
    Readn_set_Xtal_Structure_Mol("fuzz", crystal, {}, 1, nullptr, &file);

    Molecular_Crystal_Type fixed;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 11, 12}, {90, 95, 90}, fixed.Crystal_Cell, 'A');
    Read_LCF_Molecules(file, fixed);
    std::ostringstream out;
    Write_LCF_Molecule_Atoms(fixed, &out);
    File_Lines_Type written;
    Get_Text_Lines(out.str(), written, "written");
    Read_LCF_Molecules(written, fixed);
    return 0;
}
