// The Qt kit's modeless dialogs on the offscreen platform: buttons and the
// close button as messages of the dialog's window, the multi-line field,
// and error bars by their pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QSlider>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/qt/shared_kit.hpp"

namespace LTCX_UI {
namespace {

// Drives a Qt_Kit through dialogs, forms, text windows and plots, and checks what comes back as
// messages, strings or pixels. User input is played by calling the Qt widgets directly or from
// zero-delay timers that fire while the kit waits; the answer is then read through the kit's own
// calls. Each test gets its kit by reference from Shared_Kit and ends by unloading, closing or
// destroying what it opened. ERR_UI and the Qt message handler are global state too, which the
// main window's typed-line test sets.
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

    // A carriage return with line feed goes in as one break and comes back as a bare "\n"; the
    // block count of 2 below shows that it did not become two breaks.
    kit.Modeless_Put_String(w, 310, "first\r\nsecond");
    EXPECT_EQ(kit.Modeless_Get_String(w, 310), "first\nsecond");
    auto* box = qobject_cast<QPlainTextEdit*>(kit.Modeless_Widget(w, 310));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->document()->blockCount(), 2);
    // The text is changed behind the kit's back, so the next read passes only if it asks the
    // widget and not a string remembered from Modeless_Put_String.
    box->setPlainText("typed by the user");
    EXPECT_EQ(kit.Modeless_Get_String(w, 310), "typed by the user");

    qobject_cast<QPushButton*>(kit.Modeless_Widget(w, 311))->click();
    // Opening the dialog may have queued other messages ahead of the click; they are dropped until
    // the Menu_Command arrives.
    Message m = kit.Wait_Message();
    while (m.type != Message_Type::Menu_Command) m = kit.Wait_Message();
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.command, 311);

    kit.Modeless_Widget(w)->close();  // the frame's close button: the program decides
    m = kit.Wait_Message();
    while (m.type != Message_Type::Close_Request) m = kit.Wait_Message();
    EXPECT_EQ(m.window, w);
    // A close request alone must not take the dialog away: its id stays loaded until
    // Modeless_Unload.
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
    // Area, units and plot units all map 200 units onto 200 pixels, so lengths in the data can be
    // read as pixel counts.
    kit.Set_Units(0, 0, 200, 200);
    kit.Clear();
    kit.Set_Plot_Area(0, 1, 0, 1);
    kit.Set_Plot_Units(0, 200, 0, 200);
    // The half in 50.5 and 150.5 puts each bar in the middle of a pixel column, 50 and 150, so
    // that it does not straddle two.
    const std::vector<double> x{50.5, 150.5}, y{100, 100}, e{20, 40};
    Data_Set d;
    d.x = x;
    d.y = y;
    d.error = e;
    d.error_scale = 0.5;
    d.style = Plot_Style::Error_Bars;
    kit.Plot_Data(d);
    // This binds to the image behind the kit's pointer, not to a copy, so all pixels are read
    // before Destroy_Image.
    const QImage& im = *kit.Image(img);
    // Measures from the first dark row to the last, so rows 90 to 110 give 20. A column without
    // dark pixels gives -1 - 1000 = -1001, far outside the tolerance of the checks.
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
    // Read-only is set before the text is put, which shows that it holds back the user and not the
    // program.
    kit.Form_Field_State(61, Field_State::Read_Only);
    // The run of 300 letters is much wider than the field, so it would come back broken if
    // wrapping for display added line ends to the text.
    kit.Form_Put_Text(61, "first\r\nsecond\r\n" + std::string(300, 'x'));
    EXPECT_EQ(kit.Form_Get_Text(61), "first\nsecond\n" + std::string(300, 'x'));
    EXPECT_EQ(kit.Form_Get_Field_State(61), Field_State::Read_Only);
    // The kit's widget for a control is found by its object name, which is the control id written
    // as text.
    auto* edit = kit.Form_Widget(60)->findChild<QPlainTextEdit*>("61");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    // Two breaks make three blocks; the long last line counts as one however it is wrapped on the
    // screen.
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
    // Must be called before Read_Line: the zero timer only queues the action, which runs once
    // Read_Line lets Qt process events and the input line can be found. The text is captured by
    // value because the action outlives this call, and Qt drops the action if the pane is
    // destroyed first.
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
            // Setting the text does not count as Enter, so the signal that ends the line is
            // emitted by hand.
            emit edit->returnPressed();
        });
    };
    type("P 21/c", false);
    const Typed_Line t = kit.Read_Line(w);
    EXPECT_EQ(t.status, Line_Status::Ok);
    EXPECT_EQ(t.text, "P 21/c");
    // An accepted line joins the pane's text under the prompt.
    EXPECT_EQ(kit.Pane_Text(w), "Give a symbol:\nP 21/c");
    type("", true);
    EXPECT_EQ(kit.Read_Line(w).status, Line_Status::Cancelled);
    // Closing the pane in the middle of a read has to end the read with its own status, apart from
    // Cancelled.
    QTimer::singleShot(0, pane, [pane] { pane->close(); });
    EXPECT_EQ(kit.Read_Line(w).status, Line_Status::Closed);
    kit.Close_Child_Window(w);
}

// Qt's warnings while a test runs (a layout refusing an item prints one).
std::vector<std::string>* Qt_Warnings = nullptr;
// Qt takes a plain function as handler, with no room for captured state, so the list is reached
// through the global pointer. With a null pointer the message is dropped.
void Record_Qt_Warning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (Qt_Warnings && type != QtDebugMsg && type != QtInfoMsg) Qt_Warnings->push_back(text.toStdString());
}

// The main window's typed line sits in the central pane's layout, under the
// text; a main window without text refuses to read a line rather than offer
// the line to the frame's own layout.
TEST(Qt_Modeless, TypedLineOfTheMainWindowInItsCentralPane) {
    Qt_Kit& kit = Shared_Kit();
    std::vector<std::string> warnings;
    // The pointer leads to a local vector, so it is set back to null, and the earlier handler
    // restored, before the test returns.
    Qt_Warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(Record_Qt_Warning);
    Main_Window_Spec spec;
    spec.title = "typed line";
    spec.width = 400;
    spec.height = 300;
    for (const bool text : {true, false}) {
        ASSERT_TRUE(kit.Open_Main_Window(spec));
        if (text) {
            ASSERT_TRUE(kit.Open_Text_Pane(Main_Window));
        }
        auto* frame = qobject_cast<QMainWindow*>(kit.Window_Widget(Main_Window));
        ASSERT_NE(frame, nullptr);
        bool in_central_layout = false;
        // The action captures locals of this round by reference, so it must have run before the
        // round ends; processEvents after the read sees to that when Read_Line refuses at once.
        QTimer::singleShot(0, frame, [&] {
            auto* edit = frame->findChild<QLineEdit*>("typed line");
            // In the round without text a missing edit is the expected result, so the action
            // leaves quietly instead of failing.
            if (!edit) return;
            QWidget* central = frame->centralWidget();
            // Being a child of the central pane is not enough: indexOf gives -1 for a widget that
            // the layout does not manage.
            in_central_layout = edit->parentWidget() == central && central->layout()->indexOf(edit) >= 0;
            edit->setText("P 21/c");
            emit edit->returnPressed();
        });
        // The flag is global and may still be set from earlier calls, so it is cleared just before
        // the read it should judge.
        ERR_UI = false;
        const Typed_Line t = kit.Read_Line(Main_Window);
        QCoreApplication::processEvents();
        if (text) {
            EXPECT_EQ(t.text, "P 21/c");
            EXPECT_TRUE(in_central_layout);
            EXPECT_FALSE(ERR_UI);
        } else {
            EXPECT_EQ(t.status, Line_Status::Closed);
            EXPECT_TRUE(ERR_UI);
            EXPECT_EQ(frame->findChild<QLineEdit*>("typed line"), nullptr);
        }
    }
    qInstallMessageHandler(previous);
    Qt_Warnings = nullptr;
    for (const std::string& w : warnings) EXPECT_EQ(w.find("Layout"), std::string::npos) << w;
    kit.Close();
}

TEST(Qt_Modeless, FormBesideALiveMainWindow) {
    Qt_Kit& kit = Shared_Kit();
    Main_Window_Spec spec;
    spec.title = "modeless forms";
    spec.screen_fraction = 0.4;
    ASSERT_TRUE(kit.Open_Main_Window(spec));
    Form_Template t;
    t.id = 420;
    t.caption = "Live";
    t.width = 160;
    t.height = 120;
    Add_Form_Control(t, 421, Form_Control_Kind::Check_Box, "Shown", 5, 5, 60, 10);
    Add_Form_Control(t, 422, Form_Control_Kind::Trackbar, "", 5, 20, 100, 12);
    // The call hands back the control inside the template, so the list's items can be set on it in
    // place.
    Add_Form_Control(t, 423, Form_Control_Kind::List_Box, "", 5, 35, 80, 40).items = {"one", "two"};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Integer_Range(422, 0, 50);
    kit.Modeless_Form_Show(300, 100);
    QWidget* form = kit.Form_Widget(420);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    // A modal form would disable the frame or show up as Qt's active modal widget; neither may
    // happen here.
    EXPECT_TRUE(kit.Frame_Widget()->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // What opening the windows sent first; then nothing waits and the time runs out.
    int earlier = 0;
    Any_Message m = kit.Wait_Any_Message(20);
    // The cap of 100 ends the draining even if messages keep coming; the check after it then fails
    // because the last one was not None.
    for (; m.source != Any_Source::None && earlier < 100; ++earlier) m = kit.Wait_Any_Message(20);
    EXPECT_EQ(m.source, Any_Source::None);

    // A check box toggled and a slider moved: field changes of the form.
    auto* check = form->findChild<QCheckBox*>();
    ASSERT_NE(check, nullptr);
    check->click();
    m = kit.Wait_Any_Message(1000);
    ASSERT_EQ(m.source, Any_Source::Form);
    EXPECT_EQ(m.form.kind, Form_Message_Kind::Field_Changed);
    EXPECT_EQ(m.form.form, 420);
    EXPECT_EQ(m.form.value1, 421);
    // triggerAction moves the slider the way a user does and emits actionTriggered, which a bare
    // setValue would not.
    form->findChild<QSlider*>()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    m = kit.Wait_Any_Message(1000);
    ASSERT_EQ(m.source, Any_Source::Form);
    EXPECT_EQ(m.form.value1, 422);
    auto* list = form->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    // The field calls take only a control id, so the form they mean has to be selected first.
    kit.Form_Select(420);
    kit.Form_Put_Option(423, 1);  // the program's own choice sends nothing
    EXPECT_EQ(kit.Wait_Any_Message(20).source, Any_Source::None);
    // Setting the current row does not emit itemClicked, so the click is signalled by hand.
    emit list->itemClicked(list->item(1));
    list->setCurrentRow(1);
    m = kit.Wait_Any_Message(1000);
    ASSERT_EQ(m.source, Any_Source::Form);
    EXPECT_EQ(m.form.value1, 423);
    ASSERT_TRUE(kit.Form_Select(420));
    // Qt counts rows from 0 and the kit counts options from 1: row 1, "two", is option 2.
    EXPECT_EQ(kit.Form_Get_Option(423), 2);
    // Starting from 0 means that a read which left n alone would fail the check below.
    int n = 0;
    EXPECT_TRUE(kit.Form_Get_Integer(422, n));
    EXPECT_GT(n, 0);
    EXPECT_TRUE(kit.Form_Get_Check(421));

    // The main window is live beside it: its messages come through the same wait.
    const std::vector<Window_Id> panes = kit.Split_Window(Main_Window, Split_Direction::Stacked, 2);
    QWidget* pane = kit.Window_Widget(panes[0]);
    ASSERT_NE(pane, nullptr);
    const QPointF at(pane->width() / 2.0, pane->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, pane->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &press);
    // The loop after this passes over other window messages, but stops on any other source, so a
    // wait that runs out fails the assertion instead of looping.
    m = kit.Wait_Any_Message(1000);
    while (m.source == Any_Source::Window && m.window.type != Message_Type::Mouse_Down) m = kit.Wait_Any_Message(1000);
    ASSERT_EQ(m.source, Any_Source::Window);
    EXPECT_EQ(m.window.button, Mouse_Button::Left);
    EXPECT_EQ(m.window.window, panes[0]);

    // The frame's close button asks the program (Cancel, button 2).
    form->close();
    m = kit.Wait_Any_Message(1000);
    while (m.source == Any_Source::Window) m = kit.Wait_Any_Message(1000);
    ASSERT_EQ(m.source, Any_Source::Form);
    EXPECT_EQ(m.form.kind, Form_Message_Kind::Push_Button);
    EXPECT_EQ(m.form.value1, 2);
    // Form_Unload names no form and relies on the selection made here.
    kit.Form_Select(420);
    kit.Form_Unload();
    kit.Close();
}

}  // namespace
}  // namespace LTCX_UI
