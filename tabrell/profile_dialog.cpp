// Dialog 200: the peaks of one phase in one pattern (scale, cell, widths,
// shape, asymmetry, second-wavelength widths, preferred orientation). The
// live cells and the column labels follow the pattern's x-axis unit and the
// phase's profile function; the labels are fixed when the form is built.
#include <algorithm>
#include <cmath>
#include <string>

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

// The page ids tie Profile_Form's tab list to the forms built by Profile_Pages, so both must use
// the same three. Max_Axes bounds the axes grid, the count spin and the direction buffer in Ok.
constexpr int Dialog = 200, Widths_Page = 143, Asymmetry_Page = 266, Orientation_Page = 287;
constexpr int Max_Axes = 5;
using K = Form_Control_Kind;

// The shape grid's labels: a 2theta code's shape parameters (its row of
// the profile codes' table), the extinction and absorption otherwise.
std::vector<std::string> Labels_1380(int uni, int npr) {
    // Four titles keep the grid at four value columns. The last is blank because Live_1380 leaves
    // only three of them live here.
    if (uni != 0) return {"Extinc", "Abs1", "Abs2", ""};
    std::vector<std::string> labels;
    for (const Korvel::Shape_Parameter& p : Korvel::Profile_Of(npr).parameters) labels.emplace_back(p.label);
    return labels;
}

// Value columns of grid 1380 that stay live.
int Live_1380(int uni, int npr) {
    if (uni != 0) return 3;
    int live = 0;
    // Counts the parameters that have a slot. Open greys everything past this count, so the
    // parameters with a slot must come first in the row of the table.
    for (const Korvel::Shape_Parameter& p : Korvel::Profile_Of(npr).parameters) live += p.slot != 0;
    return live;
}

// A time-of-flight crossover code: the thermal grid of the asymmetry page
// is used.
bool Thermal(int uni, int npr) {
    // Only uni 1 qualifies. Any other nonzero uni shares the time-of-flight entries and titles but
    // leaves the thermal grid greyed.
    return uni == 1 && Korvel::Profile_Of(npr).rise_decay == Korvel::Rise_Decay::Crossover;
}
// The axial-divergence pair is the asymmetry page's only in 2theta; in time
// of flight entries 41 and 42 are the absorption terms of the shape grid.
bool Axial_Divergence(int uni, int npr) { return uni == 0 && Korvel::Profile_Of(npr).axial; }

std::string Title(int phase, int pattern) {
    return "Profile Parameters: Phase " + std::to_string(phase) + " Pattern " + std::to_string(pattern);
}

const char* Format_Of(int grid, int column) {
    if (grid == 1266) return "(g12.5)";
    // Cell columns alternate value and check box, so alpha, beta and gamma start at column 7.
    // Their boxes at 8, 10 and 12 get the same three decimals, which the click handler relies on.
    if (grid == 1378) return column >= 7 ? "(f11.3)" : "(f11.6)";
    return "(f12.6)";
}

// Gives the form that must be selected before a grid is touched. Grids 1266 and 1378 sit on the
// dialog itself and fall to the default, as would a new grid not listed here.
int Form_Of_Grid(int grid) {
    switch (grid) {
    case 1381: case 1380: case 1222: return Widths_Page;
    case 1382: case 1383: case 1384: return Asymmetry_Page;
    case 1068: case 1069: return Orientation_Page;
    default: return Dialog;
    }
}

}  // namespace

// The one table that says which parameter entry each grid cell edits; Profile_Run turns it into
// slots. The cell parameters, the second-wavelength widths and the axes are bound separately
// there. Its columns must stay in step with the titles of Profile_Pages.
std::vector<Profile_Entry_Cell> Profile_Entry_Cells(int uni, int npr) {
    std::vector<Profile_Entry_Cell> c;
    // Each value is followed by its refine box, so entries go two columns apart: {3, 4, 5, 34}
    // land in columns 1, 3, 5 and 7. A later call continues the same grid by passing its first
    // free column, here 9.
    auto add = [&](int grid, std::initializer_list<int> entries, int first_column = 1) {
        int column = first_column;
        for (int n : entries) {
            c.push_back({Form_Of_Grid(grid), grid, column, n});
            column += 2;
        }
    };
    add(1266, {1, 2});
    add(1381, {3, 4, 5, 34});
    const Korvel::Profile_Code& code = Korvel::Profile_Of(npr);
    if (uni != 0) {
        add(1381, {46, 47, 48}, 9);
        add(1380, {17});
        // Entry 17 already holds column 1, so these two take columns 3 and 5, under Abs1 and Abs2.
        if (code.sl_dl == Korvel::Sl_Dl_Line::Shape) add(1380, {41, 42}, 3);
    } else {
        // Fills columns 9 to 17, the five titles that Profile_Pages keeps only for a split width
        // rule. Entries 41 and 42 also belong to grid 1383 for an axial code, so a code with both
        // traits would have two cells for one stored value.
        if (code.width == Korvel::Width_Rule::Split) add(1381, {46, 47, 48, 41, 42}, 9);
        int column = 1;
        for (const Korvel::Shape_Parameter& p : code.parameters) {
            // Stops at the first parameter without a slot, which matches the count of Live_1380 as
            // long as no slot follows a gap.
            if (p.slot == 0) break;
            c.push_back({Form_Of_Grid(1380), 1380, column, p.slot});
            column += 2;
        }
    }
    add(1382, {14, 35, 36, 37});
    // A grid that is not used gets no cells at all, so Ok never reads it and its stored entries
    // stay as they are.
    if (Thermal(uni, npr)) add(1384, {60, 61, 62, 63});
    if (Axial_Divergence(uni, npr)) add(1383, {41, 42});
    add(1068, {12, 13});
    return c;
}

// Builds the outer frame only: the two grids that stay visible, the tab control and the buttons.
// The pages come from Profile_Pages and are loaded together with it.
Form_Template Profile_Form(int phase, int pattern) {
    Form_Template t;
    t.id = Dialog;
    t.caption = Title(phase, pattern);
    t.width = 560;
    t.height = 250;
    t.controls = {Form_Item(1267, K::Group_Box, "Factors", 6, 4, 160, 44),
                  Code_Grid(1266, {"Scale", "Overall B-factor"}, "(g12.5)", 10, 14, 150),
                  Form_Item(1379, K::Group_Box, "Cell Parameters", 170, 4, 384, 44),
                  Code_Grid(1378, {"a", "b", "c", "alpha", "beta", "gamma"}, "(f11.6)", 174, 14, 376),
                  Form_Item(1441, K::Tab_Control, "", 6, 52, 548, 170)};
    Add_Dialog_Buttons(t, 228);
    // Column numbers count from 1 and the vector from 0, so 7, 9 and 11 become indices 6, 8 and
    // 10: the angle values, with the format Format_Of gives them. Index 3 here and 4 below depend
    // on the order of the controls above.
    for (int k = 7; k <= 11; k += 2) t.controls[3].columns[std::size_t(k - 1)].format = "(f11.3)";
    t.controls[4].pages = {Widths_Page, Asymmetry_Page, Orientation_Page};
    return t;
}

// Titles and column counts are settled here from uni and npr, so a change of either needs the form
// to be loaded again.
std::vector<Form_Template> Profile_Pages(int uni, int npr) {
    // These nine titles serve the split rule, which renames the first three. A plain 2theta code
    // keeps only the first four, so its grid has eight columns instead of eighteen.
    std::vector<std::string> widths = {"U", "V", "W", "IG", "U_r", "V_r", "W_r", "Shp1", "Shp2"};
    // Energy patterns hold the same entries as time of flight.
    if (uni != 0) widths = {"Sig_2", "Sig_1", "Sig_0", "Z1", "Gam_2", "Gam_1", "Gam_0", "Gam_2", "LStr", "LSiz"};
    else if (Korvel::Profile_Of(npr).width == Korvel::Width_Rule::Split) widths[0] = "Ul", widths[1] = "Vl", widths[2] = "Wl";
    else widths.resize(4);
    Form_Template w;
    w.id = Widths_Page;
    w.caption = "FWHM / Shape Parameters";
    w.width = 540;
    w.height = 150;
    w.controls = {Form_Item(1385, K::Group_Box, "FWHM Parameters", 4, 4, 530, 40),
                  Code_Grid(1381, widths, "(f12.6)", 8, 14, 520),
                  Form_Item(1386, K::Group_Box, "Shape Parameters", 4, 50, 530, 40),
                  Code_Grid(1380, Labels_1380(uni, npr), "(f12.6)", 8, 60, 300),
                  Form_Item(1104, K::Check_Box, "Refine FWHM for second wavelength", 4, 98, 200, 12),
                  Code_Grid(1222, {"U2", "V2", "W2"}, "(f12.6)", 8, 112, 240)};

    std::vector<std::string> asym = {"Asym1", "Asym2", "Asym3", "Asym4"}, thermal = {"P5", "P6", "P7", "P8"};
    const bool kappa = Korvel::Profile_Of(npr).rise_decay == Korvel::Rise_Decay::Ikeda_Carpenter;
    // Only the title of the fourth column changes with the code; the cell edits entry 37 either
    // way.
    if (uni != 0) asym = {"Alph0", "Beta0", "Alph1", kappa ? "kappa" : "Beta1"};
    if (Thermal(uni, npr)) thermal = {"Alph0T", "Beta0T", "Alph1T", "Beta1T"};
    Form_Template a;
    a.id = Asymmetry_Page;
    a.caption = uni != 0 ? "Exponential Decay Parameters" : "Asymmetry Parameters";
    a.width = 540;
    a.height = 150;
    a.controls = {Code_Grid(1382, asym, "(f12.6)", 8, 8, 300), Code_Grid(1383, {"S_L", "D_L"}, "(f12.6)", 8, 48, 160),
                  Code_Grid(1384, thermal, "(f12.6)", 8, 88, 300)};

    Form_Template o;
    o.id = Orientation_Page;
    o.caption = "Preferred Orientation";
    o.width = 540;
    o.height = 150;
    // Built by hand because h, k and l have no refine box. The columns are h, k, l, MD-r, box,
    // Fraction, box, numbered 1 to 7; Axis_Slots, Axis_Rows and the click handler use these
    // numbers directly.
    Form_Control axes = Form_Item(1069, K::Grid, "", 8, 70, 400, 70);
    for (const char* h : {"h", "k", "l"}) {
        Grid_Column c;
        c.title = h, c.kind = Grid_Column_Kind::Real, c.format = "(f12.6)";
        axes.columns.push_back(c);
    }
    for (const char* h : {"MD-r", "Fraction"}) {
        Grid_Column v, box;
        v.title = h, v.kind = Grid_Column_Kind::Real, v.format = "(f12.6)";
        box.kind = Grid_Column_Kind::Check_Box, box.width = 12;
        axes.columns.push_back(v);
        axes.columns.push_back(box);
    }
    o.controls = {Code_Grid(1068, {"G1", "G2"}, "(f12.6)", 8, 8, 160),
                  Form_Item(1513, K::Label, "N. of Preferred Orientations:", 8, 48, 110, 10),
                  Form_Item(1511, K::Integer_Spin, "", 120, 46, 40, 14),
                  Form_Item(1514, K::Label, "Integration Step:", 180, 48, 70, 10),
                  Form_Item(1512, K::Integer_Spin, "", 252, 46, 40, 14),
                  axes};
    return {w, a, o};
}

namespace {

// Binds the cells of the form to the job's storage through references and pointers. It holds no
// edits of its own, so a second instance over the same open form works alike, but none may outlive
// the job's tables.
struct Profile_Run {
    Editor& e;
    int phase, pattern, uni, npr, nor;
    std::vector<Code_Slot> slots;  // grids 1266, 1378 and the pages but the axes
    Korvel::Profile_Pattern_Entry& pp;
    Korvel::Phase_Pattern_Entry& pe;

    // Takes phase and pattern counted from 1 and does not check them; Open_Profile_Params_Dialog
    // does so first. The initialised members must be declared before the body calls V and C, which
    // use e, phase and pattern.
    Profile_Run(Editor& ed, int ph, int n)
        : e(ed), phase(ph), pattern(n), pp(ed.job->profile.In_Pattern(ph, n)), pe(ed.job->phase.In_Pattern(ph, n)) {
        const Korvel::Pattern_Entry& p = e.job->patt.pattern[std::size_t(n - 1)];
        // The profile code comes from the phase's entry for this pattern, while the axis unit and
        // nor come from the pattern itself.
        uni = p.Uni, npr = pe.Npr, nor = p.Nor;
        for (const Profile_Entry_Cell& c : Profile_Entry_Cells(uni, npr))
            slots.push_back({c.form, c.grid, c.column, 1, &V(c.entry), &C(c.entry), Format_Of(c.grid, c.column)});
        // A cell parameter's value lives in pp.Cell but its code in entries 6 to 11. Alpha, i = 3,
        // is shown in column 7 with code entry 9.
        for (int i = 0; i < 6; ++i)
            slots.push_back({Dialog, 1378, 2 * i + 1, 1, &pp.Cell[std::size_t(i)], &C(6 + i), Format_Of(1378, 2 * i + 1)});
    }
    float& V(int k) { return e.job->phase_params.value[Korvel::Phase_Params::Index(phase, k, pattern)]; }
    float& C(int k) { return e.job->phase_params.code[Korvel::Phase_Params::Index(phase, k, pattern)]; }
    bool Second_Wavelength() const { return e.job->patt.pattern[std::size_t(pattern - 1)].Ratio_Sign == 1; }
    // Kept out of slots because Ok must read these cells only when the check box is ticked.
    std::vector<Code_Slot> Wavelength2_Slots() {
        std::vector<Code_Slot> s;
        for (int k = 0; k < 3; ++k) s.push_back({Widths_Page, 1222, 2 * k + 1, 1, &V(43 + k), &C(43 + k), "(f12.6)"});
        return s;
    }
    // Each axis owns two consecutive entries: axis 1 has 85 and 86, axis 5 has 93 and 94.
    std::vector<Code_Slot> Axis_Slots(int axes) {
        std::vector<Code_Slot> s;
        for (int k = 1; k <= axes; ++k) {
            s.push_back({Orientation_Page, 1069, 4, k, &V(83 + 2 * k), &C(83 + 2 * k), "(f12.6)"});
            s.push_back({Orientation_Page, 1069, 6, k, &V(84 + 2 * k), &C(84 + 2 * k), "(f12.6)"});
        }
        return s;
    }

    // Changes only which cells are live, never their contents. With m = 2, row 1 is wholly live
    // and row 2 all but column 7, its fraction's refine box; with m = 0 every row is greyed. It
    // leaves the orientation page selected.
    void Axis_Rows(int m) {
        Kit& kit = e.kit;
        kit.Form_Select(Orientation_Page);
        for (int row = 1; row <= Max_Axes; ++row)
            for (int column = 1; column <= 7; ++column) {
                const bool live = row <= m && !(row == m && column == 7);
                kit.Grid_Cell_State(1069, column, row, live ? Field_State::Enabled : Field_State::Disabled);
            }
    }

    // Fills the form after it is loaded: rows first, then values, then the cells to grey. Kit
    // calls act on the selected form, hence the selection before each group.
    void Open() {
        Kit& kit = e.kit;
        for (int grid : {1266, 1378, 1381, 1380, 1222, 1382, 1383, 1384, 1068}) {
            kit.Form_Select(Form_Of_Grid(grid));
            kit.Grid_Rows(grid, 1);
            kit.Grid_Label_Row(grid, 1, "Coefficients");
        }
        Put_Code_Slots(e, slots);
        // Shown even when the grid is greyed below, so that ticking the box later reveals cells
        // already filled.
        Put_Code_Slots(e, Wavelength2_Slots());
        kit.Form_Select(Widths_Page);
        const int live = Live_1380(uni, npr);
        // With two live parameters, columns 5 to 8 are greyed; with four, none.
        for (int column = 2 * live + 1; column <= 8; ++column) kit.Grid_Cell_State(1380, column, 1, Field_State::Disabled);
        if (uni != 0) {
            kit.Form_Field_State(1104, Field_State::Disabled);
            kit.Form_Field_State(1222, Field_State::Disabled);
        } else {
            kit.Form_Put_Check(1104, Second_Wavelength());
            if (!Second_Wavelength()) kit.Form_Field_State(1222, Field_State::Disabled);
        }
        kit.Form_Select(Asymmetry_Page);
        if (!Thermal(uni, npr)) kit.Form_Field_State(1384, Field_State::Disabled);
        if (!Axial_Divergence(uni, npr)) kit.Form_Field_State(1383, Field_State::Disabled);
        kit.Form_Select(Orientation_Page);
        kit.Grid_Rows(1069, Max_Axes);
        for (int row = 1; row <= Max_Axes; ++row) kit.Grid_Label_Row(1069, row, "Axis #" + std::to_string(row));
        kit.Form_Integer_Range(1511, 0, Max_Axes);
        kit.Form_Integer_Range(1512, 0, 100000);
        if (nor >= 2) {
            // A stored count outside 0 to 5 is brought into the range of the spin and the grid.
            const int m = std::clamp(pp.naxes, 0, Max_Axes);
            kit.Form_Put_Integer(1511, m);
            kit.Form_Put_Integer(1512, pp.N_Int_steps);
            // The integration step is editable for nor 3 alone, and Ok reads it back under the
            // same condition.
            if (nor != 3) kit.Form_Field_State(1512, Field_State::Disabled);
            // Every row is filled, so that a raised count finds readable cells.
            for (int row = 1; row <= Max_Axes; ++row)
                for (int k = 0; k < 3; ++k)
                    kit.Grid_Put_Real(1069, k + 1, row, pp.PO_Axes[std::size_t(row - 1)][std::size_t(k)], "(f12.6)");
            Put_Code_Slots(e, Axis_Slots(Max_Axes));
            Axis_Rows(m);
        } else {
            // Below nor 2 there is a single direction, taken from pe.Pr: the count is fixed at 1
            // and only h, k and l of the first row stay live.
            kit.Form_Put_Integer(1511, 1);
            kit.Form_Field_State(1511, Field_State::Disabled);
            kit.Form_Field_State(1512, Field_State::Disabled);
            for (int k = 0; k < 3; ++k) kit.Grid_Put_Real(1069, k + 1, 1, pe.Pr[std::size_t(k)], "(f12.6)");
            for (int row = 1; row <= Max_Axes; ++row)
                for (int column = row == 1 ? 4 : 1; column <= 7; ++column)
                    kit.Grid_Cell_State(1069, column, row, Field_State::Disabled);
        }
        kit.Form_Select(Dialog);
    }

    // Changes the codes of the two grids always in view and of the page now shown, not of the
    // hidden pages. The axes grid takes no part.
    void Set_All(bool refine) {
        Kit& kit = e.kit;
        kit.Form_Select(Dialog);
        std::vector<int> grids = {1266, 1378};
        const int page = kit.Form_Tab_Current(1441);
        // The tab control belongs to the dialog, so the dialog must be selected before the current
        // page is asked for.
        if (page == Widths_Page) grids.insert(grids.end(), {1381, 1380, 1222});
        if (page == Asymmetry_Page) grids.insert(grids.end(), {1383, 1382, 1384});
        if (page == Orientation_Page) grids.push_back(1068);
        std::vector<Code_Slot> all = slots;
        for (const Code_Slot& s : Wavelength2_Slots()) all.push_back(s);
        Set_Slot_Codes(kit, all, refine, grids);
        kit.Form_Select(Dialog);
    }

    // Reads every step; stores all of them only when none was refused.
    bool Ok() {
        Kit& kit = e.kit;
        std::vector<float> values, codes;
        if (!Read_Code_Slots(kit, Step_Slots(1266), values, codes))
            return Refuse("Undefine Scale or Overall Displacement parameters");
        if (!Read_Code_Slots(kit, Step_Slots(1378), values, codes)) return Refuse("Undefine Cell parameters");
        kit.Form_Select(Widths_Page);
        // Without a 2theta axis the box is greyed and not read; the value then has no effect,
        // since each later use also tests uni.
        const bool second = uni == 0 ? kit.Form_Get_Check(1104) : Second_Wavelength();
        std::vector<Code_Slot> widths = Page_Slots(Widths_Page);
        // With the box unticked the three widths are not read: bad text in them does not block OK,
        // and their stored values remain.
        if (uni == 0 && second)
            for (const Code_Slot& s : Wavelength2_Slots()) widths.push_back(s);
        if (!Read_Code_Slots(kit, widths, values, codes)) return Refuse("Some fields are undefined (1)");
        if (!Read_Code_Slots(kit, Page_Slots(Asymmetry_Page), values, codes))
            return Refuse("Some fields are undefined (2)");
        std::vector<Code_Slot> orientation = Page_Slots(Orientation_Page);
        kit.Form_Select(Orientation_Page);
        // Called with its result dropped, so that the test after the direction cells concerns only
        // reads made from here on.
        kit.Form_Read_Failed();
        // Start from the stored values, so that a field which is not read keeps what it had.
        int m = pp.naxes, steps = pp.N_Int_steps;
        bool read = true;
        if (nor >= 2) {
            read = kit.Form_Get_Integer(1511, m) && (nor != 3 || kit.Form_Get_Integer(1512, steps));
            // Must come before Axis_Slots and the loop below, as m bounds the rows of direction.
            m = std::clamp(m, 0, Max_Axes);
            for (const Code_Slot& s : Axis_Slots(m)) orientation.push_back(s);
        }
        std::array<std::array<float, 3>, Max_Axes> direction{};
        // Rows beyond the count are not read, and keep their stored directions. A count of 0 reads
        // none.
        for (int row = 1; row <= (nor >= 2 ? m : 1); ++row)
            for (int k = 0; k < 3; ++k) {
                double v = 0;
                // A number that is infinite or not a number counts as a failed read. The flag
                // stays false once set, so later good cells cannot hide it.
                if (!kit.Grid_Get_Real(1069, k + 1, row, v) || !std::isfinite(v)) read = false;
                direction[std::size_t(row - 1)][std::size_t(k)] = float(v);
            }
        // Each refusal while the failed read is known, so that it names it.
        if (kit.Form_Read_Failed() || !read) return Refuse("Some fields are undefined (3)");
        if (!Read_Code_Slots(kit, orientation, values, codes)) return Refuse("Some fields are undefined (3)");

        // Every step read: store them all.
        for (const std::vector<Code_Slot>& step : {Step_Slots(1266), Step_Slots(1378), widths,
                                                   Page_Slots(Asymmetry_Page), orientation}) {
            // The checking pass reused the same two buffers for every step, so each step is read
            // again just before it is stored.
            Read_Code_Slots(kit, step, values, codes);
            Store_Code_Slots(step, values, codes);
        }
        // The tick is stored as Ratio_Sign 1 or 0, which Second_Wavelength tests when the dialog
        // is next opened.
        if (uni == 0) e.job->patt.pattern[std::size_t(pattern - 1)].Ratio_Sign = second ? 1 : 0;
        if (nor >= 2) {
            // This part must follow the storing loop, which writes the code of every axis slot:
            // the zero set below for the last fraction, entry 90 when m is 3, would otherwise be
            // overwritten.
            pp.naxes = m;
            if (nor == 3) pp.N_Int_steps = steps;
            for (int row = 1; row <= m; ++row)
                for (int k = 0; k < 3; ++k)
                    pp.PO_Axes[std::size_t(row - 1)][std::size_t(k)] = direction[std::size_t(row - 1)][std::size_t(k)];
            // The last fraction follows from the others: never refined.
            if (m >= 1) C(84 + 2 * m) = 0.0f;
        } else {
            for (int k = 0; k < 3; ++k) pe.Pr[std::size_t(k)] = direction[0][std::size_t(k)];
        }
        // Set on every accepted OK, even when no value differs.
        e.st.modified = true;
        return true;
    }
    // The copies still point into the job, so storing through them changes the real parameters.
    std::vector<Code_Slot> Step_Slots(int grid) const {
        std::vector<Code_Slot> s;
        for (const Code_Slot& c : slots)
            if (c.grid == grid) s.push_back(c);
        return s;
    }
    std::vector<Code_Slot> Page_Slots(int form) const {
        std::vector<Code_Slot> s;
        for (const Code_Slot& c : slots)
            if (c.form == form) s.push_back(c);
        return s;
    }
    // The refusal names the field or cell whose read failed, when one did.
    bool Refuse(const char* message) { return Refuse_Form(e, Dialog, message); }
};

}  // namespace

// Refuses a phase or pattern out of range before Profile_Run indexes the tables with it. On
// success the form is left open and filled, with no message loop started, so a caller can also
// inspect it directly.
bool Open_Profile_Params_Dialog(Editor& e, int phase, int pattern) {
    if (phase < 1 || phase > Korvel::NPHT || pattern < 1 || pattern > e.job->npatt) return false;
    Profile_Run r(e, phase, pattern);
    if (!e.kit.Form_Load(Profile_Form(phase, pattern), Profile_Pages(r.uni, r.npr))) return false;
    r.Open();
    e.kit.Form_Show(Form_Place::Semi_Modeless);
    // Turned on last, once Open has put its values into the fields.
    e.kit.Form_Report_Changes(true, false);
    return true;
}

void Profile_Params_Dialog(Editor& e, int phase, int pattern) {
    Kit& kit = e.kit;
    if (!Open_Profile_Params_Dialog(e, phase, pattern)) return;
    // The run used for opening ended with that call. This one binds the same cells, and the
    // handlers capture it by reference, so they are valid only until this function returns.
    Profile_Run r(e, phase, pattern);
    Frame_Handlers h;
    h.ok = [&] { return r.Ok(); };
    h.set_all = [&](bool refine) { r.Set_All(refine); };
    h.field = [&](const Form_Message& m) {
        // Control 0 marks a message from a plain field, with the field's id in value1. Otherwise
        // control is the grid and value1 holds the cell.
        if (m.control == 0 && m.value1 == 1104) {
            kit.Form_Field_State(1222, kit.Form_Get_Check(1104) ? Field_State::Enabled : Field_State::Disabled);
        } else if (m.control == 0 && m.value1 == 1511 && r.nor >= 2) {
            int axes = 0;
            // While the count cannot be read, as when the field is empty, the rows stay as they
            // are.
            if (kit.Form_Get_Integer(1511, axes)) r.Axis_Rows(std::clamp(axes, 0, Max_Axes));
            // Drops the record of such a failed read, so that a later refusal does not name it.
            kit.Form_Read_Failed();
        } else if (m.control == 1069) {
            // The refine boxes of this grid stand in columns 5 and 7, after the three direction
            // columns, so it needs its own calls.
            Grid_Code_Click(e, m, 5, "(f12.6)");
            Grid_Code_Click(e, m, 7, "(f12.6)");
        } else if (m.control != 0) {
            Grid_Code_Click(e, m, 2, Format_Of(m.control, Cell_Column(m.value1)));
        }
    };
    // Every nonzero uni opens the time-of-flight help page, in line with the shared titles.
    Run_Dialog_Frame(e, Dialog, r.uni != 0 ? "dialog_refphapatprofiletof.htm" : "dialog_refphapatprofile.htm", h);
}

}  // namespace Tabrell
