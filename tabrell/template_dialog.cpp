// Dialog 213, the simple-calculation template: the radiation, the source of
// the instrumental resolution and a structure imported on the spot make the
// model a ready-to-run control file of one phase in one pattern.
#include <cmath>
#include <fstream>

#include "math/fixed_format.hpp"
#include "math/string_numbers.hpp"
#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"
#include "math/line_ends.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;
using K = Form_Control_Kind;

namespace {

// The two pages are forms of their own inside the tab control of Dialog, so the code selects a
// page before it touches that page's controls and then returns to Dialog.
constexpr int Dialog = 213, Cell_Page = 252, Atoms_Page = 259;
// The radio ids double as values: Form_Get_Radio takes one button of a group and its answer is
// compared with the ids here, so renumbering a button changes both the form and the tests in the
// OK handler.
constexpr int Xray = 1377, Neutron = 1379, Tof = 1384, Default_Res = 1245, Irf_File = 1450;
constexpr int Irf_Name = 1370, Browse = 1105, Shelx = 1451, Cif = 1452, Ascii = 1456;
constexpr int Cell_Grid = 1372, Symbol_Field = 1373, Magnetic_Box = 1375, Ops_Spin = 1390, Ops_Grid = 1376;
constexpr int Atoms_Grid = 1374, Moments_Grid = 1395;
constexpr Colour Spin_Text{0, 0, 255};

Grid_Column Column(const char* title, Grid_Column_Kind kind = Grid_Column_Kind::Text, const char* format = "",
                   int width = 40) {
    Grid_Column c;
    c.title = title, c.kind = kind, c.format = format, c.width = width;
    return c;
}

// Copies the cell, symbol and atoms of phase 1 from the job into the two pages. The job is only
// read. It runs when the dialog opens on a given structure and again from the import step, so each
// grid's row count is set anew before its cells are written.
void Fill_Pages(Editor& e) {
    Kit& kit = e.kit;
    const Korvel::Job_State& job = *e.job;
    const auto& cell = job.profile.In_Pattern(1, 1).Cell;
    kit.Form_Select(Cell_Page);
    kit.Grid_Rows(Cell_Grid, 1);  // the grid is loaded without rows
    // Grid columns count from 1 and the cell array from 0. The lengths get six decimals and the
    // angles three: k = 3 puts cell[3] in column 4 with "(f11.3)".
    for (int k = 0; k < 6; ++k)
        kit.Grid_Put_Real(Cell_Grid, k + 1, 1, cell[std::size_t(k)], k < 3 ? "(f11.6)" : "(f11.3)");
    kit.Form_Put_Text(Symbol_Field, job.phase.phase[0].SpaceGroup_Symbol);
    kit.Form_Field_State(Ops_Spin, Field_State::Disabled);
    kit.Form_Field_State(Ops_Grid, Field_State::Disabled);
    kit.Form_Select(Atoms_Page);
    // The atom count is taken only when the job has a phase; with none, the grid gets zero rows
    // and the loop below does nothing.
    const int nat = Korvel::Job_Values_In(job).Nph >= 1 ? job.phase.phase[0].Nat : 0;
    // At most 100 atoms are shown. A phase of 250 fills 100 rows, and the other 150 stay in the
    // model untouched, since the page is a view of it.
    kit.Grid_Rows(Atoms_Grid, std::min(nat, 100));
    for (int i = 1; i <= std::min(nat, 100); ++i) {
        kit.Grid_Put_Text(Atoms_Grid, 1, i, job.atoms.Label[std::size_t(i - 1)]);
        kit.Grid_Put_Text(Atoms_Grid, 2, i, job.atoms.Species[std::size_t(i - 1)]);
        // Atom parameters 1 to 5 go to columns 3 to 7, after Name and Type: c = 4 writes parameter
        // 5 under "Occ". The order must match the titles given in Template_Pages.
        const int params[] = {1, 2, 3, 4, 5};
        for (int c = 0; c < 5; ++c)
            kit.Grid_Put_Real(Atoms_Grid, c + 3, i, job.atoms.value[Korvel::Atom_Tables::Index(i, params[c])],
                              "(f10.5)");
    }
    kit.Form_Field_State(Moments_Grid, Field_State::Disabled);
    kit.Form_Select(Dialog);
}

}  // namespace

// Builds the two pages shown in the tab control. Their ids must be the ones Template_Form lists in
// tab.pages, and both results go to Form_Load together.
std::vector<Form_Template> Template_Pages() {
    Form_Template cell;
    cell.id = Cell_Page;
    cell.caption = "Cell Parameters/ SpaceGroup";
    Form_Control g = Form_Item(Cell_Grid, K::Grid, "", 6, 6, 330, 30);
    // All six columns are declared with six decimals; Fill_Pages passes its own format with each
    // value, which is how the angles come to use three.
    for (const char* t : {"a", "b", "c", "alpha", "beta", "gamma"})
        g.columns.push_back(Column(t, Grid_Column_Kind::Real, "(f11.6)", 50));
    Form_Control ops = Form_Item(Ops_Grid, K::Grid, "", 6, 90, 330, 90);
    ops.columns = {Column("Num", Grid_Column_Kind::Integer), Column("Symmetry", Grid_Column_Kind::Text, "", 180),
                   Column("Phase")};
    cell.controls = {g,
                     Form_Item(1371, K::Label, "Space Group:", 6, 44, 60, 10),
                     Form_Item(Symbol_Field, K::Edit_Field, "", 70, 42, 120, 14),
                     Form_Item(Magnetic_Box, K::Check_Box, "Magnetic Phase", 200, 44, 90, 10),
                     Form_Item(1391, K::Label, "Number of total Operators:", 6, 66, 110, 10),
                     Form_Item(Ops_Spin, K::Integer_Spin, "", 120, 64, 50, 14),
                     ops};
    Form_Template atoms;
    atoms.id = Atoms_Page;
    atoms.caption = "Atoms Information";
    Form_Control a = Form_Item(Atoms_Grid, K::Grid, "", 6, 6, 330, 100);
    a.columns = {Column("Name"), Column("Type")};
    // These five follow Name and Type, so they are columns 3 to 7, the ones Fill_Pages writes.
    for (const char* t : {"X", "Y", "Z", "B", "Occ"}) a.columns.push_back(Column(t, Grid_Column_Kind::Real, "(f10.5)"));
    Form_Control m = Form_Item(Moments_Grid, K::Grid, "", 6, 112, 330, 70);
    for (const char* t : {"Rx", "Ry", "Rz", "Ix", "Iy", "Iz", "MPhase"}) m.columns.push_back(Column(t, Grid_Column_Kind::Real, "(f8.4)"));
    atoms.controls = {a, m};
    return {cell, atoms};
}

Form_Template Template_Form() {
    Form_Template t;
    t.id = Dialog;
    t.caption = "Simple Calculation Template";
    t.width = 360;
    t.height = 330;
    Form_Control tab = Form_Item(1388, K::Tab_Control, "", 6, 96, 348, 200);
    tab.pages = {Cell_Page, Atoms_Page};
    t.controls = {Form_Item(1447, K::Group_Box, "Type", 6, 4, 100, 52),
                  Form_Item(Xray, K::Radio_Button, "Xray", 12, 14, 80, 10),
                  Form_Item(Neutron, K::Radio_Button, "Neutron", 12, 26, 80, 10),
                  Form_Item(Tof, K::Radio_Button, "T.O.F.", 12, 38, 80, 10),
                  Form_Item(1449, K::Group_Box, "Instrumental Resolution File", 112, 4, 242, 52),
                  Form_Item(Default_Res, K::Radio_Button, "Default values", 118, 14, 80, 10),
                  Form_Item(Irf_File, K::Radio_Button, "IRF File", 200, 14, 80, 10),
                  Form_Item(Irf_Name, K::Edit_Field, "", 118, 32, 180, 14),
                  Form_Item(Browse, K::Push_Button, "Browse", 302, 31, 46, 16),
                  Form_Item(1453, K::Group_Box, "Import Files", 6, 60, 348, 32),
                  Form_Item(Shelx, K::Push_Button, "Shelx", 12, 72, 60, 16),
                  Form_Item(Cif, K::Push_Button, "Cif", 80, 72, 60, 16),
                  Form_Item(Ascii, K::Push_Button, "Ascii", 148, 72, 60, 16),
                  tab};
    // The tab control ends at 96 + 200 = 296, so buttons placed at 304 clear it and still lie
    // within the form's height of 330.
    Add_Ok_Cancel(t, 304);
    return t;
}

// Gives the number after "ireso" on the file's first line, or 0 when the file cannot be opened, is
// empty, lacks the word or does not have exactly one number after it. "ireso 5" gives 5 and "ireso
// 5 3" gives 0. A file that really says 0 looks the same to the caller as a failure.
int Read_IRF_Ireso(const std::string& path) {
    std::string name = path;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::ifstream in(name);
    std::string line;
    if (!in || !LTCX_Lines::Get_Line(in, line)) return 0;
    // Only the first 150 characters count, so a word or number beyond them is not seen. The search
    // below is case-sensitive.
    if (line.size() > 150) line.resize(150);
    const std::size_t at = line.find("ireso");
    if (at == std::string::npos) return 0;
    // The word "ireso" off, then exactly one number.
    std::string rest = line.substr(at);
    LTCX_String_Utilities::Cutst(rest);
    // GetNum fills both arrays, so the first number can be compared as float and as int. The 2.0e9
    // limit in the return keeps the code within the range of a 32-bit int.
    std::array<float, 10> v{};
    std::array<int, 10> iv{};
    int n = 0;
    LTCX_String_Utilities::GetNum(rest, v, iv, n);
    // A code is a whole number: 2.5 or 1e-45 names none (not code 2 or 0).
    return n == 1 && std::fabs(v[0]) < 2.0e9f && v[0] == float(iv[0]) ? iv[0] : 0;
}

// Shows the template and, on OK, turns the model into one phase in one pattern. With
// structure_given the model already holds the structure and OK keeps it; otherwise OK starts from
// a reset model. If the form cannot be loaded, nothing is changed.
void Template_Dialog(Editor& e, bool structure_given) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    if (!kit.Form_Load(Template_Form(), Template_Pages())) return;
    kit.Form_Select(Cell_Page);
    // ---- the pages show the structure imported; what is taken is the file's
    kit.Form_Field_State(Cell_Grid, Field_State::Read_Only);
    kit.Form_Field_State(Symbol_Field, Field_State::Read_Only);
    kit.Form_Integer_Range(Ops_Spin, 0, 300);
    kit.Form_Text_Colour(Ops_Spin, Spin_Text);
    kit.Form_Field_Colour(Ops_Spin, Count_Spin_Colour);
    kit.Form_Field_State(Ops_Spin, Field_State::Disabled);
    kit.Form_Field_State(Ops_Grid, Field_State::Disabled);
    kit.Form_Select(Atoms_Page);
    kit.Form_Field_State(Atoms_Grid, Field_State::Read_Only);
    kit.Form_Select(Dialog);
    kit.Form_Put_Radio(Xray);
    kit.Form_Put_Radio(Default_Res);
    // Matches the "Default values" button pressed above; the field handler enables both controls
    // once "IRF File" is chosen.
    kit.Form_Field_State(Irf_Name, Field_State::Disabled);
    kit.Form_Field_State(Browse, Field_State::Disabled);
    bool given = structure_given, magnetic = false;
    if (given) Fill_Pages(e);
    const std::string sep(1, e.set.separator);
    // With no last folder the prefix stays empty, so a pattern such as "*.cif" is passed as it is
    // instead of starting with a separator.
    const std::string folder = e.set.last_folder.empty() ? std::string() : e.set.last_folder + sep;
    auto import = [&](const std::string& pattern, const std::string& filter, int which) {
        const File_Choice c = kit.Select_Open_File({"Korvel Editor Files", filter, folder + pattern, e.set.last_folder});
        // Keep_Edits is asked after a file is confirmed, so closing the file picker raises no
        // question about unsaved edits, and a refusal there stops the import before the model is
        // replaced.
        if (c.confirmed && Keep_Edits(e)) {
            e.set.last_folder = Folder_Of(c.path);
            const std::string before = e.st.code;
            bool ok = false;
            if (which == Ascii) {
                ok = Import_LCF(e, c.path);
                if (ok) e.st.code.clear();  // a keyword file names no control file: Save asks
            } else {
                // These two importers take no path argument, so the code name has to be set from
                // the chosen file before they are called. The old name is kept in `before` and put
                // back if the import fails.
                e.st.code = Without_Extension(c.path);
                ok = which == Shelx ? Import_SHELX(e) : Import_CIF(e);
            }
            if (!ok) e.st.code = before;
            Show_Status_Bar(e);
        }
        Fill_Pages(e);
        given = true;
    };
    // The handlers capture this function's locals by reference, `given` and `magnetic` among them,
    // so they must not be kept or called after it returns.
    Frame_Handlers h;
    h.button = [&](int b) {
        switch (b) {
            case Browse: {
                // The old name is cleared first, so a cancelled choice leaves the field empty and
                // OK then refuses while "IRF File" is selected.
                kit.Form_Put_Text(Irf_Name, "");
                const File_Choice c =
                    kit.Select_Open_File({"IRF Files", "Name of Intrumental Resolution File|*.irf|", "", ""});
                kit.Form_Put_Text(Irf_Name, c.confirmed ? With_Extension(c.path, ".irf") : std::string());
                break;
            }
            case Shelx: import("", "SHELX Input File|*.ins;*.res|", Shelx); break;
            case Cif: import("*.cif", "Crystallographic Input File|*.cif|", Cif); break;
            case Ascii: import("*.*", "Ascii Input File|*.*|", Ascii); break;
            default: break;
        }
    };
    h.field = [&](const Form_Message& m) {
        if (m.form == Dialog) {
            // Any change on the main form re-reads the radio group, so the name field and Browse
            // follow the selected button whichever control sent the message.
            const bool file = kit.Form_Get_Radio(Default_Res) == Irf_File;
            kit.Form_Field_State(Irf_Name, file ? Field_State::Enabled : Field_State::Disabled);
            kit.Form_Field_State(Browse, file ? Field_State::Enabled : Field_State::Disabled);
        } else if (m.form == Cell_Page && m.control == Magnetic_Box) {
            // Remembered in a local because the Atoms page branch needs it for the moments grid,
            // while the check box sits on the other page.
            magnetic = kit.Form_Get_Check(Magnetic_Box);
            int n = 0;
            kit.Form_Field_State(Ops_Spin, magnetic ? Field_State::Enabled : Field_State::Disabled);
            if (magnetic && kit.Form_Get_Integer(Ops_Spin, n) && n > 0) {
                kit.Form_Field_State(Ops_Grid, Field_State::Enabled);
                // The spin accepts up to 300 but the grid gets at most 100 rows: a count of 150
                // gives 100.
                kit.Grid_Rows(Ops_Grid, std::min(n, 100));
            } else if (!magnetic) {
                kit.Form_Field_State(Ops_Grid, Field_State::Disabled);
            }
            kit.Form_Text_Colour(Ops_Spin, Spin_Text);
            kit.Form_Field_Colour(Ops_Spin, Count_Spin_Colour);
        } else if (m.form == Cell_Page && m.control == Ops_Spin) {
            int n = 0;
            if (!kit.Form_Get_Integer(Ops_Spin, n) || n < 1) {
                kit.Form_Field_State(Ops_Grid, Field_State::Disabled);
            } else {
                kit.Form_Field_State(Ops_Grid, Field_State::Enabled);
                kit.Grid_Rows(Ops_Grid, std::min(n, 100));
            }
        } else if (m.form == Atoms_Page) {
            kit.Form_Field_State(Moments_Grid, magnetic ? Field_State::Enabled : Field_State::Disabled);
        }
        kit.Form_Select(Dialog);
    };
    // Returning false refuses the OK. The missing-file check comes before Keep_Edits and the
    // reset, so an OK refused for that reason leaves the model as it was.
    h.ok = [&] {
        kit.Form_Select(Dialog);
        const int type = kit.Form_Get_Radio(Xray);
        const bool file = kit.Form_Get_Radio(Default_Res) == Irf_File;
        // Blanks are trimmed at both ends, so a name made only of blanks counts as empty in the
        // check below.
        std::string name = kit.Form_Get_Text(Irf_Name);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        if (file && name.empty()) {
            MW::Show_Error_Message(kit, e.boxes, "Instrumental Resolution File is neccesary...");
            kit.Form_Select(Dialog);
            return false;
        }
        if (!given) {
            // A templated model is a new file: Save asks for its name.
            if (!Keep_Edits(e)) return false;
            Reset_Model(e);
            job.shell.CODEFIL[1].clear();
            // k is const yet its members are assigned: they refer to the job's own values, so
            // these lines write into the job. They must follow Reset_Model, or the reset would
            // undo them.
            const Korvel::Job_Values k = Korvel::Job_Values_In(job);
            k.Nph = 1;
            job.dims.NumPATT = 1;
            job.phase.In_Pattern(1, 1).Contribution = 1;
            job.kvc_frame.Single_Pattern_Layout = true;
            k.Kvc = 1;
            k.Aut = 1;
            // Only an empty or all-blank title is replaced.
            if (k.Title.find_first_not_of(' ') == std::string::npos) k.Title = "COMM ";
            e.st.code.clear();
            e.st.stored = {};
            e.st.stamp.reset();
            e.st.saved = false;
            e.st.half_read = false;
            e.st.new_file = true;
            e.st.imported = false;
        }
        // From here on the steps apply to a given structure as well as to a new model. This array
        // counts from 0, while In_Pattern(1, 1) and IRF_FILE_NAME[1] count from 1; all three mean
        // pattern 1.
        Korvel::Pattern_Entry& p = job.patt.pattern[0];
        p.Ls2 = 4;
        // Uni is set only for T.O.F.; the other two choices leave it as the model has it.
        if (type == Xray) p.Job = 2;
        else if (type == Neutron) p.Job = 3;
        else if (type == Tof) p.Job = -3, p.Uni = 1;
        p.Prf = 3;
        if (file) {
            // READ_IRF receives just the job and the pattern number, so the file name and Res are
            // stored before it is called.
            job.shell.IRF_FILE_NAME[1] = name;
            p.Res = Read_IRF_Ireso(name);
            // A file without a usable code does not refuse the OK: the user is told, Res stays 0
            // and the model is still finished.
            if (p.Res == 0) {
                MW::Show_Error_Message(kit, e.boxes,
                                       "The resolution file " + name +
                                           " cannot be read or gives no \"ireso\" number on its first line: Res 0");
            } else {
                // An error left from earlier work would make Run_Failed blame this file, so it is
                // cleared before reading.
                Korvel::Clear_Run_Error(job);
                // A Run_Stop is turned into the job's run error, so a thrown failure and a
                // recorded one both reach the single check below.
                try {
                    Korvel::READ_IRF(job, 1);
                } catch (const Korvel::Run_Stop& stop) {
                    Korvel::Set_Run_Error(job, stop.what());
                }
                if (Korvel::Run_Failed(job)) {
                    MW::Show_Error_Message(kit, e.boxes, name + ": " + Korvel::Run_Error_Text(job));
                    // Once shown, the error is removed so that it does not stay in the job, and
                    // Res falls back to 0 while the OK goes on.
                    Korvel::Clear_Run_Error(job);
                    p.Res = 0;
                } else {
                    Zero_Irf_Params(job, 1, 1);
                    // Res 5 and 6 also select the phase's Npr, 9 and 10; other codes leave Npr
                    // alone. This happens only after the file was read without error.
                    if (p.Res == 5) job.phase.In_Pattern(1, 1).Npr = 9;
                    if (p.Res == 6) job.phase.In_Pattern(1, 1).Npr = 10;
                }
            }
        }
        // Reached by every accepted OK, even when the resolution file failed, because the pattern
        // settings have been written by then.
        e.st.modified = true;
        Set_File_Menus(e, true);
        Set_Section_Buttons(e, true);
        Show_Status_Bar(e);
        return true;
    };
    Run_Dialog_Frame(e, Dialog, "dialog_template.htm", h);
}

}  // namespace Tabrell
