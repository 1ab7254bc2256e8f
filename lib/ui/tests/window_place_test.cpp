// The main window placed by screen fractions with its background colour,
// and the kit's standard toolbar pictures, on the recording kit.
#include <gtest/gtest.h>

#include "ui/recording_kit.hpp"
#include "ui/window_place.hpp"

namespace LTCX_UI {
namespace {

TEST(Window_Place, FourFractionsGivePixelsAndAreClamped) {
    struct Case {
        Screen_Place place;
        int x, y, w, h;
    };
    const Pixel_Size screen{1000, 800};
    // Fractions count as if cut to the range 0 to 1: in the second case -1 gives 0, 2 gives the
    // full height 800 and 1.5 the full width 1000. In the third the height stays 0 as well,
    // although its own fraction of 800 would give 400.
    const Case cases[] = {{{0.1, 0.25, 0.5, 0.5}, 100, 200, 500, 400},
                          {{-1, 2, 1.5, 0.1}, 0, 800, 1000, 80},
                          {{0.2, 0.2, 0, 0.5}, 200, 160, 0, 0}};  // no width: the fraction rule stays
    for (const Case& c : cases) {
        Main_Window_Spec spec;
        Place_Main_Window(spec, screen, c.place);
        EXPECT_EQ(spec.x, c.x);
        EXPECT_EQ(spec.y, c.y);
        EXPECT_EQ(spec.width, c.w);
        EXPECT_EQ(spec.height, c.h);
    }
}

TEST(Window_Place, RecordingShowsPlaceBackgroundAndPictures) {
    Recording_Kit kit;
    Main_Window_Spec spec;
    spec.title = "Main";
    Place_Main_Window(spec, kit.screen, {0.1, 0.1, 0.5, 0.5});
    spec.has_background = true;
    spec.background = {10, 20, 30};
    kit.Open_Main_Window(spec);
    const std::string open = kit.Calls_Named("Open_Main_Window").back();
    EXPECT_NE(open.find(" background 10,20,30"), std::string::npos) << open;
    EXPECT_NE(open.find(" at "), std::string::npos) << open;
    // One entry of each kind: buttons that name a kit picture, a separator with id 0, and a button
    // that carries its own icon. The recorded line must tell them apart, as 101=open, an upright
    // bar and a bare 2001.
    Toolbar bar{1, {{101, {}, "Open", Standard_Picture::Open}, {0, {}, ""}, {130, {}, "Print", Standard_Picture::Print},
                    {2001, Standard_Toolbar_Icon(Standard_Picture::Find), "own"}}};
    kit.Show_Toolbar(Toolbar_Place::Top, bar);
    EXPECT_EQ(kit.Calls_Named("Show_Toolbar").back(), "Show_Toolbar(top, 1: 101=open | 130=print 2001)");
}

TEST(Window_Place, EveryStandardPictureIsDrawnInItsPalette) {
    for (Standard_Picture p : {Standard_Picture::Open, Standard_Picture::Save, Standard_Picture::Delete,
                               Standard_Picture::Print, Standard_Picture::Preview, Standard_Picture::Find}) {
        const Toolbar_Icon icon = Standard_Toolbar_Icon(p);
        int drawn = 0;
        for (const std::string& row : icon.rows) {
            ASSERT_EQ(row.size(), 16u) << Standard_Picture_Name(p);
            for (char ch : row) {
                if (ch == '.') continue;
                ++drawn;
                // A character without a palette entry has no colour to be drawn in, so each one
                // that is not the background is looked up among the keys.
                bool known = false;
                for (const auto& [key, rgb] : icon.palette) known = known || key == ch;
                EXPECT_TRUE(known) << Standard_Picture_Name(p) << " '" << ch << "'";
            }
        }
        // The palette check alone would pass a picture made of background dots, so a least number
        // of drawn dots is asked for too.
        EXPECT_GT(drawn, 20) << Standard_Picture_Name(p);
    }
}

}  // namespace
}  // namespace LTCX_UI
