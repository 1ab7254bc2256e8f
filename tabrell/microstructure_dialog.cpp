// Dialog 198: size and strain of one phase in one pattern: the formulation
// (Str), Str1 to Str3, the Lorentzian mixing, the strain model (axial vector,
// additional or general parameters, quartic form by Laue class) and the size
// model (platelet vector, rules, spherical harmonics by Laue class), and the
// generalized size parameters. Each model's grid stands on its page (Strain
// or Size) and is live while its model is chosen in the page's box. The term
// grids are labelled when built: a change of class builds the dialog again
// with the typed cells carried over. A model the boxes cannot show is kept
// as long as the user leaves its box alone.
#include <cmath>
#include <string>

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

// Max_Rules bounds the rules grid and the stored code together: n rules are kept as Size_Model -n,
// so -2 to -9 mean two to nine rules. Minus one is not a rule count; Fill and Ok treat it as a
// platelet model.
constexpr int Dialog = 198, Strain_Page = 210, Size_Page = 134, Max_Rules = 9;
// The sub-pages of the two pages, one per model.
constexpr int Axial_Page = 169, Additional_Page = 244, Quartic_Page = 269;
constexpr int Platelet_Page = 205, Rules_Page = 265, Harmonics_Page = 280, Gen_Size_Page = 286;
using K = Form_Control_Kind;

// The page (or sub-page) that holds a control.
int Page_Of(int control) {
    // Kit calls act on the selected form, so callers pass a control through here before touching
    // it. A control with no case lands on the Strain page without any error, so a new control that
    // sits elsewhere needs a case of its own.
    switch (control) {
    case 1247: return Axial_Page;
    case 1398: return Additional_Page;
    case 1392:
    case 1402: return Quartic_Page;
    case 1294: return Platelet_Page;
    case 1387: return Rules_Page;
    case 1393:
    case 1391: return Harmonics_Page;
    case 1394: return Gen_Size_Page;
    case 1255:
    case 1290: return Size_Page;
    default: return Strain_Page;  // 1385, 1414, 1310, 1410
    }
}
// The sub-page of a model item of the strain box (1310) or the size box (1255).
int Strain_Model_Page(int item) { return item == 3 ? Additional_Page : item == 4 ? Quartic_Page : Axial_Page; }
// Item 1, None, would also give the platelet page, but Size_Model_Item asks only for items 2 and
// up.
int Size_Model_Page(int item) { return item == 3 ? Rules_Page : item == 4 ? Harmonics_Page : Platelet_Page; }

// Box 1392 item -> quartic code, box 1393 item -> harmonic code.
const int Strain_Codes[] = {1, 2, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// Codes 17, 19 and 21 stand twice, because two classes can share one set of terms. Items 4 and 5
// both give 17, and the way back through Size_Item finds item 4. The order must follow the item
// list of box 1393.
const int Size_Codes[] = {22, 15, 16, 17, 17, 18, 19, 19, 20, 21, 21};

// Gives the 1-based box item of a quartic code, or 0 for a code that is not in the table. Code -2
// gives 3 and code 7 gives 8. A result of 0 also serves as the test for "not a quartic code".
int Strain_Item(int code) {
    for (int k = 0; k < 15; ++k)
        if (Strain_Codes[k] == code) return k + 1;
    return 0;
}
// Gives the first item with the code, so 21 gives 10 and never 11. Zero means that the value is
// not a harmonic code, which Fill uses to tell harmonics from the other size models.
int Size_Item(int code) {
    for (int k = 0; k < 11; ++k)
        if (Size_Codes[k] == code) return k + 1;
    return 0;
}
// Box order and Str values differ: item 4 is Str -1 and item 5 is Str 3. A Str outside the five
// gives 0, which Fill takes as "leave the box unset" and Ok as "keep the stored value".
int Str_Item(int str) {
    switch (str) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case -1: return 4;
    case 3: return 5;
    default: return 0;
    }
}
// Reverse of Str_Item for items 1 to 5. Any other item falls to 0, the same as item 1, so Ok
// checks the range before it calls this.
int Str_Of_Item(int item) { return item == 2 ? 1 : item == 3 ? 2 : item == 4 ? -1 : item == 5 ? 3 : 0; }

// Tells whether the extra strain grid holds the twelve general parameters instead of the
// additional ones. The answer sets the column titles, the page caption and the number of slots, so
// these must be asked with the same Str and model.
bool General_Strain(int str, int model) { return ((str == 1 || str == -1) && model == 0) || str == 3; }
// True when Str1 to Str3 are parameters in their own right. Otherwise parameters 18 to 20 may hold
// the first quartic terms, and storing the Str cells would overwrite them.
bool Own_Str(int str, int model) { return str == 0 || str == 3 || (str == 1 && model == 0); }
// These three Str values are items 3, 4 and 5 of the formulation box, which is why other places
// test the box with "option >= 3".
bool Generalized_Size(int str) { return str == -1 || str == 2 || str == 3; }

// A grid of bare numbers with one column per title. Unlike the grids from Code_Grid, it has no
// code column beside each value, so value k stands in column k + 1 and not in 2k + 1.
Form_Control Plain_Grid(int id, std::initializer_list<const char*> titles, const char* format, int x, int y) {
    Form_Control g = Form_Item(id, K::Grid, "", x, y, 200, 30);
    for (const char* h : titles) {
        Grid_Column c;
        c.title = h, c.kind = Grid_Column_Kind::Real, c.format = format;
        g.columns.push_back(c);
    }
    return g;
}

// State of one open dialog. Load builds the forms, Fill shows the model, the handlers keep the
// boxes and grids in step, and Ok writes back. The model is left alone until the end of Ok, so ph
// and pe describe the state at opening throughout, and several methods rely on that.
struct Micro_Run {
    Editor& e;
    // Both are 1-based, so the constructor subtracts one to index the phase arrays.
    int phase, pattern;
    // References into the job's phase arrays: those arrays must not be resized or replaced while
    // this object lives.
    Korvel::Phase_Entry& ph;
    Korvel::Profile_Phase_Entry& pe;
    int strain_code, size_code;  // the classes the term grids are built for
    // Ok compares the boxes with these to tell "left alone" from "chosen". A str_item of 0 marks a
    // Str that the box cannot show.
    int strain_item = 1, size_item = 1, str_item = 0;  // the boxes as opened
    Micro_Run(Editor& ed, int p, int n)
        : e(ed), phase(p), pattern(n), ph(ed.job->phase.phase[std::size_t(p - 1)]),
          pe(ed.job->profile.phase[std::size_t(p - 1)]) {
        // A model that is not in a table still needs labelled term grids, so the first class of
        // each box stands in: 1 for strain, 22 for size. This touches only the grids. An axial
        // model, 7, is also found in the quartic table, so its hidden term grid is built for class
        // 7.
        strain_code = Strain_Item(pe.Strain_Model) ? pe.Strain_Model : 1;
        size_code = Size_Item(pe.Size_Model) ? pe.Size_Model : 22;
    }
    // A parameter and its refinement code share one index made of phase, parameter number and
    // pattern. The slots below keep the addresses of these references, so they are valid only
    // while the arrays stay in place.
    float& V(int k) { return e.job->phase_params.value[Korvel::Phase_Params::Index(phase, k, pattern)]; }
    float& C(int k) { return e.job->phase_params.code[Korvel::Phase_Params::Index(phase, k, pattern)]; }
    int Npr() const { return e.job->phase.In_Pattern(phase, pattern).Npr; }
    // Uses the stored model and Str, not the boxes, and also needs a peak profile that has
    // Lorentzian strain. Fill and Change_Class both apply it, since a freshly loaded form does not
    // know it.
    bool Mixing_Live() const {
        return (pe.Strain_Model != 0 || ph.Str == 1 || ph.Str == 3) && Korvel::Profile_Of(Npr()).lorentzian_strain;
    }

    Form_Template Form() const {
        Form_Template t;
        t.id = Dialog;
        t.caption = "Size / Strain Information: Phase " + std::to_string(phase) + " Pattern " + std::to_string(pattern);
        t.width = 600;
        t.height = 330;
        // The item order is the one Str_Item and Str_Of_Item encode; a change here needs a change
        // in both.
        Form_Control formulation = Form_Item(1413, K::Combo_Box, "", 6, 6, 300, 14);
        formulation.items = {"Strain/Size parameters according to selected models", "General Strain formulation",
                             "General Size formulation", "General Size and Strain formulation (Quadratic form)",
                             "General Size and Strain formulation"};
        t.controls = {formulation, Form_Item(1208, K::Tab_Control, "", 6, 24, 588, 280)};
        t.controls[1].pages = {Strain_Page, Size_Page};
        Add_Dialog_Buttons(t, 310);
        return t;
    }
    // Templates are built from ph.Str, the stored strain model and the two class codes, so each
    // call reflects the codes of that moment. Change_Class depends on this when it asks for the
    // forms before and after it switches a code.
    std::vector<Form_Template> Pages() const {
        Form_Template s;
        s.id = Strain_Page;
        s.caption = "Strain";
        s.width = 580;
        s.height = 260;
        Form_Control model = Form_Item(1310, K::Combo_Box, "", 6, 44, 200, 14);
        model.items = {"None", "Axial Vector", "Additional Strain Parameters", "Broadening Model (Quartic form)"};
        std::vector<std::string> extra;
        const bool general = General_Strain(ph.Str, pe.Strain_Model);
        // General parameters are titled Str1 to Str12. The additional ones start at Str4, because
        // Str1 to Str3 have a grid of their own above.
        for (int k = general ? 1 : 4; k <= 12; ++k) extra.push_back("Str" + std::to_string(k));
        Form_Control laue = Form_Item(1392, K::Combo_Box, "", 6, 150, 80, 14);
        // Fifteen classes, one per entry of Strain_Codes and in the same order, then a blank item.
        // The blank has no code: picking it rebuilds nothing, and Ok then falls back on
        // strain_code.
        laue.items = {"-1", "1 2/m 1", "1 1 2/m", "mmm", "4/m", "4/mmm", "-3R", "-3mR",
                      "-3", "-3m1", "-31m", "6/m", "6/mmm", "m3", "m3m", ""};
        Form_Control strain_tab = Form_Item(1410, K::Tab_Control, "", 6, 64, 570, 190);
        strain_tab.pages = {Axial_Page, Additional_Page, Quartic_Page};
        s.controls = {Code_Grid(1385, {"Str1", "Str2", "Str3"}, "(f10.5)", 6, 6, 260),
                      Code_Grid(1414, {"XI"}, "(f14.5)", 280, 6, 120), model, strain_tab};
        auto sub = [](int id, const char* caption, std::vector<Form_Control> controls) {
            Form_Template t;
            t.id = id, t.caption = caption, t.width = 560, t.height = 170, t.controls = std::move(controls);
            return t;
        };
        Form_Template additional = sub(Additional_Page, general ? "General Parameters" : "Additional Parameters",
                                       {Code_Grid(1398, extra, "(f14.5)", 6, 6, 550)});
        // The class box belongs on the quartic sub-page, above its term grid at y = 26, so the
        // position given at its creation is replaced.
        laue.y = 6, laue.x = 6;

        Form_Template z;
        z.id = Size_Page;
        z.caption = "Size";
        z.width = 580;
        z.height = 260;
        Form_Control size = Form_Item(1255, K::Combo_Box, "", 6, 6, 260, 14);
        size.items = {"None", "Platelets Vector Size", "Rules for Broadening on reflections",
                      "Anisotropic Lorentzian size broadening (Spherical Harmonic)"};
        Form_Control rules = Form_Item(1387, K::Grid, "", 6, 60, 330, 120);
        // Columns 1 to 5 take the five integers of a rule, column 6 its size and column 7 its code
        // box. Rule_Slots, Ok and the click handler count on these places.
        for (const char* h : {"n1", "n2", "n3", "n4", "n5"}) {
            Grid_Column c;
            c.title = h, c.kind = Grid_Column_Kind::Integer, c.width = 24;
            rules.columns.push_back(c);
        }
        Grid_Column sz, box;
        sz.title = "Sz", sz.kind = Grid_Column_Kind::Real, sz.format = "(f14.5)";
        box.kind = Grid_Column_Kind::Check_Box, box.width = 14;
        rules.columns.push_back(sz);
        rules.columns.push_back(box);
        Form_Control laue_size = Form_Item(1393, K::Combo_Box, "", 340, 60, 80, 14);
        laue_size.items = {"-1", "2/m", "-3mH", "m3", "m3m", "mmm", "6/m", "6/mmm", "-3H", "4/m", "4/mmm", ""};
        // A working list only: the controls are dealt out to the sub-pages by their place in it,
        // so its order must match the parts[...] indexes used below.
        z.controls = {size,
                      Plain_Grid(1294, {"V1", "V2", "V3"}, "(f14.5)", 6, 24),
                      rules,
                      laue_size,
                      Term_Grid(1391, Size_Labels(size_code), 340, 80, 236),
                      Code_Grid(1394, {"Sz1", "Sz2", "Sz3", "Sz4", "Sz5", "Sz6"}, "(f14.5)", 6, 190, 570)};
        // Each model on a sub-page of its own.
        Form_Control size_tab = Form_Item(1290, K::Tab_Control, "", 6, 24, 570, 230);
        size_tab.pages = {Platelet_Page, Rules_Page, Harmonics_Page, Gen_Size_Page};
        std::vector<Form_Control> parts = z.controls;
        // Positions are now relative to a sub-page, so all controls move to the top left corner.
        // Only the harmonic term grid goes lower, to leave room for its class box.
        for (Form_Control& c : parts) c.x = 6, c.y = c.id == 1391 ? 26 : 6;
        z.controls = {parts[0], size_tab};
        return {s,
                z,
                sub(Axial_Page, "Axial Vector", {Plain_Grid(1247, {"Ax1", "Ax2", "Ax3"}, "(f8.4)", 6, 6)}),
                additional,
                sub(Quartic_Page, "Broadening model (Quartic form)",
                    {laue, Term_Grid(1402, Strain_Labels(strain_code), 6, 26, 550)}),
                sub(Platelet_Page, "Platelets Vector", {parts[1]}),
                sub(Rules_Page, "Broadening rules on reflections", {parts[2]}),
                sub(Harmonics_Page, "Broadening Size (SH)", {parts[3], parts[4]}),
                sub(Gen_Size_Page, "Generalized Size Parameters", {parts[5]})};
    }

    // Binds Str1 to Str3 to parameters 18, 19 and 20. Each value cell is followed by a code cell,
    // so the values stand in columns 1, 3 and 5.
    std::vector<Code_Slot> Str_Slots() {
        std::vector<Code_Slot> s;
        for (int k = 0; k < 3; ++k) s.push_back({Page_Of(1385), 1385, 2 * k + 1, 1, &V(18 + k), &C(18 + k), "(f10.5)"});
        return s;
    }
    // Binds n consecutive parameters to the single row of a grid. Pairs(1394, 51, 6) ties
    // parameters 51 to 56 to value columns 1, 3, 5, 7, 9 and 11.
    std::vector<Code_Slot> Pairs(int grid, int first, int n) {
        std::vector<Code_Slot> s;
        for (int k = 0; k < n; ++k)
            s.push_back({Page_Of(grid), grid, 2 * k + 1, 1, &V(first + k), &C(first + k), "(f14.5)"});
        return s;
    }
    // General parameters fill 21 to 32, just below the mixing at 33. The additional ones use 21 to
    // 25, under the titles Str4 to Str8; the columns after those have no slot and are neither
    // filled nor stored.
    std::vector<Code_Slot> Extra_Slots(bool general) { return Pairs(1398, 21, general ? 12 : 5); }
    // Quartic terms begin at 18, the same parameters as Str1 to Str3 and, from the fourth term on,
    // the additional ones. Only one meaning holds at a time, chosen by Str and the strain model.
    std::vector<Code_Slot> Strain_Term_Slots(int code) {
        return Pairs(1402, 18, int(Strain_Labels(code).size()));
    }
    // Harmonic terms, rule sizes and generalized sizes all begin at parameter 51. When more than
    // one group is stored, the last one wins, so the order of reading in Ok matters.
    std::vector<Code_Slot> Size_Term_Slots(int code) { return Pairs(1391, 51, int(Size_Labels(code).size())); }
    // Rule r keeps its size in parameter 50 + r: rule 1 in 51, rule 9 in 59. The rules run down
    // the rows, not along one row as in the other grids.
    std::vector<Code_Slot> Rule_Slots(int n) {
        std::vector<Code_Slot> s;
        for (int r = 1; r <= n; ++r) s.push_back({Page_Of(1387), 1387, 6, r, &V(50 + r), &C(50 + r), "(f14.5)"});
        return s;
    }
    std::vector<Code_Slot> Gen_Size_Slots() { return Pairs(1394, 51, 6); }

    // Builds the empty dialog and its row labels for the current class codes, with no model
    // values. Both the first opening and Change_Class use it, and on false nothing more may be
    // done with the forms.
    bool Load() {
        Kit& kit = e.kit;
        if (!kit.Form_Load(Form(), Pages())) return false;
        for (int grid : {1385, 1414, 1247, 1398, 1402, 1294, 1391, 1394}) {
            kit.Form_Select(Page_Of(grid));
            kit.Grid_Rows(grid, 1);
            kit.Grid_Label_Row(grid, 1, "Coefficients");
        }
        kit.Form_Select(Page_Of(1402));
        Set_Term_Blanks(kit, 1402, Strain_Labels(strain_code));
        kit.Form_Select(Page_Of(1387));
        kit.Grid_Rows(1387, Max_Rules);
        for (int r = 1; r <= Max_Rules; ++r) kit.Grid_Label_Row(1387, r, "#" + std::to_string(r));
        kit.Form_Select(Page_Of(1391));
        Set_Term_Blanks(kit, 1391, Size_Labels(size_code));
        // The main form is left selected, as the other methods do when they end, so that callers
        // can read the formulation box without selecting first.
        kit.Form_Select(Dialog);
        return true;
    }
    // The model grids of a page: live only for the item chosen.
    void Strain_Model_Item(int item) {
        Kit& kit = e.kit;
        kit.Form_Select(Strain_Page);
        kit.Form_Put_Option(1310, item);
        kit.Form_Tab_Page(1410, Strain_Model_Page(item));
        // Pairs of a control and the item that makes it live. The quartic class box and its term
        // grid go together; with None, all four are disabled while the axial page stays in front.
        const std::pair<int, int> live[] = {{1247, 2}, {1398, 3}, {1392, 4}, {1402, 4}};
        for (const auto& [id, on] : live) {
            kit.Form_Select(Page_Of(id));
            kit.Form_Field_State(id, item == on ? Field_State::Enabled : Field_State::Disabled);
        }
        kit.Form_Select(Dialog);
    }
    void Size_Model_Item(int item) {
        Kit& kit = e.kit;
        kit.Form_Select(Size_Page);
        kit.Form_Put_Option(1255, item);
        // None has no sub-page, so the tab stays where it is. Fill may then bring the generalized
        // size page to the front.
        if (item >= 2) kit.Form_Tab_Page(1290, Size_Model_Page(item));
        const std::pair<int, int> live[] = {{1294, 2}, {1387, 3}, {1393, 4}, {1391, 4}};
        for (const auto& [id, on] : live) {
            kit.Form_Select(Page_Of(id));
            kit.Form_Field_State(id, item == on ? Field_State::Enabled : Field_State::Disabled);
        }
        kit.Form_Select(Dialog);
    }
    void Generalized(bool on) {
        e.kit.Form_Select(Page_Of(1394));
        e.kit.Form_Field_State(1394, on ? Field_State::Enabled : Field_State::Disabled);
        e.kit.Form_Select(Dialog);
    }

    void Fill() {
        Kit& kit = e.kit;
        const int str = ph.Str, sm = pe.Strain_Model, zm = pe.Size_Model;
        str_item = Str_Item(str);
        if (str_item) kit.Form_Put_Option(1413, str_item);
        kit.Form_Select(Strain_Page);
        // Without parameters of their own, the Str cells show a fixed zero instead of slots 18 to
        // 20, whose contents then belong to another model.
        if (Own_Str(str, sm)) Put_Code_Slots(e, Str_Slots());
        else
            for (int k = 0; k < 3; ++k) Put_Code_Cell(kit, 1385, 2 * k + 1, 1, 0.0, "fixed", "(f10.5)");
        Put_Code_Slots(e, Pairs(1414, 33, 1));
        kit.Form_Select(Strain_Page);
        if (!Mixing_Live()) kit.Form_Field_State(1414, Field_State::Disabled);
        kit.Form_Select(Page_Of(1247));
        for (int k = 0; k < 3; ++k) kit.Grid_Put_Real(1247, k + 1, 1, pe.Axial[std::size_t(k)], "(f8.4)");
        const bool general = General_Strain(str, sm);
        Put_Code_Slots(e, Extra_Slots(general));
        Put_Code_Slots(e, Strain_Term_Slots(strain_code));
        kit.Form_Select(Page_Of(1392));
        kit.Form_Put_Option(1392, Strain_Item(strain_code));
        strain_item = 1;
        // The same model number means different things under different Str: 7 is the axial vector
        // with Str 0 but a quartic class with Str 1 or -1. Combinations that no test matches, such
        // as Str 2 with any model, stay at item 1, and Ok keeps their model if the box is not
        // moved.
        if (str == 0 && sm == 7) strain_item = 2;
        else if (str == 0 && sm >= 9) strain_item = 3;
        else if ((str == 1 || str == -1) && sm == 0) strain_item = 3;
        else if (str == 1 || str == -1) strain_item = 4;
        else if (str == 3) strain_item = 3;
        Strain_Model_Item(strain_item);
        if (str == 3) {  // the twelve general parameters are not a model of this box
            kit.Form_Select(Page_Of(1398));
            kit.Form_Field_State(1398, Field_State::Disabled);
        }

        kit.Form_Select(Page_Of(1294));
        for (int k = 0; k < 3; ++k) kit.Grid_Put_Real(1294, k + 1, 1, pe.Platelet[std::size_t(k)], "(f14.5)");
        kit.Form_Select(Page_Of(1387));
        // A Size_Model of -4 gives four rules. Values outside -2 to -9 give none, so neither the
        // rows nor Size_Cond are indexed past nine.
        const int nrules = zm <= -2 && zm >= -Max_Rules ? -zm : 0;
        for (int r = 1; r <= nrules; ++r)
            for (int k = 0; k < 5; ++k)
                kit.Grid_Put_Integer(1387, k + 1, r, int(std::lround(pe.Size_Cond[std::size_t(r - 1)][std::size_t(k)])));
        Put_Code_Slots(e, Rule_Slots(nrules));
        Put_Code_Slots(e, Size_Term_Slots(size_code));
        Put_Code_Slots(e, Gen_Size_Slots());
        kit.Form_Select(Page_Of(1393));
        kit.Form_Put_Option(1393, Size_Item(size_code));
        // The order of the tests sorts the codes: rules first, then 1 or -1 as platelets, then a
        // harmonic code such as 17. What is left shows as None and is kept by Ok unless the box is
        // moved.
        size_item = nrules ? 3 : (zm == 1 || zm == -1) ? 2 : Size_Item(zm) ? 4 : 1;
        Size_Model_Item(size_item);
        Generalized(Generalized_Size(str));
        // With no size model chosen, the generalized parameters are the only live size grid, so
        // their page is shown first.
        if (Generalized_Size(str) && size_item == 1) {
            kit.Form_Select(Size_Page);
            kit.Form_Tab_Page(1290, Gen_Size_Page);
        }
        kit.Form_Select(Dialog);
    }

    // A new Laue class: the dialog is built again, the typed cells carried over.
    void Change_Class(bool strain, int new_code) {
        Kit& kit = e.kit;
        auto forms = [&] {
            std::vector<Form_Template> f = Pages();
            f.insert(f.begin(), Form());
            return f;
        };
        // The snapshot must be taken with the forms of the old class, before the code changes,
        // because forms() builds its templates anew on each call. The later Put_Snapshot gets
        // those of the new class.
        const Form_Snapshot snap = Take_Snapshot(kit, forms());
        kit.Form_Select(Dialog);
        // Change reports are off while the dialog is taken down and refilled, so that the
        // program's own writes are not handled as user input, and on again once the form is shown.
        kit.Form_Report_Changes(false, false);
        kit.Form_Unload();
        (strain ? strain_code : size_code) = new_code;
        if (!Load()) return;
        // The class box is named apart from the snapshot and set below from the new code, as the
        // snapshot predates the switch.
        Put_Snapshot(kit, snap, forms(), {strain ? 1392 : 1393});
        kit.Form_Select(Page_Of(strain ? 1392 : 1393));
        kit.Form_Put_Option(strain ? 1392 : 1393, strain ? Strain_Item(new_code) : Size_Item(new_code));
        kit.Form_Select(Strain_Page);
        if (!Mixing_Live()) kit.Form_Field_State(1414, Field_State::Disabled);
        // Which grids are live is not part of a fresh form. It is worked out again from the
        // restored boxes, which must therefore be read after Put_Snapshot.
        const int strain_box = kit.Form_Get_Option(1310);
        kit.Form_Select(Size_Page);
        const int size_box = kit.Form_Get_Option(1255);
        Strain_Model_Item(strain_box);
        Size_Model_Item(size_box);
        kit.Form_Select(Dialog);
        Generalized(kit.Form_Get_Option(1413) >= 3);
        kit.Form_Show(Form_Place::Semi_Modeless);
        kit.Form_Report_Changes(true, false);
    }

    void Set_All(bool refine) {
        Kit& kit = e.kit;
        kit.Form_Select(Dialog);
        std::vector<Code_Slot> s;
        // Only the page in view is affected. On the size page the generalized parameters are
        // always added, and the rules branch offers all nine rows, filled or not.
        if (kit.Form_Tab_Current(1208) == Size_Page) {
            kit.Form_Select(Size_Page);
            const int item = kit.Form_Get_Option(1255);
            if (item == 3) s = Rule_Slots(Max_Rules);
            if (item == 4) s = Size_Term_Slots(size_code);
            for (const Code_Slot& g : Gen_Size_Slots()) s.push_back(g);
        } else {
            s = Str_Slots();
            s.push_back(Pairs(1414, 33, 1)[0]);
            kit.Form_Select(Strain_Page);
            const int item = kit.Form_Get_Option(1310);
            // The slot count follows the stored Str and model, since the grid's columns were built
            // from them, not from the formulation now in the box.
            if (item == 3) s = Concat(s, Extra_Slots(General_Strain(ph.Str, pe.Strain_Model)));
            if (item == 4) s = Concat(s, Strain_Term_Slots(strain_code));
        }
        Set_Slot_Codes(kit, s, refine);
        kit.Form_Select(Dialog);
    }
    static std::vector<Code_Slot> Concat(std::vector<Code_Slot> a, const std::vector<Code_Slot>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // The refusal names the field or cell whose read failed, when one did.
    bool Refuse(const char* text) { return Refuse_Form(e, Dialog, text); }

    // Every group read first; all of them stored only when none failed.
    bool Ok() {
        // Works on local copies and groups, so each refusal on the way leaves the model as it was.
        // The grids of models that are not chosen are not read, and their parameters stay as
        // stored.
        Kit& kit = e.kit;
        kit.Form_Select(Dialog);
        const int item = kit.Form_Get_Option(1413);
        // A Str the box could not show survives as long as the box is left unset. Any item outside
        // 1 to 5 also keeps the stored value.
        const int str = (str_item == 0 && item == str_item) || item < 1 || item > 5 ? ph.Str : Str_Of_Item(item);
        struct Group {
            std::vector<Code_Slot> cells;
            std::vector<float> values, codes;
        };
        // Groups are stored in the order they were added, and some share parameters, so a later
        // group overrides an earlier one.
        std::vector<Group> groups;
        auto read = [&](std::vector<Code_Slot> cells) {
            Group g{std::move(cells), {}, {}};
            const bool ok = Read_Code_Slots(kit, g.cells, g.values, g.codes);
            groups.push_back(std::move(g));
            return ok;
        };
        auto plain = [&](int form, int grid, std::array<float, 4>& out) {
            kit.Form_Select(form);
            // Drops a failure left over from an earlier read, so that the test at the end speaks
            // of these three cells only. The read stands before "&& ok" in the loop so that every
            // cell is read even after one has failed.
            kit.Form_Read_Failed();
            bool ok = true;
            for (int k = 0; k < 3; ++k) {
                double v = 0;
                ok = kit.Grid_Get_Real(grid, k + 1, 1, v) && std::isfinite(v) && ok;
                out[std::size_t(k)] = float(v);
            }
            return !kit.Form_Read_Failed() && ok;
        };
        // Str1 to Str3 are checked first but kept aside: they join the groups only after the
        // strain terms, and only if the chosen model leaves them parameters of their own.
        Group scratch{Str_Slots(), {}, {}};
        if (!Read_Code_Slots(kit, scratch.cells, scratch.values, scratch.codes))
            return Refuse("Undefine Values parameters");
        kit.Form_Select(Strain_Page);
        if (kit.Form_Get_Field_State(1414) == Field_State::Enabled && !read(Pairs(1414, 33, 1)))
            return Refuse("Lorentzian Strain mixing is undefined");
        kit.Form_Select(Strain_Page);
        const int strain_box = kit.Form_Get_Option(1310);
        int sm = pe.Strain_Model;
        std::array<float, 4> axial = pe.Axial;
        // Skipped when the box opened on None and still stands there, because None may stand for a
        // model without an item. Str 2 with model 5 opens as None and keeps the 5.
        if (strain_box != strain_item || strain_item != 1) {
            if (strain_box == 1) sm = 0;
            if (strain_box == 2) {
                sm = 7;
                if (!plain(Page_Of(1247), 1247, axial)) return Refuse("Axial vector is undefined");
            }
            if (strain_box == 3) {
                const bool general = General_Strain(ph.Str, pe.Strain_Model);
                // With a Str other than 0 this item means the general parameters, stored as model
                // 0. With Str 0 it is model 9 or above: an 11 stays 11 if Str did not change,
                // otherwise the model becomes 9.
                sm = str != 0 ? 0 : (pe.Strain_Model >= 9 && str == ph.Str ? pe.Strain_Model : 9);
                if (!read(Extra_Slots(general && str != 0))) return Refuse("Additional Strain Parameters are undefined");
            }
            if (strain_box == 4) {
                kit.Form_Select(Page_Of(1392));
                const int laue = kit.Form_Get_Option(1392);
                sm = laue >= 1 && laue <= 15 ? Strain_Codes[laue - 1] : strain_code;
                if (!read(Strain_Term_Slots(sm))) return Refuse("Broadening model was not completly fill");
            }
        }
        // Str1 to Str3 after the terms that share their slots.
        if (Own_Str(str, sm)) groups.push_back(scratch);
        kit.Form_Select(Size_Page);
        const int size_box = kit.Form_Get_Option(1255);
        int zm = pe.Size_Model;
        std::array<float, 4> platelet = pe.Platelet;
        std::vector<std::array<float, 5>> rules;
        if (size_box != size_item || size_item != 1) {
            if (size_box == 1) zm = 0;
            if (size_box == 2) {
                // Either sign is a platelet model; a stored -1 is kept, and any other model
                // becomes 1.
                zm = pe.Size_Model == -1 ? -1 : 1;
                if (!plain(Page_Of(1294), 1294, platelet)) return Refuse("Platelets vector is undefined");
            }
            if (size_box == 3) {
                kit.Form_Select(Page_Of(1387));
                // Rules are taken from the top until the first row that lacks a readable number.
                // With rows 1 to 3 complete and row 4 blank, three rules are kept and later rows
                // are ignored.
                for (int r = 1; r <= Max_Rules; ++r) {
                    kit.Form_Read_Failed();
                    std::array<float, 5> n{};
                    bool ok = true;
                    for (int k = 0; k < 5; ++k) {
                        int x = 0;
                        ok = kit.Grid_Get_Integer(1387, k + 1, r, x) && ok;
                        n[std::size_t(k)] = float(x);
                    }
                    double v = 0;
                    ok = kit.Grid_Get_Real(1387, 6, r, v) && std::isfinite(v) && ok;
                    if (kit.Form_Read_Failed() || !ok) break;
                    rules.push_back(n);
                }
                // A single rule would be coded -1, which is already a platelet model, so two is
                // the least that can be stored.
                if (rules.size() < 2) return Refuse("Incorrect number of rules");
                zm = -int(rules.size());
                read(Rule_Slots(int(rules.size())));
            }
            if (size_box == 4) {
                kit.Form_Select(Page_Of(1393));
                const int laue = kit.Form_Get_Option(1393);
                zm = laue >= 1 && laue <= 11 ? Size_Codes[laue - 1] : size_code;
                if (!read(Size_Term_Slots(zm))) return Refuse("Broadening Spherical Model are undefined");
            }
        }
        // Read last on purpose of order: it shares parameters 51 to 56 with the rules and the
        // harmonic terms, so its values are the ones that remain.
        if (Generalized_Size(str) && !read(Gen_Size_Slots())) return Refuse("Generalized Size Parameters undefined");

        // No refusal can follow from here on, so the model changes as a whole. Size_Cond rows
        // beyond the rules just read keep their old contents.
        ph.Str = str;
        pe.Strain_Model = sm;
        pe.Size_Model = zm;
        pe.Axial = axial;
        pe.Platelet = platelet;
        for (std::size_t r = 0; r < rules.size(); ++r) pe.Size_Cond[r] = rules[r];
        for (const Group& g : groups) Store_Code_Slots(g.cells, g.values, g.codes);
        e.st.modified = true;
        return true;
    }
};

}  // namespace

void Microstructure_Dialog(Editor& e, int phase, int pattern) {
    Kit& kit = e.kit;
    // A phase or pattern out of range opens nothing. The check comes before Micro_Run, whose
    // constructor indexes the phase arrays with phase - 1.
    if (phase < 1 || phase > Korvel::NPHT || pattern < 1 || pattern > e.job->npatt) return;
    Micro_Run r(e, phase, pattern);
    if (!r.Load()) return;
    r.Fill();
    Frame_Handlers h;
    h.ok = [&] { return r.Ok(); };
    h.set_all = [&](bool refine) { r.Set_All(refine); };
    // Clicks in a grid arrive with the grid as control; a changed box arrives with control 0 and
    // its id in value1. The rules grid passes 7 as its code column, the paired grids 2.
    h.field = [&](const Form_Message& m) {
        if (m.control == 1387) Grid_Code_Click(e, m, 7, "(f12.5)");
        else if (m.control == 1385 || m.control == 1414 || m.control == 1398 || m.control == 1402 ||
                 m.control == 1391 || m.control == 1394)
            Grid_Code_Click(e, m, 2, "(f12.5)");
        else if (m.control == 0 && m.value1 == 1413) r.Generalized(kit.Form_Get_Option(1413) >= 3);
        else if (m.control == 0 && m.value1 == 1310) r.Strain_Model_Item(kit.Form_Get_Option(1310));
        else if (m.control == 0 && m.value1 == 1255) r.Size_Model_Item(kit.Form_Get_Option(1255));
        else if (m.control == 0 && (m.value1 == 1392 || m.value1 == 1393)) {
            const int item = kit.Form_Get_Option(m.value1);
            const bool strain = m.value1 == 1392;
            const int code = strain ? (item >= 1 && item <= 15 ? Strain_Codes[item - 1] : 0)
                                    : (item >= 1 && item <= 11 ? Size_Codes[item - 1] : 0);
            // A rebuild is needed only when the terms differ. Going from item 4 to item 5 of the
            // size classes keeps code 17, so the dialog stays as it is.
            if (code != 0 && code != (strain ? r.strain_code : r.size_code)) r.Change_Class(strain, code);
        }
    };
    Run_Dialog_Frame(e, Dialog, "dialog_refphapatmicrostruct.htm", h);
}

}  // namespace Tabrell
