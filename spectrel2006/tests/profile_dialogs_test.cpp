// The Profiles menu's dialogs and the excluded regions on a recording kit:
// each dialog answered by the scripted user, the store checked afterwards.
#include <gtest/gtest.h>

#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_UI::Answer;
using K = LTCX_UI::Form_Message_Kind;
using Step = LTCX_UI::Recording_Kit::Form_Step;
using Edit = LTCX_UI::Recording_Kit::Form_Edit;

// The edits stand before the press in the step, so the dialog handling the press already reads the
// new field values. Without edits the step is a bare click on whatever the form holds.
Step Button(int form, int id, std::vector<Edit> edits = {}) { return {std::move(edits), {K::Push_Button, form, id, 0}}; }
// A grid cell is addressed by column and row after the value; edits of plain fields leave both
// out. Tick(138, 1220, 2, 4) puts "1" into column 2 of row 4, which is the row of profile 4.
Edit Tick(int form, int grid, int column, int row, bool on = true) { return {form, grid, on ? "1" : "0", column, row}; }

// Runs the dialogs on a started program with default preferences, written before Start(). Filling
// the store is left to each test, because the number of profiles decides the rows and slots it
// checks.
class Profile_Dialogs : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
    }
    // Profile i starts at x = 10 * i and has 5 points, so profile 3 runs from 30 to 34. Its y
    // values start at 1 and reach 5, and its file name is "f3.dat". The shift and normalise checks
    // rest on these numbers.
    void Load(int n) {
        for (int i = 0; i < n; ++i) Add_Slot("2theta", "DATA", 5, 10.f * float(i + 1));
    }
};

// Deletes profiles 2 and 4 of five, so 1, 3 and 5 close up into slots 1, 2 and 3. What is kept by
// slot number, the shown flags and the active profile-file slot, has to be renumbered along with
// them.
TEST_F(Profile_Dialogs, DeleteMovesShownFlagsAndProfileFileSlotWithTheirProfiles) {
    Load(5);
    Profile_Store& st = s->store;
    st.Info(5).profile_kind = "PRF";
    // The active slot is derived from the profile kinds, so the search has to follow the change of
    // kind; here it finds slot 5.
    Find_PRF_Active(st);
    ASSERT_EQ(st.ProfilePRFactive, 5);
    st.Profile_Shown[2] = 0;  // profile 3 hidden
    // The second press carries no edits: after the No the dialog is still open and the ticks set
    // in the first step must still hold.
    kit.form_steps = {Button(138, 1, {Tick(138, 1220, 2, 2), Tick(138, 1220, 2, 4)}),  // first answer No
                      Button(138, 1)};
    kit.box_answers = {Answer::No, Answer::Yes};
    Delete_Profiles(kit, *s);
    ASSERT_EQ(st.nperfiles, 3);
    EXPECT_EQ(st.Info(1).file_name, "f1.dat");
    EXPECT_EQ(st.Info(2).file_name, "f3.dat");
    EXPECT_EQ(st.Info(3).file_name, "f5.dat");
    // The flags count from 0 while Info() and Data() count from 1, so index 1 is slot 2, where the
    // hidden profile 3 now lies.
    EXPECT_EQ(int(st.Profile_Shown[1]), 0);  // still profile 3's flag
    EXPECT_EQ(int(st.Profile_Shown[0]), 1);
    // Two profiles before slot 5 were deleted, so the profile-file slot becomes 5 - 2 = 3.
    EXPECT_EQ(st.ProfilePRFactive, 3);
    EXPECT_TRUE(st.PRF_Loaded);
    EXPECT_EQ(st.Data(4).npts, 0);  // freed slots blank
    EXPECT_TRUE(st.Info(4).file_name.empty());
    ASSERT_EQ(Boxes().size(), 2u);
    // The question lists the ticked files one to a line, with "\r" as the line break, and was put
    // before either answer.
    EXPECT_NE(Boxes()[0].find("The following profiles will be delete:\r\rf2.dat\rf4.dat\r\rAre you sure?"),
              std::string::npos)
        << Boxes()[0];
    EXPECT_FALSE(kit.script_ran_out);
}

// With no tick the dialog deletes nothing and asks nothing. After button 1409 has ticked the whole
// list, one Yes empties the store and the plot mode falls back to "none".
TEST_F(Profile_Dialogs, DeletingAllEmptiesTheStoreAndNoneChangesNothing) {
    Load(2);
    kit.form_steps = {Button(138, 1)};
    Delete_Profiles(kit, *s);
    EXPECT_EQ(s->store.nperfiles, 2);
    EXPECT_TRUE(Boxes().empty());
    // No row is ticked by hand here: the full selection comes from button 1409 alone, and the
    // press of button 1 then acts on it.
    kit.form_steps = {Button(138, 1409), Button(138, 1)};
    kit.box_answers = {Answer::Yes};
    Delete_Profiles(kit, *s);
    EXPECT_EQ(s->store.nperfiles, 0);
    EXPECT_EQ(s->plot.Plot_Mode, "none");
}

// The keys 300, 100, 300, 200 give the order 2, 4, 1, 3. The sort has to be stable: profiles 1 and
// 3 share 300 and must keep their order, and flags and active slot must follow their profiles.
TEST_F(Profile_Dialogs, SortByTemperatureKeepsShownFlagsAndEqualKeysInOrder) {
    Load(4);
    Profile_Store& st = s->store;
    const float temps[] = {300, 100, 300, 200};
    for (int i = 1; i <= 4; ++i) st.Data(i).temp_sample = temps[i - 1];
    st.Profile_Shown[0] = 0;  // profile 1 (300 K) hidden
    st.Info(2).profile_kind = "PRF";
    Find_PRF_Active(st);
    kit.form_steps = {Button(142, 1320), Button(142, 1)};
    Sort_Profiles(kit, *s);
    const char* order[] = {"f2.dat", "f4.dat", "f1.dat", "f3.dat"};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(st.Info(i).file_name, order[i - 1]) << i;
    EXPECT_EQ(int(st.Profile_Shown[2]), 0);  // profile 1's flag went with it to slot 3
    EXPECT_EQ(int(st.Profile_Shown[0]), 1);
    // The profile-file kind was set on profile 2, the coldest, so the active slot moves from 2 to
    // 1.
    EXPECT_EQ(st.ProfilePRFactive, 1);
    // Descending on the custom column, typed by the user.
    kit.form_steps = {Button(142, 1320,
                             {{142, 1023, "1"}, {142, 1291, "1"}, {142, 1290, "1", 4, 1}, {142, 1290, "3", 4, 2},
                              {142, 1290, "2", 4, 3}, {142, 1290, "4", 4, 4}}),
                      Button(142, 1)};
    Sort_Profiles(kit, *s);
    // The typed keys belong to the rows as the first sort left them: f2 has 1, f4 has 3, f1 has 2
    // and f3 has 4. Descending, that reads f3, f4, f1, f2.
    const char* custom_order[] = {"f3.dat", "f4.dat", "f1.dat", "f2.dat"};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(st.Info(i).file_name, custom_order[i - 1]) << i;
}

// Scaling moves a point p to a wanted value w while the reference r stays put: x becomes r + (x -
// r) * (w - r) / (p - r). With p equal to r the divisor is 0, which is why that input is refused.
TEST_F(Profile_Dialogs, ScalingKeepsTheReferenceAndRefusesPresentEqualReference) {
    Load(2);
    Profile_Store& st = s->store;
    st.Data(1).x = {0, 10, 20, 30, 40};
    st.Info(1).nexcl = 1, st.Info(1).excl_lo[0] = 0, st.Info(1).excl_hi[0] = 20;
    // Both flags start with the opposite of what the first call must return, so a call that left
    // them untouched would fail the checks.
    bool manual = true, err = true;
    std::string msg;
    std::vector<int> sel;
    // Untick manual, type r = p first (refused, dialog stays), then 10, 20, 30.
    kit.form_steps = {{{{154, 1417, "0"}}, {K::Field_Changed, 154, 1417, 1417}},
                      Button(154, 1, {Tick(154, 1416, 3, 1), {154, 1418, "10"}, {154, 1419, "10"}, {154, 1420, "5"}}),
                      Button(154, 1, {{154, 1419, "20"}, {154, 1420, "30"}})};
    Selection_Dialog(kit, *s, Selection_Kind::Scale_X, manual, sel, err, msg);
    EXPECT_FALSE(err) << msg;
    EXPECT_FALSE(manual);
    // The selection holds one entry per profile, 1 for ticked and 0 for not, and counts from 0:
    // sel[0] stands for profile 1.
    EXPECT_EQ(sel, (std::vector<int>{1, 0}));
    EXPECT_TRUE(Box_Shown("present value equals the reference"));
    // With r = 10, p = 20 and w = 30 the factor is 20 / 10 = 2, so x = 0 becomes 10 - 10 * 2 = -10
    // and x = 10 stays. The limits 0 and 20 of the excluded region go the same way to -10 and 30.
    const float want[] = {-10, 10, 30, 50, 70};
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(st.Data(1).x[std::size_t(k)], want[k]);
    EXPECT_FLOAT_EQ(st.Info(1).excl_lo[0], -10);
    EXPECT_FLOAT_EQ(st.Info(1).excl_hi[0], 30);
    EXPECT_FLOAT_EQ(st.Data(2).x[0], 20);  // not ticked
    // Nothing ticked.
    kit.form_steps = {Button(105, 1)};
    // Unlike the refused reference, which keeps the dialog open for another try, an empty
    // selection ends the call with the error flag and a message.
    Selection_Dialog(kit, *s, Selection_Kind::Offset, manual, sel, err, msg);
    EXPECT_TRUE(err);
    EXPECT_EQ(msg, "No files have been selected for offset/align. Operation cancelled");
    // "Select all" skips the profile-file kinds.
    st.Info(2).profile_kind = "PRF";
    kit.form_steps = {Button(152, 1332), Button(152, 1)};
    Selection_Dialog(kit, *s, Selection_Kind::Scale_Y, manual, sel, err, msg);
    EXPECT_FALSE(err);
    EXPECT_TRUE(manual);
    // Profile 2 was given the kind "PRF" above, so "Select all" leaves its entry at 0.
    EXPECT_EQ(sel, (std::vector<int>{1, 0}));
}

// Profile n is moved by (n - 1) steps in x and in y, so profile 1 stays where it is. The shift
// already applied is remembered: the same steps again change nothing, and steps of 0 bring the
// loaded values back.
TEST_F(Profile_Dialogs, CascadeShiftAddsOnlyTheDifferenceAndGoesBack) {
    Load(3);
    Profile_Store& st = s->store;
    bool err = true;
    std::string msg;
    // ASSERT_FALSE returns from the lambda only, so after a failed shift the test body still runs
    // its own checks.
    auto shift = [&](const char* a, const char* b) {
        kit.dialog_steps = {{{{1334, a}, {1335, b}}, {}, 1}};
        Shift_Profiles(kit, *s, err, msg);
        ASSERT_FALSE(err) << msg;
    };
    shift("1", "2");
    EXPECT_FLOAT_EQ(st.Data(1).x[0], 10);
    // Profile 3 moves by two steps: x from 30 to 30 + 2 * 1 = 32 and y from 1 to 1 + 2 * 2 = 5.
    // The stored maximum of x follows, from 34 to 36.
    EXPECT_FLOAT_EQ(st.Data(3).x[0], 32);
    EXPECT_FLOAT_EQ(st.Data(3).y[0], 5);
    EXPECT_FLOAT_EQ(st.Data(3).x_max, 36);
    shift("1", "2");
    // The total wanted is again 2 and 2 is already applied, so the difference is 0; adding the
    // full shift again would give 34.
    EXPECT_FLOAT_EQ(st.Data(3).x[0], 32);
    shift("0", "0");
    EXPECT_FLOAT_EQ(st.Data(3).x[0], 30);
    EXPECT_FLOAT_EQ(st.Data(3).y[0], 1);
}

// Normalising needs profiles marked uniform and is refused before that. A value below 1 in the
// field stands for the average monitor, so 0.5 is not itself used as the norm: (100 + 300) / 2 =
// 200.
TEST_F(Profile_Dialogs, NormaliseRefusalsAndTheAverageWhenTheFieldIsBelowOne) {
    Load(2);
    Profile_Store& st = s->store;
    bool err = false;
    std::string msg;
    Normalize_Profiles(kit, *s, err, msg);
    EXPECT_EQ(msg, "Normalization impossible: non-uniform profiles");
    st.Profiles_Uniform = true;
    st.Data(1).monitor = 100, st.Data(2).monitor = 300;
    kit.dialog_steps = {{{{1346, "0.5"}}, {}, 1}};
    Normalize_Profiles(kit, *s, err, msg);
    ASSERT_FALSE(err) << msg;
    EXPECT_FLOAT_EQ(st.Data(1).y[0], 2);                 // 1 * 200 / 100
    EXPECT_FLOAT_EQ(st.Data(2).y[0], 1.f * 200 / 300);  // the average monitor is 200
    // The stored maximum is scaled with the points: 5 * 200 / 100 = 10.
    EXPECT_FLOAT_EQ(st.Data(1).y_max, 10);
}

// The script delivers the timer ticks itself, so no real time passes. Profile 2 is hidden
// beforehand: playing still shows it in its turn, and the flags found at the start must be back at
// the end.
TEST_F(Profile_Dialogs, PlayingStepsOnScriptedTicksAndRestoresTheShownFlags) {
    Load(3);
    Profile_Store& st = s->store;
    st.Data(2).temp_sample = 300;
    st.Profile_Shown[1] = 0;
    // A copy, not a reference: playing changes the flags, and the last check needs the state from
    // before.
    const auto shown = st.Profile_Shown;
    kit.form_steps = {Button(147, 1348),                                      // play: timer 1 at 1000 ms
                      {{{147, 1347, "50"}}, {K::Field_Changed, 147, 1347, 1347}},  // 200 ms, restarted
                      {{}, {K::Timer, 0, 1, 0}},                              // to profile 2
                      {{}, {K::Timer, 0, 1, 0}},                              // to profile 3
                      {{{147, 1353, "0"}}, {K::Field_Changed, 147, 1353, 1353}},
                      {{}, {K::Timer, 0, 1, 0}},  // at the end without repeat: stops
                      {{}, {K::Timer, 0, 1, 0}},  // dropped: the timer is stopped
                      Button(147, 1351)};
    Playing_Control(kit, *s);
    int seen_2 = 0;
    EXPECT_FALSE(kit.script_ran_out);
    const auto starts = kit.Calls_Named("Start_Timer");
    // The changed field restarts the running timer with the new interval, so two starts are
    // recorded, the second marked as a restart.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], "Start_Timer(1, 1000)");
    EXPECT_EQ(starts[1], "Start_Timer(1, 200) restarted");
    for (const auto& c : kit.Calls_Named("Form_Put_Text"))
        if (c.find("300.00 K") != std::string::npos) {
            ++seen_2;
            // The text gives the temperature in both units: 300 - 273.15 = 26.85. It appears once
            // because profile 2 is reached once.
            EXPECT_NE(c.find("26.85 C"), std::string::npos) << c;
        }
    EXPECT_EQ(seen_2, 1);
    std::vector<std::string> bar;
    for (const auto& c : kit.Calls_Named("Form_Put_Integer"))
        if (c.rfind("Form_Put_Integer(1221", 0) == 0) bar.push_back(c);
    EXPECT_EQ(bar, (std::vector<std::string>{"Form_Put_Integer(1221, 1)", "Form_Put_Integer(1221, 2)",
                                             "Form_Put_Integer(1221, 3)"}));
    bool dropped = false;
    for (const auto& c : kit.calls) dropped = dropped || c.find("drops a tick") != std::string::npos;
    EXPECT_TRUE(dropped);
    // An interval of 0 means the timer no longer runs, which is also why the last scripted tick
    // was dropped.
    EXPECT_EQ(kit.Timer_Interval(1), 0);
    EXPECT_EQ(st.Profile_Shown, shown);
}

// Goes from adding a region to several profiles, over a refused range, to the administration
// dialog that inserts and deletes. A full profile is reported in a box and passed over, while the
// region still goes into the other ticked one.
TEST_F(Profile_Dialogs, ExcludedRegionsAddedListedAndDeleted) {
    Load(3);
    Profile_Store& st = s->store;
    st.Info(3).nexcl = Max_Excluded_Regions;
    bool err = true;
    std::string msg;
    // a = 30, b = 20 proposes 20 to 30; ticks 1 and 3 (full).
    kit.form_steps = {Button(121, 1, {Tick(121, 1228, 3, 1), Tick(121, 1228, 3, 3)})};
    kit.box_answers = {Answer::Ok};
    Add_Excluded_Region(kit, *s, 30, 20, err, msg);
    EXPECT_FALSE(err) << msg;
    // The form is gone once the call returns, so the proposed limit is looked for in the recorded
    // calls instead.
    EXPECT_EQ(kit.Form_Text(121, 1225), "");  // unloaded
    bool proposed = false;
    for (const auto& c : kit.Calls_Named("Form_Put_Real")) proposed = proposed || c == "Form_Put_Real(1225, \"     20.00\")";
    EXPECT_TRUE(proposed);
    EXPECT_EQ(st.Info(1).nexcl, 1);
    EXPECT_FLOAT_EQ(st.Info(1).excl_lo[0], 20);
    EXPECT_FLOAT_EQ(st.Info(1).excl_hi[0], 30);
    EXPECT_TRUE(Box_Shown("Profile No     3 has too many Excluded Regions"));
    // from = to is refused.
    kit.form_steps = {Button(121, 1, {Tick(121, 1228, 3, 1), {121, 1224, "20"}})};
    // The proposal 20 to 30 has its upper limit typed over with 20. An empty range is an error of
    // the whole call, unlike a full profile.
    Add_Excluded_Region(kit, *s, 30, 20, err, msg);
    EXPECT_TRUE(err);
    EXPECT_EQ(msg, "ERROR: minimal X value >= maximal X value");

    // Profile 3 has to be empty again, because the tree lines picked below depend on how many
    // regions stand in front of them.
    st.Info(3).nexcl = 0;
    st.Info(1).nexcl = 3;
    for (int k = 0; k < 3; ++k) st.Info(1).excl_lo[std::size_t(k)] = float(k + 1), st.Info(1).excl_hi[std::size_t(k)] = float(k + 2);
    // Admin: insert into profile 2 from the dialog; the tree is then
    // f1 (1), its regions (2, 3, 4), f2 (5), its region (6), f3 (7) and
    // f3's "No excluded regions" (8). Delete region 2 of profile 1; the
    // empty line does nothing; "Delete all" cancelled; return.
    kit.box_answers = {Answer::Ok, Answer::Cancel};
    kit.form_steps = {Button(110, 1324),
                      Button(121, 1, {Tick(121, 1228, 3, 2), {121, 1225, "5"}, {121, 1224, "6"}}),
                      Button(110, 1322, {{110, 1319, "3"}}),
                      Button(110, 1322, {{110, 1319, "8"}}),
                      Button(110, 1323),
                      Button(110, 1)};
    Admin_Excluded_Regions(kit, *s);
    // The message after << is built on failure alone, so joining all recorded calls costs nothing
    // when the check passes.
    EXPECT_FALSE(kit.script_ran_out) << [&] {
        std::string all;
        for (const auto& c : kit.calls) all += c + "\n";
        return all;
    }();
    EXPECT_EQ(st.Info(2).nexcl, 1);
    EXPECT_FLOAT_EQ(st.Info(2).excl_lo[0], 5);
    // Of the regions starting at 1, 2 and 3 the second was deleted; the third closes the gap,
    // leaving 1 and 3.
    ASSERT_EQ(st.Info(1).nexcl, 2);
    EXPECT_FLOAT_EQ(st.Info(1).excl_lo[0], 1);
    EXPECT_FLOAT_EQ(st.Info(1).excl_lo[1], 3);
    EXPECT_TRUE(Box_Shown("Do you want to delete the excluded region\rNo   2 of profile: f1.dat ?"));
    EXPECT_TRUE(Box_Shown("Do you want to delete ALL excluded regions\rof ALL profiles?"));
    EXPECT_EQ(st.Info(2).nexcl, 1);  // the cancelled "Delete all"
}

// Fills the tree without running the dialog, to check the text of its lines and the table that
// leads from a line back to its profile and region.
TEST_F(Profile_Dialogs, RegionTreeLinesAndDeleteOfOneRegion) {
    Load(2);
    Profile_Store& st = s->store;
    st.Info(1).nexcl = 3;
    for (int k = 0; k < 3; ++k) st.Info(1).excl_lo[std::size_t(k)] = float(k + 1), st.Info(1).excl_hi[std::size_t(k)] = float(k + 2);
    // The fill writes into a loaded form, so a form with just the tree control is loaded by hand;
    // the same test has to unload it.
    kit.Form_Load([] {
        LTCX_UI::Form_Template t;
        t.id = 110;
        LTCX_UI::Form_Control tree;
        tree.id = 1319;
        tree.kind = LTCX_UI::Form_Control_Kind::Tree_View;
        t.controls.push_back(tree);
        return t;
    }());
    std::vector<Region_Item> items;
    Fill_Excluded_Tree(kit, *s, items);
    const std::vector<std::string> want = {"f1.dat", "  ( 1)      1.0000 /      2.0000", "  ( 2)      2.0000 /      3.0000",
                                           "  ( 3)      3.0000 /      4.0000", "f2.dat", "  No excluded regions"};
    EXPECT_EQ(kit.Tree_Lines(110, 1319), want);
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[3].profile, 1);
    EXPECT_EQ(items[3].region, 2);
    EXPECT_EQ(items[6].region, -1);
    kit.Form_Unload();
}

}  // namespace
}  // namespace Spectrel2006::Testing

namespace Spectrel2006::Testing {
namespace {

// The anode is proposed from the stored wavelength, and picking another one fills the cells with
// its lines. Empty or zero cells are refused and leave the pattern as it was, so a later Cancel
// finds the old values.
TEST_F(Profile_Dialogs, SpectralLinesPickTheAnodeAndStoreOnlyValidValues) {
    Load(1);
    Diffraction_Pattern& d = s->store.Data(1);
    d.conversion[0] = 1.5406f;  // within 0.01 of copper's K-alpha1
    // An empty cell is refused (nothing stored), then the user picks "Mo".
    kit.box_answers = {Answer::Ok};
    kit.form_steps = {Button(191, 1, {{191, 1713, "", 1, 2}}),
                      {{{191, 1712, "5"}}, {K::Field_Changed, 191, 1712, 1712}},
                      Button(191, 1)};
    Spectral_Lines_Dialog(kit, *s);
    EXPECT_FALSE(kit.script_ran_out);
    EXPECT_TRUE(Box_Shown("Some values were undefined"));
    EXPECT_EQ(kit.Calls_Named("Form_Put_Option")[0], "Form_Put_Option(1712, 4)");  // "Cu"
    EXPECT_FLOAT_EQ(d.conversion[0], 0.70932f);
    EXPECT_FLOAT_EQ(d.conversion[1], 0.71360f);
    EXPECT_FLOAT_EQ(d.conversion[3], 0.63225f);
    // 1.30 matches no anode: "User define", cleared cells; zeros refused, Cancel keeps the old values.
    d.conversion[0] = 1.30f;
    // The checks take the first recorded option call, which would otherwise still be the "Cu" of
    // the first dialog.
    kit.calls.clear();
    kit.box_answers = {Answer::Ok};
    // The cells start cleared, so all three are typed; one left empty would be undefined rather
    // than zero.
    kit.form_steps = {Button(191, 1, {{191, 1713, "0", 1, 1}, {191, 1713, "1", 1, 2}, {191, 1713, "1", 1, 3}}),
                      Button(191, 2)};
    Spectral_Lines_Dialog(kit, *s);
    EXPECT_EQ(kit.Calls_Named("Form_Put_Option")[0], "Form_Put_Option(1712, 1)");
    EXPECT_TRUE(Box_Shown("One or more values were zeros!"));
    EXPECT_FLOAT_EQ(d.conversion[0], 1.30f);
}

// Button 1408 clears the ticks, so profile 2, ticked afterwards, is the one left shown. Button 1
// applies the choice, and button 2 after it does not take it back.
TEST_F(Profile_Dialogs, ShowDialogAppliesTheTicksAndTheOverlays) {
    Load(3);
    Profile_Store& st = s->store;
    st.Info(1).profile_kind = "PRF";
    Find_PRF_Active(st);
    kit.form_steps = {Button(119, 1408), Button(119, 1, {Tick(119, 1033, 3, 2), {119, 1040, "0"}}), Button(119, 2)};
    ShowProfile_Config(kit, *s);
    EXPECT_EQ(int(st.Profile_Shown[0]), 0);
    EXPECT_EQ(int(st.Profile_Shown[1]), 1);
    EXPECT_EQ(int(st.Profile_Shown[2]), 0);
    // One overlay was switched off in the dialog; the other was not touched and must keep its
    // setting.
    EXPECT_FALSE(st.Show_Ycalc);
    EXPECT_TRUE(st.Show_Diff);
    EXPECT_EQ(kit.Calls_Named("Form_Put_Text")[1], "Form_Put_Text(1032, \"File PRF loaded : f1.dat \")");
}

}  // namespace
}  // namespace Spectrel2006::Testing
