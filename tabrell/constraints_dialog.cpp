// Dialog 129, the constraints of the job: parameters refined under one
// number form a relation, its head the parameter that names the number.
// Four trees (global, atom, phase and propagation-vector parameters) show
// the relations that hold a parameter of their kind. New, Modify, Add and
// Delete write the codes at once; OK renumbers when a code changed.
//
// The records keep the parameter of each head and member with its text, so
// no name is parsed back (a name fitted to 20 characters need not be unique).
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/kvc_model.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

using K = Form_Control_Kind;
constexpr int Dialog = 129, Tabs = 1443, Choice = 246, Choice_Names = 1046, Choice_Factor = 1444;
constexpr int New_Button = 1449, Modify_Button = 1453, Add_Button = 1454, Delete_Button = 1455;
constexpr std::array<int, 4> Pages{279, 285, 284, 281};        // by Param_Category
constexpr std::array<int, 4> Trees{1446, 1448, 1447, 1445};
constexpr std::array<const char*, 4> Page_Titles{"Global Parameters", "Atomic Parameters", "Profile Parameters",
                                                 "Propagation Vectors"};
constexpr int Max_Members = 50;

struct Constraint_Relation {
    int head = -1;                // index into the walk
    std::string head_text;
    std::vector<int> members;     // indices into the walk
    std::vector<std::string> member_text;
};

std::string Padded(std::string s, std::size_t column) {
    if (s.size() < column) s.resize(column, ' ');
    return s;
}

// The name in columns 1-20 and "Factor:" from column 30 (a head) or 28 (a member).
std::string Item_Text(const std::string& name, float factor, bool member) {
    return Padded(Padded(name, 20), member ? 27 : 29) + "Factor:" + LTCX_Format::Fmt_F(factor, 12, 4);
}

struct Constraints_View {
    Editor& e;
    Param_Name_List names;
    std::array<std::vector<Constraint_Relation>, 4> relations;
    // Per tree item (from 1): its relation (from 1) and member (0 the head),
    // kept apart so that no count of relations is too large for the items.
    std::array<std::vector<std::pair<int, int>>, 4> items;
    bool changed = false;
    int nparam = 0;
    explicit Constraints_View(Editor& ed) : e(ed) {}

    float Factor(int entry) const { return Korvel::Split_Code(*names.walk[std::size_t(entry)].code).m; }
    int Number(int entry) const { return Korvel::Split_Code(*names.walk[std::size_t(entry)].code).n; }
    const std::string& Name(int entry) const { return names.walk[std::size_t(entry)].name; }
};

std::string Nampar(const Korvel::Job_State& job, int n) {
    const auto& np = Korvel::Param_Arrays_Of(job).NAMPAR;
    return n >= 1 && std::size_t(n) <= np.size() ? std::string(LTCX_Text::Trimmed(np(std::size_t(n - 1)))) : "";
}

// The relations of one category: each number shared by a parameter of the
// category, once, with every other parameter of the model refined under it.
void Build_Relations(Constraints_View& v, int category) {
    auto& list = v.relations[std::size_t(category)];
    list.clear();
    std::vector<char> listed(v.names.by_number.size(), 0);
    for (int entry : v.names.names[std::size_t(category)]) {
        const int n = v.names.walk[std::size_t(entry)].number;
        const int m = v.names.Sharing(n);
        if (m < 1 || m > Max_Members || listed[std::size_t(n)]) continue;
        listed[std::size_t(n)] = 1;
        Constraint_Relation r;
        // The head is the parameter bearing the number's name; the members
        // the others, from every category.
        const std::string head_name = Nampar(*v.e.job, n);
        for (int i : v.names.by_number[std::size_t(n)])
            if (r.head < 0 && v.Name(i) == head_name) r.head = i;
        if (r.head < 0) r.head = entry;
        r.head_text = Item_Text(v.Name(r.head), v.Factor(r.head), false);
        for (int i : v.names.by_number[std::size_t(n)]) {
            if (i == r.head) continue;
            r.members.push_back(i);
            r.member_text.push_back(Item_Text(v.Name(i), v.Factor(i), true));
        }
        list.push_back(std::move(r));
    }
}

void Fill_Tree(Constraints_View& v, int category) {
    Kit& kit = v.e.kit;
    kit.Form_Select(Pages[std::size_t(category)]);
    const int tree = Trees[std::size_t(category)];
    kit.Tree_Clear(tree);
    auto& ids = v.items[std::size_t(category)];
    ids.assign(1, {0, 0});
    const auto& list = v.relations[std::size_t(category)];
    for (std::size_t r = 0; r < list.size(); ++r) {
        const int head = kit.Tree_Add(tree, 0, list[r].head_text);
        ids.emplace_back(int(r) + 1, 0);
        for (std::size_t k = 0; k < list[r].members.size(); ++k) {
            kit.Tree_Add(tree, head, list[r].member_text[k]);
            ids.emplace_back(int(r) + 1, int(k) + 1);
        }
    }
}

// The relation of the selected item, r its place (from 1) and k the member
// (0 the head); null without a selection or with a stale one ("Not found
// the Parent" when `complain`).
Constraint_Relation* Selected(Constraints_View& v, int category, bool complain, int& r, int& k) {
    v.e.kit.Form_Select(Pages[std::size_t(category)]);
    const int item = v.e.kit.Tree_Selected(Trees[std::size_t(category)]);
    const auto& ids = v.items[std::size_t(category)];
    std::tie(r, k) = item >= 1 && item < int(ids.size()) ? ids[std::size_t(item)] : std::pair{0, 0};
    auto& list = v.relations[std::size_t(category)];
    if (r < 1 || r > int(list.size()) || k > int(list[std::size_t(r - 1)].members.size())) {
        if (complain) MW::Show_Error_Message(v.e.kit, v.e.boxes, "Not found the Parent");
        return nullptr;
    }
    return &list[std::size_t(r - 1)];
}

// Dialog 246: a parameter of the category (or `fixed_entry`, not to be
// changed) and a factor; false on Cancel.
bool Choose_Parameter(Constraints_View& v, int category, int fixed_entry, int& entry, float& factor) {
    Kit& kit = v.e.kit;
    const auto& list = v.names.names[std::size_t(category)];
    std::vector<std::string> items;
    items.reserve(list.size());
    for (int i : list) items.push_back(v.Name(i));
    if (!kit.Form_Load(Parameter_Choice_Form())) return false;
    const bool fixed = fixed_entry >= 0;
    int shown = 0;
    if (fixed) {
        const auto it = std::find(list.begin(), list.end(), fixed_entry);
        shown = it == list.end() ? 0 : int(it - list.begin()) + 1;
    } else {
        shown = list.empty() ? 0 : 1;
    }
    kit.Form_Put_Options(Choice_Names, items, shown);
    auto factor_of = [&](int option) { return option >= 1 ? v.Factor(list[std::size_t(option - 1)]) : 1.0f; };
    kit.Form_Put_Real(Choice_Factor, fixed ? v.Factor(fixed_entry) : factor_of(shown), "(f12.4)");
    if (fixed) kit.Form_Field_State(Choice_Names, Field_State::Disabled);
    bool accepted = false;
    Frame_Handlers h;
    // The factor follows the parameter chosen.
    h.field = [&](const Form_Message& m) {
        if (fixed || m.control != 0 || m.value1 != Choice_Names || m.value2 != Choice_Names) return;
        const int o = kit.Form_Get_Option(Choice_Names);
        kit.Form_Put_Real(Choice_Factor, o >= 1 && o <= int(list.size()) ? factor_of(o) : 1.0f, "(f12.4)");
    };
    h.ok = [&] {
        const int o = fixed ? shown : kit.Form_Get_Option(Choice_Names);
        double f = 0;
        kit.Form_Read_Failed();
        const bool read = kit.Form_Get_Real(Choice_Factor, f);
        if (!fixed && (o < 1 || o > int(list.size()))) {
            kit.Form_Read_Failed();
            MW::Show_Error_Message(kit, v.e.boxes, "Choose a parameter");
            return false;
        }
        // A factor of 0 or of 10 and more does not fit beside the number;
        // one that does not read is named as well.
        if (!read || !std::isfinite(f) || std::fabs(f) < 0.0001 || std::fabs(f) >= 10.0)
            return Refuse_Form(v.e, Choice, "The factor must be a number between -10 and 10, not 0");
        kit.Form_Read_Failed();
        entry = fixed ? fixed_entry : list[std::size_t(o - 1)];
        factor = float(f);
        accepted = true;
        return true;
    };
    Run_Dialog_Frame(v.e, Choice, "dialog_constraints.htm", h);
    kit.Form_Select(Dialog);
    return accepted;
}

void Set_Code(Constraints_View& v, int entry, int n, float factor) {
    *v.names.walk[std::size_t(entry)].code = Korvel::Pack_Code(n, factor, false);
    v.changed = true;
}

bool Any_Names(Constraints_View& v, int category) {
    if (!v.names.names[std::size_t(category)].empty()) return true;
    MW::Show_Error_Message(v.e.kit, v.e.boxes, "There are no refined parameters on this page");
    return false;
}

void New_Relation(Constraints_View& v, int category) {
    auto& list = v.relations[std::size_t(category)];
    if (int(list.size()) >= v.nparam) {
        MW::Show_Error_Message(v.e.kit, v.e.boxes, "Exceed limits on List Constraints");
        return;
    }
    if (!Any_Names(v, category)) return;
    int entry = -1;
    float f = 1.0f;
    if (!Choose_Parameter(v, category, -1, entry, f)) return;
    // The typed factor goes into the head's code.
    Set_Code(v, entry, v.Number(entry), f);
    Constraint_Relation r;
    r.head = entry;
    r.head_text = Item_Text(v.Name(entry), f, false);
    list.push_back(std::move(r));
    Fill_Tree(v, category);
}

void Modify_Factor(Constraints_View& v, int category) {
    int r = 0, k = 0;
    Constraint_Relation* sel = Selected(v, category, false, r, k);
    if (!sel) return;
    Constraint_Relation& rel = *sel;
    const int entry = k == 0 ? rel.head : rel.members[std::size_t(k - 1)];
    int chosen = entry;
    float f = v.Factor(entry);
    if (!Choose_Parameter(v, category, entry, chosen, f)) return;
    Set_Code(v, entry, v.Number(entry), f);
    (k == 0 ? rel.head_text : rel.member_text[std::size_t(k - 1)]) = Item_Text(v.Name(entry), f, k != 0);
    Fill_Tree(v, category);
}

void Add_Member(Constraints_View& v, int category) {
    int r = 0, k = 0;
    Constraint_Relation* sel = Selected(v, category, true, r, k);
    if (!sel) return;
    Constraint_Relation& rel = *sel;
    if (int(rel.members.size()) >= Max_Members) {
        MW::Show_Error_Message(v.e.kit, v.e.boxes, "A relation holds at most 50 members");
        return;
    }
    if (!Any_Names(v, category)) return;
    int entry = -1;
    float f = 1.0f;
    if (!Choose_Parameter(v, category, -1, entry, f)) return;
    if (entry == rel.head || std::find(rel.members.begin(), rel.members.end(), entry) != rel.members.end()) {
        MW::Show_Error_Message(v.e.kit, v.e.boxes, "The parameter is in the relation already");
        return;
    }
    // The member takes the head's number.
    Set_Code(v, entry, v.Number(rel.head), f);
    rel.members.push_back(entry);
    rel.member_text.push_back(Item_Text(v.Name(entry), f, true));
    Fill_Tree(v, category);
}

void Delete_Constraint(Constraints_View& v, int category) {
    int r = 0, k = 0;
    Constraint_Relation* sel = Selected(v, category, true, r, k);
    if (!sel) return;
    Constraint_Relation& rel = *sel;
    auto& list = v.relations[std::size_t(category)];
    // The parameter stays refined, on a number of its own at the renumbering.
    *v.names.walk[std::size_t(k == 0 ? rel.head : rel.members[std::size_t(k - 1)])].code = 1.0f;
    v.changed = true;
    if (k == 0 || rel.members.size() < 2) {
        list.erase(list.begin() + (r - 1));  // the other members keep their shared number
    } else {
        rel.members.erase(rel.members.begin() + (k - 1));
        rel.member_text.erase(rel.member_text.begin() + (k - 1));
    }
    Fill_Tree(v, category);
}

}  // namespace

Form_Template Parameter_Choice_Form() {
    Form_Template t;
    t.id = Choice;
    t.caption = "Parameters Information";
    t.width = 220;
    t.height = 90;
    t.controls = {Form_Item(2046, K::Label, "List Parameters on actual KVC File", 6, 6, 200, 10),
                  Form_Item(Choice_Names, K::Combo_Box, "", 6, 18, 200, 80),
                  Form_Item(2444, K::Label, "Factor:", 6, 40, 40, 10),
                  Form_Item(Choice_Factor, K::Edit_Field, "", 50, 38, 70, 14)};
    Add_Ok_Cancel(t, 66);
    return t;
}

Form_Template Constraints_Form() {
    Form_Template t;
    t.id = Dialog;
    t.caption = "Constraints Definitions";
    t.width = 400;
    t.height = 300;
    Form_Control tab = Form_Item(Tabs, K::Tab_Control, "", 6, 6, 388, 246);
    tab.pages = {Pages.begin(), Pages.end()};
    t.controls = {tab,
                  Form_Item(New_Button, K::Push_Button, "New Constraint Relation", 6, 258, 96, 16),
                  Form_Item(Modify_Button, K::Push_Button, "Modify Constraint", 106, 258, 76, 16),
                  Form_Item(Add_Button, K::Push_Button, "Add Constraint", 186, 258, 70, 16),
                  Form_Item(Delete_Button, K::Push_Button, "Delete Constraint", 260, 258, 76, 16)};
    Add_Ok_Cancel(t, 280);
    return t;
}

std::vector<Form_Template> Constraints_Pages() {
    std::vector<Form_Template> pages;
    for (std::size_t c = 0; c < Pages.size(); ++c) {
        Form_Template p;
        p.id = Pages[c];
        p.caption = Page_Titles[c];
        p.controls = {Form_Item(Trees[c], K::Tree_View, "", 6, 6, 370, 220)};
        pages.push_back(std::move(p));
    }
    return pages;
}

void Constraints_Dialog(Editor& e) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    Constraints_View v(e);
    // The limits and linear restraints follow their parameters through
    // every numbering of this dialog.
    const Number_Anchors anchors = Take_Number_Anchors(job, Build_Name_Lists(job));
    Renumber_Codes(job, anchors);
    v.nparam = Korvel::Job_Values_In(job).Num_Refined;
    Korvel::PARAM_NAME(job, v.nparam);
    if (v.nparam < 1) {
        MW::Show_Error_Message(kit, e.boxes, "Nor refinable parameters were found!");
        return;
    }
    v.names = Build_Name_Lists(job);
    for (int c = 0; c < 4; ++c) Build_Relations(v, c);
    if (!kit.Form_Load(Constraints_Form(), Constraints_Pages())) return;
    bool vectors = false;
    for (int p = 1; p <= Korvel::Job_Phase_Count(job); ++p) vectors = vectors || job.phase.phase[std::size_t(p - 1)].Nvk > 0;
    for (int c = 0; c < 4; ++c)
        if (c != Vector_Params || vectors) Fill_Tree(v, c);
    kit.Form_Select(Dialog);
    if (!vectors) kit.Form_Tab_Page_Enabled(Tabs, Pages[Vector_Params], false);
    Frame_Handlers h;
    h.button = [&](int id) {
        const int page = kit.Form_Tab_Current(Tabs);
        const auto it = std::find(Pages.begin(), Pages.end(), page);
        if (it == Pages.end()) return;
        const int c = int(it - Pages.begin());
        if (id == New_Button) New_Relation(v, c);
        else if (id == Modify_Button) Modify_Factor(v, c);
        else if (id == Add_Button) Add_Member(v, c);
        else if (id == Delete_Button) Delete_Constraint(v, c);
    };
    h.ok = [&] {
        if (v.changed) Renumber_Codes(job, anchors);
        return true;
    };
    Run_Dialog_Frame(e, Dialog, "dialog_constraints.htm", h);
    // Edits stay in the model after Cancel too.
    if (v.changed) e.st.modified = true;
}

}  // namespace Tabrell
