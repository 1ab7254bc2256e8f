// The default mouse mode on a profile-file plot, driven by scripted
// messages, and the reflection search and label box it uses.
#include <cmath>
#include <map>
#include <tuple>
#include <numbers>

#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/plot/plot.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Message;
using LTCX_UI::Message_Type;
using LTCX_UI::Mouse_Button;

// Sends single mouse messages to a plot in its default mode and in move modes 1 and 2, and calls
// the search and label routines directly where edges and ties matter. The fixture's profile has
// evenly spaced points, a crowd of 30 reflections just above 20, which is more than the 28 a pick
// can hold, and a lone one at 50. G converts a plot position with the view of that moment, so
// points are taken before a gesture changes it. Results are read from the limits, the status bar
// and the kit's call list, which SetUp empties after the first drawing.
class Mouse_Test : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
        // One profile-file profile: x 10 .. 59, y 0 .. 100, 30 reflections near 20.
        Add_Slot("2theta", "PRF", 50, 10, 0);
        Diffraction_Pattern& d = s->store.Data(1);
        // With i up to 49 the product ends at 98, so the remainder never wraps and y rises in a
        // straight line to the y_max set below.
        for (int i = 0; i < 50; ++i) d.y[std::size_t(i)] = float(2 * i % 101);
        d.ycalc = d.y;
        d.y_min = 0;
        d.y_max = 98;
        Profile_Info& info = s->store.Info(1);
        info.nphases = 1;
        // The reflection arrays run in parallel and must grow together. Entry j sits at 20 + 0.01
        // j with j as its last index, while the search reports it as number j + 1.
        for (int j = 0; j < 30; ++j) {
            info.refl_pos.push_back(20.0f + 0.01f * float(j));
            info.refl_phase.push_back(1);
            info.refl_code.push_back(0);
            info.refl_kvec.push_back(0);
            info.refl_label.push_back(" (  1  0  " + std::to_string(j) + ") ph: 1  Lambda:  1");
        }
        info.nrefl = 30;
        info.refl_pos.push_back(50);  // one alone
        info.refl_phase.push_back(1);
        info.refl_code.push_back(0);
        info.refl_kvec.push_back(0);
        info.refl_label.push_back(" far");
        // The count is kept apart from the arrays, so it has to follow the extra entry, which
        // becomes number 31.
        info.nrefl = 31;
        Plot_ReMake(kit, *s);
        kit.calls.clear();
    }
    void Mouse(Message_Type t, Mouse_Button b, double gx, double gy) {
        Send(Message{t, LTCX_UI::Main_Window, 0, b, gx, gy});
    }
    // Graphics units of a plot point on the view.
    LTCX_UI::Point G(double x, double y) {
        const Plot_State& p = s->plot;
        kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
        kit.Set_Plot_Units(p.Graph_Window.xmin, p.Graph_Window.xmax, p.Graph_Window.ymin, p.Graph_Window.ymax);
        return kit.Plot_To_Graphics(x, y);
    }
    // Each figure drawn in exclusive-or mode is drawn an even number of
    // times: nothing stays on the window.
    void Expect_Xor_Pairs_Cancel() {
        // Drawing the same figure twice in exclusive-or mode restores the pixels, so the calls are
        // counted by their full text: a band erased at slightly different coordinates shows up as
        // two odd counts.
        std::map<std::string, int> count;
        bool on = false;
        for (const auto& c : kit.calls) {
            if (c == "Set_Exclusive_Or(on)") on = true;
            if (c == "Set_Exclusive_Or(off)") on = false;
            if (on && (c.rfind("Rectangle(", 0) == 0 || c.rfind("Plot_Segments(", 0) == 0)) ++count[c];
        }
        // Without a figure the loop below would pass with nothing checked.
        EXPECT_FALSE(count.empty());
        for (const auto& [figure, n] : count) EXPECT_EQ(n % 2, 0) << figure;
    }
};

TEST_F(Mouse_Test, ZoomDragSetsTheLimitsAndLeavesNoBand) {
    // All three points are converted before the first message, while the view is still the whole
    // profile.
    const auto a = G(20, 20), b = G(30, 80), m = G(25, 50);
    Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, a.x, a.y);
    Mouse(Message_Type::Mouse_Move, Mouse_Button::Left, m.x, m.y);
    Mouse(Message_Type::Mouse_Move, Mouse_Button::Left, b.x, b.y);
    Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, b.x, b.y);
    Expect_Xor_Pairs_Cancel();
    const Limits& l = s->plot.Plot_Limits;
    EXPECT_NEAR(l.xmin, 20, 1e-9);
    EXPECT_NEAR(l.xmax, 30, 1e-9);
    EXPECT_NEAR(l.ymin, 20, 1e-9);
    EXPECT_NEAR(l.ymax, 80, 1e-9);
    EXPECT_NEAR(s->plot.Graph_Window.xmax, 30, 1e-9);  // redrawn with them
    // A right click remakes the plot on the data limits.
    Mouse(Message_Type::Mouse_Down, Mouse_Button::Right, b.x, b.y);
    EXPECT_NEAR(s->plot.Plot_Limits.xmin, 10, 1e-6);
    EXPECT_NEAR(s->plot.Plot_Limits.xmax, 59, 1e-6);
}

TEST_F(Mouse_Test, ClickWithoutMoveKeepsTheViewAndPutsTheBitmapBack) {
    const Limits before = s->plot.Graph_Window;
    const auto a = G(30, 50);
    Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, a.x, a.y);
    Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, a.x, a.y);
    // Press and release at one place span no area, so the limits must stay those of the view
    // before the click.
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.xmin, before.xmin);
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.ymax, before.ymax);
    EXPECT_EQ(kit.Calls_Named("Copy_Image").size(), 1u);
    EXPECT_TRUE(kit.Calls_Named("Set_Plot_Units").size() >= 1);
    // A vertical drag never zooms.
    const auto b = G(30, 90);
    // Both ends have x = 30, so the band has height 40 but no width, and the limits stay.
    Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, a.x, a.y);
    Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, b.x, b.y);
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.ymax, before.ymax);
}

TEST_F(Mouse_Test, ReadOutInTheStatusBar) {
    // The points stand at 10, 11, 12 and so on, so 12.2 lies nearest to the third, and the number
    // shown counts from 1.
    const auto a = G(12.2, 40);
    Mouse(Message_Type::Mouse_Move, Mouse_Button::None, a.x, a.y);
    EXPECT_EQ(kit.Status_Text(2), " N= 3");
    EXPECT_EQ(kit.Status_Text(3), " X=      12.2000");
    EXPECT_EQ(kit.Status_Text(4), " Y=         40.0");
    Mouse(Message_Type::Mouse_Move, Mouse_Button::None, 5, 5);  // outside the frame
    EXPECT_EQ(kit.Status_Text(3), " ");
}

TEST_F(Mouse_Test, SearchPicksTheFirst28InsideAnOpenTolerance) {
    Plot_State& p = s->plot;
    // The middle of the first phase's tick row, moved by Diff_Offset to where the row is drawn;
    // the search needs a height inside the rows.
    const double row = p.Diff_Offset + 0.5 * (p.Tick_Top[0] + p.Tick_Bottom[0]);
    // Two percent of the x range: 0.02 * 49 = 0.98 on the limits 10 .. 59.
    const double t = 0.02 * (p.Plot_Limits.xmax - p.Plot_Limits.xmin);
    bool draw = false, erase = false;
    int n = 0;
    std::array<int, 28> list{};
    // All 30 of the crowd lie within 0.98 of 20.1, but the list has room for 28, so numbers 1 to
    // 28 are taken and 29 and 30 are left out.
    Search_PRF_Refl(kit, *s, 20.1, row, draw, erase, n, list);
    EXPECT_EQ(n, 28);
    EXPECT_EQ(list[27], 28);
    EXPECT_TRUE(draw);
    // The calls build on each other: this one expects no redraw because the one before found the
    // same 28, and the next expects an erase because there is something to remove.
    Search_PRF_Refl(kit, *s, 20.1, row, draw, erase, n, list);
    EXPECT_FALSE(draw);  // the same list: no redraw
    Search_PRF_Refl(kit, *s, 20.1, row + 1000, draw, erase, n, list);
    EXPECT_EQ(n, 0);  // above the rows
    EXPECT_TRUE(erase);
    // The alone reflection at 50, exactly at the edge of the tolerance.
    Search_PRF_Refl(kit, *s, 50 + t, row, draw, erase, n, list);
    EXPECT_EQ(n, 0);
    // 0.99 t is about 0.97 and falls inside, while the distance t itself found nothing.
    Search_PRF_Refl(kit, *s, 50 + 0.99 * t, row, draw, erase, n, list);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(list[0], 31);
    // A slot that is not there: no search, the state reported.
    s->store.ProfilePRFactive = 5;
    // Only one slot is filled, so slot 5 has no profile to search.
    Search_PRF_Refl(kit, *s, 50, row, draw, erase, n, list);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(Box_Shown("Fault: /spxg_win_root/ ProfilePRFactive>nperfiles"));
}

TEST_F(Mouse_Test, MovingOverTheRowsMarksAndLabelsTwentyEight) {
    s->prefs.Refl_Live = true;
    const Plot_State& p = s->plot;
    const auto a = G(20.1, p.Diff_Offset + 0.5 * (p.Tick_Top[0] + p.Tick_Bottom[0]));
    Mouse(Message_Type::Mouse_Move, Mouse_Button::None, a.x, a.y);
    EXPECT_EQ(s->plot.cursor.Picked_N, 28);
    // The search for the segments starts at this call, so it proves that the wide style was set
    // before the marks were drawn. The iterator stays valid because no message is sent in between.
    const auto wide = std::find(kit.calls.begin(), kit.calls.end(), "Set_Line_Style(3, solid)");
    ASSERT_NE(wide, kit.calls.end());  // the picked marks, 3 pixels wide
    EXPECT_NE(std::find(wide, kit.calls.end(), "Plot_Segments(28 segments)"), kit.calls.end());
    // Counted before the click, so that drawing done by the click cannot add to the number.
    const auto texts = kit.Calls_Named("Text");
    EXPECT_EQ(texts.size(), 28u);
    // A click lists them in the clipboard window.
    Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, a.x, a.y);
    Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, a.x, a.y);
    ASSERT_TRUE(s->plot.Clipboard_Open);
    ASSERT_TRUE(kit.Modeless_Loaded(s->plot.Clipboard_Win));
    EXPECT_EQ(kit.Calls_Named("Modeless_Load").front().rfind("Modeless_Load(128, \"Spectrel ClipBoard\", at 200 100", 0),
              0u);
    const std::string text = kit.Modeless_Text(s->plot.Clipboard_Win, 1264);
    // The last picked on top, the first just above the dashes.
    const auto last = text.find("28)    20.2700 (  1  0  27) ph: 1  Lambda:  1\n");
    // Number 28 is entry j = 27, hence position 20.27 and last index 27. The padded number keeps
    // the find from matching the tail of 11) or 21).
    const auto first = text.find(" 1) ");
    const auto dashes = text.find("---------\n");
    ASSERT_NE(last, std::string::npos) << text;
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_LT(last, first);
    EXPECT_LT(first, dashes);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // A second click: the newer block above the older one; Clear empties it.
    kit.User_Types(s->plot.Clipboard_Win, 1264, "user's note\r\n" + text);
    // The window now holds a typed line above the first block, which must survive the second
    // click.
    Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, a.x, a.y);
    Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, a.x, a.y);
    const std::string both = kit.Modeless_Text(s->plot.Clipboard_Win, 1264);
    // Comparing the tail shows that the older block was kept character for character, below both
    // the new block and the note.
    EXPECT_EQ(both.substr(both.size() - text.size()), text);
    EXPECT_LT(both.find("28) "), both.find("user's note"));
    // One load for two clicks: the open window is filled again and no second one is made.
    EXPECT_EQ(kit.Calls_Named("Modeless_Load").size(), 1u);
}

TEST_F(Mouse_Test, LabelBoxStaysInsideTheWindow) {
    std::vector<std::string> labels(28, std::string(40, 'x'));
    // 28 labels: 560 high; above y = 240 the box moves down by 400.
    Plot_State& p = s->plot;
    auto at = [&](double gx, double gy) {
        // The label routine takes a plot position, but the test thinks in a 1200 by 800 window, so
        // the point is converted back through the limits. Area and units are set on each call, so
        // nothing left over from the previous label box matters.
        kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
        kit.Set_Plot_Units(p.Plot_Limits.xmin, p.Plot_Limits.xmax, p.Plot_Limits.ymin, p.Plot_Limits.ymax);
        kit.Set_Area(0, 0, 1, 1);
        kit.Set_Units(0, 0, 1200, 800);
        return kit.Graphics_To_Plot(gx, gy);
    };
    auto q = at(300, 300);
    Label_Box b = Label_Refl_Cursor(kit, *s, q.x, q.y, 28, 10, labels);
    // 28 labels at 20 each make 560. From 300 that would reach 860, past 800, so the box starts at
    // 300 - 400 = -100.
    EXPECT_NEAR(b.y1, -100, 1e-6);
    EXPECT_NEAR(b.y2 - b.y1, 560, 1e-6);
    q = at(1000, 100);
    b = Label_Refl_Cursor(kit, *s, q.x, q.y, 2, 40, labels);
    // 40 characters at 10 each make 400. From 1000 the box would end at 1400, so it is put at 400
    // .. 800; two labels are only 40 high, so y stays at 100.
    EXPECT_NEAR(b.x1, 400, 1e-6);
    EXPECT_NEAR(b.x2 - b.x1, 400, 1e-6);
    EXPECT_NEAR(b.y1, 100, 1e-6);
}

TEST_F(Mouse_Test, DragOfThePlotFollowsAtHalfTheMove) {
    s->plot.MoveMode = 1;
    const Limits before = s->plot.Plot_Limits;
    // The pointer goes 4 right and 10 up and the limits follow by half, against the move: 2 down
    // in x and 5 down in y.
    const auto a = G(30, 50), b = G(34, 60);
    Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, a.x, a.y);
    Mouse(Message_Type::Mouse_Move, Mouse_Button::Left, b.x, b.y);
    EXPECT_NEAR(s->plot.Plot_Limits.xmin, before.xmin - 2, 1e-6);
    EXPECT_NEAR(s->plot.Plot_Limits.ymax, before.ymax - 5, 1e-6);
    EXPECT_NEAR(s->plot.Graph_Window.xmin, before.xmin - 2, 1e-6);  // redrawn
    Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, b.x, b.y);
    const Limits after = s->plot.Plot_Limits;
    // The pointer goes back to the start with no button held; a drag that was still live would
    // shift the limits again.
    Mouse(Message_Type::Mouse_Move, Mouse_Button::None, a.x, a.y);
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.xmin, after.xmin);  // released: no drag
    Mouse(Message_Type::Mouse_Down, Mouse_Button::Right, a.x, a.y);
    EXPECT_EQ(s->plot.MoveMode, 0);
}

TEST_F(Mouse_Test, ExcludedRegionBandLeavesNoStrayPixelsAndAddsTheRegion) {
    s->plot.MoveMode = 2;
    // The y values differ on purpose: only the x range 30 .. 36 goes into the region.
    const auto a = G(30, 50), m = G(33, 50), b = G(36, 70);
    Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, a.x, a.y);
    Mouse(Message_Type::Mouse_Move, Mouse_Button::Left, m.x, m.y);
    Mouse(Message_Type::Mouse_Move, Mouse_Button::Left, b.x, b.y);
    // Before the release the last band stands once: one unpaired figure.
    std::map<std::string, int> count;
    // The band to 33 is drawn and then drawn again to erase it, which makes two; the band to 36
    // has been drawn once.
    for (const auto& c : kit.calls)
        if (c.rfind("Rectangle(", 0) == 0) ++count[c];
    int odd = 0;
    for (const auto& [f, n] : count) odd += n % 2;
    EXPECT_EQ(odd, 1);
    Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, b.x, b.y);
    const Profile_Info& info = s->store.Info(1);
    ASSERT_EQ(info.nexcl, 1);
    EXPECT_NEAR(info.excl_lo[0], 30, 1e-4);
    EXPECT_NEAR(info.excl_hi[0], 36, 1e-4);
    EXPECT_EQ(s->plot.MoveMode, 0);
    EXPECT_FALSE(kit.Calls_Named("Copy_Image").empty());  // redrawn: the band is gone
    // A full table refuses the next one.
    s->store.Info(1).nexcl = Max_Excluded_Regions;
    s->plot.MoveMode = 2;
    Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, a.x, a.y);
    // With the table full the release must give the message, as there is no free entry for the
    // limits.
    Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, b.x, b.y);
    EXPECT_TRUE(Box_Shown("Profile No f1.dathas too much number of Excluded Regions"));
}

TEST_F(Mouse_Test, ContourZoomTakesTheXRangeAndThePatterns) {
    // With the fixture's profile this makes six, all on the same x values, which a common grid
    // requires.
    for (int i = 0; i < 5; ++i) Add_Slot("2theta", "DATA", 50, 10, 0);
    // The contour view is set by hand instead of being drawn, so the window and the first and last
    // pattern must agree with the mode.
    s->plot.Plot_Mode = "graph2dcontour";
    s->plot.XSpace = "2theta";
    s->plot.Graph_Window = {10, 59, 1, 6};
    s->plot.drag.View_First = 1;
    s->plot.drag.View_Last = 6;
    auto g = [&](double x, double y) {
        kit.Set_Plot_Area(0.15, 0.85, 0.15, 0.85);
        kit.Set_Plot_Units(10, 59, 1, 6);
        return kit.Plot_To_Graphics(x, y);
    };
    // Ten points strictly inside 20 .. 30.5: the smallest grid there is.
    const auto a = g(20, 2.2), b = g(30.5, 4.8);
    kit.calls.clear();
    Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, a.x, a.y);
    Mouse(Message_Type::Mouse_Move, Mouse_Button::Left, b.x, b.y);
    // Pattern numbers are the y axis here, and 4.8 is nearest to 5; in the same way 2.2 gives
    // pattern 2 as the first.
    EXPECT_EQ(kit.Status_Text(4), " Pattern: 5");
    Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, b.x, b.y);
    EXPECT_NEAR(s->plot.Plot_Limits.xmin, 20, 1e-6);
    EXPECT_NEAR(s->plot.Plot_Limits.xmax, 30.5, 1e-6);
    EXPECT_EQ(s->plot.Contour_First, 2);
    EXPECT_EQ(s->plot.Contour_Last, 5);
    // The grid of patterns 2 to 5 between the new limits, drawn.
    EXPECT_FALSE(Box_Shown("ERROR"));
    EXPECT_EQ(s->grid.Grid_Z.cols(), 4u);
    // The point at 20 lies on the limit and is left out, so the ten columns run from 21 to 30.
    EXPECT_EQ(s->grid.Grid_X.front(), 21.0f);
    EXPECT_EQ(s->grid.Grid_X.back(), 30.0f);
    EXPECT_FALSE(kit.Calls_Named("Copy_Image").empty());
}

TEST_F(Mouse_Test, GeneratedReflectionsArePickedBelowTheirTopAndMarked) {
    Plot_State& p = s->plot;
    p.HKLGen_On = true;
    // Position, height and label of each; HKLGen_Nref has to match the number of entries.
    p.HKLGen_Refl = {{30.0f, 60.0f, "(1 1 1)"}, {30.2f, 20.0f, "(2 0 0)"}, {45.0f, 80.0f, "(2 2 0)"}};
    p.HKLGen_Nref = 3;
    bool draw = false, erase = false;
    int n = 0;
    std::array<int, 28> list{};
    // Both 30.0 and 30.2 are close enough in x, but at height 40 only the first, 60 high, reaches
    // the cursor. 45 is too far away.
    Search_HKLGen_Refl(*s, 30.1, 40, draw, erase, n, list);
    ASSERT_EQ(n, 1);  // the second stands below the cursor
    EXPECT_EQ(list[0], 1);
    EXPECT_TRUE(draw);
    // At height 10 the cursor is below the tops at 60 and at 20, so the same x now picks two.
    const auto a = G(30.1, 10);
    kit.calls.clear();
    Mouse(Message_Type::Mouse_Move, Mouse_Button::None, a.x, a.y);
    EXPECT_EQ(p.cursor.Picked_N, 2);
    EXPECT_NE(std::find(kit.calls.begin(), kit.calls.end(), "Set_Colour(16711935)"), kit.calls.end());  // magenta
    EXPECT_EQ(kit.Calls_Named("Text").size(), 2u);
}

TEST(Bragg_Shift, BraggLawForTheOtherWavelength) {
    // The same d: lambda1 / (2 sin(theta1)) = lambda2 / (2 sin(theta2)).
    const double deg = std::numbers::pi / 180;
    for (const auto& [x, l1, l2] : {std::tuple{40.0, 1.54056, 1.54439}, {120.0, 1.54056, 1.39222}, {30.0, 1.54056, 1.4763}}) {
        // The law uses half of the 2theta angle in radians, hence x / 2 on the way in and the
        // factor 2 on the way out. For 40 degrees the slightly longer wavelength gives about
        // 40.10.
        const double d = l1 / (2 * std::sin(x / 2 * deg));
        const double expect = 2 * std::asin(l2 / (2 * d)) / deg;
        // The function works in float, which sets the tolerance; in all three cases the sine stays
        // below 1.
        EXPECT_NEAR(Bragg_Shift_2Theta(float(x), float(l1), float(l2)), expect, 2e-4) << x;
    }
}

TEST_F(Mouse_Test, PointedPatternIsTheClosestObservedPoint) {
    Add_Slot("2theta", "DATA", 50, 10, 30);  // y 30, 31, ...
    int k = 0;
    // At x = 20 the first profile has y = 20 and the second y = 40, so 41 is nearest to the
    // second.
    Find_Pointed_Pattern(*s, 20, 41, k);
    EXPECT_EQ(k, 2);
    k = 0;
    Find_Pointed_Pattern(*s, 20, 20, k);
    EXPECT_EQ(k, 1);
    // k is cleared before each call, so an answer left from the one before cannot pass. x = 500 is
    // far beyond both profiles and yields 0.
    k = 0;
    Find_Pointed_Pattern(*s, 500, 20, k);
    EXPECT_EQ(k, 0);
}

}  // namespace
}  // namespace Spectrel2006::Testing
