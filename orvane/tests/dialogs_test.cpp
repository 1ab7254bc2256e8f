// The dialogs as scripts of the recording kit: the zone axis, the sliders
// and "Fine" boxes of the dynamic cell under the constraints of the crystal
// system, Check All of the plane dialog, refused cells put back.
#include <gtest/gtest.h>

#include "orvane/tests/fixture.hpp"

namespace {

using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Recording_Kit;
using Orvane_Test::Scratch;
using Orvane_Test::Session;

// Steps of the form `form` (0: of the selected one), their edits in it.
std::vector<Recording_Kit::Form_Edit> In_Form(std::vector<Recording_Kit::Form_Edit> edits, int form) {
    for (auto& e : edits)
        if (e.form == 0) e.form = form;
    return edits;
}
Recording_Kit::Form_Step Button(int id, std::vector<Recording_Kit::Form_Edit> edits = {}, int form = 0) {
    return {In_Form(std::move(edits), form), Form_Message{Form_Message_Kind::Push_Button, form, id, 0, 0}};
}
Recording_Kit::Form_Step Changed(int field, std::vector<Recording_Kit::Form_Edit> edits = {}, int form = 0) {
    return {In_Form(std::move(edits), form), Form_Message{Form_Message_Kind::Field_Changed, form, field, field, 0}};
}
Recording_Kit::Form_Edit Edit(int id, std::string text) { return {0, id, std::move(text), 0, 0}; }

// The dialogs left open beside the main window served as the main loop
// serves them, until they are closed (or the script ends).
void Serve_Live_Dialogs(Session& s) {
    const auto& shown = s.v.view.Live_Shown;
    while ((shown[0] || shown[1] || shown[2]) && !s.kit.script_ran_out) {
        const LTCX_UI::Any_Message m = s.kit.Wait_Any_Message(LTCX_UI::Wait_Forever);
        if (m.source == LTCX_UI::Any_Source::Form) Orvane::Live_Dialog_Message(s.v, m.form);
    }
}

void Read_Crystal(Session& s, Scratch& dir, const std::string& cell, const std::string& group) {
    dir.Write("job.lcf", "TITLE t\nCell " + cell + "\nSpgr " + group + "\nAtom Fe1 Fe 0 0 0 0.5 1.0\nD_MIN 1.0\n");
    Orvane::Open_Main_Window(s.v);
    s.Read_Input("job.lcf");
    ASSERT_FALSE(s.v.view.Input_Error);
    Orvane::Set_Cell_Axes(s.v);
}

void Expect_Cell(const Orvane::Cell_Type& c, std::array<float, 6> want) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.lengths[k], want[k], 1e-3) << k;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.angles[k], want[3 + k], 1e-3) << k;
}

bool Has(const std::vector<std::string>& calls, const std::string& line) {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

}  // namespace

TEST(Dialogs, ZoneAxisOfACubicCell) {
    Scratch dir("zone");
    Session s;
    Read_Crystal(s, dir, "5 5 5 90 90 90", "P m -3 m");
    s.kit.form_steps = {Button(1, {Edit(1034, "0 0 1")})};
    EXPECT_EQ(Orvane::Dialog_Zone_Axis(s.v), 0);
    EXPECT_EQ(s.v.view.View_Direction, 4);
    EXPECT_EQ(s.v.plot.Zone_Vector_1, (Orvane::Vec3<int>{1, 0, 0}));
    EXPECT_EQ(s.v.plot.Zone_Vector_2, (Orvane::Vec3<int>{0, 1, 0}));
    // Two numbers, Cancel: -1, the view as it was.
    s.kit.form_steps = {Button(1, {Edit(1034, "1 1")}), Button(2)};
    EXPECT_EQ(Orvane::Dialog_Zone_Axis(s.v), -1);
    EXPECT_EQ(Orvane::Dialog_Zone_Axis(s.v), -1);
}

// Cubic: the slider of a moves b and c with it, angles stay 90; the slider
// of b does nothing. Typing a hexagonal group switches to its pattern.
TEST(Dialogs, DynamicCellFollowsTheCrystalSystem) {
    Scratch dir("dyn");
    Session s;
    Read_Crystal(s, dir, "5 5 5 90 90 90", "P m -3 m");
    s.kit.form_steps = {Changed(1057, {Edit(1057, "50")}, 115), Changed(1058, {Edit(1058, "-50")}, 115), Button(2, {}, 115)};
    Orvane::Dialog_Dynamic_Cell(s.v);
    Serve_Live_Dialogs(s);
    Expect_Cell(s.v.crystal.Cells[0], {7.5f, 7.5f, 7.5f, 90, 90, 90});
    EXPECT_TRUE(Has(s.kit.calls, "Form_Put_Integer(1058, 50)"));
    EXPECT_TRUE(Has(s.kit.calls, "Form_Put_Integer(1059, 50)"));
    EXPECT_EQ(s.v.dynamic.Crystal_System_Text, "Cubic");

    s.kit.form_steps = {Changed(1050, {Edit(1050, "P 63/m m c")}, 115), Changed(1062, {Edit(1062, "30")}, 115),
                        Changed(1059, {Edit(1059, "20")}, 115), Button(2, {}, 115)};
    Orvane::Dialog_Dynamic_Cell(s.v);
    Serve_Live_Dialogs(s);
    EXPECT_EQ(s.v.dynamic.Crystal_System_Text, "Hexagonal");
    // gamma 120 kept against its slider; c = (20/100 + 1) 7.5.
    Expect_Cell(s.v.crystal.Cells[0], {7.5f, 7.5f, 9.0f, 90, 90, 120});
}

// Reference 10 and divisor 100: +50 gives 15, -50 gives 5; "Fine" at 15
// makes 15 the reference and 1000 the divisor: +50 gives 15.75.
TEST(Dialogs, SliderFormulaAndFineBoxes) {
    Scratch dir("fine");
    Session s;
    Read_Crystal(s, dir, "10 11 12 80 85 95", "P 1");
    s.kit.form_steps = {Changed(1057, {Edit(1057, "-50")}, 115), Changed(1057, {Edit(1057, "50")}, 115),
                        Changed(1507, {Edit(1507, "1")}, 115), Changed(1057, {Edit(1057, "50")}, 115),
                        Changed(1512, {Edit(1512, "1")}, 115), Button(2, {}, 115)};
    std::vector<float> a_values;
    Orvane::Dialog_Dynamic_Cell(s.v);
    Serve_Live_Dialogs(s);
    EXPECT_NEAR(s.v.crystal.Cells[0].lengths[0], 15.75f, 1e-3);
    EXPECT_TRUE(Has(s.kit.calls, "Form_Put_Real(1051, \"      5.0000\")"));
    EXPECT_TRUE(Has(s.kit.calls, "Form_Put_Real(1051, \"     15.0000\")"));
    EXPECT_FLOAT_EQ(s.v.dynamic.Cell_Reference[0], 15.0f);
    EXPECT_FLOAT_EQ(s.v.dynamic.Slider_Scale[0], 1000.0f);
    EXPECT_FLOAT_EQ(s.v.dynamic.Slider_Scale[5], 200.0f);  // gamma's box: its divisor only
    EXPECT_FLOAT_EQ(s.v.dynamic.Slider_Scale[1], 100.0f);
    EXPECT_TRUE(Has(s.kit.calls, "Form_Put_Text(1513, \"-10%\")"));
    EXPECT_TRUE(Has(s.kit.calls, "Form_Put_Text(1524, \"+10%\")"));
    EXPECT_TRUE(Has(s.kit.calls, "Form_Put_Text(1517, \"-20%\")"));
    EXPECT_TRUE(Has(s.kit.calls, "Form_Put_Text(1519, \"+20%\")"));
    // Two different field numbers: nothing at all.
    s.kit.calls.clear();
    Orvane::Field_Changed(s.v, 1057, 1058);
    EXPECT_TRUE(s.kit.calls.empty());
}

// A cell the metrics refuse (three angles of 150 degrees: no such cell) is
// reported, and the previous cell stays, from the slider dialog as from
// the typed one.
TEST(Dialogs, RefusedCellIsPutBackWithTheMessage) {
    Scratch dir("bad");
    Session s;
    Read_Crystal(s, dir, "10 11 12 80 85 95", "P 1");
    s.kit.form_steps = {Changed(1057, {Edit(1054, "150"), Edit(1055, "150"), Edit(1056, "150"), Edit(1057, "0")}, 115),
                        Button(2, {}, 115)};
    Orvane::Dialog_Dynamic_Cell(s.v);
    Serve_Live_Dialogs(s);
    Expect_Cell(s.v.crystal.Cells[0], {10, 11, 12, 80, 85, 95});
    ASSERT_EQ(s.Errors().size(), 1u);
    s.kit.form_steps = {Button(1, {Edit(1042, "5 5 5 150 150 150")})};
    Orvane::Dialog_Unit_Cell(s.v);
    Expect_Cell(s.v.crystal.Cells[0], {10, 11, 12, 80, 85, 95});
    EXPECT_EQ(s.Errors().size(), 2u);
    // Five numbers: the fixed text, the cell kept.
    s.kit.form_steps = {Button(1, {Edit(1042, "5 5 5 90 90")})};
    Orvane::Dialog_Unit_Cell(s.v);
    ASSERT_EQ(s.Errors().size(), 3u);
    EXPECT_NE(s.Errors()[2].find("6 real numbers should be given for the cell parameters"), std::string::npos);
}

// "Check All", then "UnCheck all except plane #" with plane 2: only plane 2
// stays selected and the first box is cleared.
TEST(Dialogs, CheckAllThenAllButOnePlane) {
    Scratch dir("planes");
    Session s;
    Read_Crystal(s, dir, "5 5 5 90 90 90", "P m -3 m");
    s.v.ed.Num_Planes = 3;
    for (int i = 0; i < 3; ++i) s.v.ed.Planes[i].U1_Module = s.v.ed.Planes[i].U2_Module = 0.2f;
    s.kit.form_steps = {Changed(1047, {Edit(1047, "1")}, 112), Changed(1048, {Edit(1048, "1"), Edit(1049, "2")}, 112),
                        Button(1037, {}, 112)};
    Orvane::Dialog_ED_Angles(s.v);
    Serve_Live_Dialogs(s);
    EXPECT_FALSE(s.v.ed.Planes[0].Selected);
    EXPECT_TRUE(s.v.ed.Planes[1].Selected);
    EXPECT_FALSE(s.v.ed.Planes[2].Selected);
    EXPECT_TRUE(Has(s.kit.calls, "Form_Put_Check(1047, unchecked)")) << s.kit.Calls_Named("Form_Put_Check")[0];
    EXPECT_FALSE(s.v.view.ED_Dialog_Open);
}
