// The pixel routines: coverage, clipping and the exclusive-or identity.
#include "ui/raster.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace LTCX_UI;

namespace {

struct Buffer {
    std::vector<std::uint32_t> data;
    Raster r;
    Buffer(int w, int h) : data(std::size_t(w) * h) {
        // A background with every byte varying, so a wrong write shows.
        for (std::size_t k = 0; k < data.size(); ++k)
            data[k] = 0xFF000000u | std::uint32_t(k * 2654435761u >> 8);
        r = Raster{data.data(), w, h, w};
    }
    int Changed(const std::vector<std::uint32_t>& before) const {
        int n = 0;
        for (std::size_t k = 0; k < data.size(); ++k) n += data[k] != before[k];
        return n;
    }
};

const std::uint32_t Red = Pixel_Value(Colour_From_RGB(255));

}  // namespace

TEST(Raster, PixelValueIsRGB32WithRedHigh) {
    EXPECT_EQ(Red, 0xFFFF0000u);
    EXPECT_EQ(Pixel_Value(Colour_From_RGB(16711680)), 0xFF0000FFu);
    EXPECT_EQ(Pixel_Index(800, 800), 799);  // the far edge is the last pixel
    EXPECT_EQ(Pixel_Index(799.99, 800), 799);
    EXPECT_EQ(Pixel_Index(-0.5, 800), -1);
}

TEST(Raster, FilledAndOutlinedBoxesCoverWhatTheyShould) {
    Buffer b(40, 30);
    const auto before = b.data;
    Fill_Box(b.r, Whole(b.r), {5, 5, 15, 10}, Red, false);
    EXPECT_EQ(b.Changed(before), 50);
    EXPECT_EQ(b.data[7 * 40 + 9], Red);
    b.data = before;
    Fill_Box(b.r, Whole(b.r), {-10, -10, 3, 2}, Red, false);  // clipped at the corner
    EXPECT_EQ(b.Changed(before), 6);
    b.data = before;
    Outline_Box(b.r, Whole(b.r), {5, 5, 15, 10}, Red, true);  // perimeter of 10 x 5: 2*10 + 2*3
    EXPECT_EQ(b.Changed(before), 26);
    b.data = before;
    Outline_Box(b.r, Whole(b.r), Box_Between(3.2, 4.7, 3.2, 4.7, {40, 30}), Red, true);  // a point
    EXPECT_EQ(b.Changed(before), 1);
}

TEST(Raster, ExclusiveOrTwiceRestoresEveryByte) {
    Buffer b(64, 48);
    const auto before = b.data;
    const Pixel_Box clip{4, 4, 60, 40};
    auto draw = [&] {
        Outline_Box(b.r, clip, {2, 3, 50, 45}, Red, true);
        Fill_Box(b.r, clip, {10, 10, 20, 30}, 0xFF00FF00u, true);
        Draw_Line(b.r, clip, {-5.0, 2.0, 70.0, 47.0}, {0xFF123456u, true});
        Draw_Line(b.r, clip, {30.5, 30.5, 30.5, 30.5}, {Red, true});
        for (int k = 0; k < 5; ++k)
            Draw_Line(b.r, clip, {8.0 * k, 20.0 + 3 * k, 8.0 * (k + 1), 20.0 - 3 * k}, {Red, true}, k > 0);
    };
    draw();
    EXPECT_GT(b.Changed(before), 0);
    draw();
    EXPECT_EQ(b.data, before);
}

TEST(Raster, ExclusiveOrOnWhiteShowsTheColourItself) {
    std::vector<std::uint32_t> white(16, 0xFFFFFFFFu);
    Raster r{white.data(), 4, 4, 4};
    for (std::uint32_t c : {Red, 0xFF000000u, 0xFF008000u, 0xFF123456u}) {
        Fill_Box(r, Whole(r), {1, 1, 2, 2}, c, true);
        EXPECT_EQ(white[5], c);
        Fill_Box(r, Whole(r), {1, 1, 2, 2}, c, true);
        EXPECT_EQ(white[5], 0xFFFFFFFFu);
    }
}

TEST(Raster, LinesIncludeBothEndsAndPolylineJointsOnce) {
    struct Case {
        double x0, y0, x1, y1;
        int pixels;
    };
    for (const Case& c : {Case{0.5, 2.5, 9.5, 2.5, 10}, Case{0, 0, 4, 4, 5}, Case{3, 1, 3, 8, 8},
                          Case{0, 0, 9, 3, 10}, Case{-1e6, 5, 1e6, 5, 40}, Case{-5, -5, -1, -1, 0}}) {
        Buffer b(40, 30);
        const auto before = b.data;
        Draw_Line(b.r, Whole(b.r), {c.x0, c.y0, c.x1, c.y1}, {Red, true});
        EXPECT_EQ(b.Changed(before), c.pixels) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
    Buffer b(40, 30);
    const auto before = b.data;
    Draw_Line(b.r, Whole(b.r), {0, 0, 4, 0}, {Red, true});
    Draw_Line(b.r, Whole(b.r), {4, 0, 4, 4}, {Red, true}, true);
    EXPECT_EQ(b.Changed(before), 9);  // the corner flipped once, not twice
}

// A disc covers the pixels whose centres lie within its radius: about a
// pixel corner with radius 2, the 4 centres at sqrt(0.5) and the 8 at
// sqrt(2.5); under a pixel it is the one pixel holding the centre; clipped
// at the edge, drawn twice in exclusive-or it leaves the buffer as before.
TEST(Raster, DiscCoversTheCentresWithinItsRadius) {
    Buffer b(20, 20);
    const std::vector<std::uint32_t> before = b.data;
    Fill_Disc(b.r, Whole(b.r), 10, 10, 2, Red, false);
    int n = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const double dx = x + 0.5 - 10, dy = y + 0.5 - 10;
            const bool inside = dx * dx + dy * dy <= 4;
            EXPECT_EQ(b.data[std::size_t(y * 20 + x)] == Red, inside) << x << " " << y;
            n += inside;
        }
    EXPECT_EQ(n, 12);
    b.data = before;
    Fill_Disc(b.r, Whole(b.r), 3.7, 4.2, 0.1, Red, false);
    EXPECT_EQ(b.Changed(before), 1);
    EXPECT_EQ(b.data[4 * 20 + 3], Red);
    b.data = before;
    Fill_Disc(b.r, Whole(b.r), 0, 0, 3, Red, true);
    Fill_Disc(b.r, Whole(b.r), 0, 0, 3, Red, true);
    EXPECT_EQ(b.Changed(before), 0);
}
