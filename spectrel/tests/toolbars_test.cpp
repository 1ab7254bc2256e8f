// The two toolbars: their places, the settings' tooltips and links, the
// switch keeping each toolbar's states, and the REDO button.
#include <gtest/gtest.h>

#include "spectrel/tests/fixture.hpp"
#include "ui/toolbar_pictures.hpp"

namespace Spectrel {
namespace {

using LTCX_UI::Button_State;
using Testing::Fixture;

TEST(Toolbars, PlacesPicturesAndTheSettingsTooltips) {
    Spectrel_Params st;
    // Link k belongs to button 2023 + k, so 2024 and 2025 are shown for the two defined links and
    // 2026 is hidden for the third. The help text of 200 characters must come out as a tooltip cut
    // to 128.
    st.link_exe_help = {"first link", std::string(200, 'h'), "", "", ""};
    st.link_exe_log = {true, true, false, false, false};
    // The trailing blanks must not reach the tooltip of 917, which has single spaces around the
    // program name.
    st.korvel_program = "korvel   ";
    // Format 101 gives 2017 its .PRF tooltip. With 103, set further down, a newly built definition
    // leaves 2015 to 2017 with empty tooltips.
    st.default_formats[2] = 101;
    const Spectrel_Toolbar p = powder_toolbar_definition(st), x = single_crystal_toolbar_definition(st);
    ASSERT_EQ(p.bar.buttons.size(), 62u);
    ASSERT_EQ(x.bar.buttons.size(), 26u);
    EXPECT_EQ(p.bar.buttons[0].id, 101);
    EXPECT_EQ(p.bar.buttons[0].picture, LTCX_UI::Standard_Picture::Open);
    EXPECT_EQ(p.bar.buttons[61].id, Kit_Exit);
    EXPECT_EQ(p.bar.buttons[61].picture, LTCX_UI::Standard_Picture::Delete);
    EXPECT_EQ(p.bar.buttons[2].id, 0);  // a separator
    EXPECT_EQ(p.bar.buttons[51].id, 2023);
    EXPECT_EQ(x.bar.buttons[16].id, 2023);
    EXPECT_EQ(p.tooltips.at(917), "Run korvel Rietveld program");
    EXPECT_EQ(p.tooltips.at(2017), "Open a Korvel .PRF file");
    EXPECT_EQ(p.tooltips.at(2025).size(), 128u);
    EXPECT_EQ(p.states.at(2024), Button_State::Shown);
    EXPECT_EQ(p.states.at(2026), Button_State::Hidden);  // an undefined link
    EXPECT_EQ(x.states.at(2026), Button_State::Hidden);
    // The same number can start differently on each toolbar: 612 and 2013 are hidden on the powder
    // one and shown on the single crystal one.
    for (int id : {2001, 2012, 612, 2013, 2015, 2019, 2023}) EXPECT_EQ(p.states.at(id), Button_State::Hidden) << id;
    for (int id : {612, 2013, 2014}) EXPECT_EQ(x.states.at(id), Button_State::Shown) << id;
    st.default_formats[2] = 103;
    const Spectrel_Toolbar q = powder_toolbar_definition(st);
    for (int id : {2015, 2016, 2017}) EXPECT_EQ(q.tooltips.at(id), "") << id;
}

// Every button shows a picture (the kit's for a standard meaning, else its
// own with drawn pixels), and no two buttons of a toolbar look the same.
TEST(Toolbars, EveryButtonHasAPictureOfItsOwn) {
    Spectrel_Params st;
    // An empty list means no faults; the id in the message tells which of the two toolbars failed.
    for (const Spectrel_Toolbar& t : {powder_toolbar_definition(st), single_crystal_toolbar_definition(st)})
        EXPECT_EQ(LTCX_UI::Picture_Faults(t.bar), std::vector<std::string>{}) << t.bar.id;
}

TEST(Toolbars, RedoButtonAndEachToolbarKeepsItsStates) {
    Fixture f("toolbars");
    EXPECT_EQ(f.kit.Toolbar_Button_State(2023), Button_State::Hidden);
    update_toolbar_redo(f.s, "korvel job  ");
    EXPECT_EQ(f.kit.Toolbar_Button_State(2023), Button_State::Shown);
    EXPECT_EQ(f.kit.Toolbar_Tooltip(2023), "REDO command: korvel job");
    // A blank command hides the button but leaves the previous tooltip in place, so the state, not
    // the text, tells whether REDO is offered.
    update_toolbar_redo(f.s, "   ");
    EXPECT_EQ(f.kit.Toolbar_Button_State(2023), Button_State::Hidden);
    EXPECT_EQ(f.kit.Toolbar_Tooltip(2023), "REDO command: korvel job");
    // Different commands are given to the two toolbars, so a state carried over or lost in a
    // switch shows up as the wrong tooltip.
    update_toolbar_redo(f.s, "powder run");
    set_single_crystal_toolbar(f.s);
    EXPECT_FALSE(f.s.st.powder_toolbar_on);
    EXPECT_EQ(f.kit.Toolbar_At(LTCX_UI::Toolbar_Place::Top)->buttons.size(), 26u);
    EXPECT_EQ(f.kit.Toolbar_Button_State(2023), Button_State::Hidden);  // its own REDO
    EXPECT_EQ(f.kit.Toolbar_Button_State(2013), Button_State::Shown);
    update_toolbar_redo(f.s, "crystal run");
    set_powder_toolbar(f.s);
    EXPECT_TRUE(f.s.st.powder_toolbar_on);
    EXPECT_EQ(f.kit.Toolbar_Tooltip(2023), "REDO command: powder run");
    EXPECT_EQ(f.kit.Toolbar_Button_State(2013), Button_State::Hidden);
    set_single_crystal_toolbar(f.s);
    EXPECT_EQ(f.kit.Toolbar_Tooltip(2023), "REDO command: crystal run");
}

}  // namespace
}  // namespace Spectrel
