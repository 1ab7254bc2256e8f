// Ferrisk's lists of the database: the family of a space group (BNS or OG)
// and the groups of a crystal system, through dialog 103.
#include <algorithm>
#include <array>

#include "ferrisk/ferrisk.hpp"
#include "magnetic/magnetic_database.hpp"
#include "magnetic/magnetic_family.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace Ferrisk {

using LTCX_UI::Form_Control_Kind;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Kit;
namespace DB = LTCX_Magnetic_Database;

namespace {

// Builds the group listings in s.text and hands them to Show_Text, with one numbered entry per
// group from Add_Group. List_Family_Groups gets its groups from the family number found for the
// symbol text, while List_Groups_By_Class walks the number range of one crystal system and filters
// it by type. Select_And_List runs dialog 103 first, keeps the choice in the state and then calls
// List_Groups_By_Class with it. Buttons, systems and types are matched by their position in the
// tables, so their orders have to change together.
std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }
std::string Padded(std::string t, std::size_t w) {
    // Cuts as well as pads: a text longer than w loses its end, which keeps the columns aligned.
    t.resize(w, ' ');
    return t;
}

// An inclusive range of database group numbers; first and last both belong to the system.
struct System_Range {
    const char* name;
    int first, last;
};
// The ranges follow each other without gap or overlap from 1 to 1651, so a group number falls in
// exactly one system.
constexpr std::array<System_Range, 7> Systems = {{{"Triclinic", 1, 7},
                                                  {"Monoclinic", 8, 98},
                                                  {"Orthorhombic", 99, 660},
                                                  {"Tetragonal", 661, 1230},
                                                  {"Trigonal", 1231, 1338},
                                                  {"Hexagonal", 1339, 1502},
                                                  {"Cubic", 1503, 1651}}};
constexpr std::array<int, 7> System_Buttons = {1029, 1031, 1032, 1034, 1037, 1038, 1039};
// The first button stands for all types, so the position from 0 is the type number itself: 1052 is
// at position 3 and means type 3.
constexpr std::array<int, 5> Type_Buttons = {1044, 1046, 1047, 1052, 1053};

// One group's line (and its transformation line for type 4).
void Add_Group(std::string& text, int count, int g, const char* number_text, const char* type_text) {
    // count is the running number within this listing, g the group's number in the database.
    text += Trim("  #" + LTCX_Format::Fmt_I(count, 4) + number_text + LTCX_Format::Fmt_I(g, 4) + " BNS: " +
                 Padded(DB::MagDB_BNS_Number(g), 12) + " " + Padded(DB::MagDB_BNS_Symbol(g), 14) + "  OG: " +
                 Padded(DB::MagDB_OG_Number(g), 12) + " " + Padded(DB::MagDB_OG_Symbol(g), 14) + type_text +
                 LTCX_Format::Fmt_I(DB::MagDB_Group_Type(g), 1)) +
            "\r\n";
    if (DB::MagDB_Group_Type(g) == 4)
        text += "           OG-BNS transformation: " + DB::OG_BNS_Transformation_Text(g) + "\r\n";
}

}  // namespace

LTCX_UI::Form_Template Selection_Dialog() {
    LTCX_UI::Form_Template t;
    t.id = Id::Selection;
    t.caption = "Selection of Magnetic Groups";
    t.width = 260;
    t.height = 150;
    auto add = [&](int id, Form_Control_Kind k, std::string text, int x, int y, int w, int h) {
        Add_Control(t, id, k, std::move(text), x, y, w, h);
    };
    using K = Form_Control_Kind;
    add(1007, K::Label, "Selection of the Crystal System", 8, 6, 120, 10);
    for (std::size_t k = 0; k < Systems.size(); ++k)
        add(System_Buttons[k], K::Radio_Button, Systems[k].name, 8, 18 + 12 * int(k), 80, 10);
    add(1012, K::Label, "Selection of the Magnetic Space Group Type", 130, 6, 130, 10);
    const std::array<const char*, 5> types = {"All", "Type 1 (Colorless)", "Type 2 (Paramagnetic)",
                                              "Type 3 (Black and White 1)", "Type 4 (Black and White 2)"};
    for (std::size_t k = 0; k < types.size(); ++k)
        add(Type_Buttons[k], K::Radio_Button, types[k], 130, 18 + 12 * int(k), 120, 10);
    add(1, K::Push_Button, "OK", 130, 120, 50, 14);
    add(2, K::Push_Button, "Cancel", 190, 120, 50, 14);
    return t;
}

void List_Family_Groups(Kit& kit, Ferrisk_State& s, bool og) {
    const DB::Family_Side side = og ? DB::Family_Side::OG : DB::Family_Side::BNS;
    s.text = std::string("\r\n List of the ") + (og ? "OG" : "BNS") +
             " Family of Magnetic Space Group: " + Trim(s.symbol_text) + "\r\n " + std::string(56, '=') + "\r\n\r\n";
    // Without a family number for the symbol the pane shows the heading alone, with no error
    // window.
    if (const auto v = DB::Family_Number(s.symbol_text, side)) {
        int count = 0;
        for (int g : DB::Family_Groups(*v, side)) Add_Group(s.text, ++count, g, " -> Group Number: ", "    Type:");
    }
    Show_Text(kit, s);
}

void List_Groups_By_Class(Kit& kit, Ferrisk_State& s, int system, int type_choice) {
    const System_Range& r = Systems[std::size_t(std::clamp(system, 1, 7) - 1)];
    // Choice 1 becomes t = 0, no filter; choice 5 becomes t = 4. With system 7 that lists the type
    // 4 groups among 1503 to 1651.
    const int t = std::clamp(type_choice, 1, 5) - 1;
    const std::string name = Padded(r.name, 12);
    s.text = t == 0 ? "\r\n List of Magnetic Space Group of all types for Crystal System: " + name
                    : "\r\n List of Magnetic Space Group of type: " + std::to_string(t) +
                          " for Crystal System: " + name;
    s.text = Trim(s.text) + "\r\n " + std::string(71, '=') + "\r\n\r\n";
    int count = 0;
    for (int g = r.first; g <= r.last; ++g)
        if (t == 0 || DB::MagDB_Group_Type(g) == t) Add_Group(s.text, ++count, g, " -> Number: ", "  Type:");
    Show_Text(kit, s);
}

void Select_And_List(Kit& kit, Ferrisk_State& s) {
    if (!kit.Form_Load(Selection_Dialog())) return;
    // Zero marks a dialog not used before; it must become 1 here because both values less one
    // serve as table indices just below.
    if (s.selection_system == 0) {
        s.selection_system = 1;
        s.selection_type = 1;
    }
    kit.Form_Put_Radio(System_Buttons[std::size_t(s.selection_system - 1)]);
    kit.Form_Put_Radio(Type_Buttons[std::size_t(s.selection_type - 1)]);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    // Modal: only the dialog's own buttons (or its close box) end the wait.
    for (;;) {
        const LTCX_UI::Form_Message m = kit.Wait_Form_Message();
        // Messages of the main dialog that arrive meanwhile are dropped, not kept for later.
        if (m.form != Id::Selection) continue;
        if ((m.kind == Form_Message_Kind::Push_Button && (m.value1 == 1 || m.value1 == 2)) ||
            m.kind == Form_Message_Kind::Close_Request)
            break;
    }
    const int sys = kit.Form_Get_Radio(System_Buttons[0]);
    const int typ = kit.Form_Get_Radio(Type_Buttons[0]);
    // The button ids have gaps, so the position is found by search: 1034 is the fourth entry and
    // gives system 4. An id that is not in the table leaves the earlier choice standing.
    for (std::size_t k = 0; k < System_Buttons.size(); ++k)
        if (System_Buttons[k] == sys) s.selection_system = int(k) + 1;
    for (std::size_t k = 0; k < Type_Buttons.size(); ++k)
        if (Type_Buttons[k] == typ) s.selection_type = int(k) + 1;
    kit.Form_Unload();
    // Show_Text names the pane by its control id alone, so the main dialog is made current again
    // before the listing is shown.
    kit.Form_Select(Id::Dialog);
    List_Groups_By_Class(kit, s, s.selection_system, s.selection_type);
}

}  // namespace Ferrisk
