// Spectrel-2006 started on the Qt kit (offscreen): the empty window's
// picture saved as PNG and read back.
#include <gtest/gtest.h>

#include <QImage>
#include <QToolBar>
#include <filesystem>

#include "spectrel2006/spectrel2006.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

using namespace Spectrel2006;

TEST(QtSmoke, EmptyWindowShowsBannerOnBackgroundWithFirstToolbar) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const auto home = std::filesystem::temp_directory_path() / "spectrel2006_qt_smoke";
    std::filesystem::create_directories(home);
    auto s = std::make_unique<S_State>();
    s->env.home = home.string();
    s->env.system = "linux";
    // A preferences file keeps the start-up quiet (no warning box to answer).
    init_configure(kit, *s);
    Set_Default_Preferences(s->prefs);
    int ierr = 0;
    std::string msg;
    Write_Preferences(*s, ierr, msg, "global");
    ASSERT_EQ(ierr, 0) << msg;
    s = std::make_unique<S_State>();
    s->env.home = home.string();
    s->env.system = "linux";
    ASSERT_TRUE(Start_Spectrel2006(kit, {}, *s));
    EXPECT_EQ(kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Top), 30101);
    QWidget* main = kit.Window_Widget(LTCX_UI::Main_Window);
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->findChildren<QToolBar*>().isEmpty());

    const QImage* shown = kit.Window_Image(LTCX_UI::Main_Window);
    ASSERT_NE(shown, nullptr);
    const std::string png = (home / "empty_window.png").string();
    ASSERT_TRUE(shown->save(QString::fromStdString(png), "PNG"));
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    const QRgb back = qRgb(130, 200, 130);
    const int w = img.width(), h = img.height();
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        EXPECT_EQ(img.pixel(x, y) & 0xFFFFFF, back & 0xFFFFFF) << x << "," << y;
    // The program's name is written in the text colour (pure blue) near
    // 0.6 of the height from the bottom, about the middle.
    int blue = 0;
    for (int y = int(0.3 * h); y < int(0.5 * h); ++y)
        for (int x = int(0.2 * w); x < int(0.8 * w); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (qRgb(0, 0, 255) & 0xFFFFFF)) ++blue;
    EXPECT_GT(blue, 20);
    kit.Close();
}

}  // namespace
