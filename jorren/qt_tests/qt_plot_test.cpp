// The plot window on the Qt kit (offscreen): a layer of two Gaussians with
// 10 line levels, saved as PNG and its pixels checked on the circles where
// the map has each level's value.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>

#include "crystal/cell.hpp"
#include "jorren/jorren.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

namespace fs = std::filesystem;

constexpr double Width = 120.0;  // exp(-Width r^2) about each centre
constexpr double Centre_1 = 0.27, Centre_2 = 0.73;

double Density(double x, double y) {
    return std::exp(-Width * ((x - Centre_1) * (x - Centre_1) + (y - 0.5) * (y - 0.5))) +
           std::exp(-Width * ((x - Centre_2) * (x - Centre_2) + (y - 0.5) * (y - 0.5)));
}

TEST(QtPlot, ContourLevelsOnTheirCirclesAndBackgroundOutside) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const fs::path dir = LTCX_Testing::Scratch_Path("jorren_qt_plot");
    fs::create_directories(dir);
    Jorren::Jorren_State s(kit);
    Jorren::Fourier_Map& m = s.map;
    const int n = 64;
    m.nx = n, m.ny = n, m.nz = 2;
    ASSERT_TRUE(Jorren::Allocate_Map_Arrays(s));
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) m.rho[std::size_t(i + n * (j + n * k))] = float(Density(double(i) / n, double(j) / n));
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, m.cell));
    for (std::size_t a = 0; a < 3; ++a) s.plot.limit_min[a] = 0.0f, s.plot.limit_max[a] = 1.0f;
    s.plot.limit_step = {1.0f / n, 1.0f / n, 0.5f};
    Jorren::Build_Plot_Map(s);
    m.map_loaded = true;
    kit.Open_Main_Window({"Jorren Program", 0.7, true, Jorren::Main_Menu(), 800, 600});
    s.plot.mode = 1;
    s.plot.n_levels = 10;
    s.plot.level_line_width.fill(1);
    s.plot.background_colour = 0;
    s.plot.foreground_colour = 16777215;
    s.plot.bitmap = kit.Create_Image(kit.Window_Size(LTCX_UI::Main_Window));
    Jorren::Draw_Map(s);
    const fs::path png = dir / "plot.png";
    ASSERT_TRUE(kit.Save_Image(s.plot.bitmap, png.string()));
    const QImage img(QString::fromStdString(png.string()));
    ASSERT_FALSE(img.isNull());
    const LTCX_UI::Pixel_Size size{img.width(), img.height()};
    const LTCX_UI::Drawing_State& st = kit.State();
    auto pixel_of = [&](double x, double y) { return st.Graphics_To_Pixel(st.Plot_To_Graphics({x, y}), size); };
    auto colour_near = [&](LTCX_UI::Point p, QRgb want) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = int(p.x) + dx, y = int(p.y) + dy;
                if (img.rect().contains(x, y) && (img.pixel(x, y) & 0xFFFFFF) == want) return true;
            }
        return false;
    };
    // The lowest value is about 0 and the highest that of a centre node.
    const double hi = *std::max_element(m.rho.begin(), m.rho.end());
    const double lo = *std::min_element(m.rho.begin(), m.rho.end());
    for (int k = 1; k <= 10; ++k) {
        const double level = lo + (hi - lo) * k / 11.0;
        const double r = std::sqrt(-std::log(level) / Width);  // the other Gaussian is negligible here
        const LTCX_UI::Colour c = Jorren::Level_Colour(s.plot, k);
        const QRgb want = (QRgb(c.red) << 16) | (QRgb(c.green) << 8) | c.blue;
        int found = 0;
        for (int a = 0; a < 8; ++a) {  // the left half of the left circle, away from the other centre
            const double t = M_PI / 2 + M_PI * a / 7.0;
            found += colour_near(pixel_of(Centre_1 + r * std::cos(t), 0.5 + r * std::sin(t)), want) ? 1 : 0;
        }
        EXPECT_GE(found, 7) << "level " << k;
    }
    // Outside every contour: the background (black).
    for (const auto& [x, y] : {std::pair{0.5, 0.15}, {0.5, 0.85}, {0.1, 0.9}, {0.9, 0.1}}) {
        const auto p = pixel_of(x, y);
        EXPECT_EQ(img.pixel(int(p.x), int(p.y)) & 0xFFFFFF, 0u) << x << " " << y;
    }
    // The hard copies of the same view.
    for (const char* name : {"plot.pdf", "plot.svg", "plot.ps"}) {
        ASSERT_TRUE(kit.Save_Hard_Copy(s.plot.bitmap, (dir / name).string())) << name;
        EXPECT_GT(fs::file_size(dir / name), 1000u) << name;
    }
    kit.Destroy_Image(s.plot.bitmap);
    kit.Close();
    fs::remove_all(dir);
}

// The layer sweep runs on the Qt kit's timer: every layer shown in turn,
// the last kept, the timer stopped.
TEST(QtPlot, SimulationShowSweepsTheLayersOnTheKitsTimer) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Jorren::Jorren_State s(kit);
    Jorren::Fourier_Map& m = s.map;
    const int n = 8;
    m.nx = n, m.ny = n, m.nz = 4;
    ASSERT_TRUE(Jorren::Allocate_Map_Arrays(s));
    for (std::size_t q = 0; q < m.rho.size(); ++q) m.rho[q] = float(q % 7);
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, m.cell));
    for (std::size_t a = 0; a < 3; ++a) s.plot.limit_min[a] = 0.0f, s.plot.limit_max[a] = 1.0f;
    s.plot.limit_step = {1.0f / n, 1.0f / n, 0.25f};
    Jorren::Build_Plot_Map(s);
    m.map_loaded = true;
    kit.Open_Main_Window({"Jorren Program", 0.7, true, Jorren::Main_Menu(), 400, 300});
    s.plot.bitmap = kit.Create_Image(kit.Window_Size(LTCX_UI::Main_Window));
    EXPECT_TRUE(Jorren::Plot_Command_Dispatch(s, Jorren::Cmd_Simulation));
    EXPECT_EQ(s.plot.layer_z, 5);
    kit.Destroy_Image(s.plot.bitmap);
    kit.Close();
}

}  // namespace
