// The keys of the Qt kit's forms, as a user at a desktop form presses
// them: Tab and Shift+Tab from control to control and through a grid's
// cells and out of it at its ends, Enter the default button's press, and
// group titles and numbers shown whole and alike in every locale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <clocale>
#include <memory>

#include "ui/qt/shared_kit.hpp"

namespace LTCX_UI {
namespace {

Form_Control At(int id, Form_Control_Kind k, std::string text, int x, int y, int w, int h) {
    Form_Control c;
    c.id = id, c.kind = k, c.text = std::move(text);
    c.x = x, c.y = y, c.width = w, c.height = h;
    return c;
}

void Press(QWidget* to, Qt::Key key, Qt::KeyboardModifiers held = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, held);
    QApplication::sendEvent(to, &press);
    QApplication::processEvents();
}

QWidget* Focus(QWidget* window) { return window->focusWidget(); }

// A field, a grid of two rows of two cells, a check box, OK and Cancel.
Form_Template Grid_Form(int id) {
    Form_Template t;
    t.id = id;
    t.width = 220;
    t.height = 140;
    Grid_Column a, b;
    a.title = "a", b.title = "b";
    a.kind = b.kind = Grid_Column_Kind::Real;
    t.controls = {At(41, Form_Control_Kind::Edit_Field, "", 5, 5, 80, 12),
                  At(70, Form_Control_Kind::Grid, "", 5, 20, 200, 60),
                  At(5, Form_Control_Kind::Check_Box, "box", 5, 90, 60, 12),
                  At(1, Form_Control_Kind::Push_Button, "OK", 5, 110, 40, 14),
                  At(2, Form_Control_Kind::Push_Button, "Cancel", 60, 110, 40, 14)};
    t.controls[1].columns = {a, b};
    return t;
}

TEST(Qt_Form_Keys, TabAndShiftTabGoThroughAGridsCellsAndLeaveItAtItsEnds) {
    Qt_Kit& kit = Shared_Kit();
    ASSERT_TRUE(kit.Form_Load(Grid_Form(410)));
    kit.Grid_Rows(70, 2);
    kit.Form_Show(Form_Place::Semi_Modeless);
    QWidget* w = kit.Form_Widget(410);
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    auto* field = w->findChild<QLineEdit*>("41");
    auto* grid = w->findChild<QTableWidget*>("70");
    auto* box = w->findChild<QCheckBox*>("5");
    ASSERT_TRUE(field && grid && box);

    field->setFocus();
    Press(Focus(w), Qt::Key_Tab);
    ASSERT_EQ(Focus(w), grid);
    grid->setCurrentCell(0, 0);
    // Three more cells, then out to the next control.
    for (const auto& [row, column] : {std::pair(0, 1), std::pair(1, 0), std::pair(1, 1)}) {
        Press(Focus(w), Qt::Key_Tab);
        ASSERT_EQ(Focus(w), grid);
        EXPECT_EQ(std::pair(grid->currentRow(), grid->currentColumn()), std::pair(row, column));
    }
    Press(Focus(w), Qt::Key_Tab);
    EXPECT_EQ(Focus(w), box);
    // And back: into the grid, through its cells, out before it.
    Press(Focus(w), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(Focus(w), grid);
    for (int k = 0; k < 3; ++k) Press(Focus(w), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(std::pair(grid->currentRow(), grid->currentColumn()), std::pair(0, 0));
    Press(Focus(w), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(w), field);

    // Tab while the last cell is being typed in: the value kept, the grid left.
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    grid->editItem(grid->item(1, 1) ? grid->item(1, 1) : (grid->setItem(1, 1, new QTableWidgetItem()), grid->item(1, 1)));
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText("2.5");
    Press(editor, Qt::Key_Tab);
    EXPECT_EQ(Focus(w), box);
    EXPECT_EQ(kit.Grid_Get_Text(70, 2, 2), "2.5");

    EXPECT_EQ(Keyboard_Faults(w), "");
    kit.Form_Unload();
}

// The check itself: a table that keeps Tab in its cells (Qt's own) is
// found, naming the control it keeps the user from.
TEST(Qt_Form_Keys, KeyboardFaultsNameWhatAGridKeepsTabFrom) {
    Shared_Kit();
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    auto* table = new QTableWidget(2, 2, window.get());
    auto* after = new QPushButton("After", window.get());
    layout->addWidget(table);
    layout->addWidget(after);
    window->show();
    QApplication::processEvents();
    const std::string faults = Keyboard_Faults(window.get());
    EXPECT_NE(faults.find("Tab never reaches QPushButton \"After\""), std::string::npos) << faults;
}

TEST(Qt_Form_Keys, EnterPressesTheDefaultButtonOrTheButtonInFocus) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t = Grid_Form(420);
    t.controls.push_back(At(7, Form_Control_Kind::Push_Button, "Browse", 110, 110, 40, 14));
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Grid_Rows(70, 2);
    kit.Form_Show(Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, false);
    QWidget* w = kit.Form_Widget(420);
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    auto* field = w->findChild<QLineEdit*>("41");
    field->setFocus();
    QApplication::processEvents();
    field->setText("6.25");
    Press(field, Qt::Key_Return);
    // The field is left for the button, as a click leaves it, then pressed.
    Form_Message m = kit.Wait_Form_Message();
    EXPECT_EQ(std::tuple(m.kind, m.value1, m.value2), std::tuple(Form_Message_Kind::Field_Changed, 41, 1));
    m = kit.Wait_Form_Message();
    EXPECT_EQ(std::tuple(m.kind, m.form, m.value1, m.value2), std::tuple(Form_Message_Kind::Push_Button, 420, 1, 0));
    EXPECT_EQ(kit.Form_Get_Text(41), "6.25");

    w->findChild<QPushButton*>("7")->setFocus();
    Press(Focus(w), Qt::Key_Enter, Qt::KeypadModifier);
    do m = kit.Wait_Form_Message();
    while (m.kind == Form_Message_Kind::Field_Changed);
    EXPECT_EQ(std::tuple(m.kind, m.value1), std::tuple(Form_Message_Kind::Push_Button, 7));

    // Enter ending the edit of a cell is the grid's: no button is pressed
    // (the next message is the Esc that follows).
    auto* grid = w->findChild<QTableWidget*>("70");
    grid->setFocus();
    grid->setCurrentCell(0, 0);
    grid->setItem(0, 0, new QTableWidgetItem());
    grid->editItem(grid->item(0, 0));
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText("1.5");
    Press(editor, Qt::Key_Return);
    Press(Focus(w), Qt::Key_Escape);
    do m = kit.Wait_Form_Message();
    while (m.kind == Form_Message_Kind::Field_Changed);
    EXPECT_EQ(std::tuple(m.kind, m.value1, m.value2), std::tuple(Form_Message_Kind::Push_Button, 2, 1));
    EXPECT_EQ(kit.Grid_Get_Text(70, 1, 1), "1.5");
    kit.Form_Unload();

    // The template names another default (a plotter's OK numbered 38), or none.
    for (const int chosen : {38, 0}) {
        Form_Template u;
        u.id = 430;
        u.width = 120;
        u.height = 60;
        u.default_button = chosen;
        u.controls = {At(41, Form_Control_Kind::Edit_Field, "", 5, 5, 80, 12),
                      At(38, Form_Control_Kind::Push_Button, "OK", 5, 30, 40, 14),
                      At(1, Form_Control_Kind::Push_Button, "Apply", 60, 30, 40, 14)};
        ASSERT_TRUE(kit.Form_Load(u));
        kit.Form_Show(Form_Place::Semi_Modeless);
        QWidget* x = kit.Form_Widget(430);
        x->activateWindow();
        x->findChild<QLineEdit*>("41")->setFocus();
        QApplication::processEvents();
        Press(Focus(x), Qt::Key_Return);
        Press(Focus(x), Qt::Key_Escape);
        m = kit.Wait_Form_Message();
        EXPECT_EQ(std::tuple(m.kind, m.value1, m.value2),
                  chosen ? std::tuple(Form_Message_Kind::Push_Button, 38, 0) : std::tuple(Form_Message_Kind::Push_Button, 2, 1))
            << chosen;
        kit.Form_Unload();
    }
}

// A group box is widened to its title as a one-line label is, and what
// stands on its right moves off it; a title cut is a fault of the check.
TEST(Qt_Form_Keys, GroupTitlesShowWhole) {
    Qt_Kit& kit = Shared_Kit();
    Form_Template t;
    t.id = 440;
    t.width = 160;
    t.height = 80;
    t.controls = {At(30, Form_Control_Kind::Group_Box, "Select type of marker:", 5, 5, 30, 60),
                  At(31, Form_Control_Kind::Radio_Button, "x", 10, 20, 20, 10),
                  At(32, Form_Control_Kind::Push_Button, "OK", 40, 5, 40, 14)};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Show(Form_Place::Semi_Modeless);
    QWidget* w = kit.Form_Widget(440);
    auto* group = w->findChild<QGroupBox*>("30");
    auto* ok = w->findChild<QPushButton*>("32");
    ASSERT_TRUE(group && ok);
    EXPECT_GE(group->width(), group->fontMetrics().horizontalAdvance(group->title()));
    EXPECT_GT(ok->x(), group->geometry().right());
    EXPECT_EQ(Texts_Not_Shown_Whole(w), "");
    kit.Form_Unload();

    auto window = std::make_unique<QWidget>();
    window->resize(300, 100);
    auto* narrow = new QGroupBox("Select type of marker:", window.get());
    narrow->setGeometry(5, 5, 40, 60);
    window->show();
    QApplication::processEvents();
    EXPECT_NE(Texts_Not_Shown_Whole(window.get()).find("\"Select type of marker:\""), std::string::npos);
}

// A number field reads and shows its number as the files do, whatever the
// user's locale: "1.5" never becomes "1,5" (which the program would read
// as 1), and the process reads and writes numbers in the C locale's way.
TEST(Qt_Form_Keys, NumberFieldsAndTheProcessKeepTheFilesNumbers) {
    Qt_Kit& kit = Shared_Kit();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Form_Template t;
    t.id = 450;
    t.width = 120;
    t.height = 40;
    t.controls = {At(20, Form_Control_Kind::Real_Spin, "", 5, 5, 80, 12)};
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Form_Put_Real(20, 1.5, "(f8.3)");
    EXPECT_EQ(kit.Form_Get_Text(20), "1.500000");
    auto* spin = kit.Form_Widget(450)->findChild<QDoubleSpinBox*>("20");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->valueFromText("2.25"), 2.25);
    kit.Form_Unload();
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace LTCX_UI
