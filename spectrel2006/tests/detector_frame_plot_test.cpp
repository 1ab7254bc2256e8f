// The image of the 2D-detector window as the kit is asked to draw it: the
// block inside the limits, its colours by display type, the one-colour
// block of equal values, the bands and key of the custom fill, the titles.
#include <algorithm>

#include "spectrel2006/detector/frame_plot.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Colour;
using LTCX_UI::Colour_From_RGB;

class Frame_Kit : public LTCX_UI::Recording_Kit {
  public:
    std::vector<LTCX_UI::Contour_Level> contours;
    int contour_calls = 0, image_calls = 0;
    std::vector<std::string> texts;
    void Plot_Contours(std::span<const LTCX_UI::Contour_Level> levels) override {
        contours.assign(levels.begin(), levels.end());
        ++contour_calls;
        Recording_Kit::Plot_Contours(levels);
    }
    void Plot_Value_Image(const LTCX_UI::Value_Image& image, const LTCX_UI::Colour_Scale& scale) override {
        ++image_calls;
        Recording_Kit::Plot_Value_Image(image, scale);
    }
    void Text(double x, double y, std::string_view text) override {
        texts.emplace_back(text);
        Recording_Kit::Text(x, y, text);
    }
    bool Has_Text(std::string_view t) const {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    }
};

class Frame_Plot_Test : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Set_Default_Preferences(s->prefs);
        LTCX_UI::Main_Window_Spec w;
        w.width = 1000;
        w.height = 650;
        kit.Open_Main_Window(w);
    }
    // A frame of 8 x 6 pixels of 1 with a block of 100 at pixels x 3..4,
    // y 2..3.
    void Frame() {
        d.Det_NX = 8, d.Det_NY = 6;
        d.Image2D.assign(48, 1.0f);
        for (int y = 2; y <= 3; ++y)
            for (int x = 3; x <= 4; ++x) d.Image2D[std::size_t((y - 1) * 8 + (x - 1))] = 100;
    }
    Colour Low() const { return Colour_From_RGB(s->prefs.Contour_Colours[2]); }
    Colour High() const { return Colour_From_RGB(s->prefs.Contour_Colours[3]); }
    Frame_Kit kit;
    Detector2D_State d;
};

TEST_F(Frame_Plot_Test, GranulatedFillColoursTheBrightBlockAndKeepsTheLimits) {
    Frame();
    s->prefs.Contour_Type = 3;
    Plot_Frame_2D(kit, *s, d, 0.5, 8, 1, 6);  // 0.5 rounds to pixel 1
    ASSERT_EQ(kit.image_calls, 1);
    ASSERT_EQ(kit.image_columns, 8);
    ASSERT_EQ(kit.image_rows, 6);
    for (int y = 1; y <= 6; ++y)
        for (int x = 1; x <= 8; ++x) {
            const bool bright = x >= 3 && x <= 4 && y >= 2 && y <= 3;
            EXPECT_EQ(kit.image_colours[std::size_t((y - 1) * 8 + x - 1)], bright ? High() : Low())
                << x << "," << y;
        }
    EXPECT_EQ(d.View_Xmin, 0.5);
    EXPECT_EQ(d.View_Ymax, 6);
    const Zone_2D& z = d.Zones_2D[0];
    EXPECT_EQ(z.x1, 0.5);
    EXPECT_EQ(z.x2, 8);
    EXPECT_EQ(z.z1, 1);
    EXPECT_EQ(z.z2, 100);
    // Side margins as wide as the bottom one.
    EXPECT_DOUBLE_EQ(z.area_x1, s->plot.Frame_Y1);
    EXPECT_DOUBLE_EQ(z.area_x2, 1 - s->plot.Frame_Y1);
    EXPECT_TRUE(kit.Has_Text("X-Horizontal PIXEL"));
    EXPECT_TRUE(kit.Has_Text("Y-Vertical PIXEL"));
    // The image is put into the pane whole.
    EXPECT_NE(std::find_if(kit.calls.begin(), kit.calls.end(),
                           [](const std::string& c) { return c.rfind("Copy_Image", 0) == 0; }),
              kit.calls.end());
}

TEST_F(Frame_Plot_Test, ZoomedLimitsDrawOnlyTheirBlock) {
    Frame();
    s->prefs.Contour_Type = 4;
    Plot_Frame_2D(kit, *s, d, 2.6, 4.4, 1.5, 3);  // pixels 3..4, 2..3: the bright block alone
    ASSERT_EQ(kit.image_columns, 2);
    ASSERT_EQ(kit.image_rows, 2);
    EXPECT_EQ(d.Zones_2D[0].z1, 100);
    EXPECT_EQ(d.Zones_2D[0].z2, 100);
    const std::string& c = *std::find_if(kit.calls.begin(), kit.calls.end(), [](const std::string& t) {
        return t.rfind("Plot_Value_Image", 0) == 0;
    });
    EXPECT_NE(c.find("2x2, 2.5, 1.5, 4.5, 3.5"), std::string::npos) << c;
    EXPECT_NE(c.find("smooth"), std::string::npos) << c;
}

TEST_F(Frame_Plot_Test, EqualValuesDrawInOneColourForEveryType) {
    d.Det_NX = 5, d.Det_NY = 4;
    d.Image2D.assign(20, 7.0f);
    for (int type : {1, 2, 3, 4, 5}) {
        kit.contour_calls = kit.image_calls = 0;
        s->prefs.Contour_Type = type;
        Plot_Frame_2D(kit, *s, d, 1, 5, 1, 4);
        EXPECT_EQ(kit.contour_calls, 0) << type;  // a flat block has no lines
        if (type >= 3) {
            ASSERT_EQ(kit.image_calls, 1) << type;
            const Colour first = type == 5 ? Colour_From_RGB(s->prefs.Contour_Palette[0]) : Low();
            EXPECT_TRUE(std::all_of(kit.image_colours.begin(), kit.image_colours.end(), [&](Colour c) {
                return c == first;
            })) << type;
        }
    }
}

TEST_F(Frame_Plot_Test, ContourLinesInTenSetsTheFirstTwoInTheZColours) {
    Frame();
    for (int type : {1, 2}) {
        s->prefs.Contour_Type = type;
        kit.contours.clear();
        Plot_Frame_2D(kit, *s, d, 1, 8, 1, 6);
        ASSERT_EQ(kit.contours.size(), 10u);
        EXPECT_EQ(kit.contours[0].colour, Low());
        EXPECT_EQ(kit.contours[1].colour, High());
        EXPECT_EQ(kit.contours[5].colour, (Colour{0, 0, 0}));
        EXPECT_EQ(kit.contours[0].style.width, type == 1 ? 1 : 2);
        // Levels at the middles of ten bands of 1..100; every one crosses
        // the step around the bright block.
        EXPECT_NEAR(kit.contours[0].value, 1 + 0.05 * 99, 1e-4);
        EXPECT_NEAR(kit.contours[9].value, 1 + 0.95 * 99, 1e-4);
        for (const auto& level : kit.contours) EXPECT_FALSE(level.segments.empty()) << level.value;
    }
}

TEST_F(Frame_Plot_Test, CustomFillForcesItsLevelsAndLabelsItsKey) {
    Frame();
    s->prefs.Contour_Type = 5;
    struct Case {
        int levels, granularity, bands, granularity_kept;
    };
    for (const Case c : {Case{13, 60, 12, 50}, Case{2, 1, 4, 3}, Case{8, 30, 8, 30}}) {
        s->prefs.Contour_Levels = c.levels;
        s->prefs.Contour_Granularity = c.granularity;
        kit.texts.clear();
        Plot_Frame_2D(kit, *s, d, 1, 8, 1, 6);
        EXPECT_EQ(s->prefs.Contour_Levels, c.bands);
        EXPECT_EQ(s->prefs.Contour_Granularity, c.granularity_kept);
        EXPECT_TRUE(kit.Has_Text("1 Min"));
        EXPECT_TRUE(kit.Has_Text(std::to_string(c.bands) + " Max"));
        for (int k = 2; k < c.bands; ++k) EXPECT_TRUE(kit.Has_Text(std::to_string(k))) << k;
        // 1 is in the lowest band, 100 at the top of the highest.
        EXPECT_EQ(kit.image_colours[0], Colour_From_RGB(s->prefs.Contour_Palette[0]));
        EXPECT_EQ(kit.image_colours[std::size_t(8 + 2)],
                  Colour_From_RGB(s->prefs.Contour_Palette[std::size_t(c.bands - 1)]));
    }
}

TEST_F(Frame_Plot_Test, TitlesByModeViewAndPosition) {
    // A map section of view K: H across, L up, in lattice units.
    d.Map_Mode = true, d.View_L = false, d.View_K = true;
    d.Image2D_X = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
    d.Image2D_Y = {2.0f, 2.25f, 2.5f};
    d.Image2D.assign(15, 0.0f);
    d.Image2D[7] = 9;
    s->prefs.Contour_Type = 3;
    s->prefs.Contour_Title = "Frame   ";
    s->plot.Plot_Mode = "graph2dcontour_log";
    Plot_Frame_2D(kit, *s, d, -0.5, 1.0, 2.25, 2.5);
    EXPECT_TRUE(kit.Has_Text(" H-(r.l.u.)"));
    EXPECT_TRUE(kit.Has_Text(" L-(r.l.u.)"));
    EXPECT_TRUE(kit.Has_Text("Frame (Log-Scale)"));
    // -0.5 lies in the cell after -1, 2.25 after 2: columns 1..5, rows 1..3
    // of the table search.
    EXPECT_EQ(kit.image_columns * kit.image_rows, 15);
    EXPECT_EQ(kit.image_colours[7], High());
    // View H: K across, L up; no title at position 1, no image of type 6.
    d.View_K = false, d.View_H = true;
    s->prefs.Title_Font.position = 1;
    s->prefs.Contour_Type = 6;
    kit.texts.clear();
    kit.image_calls = 0;
    Plot_Frame_2D(kit, *s, d, -1, 1, 2, 2.5);
    EXPECT_EQ(kit.image_calls, 0);
    EXPECT_FALSE(kit.Has_Text("Frame (Log-Scale)"));
    EXPECT_TRUE(kit.Has_Text(" K-(r.l.u.)"));
    EXPECT_TRUE(kit.Has_Text(" L-(r.l.u.)"));
}

}  // namespace
}  // namespace Spectrel2006::Testing
