// The Qt backend's main-window frame on the offscreen platform: toolbar
// buttons sharing the menu item's state, popups, status parts, real
// fields, clearing to a colour and discs.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <QCoreApplication>
#include <QLayout>

#include "ui/qt/qt_windows.hpp"
#include "ui/qt/shared_kit.hpp"

using namespace LTCX_UI;

namespace {

Main_Window_Spec Spec() {
    Main_Window_Spec spec;
    spec.title = "Frame";
    spec.width = 500;
    spec.height = 300;
    spec.menu = {Popup("&File", {Command(10, "Open"), Popup("Recent", {Command(11, "1. <Empty>")})}),
                 Popup("&Plot", {Command(20, "Graph")})};
    return spec;
}

QAction* Button(QWidget* main, int index) {
    auto bars = main->findChildren<QToolBar*>();
    return bars.isEmpty() ? nullptr : bars.front()->actions().value(index);
}

TEST(QtFrame, ToolbarButtonsShareTheMenuItemState) {
    Qt_Kit& kit = Shared_Kit();
    kit.Open_Main_Window(Spec());
    QWidget* main = kit.Window_Widget(Main_Window);
    EXPECT_EQ(main->size(), QSize(500, 300));
    Toolbar_Icon icon;
    for (auto& r : icon.rows) r = std::string(16, 'r');
    icon.palette = {{'r', 255}};
    kit.Show_Toolbar(Toolbar_Place::Top, Toolbar{30101, {{10, icon, "Open it"}, {0, {}, ""}, {20, icon, "Graph"}}});
    EXPECT_EQ(kit.Toolbar_Shown(Toolbar_Place::Top), 30101);
    QAction* open = Button(main, 0);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->toolTip().toStdString(), "Open it");
    EXPECT_EQ(open->icon().pixmap(16, 16).toImage().pixel(8, 8) & 0xFFFFFF, 0xFF0000u);
    kit.Set_Menu_Enabled(10, false);
    EXPECT_FALSE(open->isEnabled());
    EXPECT_FALSE(kit.Menu_Enabled(10));
    kit.Set_Menu_Check(10, true);
    EXPECT_TRUE(open->isChecked());
    kit.Set_Menu_Enabled(10, true);
    open->trigger();
    Message m = kit.Wait_Message();
    while (m.type != Message_Type::Menu_Command) m = kit.Wait_Message();  // the window's first expose
    EXPECT_EQ(m.type, Message_Type::Menu_Command);
    EXPECT_EQ(m.command, 10);
    EXPECT_TRUE(open->isChecked());  // the program's mark, not Qt's toggle

    kit.Set_Menu_Text(11, "1. /d/a.prf");
    EXPECT_EQ(kit.Menu_Text(11), "1. /d/a.prf");
    kit.Set_Popup_Enabled("Recent", false);
    bool found = false;
    for (QMenu* menu : main->findChildren<QMenu*>())
        if (menu->title() == "Recent") found = !menu->isEnabled();
    EXPECT_TRUE(found);

    // Larger buttons: the picture enlarged to their size, its colour kept.
    Toolbar large{30102, {{10, icon, "Open it"}}};
    large.button_pixels = 24;
    kit.Show_Toolbar(Toolbar_Place::Top, large);
    auto bars = main->findChildren<QToolBar*>();
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars.front()->iconSize(), QSize(24, 24));
    const QImage big = Button(main, 0)->icon().pixmap(24, 24).toImage();
    EXPECT_EQ(big.size(), QSize(24, 24));
    EXPECT_EQ(big.pixel(3, 20) & 0xFFFFFF, 0xFF0000u);

    kit.Remove_Toolbar(Toolbar_Place::Top);
    EXPECT_EQ(kit.Toolbar_Shown(Toolbar_Place::Top), 0);
    EXPECT_TRUE(main->findChildren<QToolBar*>().isEmpty());

    const int widths[] = {4500, 1500, 0};
    kit.Set_Status_Parts(widths);
    kit.Set_Status_Text(2, " N= 12");
    EXPECT_EQ(kit.Status_Text(2), " N= 12");
    kit.Close();
}

TEST(QtFrame, RealFieldsDiscsAndClearing) {
    Qt_Kit& kit = Shared_Kit();
    kit.Open_Main_Window(Spec());
    Dialog_Template t{124, "Set", "", 8, 120, 60, {{1314, Control_Kind::Edit_Field, "", 5, 5, 60, 12}}};
    ASSERT_TRUE(kit.Dialog_Load(t));
    kit.Dialog_Put_Real(1314, 1.5406, "F10.4");
    EXPECT_EQ(kit.Dialog_Get_String(1314), "    1.5406");
    double v = 0;
    EXPECT_TRUE(kit.Dialog_Get_Real(1314, v));
    EXPECT_DOUBLE_EQ(v, 1.5406);
    kit.Dialog_Put_String(1314, "x");
    EXPECT_FALSE(kit.Dialog_Get_Real(1314, v));
    kit.Dialog_Unload();

    const Image_Id img = kit.Create_Image({200, 100});
    kit.Select_Image(img);
    kit.Clear_To_Colour(Colour{10, 20, 30});
    EXPECT_EQ(kit.Image(img)->pixel(0, 0) & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(kit.Image(img)->pixel(199, 99) & 0xFFFFFF, 0x0A141Eu);
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 1, 1);
    kit.Set_Plot_Area(0, 1, 0, 1);
    kit.Set_Plot_Units(0, 100, 0, 100);
    kit.Set_Colour(Colour{0, 0, 200});
    kit.Set_Fill(Fill_Mode::Solid);
    kit.Plot_Disc(50, 50, 10, 0.75);  // radius 20 pixels across, 15 down
    const QImage& im = *kit.Image(img);
    EXPECT_EQ(im.pixel(100, 50) & 0xFFFFFF, 0x0000C8u);
    EXPECT_EQ(im.pixel(117, 50) & 0xFFFFFF, 0x0000C8u);
    EXPECT_EQ(im.pixel(125, 50) & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(im.pixel(100, 62) & 0xFFFFFF, 0x0000C8u);
    EXPECT_EQ(im.pixel(100, 68) & 0xFFFFFF, 0x0A141Eu);
    kit.Destroy_Image(img);
    kit.Close();
}

}  // namespace

// A status bar on the three roads a program lays it out (fields by
// fractions, parts by ten-thousandths with frames, a child window's parts
// by pixels): a path longer than its part shows its start and its end, the
// folder's own name whole; a text that is no path ("Cell Parameters:")
// shows whole; the program reads back the text it set.
TEST(QtFrame, StatusBarsShowTheEndOfALongPathAndWholeLabels) {
    Qt_Kit& kit = Shared_Kit();
    const std::string path = "/home/user/a folder of many long folder names/with a second level of them/and a third"
                             "/and the work folder's own name";
    const QString end = QStringLiteral("own name");
    const auto shows_whole = [](const QLabel* l, const QString& text) {
        return l->text() == text && l->fontMetrics().horizontalAdvance(text) <= l->contentsRect().width();
    };
    const auto shows_the_end = [&](const QLabel* l) {
        const QString shown = l->text();
        return shown.endsWith(end) && shown.startsWith(QStringLiteral("/home")) && shown.contains(QChar(0x2026)) &&
               l->fontMetrics().horizontalAdvance(shown) <= l->contentsRect().width();
    };
    for (int road = 0; road < 3; ++road) {
        SCOPED_TRACE(road);
        Main_Window_Spec spec = Spec();
        spec.width = 600;
        kit.Open_Main_Window(spec);
        QWidget* main = kit.Window_Widget(Main_Window);
        if (road == 0) {
            kit.Set_Status_Fields({{Status_Field_Kind::Text, 0.10, "Work Directory:"},
                                   {Status_Field_Kind::Text, 0.55, path},
                                   {Status_Field_Kind::Text, 0.10, "Code File:"},
                                   {Status_Field_Kind::Text, 0, "spinel"}});
        } else if (road == 1) {
            const int widths[] = {500, 5000, 300, 0};
            const Status_Style styles[] = {Status_Style::Plain, Status_Style::Sunken, Status_Style::Plain,
                                           Status_Style::Sunken};
            kit.Set_Status_Layout(widths, styles);
            kit.Set_Status_Text(1, "Work Directory:");
            kit.Set_Status_Text(2, path);
            kit.Set_Status_Text(3, "Code File:");
            kit.Set_Status_Text(4, "spinel");
        }
        main->show();
        QStatusBar* bar = main->findChild<QStatusBar*>();
        if (road == 2) {
            Child_Window_Spec child;
            child.title = "Child";
            child.width = 500, child.height = 200;
            const Window_Id w = kit.Open_Child_Window(child);
            const int widths[] = {60, 200, 60, 0};
            kit.Set_Child_Status_Parts(w, widths);
            kit.Set_Child_Status_Text(w, 1, "Work Directory:");
            kit.Set_Child_Status_Text(w, 2, path);
            kit.Set_Child_Status_Text(w, 3, "Code File:");
            kit.Set_Child_Status_Text(w, 4, "spinel");
            kit.Window_Widget(w)->show();
            EXPECT_EQ(kit.Child_Status_Text(w, 2), path);
            bar = kit.Window_Widget(w)->findChild<QStatusBar*>();
        } else {
            EXPECT_EQ(kit.Status_Text(2), path);
        }
        ASSERT_NE(bar, nullptr);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QList<QLabel*> parts = bar->findChildren<QLabel*>();
        ASSERT_GE(parts.size(), 4);
        EXPECT_TRUE(shows_whole(parts[0], QStringLiteral("Work Directory:"))) << parts[0]->text().toStdString();
        EXPECT_TRUE(shows_the_end(parts[1])) << parts[1]->text().toStdString() << " in " << parts[1]->width();
        EXPECT_TRUE(shows_whole(parts[2], QStringLiteral("Code File:"))) << parts[2]->width();
        EXPECT_EQ(Texts_Not_Shown_Whole(bar), "");
        kit.Close();
    }
    // A relative name of folders with blanks (Tabrell's code of a file deep
    // in a user's folders) is a path too: its middle gives way, and the date
    // beside it ("01/01/2027", no path) shows whole.
    {
        Main_Window_Spec spec = Spec();
        spec.width = 600;
        kit.Open_Main_Window(spec);
        QWidget* main = kit.Window_Widget(Main_Window);
        const int widths[] = {6400, 900, 900, 900, 900};
        kit.Set_Status_Parts(widths);
        std::string deep;
        for (int k = 0; k < 8; ++k) deep += "my scans of march " + std::to_string(k) + "/";
        deep += "job/corundum_xray";
        int part = 0;
        for (const std::string& text : {deep, std::string("Profiles:  1"), std::string("Phases:  1"),
                                        std::string("01/01/2027"), std::string("12:00:00")})
            kit.Set_Status_Text(++part, text);
        main->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QStatusBar* bar = main->findChild<QStatusBar*>();
        ASSERT_NE(bar, nullptr);
        QList<QLabel*> parts = bar->findChildren<QLabel*>();
        ASSERT_GE(parts.size(), 5);
        EXPECT_TRUE(parts[0]->text().endsWith(QStringLiteral("corundum_xray")) && parts[0]->text().contains(QChar(0x2026)))
            << parts[0]->text().toStdString();
        EXPECT_EQ(Texts_Not_Shown_Whole(bar), "") << main->width();
        kit.Close();
    }
    // Texts wider together than the window's share of them (Orvane's cell,
    // space group and HKL on a window of a fraction of the screen): the
    // window grows to show them all.
    Main_Window_Spec spec = Spec();
    spec.width = spec.height = 0;
    spec.screen_fraction = 0.4;
    kit.Open_Main_Window(spec);
    QWidget* main = kit.Window_Widget(Main_Window);
    const int widths[] = {900, 5000, 720, 850, 290, 600, 0};
    const Status_Style P = Status_Style::Plain, K = Status_Style::Sunken;
    const Status_Style styles[] = {P, K, P, K, P, K, P};
    kit.Set_Status_Layout(widths, styles);
    int part = 0;
    for (const char* text : {"Cell Parameters:", "      5.6402      5.6402      5.6402   90.00   90.00   90.00",
                             "Space group:", "P 42/m n m", "HKL:", "  1  1  1"})
        kit.Set_Status_Text(++part, text);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(Texts_Not_Shown_Whole(main->findChild<QStatusBar*>()), "") << main->width();
    kit.Close();
}

namespace LTCX_UI {
namespace {

// A status text that is no path and is wider than the screen (Tabrell's job
// of a long name): it shows its start and end, the window fits its screen,
// and the window then rests. (The bar once asked for a window wider than the
// screen, which its fitting undid, resize after resize without end.)
TEST(QtFrame, AStatusTextWiderThanTheScreenLeavesTheWindowAtRest) {
    Qt_Kit& kit = Shared_Kit();
    Main_Window_Spec spec;
    spec.title = "Rest";
    spec.menu = {Command(1, "&Exit")};
    kit.Open_Main_Window(spec);
    QWidget* main = kit.Window_Widget(Main_Window);
    const int widths[] = {5000, 1500, 1500, 1000, 1000};
    kit.Set_Status_Parts(widths);
    const std::string job(240, 'a');
    int part = 0;
    for (const std::string& text : {job, std::string("Profiles:  1"), std::string("Phases:  1"),
                                    std::string("01/01/2027"), std::string("12:00:00")})
        kit.Set_Status_Text(++part, text);
    main->show();
    for (int k = 0; k < 20; ++k) QCoreApplication::processEvents();
    struct Resizes : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            count += e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest;
            return false;
        }
    } resizes;
    main->installEventFilter(&resizes);
    for (int k = 0; k < 200; ++k) QCoreApplication::processEvents();
    main->removeEventFilter(&resizes);
    EXPECT_LE(resizes.count, 2);
    EXPECT_LE(main->frameGeometry().width(), Room_On_Screen(main).width());
    QStatusBar* bar = main->findChild<QStatusBar*>();
    ASSERT_NE(bar, nullptr);
    const QLabel* first = bar->findChildren<QLabel*>().value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->text().contains(QChar(0x2026))) << first->text().toStdString();
    EXPECT_EQ(first->toolTip().toStdString(), job);
    kit.Close();
}

}  // namespace
}  // namespace LTCX_UI
