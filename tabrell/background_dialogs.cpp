// The background of one pattern: dialog 127 for a set of points joined by
// lines or cubic splines (with the import of a .bgr file), dialog 128 for
// the coefficients of the analytical kinds.
#include <cmath>
#include <fstream>
#include <string>

#include "math/string_numbers.hpp"
#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"
#include "math/line_ends.hpp"
#include "math/text_files.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

constexpr int Points_Dialog = 127, Coeffs_Dialog = 128;
// Nba 2 to 5 and -2 to -5 are other background kinds: a spline set needs six
// points to be read back as one.
constexpr int Min_Linear = 2, Min_Spline = 6;
using K = Form_Control_Kind;

}  // namespace

// Joins the stored size and sign into the one number the rest of the code switches on. A pattern
// with Nba 12 and Nba_Sign -1 gives -12, a spline set of twelve points.
int Signed_Nba(const Korvel::Pattern_Entry& p) { return p.Nba * p.Nba_Sign; }

// Inverse of Signed_Nba: -12 is stored as Nba 12 with Nba_Sign -1. Zero takes the sign 1, so the
// sign field never becomes zero and the product stays meaningful.
void Set_Signed_Nba(Korvel::Pattern_Entry& p, int nba) {
    p.Nba = std::abs(nba);
    p.Nba_Sign = nba < 0 ? -1 : 1;
}

namespace {

// One analytical background kind: the start of its caption, the frame title, and where its
// coefficients live. Each pair in grids names a grid and the globals entry of that grid's first
// coefficient; the others follow consecutively.
struct Coeff_Kind {
    int nba;
    const char* title;
    const char* group;
    std::vector<std::pair<int, int>> grids;  // grid, first entry of its six
};

// Kept at namespace scope because Kind_Of hands out its c_str(), a pointer that must outlive the
// returned Coeff_Kind.
const std::string Debye_Group = "Debye Polynomial (6 coeff + 6 dist. + 6 polyn. coeff.)";

// Maps a signed Nba to its layout. Any value without a case of its own, 0 included, takes the
// default: the six-coefficient polynomial in grid 1106, entries 14 to 19. The entries need not
// start at 14 in the first grid: for -1 the first grid begins at 26 and the third at 14.
Coeff_Kind Kind_Of(int nba) {
    switch (nba) {
    case 1: return {1, "Background read from file and transformed by 4 coefficients expression: ", "", {{1106, 14}}};
    case -1:
        return {-1, "Debye Polynomial (6 coeff + 6 dist. + 6 polyn. coeff.): ", Debye_Group.c_str(),
                {{1106, 26}, {1197, 32}, {1042, 14}}};
    case -3: return {-3, "12 Coefficients Polynomial Background: ", "Background Polynomial", {{1106, 14}, {1197, 20}}};
    case -4:
        return {-4, "18 Coefficients Fourier-Cosine series background: ", "Background Polynomial",
                {{1106, 14}, {1197, 20}, {1042, 26}}};
    case -5:
        return {-5, "24 Coefficients Chebychev polynomial background: ", "Background Polynomial",
                {{1106, 14}, {1197, 20}, {1042, 26}, {1043, 32}}};
    default: return {0, "6 Coefficients Polynomial Background: ", "", {{1106, 14}}};
    }
}

}  // namespace

// Flattens the layout of a kind into one record per coefficient. Each coefficient takes two grid
// columns, so the k-th sits in column 2k+1. For nba -3, the third coefficient of grid 1197 (k = 2)
// has column 5 and entry 22. Kind 1 has four coefficients instead of six, hence columns 1, 3, 5
// and 7.
std::vector<Background_Coeff> Background_Coeffs(int nba) {
    std::vector<Background_Coeff> r;
    for (const auto& [grid, first] : Kind_Of(nba).grids)
        for (int k = 0; k < (nba == 1 ? 4 : 6); ++k) r.push_back({grid, 2 * k + 1, first + k});
    return r;
}

// Builds the same four grids for every kind; only the caption and the frame title differ.
// Background_Coeffs_Dialog later disables those the kind does not use.
Form_Template Background_Coeffs_Form(int nba, int pattern) {
    const Coeff_Kind kind = Kind_Of(nba);
    Form_Template t;
    t.id = Coeffs_Dialog;
    t.caption = std::string(kind.title) + "Pattern " + std::to_string(pattern);
    t.width = 470;
    t.height = 190;
    t.controls = {Form_Item(1202, K::Group_Box, kind.group, 6, 4, 458, 160)};
    // The order fixes both the place on the form and the labels: grid g sits 36 units below the
    // one before and is labelled from d_6g, so 1042 (g = 2) shows d_12 to d_17. The labels follow
    // the position on the form, not the globals entry.
    const int grids[] = {1106, 1197, 1042, 1043};
    for (int g = 0; g < 4; ++g) {
        std::vector<std::string> labels;
        for (int k = 0; k < 6; ++k) labels.push_back("d_" + std::to_string(6 * g + k));
        t.controls.push_back(Code_Grid(grids[g], labels, "(g12.5)", 10, 14 + 36 * g, 450));
    }
    Add_Dialog_Buttons(t, 170);
    return t;
}

// Ties each coefficient cell to its value and code in the job, then leaves the editing to
// Run_Slot_Dialog. A pattern number outside 1 to npatt returns before anything is indexed.
void Background_Coeffs_Dialog(Editor& e, int pattern) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    if (pattern < 1 || pattern > job.npatt) return;
    const int nba = Signed_Nba(job.patt.pattern[std::size_t(pattern - 1)]);
    std::vector<Code_Slot> slots;
    for (const Background_Coeff& c : Background_Coeffs(nba)) {
        const std::size_t i = Korvel::Pattern_Globals::Index(c.entry, pattern);
        // The slot holds pointers into the job's own arrays, not copies, so those arrays must not
        // be resized while the dialog runs.
        slots.push_back({Coeffs_Dialog, c.grid, c.column, 1, &job.globals.value[i], &job.globals.code[i], "(g12.5)"});
    }
    if (!kit.Form_Load(Background_Coeffs_Form(nba, pattern))) return;
    // A grid that no slot refers to does not belong to this kind and is disabled as a whole.
    for (int grid : {1106, 1197, 1042, 1043}) {
        kit.Grid_Rows(grid, 1);
        kit.Grid_Label_Row(grid, 1, "Coefficients");
        bool used = false;
        for (const Code_Slot& s : slots) used = used || s.grid == grid;
        if (!used) kit.Form_Field_State(grid, Field_State::Disabled);
    }
    // Kind 1 fills only four of the six column pairs, columns 1 to 8. The last two pairs, 9 to 12,
    // have no slot behind them and are disabled cell by cell.
    if (nba == 1)
        for (int column = 9; column <= 12; ++column) kit.Grid_Cell_State(1106, column, 1, Field_State::Disabled);
    Put_Code_Slots(e, slots);
    Slot_Dialog d;
    d.form = Coeffs_Dialog, d.help = "dialog_refpatbackground.htm", d.click_format = "(g12.5)", d.cells = slots;
    Run_Slot_Dialog(e, d);
}

// ------------------------------------------------------------ points

int Import_Background_Points(Editor& e, const std::string& path, int pattern, bool& clipped,
                             std::vector<int>* passed_over) {
    // Set before the early returns, so the caller gets a defined flag even when nothing is read.
    clipped = false;
    if (path.find_first_not_of(' ') == std::string::npos || pattern < 1 || pattern > e.job->npatt) return 0;
    std::ifstream in(path);
    if (!in) return 0;
    Korvel::Pattern_Entry& p = e.job->patt.pattern[std::size_t(pattern - 1)];
    // The size of Bkg_Pos is the limit on points; the same limit bounds the point count in the
    // dialog.
    const int max_points = int(p.Bkg_Pos.size());
    int n = 0;
    bool with_codes = false;
    std::string line;
    float vet[8];
    int ivet[8];
    int number = 0, last_count = 0;
    // A line of values that do not read is passed over; its number is kept
    // for the message.
    auto pass = [&] {
        if (passed_over) passed_over->push_back(number);
    };
    while (LTCX_Lines::Get_Line(in, line)) {
        // Counts every line, blank and comment lines too, so the numbers reported match those a
        // text editor shows.
        ++number;
        const bool unended = in.eof();  // the file ends inside this line
        // A file with CR LF line ends leaves the carriage return on the line; it is dropped before
        // the text is parsed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The plotters write their points right-justified in fixed fields,
        // so a line led by blanks is a point; a comment is "!" after them.
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '!') continue;
        int count = 0;
        LTCX_String_Utilities::GetNum(line, vet, ivet, count);
        // A word after the numbers (a code written nan, inf or 1x0) stops
        // the reading there: the point would be taken without its code.
        if (LTCX_String_Utilities::ERR_String || (count != 2 && count != 3)) {
            pass();
            continue;
        }
        // A file cut inside its last line: fewer numbers than the point
        // before it gave (its code, or digits of its value, lost).
        if (unended && count < last_count) {
            pass();
            continue;
        }
        last_count = count;
        // vet[2] is looked at only when three numbers were read, since otherwise this line did not
        // set it.
        if (!std::isfinite(vet[0]) || !std::isfinite(vet[1]) || (count == 3 && !std::isfinite(vet[2]))) {
            pass();
            continue;
        }
        // Tested only after the line has proved to be a valid point, so comments, blanks or bad
        // lines after a full set do not raise the clipped flag.
        if (n == max_points) {
            clipped = true;
            break;
        }
        ++n;
        p.Bkg_Pos[std::size_t(n - 1)] = vet[0];
        // Positions go to Bkg_Pos, but values and codes go to the globals: point 1 uses entry 14,
        // point 2 entry 15. These entries also serve the analytical coefficients, so Nba decides
        // how they are read. Nba itself is not changed here.
        const std::size_t g = Korvel::Pattern_Globals::Index(13 + n, pattern);
        e.job->globals.value[g] = vet[1];
        // A point without a third number gets code 0, which also clears any code left in that
        // entry.
        e.job->globals.code[g] = count == 3 ? vet[2] : 0.0f;
        with_codes = with_codes || count == 3;
    }
    // The size is the number of points kept and the sign tells whether any of them carried a code:
    // seven points, one with a code, give -7. Zero means none were kept, or the file did not open.
    return with_codes ? -n : n;
}

// Lays out the points dialog: the method radios, the point count, the import button and a grid
// whose rows are added later by Points_Run::Rows.
Form_Template Background_Points_Form(int nba, int pattern) {
    Form_Template t;
    t.id = Points_Dialog;
    t.caption = std::string(nba >= 1 ? "Linear interpolation between a set of Background Points: "
                                     : "Interpolation by Cubic splines between a set of Background Points: ") +
                "Pattern " + std::to_string(pattern);
    t.width = 300;
    t.height = 300;
    Form_Control grid = Form_Item(1201, K::Grid, "", 6, 60, 288, 210);
    for (const char* h : {"2Theta", "Counts"}) {
        Grid_Column c;
        c.title = h, c.kind = Grid_Column_Kind::Real, c.format = "(f12.3)", c.width = 60;
        grid.columns.push_back(c);
    }
    // Third column, the code box of the row. Columns 1 and 2 hold position and counts; the rest of
    // the dialog addresses them by these numbers.
    Grid_Column box;
    box.kind = Grid_Column_Kind::Check_Box, box.width = 14;
    grid.columns.push_back(box);
    t.controls = {Form_Item(1203, K::Group_Box, "Interpolation Method", 6, 4, 150, 40),
                  Form_Item(1198, K::Radio_Button, "Linear Interpolation", 12, 16, 140, 10),
                  Form_Item(1199, K::Radio_Button, "Cubic Splines Interpolation", 12, 28, 140, 10),
                  Form_Item(1204, K::Label, "Number of Points:", 166, 12, 70, 10),
                  Form_Item(1200, K::Integer_Spin, "", 236, 10, 50, 14),
                  Form_Item(1506, K::Push_Button, "Import from Background File", 166, 30, 128, 16),
                  grid};
    Add_Dialog_Buttons(t, 278);
    return t;
}

namespace {

// State of one run of the points dialog. The grid is the working copy while the user edits, and Ok
// carries it back to the job. linear mirrors the method in force and must be set before Fill,
// which draws the cells by it.
struct Points_Run {
    Editor& e;
    int pattern;
    bool linear = true;
    Korvel::Pattern_Entry& p;
    // Indexes the pattern list at once, so the pattern number must have been checked before
    // construction.
    Points_Run(Editor& ed, int n) : e(ed), pattern(n), p(ed.job->patt.pattern[std::size_t(n - 1)]) {}
    int Max_Points() const { return int(p.Bkg_Pos.size()); }
    // Value and Code take the 1-based row number and use the same entries as the import: row 1 is
    // entry 14.
    float& Value(int i) { return e.job->globals.value[Korvel::Pattern_Globals::Index(13 + i, pattern)]; }
    float& Code(int i) { return e.job->globals.code[Korvel::Pattern_Globals::Index(13 + i, pattern)]; }

    // Resizes the grid and relabels its rows without touching the job. Method is run again because
    // the box state is set row by row and new rows need it too.
    void Rows(int n) {
        Kit& kit = e.kit;
        kit.Grid_Rows(1201, n);
        for (int i = 1; i <= n; ++i) kit.Grid_Label_Row(1201, i, Fmt_Row(i));
        Method(linear, n);
    }
    static std::string Fmt_Row(int i) {
        // Pads to three characters, so 7 becomes two blanks and a 7. The size test keeps the
        // unsigned subtraction from wrapping for numbers of four digits or more.
        std::string s = std::to_string(i);
        return std::string(s.size() < 3 ? 3 - s.size() : 0, ' ') + s;
    }
    // Column 3 and the buttons are live for the linear method only.
    void Method(bool lin, int n) {
        Kit& kit = e.kit;
        linear = lin;
        // The radio is set here too, so it agrees with linear when the method is changed by code,
        // as after an import, and not by a click.
        kit.Form_Put_Radio(lin ? 1198 : 1199);
        for (int i = 1; i <= n; ++i) kit.Grid_Cell_State(1201, 3, i, lin ? Field_State::Enabled : Field_State::Disabled);
        for (int id : {1342, 1343}) kit.Form_Field_State(id, lin ? Field_State::Enabled : Field_State::Disabled);
    }
    // Shows the first n points of the job, replacing what the grid held. The codes are counted
    // once before the loop, since the state of each cell is judged against the codes of the whole
    // job.
    void Fill(int n) {
        Kit& kit = e.kit;
        kit.Form_Put_Integer(1200, n);
        Rows(n);
        const Code_Counts counts = Count_Codes(*e.job);
        for (int i = 1; i <= n; ++i) {
            kit.Grid_Put_Real(1201, 1, i, p.Bkg_Pos[std::size_t(i - 1)], "(f12.3)");
            if (linear) Put_Code_Cell(kit, 1201, 2, i, Value(i), Code_State(counts, Code(i)), "(f12.3)");
            else kit.Grid_Put_Real(1201, 2, i, Value(i), "(f12.3)");
        }
    }
    // Number of points asked for in the spin field. A field that does not read counts as 0, which
    // falls below both minimums, and the clamp keeps every row index within Bkg_Pos.
    int Count() {
        int n = 0;
        if (!e.kit.Form_Get_Integer(1200, n)) n = 0;
        e.kit.Form_Read_Failed();
        return std::clamp(n, 0, Max_Points());
    }
    // Lets the user choose a file, loads its points and redraws the grid. The points dialog is
    // selected again after each box, before the grid is used.
    void Import() {
        Kit& kit = e.kit;
        const std::string sep(1, e.set.separator);
        const File_Choice c = kit.Select_Open_File({"Importing Background File", "Background Input File|*.bgr|",
                                                    e.set.last_folder + sep + "*.bgr", e.set.last_folder});
        kit.Form_Select(Points_Dialog);
        if (!c.confirmed) return;
        // A folder opens as a stream of nothing and a device as a line that
        // never ends: a file that is no text is named before it is read.
        if (const std::string why = LTCX_Text_Files::Refusal(c.path); !why.empty()) {
            MW::Show_Error_Message(kit, e.boxes, why);
            kit.Form_Select(Points_Dialog);
            return;
        }
        bool clipped = false;
        std::vector<int> passed;
        const int got = Import_Background_Points(e, c.path, pattern, clipped, &passed);
        kit.Form_Select(Points_Dialog);
        // Zero points alone is no error: the file is opened again to tell one that cannot be read
        // from one without points. The latter goes on to Fill(0), which leaves a grid of no rows.
        if (got == 0 && !std::ifstream(c.path)) {
            MW::Show_Error_Message(kit, e.boxes, "The background file " + c.path + " cannot be read");
            kit.Form_Select(Points_Dialog);
            return;
        }
        if (!passed.empty()) {
            std::string lines;
            for (int l : passed) lines += (lines.empty() ? "" : ", ") + std::to_string(l);
            MW::Show_Warning_Message(kit, e.boxes,
                                     "Lines of " + c.path + " that do not read as a background point are passed over: "
                                     "line " + lines);
            kit.Form_Select(Points_Dialog);
        }
        if (clipped)
            MW::Show_Warning_Message(kit, e.boxes,
                                     "Only the first " + std::to_string(Max_Points()) + " background points are kept");
        kit.Form_Select(Points_Dialog);
        linear = got >= 0;
        Fill(std::abs(got));
    }
    // Reads every row; stores them (and Nba) only when all read.
    bool Ok() {
        Kit& kit = e.kit;
        const int n = Count();
        const bool lin = kit.Form_Get_Radio(1198) == 1198;
        // The minimum depends on the method because the signed count becomes Nba. A spline set of
        // four points would be stored as -4, which Kind_Of takes for the Fourier-cosine series.
        if (n < (lin ? Min_Linear : Min_Spline)) {
            MW::Show_Error_Message(kit, e.boxes, lin ? "You need 2 points as minimum" : "You need 6 points as minimum");
            kit.Form_Select(Points_Dialog);
            return false;
        }
        const std::size_t rows = std::size_t(n);
        // Rows are gathered here first, so a failure in a late row leaves the job as it was.
        std::vector<float> pos(rows), val(rows), code(rows);
        kit.Form_Read_Failed();
        bool ok = true;
        for (int i = 1; i <= n; ++i) {
            double x = 0, y = 0;
            // The read stands left of && so that it is still made after an earlier row has failed.
            ok = kit.Grid_Get_Real(1201, 1, i, x) && ok;
            ok = kit.Grid_Get_Real(1201, 2, i, y) && ok;
            ok = ok && std::isfinite(x) && std::isfinite(y);
            pos[std::size_t(i - 1)] = float(x), val[std::size_t(i - 1)] = float(y);
            // Starts from the stored code. Under splines the box is not read, so the code goes
            // back unchanged.
            code[std::size_t(i - 1)] = Code(i);
            // A set box keeps a numbered code (its constraint), as in every grid.
            if (lin) Get_Code_Cell(kit, 1201, 3, i, code[std::size_t(i - 1)]);
        }
        if (kit.Form_Read_Failed() || !ok) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
            kit.Form_Select(Points_Dialog);
            return false;
        }
        for (int i = 1; i <= n; ++i) {
            p.Bkg_Pos[std::size_t(i - 1)] = pos[std::size_t(i - 1)];
            Value(i) = val[std::size_t(i - 1)];
            Code(i) = code[std::size_t(i - 1)];
        }
        // The point count doubles as the background kind: eight linear points store 8, eight
        // spline points -8.
        Set_Signed_Nba(p, lin ? n : -n);
        e.st.modified = true;
        return true;
    }
};

}  // namespace

// Runs the points dialog until it is accepted, cancelled or closed. Cells and the count are edited
// in the form; OK stores them through Points_Run::Ok.
void Background_Points_Dialog(Editor& e, int pattern) {
    Kit& kit = e.kit;
    if (pattern < 1 || pattern > e.job->npatt) return;
    Points_Run r(e, pattern);
    const int nba = Signed_Nba(r.p);
    if (!kit.Form_Load(Background_Points_Form(nba, pattern))) return;
    kit.Form_Integer_Range(1200, Min_Linear, r.Max_Points());
    // A stored Nba larger than the array is cut to its size, so Fill cannot index past Bkg_Pos.
    const int n = std::min(std::abs(nba), r.Max_Points());
    if (n == 0) {
        for (int id : {1201, 1342, 1343}) kit.Form_Field_State(id, Field_State::Disabled);
    } else {
        r.linear = nba >= 1;
        r.Fill(n);
    }
    kit.Form_Show(Form_Place::Semi_Modeless);
    // Change reports are turned on only after the form is filled and shown, and off again before
    // it is unloaded.
    kit.Form_Report_Changes(true, false);
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        if (m.kind == Form_Message_Kind::Close_Request) break;
        kit.Form_Select(Points_Dialog);
        if (m.kind == Form_Message_Kind::Field_Changed) {
            // A change in the grid is known by m.control, while a change in the other fields is
            // known by m.value1.
            if (m.control == 1201) {
                if (r.linear) Grid_Code_Click(e, m, 3, "(f12.3)");
            } else if (m.value1 == 1200) {
                // A new count only adds or removes grid rows; Nba follows when Ok stores the set.
                r.Rows(r.Count());
            } else if (m.value1 == 1199) {
                // The click has already moved the radio. With fewer than six points it is put back
                // to linear, and r.linear was never changed.
                if (r.Count() >= Min_Spline) r.Method(false, r.Count());
                else {
                    MW::Show_Error_Message(kit, e.boxes, "You need 6 points as minimum");
                    kit.Form_Select(Points_Dialog);
                    kit.Form_Put_Radio(1198);
                }
            } else if (m.value1 == 1198) {
                const int count = r.Count();
                if (count >= Min_Linear) {
                    r.Method(true, count);
                    // The boxes as they stand decide the colours.
                    for (int i = 1; i <= count; ++i) {
                        // The box is read into a scratch code, so switching the method recolours
                        // the cells without writing to the job's codes.
                        float scratch = 0.0f;
                        Get_Code_Cell(kit, 1201, 3, i, scratch);
                        double v = 0;
                        // A cell whose value does not read is left as it is.
                        if (kit.Grid_Get_Real(1201, 2, i, v))
                            Put_Code_Cell_Simple(kit, 1201, 2, i, v, scratch, "(f12.3)");
                        kit.Form_Read_Failed();
                    }
                } else {
                    MW::Show_Error_Message(kit, e.boxes, "You need 2 points as minimum");
                    kit.Form_Select(Points_Dialog);
                    kit.Form_Put_Radio(1199);
                }
            }
            continue;
        }
        if (m.kind != Form_Message_Kind::Push_Button) continue;
        // When Ok refuses, no later test matches button 1, so the loop goes on and the user can
        // correct the entries. Button 2 leaves without calling Ok.
        if (m.value1 == 9) Show_Help(e, "dialog_refpatbackground.htm");
        else if (m.value1 == 2) break;
        else if (m.value1 == 1 && r.Ok()) break;
        else if ((m.value1 == 1342 || m.value1 == 1343) && r.linear)
            Set_All_Codes(kit, 1201, 3, 3, m.value1 == 1342, "(f12.3)");
        else if (m.value1 == 1506) r.Import();
    }
    // Every way out of the loop comes through here, so the form is unloaded once whether it was
    // accepted or not.
    kit.Form_Select(Points_Dialog);
    kit.Form_Report_Changes(false, false);
    kit.Form_Unload();
}

}  // namespace Tabrell
