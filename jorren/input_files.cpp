// Getting and saving a document: New, Open (a directive file or a map, by
// the extension), the command-line name, and Save. Directive files are read
// by the Fourier program's own reader, so Jorren and fourier never disagree
// on what a file says; texts keep their case.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fourier/fourier_job.hpp"
#include "jorren/jorren.hpp"
#include "math/files.hpp"
#include "ui/saves.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "messages_console/messages_console.hpp"

namespace Jorren {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

// An empty name counts as absent, and so does a folder, since just regular files pass. The error
// code form makes an unreadable path answer false instead of throwing. A name without folder is
// looked up in the working folder, so the answer depends on whether Change_Folder has run yet.
bool Exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(LTCX_Files::To_Path(name), ec);
}

std::string Current_Folder() {
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

// The working folder is entered and kept as an absolute path, taken while
// a relative one still means what it says: fourier, started later in that
// folder, must not look for it again from inside it.
void Change_Folder(std::string& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    // The caller's string is rewritten with the absolute form, so m.work_dir stays valid after the
    // move. If no absolute path can be formed, both the string and the working folder stay as they
    // were.
    const std::filesystem::path absolute = std::filesystem::absolute(LTCX_Files::To_Path(folder), ec);
    if (ec) return;
    folder = absolute.lexically_normal().string();
    // Normalising can leave a closing slash, as "/data/run/." becomes "/data/run/". It is cut off,
    // but the size test keeps the root folder "/" from turning into an empty string.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::filesystem::current_path(absolute, ec);
}

// Looks for a point in the last path component alone, so "/data.v2/run" has none and gets an
// extension added, while "rutile.300K" has one and is left as it is.
bool Has_Dot(std::string_view name) {
    const std::size_t sep = name.find_last_of("/\\");
    return name.find('.', sep == std::string_view::npos ? 0 : sep + 1) != std::string_view::npos;
}

// Steps shared by the command line and Open: split, test, classify.
bool Classify_Name(Jorren_State& s) {
    // Takes the whole name as given from m.code_file and replaces it with the bare code, spreading
    // the rest over input_name or the map names, work_dir and file_kind. The working folder is not
    // changed here: the existence tests need relative names to mean what they meant to the user,
    // so callers run Change_Folder after a true return.
    Fourier_Map& m = s.map;
    Session_State& ss = s.session;
    std::string name = m.code_file;
    const std::size_t sep = name.find_last_of(std::string(1, s.settings.path_separator) + "/");
    std::string folder;
    if (sep != std::string::npos) {
        folder = name.substr(0, sep);
        // For a file directly under the root, such as "/run.inp", the part before the separator is
        // empty. Left so, it would be taken below as "no folder given".
        if (folder.empty()) folder = "/";
        name = name.substr(sep + 1);
    }
    // The code is the name less its own extension, as fourier takes it; a
    // name whose ".inp" was left off is that file where it exists.
    const auto in_folder = [&](const std::string& n) {
        return folder.empty() ? n : folder + s.settings.path_separator + n;
    };
    name = std::string(Trimmed(name));
    // Example: for "rutile.300K" with only "rutile.300K.inp" on disk, the second test holds, so
    // input_name gets the ".inp" and the code stays "rutile.300K". If a file "rutile.300K" does
    // exist, it is taken as named and ".300K" is its extension.
    if (LTCX_String_Utilities::File_Extension(name).empty() ||
        (!Exists(in_folder(name)) && Exists(in_folder(name + ".inp")))) {
        m.input_name = name + ".inp";
        m.code_file = name;
    } else {
        m.input_name = name;
        m.code_file = LTCX_String_Utilities::Without_Extension(name);
    }
    const std::string tested = in_folder(m.input_name);
    if (!Exists(tested)) {
        m.input_name.clear();
        m.code_file.clear();
        m.work_dir = Current_Folder();
        Show_Error_Message(s, "Input Control File Not Found: " + tested);
        return false;
    }
    // The folder of the file becomes the working folder, so that fourier
    // (which gets the name without folder) runs where the file is.
    m.work_dir = folder.empty() ? Current_Folder() : folder;
    // Keeps the folder as it was typed, perhaps relative or empty, whereas work_dir is later made
    // absolute by Change_Folder.
    ss.given_folder = folder;
    // The extension comes with its point, which is skipped, and at most three letters are compared
    // in lower case: ".INP" gives "inp". Starting at 1 cannot run past the end, because both
    // branches above leave input_name with an extension.
    const std::string ext = LTCX_String_Utilities::L_Case(LTCX_String_Utilities::File_Extension(m.input_name).substr(1, 3));
    if (ext == "inp") {
        ss.file_kind = Kind_Input;
        return true;
    }
    if (ext == "bin" || ext == "asc" || ext == "map") {
        ss.file_kind = ext == "bin" ? Kind_Binary : ext == "asc" ? Kind_Text_Map : Kind_LCF_Map;
        if (ext == "bin")
            m.bin_name = m.input_name;
        else
            m.map_file_name = m.input_name;
        // A map has no directive file, so input_name is emptied and the name lives on in bin_name
        // or map_file_name alone.
        m.input_name.clear();
        return true;
    }
    m.input_name.clear();
    Show_Error_Message(s, "Input file type is unknown");
    return false;
}

std::string Atom_Line(const LTCX_Atom_Lists::Atom_Type& a) {
    std::string line = " Atom  " + LTCX_Text::Fixed_Text(a.Label.substr(0, 4), 4);
    for (int c = 0; c < 3; ++c) line += Fmt_F(a.X[c], 8, 4);
    // Occupancy when positive, and whenever B follows it; B when not 0.
    const bool with_b = a.Biso != 0.0f;
    // The numbers carry no keywords and are told apart by position. With occupancy 0 and B 0.5 the
    // line ends in 0.000 and 0.500; without the zero, the 0.5 would stand in the occupancy's
    // place.
    if (a.Occ > 0.0f || with_b) line += Fmt_F(a.Occ, 8, 3);
    if (with_b) line += Fmt_F(a.Biso, 8, 3);
    return line;
}

}  // namespace

// Each entry holds the 1-based file column of one quantity, with 0 for a quantity not present. The
// outer loop runs over columns, so tokens come out in file order: {1,2,3,5,0,0,4,0,0} gives "h k l
// ph fo ". An array of zeros, as Read_Input_File sets when there is no Form directive, yields the
// default text.
std::string Column_Text(const std::array<int, 9>& columns) {
    static const std::array<const char*, 9> tokens = {"h", "k", "l", "fo", "fc", "sf", "ph", "a", "b"};
    std::string text;
    for (int c = 1; c <= 9; ++c)
        for (std::size_t q = 0; q < 9; ++q)
            if (columns[q] == c) text += std::string(tokens[q]) + " ";
    return text.empty() ? std::string("h k l fo fc phase") : text;
}

void Input_Name_From_Argument(Jorren_State& s) {
    // Expects the command-line name in m.code_file. It settles the names, the kind and the working
    // folder, but does not read the file.
    s.session.error_flag = false;
    if (Classify_Name(s)) Change_Folder(s.map.work_dir);
}

bool Read_Input_File(Jorren_State& s, const std::string& path) {
    Fourier_Map& m = s.map;
    // Taken before the reading: a change made while reading is asked about.
    const LTCX_UI::File_Stamp stamp = LTCX_UI::Stamp_Of(LTCX_Files::To_Path(path));
    std::ifstream in(LTCX_Files::To_Path(path));
    if (!in) {
        Show_Error_Message(s, "Error opening the input file");
        return false;
    }
    Fourier::Fourier_Job_Type job;
    // The name and the lines are filled in after this call, so nothing it sets can replace them.
    Fourier::Init_Fourier_Job(job);
    job.input_name = path;
    for (std::string line; LTCX_Lines::Get_Line(in, line);) job.input_lines.push_back(line);
    // The reader reports on the console; here the report goes to the box.
    std::ostringstream report;
    auto& con = LTCX_Messages_Console::Console();
    std::ostream* old_out = con.out;
    con.out = &report;
    Fourier::Read_Fourier_Input(job);
    // The console is shared and report is local to this function, so the old stream must be back
    // before returning; otherwise later messages would go to a stream that no longer exists.
    con.out = old_out;

    // Without a Cell directive the cell falls back to its default and the group symbol to empty,
    // so neither survives from an earlier document. A missing title, by contrast, leaves m.title
    // as it was.
    m.cell = LTCX_Crystal_Metrics::Cell_Type{};
    if (job.got_title) m.title = job.title_as_written;
    if (job.got_cell) m.cell = job.cell;
    m.group_symbol = job.got_spgr ? LTCX_String_Utilities::U_Case(Trimmed(job.spg.HM_Symbol)) : std::string();
    m.space_group = job.spg;
    m.atoms = job.atoms;
    // Cuts or extends the list to exactly the counted atoms, so that its size and N_Atoms agree.
    m.atoms.Atom.resize(std::size_t(job.atoms.N_Atoms));
    m.synthesis = job.kind;
    m.f000_value = job.f000;
    m.scale = job.scale;
    m.nx = job.grid_given[0];
    m.ny = job.grid_given[1];
    m.nz = job.grid_given[2];
    m.s_min = job.smin;
    m.s_max = job.smax;
    m.sigma_cut = job.sigma_factor;
    m.columns = job.got_form ? job.columns.Array() : std::array<int, 9>{};
    m.reflections_file = job.refl_name;
    m.atoms_file = job.atom_name;
    m.bin_name = job.binary_name;
    m.binary_flag = job.got_bin != 0;
    m.n_peaks = job.peaks_wanted;
    m.list_mode = job.list_state;
    // From mode 2 on, the list includes distances; for lower modes the limits are set to zero
    // rather than taken from the job.
    m.dist_min = m.list_mode >= 2 ? job.dmin : 0.0f;
    m.dist_max = m.list_mode >= 2 ? job.dmax : 0.0f;
    m.angle_dist_max = m.list_mode >= 2 ? job.angle_limit : 0.0f;
    m.has_tran = job.got_tran != 0 && job.U != LTCX_Math::Mat3<float>{};
    m.tran = job.U;
    // Tested after the copying, so the document holds whatever was read even when false is
    // returned. The stamp below is recorded on success alone.
    if (job.error) {
        std::string text(Trimmed(report.str()));
        Show_Error_Message(s, text.empty() ? std::string("Reading instructions on Input File") : text);
        return false;
    }
    s.session.stamp_file = LTCX_UI::Stamp_Name(LTCX_Files::To_Path(path));
    s.session.stamp = stamp;
    return true;
}

// Writes the document as directives, leaving out those whose values are unset. The result counts
// as saved only when Commit succeeds at the end; each failure shows its own message and returns
// false.
bool Write_Input_Lines(Jorren_State& s, const std::string& path) {
    const Fourier_Map& m = s.map;
    // A file the user made read-only is not written over.
    if (const std::string why = LTCX_UI::Read_Only_Reason(LTCX_Files::To_Path(path)); !why.empty()) {
        Show_Error_Message(s, why + ": it is not written. Save it under another name.");
        return false;
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) {
        Show_Error_Message(s, "Cannot open the input file: " + out.Path_And_Reason());
        return false;
    }
    std::ostream& o = out.Stream();
    o << " !---- Title ----!\n Title  " << m.title << "\n \n";
    o << " !---- Cell Parameters ----!\n Cell ";
    for (int a = 0; a < 3; ++a) o << Fmt_F(m.cell.lengths[a], 8, 4);
    for (int a = 0; a < 3; ++a) o << Fmt_F(m.cell.angles[a], 8, 2);
    o << "\n \n";
    o << " !---- Space Group ----!\n Spgr " << m.group_symbol << "\n \n";
    if (m.has_tran) {
        // One row a line: nine numbers would not fit a directive line.
        o << " !---- Transformation ----!\n Tran matr\n";
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) o << Fmt_F(m.tran[r][c], 10, 5);
            o << '\n';
        }
        o << " \n";
    }
    // A named atoms file takes precedence: the atoms held in memory are then not written.
    if (!m.atoms_file.empty()) {
        o << " !---- Atoms file ----!\n File atom " << LTCX_String_Utilities::Quoted_Name(m.atoms_file) << "\n \n";
    } else if (m.atoms.N_Atoms > 0) {
        o << " !---- Atoms list ----!\n";
        // The count and the vector are separate, so the loop stops at the smaller of the two.
        for (int i = 0; i < m.atoms.N_Atoms && i < int(m.atoms.Atom.size()); ++i)
            o << Atom_Line(m.atoms.Atom[std::size_t(i)]) << '\n';
        o << " \n";
    }
    o << " !---- Fourier Calculations ----!\n";
    static const std::array<const char*, 7> kinds = {" Fourier fobs",           " Fourier fcalc",
                                                     " Fourier difference",     " Fourier patterson fosq",
                                                     " Fourier patterson fcsq", " Fourier aabb",
                                                     " Fourier user"};
    // The synthesis number is 1-based: 3 picks " Fourier difference" at index 2. A number outside
    // 1 to 7 writes no line, which keeps the index within the table.
    if (m.synthesis >= 1 && m.synthesis <= 7) o << kinds[std::size_t(m.synthesis - 1)] << '\n';
    if (m.nx != 0 && m.ny != 0 && m.nz != 0) o << " Grid " << Fmt_I(m.nx, 4) << Fmt_I(m.ny, 4) << Fmt_I(m.nz, 4) << '\n';
    o << " F000 " << Fmt_F(m.f000_value, 10, 4) << Fmt_F(m.scale, 10, 4) << '\n';
    // Values within 0.0001 of zero count as not given. One limit beyond that is enough to write
    // both, so a range from 0 to 0.5 keeps its lower end.
    if (std::fabs(m.s_min) > 0.0001f || std::fabs(m.s_max) > 0.0001f)
        o << " Reflec Srange " << Fmt_F(m.s_min, 10, 4) << Fmt_F(m.s_max, 10, 4) << '\n';
    if (std::fabs(m.sigma_cut) > 0.0001f) o << " Reflec Sigma " << Fmt_F(m.sigma_cut, 10, 4) << '\n';
    o << " \n";
    o << " !---- Files Information ----!\n File fou " << LTCX_String_Utilities::Quoted_Name(m.reflections_file) << "\n File bin \n Form "
      << Column_Text(m.columns) << "\n \n";
    if (m.list_mode != 0) {
        o << " !---- Additional List ----!\n";
        // Mode 1 lists atoms, 2 distances and 3 both, hence mode 3 appears in both tests.
        if (m.list_mode == 1 || m.list_mode == 3) o << " List atom\n";
        if (m.list_mode == 2 || m.list_mode == 3)
            o << " List dist " << Fmt_F(m.dist_min, 7, 3) << Fmt_F(m.dist_max, 7, 3) << Fmt_F(m.angle_dist_max, 7, 3)
              << '\n';
        o << " \n";
    }
    if (m.n_peaks != 0) o << " !---- Search Peaks ----!\n Scan " << Fmt_I(m.n_peaks, 6) << "\n \n";
    o << " !---- End of Directives ----!\n End \n";
    if (!out.Commit()) {
        Show_Error_Message(s, "Cannot open the input file: " + out.Path_And_Reason());
        return false;
    }
    return true;
}

void Write_Input_File(Jorren_State& s) {
    Fourier_Map& m = s.map;
    Session_State& ss = s.session;
    LTCX_UI::Kit& k = s.kit;
    ss.cancel_flag = false;
    // A binary map offers its own name with "inp" in place of its extension; the text and LCF maps
    // offer none.
    const std::string offered = ss.file_kind == Kind_Input    ? m.input_name
                                : ss.file_kind == Kind_Binary ? Replace_Extension(m.bin_name, "inp")
                                                              : std::string();
    const std::string name = LTCX_UI::Choose_Save_Name(
        k, {"Save Input Data", "Fourier Input File|*.inp|", offered, m.work_dir}, "Jorren",
        [](const std::string& path) { return Has_Dot(path) ? path : path + ".inp"; },
        [&](const std::string& path) {
            // The stamp is handed over only if the chosen file is the one last read or saved here;
            // for another file there is nothing to compare with.
            return LTCX_UI::Stamp_Name(LTCX_Files::To_Path(path)) == ss.stamp_file ? std::optional(ss.stamp) : std::nullopt;
        });
    if (name.empty()) {
        ss.cancel_flag = true;
        ss.modified = false;
        return;
    }
    if (m.reflections_file.empty()) {
        const LTCX_UI::File_Choice r =
            k.Select_Open_File({"Load Reflections File", "Fourier Reflections File|*.fou|", "", m.work_dir});
        // A cancelled selector keeps the name there was.
        if (r.confirmed) m.reflections_file = Has_Dot(r.path) ? r.path : r.path + ".fou";
    }
    // The directive file names its files relative to its own folder.
    const std::filesystem::path p = LTCX_Files::To_Path(name);
    std::error_code ec;
    if (p.has_parent_path()) {
        const std::filesystem::path folder = p.parent_path();
        const std::filesystem::path refl = LTCX_Files::To_Path(m.reflections_file);
        // The folders are compared on disk, so two spellings of one folder match. Saving
        // "/data/run/b.inp" shortens "/data/run/a.fou" to "a.fou"; a file elsewhere, or a failed
        // comparison, keeps the full path.
        if (refl.is_absolute() && std::filesystem::equivalent(refl.parent_path(), folder, ec))
            m.reflections_file = refl.filename().string();
    }
    // After a failed write the stamp, working folder and input name still belong to the previous
    // file.
    if (!Write_Input_Lines(s, name)) return;
    // Taken anew after writing, so that the next save does not mistake this one for a foreign
    // change. It must precede Change_Folder, since name may be relative to the old folder.
    ss.stamp_file = LTCX_UI::Stamp_Name(LTCX_Files::To_Path(name));
    ss.stamp = LTCX_UI::Stamp_Of(LTCX_Files::To_Path(name));
    if (p.has_parent_path()) {
        m.work_dir = p.parent_path().string();
        Change_Folder(m.work_dir);
    }
    m.input_name = p.filename().string();
}

void Save_Input(Jorren_State& s) { Write_Input_File(s); }

void New_Input(Jorren_State& s) {
    Fourier_Map& m = s.map;
    Session_State& ss = s.session;
    ss.cancel_flag = false;
    Input_Data_Dialog(s, No_Page);
    Draw_Title_Screen(s);
    if (ss.cancel_flag) return;
    Change_Folder(m.work_dir);
    // The code names the job: its points stay ("rutile.300K").
    const std::string code(Trimmed(m.code_file));
    m.input_name = LTCX_String_Utilities::L_Case(LTCX_String_Utilities::File_Extension(code)) == ".inp" ? code : code + ".inp";
    // Set before the save, because Write_Input_File picks the name it offers by the kind.
    ss.file_kind = Kind_Input;
    ss.error_flag = false;
    Write_Input_File(s);
    // Write_Input_File returns nothing, so its outcome is judged by these flags, both cleared
    // beforehand.
    if (ss.error_flag || ss.cancel_flag) return;
    s.kit.Set_Status_Text(2, "File: " + m.input_name);
    Enable_Edit_And_Calculations(s, true);
    s.kit.Set_Menu_Enabled(Cmd_Fourier_Program, true);
}

void Open_Input(Jorren_State& s) {
    Fourier_Map& m = s.map;
    Session_State& ss = s.session;
    LTCX_UI::Kit& k = s.kit;
    const LTCX_UI::File_Choice c = k.Select_Open_File(
        {"Load Input File", "Fourier Input File|*.inp;*.bin;*.asc;*.map|", "", m.work_dir});
    if (!c.confirmed) {
        m.work_dir.clear();
        ss.cancel_flag = true;
        return;
    }
    // The old document is reset only once a file has been chosen; a cancelled selector leaves its
    // contents alone. The chosen path is stored after the reset so that it cannot be lost to it.
    Init_Input_Data(s);
    Reset_Plot_State(s);
    m.code_file = c.path;
    if (!Classify_Name(s)) return;
    // From here on the bare names set by Classify_Name are found in the working folder, which the
    // reading and the Exists tests below rely on.
    Change_Folder(m.work_dir);
    switch (ss.file_kind) {
        case Kind_Input:
            if (!Read_Input_File(s, m.input_name)) return;
            k.Set_Menu_Enabled(Cmd_Fourier_Program, true);
            k.Set_Menu_Enabled(Cmd_Plot, false);
            k.Set_Status_Text(2, "File: " + m.input_name);
            break;
        case Kind_Binary:
            if (!Read_Binary_Map_File(s, m.bin_name)) return;
            k.Set_Status_Text(2, "File: " + m.bin_name);
            break;
        case Kind_Text_Map:
        case Kind_LCF_Map:
            if (!Exists(m.map_file_name)) {
                Show_Error_Message(s, ss.file_kind == Kind_Text_Map ? "Error opening the ASC file"
                                                                    : "Error opening the MAP file");
                return;
            }
            // "run.map" gives "run.bin". The name has to be set before the LCF branch, which reads
            // that binary file once Read_Density_Map has succeeded.
            m.bin_name = Replace_Extension(m.map_file_name, "bin");
            if (ss.file_kind == Kind_Text_Map) {
                // The text map itself is the map: never another file's.
                if (!Read_Ascii_Map(s)) return;
            } else {
                if (!Read_Density_Map(s) || !Read_Binary_Map_File(s, m.bin_name)) return;
            }
            k.Set_Status_Text(2, "File: " + m.map_file_name);
            break;
        default:
            return;
    }
    if (ss.file_kind != Kind_Input) {
        k.Set_Menu_Enabled(Cmd_Fourier_Program, false);
        k.Set_Menu_Enabled(Cmd_Plot, true);
    }
    Enable_Edit_And_Calculations(s, true);
    // Reached only after a successful read. The listing is offered if a "fout" or "out" file with
    // the input's name lies in the working folder.
    const bool listing = ss.file_kind == Kind_Input && (Exists(Replace_Extension(m.input_name, "fout")) ||
                                                        Exists(Replace_Extension(m.input_name, "out")));
    k.Set_Menu_Enabled(Cmd_Output_Fourier, listing);
}

}  // namespace Jorren
