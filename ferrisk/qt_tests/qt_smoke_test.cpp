// Ferrisk on Qt's offscreen platform: after Go! with group 1 the
// information fields and the text pane hold dark text pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <cstdlib>
#include <filesystem>

#include "ferrisk/ferrisk.hpp"
#include "magnetic/magnetic_database.hpp"
#include "ui/qt/shared_kit.hpp"

namespace Ferrisk {
namespace {

// Drives the dialog through real Qt widgets and judges the result by the pixels of a screenshot.
// The first test reads the database, clicks Go! for group 1, handles the message itself in place
// of Ferrisk_Main's loop, and counts dark pixels in a field and in the pane. The second checks the
// layout of both forms; the two tests share one kit.
TEST(Ferrisk_Qt, GoFillsTheFieldsAndThePane) {
    // Set before the database is read, so that the data directory is in the environment by then.
    setenv("KORVEL", KORVEL_DATA_DIR, 1);
    LTCX_Magnetic_Database::Read_Magnetic_Data();
    ASSERT_FALSE(LTCX_Magnetic_Database::ERR_MagDB);
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Ferrisk_State s;
    LTCX_UI::Main_Window_Spec w;
    w.title = "Magnetic Symmetry Calculator";
    w.width = 1040;
    w.height = 720;
    ASSERT_TRUE(kit.Open_Main_Window(w));
    ASSERT_TRUE(kit.Form_Load(Ferrisk_Dialog()));
    kit.Form_Show(LTCX_UI::Form_Place::In_Main_Window);
    kit.Form_Field_State(Id::Text_Pane, LTCX_UI::Field_State::Read_Only);
    QWidget* form = kit.Form_Widget(Id::Dialog);
    ASSERT_NE(form, nullptr);
    // The kit's widgets carry their control id, in decimal, as object name, which is how they are
    // found here.
    auto* pane = form->findChild<QPlainTextEdit*>(QString::number(Id::Text_Pane));
    auto* bns = form->findChild<QLineEdit*>(QString::number(Id::BNS_Symbol));
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(bns, nullptr);
    form->findChild<QLineEdit*>(QString::number(Id::Symbol))->setText("1");
    form->findChild<QPushButton*>(QString::number(Id::Go))->click();
    // The click does no look-up by itself; it leaves a message that has to be fetched and handled.
    const LTCX_UI::Form_Message m = kit.Wait_Form_Message();
    ASSERT_EQ(m.kind, LTCX_UI::Form_Message_Kind::Push_Button);
    Handle_Ferrisk_Message(kit, s, m);
    // Lets Qt deliver pending events before the window is grabbed.
    QApplication::processEvents();
    EXPECT_EQ(s.current.Shubnikov_Number, 1);
    QWidget* top = form->window();
    ASSERT_TRUE(top->grab().toImage().save("ferrisk_go.png"));
    const QImage shot("ferrisk_go.png");
    ASSERT_FALSE(shot.isNull());
    auto dark_in = [&](QWidget* wd) {
        // The widget's rectangle is moved to the window's coordinates, since the screenshot covers
        // the whole window; the loops also stop at the image's edge.
        const QRect r(wd->mapTo(top, QPoint(0, 0)), wd->size());
        int n = 0;
        for (int y = r.top(); y <= r.bottom() && y < shot.height(); ++y)
            for (int x = r.left(); x <= r.right() && x < shot.width(); ++x) n += qGray(shot.pixel(x, y)) < 96;
        return n;
    };
    EXPECT_GT(dark_in(bns), 5);
    // The viewport leaves out the pane's frame and scroll bars, whose dark pixels could pass for
    // text.
    EXPECT_GT(dark_in(pane->viewport()), 20);
    kit.Close();
}

// Every form of the program on the screen: its one-line texts whole, and
// Esc its Cancel (button 2).
TEST(Ferrisk_Qt_Forms, EveryFormShowsItsTextsWholeAndEscIsItsCancel) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    // An empty string means no faults; otherwise the text returned appears in the failure message.
    EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, Ferrisk_Dialog()), "") << "Ferrisk_Dialog()";
    EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, Selection_Dialog()), "") << "Selection_Dialog()";
}

}  // namespace
}  // namespace Ferrisk
