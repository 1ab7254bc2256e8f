// Glyptor on Qt's offscreen platform: after Go! with P 21/c the grid and
// the text pane hold dark text pixels, none before.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QLineEdit>
#include <QWidget>

#include "glyptor/glyptor.hpp"
#include "ui/qt/shared_kit.hpp"

namespace Glyptor {
namespace {

int Dark_Pixels(QWidget* w) {
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 96) ++n;
    return n;
}

TEST(Glyptor_Qt, GoFillsTheGridAndThePane) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Glyptor_State s;
    LTCX_UI::Main_Window_Spec w;
    w.title = "Symmetry Calculator";
    w.width = 1040;
    w.height = 720;
    ASSERT_TRUE(kit.Open_Main_Window(w));
    ASSERT_TRUE(kit.Form_Load(Glyptor_Dialog()));
    kit.Form_Show(LTCX_UI::Form_Place::In_Main_Window);
    kit.Form_Put_Radio(Id::Full_List);
    kit.Form_Field_State(Id::Text_Pane, LTCX_UI::Field_State::Read_Only);
    QWidget* form = kit.Form_Widget(Id::Dialog);
    ASSERT_NE(form, nullptr);
    auto* grid = form->findChild<QTableWidget*>(QString::number(Id::Grid));
    auto* pane = form->findChild<QPlainTextEdit*>(QString::number(Id::Text_Pane));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(pane, nullptr);
    QApplication::processEvents();
    const int grid_before = Dark_Pixels(grid->viewport()), pane_before = Dark_Pixels(pane->viewport());

    form->findChild<QLineEdit*>(QString::number(Id::Symbol))->setText("P 21/c");
    form->findChild<QPushButton*>(QString::number(Id::Go))->click();
    const LTCX_UI::Form_Message m = kit.Wait_Form_Message();
    ASSERT_EQ(m.kind, LTCX_UI::Form_Message_Kind::Push_Button);
    Handle_Glyptor_Message(kit, s, m);
    QApplication::processEvents();
    EXPECT_EQ(s.current.IT_Number, 14);
    EXPECT_TRUE(pane->isReadOnly());
    EXPECT_EQ(grid_before, 0);
    EXPECT_EQ(pane_before, 0);
    EXPECT_GT(Dark_Pixels(grid->viewport()), 50);
    EXPECT_GT(Dark_Pixels(pane->viewport()), 20);
    // The same in the PNG of the window: dark pixels inside the grid's and
    // the pane's rectangles.
    QWidget* top = form->window();
    ASSERT_TRUE(top->grab().toImage().save("glyptor_go.png"));
    const QImage shot("glyptor_go.png");
    ASSERT_FALSE(shot.isNull());
    auto dark_in = [&](QWidget* w) {
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        int n = 0;
        for (int y = r.top(); y <= r.bottom() && y < shot.height(); ++y)
            for (int x = r.left(); x <= r.right() && x < shot.width(); ++x) n += qGray(shot.pixel(x, y)) < 96;
        return n;
    };
    EXPECT_GT(dark_in(grid->viewport()), 50);
    EXPECT_GT(dark_in(pane->viewport()), 20);
    kit.Close();
}

// Every form of the program on the screen: its one-line texts whole, and
// Esc its Cancel (button 2).
TEST(Glyptor_Qt_Forms, EveryFormShowsItsTextsWholeAndEscIsItsCancel) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, Glyptor_Dialog()), "") << "Glyptor_Dialog()";
}

}  // namespace
}  // namespace Glyptor
