// What every structure-file reader and writer of LTCX_Structure_Files
// stands on: the module's error state, the lines of a text file held in
// memory, and the names of the records the readers fill. The readers
// themselves have one header each (lcf_reader.hpp, cif_reader.hpp,
// shelx_reader.hpp, kvc_reader.hpp), so a change to one format rebuilds
// only its own users.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "math/error_state.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Structure_Files {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Atom_Lists::Atom_Type;
using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

// Its messages name the file and the line: room for a whole path (512)
// besides the usual 150, so the name is never cut.
LTCX_MODULE_ERR_STATE_N(ERR_Files, ERR_Files_Mess, Init_Err_Files, 150 + 512)

struct Job_Description_Type;  // lcf_reader.hpp

// What a structure reader is asked besides its lines and the records it
// fills: the data block (CIF) or phase (KVC, LCF) to read, the frame code
// of the cell's Cartesian axes, the name its messages give the lines (a
// record of lines gives its own when this is blank), the most atoms it
// takes (max_atoms >= 0: a file of more is refused, "Too many atoms") and,
// for an LCF phase, where its job description goes.
struct Structure_Read {
    int iphase = 1;
    std::optional<char> cartesian_frame = std::nullopt;
    std::string_view file_name = {};
    int max_atoms = -1;
    Job_Description_Type* job_info = nullptr;
};

// Where every structure reader starts: no atoms, the empty group, no error.
// The list keeps its room, so a file read into it again takes no new pages.
inline void Start_Structure_Read(Space_Group_Type& spg, Atom_List_Type& atoms) {
    atoms.N_Atoms = 0;
    atoms.Atom.clear();
    LTCX_Crystallographic_Symmetry::Init_Space_Group(spg);
    Init_Err_Files();
}

// The lines of a text file, whole (no length limit); line k is line[k - 1].
struct File_Lines_Type {
    int nlines = 0;
    std::vector<std::string> line;
    std::string name;  // the file they came from, for messages
};

// The request for a record of lines: its own name unless one is asked for.
inline Structure_Read Named_Read(Structure_Read request, const File_Lines_Type& file) {
    if (request.file_name.empty()) request.file_name = file.name;
    return request;
}

// How much of a file is text the reader takes: all of it, or a SHELX file
// up to its END instruction (SHELX reads nothing after it, and files carry
// padding there: Q-peaks, a line of NUL bytes).
enum class Text_Until { End_Of_File, SHELX_End };

// Empty or missing file: "The file NAME contains nothing", record empty. A
// line of bytes no text holds is refused at its line, within the text the
// reader takes; lines after a SHELX END are not kept.
void Get_File_Lines(std::string_view filename, File_Lines_Type& file_lines,
                    Text_Until until = Text_Until::End_Of_File);
// Whether a SHELX line (its first 80 columns) is the END instruction.
bool Is_SHELX_End(std::string_view line);
// The lines of a text already in memory (split at '\n', a '\r' before it dropped).
void Get_Text_Lines(std::string_view text, File_Lines_Type& file_lines, std::string_view name = {});

}  // namespace LTCX_Structure_Files
