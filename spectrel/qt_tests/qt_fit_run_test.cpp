// A constant-wavelength fit drawn on the Qt kit, offscreen: five peaks
// made by the model, fitted from shifted start values; in the PNG picture
// the fitted curve's colour stands at the five tops and the difference
// curve stays on its zero line.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>

#include "math/tests/process_scratch.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/fitter/fit_run.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/rendering/draw_common.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Spectrel;

// True when a pixel at most r columns and r rows from (x, y) is strongly red or, with red false,
// green with little red and blue. The square is cut to the picture, so a point far outside it
// leaves nothing to search and gives false.
bool Colour_Near(const QImage& img, int x, int y, int r, bool red) {
    for (int j = std::max(0, y - r); j <= std::min(img.height() - 1, y + r); ++j)
        for (int i = std::max(0, x - r); i <= std::min(img.width() - 1, x + r); ++i) {
            const QColor c = img.pixelColor(i, j);
            if (red ? (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    : (c.green() > 100 && c.red() < 80 && c.blue() < 80))
                return true;
        }
    return false;
}

// The model behind both the made data and the fit's start, so the two differ only by what the test
// shifts. Fifteen values carry 1 as their second number: globals 3 to 5, the two backgrounds, and
// position and intensity of the five peaks.
Cw_Pik_Job Job() {
    Cw_Pik_Job j;
    j.ang_init = 15, j.ang_fin = 85, j.ncyc = 50, j.jobt = 2;
    j.lambda1 = j.lambda2 = 1.540598;
    const double g[9] = {0, 0, 0, 0.02, -0.01, 0.02, 0, 0.3, 0};
    for (int k = 0; k < 9; ++k) j.global[k] = {g[k], k >= 3 && k <= 5 ? 1 : 0};
    j.bg_pos = {15, 85}, j.bg = {{80, 1}, {108, 1}};
    for (double p : {22.3, 35.7, 48.1, 61.9, 77.4}) j.peaks.push_back({{{p, 1}, {200, 1}, {0, 0}, {0, 0}}});
    return j;
}

TEST(SpectrelQt, FittedCurveOverTheFivePeaksAndTheDifferenceOnItsLine) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Session s(kit);
    const fs::path dir = LTCX_Testing::Scratch_Path("spectrel_qt_fit");
    // A failed ASSERT returns before the removal at the end, so a folder left by such a run is
    // cleared here.
    fs::remove_all(dir);
    fs::create_directories(dir);
    s.environment = [d = dir.string()](const std::string& n) { return n == "SPECTREL" ? d : std::string(); };
    read_dimensions(s);
    allocate_arrays(s);
    allocate_tmp_arrays(s);
    init_param(s);
    rw_main(s, false);
    Spectrel_Params& st = s.st;
    st.working_directory = dir.string();
    Cw_Diffraction_Pv truth;
    Load_Cw_Job(truth, Job());
    std::vector<float> x, y;
    // 3501 points, 15 + 0.02 * 3500 = 85, cover just the job's range. Each angle is computed from
    // i, so rounding does not add up along the scan.
    for (int i = 0; i <= 3500; ++i) {
        const float t = 15.0f + 0.02f * float(i);
        float v = 0;
        sum_pv_peaks(truth, i + 1, t, v, {}, {});
        // Half a count off the model, up and down: the model's own pattern
        // would fit below chi2 1e-6, which counts as failed.
        v += i % 2 ? 0.5f : -0.5f;
        x.push_back(t), y.push_back(v);
    }
    st.X = {x}, st.Y = {y};
    st.nb_patterns = st.nb_plotted = 1, st.current_pattern = 1, st.trace_pattern = {true};
    st.data_file.resize(1);
    st.fit_data_file = (dir / "fit.dat").string();
    st.command_file_mode = true;
    Cw_Pik_Job start = Job();
    // Each position starts one scan step too high (22.3 becomes 22.32) and each intensity at 80 %
    // (200 becomes 160); truth keeps the unshifted values.
    for (auto& p : start.peaks) p.p[0].value += 0.02, p.p[1].value *= 0.8;
    Load_Cw_Job(s.fitter.cw, start);
    ASSERT_TRUE(cwl_profile_fitting(s));
    // The fitted curve and the difference (raised to 50) as patterns.
    Cw_Diffraction_Pv& m = s.fitter.cw;
    std::fill(m.vs.code.begin(), m.vs.code.end(), std::int16_t(0));
    std::vector<float> yc(x.size()), diff(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        sum_pv_peaks(m, int(i) + 1, x[i], yc[i], {}, {});
        // With the true values found again, only the half count is left, so this stays between
        // about 49.5 and 50.5.
        diff[i] = y[i] - yc[i] + 50.0f;
    }
    st.X = {x, x, x}, st.Y = {y, yc, diff};
    st.nb_patterns = st.nb_plotted = 3, st.trace_pattern = {true, true, true};
    // Colours go by position: data black, fit red, difference green. 160 * 256 puts 160 in the
    // second byte, the green one, above the 100 that Colour_Near asks for.
    st.pattern = {{0, 0, 0, 1, 1}, {255, 0, 0, 1, 2}, {160 * 256, 0, 0, 1, 2}};
    st.set_pattern = st.pattern;
    st.excluded.clear();
    st.screen_width = 1000, st.screen_height = 700, st.window_width = 0.8, st.window_height = 0.8;
    st.file_name = (dir / "fit.dat").string();
    Call(s, "dessin");
    const LTCX_UI::Pixel_Size size = Bitmap_Size(st);
    const LTCX_UI::Image_Id image = kit.Create_Image(size);
    Draw_Plot_Image(s, image, size);
    ASSERT_TRUE(kit.Save_Image(image, (dir / "fit.png").string()));
    kit.Destroy_Image(image);
    QImage png((dir / "fit.png").string().c_str());
    ASSERT_FALSE(png.isNull());
    png = png.convertToFormat(QImage::Format_RGB32);
    const Plot_State& g = s.plot;
    for (double p : {22.3, 35.7, 48.1, 61.9, 77.4}) {
        // The peaks lie on scan points, so the window holds five of them, up to 0.04 either side.
        float top = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::fabs(x[i] - p) < 0.05) top = std::max(top, yc[i]);
        // To_X and To_Y give fractions of the picture, so 0.5 of a width of 1000 is column 500.
        const int px = int(std::lround(Draw::To_X(g, p) * png.width()));
        EXPECT_TRUE(Colour_Near(png, px, int(std::lround(Draw::To_Y(g, top) * png.height())), 3, true)) << p;
        // The difference on its line at 50, nowhere near the middle of the peak.
        EXPECT_TRUE(Colour_Near(png, px, int(std::lround(Draw::To_Y(g, 50.0) * png.height())), 3, false)) << p;
        // A difference curve still holding the peak would pass near here: a top of 300 over a
        // background of roughly 100 gives 50 + 0.5 * 200 = 150.
        EXPECT_FALSE(Colour_Near(png, px, int(std::lround(Draw::To_Y(g, 50.0 + 0.5 * (top - 100)) * png.height())), 2,
                                 false))
            << p;
    }
    fs::remove_all(dir);
}

}  // namespace
