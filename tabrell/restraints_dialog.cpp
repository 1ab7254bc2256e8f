// Dialog 139, the restraints of the job: the range limits (294) and linear
// restraints (296) of refined parameters, chosen by their names, and on the
// pages 297, 311 and 312 the soft distance, angle and moment restraints of
// the phase the phase spin shows. The pages of the phases are read into a
// copy as the spin moves; everything is stored together on OK, once every
// page reads; the angle and moment pages are read only when enabled for the
// phase's structure kind.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "model/kvc_model.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_words.hpp"
#include "symmetry/tabulated_rotations.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

// The hexagonal frames as the dialog writes them (the cubic ones are the
// library's texts).
const std::array<const char*, 12> Hexagonal_Part_Texts{
    "( x,    y, z)",   "(  -y, x-y, z)", "(-x+y,-x  , z)",   "(-x   ,   -y, z)", "(   y,-x+y, z)", "( x-y, x  , z)",
    "(    y, x  ,-z)", "( x-y,   -y,-z)", "(-x   ,-x+y,-z)", "(   -y,-x   ,-z)", "(-x+y,   y,-z)", "( x   , x-y,-z)"};

}  // namespace

// Codes 1 to 24 come from the library's table and 25 to 36 from the hexagonal one, so 26 gives the
// second hexagonal text. Other codes, 0 included, give an empty text, which Rotation_Of relies on
// to keep such codes.
std::string Rotation_Part_Text(int code) {
    if (code >= 1 && code <= 24) return std::string(LTCX_Crystallographic_Symmetry::Rotation_Texts_Cub[std::size_t(code - 1)]);
    if (code >= 25 && code <= 36) return Hexagonal_Part_Texts[std::size_t(code - 25)];
    return "";
}

// The blank and the two headings shift the positions: code 1 is the third entry and code 25 the
// twenty-eighth. A choice is therefore turned back into its code by text, in Code_Of_Text, and not
// by its place in the list.
std::vector<std::string> Rotation_Part_Options() {
    std::vector<std::string> o = {"", "Non-Hexagonal Frames"};
    for (int c = 1; c <= 24; ++c) o.push_back(Rotation_Part_Text(c));
    o.push_back("Hexagonal Frames");
    for (int c = 25; c <= 36; ++c) o.push_back(Rotation_Part_Text(c));
    return o;
}

namespace {

using K = Form_Control_Kind;
using C = Grid_Column_Kind;
// The page ids also serve as the first part of the keys in Restraints_View::shown, which is how
// Fill_Phase tells the phase pages from the limit and linear pages.
constexpr int Dialog = 139, Tabs = 1508, Limits_Page = 294, Linear_Page = 296, Distance_Page = 297,
              Angle_Page = 311, Moment_Page = 312;
constexpr int Phase_Spin = 1507, Phase_Name = 1254;
constexpr int Distance_Count = 1256, Angle_Count = 1257, Moment_Count = 1258;
constexpr int Distance_Grid = 1320, Angle_Grid = 1319, Moment_Grid = 1261;
// The usual upper limit of the count spins. A job that already holds more rows widens the range,
// so that its rows are not cut off.
constexpr int Max_Rows = 100;
constexpr int Limit_Count = 1214, Limit_Grid = 1215, Linear_Count = 1371, Linear_Grid = 1427;

Grid_Column Col(const std::string& title, C kind, int width, const std::string& format = {}) {
    Grid_Column c;
    c.title = title, c.kind = kind, c.width = width, c.format = format;
    return c;
}

Form_Control Grid_Of(int id, std::vector<Grid_Column> columns, int y) {
    Form_Control g = Form_Item(id, K::Grid, "", 6, y, 470, 170);
    g.columns = std::move(columns);
    return g;
}

// The phase spin and name, a count and its grid.
Form_Template Phase_Page(int id, const std::string& caption, int count, const std::string& count_text, Form_Control grid) {
    Form_Template t;
    t.id = id;
    t.caption = caption;
    // The label of a count takes the count's id plus 1000, so 1256 goes with 2256. New controls on
    // these pages have to stay clear of those ids.
    t.controls = {Form_Item(1506, K::Label, "Phase:", 6, 8, 30, 10),
                  Form_Item(Phase_Spin, K::Integer_Spin, "", 40, 6, 36, 14),
                  Form_Item(Phase_Name, K::Edit_Field, "", 84, 6, 390, 14),
                  Form_Item(count + 1000, K::Label, count_text, 6, 26, 160, 10),
                  Form_Item(count, K::Integer_Spin, "", 170, 24, 40, 14),
                  std::move(grid)};
    return t;
}

// Writes the three values one after another in fields of equal width. The digits beyond the
// decimals are lost in the text, which is why Translation_Of goes back to the stored values when
// the cell was not touched.
std::string Translation_Text(const std::array<float, 3>& t, int width, int decimals) {
    std::string s;
    for (float x : t) s += LTCX_Format::Fmt_F(x, width, decimals);
    return s;
}

// Three reals of a text, apart by blanks or commas; false unless there are
// exactly three numbers, each a whole word ("0.2 5" is two, "0x1" none).
bool Three_Reals(const std::string& text, std::array<float, 3>& out) {
    std::array<float, 3> v{};
    std::size_t n = 0;
    for (std::size_t k = 0; k < text.size();) {
        const std::size_t b = text.find_first_not_of(" ,\t", k);
        if (b == std::string::npos) break;
        const std::size_t e = std::min(text.find_first_of(" ,\t", b), text.size());
        // A fourth word fails before v is written past its end. Since the numbers go to v first,
        // out keeps its old contents on failure.
        if (n == v.size() || !LTCX_Number_Words::Read_Real(std::string_view(text).substr(b, e - b), v[n++])) return false;
        k = e;
    }
    if (n != v.size()) return false;
    out = v;
    return true;
}

// Returns 0 for a blank, for the two headings and for any text that is not an option, which
// callers take as no valid choice.
int Code_Of_Text(const std::string& text) {
    for (int c = 1; c <= 36; ++c)
        if (text == Rotation_Part_Text(c)) return c;
    return 0;
}

// The state shared by the fill and read functions while the dialog is open. The fill functions
// record what each text cell showed, and the read functions use that record to tell an edited cell
// from one left alone, so that rounding or shortening on screen does not change stored values.
struct Restraints_View {
    Editor& e;
    // The working copy of the soft restraints, one entry per phase. Moving the phase spin updates
    // this copy, and the job receives it on OK.
    std::array<Korvel::Soft_Constraints, Korvel::NPHT> work;
    Shown_Fields fields;
    // The text cells as filled, keyed by page, grid, column and row. Numeric cells are followed by
    // fields instead.
    std::map<std::array<int, 4>, std::string> shown;
    // The 1-based phase whose rows the phase pages now show. Read_Phase stores under this number,
    // so it must not change until the page has been read.
    int phase = 1;
    // The variable options: blank, then the refined parameters by kind.
    Param_Name_List names;
    std::vector<std::string> variables;
    // Leads from the name chosen in a cell to the parameter's number; variable_of leads the other
    // way.
    std::map<std::string, int> variable_number;
    explicit Restraints_View(Editor& ed) : e(ed), fields(ed.kit) {}
    std::map<int, std::string> variable_of;  // the first option of each number
    // Gives an empty text for a number that is not among the options, so such a parameter shows as
    // a blank cell.
    std::string Variable_Of(int n) const {
        const auto it = variable_of.find(n);
        return it == variable_of.end() ? std::string() : it->second;
    }
    // Decides which of the angle and moment pages applies to a phase: absolute Jbt 1 or 5 takes
    // moments, anything else angles. Filling and reading both ask here, so they agree on the page.
    bool Moments(int p) const {
        const int j = std::abs(e.job->stfac.phase[std::size_t(p - 1)].Jbt);
        return j == 1 || j == 5;
    }
    void Put_Text(int page, int grid, int column, int row, const std::string& text) {
        e.kit.Grid_Put_Text(grid, column, row, text);
        // The text is read back from the grid instead of being kept as passed in, so a change the
        // grid makes to it does not later look like an edit.
        shown[{page, grid, column, row}] = e.kit.Grid_Get_Text(grid, column, row);
    }
    // True when the cell still holds what it was filled with. A cell that was never filled counts
    // as changed.
    bool Shown(int page, int grid, int column, int row) {
        const auto it = shown.find({page, grid, column, row});
        return it != shown.end() && it->second == e.kit.Grid_Get_Text(grid, column, row);
    }
};

// Sets the number of rows and disables a grid that has none.
void Rows(Kit& kit, int grid, int n) {
    kit.Grid_Rows(grid, n);
    kit.Form_Field_State(grid, n > 0 ? Field_State::Enabled : Field_State::Disabled);
}

// Shows phase p of the working copy on the three phase pages, including the one that is disabled.
// It overwrites the cells, so edits have to be taken by Read_Phase first; p has to lie between 1
// and the number of phases.
void Fill_Phase(Restraints_View& v, int p) {
    Kit& kit = v.e.kit;
    v.phase = p;
    // What the phase pages showed goes; the limit and linear pages keep theirs.
    std::erase_if(v.shown, [](const auto& x) { return x.first[0] != Limits_Page && x.first[0] != Linear_Page; });
    const Korvel::Soft_Constraints& s = v.work[std::size_t(p - 1)];
    const int nph = Korvel::Job_Phase_Count(*v.e.job);
    for (int page : {Distance_Page, Angle_Page, Moment_Page}) {
        kit.Form_Select(page);
        kit.Form_Field_Colour(Phase_Spin, Count_Spin_Colour);
        kit.Form_Integer_Range(Phase_Spin, 1, nph);
        kit.Form_Put_Integer(Phase_Spin, p);
        kit.Form_Put_Text(Phase_Name, v.e.job->phase.phase[std::size_t(p - 1)].Name);
    }
    kit.Form_Select(Distance_Page);
    const int nd = int(s.Dist.size());
    kit.Form_Field_Colour(Distance_Count, Count_Spin_Colour);
    // A phase with 120 distances gets the range 0 to 120, and one with 5 gets 0 to 100.
    kit.Form_Integer_Range(Distance_Count, 0, std::max(Max_Rows, nd));
    kit.Form_Put_Integer(Distance_Count, nd);
    Rows(kit, Distance_Grid, nd);
    for (int r = 1; r <= nd; ++r) {
        const Korvel::Distance_Constraint& d = s.Dist[std::size_t(r - 1)];
        v.Put_Text(Distance_Page, Distance_Grid, 1, r, d.Label[0]);
        v.Put_Text(Distance_Page, Distance_Grid, 2, r, d.Label[1]);
        // The sign of Op goes to the "C" box and its size to the text: -27 shows the text of code
        // 27 with the box checked. Rotation_Of puts the two together again.
        const int code = std::abs(d.Op);
        v.Put_Text(Distance_Page, Distance_Grid, 3, r, Rotation_Part_Text(code));
        kit.Grid_Put_Check(Distance_Grid, 4, r, d.Op < 0);
        v.Put_Text(Distance_Page, Distance_Grid, 5, r, Translation_Text(d.T, 9, 4));
        v.fields.Put_Cell(Distance_Grid, 6, r, d.Dist, "(f8.4)");
        v.fields.Put_Cell(Distance_Grid, 7, r, d.Sigma, "(f8.4)");
    }
    const bool moments = v.Moments(p);
    // The tab control belongs to the main form, so that form is selected before pages are enabled
    // or disabled.
    kit.Form_Select(Dialog);
    kit.Form_Tab_Page_Enabled(Tabs, Angle_Page, !moments);
    kit.Form_Tab_Page_Enabled(Tabs, Moment_Page, moments);
    kit.Form_Select(Angle_Page);
    // A phase that takes moments shows no angle rows, but its stored angles stay in the working
    // copy, because Read_Phase does not touch the list of the disabled page.
    const int na = moments ? 0 : int(s.Ang.size());
    kit.Form_Field_Colour(Angle_Count, Count_Spin_Colour);
    kit.Form_Integer_Range(Angle_Count, 0, std::max(Max_Rows, na));
    kit.Form_Put_Integer(Angle_Count, na);
    Rows(kit, Angle_Grid, na);
    for (int r = 1; r <= na; ++r) {
        const Korvel::Angle_Constraint& a = s.Ang[std::size_t(r - 1)];
        for (int k = 0; k < 3; ++k) v.Put_Text(Angle_Page, Angle_Grid, k + 1, r, a.Label[std::size_t(k)]);
        for (int k = 0; k < 2; ++k) {
            const int op = k == 0 ? a.Op2 : a.Op3, code = std::abs(op);
            v.Put_Text(Angle_Page, Angle_Grid, 4 + 2 * k, r,
                       Rotation_Part_Text(code));
            kit.Grid_Put_Check(Angle_Grid, 5 + 2 * k, r, op < 0);
        }
        v.Put_Text(Angle_Page, Angle_Grid, 8, r, Translation_Text(a.T2, 11, 5));
        v.Put_Text(Angle_Page, Angle_Grid, 9, r, Translation_Text(a.T3, 11, 5));
        v.fields.Put_Cell(Angle_Grid, 10, r, a.Angle, "(f8.4)");
        v.fields.Put_Cell(Angle_Grid, 11, r, a.Sigma, "(f8.4)");
    }
    kit.Form_Select(Moment_Page);
    const int nm = moments ? int(s.Mom.size()) : 0;
    kit.Form_Field_Colour(Moment_Count, Count_Spin_Colour);
    kit.Form_Integer_Range(Moment_Count, 0, std::max(Max_Rows, nm));
    kit.Form_Put_Integer(Moment_Count, nm);
    Rows(kit, Moment_Grid, nm);
    for (int r = 1; r <= nm; ++r) {
        const Korvel::Moment_Constraint& m = s.Mom[std::size_t(r - 1)];
        v.Put_Text(Moment_Page, Moment_Grid, 1, r, m.Label);
        v.fields.Put_Cell(Moment_Grid, 2, r, m.Moment, "(f8.5)");
        v.fields.Put_Cell(Moment_Grid, 3, r, m.Sigma, "(f8.5)");
    }
}

// Selects the page and reads a count from it; the callers go on to read grid cells with that page
// still selected. A count that does not read is taken as 0, and the failure is cleared so that it
// is not charged to the cells.
int Count_Of(Kit& kit, int page, int id) {
    kit.Form_Select(page);
    int n = 0;
    if (!kit.Form_Get_Integer(id, n)) n = 0;
    kit.Form_Read_Failed();
    return std::clamp(n, 0, 100000);
}

// Gives the stored text back when the cell was not edited, so a label longer than the width
// survives. An edited one loses its blanks at both ends and is cut to the width: at width 4, "
// Fe12a " becomes "Fe12".
std::string Label_Of(Restraints_View& v, int page, int grid, int column, int row, const std::string& model,
                     bool existing, std::size_t width) {
    std::string t = v.e.kit.Grid_Get_Text(grid, column, row);
    if (existing && v.Shown(page, grid, column, row)) return model;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    return t.substr(0, width);
}

// The rotation code of a cell and its "C" box; false with the message shown.
bool Rotation_Of(Restraints_View& v, int page, int grid, int column, int row, bool existing, int model, int& code) {
    Kit& kit = v.e.kit;
    // The "C" box sits in the column right after its rotation text, an order that the grids in
    // Restraints_Pages have to keep.
    const bool negated = kit.Grid_Get_Check(grid, column + 1, row);
    if (existing && v.Shown(page, grid, column, row) && (std::abs(model) < 1 || std::abs(model) > 36)) {
        code = model;  // a code without an option is kept
        return true;
    }
    code = Code_Of_Text(kit.Grid_Get_Text(grid, column, row));
    if (code == 0) {
        MW::Show_Info_Message(kit, v.e.boxes, "Option no valid");
        return false;
    }
    if (negated) code = -code;
    return true;
}

// Keeps the stored translation when the text was not edited, so 0.333333 shown as 0.3333 is not
// cut to four decimals. A blank cell means no translation and gives three zeros. Other texts have
// to hold three numbers, or the user is told and the result is false.
bool Translation_Of(Restraints_View& v, int page, int grid, int column, int row, bool existing,
                    const std::array<float, 3>& model, std::array<float, 3>& t) {
    if (existing && v.Shown(page, grid, column, row)) {
        t = model;
        return true;
    }
    const std::string text = v.e.kit.Grid_Get_Text(grid, column, row);
    if (text.find_first_not_of(' ') == std::string::npos) {
        t = {0.0f, 0.0f, 0.0f};
        return true;
    }
    if (!Three_Reals(text, t)) {
        MW::Show_Info_Message(v.e.kit, v.e.boxes, "Three reals are expected");
        return false;
    }
    return true;
}

// The enabled pages of the phase shown into the copy; false with a message
// (the copy keeps what it held).
bool Read_Phase(Restraints_View& v) {
    Kit& kit = v.e.kit;
    // Reading goes into a second copy, and old keeps its size throughout, so the rows that existed
    // before can be told from those added.
    Korvel::Soft_Constraints s = v.work[std::size_t(v.phase - 1)];
    const auto& old = v.work[std::size_t(v.phase - 1)];
    const int nd = Count_Of(kit, Distance_Page, Distance_Count);
    // A smaller count drops the rows at the end, and a larger one adds rows with default values.
    s.Dist.resize(std::size_t(nd));
    kit.Form_Read_Failed();
    bool ok = true;
    for (int r = 1; r <= nd && ok; ++r) {
        Korvel::Distance_Constraint& d = s.Dist[std::size_t(r - 1)];
        const bool existing = r <= int(old.Dist.size());
        for (int k = 0; k < 2; ++k)
            d.Label[std::size_t(k)] = Label_Of(v, Distance_Page, Distance_Grid, k + 1, r, d.Label[std::size_t(k)], existing, 6);
        ok = Rotation_Of(v, Distance_Page, Distance_Grid, 3, r, existing, d.Op, d.Op) &&
             Translation_Of(v, Distance_Page, Distance_Grid, 5, r, existing, d.T, d.T);
        // Rotation_Of and Translation_Of have shown their own message by now, so leaving here
        // avoids a second one.
        if (!ok) return false;
        // An existing row passes its stored number along with the cell, and a new row passes 0.
        ok = v.fields.Get_Cell(Distance_Grid, 6, r, existing ? d.Dist : 0.0f, d.Dist) &&
             v.fields.Get_Cell(Distance_Grid, 7, r, existing ? d.Sigma : 0.0f, d.Sigma);
    }
    if (kit.Form_Read_Failed() || !ok) {
        MW::Show_Info_Message(kit, v.e.boxes, LTCX_UI::With_Failed_Read(kit, "Fields undefined"));
        return false;
    }
    // Only the page that applies to the phase is read; the other list passes through as it was
    // copied.
    if (!v.Moments(v.phase)) {
        const int na = Count_Of(kit, Angle_Page, Angle_Count);
        s.Ang.resize(std::size_t(na));
        for (int r = 1; r <= na && ok; ++r) {
            Korvel::Angle_Constraint& a = s.Ang[std::size_t(r - 1)];
            const bool existing = r <= int(old.Ang.size());
            for (int k = 0; k < 3; ++k)
                a.Label[std::size_t(k)] = Label_Of(v, Angle_Page, Angle_Grid, k + 1, r, a.Label[std::size_t(k)], existing, 4);
            ok = Rotation_Of(v, Angle_Page, Angle_Grid, 4, r, existing, a.Op2, a.Op2) &&
                 Rotation_Of(v, Angle_Page, Angle_Grid, 6, r, existing, a.Op3, a.Op3) &&
                 Translation_Of(v, Angle_Page, Angle_Grid, 8, r, existing, a.T2, a.T2) &&
                 Translation_Of(v, Angle_Page, Angle_Grid, 9, r, existing, a.T3, a.T3);
            if (!ok) return false;
            ok = v.fields.Get_Cell(Angle_Grid, 10, r, existing ? a.Angle : 0.0f, a.Angle) &&
                 v.fields.Get_Cell(Angle_Grid, 11, r, existing ? a.Sigma : 0.0f, a.Sigma);
        }
    } else {
        const int nm = Count_Of(kit, Moment_Page, Moment_Count);
        s.Mom.resize(std::size_t(nm));
        for (int r = 1; r <= nm && ok; ++r) {
            Korvel::Moment_Constraint& m = s.Mom[std::size_t(r - 1)];
            const bool existing = r <= int(old.Mom.size());
            m.Label = Label_Of(v, Moment_Page, Moment_Grid, 1, r, m.Label, existing, 6);
            ok = v.fields.Get_Cell(Moment_Grid, 2, r, existing ? m.Moment : 0.0f, m.Moment) &&
                 v.fields.Get_Cell(Moment_Grid, 3, r, existing ? m.Sigma : 0.0f, m.Sigma);
        }
    }
    if (kit.Form_Read_Failed() || !ok) {
        MW::Show_Info_Message(kit, v.e.boxes, LTCX_UI::With_Failed_Read(kit, "Fields undefined"));
        return false;
    }
    // The working copy changes here, after every cell has been read, so a failure above leaves it
    // whole.
    v.work[std::size_t(v.phase - 1)] = std::move(s);
    return true;
}

// "Relation #" and the row number, two places left-adjusted.
std::string Relation_Label(int row) {
    std::string n = std::to_string(row);
    if (n.size() < 2) n += ' ';
    return "Relation #" + n;
}

// Labels the rows from the first to the last given, both included, and does nothing when the range
// is empty, as it is after a count was lowered.
void Label_Rows(Kit& kit, int grid, int from, int to) {
    for (int r = from; r <= to; ++r) kit.Grid_Label_Row(grid, r, Relation_Label(r));
}

// Builds the options of the variable columns and the two maps between names and numbers. It has to
// run before the form is loaded, since the combo columns take their items from v.variables.
void Build_Variables(Restraints_View& v) {
    v.names = Build_Name_Lists(*v.e.job);
    // The first option is blank, so a cell can show that no parameter is chosen.
    v.variables.assign(1, std::string());
    for (int c : {Global_Params, Atom_Params, Phase_Params, Vector_Params})
        for (int i : v.names.names[std::size_t(c)]) {
            const Param_Entry& p = v.names.walk[std::size_t(i)];
            // A name fitted to its length may repeat: its first parameter is offered.
            if (!v.variable_number.emplace(p.name, p.number).second) continue;
            v.variables.push_back(p.name);
            // A number listed under several names keeps the first as its shown name, while all of
            // the names added still lead to it.
            v.variable_of.emplace(p.number, p.name);
        }
}

// The most rows the model holds.
int Limit_Rows(const Korvel::Job_State& job) {
    // With MaxPARAM 40 and longer arrays the result is 40; with 250 in both it is held at 100.
    return std::clamp(std::min(job.dims.MaxPARAM, int(Korvel::Param_Arrays_Of(job).VLIM1.size())), 0, Max_Rows);
}

// The limits of a line as the file is written from them: by number, the
// user's own for a cell parameter.
std::pair<float, float> Shown_Limits(const Korvel::Job_State& job, const Korvel::Limit_Line& l) {
    const auto& pa = Korvel::Param_Arrays_Of(job);
    // Numbers start at 1 while the arrays are indexed from 0. A number outside either array falls
    // back to the limits kept in the line itself.
    const bool held = l.Number >= 1 && std::size_t(l.Number) <= pa.VLIM1.size() && std::size_t(l.Number) <= pa.VLIM2.size();
    float low = held ? pa.VLIM1(std::size_t(l.Number - 1)) : l.Low, high = held ? pa.VLIM2(std::size_t(l.Number - 1)) : l.High;
    Korvel::COPY_CELL_LIMITS(job, l.Number, low, high);
    return {low, high};
}

// Fills the limits page from the job's lines, showing the limits Shown_Limits finds and not always
// those stored in the line. Read_Limits compares with the same values, so both have to go through
// that function.
void Fill_Limits(Restraints_View& v) {
    Kit& kit = v.e.kit;
    const Korvel::Job_State& job = *v.e.job;
    kit.Form_Select(Limits_Page);
    const auto& limits = job.closing.limits;
    const int n = int(limits.size());
    kit.Form_Field_Colour(Limit_Count, Count_Spin_Colour);
    kit.Form_Integer_Range(Limit_Count, 0, std::max(Limit_Rows(job), n));
    kit.Form_Put_Integer(Limit_Count, n);
    Rows(kit, Limit_Grid, n);
    Label_Rows(kit, Limit_Grid, 1, n);
    for (int r = 1; r <= n; ++r) {
        const Korvel::Limit_Line& l = limits[std::size_t(r - 1)];
        const auto [low, high] = Shown_Limits(job, l);
        v.Put_Text(Limits_Page, Limit_Grid, 1, r, v.Variable_Of(l.Number));
        v.fields.Put_Cell(Limit_Grid, 2, r, low, "(f10.5)");
        v.fields.Put_Cell(Limit_Grid, 3, r, high, "(f10.5)");
        // The step and its flag are shown as one signed number; Read_Limits takes them apart
        // again.
        v.fields.Put_Cell(Limit_Grid, 4, r, l.Negative_Step ? -l.Step : l.Step, "(f10.5)");
        kit.Grid_Put_Check(Limit_Grid, 5, r, l.Bound_Cond == 1);
        // The box is recorded as "1" or "0" beside the text cells. A Bound_Cond other than 0 or 1
        // shows as unchecked and is kept as long as the box is left alone.
        v.shown[{Limits_Page, Limit_Grid, 5, r}] = kit.Grid_Get_Check(Limit_Grid, 5, r) ? "1" : "0";
    }
}

// The cells of the terms a linear restraint of `n` coefficients does not use are read-only.
void Linear_Term_States(Kit& kit, int row, int n) {
    // Term k has its coefficient in column 2k + 3 and its variable in 2k + 4, so term 1 uses
    // columns 5 and 6 and term 3 uses 9 and 10. The four columns before them hold the name, the
    // count, the value and the sigma.
    for (int k = 1; k <= Korvel::Max_Restraint_Terms; ++k)
        for (int c : {2 * k + 3, 2 * k + 4})
            kit.Grid_Cell_State(Linear_Grid, c, row, k <= n ? Field_State::Enabled : Field_State::Read_Only);
}

// Fills the linear restraints page. Cells of terms beyond the count stay unfilled and read-only,
// and Read_Linear treats them as having no stored value.
void Fill_Linear(Restraints_View& v) {
    Kit& kit = v.e.kit;
    const auto& list = v.e.job->closing.restraints;
    kit.Form_Select(Linear_Page);
    const int n = int(list.size());
    kit.Form_Field_Colour(Linear_Count, Count_Spin_Colour);
    kit.Form_Integer_Range(Linear_Count, 0, std::max(Korvel::Max_Linear_Restraints, n));
    kit.Form_Put_Integer(Linear_Count, n);
    Rows(kit, Linear_Grid, n);
    Label_Rows(kit, Linear_Grid, 1, n);
    for (int r = 1; r <= n; ++r) {
        const Korvel::Linear_Restraint& l = list[std::size_t(r - 1)];
        v.Put_Text(Linear_Page, Linear_Grid, 1, r, l.Id);
        kit.Grid_Put_Integer(Linear_Grid, 2, r, l.N);
        v.fields.Note_Cell(Linear_Grid, 2, r);
        v.fields.Put_Cell(Linear_Grid, 3, r, l.Value, "(f10.5)");
        v.fields.Put_Cell(Linear_Grid, 4, r, l.Sigma, "(f10.5)");
        // The stored count is shown as it is, but it is held within the term arrays before they
        // are indexed.
        const int terms = std::clamp(l.N, 0, Korvel::Max_Restraint_Terms);
        for (int k = 1; k <= terms; ++k) {
            v.fields.Put_Cell(Linear_Grid, 2 * k + 3, r, l.Coeff[std::size_t(k - 1)], "(f10.5)");
            v.Put_Text(Linear_Page, Linear_Grid, 2 * k + 4, r, v.Variable_Of(l.Param[std::size_t(k - 1)]));
        }
        Linear_Term_States(kit, r, terms);
    }
}

// The parameter number of a variable cell: the model's when the cell shows
// what it was given, else that of the name chosen; 0 for none.
int Variable_Number(Restraints_View& v, int page, int grid, int column, int row, bool existing, int model) {
    // A parameter that is not among the options shows as a blank cell. Without this line, an
    // untouched row of that kind would lose its number and be refused on OK.
    if (existing && v.Shown(page, grid, column, row)) return model;
    const auto it = v.variable_number.find(v.e.kit.Grid_Get_Text(grid, column, row));
    return it == v.variable_number.end() ? 0 : it->second;
}

// The limits page into `out` (the model untouched), `edited` marking the
// lines whose parameter or limits changed; false with the message shown.
bool Read_Limits(Restraints_View& v, std::vector<Korvel::Limit_Line>& out, std::vector<char>& edited) {
    Kit& kit = v.e.kit;
    const Korvel::Job_State& job = *v.e.job;
    const auto& old = job.closing.limits;
    const int n = std::min(Count_Of(kit, Limits_Page, Limit_Count), std::max(Limit_Rows(job), int(old.size())));
    // Starts from the old lines that remain, so the parts of a line the page does not show are
    // carried over; the resize adds default lines for new rows.
    out.assign(old.begin(), old.begin() + std::min<std::ptrdiff_t>(n, std::ptrdiff_t(old.size())));
    out.resize(std::size_t(n));
    edited.assign(std::size_t(n), 1);
    bool ok = true;
    for (int r = 1; r <= n && ok; ++r) {
        Korvel::Limit_Line& l = out[std::size_t(r - 1)];
        const bool existing = r <= int(old.size());
        const int number = Variable_Number(v, Limits_Page, Limit_Grid, 1, r, existing, l.Number);
        const auto [low, high] = existing ? Shown_Limits(job, l) : std::pair{0.0f, 0.0f};
        const float step = l.Negative_Step ? -l.Step : l.Step;
        float s = 0.0f;
        // A row has to name a parameter, since Store_Limits uses the number minus 1 as an index.
        // The reads are chained, so the first failure ends the loop.
        ok = number > 0 && v.fields.Get_Cell(Limit_Grid, 2, r, existing ? low : 0.0f, l.Low) &&
             v.fields.Get_Cell(Limit_Grid, 3, r, existing ? high : 0.0f, l.High) &&
             v.fields.Get_Cell(Limit_Grid, 4, r, existing ? step : 0.0f, s);
        if (!ok) break;
        // This has to come before l.Number is replaced below, or a changed parameter would go
        // unnoticed.
        edited[std::size_t(r - 1)] = !existing || number != l.Number || l.Low != low || l.High != high;
        // The cells may have shown limits from the parameter arrays or the user's cell limits. For
        // a line left alone, the line's own pair is put back, so opening the dialog and pressing
        // OK does not rewrite it.
        if (!edited[std::size_t(r - 1)]) l.Low = old[std::size_t(r - 1)].Low, l.High = old[std::size_t(r - 1)].High;
        if (number != l.Number || !existing) {
            l.Number = number;
            l.Name = std::string(LTCX_Text::Trimmed(v.Variable_Of(number))).substr(0, 8);
        }
        // An entry of -0.5 is kept as step 0.5 with the flag set; 0 leaves the flag clear.
        l.Negative_Step = s < 0.0f;
        l.Step = std::fabs(s);
        const bool bp = kit.Grid_Get_Check(Limit_Grid, 5, r);
        // The box is taken over when it was changed or the row is new. Otherwise the stored value
        // stays, even one the box cannot show.
        if (!(existing && v.shown[{Limits_Page, Limit_Grid, 5, r}] == (bp ? "1" : "0"))) l.Bound_Cond = bp ? 1 : 0;
    }
    if (kit.Form_Read_Failed() || !ok) {
        MW::Show_Info_Message(kit, v.e.boxes, LTCX_UI::With_Failed_Read(kit, "There are some fields undefined"));
        return false;
    }
    return true;
}

// Reads the linear restraints into out and leaves the job alone; false with a message when a cell
// does not read, a count is not usable or a term has no parameter.
bool Read_Linear(Restraints_View& v, std::vector<Korvel::Linear_Restraint>& out) {
    Kit& kit = v.e.kit;
    const auto& old = v.e.job->closing.restraints;
    const int n = std::min(Count_Of(kit, Linear_Page, Linear_Count), std::max(Korvel::Max_Linear_Restraints, int(old.size())));
    out.assign(old.begin(), old.begin() + std::min<std::ptrdiff_t>(n, std::ptrdiff_t(old.size())));
    out.resize(std::size_t(n));
    bool ok = true;
    for (int r = 1; r <= n && ok; ++r) {
        Korvel::Linear_Restraint& l = out[std::size_t(r - 1)];
        const bool existing = r <= int(old.size());
        l.Id = Label_Of(v, Linear_Page, Linear_Grid, 1, r, l.Id, existing, 14);
        float terms = 0.0f;
        // The count is read as a real and then has to be whole and within the term arrays: 2.5, -1
        // or a number above the maximum makes the row fail. A count of 0 is accepted and reads no
        // terms.
        ok = v.fields.Get_Cell(Linear_Grid, 2, r, existing ? float(l.N) : 0.0f, terms) &&
             terms == std::floor(terms) && terms >= 0.0f && terms <= float(Korvel::Max_Restraint_Terms) &&
             v.fields.Get_Cell(Linear_Grid, 3, r, existing ? l.Value : 0.0f, l.Value) &&
             v.fields.Get_Cell(Linear_Grid, 4, r, existing ? l.Sigma : 0.0f, l.Sigma);
        if (!ok) break;
        // The count before the edit, taken from the old list because l.N is about to be
        // overwritten. Raising it from 2 to 4 makes terms 3 and 4 new, so they are read without a
        // stored coefficient or parameter.
        const int was = existing ? std::clamp(old[std::size_t(r - 1)].N, 0, Korvel::Max_Restraint_Terms) : 0;
        l.N = int(terms);
        for (int k = 1; k <= l.N && ok; ++k) {
            const bool term = k <= was;
            const std::size_t i = std::size_t(k - 1);
            ok = v.fields.Get_Cell(Linear_Grid, 2 * k + 3, r, term ? l.Coeff[i] : 0.0f, l.Coeff[i]);
            l.Param[i] = Variable_Number(v, Linear_Page, Linear_Grid, 2 * k + 4, r, term, term ? l.Param[i] : 0);
            // Each term counted in has to name a parameter; a blank variable gives 0 and stops the
            // reading.
            ok = ok && l.Param[i] > 0;
        }
    }
    if (kit.Form_Read_Failed() || !ok) {
        MW::Show_Info_Message(kit, v.e.boxes, LTCX_UI::With_Failed_Read(kit, "There are some fields undefined"));
        return false;
    }
    return true;
}

// The limits into the model: the lines and, for the lines edited, the limits
// by number and the user's cell limits the file is written from.
void Store_Limits(Korvel::Job_State& job, std::vector<Korvel::Limit_Line> limits, const std::vector<char>& edited) {
    auto& pa = Korvel::Param_Arrays_Of(job);
    for (std::size_t k = 0; k < limits.size(); ++k) {
        // Lines not edited leave the arrays and the user's cell limits as they are; the list
        // itself is still replaced below.
        if (!edited[k]) continue;
        const Korvel::Limit_Line& l = limits[k];
        const std::size_t i = std::size_t(l.Number - 1);
        // The sizes are checked here because a number can lie beyond the arrays; such limits are
        // kept in the line alone.
        if (i < pa.VLIM1.size() && i < pa.VLIM2.size()) pa.VLIM1(i) = l.Low, pa.VLIM2(i) = l.High;
        if (i < pa.ILI.size()) pa.ILI(i) = 1;
        // A cell parameter also has limits of its own, which Shown_Limits prefers when they apply.
        // Without this step the old ones would show again after an edit.
        for (Korvel::User_Cell_Limits& u : job.setup.user_cell_limits)
            for (std::size_t s = 0; s < 6; ++s)
                if (u.Number[s] == l.Number) u.Low[s] = l.Low, u.High[s] = l.High;
    }
    Korvel::Job_Values_In(job).Nre = int(limits.size());
    job.closing.limits = std::move(limits);
}

}  // namespace

// Builds the frame with the tab control and the OK and Cancel buttons. Pages named here have to be
// among those Restraints_Pages returns.
Form_Template Restraints_Form() {
    Form_Template t;
    t.id = Dialog;
    t.caption = "Restraints Information";
    t.width = 500;
    t.height = 290;
    Form_Control tab = Form_Item(Tabs, K::Tab_Control, "", 6, 6, 488, 256);
    tab.pages = {Limits_Page, Linear_Page, Distance_Page, Angle_Page, Moment_Page};
    t.controls = {tab};
    Add_Ok_Cancel(t, 268);
    return t;
}

// Builds the five pages. The order of the columns is a fixed agreement with the fill and read
// functions, which address cells by column number, so a column put in or moved here has to be
// followed there.
std::vector<Form_Template> Restraints_Pages(const std::vector<std::string>& variables) {
    Form_Template limits;
    limits.id = Limits_Page;
    limits.caption = "Range Limits  Relations";
    limits.controls = {Form_Item(2214, K::Label, "Number of  Range Limiting relations:", 6, 8, 160, 10),
                       Form_Item(1214, K::Integer_Spin, "", 170, 6, 40, 14),
                       Grid_Of(1215, {Col("Variable", C::Combo, 90), Col("Low Limit", C::Real, 50, "(f10.5)"),
                                      Col("High Limit", C::Real, 50, "(f10.5)"), Col("Step", C::Real, 50, "(f10.5)"),
                                      Col("BP", C::Check_Box, 16)},
                               26)};
    Form_Template linear;
    linear.id = Linear_Page;
    linear.caption = "Linear Restraints Relations";
    std::vector<Grid_Column> lc = {Col("Name", C::Text, 50), Col("N. Coeff", C::Integer, 30),
                                   Col("Value", C::Real, 50, "(f10.5)"), Col("Sigma", C::Real, 50, "(f10.5)")};
    // The number of term pairs has to cover Korvel::Max_Restraint_Terms, because
    // Linear_Term_States and Fill_Linear go through that many.
    for (int k = 1; k <= 10; ++k) {
        lc.push_back(Col("Coeff " + std::to_string(k), C::Real, 50, "(f10.5)"));
        lc.push_back(Col("Variable " + std::to_string(k), C::Combo, 90));
    }
    linear.controls = {Form_Item(2371, K::Label, "Number of linear restrains:", 6, 8, 160, 10),
                       Form_Item(1371, K::Integer_Spin, "", 170, 6, 40, 14), Grid_Of(1427, lc, 26)};
    Form_Template dist = Phase_Page(
        Distance_Page, "Atoms distance restraints", Distance_Count, "Number of Distance Restraints:",
        Grid_Of(Distance_Grid,
                {Col("Atom #1", C::Text, 36), Col("Atom #2", C::Text, 36), Col("Rotation Part #2", C::Combo, 80),
                 Col("C", C::Check_Box, 14), Col("Traslation #2", C::Text, 90), Col("Distance", C::Real, 44, "(f8.4)"),
                 Col("Sigma", C::Real, 44, "(f8.4)")},
                44));
    Form_Template ang = Phase_Page(
        Angle_Page, "Atoms angle restraints", Angle_Count, "Number of Angle Restraints:",
        Grid_Of(Angle_Grid,
                {Col("Atom #1", C::Text, 36), Col("Atom #2", C::Text, 36), Col("Atom #3", C::Text, 36),
                 Col("Rotation Part #2", C::Combo, 80), Col("C", C::Check_Box, 14), Col("Rotarion Part #3", C::Combo, 80),
                 Col("C", C::Check_Box, 14), Col("Traslation #2", C::Text, 110), Col("Traslation #3", C::Text, 110),
                 Col("Angle", C::Real, 44, "(f8.4)"), Col("Sigma", C::Real, 44, "(f8.4)")},
                44));
    Form_Template mom = Phase_Page(Moment_Page, "Magnetic momements restraints", Moment_Count,
                                   "Number of Magnetic Moment Restraints:",
                                   Grid_Of(Moment_Grid,
                                           {Col("Atom", C::Text, 40), Col("Moment", C::Real, 50, "(f8.5)"),
                                            Col("Sigma", C::Real, 50, "(f8.5)")},
                                           44));
    // The rotation columns offer the codes' texts, the variable columns the
    // refined parameters.
    for (Form_Template* t : {&dist, &ang})
        for (Form_Control& c : t->controls)
            for (Grid_Column& g : c.columns)
                if (g.kind == C::Combo) g.items = Rotation_Part_Options();
    for (Form_Template* t : {&limits, &linear})
        for (Form_Control& c : t->controls)
            for (Grid_Column& g : c.columns)
                if (g.kind == C::Combo) g.items = variables.empty() ? std::vector<std::string>{""} : variables;
    return {limits, linear, dist, ang, mom};
}

// Opens the dialog, fills its pages and hands the frame two handlers: one follows counts and the
// phase spin while the user edits, the other reads and stores on OK. The handlers refer to the
// local v and kit, so they must not outlive this call.
void Restraints_Dialog(Editor& e) {
    Kit& kit = e.kit;
    Restraints_View v(e);
    const int nph = Korvel::Job_Phase_Count(*e.job);
    v.work = e.job->closing.soft;
    Build_Variables(v);
    if (!kit.Form_Load(Restraints_Form(), Restraints_Pages(v.variables))) return;
    Fill_Limits(v);
    Fill_Linear(v);
    kit.Form_Select(Dialog);
    if (nph < 1) {
        // Without phases there is nothing to show on these pages, and Fill_Phase could not index a
        // phase.
        for (int page : {Distance_Page, Angle_Page, Moment_Page}) kit.Form_Tab_Page_Enabled(Tabs, page, false);
    } else {
        Fill_Phase(v, 1);
        kit.Form_Select(Dialog);
        kit.Form_Tab_Page(Tabs, Distance_Page);
    }
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        if (m.control == Linear_Grid) {
            // A row's coefficient count opens or closes its terms.
            const int row = Cell_Row(m.value1);
            if (Cell_Column(m.value1) != 2 || row < 1 || row > kit.Grid_Row_Count(Linear_Grid)) return;
            int n = 0;
            // While the count cannot be read, all terms are left open; Read_Linear still refuses
            // the row on OK.
            if (!kit.Grid_Get_Integer(Linear_Grid, 2, row, n)) n = Korvel::Max_Restraint_Terms;
            kit.Form_Read_Failed();
            Linear_Term_States(kit, row, std::clamp(n, 0, Korvel::Max_Restraint_Terms));
            return;
        }
        if (m.control != 0 || m.value1 != m.value2) return;
        const int id = m.value1;
        if (id == Limit_Count || id == Linear_Count) {
            // New rows are labelled; the rows kept keep their cells.
            const int grid = id == Limit_Count ? Limit_Grid : Linear_Grid;
            // The old row count has to be taken before Rows changes it, since it marks where the
            // new rows begin.
            const int was = kit.Grid_Row_Count(grid);
            int n = 0;
            if (!kit.Form_Get_Integer(id, n)) n = 0;
            kit.Form_Read_Failed();
            n = std::max(n, 0);
            Rows(kit, grid, n);
            Label_Rows(kit, grid, was + 1, n);
            if (grid == Linear_Grid)
                for (int r = was + 1; r <= n; ++r) Linear_Term_States(kit, r, 0);
            return;
        }
        if (nph < 1) return;
        if (id == Distance_Count || id == Angle_Count || id == Moment_Count) {
            const int grid = id == Distance_Count ? Distance_Grid : id == Angle_Count ? Angle_Grid : Moment_Grid;
            kit.Form_Select(m.form);
            int n = 0;
            if (!kit.Form_Get_Integer(id, n)) n = 0;
            kit.Form_Read_Failed();
            Rows(kit, grid, std::max(n, 0));
        } else if (id == Phase_Spin) {
            kit.Form_Select(m.form);
            int p = v.phase;
            if (!kit.Form_Get_Integer(Phase_Spin, p)) p = v.phase;
            kit.Form_Read_Failed();
            p = std::clamp(p, 1, nph);
            // Stops here when the spin already shows the current phase, as it does after
            // Fill_Phase or the reset below puts the number in.
            if (p == v.phase) return;
            // The phase left is kept in the copy; a page that does not read keeps it shown.
            if (Read_Phase(v)) Fill_Phase(v, p);
            else {
                kit.Form_Select(m.form);
                kit.Form_Put_Integer(Phase_Spin, v.phase);
            }
        }
    };
    h.ok = [&] {
        std::vector<Korvel::Limit_Line> limits;
        std::vector<char> edited;
        std::vector<Korvel::Linear_Restraint> linear;
        // Both lists are read into locals, and Read_Phase changes only the working copy, so
        // nothing reaches the job until all the reads have succeeded.
        if (!Read_Limits(v, limits, edited) || !Read_Linear(v, linear)) return false;
        if (nph >= 1 && !Read_Phase(v)) return false;
        Store_Limits(*e.job, std::move(limits), edited);
        // The stored count has to match the list, as Nre does for the limits in Store_Limits.
        Korvel::Job_Values_In(*e.job).NLI = int(linear.size());
        e.job->closing.restraints = std::move(linear);
        e.job->closing.soft = v.work;
        // The phase lines count what the lists hold.
        for (int p = 1; p <= nph; ++p) {
            // The counts come from the working copy for every phase, so phases that were never
            // shown get the size of the lists they came with.
            Korvel::Phase_Entry& ph = e.job->phase.phase[std::size_t(p - 1)];
            const Korvel::Soft_Constraints& sc = v.work[std::size_t(p - 1)];
            ph.Dis = int(sc.Dist.size()), ph.Ang = int(sc.Ang.size()), ph.Mom = int(sc.Mom.size());
        }
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, Dialog, "dialog_restraints.htm", h);
}

}  // namespace Tabrell
