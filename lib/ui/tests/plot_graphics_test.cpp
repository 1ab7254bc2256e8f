// Filled contours, polygon scan conversion, the legend key and image files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "ui/plot_graphics.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace LTCX_UI {
namespace {

TEST(Plot_Graphics, PolygonFillTakesThePixelsWhoseCentresLieInside) {
    std::vector<std::uint32_t> data(20 * 20, 0);
    Raster r{data.data(), 20, 20, 20};
    std::vector<double> scratch;
    // A right triangle with legs of 10 pixels: the centres (x + 0.5, y + 0.5)
    // below the diagonal are those with x + y <= 8, 9 + 8 + ... + 1 = 45.
    const std::vector<Point> tri{{0, 0}, {10, 0}, {0, 10}};
    Fill_Polygon(r, Whole(r), tri, 1, scratch);
    int n = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = (x + 0.5) + (y + 0.5) < 10;
            EXPECT_EQ(data[std::size_t(y * 20 + x)] == 1, inside) << x << " " << y;
            n += data[std::size_t(y * 20 + x)] == 1;
        }
    EXPECT_EQ(n, 45);
    // A clip box keeps the fill inside it; a degenerate polygon draws nothing.
    std::fill(data.begin(), data.end(), 0);
    Fill_Polygon(r, {2, 2, 4, 4}, tri, 1, scratch);
    int clipped = 0;
    for (auto v : data) clipped += v == 1;
    EXPECT_EQ(clipped, 4);
    Fill_Polygon(r, Whole(r), std::vector<Point>{{0, 0}, {5, 5}}, 2, scratch);
    for (auto v : data) EXPECT_NE(v, 2u);
}

TEST(Plot_Graphics, ManyVertexPolygonFillsByTheEvenOddRule) {
    // The area under a jagged curve of 400 points with its two feet, and a
    // star that crosses itself: every pixel centre against a direct
    // even-odd count over all the edges.
    std::vector<Point> area;
    for (int k = 0; k < 400; ++k) area.push_back({2 + 0.15 * k, 30 + 20 * std::sin(0.37 * k) * std::cos(0.05 * k)});
    area.push_back({area.back().x, 58});
    area.push_back({2, 58});
    std::vector<Point> star;
    for (int k = 0; k < 5; ++k) {
        const double a = 2 * 3.14159265358979 * (2 * k) / 5;
        star.push_back({32 + 25 * std::cos(a), 30 + 25 * std::sin(a)});
    }
    for (const std::vector<Point>* poly : {&area, &star}) {
        std::vector<std::uint32_t> data(64 * 64, 0);
        Raster r{data.data(), 64, 64, 64};
        Polygon_Scratch scratch;
        Fill_Polygon(r, Whole(r), *poly, 1, scratch);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                bool inside = false;
                const std::vector<Point>& p = *poly;
                for (std::size_t k = 0; k < p.size(); ++k) {
                    const Point& a = p[k];
                    const Point& b = p[(k + 1) % p.size()];
                    if ((a.y <= cy) != (b.y <= cy) && cx < a.x + (cy - a.y) / (b.y - a.y) * (b.x - a.x) + 1e-9)
                        inside = !inside;
                }
                EXPECT_EQ(data[std::size_t(y * 64 + x)] == 1, inside) << x << " " << y;
            }
    }
}

TEST(Plot_Graphics, FilledContoursColourEveryPieceByTheBandOfItsValues) {
    // f = x on a 5 x 3 grid: the bands are vertical strips, so every piece
    // lies between the two levels of its band.
    std::vector<double> f;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 5; ++i) f.push_back(i);
    const Grid_Values g{f, 5, 3, 0, 0, 1, 1};
    const std::vector<double> levels{0.5, 1.7, 3.2};
    const std::vector<Colour> colours{{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};
    Polygon_Batch batch;
    Filled_Contour_Polygons(g, levels, colours, batch);
    std::size_t first = 0;
    double area = 0;
    for (std::size_t k = 0; k < batch.counts.size(); ++k) {
        const int band = (batch.colours[k].red / 10) - 1;
        double a = 0;
        for (int v = 0; v < batch.counts[k]; ++v) {
            const Point& p = batch.points[first + std::size_t(v)];
            const Point& q = batch.points[first + std::size_t((v + 1) % batch.counts[k])];
            a += p.x * q.y - q.x * p.y;
            if (band > 0) {
                EXPECT_GE(p.x, levels[std::size_t(band) - 1] - 1e-12);
            }
            if (band < 3) {
                EXPECT_LE(p.x, levels[std::size_t(band)] + 1e-12);
            }
        }
        area += std::fabs(a) / 2;
        first += std::size_t(batch.counts[k]);
    }
    EXPECT_NEAR(area, 4.0 * 2.0, 1e-9);  // the pieces tile the grid
    EXPECT_EQ(Level_Band(0.1, levels), 0);
    EXPECT_EQ(Level_Band(1.7, levels), 2);
    EXPECT_EQ(Level_Band(9, levels), 3);
}

TEST(Plot_Graphics, RecordKeepsLevelsPolygonsAndLegendInOrder) {
    Recording_Kit kit;
    Contour_Level a{1.0, {255, 0, 0}, {2, Line_Pattern::Dashed}, {{0, 0, 1, 1}}};
    Contour_Level b{2.0, {0, 0, 255}, {}, {{0, 1, 1, 0}, {1, 1, 2, 2}}};
    const std::vector<Contour_Level> levels{a, b};
    kit.Plot_Contours(levels);
    ASSERT_EQ(kit.contour_levels.size(), 2u);
    EXPECT_EQ(kit.contour_levels[1].segments.size(), 2u);
    EXPECT_EQ(kit.contour_levels[0].colour, (Colour{255, 0, 0}));
    ASSERT_EQ(kit.Calls_Named("Plot_Contour_Level").size(), 2u);
    EXPECT_EQ(kit.Calls_Named("Plot_Contour_Level")[0], "Plot_Contour_Level(1, colour 255 0 0, width 2, dashed, 1 segments)");

    const std::vector<Legend_Entry> key{{"low", {1, 1, 1}}, {"high", {2, 2, 2}}};
    kit.Legend_Key(0.85, 0.1, 0.98, 0.9, key);
    const auto texts = kit.Calls_Named("Text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("\"low\""), std::string::npos);
    EXPECT_NE(texts[1].find("\"high\""), std::string::npos);

    const auto dir = LTCX_Testing::Scratch_Path("plot_graphics_test");
    std::filesystem::create_directories(dir);
    const Image_Id image = kit.Create_Image({100, 80});
    EXPECT_TRUE(kit.Save_Image(image, (dir / "a.png").string()));
    EXPECT_GT(std::filesystem::file_size(dir / "a.png"), 0u);
    EXPECT_FALSE(kit.Save_Image(image, (dir / "a.gif").string()));
    EXPECT_FALSE(kit.Save_Image(image + 7, (dir / "b.bmp").string()));
    std::filesystem::remove_all(dir);
}

TEST(Plot_Graphics, SurfaceProjectionAndFarthestCellsFirst) {
    // f = x + y on a 3 x 3 grid from 0 to 2: the cube spans x, y 0..2, z 0..4.
    std::vector<double> f;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) f.push_back(i + j);
    const Grid_Values g{f, 3, 3, 0, 0, 1, 1};
    double depth = 0;
    // Seen from straight above at azimuth 0 the grid is the plot, scaled by
    // 2 / sqrt 3 about its centre; the value does not move a point.
    const Surface_Projection top(g, {0, 90, 0, 4});
    const Point a = top.Project(2, 0, 3, depth);
    EXPECT_NEAR(a.x, 0.5 * 1.1547, 1e-9);
    EXPECT_NEAR(a.y, -0.5 * 1.1547, 1e-9);
    EXPECT_NEAR(depth, 0.25, 1e-9);  // (3 - 2) / 4 above the centre
    // From the side (elevation 0, azimuth 0) the value is the height and y the depth.
    const Surface_Projection side(g, {0, 0, 0, 4});
    const Point b = side.Project(1, 2, 4, depth);
    EXPECT_NEAR(b.x, 0, 1e-9);
    EXPECT_NEAR(b.y, 0.5 * 1.1547, 1e-9);
    EXPECT_NEAR(depth, -0.5, 1e-9);  // the far edge
    // Cells come far to near: at elevation 0 the row at y = 0 is nearest, last.
    Polygon_Batch batch;
    std::vector<std::pair<double, int>> order;
    const std::vector<double> levels{1.5, 2.5};
    const std::vector<Colour> colours{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    Surface_Polygons(g, {0, 0, 0, 4}, levels, colours, batch, order);
    ASSERT_EQ(batch.counts.size(), 4u);
    for (std::size_t k = 1; k < order.size(); ++k) EXPECT_LE(order[k - 1].first, order[k].first);
    EXPECT_LT(order.back().second, 3);  // a cell of the first row
    // Cell means 1, 2, 2, 3 in bands 0, 1, 1, 2.
    int bands = 0;
    for (const Colour& c : batch.colours) bands += c.red - 1;
    EXPECT_EQ(bands, 0 + 1 + 1 + 2);
}

}  // namespace
}  // namespace LTCX_UI
