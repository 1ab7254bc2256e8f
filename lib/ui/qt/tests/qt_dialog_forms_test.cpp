// Forms of the plotter's dialogs on the Qt kit, offscreen: a scroll bar
// that reports each change of position, labels in the bold dialog font,
// and a form placed at fractions of the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>

#include "ui/qt/qt_windows.hpp"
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

// Esc in a form window, wherever the focus is in it, is its Cancel (button
// 2), as its close box is; help (F1) stays button 9.
TEST(Qt_Dialog_Forms, EscInAFormWindowIsItsCancel) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 3903;
    t.width = 160, t.height = 60;
    Add_Form_Control(t, 1, Form_Control_Kind::Label, "Number:", 5, 10, 40, 8);
    Add_Form_Control(t, 3, Form_Control_Kind::Edit_Field, "12", 50, 10, 40, 12);
    Add_Form_Control(t, 4, Form_Control_Kind::Check_Box, "Auto", 100, 10, 40, 10);
    Add_Form_Control(t, 5, Form_Control_Kind::Push_Button, "OK", 5, 40, 40, 14);
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Show(Form_Place::Semi_Modeless);
    QWidget* w = kit.Form_Widget(3903);
    ASSERT_NE(w, nullptr);
    for (const char* where : {"", "3", "4", "5"}) {
        SCOPED_TRACE(where);
        QWidget* to = *where ? w->findChild<QWidget*>(where) : w;
        ASSERT_NE(to, nullptr);
        to->setFocus();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(to, &esc);
        const Form_Message m = kit.Wait_Form_Message();
        EXPECT_EQ(std::tuple(m.kind, m.form, m.value1), std::tuple(Form_Message_Kind::Push_Button, 3903, 2));
    }
    kit.Form_Unload();
}

// A one-line text widened to its font moves what stands right of it on its
// row, the template's gap kept, the rows' columns still aligned; a group
// box grows around what it holds, a tab control around its pages, the form
// around them all. Nothing of a window's one-line texts is then cut or
// overlapped (Spectrel's Graduations: "Number of major X intervals:" had
// its scroll bar over its end).
TEST(Qt_Dialog_Forms, AWidenedTextMovesWhatStandsRightOfIt) {
    Qt_Kit& kit = Shared_Kit();
    const std::string long_text = "Number of major X intervals, told at some length:";
    struct Case {
        const char* name;
        bool in_group, on_page;
    };
    for (const Case& c : {Case{"rows of a form", false, false}, Case{"in a group box", true, false},
                          Case{"on a tab page", false, true}}) {
        SCOPED_TRACE(c.name);
        Form_Template t, page;
        t.id = 3904;
        t.width = 170, t.height = 80;
        page.id = 3905;
        page.width = 160, page.height = 60;
        Form_Template& rows = c.on_page ? page : t;
        if (c.in_group) Add_Form_Control(rows, 30, Form_Control_Kind::Group_Box, "Graduations", 2, 2, 162, 40);
        // Two rows: a long label and a short one, each with its bar and number.
        for (int r = 0; r < 2; ++r) {
            Add_Form_Control(rows, 10 * r + 1, Form_Control_Kind::Label, r == 0 ? long_text : "Minor:", 5, 10 + 11 * r,
                             80, 8);
            Form_Control& bar = Add_Form_Control(rows, 10 * r + 2, Form_Control_Kind::Trackbar, "", 85, 10 + 11 * r, 50, 10);
            bar.scroll_bar = true;
            Add_Form_Control(rows, 10 * r + 3, Form_Control_Kind::Label, "10", 140, 10 + 11 * r, 20, 8);
        }
        Add_Form_Control(rows, 40, Form_Control_Kind::Push_Button, "OK", 25, 46, 40, 12);
        if (c.on_page) {
            Form_Control& tabs = Add_Form_Control(t, 50, Form_Control_Kind::Tab_Control, "", 2, 2, 164, 72);
            tabs.pages = {3905};
        }
        ASSERT_TRUE(kit.Form_Load(t, {page}));
        kit.Form_Show(Form_Place::Semi_Modeless);
        QWidget* w = kit.Form_Widget(3904);
        ASSERT_NE(w, nullptr);
        auto* label = w->findChild<QLabel*>("1");
        auto* bar = w->findChild<QScrollBar*>("2");
        auto* number = w->findChild<QLabel*>("3");
        ASSERT_TRUE(label && bar && number);
        // The case is one of a text longer than its 80 units: past where
        // the template put the bar (the short label's right edge).
        auto* minor = w->findChild<QLabel*>("11");
        const int text_right = label->x() + label->fontMetrics().horizontalAdvance(QString::fromStdString(long_text));
        ASSERT_GT(text_right, minor->x() + minor->width());
        EXPECT_GE(bar->x(), text_right);
        EXPECT_GE(number->x(), bar->x() + bar->width());
        EXPECT_EQ(w->findChild<QScrollBar*>("12")->x(), bar->x());
        EXPECT_EQ(w->findChild<QLabel*>("13")->x(), number->x());
        // What stood left of the moved column stays.
        EXPECT_LT(w->findChild<QWidget*>("40")->x(), minor->x() + minor->width());
        QWidget* top = w;
        if (c.in_group) {
            auto* group = w->findChild<QGroupBox*>("30");
            EXPECT_GE(group->x() + group->width(), number->x() + number->width());
        }
        if (c.on_page) {
            auto* tabs = w->findChild<QTabWidget*>("50");
            EXPECT_GE(tabs->width(), number->x() + number->width());
            top = tabs;
        }
        EXPECT_GE(w->width(), top->mapTo(w, QPoint(top->width(), 0)).x());
        EXPECT_EQ(Texts_Not_Shown_Whole(w), "");
        kit.Form_Unload();
    }
}

// A control the template put over the end of a label's text (Tabrell's
// "Montecarlo cycles" under the grid beside it) moves off the text; one
// over the label's empty end stays where it is.
TEST(Qt_Dialog_Forms, AControlOverALabelsTextMovesOffIt) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 3906;
    t.width = 200, t.height = 40;
    Add_Form_Control(t, 1, Form_Control_Kind::Label, "Montecarlo cycles of a long label", 5, 5, 150, 10);
    Add_Form_Control(t, 2, Form_Control_Kind::Integer_Spin, "", 40, 4, 40, 12);
    Add_Form_Control(t, 3, Form_Control_Kind::Label, "Short", 5, 22, 150, 10);
    Add_Form_Control(t, 4, Form_Control_Kind::Integer_Spin, "", 100, 21, 40, 12);
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Show(Form_Place::Semi_Modeless);
    QWidget* w = kit.Form_Widget(3906);
    ASSERT_NE(w, nullptr);
    auto* label = w->findChild<QLabel*>("1");
    EXPECT_GE(w->findChild<QWidget*>("2")->x(),
              label->x() + label->fontMetrics().horizontalAdvance(label->text()));
    auto* short_label = w->findChild<QLabel*>("3");
    QWidget* stays = w->findChild<QWidget*>("4");
    EXPECT_LT(stays->x(), short_label->x() + short_label->width());  // where the template put it
    EXPECT_EQ(Texts_Not_Shown_Whole(w), "");
    kit.Form_Unload();
}

// The look at a window's texts finds a text cut by its control and one
// that runs into its neighbour, and passes a window where all show whole.
TEST(Qt_Dialog_Forms, TextsNotShownWholeAreFound) {
    Shared_Kit();
    QWidget w;
    auto* cut = new QLabel(QStringLiteral("A label far longer than its place"), &w);
    cut->setGeometry(5, 5, 30, 16);
    auto* runs = new QCheckBox(QStringLiteral("A check box of a long text"), &w);
    runs->setGeometry(5, 30, runs->sizeHint().width(), 16);
    auto* next = new QLineEdit(&w);
    next->setGeometry(5 + runs->sizeHint().width() / 2, 30, 60, 16);
    const std::string faults = Texts_Not_Shown_Whole(&w);
    EXPECT_NE(faults.find("\"A label far longer than its place\""), std::string::npos) << faults;
    EXPECT_NE(faults.find("is cut to the 30 px"), std::string::npos) << faults;
    EXPECT_NE(faults.find("\"A check box of a long text\""), std::string::npos) << faults;
    EXPECT_NE(faults.find("runs into the control at x"), std::string::npos) << faults;
    cut->resize(cut->sizeHint().width(), 16);
    next->move(5 + runs->sizeHint().width(), 30);
    EXPECT_EQ(Texts_Not_Shown_Whole(&w), "");
}

}  // namespace
}  // namespace LTCX_UI
