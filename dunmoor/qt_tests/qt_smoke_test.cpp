// Dunmoor on Qt's offscreen platform after Template: the atom grid's cells
// in dark text, the supercell fields in their disabled colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolBar>
#include <QWidget>
#include <filesystem>

#include "dunmoor/gui.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace Dunmoor {
namespace {

TEST(Dunmoor_Qt, TemplateShowsTheAtomsAndGreySupercellFields) {
    namespace fs = std::filesystem;
    // The screenshot stays where the test was started; the files go to a
    // scratch folder.
    const fs::path home = fs::current_path();
    const std::string png = (home / "dunmoor_template.png").string();
    const fs::path dir = LTCX_Testing::Scratch_Path("dunmoor_qt_smoke");
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Dunmoor_State st;
    ASSERT_TRUE(Start_Up(kit, st));
    // What Template does once its selector has given the name.
    ASSERT_TRUE(Write_Template(st, "SrTiO3_Template.lcf"));
    Read_Input_File(st);
    ASSERT_EQ(st.command_state, 0) << st.message;
    Fill_Main_Form(kit, st);
    EXPECT_EQ(st.atoms.N_Atoms, 3);
    // Text in the disabled supercell fields, so their colour shows.
    kit.Form_Select(Id::Dialog);
    kit.Form_Put_Text(Id::Distortion, "0.25");
    for (int k = 1; k <= 3; ++k) kit.Grid_Put_Integer(Id::Multipliers, k, 1, 2);
    QWidget* top = kit.Frame_Widget();
    ASSERT_NE(top, nullptr);
    top->resize(1250, 620);
    QApplication::processEvents();

    auto* bar = top->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->iconSize(), QSize(24, 24));
    QWidget* form = kit.Form_Widget(Id::Dialog);
    ASSERT_NE(form, nullptr);
    auto* atoms = form->findChild<QTableWidget*>(QString::number(Id::Atoms));
    auto* cells = form->findChild<QTableWidget*>(QString::number(Id::Multipliers));
    auto* distortion = form->findChild<QLineEdit*>(QString::number(Id::Distortion));
    ASSERT_NE(atoms, nullptr);
    ASSERT_NE(cells, nullptr);
    ASSERT_NE(distortion, nullptr);
    EXPECT_FALSE(distortion->isEnabled());
    EXPECT_FALSE(cells->isEnabled());
    EXPECT_TRUE(atoms->isEnabled());

    // The form whole, as it scrolls in a main window kept within the screen.
    ASSERT_TRUE(form->grab().toImage().save(QString::fromStdString(png)));
    const QImage shot(QString::fromStdString(png));
    ASSERT_FALSE(shot.isNull());
    auto pixels_in = [&](QWidget* w, QRect r, int lo, int hi) {
        r.translate(w->mapTo(form, QPoint(0, 0)));
        int n = 0;
        for (int y = r.top(); y <= r.bottom() && y < shot.height(); ++y)
            for (int x = r.left(); x <= r.right() && x < shot.width(); ++x) {
                const int g = qGray(shot.pixel(x, y));
                n += g >= lo && g < hi;
            }
        return n;
    };
    // Dark text in the first atom's label, symbol and coordinate cells.
    for (int c : {0, 1, 2, 6}) {
        const QRect r = atoms->visualRect(atoms->model()->index(0, c)).adjusted(2, 2, -2, -2);
        EXPECT_GT(pixels_in(atoms->viewport(), r, 0, 96), 8) << "column " << c + 1;
    }
    // No dark text in the disabled fields, but their grey text.
    const QRect whole_edit(QPoint(0, 0), distortion->size());
    EXPECT_EQ(pixels_in(distortion, whole_edit, 0, 96), 0);
    EXPECT_GT(pixels_in(distortion, whole_edit, 96, 230), 8);
    const QRect n1 = cells->visualRect(cells->model()->index(0, 0)).adjusted(2, 2, -2, -2);
    EXPECT_EQ(pixels_in(cells->viewport(), n1, 0, 96), 0);
    EXPECT_GT(pixels_in(cells->viewport(), n1, 96, 230), 3);
    kit.Close();
    fs::current_path(home);
    fs::remove_all(dir);
}

// Every form of the program on the screen: its one-line texts whole, and
// Esc its Cancel (button 2).
TEST(Dunmoor_Qt_Forms, EveryFormShowsItsTextsWholeAndEscIsItsCancel) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, Main_Dialog()), "") << "Main_Dialog()";
}

}  // namespace
}  // namespace Dunmoor
