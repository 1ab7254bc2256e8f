// The empty main window on the Qt kit, offscreen: the three lines of the
// introduction in the background-text colour about 0.3, 0.5 and 0.7 of the
// height, centred, the brush colour elsewhere; and the log window's lines.
#include <gtest/gtest.h>

#include <QImage>
#include <QPlainTextEdit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "spectrel/qt_tests/plot_shot.hpp"
#include "spectrel/spectrel.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

struct Rows {
    int first = -1, last = -1, left = 1 << 30, right = -1;
};

// The rows and columns that hold the text colour.
Rows Text_Rows(const QImage& img, QRgb text, int y0, int y1) {
    Rows r;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (text & 0xFFFFFF)) {
                if (r.first < 0) r.first = y;
                r.last = y;
                r.left = std::min(r.left, x);
                r.right = std::max(r.right, x);
            }
    return r;
}

TEST(SpectrelQt, EmptyMainWindowShowsTheIntroductionAndTheLogWindowItsLines) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    const std::filesystem::path dir = LTCX_Testing::Scratch_Path("spectrel_qt_intro");
    std::filesystem::create_directories(dir);
    s.environment = [d = dir.string()](const std::string& name) { return name == "SPECTREL" ? d : std::string(); };
    Spectrel::init_param(s);
    s.st.background_brush = {240, 240, 200};
    s.st.background_text = {0, 0, 160};
    s.st.log_file_on = true;
    Spectrel::rw_main(s, false);
    kit.Process_Pending();
    kit.Redraw_Window(LTCX_UI::Main_Window);
    const QImage* img = kit.Window_Image(LTCX_UI::Main_Window);
    ASSERT_NE(img, nullptr);
    ASSERT_TRUE(img->save(QString::fromStdString((dir / "spectrel_intro.png").string())));
    const QImage shot(QString::fromStdString((dir / "spectrel_intro.png").string()));
    ASSERT_FALSE(shot.isNull());
    const int h = shot.height(), w = shot.width();
    const QRgb text = qRgb(0, 0, 160), brush = qRgb(240, 240, 200);
    // Each band of the height holds one line, centred about its fraction.
    const double at[3] = {0.3, 0.5, 0.7};
    const int bands[4] = {int(0.15 * h), int(0.4 * h), int(0.6 * h), int(0.85 * h)};
    for (int k = 0; k < 3; ++k) {
        const Rows r = Text_Rows(shot, text, bands[k], bands[k + 1]);
        ASSERT_GE(r.first, 0) << "line " << k + 1;
        const double middle = 0.5 * (r.first + r.last) / h;
        EXPECT_NEAR(middle, at[k], 0.04) << "line " << k + 1;
        EXPECT_NEAR(0.5 * (r.left + r.right) / w, 0.5, 0.03) << "line " << k + 1;
    }
    // Nothing of the text colour above or below the three lines, and the
    // corners and the margins in the brush colour.
    EXPECT_LT(Text_Rows(shot, text, 0, bands[0]).first, 0);
    EXPECT_LT(Text_Rows(shot, text, bands[3], h).first, 0);
    for (QPoint p : {QPoint(2, 2), QPoint(w - 3, 2), QPoint(2, h - 3), QPoint(w - 3, h - 3), QPoint(w / 2, h / 10)})
        EXPECT_EQ(shot.pixel(p) & 0xFFFFFF, brush & 0xFFFFFF);

    // The log window: the start line after an empty line.
    ASSERT_NE(s.menus.log_window, LTCX_UI::No_Window);
    Spectrel::write_log_file(s, "detail");
    // The start banner: two empty lines, the frame of 43 columns, an empty
    // line, the date, an empty line.
    const std::string pane = kit.Pane_Text(s.menus.log_window);
    const std::string stars = " " + std::string(42, '*');
    EXPECT_EQ(pane.rfind("\n\n" + stars + "\n *                Spectrel                *\n"
                         " *  a graphic tool for powder diffraction *\n",
                         0),
              0u)
        << pane;
    EXPECT_NE(pane.find(stars + "\n\n Date: "), std::string::npos) << pane;
    EXPECT_EQ(pane.size() - pane.rfind("\n\ndetail"), std::string("\n\ndetail").size()) << pane;
    kit.Close();
    Spectrel::Testing::Remove_Keeping_Pictures(dir);
}

}  // namespace
