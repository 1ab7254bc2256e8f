// Modeless dialogs and multi-line text fields on the recording kit, and the
// error-bar data sets in its record.
#include <gtest/gtest.h>

#include "ui/recording_kit.hpp"

namespace LTCX_UI {
namespace {

Dialog_Template Notes() {
    Dialog_Template t;
    t.id = 300;
    t.caption = "Notes";
    t.width = 200;
    t.height = 120;
    t.controls = {{310, Control_Kind::Text_Box, "", 5, 5, 190, 90},
                  {311, Control_Kind::Push_Button, "Clear", 5, 100, 40, 14},
                  {312, Control_Kind::Integer_Spin, "7", 60, 100, 40, 14}};
    return t;
}

TEST(Modeless, TwoDialogsKeepTheirOwnFieldsAndLineBreaks) {
    Recording_Kit kit;
    const Window_Id a = kit.Modeless_Load(Notes(), 200, 100), b = kit.Modeless_Load(Notes(), -1, -1);
    ASSERT_NE(a, No_Window);
    ASSERT_NE(a, b);
    EXPECT_TRUE(kit.Modeless_Loaded(a) && kit.Modeless_Loaded(b));
    // Both kinds of line break are read back as '\n'; a lone CR too.
    kit.Modeless_Put_String(a, 310, "one\r\ntwo\nthree\rfour");
    EXPECT_EQ(kit.Modeless_Get_String(a, 310), "one\ntwo\nthree\nfour");
    EXPECT_EQ(kit.Modeless_Get_String(b, 310), "");
    EXPECT_EQ(kit.Modeless_Get_String(b, 312), "7");
    kit.User_Types(b, 310, "typed\r\n");
    EXPECT_EQ(kit.Modeless_Text(b, 310), "typed\n");
    EXPECT_EQ(kit.Calls_Named("Modeless_Put_String").back(), "Modeless_Put_String(" + std::to_string(a) +
                                                                 ", 310, \"one\\ntwo\\nthree\\nfour\")");
    EXPECT_EQ(kit.Calls_Named("Modeless_Load").front(),
              "Modeless_Load(300, \"Notes\", at 200 100, 3 controls) -> " + std::to_string(a));
    kit.Modeless_Unload(a);
    EXPECT_FALSE(kit.Modeless_Loaded(a));
    EXPECT_TRUE(kit.Modeless_Loaded(b));
    kit.Modeless_Unload(a);  // twice is harmless

    // Fields of an unloaded dialog, or missing ones, are errors.
    LTCX_UI::Init_Err_UI();
    kit.Modeless_Put_String(a, 310, "x");
    EXPECT_TRUE(ERR_UI);
    LTCX_UI::Init_Err_UI();
    EXPECT_EQ(kit.Modeless_Get_String(b, 999), "");
    EXPECT_TRUE(ERR_UI);
    EXPECT_NE(ERR_UI_Mess.find("no control 999"), std::string::npos);
    LTCX_UI::Init_Err_UI();
}

TEST(Modeless, DuplicateControlIsRefused) {
    Recording_Kit kit;
    Dialog_Template t = Notes();
    t.controls.push_back(t.controls.front());
    LTCX_UI::Init_Err_UI();
    EXPECT_EQ(kit.Modeless_Load(t, 0, 0), No_Window);
    EXPECT_TRUE(ERR_UI);
    LTCX_UI::Init_Err_UI();
}

TEST(Modeless, TextBoxInAModalDialog) {
    Recording_Kit kit;
    ASSERT_TRUE(kit.Dialog_Load(Notes()));
    kit.Dialog_Put_String(310, "a\r\nb");
    EXPECT_EQ(kit.Dialog_Get_String(310), "a\nb");
    kit.Dialog_Unload();
}

TEST(Modeless, ErrorBarsAreADataSetKind) {
    Recording_Kit kit;
    const std::vector<double> x{1, 2, 3}, y{4, 5, 6};
    const std::vector<float> e{0.5f, 0.5f, 0.5f};
    Data_Set d;
    d.x = x;
    d.y = y;
    d.error = e;
    d.style = Plot_Style::Error_Bars;
    d.colour = Colour{255, 0, 0};
    kit.Plot_Data(d);
    EXPECT_EQ(kit.calls.back(), "Plot_Data(error bars, 3 points, colour 255)");
}

TEST(Modeless, ReportTextBoxOfAFormAndTheDocumentViewer) {
    Recording_Kit kit;
    Form_Template t;
    t.id = 50;
    Form_Control box;
    box.id = 51;
    box.kind = Form_Control_Kind::Text_Box;
    t.controls = {box};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Field_State(51, Field_State::Read_Only);
    kit.Form_Put_Text(51, "line 1\r\nline 2\r\n");
    EXPECT_EQ(kit.Form_Get_Text(51), "line 1\nline 2\n");
    EXPECT_EQ(kit.Form_Get_Field_State(51), Field_State::Read_Only);
    EXPECT_EQ(kit.Calls_Named("Form_Put_Text").back(), "Form_Put_Text(51, \"line 1\\nline 2\\n\")");
    EXPECT_TRUE(kit.Show_Document("/opt/help/x.html"));
    EXPECT_EQ(kit.calls.back(), "Show_Document(\"/opt/help/x.html\") -> true");
}

TEST(Modeless, TypedLinesOfATextWindow) {
    Recording_Kit kit;
    const Window_Id w = kit.Open_Child_Window({"Calculations", 400, 300, -1, -1});
    kit.Open_Text_Pane(w);
    kit.typed_lines = {{Line_Status::Ok, "P 21/c"}, {Line_Status::Ok, std::string(200, 'x')},
                       {Line_Status::Cancelled, ""}};
    EXPECT_EQ(kit.Read_Line(w).text, "P 21/c");
    EXPECT_EQ(kit.Read_Line(w).text.size(), Max_Typed_Line);  // cut to 128
    EXPECT_EQ(kit.Read_Line(w).status, Line_Status::Cancelled);
    EXPECT_EQ(kit.Read_Line(w).status, Line_Status::Closed);  // the end of the script
    EXPECT_EQ(kit.Pane_Text(w), "P 21/c\n" + std::string(128, 'x'));
    EXPECT_EQ(kit.Calls_Named("Read_Line").front(), "Read_Line(" + std::to_string(w) + ") -> ok \"P 21/c\"");
}

}  // namespace
}  // namespace LTCX_UI
