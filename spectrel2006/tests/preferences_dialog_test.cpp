// The preferences dialog driven by a scripted user: Apply, the save and
// load buttons, the first page by plot mode, the contour scale.
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using K = LTCX_UI::Form_Message_Kind;
using Step = LTCX_UI::Recording_Kit::Form_Step;
using Edit = LTCX_UI::Recording_Kit::Form_Edit;

// The edits travel in the same step as the button message, so a script can fill fields on several
// forms and press one button after them.
Step Press_On(int form, int id, std::vector<Edit> edits = {}) { return {std::move(edits), {K::Push_Button, form, id, 0}}; }
Step Changed(int form, int id, std::vector<Edit> edits) { return {std::move(edits), {K::Field_Changed, form, id, 0}}; }
// Red sits in the lowest byte: Rgb(10, 20, 30) is 10 + 5120 + 1966080 = 1971210. The L factors
// keep the sum in long.
long Rgb(int r, int g, int b) { return r + 256L * g + 65536L * b; }

class Preferences_Dialog_Test : public Spectrel_Test {
  protected:
    // The preferences file is written before Start, because the start-up reads it.
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
    }
    // Runs one whole visit to the dialog. The closing press is appended here, so callers list just
    // the steps of interest, and the assignment to form_steps drops anything left from an earlier
    // visit. A script that runs out means the dialog asked for more messages than the steps
    // foresaw.
    void Open(std::vector<Step> steps) {
        steps.push_back(Press_On(115, 2));
        kit.form_steps = {steps.begin(), steps.end()};
        Command(40033);
        EXPECT_FALSE(kit.script_ran_out);
    }
};

TEST_F(Preferences_Dialog_Test, ApplyThenSaveGlobalComesBackAtTheNextStart) {
    // A program's path longer than its old field comes back whole.
    const std::string kv2k = "/opt/a korvel.2026 install of the suite for every user/bin/kv2k";
    kit.colour_choices = {{true, {10, 20, 30}}};
    // The order matters: the changes stay pending until button 1 of form 115 applies them, and
    // button 1076 then saves what is in force. Saving first would write the old values.
    Open({Press_On(111, 1059),
          Changed(125, 1442, {{125, 1442, "2"}}),
          Press_On(115, 1,
                   {{111, 1301, "My single"}, {111, 1283, "My multi"}, {112, 1284, "Three D"}, {114, 1287, "Surf"},
                    {118, 1563, kv2k}, {118, 1576, "xterm -e"}, {125, 1286, "Contours"}, {125, 1484, "17"}}),
          Press_On(115, 1076)});
    const Preferences& p = s->prefs;
    EXPECT_EQ(Trim(p.Graph2D_Single_Title), "My single");
    EXPECT_EQ(p.Graph_Back_Colour, Rgb(10, 20, 30));
    // Entry 2 of the levels list gives 8 levels, so the list position is not stored as it stands.
    EXPECT_EQ(p.Contour_Levels, 8);
    EXPECT_EQ(p.Contour_Granularity, 17);
    // The next start reads the saved file.
    S_State t;
    // The second state shares nothing but the environment with the first, so a value found in it
    // must have come through the saved file.
    t.env = s->env;
    LTCX_UI::Recording_Kit k2;
    ASSERT_TRUE(Start_Spectrel2006(k2, {}, t));
    EXPECT_EQ(Trim(t.prefs.Graph2D_Single_Title), "My single");
    EXPECT_EQ(Trim(t.prefs.Graph2D_Title), "My multi");
    EXPECT_EQ(Trim(t.prefs.Graph3D_Title), "Three D");
    EXPECT_EQ(Trim(t.prefs.Surface_Title), "Surf");
    EXPECT_EQ(Trim(t.prefs.Contour_Title), "Contours");
    EXPECT_EQ(t.prefs.Graph_Back_Colour, Rgb(10, 20, 30));
    EXPECT_EQ(t.prefs.Contour_Levels, 8);
    EXPECT_EQ(t.prefs.Contour_Granularity, 17);
    EXPECT_EQ(Trim(t.config.Korvel_Exe), kv2k);
    EXPECT_EQ(Trim(t.config.Console_Prefix), "xterm -e");
}

TEST_F(Preferences_Dialog_Test, SavingBeforeApplyKeepsTheValuesInForce) {
    const long before = s->prefs.Graph_Back_Colour;
    kit.colour_choices = {{true, {1, 2, 3}}};
    Open({Press_On(111, 1059), Press_On(115, 1076)});
    // The chosen colour was never applied. Neither the preferences in memory nor the file written
    // by the save button may carry it.
    EXPECT_EQ(s->prefs.Graph_Back_Colour, before);
    S_State t;
    t.env = s->env;
    LTCX_UI::Recording_Kit k2;
    ASSERT_TRUE(Start_Spectrel2006(k2, {}, t));
    EXPECT_EQ(t.prefs.Graph_Back_Colour, before);
}

TEST_F(Preferences_Dialog_Test, LoadLocalMissingAndBrokenFiles) {
    const std::string title = s->prefs.Graph2D_Title;
    // A title unlike the default tells the two outcomes apart: a missing file leaves "Changed" in
    // place, a broken one brings the default title back.
    s->prefs.Graph2D_Title = "Changed";
    kit.box_answers = {LTCX_UI::Answer::Ok};
    Open({Press_On(115, 1393)});
    EXPECT_TRUE(Box_Shown("ERROR: Local preferences file not found"));
    EXPECT_EQ(s->prefs.Graph2D_Title, "Changed");
    // A local file cut short: the defaults come back and are shown.
    Write(fs::current_path() / s->config.Pref_File, "<-- Main window Preferences -->\n   800\n");
    kit.box_answers = {LTCX_UI::Answer::Ok};
    Open({Press_On(115, 1393)});
    EXPECT_TRUE(Box_Shown("ERROR: Reading local preferences file."));
    EXPECT_TRUE(Box_Shown("The preferences default will be restore"));
    EXPECT_EQ(s->prefs.Graph2D_Title, title);
    bool shown = false;
    // Restoring the value in memory is not enough: the title field must also be filled again, so a
    // recorded call has to hold both the field's number and the default title.
    for (const auto& c : kit.Calls_Named("Form_Put_Text")) shown |= c.find("1283") != std::string::npos && c.find(Trim(title)) != std::string::npos;
    EXPECT_TRUE(shown);
}

TEST_F(Preferences_Dialog_Test, StoredLevelsAndGranularityAreForcedIntoTheirRanges) {
    // A stored count comes down to a multiple of four: 6 gives 4, 13 gives 12, and 23 gives 20,
    // the size of the palette.
    const std::pair<int, int> levels[] = {{6, 4}, {23, 20}, {13, 12}};
    for (auto [stored, shown] : levels) {
        s->prefs.Contour_Levels = stored;
        // No step is scripted besides closing, so opening the dialog is enough to correct the
        // stored value; Apply is not needed.
        Open({});
        EXPECT_EQ(s->prefs.Contour_Levels, shown) << stored;
    }
    // The ends are 3 and 50: 2 is raised, 80 is lowered, and 30 lies between them and stays.
    const std::pair<int, int> grains[] = {{2, 3}, {80, 50}, {30, 30}};
    for (auto [stored, shown] : grains) {
        s->prefs.Contour_Granularity = stored;
        Open({});
        EXPECT_EQ(s->prefs.Contour_Granularity, shown) << stored;
    }
}

TEST_F(Preferences_Dialog_Test, PaletteAWithEightLevelsChangesColoursOneToEightOnly) {
    std::array<long, 20> before{};
    // Twenty distinct values, none of them a palette colour used below, make an entry that was
    // overwritten or moved show up by its index.
    for (int n = 0; n < 20; ++n) before[std::size_t(n)] = 1000 + n;
    s->prefs.Contour_Palette = before;
    s->prefs.Contour_Levels = 8;
    Open({Press_On(125, 1506), Press_On(115, 1)});
    const long a8[] = {Rgb(255, 255, 192), Rgb(255, 255, 0), Rgb(192, 255, 0), Rgb(0, 255, 0),
                       Rgb(0, 128, 128),   Rgb(0, 0, 255),   Rgb(128, 0, 128), Rgb(255, 0, 0)};
    for (int n = 0; n < 8; ++n) EXPECT_EQ(s->prefs.Contour_Palette[std::size_t(n)], a8[n]) << n;
    for (int n = 8; n < 20; ++n) EXPECT_EQ(s->prefs.Contour_Palette[std::size_t(n)], before[std::size_t(n)]) << n;
    // Buttons of colours 9 to 20 are greyed at 8 levels.
    std::string states;
    // 1471 and 1472 lie on either side of the border, the eighth colour still enabled and the
    // ninth disabled. The search accepts a matching call from any moment of the visit.
    for (const auto& c : kit.Calls_Named("Form_Field_State")) states += c + "\n";
    EXPECT_NE(states.find("Form_Field_State(1472, disabled)"), std::string::npos);
    EXPECT_NE(states.find("Form_Field_State(1471, enabled)"), std::string::npos);
}

TEST_F(Preferences_Dialog_Test, SaturationTwiceLeavesOneMarkInTheTitle) {
    s->prefs.Contour_Title = "Map";
    // The second Apply finds a title that already carries the mark for 250. It has to replace that
    // mark, or the title would grow with every Apply; the tick set in the first step stays on.
    Open({Press_On(115, 1, {{125, 1740, "1"}, {125, 1741, "250"}}), Press_On(115, 1, {{125, 1741, "300"}})});
    EXPECT_EQ(Trim(s->prefs.Contour_Title), "Map (Saturation:    300.0 )");
    EXPECT_TRUE(s->prefs.Contour_Saturation);
    Open({Press_On(115, 1, {{125, 1740, "0"}})});
    EXPECT_EQ(Trim(s->prefs.Contour_Title), "Map");
}

TEST_F(Preferences_Dialog_Test, FirstPageFollowsThePlotMode) {
    Open({});
    // The last call counts, since a page may be selected more than once while the dialog is being
    // set up.
    EXPECT_EQ(kit.Calls_Named("Form_Tab_Page").back(), "Form_Tab_Page(1075, 118)");
    s->plot.Plot_Mode = "graph_2dcontour";
    Open({});
    EXPECT_EQ(kit.Calls_Named("Form_Tab_Page").back(), "Form_Tab_Page(1075, 125)");
    // Ticking off the internal editor frees its field at once.
    s->plot.Plot_Mode = "none";
    // There is no Apply in this script, so the preference has to follow the change message itself.
    Open({Changed(118, 1236, {{118, 1236, "0"}})});
    EXPECT_FALSE(s->prefs.Use_Internal_Editor);
    EXPECT_EQ(kit.Calls_Named("Form_Field_State").back(), "Form_Field_State(1238, enabled)");
}

}  // namespace
}  // namespace Spectrel2006::Testing
