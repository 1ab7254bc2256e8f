/*
 * Checks how the plot modes drive the window: which menu items, toolbars, mouse reports and status
 * text each mode sets, and what is drawn on top in the calculation mode. The tests write
 * preferences, start the program on a recording kit, put profiles into the shared state s, and
 * then call a mode switch or Plot_ReMake. Results are read from both sides, the state and the
 * kit's record of calls. Plot_ReMake picks the mode from the profiles loaded and from the mode
 * already set, so the order of slots, mode and call matters in each test.
 */
#include <cmath>

#include "spectrel2006/tests/fixture.hpp"
#include "ui/toolbar_pictures.hpp"

namespace {

using namespace Spectrel2006;
using Testing::Spectrel_Test;
namespace fs = std::filesystem;
using LTCX_UI::Toolbar_Place;

// The menu column of each mode: single, multi, multi_log, graph2dcontour,
// graph2dcontour_log, graph3d, graph3dsurf, calculation (E, D, '-' kept).
struct Row {
    int id;
    // One character for each mode, so exactly eight. '-' means that the switch leaves the item as
    // it found it.
    const char* cells;
};
// For example, 40027 is off in single (first) and calculation (last) and on in the six between.
// 40225 is switched off by the two 3D modes and left alone by the other columns here.
const Row Table[] = {
    {40014, "EEEDDDDD"}, {40016, "EEEDDDDD"}, {40015, "EEEDDDDD"}, {40157, "EEEDDDDD"}, {40009, "EEEEEEEE"},
    {40122, "EEEEEEEE"}, {40044, "EEEEEEEE"}, {40021, "EEEDDDDE"}, {40141, "DEEDDDDD"}, {40149, "EEEDDDDD"},
    {40124, "EEEDDDDD"}, {40115, "EEEDDDDD"}, {40105, "EEEDDDDD"}, {40113, "DDDDDDDD"}, {40026, "DEEDDDDD"},
    {40102, "EEEDDDDD"}, {40027, "DEEEEEED"}, {40226, "DEEEEEED"}, {40028, "DEEEEDED"}, {40031, "DEEDEEED"},
    {40227, "DEEEDEED"}, {40125, "DEEEEEDD"}, {40022, "DEEEEEED"}, {40023, "EEEDDDDE"}, {40025, "EEEDDDDD"},
    {40037, "EEEDDDDD"}, {40110, "EEEDDDDD"}, {40151, "EEEDDDDD"}, {40034, "EEEDDDDD"}, {40158, "DEEDDDDD"},
    {40100, "DEEDDDDD"}, {40101, "DEEDDDDD"}, {40162, "EEEDDDDD"}, {40123, "DEEDDDDD"}, {40163, "EEEDDDDD"},
    {40020, "EEEDDDDD"}, {40095, "-DDDDDD-"}, {40099, "-DDDDDD-"}, {40150, "-DDDDDD-"}, {40225, "-----DD-"},
    {40224, "-----DD-"}, {40154, "EEEDDDDD"},
};

TEST_F(Spectrel_Test, EveryModeSwitchSetsItsMenuColumnAndToolbars) {
    Write_Default_Preferences();
    Start();
    struct Switch {
        const char* mode;
        // A plain function pointer carries no default arguments, so the switches that take more
        // than a kit and a state are wrapped in lambdas without captures.
        void (*go)(LTCX_UI::Kit&, S_State&);
        int top, bottom;  // -1: left as they were
    };
    // The order has to match the characters in Table, because the same index col selects both.
    const Switch switches[] = {
        {"single", [](LTCX_UI::Kit& k, S_State& st) { Set_Mode_Single(k, st); }, 30102, 30104},
        {"multi", [](LTCX_UI::Kit& k, S_State& st) { Set_Mode_Multi(k, st); }, 30103, 30104},
        {"multi_log", [](LTCX_UI::Kit& k, S_State& st) { Set_Mode_Multi(k, st, true); }, 30103, 30104},
        {"graph2dcontour", Set_Mode_Graph2DContour, 30103, 0},
        {"graph2dcontour_log", Set_Mode_Graph2DContour_Log, 30103, 0},
        {"graph3d", Set_Mode_Graph3D, 30103, 0},
        {"graph3dsurf", Set_Mode_Graph3DSurf, 30103, 0},
        {"calculation", [](LTCX_UI::Kit& k, S_State& st) { Set_Calculation_Mode(k, st, 4); }, -1, -1},
    };
    for (int col = 0; col < 8; ++col) {
        // Run from both starting values: an item that the switch never touches would pass by
        // chance from one of them, and '-' can only be told from E or D by trying both.
        for (bool before : {true, false}) {
            Set_Mode_None(kit, *s);  // from "none": every toolbar change shows
            // Comes after Set_Mode_None, so that each row has the chosen value whatever that call
            // did to the menu.
            for (const Row& r : Table) kit.Set_Menu_Enabled(r.id, before);
            // A value other than 0, so that the reset checked below is visible.
            s->plot.MoveMode = 2;
            switches[col].go(kit, *s);
            const std::string mode = switches[col].mode;
            EXPECT_EQ(s->plot.Plot_Mode, mode);
            EXPECT_EQ(s->plot.MoveMode, 0);
            EXPECT_EQ(kit.Status_Text(5), mode);
            EXPECT_TRUE(kit.mouse_presses_reported() && kit.mouse_moves_reported());
            EXPECT_FALSE(kit.mouse_releases_reported());
            // The calculation mode shows no toolbars of its own, so those of Set_Mode_None stay:
            // 30101 at the top and none at the bottom.
            const int top = switches[col].top < 0 ? 30101 : switches[col].top;
            const int bottom = switches[col].bottom < 0 ? 0 : switches[col].bottom;
            EXPECT_EQ(kit.Toolbar_Shown(Toolbar_Place::Top), top) << mode;
            EXPECT_EQ(kit.Toolbar_Shown(Toolbar_Place::Bottom), bottom) << mode;
            for (const Row& r : Table) {
                const char c = r.cells[col];
                if (col == 7 && (r.id == 40095 || r.id == 40099 || r.id == 40150 || r.id == 40225 || r.id == 40224))
                    continue;  // set by the sub-mode, checked below
                // For '-' the expected state is the one set before the switch, otherwise it is on
                // for E and off for D.
                const bool expect = c == '-' ? before : c == 'E';
                EXPECT_EQ(kit.Menu_Enabled(r.id), expect) << mode << " " << r.id;
            }
        }
    }
}

TEST_F(Spectrel_Test, ToolbarsChangeOnlyWhenTheModeFamilyChanges) {
    Write_Default_Preferences();
    Start();
    Set_Mode_Single(kit, *s);
    const auto shown = kit.Calls_Named("Show_Toolbar").size();
    Set_Mode_Single(kit, *s, true);
    EXPECT_EQ(kit.Calls_Named("Show_Toolbar").size(), shown);
    Set_Mode_Multi(kit, *s);
    Set_Mode_Multi(kit, *s, true);  // multi to multi_log keeps them
    // One call for each of the two places, although the bottom toolbar is 30104 in both families.
    // The second call, to multi_log, adds nothing.
    EXPECT_EQ(kit.Calls_Named("Show_Toolbar").size(), shown + 2);
    const LTCX_UI::Toolbar* bottom = kit.Toolbar_At(Toolbar_Place::Bottom);
    ASSERT_NE(bottom, nullptr);
    std::vector<int> ids;
    for (const auto& b : bottom->buttons) ids.push_back(b.id);
    // The whole list is compared, so the order of the buttons and the places of the 0 entries
    // count too.
    EXPECT_EQ(ids, (std::vector<int>{40133, 40106, 40109, 40116, 0, 40118, 40119, 0, 40136, 40137, 0, 40113, 40105, 0,
                                     40021}));
    EXPECT_EQ(bottom->buttons[0].tooltip, "All left");
}

// Every button of the four toolbars shows a picture of its own.
TEST(Toolbars, EveryButtonHasAPictureOfItsOwn) {
    // Picture_Faults gives a list of texts, so comparing it with an empty list prints the faults
    // themselves when a toolbar fails.
    for (int id : {30101, 30102, 30103, 30104})
        EXPECT_EQ(LTCX_UI::Picture_Faults(Toolbar_Resource(id)), std::vector<std::string>{}) << id;
}

TEST_F(Spectrel_Test, CalculationSubModesEnableTheirItems) {
    Write_Default_Preferences();
    Start();
    // Every item looked at in every case. Those that a case does not name must be off, so 40154 is
    // expected off in all of them.
    const std::vector<int> all = {40095, 40099, 40194, 40146, 40150, 40225, 40224, 40096, 40097, 40092, 40180,
                                  40147, 40093, 40094, 40138, 40139, 40159, 40148, 40144, 40145, 40002, 40154};
    struct Case {
        int n;
        // The mode in force before the switch. It matters in sub-mode 3, where 40159 stays on when
        // coming from single but not from multi.
        const char* entry_mode;
        // Whether a .prf profile is loaded; in sub-mode 2 this alone decides about 40180.
        bool prf;
        std::vector<int> enabled;
    };
    for (const Case& c : {Case{0, "single", false, {40095, 40096, 40138}},
                          Case{1, "single", false, {40099, 40194, 40146, 40150, 40225, 40224}},
                          Case{2, "single", false, {40097, 40092, 40147, 40093, 40094}},
                          Case{2, "single", true, {40097, 40092, 40147, 40093, 40094, 40180}},
                          Case{3, "single", false, {40139, 40148, 40144, 40145, 40002, 40159}},
                          Case{3, "multi", false, {40139, 40148, 40144, 40145, 40002}}, Case{4, "single", false, {}},
                          Case{7, "single", false, {}}}) {
        // Set again in every pass, because the switch overwrites Plot_Mode with "calculation".
        s->plot.Plot_Mode = c.entry_mode;
        s->store.PRF_Loaded = c.prf;
        // Everything starts enabled, so an item found off was turned off by the switch.
        for (int id : all) kit.Set_Menu_Enabled(id, true);
        Set_Calculation_Mode(kit, *s, c.n);
        EXPECT_EQ(s->plot.Calc_Mode, c.n);
        EXPECT_EQ(s->plot.Plot_Mode, "calculation");
        for (int id : all) {
            const bool on = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
            EXPECT_EQ(kit.Menu_Enabled(id), on) << c.n << " " << c.entry_mode << " " << id;
        }
    }
}

TEST_F(Spectrel_Test, PlotReMakeChoosesTheModeAndTheLimits) {
    Write_Default_Preferences();
    Start();
    Add_Slot("2theta", "DATA", 5, 10, 1);  // x 10..14, y 1..5
    // Leftovers of an earlier fit, set so that the reset to 30 cycles and no picked peaks can be
    // seen.
    s->fit.Fit_Cycles = 3;
    s->fit.Picked_Peak_Count = 2;
    Plot_ReMake(kit, *s);
    EXPECT_EQ(s->plot.Plot_Mode, "single");
    EXPECT_EQ(s->fit.Fit_Cycles, 30);
    EXPECT_EQ(s->fit.Picked_Peak_Count, 0);
    EXPECT_TRUE(kit.Menu_Enabled(40095) && kit.Menu_Enabled(40096) && kit.Menu_Enabled(40138));
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.xmin, 10);
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.xmax, 14);
    // The intensities run from 1 to 5, and a margin of 5 % of that range, 0.2, is added at each
    // end: 0.8 to 5.2. The x limits get no margin.
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.ymin, 1 - 0.05 * 4);
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.ymax, 5 + 0.05 * 4);
    EXPECT_TRUE(kit.Menu_Enabled(40042));
    EXPECT_FALSE(kit.Menu_Enabled(40043));

    // A second profile turns single into multi. It starts at 8, and the window begins at the
    // lowest x of all profiles.
    Add_Slot("2theta", "DATA", 5, 8, 0);
    Plot_ReMake(kit, *s);
    EXPECT_EQ(s->plot.Plot_Mode, "multi");
    EXPECT_EQ(kit.Toolbar_Shown(Toolbar_Place::Top), 30103);
    EXPECT_EQ(kit.Toolbar_Shown(Toolbar_Place::Bottom), 30104);
    EXPECT_TRUE(kit.Menu_Enabled(40027));
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.xmin, 8);
    s->plot.Plot_Mode = "multi_log";
    Plot_ReMake(kit, *s);
    EXPECT_EQ(s->plot.Plot_Mode, "multi_log");

    // A .prf profile: the layout below the patterns and its items off.
    Set_Mode_None(kit, *s);
    // Empties the store, so that the next profile becomes number 1 again and is the only one.
    Close_All_Profiles(kit, *s);
    Add_Slot("2theta", "PRF", 5, 10, 1);
    s->store.Info(1).nphases = 2;
    Plot_ReMake(kit, *s);
    EXPECT_EQ(s->store.ProfilePRFactive, 1);
    EXPECT_TRUE(s->store.PRF_Loaded);
    // With dy = 4 the band is 0.56 and the unit about 0.0156, which puts Tick_Top at 0.28 and
    // Tick_Bottom at about 0.171. The margin below the data is 20 % here instead of 5 %, giving a
    // lower limit of 0.2.
    const double dy = 4, band = 0.14 * dy, unit = band / 36;
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.ymin, 1 - 0.2 * dy);
    EXPECT_NEAR(s->plot.Tick_Top[1], band - 18 * unit, 1e-12);
    EXPECT_NEAR(s->plot.Tick_Bottom[1], band - 25 * unit, 1e-12);
    for (int id : {40095, 40099, 40154}) EXPECT_FALSE(kit.Menu_Enabled(id)) << id;

    // Different x-spaces: both conversions back are off.
    Add_Slot("TOF", "DATA");
    Plot_ReMake(kit, *s);
    EXPECT_TRUE(s->plot.Mixed_Scat_Var);
    EXPECT_FALSE(kit.Menu_Enabled(40042) || kit.Menu_Enabled(40043));
}

TEST_F(Spectrel_Test, ExcludedRegionsAtTheSidesAndAnEmptyResult) {
    Write_Default_Preferences();
    Start();
    // The limits follow the excluded regions only with this preference on.
    s->prefs.Ignore_Excluded_Sides = true;
    Add_Slot("2theta", "DATA", 11, 10, 1);  // 10..20
    Add_Slot("2theta", "DATA", 11, 12, 1);  // 12..22
    // Both profiles get the same regions. Alone they would span 10 to 22; the first region covers
    // both starts and moves the lower limit to 13, the second covers both ends and moves the upper
    // one to 18.5.
    for (int i : {1, 2}) {
        auto& in = s->store.Info(i);
        in.nexcl = 2;
        in.excl_lo[0] = 0, in.excl_hi[0] = 13;     // lower limit <= 0: at the start always
        in.excl_lo[1] = 18.5f, in.excl_hi[1] = 99;  // covers every end
    }
    Plot_ReMake(kit, *s);
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.xmin, 13);
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.xmax, 18.5);
    // The lower limit would now move to 50, beyond the upper one of 18.5. An empty window is not
    // used, and the full range of the data comes back.
    for (int i : {1, 2}) s->store.Info(i).excl_hi[0] = 50;  // nothing left
    Plot_ReMake(kit, *s);
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.xmin, 10);
    EXPECT_DOUBLE_EQ(s->plot.Plot_Limits.xmax, 22);
}

TEST_F(Spectrel_Test, RemakeInAGraphModeIsReportedAndChangesNothing) {
    Write_Default_Preferences();
    Start();
    Add_Slot();
    Add_Slot();
    Set_Mode_Graph3D(kit, *s);
    kit.calls.clear();
    Plot_ReMake(kit, *s);
    EXPECT_TRUE(Box_Shown("Fault /spxg_graphics/Plot_ReMake/02 mode invalid por this subroutine"));
    // The refused call must leave the mode alone; falling back to multi would lose the graph the
    // user is in.
    EXPECT_EQ(s->plot.Plot_Mode, "graph3d");
}

TEST_F(Spectrel_Test, LogarithmicRemakeNeedsAPositiveTop) {
    Write_Default_Preferences();
    Start();
    Add_Slot("2theta", "DATA", 5, 10, -10);  // y -10..-6
    Add_Slot("2theta", "DATA", 5, 10, -20);
    // Set by hand, since Plot_ReMake keeps multi_log only if it finds it set. With all intensities
    // negative it has to fall back to multi.
    s->plot.Plot_Mode = "multi_log";
    Plot_ReMake(kit, *s);
    EXPECT_TRUE(Box_Shown("No positive intensity to show on a logarithmic scale"));
    EXPECT_EQ(s->plot.Plot_Mode, "multi");
    // With a positive intensity the top is its logarithm.
    Close_All_Profiles(kit, *s);
    Add_Slot("2theta", "DATA", 5, 10, 1);
    Add_Slot("2theta", "DATA", 5, 10, 2);
    // Needed again, because the refusal above left the mode at multi. Two profiles are added,
    // since a single one would not give a multi mode.
    s->plot.Plot_Mode = "multi_log";
    // Removes the box of the first half, which would otherwise be found by the check below.
    kit.calls.clear();
    Plot_ReMake(kit, *s);
    EXPECT_EQ(s->plot.Plot_Mode, "multi_log");
    EXPECT_FALSE(Box_Shown("No positive intensity"));
}

TEST_F(Spectrel_Test, OverlaysOfTheCalculationMode) {
    Write_Default_Preferences();
    Start();
    Add_Slot();
    Plot_ReMake(kit, *s);
    // Set after Plot_ReMake, which would replace them. The width of 100 gives round numbers for
    // the disc sizes expected below.
    s->plot.Plot_Limits = {0, 100, 0, 10};
    Set_Calculation_Mode(kit, *s, 3);
    s->fit.Picked_Background_Count = 1;
    kit.calls.clear();
    Draw_Calculation_Overlay(kit, *s);
    EXPECT_TRUE(kit.Calls_Named("Plot_Disc").empty());  // one point draws nothing
    s->fit.Picked_Background_Count = 3;
    s->fit.Fit_Background[0] = {10, 1};
    s->fit.Fit_Background[1] = {20, 2};
    s->fit.Fit_Background[2] = {30, 1};
    Draw_Calculation_Overlay(kit, *s);
    const auto discs = kit.Calls_Named("Plot_Disc");
    ASSERT_EQ(discs.size(), 6u);  // olive and blue for each point
    EXPECT_EQ(discs[0], "Plot_Disc(10, 1, 0.6, 0.75, solid)");  // 1.2 * 0.005 * 100
    EXPECT_EQ(discs[1], "Plot_Disc(10, 1, 0.5, 0.75, solid)");
    EXPECT_EQ(kit.Calls_Named("Plot_Segments").size(), 1u);
    // The overlay draws in plot units and must end by putting back the screen units, so this has
    // to be the very last call.
    EXPECT_EQ(kit.calls.back(), "Set_Units(0, 0, 1200, 800)");

    // Sub-mode 1 stops after the colour when the first end is not placed.
    Set_Calculation_Mode(kit, *s, 1);
    kit.calls.clear();
    Draw_Calculation_Overlay(kit, *s);
    EXPECT_TRUE(kit.Calls_Named("Plot_Disc").empty());
    s->fit.ini_placed = s->fit.fin_placed = true;
    s->fit.x_ini = 10, s->fit.bkg_ini = 1, s->fit.x_fin = 30, s->fit.bkg_fin = 3;
    // With no picked background points the background is the straight line between the two ends,
    // (10, 1) and (30, 3).
    s->fit.Picked_Background_Count = 0;
    s->fit.Fit_Peaks[0].placed = true;
    s->fit.Fit_Peaks[0].position = 20, s->fit.Fit_Peaks[0].intensity = 8;
    s->fit.Fit_Peaks[0].width_placed = true;
    // A point on the left flank at half height: the background under the peak is 2 and the top 8,
    // so the middle is 5. Its mirror about the peak lies at 2 * 20 - 18 = 22.
    s->fit.Fit_Peaks[0].shift_alpha = 18, s->fit.Fit_Peaks[0].shift_beta = 5;
    // Keeps the coordinates of the segments as numbers for the checks below. The base method is
    // still called, so the usual record of calls stays complete.
    struct Segment_Kit : LTCX_UI::Recording_Kit {
        std::vector<LTCX_UI::Segment> segments;
        void Plot_Segments(std::span<const LTCX_UI::Segment> s) override {
            segments.insert(segments.end(), s.begin(), s.end());
            Recording_Kit::Plot_Segments(s);
        }
    } k2;
    Draw_Calculation_Overlay(k2, *s);
    const auto marks = k2.Calls_Named("Plot_Disc");
    ASSERT_EQ(marks.size(), 8u);  // the first end, the peak, the half-height point and its mirror
    // Each point takes two discs, so index 6 is the first disc of the fourth point, the mirror.
    EXPECT_EQ(marks[6], "Plot_Disc(22, 5, 0.36, 0.75, solid)");
    // The drop from the peak ends on the background line (y = 2 at x = 20)
    // and the half-height segment joins the point and its mirror.
    ASSERT_EQ(k2.segments.size(), 2u);
    EXPECT_NEAR(k2.segments[0].y2, 2.0, 1e-6);
    EXPECT_DOUBLE_EQ(k2.segments[1].x1, 18.0);
    EXPECT_DOUBLE_EQ(k2.segments[1].x2, 22.0);
}

}  // namespace
