// GValdris on Qt's offscreen platform with the MgO fixture loaded: the
// atom grid's rows hold dark text, the empty parameter grid none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTableWidget>
#include <QWidget>
#include <filesystem>

#include "gvaldris/gvaldris.hpp"
#include "ui/qt/shared_kit.hpp"

namespace GValdris {
namespace {

TEST(GValdris_Qt, LoadedStructureShowsItsAtoms) {
    namespace fs = std::filesystem;
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    GValdris_Data d;
    const std::vector<std::string> args = {(fs::path(VALDRIS_TEST_DATA) / "mgo.lcf").string()};
    ASSERT_TRUE(Start_Up(kit, d, args));
    ASSERT_EQ(d.n_atoms, 2);
    QWidget* top = kit.Frame_Widget();
    ASSERT_NE(top, nullptr);
    QApplication::processEvents();
    QWidget* form = kit.Form_Widget(Id::Form);
    ASSERT_NE(form, nullptr);
    auto* atoms = form->findChild<QTableWidget*>(QString::number(Id::Atom_Grid));
    auto* params = form->findChild<QTableWidget*>(QString::number(Id::Parameter_Grid));
    ASSERT_NE(atoms, nullptr);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(atoms->rowCount(), 2);
    ASSERT_TRUE(top->grab().toImage().save("gvaldris_mgo.png"));
    const QImage shot("gvaldris_mgo.png");
    ASSERT_FALSE(shot.isNull());
    auto dark_in = [&](QWidget* w) {
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        int n = 0;
        for (int y = r.top(); y <= r.bottom() && y < shot.height(); ++y)
            for (int x = r.left(); x <= r.right() && x < shot.width(); ++x) n += qGray(shot.pixel(x, y)) < 96;
        return n;
    };
    EXPECT_GT(dark_in(atoms->viewport()), 60);  // "Mg1 Mg2+ 0 0 0 ..." and "O1 O2- ..."
    EXPECT_EQ(dark_in(params->viewport()), 0);
    kit.Close();
}

// Every form of the program on the screen: its one-line texts whole, and
// Esc its Cancel (button 2).
TEST(GValdris_Qt_Forms, EveryFormShowsItsTextsWholeAndEscIsItsCancel) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, Valdris_Form()), "") << "Valdris_Form()";
}

}  // namespace
}  // namespace GValdris
