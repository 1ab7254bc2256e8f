// The views of a series on the Qt kit (offscreen), as PNG files read back:
// the smooth filled contour of six profiles in its "Minimun Z" colour
// where the grid is lowest and its "Maximum Z" colour where it is highest,
// and the 3D model of the grid in the model colour, lit.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>

#include "spectrel2006/plot/model3d.hpp"
#include "spectrel2006/plot/multi_grid.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace Spectrel2006;

QImage Saved(const QImage& image, const std::filesystem::path& path) {
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    return QImage(QString::fromStdString(path.string()));
}

TEST(QtGrid, FilledContourAndModelOfSixProfiles) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    LTCX_UI::Main_Window_Spec w;
    w.title = "grid";
    w.width = 800;
    w.height = 500;
    ASSERT_TRUE(kit.Open_Main_Window(w));
    auto s = std::make_unique<S_State>();
    Set_Default_Preferences(s->prefs);
    s->plot.XSpace = "2theta";
    // Six profiles rising along x and from profile to profile: lowest at
    // the first point of profile 1, highest at the last point of profile 6.
    for (int j = 1; j <= 6; ++j) {
        Diffraction_Pattern& d = s->store.Data(j);
        for (int i = 0; i < 60; ++i) {
            d.x.push_back(float(10 + i));
            d.y.push_back(float(10 * i + 100 * j));
        }
        d.temp_sample = float(10 * j);
    }
    s->store.nperfiles = 6;
    bool error = true;
    std::string message;
    Prepare_Grid_Multi(*s, 0, 100, 1, 6, error, message);
    ASSERT_FALSE(error) << message;
    s->prefs.Contour_Type = 4;
    plot_graph2dcontour(kit, *s, 10, 69, 1, 6);
    const auto dir = LTCX_Testing::Process_Scratch();
    const QImage* shown = kit.Window_Image(LTCX_UI::Main_Window);
    ASSERT_NE(shown, nullptr);
    const QImage img = Saved(*shown, dir / "spectrel2006_grid_contour.png");
    ASSERT_FALSE(img.isNull());
    // The frame is 0.15 .. 0.85 of the window; y runs up in the plot.
    const int x_low = int(0.15 * img.width()) + 4, x_high = int(0.85 * img.width()) - 4;
    const int y_low = int(0.85 * img.height()) - 4, y_high = int(0.15 * img.height()) + 4;
    EXPECT_EQ(img.pixel(x_low, y_low) & 0xFFFFFF, qRgb(50, 50, 235) & 0xFFFFFF);
    EXPECT_EQ(img.pixel(x_high, y_high) & 0xFFFFFF, qRgb(235, 50, 50) & 0xFFFFFF);

    // The model of a bump on the same grid (facets turned every way),
    // drawn by the shared rasteriser into an image of the Qt kit.
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < int(s->grid.Grid_Z.rows()); ++i)
            s->grid.Grid_Z(std::size_t(i), std::size_t(j)) =
                float(1000 * std::exp(-((i - 29) * (i - 29) / 60.0 + (j - 2.5) * (j - 2.5) / 3)));
    Build_Surface_Model(*s);
    const LTCX_UI::List_Id list = kit.New_Model_List();
    ASSERT_TRUE(LTCX_UI::Compile_Surface_Model(kit, s->model3d.Model, LTCX_UI::Render_Method::Flat, list));
    Set_View_Position(*s);
    Set_Light_Position(*s);
    const LTCX_UI::Image_Id image = kit.Create_Image({800, 600});
    kit.Select_Image(image);
    const LTCX_UI::View_Result drawn = kit.Draw_Model_View(list, LTCX_UI::Observer_View(s->model3d.View_Position, {0, 0, 0}, s->model3d.Light_Position,
                                                     2.2, 800, 600, LTCX_UI::Render_Method::Flat, {0.75f, 0.75f, 0.75f, 1}));
    EXPECT_GT(drawn.triangles, 500u) << LTCX_UI::ERR_UI_Mess;
    const QImage model = Saved(*kit.Image(image), dir / "spectrel2006_grid_model.png");
    ASSERT_FALSE(model.isNull());
    // Pixels of the model colour (160, 50, 192) scaled by their facets' light:
    // some bright, some darker, none brighter than the colour.
    int lit = 0;
    double brightest = 0, darkest = 1;
    for (int y = 0; y < model.height(); ++y)
        for (int x = 0; x < model.width(); ++x) {
            const QRgb p = model.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            if (r == g && g == b) continue;  // background, rods, labels
            const double f = r / 160.0;
            if (std::abs(g - 50 * f) > 2 || std::abs(b - 192 * f) > 2) continue;
            ++lit;
            brightest = std::max(brightest, f);
            darkest = std::min(darkest, f);
        }
    EXPECT_GT(lit, 5000) << std::hex << model.pixel(400, 300) << " " << model.pixel(300, 350);
    EXPECT_LE(brightest, 1.0 + 1e-9);
    EXPECT_GT(brightest, 0.5);
    EXPECT_LT(darkest, brightest);
}

}  // namespace
