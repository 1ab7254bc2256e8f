// Dialog 139, the restraints of the job: on the pages 297, 311 and 312 the
// soft distance, angle and moment restraints of the phase the phase spin
// shows. The pages of the phases are read into a copy as the spin moves
// and stored together on OK; the angle and moment pages are read only when
// enabled for the phase's structure kind. The range-limit and linear
// restraint pages (294, 296) keep what the file holds.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "math/fixed_format.hpp"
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

std::string Rotation_Part_Text(int code) {
    if (code >= 1 && code <= 24) return std::string(LTCX_Crystallographic_Symmetry::Rotation_Texts_Cub[std::size_t(code - 1)]);
    if (code >= 25 && code <= 36) return Hexagonal_Part_Texts[std::size_t(code - 25)];
    return "";
}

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
constexpr int Dialog = 139, Tabs = 1508, Limits_Page = 294, Linear_Page = 296, Distance_Page = 297,
              Angle_Page = 311, Moment_Page = 312;
constexpr int Phase_Spin = 1507, Phase_Name = 1254;
constexpr int Distance_Count = 1256, Angle_Count = 1257, Moment_Count = 1258;
constexpr int Distance_Grid = 1320, Angle_Grid = 1319, Moment_Grid = 1261;
constexpr int Max_Rows = 100;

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
    t.controls = {Form_Item(1506, K::Label, "Phase:", 6, 8, 30, 10),
                  Form_Item(Phase_Spin, K::Integer_Spin, "", 40, 6, 36, 14),
                  Form_Item(Phase_Name, K::Edit_Field, "", 84, 6, 390, 14),
                  Form_Item(count + 1000, K::Label, count_text, 6, 26, 160, 10),
                  Form_Item(count, K::Integer_Spin, "", 170, 24, 40, 14),
                  std::move(grid)};
    return t;
}

std::string Translation_Text(const std::array<float, 3>& t, int width, int decimals) {
    std::string s;
    for (float x : t) s += LTCX_Format::Fmt_F(x, width, decimals);
    return s;
}

// Three reals of a text; false unless there are three numbers.
bool Three_Reals(const std::string& text, std::array<float, 3>& out) {
    const char* p = text.c_str();
    for (float& x : out) {
        while (*p == ' ' || *p == ',' || *p == '\t') ++p;
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p || !std::isfinite(v)) return false;
        x = float(v);
        p = end;
    }
    return true;
}

int Code_Of_Text(const std::string& text) {
    for (int c = 1; c <= 36; ++c)
        if (text == Rotation_Part_Text(c)) return c;
    return 0;
}

struct Restraints_View {
    Editor& e;
    std::array<Korvel::Soft_Constraints, Korvel::NPHT> work;
    Shown_Fields fields;
    std::map<std::array<int, 4>, std::string> shown;
    int phase = 1;
    explicit Restraints_View(Editor& ed) : e(ed), fields(ed.kit) {}
    bool Moments(int p) const {
        const int j = std::abs(e.job->stfac.phase[std::size_t(p - 1)].Jbt);
        return j == 1 || j == 5;
    }
    void Put_Text(int page, int grid, int column, int row, const std::string& text) {
        e.kit.Grid_Put_Text(grid, column, row, text);
        shown[{page, grid, column, row}] = e.kit.Grid_Get_Text(grid, column, row);
    }
    bool Shown(int page, int grid, int column, int row) {
        const auto it = shown.find({page, grid, column, row});
        return it != shown.end() && it->second == e.kit.Grid_Get_Text(grid, column, row);
    }
};

void Rows(Kit& kit, int grid, int n) {
    kit.Grid_Rows(grid, n);
    kit.Form_Field_State(grid, n > 0 ? Field_State::Enabled : Field_State::Disabled);
}

void Fill_Phase(Restraints_View& v, int p) {
    Kit& kit = v.e.kit;
    v.phase = p;
    v.shown.clear();
    const Korvel::Soft_Constraints& s = v.work[std::size_t(p - 1)];
    const int nph = std::min(v.e.job->kvc.Nph, Korvel::NPHT);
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
    kit.Form_Integer_Range(Distance_Count, 0, std::max(Max_Rows, nd));
    kit.Form_Put_Integer(Distance_Count, nd);
    Rows(kit, Distance_Grid, nd);
    for (int r = 1; r <= nd; ++r) {
        const Korvel::Distance_Constraint& d = s.Dist[std::size_t(r - 1)];
        v.Put_Text(Distance_Page, Distance_Grid, 1, r, d.Label[0]);
        v.Put_Text(Distance_Page, Distance_Grid, 2, r, d.Label[1]);
        const int code = std::abs(d.Op);
        v.Put_Text(Distance_Page, Distance_Grid, 3, r, Rotation_Part_Text(code));
        kit.Grid_Put_Check(Distance_Grid, 4, r, d.Op < 0);
        v.Put_Text(Distance_Page, Distance_Grid, 5, r, Translation_Text(d.T, 9, 4));
        v.fields.Put_Cell(Distance_Grid, 6, r, d.Dist, "(f8.4)");
        v.fields.Put_Cell(Distance_Grid, 7, r, d.Sigma, "(f8.4)");
    }
    const bool moments = v.Moments(p);
    kit.Form_Select(Dialog);
    kit.Form_Tab_Page_Enabled(Tabs, Angle_Page, !moments);
    kit.Form_Tab_Page_Enabled(Tabs, Moment_Page, moments);
    kit.Form_Select(Angle_Page);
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

int Count_Of(Kit& kit, int page, int id) {
    kit.Form_Select(page);
    int n = 0;
    if (!kit.Form_Get_Integer(id, n)) n = 0;
    kit.Form_Read_Failed();
    return std::clamp(n, 0, 100000);
}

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
    Korvel::Soft_Constraints s = v.work[std::size_t(v.phase - 1)];
    const auto& old = v.work[std::size_t(v.phase - 1)];
    const int nd = Count_Of(kit, Distance_Page, Distance_Count);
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
        if (!ok) return false;
        ok = v.fields.Get_Cell(Distance_Grid, 6, r, existing ? d.Dist : 0.0f, d.Dist) &&
             v.fields.Get_Cell(Distance_Grid, 7, r, existing ? d.Sigma : 0.0f, d.Sigma);
    }
    if (kit.Form_Read_Failed() || !ok) {
        MW::Show_Info_Message(kit, v.e.boxes, "Fields undefined");
        return false;
    }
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
        MW::Show_Info_Message(kit, v.e.boxes, "Fields undefined");
        return false;
    }
    v.work[std::size_t(v.phase - 1)] = std::move(s);
    return true;
}

}  // namespace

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

std::vector<Form_Template> Restraints_Pages() {
    Form_Template limits;
    limits.id = Limits_Page;
    limits.caption = "Range Limits  Relations";
    limits.controls = {Form_Item(2214, K::Label, "Number of  Range Limiting relations:", 6, 8, 160, 10),
                       Form_Item(1214, K::Integer_Spin, "", 170, 6, 40, 14),
                       Grid_Of(1215, {Col("Variable", C::Text, 90), Col("Low Limit", C::Real, 50, "(f10.5)"),
                                      Col("High Limit", C::Real, 50, "(f10.5)"), Col("Step", C::Real, 50, "(f10.5)"),
                                      Col("BP", C::Check_Box, 16)},
                               26)};
    Form_Template linear;
    linear.id = Linear_Page;
    linear.caption = "Linear Restraints Relations";
    std::vector<Grid_Column> lc = {Col("Name", C::Text, 50), Col("N. Coeff", C::Integer, 30),
                                   Col("Value", C::Real, 50, "(f10.5)"), Col("Sigma", C::Real, 50, "(f10.5)")};
    for (int k = 1; k <= 10; ++k) {
        lc.push_back(Col("Coeff " + std::to_string(k), C::Real, 50, "(f10.5)"));
        lc.push_back(Col("Variable " + std::to_string(k), C::Text, 90));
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
    // The rotation columns offer the codes' texts.
    for (Form_Template* t : {&dist, &ang})
        for (Form_Control& c : t->controls)
            for (Grid_Column& g : c.columns)
                if (g.kind == C::Combo) g.items = Rotation_Part_Options();
    return {limits, linear, dist, ang, mom};
}

void Restraints_Dialog(Editor& e) {
    Kit& kit = e.kit;
    Restraints_View v(e);
    const int nph = std::min(e.job->kvc.Nph, Korvel::NPHT);
    v.work = e.job->closing.soft;
    if (!kit.Form_Load(Restraints_Form(), Restraints_Pages())) return;
    // The limits and linear restraints are chosen by the refined parameters'
    // names: their pages stay as the file holds them.
    kit.Form_Tab_Page_Enabled(Tabs, Limits_Page, false);
    kit.Form_Tab_Page_Enabled(Tabs, Linear_Page, false);
    if (nph < 1) {
        for (int page : {Distance_Page, Angle_Page, Moment_Page}) kit.Form_Tab_Page_Enabled(Tabs, page, false);
    } else {
        Fill_Phase(v, 1);
        kit.Form_Select(Dialog);
        kit.Form_Tab_Page(Tabs, Distance_Page);
    }
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        if (m.control != 0 || m.value1 != m.value2 || nph < 1) return;
        const int id = m.value1;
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
        if (nph >= 1 && !Read_Phase(v)) return false;
        e.job->closing.soft = v.work;
        // The phase lines count what the lists hold.
        for (int p = 1; p <= nph; ++p) {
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
