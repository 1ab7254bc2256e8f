// A PANalytical file of three scans read into three slots and drawn on the Qt
// kit, offscreen, into a 1600 x 1000 picture saved as PNG: each scan's colour
// lies on that scan's points, and nowhere in the columns no point of its
// scan reaches.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "spectrel/io/io.hpp"
#include "spectrel/qt_tests/plot_shot.hpp"

namespace {

namespace fs = std::filesystem;
constexpr int Width = 1600, Height = 1000;

struct Scan_Text {
    double start, end;
    int points;
    double level;  // counts about which the scan swings
};

// Counts of point i of a scan: a slow swing about its level, well apart from
// the other scans' levels so the three curves never cross.
int Counts(const Scan_Text& sc, int i) { return int(std::lround(sc.level + 150.0 * std::sin(0.05 * i))); }

std::string Xrdml(const std::vector<Scan_Text>& scans) {
    std::string t =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xrdMeasurements status=\"Completed\">\n"
        "<xrdMeasurement measurementType=\"Scan\">\n<usedWavelength intended=\"K-Alpha 1 and 2\">\n"
        "<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n"
        "<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n</usedWavelength>\n";
    for (const Scan_Text& sc : scans) {
        char head[400];
        std::snprintf(head, sizeof head,
                      "<scan scanAxis=\"Gonio\">\n<dataPoints>\n<positions axis=\"2Theta\" unit=\"deg\">\n"
                      "<startPosition>%.6f</startPosition>\n<endPosition>%.6f</endPosition>\n</positions>\n"
                      "<commonCountingTime unit=\"seconds\">1.0000</commonCountingTime>\n",
                      sc.start, sc.end);
        t += head;
        t += "<intensities unit=\"counts\">";
        for (int i = 0; i < sc.points; ++i) t += (i ? " " : "") + std::to_string(Counts(sc, i));
        t += "</intensities>\n</dataPoints>\n</scan>\n";
    }
    return t + "</xrdMeasurement>\n</xrdMeasurements>\n";
}

// A pixel of that colour anywhere in the columns [a, b] and rows [top, bottom].
bool Colour_In_Box(const QImage& im, int a, int b, int top, int bottom, QRgb c) {
    for (int i = std::max(a, 0); i <= std::min(b, im.width() - 1); ++i)
        for (int j = std::max(top, 0); j <= std::min(bottom, im.height() - 1); ++j)
            if ((im.pixel(i, j) & 0xFFFFFF) == (c & 0xFFFFFF)) return true;
    return false;
}

TEST(SpectrelQtXrdml, ThreeScansInTheirColours) {
    const fs::path dir = LTCX_Testing::Scratch_Path("spectrel_qt_xrdml_scans");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::vector<Scan_Text> scans{{10, 20, 201, 1000}, {15, 30, 301, 3000}, {25, 40, 151, 5000}};
    const fs::path file = dir / "three.xrdml";
    std::ofstream(file) << Xrdml(scans);

    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    s.environment = [d = dir.string()](const std::string& n) { return n == "SPECTREL" ? d : std::string(); };
    s.st.spectrel_directory = dir.string();
    Spectrel::init_param(s);
    s.st.command_line_mode = true;  // no reading box
    s.st.data_cps_given = true;     // no counts-or-cps question
    s.st.file_name = file.string();
    s.st.format_number = 58;  // every scan into its own slot
    Spectrel::lecture_fichier(s);
    ASSERT_TRUE(s.st.read_ok);
    ASSERT_EQ(s.st.nb_patterns, 3);
    for (int p = 1; p <= 3; ++p) {
        const Scan_Text& sc = scans[std::size_t(p - 1)];
        ASSERT_EQ(s.st.X_Of(p).size(), std::size_t(sc.points)) << p;
        EXPECT_NEAR(s.st.X_Of(p).front(), sc.start, 1e-4) << p;
        EXPECT_NEAR(s.st.X_Of(p).back(), sc.end, 1e-4) << p;
        for (int i : {0, sc.points / 2, sc.points - 1})  // one second a point: counts as read
            EXPECT_FLOAT_EQ(s.st.Y_Of(p)[std::size_t(i)], float(Counts(sc, i))) << p << " " << i;
    }

    // The colour table of the patterns: three colours no other part of the
    // plot uses, drawn as lines.
    const LTCX_UI::Colour colours[3] = {{220, 20, 60}, {0, 160, 90}, {30, 60, 220}};
    const QImage shot = Spectrel::Testing::Draw_In_Colours(s, kit, colours, Width, Height, dir / "three_scans.png");
    ASSERT_EQ(shot.width(), Width);
    ASSERT_EQ(shot.height(), Height);

    const Spectrel::Plot_State& g = s.plot;
    auto px = [&](double X) { return ((X - g.x_origin) * g.x_scale + g.x_left_frame) * Width; };
    auto py = [&](double Y) { return (g.y_bottom_frame - (Y - g.y_origin) * g.y_scale) * Height; };
    const double left = g.x_left_frame * Width, right = g.x_right_frame * Width;
    const double top = g.y_top_frame * Height, bottom = g.y_bottom_frame * Height;
    for (int p = 1; p <= 3; ++p) {
        const std::vector<float>&X = s.st.X_Of(p), &Y = s.st.Y_Of(p);
        const QRgb c = qRgb(colours[p - 1].red, colours[p - 1].green, colours[p - 1].blue);
        int samples = 0, found = 0;
        for (std::size_t i = 2; i + 2 < X.size(); i += X.size() / 40) {
            const double x = px(X[i]), y = py(Y[i]);
            // All three scans fit inside the frame.
            ASSERT_TRUE(x > left - 1 && x < right + 1 && y > top - 1 && y < bottom + 1) << p << " " << X[i] << " " << Y[i];
            ++samples;
            found += Spectrel::Testing::Colour_Near(shot, x, y, c, 2);
        }
        EXPECT_GE(found, samples * 9 / 10) << "scan " << p << ": " << found << " of " << samples;
        // Nowhere beyond the columns of its own points in the band of its
        // counts (a few pixels of slack).
        const Scan_Text& sc = scans[std::size_t(p - 1)];
        const int band_top = int(py(sc.level + 200)), band_bottom = int(py(sc.level - 200));
        EXPECT_FALSE(Colour_In_Box(shot, 0, int(px(X.front())) - 4, band_top, band_bottom, c)) << "scan " << p;
        EXPECT_FALSE(Colour_In_Box(shot, int(px(X.back())) + 4, Width - 1, band_top, band_bottom, c)) << "scan " << p;
        // Nor in the bands of the other scans.
        for (const Scan_Text& other : scans) {
            if (&other == &sc) continue;
            EXPECT_FALSE(Colour_In_Box(shot, 0, Width - 1, int(py(other.level + 200)), int(py(other.level - 200)), c))
                << "scan " << p;
        }
    }
    Spectrel::Testing::Remove_Keeping_Pictures(dir);
}

}  // namespace
