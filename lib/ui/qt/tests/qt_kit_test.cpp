// The Qt backend on the offscreen platform: text panes, pixels of plots,
// exclusive-or drawing, unit conversions, dialogs from their tables, the
// menu, mouse messages, message boxes and the file selector.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "ui/demo/demo_app.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

using namespace LTCX_UI;

namespace {

class QtKit : public ::testing::Test {
  protected:
    void SetUp() override {
        Init_Err_UI();
        kit.Open_Main_Window({"Test", 0.7, true, UI_Demo::Demo_Menu()});
        // The frame a fresh kit would have.
        kit.Set_Area(0, 0, 1, 1);
        kit.Set_Units(0, 0, 1, 1);
        kit.Set_Plot_Area(0.15, 0.85, 0.15, 0.85);
        kit.Set_Exclusive_Or(false);
        kit.Set_Fill(Fill_Mode::Outline);
    }
    void TearDown() override { kit.Close(); }
    Qt_Kit& kit = Shared_Kit();
};

// Runs `act` on the modal widget once one is up (the box or selector that
// the code under test is showing), and again while that widget stays open:
// a selector may not take an accept before it has read its folder.
void When_Modal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    auto target = std::make_shared<QPointer<QWidget>>();
    auto acted = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, [timer, act, target, acted] {
        if (!*acted) {
            *target = QApplication::activeModalWidget();
            if (!*target) return;
            *acted = true;
        } else if (!*target || !(*target)->isVisible()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        act(*target);
    });
    timer->start(20);
}

// The next message that is not about showing or resizing windows.
Message Next_User_Message(Qt_Kit& kit) {
    Message m;
    do m = kit.Wait_Message();
    while (m.type == Message_Type::Expose || m.type == Message_Type::Resize);
    return m;
}

// Pixel position of plot coordinates on an 800 x 600 target whose plot
// area is 0.15 to 0.85 of the whole: worked out here, not by the kit.
int Px(double x, double x1, double x2) { return int(std::floor((0.15 + 0.7 * (x - x1) / (x2 - x1)) * 800)); }
int Py(double y, double y1, double y2) {
    return int(std::floor((1 - (0.15 + 0.7 * (y - y1) / (y2 - y1))) * 600));
}

}  // namespace

TEST_F(QtKit, TenThousandLinesReadBackEqual) {
    const std::vector<Window_Id> panes = kit.Split_Window(Main_Window, Split_Direction::Stacked, 2);
    ASSERT_EQ(panes.size(), 2u);
    ASSERT_TRUE(kit.Open_Text_Pane(panes[1]));
    std::vector<std::string> lines;
    std::size_t chars = 0;
    for (int k = 0; k < 10000; ++k) {
        std::string line = " => line " + std::to_string(k);
        if (k % 7 == 0) line += "  <b>&amp;</b> \"quoted\" ; $(x) & ";
        if (k % 11 == 0) line = "";
        if (k % 13 == 0) line += "\ttab";
        lines.push_back(line);
        chars += line.size();
        kit.Append_Line(panes[1], line);
    }
    const std::string text = kit.Pane_Text(panes[1]);
    std::vector<std::string> back;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        back.push_back(text.substr(start, nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    EXPECT_EQ(back, lines);
    EXPECT_EQ(kit.Text_Length(panes[1]), chars + lines.size() - 1);  // a line end between lines
    EXPECT_FALSE(ERR_UI);
    // Empty lines count, the first one too.
    ASSERT_TRUE(kit.Open_Text_Pane(panes[1]));
    for (const char* line : {"", "x", ""}) kit.Append_Line(panes[1], line);
    EXPECT_EQ(kit.Pane_Text(panes[1]), "\nx\n");
    EXPECT_EQ(kit.Text_Length(panes[1]), 3u);
    kit.Append_Line(panes[0], "no pane here");
    EXPECT_TRUE(ERR_UI);
}

TEST_F(QtKit, PlotPixelsAreWhereAndWhatTheyShouldBe) {
    const Image_Id image = kit.Create_Image({800, 600});
    ASSERT_NE(image, 0);
    kit.Select_Image(image);
    kit.Set_Plot_Units(0, 100, 0, 1000);
    kit.Clear();
    const std::vector<double> x{10, 50, 90}, y{100, 500, 900};
    const std::vector<double> x2{30}, y2{700}, x3{70}, y3{300};
    kit.Plot_Data({x, y, Plot_Style::Markers, Colour_From_RGB(255)});
    kit.Plot_Data({x2, y2, Plot_Style::Markers, Colour_From_RGB(32768)});
    kit.Plot_Data({x3, y3, Plot_Style::Markers, Colour_From_RGB(16711680)});
    const QImage& img = *kit.Image(image);
    for (std::size_t k = 0; k < x.size(); ++k)
        EXPECT_EQ(img.pixel(Px(x[k], 0, 100), Py(y[k], 0, 1000)), qRgb(255, 0, 0)) << x[k];
    EXPECT_EQ(img.pixel(Px(30, 0, 100), Py(700, 0, 1000)), qRgb(0, 128, 0));
    EXPECT_EQ(img.pixel(Px(70, 0, 100), Py(300, 0, 1000)), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(Px(50, 0, 100), Py(100, 0, 1000)), qRgb(255, 255, 255));  // nothing there

    // A filled white rectangle covers the middle marker, not the others.
    kit.Set_Fill(Fill_Mode::Solid);
    kit.Set_Colour_RGB(16777215);
    kit.Plot_Rectangle(40, 0, 60, 1000);
    kit.Set_Fill(Fill_Mode::Outline);
    EXPECT_EQ(img.pixel(Px(50, 0, 100), Py(500, 0, 1000)), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(Px(10, 0, 100), Py(100, 0, 1000)), qRgb(255, 0, 0));

    // Axes crossing at the bottom of the plot area: the row at 0.15 of the
    // height from the bottom and the column at 0.15 of the width.
    kit.Set_Colour_RGB(0);
    kit.Set_Text_Size(0.013333, 0.04);
    kit.Plot_Axes({0, 0, Axis_Style::Ticks_And_Numbers});
    const int bottom = int(0.85 * 600), left = int(0.15 * 800);
    for (int px = left; px <= int(0.85 * 800) - 1; ++px)
        ASSERT_EQ(img.pixel(px, bottom), qRgb(0, 0, 0)) << px;
    for (int py = int(0.15 * 600); py <= bottom; ++py) ASSERT_EQ(img.pixel(left, py), qRgb(0, 0, 0)) << py;
    EXPECT_EQ(img.pixel(400, bottom - 1), qRgb(255, 255, 255));  // inside the plot, above the axis
    // Numbers are drawn below the x axis, in black somewhere in that band.
    bool ink = false;
    for (int py = bottom + 2; py < 600 && !ink; ++py)
        for (int px = left; px < 680 && !ink; ++px) ink = img.pixel(px, py) == qRgb(0, 0, 0);
    EXPECT_TRUE(ink);
}

TEST_F(QtKit, ExclusiveOrDrawnTwiceLeavesTheImageByteIdentical) {
    const Image_Id image = kit.Create_Image({800, 600});
    kit.Select_Image(image);
    kit.Set_Plot_Units(0, 100, 0, 1000);
    kit.Clear();
    std::vector<double> x, y;
    for (int k = 0; k <= 200; ++k) x.push_back(k * 0.5), y.push_back(500 + 400 * std::sin(k * 0.1));
    kit.Plot_Data({x, y, Plot_Style::Lines, Colour_From_RGB(0)});
    kit.Plot_Data({x, y, Plot_Style::Markers, Colour_From_RGB(255)});
    kit.Set_Colour_RGB(0);
    kit.Plot_Axes({0, 0, Axis_Style::Ticks_And_Numbers});
    const QImage before = kit.Image(image)->copy();

    kit.Set_Exclusive_Or(true);
    kit.Set_Colour_By_Name("Red");
    auto band = [&] {
        kit.Rectangle(0.3, 0.4, 0.6, 0.7);
        kit.Line(0.1, 0.9, 0.95, 0.05);
        kit.Set_Fill(Fill_Mode::Solid);
        kit.Rectangle(0.2, 0.2, 0.25, 0.3);
        kit.Set_Fill(Fill_Mode::Outline);
    };
    band();
    // On white the band shows in the colour asked: the left edge at x = 0.3
    // of the width, half way up the band, lay on white paper.
    EXPECT_EQ(kit.Image(image)->pixel(int(0.3 * 800), int((1 - 0.55) * 600)), qRgb(255, 0, 0));
    EXPECT_NE(std::memcmp(before.constBits(), kit.Image(image)->constBits(), before.sizeInBytes()), 0);
    band();
    kit.Set_Exclusive_Or(false);
    ASSERT_EQ(before.sizeInBytes(), kit.Image(image)->sizeInBytes());
    EXPECT_EQ(std::memcmp(before.constBits(), kit.Image(image)->constBits(), before.sizeInBytes()), 0);
}

TEST_F(QtKit, GraphicsAndPlotUnitsAgreeAtThePlotCornersAndMouseArrivesInGraphicsUnits) {
    kit.Set_Plot_Units(10, 100, -354, 1740);
    struct Case {
        double gx, gy, px, py;
    };
    for (const Case& c : {Case{0.15, 0.15, 10, -354}, Case{0.85, 0.85, 100, 1740}, Case{0.15, 0.85, 10, 1740},
                          Case{0.85, 0.15, 100, -354}}) {
        const Point p = kit.Graphics_To_Plot(c.gx, c.gy);
        EXPECT_NEAR(p.x, c.px, 1e-9);
        EXPECT_NEAR(p.y, c.py, 1e-9);
        const Point g = kit.Plot_To_Graphics(c.px, c.py);
        EXPECT_NEAR(g.x, c.gx, 1e-12);
        EXPECT_NEAR(g.y, c.gy, 1e-12);
    }

    const auto panes = kit.Split_Window(Main_Window, Split_Direction::Stacked, 2);
    QWidget* pane = kit.Window_Widget(panes[0]);
    ASSERT_NE(pane, nullptr);
    kit.Process_Pending();
    const double w = pane->width(), h = pane->height();
    auto send = [&](QEvent::Type type, Qt::MouseButton b, QPointF at) {
        QMouseEvent e(type, at, pane->mapToGlobal(at), b, b, Qt::NoModifier);
        QCoreApplication::sendEvent(pane, &e);
    };
    kit.Report_Mouse_Moves(false);
    send(QEvent::MouseMove, Qt::NoButton, {10, 10});  // not asked for
    send(QEvent::MouseButtonPress, Qt::LeftButton, {w / 4, h / 2});
    Message m = Next_User_Message(kit);
    EXPECT_EQ(m.type, Message_Type::Mouse_Down);
    EXPECT_EQ(m.window, panes[0]);
    EXPECT_EQ(m.button, Mouse_Button::Left);
    EXPECT_NEAR(m.x, 0.25, 1e-12);
    EXPECT_NEAR(m.y, 0.5, 1e-12);  // graphics y counts upwards from the bottom
    kit.Report_Mouse_Moves(true);
    send(QEvent::MouseMove, Qt::LeftButton, {w / 2, h / 4});
    send(QEvent::MouseButtonRelease, Qt::LeftButton, {w / 2, h / 4});
    m = Next_User_Message(kit);
    EXPECT_EQ(m.type, Message_Type::Mouse_Move);
    EXPECT_NEAR(m.y, 0.75, 1e-12);
    m = Next_User_Message(kit);
    EXPECT_EQ(m.type, Message_Type::Mouse_Up);
    EXPECT_NEAR(m.x, 0.5, 1e-12);
    kit.Report_Mouse_Moves(false);
}

TEST_F(QtKit, DialogFromItsTableWithFieldsReadBack) {
    const Dialog_Template t = UI_Demo::Sequential_Dialog();
    ASSERT_TRUE(kit.Dialog_Load(t));
    kit.Dialog_Show();
    // Fields start as the table has them.
    EXPECT_EQ(kit.Dialog_Get_String(UI_Demo::Id_Code), "");
    EXPECT_EQ(kit.Dialog_Get_Integer(UI_Demo::Id_First), 0);
    EXPECT_FALSE(kit.Dialog_Get_Check_Box(UI_Demo::Id_Save_Prf));
    kit.Dialog_Put_String(UI_Demo::Id_Code, "C:\\work\\my ref");
    kit.Dialog_Put_String(UI_Demo::Id_Data_Code, "multi_pattern");
    kit.Dialog_Put_Integer(UI_Demo::Id_First, 7);
    kit.Dialog_Put_Integer(UI_Demo::Id_Last, -12345);
    kit.Dialog_Put_Check_Box(UI_Demo::Id_Save_Dis, true);
    EXPECT_EQ(kit.Dialog_Get_String(UI_Demo::Id_Code), "C:\\work\\my ref");
    EXPECT_EQ(kit.Dialog_Get_String(UI_Demo::Id_Data_Code), "multi_pattern");
    EXPECT_EQ(kit.Dialog_Get_Integer(UI_Demo::Id_First), 7);
    EXPECT_EQ(kit.Dialog_Get_Integer(UI_Demo::Id_Last), -12345);
    EXPECT_TRUE(kit.Dialog_Get_Check_Box(UI_Demo::Id_Save_Dis));
    EXPECT_FALSE(kit.Dialog_Get_Check_Box(UI_Demo::Id_Save_Hkl));
    EXPECT_FALSE(ERR_UI);

    // Controls at the table's places, in dialog units of the dialog's font.
    const double ux = kit.Dialog_Unit_X(), uy = kit.Dialog_Unit_Y();
    ASSERT_GT(ux, 0);
    EXPECT_EQ(kit.Dialog_Widget()->width(), std::lround(397 * ux));
    EXPECT_EQ(kit.Dialog_Widget()->height(), std::lround(130 * uy));
    for (const Dialog_Control& c : t.controls) {
        const QWidget* w = kit.Dialog_Control_Widget(c.id);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_EQ(w->geometry(), QRect(std::lround(c.x * ux), std::lround(c.y * uy),
                                       std::lround(c.width * ux), std::lround(c.height * uy)))
            << c.id;
    }
    // The options group box holds its five check boxes.
    const QRect group = kit.Dialog_Control_Widget(1016)->geometry();
    for (int id : {1017, 1018, 1019, 1020, 1001})
        EXPECT_TRUE(group.contains(kit.Dialog_Control_Widget(id)->geometry())) << id;
    EXPECT_TRUE(qobject_cast<QPushButton*>(kit.Dialog_Control_Widget(UI_Demo::Id_OK))->isDefault());

    // Buttons come back as their ids; closing the frame stands for Cancel.
    qobject_cast<QPushButton*>(kit.Dialog_Control_Widget(UI_Demo::Id_Browse))->click();
    EXPECT_EQ(kit.Dialog_Wait(), UI_Demo::Id_Browse);
    qobject_cast<QDialog*>(kit.Dialog_Widget())->reject();
    EXPECT_EQ(kit.Dialog_Wait(), UI_Demo::Id_Cancel);

    // Misuse is reported, not followed.
    kit.Dialog_Get_Check_Box(UI_Demo::Id_Code);
    EXPECT_TRUE(ERR_UI);
    Init_Err_UI();
    kit.Dialog_Put_String(UI_Demo::Id_First, "seven");
    EXPECT_TRUE(ERR_UI);
    EXPECT_EQ(kit.Dialog_Get_Integer(UI_Demo::Id_First), 7);
    kit.Dialog_Unload();
    Init_Err_UI();
    kit.Dialog_Get_String(UI_Demo::Id_Code);
    EXPECT_TRUE(ERR_UI);
}

TEST_F(QtKit, MenuCommandsArriveAndCheckMarksStayThePrograms) {
    auto* frame = qobject_cast<QMainWindow*>(kit.Window_Widget(Main_Window));
    ASSERT_NE(frame, nullptr);
    QAction* sequential = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions())
                if (a->text() == "Sequential") sequential = a;
    ASSERT_NE(sequential, nullptr);
    EXPECT_TRUE(kit.Menu_Check(UI_Demo::Cmd_Normal));
    sequential->trigger();
    const Message m = Next_User_Message(kit);
    EXPECT_EQ(m.type, Message_Type::Menu_Command);
    EXPECT_EQ(m.command, UI_Demo::Cmd_Sequential);
    EXPECT_FALSE(sequential->isChecked());  // until the program sets it
    kit.Set_Menu_Check(UI_Demo::Cmd_Sequential, true);
    EXPECT_TRUE(sequential->isChecked());
    EXPECT_TRUE(kit.Menu_Check(UI_Demo::Cmd_Sequential));
}

TEST_F(QtKit, MessageBoxReturnsTheButtonPressed) {
    When_Modal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Re-load");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(kit.Show_Message_Box({"Re-load KVC File?", "Re-load", Buttons::Yes_No, Icon::Question, 2}),
              Answer::Yes);
    When_Modal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(kit.Show_Message_Box({"KORVEL INTERRUPTED", "Stop/Warning Box", Buttons::Ok, Icon::Stop, 1}),
              Answer::Ok);
}

// A line of a file quoted whole (a control file's 10 MB line in a reader's
// message) is shown cut, at once: Qt's layout of the whole line would hold
// the program for a minute. Short lines and a few of them stay whole.
TEST_F(QtKit, LinesOfMegabytesAreShownCutAndAtOnce) {
    const std::string huge(10'000'000, '1');
    // The cut falls inside a two-byte character: it goes before it.
    const std::string accents = std::string(4399, 'a') + "\xc3\xa9" + std::string(10, 'b');
    // A refusal naming a file at the deepest path a system allows stays whole.
    const std::string deep = "Bad Cell Parameters (/" + std::string(4090, 'd') + "/TiO2.lcf, line 9)";
    QElapsedTimer clock;
    clock.start();
    std::string shown;
    When_Modal([&shown](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        shown = box->text().toStdString();
        box->button(QMessageBox::Ok)->click();
    });
    kit.Show_Message_Box(
        {"job.kvc:\r" + huge + "\r" + accents + "\n" + deep + "\n => line 4", "Error", Buttons::Ok, Icon::Stop, 1});
    EXPECT_EQ(shown, "job.kvc:\r" + huge.substr(0, 4400) + " ...\r" + accents.substr(0, 4399) + " ...\n" + deep +
                         "\n => line 4");
    std::string many;
    for (int k = 1; k <= 100; ++k) many += "line " + std::to_string(k) + "\n";
    When_Modal([&shown](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        shown = box->text().toStdString();
        box->button(QMessageBox::Ok)->click();
    });
    kit.Show_Message_Box({many, "Error", Buttons::Ok, Icon::Stop, 1});
    EXPECT_EQ(shown, many.substr(0, many.find("line 61")) + "...");

    const std::vector<Window_Id> panes = kit.Split_Window(Main_Window, Split_Direction::Stacked, 2);
    ASSERT_EQ(panes.size(), 2u);
    ASSERT_TRUE(kit.Open_Text_Pane(panes[1]));
    kit.Append_Line(panes[1], " => " + huge);
    kit.Append_Line(panes[1], "next");
    EXPECT_EQ(kit.Pane_Text(panes[1]), " => " + huge.substr(0, 4396) + " ...\nnext");
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(QtKit, FileSelectorConfirmedAndCancelled) {
    namespace fs = std::filesystem;
    const fs::path dir = LTCX_Testing::Scratch_Path("qt_kit_test");
    fs::create_directories(dir);
    const fs::path file = dir / "my job.kvc";
    std::ofstream(file) << "title\n";
    const File_Request r{"Select input KVC file", "KVC files|*.kvc;*.new|", "", dir.string()};

    When_Modal([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(fd->windowTitle(), "Select input KVC file");
        EXPECT_EQ(fd->nameFilters(), QStringList{"KVC files (*.kvc *.new)"});
        // Typed into the name field, as a user would: Qt's selectFile leaves
        // that field alone while it has the focus.
        const QString path = QString::fromStdString(file.string());
        if (auto* edit = fd->findChild<QLineEdit*>("fileNameEdit"))
            edit->setText(path);
        else
            fd->selectFile(path);
        static_cast<QDialog*>(fd)->accept();
    });
    const File_Choice yes = kit.Select_Open_File(r);
    EXPECT_TRUE(yes.confirmed);
    EXPECT_EQ(fs::path(yes.path), file);

    When_Modal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    const File_Choice no = kit.Select_Open_File(r);
    EXPECT_FALSE(no.confirmed);
    EXPECT_TRUE(no.path.empty());
    fs::remove_all(dir);
}

TEST_F(QtKit, CopiedImageIsWhatTheWindowShows) {
    const auto panes = kit.Split_Window(Main_Window, Split_Direction::Side_By_Side, 2);
    const Pixel_Size size = kit.Window_Size(panes[0]);
    ASSERT_GT(size.width, 0);
    const Image_Id image = kit.Create_Image(size);
    kit.Select_Image(image);
    kit.Clear();
    kit.Set_Fill(Fill_Mode::Solid);
    kit.Set_Colour_RGB(255);
    kit.Rectangle(0.25, 0.25, 0.75, 0.75);
    kit.Copy_Image(image, panes[0]);
    EXPECT_EQ(*kit.Window_Image(panes[0]), *kit.Image(image));
    kit.Destroy_Image(image);
    EXPECT_EQ(kit.Image(image), nullptr);
    EXPECT_EQ(kit.Window_Image(panes[0])->pixel(size.width / 2, size.height / 2), qRgb(255, 0, 0));
}

TEST_F(QtKit, ChildWindowsAndResizesArriveAsMessages) {
    const Window_Id child = kit.Open_Child_Window({"Info Window", 300, 200});
    ASSERT_NE(kit.Window_Widget(child), nullptr);
    EXPECT_EQ(kit.Window_Size(child), (Pixel_Size{300, 200}));
    ASSERT_TRUE(kit.Open_Text_Pane(child));
    kit.Append_Line(child, "first");

    kit.Window_Widget(child)->resize(420, 260);
    Message m;
    do m = kit.Wait_Message();
    while (m.type != Message_Type::Resize || m.window != child);
    EXPECT_EQ(m.width, 420);
    EXPECT_EQ(m.height, 260);

    // Closing from the frame asks the program; the window stays until it agrees.
    kit.Window_Widget(child)->close();
    do m = kit.Wait_Message();
    while (m.type != Message_Type::Close_Request);
    EXPECT_EQ(m.window, child);
    EXPECT_EQ(kit.Pane_Text(child), "first");
    // So does Esc in it, wherever its focus is (its text pane).
    QWidget* focus = kit.Window_Widget(child)->focusWidget();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(focus ? focus : kit.Window_Widget(child), &esc);
    do m = kit.Wait_Message();
    while (m.type != Message_Type::Close_Request);
    EXPECT_EQ(m.window, child);
    EXPECT_NE(kit.Window_Widget(child), nullptr);
    kit.Close_Child_Window(child);
    EXPECT_EQ(kit.Window_Widget(child), nullptr);
}

TEST_F(QtKit, DemoRubberBandOnTheWindowErasesItself) {
    UI_Demo::Demo_State s;
    UI_Demo::Start(kit, s);
    const QImage before = kit.Window_Image(s.plot)->copy();
    auto mouse = [&](Message_Type t, Mouse_Button b, double x, double y) {
        UI_Demo::Handle(kit, s, Message{t, s.plot, 0, b, x, y});
    };
    mouse(Message_Type::Mouse_Down, Mouse_Button::Left, 0.3, 0.3);
    mouse(Message_Type::Mouse_Move, Mouse_Button::None, 0.7, 0.8);
    EXPECT_NE(*kit.Window_Image(s.plot), before);  // the band is up
    mouse(Message_Type::Mouse_Move, Mouse_Button::None, 0.5, 0.6);
    mouse(Message_Type::Mouse_Move, Mouse_Button::None, 0.3, 0.3);
    // Back to a point: only the start pixel differs from the plot.
    const QImage& now = *kit.Window_Image(s.plot);
    int changed = 0;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x) changed += now.pixel(x, y) != before.pixel(x, y);
    EXPECT_EQ(changed, 1);
    // The image the plot was copied from is untouched by the band.
    EXPECT_EQ(*kit.Image(s.bitmap), before);
    // A release at the start corner draws nothing new and does not zoom.
    const double xmin = s.xmin, xmax = s.xmax;
    mouse(Message_Type::Mouse_Up, Mouse_Button::Left, 0.3, 0.3);
    EXPECT_EQ(s.xmin, xmin);
    EXPECT_EQ(s.xmax, xmax);
}

// The 3D model layer is the kit's own data on the Qt backend too: lists
// compiled through it flatten with nested calls resolved.
TEST_F(QtKit, ModelListsKeptAndFlattened) {
    List_Id shared = kit.New_Model_List(), item = kit.New_Model_List();
    ASSERT_TRUE(kit.Begin_Model_List(shared));
    kit.Model_Sphere(0.3, 20, 20);
    kit.End_Model_List();
    ASSERT_TRUE(kit.Begin_Model_List(item));
    kit.Model_Translate(1, 2, 3);
    kit.Call_Model_List(shared);
    kit.End_Model_List();
    auto flat = Flatten_Model(kit.Model(), item);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_DOUBLE_EQ(flat[0].origin[2], 3.0);
    kit.Delete_Model_List(shared);
    EXPECT_TRUE(Flatten_Model(kit.Model(), item).empty());
}
