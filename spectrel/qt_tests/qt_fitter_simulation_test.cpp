// The profile simulation of three K-alpha doublets drawn on the Qt kit,
// offscreen: the simulated curve (profile.som, loaded as the pattern) in
// its colour at the three peak tops of the PNG picture, and the plot's
// background colour between the peaks above the curve.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "math/profile_finger.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/rendering/draw_common.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/qt_tests/plot_shot.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

namespace fs = std::filesystem;

// A red pixel within r pixels of (x, y).
bool Red_Near(const QImage& img, int x, int y, int r) {
    for (int j = std::max(0, y - r); j <= std::min(img.height() - 1, y + r); ++j)
        for (int i = std::max(0, x - r); i <= std::min(img.width() - 1, x + r); ++i) {
            const QColor c = img.pixelColor(i, j);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) return true;
        }
    return false;
}

TEST(SpectrelQt, SimulatedDoubletsDrawnWithTheirTops) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    const fs::path dir = Spectrel::Testing::Start_In_Folder(s, "spectrel_qt_simulation");
    Spectrel::Spectrel_Params& st = s.st;
    st.working_directory = dir.string();
    // Three peaks at 25, 30 and 35 degrees over a flat background, doublets.
    Spectrel::Cw_Diffraction_Pv& m = s.fitter.cw;
    Spectrel::set_nampar(m, 2, 3);
    m.vs.pv[0] = 0.5f, m.vs.pv[5] = 0.01f, m.vs.pv[7] = 0.3f;
    m.bg_pos[0] = 20, m.bg_pos[1] = 40, m.vs.pv[9] = m.vs.pv[10] = 10.0f;
    const float pos[3] = {25, 30, 35}, inten[3] = {100, 150, 120};
    for (int k = 0; k < 3; ++k) m.vs.pv[std::size_t(11 + 4 * k)] = pos[k], m.vs.pv[std::size_t(12 + 4 * k)] = inten[k];
    m.fit_mode = 3, m.lambda_ratio = 1.544390f / 1.540598f;
    m.Ang_init = 20, m.Ang_fin = 40;
    ASSERT_TRUE(Spectrel::cwl_profile_simulation(s));
    std::vector<float> x, y;
    std::ifstream in(dir / "profile.som");
    for (float a = 0, b = 0; in >> a >> b;) x.push_back(a), y.push_back(b);
    ASSERT_GT(x.size(), 1000u);
    st.X = {x}, st.Y = {y};
    st.nb_patterns = st.nb_plotted = 1, st.trace_pattern = {true};
    st.pattern = {{255, 0, 0, 1, 2}};
    st.set_pattern = st.pattern;
    st.screen_width = 1000, st.screen_height = 700, st.window_width = 0.8, st.window_height = 0.8;
    st.file_name = (dir / "profile.som").string();
    Spectrel::Call(s, "dessin");
    const LTCX_UI::Pixel_Size size = Spectrel::Bitmap_Size(st);
    const LTCX_UI::Image_Id image = kit.Create_Image(size);
    Spectrel::Draw_Plot_Image(s, image, size);
    ASSERT_TRUE(kit.Save_Image(image, (dir / "simulation.png").string()));
    kit.Destroy_Image(image);
    QImage png((dir / "simulation.png").string().c_str());
    ASSERT_FALSE(png.isNull());
    png = png.convertToFormat(QImage::Format_RGB32);
    const Spectrel::Plot_State& g = s.plot;
    for (int k = 0; k < 3; ++k) {
        // The simulated top (the highest point within a width of the peak).
        float top = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::fabs(x[i] - pos[k]) < 0.05f) top = std::max(top, y[i]);
        const int px = int(std::lround(Spectrel::Draw::To_X(g, pos[k]) * png.width()));
        const int py = int(std::lround(Spectrel::Draw::To_Y(g, top) * png.height()));
        EXPECT_TRUE(Red_Near(png, px, py, 3)) << pos[k];
        // Well above the top, no curve.
        EXPECT_FALSE(Red_Near(png, px + 40, py - 40, 3)) << pos[k];
    }
    fs::remove_all(dir);
}

}  // namespace
