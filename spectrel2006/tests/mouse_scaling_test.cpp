// The scaling and offset gestures, driven by scripted mouse messages with
// a known pivot: the factor is the ratio of the plot positions.
#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Answer;
using LTCX_UI::Message;
using LTCX_UI::Message_Type;
using LTCX_UI::Mouse_Button;

// Replays drags on two identical 41-point profiles and checks which one changed and by how much. A
// plot position goes through G into graphics units, Mouse wraps it in a message for the main
// window, and Drag sends press, move and release in that order. MoveMode must be set first, since
// it selects the gesture; scaling then takes two drags, one to fix the reference and one to give
// the factor. Answers to the confirmation box are queued before the drag that raises it.
class Mouse_Scaling : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
        Add_Slot("2theta", "DATA", 41, 10, 0);  // x 10 .. 50
        Add_Slot("2theta", "DATA", 41, 10, 0);
        // The region 12 .. 14 shows that exclusions move with their data: times 1.5 its low end
        // becomes 18, and shifted by 5 its high end becomes 19.
        s->store.Info(1).nexcl = 1, s->store.Info(1).excl_lo[0] = 12, s->store.Info(1).excl_hi[0] = 14;
        Plot_ReMake(kit, *s);
        // One flag per profile: the first is chosen, the second is the control that must stay as
        // it was.
        s->plot.Sel_Profiles = {1, 0};
        kit.calls.clear();
    }
    LTCX_UI::Point G(double x, double y) {
        const Plot_State& p = s->plot;
        // The kit gets the frame and window of the current view before each conversion, so a
        // position stays right after a gesture has redrawn the plot.
        kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
        kit.Set_Plot_Units(p.Graph_Window.xmin, p.Graph_Window.xmax, p.Graph_Window.ymin, p.Graph_Window.ymax);
        return kit.Plot_To_Graphics(x, y);
    }
    void Mouse(Message_Type t, Mouse_Button b, double x, double y) {
        const LTCX_UI::Point g = G(x, y);
        Send(Message{t, LTCX_UI::Main_Window, 0, b, g.x, g.y});
    }
    void Drag(double x1, double y1, double x2, double y2) {
        Mouse(Message_Type::Mouse_Down, Mouse_Button::Left, x1, y1);
        Mouse(Message_Type::Mouse_Move, Mouse_Button::None, x2, y2);
        Mouse(Message_Type::Mouse_Up, Mouse_Button::Left, x2, y2);
    }
};

TEST_F(Mouse_Scaling, ScalingXFromTwentyToThirtyMultipliesByOneAndAHalf) {
    s->plot.MoveMode = 5;
    const double y = 0.5 * (s->plot.Graph_Window.ymin + s->plot.Graph_Window.ymax);
    Drag(20, y, 20, y);  // the reference click
    ASSERT_TRUE(s->plot.scaling.Ref_Selected);
    kit.box_answers = {Answer::Ok};
    // 30 / 20 = 1.5, so x 10 .. 50 becomes 15 .. 75.
    Drag(20, y, 30, y);
    EXPECT_EQ(s->plot.MoveMode, 0);
    ASSERT_TRUE(Box_Shown("The following profiles will be scaling at X according\rto following equation: X' = "
                          "1.500000X 0.000000\rf1.dat\r"))
        << (Boxes().empty() ? "" : Boxes().back());
    const Diffraction_Pattern& d = s->store.Data(1);
    for (int k = 0; k < 41; ++k) EXPECT_NEAR(d.x[std::size_t(k)], 1.5 * (10 + k), 1e-4) << k;
    EXPECT_NEAR(d.x_max, 75, 1e-4);
    EXPECT_NEAR(s->store.Info(1).excl_lo[0], 18, 1e-4);
    EXPECT_FLOAT_EQ(s->store.Data(2).x[0], 10);  // not chosen
    EXPECT_FALSE(kit.Calls_Named("Plot_Arrow").empty());
}

TEST_F(Mouse_Scaling, ScalingYRefusesAReferenceOffItsLineAndCancelChangesNothing) {
    s->plot.MoveMode = 4;
    const Limits v = s->plot.Graph_Window;
    Drag(20, 10, 30, 10);  // press and release at different x: refused
    EXPECT_FALSE(s->plot.scaling.Ref_Selected);
    EXPECT_TRUE(Box_Shown("Error selecting Y ref. Try again!"));
    Drag(20, 10, 20, 10);
    ASSERT_TRUE(s->plot.scaling.Ref_Selected);
    kit.box_answers = {Answer::Cancel};
    Drag(20, 10, 20, 0.5 * (v.ymin + v.ymax));
    EXPECT_EQ(s->plot.MoveMode, 0);
    EXPECT_FLOAT_EQ(s->store.Data(1).y[5], 5);
}

TEST_F(Mouse_Scaling, OffsetMovesTheChosenProfileByTheDrag) {
    s->plot.MoveMode = 3;
    kit.box_answers = {Answer::Ok};
    // The shift is release minus press, (25 - 20, 13 - 10) = (5, 3), so the first point (10, 0)
    // lands on (15, 3).
    Drag(20, 10, 25, 13);
    EXPECT_EQ(s->plot.MoveMode, 0);
    const Diffraction_Pattern& d = s->store.Data(1);
    EXPECT_NEAR(d.x[0], 15, 1e-3);
    EXPECT_NEAR(d.y[0], 3, 1e-3);
    EXPECT_NEAR(s->store.Info(1).excl_hi[0], 19, 1e-3);
    EXPECT_FLOAT_EQ(s->store.Data(2).x[0], 10);
}

}  // namespace
}  // namespace Spectrel2006::Testing

namespace Spectrel2006::Testing {
namespace {

TEST_F(Mouse_Scaling, AReferenceAtZeroOrAFactorZeroIsRefused) {
    Close_All_Profiles(kit, *s);
    // With the earlier slots closed this is profile 1, and its range crosses 0, which both
    // refusals need.
    Add_Slot("2theta", "DATA", 41, -10, 0);  // x -10 .. 30
    Plot_ReMake(kit, *s);
    s->plot.Sel_Profiles = {1};
    const double y = 0.5 * (s->plot.Graph_Window.ymin + s->plot.Graph_Window.ymax);
    // The first pair would need 10 / 0, the second gives 0 / 10. Both must leave the data alone,
    // and MoveMode is set again in each pass because the refused gesture also ends at 0.
    for (auto [from, to] : {std::pair{0.0, 10.0}, {10.0, -5.0}}) {
        s->plot.MoveMode = 5;
        kit.calls.clear();
        Drag(from, y, from, y);
        Drag(from, y, to, y);  // from 10 leftwards past 0: held at 0
        EXPECT_TRUE(Box_Shown(from == 0 ? "A reference at 0 gives no scaling factor"
                                        : "A scaling factor of 0 is not allowed"))
            << from << " " << s->plot.Plot_Mode << " " << s->plot.Graph_Window.xmin << " " << s->plot.Graph_Window.xmax
            << " " << (Boxes().empty() ? "" : Boxes().back());
        EXPECT_FLOAT_EQ(s->store.Data(1).x[0], -10);
        EXPECT_EQ(s->plot.MoveMode, 0);
    }
}

}  // namespace
}  // namespace Spectrel2006::Testing
