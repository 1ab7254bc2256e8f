// Sievra on Qt's offscreen platform: a run writes its lines into the Info
// Window, whose picture then holds dark text pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "sievra/sievra.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace Sievra {
namespace {

TEST(Sievra_Qt, RunShowsLinesInTheInfoWindow) {
    namespace fs = std::filesystem;
    const fs::path dir = LTCX_Testing::Scratch_Path("sievra_qt_smoke");
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    // The reflection file, the report and the picture all have relative names, so the run has to
    // start inside the scratch folder.
    fs::current_path(dir);
    {
        // The inner block closes the stream, so the data are on disk before the run reads them.
        std::ofstream f("c.hkl");
        // Indices 0 to 3 without 0 0 0 give 63 reflections, with intensities 101 to 109 and sigma
        // 1, all well above the default 3 sigma.
        for (int h = 0; h <= 3; ++h)
            for (int k = 0; k <= 3; ++k)
                for (int l = 0; l <= 3; ++l)
                    if (h + k + l > 0) f << h << ' ' << k << ' ' << l << ' ' << 100 + h + k + l << " 1\n";
    }
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    LTCX_UI::Main_Window_Spec w;
    w.title = "Sievra Program";
    w.width = 900;
    w.height = 450;
    ASSERT_TRUE(kit.Open_Main_Window(w));
    Sievra_State s;
    // The group test looks its candidates up by record in this table, so it is filled before the
    // run.
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    s.settings.reflection_file = "c.hkl";
    s.settings.code = "c";
    // Code 1 reads blank-separated words, as written above; 0 would cut the lines into fixed
    // columns.
    s.settings.format_code = 1;
    s.settings.crystal_system = 'C';
    Check_Space_Groups(kit, s);
    ASSERT_TRUE(s.messages.Info_Window_Open);
    const std::string text = kit.Pane_Text(s.messages.Info_Window_Handle);
    EXPECT_NE(text.find(" => LIST OF POSSIBLE SPACE GROUPS"), std::string::npos);
    QWidget* win = kit.Window_Widget(s.messages.Info_Window_Handle);
    ASSERT_NE(win, nullptr);
    // Pending layout and paint events are handled before the window is grabbed.
    QApplication::processEvents();
    ASSERT_TRUE(win->grab().toImage().save("sievra_info.png"));
    const QImage img("sievra_info.png");
    ASSERT_FALSE(img.isNull());
    // Counts pixels with a grey value below 96 of 255; a blank light window would give too few.
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 96;
    EXPECT_GT(dark, 200);
    kit.Close();
    // Leaves the scratch folder first, since some platforms refuse to remove the current folder.
    fs::current_path(old);
    fs::remove_all(dir);
}

// Every form of the program on the screen: its one-line texts whole, and
// Esc its Cancel (button 2).
TEST(Sievra_Qt_Forms, EveryFormShowsItsTextsWholeAndEscIsItsCancel) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, Sievra_Dialog()), "") << "Sievra_Dialog()";
}

}  // namespace
}  // namespace Sievra
