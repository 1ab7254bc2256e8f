// The GValdris input file: an LCF file with Valdris instructions, loaded
// into the form's data and written from it, and the CIF import that makes
// such a file from a CIF file.
#include <filesystem>
#include <sstream>

#include "crystal/atoms.hpp"
#include "formats/lcf_writer.hpp"
#include "formats/structure_frame.hpp"
#include "gvaldris/gvaldris.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"

namespace GValdris {

namespace fs = std::filesystem;

namespace {

std::string Left(std::string_view s) {
    const std::size_t p = s.find_first_not_of(' ');
    return p == std::string_view::npos ? std::string() : std::string(LTCX_Text::Trimmed(s.substr(p)));
}

// The text from column `col` (from 1), left-adjusted and whole: a file
// name or an atom string keeps its end.
std::string From_Column(std::string_view s, std::size_t col) {
    return s.size() >= col ? Left(s.substr(col - 1)) : std::string();
}

std::string After_First_Blank(std::string_view s) {
    // b counts from 0 and From_Column from 1, so b + 2 is the column just after the blank: in
    // "BVPARM MG+2" b is 6 and the text starts in column 8. A keyword with nothing after it gives
    // an empty string.
    const std::size_t b = s.find(' ');
    return b == std::string_view::npos ? std::string() : From_Column(s, b + 2);
}

// The first `v.size()` numbers from column `col` on; false when there are
// fewer or a word is not a number.
bool Reals_From(std::string_view u, std::size_t col, std::span<float> v) {
    if (u.size() < col) return false;
    const std::string rest(u.substr(col - 1));
    LTCX_Lines::Text_List list(rest);
    // Numbers already read stay in v when a later one fails, so a caller must fill v again after
    // false. Words after the last number wanted are not looked at, and an infinity or NaN counts
    // as a failure.
    for (float& x : v)
        if (!list.Next(x) || !std::isfinite(x)) return false;
    return true;
}

// Two values in fixed fields, kept apart by a blank when the second fills
// its field (an angle of 10 or more in F6.3), so they read back as two.
std::string Two_Fields(float a, float b, int w, int d) {
    // With w = 6 and d = 3, the values 3.5 and 10 become " 3.500" and "10.000"; the blank put
    // between them gives " 3.500 10.000". A second value of 5 brings its own blank, as " 5.000".
    const std::string second = LTCX_Format::Fmt_F_Wide(b, w, d);
    return LTCX_Format::Fmt_F_Wide(a, w, d) + (second[0] == ' ' ? "" : " ") + second;
}

std::string First_Word(std::string_view u) { return std::string(u.substr(0, u.find(' '))); }

int Word_Count(std::string_view line) {
    std::array<std::string, 16> words;
    int n = 0;
    LTCX_String_Utilities::GetWord(line, words, n);
    return n;
}

void Error_Box(LTCX_UI::Kit& kit, GValdris_Data& d, const std::string& message) {
    LTCX_Message_Windows::Show_Error_Message(kit, d.messages, message);
}

std::string Module_Message() {
    std::string m(LTCX_Text::Trimmed(LTCX_Structure_Files::ERR_Files_Mess));
    return m.empty() ? "The number of atoms is zero!, Check the CIF file " : m;
}

}  // namespace

std::string Path_In_Work(const GValdris_Data& d, const std::string& name) {
    if (d.working_directory.empty()) return name;
    return (fs::path(d.working_directory) / name).string();
}

// Fills the form's fields from the lines that Readn_set_Xtal_Structure kept, so cell, group, atoms
// and lines must have been read first. The three lists start empty, while a field whose keyword is
// not in the file keeps the value it had: a flag such as distances is set here but not cleared.
void Take_File_Lines(LTCX_UI::Kit& kit, GValdris_Data& d) {
    d.atoms.clear(), d.parameters.clear(), d.commands.clear();
    const std::string hm(LTCX_Text::Trimmed(d.group_read.HM_Symbol));
    d.user_symmetry = hm.empty() || hm.find("unknown") != std::string::npos;
    d.n_atoms = d.atoms_read.N_Atoms;
    for (int k = 0; k < d.lines_read.nlines && std::size_t(k) < d.lines_read.line.size(); ++k) {
        std::string& line = d.lines_read.line[std::size_t(k)];
        line = Left(line);
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        // The keyword is matched in upper case. Values whose case matters, such as the title, file
        // names and atom strings, are taken from line; the cell and the parameter lines come from
        // u.
        const std::string u = LTCX_String_Utilities::U_Case(line);
        const std::string key = First_Word(u);
        if (key == "TITLE") {
            d.title = From_Column(line, 6);
        } else if (key == "CELL") {
            d.cell = From_Column(u, 5);
        } else if (key == "SPGR") {
            d.space_group = From_Column(line, 6);
        } else if (key == "ATOM") {
            // n_atoms is the reader's count, not the number of ATOM lines. A line beyond it is
            // dropped with a message, which keeps atoms from growing past n_atoms.
            if (int(d.atoms.size()) < d.n_atoms)
                d.atoms.push_back(From_Column(line, 5));
            else
                LTCX_Message_Windows::Show_Info_Message(kit, d.messages,
                                                        "Some atoms have not been read correctly! ... Check the LCF file!");
        } else if (key == "BVPARM" || key == "BVELPAR") {
            d.parameters.push_back(After_First_Blank(u));
        } else if (key == "KVW_CMD") {
            d.commands.push_back(After_First_Blank(line));
        } else if (key == "DMAX") {
            // DMAX d [angle]: one number is the distance, with no angle
            // cut-off, as Valdris reads it (the form writes one or two).
            std::array<float, 2> v{};
            // Two numbers are tried first, then one. The failed first try may have left v half
            // filled, but the second try or the fallback sets both values: "DMAX 2.9" gives "
            // 2.900 0.000" and "DMAX x" gives " 3.200 0.000".
            if (!Reals_From(u, 5, v)) v = Reals_From(u, 5, std::span(v.data(), 1)) ? std::array{v[0], 0.0f}
                                                                                      : std::array{3.2f, 0.0f};
            d.dmax = Two_Fields(v[0], v[1], 6, 3);
        } else if (key == "TOL") {
            std::array<float, 1> v{};
            if (!Reals_From(u, 4, v)) v = {30.0f};  // Valdris's own fallback
            d.tolerance = LTCX_Format::Fmt_F_Wide(v[0], 8, 3);
        } else if (key == "DIST" || key == "DISTANCE") {
            d.distances = 1;
        } else if (key == "RESTRAINTS") {
            d.restraints = 1;
        } else if (key == "RESTR_FILE") {
            d.restraints_file = From_Column(line, 11);
            if (d.restraints_file.empty()) d.restraints_file = "LTCX_Restraints.tkvc";
        } else if (key == "RESTDA") {
            std::array<float, 2> v{};
            if (!Reals_From(u, 7, v)) v = {2.5f, 45.0f};
            d.restraint_limits = Two_Fields(v[0], v[1], 8, 3);
        } else if (key == "SOFTBVS") {
            d.soft_bvs = 1;
        } else if (key == "PERCOLATION") {
            d.percolation = 1;
            d.percolation_energy = From_Column(line, 12);
        } else if (key == "MAP") {
            d.map_type = 1;
            d.map_line = From_Column(line, 5);
        } else if (key == "OUTMAP") {
            d.map_layout = u.find("JORR") != std::string::npos ? 3 : 2;
        } else if (key == "BVEL") {
            // MAP and BVEL fill the same two fields, so in a file with both the later line wins.
            d.map_type = 2;
            d.map_line = From_Column(line, 6);
        }
    }
    // Fewer ATOM lines than atoms leave blank strings at the end, so atoms holds n_atoms entries
    // whatever the file had.
    d.atoms.resize(std::size_t(d.n_atoms));
    // At most 15 parameter lines and 15 commands are kept, the first ones of the file; the counts
    // and the present flags are then taken from what is left.
    d.n_parameters = std::min(int(d.parameters.size()), 15);
    d.parameters.resize(std::size_t(d.n_parameters));
    d.n_commands = std::min(int(d.commands.size()), 15);
    d.commands.resize(std::size_t(d.n_commands));
    d.parameters_present = d.n_parameters > 0;
    d.commands_present = d.n_commands > 0;
}

bool Load_Input(LTCX_UI::Kit& kit, GValdris_Data& d) {
    if (LTCX_Text::Trimmed(d.code).empty()) return false;
    const std::string file = Path_In_Work(d, d.code + ".lcf");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        Error_Box(kit, d, "Operation Cancelled: File does not exist");
        return false;
    }
    d.lines_read = {};
    // The stamp is taken before the file is read. Were it taken afterwards, a change made by
    // another program in between would count as already seen, and Write_Input would hand over a
    // stamp that hides it.
    const LTCX_UI::File_Stamp stamp = LTCX_UI::Stamp_Of(file);
    LTCX_Structure_Files::Init_Err_Files();
    LTCX_Structure_Files::Readn_set_Xtal_Structure(file, d.cell_read, d.group_read, d.atoms_read, "LCF", {}, &d.lines_read);
    if (LTCX_Structure_Files::ERR_Files || d.atoms_read.N_Atoms <= 0) {
        Error_Box(kit, d, Module_Message());
        return false;
    }
    // Only a read that gave atoms reaches the form's fields and the stamp. A failed one may have
    // changed cell_read, group_read and atoms_read, but it leaves the title, the atom strings and
    // the flags as they were.
    Take_File_Lines(kit, d);
    d.stamp_file = LTCX_UI::Stamp_Name(file);
    d.stamp = stamp;
    return true;
}

std::string Input_File_Text(const GValdris_Data& d) {
    std::ostringstream o;
    auto line = [&](std::string_view s) { o << LTCX_Text::Trimmed(s) << '\n'; };
    auto trimmed = [](const std::string& s) { return Left(s); };
    line("Title " + trimmed(d.title));
    line("!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma");
    line("Cell  " + trimmed(d.cell));
    if (d.user_symmetry) {
        line("!     Symmetry operators");
        const auto& ops = d.group_read.SymopSymb;
        for (int k = 0; k < d.group_read.Multiplicity && std::size_t(k) < ops.size(); ++k)
            line("Symm  " + trimmed(ops[std::size_t(k)]));
    } else {
        line("!     Space Group");
        line("Spgr  " + trimmed(d.space_group));
    }
    if (d.n_atoms > 0) {
        line("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
        for (const std::string& a : d.atoms) line("Atom " + trimmed(a));
    }
    line("!   Valdris instructions ");
    // Distances, restraints and the distance cutoffs belong to every run,
    // with or without a map.
    if (d.distances == 1) o << "DISTANCE \n";
    if (d.restraints == 1) {
        o << "RESTRAINTS \n";
        line("RESTR_FILE   " + trimmed(d.restraints_file));
        line("RESTDA   " + trimmed(d.restraint_limits));
    }
    // Type 1 writes SOFTBVS whatever soft_bvs says; type 2 follows the flag and is the one type
    // that writes PERCOLATION. Other types write neither MAP nor BVEL.
    if (d.map_type == 1) {
        line("SOFTBVS");
        line("!   Nx, Ny, Nz, Species, Dmax, Delta(v.u.): Nominal+/-Delta values are output in the map and used for "
             "fractional volume estimation");
        line("MAP " + trimmed(d.map_line));
    } else if (d.map_type == 2) {
        if (d.soft_bvs == 1) line("SOFTBVS");
        line("!   Nx, Ny, Nz, Species, Dmax, Delta(eV): Values within Emin+delta are counted for fractional volume "
             "estimation");
        line("BVEL " + trimmed(d.map_line));
        if (d.percolation == 1) line("PERCOLATION   " + trimmed(d.percolation_energy));
    }
    if (d.map_layout == 2) line("OUTMAP");
    if (d.map_layout == 3) line("OUTMAP JORR");
    // The loader dropped the keyword, so it is chosen again here: "MG+2 O-2 1.693 0.37" has four
    // words and is written as BVPARM, a line of seven words as BVELPAR.
    if (d.parameters_present)
        for (const std::string& p : d.parameters)
            line((Word_Count(p) < 6 ? "BVPARM " : "BVELPAR ") + trimmed(p));
    // The trimmed copy serves the test for empty alone; the text is written with its leading
    // blanks, so " 3.500 10.000" gives "DMAX  3.500 10.000".
    if (!trimmed(d.dmax).empty()) line("DMAX " + d.dmax);
    if (!trimmed(d.tolerance).empty()) line("TOL  " + d.tolerance);
    if (d.commands_present)
        for (const std::string& c : d.commands) line("KVW_CMD " + trimmed(c));
    return o.str();
}

bool Write_Input(LTCX_UI::Kit& kit, GValdris_Data& d) {
    const std::string path = Path_In_Work(d, d.code + ".lcf");
    const std::string whole = LTCX_UI::Stamp_Name(LTCX_Files::To_Path(path));
    // The known stamp is passed on only when the target is the file it was taken from. After a
    // change of code or folder it says nothing about the new target, so none is given.
    switch (LTCX_UI::Before_Writing_Over(kit, LTCX_Files::To_Path(path),
                                         whole == d.stamp_file ? std::optional(d.stamp) : std::nullopt, "Valdris GUI-Interface")) {
        case LTCX_UI::Save_Road::Cancel: return false;
        case LTCX_UI::Save_Road::Save_As: return Save_Input_As(kit, d);
        case LTCX_UI::Save_Road::Write: break;
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (out) out.Stream() << Input_File_Text(d);
    if (!out || !out.Commit()) {
        Error_Box(kit, d, "The file " + d.code + ".lcf cannot be written: " + out.Error());
        return false;
    }
    d.stamp_file = whole;
    // Taken again after Commit, so that the next save compares with the file just written and not
    // with the one loaded earlier.
    d.stamp = LTCX_UI::Stamp_Of(LTCX_Files::To_Path(path));
    return true;
}

bool Import_CIF(LTCX_UI::Kit& kit, GValdris_Data& d) {
    LTCX_UI::File_Request r;
    r.title = "Valdris GU-Interface";
    r.filter = "Valdris Input File|*.cif|";
    r.folder = d.working_directory;
    const LTCX_UI::File_Choice c = kit.Select_Open_File(r);
    // A cancelled selector, or a CIF that cannot be taken, leaves the job as
    // it was.
    if (!c.confirmed) return false;
    // The whole data is copied before Clear_Data, since a failure can show up after the name, cell
    // and atoms have been replaced; both error returns below put the copy back.
    const GValdris_Data before = d;
    Clear_Data(d);
    Take_Name(d, c.path, false);
    const std::string cif = Path_In_Work(d, d.code + ".cif");
    LTCX_Structure_Files::Init_Err_Files();
    LTCX_Structure_Files::Readn_set_Xtal_Structure(cif, d.cell_read, d.group_read, d.atoms_read, "CIF");
    if (LTCX_Structure_Files::ERR_Files || d.atoms_read.N_Atoms <= 0) {
        Error_Box(kit, d, Module_Message());
        d = before;
        return false;
    }
    d.n_atoms = d.atoms_read.N_Atoms;
    // The atoms of the input are Label, Species, x, y, z, Biso, Occ: an
    // anisotropic atom comes in with its equivalent B, not a B of 0 and a
    // tensor line that the atom panel would drop.
    for (int k = 0; k < d.n_atoms; ++k) {
        LTCX_Atom_Lists::Atom_Type& a = d.atoms_read.Atom[std::size_t(k)];
        // The B is worked out while the atom still has its own Thermal_Kind and tensor; setting
        // the kind first would change what Isotropic_B is given.
        a.Biso = LTCX_Atom_Lists::Isotropic_B(a, d.cell_read);
        a.Thermal_Kind = "isotr";
    }
    std::ostringstream text;
    text << "Title   LCF-file imported from CIF-file:" << d.code << ".cif\n";
    LTCX_Structure_Files::Write_LCF(text, d.cell_read, d.group_read, d.atoms_read);
    text << "DISTANCE\nDMAX   3.200  0.000\n";
    LTCX_Files::Output_File out(LTCX_Files::To_Path(Path_In_Work(d, d.code + "_lcf.lcf")));
    if (out) out.Stream() << text.str();
    if (!out || !out.Commit()) {
        Error_Box(kit, d, "The file " + d.code + "_lcf.lcf cannot be written: " + out.Error());
        d = before;
        return false;
    }
    // Changed only after the file is in place. Title, cell and atom strings are not filled here; a
    // Load_Input with the new code takes them from the file.
    d.code += "_lcf";
    d.path += "_lcf";
    return true;
}

}  // namespace GValdris
