// Structure imports: a CIF, SHELX or keyword file read by the library's
// structure readers into a new model of one pattern and one phase. The
// reader runs to its end first; only a complete structure replaces the
// model, so a file with an error leaves the job as it was.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "model/kvc_model.hpp"
#include "formats/cif_reader.hpp"
#include "formats/lcf_reader.hpp"
#include "formats/shelx_reader.hpp"
#include "formats/structure_frame.hpp"
#include "math/keyword_lines.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;
namespace SF = LTCX_Structure_Files;

namespace {

// What a reader gave, before it goes into the model.
struct Structure {
    std::string title;
    bool named = true;  // the title names phase 1 too
    SF::Cell_Type cell;
    SF::Space_Group_Type spg;
    SF::Atom_List_Type atoms;
    float lambda = 0.0f;
    bool shelx = false, cif = false;
};

bool Exists(const std::string& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// Whether anything stands at the name, a link to nothing included.
bool Stands(const std::string& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
    return s.substr(b);
}

// The lines of a structure file (a SHELX file's to its END); false with
// the reader's reason shown.
bool File_Lines(Editor& e, const std::string& path, SF::File_Lines_Type& file,
                SF::Text_Until until = SF::Text_Until::End_Of_File) {
    SF::Init_Err_Files();
    SF::Get_File_Lines(path, file, until);
    if (SF::ERR_Files || file.nlines < 1) {
        const std::string why = Trim(SF::ERR_Files_Mess);
        SF::Init_Err_Files();
        MW::Show_Error_Message(e.kit, e.boxes,
                               "No lines could be read: " + path + (why.empty() ? std::string() : "\r" + why));
        return false;
    }
    return true;
}

bool Reader_Failed(Editor& e, const std::string& path) {
    if (!SF::ERR_Files) return false;
    std::string text = Trim(SF::ERR_Files_Mess);
    if (text.find(path) == std::string::npos) text = path + ": " + text;
    SF::Init_Err_Files();
    MW::Show_Error_Message(e.kit, e.boxes, text);
    return true;
}

// A new model of one pattern and one phase holding the structure, put
// through the control-file writer and reader so that it is the job its
// saved file gives (the reader's derived values included); the earlier
// model stays when that fails, or when the job cannot hold all the atoms
// of the file.
bool Store_Structure(Editor& e, const Structure& s, const std::string& path) {
    if (s.atoms.Atom.size() > std::size_t(Korvel::NATS)) {
        MW::Show_Error_Message(e.kit, e.boxes,
                               "The structure of " + LTCX_Files::Whole_Path(path) + " holds " +
                                   std::to_string(s.atoms.Atom.size()) + " atoms: a job holds at most " +
                                   std::to_string(Korvel::NATS));
        return false;
    }
    std::unique_ptr<Korvel::Job_State> earlier = std::move(e.job);
    const Editor_State earlier_state = e.st;
    e.job = std::make_unique<Korvel::Job_State>(Korvel::NPATT_EDITOR);
    Korvel::Job_State& job = *e.job;
    Reset_Model(e);
    job.shell.CODEFIL[1].clear();
    job.kvc_frame.Single_Pattern_Layout = true;
    const Korvel::Job_Values k = Korvel::Job_Values_In(job);
    k.Aut = 1;
    k.Kvc = 1;
    k.Nph = 1;
    job.dims.NumPATT = 1;
    job.phase.In_Pattern(1, 1).Contribution = 1;
    const std::string title = Trim(s.title);
    k.Title = "COMM " + title;
    Korvel::Phase_Entry& ph = job.phase.phase[0];
    if (s.named) ph.Name = title.substr(0, std::min<std::size_t>(title.size(), 164));
    auto& cell = job.profile.In_Pattern(1, 1).Cell;
    for (int k = 0; k < 3; ++k) {
        cell[std::size_t(k)] = s.cell.lengths[k];
        cell[std::size_t(k + 3)] = s.cell.angles[k];
    }
    // A symbol that the reader of the control file builds back to the same
    // group in the same setting, or else the group's operators.
    Korvel::Set_Phase_Space_Group(job, 1, s.spg);
    if (s.shelx) {
        Korvel::Pattern_Entry& p = job.patt.pattern[0];
        p.Lambda1 = s.lambda;
        p.Lambda2 = s.lambda;
        p.Ratio = 1.0f;
        p.Lambda1_Weight = 1.0f;
    }
    Korvel::Atom_Tables& at = job.atoms;
    const int n = int(s.atoms.Atom.size());
    ph.Nat = n;
    for (int i = 1; i <= n; ++i) {
        const SF::Atom_Type& a = s.atoms.Atom[std::size_t(i - 1)];
        auto v = [&](int k) -> float& { return at.value[Korvel::Atom_Tables::Index(i, k)]; };
        at.Label[std::size_t(i - 1)] = a.Label.substr(0, std::min<std::size_t>(a.Label.size(), 6));
        at.Species[std::size_t(i - 1)] =
            s.cif ? Korvel::Structure_Species(a)
                  : Trim(a.Chem_Symbol.substr(0, std::min<std::size_t>(a.Chem_Symbol.size(), s.shelx ? 2 : 4)));
        for (int k = 0; k < 3; ++k) v(k + 1) = a.X[k];
        v(5) = a.Occ;
        const bool aniso = a.Thermal_Kind == "aniso";
        at.N_t[std::size_t(i - 1)] = aniso ? 2 : 0;
        if (aniso)
            for (int k = 0; k < 6; ++k) v(13 + k) = a.Aniso[std::size_t(k)];
        // kv2k applies the betas and Biso together: an anisotropic atom's
        // displacement is all in its betas. A negative U_eq gives no usable B.
        if (aniso) v(4) = 0.0f;
        else v(4) = s.shelx && a.Biso < 0.0f ? 1.0f : a.Biso;
    }
    // The file's fixed formats round what the structure gave: the model
    // keeps the values read from the structure file.
    const std::vector<float> values = job.atoms.value;
    const std::array<float, 6> cell_values = cell;
    std::stringstream text;
    Write_Control_Lines(e, text);
    text.seekg(0);
    if (!Read_Control_Lines(e, text, (e.st.code.empty() ? std::string("imported") : e.st.code) + ".kvc")) {
        e.job = std::move(earlier);
        e.st = earlier_state;
        return false;
    }
    e.job->atoms.value = values;
    e.job->profile.In_Pattern(1, 1).Cell = cell_values;
    e.job->shell.CODEFIL[1].clear();
    e.st.half_read = false;
    e.st.new_file = true;
    e.st.imported = true;
    e.st.saved = false;
    e.st.modified = true;
    e.st.stored = {};
    e.st.stamp.reset();
    Set_File_Menus(e, true);
    return true;
}

// The lines of the structure file of the code; a missing file blanks the
// code. Anything else that is no text file (a folder, a device) is named as
// what it is.
bool Structure_Lines(Editor& e, const std::string& path, SF::File_Lines_Type& file,
                     SF::Text_Until until = SF::Text_Until::End_Of_File) {
    if (!Exists(path) && !Stands(path)) {
        MW::Show_Error_Message(e.kit, e.boxes, "The required input file wasn't found: " + LTCX_Files::Whole_Path(path));
        e.st.code.clear();
        return false;
    }
    if (const std::string why = LTCX_Text_Files::Refusal(path, true); !why.empty()) {
        MW::Show_Error_Message(e.kit, e.boxes, why);
        return false;
    }
    return File_Lines(e, path, file, until);
}

}  // namespace

bool Import_CIF(Editor& e) {
    if (e.st.code.empty()) return false;
    const std::string path = e.st.code + ".cif";
    SF::File_Lines_Type file;
    if (!Structure_Lines(e, path, file)) return false;
    Structure s;
    s.cif = true;
    SF::Init_Err_Files();
    // The structure and the title from one parse of the file.
    SF::CIF_Range range;
    SF::Parse_CIF_Range(file, range, Korvel::NATS);
    SF::Read_CIF_Structure(range, s.cell, s.spg, s.atoms);
    if (Reader_Failed(e, path)) return false;
    int start = 1;
    SF::Read_CIF_Title(range, start, s.title);
    SF::Init_Err_Files();
    return Store_Structure(e, s, path);
}

bool Import_SHELX(Editor& e) {
    if (e.st.code.empty()) return false;
    // The .res only where nothing stands at the .ins: a folder or a device
    // named .ins is refused as what it is, not passed over.
    std::string path = e.st.code + ".ins";
    if (!Stands(path)) path = e.st.code + ".res";
    SF::File_Lines_Type file;
    if (!Structure_Lines(e, path, file, SF::Text_Until::SHELX_End)) return false;
    Structure s;
    s.shelx = true;
    SF::Init_Err_Files();
    SF::Read_SHELX_Structure(file, s.cell, s.spg, s.atoms, std::nullopt, Korvel::NATS);
    if (Reader_Failed(e, path)) return false;
    int start = 1;
    SF::Read_SHELX_Titl(file.line, start, file.nlines, s.title);
    start = 1;
    std::array<float, 6> par{};
    SF::Read_SHELX_Cell(file.line, start, file.nlines, par, nullptr, &s.lambda);
    SF::Init_Err_Files();
    return Store_Structure(e, s, path);
}

bool Import_LCF(Editor& e, const std::string& path) {
    SF::File_Lines_Type file;
    if (!File_Lines(e, path, file)) return false;
    Structure s;
    s.named = false;
    SF::Init_Err_Files();
    SF::Set_LCF_Cell(file.line, 1, file.nlines, s.cell, std::nullopt, path);
    if (SF::ERR_Files) {
        const std::string why = Trim(SF::ERR_Files_Mess);
        SF::Init_Err_Files();
        MW::Show_Error_Message(e.kit, e.boxes, "Cannot read Cell parameters!\r" + why);
        return false;
    }
    SF::Job_Description_Type job;
    SF::Read_LCF_Structure(file.line, file.nlines, s.cell, s.spg, s.atoms,
                           {.iphase = 1, .file_name = path, .max_atoms = Korvel::NATS, .job_info = &job});
    if (Reader_Failed(e, path)) return false;
    int first = 1;
    LTCX_String_Utilities::Read_Key_Str(file.line, first, file.nlines, "title", s.title);
    return Store_Structure(e, s, path);
}

bool Convert_Structure_File(Editor& e, const std::string& path, bool shelx) {
    if (!Keep_Edits(e)) return false;
    e.set.last_folder = Folder_Of(path);
    const std::string before = e.st.code;
    e.st.code = Without_Extension(path);
    if (!(shelx ? Import_SHELX(e) : Import_CIF(e))) {
        e.st.code = before;  // the model still holds the earlier job
        return false;
    }
    Set_Section_Buttons(e, true);
    Show_Status_Bar(e);
    Show_Preview_Image(e);
    return true;
}

namespace {

// A structure file chosen and imported under its code; true when imported.
bool Choose_And_Import(Editor& e, const std::string& pattern, const std::string& filter, bool shelx) {
    const std::string sep(1, e.set.separator);
    const std::string initial = e.set.last_folder.empty() ? pattern : e.set.last_folder + sep + pattern;
    const File_Choice c = e.kit.Select_Open_File({"Korvel Editor Files", filter, initial, e.set.last_folder});
    return c.confirmed && Convert_Structure_File(e, c.path, shelx);
}

}  // namespace

void Select_CIF_File(Editor& e) {
    if (Choose_And_Import(e, "*.cif", "Crystallographic Input File|*.cif|", false)) Template_Dialog(e, true);
}

void Select_SHELX_File(Editor& e) {
    if (Choose_And_Import(e, "*.ins", "SHELX Input File|*.ins;*.res|", true)) Template_Dialog(e, true);
}

}  // namespace Tabrell
