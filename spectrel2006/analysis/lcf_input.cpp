// The structure file of the pair-distribution calculation: a structure
// imported through the library, edited as three text panels, written with
// the calculation's keywords.
#include "spectrel2006/analysis/lcf_input.hpp"

#include <cctype>
#include <filesystem>
#include <sstream>

#include "crystal/cell.hpp"
#include "math/number_words.hpp"
#include "formats/lcf_writer.hpp"
#include "formats/lcf_reader.hpp"
#include "formats/structure_frame.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/line_ends.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"
#include "spectrel2006/analysis/program_runs.hpp"
#include "symmetry/rhombohedral_axes.hpp"
#include "symmetry/space_group_builder.hpp"
#include "ui/message_windows.hpp"
#include "math/ascii.hpp"

namespace Spectrel2006 {

namespace fs = std::filesystem;
using LTCX_Format::Fmt_F;
using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Form_Message_Kind;

// Gives the lines of a panel that hold more than blanks and tabs, each cut to 132 characters.
// Blank lines are dropped, so an index in the result is no line number of the panel. The cut comes
// before the test for blanks: a line whose text starts at column 140 is dropped as well.
std::vector<std::string> Split_Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string_view line;
    for (std::size_t start = 0; LTCX_Lines::Next_Line(text, start, line);) {
        std::string piece(line);
        if (piece.size() > 132) piece.resize(132);
        if (piece.find_first_not_of(" \t") != std::string::npos) lines.push_back(piece);
    }
    return lines;
}

// Works in the order cell, space group, atoms and stops at the first panel that fails, with the
// reason in `why`. The space group step needs the cell already set. The results are filled on the
// way, so after a return of false they may hold a part of the structure and must not be used.
bool Parse_LCF_Panels(const std::string& cell_text, const std::string& spg_text, const std::string& atoms_text,
                      Cell_Type& cell, Space_Group_Type& spg, Atom_List_Type& atoms, std::string& why) {
    // Six numbers, each a whole word ("6.2 5" is two, "1,5" none), and no more.
    std::istringstream in(cell_text);
    float v[6];
    std::string more;
    for (float& x : v)
        if (!LTCX_Number_Words::Read_Next(in, x)) {
            why = "Error reading the cell parameters: six numbers are needed";
            return false;
        }
    if (in >> more) {
        why = "Error reading the cell parameters: six numbers are needed, \"" + more + "\" is a seventh";
        return false;
    }
    if (!LTCX_Crystal_Metrics::Set_Crystal_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell)) {
        why = "Error in the cell parameters: " + Trim(LTCX_Crystal_Metrics::ERR_Crys_Mess);
        return false;
    }
    // An R symbol without its axes takes those of the cell.
    std::string symbol;
    if (!LTCX_Crystallographic_Symmetry::Symbol_For_Cell(Trim(spg_text), cell.lengths, cell.angles, symbol, why)) {
        why = "Error in the space group:" + why;
        return false;
    }
    // The symbol passed here is the one Symbol_For_Cell gave, not the text as typed. The error
    // state belongs to the library and not to this call's result, so it is tested straight after
    // it. A blank panel is refused here too, whatever the library makes of it.
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, spg);
    if (LTCX_Crystallographic_Symmetry::ERR_Symm || Trim(spg_text).empty()) {
        why = "Error in the space group: " + Trim(LTCX_Crystallographic_Symmetry::ERR_Symm_Mess);
        return false;
    }
    const std::vector<std::string> lines = Split_Lines(atoms_text);
    // The atom lines are counted first because the list is allocated for a fixed number. A line
    // counts when its first four letters are ATOM in any case; the line of anisotropic values that
    // Fill_LCF_Panels puts under an atom does not count. Two atoms, one of them with such a line,
    // are three lines and a count of 2.
    int count = 0;
    for (const std::string& l : lines) {
        std::string u = Trim(l).substr(0, 4);
        LTCX_Ascii::To_Upper(u);
        count += u == "ATOM";
    }
    int status = 0;
    LTCX_Atom_Lists::Allocate_Atom_List(count, atoms, status);
    if (status != 0 || count == 0) {
        why = "Error reading the atoms panel!";
        return false;
    }
    LTCX_Structure_Files::Init_Err_Files();
    LTCX_Structure_Files::Read_LCF_Atoms(lines, 1, int(lines.size()), atoms);
    // The reader must find as many atoms as were counted. A line that starts as an atom but was
    // not taken as one is thus refused, where otherwise the structure would go on with an atom
    // short.
    if (LTCX_Structure_Files::ERR_Files || atoms.N_Atoms != count) {
        why = "Error reading the atoms panel!";
        return false;
    }
    return true;
}

// The way back from Parse_LCF_Panels: what is written here must be readable there, since saving
// parses the panel texts again and does not use the imported structure. The formats therefore set
// the precision that reaches the file: a cell length keeps 5 decimals, an angle 4.
void Fill_LCF_Panels(const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms,
                     std::string& cell_text, std::string& spg_text, std::string& atoms_text) {
    cell_text.clear();
    for (int k = 0; k < 3; ++k) cell_text += LTCX_Format::Fmt_F_Wide(cell.lengths[k], 12, 5);
    for (int k = 0; k < 3; ++k) cell_text += LTCX_Format::Fmt_F_Wide(cell.angles[k], 10, 4);
    spg_text = Trim(spg.HM_Symbol);
    atoms_text.clear();
    for (int i = 0; i < atoms.N_Atoms; ++i) {
        const auto& a = atoms.Atom[std::size_t(i)];
        // The symbol is brought to exactly two characters, cut or filled with a blank (\"O\"
        // becomes \"O \"), so that the numbers after it start at the same distance.
        std::string sym = a.Chem_Symbol.substr(0, 2);
        sym.resize(2, ' ');
        atoms_text += "Atom " + Trim(a.Label) + "  " + sym + "  ";
        for (float x : {a.X[0], a.X[1], a.X[2], a.Biso, a.Occ}) atoms_text += LTCX_Format::Fmt_F_Figures(x, 9, 5);  // a small occupancy or B with its figures
        atoms_text += "\r\n";
        // Only an atom marked aniso gets a second line, its kind in four characters and then its
        // values. It has to follow its own atom line directly.
        if (Trim(a.Thermal_Kind) == "aniso") {
            std::string kind = a.Aniso_Kind.substr(0, 4);
            kind.resize(4, ' ');
            atoms_text += kind + "    ";
            for (float u : a.Aniso) atoms_text += LTCX_Format::Fmt_F_Figures(u, 12, 6);
            atoms_text += "\r\n";
        }
    }
}

// Writes the calculation's keywords around the structure lines of the library's writer. The file
// counts as written only once Commit succeeds; a failure to open or to commit gives false with the
// reason in `why`.
bool Write_PDF_LCF(const std::string& path, const Pdf_Input_State& p, const std::string& title,
                   const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms,
                   std::string& why) {
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) {
        why = out.Error();
        return false;
    }
    const auto& v = p.Values;
    std::ostream& o = out.Stream();
    o << "PATTERN_1   1.00\n" << title << "\n!           Rmin    Rstep     Rmax \n";
    // The form holds Rmin, Rmax, step in this order, the file wants Rmin, step, Rmax: hence the
    // indices 0, 2, 1. Values of 1, 20 and 0.02 are written as 1, 0.02, 20.
    o << "PDF_RANGE " << LTCX_Format::Fmt_F_Figures(v[0], 9, 4) << LTCX_Format::Fmt_F_Figures(v[2], 9, 4) << LTCX_Format::Fmt_F_Figures(v[1], 9, 4) << "\n";
    o << "QMAX  " << LTCX_Format::Fmt_F_Figures(v[3], 9, 4) << "\nDAMP  " << LTCX_Format::Fmt_F_Figures(v[4], 9, 4) << "\nBROAD " << LTCX_Format::Fmt_F_Figures(v[5], 9, 4) << "\n";
    o << "JOBTYPE " << (p.Radiation == 2 ? "X-rays" : "Neutrons") << "\nPHASE_01   1.00\n";
    LTCX_Structure_Files::Write_LCF(o, cell, spg, atoms);
    // The linear and the quadratic sharpening coefficient, after the structure lines.
    o << "DELTAS" << LTCX_Format::Fmt_F_Figures(v[6], 9, 4) << LTCX_Format::Fmt_F_Figures(v[7], 9, 4) << "\n";
    if (!out.Commit()) {
        why = out.Error();
        return false;
    }
    return true;
}

namespace {

// Entry k is the edit field of Values[k] and stands beside labels[k] in LCF_Form. The three orders
// must stay the same, or a number lands under the wrong name. The ids are not consecutive: 1700
// and 1701 are the radio buttons.
constexpr int Real_Ids[8] = {1689, 1691, 1693, 1695, 1697, 1699, 1703, 1705};

Form_Template LCF_Form() {
    using K = Form_Control_Kind;
    Form_Template t;
    t.id = 184;
    t.caption = "Preparation of a LCF file appropriate for Pairgen";
    t.width = 420;
    t.height = 300;
    t.controls = {
        Form_Ctl(0, K::Label, "Cell parameters", 5, 5, 80, 10), Form_Ctl(1709, K::Edit_Field, {}, 90, 5, 320, 12),
        Form_Ctl(0, K::Label, "Space Group:", 5, 20, 80, 10), Form_Ctl(1373, K::Edit_Field, {}, 90, 20, 120, 12),
        Form_Ctl(0, K::Label,
                 "Atoms window.        Enter atom strings as:     Label     Species       x/a     y/b     z/c     "
                 "Biso    Occ",
                 5, 35, 410, 10),
        Form_Ctl(1687, K::Text_Box, {}, 5, 47, 410, 100)};
    const char* labels[8] = {"Rmin", "Rmax", "step", "Qmax", "Qdamp", "Qbroad",
                             "Linear correlation sharpening coefficient",
                             "Quadratic correlation sharpening coefficient"};
    // The first six fields stand in two rows of three, the two coefficients in a row of their own
    // with wider labels. For k = 4 the label is at x = 140, y = 167 and its field at x = 185; for
    // k = 7 they are at 210 and 365, y = 184.
    for (int k = 0; k < 8; ++k) {
        const int x = k < 6 ? 5 + (k % 3) * 135 : 5 + (k - 6) * 205, y = k < 6 ? 152 + (k / 3) * 15 : 184;
        t.controls.push_back(Form_Ctl(0, K::Label, labels[k], x, y, k < 6 ? 40 : 150, 10));
        t.controls.push_back(Form_Ctl(Real_Ids[k], K::Edit_Field, {}, x + (k < 6 ? 45 : 155), y, 45, 12));
    }
    for (Form_Control c : {Form_Ctl(1700, K::Radio_Button, "Neutrons", 5, 200, 60, 10),
                           Form_Ctl(1701, K::Radio_Button, "X-rays", 70, 200, 60, 10),
                           Form_Ctl(0, K::Label, "Name of the output LCF file", 5, 215, 100, 10),
                           Form_Ctl(1707, K::Edit_Field, {}, 110, 215, 300, 12),
                           Form_Ctl(1452, K::Push_Button, "Import Cif", 5, 235, 60, 14),
                           Form_Ctl(1681, K::Push_Button, "Import LCF", 70, 235, 60, 14),
                           Form_Ctl(1685, K::Push_Button, "Import KVC", 135, 235, 60, 14),
                           Form_Ctl(1686, K::Push_Button, "Import SHELX", 200, 235, 60, 14),
                           Form_Ctl(1706, K::Push_Button, "Save LCF", 5, 260, 60, 14),
                           Form_Ctl(1708, K::Push_Button, "Run Pairgen", 70, 260, 60, 14),
                           Form_Ctl(2, K::Push_Button, "Cancel", 350, 260, 60, 14)})
        t.controls.push_back(c);
    return t;
}

// One import button: its control id, the texts of its file dialog, the mode handed to the
// structure reader and the message for a file without atoms.
struct Import_Row {
    int id;
    const char *filter, *title, *mode, *no_atoms;
};
constexpr Import_Row Imports[] = {
    {1452, "Select a CIF file (*.cif)|*.cif|", "Import a CIF to a LCF file", "CIF",
     "The number of atoms is zero!, Check the CIF file "},
    {1681, "Select a LCF file (*.lcf)|*.lcf|", "Import a LCF file", "LCF",
     "The number of atoms is zero!, Check the LCF file "},
    {1685, "Select a KVC file (*.kvc)|*.kvc|", "Import a KVC file", "KVC",
     "The number of atoms is zero!, Check the KVC file "},
    {1686, "Select a SHELX file (*.res,*.inp)|*.res;*.inp|", "Import a SHELX file", "SHX",
     "The number of atoms is zero!, Check the SHELX file "}};

}  // namespace

// Runs the form until a file is written or the user leaves. `file` and `run` are cleared first, so
// leaving gives an empty name and no run. The entries live in s.pdf and come back when the form is
// opened again.
void Prepare_LCF_For_PDF(Kit& kit, S_State& s, std::string& file, bool& run) {
    file.clear();
    run = false;
    Pdf_Input_State& p = s.pdf;
    kit.Form_Load(LCF_Form());
    // Earlier entries are shown only when all three panels hold text. With one of them blank the
    // panels are not filled and the numbers, name and radiation start from a fresh
    // Pdf_Input_State.
    const bool kept = !Trim(p.Cell_Text).empty() && !Trim(p.Spg_Text).empty() && !Trim(p.Atoms_Text).empty();
    if (kept) {
        kit.Form_Put_Text(1709, p.Cell_Text);
        kit.Form_Put_Text(1373, p.Spg_Text);
        kit.Form_Put_Text(1687, p.Atoms_Text);
    }
    const Pdf_Input_State start;
    for (int k = 0; k < 8; ++k) kit.Form_Put_Real(Real_Ids[k], kept ? p.Values[std::size_t(k)] : start.Values[std::size_t(k)], "(F10.4)");
    kit.Form_Put_Text(1707, kept ? p.Output_Name : start.Output_Name);
    kit.Form_Put_Radio(kept && p.Radiation == 2 ? 1701 : 1700);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, false);
    std::string title = "Title   LCF-file created by Spectrel-2006:";
    for (;;) {
        const auto m = kit.Wait_Form_Message();
        if (m.kind == Form_Message_Kind::Close_Request || (m.kind == Form_Message_Kind::Push_Button && m.value1 == 2))
            break;
        if (m.kind != Form_Message_Kind::Push_Button) continue;
        const Import_Row* imp = nullptr;
        for (const Import_Row& r : Imports)
            if (r.id == m.value1) imp = &r;
        if (imp) {
            const auto f = kit.Select_Open_File({imp->title, imp->filter, {}, {}});
            title = "Title   LCF-file imported from file:" + Trim(f.path);
            if (!f.confirmed) continue;
            // The import goes into locals, so a file that fails or holds no atoms leaves the
            // panels as they were.
            Cell_Type cell;
            Space_Group_Type spg;
            Atom_List_Type atoms;
            LTCX_Structure_Files::Init_Err_Files();
            LTCX_Structure_Files::Readn_set_Xtal_Structure(f.path, cell, spg, atoms, imp->mode);
            if (LTCX_Structure_Files::ERR_Files) {
                const std::string msg = Trim(LTCX_Structure_Files::ERR_Files_Mess);
                Show_Error_Message(kit, s.messages, msg.empty() ? std::string("Error reading ") + f.path : msg);
            } else if (atoms.N_Atoms < 1) {
                Show_Error_Message(kit, s.messages, imp->no_atoms);
            } else {
                Fill_LCF_Panels(cell, spg, atoms, p.Cell_Text, p.Spg_Text, p.Atoms_Text);
                kit.Form_Put_Text(1709, p.Cell_Text);
                kit.Form_Put_Text(1373, p.Spg_Text);
                kit.Form_Put_Text(1687, p.Atoms_Text);
            }
            continue;
        }
        if (m.value1 != 1706 && m.value1 != 1708) continue;
        bool numbers = true;
        // The field is read before `numbers` is tested: with the operands the other way round, the
        // fields after the first bad one would not be read.
        for (int k = 0; k < 8; ++k) numbers = kit.Form_Get_Real(Real_Ids[k], p.Values[std::size_t(k)]) && numbers;
        p.Output_Name = Trim(kit.Form_Get_Text(1707));
        p.Radiation = kit.Form_Get_Radio(1700) == 1701 ? 2 : 1;
        p.Cell_Text = kit.Form_Get_Text(1709);
        p.Spg_Text = kit.Form_Get_Text(1373);
        p.Atoms_Text = kit.Form_Get_Text(1687);
        if (!numbers) {
            Show_Error_Message(kit, s.messages, "Error reading the range and instrument values!");
            continue;
        }
        Cell_Type cell;
        Space_Group_Type spg;
        Atom_List_Type atoms;
        std::string why;
        if (!Parse_LCF_Panels(p.Cell_Text, p.Spg_Text, p.Atoms_Text, cell, spg, atoms, why)) {
            Show_Error_Message(kit, s.messages, why);
            continue;
        }
        if (p.Output_Name.empty()) {
            Show_Error_Message(kit, s.messages, "Give the name of the output LCF file");
            continue;
        }
        std::error_code ec;
        // With the error code exists does not throw; a path it can't check gives false, and the
        // write then reports the trouble. Any answer but Yes goes back to the form.
        if (fs::exists(LTCX_Files::To_Path(p.Output_Name), ec) &&
            kit.Show_Message_Box({"The file " + p.Output_Name + " exists.\nDo you want to replace it?",
                                  "Save LCF", LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question}) !=
                LTCX_UI::Answer::Yes)
            continue;
        if (!Write_PDF_LCF(p.Output_Name, p, title, cell, spg, atoms, why)) {
            Show_Error_Message(kit, s.messages, "ERROR writing the file " + p.Output_Name + ": " + why);
            continue;
        }
        // Set only after the file is written. Both buttons save; only 1708 also asks the caller
        // for the run.
        file = p.Output_Name;
        run = m.value1 == 1708;
        break;
    }
    // The loop is left only by break, so each way out passes here and the form is unloaded.
    kit.Form_Report_Changes(false, false);
    kit.Form_Unload();
}

}  // namespace Spectrel2006
