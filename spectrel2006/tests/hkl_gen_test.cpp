// The reflections of the trial group and cell in the plot's window: the
// window's limits, the cell's constraints, labels and mark heights.
#include <cmath>
#include <algorithm>
#include <functional>

#include "spectrel2006/analysis/hkl_gen.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

// Fixture for tests that call the generator directly, with no dialog. The base SetUp runs first
// because the lines after it write into the state s.
class HKLGen_Test : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Add_Slot("2theta", "DATA", 100, 30, 25);  // x 30 .. 129, y = x - 5
        s->store.Data(1).conversion[0] = 1.5406f;
        s->plot.XSpace = "2theta";
        s->plot.Plot_Limits = {0, 120, 0, 1};
        s->hklgen.HKLGen_SpaceGroup = "P m -3 m";
        s->hklgen.HKLGen_CrystalSystem = "Cubic";
        s->hklgen.HKLGen_Cell = {4, 7, 9, 60, 70, 80};  // b, c and the angles follow a
    }
    // Returns true on success. The flag starts as true, so a call that never sets it counts as a
    // refusal, and message is emptied so that a text checked afterwards comes from this call.
    bool Generate() {
        bool error = true;
        message.clear();
        HKLGen_Generate(*s, error, message);
        return !error;
    }
    std::string message;
};

TEST_F(HKLGen_Test, CubicCellFromAOnlyAndNoZeroReflection) {
    ASSERT_TRUE(Generate()) << message;
    EXPECT_EQ(s->hklgen.HKLGen_Cell, (std::array<float, 6>{4, 4, 4, 90, 90, 90}));
    EXPECT_EQ(s->hklgen.HKLGen_CrystalSystem, "Cubic");
    const auto& r = s->plot.HKLGen_Refl;
    ASSERT_GE(r.size(), 5u);
    EXPECT_EQ(s->plot.HKLGen_Nref, int(r.size()));
    // (1 0 0) first: d = 4, 2theta = 2 asin(lambda / 8); no (0 0 0).
    EXPECT_EQ(r[0].label, " 1 0 0");
    // sin(theta) = lambda / (2 d) = 1.5406 / 8, which gives about 22.21 degrees. That is below the
    // profile's first x of 30, so the mark has no point under it.
    EXPECT_NEAR(r[0].x, 2 * std::asin(1.5406 / 8) * 180 / std::acos(-1.0), 1e-4);
    // Below the first point of the profile the mark reaches its first y.
    EXPECT_EQ(r[0].intensity, 25.0f);
    // In order of position; the mark of one inside is the profile's y at
    // the point below it: y = x - 5 at x = floor(position).
    for (std::size_t k = 1; k < r.size(); ++k) {
        // Equal neighbours are allowed: (3 0 0) and (2 2 1) both have h2 + k2 + l2 = 9 and so fall
        // on the same position.
        EXPECT_LE(r[k - 1].x, r[k].x);
        if (r[k].x > 30 && r[k].x < 129) {
            // The points are one unit apart, so floor finds the point below. (1 1 0) lies at about
            // 31.61, and its mark is 31 - 5 = 26 high.
            EXPECT_EQ(r[k].intensity, std::floor(r[k].x) - 5) << r[k].x;
        }
    }
}

TEST_F(HKLGen_Test, LabelsAndPositionsInEachXSpace) {
    EXPECT_EQ(HKLGen_Label(1, -1, 0), " 1 -1 0");
    EXPECT_EQ(HKLGen_Label(-12, 0, 305), " -12 0 305");
    const double s0 = 0.2;  // d = 2.5
    // s0 is sin(theta) / lambda = 1 / (2 d), so d = 2.5 gives 0.2. The next two values are q = 4
    // pi s0 = 2 pi / d and 1 / d = 0.4.
    EXPECT_NEAR(HKLGen_X_Of_S("d-space", s0, 1, 0), 2.5, 1e-12);
    EXPECT_NEAR(HKLGen_X_Of_S("q-space", s0, 1, 0), 0.8 * std::acos(-1.0), 1e-12);
    EXPECT_NEAR(HKLGen_X_Of_S("s-space", s0, 1, 0), 0.4, 1e-12);
    // The last two arguments are the linear and quadratic coefficients in d: 6000 * 2.5 - 2 * 2.5
    // * 2.5 = 14987.5.
    EXPECT_NEAR(HKLGen_X_Of_S("TOF", s0, 6000, -2), 6000 * 2.5 - 2 * 6.25, 1e-9);
    // And back: the time of flight solved for d.
    double s = 0;
    // With a negative quadratic term two values of d fit this time, 2.5 and 2997.5. The smaller
    // one has to be chosen to get s0 back.
    ASSERT_TRUE(HKLGen_S_Of_X("TOF", 6000 * 2.5 - 2 * 6.25, 6000, -2, s));
    EXPECT_NEAR(s, s0, 1e-12);
    // Without a quadratic term the equation is linear, d = 15000 / 6000 = 2.5. A quadratic formula
    // that divides by that term would fail here.
    ASSERT_TRUE(HKLGen_S_Of_X("TOF", 15000, 6000, 0, s));
    EXPECT_NEAR(s, 0.2, 1e-12);
}

TEST_F(HKLGen_Test, RefusalsKeepTheFormerList) {
    ASSERT_TRUE(Generate());
    const auto former = s->plot.HKLGen_Refl.size();
    // One refusal: change spoils a single setting of a state that otherwise generates, and message
    // is the exact text expected.
    struct Case {
        const char* what;
        std::function<void(S_State&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"x-space", [](S_State& t) { t.plot.XSpace = "mono"; }, "xspace not permited"},
        {"window at or below 0", [](S_State& t) { t.plot.Plot_Limits = {-10, 0, 0, 1}; }, "Bad window limits"},
        {"narrow window", [](S_State& t) { t.plot.Plot_Limits = {0, 0.5, 0, 1}; }, "Error liminf*limsup < 0.0001"},
        {"zero cell", [](S_State& t) { t.hklgen.HKLGen_Cell[0] = 0; }, "Wrong cell parameters"},
        // dtt1^2 + 4 dtt2 t < 0: no d has that time of flight.
        {"negative dtt2",
         [](S_State& t) {
             t.plot.XSpace = "TOF";
             // At the upper limit 6000^2 - 8 * 20000000 is negative. The curve 6000 d - 2 d^2
             // peaks at 4500000, so no d reaches that time.
             t.plot.Plot_Limits = {1000, 20000000, 0, 1};
             t.store.Data(1).conversion = {6000, -2, 0, 0, 0};
         },
         "No d-spacing for the time-of-flight limits with this dtt2"},
        {"symbol", [](S_State& t) { t.hklgen.HKLGen_SpaceGroup = "Q 9 z"; }, "Wrong space group symbol"},
    };
    for (const Case& c : cases) {
        // The parts that the cases alter are copied before each change and put back after it, so
        // that one case does not spoil the next. A case that changes anything else in the state
        // needs it added here and in the restore below.
        auto keep = std::make_unique<S_State>();
        keep->plot = s->plot;
        keep->hklgen = s->hklgen;
        keep->store.Data(1) = s->store.Data(1);
        c.change(*s);
        EXPECT_FALSE(Generate()) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
        EXPECT_EQ(s->plot.HKLGen_Refl.size(), former) << c.what;
        s->plot = keep->plot;
        s->hklgen = keep->hklgen;
        s->store.Data(1) = keep->store.Data(1);
    }
}

}  // namespace
}  // namespace Spectrel2006::Testing

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Recording_Kit;

// Builds one scripted turn of a dialog: the field edits and the message that goes with them. For a
// button, v1 is the control pressed. The trackbar step below passes its control as both v1 and v2.
Recording_Kit::Form_Step Step(std::vector<Recording_Kit::Form_Edit> edits, Form_Message_Kind kind, int form, int v1,
                              int v2 = 0) {
    Recording_Kit::Form_Step st;
    st.edits = std::move(edits);
    st.message.kind = kind;
    st.message.form = form;
    st.message.value1 = v1;
    st.message.value2 = v2;
    return st;
}

class HKLGen_Window_Test : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
        Add_Slot("2theta", "DATA", 1000, 10, 5);
        s->store.Data(1).conversion[0] = 1.5406f;
        // Plot_ReMake takes the limits from the data, here x 10 to 1009, so the window wanted by
        // the tests has to be set after it.
        Plot_ReMake(kit, *s);
        s->plot.XSpace = "2theta";
        s->plot.Plot_Limits = {10, 120, 0, 1000};
        s->hklgen.HKLGen_Cell = {4, 4, 4, 90, 90, 90};
    }
};

TEST_F(HKLGen_Window_Test, GroupTypedTrackbarMovedMarksRedrawn) {
    using E = Recording_Kit::Form_Edit;
    kit.form_steps = {
        Step({E{157, 1424, "F m -3 m"}, E{157, 1421, "1.5406"}}, Form_Message_Kind::Push_Button, 157, 1)};
    // Emptied before the command, so that the calls counted further down come from this run only.
    kit.calls.clear();
    Command(40154);
    // The command returns with dialog 156 beside the main window.
    ASSERT_TRUE(s->plot.HKLGen_On);
    EXPECT_TRUE(kit.Form_Is_Shown(156));
    EXPECT_EQ(s->plot.Calc_Mode, 4);
    // Its messages come through the main loop's wait.
    kit.form_steps = {Step({}, Form_Message_Kind::Push_Button, 156, 1437),
                      // The a trackbar to +10 with the coarse step: a = b = c = 1.05 a0.
                      Step({E{156, 1426, "10"}}, Form_Message_Kind::Field_Changed, 156, 1426, 1426)};
    // One pass for each scripted step, in order: the button first, then the trackbar. Position 10
    // gives 4 * (1 + 10 / 200) = 4.2, and the cubic group carries a over to b and c.
    for (int k = 0; k < 2; ++k) Dispatch_Any_Message(kit, *s, kit.Wait_Any_Message(LTCX_UI::Wait_Forever));
    EXPECT_EQ(s->hklgen.HKLGen_CrystalSystem, "Cubic");
    EXPECT_EQ(s->hklgen.HKLGen_Cell, (std::array<float, 6>{4.2f, 4.2f, 4.2f, 90, 90, 90}));
    const auto& r = s->plot.HKLGen_Refl;
    ASSERT_FALSE(r.empty());
    // An F lattice keeps only indices that are all even or all odd, so (1 0 0) and (1 1 0) are
    // absent. With a = 4.2 the first line lies near 37.04 degrees.
    EXPECT_EQ(r[0].label, " 1 1 1");
    const double x111 = 2 * std::asin(1.5406 * std::sqrt(3.0) / (2 * 4.2)) * 180 / std::acos(-1.0);
    EXPECT_NEAR(r[0].x, x111, 1e-3);
    // The marks drawn in green at each step; the trackbars over the range
    // of their labels.
    EXPECT_GE(std::count(kit.calls.begin(), kit.calls.end(), "Set_Colour(32768)"), 2);
    EXPECT_NE(std::find(kit.calls.begin(), kit.calls.end(), "Form_Integer_Range(1426, -100, 100)"), kit.calls.end());
    // While the dialog is open the main window's cursor picks the marks:
    // just below the top of (1 1 1).
    const Plot_State& p = s->plot;
    // The kit converts between plot and screen coordinates, so it gets the area and units of the
    // drawn plot before the mouse position is worked out from them.
    kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
    kit.Set_Plot_Units(p.Graph_Window.xmin, p.Graph_Window.xmax, p.Graph_Window.ymin, p.Graph_Window.ymax);
    const LTCX_UI::Point g = kit.Plot_To_Graphics(r[0].x, 0.5 * r[0].intensity);
    kit.messages.push_back(
        LTCX_UI::Message{LTCX_UI::Message_Type::Mouse_Move, LTCX_UI::Main_Window, 0, LTCX_UI::Mouse_Button::None, g.x, g.y});
    Dispatch_Any_Message(kit, *s, kit.Wait_Any_Message(LTCX_UI::Wait_Forever));
    // p refers to the live state and so shows what the dispatch has just changed. The assertion
    // guards the access to the first label.
    ASSERT_GE(p.cursor.Picked_N, 1);
    EXPECT_EQ(p.cursor.Picked_Labels[0], r[0].label);
    // Closed: back to the single plot.
    kit.form_steps = {Step({}, Form_Message_Kind::Push_Button, 156, 2)};
    Dispatch_Any_Message(kit, *s, kit.Wait_Any_Message(LTCX_UI::Wait_Forever));
    EXPECT_FALSE(s->plot.HKLGen_On);
    EXPECT_FALSE(kit.Form_Is_Shown(156));
    EXPECT_EQ(s->plot.Calc_Mode, 0);
}

TEST_F(HKLGen_Window_Test, ClosingAllProfilesTakesTheDialogAway) {
    using E = Recording_Kit::Form_Edit;
    kit.form_steps = {Step({E{157, 1424, "P m -3 m"}, E{157, 1421, "1.5406"}}, Form_Message_Kind::Push_Button, 157, 1)};
    Command(40154);
    ASSERT_TRUE(kit.Form_Is_Shown(156));
    // Called directly, with no button message from dialog 156, so the closing of the profiles
    // itself has to end the mode and release the dialog.
    Close_All_Profiles(kit, *s);
    EXPECT_FALSE(s->plot.HKLGen_On);
    EXPECT_FALSE(kit.Form_Is_Modeless(156));
}

TEST_F(HKLGen_Window_Test, RefusalsOfTheGroupDialog) {
    using E = Recording_Kit::Form_Edit;
    struct Case {
        std::vector<E> edits;
        const char* box;
    };
    // Each case has one bad entry beside a usable one, so the box can be traced to it. A symbol of
    // a single blank counts as empty.
    const std::vector<Case> cases = {{{E{157, 1424, "P m -3 m"}, E{157, 1421, "0"}}, "Bad wavelength"},
                                     {{E{157, 1424, " "}, E{157, 1421, "1.54"}}, "Empty SPGR field"},
                                     {{E{157, 1424, "Q 9 z"}, E{157, 1421, "1.54"}}, "Bad SPGR, unknow CrystalSys"}};
    for (const Case& c : cases) {
        kit.form_steps = {Step(c.edits, Form_Message_Kind::Push_Button, 157, 1)};
        kit.calls.clear();
        Command(40154);
        EXPECT_TRUE(Box_Shown(c.box)) << c.box;
        EXPECT_FALSE(s->plot.HKLGen_On);
        EXPECT_EQ(std::count(kit.calls.begin(), kit.calls.end(), "Form_Load(156, \"HKL Gen\")"), 0) << c.box;
        // Loaded exactly once: a refusal ends the command and does not open the group dialog
        // again.
        EXPECT_EQ(std::count(kit.calls.begin(), kit.calls.end(), "Form_Load(157, \"HKL Gen\")"), 1) << c.box;
    }
    // The value is base * (1 + position / divisor): 5 * (1 + 40 / 10000) = 5.02, and below 5 * (1
    // - 100 / 200) = 2.5.
    EXPECT_NEAR(HKLGen_Track_Value(40, 10000, 5), 5 * 1.004, 1e-12);
    EXPECT_NEAR(HKLGen_Track_Value(-100, 200, 5), 2.5, 1e-12);
}

}  // namespace
}  // namespace Spectrel2006::Testing
