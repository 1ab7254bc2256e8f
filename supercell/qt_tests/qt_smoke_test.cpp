// supercell on Qt's offscreen platform: after the banner and the results the
// window holds dark text pixels; the closing wait ends on Enter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "supercell/supercell.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace Supercell {
namespace {

TEST(Supercell_Qt, ResultsInTheTextWindow) {
    namespace fs = std::filesystem;
    const fs::path dir = LTCX_Testing::Scratch_Path("supercell_qt_smoke");
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "s.sat") << "smoke\n1 0.001 5 2 1 0\n4 5 6 90 90 90 1.5406\n0.2501\n2 2 2\n";
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Supercell_State s;
    int dark = -1;
    bool covered = true, below = false;
    std::string shown;
    // At the closing wait: the picture of the window, then Enter.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* win = kit.Window_Widget(LTCX_UI::Main_Window);
        if (!win) return;
        auto* edit = win->findChild<QLineEdit*>("typed line");
        if (!edit) return;
        shown = kit.Pane_Text(LTCX_UI::Main_Window);
        // The typed line stands below the text, covering none of it.
        if (auto* pane = win->findChild<QPlainTextEdit*>()) {
            const QRect text(pane->mapTo(win, QPoint(0, 0)), pane->size());
            const QRect typed(edit->mapTo(win, QPoint(0, 0)), edit->size());
            covered = text.intersects(typed);
            below = typed.top() >= text.bottom();
        }
        const QImage img = win->grab().toImage();
        ASSERT_TRUE(img.save(QString::fromStdString((dir / "supercell.png").string())));
        const QImage back(QString::fromStdString((dir / "supercell.png").string()));
        dark = 0;
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x) dark += qGray(back.pixel(x, y)) < 96;
        timer.stop();
        edit->setText("");
        emit edit->returnPressed();
    });
    timer.start(20);
    EXPECT_EQ(Supercell_Main(kit, {(dir / "s.sat").string()}, s), 0);
    EXPECT_NE(shown.find("   *            PROGRAM SUPERCELL            *"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" ==> Results stored in the "), std::string::npos) << shown;
    EXPECT_GT(dark, 200);
    EXPECT_FALSE(covered);
    EXPECT_TRUE(below);
    EXPECT_TRUE(fs::exists(dir / "s.sup"));
    kit.Close();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace Supercell
