// The Qt kit's editor forms on the offscreen platform: button and field
// messages with the form's number, radio groups, clamped spins, tab page
// messages, grid cells, and a text file printed to PDF.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>
#include <QValidator>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "math/tests/editor_files.hpp"
#include "ui/qt/qt_windows.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace LTCX_UI {
namespace {

// Runs `open` (which shows a modal dialog and waits for it) and `act` on
// that dialog once it is in view; false when no dialog was seen.
template <class Open, class Act>
bool With_Modal_Dialog(Open&& open, Act&& act) {
    bool seen = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        look.stop();
        seen = true;
        act(box);
    });
    look.start(10);
    open();
    return seen;
}

Form_Control Ctl(int id, Form_Control_Kind k, std::string text = {}) {
    Form_Control c;
    c.id = id;
    c.kind = k;
    c.text = std::move(text);
    c.width = 40;
    c.height = 12;
    return c;
}

TEST(Qt_Forms, MessagesFieldsAndPages) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 210;
    t.width = 200;
    t.height = 150;
    t.controls = {Ctl(1, Form_Control_Kind::Push_Button, "OK"),
                  Ctl(5, Form_Control_Kind::Check_Box, "c"),
                  Ctl(21, Form_Control_Kind::Radio_Button, "a"),
                  Ctl(22, Form_Control_Kind::Radio_Button, "b"),
                  Ctl(40, Form_Control_Kind::Integer_Spin),
                  Ctl(60, Form_Control_Kind::Tab_Control),
                  Ctl(70, Form_Control_Kind::Grid),
                  Ctl(41, Form_Control_Kind::Edit_Field)};
    t.controls[5].pages = {211, 212};
    Grid_Column real, box;
    real.kind = Grid_Column_Kind::Real;
    box.kind = Grid_Column_Kind::Check_Box;
    t.controls[6].columns = {real, box};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Show(Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, true);
    QWidget* w = kit.Form_Widget(210);
    ASSERT_NE(w, nullptr);

    w->findChild<QPushButton*>("1")->click();
    Form_Message m = kit.Wait_Form_Message();
    EXPECT_EQ(std::tuple(m.kind, m.form, m.value1), std::tuple(Form_Message_Kind::Push_Button, 210, 1));
    w->findChild<QCheckBox*>("5")->click();
    m = kit.Wait_Form_Message();
    EXPECT_EQ(std::tuple(m.kind, m.value1, m.value2), std::tuple(Form_Message_Kind::Field_Changed, 5, 5));
    EXPECT_TRUE(kit.Form_Get_Check(5));

    // Leaving a text field names it and the field entered.
    auto* text = w->findChild<QLineEdit*>("41");
    auto* spin = w->findChild<QSpinBox*>("40");
    ASSERT_TRUE(text && spin);
    w->activateWindow();
    text->setFocus();
    QCoreApplication::processEvents();
    spin->setFocus();
    QCoreApplication::processEvents();
    bool seen = false;
    while (!seen) {
        m = kit.Wait_Form_Message();
        seen = m.kind == Form_Message_Kind::Field_Changed && m.value1 == 41;
    }
    EXPECT_EQ(std::tuple(m.form, m.value2), std::tuple(210, 40));

    kit.Form_Put_Radio(22);
    EXPECT_EQ(kit.Form_Get_Radio(21), 22);
    kit.Form_Put_Radio(21);
    EXPECT_EQ(kit.Form_Get_Radio(22), 21);
    kit.Form_Integer_Range(40, 0, 1000);
    kit.Form_Put_Integer(40, 5000);
    int v = 0;
    ASSERT_TRUE(kit.Form_Get_Integer(40, v));
    EXPECT_EQ(v, 1000);

    w->findChild<QTabWidget*>("60")->setCurrentIndex(1);
    m = kit.Wait_Form_Message();
    EXPECT_EQ(std::tuple(m.kind, m.value1, m.value2), std::tuple(Form_Message_Kind::Tab_Changed, 60, 212));
    EXPECT_EQ(kit.Form_Tab_Current(60), 212);

    kit.Grid_Rows(70, 2);
    kit.Grid_Put_Real(70, 1, 2, 3.5, "(f6.2)");
    double x = 0;
    ASSERT_TRUE(kit.Grid_Get_Real(70, 1, 2, x));
    EXPECT_EQ(x, 3.5);
    kit.Grid_Put_Text(70, 1, 1, "");
    EXPECT_FALSE(kit.Grid_Get_Real(70, 1, 1, x));
    EXPECT_TRUE(kit.Form_Read_Failed());
    kit.Grid_Put_Check(70, 2, 1, true);
    EXPECT_TRUE(kit.Grid_Get_Check(70, 2, 1));
    kit.Form_Unload();
    EXPECT_EQ(kit.Form_Widget(210), nullptr);
    EXPECT_FALSE(kit.Form_Select(211));
}

// A failed read names the field as the user reads it, on the screen too:
// by its label, a grid cell by its column's heading and its row's label.
TEST(Qt_Forms, AFailedReadNamesItsField) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 215;
    Add_Form_Control(t, 100, Form_Control_Kind::Label, "Wavelength:", 10, 10, 50, 10);
    Add_Form_Control(t, 2, Form_Control_Kind::Edit_Field, "", 64, 8, 40, 12);
    Add_Form_Control(t, 5, Form_Control_Kind::Grid, "", 10, 30, 130, 40).columns = {
        Grid_Column{"B iso", Grid_Column_Kind::Real, "", 40, {}}};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Show(Form_Place::Semi_Modeless);
    kit.Form_Select(215);
    kit.Grid_Rows(5, 1);
    kit.Grid_Label_Row(5, 1, "O1");
    QWidget* w = kit.Form_Widget(215);
    ASSERT_TRUE(w);
    w->findChild<QLineEdit*>("2")->setText("1,5");
    double v = 7;
    EXPECT_FALSE(kit.Form_Get_Real(2, v));
    EXPECT_EQ(kit.Form_Read_Failure(), "Wavelength: \"1,5\" is not a number");
    EXPECT_TRUE(kit.Form_Read_Failed());
    w->findChild<QTableWidget*>("5")->setItem(0, 0, new QTableWidgetItem("0,5"));
    EXPECT_FALSE(kit.Grid_Get_Real(5, 1, 1, v));
    EXPECT_EQ(kit.Form_Read_Failure(), "B iso, O1: \"0,5\" is not a number");
    EXPECT_EQ(v, 7);
    kit.Form_Read_Failed();
    kit.Form_Unload();
}

// A main window asked for larger than the screen, or placed past its edge,
// or grown past it by a status bar whose texts need more than the screen's
// width, and a
// window of its own asked for twice the screen's size: each opens within
// the screen's free area, frame too.
TEST(Qt_Forms, MainAndOwnWindowsOpenWithinTheScreen) {
    Qt_Kit& kit = Shared_Kit();
    const QRect room = QApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        int width, height, x, y;
        bool resizable, wide_status;
    };
    for (const Case& c : {Case{"larger", room.width() * 3 / 2, room.height() * 3 / 2, -1, -1, true, false},
                          Case{"larger, fixed size", room.width() + 300, room.height() + 200, -1, -1, false, false},
                          Case{"past the edge", room.width() / 2, room.height() / 2, room.right() - 50,
                               room.bottom() - 50, true, false},
                          Case{"a wide status bar", room.width() / 2, room.height() / 2, 10, 10, true, true}}) {
        SCOPED_TRACE(c.what);
        Main_Window_Spec m;
        m.title = "Powder Pattern Calculator";
        m.width = c.width, m.height = c.height, m.x = c.x, m.y = c.y, m.resizable = c.resizable;
        m.menu = {Popup("File", {Command(1, "Open"), Command(2, "Exit")})};
        ASSERT_TRUE(kit.Open_Main_Window(m));
        if (c.wide_status) {
            // Texts with no folder in them take their whole width.
            const int widths[] = {3000, 3000, 3000, 0};
            const Status_Style styles[] = {Status_Style::Sunken, Status_Style::Sunken, Status_Style::Sunken,
                                           Status_Style::Plain};
            kit.Set_Status_Layout(widths, styles);
            for (int part = 0; part < 4; ++part)
                kit.Set_Status_Text(part, "Cell Parameters: 5.0000 5.0000 5.0000 90.000 90.000 90.000 and more");
        }
        QApplication::processEvents();
        QWidget* main = kit.Frame_Widget();
        ASSERT_TRUE(main);
        EXPECT_TRUE(room.contains(main->frameGeometry()))
            << main->frameGeometry().width() << "x" << main->frameGeometry().height();
        EXPECT_EQ(Geometry_Faults(main), "");
        kit.Close();
    }
    ASSERT_TRUE(kit.Open_Main_Window({"main", 0.5, true, {}}));
    const Window_Id w = kit.Open_Child_Window({"plot", 2 * room.width(), 2 * room.height(), room.width() / 2, 0});
    QApplication::processEvents();
    const Pixel_Size size = kit.Window_Size(w);
    EXPECT_LE(size.width, room.width());
    EXPECT_LE(size.height, room.height());
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) { EXPECT_TRUE(room.contains(top->frameGeometry())) << top->windowTitle().toStdString(); }
    kit.Close();
}

// A form wider and taller than the screen, in a window of its own or
// filling the main window: the window stays on the screen and the form
// scrolls, every control within reach; Tab to the last button brings it
// into view.
TEST(Qt_Forms, AFormLargerThanTheScreenScrollsWithinIt) {
    Qt_Kit& kit = Shared_Kit();
    Main_Window_Spec m;
    m.title = "wide";
    m.width = 1200, m.height = 560;
    ASSERT_TRUE(kit.Open_Main_Window(m));
    const QSize screen = QApplication::primaryScreen()->availableGeometry().size();
    Form_Template t;
    t.id = 216;
    t.caption = "Atoms";
    t.width = 4 * screen.width() / 3, t.height = 4 * screen.height() / 3;  // ---- dialog units: wider than the screen
    for (int k = 0; k < 6; ++k) Add_Form_Control(t, 10 + k, Form_Control_Kind::Edit_Field, "", 10 + 150 * k, 10, 140, 12);
    Add_Form_Control(t, 1, Form_Control_Kind::Push_Button, "OK", t.width - 100, t.height - 20, 40, 14);
    Add_Form_Control(t, 2, Form_Control_Kind::Push_Button, "Cancel", t.width - 50, t.height - 20, 40, 14);
    for (const Form_Place place : {Form_Place::Semi_Modeless, Form_Place::In_Main_Window}) {
        ASSERT_TRUE(kit.Form_Load(t));
        kit.Form_Show(place);
        QApplication::processEvents();
        QWidget* w = place == Form_Place::In_Main_Window ? kit.Frame_Widget() : kit.Form_Widget(216);
        ASSERT_TRUE(w);
        EXPECT_EQ(Geometry_Faults(w), "") << (place == Form_Place::In_Main_Window ? "in the main window" : "own window");
        auto* cancel = kit.Form_Widget(216)->findChild<QPushButton*>("2");
        ASSERT_TRUE(cancel);
        w->activateWindow();
        QApplication::processEvents();
        cancel->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QRect shown(cancel->mapTo(w, QPoint(0, 0)), cancel->size());
        EXPECT_TRUE(w->rect().contains(shown)) << shown.x() << "," << shown.y();
        kit.Form_Select(216);
        kit.Form_Unload();
    }
    kit.Close();
}

// A spin's text in the template is its first value, as the recording kit
// takes it: a box a program starts at 5 shows 5, not 0.
TEST(Qt_Forms, SpinsStartAtTheirTemplateText) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 236;
    t.controls = {Ctl(40, Form_Control_Kind::Integer_Spin, "5"), Ctl(41, Form_Control_Kind::Real_Spin, "2.5"),
                  Ctl(42, Form_Control_Kind::Integer_Spin), Ctl(43, Form_Control_Kind::Real_Spin, "x")};
    ASSERT_TRUE(kit.Form_Load(t));
    int n = -1;
    double x = -1;
    ASSERT_TRUE(kit.Form_Get_Integer(40, n));
    EXPECT_EQ(n, 5);
    ASSERT_TRUE(kit.Form_Get_Real(41, x));
    EXPECT_EQ(x, 2.5);
    ASSERT_TRUE(kit.Form_Get_Integer(42, n));
    EXPECT_EQ(n, 0);
    ASSERT_TRUE(kit.Form_Get_Real(43, x));
    EXPECT_EQ(x, 0.0);
    kit.Form_Unload();
}

// A form unloaded with the focus in one of its fields: the field's leaving,
// sent as the window goes, does not reach the loop of the next form.
TEST(Qt_Forms, AnUnloadedFormSendsNothingMore) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template a;
    a.id = 234;
    a.controls = {Ctl(41, Form_Control_Kind::Edit_Field), Ctl(40, Form_Control_Kind::Integer_Spin)};
    ASSERT_TRUE(kit.Form_Load(a));
    kit.Form_Show(Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, false);
    QWidget* w = kit.Form_Widget(234);
    w->activateWindow();
    w->findChild<QLineEdit*>("41")->setFocus();
    QCoreApplication::processEvents();
    kit.Form_Unload();
    QCoreApplication::processEvents();
    Form_Template b;
    b.id = 235;
    b.controls = {Ctl(1, Form_Control_Kind::Push_Button, "OK")};
    ASSERT_TRUE(kit.Form_Load(b));
    kit.Form_Show(Form_Place::Semi_Modeless);
    kit.Form_Widget(235)->findChild<QPushButton*>("1")->click();
    const Form_Message m = kit.Wait_Form_Message();
    EXPECT_EQ(std::tuple(m.kind, m.form, m.value1), std::tuple(Form_Message_Kind::Push_Button, 235, 1));
    kit.Form_Unload();
}

TEST(Qt_Forms, GridColumnsRetitledWhileOpen) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 231;
    Form_Control grid = Ctl(1029, Form_Control_Kind::Grid);
    grid.columns.resize(2);
    grid.columns[0].title = "X";
    grid.columns[1].title = "Y";
    t.controls = {grid};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Grid_Rows(1029, 1);
    kit.Grid_Put_Text(1029, 2, 1, "0.25");
    EXPECT_TRUE(kit.Grid_Column_Title(1029, 2, "Angle"));
    auto* table = kit.Form_Widget(231)->findChild<QTableWidget*>("1029");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Angle");
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "X");
    EXPECT_EQ(kit.Grid_Get_Text(1029, 2, 1), "0.25");
    Init_Err_UI();
    EXPECT_FALSE(kit.Grid_Column_Title(1029, 3, "none"));
    EXPECT_TRUE(ERR_UI);
    kit.Form_Unload();
}

// Columns added to an open grid are titled, take their widths, and a new
// check-box column has unticked boxes in the rows there are; the cells of
// the columns kept stay.
TEST(Qt_Forms, GridColumnsSetWhileOpen) {
    auto col = [](std::string title, Grid_Column_Kind kind, int width) {
        Grid_Column c;
        c.title = std::move(title), c.kind = kind, c.width = width;
        return c;
    };
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 232;
    Form_Control grid = Ctl(1524, Form_Control_Kind::Grid);
    grid.columns = {col("GC", Grid_Column_Kind::Check_Box, 20), col("N", Grid_Column_Kind::Integer, 30)};
    t.controls = {grid};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Grid_Rows(1524, 2);
    kit.Grid_Put_Check(1524, 1, 2, true);
    kit.Grid_Put_Integer(1524, 2, 1, 3);
    std::vector<Grid_Column> wider = grid.columns;
    wider.push_back(col("Cation", Grid_Column_Kind::Text, 60));
    wider.push_back(col("BVS", Grid_Column_Kind::Check_Box, 20));
    ASSERT_TRUE(kit.Grid_Columns(1524, wider));
    auto* table = kit.Form_Widget(232)->findChild<QTableWidget*>("1524");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columnCount(), 4);
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "Cation");
    EXPECT_EQ(table->horizontalHeaderItem(3)->text(), "BVS");
    EXPECT_GT(table->columnWidth(2), table->columnWidth(3));
    EXPECT_TRUE(kit.Grid_Get_Check(1524, 1, 2));
    int n = 0;
    EXPECT_TRUE(kit.Grid_Get_Integer(1524, 2, 1, n));
    EXPECT_EQ(n, 3);
    for (int row = 0; row < 2; ++row) {
        ASSERT_NE(table->item(row, 3), nullptr);
        EXPECT_EQ(table->item(row, 3)->checkState(), Qt::Unchecked);
    }
    kit.Grid_Put_Text(1524, 3, 2, "Ti");
    EXPECT_EQ(kit.Grid_Get_Text(1524, 3, 2), "Ti");
    ASSERT_TRUE(kit.Grid_Columns(1524, std::vector<Grid_Column>(wider.begin(), wider.begin() + 2)));
    EXPECT_EQ(table->columnCount(), 2);
    kit.Form_Unload();
}

// A combo column's cells are edited with a drop-down of its items (a choice
// is the cell's text and a field change of that cell), an integer column's
// with a field that takes whole numbers only.
TEST(Qt_Forms, GridCellsEditedByTheirColumnsKind) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 233;
    Form_Control grid = Ctl(1355, Form_Control_Kind::Grid);
    grid.columns.resize(3);
    grid.columns[0].title = "SASH-Type", grid.columns[0].kind = Grid_Column_Kind::Combo;
    grid.columns[0].items = {"Spherical", "Cubic"};
    grid.columns[1].title = "N. Coeff.", grid.columns[1].kind = Grid_Column_Kind::Integer;
    grid.columns[2].title = "Matrix";
    t.controls = {grid};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Report_Changes(true, false);
    kit.Grid_Rows(1355, 1);
    kit.Grid_Put_Text(1355, 1, 1, "Spherical");
    kit.Form_Show(Form_Place::Semi_Modeless);
    auto* table = kit.Form_Widget(233)->findChild<QTableWidget*>("1355");
    ASSERT_NE(table, nullptr);
    table->editItem(table->item(0, 0));
    auto* box = table->viewport()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), "Spherical");
    box->setCurrentIndex(1);
    emit box->activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(kit.Grid_Get_Text(1355, 1, 1), "Cubic");
    const Form_Message m = kit.Wait_Form_Message();
    EXPECT_EQ(std::tuple(m.kind, m.value1, m.control),
              std::tuple(Form_Message_Kind::Field_Changed, Pack_Cell(1, 1), 1355));
    kit.Grid_Put_Integer(1355, 2, 1, 4);
    table->editItem(table->item(0, 1));
    auto* line = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->validator(), nullptr);
    QString text = "1x";
    int at = 0;
    EXPECT_EQ(line->validator()->validate(text, at), QValidator::Invalid);
    text = "-12";
    EXPECT_EQ(line->validator()->validate(text, at), QValidator::Acceptable);
    kit.Form_Unload();
}

TEST(Qt_Forms, TreeViewsAndClosingAFormWindow) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 229;
    Form_Control tree = Ctl(9000, Form_Control_Kind::Tree_View);
    t.controls = {tree};
    ASSERT_TRUE(kit.Form_Load(t));
    const int a = kit.Tree_Add(9000, 0, "Phase 1");
    const int b = kit.Tree_Add(9000, a, "x(Al)");
    EXPECT_EQ(kit.Tree_Add(9000, 5, "none"), 0);
    kit.Tree_Select(9000, b);
    EXPECT_EQ(kit.Tree_Selected(9000), b);
    auto* view = kit.Form_Widget(229)->findChild<QTreeWidget*>("9000");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->topLevelItem(0)->child(0)->text(0), "x(Al)");
    kit.Form_Caption("A caption");
    EXPECT_EQ(kit.Form_Widget(229)->windowTitle(), "A caption");
    // Closed from its frame: the form's loop gets Cancel.
    kit.Form_Show(Form_Place::Semi_Modeless);
    kit.Form_Widget(229)->close();
    const Form_Message m = kit.Wait_Form_Message();
    EXPECT_EQ(std::tuple(m.kind, m.form, m.value1), std::tuple(Form_Message_Kind::Push_Button, 229, 2));
    kit.Form_Unload();
}

TEST(Qt_Forms, PrintsATextFileToPdf) {
    Qt_Kit& kit = Shared_Kit();
    const auto dir = LTCX_Testing::Scratch_Path("ui_qt_print");
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "job.kvc") << "COMM a control file\n! line two\n"; }
    ASSERT_TRUE(kit.Print_Text_File((dir / "job.kvc").string(), (dir / "job.pdf").string()));
    std::ifstream pdf(dir / "job.pdf", std::ios::binary);
    std::string head(5, ' ');
    pdf.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    EXPECT_FALSE(kit.Print_Text_File((dir / "missing.txt").string(), (dir / "x.pdf").string()));
    std::filesystem::remove_all(dir);
}

// The editor window on a file when the caller gives no size, as a listing
// viewer opens: one line a line in a fixed-width font, wide and high enough
// for the whole text when the screen has room, and never beyond the screen.
TEST(Qt_Forms, EditorWindowShowsAListingWhole) {
    Qt_Kit& kit = Shared_Kit();
    const auto dir = LTCX_Testing::Scratch_Path("ui_qt_viewer");
    std::filesystem::create_directories(dir);
    struct Case {
        int columns, lines;
        bool fits;  // on the offscreen platform's 800 x 600 screen
    };
    for (const Case c : {Case{72, 20, true}, Case{132, 60, false}, Case{12, 3, true}}) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.lines) + " lines");
        std::string text;
        for (int k = 0; k < c.lines; ++k) {
            std::string line = " => line " + std::to_string(k) + " ";
            line.resize(std::size_t(c.columns), k % 2 ? '-' : '9');
            text += line + "\n";
        }
        const std::string path = (dir / "job.out").string();
        { std::ofstream(path) << text; }
        const bool seen = With_Modal_Dialog(
            [&] { kit.Edit_File(Child_Window_Spec{"Viewer"}, path); },
            [&](QDialog* box) {
                auto* edit = box->findChild<QPlainTextEdit*>();
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
                EXPECT_TRUE(QFontInfo(edit->font()).fixedPitch());
                ASSERT_EQ(edit->document()->blockCount(), c.lines + 1);  // the empty line after the last end
                for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
                    EXPECT_LE(b.layout()->lineCount(), 1) << "a line broken in two";
                const QRect screen = box->screen()->availableGeometry();
                EXPECT_LE(box->width(), screen.width());
                EXPECT_LE(box->height(), screen.height());
                if (c.fits) {
                    // Every column and every line in view: nothing to scroll.
                    EXPECT_EQ(edit->horizontalScrollBar()->maximum(), 0) << box->width();
                    EXPECT_EQ(edit->verticalScrollBar()->maximum(), 0) << box->height();
                    EXPECT_GE(edit->viewport()->width(),
                              40 * QFontMetrics(edit->font()).horizontalAdvance('M'));
                } else {
                    // As wide and as high as the screen lets it be.
                    EXPECT_GE(box->width(), screen.width() * 9 / 10);
                    EXPECT_GE(box->height(), screen.height() * 9 / 10);
                }
                box->reject();
            });
        EXPECT_TRUE(seen);
    }
    // A size the caller gives is kept.
    QSize size;
    With_Modal_Dialog(
        [&] {
            kit.Edit_File(Child_Window_Spec{"Viewer", 500, 300}, (dir / "job.out").string());
        },
        [&](QDialog* box) {
            size = box->size();
            box->reject();
        });
    EXPECT_EQ(size, QSize(500, 300));
    std::filesystem::remove_all(dir);
}

// Save in the editor window gives back the bytes the user did not edit:
// a Latin-1 title and CR LF line ends stay as they were, with no edit byte
// for byte, and around an edit too.
TEST(Qt_Forms, EditorSaveKeepsTheFilesEncodingAndLineEnds) {
    Qt_Kit& kit = Shared_Kit();
    const auto dir = LTCX_Testing::Scratch_Path("ui_qt_save");
    std::filesystem::create_directories(dir);
    const auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* name;
        std::string bytes;     // the file as it stands
        std::string appended;  // typed at its end (UTF-8), empty: no edit
        std::string saved;     // the file after Save
    };
    const std::string latin = "Title Mg\xc5 spinel 20\xb0\r\nCELL 8.083\r\n";
    const std::string utf8 = "Title \xc3\x85 \xc2\xb0\nCELL 8.083\n";
    const std::string mixed = "a\r\nb\nc\r\n";
    for (const Case& c :
         {Case{"latin-1, CR LF, no edit", latin, "", latin},
          Case{"latin-1, CR LF, edited", latin, "WAVE 0.71 \xc3\x85", latin + "WAVE 0.71 \xc5"},
          Case{"UTF-8, LF, no edit", utf8, "", utf8}, Case{"UTF-8, LF, edited", utf8, "x", utf8 + "x"},
          Case{"mixed line ends, no edit", mixed, "", mixed}}) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "job.red";
        { std::ofstream(path, std::ios::binary) << c.bytes; }
        bool saved_ok = false;
        const bool seen =
            With_Modal_Dialog([&] { saved_ok = kit.Edit_File(Child_Window_Spec{"Viewer"}, path.string()); },
                              [&](QDialog* box) {
                                  auto* edit = box->findChild<QPlainTextEdit*>();
                                  auto* save = box->findChild<QPushButton*>();
                                  ASSERT_TRUE(edit && save);
                                  if (!c.appended.empty()) {
                                      QTextCursor end(edit->document());
                                      end.movePosition(QTextCursor::End);
                                      end.insertText(QString::fromUtf8(c.appended));
                                  }
                                  save->click();
                                  box->reject();
                              });
        EXPECT_TRUE(saved_ok);
        EXPECT_TRUE(seen);
        EXPECT_EQ(slurp(path), c.saved);
    }
    std::filesystem::remove_all(dir);
}

// One line edited in the window, then Save: every other byte of the file
// as it stood, whatever its encoding (Latin-1 micro, angstrom and no-break
// spaces), byte-order mark, line ends (LF, CR LF, CR, mixed) and last line.
TEST(Qt_Forms, EditorSaveOfOneEditedLineKeepsEveryOtherByte) {
    Qt_Kit& kit = Shared_Kit();
    const auto dir = LTCX_Testing::Scratch_Path("ui_qt_line");
    std::filesystem::create_directories(dir);
    const auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const LTCX_Latin1::Editor_File& f : LTCX_Latin1::Editor_Files()) {
        SCOPED_TRACE(f.name);
        const auto path = dir / "job.lcf";
        for (const bool edit_line : {false, true}) {
            { std::ofstream(path, std::ios::binary) << f.bytes; }
            const bool seen =
                With_Modal_Dialog([&] { EXPECT_TRUE(kit.Edit_File(Child_Window_Spec{"Editor"}, path.string())); },
                                  [&](QDialog* box) {
                                      auto* edit = box->findChild<QPlainTextEdit*>();
                                      auto* save = box->findChild<QPushButton*>();
                                      ASSERT_TRUE(edit && save);
                                      if (edit_line) {
                                          // The user selects the line and types over it.
                                          QTextCursor c(edit->document()->findBlockByNumber(int(f.line)));
                                          c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                                          c.insertText(QString::fromUtf8(LTCX_Latin1::Edited_Line.data(),
                                                                         qsizetype(LTCX_Latin1::Edited_Line.size())));
                                      }
                                      save->click();
                                      box->reject();
                                  });
            EXPECT_TRUE(seen);
            EXPECT_EQ(slurp(path), edit_line ? LTCX_Latin1::With_Edited_Line(f) : f.bytes) << edit_line;
        }
    }
    std::filesystem::remove_all(dir);
}

// A file another program changed while it was open in the editor: Save
// asks first. Reload shows the file as it now stands (a second Save then
// asks nothing), Overwrite writes the text shown, Cancel writes nothing.
TEST(Qt_Forms, EditorAsksBeforeSavingOverAFileChangedOnDisk) {
    Qt_Kit& kit = Shared_Kit();
    const auto dir = LTCX_Testing::Scratch_Path("ui_qt_changed");
    std::filesystem::create_directories(dir);
    const auto path = dir / "job.red";
    const auto slurp = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = "TITLE spinel\r\nCELL 8.083\r\n", appended = before + "WAVE 0.71073\r\n";
    struct Case {
        const char* answer;
        std::string after_save, shown_after;  // the file after the Save, the editor's text then
    };
    for (const Case& c : {Case{"Overwrite", "TITLE spinel\r\nCELL 8.083\r\nHKL_T 0", ""},
                          Case{"Cancel", appended, ""},
                          Case{"Reload", appended, "TITLE spinel\nCELL 8.083\nWAVE 0.71073\n"}}) {
        SCOPED_TRACE(c.answer);
        { std::ofstream(path, std::ios::binary) << before; }
        std::string asked, shown;
        std::string after_second_save;
        const bool seen = With_Modal_Dialog(
            [&] { kit.Edit_File(Child_Window_Spec{"Korvel Suite Editor"}, path.string()); },
            [&](QDialog* box) {
                auto* edit = box->findChild<QPlainTextEdit*>();
                auto* save = box->findChild<QPushButton*>();
                ASSERT_TRUE(edit && save);
                QTextCursor end(edit->document());
                end.movePosition(QTextCursor::End);
                end.insertText("HKL_T 0");
                // Another program appends a line.
                { std::ofstream(path, std::ios::binary) << appended; }
                QTimer answer;
                QObject::connect(&answer, &QTimer::timeout, [&] {
                    auto* ask = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!ask) return;
                    answer.stop();
                    asked = ask->text().toStdString();
                    for (QAbstractButton* b : ask->buttons())
                        if (b->text().remove('&') == c.answer) b->click();
                });
                answer.start(10);
                save->click();
                EXPECT_EQ(slurp(), c.after_save);
                shown = edit->toPlainText().toStdString();
                EXPECT_NE(asked.find("has been changed on disk"), std::string::npos) << asked;
                // A second Save after Reload asks nothing: the file is as read.
                if (std::string(c.answer) == "Reload") {
                    asked.clear();
                    save->click();
                    after_second_save = slurp();
                    EXPECT_EQ(asked, "");
                }
                // The edit a cancelled save left unsaved: the close asks, No drops it.
                asked.clear();
                QTimer leave;
                QObject::connect(&leave, &QTimer::timeout, [&] {
                    auto* ask = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!ask) return;
                    leave.stop();
                    asked = ask->text().toStdString();
                    ask->button(QMessageBox::No)->click();
                });
                leave.start(10);
                box->reject();
                EXPECT_EQ(asked.find("not saved") != std::string::npos, std::string(c.answer) == "Cancel") << asked;
            });
        EXPECT_TRUE(seen);
        if (!c.shown_after.empty()) {
            EXPECT_EQ(shown, c.shown_after);
            EXPECT_EQ(after_second_save, appended);
        }
    }
    // The editor's own save is no change by another program: a second save
    // asks nothing (an unanswered box fails the test).
    { std::ofstream(path, std::ios::binary) << before; }
    With_Modal_Dialog([&] { kit.Edit_File(Child_Window_Spec{"Korvel Suite Editor"}, path.string()); },
                      [&](QDialog* box) {
                          auto* edit = box->findChild<QPlainTextEdit*>();
                          auto* save = box->findChild<QPushButton*>();
                          ASSERT_TRUE(edit && save);
                          for (const char* line : {"A", "B"}) {
                              QTextCursor end(edit->document());
                              end.movePosition(QTextCursor::End);
                              end.insertText(line);
                              save->click();
                          }
                          box->reject();
                      });
    EXPECT_EQ(slurp(), before + "AB");
    std::filesystem::remove_all(dir);
}

// The editor closed (Esc, its close box) with edits not saved asks first:
// Esc in the question (its Cancel) keeps the window and the edits, No
// closes it leaving the file alone, Yes writes them and closes; a file the
// user made read-only is not written, and the window stays.
TEST(Qt_Forms, EditorClosedWithEditsNotSavedAsksFirst) {
    Qt_Kit& kit = Shared_Kit();
    const auto dir = LTCX_Testing::Scratch_Path("ui_qt_close_edits");
    std::filesystem::create_directories(dir);
    const auto path = dir / "job.red";
    const auto slurp = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = "TITLE spinel\n";
    struct Case {
        const char* name;
        bool read_only;
        std::vector<const char*> answers;  // "Esc" or a button's text, box by box, the window closed after each
        bool closed;                       // after the last
        std::string after;                 // the file then
    };
    for (const Case& c : {Case{"Esc, then No", false, {"Esc", "No"}, true, before},
                          Case{"Yes", false, {"Yes"}, true, before + "CELL 8.083"},
                          Case{"Yes on a read-only file", true, {"Yes", "OK"}, false, before}}) {
        SCOPED_TRACE(c.name);
        std::error_code ec;  // ---- none yet at the first case
        std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
        { std::ofstream(path, std::ios::binary) << before; }
        if (c.read_only)
            std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
        std::vector<std::string> asked;
        bool visible_after = false;
        std::string shown_after;
        const bool seen = With_Modal_Dialog(
            [&] { kit.Edit_File(Child_Window_Spec{"Korvel Suite Editor"}, path.string()); },
            [&](QDialog* box) {
                auto* edit = box->findChild<QPlainTextEdit*>();
                ASSERT_NE(edit, nullptr);
                QTextCursor end(edit->document());
                end.movePosition(QTextCursor::End);
                end.insertText("CELL 8.083");
                std::size_t next = 0;
                QTimer answer;
                QObject::connect(&answer, &QTimer::timeout, [&] {
                    auto* ask = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!ask || next >= c.answers.size()) return;
                    asked.push_back(ask->text().toStdString());
                    const std::string a = c.answers[next++];
                    if (a == "Esc") {
                        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QApplication::sendEvent(ask, &esc);
                        return;
                    }
                    for (QAbstractButton* b : ask->buttons())
                        if (b->text().remove('&') == QString::fromStdString(a)) b->click();
                });
                answer.start(10);
                // Esc in the editor, then its close box, until the answers run out.
                for (std::size_t k = 0; box->isVisible() && next < c.answers.size(); ++k) {
                    if (k % 2 == 0) {
                        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QApplication::sendEvent(edit, &esc);
                    } else {
                        box->close();
                    }
                    if (k == 0 && box->isVisible()) shown_after = edit->toPlainText().toStdString();
                }
                visible_after = box->isVisible();
                answer.stop();
                if (box->isVisible()) {
                    edit->document()->setModified(false);
                    box->reject();
                }
            });
        EXPECT_TRUE(seen);
        ASSERT_FALSE(asked.empty());
        EXPECT_NE(asked.front().find("has edits that are not saved"), std::string::npos) << asked.front();
        EXPECT_EQ(visible_after, !c.closed);
        if (c.answers.front() == std::string("Esc")) EXPECT_EQ(shown_after, before + "CELL 8.083");
        EXPECT_EQ(slurp(), c.after);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    std::filesystem::remove_all(dir);
}

// Pages with tab controls of their own: the nested pages are built with
// the form, reached by number, and go with it, so it loads again.
TEST(Qt_Forms, NestedTabPages) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t, page, inner_a, inner_b;
    t.id = 230;
    t.width = 200;
    t.height = 150;
    t.controls = {Ctl(1, Form_Control_Kind::Push_Button, "OK"), Ctl(60, Form_Control_Kind::Tab_Control)};
    t.controls[1].width = 180, t.controls[1].height = 120;
    t.controls[1].pages = {231};
    page.id = 231;
    page.controls = {Ctl(80, Form_Control_Kind::Tab_Control)};
    page.controls[0].width = 160, page.controls[0].height = 100;
    page.controls[0].pages = {232, 233};
    inner_a.id = 232;
    inner_a.controls = {Ctl(7, Form_Control_Kind::Edit_Field)};
    inner_b.id = 233;
    inner_b.controls = {Ctl(7, Form_Control_Kind::Check_Box, "x")};
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(kit.Form_Load(t, {page, inner_a, inner_b})) << round;
        ASSERT_TRUE(kit.Form_Select(232));
        EXPECT_EQ(kit.Form_Get_Text(7), "");
        kit.Form_Put_Text(7, "inner");
        ASSERT_TRUE(kit.Form_Select(233));
        kit.Form_Put_Check(7, true);
        ASSERT_TRUE(kit.Form_Select(232));
        EXPECT_EQ(kit.Form_Get_Text(7), "inner");
        ASSERT_TRUE(kit.Form_Select(231));
        kit.Form_Tab_Page(80, 233);
        EXPECT_EQ(kit.Form_Tab_Current(80), 233);
        auto* inner = kit.Form_Widget(231)->findChild<QTabWidget*>("80");
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->count(), 2);
        ASSERT_TRUE(kit.Form_Select(230));
        kit.Form_Unload();
        Init_Err_UI();
        EXPECT_FALSE(kit.Form_Select(233));
    }
}

}  // namespace
}  // namespace LTCX_UI
