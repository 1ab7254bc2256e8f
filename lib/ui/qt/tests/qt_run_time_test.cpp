// The Qt backend's run-time frame on the offscreen platform: toolbar
// buttons hidden and greyed with new tooltips, time and date fields, the
// paint procedure on an expose, and spin ranges in a loaded dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDate>
#include <QImage>
#include <QSpinBox>
#include <QToolBar>

#include "ui/qt/shared_kit.hpp"

using namespace LTCX_UI;

namespace {

// Opens a main window and changes it while it runs: toolbar states, status fields and a redraw
// procedure, then a dialog with a spin field. Each change goes through the kit and is checked on
// the Qt widgets, the retained image or the kit's own getters. The steps share one window and
// build on each other, so their order matters.
TEST(QtRunTime, ButtonsStatusFieldsPaintAndSpinRange) {
    Qt_Kit& kit = Shared_Kit();
    Main_Window_Spec spec;
    spec.title = "Run time";
    spec.width = 400;
    spec.height = 300;
    spec.menu = {Popup("&File", {Command(10, "Open")})};
    kit.Open_Main_Window(spec);
    Toolbar_Icon icon;
    for (auto& r : icon.rows) r = std::string(16, 'r');
    icon.palette = {{'r', 255}};
    kit.Show_Toolbar(Toolbar_Place::Top, Toolbar{7, {{10, icon, "Open"}, {2023, icon, "REDO"}}});
    QWidget* main = kit.Window_Widget(Main_Window);
    QToolBar* bar = main->findChildren<QToolBar*>().front();
    // Actions stand in the order of the buttons, so index 1 is button 2023.
    QAction* redo = bar->actions().value(1);
    kit.Set_Toolbar_Button(2023, Button_State::Hidden, "");
    EXPECT_FALSE(redo->isVisible());
    kit.Set_Toolbar_Button(2023, Button_State::Shown, "REDO command: kv2k a");
    EXPECT_TRUE(redo->isVisible());
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(kit.Toolbar_Tooltip(2023), "REDO command: kv2k a");
    kit.Set_Toolbar_Button(10, Button_State::Greyed, "Open");
    EXPECT_TRUE(bar->actions().value(0)->isVisible());
    EXPECT_FALSE(bar->actions().value(0)->isEnabled());
    // Shown anew, the toolbar keeps the states.
    kit.Show_Toolbar(Toolbar_Place::Top, Toolbar{7, {{10, icon, "Open"}, {2023, icon, "REDO"}}});
    // The toolbar is looked up again because showing it anew may have replaced the one behind bar.
    EXPECT_FALSE(main->findChildren<QToolBar*>().front()->actions().value(0)->isEnabled());

    kit.Set_Status_Fields({{Status_Field_Kind::Text, 0.6, "Ready"},
                           {Status_Field_Kind::Date, 0.2, ""},
                           {Status_Field_Kind::Time, 0, ""}});
    // Status fields are numbered from 1, in the order given.
    EXPECT_EQ(kit.Status_Text(1), "Ready");
    EXPECT_EQ(kit.Status_Text(2), QDate::currentDate().toString("dd/MM/yyyy").toStdString());
    // The clock moves on, so only the length is checked: a time such as 12:34:56 has 8 characters.
    EXPECT_EQ(kit.Status_Text(3).size(), 8u);

    int painted = 0;
    // The procedure holds a reference to the local counter, so it is taken off again below before
    // the test ends.
    kit.Set_Redraw_Procedure(Main_Window, [&] {
        ++painted;
        kit.Clear_To_Colour({0, 0, 255});
    });
    // The window's first expose is in the queue since it opened.
    Message m = kit.Wait_Message();
    while (m.type != Message_Type::Expose && m.type != Message_Type::Resize) m = kit.Wait_Message();
    EXPECT_EQ(painted, 1);
    const QImage* img = kit.Window_Image(Main_Window);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->pixel(img->width() / 2, img->height() / 2) & 0xFFFFFF, 0x0000FFu);
    kit.Set_Redraw_Procedure(Main_Window, {});

    Dialog_Template t;
    t.id = 3;
    t.caption = "Pattern";
    t.width = 100;
    t.height = 60;
    t.controls = {{10, Control_Kind::Integer_Spin, "50", 5, 5, 40, 12},
                  {No_Button_Id, Control_Kind::Push_Button, "No", 5, 30, 40, 14}};
    ASSERT_TRUE(kit.Dialog_Load(t));
    // Setting the range also corrects a value already there: the 50 from the template becomes 15,
    // and the 0 put afterwards becomes 1.
    kit.Dialog_Integer_Range(10, 1, 15);
    EXPECT_EQ(kit.Dialog_Get_Integer(10), 15);
    kit.Dialog_Put_Integer(10, 0);
    EXPECT_EQ(kit.Dialog_Get_Integer(10), 1);
    // The click comes before the wait, so the kit has to keep the answer until Dialog_Wait asks
    // for it.
    qobject_cast<QAbstractButton*>(kit.Dialog_Control_Widget(No_Button_Id))->click();
    EXPECT_EQ(kit.Dialog_Wait(), No_Button_Id);
    kit.Dialog_Unload();
    kit.Close();
}

}  // namespace
