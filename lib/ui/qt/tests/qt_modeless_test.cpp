// The Qt kit's modeless dialogs on the offscreen platform: buttons and the
// close button as messages of the dialog's window, the multi-line field,
// and error bars by their pixels.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/qt/shared_kit.hpp"

namespace LTCX_UI {
namespace {

TEST(Qt_Modeless, ButtonsComeAsMessagesOfTheDialog) {
    Qt_Kit& kit = Shared_Kit();
    Main_Window_Spec spec;
    spec.title = "modeless";
    spec.screen_fraction = 0.4;
    ASSERT_TRUE(kit.Open_Main_Window(spec));
    Dialog_Template t;
    t.id = 300;
    t.caption = "Notes";
    t.width = 200;
    t.height = 120;
    t.controls = {{310, Control_Kind::Text_Box, "", 5, 5, 190, 90},
                  {311, Control_Kind::Push_Button, "Clear", 5, 100, 40, 14}};
    const Window_Id w = kit.Modeless_Load(t, 200, 100);
    ASSERT_NE(w, No_Window);
    ASSERT_TRUE(kit.Modeless_Loaded(w));
    EXPECT_FALSE(kit.Modeless_Widget(w)->isModal());

    kit.Modeless_Put_String(w, 310, "first\r\nsecond");
    EXPECT_EQ(kit.Modeless_Get_String(w, 310), "first\nsecond");
    auto* box = qobject_cast<QPlainTextEdit*>(kit.Modeless_Widget(w, 310));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->document()->blockCount(), 2);
    box->setPlainText("typed by the user");
    EXPECT_EQ(kit.Modeless_Get_String(w, 310), "typed by the user");

    qobject_cast<QPushButton*>(kit.Modeless_Widget(w, 311))->click();
    Message m = kit.Wait_Message();
    while (m.type != Message_Type::Menu_Command) m = kit.Wait_Message();
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.command, 311);

    kit.Modeless_Widget(w)->close();  // the frame's close button: the program decides
    m = kit.Wait_Message();
    while (m.type != Message_Type::Close_Request) m = kit.Wait_Message();
    EXPECT_EQ(m.window, w);
    EXPECT_TRUE(kit.Modeless_Loaded(w));
    kit.Modeless_Unload(w);
    EXPECT_FALSE(kit.Modeless_Loaded(w));
    kit.Close();
}

TEST(Qt_Modeless, ErrorBarsSpanTheirErrors) {
    Qt_Kit& kit = Shared_Kit();
    const Image_Id img = kit.Create_Image({200, 200});
    kit.Select_Image(img);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 200, 200);
    kit.Clear();
    kit.Set_Plot_Area(0, 1, 0, 1);
    kit.Set_Plot_Units(0, 200, 0, 200);
    const std::vector<double> x{50.5, 150.5}, y{100, 100}, e{20, 40};
    Data_Set d;
    d.x = x;
    d.y = y;
    d.error = e;
    d.error_scale = 0.5;
    d.style = Plot_Style::Error_Bars;
    kit.Plot_Data(d);
    const QImage& im = *kit.Image(img);
    auto dark_rows = [&](int column) {
        int lo = 1000, hi = -1;
        for (int r = 0; r < 200; ++r)
            if (qGray(im.pixel(column, r)) < 128) lo = std::min(lo, r), hi = std::max(hi, r);
        return hi - lo;
    };
    // Half the error on each side: 20 and 40 pixels long.
    EXPECT_NEAR(dark_rows(50), 20, 1);
    EXPECT_NEAR(dark_rows(150), 40, 1);
    EXPECT_GT(qGray(im.pixel(100, 100)), 128);  // nothing between the bars
    kit.Destroy_Image(img);
}

TEST(Qt_Modeless, ReadOnlyTextBoxOfAForm) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 60;
    t.width = 200;
    t.height = 100;
    Form_Control box;
    box.id = 61;
    box.kind = Form_Control_Kind::Text_Box;
    box.width = 190;
    box.height = 90;
    t.controls = {box};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Field_State(61, Field_State::Read_Only);
    kit.Form_Put_Text(61, "first\r\nsecond\r\n" + std::string(300, 'x'));
    EXPECT_EQ(kit.Form_Get_Text(61), "first\nsecond\n" + std::string(300, 'x'));
    EXPECT_EQ(kit.Form_Get_Field_State(61), Field_State::Read_Only);
    auto* edit = kit.Form_Widget(60)->findChild<QPlainTextEdit*>("61");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->document()->blockCount(), 3);
    kit.Form_Unload();
}

TEST(Qt_Modeless, TypedLineOfATextWindow) {
    Qt_Kit& kit = Shared_Kit();
    Child_Window_Spec spec;
    spec.title = "Calculations";
    spec.width = 400;
    spec.height = 300;
    const Window_Id w = kit.Open_Child_Window(spec);
    ASSERT_TRUE(kit.Open_Text_Pane(w));
    kit.Append_Line(w, "Give a symbol:");
    QWidget* pane = kit.Window_Widget(w);
    auto type = [pane](QString text, bool escape) {
        QTimer::singleShot(0, pane, [pane, text, escape] {
            auto* edit = pane->findChild<QLineEdit*>("typed line");
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->maxLength(), 128);
            if (escape) {
                QKeyEvent k(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(edit, &k);
                return;
            }
            edit->setText(text);
            emit edit->returnPressed();
        });
    };
    type("P 21/c", false);
    const Typed_Line t = kit.Read_Line(w);
    EXPECT_EQ(t.status, Line_Status::Ok);
    EXPECT_EQ(t.text, "P 21/c");
    EXPECT_EQ(kit.Pane_Text(w), "Give a symbol:\nP 21/c");
    type("", true);
    EXPECT_EQ(kit.Read_Line(w).status, Line_Status::Cancelled);
    QTimer::singleShot(0, pane, [pane] { pane->close(); });
    EXPECT_EQ(kit.Read_Line(w).status, Line_Status::Closed);
    kit.Close_Child_Window(w);
}

}  // namespace
}  // namespace LTCX_UI
