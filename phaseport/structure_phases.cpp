// Phases from structure files: the list of structure files and the copy of
// one file's cell, group and atoms into one phase of the tables.
#include <filesystem>
#include <fstream>

#include "model/kvc_model.hpp"
#include "crystal/cell.hpp"
#include "formats/cif_reader.hpp"
#include "formats/structure_frame.hpp"
#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "phaseport/phaseport.hpp"
#include "symmetry/space_group_builder.hpp"
#include "math/line_ends.hpp"

namespace Phaseport {

using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

bool Conv_Error(Phaseport_State& st, std::string_view text) {
    st.ERR_Conv = true;
    st.ERR_Conv_Mess = std::string(Trimmed(text));
    return false;
}

std::string Source_Title(Phaseport_State& st, std::string_view source) {
    // The source as named from the control file's folder, beside which it
    // lies: the title is the same from whatever folder the run started.
    constexpr std::size_t Title_Field = 150;
    const std::string head = "COMM  Phases extracted from file: ";
    const std::string name = LTCX_Files::As_Named_In_Job(st.Output_Name, Trimmed(source));
    if (head.size() + name.size() <= Title_Field) return head + name;
    // A name too long for the field keeps its end (the file's own name and
    // its type), its start given for "..." at a whole character.
    std::size_t from = name.size() - (Title_Field - head.size() - 3);
    while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
    *st.Console << " => Warning! The title of the control file holds " << Title_Field
                << " characters: the source's name is shortened at its start; the source is " << Trimmed(source)
                << '\n';
    return head + "..." + name.substr(from);
}

std::size_t Find_Extension(std::string_view name, std::string_view ext) {
    // In the file's own name: a folder "runs.cif/" names no CIF.
    return LTCX_String_Utilities::L_Case(name).find(LTCX_String_Utilities::L_Case(ext),
                                                    LTCX_String_Utilities::Folder_Of(name).size());
}

bool File_Exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(LTCX_Files::To_Path(name), ec);
}

std::size_t Extension_Dot(std::string_view name) {
    std::string ext;
    LTCX_String_Utilities::Get_Extension(name, ext);
    if (!ext.empty()) return Trimmed(name).size() - ext.size();
    // A file named by its type alone (".cif") has that type: a leading
    // point is otherwise a hidden file's, with no extension.
    const std::string_view whole = Trimmed(name);
    const std::size_t start = whole.find_last_of('/') == std::string_view::npos ? 0 : whole.find_last_of('/') + 1;
    const std::string own = LTCX_String_Utilities::L_Case(whole.substr(start));
    for (const char* type : {".cif", ".lcf", ".kvc", ".res", ".ins", ".buf", ".buff"})
        if (own == type) return start;
    return std::string_view::npos;
}

namespace {

std::string Where(const std::string& file, int line) { return " (" + file + ", line " + std::to_string(line) + ")"; }

// The label of an atom by the label mode.
std::string Phase_Label(const std::string& label, std::string_view mode) {
    const std::string m = LTCX_String_Utilities::U_Case(Trimmed(mode));
    if (m == "N") return Fixed_Text(label, 6);
    if (m == "F") {
        std::string s = label;
        for (char d = '1'; d <= '9'; ++d)
            if (const std::size_t p = s.find(d); p != std::string::npos) s.erase(p, 1);
        return Fixed_Text(s, 6);
    }
    return {};
}

}  // namespace

bool READ_PHASE_LIST(Phaseport_State& st, const std::string& list_name) {
    std::ostream& out = *st.Console;
    std::ifstream in(LTCX_Files::To_Path(list_name), std::ios::binary);
    if (!in) return Conv_Error(st, " Error opening the file: " + std::string(Trimmed(list_name)));
    // One that is no text (a folder, a device, UTF-16, a hole after its
    // names) is named as what it is.
    if (const std::string why = LTCX_Text_Files::Refusal(Trimmed(list_name), true); !why.empty())
        return Conv_Error(st, " " + why);
    int n = 0, line_number = 0;
    std::string line;
    while (n < Max_Phases && LTCX_Lines::Get_Line(in, line)) {
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trimmed(line).empty()) continue;  // a blank line names no file
        // A name is taken from the list's own folder.
        const std::string name = LTCX_Files::Beside_Job(list_name, Trimmed(line));
        if (!File_Exists(name))
            return Conv_Error(st, " The file: " + name + "  " +
                                      LTCX_Text_Files::Missing_Or_Kind(LTCX_Files::To_Path(name), "does not exist!") +
                                      Where(list_name, line_number));
        ++n;
        st.PHASE_FILES[std::size_t(n)] = name;
        out << " => Phase #" << Fmt_I(n, 3) << "  file: " << name << '\n';
    }
    // A list that goes on after the sixteenth phase is cut there, with a word.
    if (n == Max_Phases) {
        while (LTCX_Lines::Get_Line(in, line))
            if (!Trimmed(line).empty()) {
                out << " => Only the first " << Max_Phases << " phases of " << list_name << " are taken\n";
                break;
            }
    }
    st.N_Phases = n;
    out << " => TOTAL number of phases: " << Fmt_I(n, 3) << '\n';
    if (n == 0) return Conv_Error(st, " The file: " + list_name + " names no structure file!");
    return true;
}

bool READ_STRUCTURE_PHASE(Phaseport_State& st, int phase, const std::string& file, std::string_view label_mode) {
    using namespace LTCX_Structure_Files;
    Korvel::Job_State& job = st.job;
    st.ERR_Conv = false;
    st.ERR_Conv_Mess.clear();
    // The type is the extension of the file's own name, not of a folder.
    const std::size_t dot = Extension_Dot(file);
    if (dot == std::string::npos)
        return Conv_Error(st, "Impossible to detect the type of atoms data of " + LTCX_Files::Whole_Path(file));
    // A SHELX file (.res, .ins) is read in the structure reader's "shx" mode.
    std::string type = LTCX_String_Utilities::L_Case(file.substr(dot + 1, 3));
    if (type == "res" || type == "ins") type = "shx";

    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Atom_Lists::Atom_List_Type atoms;
    int first = 0;
    for (int p = 1; p < phase; ++p) first += job.phase.phase[std::size_t(p - 1)].Nat;
    Init_Err_Files();
    // The readers stop at the first atom the tables cannot hold, before
    // the rest of a large file is read.
    // A CIF is parsed once, for its structure and for the displacements it gives.
    CIF_Range cif_range;
    Readn_set_Xtal_Structure(file, cell, spg, atoms, type, {.max_atoms = Max_Atoms - first}, nullptr, &cif_range);
    // The reader's warnings (listed operators of another setting than the
    // symbol's) come before anything else about the phase.
    for (const std::string& w : Warn_Files_Mess) *st.Console << Trimmed(w) << '\n';
    Init_Warn_Files();
    // A phase is its atoms, whichever the file's type: a structure without
    // one is refused as a CIF without an atom loop is.
    if (!ERR_Files) Structure_Has_Atoms(atoms, file);
    if (ERR_Files && std::string_view(ERR_Files_Mess).find("Too many atoms") != std::string_view::npos)
        return Conv_Error(st, "Too many atoms: phase #" + Fmt_I(phase, 2) + " (" + file + ") holds more than " +
                                  std::to_string(Max_Atoms - first) + (first > 0 ? " beside the " + std::to_string(first) +
                                  " of the phases before it" : std::string()) + ", the control file holds " +
                                  std::to_string(Max_Atoms) + ": " + std::string(Trimmed(ERR_Files_Mess)));
    if (ERR_Files) return Conv_Error(st, std::string(Trimmed(ERR_Files_Mess)) + " for phase #" + Fmt_I(phase, 2));

    const int nat = atoms.N_Atoms;
    // A B the file gives is that B, however small (0, a trace, a negative
    // published value); an atom a CIF gives no displacement starts from
    // 1.0, as an atom of the suite's own files does below 0.005.
    std::vector<char> given;
    const bool cif = Reader_Of_Mode(type) == Structure_Reader::CIF, shelx = type == "shx";
    if (cif && (!Read_CIF_Displacements_Given(cif_range, 1, given) || int(given.size()) != nat))
        given.clear();
    if (first + nat > Max_Atoms)
        return Conv_Error(st, "Too many atoms: phase #" + Fmt_I(phase, 2) + " (" + file + ") brings the total to " +
                                  std::to_string(first + nat) + ", the control file holds " + std::to_string(Max_Atoms));
    Korvel::Phase_Entry& ph = job.phase.phase[std::size_t(phase - 1)];
    // A symbol that builds exactly the file's group in its setting, or else
    // the group's operators, so that the refinement program never meets a
    // symbol it refuses or a group other than the file's.
    if (Korvel::Set_Phase_Space_Group(job, phase, spg) == Korvel::Phase_Group_Form::Operators)
        *st.Console << " => No symbol names the group of " << file << " in its setting: its" << Fmt_I(ph.Nsym, 4)
                    << " operators are written under the symbol " << ph.SpaceGroup_Symbol
                    << " of its Laue class and centring\n";
    // The phase's name field of the control file holds 164 characters: the
    // file as named from the control file's folder, which is where it lies
    // unless a list named it elsewhere.
    constexpr std::size_t Name_Field = 164;
    const std::string named = LTCX_Files::As_Named_In_Job(st.Output_Name, Trimmed(file));
    ph.Name = std::string(Trimmed(Fixed_Text(named, Name_Field)));
    if (named.size() > Name_Field)
        *st.Console << " => Warning! The name of phase #" << Fmt_I(phase, 2) << " is cut to " << Name_Field
                    << " characters; its file is " << Trimmed(file) << '\n';
    ph.Nat = nat;

    Korvel::Atom_Tables& at = job.atoms;
    for (int j = 1; j <= nat; ++j) {
        const LTCX_Atom_Lists::Atom_Type& a = atoms.Atom[std::size_t(j - 1)];
        const int i = first + j;
        auto v = [&](int k) -> float& { return at.value[Korvel::Atom_Tables::Index(i, k)]; };
        const std::string mode = LTCX_String_Utilities::U_Case(Trimmed(label_mode));
        if (mode == "N" || mode == "F") at.Label[std::size_t(i - 1)] = std::string(Trimmed(Phase_Label(a.Label, mode)));
        at.Species[std::size_t(i - 1)] = Korvel::Structure_Species(a);
        v(1) = a.X[0];
        v(2) = a.X[1];
        v(3) = a.X[2];
        v(5) = a.Occ;
        if (a.Thermal_Kind == "aniso") {
            // The readers hand the six values in the kind they name; the
            // control file wants betas, so only U and B values are converted.
            LTCX_Crystal_Metrics::Six b = a.Aniso;
            if (a.Aniso_Kind == "u_ij") b = LTCX_Crystal_Metrics::Convert_U_Betas(a.Aniso, cell);
            else if (a.Aniso_Kind == "b_ij") b = LTCX_Crystal_Metrics::Convert_B_Betas(a.Aniso, cell);
            for (int k = 0; k < 6; ++k) v(13 + k) = b[std::size_t(k)];
            v(4) = 0.0f;
            at.N_t[std::size_t(i - 1)] = 2;
        } else {
            const bool missing = cif     ? given.empty() || !given[std::size_t(j - 1)]
                                 : shelx ? false  // every SHELX atom has its U, given or SHELX's 0.05
                                         : a.Biso < 0.005f;
            v(4) = missing ? 1.0f : a.Biso;
            at.N_t[std::size_t(i - 1)] = 0;
        }
    }
    const float c[6] = {cell.lengths[0], cell.lengths[1], cell.lengths[2], cell.angles[0], cell.angles[1], cell.angles[2]};
    for (int n = 1; n <= job.dims.NumPATT; ++n)
        for (int k = 0; k < 6; ++k) job.profile.In_Pattern(phase, n).Cell[std::size_t(k)] = c[k];
    return true;
}

}  // namespace Phaseport
