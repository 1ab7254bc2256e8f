// The structure-file front door: lines, mode and the reader it selects.
#include "formats/structure_frame.hpp"

#include <filesystem>

#include "formats/cif_reader.hpp"
#include "formats/kvc_reader.hpp"
#include "formats/lcf_reader.hpp"
#include "formats/shelx_reader.hpp"
#include "formats/structure_files_common.hpp"
#include "math/files.hpp"
#include "math/keyword_lines.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Structure_Files {

using namespace Detail;
using LTCX_Error::Set_Error;
using LTCX_Text::Trimmed;

Structure_Reader Reader_Of_Mode(std::string_view mode) {
    // A mode shorter than three characters is its own key, so "ci" matches none of the three names
    // and ends at LCF, as an empty mode does, while "cifx" is cut to "cif" and selects the CIF
    // reader.
    const std::string_view key = mode.substr(0, std::min<std::size_t>(mode.size(), 3));
    if (Equal_No_Case(key, "cif")) return Structure_Reader::CIF;
    if (Equal_No_Case(key, "kvc")) return Structure_Reader::KVC;
    if (Equal_No_Case(key, "shx")) return Structure_Reader::SHELX;
    return Structure_Reader::LCF;
}

namespace {

// Shortens lines in place and neither drops nor joins one, so line k of the file stays at index k
// - 1 and the readers' messages keep their line numbers. A line of 140 characters loses its last
// 8.
void Cut_Lines(File_Lines_Type& file) {
    for (std::string& line : file.line)
        if (line.size() > Reader_Line_Length) line.resize(Reader_Line_Length);
}

}  // namespace

bool Reader_Lines(std::string_view filename, File_Lines_Type* file_list, File_Lines_Type& lines, bool whole_lines,
                  Text_Until until) {
    const std::string name(Trimmed(filename));
    if (file_list && file_list->nlines > 0) {
        // The count and the vector can disagree in a list filled by the caller; the smaller of the
        // two keeps the copy below within the strings present. With nlines 10 and 7 strings, 7
        // lines are taken.
        lines.nlines = std::min<int>(file_list->nlines, int(file_list->line.size()));
        // A copy, so that cutting the lines below leaves the caller's list whole. On this path
        // until has no effect: the lines are taken as they stand.
        lines.line.assign(file_list->line.begin(), file_list->line.begin() + lines.nlines);
        lines.name = file_list->name.empty() ? name : file_list->name;
        if (!whole_lines) Cut_Lines(lines);
        return true;
    }
    // A user who mistyped the name is told so, not that the file is empty.
    std::error_code ec;
    const std::filesystem::path path = LTCX_Files::To_Path(name);
    // The overload with an error code does not throw; a path that cannot be examined gives false
    // and is reported as not found.
    if (!std::filesystem::exists(path, ec))
        return Set_Error(ERR_Files, ERR_Files_Mess, "The file " + LTCX_Files::Whole_Path(name) + " was not found");
    if (std::filesystem::is_directory(path, ec))
        return Set_Error(ERR_Files, ERR_Files_Mess, "The file " + name + " is a directory");
    // Cleared before the read, so that ERR_String, tested below, tells of this file and not of an
    // earlier one.
    LTCX_String_Utilities::Init_Err_String();
    Get_File_Lines(name, lines, until);
    if (ERR_Files) {
        // Get_File_Lines says "contains nothing" also when the file cannot
        // be opened; the string module knows which.
        if (LTCX_String_Utilities::ERR_String)
            Set_Error(ERR_Files, ERR_Files_Mess, Trimmed(LTCX_String_Utilities::ERR_String_Mess));
        return false;
    }
    // The caller's list keeps whole lines (a file name on a line of its
    // own instructions must not lose its end); the readers see the cut.
    if (file_list) *file_list = lines;
    if (!whole_lines) Cut_Lines(lines);
    return true;
}

void Readn_set_Xtal_Structure(std::string_view filename, Cell_Type& cell, Space_Group_Type& spg,
                              Atom_List_Type& atoms, std::string_view mode, const Structure_Read& request,
                              File_Lines_Type* file_list, CIF_Range* cif_range) {
    // Reset before anything can fail, so no job description of an earlier read is left after an
    // error or after a format that has none.
    if (request.job_info) *request.job_info = Job_Description_Type{};
    // Clears ERR_Files and empties the group and the atoms before the lines are fetched. The cell
    // is not reset here: if no lines are obtained, it keeps what the caller passed.
    Start_Structure_Read(spg, atoms);
    Init_Warn_Files();
    File_Lines_Type lines;
    // A CIF has no line length: its loops may hold rows of any width.
    const Structure_Reader reader = Reader_Of_Mode(mode);
    if (!Reader_Lines(filename, file_list, lines, reader == Structure_Reader::CIF,
                      reader == Structure_Reader::SHELX ? Text_Until::SHELX_End : Text_Until::End_Of_File))
        return;
    // The structure is read from the caller's own range, so one parse serves both. In the other
    // modes cif_range is left untouched.
    if (cif_range && reader == Structure_Reader::CIF) {
        Parse_CIF_Range(lines, *cif_range, request.max_atoms);
        Read_CIF_Structure(*cif_range, cell, spg, atoms, request);
        return;
    }
    Read_Structure_Lines(lines, reader, cell, spg, atoms, request);
}

void Read_Structure_Lines(const File_Lines_Type& lines, Structure_Reader reader, Cell_Type& cell,
                          Space_Group_Type& spg, Atom_List_Type& atoms, const Structure_Read& request) {
    // There is no default case: a new Structure_Reader value needs its own case here, or the call
    // returns without reading anything.
    switch (reader) {
        case Structure_Reader::CIF:
            Read_CIF_Structure(lines, cell, spg, atoms, request);
            break;
        case Structure_Reader::KVC:
            Read_KVC_Structure(lines, cell, spg, atoms, request);
            break;
        case Structure_Reader::SHELX:
            Read_SHELX_Structure(lines, cell, spg, atoms, request.cartesian_frame, request.max_atoms);
            break;
        case Structure_Reader::LCF:
            Read_LCF_Structure(lines, cell, spg, atoms, request);
            break;
    }
}

bool Structure_Has_Atoms(const Atom_List_Type& atoms, std::string_view file_name) {
    if (atoms.N_Atoms > 0) return true;
    // The fault belongs to the whole file, so 0 is passed for the line. Report returns false,
    // which becomes the answer here.
    return Report(" => The structure holds no atom: nothing can be calculated", file_name, 0);
}

}  // namespace LTCX_Structure_Files
