// Forms of the plotter's dialogs on the Qt kit, offscreen: a scroll bar
// that reports each change of position, labels in the bold dialog font,
// and a form placed at fractions of the main window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>

#include "ui/qt/shared_kit.hpp"

namespace LTCX_UI {
namespace {

TEST(Qt_Dialog_Forms, ScrollBarReportsEveryStepAndLabelsAreBold) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 3901;
    t.width = 160, t.height = 60;
    t.place_x = 0.25, t.place_y = 0.5;
    Form_Control& label = Add_Form_Control(t, 1, Form_Control_Kind::Label, "Frame line thickness:", 5, 10, 80, 8);
    label.bold = true;
    Add_Form_Control(t, 2, Form_Control_Kind::Label, "plain", 5, 30, 80, 8);
    Form_Control& bar = Add_Form_Control(t, 3, Form_Control_Kind::Trackbar, "", 85, 10, 50, 10);
    bar.scroll_bar = true;
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Integer_Range(3, 0, 9);
    kit.Form_Put_Integer(3, 3);
    kit.Form_Report_Changes(true, false);
    kit.Form_Show(Form_Place::Semi_Modeless);
    QWidget* w = kit.Form_Widget(3901);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->findChild<QLabel*>("1")->font().bold());
    EXPECT_FALSE(w->findChild<QLabel*>("2")->font().bold());
    auto* b = w->findChild<QScrollBar*>("3");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->orientation(), Qt::Horizontal);
    EXPECT_EQ(std::pair(b->minimum(), b->maximum()), std::pair(0, 9));
    // Two single steps: two messages, each with the position reached.
    for (int want : {4, 5}) {
        b->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        const Form_Message m = kit.Wait_Form_Message();
        EXPECT_EQ(std::tuple(m.kind, m.form, m.value1), std::tuple(Form_Message_Kind::Field_Changed, 3901, 3));
        int v = 0;
        ASSERT_TRUE(kit.Form_Get_Integer(3, v));
        EXPECT_EQ(v, want);
    }
    if (QWidget* main = kit.Frame_Widget(); main && main->isVisible()) {
        const QRect g = main->geometry();
        EXPECT_NEAR(w->x(), g.x() + 0.25 * g.width(), 2);
        EXPECT_NEAR(w->y(), g.y() + 0.5 * g.height(), 2);
    }
    kit.Form_Unload();
}

// A one-line label, check box or radio button is at least as wide as its
// text in the font shown (Spectrel's "Neutron powder diffractometer:" in
// bold had 148 pixels for a text of 217); a label of two lines or more
// breaks its text instead.
TEST(Qt_Dialog_Forms, OneLineLabelsAndButtonsAreAsWideAsTheirText) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 3902;
    t.width = 250, t.height = 80;
    Form_Control& heading = Add_Form_Control(t, 1, Form_Control_Kind::Label, "Neutron powder diffractometer:", 5, 4, 40, 8);
    heading.bold = true;
    Add_Form_Control(t, 2, Form_Control_Kind::Check_Box, "A check box of a long text", 5, 16, 20, 10);
    Add_Form_Control(t, 3, Form_Control_Kind::Radio_Button, "A radio button of a long text", 5, 28, 20, 10);
    Add_Form_Control(t, 4, Form_Control_Kind::Label, "Two lines of a label that breaks its text", 5, 40, 40, 20);
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Show(Form_Place::Semi_Modeless);
    QWidget* w = kit.Form_Widget(3902);
    ASSERT_NE(w, nullptr);
    for (const char* id : {"1", "2", "3"}) {
        QWidget* c = w->findChild<QWidget*>(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_GE(c->width(), c->sizeHint().width()) << id;
    }
    auto* two = w->findChild<QLabel*>("4");
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->wordWrap());
    EXPECT_LT(two->width(), two->fontMetrics().horizontalAdvance(two->text()));
    kit.Form_Unload();
}

}  // namespace
}  // namespace LTCX_UI
