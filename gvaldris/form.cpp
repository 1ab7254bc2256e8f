// The GValdris form: its layout, the data put into it, read back with
// their checks, the grids resized to their counts, and the data cleared.
#include <algorithm>
#include <filesystem>
#include <tuple>

#include "gvaldris/gvaldris.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace GValdris {

using LTCX_UI::Field_State;
using LTCX_UI::Form_Control;
using LTCX_UI::Form_Control_Kind;
using LTCX_UI::Form_Template;

namespace {

// Ties a grid to what the shared helpers need to know about it. `empty_rows` is the number of rows
// Resize_Grid leaves when the count falls to zero; `digits` is the width handed to Fmt_I for the
// number that follows `label`. A new grid needs one more constant here, and its own branch in each
// choice that Resize_Grid makes.
struct Grid_Kind {
    int grid, count_field, empty_rows;
    const char* label;
    int digits;
};
constexpr Grid_Kind Atom_Rows{Id::Atom_Grid, Id::N_Atoms, 3, "Atom #", 3};
constexpr Grid_Kind Parameter_Rows{Id::Parameter_Grid, Id::N_Parameters, 2, "BVP #", 3};
constexpr Grid_Kind Command_Rows{Id::Command_Grid, Id::N_Commands, 2, "Kvw #", 2};

// A field holding nothing but blanks comes back empty, which is what lets Read_And_Check test for
// a missing entry with a plain empty().
std::string Text_Of(LTCX_UI::Kit& kit, int id) {
    return std::string(LTCX_Text::Trimmed(LTCX_Text::Stripped(kit.Form_Get_Text(id))));
}

// Rows count from 1. Both callers set the number of rows with Grid_Rows first, so that the rows
// exist before they are labelled.
void Label_Rows(LTCX_UI::Kit& kit, const Grid_Kind& g, int rows) {
    for (int r = 1; r <= rows; ++r) kit.Grid_Label_Row(g.grid, r, g.label + LTCX_Format::Fmt_I(r, g.digits));
}

// Rows of a grid from its lines; without lines the grid is disabled.
void Put_Grid(LTCX_UI::Kit& kit, const Grid_Kind& g, const std::vector<std::string>& lines, int count) {
    // The count decides how many rows are shown, not the length of `lines`; a negative count is
    // treated like zero.
    if (count > 0) {
        kit.Form_Field_State(g.grid, Field_State::Enabled);
        kit.Grid_Rows(g.grid, count);
        Label_Rows(kit, g, count);
        // Grid rows start at 1 and the vector at 0, hence r - 1. The size test guards against a
        // list shorter than its count: with a count of 3 and two lines, rows 1 and 2 get their
        // text and row 3 is put as blank.
        for (int r = 1; r <= count; ++r)
            kit.Grid_Put_Text(g.grid, 1, r, std::size_t(r) <= lines.size() ? lines[std::size_t(r - 1)] : "");
    } else {
        kit.Form_Field_State(g.grid, Field_State::Disabled);
    }
}

// False when a cell of the rows is blank.
bool Get_Grid(LTCX_UI::Kit& kit, const Grid_Kind& g, int count, std::vector<std::string>& lines) {
    // The count must not be negative, since the cast would turn it into a huge size; the callers
    // come here only when it is above zero. Assigning also drops the old contents, so `lines` ends
    // with exactly `count` entries.
    lines.assign(std::size_t(count), std::string());
    bool ok = true;
    for (int r = 1; r <= count; ++r) {
        lines[std::size_t(r - 1)] = std::string(LTCX_Text::Trimmed(LTCX_Text::Stripped(kit.Grid_Get_Text(g.grid, 1, r))));
        // The result is gathered with &= rather than returned at the first blank, so the remaining
        // rows are still stored. With three rows and the second blank, `lines` keeps rows 1 and 3
        // around an empty string and the answer is false.
        ok &= !lines[std::size_t(r - 1)].empty();
    }
    return ok;
}

// Raises the flag and never lowers it, so a later check that passes cannot hide an earlier
// failure. It does not stop the caller, which goes on with the next field.
void Error(LTCX_UI::Kit& kit, GValdris_Data& d, const std::string& message) {
    LTCX_Message_Windows::Show_Error_Message(kit, d.messages, message);
    d.check_failed = true;
}

}  // namespace

// Controls that the program fills, reads or reacts to carry a name from Id, and Fill_Form and
// Read_And_Check reach them by it. The bare numbers belong to labels, the picture and the group
// box, which neither of them touches. A new control needs a number not yet used in this form.
Form_Template Valdris_Form() {
    Form_Template t;
    t.id = Id::Form;
    t.default_button = Id::Browse;  // ---- the form's default button
    t.width = 560;
    t.height = 420;
    // Hands back the control just added so that the caller can go on setting it up, as the grid
    // helper does with its columns.
    auto add = [&](int id, Form_Control_Kind k, std::string text, int x, int y, int w, int h) -> Form_Control& {
        return LTCX_UI::Add_Form_Control(t, id, k, std::move(text), x, y, w, h);
    };
    using K = Form_Control_Kind;
    // Each grid has a single text column, so an atom, a parameter or a command is typed as one
    // whole line. That is why Put_Grid and Get_Grid address column 1 throughout.
    auto grid = [&](int id, const char* heading, int y, int h) {
        add(id, K::Grid, "", 8, y, 544, h).columns = {
            LTCX_UI::Grid_Column{heading, LTCX_UI::Grid_Column_Kind::Text, "", 480, {}}};
    };
    add(1024, K::Picture, "", 470, 4, 80, 30);
    add(1001, K::Label, "Code of files:", 8, 8, 60, 10);
    add(Id::Code, K::Edit_Field, "", 70, 6, 100, 12);
    add(1042, K::Label, "Restraints File:", 180, 8, 60, 10);
    add(Id::Restraints_File, K::Edit_Field, "", 242, 6, 120, 12);
    add(1021, K::Label, "Working Directory:", 8, 22, 70, 10);
    add(Id::Working_Directory, K::Edit_Field, "", 80, 20, 300, 12);
    add(Id::Browse, K::Push_Button, "Browse...", 386, 19, 50, 14);
    add(1018, K::Group_Box, "", 4, 36, 552, 178);
    add(1003, K::Label, "Title:", 8, 46, 40, 10);
    add(Id::Title, K::Edit_Field, "", 50, 44, 500, 12);
    add(1005, K::Label, "SpaceGroup (HM or Hall symbol):", 8, 60, 110, 10);
    add(Id::Space_Group, K::Edit_Field, "", 120, 58, 120, 12);
    add(1045, K::Label, "or", 246, 60, 12, 10);
    add(Id::User_Symmetry, K::Check_Box, "List of Symmetry Operators", 260, 58, 110, 12);
    add(Id::View_List, K::Push_Button, "View List", 376, 57, 50, 14);
    add(1008, K::Label, "Cell parameters: (Sigmas are optional)", 8, 74, 130, 10);
    add(Id::Cell, K::Edit_Field, "", 140, 72, 300, 12);
    add(Id::Distances, K::Check_Box, "Distances Output", 8, 88, 80, 12);
    add(Id::Restraints, K::Check_Box, "Restraints output    D_max, Angl_min:", 94, 88, 140, 12);
    add(Id::Restraint_Limits, K::Edit_Field, "", 236, 88, 70, 12);
    add(1019, K::Label, "Number of Atoms:", 316, 90, 62, 10);
    add(Id::N_Atoms, K::Integer_Spin, "0", 380, 88, 50, 12);
    add(1010, K::Label, "Dmax (Dist, Angl)", 8, 104, 60, 10);
    add(Id::Dmax, K::Edit_Field, "", 70, 102, 70, 12);
    add(1017, K::Label, "Tolerance(%)", 150, 104, 50, 10);
    add(Id::Tolerance, K::Edit_Field, "", 202, 102, 50, 12);
    add(1026, K::Label,
        "Example of atom string:    Fe-a      Fe+3     0.2311(2)     0.00     0.1234(2)     0.45(1)      0.5", 8, 118,
        540, 10);
    grid(Id::Atom_Grid, "Write as follows: Label  Spec.   x/a    y/b   z/c   Biso   Occ", 130, 80);
    add(1030, K::Label, "Example for BVS/BVEL Map:   50      50      70      Li+1    8.0/10.0    0.2/2.4", 8, 218, 400, 10);
    add(Id::BVS_Map, K::Radio_Button, "Bond-Valence Map", 8, 230, 80, 12);
    add(Id::BVEL_Map, K::Radio_Button, "BV-Energy-Landscape Map", 92, 230, 100, 12);
    add(Id::No_Map, K::Radio_Button, "No Map", 196, 230, 50, 12);
    add(1007, K::Label, "Number of Divisions along x,y,z, Atom Species, Drmax & delta", 8, 246, 220, 10);
    add(Id::Map_Line, K::Edit_Field, "", 230, 244, 320, 12);
    add(Id::Soft_BVS, K::Check_Box, "softBVS", 8, 260, 50, 12);
    add(Id::No_Ascii, K::Radio_Button, "No ASCII Map output", 64, 260, 84, 12);
    add(Id::XYZ_Format, K::Radio_Button, "x,y,z,Energy Format", 152, 260, 84, 12);
    add(Id::Jorren_Format, K::Radio_Button, "Jorren Format", 240, 260, 64, 12);
    add(Id::Percolation, K::Check_Box, "Percolation,   Max. Energy:", 310, 260, 110, 12);
    add(Id::Percolation_Energy, K::Edit_Field, "", 424, 260, 50, 12);
    add(1027, K::Label, "Number of user-given Bond-Valence parameters", 8, 276, 170, 10);
    add(Id::N_Parameters, K::Integer_Spin, "0", 180, 274, 40, 12);
    grid(Id::Parameter_Grid, "\"C-A, R0, B0  CN\" or \"C-A, CN, R0, Cutoff, D0, Rmin, alpha\"", 288, 56);
    add(1034, K::Label, "Num. of KVW/VESTA commands", 8, 348, 110, 10);
    add(Id::N_Commands, K::Integer_Spin, "0", 120, 346, 40, 12);
    grid(Id::Command_Grid, "Ex: conn Fe O 0 2.4", 360, 56);
    return t;
}

// The operator box starts empty: the template carries the layout only, not the operators of the
// current structure.
LTCX_UI::Dialog_Template Symmetry_Dialog() {
    LTCX_UI::Dialog_Template t;
    t.id = Id::Symmetry_Dialog;
    t.caption = "Symmetry Operators";
    t.width = 260;
    t.height = 220;
    using K = LTCX_UI::Control_Kind;
    t.controls = {{1001, K::Label, "List of Symmetry Operators (user-defined Space Group)", 8, 6, 240, 10},
                  {Id::Operator_List, K::Text_Box, "", 8, 20, 244, 170},
                  {1, K::Default_Push_Button, "OK", 140, 198, 50, 14},
                  {2, K::Push_Button, "Cancel", 200, 198, 50, 14}};
    return t;
}

std::string Symmetry_Operator_List(const GValdris_Data& d) {
    std::string s;
    const auto& ops = d.group_read.SymopSymb;
    // Bounded by the list as well as by the multiplicity, so a multiplicity larger than the number
    // of stored operators cannot read past the end.
    for (int k = 0; k < d.group_read.Multiplicity && std::size_t(k) < ops.size(); ++k) {
        // The separator goes before each operator but the first, so the text has none at its end:
        // two operators x,y,z and -x,-y,-z give "Symm  x,y,z", one end_of_line, then "Symm
        // -x,-y,-z".
        if (k > 0) s += d.end_of_line;
        s += "Symm  " + std::string(LTCX_Text::Trimmed(ops[std::size_t(k)]));
    }
    return s;
}

// Resets the job and leaves the application's own settings, such as program_command, end_of_line
// and vesta_path, which assigning a whole new object would lose. Only the data change; the form
// shows them after Fill_Form.
void Clear_Data(GValdris_Data& d) {
    // Source of the defaults that are not blank, so they are written once, in the struct: the
    // tolerance, for example, goes back to "   30.00".
    const GValdris_Data fresh;
    d.code.clear();
    d.path.clear();
    d.working_directory.clear();
    d.restraints_file = fresh.restraints_file;
    d.title.clear(), d.space_group.clear(), d.cell.clear();
    d.user_symmetry = false;
    d.tolerance = fresh.tolerance, d.dmax = fresh.dmax, d.restraint_limits = fresh.restraint_limits;
    d.distances = d.restraints = d.soft_bvs = d.percolation = 0;
    d.percolation_energy = fresh.percolation_energy;
    d.map_line.clear();
    d.n_atoms = 0, d.atoms.clear();
    d.n_parameters = 0, d.parameters_present = false, d.parameters.clear();
    d.n_commands = 0, d.commands_present = false, d.commands.clear();
    // The records of the last structure go too; otherwise Symmetry_Operator_List would still list
    // the operators of the job just cleared.
    d.lines_read = {};
    d.atoms_read = {};
    d.group_read = {};
    d.cell_read = {};
}

// Copies the data to the form without changing them. The form is selected first because the calls
// that follow name only a field, not the form it is in.
void Fill_Form(LTCX_UI::Kit& kit, GValdris_Data& d) {
    kit.Form_Select(Id::Form);
    kit.Form_Put_Text(Id::Code, d.code);
    kit.Form_Put_Text(Id::Restraints_File, d.restraints_file);
    kit.Form_Put_Check(Id::User_Symmetry, d.user_symmetry);
    // With the error code, current_path does not throw when the current folder cannot be found; it
    // returns an empty path and the field is left blank.
    std::error_code ec;
    kit.Form_Put_Text(Id::Working_Directory,
                      d.working_directory.empty() ? std::filesystem::current_path(ec).string() : d.working_directory);
    kit.Form_Put_Text(Id::Title, d.title);
    kit.Form_Put_Text(Id::Space_Group, d.space_group);
    kit.Form_Put_Text(Id::Cell, d.cell);
    kit.Form_Put_Text(Id::Tolerance, d.tolerance);
    kit.Form_Put_Text(Id::Dmax, d.dmax);
    kit.Form_Put_Text(Id::Restraint_Limits, d.restraint_limits);
    kit.Form_Put_Check(Id::Distances, d.distances == 1);
    kit.Form_Put_Check(Id::Restraints, d.restraints == 1);
    kit.Form_Put_Check(Id::Soft_BVS, d.soft_bvs == 1);
    kit.Form_Put_Check(Id::Percolation, d.percolation == 1);
    kit.Form_Put_Text(Id::Percolation_Energy, d.percolation_energy);
    // Values other than 1 and 2 select No_Map, and in the next line values other than 2 and 3
    // select No_Ascii, so one button of each set is always chosen. Read_And_Check holds the
    // reverse mapping, and the two must change together.
    kit.Form_Put_Radio(d.map_type == 1 ? Id::BVS_Map : d.map_type == 2 ? Id::BVEL_Map : Id::No_Map);
    kit.Form_Put_Radio(d.map_layout == 2 ? Id::XYZ_Format : d.map_layout == 3 ? Id::Jorren_Format : Id::No_Ascii);
    kit.Form_Put_Integer(Id::N_Atoms, d.n_atoms);
    Put_Grid(kit, Atom_Rows, d.atoms, d.n_atoms);
    kit.Form_Put_Text(Id::Map_Line, d.map_line);
    kit.Form_Put_Integer(Id::N_Parameters, d.n_parameters);
    Put_Grid(kit, Parameter_Rows, d.parameters, d.n_parameters);
    kit.Form_Put_Integer(Id::N_Commands, d.n_commands);
    Put_Grid(kit, Command_Rows, d.commands, d.n_commands);
    // Must come after the check boxes are put, because it reads their state from the form.
    Follow_Checks(kit);
}

// Works from the boxes on the form, not from GValdris_Data, so it also holds for a tick that has
// not been read into the data yet.
void Follow_Checks(LTCX_UI::Kit& kit) {
    kit.Form_Select(Id::Form);
    const auto on = [&](int field, bool b) { kit.Form_Field_State(field, b ? Field_State::Enabled : Field_State::Disabled); };
    on(Id::Restraint_Limits, kit.Form_Get_Check(Id::Restraints));
    on(Id::Percolation_Energy, kit.Form_Get_Check(Id::Percolation));
}

// Stores what it reads even when a check fails, and returns nothing: check_failed is the only sign
// that the data are incomplete.
void Read_And_Check(LTCX_UI::Kit& kit, GValdris_Data& d) {
    d.check_failed = false;
    kit.Form_Select(Id::Form);
    d.code = Text_Of(kit, Id::Code);
    if (d.code.empty()) Error(kit, d, "Codefil is not defined");
    d.restraints_file = Text_Of(kit, Id::Restraints_File);
    const std::string wd = Text_Of(kit, Id::Working_Directory);
    // A blank field does not erase the folder already known; the earlier value stays.
    if (!wd.empty()) d.working_directory = wd;
    // Path_In_Work is given the whole data, so the code and the working directory have to be
    // stored before this call.
    d.path = Path_In_Work(d, d.code);
    d.title = Text_Of(kit, Id::Title);
    d.user_symmetry = kit.Form_Get_Check(Id::User_Symmetry);
    // With the operator list ticked, the space group field is neither read nor required, and
    // d.space_group keeps its earlier value.
    if (!d.user_symmetry) {
        d.space_group = Text_Of(kit, Id::Space_Group);
        if (d.space_group.empty()) Error(kit, d, "Space Group is not defined");
    }
    d.cell = Text_Of(kit, Id::Cell);
    // Taken without Text_Of, so leading blanks survive, as in the padded defaults of the struct.
    d.tolerance = kit.Form_Get_Text(Id::Tolerance);
    d.dmax = kit.Form_Get_Text(Id::Dmax);
    d.restraint_limits = kit.Form_Get_Text(Id::Restraint_Limits);
    // The number fields go to the file as typed: what Valdris would read
    // otherwise ("1,5" as 1 and 5) is refused here, naming the field.
    for (const auto& [id, least, most] : {std::tuple{Id::Cell, 6, 6}, std::tuple{Id::Tolerance, 1, 1},
                                          std::tuple{Id::Dmax, 1, 2}, std::tuple{Id::Restraint_Limits, 2, 2},
                                          std::tuple{Id::Percolation_Energy, 1, 1}})
        if (const std::string why =
                LTCX_UI::Numbers_Refusal(kit.Form_Field_Name(id), kit.Form_Get_Text(id), least, most);
            !why.empty())
            Error(kit, d, why);
    // The ticks are kept as integers, 1 or 0, and Fill_Form compares them with 1.
    d.distances = kit.Form_Get_Check(Id::Distances);
    d.restraints = kit.Form_Get_Check(Id::Restraints);
    d.soft_bvs = kit.Form_Get_Check(Id::Soft_BVS);
    d.percolation = kit.Form_Get_Check(Id::Percolation);
    d.percolation_energy = kit.Form_Get_Text(Id::Percolation_Energy);
    // Each set of buttons is asked through one of its members, and the answer is the id of the
    // chosen one. With BVEL_Map chosen, `map` equals Id::BVEL_Map and map_type becomes 2, although
    // the question named BVS_Map.
    const int map = kit.Form_Get_Radio(Id::BVS_Map), layout = kit.Form_Get_Radio(Id::No_Ascii);
    d.map_type = map == Id::BVS_Map ? 1 : map == Id::BVEL_Map ? 2 : 3;
    d.map_layout = layout == Id::XYZ_Format ? 2 : layout == Id::Jorren_Format ? 3 : 1;
    int n = 0;
    // A count that cannot be read and a negative one both become 0. The test in the next line then
    // skips the grid, and the old atom lines are cleared below.
    d.n_atoms = kit.Form_Get_Integer(Id::N_Atoms, n) ? std::max(n, 0) : 0;
    if (d.n_atoms > 0 && !Get_Grid(kit, Atom_Rows, d.n_atoms, d.atoms))
        Error(kit, d, "Maybe some cells of the Atom information lines are not defined");
    if (d.n_atoms == 0) d.atoms.clear();
    d.map_line = Text_Of(kit, Id::Map_Line);
    // The map line is required only when a map is asked for; with map_type 3 it may stay blank.
    if (d.map_line.empty() && (d.map_type == 1 || d.map_type == 2))
        Error(kit, d, "For calculating a BVS/BVEL map the Number of divisions, etc. should be suplied!");
    // Held between 0 and 15: an entry of 20 is kept as 15, and -1 as 0.
    d.n_parameters = kit.Form_Get_Integer(Id::N_Parameters, n) ? std::clamp(n, 0, 15) : 0;
    d.parameters_present = d.n_parameters > 0;
    // Cleared before the test, because with a count of zero Get_Grid is not called and the
    // previous lines would otherwise stay.
    d.parameters.clear();
    if (d.parameters_present && !Get_Grid(kit, Parameter_Rows, d.n_parameters, d.parameters))
        Error(kit, d, "Maybe some cells of the BVS parameters grids are not defined");
    d.n_commands = kit.Form_Get_Integer(Id::N_Commands, n) ? std::clamp(n, 0, 15) : 0;
    d.commands_present = d.n_commands > 0;
    d.commands.clear();
    if (d.commands_present && !Get_Grid(kit, Command_Rows, d.n_commands, d.commands))
        Error(kit, d, "Maybe some cells of the KVW commands grids are not defined");
    kit.Form_Read_Failed();
}

// Takes the id of a count field, not of a grid; any other id returns without touching the form or
// the data.
void Resize_Grid(LTCX_UI::Kit& kit, GValdris_Data& d, int field) {
    const Grid_Kind* g = field == Id::N_Atoms        ? &Atom_Rows
                         : field == Id::N_Parameters ? &Parameter_Rows
                         : field == Id::N_Commands   ? &Command_Rows
                                                     : nullptr;
    if (!g) return;
    kit.Form_Select(Id::Form);
    int n = 0;
    if (!kit.Form_Get_Integer(field, n)) n = 0;
    kit.Form_Read_Failed();
    // The last branch of this choice and the next stands for N_Commands, which holds only because
    // other ids have already returned. Both are references, so the assignments below change the
    // data directly.
    std::vector<std::string>& lines = field == Id::N_Atoms ? d.atoms : field == Id::N_Parameters ? d.parameters : d.commands;
    int& count = field == Id::N_Atoms ? d.n_atoms : field == Id::N_Parameters ? d.n_parameters : d.n_commands;
    count = std::max(n, 0);
    if (count > 0) {
        // The stored lines are replaced by blanks, not lengthened or cut: going from 3 to 4 leaves
        // four empty strings. Text in the cells is not read here; Read_And_Check collects it from
        // the grid.
        lines.assign(std::size_t(count), std::string());
        kit.Form_Field_State(g->grid, Field_State::Enabled);
        kit.Grid_Rows(g->grid, count);
        Label_Rows(kit, *g, count);
    } else {
        lines.clear();
        // The disabled grid keeps a few rows instead of none: three for atoms, two for parameters
        // and commands.
        kit.Grid_Rows(g->grid, g->empty_rows);
        kit.Form_Field_State(g->grid, Field_State::Disabled);
    }
}

}  // namespace GValdris
