// The preferences pages of the curve rows, the profile-file curves and the
// graph texts: their rules driven by a scripted user, and every value
// applied, saved and read back at the next start.
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using K = LTCX_UI::Form_Message_Kind;
using Step = LTCX_UI::Recording_Kit::Form_Step;
using Edit = LTCX_UI::Recording_Kit::Form_Edit;

Step Press(int form, int id, std::vector<Edit> edits = {}) {
    return {std::move(edits), {K::Push_Button, form, id, 0}};
}
// A list or box of a page set to a value, then its change reported.
Step Set(int form, int id, std::string value) {
    return {{Edit{form, id, std::move(value)}}, {K::Field_Changed, form, id, 0}};
}
long Rgb(int r, int g, int b) { return r + 256L * g + 65536L * b; }

class Preferences_Pages_Test : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
    }
    void Open(std::vector<Step> steps) {
        steps.push_back(Press(115, 2));
        kit.form_steps.assign(steps.begin(), steps.end());
        kit.calls.clear();
        Command(40033);
        EXPECT_FALSE(kit.script_ran_out);
    }
    // The last state recorded for a control.
    std::string Last_State(int id) const {
        std::string last;
        const std::string head = "Form_Field_State(" + std::to_string(id) + ", ";
        for (const auto& c : kit.Calls_Named("Form_Field_State"))
            if (c.rfind(head, 0) == 0) last = c.substr(head.size(), c.size() - head.size() - 1);
        return last;
    }
    bool Called(const std::string& line) const {
        return std::find(kit.calls.begin(), kit.calls.end(), line) != kit.calls.end();
    }
    // The preferences as the next start reads them from the global file.
    Preferences Restarted() {
        S_State t;
        t.env = s->env;
        LTCX_UI::Recording_Kit k2;
        EXPECT_TRUE(Start_Spectrel2006(k2, {}, t));
        return t.prefs;
    }
};

TEST_F(Preferences_Pages_Test, CurveRowRulesOfLineStylesWidthsAndMatch) {
    Open({Set(116, 1206, "1"),    // row 3 "-None-": its width list greyed
          Set(116, 1159, "0")});  // row 9's Match off
    EXPECT_EQ(Last_State(1210), "disabled");
    EXPECT_EQ(Last_State(1156), "enabled");  // row 9's marker button free
    Open({Set(116, 1206, "2")});
    EXPECT_EQ(Last_State(1210), "enabled");
    // All rows "DotDotDash": style 4 everywhere, every row list on it.
    Open({Set(116, 1189, "7"), Press(115, 1)});
    for (const Curve_Style_Row& c : s->prefs.Curve_Style) EXPECT_EQ(c.line_style, 4);
    EXPECT_TRUE(Called("Form_Put_Option(1108, 6)"));
    EXPECT_TRUE(Called("Form_Put_Option(1180, 6)"));
    EXPECT_TRUE(Called("Form_Put_Option(1189, 1)"));  // the All list back on "------"
    // Match on row 3: a new line colour is its marker colour too; with Match
    // off on row 4 the marker keeps its colour.
    const long row4_marker = s->prefs.Curve_Style[3].marker_colour;
    kit.colour_choices = {{true, {10, 20, 30}}, {true, {40, 50, 60}}};
    Open({Set(116, 1125, "0"), Press(116, 1195), Press(116, 1196), Press(115, 1)});
    const auto& rows = s->prefs.Curve_Style;
    EXPECT_EQ(rows[2].line_colour, Rgb(10, 20, 30));
    EXPECT_EQ(rows[2].marker_colour, Rgb(10, 20, 30));
    EXPECT_EQ(rows[3].line_colour, Rgb(40, 50, 60));
    EXPECT_EQ(rows[3].marker_colour, row4_marker);
    EXPECT_FALSE(rows[3].marker_follows_line);
    EXPECT_TRUE(rows[8].marker_follows_line);  // only the row unticked loses it
    // "Same color" for markers leaves the rows with Match set alone.
    kit.colour_choices = {{true, {1, 2, 3}}};
    Open({Press(116, 1192), Press(115, 1)});
    EXPECT_EQ(s->prefs.Curve_Style[3].marker_colour, Rgb(1, 2, 3));
    EXPECT_EQ(s->prefs.Curve_Style[2].marker_colour, Rgb(10, 20, 30));
    // "Same color" for lines: every line, and the markers that follow them.
    kit.colour_choices = {{true, {7, 8, 9}}};
    Open({Press(116, 1188), Press(115, 1)});
    for (std::size_t r = 0; r < 12; ++r) EXPECT_EQ(s->prefs.Curve_Style[r].line_colour, Rgb(7, 8, 9)) << r;
    EXPECT_EQ(s->prefs.Curve_Style[2].marker_colour, Rgb(7, 8, 9));
    EXPECT_EQ(s->prefs.Curve_Style[3].marker_colour, Rgb(1, 2, 3));
}

TEST_F(Preferences_Pages_Test, ProfilePageNamesTheActiveProfileAndFollowsTheForeground) {
    Open({});
    EXPECT_TRUE(Called("Form_Put_Text(1241, \"--- No file PRF loaded --\")"));
    EXPECT_TRUE(Called("Form_Put_Text(1240, \"---\")"));
    for (int k = 0; k < 17; ++k) Add_Slot();
    s->store.PRF_Loaded = true;
    s->store.ProfilePRFactive = 17;
    s->store.Info(17).profile_kind = "MONO";
    Open({});
    EXPECT_TRUE(Called("Form_Put_Text(1240, \"5\")"));
    EXPECT_TRUE(Called("Form_Put_Text(1241, \"f17.dat\")"));
    for (int id : {1243, 1242, 1249, 1248}) EXPECT_EQ(Last_State(id), "disabled") << id;
    // An active slot past the store is reported, not read.
    s->store.ProfilePRFactive = 18;
    kit.box_answers = {LTCX_UI::Answer::Ok};
    Open({});
    EXPECT_TRUE(Box_Shown("PutFieldSubD_Pref_PRF/020 ProfilePRFactive>nperfiles"));
    s->store.PRF_Loaded = false;
    // A new frame foreground with "Match color with foreground" ticked is the
    // excluded regions' colour too; the curve lists set their styles.
    kit.colour_choices = {{true, {200, 100, 50}}};
    Open({Set(117, 1396, "1"), Press(111, 1060), Set(117, 1243, "3"), Set(117, 1248, "4"),
          Set(117, 1253, "2"), Press(115, 1, {{117, 1244, "5"}, {117, 1194, "7"}, {117, 1397, "0"}})});
    const Preferences& p = s->prefs;
    EXPECT_EQ(p.Graph_Fore_Colour, Rgb(200, 100, 50));
    EXPECT_EQ(p.Excl_Colour, Rgb(200, 100, 50));
    EXPECT_EQ(p.Ycalc_Style.line_style, 2);
    EXPECT_EQ(p.Ycalc_Style.marker_style, 5);
    EXPECT_EQ(p.Ycalc_Style.marker_size, 7);
    EXPECT_EQ(p.Ydif_Style.pitch, 4);
    EXPECT_EQ(p.Refl_Pitch, 2);
    EXPECT_FALSE(p.Hide_Negative);
    EXPECT_EQ(Last_State(1398), "disabled");
}

TEST_F(Preferences_Pages_Test, EveryPageAppliedAndSavedComesBackAtTheNextStart) {
    kit.colour_choices = {{true, {11, 12, 13}}, {true, {21, 22, 23}}, {true, {31, 32, 33}},
                          {true, {41, 42, 43}}, {true, {51, 52, 53}}, {true, {61, 62, 63}}};
    Open({Press(111, 1078), Press(111, 1102), Press(114, 1066), Press(125, 1279), Press(117, 1256),
          Set(116, 1114, "0"), Press(116, 1199), Set(116, 1109, "3"), Set(116, 1205, "4"),
          Press(115, 1,
                {{111, 1080, "4"},
                 {111, 1079, "3"},
                 {111, 1081, "6"},
                 {111, 1088, "25"},
                 {111, 1091, "9"},
                 {111, 1092, "2"},
                 {111, 1302, "2"},
                 {111, 1297, "14"},
                 {111, 1104, "4"},
                 {111, 1105, "9"},
                 {111, 1304, "9"},
                 {116, 1213, "5"},
                 {116, 1082, "8"},
                 {117, 1394, "0"},
                 {117, 1395, "1"}}),
          Press(115, 1076)});
    const Preferences t = Restarted();
    EXPECT_EQ(t.Title_Font.colour, Rgb(11, 12, 13));
    EXPECT_EQ(t.Title_Font.position, 4);
    EXPECT_EQ(t.Title_Font.font, 3);
    EXPECT_EQ(t.Title_Font.style, 6);
    EXPECT_EQ(t.Title_Font.size, 25);
    EXPECT_EQ(t.LabelY_Font.position, 9);
    EXPECT_EQ(t.LabelY_Font.font, 2);
    EXPECT_EQ(t.Legend_Font.position, 2);
    EXPECT_EQ(t.Legend_Font.size, 14);
    EXPECT_EQ(t.ScaleY_Font.colour, Rgb(21, 22, 23));
    EXPECT_EQ(t.ScaleY_Font.font, 4);
    EXPECT_EQ(t.ScaleY_Font.size, 9);
    EXPECT_EQ(t.ScaleY_Font.style, 9);  // "B+U", the last of the nine styles
    EXPECT_EQ(t.Surface_Colours[1], Rgb(31, 32, 33));
    EXPECT_EQ(t.Contour_Colours[2], Rgb(41, 42, 43));
    EXPECT_EQ(t.Refl_Colour, Rgb(51, 52, 53));
    EXPECT_FALSE(t.Curve_Style[0].marker_follows_line);
    EXPECT_EQ(t.Curve_Style[0].marker_colour, Rgb(61, 62, 63));
    EXPECT_EQ(t.Curve_Style[0].line_pitch, 3);
    EXPECT_EQ(t.Curve_Style[0].marker_type, 5);
    EXPECT_EQ(t.Curve_Style[0].marker_size, 8);
    EXPECT_EQ(t.Curve_Style[1].line_style, 2);
    EXPECT_FALSE(t.Show_Excl);
    EXPECT_TRUE(t.Ignore_Excluded_Sides);
}

}  // namespace
}  // namespace Spectrel2006::Testing
