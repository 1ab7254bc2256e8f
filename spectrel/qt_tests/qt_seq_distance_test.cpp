// A distance over a sequential run of 12 data files drawn on the Qt kit,
// offscreen, from a gathered distance file: the marker's colour at the 12
// points and error-bar pixels above and below each; the picture is kept
// as a PNG.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "math/tests/process_scratch.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/seq/seq_curves.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

namespace fs = std::filesystem;

// Listing i: one table of two distances, the first 2.0 + 0.02 i (esd 0.03).
std::string Distance_File(int files) {
    char b[256];
    std::string t = "# Sequential Korvel: \n# Number of data files:    12\n";
    for (int i = 1; i <= files; ++i) {
        t += "   PROGRAM VALDRIS\n   Distances less than  3.0000\n";
        for (int k = 0; k < 8; ++k) t += " header\n";
        for (int d = 1; d <= 2; ++d) {
            std::snprintf(b, sizeof b, "%15s(%-6s - %-6s) %8.4f(300)", "", "Fe1", d == 1 ? "O1" : "O2", 2.0 + 0.02 * i);
            std::string l = b;
            l.resize(46, ' ');
            t += l + "( 0    0    0)\n";
        }
        t += " ==========\n";
    }
    return t;
}

TEST(SpectrelQtSeq, DistanceCurveWithErrorBars) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    const fs::path dir = LTCX_Testing::Scratch_Path("spectrel_qt_seq");
    fs::remove_all(dir);
    fs::create_directories(dir);
    s.environment = [d = dir.string()](const std::string& n) { return n == "SPECTREL" ? d : std::string(); };
    s.st.spectrel_directory = dir.string();
    Spectrel::init_param(s);
    Spectrel::Spectrel_Params& st = s.st;
    st.seq_dis_file = (dir / "run_1_seq.dis").string();
    std::ofstream(st.seq_dis_file) << Distance_File(12);
    ASSERT_TRUE(kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1200, 800}));
    // The list's choice made: the first distance into a fresh slot.
    ASSERT_TRUE(Spectrel::Open_Curve_Slot(s, {&st.seq_dis_file, &st.seq_dis_loaded, &st.current_distance}));
    st.current_distance = 1, st.nb_distances = 2;
    st.distance_labels = {"(Fe1  - O1_555)", "(Fe1  - O2_555)"};
    Spectrel::read_seq_dis_file(s);
    ASSERT_TRUE(st.read_ok);
    ASSERT_TRUE(st.error_bars);
    const long red = long(LTCX_UI::RGB_Number({220, 0, 0}));
    st.pattern[0] = {int(red), 5, 5.0f, 0, 1};
    st.set_pattern = st.pattern;
    Spectrel::dessin(s);
    const QImage im = kit.Window_Image(LTCX_UI::Main_Window)->copy();
    ASSERT_TRUE(im.save("spectrel_seq_distance.png"));
    const QRgb mark = qRgb(220, 0, 0);
    auto is_red = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            if ((im.pixel(x + dx, y) & 0xFFFFFF) == (mark & 0xFFFFFF)) return true;
        return false;
    };
    for (int i = 1; i <= 12; ++i) {
        const float y = 2.0f + 0.02f * float(i);
        EXPECT_NEAR(st.Y_Of(1)[std::size_t(i - 1)], y, 1e-5);
        const int px = int(std::lround(*Spectrel::get_coord_pixel(s, "X", float(i)) * im.width()));
        const int py = int(std::lround(*Spectrel::get_coord_pixel(s, "Y", y) * im.height()));
        EXPECT_TRUE(is_red(px, py)) << "marker at point " << i;
        // The bar reaches 0.03 above and below; look at 0.025.
        const int up = int(std::lround(*Spectrel::get_coord_pixel(s, "Y", y + 0.025f) * im.height()));
        const int down = int(std::lround(*Spectrel::get_coord_pixel(s, "Y", y - 0.025f) * im.height()));
        ASSERT_LT(up, py - 3);
        EXPECT_TRUE(is_red(px, up)) << "bar above point " << i;
        EXPECT_TRUE(is_red(px, down)) << "bar below point " << i;
    }
    fs::remove_all(dir);
}

}  // namespace
