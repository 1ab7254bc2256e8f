// The profile plot on the Qt kit, offscreen: kv2k refines the bundled
// corundum example for one cycle, the plotter reads its profile file and
// draws it into a 1600 x 1000 picture saved as PNG; the pixels show the
// observed points, the calculated curve, the difference below them, the tick
// row where the row rule puts it and the frame.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "spectrel/io/io.hpp"
#include "spectrel/kv2k_tests/kv2k_run.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

namespace fs = std::filesystem;
using Spectrel::Session;

// The rows of a profile plot placed by their rule, worked out here on its
// own: base = ymin - 0.05 range of the observed and calculated values in the
// window; the ticks of the one phase at base - 1.2 range / 20; the
// difference, about its mean, at base - range (phases + 1) / 20 less its
// largest deviation from the mean.
struct Rows {
    double tick_y = 0;
};
Rows Place_Rows(Session& s) {
    auto& st = s.st;
    const std::size_t n = std::min(st.Y[0].size(), st.Y[1].size());
    double lo = 1e30, hi = -1e30;
    for (std::size_t i = 0; i < n; ++i) {
        lo = std::min({lo, double(st.Y[0][i]), double(st.Y[1][i])});
        hi = std::max({hi, double(st.Y[0][i]), double(st.Y[1][i])});
    }
    const double range = hi - lo, base = lo - 0.05 * range;
    double mean = 0;
    for (std::size_t i = 0; i < n; ++i) mean += st.Y[0][i] - st.Y[1][i];
    mean /= double(n);
    double dev = 0;
    for (std::size_t i = 0; i < n; ++i) dev = std::max(dev, std::fabs(st.Y[0][i] - st.Y[1][i] - mean));
    const double level = base - range * 2 / 20 - dev;
    st.Y[2].resize(n);
    for (std::size_t i = 0; i < n; ++i) st.Y[2][i] = float(st.Y[0][i] - st.Y[1][i] - mean + level);
    Rows r;
    r.tick_y = base - 1.2 * range / 20;
    for (float& y : st.Y[3]) y = float(r.tick_y);
    return r;
}

// A pixel of that colour within d pixels of (x, y).
bool Colour_Near(const QImage& im, double x, double y, QRgb c, int d) {
    for (int j = int(y) - d; j <= int(y) + d; ++j)
        for (int i = int(x) - d; i <= int(x) + d; ++i)
            if (i >= 0 && j >= 0 && i < im.width() && j < im.height() && (im.pixel(i, j) & 0xFFFFFF) == (c & 0xFFFFFF))
                return true;
    return false;
}

TEST(SpectrelQtPlot, TheRefinementsProfileOnScreen) {
    Korvel::Testing::Temp_Folder folder{"spectrel_qt_prf_plot"};
    std::string kvc = Spectrel::Testing::Corundum_Control_File();
    kvc.replace(kvc.find("\n 15  0.10"), 4, "\n  1");  // one cycle is enough
    Korvel::Job_State job;
    std::string console;
    ASSERT_EQ(Spectrel::Testing::Run_Corundum(kvc, job, console), 0) << console;

    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Session s(kit);
    Rows rows;
    s.routines["position_y3y4"] = [&rows](Session& ss, std::string_view) { rows = Place_Rows(ss); };
    s.st.command_line_mode = true;  // no reading box
    s.st.file_name = (fs::current_path() / "corundum_xray.prf").string();
    s.st.format_number = 101;
    Spectrel::lecture_rietveld_file(s);
    ASSERT_TRUE(s.st.read_ok);
    ASSERT_GE(s.st.nb_patterns, 4);
    ASSERT_GT(s.st.Y[3].size(), 10u);
    s.st.trace_pattern.assign(16, false);
    for (int p = 0; p < 4; ++p) s.st.trace_pattern[std::size_t(p)] = true;
    const LTCX_UI::Colour obs{255, 0, 0}, calc{0, 0, 0}, diff{0, 0, 255}, tick{0, 160, 0}, frame{200, 0, 200};
    s.st.PRF_pattern.assign(16, {});
    s.st.PRF_pattern[0] = {int(RGB_Number(obs)), 2, 2.0f, 0, 1};
    s.st.PRF_pattern[1] = {int(RGB_Number(calc)), 0, 0.0f, 1, 1};
    s.st.PRF_pattern[2] = {int(RGB_Number(diff)), 0, 0.0f, 1, 1};
    s.st.PRF_pattern[3] = {int(RGB_Number(tick)), 8, 3.0f, 0, 1};
    s.st.frame_colour = frame;
    s.st.frame_width = 0.7;
    s.st.file_read_ok = true;
    Call(s, "position_y3y4");
    ASSERT_TRUE(kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1600, 1000}));
    Spectrel::dessin(s);
    const LTCX_UI::Pixel_Size size{1600, 1000};
    const LTCX_UI::Image_Id image = kit.Create_Image(size);
    Spectrel::Draw_Plot_Image(s, image, size);
    ASSERT_TRUE(kit.Save_Image(image, "corundum_xray_plot.png"));
    const QImage shot(QString::fromStdString((fs::current_path() / "corundum_xray_plot.png").string()));
    ASSERT_EQ(shot.width(), 1600);
    ASSERT_EQ(shot.height(), 1000);

    const Spectrel::Plot_State& g = s.plot;
    auto px = [&](double X) { return ((X - g.x_origin) * g.x_scale + g.x_left_frame) * 1600; };
    auto py = [&](double Y) { return (g.y_bottom_frame - (Y - g.y_origin) * g.y_scale) * 1000; };
    const std::size_t n = s.st.X[0].size();
    int obs_found = 0, calc_found = 0, diff_found = 0, diff_below = 0, samples = 0;
    double obs_lowest = 0;
    for (std::size_t i = 0; i < n; ++i) obs_lowest = std::max(obs_lowest, py(s.st.Y[0][i]));
    for (std::size_t i = 5; i + 5 < n; i += n / 60) {
        ++samples;
        obs_found += Colour_Near(shot, px(s.st.X[0][i]), py(s.st.Y[0][i]), qRgb(255, 0, 0), 2);
        calc_found += Colour_Near(shot, px(s.st.X[1][i]), py(s.st.Y[1][i]), qRgb(0, 0, 0), 1);
        diff_found += Colour_Near(shot, px(s.st.X[2][i]), py(s.st.Y[2][i]), qRgb(0, 0, 255), 1);
        diff_below += py(s.st.Y[2][i]) > obs_lowest;
    }
    EXPECT_GE(obs_found, samples * 9 / 10);
    EXPECT_GE(calc_found, samples * 8 / 10);  // where no observed mark covers it
    EXPECT_GE(diff_found, samples * 9 / 10);
    EXPECT_EQ(diff_below, samples);
    // The ticks of the reflections inside the observed range, at the row's height.
    int ticks = 0, ticks_found = 0;
    const double lo = *std::min_element(s.st.X[0].begin(), s.st.X[0].end()),
                 hi = *std::max_element(s.st.X[0].begin(), s.st.X[0].end());
    for (float x : s.st.X[3])
        if (x > lo && x < hi) {
            ++ticks;
            ticks_found += Colour_Near(shot, px(x), py(rows.tick_y), qRgb(0, 160, 0), 1);
        }
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(ticks_found, ticks);
    EXPECT_FALSE(Colour_Near(shot, px(lo + 0.5 * (hi - lo)), py(rows.tick_y) - 40, qRgb(0, 160, 0), 2));
    // The frame on its four sides.
    for (auto [x, y] : {std::pair{g.x_left_frame, 0.5}, {g.x_right_frame, 0.5}, {0.5, g.y_top_frame},
                        {0.5, g.y_bottom_frame}})
        EXPECT_TRUE(Colour_Near(shot, x * 1600, y * 1000, qRgb(200, 0, 200), 2)) << x << " " << y;
    kit.Destroy_Image(image);
}

}  // namespace
