// Granulated cells, the surface's shadings and the 3D line stack.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/grid_views.hpp"

namespace LTCX_UI {
namespace {

TEST(Grid_Views, GranulatedBlocksCoverTheGridInTheBandOfTheirMean) {
    // 5 x 3 nodes, value = i: 4 x 2 cells. Granularity 2: 2 x 2 blocks of
    // 2 x 1 cells; block means 1 and 3 (columns 0..2 and 2..4).
    std::vector<double> v;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 5; ++i) v.push_back(i);
    Grid_Values g{Values(std::span<const double>(v)), 5, 3, 0, 0, 1, 1};
    const std::vector<double> levels{2};
    const std::vector<Colour> colours{{0, 0, 255}, {255, 0, 0}};
    Polygon_Batch b;
    Granulated_Cells(g, 2, levels, colours, b);
    ASSERT_EQ(b.counts.size(), 4u);
    double area = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const Point p0 = b.points[4 * k], p2 = b.points[4 * k + 2];
        area += (p2.x - p0.x) * (p2.y - p0.y);
        EXPECT_EQ(b.colours[k], p0.x < 1 ? colours[0] : colours[1]);
    }
    EXPECT_DOUBLE_EQ(area, 4 * 2);
    // More blocks asked than cells: one block a cell.
    b.Clear();
    Granulated_Cells(g, 50, levels, colours, b);
    EXPECT_EQ(b.counts.size(), 8u);
}

TEST(Grid_Views, FacingFactorIsTheCosineToTheViewDirection) {
    // A plane z = x tan(a) seen along z: cos a.
    for (double a : {0.0, 30.0, 60.0}) {
        const double t = std::tan(a * std::acos(-1.0) / 180);
        EXPECT_NEAR(Facing_Factor({1, 0, t}, {0, 1, 0}, {0, 0, 1}), std::cos(a * std::acos(-1.0) / 180), 1e-12);
        EXPECT_NEAR(Facing_Factor({1, 0, t}, {0, 1, 0}, {0, 0, -3}), std::cos(a * std::acos(-1.0) / 180), 1e-12);
    }
    EXPECT_EQ(Facing_Factor({1, 0, 0}, {2, 0, 0}, {0, 0, 1}), 0.0);  // degenerate
    EXPECT_EQ(Blend({0, 0, 0}, {200, 100, 50}, 0.5), (Colour{100, 50, 25}));
    EXPECT_EQ(Scaled({200, 100, 50}, 0.5), (Colour{100, 50, 25}));
}

TEST(Grid_Views, ShadingsColourTheCellsByTheirModes) {
    // A ramp along x, seen from straight above: every cell faces the
    // viewer alike, so the lit modes scale all colours by one factor. In
    // the unit cube the ramp rises 1 over 1: 45 degrees.
    std::vector<float> v;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 5; ++i) v.push_back(float(i));
    Grid_Values g{Values(std::span<const float>(v)), 5, 3, 0, 0, 1, 1};
    Surface_View view;
    view.azimuth = 0;
    view.elevation = 90;
    view.z_min = 0;
    view.z_max = 4;
    const Colour low{0, 0, 200}, high{200, 0, 0};
    Surface_Scratch w;
    auto colours = [&](Surface_Shading s) {
        Polygon_Batch b;
        Shaded_Surface_Polygons(g, view, s, low, high, 4, b, w);
        EXPECT_EQ(b.counts.size(), 8u);
        return b.colours;
    };
    for (Colour c : colours(Surface_Shading::Uniform)) EXPECT_EQ(c, Scaled(low, 0.3 + 0.7 * (1 / std::sqrt(2.0))));
    // Graduated: the cells of mean 0.5, 1.5, 2.5, 3.5 in bands 0 to 3.
    std::vector<Colour> seen;
    for (Colour c : colours(Surface_Shading::Graduated)) seen.push_back(c);
    for (int band = 0; band < 4; ++band)
        EXPECT_EQ(std::count(seen.begin(), seen.end(), Blend(low, high, band / 3.0)), 2) << band;
    // Variable: the colour of each cell's mean height.
    std::vector<Colour> var = colours(Surface_Shading::Variable);
    for (double mean : {0.5, 1.5, 2.5, 3.5})
        EXPECT_EQ(std::count(var.begin(), var.end(), Blend(low, high, mean / 4)), 2) << mean;
}

TEST(Grid_Views, StackLinesAreProjectedInsideTheBox) {
    Stack_Box box;
    box.x_min = 10;
    box.x_max = 20;
    box.y_min = 0;
    box.y_max = 3;
    box.view.azimuth = 0;
    box.view.elevation = 0;
    box.view.z_min = 0;
    box.view.z_max = 100;
    const std::vector<float> x{10, 15, 20}, z{0, 100, 500};
    std::vector<Segment> out;
    Stack_Line_Segments(box, 1, x, z, out);
    ASSERT_EQ(out.size(), 2u);
    // Seen from the front, unturned: x across and the value up, each a unit
    // of the cube scaled by 1.1547; a value above the box stays on its top.
    EXPECT_NEAR(out[0].x1, -0.5 * 1.1547, 1e-9);
    EXPECT_NEAR(out[0].y1, -0.5 * 1.1547, 1e-9);
    EXPECT_NEAR(out[1].x2, 0.5 * 1.1547, 1e-9);
    EXPECT_NEAR(out[1].y2, 0.5 * 1.1547, 1e-9);
    out.clear();
    Stack_Box_Edges(box, out);
    EXPECT_EQ(out.size(), 12u);
}

}  // namespace
}  // namespace LTCX_UI
