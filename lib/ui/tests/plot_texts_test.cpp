// Dotted lines, typeface kinds, the Greek of the Symbol font and the
// recording of fonts and continued texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/recording_kit.hpp"
#include "ui/styled_line.hpp"

namespace LTCX_UI {
namespace {

TEST(Plot_Texts, DotsOfTwoWithGapsOfThree) {
    std::vector<std::uint32_t> data(40 * 5, 0xFFFFFFFFu);
    Raster r{data.data(), 40, 5, 40};
    Draw_Styled_Line(r, {0, 0, 40, 5}, {0.5, 2.5, 39.5, 2.5}, {0, false}, {1, Line_Pattern::Dotted});
    std::string row;
    for (int x = 0; x < 15; ++x) row += data[std::size_t(2 * 40 + x)] != 0xFFFFFFFFu ? '#' : '.';
    EXPECT_EQ(row, "##...##...##...");
}

TEST(Plot_Texts, FaceKindsForTheFallback) {
    struct Case {
        const char* face;
        Face_Kind kind;
    };
    for (const Case& c : {Case{"Times New Roman", Face_Kind::Serif}, {"Courier", Face_Kind::Mono},
                          {"Courier New", Face_Kind::Mono}, {"DejaVu Sans Mono", Face_Kind::Mono},
                          {"Arial", Face_Kind::Sans}, {"DejaVu Sans", Face_Kind::Sans},
                          {"Liberation Serif", Face_Kind::Serif}, {"symbol", Face_Kind::Symbol},
                          {"Georgia", Face_Kind::Serif}})
        EXPECT_EQ(Face_Kind_Of(c.face), c.kind) << c.face;
}

TEST(Plot_Texts, SymbolLettersAreGreek) {
    // 2-theta in degrees, mu, theta and lambda as the X legends write them.
    EXPECT_EQ(Symbol_To_Greek("2q (\xC2\xB0)"), "2\u03B8 (\u00B0)");
    EXPECT_EQ(Symbol_To_Greek("m "), "\u03BC ");
    EXPECT_EQ(Symbol_To_Greek("l"), "\u03BB");
    EXPECT_EQ(Symbol_To_Greek("abgdDW"), "\u03B1\u03B2\u03B3\u03B4\u0394\u03A9");
}

// The place where the next continued text begins.
struct Probe_Kit : Recording_Kit {
    Point Next() const { return text_next_; }
};

TEST(Plot_Texts, RecordedFontsAndContinuedTexts) {
    Probe_Kit kit;
    Text_Font tf;
    tf.face = "Times New Roman";
    tf.point_size = 14;
    tf.underline = tf.strike_out = true;
    kit.Set_Text_Font(tf);
    EXPECT_EQ(kit.calls.back(), "Set_Text_Font(\"Times New Roman\", 14 pt, underline, strike-out)");
    EXPECT_EQ(kit.Current_Text_Font(), tf);
    tf = {};
    tf.point_size = 15;  // 10 pixels a character on the 1000-pixel estimate
    tf.background = 255;
    kit.Set_Text_Font(tf);
    EXPECT_EQ(kit.calls.back(), "Set_Text_Font(\"\", 15 pt, background 255)");
    const Point e = kit.Text_Extent("abcd");
    EXPECT_NEAR(e.x, 0.04, 1e-12);
    EXPECT_NEAR(e.y, 0.02, 1e-12);
    kit.Text(0.1, 0.5, "abcd");
    EXPECT_NEAR(kit.Next().x, 0.14, 1e-12);
    kit.Text_Continued("ef");
    EXPECT_EQ(kit.calls.back(), "Text_Continued(\"ef\")");
    EXPECT_NEAR(kit.Next().x, 0.16, 1e-12);
    EXPECT_NEAR(kit.Next().y, 0.5, 1e-12);
    // Turned a quarter, a text continues upwards.
    Text_Style turned;
    turned.angle = 90;
    kit.Set_Text_Style(turned);
    kit.Text(0.1, 0.5, "ab");
    EXPECT_NEAR(kit.Next().x, 0.1, 1e-12);
    EXPECT_NEAR(kit.Next().y, 0.52, 1e-12);
}

}  // namespace
}  // namespace LTCX_UI
