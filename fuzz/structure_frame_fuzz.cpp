// Fuzz target of the structure-file front door: the first byte chooses the
// mode (cif, kvc, shx or LCF), the rest is the file's text. A structure that
// reads is written as LCF and read back, so the writer's output is fuzzed
// through the LCF reader too.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "formats/lcf_writer.hpp"
#include "formats/lcf_reader.hpp"
#include "formats/structure_frame.hpp"

using namespace LTCX_Structure_Files;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const modes[4] = {"cif", "kvc", "shx", "lcf"};
    const char* mode = modes[data[0] % 4];
    const int iphase = 1 + (data[0] / 4) % 3;
    File_Lines_Type file;
    Get_Text_Lines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), file, "fuzz");
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Job_Description_Type job;
    Readn_set_Xtal_Structure("fuzz", cell, spg, atoms, mode, {.iphase = iphase, .job_info = &job}, &file);
    if (ERR_Files) return 0;
    std::ostringstream out;
    Write_LCF(out, cell, spg, atoms, "fuzz");
    File_Lines_Type written;
    Get_Text_Lines(out.str(), written, "written");
    Readn_set_Xtal_Structure("written", cell, spg, atoms, {}, {}, &written);
    return 0;
}
