// The Input Data dialog: a title field and a tab control of eight pages,
// each page a routine that clears its fields, fills them from the document,
// stores them back (checking them), answers its buttons and follows its
// field changes. The Edit commands open the dialog on one page.
#include <algorithm>

#include "jorren/jorren.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/symmetry_tables.hpp"

namespace Jorren {

using LTCX_UI::Field_State;
using LTCX_UI::Form_Control;
using LTCX_UI::Form_Template;
using K = LTCX_UI::Form_Control_Kind;
using LTCX_Text::Trimmed;

namespace {

// The direction is seen from the form: Write puts the map's values into the fields, Read takes the
// fields back into the map and may refuse them. Init prepares the fields without a document,
// Button answers the page's push button, and Modify follows a field that changed.
enum class Mode { Init, Write, Read, Button, Modify };

// The page tabs in reading order.
constexpr std::array<int, 8> Page_Order = {102, 103, 104, 106, 118, 115, 109, 105};
constexpr int Tab = 1002;

// Controls with id 0 are labels and boxes that the page routines do not address; the others are
// reached by their number.
Form_Control C(int id, K kind, std::string text, int x, int y, int w, int h) {
    return Form_Control{id, kind, std::move(text), x, y, w, h, {}, {}, {}};
}

// The page routines below repeat these ids as plain numbers, so a control renumbered here must be
// renumbered there too. Id 1271 is used on pages 118 and 115 alike, and the dialog tells the two
// buttons apart by the current tab.
std::vector<Form_Template> Build_Pages() {
    std::vector<Form_Template> p;
    p.push_back({102, "Data Files", 300, 150,
                 {C(0, K::Label, "Codefile:", 10, 10, 60, 10), C(1028, K::Edit_Field, "", 80, 10, 150, 12),
                  C(0, K::Label, "Work Directory:", 10, 30, 60, 10), C(1078, K::Edit_Field, "", 80, 30, 150, 12),
                  C(1082, K::Push_Button, "Change...", 235, 30, 50, 14),
                  C(0, K::Label, "Output file:", 10, 50, 60, 10), C(1049, K::Edit_Field, "", 80, 50, 150, 12),
                  C(1063, K::Check_Box, "Binary file", 80, 70, 80, 12)}});
    p.push_back({103, "Cell Parameters", 300, 150, {}});
    const std::array<std::pair<int, const char*>, 6> cell = {
        {{1008, "a:"}, {1009, "b:"}, {1010, "c:"}, {1011, "alpha:"}, {1012, "beta:"}, {1013, "gamma:"}}};
    for (std::size_t i = 0; i < 6; ++i) {
        // Lengths fill the left column and angles the right: i = 4, beta, gets x = 150 and y = 10
        // + 20 * 1 = 30.
        const int x = i < 3 ? 10 : 150, y = 10 + 20 * int(i % 3);
        p.back().controls.push_back(C(0, K::Label, cell[i].second, x, y, 30, 10));
        p.back().controls.push_back(C(cell[i].first, K::Edit_Field, "", x + 35, y, 60, 12));
    }
    Form_Template sg{104, "Space Group", 300, 150,
                     {C(1021, K::Radio_Button, "Number on International Tables:", 10, 10, 130, 12),
                      C(1022, K::Radio_Button, "Hermann-Mauguin Symbol:", 10, 30, 130, 12),
                      C(1023, K::Radio_Button, "Hall Symbol:", 10, 90, 130, 12),
                      C(1020, K::Integer_Spin, "", 150, 10, 50, 12), C(1017, K::List_Box, "", 150, 30, 120, 55),
                      C(1018, K::List_Box, "", 150, 90, 120, 55)}};
    p.push_back(sg);
    // The position in this list, counted from 1, is the number kept in the map's synthesis: "Fobs
    // Synthesis" is 1 and "A,B User defined" is 6. Reordering the items would change the meaning
    // of stored numbers.
    Form_Control kinds = C(1016, K::List_Box, "", 10, 10, 120, 60);
    kinds.items = {"Fobs Synthesis", "Fcal Synthesis", "(Fo-Fc) Difference", "Fobs Patterson", "Fcal Patterson",
                   "A,B User defined"};
    p.push_back({106, "Fourier Calculations", 300, 150,
                 {kinds, C(0, K::Label, "F000:", 140, 10, 40, 10), C(1014, K::Edit_Field, "", 185, 10, 60, 12),
                  C(0, K::Label, "Scale:", 140, 30, 40, 10), C(1015, K::Edit_Field, "", 185, 30, 60, 12),
                  C(1019, K::Radio_Button, "Automatic", 10, 80, 70, 12),
                  C(1024, K::Radio_Button, "User defined", 10, 95, 70, 12),
                  C(0, K::Label, "Nx:", 90, 80, 20, 10), C(1025, K::Integer_Spin, "", 110, 80, 40, 12),
                  C(0, K::Label, "Ny:", 155, 80, 20, 10), C(1026, K::Integer_Spin, "", 175, 80, 40, 12),
                  C(0, K::Label, "Nz:", 220, 80, 20, 10), C(1027, K::Integer_Spin, "", 240, 80, 40, 12)}});
    Form_Control grid = C(1007, K::Grid, "", 10, 60, 280, 85);
    grid.columns = {{"Label", LTCX_UI::Grid_Column_Kind::Text, "", 40, {}},
                    {"x/a", LTCX_UI::Grid_Column_Kind::Real, "(f8.4)", 40, {}},
                    {"y/b", LTCX_UI::Grid_Column_Kind::Real, "(f8.4)", 40, {}},
                    {"z/c", LTCX_UI::Grid_Column_Kind::Real, "(f8.4)", 40, {}},
                    {"Occ", LTCX_UI::Grid_Column_Kind::Real, "(f8.4)", 40, {}},
                    {"B", LTCX_UI::Grid_Column_Kind::Real, "(f8.4)", 40, {}}};
    p.push_back({118, "Atoms List", 300, 150,
                 {C(1003, K::Radio_Button, "Not using atoms", 10, 5, 90, 12),
                  C(1004, K::Radio_Button, "Atoms in a file", 10, 20, 90, 12),
                  C(1005, K::Radio_Button, "Atoms list", 10, 35, 90, 12), C(1006, K::Edit_Field, "", 105, 20, 130, 12),
                  C(1271, K::Push_Button, "Browse", 240, 20, 45, 14),
                  C(0, K::Label, "Number of Atoms:", 105, 40, 70, 10), C(1268, K::Integer_Spin, "", 180, 38, 40, 12),
                  grid}});
    Form_Template refl{115, "Reflections", 300, 150,
                       {C(0, K::Label, "Reflection file:", 10, 10, 60, 10), C(1050, K::Edit_Field, "", 75, 10, 160, 12),
                        C(1271, K::Push_Button, "Browse", 240, 10, 45, 14),
                        C(0, K::Group_Box, "Column Sort", 5, 30, 290, 50), C(0, K::Group_Box, "Limits", 5, 85, 290, 40)}};
    const std::array<std::pair<int, const char*>, 9> cols = {{{1130, "h"}, {1132, "k"}, {1133, "l"}, {1134, "Fo"},
                                                               {1135, "Fc"}, {1140, "SFo"}, {1131, "Ph"}, {1136, "A"},
                                                               {1137, "B"}}};
    for (std::size_t i = 0; i < 9; ++i) {
        // Nine columns 31 units apart: the last starts at 10 + 31 * 8 = 258 and its spin field
        // ends at 286, inside the page width of 300.
        const int x = 10 + 31 * int(i);
        refl.controls.push_back(C(0, K::Label, cols[i].second, x, 40, 25, 10));
        refl.controls.push_back(C(cols[i].first, K::Integer_Spin, "", x, 55, 28, 12));
    }
    const std::array<std::pair<int, const char*>, 3> lims = {{{1077, "S min"}, {1149, "S max"}, {1150, "Sigma"}}};
    for (std::size_t i = 0; i < 3; ++i) {
        const int x = 10 + 95 * int(i);
        refl.controls.push_back(C(0, K::Label, lims[i].second, x, 100, 30, 10));
        refl.controls.push_back(C(lims[i].first, K::Edit_Field, "", x + 32, 98, 55, 12));
    }
    p.push_back(refl);
    p.push_back({109, "Search Peaks", 300, 150,
                 {C(1031, K::Check_Box, "Active search procedure", 10, 10, 120, 12),
                  C(0, K::Label, "Numer of peaks to found:", 10, 30, 100, 10), C(1030, K::Integer_Spin, "", 115, 28, 50, 12),
                  C(0, K::Label, "Peaks File:", 10, 50, 100, 10), C(1123, K::Edit_Field, "", 115, 48, 120, 12)}});
    p.push_back({105, "Output Information", 300, 150,
                 {C(1064, K::Check_Box, "List atoms on Unit cell", 10, 10, 120, 12),
                  C(1118, K::Check_Box, "Geometric Calculations", 10, 30, 120, 12),
                  C(0, K::Label, "d min (A) :", 20, 50, 50, 10), C(1119, K::Edit_Field, "", 75, 48, 50, 12),
                  C(0, K::Label, "d max (A):", 140, 50, 50, 10), C(1122, K::Edit_Field, "", 195, 48, 50, 12),
                  C(0, K::Label, "d max (A) :", 20, 70, 50, 10), C(1126, K::Edit_Field, "", 75, 68, 50, 12)}});
    return p;
}

void Enable(LTCX_UI::Kit& k, std::initializer_list<int> ids, bool on) {
    for (int id : ids) k.Form_Field_State(id, on ? Field_State::Enabled : Field_State::Disabled);
}

// Reads a real field; a failure marks the page's read as failed.
float Real(LTCX_UI::Kit& k, int id, bool& bad) {
    // The flag is raised on failure and not lowered on success, so one flag can collect a run of
    // fields and be tested once after the last.
    double v = 0.0;
    if (!k.Form_Get_Real(id, v)) bad = true;
    return float(v);
}
int Integer(LTCX_UI::Kit& k, int id, bool& bad) {
    int v = 0;
    if (!k.Form_Get_Integer(id, v)) bad = true;
    return v;
}

// A page refused, with the field whose read failed named.
bool Fail(Jorren_State& s, std::string_view text) {
    // The result is false in every case, so a page can show its message and refuse in a single
    // return statement.
    Show_Error_Message(s, LTCX_UI::With_Failed_Read(s.kit, text));
    return false;
}

// ---- the pages ----

bool Page_Data_Files(Jorren_State& s, Mode mode) {
    LTCX_UI::Kit& k = s.kit;
    Fourier_Map& m = s.map;
    k.Form_Select(102);
    switch (mode) {
        case Mode::Init:
            for (int id : {1028, 1078, 1049}) k.Form_Put_Text(id, "");
            k.Form_Put_Check(1063, false);
            break;
        case Mode::Write:
            k.Form_Put_Text(1028, m.code_file);
            k.Form_Put_Check(1063, m.binary_flag);
            k.Form_Put_Text(1078, m.work_dir);
            k.Form_Put_Text(1049, m.output_name);
            break;
        case Mode::Read:
            // Called for its effect, with the result dropped: a failure left from earlier reads is
            // cleared, so the test after the fields concerns this page alone.
            k.Form_Read_Failed();
            m.code_file = std::string(LTCX_Text::Stripped(k.Form_Get_Text(1028)));
            m.work_dir = std::string(Trimmed(k.Form_Get_Text(1078)));
            m.binary_flag = k.Form_Get_Check(1063);
            m.output_name = std::string(Trimmed(k.Form_Get_Text(1049)));
            // An empty code file is refused even when the reads succeed. The work directory and
            // the output name are not tested for being blank here.
            if (k.Form_Read_Failed() || m.code_file.empty())
                return Fail(s, "Some fields are undefined on Data File Dialog");
            break;
        case Mode::Button: {
            const LTCX_UI::File_Choice c = k.Select_Folder({"Working Directory", "", "", m.work_dir});
            // The page is selected again after the folder dialog, so the path goes into this
            // page's field. Cancelling that dialog leaves the field as it was.
            k.Form_Select(102);
            if (c.confirmed) k.Form_Put_Text(1078, c.path);
            break;
        }
        case Mode::Modify:
            break;
    }
    return true;
}

bool Page_Cell(Jorren_State& s, Mode mode) {
    LTCX_UI::Kit& k = s.kit;
    Fourier_Map& m = s.map;
    k.Form_Select(103);
    static constexpr std::array<int, 6> ids = {1008, 1009, 1010, 1011, 1012, 1013};
    switch (mode) {
        case Mode::Init:
            for (int id : ids) k.Form_Put_Text(id, "");
            break;
        case Mode::Write:
            for (int a = 0; a < 3; ++a) {
                k.Form_Put_Real(ids[std::size_t(a)], m.cell.lengths[a], "F8.4");
                k.Form_Put_Real(ids[std::size_t(a + 3)], m.cell.angles[a], "F8.3");
            }
            break;
        case Mode::Read: {
            k.Form_Read_Failed();
            bool bad = false;
            std::array<float, 6> v{};
            // The six values are gathered in a local array, so the map's cell is untouched until
            // the reads, the ranges and the cell itself have passed.
            for (std::size_t i = 0; i < 6; ++i) v[i] = Real(k, ids[i], bad);
            if (bad) return Fail(s, "Some fields are undefined on Cell parameters");
            // A value beyond a cell's is refused naming its field.
            for (std::size_t i = 0; i < 6; ++i) {
                // Both ends are allowed: an angle of 150 passes, a length of 200.5 is refused. The
                // test asks for values that satisfy both comparisons, so a NaN, which satisfies
                // neither, is refused too.
                const float most = i < 3 ? 200.0f : 150.0f;
                if (v[i] >= 0.0f && v[i] <= most) continue;
                return Fail(s, "Some fields are undefined on Cell parameters\n" + k.Form_Field_Name(ids[i]) + ": " +
                                   std::string(LTCX_Text::Stripped(k.Form_Get_Text(ids[i]))) + " is not within 0 to " +
                                   (i < 3 ? "200" : "150"));
            }
            LTCX_Crystal_Metrics::Cell_Type cell;
            if (!LTCX_Crystal_Metrics::Set_Crystal_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell))
                return Fail(s, "Some fields are undefined on Cell parameters\nThese lengths and angles make no cell");
            // The cell was built in a local object; the map takes it over once the library has
            // accepted the lengths and angles together.
            m.cell = cell;
            break;
        }
        default:
            break;
    }
    return true;
}

// The space-group settings table, built on first use.
void Need_Table() {
    // The test for an empty table makes repeated calls cheap. It is also what brings the table
    // back after the Read step of the space-group page has removed it.
    if (LTCX_Symmetry_Tables::Spgr_Info.empty()) LTCX_Symmetry_Tables::Set_Spgr_Info();
}

// Both lists are filled in table order, so option n in either one is table entry n - 1. That lets
// the page copy an option number from one list to the other; option 0 selects nothing.
void Fill_Group_Lists(LTCX_UI::Kit& k) {
    std::vector<std::string> hm, hall;
    for (const auto& e : LTCX_Symmetry_Tables::Spgr_Info) {
        hm.emplace_back(Trimmed(e.HM_Symbol));
        hall.emplace_back(Trimmed(e.Hall_Symbol));
    }
    k.Form_Put_Options(1017, hm, 0);
    k.Form_Put_Options(1018, hall, 0);
}

// Returns an option number, counted from 1, or 0 if no entry has this number. Where a number has
// several settings in the table, the first of them is taken.
int First_Entry_With_Number(int n) {
    const auto& t = LTCX_Symmetry_Tables::Spgr_Info;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].IT_Number == n) return int(i) + 1;
    return 0;
}

bool Page_Space_Group(Jorren_State& s, Mode mode, int changed = 0) {
    LTCX_UI::Kit& k = s.kit;
    Fourier_Map& m = s.map;
    k.Form_Select(104);
    // Needed on every call and not just at opening: a Read removes the table, and if that or a
    // later page is refused the dialog stays open and goes on using it.
    Need_Table();
    const auto& t = LTCX_Symmetry_Tables::Spgr_Info;
    switch (mode) {
        case Mode::Init:
            Fill_Group_Lists(k);
            k.Form_Integer_Range(1020, 0, 230);
            k.Form_Put_Radio(1021);
            Enable(k, {1017, 1018}, false);
            break;
        case Mode::Write: {
            Fill_Group_Lists(k);
            k.Form_Integer_Range(1020, 0, 230);
            // With the symbol button chosen, OK reads back the entry shown in the list. Read
            // through the number instead, a later setting of the group would turn into the first
            // entry with that number.
            k.Form_Put_Radio(1022);
            Enable(k, {1020, 1018}, false);
            Enable(k, {1017}, true);
            // The document's symbol is put in upper case and padded to 12 characters, so "P n m a"
            // becomes "P N M A" with five blanks. The table's symbols are padded but not
            // converted, so a match needs them in upper case there.
            const std::string want = LTCX_Text::Fixed_Text(LTCX_String_Utilities::U_Case(m.group_symbol), 12);
            int found = 0;
            for (std::size_t i = 0; i < t.size() && !found; ++i)
                if (LTCX_Text::Fixed_Text(t[i].HM_Symbol, 12) == want) found = int(i) + 1;
            if (found) {
                k.Form_Put_Integer(1020, t[std::size_t(found - 1)].IT_Number);
                k.Form_Put_Option(1017, found);
                k.Form_Put_Option(1018, found);
            } else if (!Trimmed(m.group_symbol).empty()) {
                // Shown for a symbol that the table does not hold; an empty symbol, as in a new
                // document, passes silently.
                Show_Info_Message(s, "Space Group undetermined");
                k.Form_Select(104);
            }
            break;
        }
        case Mode::Modify:
            if (changed == 1021) {
                Enable(k, {1020}, true);
                Enable(k, {1017, 1018}, false);
            } else if (changed == 1022) {
                Enable(k, {1017}, true);
                Enable(k, {1020, 1018}, false);
            } else if (changed == 1023) {
                Enable(k, {1018}, true);
                Enable(k, {1020, 1017}, false);
            } else if (changed == 1020) {
                int n = 0;
                k.Form_Get_Integer(1020, n);
                // A number still being typed may be unreadable. That is no error of the page at
                // this point, so the failure is dropped and cannot be blamed on a later read.
                k.Form_Read_Failed();
                const int e = First_Entry_With_Number(n);
                k.Form_Put_Option(1017, e);
                k.Form_Put_Option(1018, e);
            } else if (changed == 1017 || changed == 1018) {
                const int e = k.Form_Get_Option(changed);
                // With nothing selected the option is 0 and the number field gets 0; the upper
                // bound keeps the index inside the table.
                k.Form_Put_Integer(1020, e > 0 && e <= int(t.size()) ? t[std::size_t(e - 1)].IT_Number : 0);
                // Keeps the two lists on the same entry. The Read step relies on this, because it
                // looks at the Hermann-Mauguin list alone.
                k.Form_Put_Option(changed == 1017 ? 1018 : 1017, e);
            }
            break;
        case Mode::Read: {
            k.Form_Read_Failed();
            // Emptied first, so a number without an entry or a list without a selection leaves it
            // empty, and the one test below catches both.
            m.group_symbol.clear();
            const int radio = k.Form_Get_Radio(1021);
            if (radio == 1021) {
                int n = 0;
                if (k.Form_Get_Integer(1020, n)) {
                    const int e = First_Entry_With_Number(n);
                    if (e > 0) m.group_symbol = std::string(Trimmed(t[std::size_t(e - 1)].HM_Symbol));
                }
            } else {
                // This branch serves the Hall button as well: a choice in the Hall list has
                // already moved this list to the same entry.
                const int e = k.Form_Get_Option(1017);
                if (e > 0 && e <= int(t.size())) m.group_symbol = std::string(Trimmed(t[std::size_t(e - 1)].HM_Symbol));
            }
            const bool bad = k.Form_Read_Failed() || m.group_symbol.empty();
            // t refers to this table, so no entry may be looked up after this line. The symbol has
            // been copied out by now, and bad was worked out before the table goes.
            LTCX_Symmetry_Tables::Remove_Spgr_Info();
            if (bad) return Fail(s, "The SpaceGroup Information is undefined");
            break;
        }
        default:
            break;
    }
    return true;
}

bool Page_Fourier(Jorren_State& s, Mode mode, int changed = 0) {
    LTCX_UI::Kit& k = s.kit;
    Fourier_Map& m = s.map;
    k.Form_Select(106);
    for (int id : {1025, 1026, 1027}) k.Form_Integer_Range(id, 0, 1000);
    switch (mode) {
        case Mode::Init:
            k.Form_Put_Option(1016, 1);
            k.Form_Put_Radio(1019);
            Enable(k, {1025, 1026, 1027}, false);
            break;
        case Mode::Write:
            // The list has six items; a stored number outside 1 to 6 is moved to the nearer end so
            // that an item is selected.
            k.Form_Put_Option(1016, std::clamp(m.synthesis, 1, 6));
            k.Form_Put_Real(1014, m.f000_value, "F10.4");
            k.Form_Put_Real(1015, m.scale, "F10.4");
            // One zero is enough to count as automatic: divisions 64, 0, 32 open on "Automatic",
            // with the three fields disabled.
            if (m.nx == 0 || m.ny == 0 || m.nz == 0) {
                k.Form_Put_Radio(1019);
                Enable(k, {1025, 1026, 1027}, false);
            } else {
                k.Form_Put_Radio(1024);
                Enable(k, {1025, 1026, 1027}, true);
                k.Form_Put_Integer(1025, m.nx);
                k.Form_Put_Integer(1026, m.ny);
                k.Form_Put_Integer(1027, m.nz);
            }
            break;
        case Mode::Modify:
            if (changed == 1019) Enable(k, {1025, 1026, 1027}, false);
            if (changed == 1024) Enable(k, {1025, 1026, 1027}, true);
            break;
        case Mode::Read: {
            k.Form_Read_Failed();
            bool bad = false;
            // The zeros are the stored form of "Automatic". They stay unless the user-defined
            // button is on, and the Write step turns them back into that choice.
            m.nx = m.ny = m.nz = 0;
            // Option 0, nothing selected, becomes 1, the first synthesis.
            m.synthesis = std::max(1, k.Form_Get_Option(1016));
            m.f000_value = Real(k, 1014, bad);
            m.scale = Real(k, 1015, bad);
            if (k.Form_Get_Radio(1019) == 1024) {
                m.nx = Integer(k, 1025, bad);
                m.ny = Integer(k, 1026, bad);
                m.nz = Integer(k, 1027, bad);
            }
            if (bad) return Fail(s, "Some fields on Fourier FFT are undefined");
            break;
        }
        default:
            break;
    }
    return true;
}

// Rows for n atoms: at least three, those beyond n greyed.
void Set_Atom_Rows(LTCX_UI::Kit& k, int n) {
    // With n = 1 there are three rows: the first is labelled "Atom 1" and can be edited, the other
    // two have no label and are disabled.
    const int rows = std::max(n, 3);
    k.Grid_Rows(1007, rows);
    for (int r = 1; r <= rows; ++r) {
        k.Grid_Label_Row(1007, r, r <= n ? "Atom " + std::to_string(r) : "");
        // The 6 is the number of columns given to grid 1007 in the page template; a column added
        // there would need this bound raised.
        for (int c = 1; c <= 6; ++c) k.Grid_Cell_State(1007, c, r, r <= n ? Field_State::Enabled : Field_State::Disabled);
    }
}

bool Page_Atoms(Jorren_State& s, Mode mode, int changed = 0) {
    LTCX_UI::Kit& k = s.kit;
    Fourier_Map& m = s.map;
    k.Form_Select(118);
    k.Form_Integer_Range(1268, 0, Max_Atoms);
    switch (mode) {
        case Mode::Init:
            Enable(k, {1006, 1271, 1268}, false);
            k.Form_Put_Radio(1003);
            break;
        case Mode::Write:
            // An atoms file with no atoms read opens on "Not using atoms";
            // OK then keeps the file, which the saved input still names.
            k.Form_Put_Text(1006, m.atoms_file);
            if (m.atoms.N_Atoms <= 0) {
                k.Form_Put_Radio(1003);
                Enable(k, {1006, 1271, 1268, 1007}, false);
            } else if (!m.atoms_file.empty()) {
                k.Form_Put_Radio(1004);
                Enable(k, {1268, 1007}, false);
                Enable(k, {1006, 1271}, true);
            } else {
                // The smaller of the stored count and the list's length is used, so a count larger
                // than the list cannot index past its end.
                const int n = std::min(m.atoms.N_Atoms, int(m.atoms.Atom.size()));
                k.Form_Put_Radio(1005);
                Enable(k, {1006, 1271}, false);
                Enable(k, {1268, 1007}, true);
                k.Form_Put_Integer(1268, n);
                Set_Atom_Rows(k, n);
                for (int r = 1; r <= n; ++r) {
                    const auto& a = m.atoms.Atom[std::size_t(r - 1)];
                    k.Grid_Put_Text(1007, 1, r, a.Label.substr(0, 4));
                    for (int c = 0; c < 3; ++c) k.Grid_Put_Real(1007, 2 + c, r, a.X[c], "(f8.4)");
                    k.Grid_Put_Real(1007, 5, r, a.Occ, "(f8.4)");
                    k.Grid_Put_Real(1007, 6, r, a.Biso, "(f8.4)");
                }
            }
            break;
        case Mode::Button: {
            const LTCX_UI::File_Choice c = k.Select_Open_File(
                {"Load Atoms File", "Fourier Atoms File|*.atm|", "", m.work_dir + s.settings.path_separator});
            k.Form_Select(118);
            if (c.confirmed) k.Form_Put_Text(1006, c.path);
            break;
        }
        case Mode::Modify: {
            const int radio = k.Form_Get_Radio(1003);
            if (changed == 1003) Enable(k, {1006, 1271, 1268, 1007}, false);
            if (changed == 1004) {
                Enable(k, {1006, 1271}, true);
                Enable(k, {1268, 1007}, false);
            }
            // A change of the atom count matters while "Atoms list" is chosen; under the other two
            // buttons it must not enable the grid.
            if (changed == 1005 || (changed == 1268 && radio == 1005)) {
                Enable(k, {1006, 1271}, false);
                Enable(k, {1268}, true);
                int n = 0;
                // A count of 0, or one that cannot be read, leaves the grid as it stands; its rows
                // are rebuilt when there is at least one atom.
                if (k.Form_Get_Integer(1268, n) && n > 0) {
                    Enable(k, {1007}, true);
                    Set_Atom_Rows(k, std::min(n, Max_Atoms));
                }
                k.Form_Read_Failed();
            }
            break;
        }
        case Mode::Read: {
            k.Form_Read_Failed();
            bool bad = false;
            // With "Not using atoms" neither branch below runs, so the map keeps its file name and
            // its atoms.
            const int radio = k.Form_Get_Radio(1003);
            if (radio == 1004) {
                m.atoms_file = std::string(Trimmed(k.Form_Get_Text(1006)));
                bad = m.atoms_file.empty();
            } else if (radio == 1005) {
                // The count is capped at Max_Atoms before the list is resized. A count that cannot
                // be read raises bad, and the page is then refused after the loop.
                const int n = std::min(Integer(k, 1268, bad), Max_Atoms);
                if (n <= 0) {
                    m.atoms.N_Atoms = 0;
                    m.atoms.Atom.clear();
                } else {
                    // The list grows to the rows given; new atoms start from the library's values.
                    m.atoms.Atom.resize(std::size_t(n));
                    m.atoms.N_Atoms = n;
                    for (int r = 1; r <= n; ++r) {
                        auto& a = m.atoms.Atom[std::size_t(r - 1)];
                        // Blanks are stripped before the cut to four characters, so leading blanks
                        // do not use up the label: "  Fe12" gives "Fe12", not "  Fe".
                        a.Label = std::string(LTCX_Text::Stripped(k.Grid_Get_Text(1007, 1, r))).substr(0, 4);
                        // Grid columns 2 to 6 go into v[0] to v[4]: the three coordinates, the
                        // occupancy and B. Column 1 is the label, read above.
                        std::array<double, 5> v{};
                        for (int c = 0; c < 5; ++c)
                            if (!k.Grid_Get_Real(1007, 2 + c, r, v[std::size_t(c)])) bad = true;
                        a.X = {float(v[0]), float(v[1]), float(v[2])};
                        a.Occ = float(v[3]);
                        a.Biso = float(v[4]);
                        a.Active = true;
                        // An atom without a label refuses the page, but the loop goes on; the
                        // dialog puts the old map back afterwards.
                        if (a.Label.empty()) bad = true;
                    }
                }
            }
            if (bad || k.Form_Read_Failed()) return Fail(s, "Some fields on Atoms informations are undefined");
            break;
        }
    }
    return true;
}

// The place in this list is the index into the map's columns, so the order matters and the ids are
// not in numerical order. Field 1131, "Ph", stands at index 6; sorting the ids would assign stored
// column numbers to the wrong quantities.
constexpr std::array<int, 9> Column_Ids = {1130, 1132, 1133, 1134, 1135, 1140, 1131, 1136, 1137};
constexpr std::array<int, 3> Limit_Ids = {1077, 1149, 1150};

bool Page_Reflections(Jorren_State& s, Mode mode) {
    LTCX_UI::Kit& k = s.kit;
    Fourier_Map& m = s.map;
    k.Form_Select(115);
    for (int id : Column_Ids) k.Form_Integer_Range(id, 0, 10);
    auto enable_all = [&](bool on) {
        for (int id : Column_Ids) Enable(k, {id}, on);
        for (int id : Limit_Ids) Enable(k, {id}, on);
    };
    switch (mode) {
        case Mode::Init: {
            enable_all(false);
            // Follows the order of Column_Ids: h, k and l in columns 1 to 3, Fo 4, Fc 5, SFo 6, Ph
            // 7, and 0 for A and B.
            static constexpr std::array<int, 9> initial = {1, 2, 3, 4, 5, 6, 7, 0, 0};
            for (std::size_t i = 0; i < 9; ++i) k.Form_Put_Integer(Column_Ids[i], initial[i]);
            break;
        }
        case Mode::Write:
            k.Form_Put_Text(1050, m.reflections_file);
            k.Form_Put_Real(1077, m.s_min, "F8.3");
            k.Form_Put_Real(1149, m.s_max, "F8.3");
            k.Form_Put_Real(1150, m.sigma_cut, "F8.3");
            for (std::size_t i = 0; i < 9; ++i) k.Form_Put_Integer(Column_Ids[i], m.columns[i]);
            enable_all(true);
            break;
        case Mode::Button: {
            const LTCX_UI::File_Choice c = k.Select_Open_File(
                {"Load Reflections File", "Fourier Reflections File|*.fou|", "", m.work_dir + s.settings.path_separator});
            k.Form_Select(115);
            if (c.confirmed) {
                k.Form_Put_Text(1050, c.path);
                // After Init the column and limit fields are disabled; confirming a file in this
                // dialog is what opens them.
                enable_all(true);
            }
            break;
        }
        case Mode::Read: {
            k.Form_Read_Failed();
            const std::string name(Trimmed(k.Form_Get_Text(1050)));
            // Tested before this page stores anything. Failures further down come after some
            // fields have been stored, and the dialog undoes those by restoring its copy of the
            // map.
            if (name.empty()) return Fail(s, "You need select a reflection file");
            m.reflections_file = name;
            bool bad = false;
            m.s_min = Real(k, 1077, bad);
            m.s_max = Real(k, 1149, bad);
            m.sigma_cut = Real(k, 1150, bad);
            for (std::size_t i = 0; i < 9; ++i) m.columns[i] = Integer(k, Column_Ids[i], bad);
            if (bad) return Fail(s, "Some fields are undefined on Reflections Information");
            break;
        }
        default:
            break;
    }
    return true;
}

bool Page_Peaks(Jorren_State& s, Mode mode, int changed = 0) {
    LTCX_UI::Kit& k = s.kit;
    Fourier_Map& m = s.map;
    k.Form_Select(109);
    k.Form_Field_State(1123, Field_State::Read_Only);
    switch (mode) {
        case Mode::Init:
            Enable(k, {1030}, false);
            break;
        case Mode::Write:
            // The number of peaks doubles as the switch: 0 means no search. An unchecked box is
            // stored as 0 in the Read step, so the two agree.
            if (m.n_peaks == 0) {
                k.Form_Put_Check(1031, false);
                Enable(k, {1030}, false);
            } else {
                k.Form_Put_Check(1031, true);
                Enable(k, {1030}, true);
                k.Form_Put_Integer(1030, m.n_peaks);
                // The name is built from the code file held in the map, not from the text being
                // edited on the Data Files page. The field is read-only and the Read step does not
                // take it.
                k.Form_Put_Text(1123, m.code_file + ".pks");
            }
            break;
        case Mode::Modify:
            if (changed == 1031) {
                const bool on = k.Form_Get_Check(1031);
                Enable(k, {1030}, on);
                k.Form_Put_Text(1123, on ? m.code_file + ".pks" : " ");
            }
            break;
        case Mode::Read: {
            k.Form_Read_Failed();
            bool bad = false;
            m.n_peaks = 0;
            if (k.Form_Get_Check(1031)) m.n_peaks = Integer(k, 1030, bad);
            if (bad) return Fail(s, "Some fields are undefined on Peaks Dialog");
            break;
        }
        default:
            break;
    }
    return true;
}

bool Page_Lists(Jorren_State& s, Mode mode, int changed = 0) {
    LTCX_UI::Kit& k = s.kit;
    Fourier_Map& m = s.map;
    k.Form_Select(105);
    switch (mode) {
        case Mode::Init:
            Enable(k, {1119, 1122, 1126}, false);
            break;
        case Mode::Write:
            // list_mode is a sum: 1 for the atom list plus 2 for the geometric calculations. A
            // value of 3 therefore checks both boxes, and 2 leaves this one empty.
            k.Form_Put_Check(1064, m.list_mode == 1 || m.list_mode == 3);
            k.Form_Put_Check(1118, m.list_mode >= 2);
            Enable(k, {1119, 1122, 1126}, m.list_mode >= 2);
            if (m.list_mode >= 2) {
                k.Form_Put_Real(1119, m.dist_min, "F8.3");
                k.Form_Put_Real(1122, m.dist_max, "F8.3");
                k.Form_Put_Real(1126, m.angle_dist_max, "F8.3");
            }
            break;
        case Mode::Modify:
            if (changed == 1118) Enable(k, {1119, 1122, 1126}, k.Form_Get_Check(1118));
            break;
        case Mode::Read: {
            k.Form_Read_Failed();
            bool bad = false;
            const bool geo = k.Form_Get_Check(1118);
            m.list_mode = (k.Form_Get_Check(1064) ? 1 : 0) + (geo ? 2 : 0);
            // With the geometric box off, the three distances are neither read nor checked, and
            // the map keeps its earlier values.
            if (geo) {
                m.dist_min = Real(k, 1119, bad);
                m.dist_max = Real(k, 1122, bad);
                m.angle_dist_max = Real(k, 1126, bad);
            }
            if (bad) return Fail(s, "Some fields are undefined on List Information");
            break;
        }
        default:
            break;
    }
    return true;
}

// Pages without a field to follow are called without the changed id. An unknown page number does
// nothing and counts as accepted, so a message that belongs to no page is harmless.
bool Page(Jorren_State& s, int page, Mode mode, int changed = 0) {
    switch (page) {
        case 102: return Page_Data_Files(s, mode);
        case 103: return Page_Cell(s, mode);
        case 104: return Page_Space_Group(s, mode, changed);
        case 106: return Page_Fourier(s, mode, changed);
        case 118: return Page_Atoms(s, mode, changed);
        case 115: return Page_Reflections(s, mode);
        case 109: return Page_Peaks(s, mode, changed);
        case 105: return Page_Lists(s, mode, changed);
        default: return true;
    }
}

}  // namespace

const std::vector<Form_Template>& Input_Data_Pages() {
    // Built at the first call and kept for the life of the program, so the reference handed out
    // stays valid.
    static const std::vector<Form_Template> pages = Build_Pages();
    return pages;
}

const Form_Template& Input_Data_Form() {
    static const Form_Template form = [] {
        Form_Template f{116, "Input Data", 320, 220, {}};
        f.controls.push_back(C(0, K::Group_Box, "Title", 5, 2, 310, 22));
        f.controls.push_back(C(1147, K::Edit_Field, "", 10, 9, 300, 12));
        Form_Control tab = C(Tab, K::Tab_Control, "", 5, 28, 310, 165);
        tab.pages = {Page_Order.begin(), Page_Order.end()};
        f.controls.push_back(tab);
        // The dialog loop recognises OK by id 1 and Cancel by id 2.
        f.controls.push_back(C(1, K::Push_Button, "OK", 200, 198, 50, 14));
        f.controls.push_back(C(2, K::Push_Button, "Cancel", 260, 198, 50, 14));
        return f;
    }();
    return form;
}

// No_Page opens with the pages' initial fields; any other value fills them from the map, and a
// positive one also brings that tab to the front. Cancel sets cancel_flag, which is not cleared
// here, so a caller that tests it must clear it first. modified ends true after an OK, unless the
// dialog was opened with No_Page.
void Input_Data_Dialog(Jorren_State& s, int page) {
    LTCX_UI::Kit& k = s.kit;
    Session_State& ss = s.session;
    const bool with_page = page != No_Page;
    if (with_page) ss.modified = false;
    const Mode mode = with_page ? Mode::Write : Mode::Init;
    k.Form_Load(Input_Data_Form(), Input_Data_Pages());
    // Each page is prepared, not just the one shown, because OK reads all eight.
    for (int p : Page_Order) Page(s, p, mode);
    k.Form_Select(116);
    if (mode == Mode::Write) {
        k.Form_Put_Text(1147, s.map.title);
        if (page > 0) k.Form_Tab_Page(Tab, page);
    }
    k.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    // Change reports are switched on after the fields have been filled, so the loop does not have
    // to answer for that filling.
    k.Form_Report_Changes(true, false);
    for (;;) {
        const LTCX_UI::Form_Message msg = k.Wait_Form_Message();
        // The outer form has to be selected before the tab is asked for, because the page routines
        // select their own pages.
        k.Form_Select(116);
        const int current = k.Form_Tab_Current(Tab);
        using MK = LTCX_UI::Form_Message_Kind;
        if (msg.kind == MK::Push_Button && msg.value1 == 1082) {
            if (current == 102) Page_Data_Files(s, Mode::Button);
        } else if (msg.kind == MK::Push_Button && msg.value1 == 1271) {
            // The Browse buttons of the atoms and reflections pages share id 1271, so the current
            // tab decides which page answers.
            if (current == 118 || current == 115) Page(s, current, Mode::Button);
        } else if ((msg.kind == MK::Push_Button && msg.value1 == 2) || msg.kind == MK::Close_Request) {
            // Nothing needs undoing here: the pages store into the map during an OK alone, and a
            // refused OK has already restored it.
            ss.cancel_flag = true;
            k.Form_Select(116);
            k.Form_Report_Changes(false, false);
            k.Form_Unload();
            return;
        } else if (msg.kind == MK::Push_Button && msg.value1 == 1) {
            // The pages are taken whole or not at all: a page refused leaves
            // the map as it was, so that a Cancel then keeps everything.
            const Fourier_Map before = s.map;
            // Trailing blanks go before the cut to 80 characters. This happens after the copy was
            // taken, so a refused page brings the old title back too.
            s.map.title = std::string(Trimmed(k.Form_Get_Text(1147))).substr(0, 80);
            bool ok = true;
            // Pages are read in tab order and the first refusal ends the loop, so the user sees
            // one message at a time.
            for (int p : Page_Order)
                if (!Page(s, p, Mode::Read)) {
                    ok = false;
                    break;
                }
            // Cleared after a refusal as well, since the dialog stays open for another try and the
            // session itself has not failed.
            ss.error_flag = false;
            if (ok) break;
            s.map = before;
        } else if (msg.kind == MK::Field_Changed) {
            // A message that names a page goes to that page. One that carries 0 or the outer form,
            // 116, is taken to belong to the current tab.
            const int from = msg.form != 0 && msg.form != 116 ? msg.form : current;
            // The cell page has nothing to do when a field changes, so its messages are left out.
            if (from != 103) Page(s, from, Mode::Modify, msg.value1);
        }
        k.Form_Select(116);
    }
    // Reached through an accepted OK; Cancel has returned from inside the loop.
    if (with_page) ss.modified = true;
    k.Form_Select(116);
    k.Form_Report_Changes(false, false);
    k.Form_Unload();
}

void Init_Input_Data(Jorren_State& s) {
    Fourier_Map& m = s.map;
    for (std::string* n : {&m.work_dir, &m.code_file, &m.input_name, &m.atoms_file, &m.reflections_file,
                           &m.output_name, &m.bin_name, &m.map_file_name})
        n->clear();
    // The session is replaced as a whole on the next line, so the output window's number is put
    // aside and written back. Without that the session would lose track of its open window.
    const int listing = s.session.output_window;
    s.session = Session_State{};
    s.session.output_window = listing;
    s.settings.settings_changed = false;
    m.title = "****---- Jorren Program ----****";
    m.n_peaks = 0;
    // Three zeros make the Fourier page open on "Automatic".
    m.nx = m.ny = m.nz = 0;
    m.f000_value = 0.0f;
    m.scale = 1.0f;
    s.plot.limit_min = s.plot.limit_max = s.plot.limit_step = {};
    m.list_mode = 0;
    m.columns = {};
    m.dist_min = m.dist_max = m.angle_dist_max = 0.0f;
    m.has_tran = false;
    m.map_loaded = false;
}

void Edit_Command(Jorren_State& s, int page) {
    // The dialog sets this flag but does not clear it, so one left from an earlier Cancel would
    // make an accepted edit look cancelled.
    s.session.cancel_flag = false;
    Input_Data_Dialog(s, page);
    // After a Cancel the menu stays as it was; the commands below change state for an accepted
    // edit.
    if (s.session.cancel_flag || !s.session.modified) return;
    s.kit.Set_Menu_Enabled(Cmd_Fourier_Program, true);
    s.kit.Set_Menu_Enabled(Cmd_Save, true);
    s.kit.Set_Menu_Enabled(Cmd_Print_File, true);
    // An accepted edit that was opened on a particular page also switches Plot off.
    if (page > 0) s.kit.Set_Menu_Enabled(Cmd_Plot, false);
}

}  // namespace Jorren
