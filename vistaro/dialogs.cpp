// The edit dialogs beside the view: symmetry, box, cell, atoms, bond rules,
// propagation vectors and the lamp, as modeless forms (the view stays
// live). Their lists are list boxes of numbered entries; the entry chosen
// is the one an Insert or Delete acts on (the last, "-New ...-", adds), and
// choosing one fills the fields from it. Enter (button 1) applies 102,
// 103, 105 and 118; button 2 hides a dialog. The box, the lamp, the
// graphics and moment sliders and the chosen atom's display act as they
// are changed; the axes and magnetic-operator dialogs are shown but inert.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/fixed_format.hpp"
#include "vistaro/viewer.hpp"

namespace Vistaro {

using namespace LTCX_UI;

namespace {

Form_Control& Label(Form_Template& t, int id, std::string text, int x, int y, int w = 60) {
    return Add_Form_Control(t, id, Form_Control_Kind::Label, std::move(text), x, y, w, 10);
}
void Button(Form_Template& t, int id, std::string text, int x, int y) {
    Add_Form_Control(t, id, Form_Control_Kind::Push_Button, std::move(text), x, y, 50, 14);
}

// The real spinners of the dialogs, with their ranges and steps.
struct Spin_Range {
    int id;
    double lo, hi, small_step, large_step;
};
// An id listed here becomes a spinner in Fields, is written as a real by Put_Number and gets its
// range in Load_Dialogs. An id left out is a plain edit field in all three respects.
constexpr Spin_Range Real_Spins[] = {
    {1015, -50, 50, 0.1, 0.5},  {1017, -50, 50, 0.1, 0.5},  {1019, -50, 50, 0.1, 0.5}, {1021, -50, 50, 0.1, 0.5},
    {1023, -50, 50, 0.1, 0.5},  {1025, -50, 50, 0.1, 0.5},  {1103, 0, 1000, 0.1, 0.5}, {1149, 0, 20, 0.1, 0.5},
    {1150, 0, 20, 0.1, 0.5},    {1156, 0, 1000, 0.1, 0.3},  {1189, -1000, 1000, 1, 10}, {1190, -1000, 1000, 1, 10},
    {1191, -1000, 1000, 1, 10}, {1041, -50, 50, 0.1, 0.5},  {1043, -50, 50, 0.1, 0.5}, {1062, -50, 50, 0.1, 0.5}};
bool Is_Real_Spin(int id) {
    return std::any_of(std::begin(Real_Spins), std::end(Real_Spins), [id](const Spin_Range& r) { return r.id == id; });
}

// Labelled fields one under the other, from y = 8: edit fields, real
// spinners for the ids of Real_Spins, check boxes for those in `checks`.
void Fields(Form_Template& t, std::initializer_list<std::pair<int, const char*>> fields, int x = 8, int y = 8,
            std::initializer_list<int> checks = {}) {
    // Label ids start after the controls already on the form, so a second call on the same form
    // does not repeat them. The lamp dialog has 6 controls after its first call, with labels 4000
    // to 4002, and its sliders' labels start at 4006.
    int label = 4000 + int(t.controls.size());
    // Labels as wide as the longest of them needs (about 4 dialog units a
    // character), the fields after them, the dialog widened to hold both.
    std::size_t longest = 0;
    for (const auto& f : fields) longest = std::max(longest, std::string_view(f.second).size());
    // The longest text of the symmetry dialog has 23 characters, which gives a label width of 96
    // and needs a dialog width of 8 + 96 + 4 + 50 + 8 = 166; the 200 already set is kept.
    const int label_width = std::max(60, 4 * int(longest) + 4);
    t.width = std::max(t.width, x + label_width + 4 + 50 + 8);
    for (const auto& [id, text] : fields) {
        if (std::find(checks.begin(), checks.end(), id) != checks.end()) {
            // A check box carries its own text, so this row takes no separate label and no label
            // id.
            Add_Form_Control(t, id, Form_Control_Kind::Check_Box, text, x, y, 110, 12);
        } else {
            Label(t, label++, text, x, y + 2, label_width);
            Add_Form_Control(t, id, Is_Real_Spin(id) ? Form_Control_Kind::Real_Spin : Form_Control_Kind::Edit_Field,
                             "", x + label_width + 4, y, 50, 12);
        }
        y += 16;
    }
}

// Labelled sliders one under the other, from y.
void Slider_Fields(Form_Template& t, std::initializer_list<std::pair<int, const char*>> fields, int y = 8) {
    int label = 4000 + int(t.controls.size());
    for (const auto& [id, text] : fields) {
        Label(t, label++, text, 8, y + 2);
        Add_Form_Control(t, id, Form_Control_Kind::Trackbar, "", 72, y, 120, 12);
        y += 16;
    }
}

// The sliders' ranges (colours 0 to 100, as the component times 100).
struct Slider_Range {
    int id, lo, hi;
};
// Load_Dialogs gives a slider its range by looking up its id here, so a new slider needs an entry
// too.
constexpr Slider_Range Slider_Ranges[] = {{1171, 0, 60},  {1175, 0, 128}, {1181, 0, 100}, {1182, 0, 100},
                                          {1183, 0, 100}, {1196, 0, 100}, {1197, 0, 100}, {1198, 0, 100},
                                          {1202, 0, 100}, {1203, 0, 100}, {1207, 0, 100}, {1124, 0, 100},
                                          {1125, 0, 100}, {1126, 0, 100}, {1105, 0, 100}, {1163, 0, 100},
                                          {1164, 0, 100}, {1165, 0, 100}, {1166, 0, 100}};

// A component of 0.999 shows as 99, and moving a colour slider writes the shown whole numbers back
// divided by 100.
int Percent(float x) { return int(x * 100); }  // truncated, as the sliders show it

std::string Number(double v, int decimals) {
    // The longest float with four decimals takes 45 characters, so 64 is enough; snprintf would
    // cut a longer number short rather than run past the end.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The fields of dialog n, each in the form (the dialog or its tab page)
// that holds it, selected first: the calls act on the selected form.
Kit& On(Program_State& p, int n, int id) {
    // The form stays selected afterwards. Code that goes on to a control on another page, or on
    // the dialog itself, has to select again.
    p.kit->Form_Select(Form_Of_Field(n, id));
    return *p.kit;
}
std::string Get(Program_State& p, int n, int id) { return On(p, n, id).Form_Get_Text(id); }
void Put(Program_State& p, int n, int id, std::string_view text) { On(p, n, id).Form_Put_Text(id, text); }
bool Checked(Program_State& p, int n, int id) { return On(p, n, id).Form_Get_Check(id); }

// A number field read by the kit, which keeps the refusal of one that
// holds no number (Form_Read_Failure) for the caller to show.
bool Read_Number(Program_State& p, int n, int id, double& v) {
    Kit& kit = On(p, n, id);
    kit.Form_Read_Failed();
    double x = 0;
    // Infinity and NaN are refused like text that is no number, and v keeps its old value, so a
    // caller must not use v after false.
    if (!kit.Form_Get_Real(id, x) || !std::isfinite(x)) return false;
    v = x;
    return true;
}
void Put_Number(Program_State& p, int n, int id, double v, int decimals) {
    // Spinners take a Fortran style format, so 4 decimals become "(f12.4)"; an edit field gets the
    // same number as plain text.
    if (Is_Real_Spin(id)) On(p, n, id).Form_Put_Real(id, v, "(f12." + std::to_string(decimals) + ")");
    else Put(p, n, id, Number(v, decimals));
}

// A list's entries numbered from 1 with entry `chosen` selected (0: none).
void Put_List(Program_State& p, int n, int id, const std::vector<std::string>& names, int chosen) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < names.size(); ++i) lines.push_back(LTCX_Format::Fmt_I(long(i) + 1, 3) + "  " + Trim(names[i]));
    // The lists filled here sit on the dialog itself and not on a tab page, so dialog n is
    // selected directly.
    p.kit->Form_Select(n);
    p.kit->Form_Put_Options(id, lines, chosen);
}

// Without magnetic symmetry the list still holds the entry for a new vector, as entry 1.
std::vector<std::string> K_Vector_Names(const Viewer_State& s) {
    std::vector<std::string> names;
    if (s.mag_symmetry)
        for (std::size_t i = 0; i < s.mag_symmetry->k_vectors.size(); ++i) {
            const auto& k = s.mag_symmetry->k_vectors[i];
            names.push_back(LTCX_Format::Fmt_I(long(i) + 1, 2) + "- " + LTCX_Format::Fmt_F(k[0], 7, 3) +
                            LTCX_Format::Fmt_F(k[1], 7, 3) + LTCX_Format::Fmt_F(k[2], 7, 3));
        }
    names.push_back("-New k vector-");
    return names;
}

// The entry chosen in a list: 1 to count; anything else is none.
int Entry(Program_State& p, int n, int list, int count) {
    // The caller's count decides whether the new entry is accepted. With 5 atoms, passing 6 lets
    // entry 6 through for Insert, while passing 5 turns it into 0 for changes that need an
    // existing atom.
    p.kit->Form_Select(n);
    const int e = p.kit->Form_Get_Option(list);
    return e >= 1 && e <= count ? e : 0;
}

}  // namespace

// Builds the controls of one dialog by its number; an unknown number gives a template without
// controls, which Load_Dialogs passes over. The ids are the link to the rest of the code: the
// range tables, Form_Of_Field, the refresh and the message handling all go by them.
Form_Template Edit_Dialog_Template(int n) {
    Form_Template t;
    t.id = n;
    t.width = 200;
    switch (n) {
        case 102: {
            t.caption = "Symmetry...";
            // Four rows of 16 from y = 8 end at 72, just above the radio buttons at 74. A further
            // field would mean moving everything below it and raising the height.
            Fields(t, {{1008, "Space group symbol :"}, {1061, "Herman-Mauguin Symbol :"}, {1057, "Hall Symbol :"},
                       {1059, "System :"}});
            Add_Form_Control(t, 1009, Form_Control_Kind::Radio_Button, "Symbol", 8, 74, 50, 12);
            Add_Form_Control(t, 1010, Form_Control_Kind::Radio_Button, "Generators", 64, 74, 60, 12);
            // One row per operator, labelled by its number.
            Add_Form_Control(t, 1012, Form_Control_Kind::Grid, "", 8, 90, 184, 80).columns = {
                {" Generators", Grid_Column_Kind::Text, "", 160, {}}};
            t.height = 196;
            break;
        }
        case 103:
            t.caption = "Box limits...";
            Fields(t, {{1015, "Xmin :"}, {1017, "Xmax :"}, {1019, "Ymin :"}, {1021, "Ymax :"}, {1023, "Zmin :"},
                       {1025, "Zmax :"}});
            t.height = 130;
            break;
        case 105:
            t.caption = "Cell parameters...";
            Fields(t, {{1029, "a :"}, {1031, "b:"}, {1033, "c:"}, {1035, "alpha :"}, {1037, "beta :"}, {1039, "gamma :"}});
            t.height = 130;
            break;
        case 107:
            t.caption = "Atoms...";
            Add_Form_Control(t, 1069, Form_Control_Kind::List_Box, "", 8, 8, 184, 60);
            Button(t, 1071, "Delete", 8, 72);
            Button(t, 1070, "Insert", 64, 72);
            // These page numbers must be those that Edit_Dialog_Pages builds for 107, and
            // Dialog_Of_Form must lead each of them back here.
            Add_Form_Control(t, 1072, Form_Control_Kind::Tab_Control, "", 8, 90, 184, 150).pages = {109, 114, 113};
            t.height = 266;
            break;
        case 110:
            t.caption = "Magnetic phase...";
            Label(t, 1109, "Lattice type :", 8, 10);
            // Refresh_Dialogs finds the lattice letter in a string of the same order and selects
            // by position, so the two must be changed together.
            Add_Form_Control(t, 1110, Form_Control_Kind::Combo_Box, "", 72, 8, 40, 60).items = {"P", "A", "B", "C",
                                                                                                 "I", "R", "F"};
            Add_Form_Control(t, 1113, Form_Control_Kind::List_Box, "", 8, 24, 184, 50);
            Fields(t, {{1117, "kx :"}, {1118, "ky :"}, {1119, "kz :"}}, 8, 80);
            Button(t, 1120, "Insert", 8, 132);
            Button(t, 1112, "Delete", 64, 132);
            t.height = 154;
            break;
        case 112:
            t.caption = "Bonds...";
            Add_Form_Control(t, 1139, Form_Control_Kind::List_Box, "", 8, 8, 184, 50);
            Button(t, 1140, "Delete", 8, 62);
            Button(t, 1142, "Insert", 64, 62);
            // The two pages are built in Edit_Dialog_Pages and led back to 112 by Dialog_Of_Form.
            Add_Form_Control(t, 1141, Form_Control_Kind::Tab_Control, "", 8, 80, 184, 130).pages = {115, 116};
            t.height = 236;
            break;
        case 118:
            t.caption = "Lamp...";
            Fields(t, {{1189, "X"}, {1190, "Y"}, {1191, "Z"}});
            // The three spinner rows above take y = 8 to 56, so the sliders start at 56 and end at
            // 104, clear of the buttons at 110.
            Slider_Fields(t, {{1196, "Red"}, {1197, "Green"}, {1198, "Blue"}}, 56);
            t.height = 130;
            break;
        case 106:  // shown for the user's eye; never filled or read
            t.caption = "Axes...";
            Fields(t, {{1041, "x :"}, {1043, "y :"}, {1062, "z :"}});
            Add_Form_Control(t, 1064, Form_Control_Kind::Check_Box, "Show labels", 8, 58, 80, 12);
            Add_Form_Control(t, 1066, Form_Control_Kind::Radio_Button, "RGB", 8, 74, 40, 12);
            Add_Form_Control(t, 1067, Form_Control_Kind::Radio_Button, "Single", 52, 74, 40, 12);
            Button(t, 1068, "Change", 100, 72);
            t.height = 112;
            break;
        case 111:  // the operators come from the scene file only: inert
            t.caption = "Magnetic symmetry operators ...";
            Add_Form_Control(t, 1127, Form_Control_Kind::List_Box, "", 8, 8, 184, 40);
            Fields(t, {{1130, "SYMM :"}}, 8, 52);
            Button(t, 1131, "Insert", 8, 68);
            Button(t, 1132, "Delete", 64, 68);
            Add_Form_Control(t, 1134, Form_Control_Kind::List_Box, "", 8, 88, 184, 40);
            Fields(t, {{1136, "MSYM :"}}, 8, 132);
            Button(t, 1137, "Insert", 8, 148);
            Button(t, 1138, "Delete", 64, 148);
            t.height = 190;
            break;
        case 117:
            t.caption = "Graphics...";
            Slider_Fields(t, {{1171, "Graphic quality"}, {1175, "Shininess"}, {1181, "Red"}, {1182, "Green"},
                              {1183, "Blue"}});
            t.height = 112;
            break;
        case 120:
            t.caption = "Magnetic moment...";
            Slider_Fields(t, {{1202, "Arrow length"}, {1203, "Arrow width"}, {1207, "Moment radius"}});
            t.height = 80;
            break;
        default: return t;
    }
    // The bottom row of buttons hangs from the height, so a dialog's height has to leave 20 units
    // below its last control.
    const int y = t.height - 20;
    // OK is offered where Edit_Dialog_Button has a case for button 1. A dialog added to one of the
    // two places needs the other as well.
    const bool enter = n == 102 || n == 103 || n == 105 || n == 118;
    if (enter) Button(t, 1, "OK", 90, y);
    Button(t, 2, "Close", 144, y);
    return t;
}

std::vector<Form_Template> Edit_Dialog_Pages(int n) {
    std::vector<Form_Template> pages;
    // The reference points into the vector and the next call may move its contents, so a page must
    // be filled completely before the following one is made.
    auto page = [&pages](int id, const char* caption) -> Form_Template& {
        Form_Template& t = pages.emplace_back();
        t.id = id, t.caption = caption, t.width = 180, t.height = 140;
        return t;
    };
    if (n == 107) {
        Form_Template& general = page(109, "General");
        Fields(general, {{1080, "Label:"}, {1081, "Symbol :"}, {1082, "x :"}, {1083, "y :"}, {1084, "z :"},
                         {1085, "Multiplicity :"}});
        Form_Template& display = page(114, "Display");
        Fields(display, {{1101, "Show atom"}, {1103, "Radius"}}, 8, 8, {1101});
        Add_Form_Control(display, 1107, Form_Control_Kind::Radio_Button, "From table", 8, 40, 60, 12);
        Add_Form_Control(display, 1108, Form_Control_Kind::Radio_Button, "User defined", 72, 40, 60, 12);
        Slider_Fields(display, {{1124, "Red"}, {1125, "Green"}, {1126, "Blue"}, {1105, "Transparency"}}, 56);
        // Shown for the user's eye, every control disabled.
        Form_Template& thermal = page(113, "Thermal par.");
        Add_Form_Control(thermal, 1086, Form_Control_Kind::Radio_Button, "Isotropic", 8, 8, 60, 12);
        Add_Form_Control(thermal, 1087, Form_Control_Kind::Radio_Button, "Anisotropic", 72, 8, 60, 12);
        Fields(thermal, {{1090, "U11"}, {1092, "U22"}, {1094, "U33"}, {1096, "U12"}, {1098, "U13"}, {1100, "U23"}},
               8, 24);
    } else if (n == 112) {
        Form_Template& general = page(115, "General");
        Label(general, 1143, "Connect by ...", 8, 10);
        Add_Form_Control(general, 1144, Form_Control_Kind::Radio_Button, "Symbol", 72, 8, 50, 12);
        Add_Form_Control(general, 1145, Form_Control_Kind::Radio_Button, "Label", 128, 8, 50, 12);
        Fields(general, {{1168, "Atom 1"}, {1169, "Atom 2"}, {1149, "Min distance"}, {1150, "Max distance"}}, 8, 24);
        Form_Template& display = page(116, "Display");
        Fields(display, {{1154, "Show bond"}, {1156, "Radius"}}, 8, 8, {1154});
        Add_Form_Control(display, 1157, Form_Control_Kind::Radio_Button, "From atoms", 8, 40, 60, 12);
        Add_Form_Control(display, 1158, Form_Control_Kind::Radio_Button, "User defined", 72, 40, 60, 12);
        Slider_Fields(display, {{1163, "Red"}, {1164, "Green"}, {1165, "Blue"}, {1166, "Transparency"}}, 56);
    }
    return pages;
}

// Maps a tab page to the dialog that holds it and leaves other numbers as they are, including
// forms that are no edit dialog; Edit_Dialog_Message sorts those out afterwards.
int Dialog_Of_Form(int form) {
    switch (form) {
        case 109:
        case 113:
        case 114: return 107;
        case 115:
        case 116: return 112;
        default: return form;
    }
}

// The reverse of Dialog_Of_Form, going by field id. A control added to a page must fall within
// that page's ids here, or reads and writes will select the dialog instead of the page. The lists
// 1069 and 1139 are on the dialogs themselves and fall through to the last line.
int Form_Of_Field(int dialog, int field) {
    if (dialog == 107) {
        if (field >= 1080 && field <= 1085) return 109;
        if (field >= 1086 && field <= 1100) return 113;
        if ((field >= 1101 && field <= 1108) || (field >= 1121 && field <= 1126)) return 114;
    } else if (dialog == 112) {
        // 1168 and 1169, the two atom names, lie outside the run of ids of their page and are
        // named one by one.
        if ((field >= 1143 && field <= 1150) || field == 1168 || field == 1169) return 115;
        if (field >= 1154 && field <= 1166) return 116;
    }
    return dialog;
}

void Refresh_Atom_Pages(Program_State& p) {
    if (!p.dialogs.count(107)) return;
    // The count includes the new entry, so Get_Atom is also asked for one past the last atom, and
    // for 0 when nothing is chosen; it has to answer both.
    const int n = Entry(p, 107, 1069, int(p.scene.atoms.size()) + 1);
    const Scene_Atom_Type a = Get_Atom(p.scene, n);
    Put(p, 107, 1080, Trim(a.label));
    Put(p, 107, 1081, Trim(a.symbol));
    for (int c = 0; c < 3; ++c) Put(p, 107, 1082 + c, Number(a.xyz[std::size_t(c)], 4));
    Put(p, 107, 1085, std::to_string(a.multiplicity));
    Put_Number(p, 107, 1103, a.radius, 4);
    // Everything written through k from here on is on the Display page, so one selection serves
    // them all.
    Kit& k = On(p, 107, 1101);
    k.Form_Put_Check(1101, !a.nodisplay);
    const float c[4] = {a.colour.red, a.colour.green, a.colour.blue, a.colour.alpha};
    // The order follows red, green, blue, alpha above. The last slider shows alpha itself times
    // 100, so an alpha of 1 stands at 100.
    const int ids[4] = {1124, 1125, 1126, 1105};
    for (int i = 0; i < 4; ++i) {
        k.Form_Put_Integer(ids[i], Percent(c[i]));
        // The sliders show the colour in use either way, but can be moved only once the atom has a
        // colour of its own.
        k.Form_Field_State(ids[i], a.default_colour ? Field_State::Disabled : Field_State::Enabled);
    }
    k.Form_Put_Radio(a.default_colour ? 1107 : 1108);
}

void Refresh_Bond_Pages(Program_State& p) {
    if (!p.dialogs.count(112)) return;
    const int n = Entry(p, 112, 1139, int(p.scene.bond_rules.size()) + 1);
    Colour c;
    // The new entry and no choice at all both come back as the starting values of a new rule, so
    // the fields are filled in those cases too.
    const Bond_Rule_Type r = Get_Bond_Rule(p.scene, n, c);
    Put(p, 112, 1168, Trim(r.from_name));
    Put(p, 112, 1169, Trim(r.to_name));
    Put_Number(p, 112, 1149, r.dmin, 4);
    Put_Number(p, 112, 1150, r.dmax, 4);
    // The radio buttons are on the General page and the controls written through k below are on
    // Display, hence the separate selections.
    On(p, 112, 1144).Form_Put_Radio(r.by_species ? 1144 : 1145);
    Put_Number(p, 112, 1156, r.radius, 4);
    // The colour controls show the rule's own colour; they are never read.
    Kit& k = On(p, 112, 1154);
    k.Form_Put_Check(1154, !r.nodisplay);
    const bool own = r.has_colour;
    const float v[4] = {c.red, c.green, c.blue, c.alpha};
    for (int i = 0; i < 4; ++i) {
        k.Form_Put_Integer(1163 + i, Percent(v[i]));
        k.Form_Field_State(1163 + i, own ? Field_State::Enabled : Field_State::Disabled);
    }
    k.Form_Put_Radio(own ? 1158 : 1157);
}

void Refresh_K_Vector_List(Program_State& p) {
    if (!p.dialogs.count(110)) return;
    const auto names = K_Vector_Names(p.scene);
    // The new entry is chosen, so the fields filled next show 0 and an Insert straight after a
    // refresh adds a vector.
    Put_List(p, 110, 1113, names, int(names.size()));  // the new entry
    Refresh_K_Vector_Fields(p);
}

void Refresh_K_Vector_Fields(Program_State& p) {
    if (!p.dialogs.count(110)) return;
    const Viewer_State& s = p.scene;
    const int count = s.mag_symmetry ? int(s.mag_symmetry->k_vectors.size()) : 0;
    // The count leaves out the new entry, which therefore gives 0. A nonzero e also means that
    // mag_symmetry exists, which the line reading the vector depends on.
    const int e = Entry(p, 110, 1113, count);
    for (int c = 0; c < 3; ++c)
        Put(p, 110, 1117 + c, e ? Number(s.mag_symmetry->k_vectors[std::size_t(e - 1)][std::size_t(c)], 4) : "0");
}

// Writes the scene's values into the loaded dialogs, shown or hidden, so text typed but not
// applied is lost. Callers that refuse an input return before coming here.
void Refresh_Dialogs(Program_State& p) {
    Set_Status(p, p.scene_file_name);
    const Viewer_State& s = p.scene;
    for (const int n : p.dialogs) {
        switch (n) {
            case 102:
                if (s.space_group) {
                    const auto& g = *s.space_group;
                    const bool valid = g.Multiplicity > 0;
                    // The Hermann-Mauguin symbol is shown, or the Hall symbol when the former is
                    // blank. A multiplicity of 0 marks a group that is not valid.
                    Put(p, n, 1008, valid ? Trim(g.HM_Symbol).empty() ? Trim(g.Hall_Symbol) : Trim(g.HM_Symbol)
                                          : "--Non valid--");
                    Put(p, n, 1061, valid ? Trim(g.HM_Symbol) : "-NA-");
                    Put(p, n, 1057, valid ? Trim(g.Hall_Symbol) : "-NA-");
                    Put(p, n, 1059, valid ? Trim(g.Crystal_System) : "-NA-");
                    // The operators in the grid, read only: the group comes from the symbol.
                    p.kit->Form_Select(n);
                    // A valid group gets one row per operator, so a multiplicity of 8 gives 8
                    // rows; a group that is not valid gets a single row with the identity.
                    p.kit->Grid_Rows(1012, valid ? g.Multiplicity : 1);
                    for (int i = 0; i < std::max(valid ? g.Multiplicity : 1, 1); ++i) {
                        p.kit->Grid_Label_Row(1012, i + 1, LTCX_Format::Fmt_I(i + 1, 3));
                        p.kit->Grid_Put_Text(1012, 1, i + 1,
                                             valid ? Trim(std::string(g.SymopSymb[std::size_t(i)])) : "X,Y,Z");
                    }
                    // A refresh puts the dialog back to choosing by symbol and locks the grid to
                    // match.
                    p.kit->Form_Put_Radio(1009);
                    p.kit->Form_Field_State(1012, Field_State::Disabled);
                } else {
                    p.kit->Form_Select(n);
                    p.kit->Grid_Rows(1012, 0);
                }
                break;
            case 110:
                if (s.mag_symmetry) {
                    static constexpr std::string_view lattices = "PABCIRF";
                    const auto k = lattices.find(s.mag_symmetry->lattice);
                    p.kit->Form_Select(n);
                    // Options count from 1: R is at index 5 of the string and becomes option 6. A
                    // letter that is not found leaves the choice as it was.
                    if (k != std::string_view::npos) p.kit->Form_Put_Option(1110, int(k) + 1);
                }
                break;
            case 103:
                if (s.box)
                    for (int i = 0; i < 6; ++i) Put_Number(p, n, 1015 + 2 * i, (*s.box)[std::size_t(i)], 2);
                break;
            case 105:
                if (s.cell) {
                    const float v[6] = {s.cell->a, s.cell->b, s.cell->c, s.cell->alpha, s.cell->beta, s.cell->gamma};
                    // The ids run in steps of two from 1029 to 1039, in the order a, b, c, alpha,
                    // beta, gamma; the box fields above are spaced alike from 1015.
                    for (int i = 0; i < 6; ++i) Put(p, n, 1029 + 2 * i, Number(v[i], 4));
                }
                break;
            // The last atom and the last rule selected (none when there is none).
            case 107: Put_List(p, n, 1069, Atom_Names(s), int(s.atoms.size())); break;
            case 112: Put_List(p, n, 1139, Bond_Rule_Names(s), int(s.bond_rules.size())); break;
            case 118: {
                const auto& l = p.view.lighting;
                for (int i = 0; i < 3; ++i) Put_Number(p, n, 1189 + i, l.lamp_position[std::size_t(i)], 2);
                const float c[3] = {l.lamp_colour.red, l.lamp_colour.green, l.lamp_colour.blue};
                // No form is selected here because Put_Number has just left the lamp dialog
                // selected; moving this loop ahead of the other would write to whichever form came
                // before.
                for (int i = 0; i < 3; ++i) p.kit->Form_Put_Integer(1196 + i, Percent(c[i]));
                break;
            }
            case 117: {
                const auto& l = p.view.lighting;
                p.kit->Form_Select(n);
                p.kit->Form_Put_Integer(1171, s.primitives.sphere_slices);
                p.kit->Form_Put_Integer(1175, l.shininess);
                const float c[3] = {l.specular_colour.red, l.specular_colour.green, l.specular_colour.blue};
                for (int i = 0; i < 3; ++i) p.kit->Form_Put_Integer(1181 + i, Percent(c[i]));
                break;
            }
            case 120: {
                const auto& q = s.primitives;
                p.kit->Form_Select(n);
                p.kit->Form_Put_Integer(1203, int(q.head_radius * 100));
                // The slider holds the head's share of the arrow: a shaft length of 0.75 shows as
                // 25.
                p.kit->Form_Put_Integer(1202, int((1 - q.shaft_length) * 100));
                p.kit->Form_Put_Integer(1207, int(q.shaft_radius * 100));
                break;
            }
            default: break;
        }
    }
    // The pages show the entry chosen in their lists, so they are filled after the loop has
    // renewed the lists and their choices.
    Refresh_Atom_Pages(p);
    Refresh_Bond_Pages(p);
    Refresh_K_Vector_List(p);
}

// Can be called again: dialogs already loaded are skipped.
void Load_Dialogs(Program_State& p) {
    for (const int n : {102, 103, 105, 106, 107, 112, 110, 111, 117, 118, 120}) {
        if (p.dialogs.count(n)) continue;
        const Form_Template t = Edit_Dialog_Template(n);
        const std::vector<Form_Template> pages = Edit_Dialog_Pages(n);
        // A dialog that fails to load stays out of p.dialogs, so showing and refreshing pass over
        // it, and a later call tries it again.
        if (t.controls.empty() || !p.kit->Form_Load(t, pages)) continue;
        // Ranges and steps of the sliders and spinners, on the form that holds each.
        auto forms = pages;
        // The dialog joins its pages because ranges and states are set on the selected form and a
        // control may be on either.
        forms.push_back(t);
        for (const Form_Template& f : forms) {
            p.kit->Form_Select(f.id);
            for (const Form_Control& c : f.controls) {
                for (const Slider_Range& r : Slider_Ranges)
                    if (c.id == r.id) p.kit->Form_Integer_Range(r.id, r.lo, r.hi);
                for (const Spin_Range& r : Real_Spins)
                    if (c.id == r.id) p.kit->Form_Real_Range(r.id, r.lo, r.hi, r.small_step, r.large_step);
                if (f.id == 113) p.kit->Form_Field_State(c.id, Field_State::Disabled);
                // These fields show values taken from the group or the atom. Edit_Dialog_Button
                // does not read them back, so they are closed to typing.
                if (c.id == 1057 || c.id == 1059 || c.id == 1061 || c.id == 1085)
                    p.kit->Form_Field_State(c.id, Field_State::Read_Only);
            }
        }
        p.dialogs.insert(n);
    }
}

void Show_Edit_Dialog(Program_State& p, int n) {
    if (!p.dialogs.count(n)) return;
    p.kit->Form_Select(n);
    p.kit->Modeless_Form_Show(-1, -1);
    p.shown.insert(n);
}

// Page numbers are not in p.dialogs, so a message from a page has to go through Dialog_Of_Form
// before this test.
bool Is_Edit_Dialog(const Program_State& p, int form) { return form != 0 && p.dialogs.count(form) != 0; }

// Hidden, not unloaded: the dialog keeps what it shows and is refreshed as before.
void Hide_Edit_Dialog(Program_State& p, int n) {
    if (!p.shown.count(n)) return;
    p.kit->Form_Select(n);
    p.kit->Modeless_Form_Hide();
    p.shown.erase(n);
}

// Acts on a control that has just changed; the first branch that fits wins. Input that cannot be
// read is dropped without a message, since it may be half typed; Edit_Dialog_Button is the one
// that reports it. p.changed is set for atoms and the box, not for the lamp, the graphics or the
// arrow shape.
void Dialog_Field_Changed(Program_State& p, int n, int field) {
    Viewer_State& s = p.scene;
    auto position = [&p, n](int id, int& v) { return On(p, n, id).Form_Get_Integer(id, v); };
    p.kit->Form_Select(n);
    int v = 0;
    if (n == 107 && field == 1069) {
        Refresh_Atom_Pages(p);
    } else if (n == 107 && (field == 1101 || field == 1103)) {
        // The display of the atom chosen changes at once; the new entry
        // waits for Insert.
        const int e = Entry(p, 107, 1069, int(s.atoms.size()));
        double radius = 0;
        if (e == 0) return;
        // Carries the one property touched, so a change of radius does not also apply a label or
        // position still being typed.
        Atom_Change c;
        if (field == 1101) c.nodisplay = !Checked(p, 107, 1101);
        else if (Read_Number(p, 107, 1103, radius) && radius >= 0) c.radius = float(radius);
        else return;
        Set_Atom(s, e, c);
        p.changed = true;
    } else if (n == 107 && (field == 1124 || field == 1125 || field == 1126 || field == 1105 || field == 1107)) {
        const int e = Entry(p, 107, 1069, int(s.atoms.size()));
        if (e == 0) return;
        Atom_Change c;
        if (field == 1107) {
            c.element_colour = true;
        } else {
            // Moving one slider sets the whole colour, so all four are read, and one that gives no
            // number leaves the atom as it was. Positions 25, 50, 0 and 100 become 0.25, 0.5, 0
            // and 1.
            int rgba[4];
            const int ids[4] = {1124, 1125, 1126, 1105};
            for (int i = 0; i < 4; ++i)
                if (!position(ids[i], rgba[i])) return;
            c.colour = Colour{float(rgba[0]) / 100, float(rgba[1]) / 100, float(rgba[2]) / 100, float(rgba[3]) / 100};
        }
        Set_Atom(s, e, c);
        p.changed = true;
        // Back to the table colour, the sliders have to show the element's colour and be disabled.
        // After a slider move they already show what was set.
        if (field == 1107) Refresh_Atom_Pages(p);
    } else if (n == 107 && field == 1108) {
        // This opens the sliders and leaves the atom alone; it gets its own colour when one of
        // them is moved.
        for (int id : {1124, 1125, 1126, 1105}) On(p, n, id).Form_Field_State(id, Field_State::Enabled);
    } else if (n == 102 && (field == 1009 || field == 1010)) {
        // The query names one button of the group and the answer is the id of the one that is set,
        // so the same line serves both buttons.
        const bool symbol = p.kit->Form_Get_Radio(1009) == 1009;
        p.kit->Form_Field_State(1008, symbol ? Field_State::Enabled : Field_State::Disabled);
        p.kit->Form_Field_State(1012, symbol ? Field_State::Disabled : Field_State::Enabled);
    } else if (n == 112 && field == 1139) {
        Refresh_Bond_Pages(p);
    } else if (n == 110 && field == 1113) {
        Refresh_K_Vector_Fields(p);
    } else if (n == 103) {
        // A change in one field sends all six limits, since Set_Box_Limits takes the box whole. If
        // one of them holds no number, the box stays as it is.
        double b[6];
        for (int i = 0; i < 6; ++i)
            if (!Read_Number(p, 103, 1015 + 2 * i, b[i])) return;
        if (Set_Box_Limits(s, float(b[0]), float(b[1]), float(b[2]), float(b[3]), float(b[4]), float(b[5])))
            p.changed = true;
    } else if (n == 118 && field >= 1189 && field <= 1191) {
        double x = 0;
        // The ids 1189 to 1191 follow x, y, z, so the difference is the index; the other two
        // coordinates are left alone.
        if (Read_Number(p, 118, field, x)) p.view.lighting.lamp_position[std::size_t(field - 1189)] = float(x);
    } else if (n == 118 && field >= 1196 && field <= 1198 && position(field, v)) {
        // Chosen by id in the same way: 1197 points to green, and a slider at 40 sets it to 0.4.
        float* c[3] = {&p.view.lighting.lamp_colour.red, &p.view.lighting.lamp_colour.green,
                       &p.view.lighting.lamp_colour.blue};
        *c[field - 1196] = float(v) / 100;
    } else if (n == 117 && field == 1171 && position(field, v)) {
        Set_Tessellation(s, v);
    } else if (n == 117 && field == 1175 && position(field, v)) {
        // The clamp keeps to the 0 to 128 that the slider is given in Slider_Ranges.
        p.view.lighting.shininess = std::clamp(v, 0, 128);
    } else if (n == 117 && field >= 1181 && field <= 1183 && position(field, v)) {
        float* c[3] = {&p.view.lighting.specular_colour.red, &p.view.lighting.specular_colour.green,
                       &p.view.lighting.specular_colour.blue};
        *c[field - 1181] = float(v) / 100;
    } else if (n == 120 && position(field, v)) {
        if (field == 1202) Set_Head_Length(s, v);
        if (field == 1203) Set_Head_Radius(s, v);
        if (field == 1207) Set_Shaft_Radius(s, v);
    }
}

void Edit_Dialog_Message(Program_State& p, const Form_Message& m) {
    // A tab page speaks for its dialog.
    const int n = Dialog_Of_Form(m.form);
    if (!Is_Edit_Dialog(p, n)) return;
    // Buttons, changed fields and close requests are passed on; other messages are ignored, and so
    // is a field change whose two values differ.
    if (m.kind == Form_Message_Kind::Push_Button)
        Edit_Dialog_Button(p, n, m.value1);
    else if (m.kind == Form_Message_Kind::Field_Changed && m.value1 == m.value2)
        Dialog_Field_Changed(p, n, m.value1);
    else if (m.kind == Form_Message_Kind::Close_Request)
        Hide_Edit_Dialog(p, n);
}

// Button 2 hides the dialog, 9 shows the help and 1 applies, whichever dialog it is; the remaining
// buttons insert into or delete from the lists of 107, 112 and 110.
void Edit_Dialog_Button(Program_State& p, int n, int button) {
    if (!Is_Edit_Dialog(p, n)) return;
    Viewer_State& s = p.scene;
    double v[6];
    // A field that holds no number is refused naming it; nothing is applied.
    auto number = [&](int id, double& x) {
        if (Read_Number(p, n, id, x)) return true;
        p.kit->Show_Message_Box({p.kit->Form_Read_Failure(), "Error Message", Buttons::Ok, Icon::Exclamation, 1});
        return false;
    };
    // Fills v from the start in the order of the ids, at most the six it has room for. It stops at
    // the first field that holds no number, so one message is shown, and v may then be partly
    // filled; callers drop it.
    auto read = [&](std::initializer_list<int> ids) {
        int i = 0;
        for (int id : ids)
            if (!number(id, v[i++])) return false;
        return true;
    };
    if (button == 2) {
        Hide_Edit_Dialog(p, n);
        return;
    }
    if (button == 9) {
        Show_Help(p);
        return;
    }
    if (button == 1) {
        switch (n) {
            case 102: {
                // Enter also puts the controls of the mode chosen in force.
                p.kit->Form_Select(n);
                const bool by_symbol = p.kit->Form_Get_Radio(1009) == 1009;
                p.kit->Form_Field_State(1008, by_symbol ? Field_State::Enabled : Field_State::Disabled);
                p.kit->Form_Field_State(1012, by_symbol ? Field_State::Disabled : Field_State::Enabled);
                const std::string symbol = Trim(Get(p, n, 1008));
                // The symbol is read in either mode. An empty one, or one that Set_Scene_Group
                // refuses, leaves p.changed alone, and the refresh after it puts the group in
                // force back into the fields.
                if (!symbol.empty() && Set_Scene_Group(s, symbol)) p.changed = true;
                Refresh_Dialogs(p);
                break;
            }
            case 103:
                // The limits are set once all six have been read, and p.changed follows only if
                // Set_Box_Limits accepts them. The cell is handled alike.
                if (read({1015, 1017, 1019, 1021, 1023, 1025}) &&
                    Set_Box_Limits(s, float(v[0]), float(v[1]), float(v[2]), float(v[3]), float(v[4]), float(v[5])))
                    p.changed = true;
                break;
            case 105:
                if (read({1029, 1031, 1033, 1035, 1037, 1039}) &&
                    Set_Cell(s, float(v[0]), float(v[1]), float(v[2]), float(v[3]), float(v[4]), float(v[5])))
                    p.changed = true;
                break;
            case 118:
                // The three coordinates are taken together or not at all. The colour sliders need
                // nothing here because they act as they are moved.
                if (read({1189, 1190, 1191}))
                    for (int i = 0; i < 3; ++i) p.view.lighting.lamp_position[std::size_t(i)] = float(v[i]);
                break;
            default: break;
        }
        return;
    }
    if (n == 107 && (button == 1070 || button == 1071)) {
        const int count = int(s.atoms.size());
        // One past the last atom is the new entry. With 5 atoms, Insert at entry 6 adds an atom
        // and at entry 3 rewrites the third; Delete at entry 6 removes nothing.
        const int e = Entry(p, n, 1069, count + 1);
        if (button == 1071) {
            if (e >= 1 && e <= count) Remove_Atom(s, e), p.changed = true;
        } else if (e >= 1) {
            double radius;
            const std::string label = Trim(Get(p, n, 1080)), symbol = Trim(Get(p, n, 1081));
            // Returning here skips the refresh, so what the user typed is still there to be
            // corrected.
            if (label.empty() || symbol.empty() || !read({1082, 1083, 1084}) || !number(1103, radius)) return;
            const Vec3f xyz{float(v[0]), float(v[1]), float(v[2])};
            if (e == count + 1) {
                // The check box gives a new atom its display. For an existing atom it has acted
                // already, so the change below leaves it out.
                Add_Atom(s, Pad(label, 10), Pad(symbol, 2), xyz, 0.5f, float(radius), !Checked(p, n, 1101));
            } else {
                Atom_Change c;
                c.label = Pad(label, 10), c.symbol = Pad(symbol, 2), c.xyz = xyz, c.radius = float(radius);
                Set_Atom(s, e, c);
            }
            p.changed = true;
        }
        // The refresh selects the last atom, so one just added is shown straight away. It also
        // runs after a Delete that removed nothing.
        Refresh_Dialogs(p);
    } else if (n == 112 && (button == 1142 || button == 1140)) {
        const int count = int(s.bond_rules.size());
        const int e = Entry(p, n, 1139, count + 1);
        if (button == 1140) {
            if (e >= 1 && e <= count) Remove_Bond_Rule(s, e), p.changed = true;
        } else if (e == count + 1) {
            // Insert acts on the new entry alone: an existing rule is not rewritten, but deleted
            // and added again.
            double radius;
            if (!read({1149, 1150}) || !number(1156, radius)) return;
            // The radio buttons and the check box are on different pages, and On selects the right
            // one for each.
            const bool by_symbol = On(p, n, 1144).Form_Get_Radio(1144) == 1144, hidden = !Checked(p, n, 1154);
            // No colour is passed, so the halves of a bond take the colours of their atoms. If a
            // name matches no atom the rule is refused, and the refresh below then replaces the
            // typed names.
            if (Add_Bond_Rule(s, {.from = Trim(Get(p, n, 1168)),
                                  .to = Trim(Get(p, n, 1169)),
                                  .dmin = float(v[0]),
                                  .dmax = float(v[1]),
                                  .radius = float(radius),
                                  .nodisplay = hidden,
                                  .by_species = by_symbol}))
                p.changed = true;
        }
        Refresh_Dialogs(p);
    } else if (n == 110 && (button == 1120 || button == 1112)) {
        // Without magnetic symmetry the count is 0, so entry 1 is the new one and goes to
        // Append_K_Vector.
        const int count = s.mag_symmetry ? int(s.mag_symmetry->k_vectors.size()) : 0;
        const int e = Entry(p, n, 1113, count + 1);
        if (button == 1112) {
            if (e >= 1 && e <= count) Remove_K_Vector(s, e), p.changed = true;
        } else if (e >= 1 && read({1117, 1118, 1119})) {
            const Vec3f kv{float(v[0]), float(v[1]), float(v[2])};
            if (e == count + 1) Append_K_Vector(s, kv);
            else Replace_K_Vector(s, e, kv);
            p.changed = true;
        }
        // Only this list depends on the vectors, so the other dialogs keep what is typed in them.
        // The new entry is selected again.
        Refresh_K_Vector_List(p);
    }
}

}  // namespace Vistaro
