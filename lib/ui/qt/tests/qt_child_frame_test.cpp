// A child window's own toolbar and status bar on the Qt kit (offscreen):
// a button press comes as a command of that window.
#include <gtest/gtest.h>

#include <QAction>
#include <QStatusBar>
#include <QToolBar>
#include <optional>

#include "ui/qt/shared_kit.hpp"

namespace LTCX_UI {
namespace {

// The next command message; the window's own expose and resize messages
// may come first.
std::optional<Message> Next_Command(Qt_Kit& kit) {
    // Empty when no message comes within 200 ms. After 20 messages with no command among them the
    // last one read is returned, so a value alone does not prove a command: callers check its type
    // or its number as well. The count also bounds the wait, to about 4 seconds at worst.
    std::optional<Message> m;
    for (int k = 0; k < 20; ++k) {
        m = kit.Wait_Message_For(200);
        if (!m || m->type == Message_Type::Menu_Command) break;
    }
    return m;
}

TEST(QtChildFrame, ButtonsPostCommandsOfTheirWindowAndStatusPartsKeepText) {
    // The kit is one for the whole process, so each test here opens its own main window and ends
    // with Close, leaving the kit ready for the next test to open one again.
    Qt_Kit& kit = Shared_Kit();
    ASSERT_TRUE(kit.Open_Main_Window({"Main", 0.5, true, {}}));
    const Window_Id w = kit.Open_Child_Window({"Child", 400, 300});
    kit.Show_Child_Toolbar(w, Toolbar{30105, {{40127, Plain_Icon(255), "Dir"}, {40131, Plain_Icon(0), "Next"}}});
    // Only the second button is switched off; the first must stay enabled, both for the check
    // below and because a disabled QAction does nothing when triggered.
    kit.Set_Child_Button_Enabled(w, 40131, false);
    EXPECT_FALSE(kit.Child_Button_Enabled(w, 40131));
    EXPECT_TRUE(kit.Child_Button_Enabled(w, 40127));
    QWidget* child = kit.Window_Widget(w);
    ASSERT_NE(child, nullptr);
    // Searched from the child's widget down, so a toolbar of the main window cannot be found by
    // mistake.
    QToolBar* bar = child->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 2);
    bar->actions()[0]->trigger();
    const std::optional<Message> m = Next_Command(kit);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->type, Message_Type::Menu_Command);
    EXPECT_EQ(m->window, w);
    EXPECT_EQ(m->command, 40127);
    // Four widths make four parts. Text put in part 4 reads back, while part 5, past the last,
    // reads as empty text.
    const int widths[] = {750, 80, 100, 0};
    kit.Set_Child_Status_Parts(w, widths);
    EXPECT_NE(child->findChild<QStatusBar*>(), nullptr);
    kit.Set_Child_Status_Text(w, 4, "Y= 12.5");
    EXPECT_EQ(kit.Child_Status_Text(w, 4), "Y= 12.5");
    EXPECT_EQ(kit.Child_Status_Text(w, 5), "");
    kit.Close_Child_Window(w);
    // The id outlives its window: asking about a closed window answers false, though this button
    // was enabled a moment before.
    EXPECT_FALSE(kit.Child_Button_Enabled(w, 40127));
    kit.Close();
}

TEST(QtChildFrame, CheckMarksStayAsTheProgramSetsThemWhenAButtonIsClicked) {
    Qt_Kit& kit = Shared_Kit();
    ASSERT_TRUE(kit.Open_Main_Window({"Main", 0.5, true, {}}));
    const Window_Id w = kit.Open_Child_Window({"Child", 400, 300});
    kit.Show_Child_Toolbar(w, Toolbar{30107, {{40181, Plain_Icon(255), "Cross Section Plot"}}});
    EXPECT_FALSE(kit.Child_Button_Checked(w, 40181));
    kit.Set_Child_Button_Checked(w, 40181, true);
    EXPECT_TRUE(kit.Child_Button_Checked(w, 40181));
    QToolBar* bar = kit.Window_Widget(w)->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    // Triggering a checkable QAction flips its mark by itself. The mark was set to true above and
    // must still be true after the click, since it shows the program's state and changes only when
    // the program sets it.
    bar->actions()[0]->trigger();
    const std::optional<Message> m = Next_Command(kit);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->command, 40181);
    EXPECT_TRUE(kit.Child_Button_Checked(w, 40181));
    kit.Close_Child_Window(w);
    EXPECT_FALSE(kit.Child_Button_Checked(w, 40181));
    kit.Close();
}

}  // namespace
}  // namespace LTCX_UI

// A child window's menu: its items post commands of that window, and the
// toolbar stays below the menu bar.
#include <QCoreApplication>
#include <QMenuBar>

namespace LTCX_UI {
namespace {

TEST(QtChildFrame, MenuItemsPostCommandsOfTheirWindow) {
    Qt_Kit& kit = Shared_Kit();
    ASSERT_TRUE(kit.Open_Main_Window({"Main", 0.5, true, {}}));
    const Window_Id w = kit.Open_Child_Window({"Child", 400, 300});
    kit.Show_Child_Toolbar(w, Toolbar{30108, {{40200, Plain_Icon(255), "Open"}}});
    kit.Set_Child_Menu(w, {Popup("File", {Command(40200, "Open ..."), Separator(),
                                          Popup("Export", {Command(40195, "PostScript File (.ps)")})})});
    QWidget* child = kit.Window_Widget(w);
    ASSERT_NE(child, nullptr);
    QMenuBar* bar = child->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QToolBar* tools = child->findChild<QToolBar*>();
    ASSERT_NE(tools, nullptr);
    // Qt lays out the bars while it handles events, so their geometry is read only after this.
    QCoreApplication::processEvents();
    // QRect's bottom() is top + height - 1: a menu bar 22 pixels high at 0 has its bottom at 21,
    // and a toolbar right below it starts at 22.
    EXPECT_LE(bar->geometry().bottom(), tools->geometry().top());
    QAction* exported = nullptr;
    // The search goes down into submenus, and an action's data holds its command number. 40195 is
    // given only to the item inside Export, so a match proves that nested items are built too.
    for (QAction* a : child->findChildren<QAction*>())
        if (a->data().isValid() && a->data().toInt() == 40195) exported = a;
    ASSERT_NE(exported, nullptr);
    exported->trigger();
    const std::optional<Message> m = Next_Command(kit);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->type, Message_Type::Menu_Command);
    EXPECT_EQ(m->window, w);
    EXPECT_EQ(m->command, 40195);
    kit.Close_Child_Window(w);
    kit.Close();
}

TEST(QtChildFrame, MenuItemsCarryCheckMarksAndAreDisabledWithoutAButton) {
    Qt_Kit& kit = Shared_Kit();
    ASSERT_TRUE(kit.Open_Main_Window({"Main", 0.5, true, {}}));
    const Window_Id w = kit.Open_Child_Window({"Child", 400, 300});
    kit.Set_Child_Menu(w, {Popup("Render", {Command(40050, "Wireframe"), Command(40054, "Gouraud", true)})});
    // This window has no toolbar, so the button calls must find the command in the menu and reach
    // its QAction, which is checked directly below.
    kit.Set_Child_Button_Enabled(w, 40050, false);
    EXPECT_FALSE(kit.Child_Button_Enabled(w, 40050));
    EXPECT_TRUE(kit.Child_Button_Enabled(w, 40054));
    QAction* wire = nullptr;
    QAction* gouraud = nullptr;
    for (QAction* a : kit.Window_Widget(w)->findChildren<QAction*>()) {
        if (a->data().isValid() && a->data().toInt() == 40050) wire = a;
        if (a->data().isValid() && a->data().toInt() == 40054) gouraud = a;
    }
    ASSERT_NE(wire, nullptr);
    ASSERT_NE(gouraud, nullptr);
    EXPECT_FALSE(wire->isEnabled());
    EXPECT_FALSE(wire->isChecked());
    EXPECT_TRUE(gouraud->isChecked());
    kit.Close_Child_Window(w);
    kit.Close();
}

}  // namespace
}  // namespace LTCX_UI

// A form in the first pane of a split child window: it sits inside the
// window at the pane's left edge, as wide as its template, and its field
// changes come through the wait on windows and forms.
namespace LTCX_UI {
namespace {

TEST(QtChildFrame, FormFillsItsPaneBesideTheDrawingPane) {
    Qt_Kit& kit = Shared_Kit();
    ASSERT_TRUE(kit.Open_Main_Window({"Main", 0.5, true, {}}));
    const Window_Id w = kit.Open_Child_Window({"Split", 1000, 650});
    const std::vector<Window_Id> panes = kit.Split_Window(w, Split_Direction::Side_By_Side, 2);
    ASSERT_EQ(panes.size(), 2u);
    Form_Template t;
    t.id = 165;
    t.width = 150, t.height = 200;
    Add_Form_Control(t, 1577, Form_Control_Kind::Combo_Box, "", 5, 5, 80, 60).items = {"a", "b"};
    ASSERT_TRUE(kit.Form_Load(t));
    ASSERT_TRUE(kit.Form_Show_In_Pane(panes[0]));
    QWidget* form = kit.Form_Widget(165);
    ASSERT_NE(form, nullptr);
    // Not a top-level window: the form is embedded in the split window, not floating over it.
    EXPECT_FALSE(form->isWindow());
    EXPECT_TRUE(kit.Window_Widget(w)->isAncestorOf(form));
    const int width = form->minimumWidth();
    EXPECT_GT(width, 100);
    // The pane takes its width from the form, within 2 pixels, rather than half of the window.
    EXPECT_NEAR(kit.Window_Size(panes[0]).width, width, 2);
    // The second pane gets the rest, less at most 20 pixels for what lies between and around the
    // panes: with a form 300 wide in a window of 1000, it must be wider than 680.
    EXPECT_GT(kit.Window_Size(panes[1]).width, kit.Window_Size(w).width - width - 20);
    kit.Form_Put_Option(1577, 2);
    // Unloaded while its pane still exists; the form's widget must be gone before the window is
    // closed.
    kit.Form_Unload();
    EXPECT_EQ(kit.Form_Widget(165), nullptr);
    kit.Close_Child_Window(w);
    EXPECT_EQ(kit.Window_Widget(panes[1]), nullptr);  // the panes went with it
    kit.Close();
}

}  // namespace
}  // namespace LTCX_UI
