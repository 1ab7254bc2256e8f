// Filled polygons and image files on the Qt kit: pixels, and the PNG and
// BMP files read back by QImage.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "ui/plot_graphics.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace LTCX_UI {
namespace {

TEST(Qt_Plot_Graphics, PolygonsFillInTheirColoursAndImagesSaveAsPngAndBmp) {
    Qt_Kit& kit = Shared_Kit();
    kit.Open_Main_Window(Main_Window_Spec{"Plot graphics", 0.5, true, {}, 320, 240});
    const Image_Id img = kit.Create_Image({100, 100});
    kit.Select_Image(img);
    kit.Clear_To_Colour(Colour{255, 255, 255});
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, 1, 1);
    kit.Set_Plot_Area(0, 1, 0, 1);
    kit.Set_Plot_Units(0, 100, 0, 100);
    Polygon_Batch batch;
    // A square 10..30 in red and a triangle in blue (y upwards).
    batch.points = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {50, 50}, {90, 50}, {50, 90}};
    batch.counts = {4, 3};
    batch.colours = {{255, 0, 0}, {0, 0, 255}};
    kit.Plot_Polygons(batch);
    const QImage& im = *kit.Image(img);
    EXPECT_EQ(im.pixel(20, 100 - 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(im.pixel(35, 100 - 20) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(im.pixel(55, 100 - 55) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(im.pixel(85, 100 - 85) & 0xFFFFFF, 0xFFFFFFu);  // beyond the hypotenuse

    const auto dir = LTCX_Testing::Scratch_Path("qt_plot_graphics_test");
    std::filesystem::create_directories(dir);
    for (const char* name : {"p.png", "p.BMP"}) {
        const std::string path = (dir / name).string();
        ASSERT_TRUE(kit.Save_Image(img, path)) << name;
        QImage back(QString::fromStdString(path));
        ASSERT_FALSE(back.isNull()) << name;
        EXPECT_EQ(back.pixel(20, 80) & 0xFFFFFF, 0xFF0000u) << name;
        EXPECT_EQ(back.pixel(55, 45) & 0xFFFFFF, 0x0000FFu) << name;
    }
    EXPECT_FALSE(kit.Save_Image(img, (dir / "p.tif").string()));
    // Hard copies: a PDF, an SVG and an EPS page; the PostScript image data
    // start with the top-left pixel and the red square's row holds red.
    for (const char* name : {"p.pdf", "p.svg", "p.ps"}) ASSERT_TRUE(kit.Save_Hard_Copy(img, (dir / name).string())) << name;
    auto read = [&](const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read("p.pdf").rfind("%PDF", 0), 0u);
    EXPECT_NE(read("p.svg").find("<svg"), std::string::npos);
    const std::string ps = read("p.ps");
    ASSERT_EQ(ps.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
    const std::size_t data = ps.find("colorimage\n");
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(ps.substr(data + 11, 6), "FFFFFF");
    std::string hex;
    for (std::size_t k = data + 11; k < ps.size() && ps[k] != '>'; ++k)
        if (ps[k] != '\n') hex += ps[k];
    ASSERT_EQ(hex.size(), 100u * 100u * 6u);
    EXPECT_EQ(hex.substr((80 * 100 + 20) * 6, 6), "FF0000");  // pixel (20, 80)
    EXPECT_FALSE(kit.Save_Hard_Copy(img, (dir / "p.wmf").string()));
    std::filesystem::remove_all(dir);
    kit.Destroy_Image(img);
    kit.Close();
}

TEST(Qt_Plot_Graphics, MenuBarReplacedAndRestoredAtRunTime) {
    Qt_Kit& kit = Shared_Kit();
    const Menu first{Popup("&File", {Command(1, "&Open")}), Command(2, "&Plot")};
    const Menu second{Popup("&View", {Command(11, "Contour", true), Command(12, "Filled")}), Command(13, "E&xit")};
    kit.Open_Main_Window(Main_Window_Spec{"Menus", 0.5, true, first, 320, 240});
    kit.Replace_Menu(second);
    kit.Set_Title("Plot: a map");
    EXPECT_EQ(kit.Frame_Widget()->windowTitle().toStdString(), "Plot: a map");
    EXPECT_TRUE(kit.Menu_Check(11));
    kit.Set_Menu_Check(12, true);
    EXPECT_TRUE(kit.Menu_Check(12));
    kit.Set_Menu_Enabled(13, false);
    EXPECT_FALSE(kit.Menu_Enabled(13));
    kit.Replace_Menu(first);
    kit.Set_Menu_Enabled(2, false);
    EXPECT_FALSE(kit.Menu_Enabled(2));
    kit.Set_Popup_Enabled("&File", false);  // the popup of the new bar, not a deleted one
    kit.Close();
}

}  // namespace
}  // namespace LTCX_UI
