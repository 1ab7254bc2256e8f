// Wide and broken lines on a raster, and the style's place in the record.
#include <gtest/gtest.h>

#include <vector>

#include "ui/recording_kit.hpp"
#include "ui/styled_line.hpp"

namespace LTCX_UI {
namespace {

// A white 40 x 40 raster together with its pixels. data comes before r because members are built
// in the order they are declared and r takes the address of the vector's buffer. A copied
// Canvas_40 would still draw into the buffer of the one it was copied from.
struct Canvas_40 {
    std::vector<std::uint32_t> data = std::vector<std::uint32_t>(40 * 40, 0xFFFFFFFFu);
    Raster r{data.data(), 40, 40, 40};
    // A pixel counts as set once it differs from the white background, whatever its colour. x and
    // y must lie in 0..39, as the index is not checked.
    int Set(int x, int y) const { return data[std::size_t(y * 40 + x)] != 0xFFFFFFFFu; }
};

TEST(Line_Style, WidthCoversParallelRowsAndColumns) {
    Canvas_40 c;
    // The ends lie on pixel centres, so width 3 at y = 20.5 is row 20 and one row on each side.
    // The loop looks two rows further out both ways for spill.
    Draw_Styled_Line(c.r, {0, 0, 40, 40}, {5.5, 20.5, 34.5, 20.5}, {0, false}, {3, Line_Pattern::Solid});
    for (int y = 17; y <= 23; ++y) EXPECT_EQ(c.Set(20, y), y >= 19 && y <= 21) << y;
    Canvas_40 v;  // a steep line widens across x
    Draw_Styled_Line(v.r, {0, 0, 40, 40}, {20.5, 5.5, 20.5, 34.5}, {0, false}, {2, Line_Pattern::Solid});
    // An even width has no middle column, so two set columns are counted without saying which
    // ones.
    int across = 0;
    for (int x = 15; x <= 25; ++x) across += v.Set(x, 20);
    EXPECT_EQ(across, 2);
}

TEST(Line_Style, DashesOfSixWithGapsOfFourAndExclusiveOrRestores) {
    Canvas_40 c;
    // The pattern starts with the line's first pixel: columns 0 to 5 set, 6 to 9 clear, and again
    // from column 10.
    Draw_Styled_Line(c.r, {0, 0, 40, 40}, {0.5, 10.5, 39.5, 10.5}, {0, false}, {1, Line_Pattern::Dashed});
    std::string row;
    for (int x = 0; x < 20; ++x) row += c.Set(x, 10) ? '#' : '.';
    EXPECT_EQ(row, "######....######....");
    // A copy taken with the dashed row in place, so the slanted line is inverted over a raster
    // that is not blank. The second pass undoes the first only if its dashes fall on the same
    // pixels.
    const auto before = c.data;
    for (int k = 0; k < 2; ++k)
        Draw_Styled_Line(c.r, {0, 0, 40, 40}, {3.5, 2.5, 30.5, 37.5}, {0x00FF0000u, true}, {3, Line_Pattern::Dashed});
    EXPECT_EQ(c.data, before);
}

TEST(Line_Style, RecordedAndKeptByTheKit) {
    Recording_Kit kit;
    EXPECT_EQ(kit.Current_Line_Style(), Line_Style{});
    kit.Set_Line_Style({3, Line_Pattern::Dashed});
    EXPECT_EQ(kit.Current_Line_Style(), (Line_Style{3, Line_Pattern::Dashed}));
    ASSERT_FALSE(kit.calls.empty());
    EXPECT_EQ(kit.calls.back(), "Set_Line_Style(3, dashed)");
}

}  // namespace
}  // namespace LTCX_UI

namespace LTCX_UI {
namespace {

TEST(Filled_Marker, ShapesCoverTheirAreaOnceAndExclusiveOrRestores) {
    struct Case {
        Marker_Shape shape;
        double area;  // of the shape in a 20 x 20 box; edge pixels whose centre is on it count
    };
    // In a box of side 20 the circle has radius 10, the diamond and the triangles cover half of
    // 400, and a regular octagon 2 (sqrt 2 - 1) * 400 = 331.4.
    for (const Case& c : {Case{Marker_Shape::Filled_Circle, 3.14159 * 100}, Case{Marker_Shape::Filled_Diamond, 200},
                          Case{Marker_Shape::Filled_Triangle_Up, 200}, Case{Marker_Shape::Filled_Triangle_Down, 200},
                          Case{Marker_Shape::Filled_Hexagon, 350}, Case{Marker_Shape::Filled_Octagon, 331.4}}) {
        std::vector<std::uint32_t> data(40 * 40, 0xFFFFFFFFu);
        Raster r{data.data(), 40, 40, 40};
        Fill_Marker(r, {0, 0, 40, 40}, {10, 10, 30, 30}, c.shape, 0, false);
        int n = 0;
        for (auto v : data) n += v != 0xFFFFFFFFu;
        // Edge pixels count whole or not at all, hence the 12 percent: for an area of 200, 176 to
        // 224 pixels pass.
        EXPECT_NEAR(n, c.area, 0.12 * c.area) << int(c.shape);
        const auto before = data;
        Fill_Marker(r, {0, 0, 40, 40}, {3, 5, 17, 16}, c.shape, 0x0000FF00u, true);
        Fill_Marker(r, {0, 0, 40, 40}, {3, 5, 17, 16}, c.shape, 0x0000FF00u, true);
        EXPECT_EQ(data, before);
    }
    // The triangle up has its point at the top row.
    std::vector<std::uint32_t> data(40 * 40, 0xFFFFFFFFu);
    Raster r{data.data(), 40, 40, 40};
    Fill_Marker(r, {0, 0, 40, 40}, {10, 10, 30, 30}, Marker_Shape::Filled_Triangle_Up, 0, false);
    // Up and down have the same area, so the loop above cannot tell them apart; the widths of the
    // first row (10) and the last (29) can.
    int top = 0, bottom = 0;
    for (int x = 0; x < 40; ++x) top += data[std::size_t(10 * 40 + x)] != 0xFFFFFFFFu, bottom += data[std::size_t(29 * 40 + x)] != 0xFFFFFFFFu;
    EXPECT_LT(top, 3);
    EXPECT_GT(bottom, 17);
}

}  // namespace
}  // namespace LTCX_UI

namespace LTCX_UI {
namespace {

TEST(Text_Style, RecordedAndKeptByTheKit) {
    Recording_Kit kit;
    kit.Set_Text_Style({3, true, true, Text_Justify::Right, 90});
    EXPECT_EQ(kit.Current_Text_Style(), (Text_Style{3, true, true, Text_Justify::Right, 90}));
    EXPECT_EQ(kit.calls.back(), "Set_Text_Style(family 3, bold, italic, right, 90)");
}

}  // namespace
}  // namespace LTCX_UI

namespace LTCX_UI {
namespace {

TEST(Fill_Hatch, EveryThirdDiagonalOnceAndRecorded) {
    std::vector<std::uint32_t> data(20 * 20, 0xFFFFFFFFu);
    Raster r{data.data(), 20, 20, 20};
    // The box spans columns 2 to 10 and rows 3 to 11, its right and bottom edges left out.
    // Diagonals are counted from the raster's origin and not from the box: the corner (2, 3) has
    // sum 5 and stays clear, (3, 3) is set. Nine columns hold three hits in each of nine rows, 27
    // in all.
    Fill_Hatched_Box(r, {0, 0, 20, 20}, {2, 3, 11, 12}, 3, 0, false);
    int n = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool set = data[std::size_t(y * 20 + x)] != 0xFFFFFFFFu;
            n += set;
            EXPECT_EQ(set, x >= 2 && x < 11 && y >= 3 && y < 12 && (x + y) % 3 == 0) << x << "," << y;
        }
    EXPECT_EQ(n, 27);
    const auto before = data;
    for (int k = 0; k < 2; ++k) Fill_Hatched_Box(r, {0, 0, 20, 20}, {0, 0, 20, 20}, 4, 0x00FF0000u, true);
    EXPECT_EQ(data, before);
    Recording_Kit kit;
    kit.Set_Fill_Hatch(3);
    EXPECT_EQ(kit.Fill_Hatch(), 3);
    EXPECT_EQ(kit.calls.back(), "Set_Fill_Hatch(3)");
}

}  // namespace
}  // namespace LTCX_UI
