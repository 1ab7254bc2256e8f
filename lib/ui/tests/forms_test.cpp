// The recording kit's editor forms: nesting and selection by number, radio
// groups, clamped spins, combos, tab pages, grid cells, failed reads, and
// the scripted user's edits before a message.
#include <gtest/gtest.h>

#include <array>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "math/latin1.hpp"
#include "math/tests/editor_files.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace LTCX_UI {
namespace {

Form_Control Ctl(int id, Form_Control_Kind k, std::string text = {}) {
    Form_Control c;
    c.id = id;
    c.kind = k;
    c.text = std::move(text);
    return c;
}

Form_Template Parent() {
    Form_Template t;
    t.id = 10;
    t.controls = {Ctl(1, Form_Control_Kind::Push_Button, "OK"), Ctl(21, Form_Control_Kind::Radio_Button),
                  Ctl(22, Form_Control_Kind::Radio_Button),    Ctl(23, Form_Control_Kind::Label),
                  Ctl(31, Form_Control_Kind::Radio_Button),    Ctl(32, Form_Control_Kind::Radio_Button),
                  Ctl(40, Form_Control_Kind::Integer_Spin),    Ctl(41, Form_Control_Kind::Edit_Field),
                  Ctl(50, Form_Control_Kind::Combo_Box),       Ctl(60, Form_Control_Kind::Tab_Control),
                  Ctl(70, Form_Control_Kind::Grid)};
    t.controls[9].pages = {101, 102};
    Grid_Column real, box;
    real.kind = Grid_Column_Kind::Real;
    box.kind = Grid_Column_Kind::Check_Box;
    t.controls[10].columns = {real, box};
    return t;
}

TEST(Recording_Forms, FieldsOfNestedFormsAndPages) {
    Recording_Kit kit;
    Form_Template page;
    page.id = 101;
    page.controls = {Ctl(5, Form_Control_Kind::Edit_Field)};
    ASSERT_TRUE(kit.Form_Load(Parent(), {page}));
    // Radio groups: consecutive buttons; a label ends a group.
    kit.Form_Put_Radio(22);
    kit.Form_Put_Radio(31);
    EXPECT_EQ(kit.Form_Get_Radio(21), 22);
    EXPECT_EQ(kit.Form_Get_Radio(32), 31);
    kit.Form_Put_Radio(21);
    EXPECT_EQ(kit.Form_Get_Radio(22), 21);
    EXPECT_EQ(kit.Form_Get_Radio(31), 31);
    // The kit clamps to a spin's range; a blank real is a failed read.
    kit.Form_Integer_Range(40, 0, 1000);
    kit.Form_Put_Integer(40, 5000);
    int v = 0;
    EXPECT_TRUE(kit.Form_Get_Integer(40, v));
    EXPECT_EQ(v, 1000);
    EXPECT_FALSE(kit.Form_Read_Failed());
    kit.Form_Put_Text(41, "  ");
    double x = 7;
    EXPECT_FALSE(kit.Form_Get_Real(41, x));
    EXPECT_EQ(x, 7);
    EXPECT_TRUE(kit.Form_Read_Failed());
    EXPECT_FALSE(kit.Form_Read_Failed());  // the query clears it
    // The programs keep a real field in single precision (largest
    // 3.40282347e38): a number beyond it reads as no number.
    for (const auto& [text, ok] : std::vector<std::pair<std::string, bool>>{
             {"3.4028e38", true}, {"-3.4028e38", true}, {"3.403e38", false}, {"1e300", false}, {"-1D39", false}}) {
        kit.Form_Put_Text(41, text);
        x = 7;
        EXPECT_EQ(kit.Form_Get_Real(41, x), ok) << text;
        EXPECT_EQ(kit.Form_Read_Failed(), !ok) << text;
        if (!ok) {
            EXPECT_EQ(x, 7) << text;
        }
    }
    kit.Form_Put_Text(41, "  ");
    kit.Form_Put_Options(50, {"a", "b", "c"}, 2);
    EXPECT_EQ(kit.Form_Get_Option(50), 2);
    // Tab pages are selected by number; a page that is not in the tab is refused.
    kit.Form_Tab_Page(60, 102);
    EXPECT_EQ(kit.Form_Tab_Current(60), 102);
    Init_Err_UI();
    kit.Form_Tab_Page(60, 999);
    EXPECT_TRUE(ERR_UI);
    ASSERT_TRUE(kit.Form_Select(101));
    kit.Form_Put_Text(5, "on the page");
    EXPECT_EQ(kit.Form_Text(101, 5), "on the page");
    // Grid cells exist only within the rows and columns.
    ASSERT_TRUE(kit.Form_Select(10));
    kit.Grid_Rows(70, 2);
    kit.Grid_Put_Real(70, 1, 2, 1.25, "(f6.3)");
    EXPECT_EQ(kit.Form_Text(10, 70, 1, 2), " 1.250");
    Init_Err_UI();
    kit.Grid_Put_Real(70, 3, 1, 1.0, "(f6.3)");
    EXPECT_TRUE(ERR_UI);
    // A sub-form on top; unloading it leaves the parent to be selected again.
    Form_Template child;
    child.id = 11;
    child.controls = {Ctl(41, Form_Control_Kind::Edit_Field, "child")};
    ASSERT_TRUE(kit.Form_Load(child));
    EXPECT_EQ(kit.Form_Get_Text(41), "child");
    kit.Form_Unload();
    EXPECT_EQ(kit.Form_Selected(), 0);
    ASSERT_TRUE(kit.Form_Select(10));
    EXPECT_EQ(kit.Form_Get_Text(41), "  ");
    EXPECT_EQ(kit.Forms_Loaded(), std::vector<int>{10});
    kit.Form_Unload();
    EXPECT_FALSE(kit.Form_Select(101));  // the pages went with their form
}

// A form whose number fields are named as a user reads them: by the label
// on their left, by the label above, by the frame around, a grid cell by
// its column and row, one with no label by the button beside it that takes it.
Form_Template Named_Fields() {
    Form_Template t;
    t.id = 12;
    Add_Form_Control(t, 1, Form_Control_Kind::Push_Button, "OK", 150, 100, 40, 14);
    Add_Form_Control(t, 100, Form_Control_Kind::Label, "Wavelength:", 10, 10, 50, 10);
    Add_Form_Control(t, 101, Form_Control_Kind::Label, "Far &left:", 0, 10, 8, 10);
    Add_Form_Control(t, 2, Form_Control_Kind::Edit_Field, "", 64, 8, 40, 12);
    Add_Form_Control(t, 102, Form_Control_Kind::Label, "Scale", 110, 2, 40, 8);
    Add_Form_Control(t, 3, Form_Control_Kind::Integer_Spin, "0", 110, 12, 40, 12);
    Add_Form_Control(t, 103, Form_Control_Kind::Group_Box, "Zero shift", 4, 30, 100, 30);
    Add_Form_Control(t, 4, Form_Control_Kind::Edit_Field, "", 10, 40, 40, 12);
    Add_Form_Control(t, 5, Form_Control_Kind::Grid, "", 10, 64, 130, 40).columns = {
        Grid_Column{"Name", Grid_Column_Kind::Text, "", 40, {}}, Grid_Column{"B iso", Grid_Column_Kind::Real, "", 40, {}}};
    Add_Form_Control(t, 6, Form_Control_Kind::Edit_Field, "", 10, 110, 40, 12);
    Add_Form_Control(t, 7, Form_Control_Kind::Push_Button, "Set X-Shift", 55, 110, 50, 14);
    return t;
}

TEST(Recording_Forms, AFailedReadNamesItsFieldAsTheUserReadsIt) {
    Recording_Kit kit;
    ASSERT_TRUE(kit.Form_Load(Named_Fields()));
    kit.Grid_Rows(5, 2);
    kit.Grid_Label_Row(5, 2, "O1");
    EXPECT_EQ(kit.Form_Field_Name(2), "Wavelength");
    EXPECT_EQ(kit.Form_Field_Name(3), "Scale");
    EXPECT_EQ(kit.Form_Field_Name(4), "Zero shift");
    EXPECT_EQ(kit.Form_Field_Name(6), "Set X-Shift");
    struct Case {
        int id, column, row;
        const char* text;
        const char* refusal;
    };
    for (const Case& c : {Case{2, 0, 0, "1,5", "Wavelength: \"1,5\" is not a number"},
                          Case{2, 0, 0, "  ", "Wavelength: no number is given"},
                          Case{2, 0, 0, "1e39", "Wavelength: \"1e39\" is beyond the numbers it takes"},
                          Case{3, 0, 0, "two", "Scale: \"two\" is not a number"},
                          Case{4, 0, 0, "0.0.1", "Zero shift: \"0.0.1\" is not a number"},
                          Case{5, 2, 2, "0,5", "B iso, O1: \"0,5\" is not a number"},
                          Case{5, 2, 1, "x", "B iso, row 1: \"x\" is not a number"}}) {
        SCOPED_TRACE(c.text);
        double v = 7;
        int n = 7;
        if (c.column) {
            kit.Grid_Put_Text(c.id, c.column, c.row, c.text);
            EXPECT_FALSE(kit.Grid_Get_Real(c.id, c.column, c.row, v));
        } else {
            kit.Form_Put_Text(c.id, c.text);
            EXPECT_FALSE(c.id == 3 ? kit.Form_Get_Integer(c.id, n) : kit.Form_Get_Real(c.id, v));
        }
        EXPECT_TRUE(v == 7 && n == 7);
        EXPECT_TRUE(kit.Form_Read_Failed());
        EXPECT_EQ(kit.Form_Read_Failure(), c.refusal);
    }
    // The text typed is told before a blank field read first; the first of
    // two texts typed is kept.
    kit.Form_Put_Text(2, "");
    kit.Form_Put_Text(4, "a");
    kit.Form_Put_Text(3, "b");
    double v = 0;
    int n = 0;
    kit.Form_Get_Real(2, v), kit.Form_Get_Real(4, v), kit.Form_Get_Integer(3, n);
    EXPECT_EQ(kit.Form_Read_Failure(), "Zero shift: \"a\" is not a number");
    EXPECT_TRUE(kit.Form_Read_Failed());
    kit.Form_Unload();
}

// A field of three numbers in free format: exactly three, each a number;
// more are refused, not passed over (a decimal comma makes six).
TEST(Recording_Forms, AFieldOfThreeNumbersTakesExactlyThree) {
    Recording_Kit kit;
    ASSERT_TRUE(kit.Form_Load(Named_Fields()));
    struct Case {
        const char* text;
        const char* refusal;  // empty: read as 0.1 0.2 0.3
    };
    for (const Case& c : {Case{"0.1 0.2 0.3", ""}, Case{" 0.1, 0.2 ,0.3 ", ""}, Case{"1.0d-1 2.0D-01 +0.3", ""},
                          Case{"0,1 0,2 0,3", "Wavelength: 6 numbers given, 3 wanted"},
                          Case{"1,5", "Wavelength: 2 numbers given, 3 wanted"},
                          Case{"0.1 0.2 abc", "Wavelength: \"abc\" is not a number"},
                          Case{"0.1 0.2 1e39", "Wavelength: \"1e39\" is beyond the numbers it takes"},
                          Case{"0.1,,0.3", "Wavelength: \"0.1,,0.3\" is not a number"},
                          Case{"  ", "Wavelength: no number is given"}}) {
        SCOPED_TRACE(c.text);
        kit.Form_Put_Text(2, c.text);
        std::array<float, 3> v{7, 7, 7};
        EXPECT_EQ(Typed_Reals(kit, 2, v), c.refusal);
        if (*c.refusal) EXPECT_EQ(v, (std::array<float, 3>{7, 7, 7}));
        else EXPECT_EQ(v, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    }
    kit.Form_Unload();
}

// A dialog's OK with a real field that holds no number: refused naming the
// field, and the dialog waits again; Cancel is not held back.
TEST(Recording_Forms, ADialogsOkWaitsForNumbers) {
    Recording_Kit kit;
    Dialog_Template t;
    t.id = 143;
    t.controls = {{1001, Control_Kind::Label, "New shift X", 5, 5, 60, 10},
                  {1334, Control_Kind::Edit_Field, "", 70, 4, 60, 12},
                  {1, Control_Kind::Default_Push_Button, "OK", 5, 30, 40, 14},
                  {2, Control_Kind::Push_Button, "Cancel", 60, 30, 40, 14}};
    ASSERT_TRUE(kit.Dialog_Load(t));
    kit.dialog_steps = {{{{1334, "0,5"}}, {}, 1}, {{{1334, ""}}, {}, 1}, {{{1334, "0.5"}}, {}, 1}};
    EXPECT_EQ(Dialog_Wait_For_Numbers(kit, t, {1334}, "Spectrel-2006"), 1);
    const auto boxes = kit.Calls_Named("Show_Message_Box");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("New shift X: \"0,5\" is not a number"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("New shift X: no number is given"), std::string::npos) << boxes[1];
    double v = 0;
    EXPECT_TRUE(kit.Dialog_Get_Real(1334, v));
    EXPECT_EQ(v, 0.5);
    kit.dialog_steps = {{{{1334, "x"}}, {}, 2}};
    EXPECT_EQ(Dialog_Wait_For_Numbers(kit, t, {1334}, "Spectrel-2006"), 2);
    kit.Dialog_Unload();
}

TEST(Recording_Forms, ScriptedEditsComeBeforeTheirMessage) {
    Recording_Kit kit;
    ASSERT_TRUE(kit.Form_Load(Parent()));
    kit.Grid_Rows(70, 1);
    kit.form_steps = {{{{0, 22, "1"}, {0, 41, "2.5"}, {0, 70, "1", 2, 1}, {0, 60, "102"}},
                       {Form_Message_Kind::Push_Button, 10, 1, 0}}};
    const Form_Message m = kit.Wait_Form_Message();
    EXPECT_EQ(std::tuple(m.kind, m.form, m.value1), std::tuple(Form_Message_Kind::Push_Button, 10, 1));
    EXPECT_EQ(kit.Form_Get_Radio(21), 22);
    double x = 0;
    EXPECT_TRUE(kit.Form_Get_Real(41, x));
    EXPECT_EQ(x, 2.5);
    EXPECT_TRUE(kit.Grid_Get_Check(70, 2, 1));
    EXPECT_EQ(kit.Form_Tab_Current(60), 102);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_EQ(kit.Wait_Form_Message().kind, Form_Message_Kind::Close_Request);  // run dry: close
    EXPECT_TRUE(kit.script_ran_out);
}

}  // namespace
}  // namespace LTCX_UI

namespace LTCX_UI {
namespace {

TEST(Real_Fields, FixedAndGeneralFormats) {
    EXPECT_EQ(Real_Field_Text(0.1234567, "(f8.3)"), "   0.123");
    // Fortran's G12.5 of a number of four integer digits: F8.1 and four blanks.
    EXPECT_EQ(Real_Field_Text(1234.5678, "(g12.5)"), "  1234.6    ");
    EXPECT_EQ(Real_Field_Text(2.5, "(x9)"), "2.5");  // not a format: the shortest form
}

}  // namespace
}  // namespace LTCX_UI

namespace LTCX_UI {
namespace {

TEST(Recording_Forms, TreeViewsAndCaptions) {
    Recording_Kit kit;
    Form_Template t;
    t.id = 129;
    t.caption = "Constraints";
    Form_Control tree;
    tree.id = 9000;
    tree.kind = Form_Control_Kind::Tree_View;
    t.controls = {tree};
    ASSERT_TRUE(kit.Form_Load(t));
    const int a = kit.Tree_Add(9000, 0, "Phase 1");
    const int b = kit.Tree_Add(9000, a, "x(Al)");
    kit.Tree_Add(9000, 0, "Pattern 1");
    kit.Tree_Add(9000, b, "31.00");
    EXPECT_EQ(kit.Tree_Lines(129, 9000), (std::vector<std::string>{"Phase 1", "  x(Al)", "    31.00", "Pattern 1"}));
    Init_Err_UI();
    EXPECT_EQ(kit.Tree_Add(9000, 17, "no parent"), 0);
    EXPECT_TRUE(ERR_UI);
    kit.Tree_Select(9000, b);
    EXPECT_EQ(kit.Tree_Selected(9000), b);
    kit.Tree_Clear(9000);
    EXPECT_TRUE(kit.Tree_Lines(129, 9000).empty());
    EXPECT_EQ(kit.Form_Caption_Of(129), "Constraints");
    kit.Form_Caption("Constraints of job 2");
    EXPECT_EQ(kit.Form_Caption_Of(129), "Constraints of job 2");
}

// A heading retitled while the form is open: the cells stay, a column the
// grid lacks is refused.
TEST(Recording_Forms, GridColumnsRetitledWhileOpen) {
    Recording_Kit kit;
    Form_Template t;
    t.id = 185;
    Form_Control grid;
    grid.id = 1029;
    grid.kind = Form_Control_Kind::Grid;
    grid.columns.resize(3);
    grid.columns[0].title = "X";
    grid.columns[1].title = "Y";
    grid.columns[2].title = "Z";
    t.controls = {grid};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Grid_Rows(1029, 2);
    kit.Grid_Put_Text(1029, 2, 2, "0.25");
    EXPECT_TRUE(kit.Grid_Column_Title(1029, 2, "Angle"));
    EXPECT_EQ(kit.Grid_Column_Titles(185, 1029), (std::vector<std::string>{"X", "Angle", "Z"}));
    EXPECT_EQ(kit.Grid_Get_Text(1029, 2, 2), "0.25");
    Init_Err_UI();
    EXPECT_FALSE(kit.Grid_Column_Title(1029, 4, "none"));
    EXPECT_TRUE(ERR_UI);
    EXPECT_EQ(kit.Grid_Column_Titles(185, 1029).size(), 3u);
}

// A grid that gains and loses columns while the form is open: the cells of
// the columns kept stay, those of dropped columns go and do not come back
// when the column does; a control that is no grid is refused.
TEST(Recording_Forms, GridColumnsSetWhileOpen) {
    auto col = [](std::string title, Grid_Column_Kind kind) {
        Grid_Column c;
        c.title = std::move(title), c.kind = kind;
        return c;
    };
    Recording_Kit kit;
    Form_Template t;
    t.id = 186;
    Form_Control grid;
    grid.id = 1524;
    grid.kind = Form_Control_Kind::Grid;
    grid.columns = {col("GC", Grid_Column_Kind::Check_Box), col("N", Grid_Column_Kind::Integer)};
    t.controls = {grid, Ctl(7, Form_Control_Kind::Edit_Field)};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Grid_Rows(1524, 2);
    kit.Grid_Put_Check(1524, 1, 2, true);
    kit.Grid_Put_Integer(1524, 2, 1, 3);
    std::vector<Grid_Column> wider = grid.columns;
    wider.push_back(col("Cation", Grid_Column_Kind::Text));
    wider.push_back(col("Anion", Grid_Column_Kind::Text));
    ASSERT_TRUE(kit.Grid_Columns(1524, wider));
    EXPECT_EQ(kit.Grid_Column_Titles(186, 1524), (std::vector<std::string>{"GC", "N", "Cation", "Anion"}));
    EXPECT_TRUE(kit.Grid_Get_Check(1524, 1, 2));
    int n = 0;
    EXPECT_TRUE(kit.Grid_Get_Integer(1524, 2, 1, n));
    EXPECT_EQ(n, 3);
    kit.Grid_Put_Text(1524, 4, 2, "O");
    EXPECT_EQ(kit.Grid_Get_Text(1524, 3, 2), "");
    EXPECT_EQ(kit.Grid_Row_Count(1524), 2);
    ASSERT_TRUE(kit.Grid_Columns(1524, std::vector<Grid_Column>(wider.begin(), wider.begin() + 3)));
    ASSERT_TRUE(kit.Grid_Columns(1524, wider));
    EXPECT_EQ(kit.Grid_Get_Text(1524, 4, 2), "");
    Init_Err_UI();
    EXPECT_FALSE(kit.Grid_Columns(7, wider));
    EXPECT_TRUE(ERR_UI);
}

// Pages with tab controls of their own: the nested pages are loaded with
// the form, filled by number, scripted, and unloaded with it.
TEST(Recording_Forms, NestedTabPages) {
    Recording_Kit kit;
    Form_Template page, inner_a, inner_b;
    page.id = 101;
    page.controls = {Ctl(80, Form_Control_Kind::Tab_Control)};
    page.controls[0].pages = {201, 202};
    inner_a.id = 201;
    inner_a.controls = {Ctl(7, Form_Control_Kind::Edit_Field)};
    inner_b.id = 202;
    inner_b.controls = {Ctl(7, Form_Control_Kind::Check_Box)};
    ASSERT_TRUE(kit.Form_Load(Parent(), {page, inner_a, inner_b}));
    ASSERT_TRUE(kit.Form_Select(201));
    kit.Form_Put_Text(7, "inner");
    ASSERT_TRUE(kit.Form_Select(202));
    kit.Form_Put_Check(7, true);
    EXPECT_EQ(kit.Form_Text(201, 7), "inner");
    ASSERT_TRUE(kit.Form_Select(101));
    EXPECT_EQ(kit.Form_Tab_Current(80), 201);
    kit.Form_Tab_Page(80, 202);
    EXPECT_EQ(kit.Form_Tab_Current(80), 202);
    // A scripted edit reaches a nested page by its number.
    kit.form_steps = {{{{201, 7, "typed"}}, {Form_Message_Kind::Push_Button, 10, 1, 0}}};
    kit.Wait_Form_Message();
    EXPECT_EQ(kit.Form_Text(201, 7), "typed");
    ASSERT_TRUE(kit.Form_Select(10));
    kit.Form_Unload();
    Init_Err_UI();
    EXPECT_FALSE(kit.Form_Select(202));
    // Loaded again, the nested pages are new.
    ASSERT_TRUE(kit.Form_Load(Parent(), {page, inner_a, inner_b}));
    EXPECT_EQ(kit.Form_Text(201, 7), "");
    kit.Form_Unload();
}

// The scripted editor keeps the window's contract: a Latin-1, CR LF file
// saved with the text it showed stays byte for byte; an edited text goes
// back in the file's encoding and line ends.
TEST(Recording_Forms, EditorSaveKeepsTheFilesBytes) {
    const auto path = LTCX_Testing::Scratch_Path("ui_rec_edit");
    const std::string latin = "Title Mg\xc5 20\xb0\r\nCELL 8\r\n";
    const auto slurp = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    { std::ofstream(path, std::ios::binary) << latin; }
    Recording_Kit kit;
    kit.edited_texts = {"Title Mg\xc3\x85 20\xc2\xb0\nCELL 8\n", "Title \xc3\x85\nCELL 9\n"};
    EXPECT_TRUE(kit.Edit_File(Child_Window_Spec{"Editor"}, path.string()));
    EXPECT_EQ(slurp(), latin);
    EXPECT_TRUE(kit.Edit_File(Child_Window_Spec{"Editor"}, path.string()));
    EXPECT_EQ(slurp(), "Title \xc5\r\nCELL 9\r\n");
    std::filesystem::remove(path);
}

// The scripted user's text with one line edited saves the other bytes of
// each kind of file as the window does.
TEST(Recording_Forms, EditorSaveOfOneEditedLineKeepsEveryOtherByte) {
    const auto path = LTCX_Testing::Scratch_Path("ui_rec_line");
    for (const LTCX_Latin1::Editor_File& f : LTCX_Latin1::Editor_Files()) {
        SCOPED_TRACE(f.name);
        { std::ofstream(path, std::ios::binary) << f.bytes; }
        std::string text = LTCX_Latin1::Text_For_Editor(f.bytes).utf8;
        std::size_t at = 0;
        for (std::size_t k = 0; k < f.line; ++k) at = text.find('\n', at) + 1;
        text.replace(at, text.find('\n', at) - at, LTCX_Latin1::Edited_Line);
        Recording_Kit kit;
        kit.edited_texts = {text};
        EXPECT_TRUE(kit.Edit_File(Child_Window_Spec{"Editor"}, path.string()));
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  LTCX_Latin1::With_Edited_Line(f));
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace LTCX_UI

// ---- plotter dialogs: the recording keeps every template loaded, and a
// scroll bar moved by the script is held in its range.
namespace {

TEST(Recording_Forms, TemplatesKeptAndScrollBarsClamped) {
    LTCX_UI::Recording_Kit kit;
    LTCX_UI::Form_Template t;
    t.id = 77, t.place_x = 0, t.place_y = 0;
    LTCX_UI::Form_Control& bar = LTCX_UI::Add_Form_Control(t, 2, LTCX_UI::Form_Control_Kind::Trackbar, "", 85, 10, 50, 10);
    bar.scroll_bar = true;
    LTCX_UI::Add_Form_Control(t, 3, LTCX_UI::Form_Control_Kind::Label, "x", 5, 10, 80, 8).bold = true;
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Integer_Range(2, 0, 9);
    kit.form_steps.push_back({{{0, 2, "12"}}, {LTCX_UI::Form_Message_Kind::Field_Changed, 77, 2, 2}});
    const LTCX_UI::Form_Message m = kit.Wait_Form_Message();
    EXPECT_EQ(m.kind, LTCX_UI::Form_Message_Kind::Field_Changed);
    int v = 0;
    ASSERT_TRUE(kit.Form_Get_Integer(2, v));
    EXPECT_EQ(v, 9);
    ASSERT_EQ(kit.loaded_templates.size(), 1u);
    EXPECT_TRUE(kit.loaded_templates[0].controls[0].scroll_bar);
    EXPECT_TRUE(kit.loaded_templates[0].controls[1].bold);
    EXPECT_EQ(kit.loaded_templates[0].place_x, 0.0);
    kit.Form_Unload();
}

}  // namespace
