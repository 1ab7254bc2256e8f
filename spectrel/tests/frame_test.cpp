// The menu states for a table of program states against the rules applied
// by hand, the reset states, the toolbar groups, the status layouts, the
// log's records and the exit.
#include <gtest/gtest.h>

#include <regex>

#include "fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

// One program state and the menu it must give. An id in neither list is not checked for that
// state, so an entry whose rule matters has to be named in one of them.
struct Menu_Case {
    const char* name;
    // Sets fields on the parameters of a new fixture, so a row lists just its differences from the
    // starting state; the first row has none.
    std::function<void(Spectrel_Params&)> state;
    std::vector<int> enabled, greyed;
    // Whether toolbar button 612 is shown. Where a row also lists menu entry 612, the two agree:
    // shown with the entry enabled, not shown with it greyed.
    bool button_612;
};

TEST(Menus, StatesFollowTheProgramState) {
    const Menu_Case cases[] = {
        {"no pattern", [](Spectrel_Params&) {},
         {110, 127, 128, 129, 205, 213, 216, 302, 306, 316, 403, 409, 411, 501, 502, 507, 604, 608, 617, 803, 807, 808, 821},
         {113, 114, 116, 117, 121, 201, 202, 401, 402, 417, 512, 513, 601, 602, 603, 605, 612, 613, 626, 627, 701,
          800, 801, 802, 820},
         false},
        {"one 2theta pattern",
         [](Spectrel_Params& st) { st.nb_patterns = 1, st.nb_plotted = 1; },
         {115, 116, 117, 119, 121, 122, 130, 201, 202, 203, 213, 216, 219, 401, 512, 513, 601, 602, 605, 606, 612, 621,
          627, 800},
         {113, 204, 211, 402, 417, 613, 701, 801, 802}, true},
        {"one pattern in d space",
         [](Spectrel_Params& st) { st.nb_patterns = 1, st.nb_plotted = 1, st.X_space = 3; },
         // 216 greyed by the X space and enabled again by the later rule.
         {201, 216, 605, 621, 513}, {121, 203, 217, 218, 612, 802}, false},
        {"several patterns",
         [](Spectrel_Params& st) { st.nb_patterns = 3, st.nb_plotted = 2; },
         {113, 204, 207, 211, 601, 602, 603, 604, 617, 620},
         {117, 121, 401, 512, 513, 605, 610, 612, 621, 627, 800}, false},
        {"a refinement profile",
         [](Spectrel_Params& st) {
             // Three patterns, as in the row before, but with the profile flags set and all three
             // plotted: 211 is now greyed, while 800 goes from greyed to enabled.
             st.nb_patterns = 3, st.nb_plotted = 3, st.korvel_prf_loaded = true, st.rietveld_plot = true;
         },
         {402, 701, 705, 706, 708, 711, 800, 801, 802}, {211, 213, 216, 501, 707, 710}, false},
        {"a fit mode",
         [](Spectrel_Params& st) { st.nb_patterns = 1, st.nb_plotted = 1, st.fit_mode = true; },
         {125, 126, 613}, {}, true},
        {"a sections file",
         [](Spectrel_Params& st) { st.nb_patterns = 2, st.nb_plotted = 1, st.sections_file = true, st.nb_sections = 2; },
         {114, 204}, {113, 213}, true},
        {"peaks shown",
         [](Spectrel_Params& st) { st.nb_patterns = 1, st.nb_plotted = 1, st.peaks_shown = true; },
         {417, 418, 419, 801, 802}, {}, true},
        {"a plot-group file",
         [](Spectrel_Params& st) { st.nb_patterns = 1, st.nb_plotted = 1, st.plot_file_loaded = true; },
         {626, 501}, {401, 411, 601, 612}, false},
    };
    // A new fixture for each row keeps the menu states and flags of one row from reaching the
    // next.
    for (const Menu_Case& c : cases) {
        Fixture f("menus");
        c.state(f.s.st);
        // The menus are computed from the state at the moment of this call, so the row's changes
        // have to come before it.
        modification_menus(f.s);
        for (int id : c.enabled) EXPECT_TRUE(f.kit.Menu_Enabled(id)) << c.name << ": " << id;
        for (int id : c.greyed) EXPECT_FALSE(f.kit.Menu_Enabled(id)) << c.name << ": " << id;
        // Compares two truth values: a row with false accepts any button state other than Shown.
        EXPECT_EQ(f.kit.Toolbar_Button_State(612) == LTCX_UI::Button_State::Shown, c.button_612) << c.name;
    }
}

TEST(Menus, CheckMarksAndThePopups) {
    Fixture f("marks");
    // With no pattern, 701 and others are greyed; one plotted pattern gives the popup entries
    // below something to act on.
    f.s.st.nb_patterns = 1, f.s.st.nb_plotted = 1;
    f.s.st.jana_prf_loaded = true, f.s.st.colored_tics = true, f.s.st.file_names_window = true;
    modification_menus(f.s);
    EXPECT_TRUE(f.kit.Menu_Check(706));
    EXPECT_FALSE(f.kit.Menu_Check(711));
    EXPECT_TRUE(f.kit.Menu_Check(804));
    EXPECT_TRUE(f.kit.Menu_Enabled(710));
    EXPECT_TRUE(f.kit.Popup_Enabled("save data as ..."));
    EXPECT_TRUE(f.kit.Popup_Enabled("&Smoothing"));
    // A reset greys them again and keeps the entries that need nothing.
    reinitialisation(f.s);
    EXPECT_FALSE(f.kit.Popup_Enabled("save data as ..."));
    EXPECT_FALSE(f.kit.Popup_Enabled("&Smoothing"));
    for (int id : {113, 117, 201, 302, 401, 501, 512, 601, 701, 800, 820}) EXPECT_FALSE(f.kit.Menu_Enabled(id)) << id;
    for (int id : {110, 127, 128, 129, 513}) EXPECT_TRUE(f.kit.Menu_Enabled(id)) << id;
    EXPECT_EQ(f.kit.Toolbar_Button_State(612), LTCX_UI::Button_State::Hidden);
}

TEST(Menus, EveryEntryOfTheTablesIsInTheMenu) {
    Fixture f("entries");
    for (const Command_Row& r : Command_Rows()) {
        // These two rows have no menu text to compare, so they are passed over.
        if (r.command == 214 || r.command == 215) continue;  // toolbar buttons only
        EXPECT_EQ(f.kit.Menu_Text(r.command), r.label) << r.command;
    }
    // The exit entry has an id of the kit and is checked apart from the command rows.
    EXPECT_EQ(f.kit.Menu_Text(Kit_Exit), "E&xit");
}

TEST(Toolbar, GroupsToggleAndTheClearedPlotHidesThemAll) {
    Fixture f("toolbar");
    using LTCX_UI::Button_State;
    EXPECT_EQ(f.kit.Toolbar_Button_State(2005), Button_State::Hidden);
    modif_powder_toolbar(f.s);
    for (int id = 2001; id <= 2012; ++id) EXPECT_EQ(f.kit.Toolbar_Button_State(id), Button_State::Shown) << id;
    EXPECT_TRUE(f.s.menus.nav_buttons_shown);
    // The group name is given with two trailing blanks, and the group must still be found.
    modif_toolbar(f.s, "prf  ");
    EXPECT_EQ(f.kit.Toolbar_Button_State(2015), Button_State::Shown);
    EXPECT_EQ(f.kit.Toolbar_Button_State(2016), Button_State::Shown);
    // A name that is no group must leave the groups as they are; had it toggled this one, the flag
    // would have gone back to false.
    modif_toolbar(f.s, "other");
    EXPECT_TRUE(f.s.menus.prf_buttons_shown);
    // Clearing has to reset the flags as well as hide the buttons, since a flag left true would no
    // longer match the toolbar.
    effacer_ecran(f.s);
    for (int id : {2001, 2012, 2013, 2014, 2015, 2016, 2018, 2019})
        EXPECT_EQ(f.kit.Toolbar_Button_State(id), Button_State::Hidden) << id;
    EXPECT_FALSE(f.s.menus.nav_buttons_shown || f.s.menus.hkl_buttons_shown || f.s.menus.prf_buttons_shown ||
                 f.s.menus.dist_buttons_shown);
}

TEST(Status, TheThreeLayouts) {
    Fixture f("status");
    using K = LTCX_UI::Status_Field_Kind;
    // The layout routine fills the field records and set_status_bar then puts them on the window,
    // so the two are called in this order for each layout.
    general_status_bar(f.s);
    set_status_bar(f.s);
    const auto& g = f.kit.Status_Fields();
    ASSERT_EQ(g.size(), 6u);
    EXPECT_EQ(g[0].kind, K::Date);
    EXPECT_EQ(g[1].kind, K::Time);
    EXPECT_EQ(g[2].kind, K::Num_Lock);
    EXPECT_EQ(g[3].kind, K::Caps_Lock);
    // Status_Text counts fields from 1, the vector g from 0: text 1 belongs to g[0], the date.
    EXPECT_EQ(f.kit.Status_Text(1), f.kit.clock_date);
    EXPECT_EQ(f.kit.Status_Text(2), f.kit.clock_time);
    EXPECT_DOUBLE_EQ(g[4].width, 0.3);
    EXPECT_EQ(f.s.menus.nb_status_fields, 6);
    new_status(f.s);
    set_status_bar(f.s);
    EXPECT_EQ(f.kit.Status_Text(1), "Mouse: Left : select point / Right: Valid & exit");
    EXPECT_EQ(f.kit.Status_Text(1).size(), 48u);
    // The count falls from 6 to 3, but the kit still holds the later records, so the count and not
    // the vector's size tells how many fields are in use.
    EXPECT_EQ(f.s.menus.nb_status_fields, 3);
    EXPECT_EQ(f.kit.Status_Fields()[3].kind, K::Caps_Lock);  // fields 4 to 6 keep the general records
    clear_status(f.s);
    set_status_bar(f.s);
    EXPECT_EQ(f.kit.Status_Text(1), " ");
    EXPECT_DOUBLE_EQ(f.kit.Status_Fields()[0].width, 0.5);
}

TEST(Log, RecordsAndWindowLines) {
    Fixture f("log");
    write_log_file(f.s, "   ");
    // The trailing blanks are dropped. In the file a record starts with a blank, which the window
    // line does not have.
    write_log_file(f.s, "> Open  ");
    write_log_file(f.s, "abc");
    EXPECT_EQ(f.Log_File(), " \n \n > Open\n abc\n");
    EXPECT_EQ(f.Log_Window(), "\n\n> Open\nabc");
    const auto opened = f.kit.Calls_Named("Open_Child_Window");
    // Three writes, one window: the first opens it and the later ones add to it.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("\"Log file:\""), std::string::npos);
    EXPECT_EQ(f.s.st.log_file_name, (f.dir / "spectrel.log").string());
}

TEST(Exit, WritesTheFolderFileLogsAndDeletesOnlyItsOwnReflectionLists) {
    Fixture f("shutdown");
    f.Fake_All();
    f.s.st.log_file_on = true;
    const std::string own = f.Write("bragg.hkl", "written by this run\n");
    std::filesystem::create_directories(f.dir / "user");
    const std::string users = f.Write("user/bragg.hkl", "the user's own\n");
    // Deletion goes by this list of full paths. The user's file has the same name in another
    // folder and is not listed, so it must survive.
    f.s.st.scratch_files = {own};
    f.s.st.working_directory = "/data/";
    // The folder saved comes from this path and not from working_directory: "/data/run3/x.dat" is
    // split into "/data/run3/" and "x.dat".
    f.s.st.selected_file = "/data/run3/x.dat";
    f.s.st.format_number = 3;
    f.s.st.nb_backgr = 4;
    EXPECT_TRUE(shutdown_check(f.s, LTCX_UI::Main_Window));
    EXPECT_FALSE(std::filesystem::exists(own));
    EXPECT_TRUE(std::filesystem::exists(users));
    std::ifstream dir(f.dir / "spectrel.dir");
    std::string l1, l2, l3;
    std::getline(dir, l1), std::getline(dir, l2), std::getline(dir, l3);
    EXPECT_EQ(l1, "/data/run3/");
    EXPECT_EQ(l2, "x.dat");
    // The format number is written right-aligned in four columns, so 3 has three blanks before it.
    EXPECT_EQ(l3, "   3");
    EXPECT_EQ(f.calls, std::vector<std::string>{"save_background_points"});  // nothing loaded: no last.sgf
    const std::string log = f.Log_File();
    EXPECT_NE(log.find(" \n > Quit Spectrel\n"), std::string::npos);
    // The pattern fixes the layout of the date and time but not their digits, so the test does not
    // depend on the clock.
    EXPECT_TRUE(std::regex_search(log, std::regex(" Date: \\d\\d/\\d\\d/\\d{4}     Time: \\d\\d:\\d\\d:\\d\\d\n \n$")))
        << log;
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

TEST(Message_Loop, ClosingASecondaryWindowKeepsTheProgramAndTheLogComesBack) {
    Testing::Fixture f("loop");
    f.Fake_All();
    write_log_file(f.s, "first");
    const LTCX_UI::Window_Id log = f.s.menus.log_window;
    // Makes the exit ask its question, which uses the second of the answers below.
    f.s.st.skip_exit_message = false;
    // The log window is closed first: the loop must go on to the command and end at the main
    // window's request.
    f.kit.messages = {{LTCX_UI::Message_Type::Close_Request, log},
                      {LTCX_UI::Message_Type::Menu_Command, LTCX_UI::Main_Window, 104},
                      {LTCX_UI::Message_Type::Close_Request, LTCX_UI::Main_Window}};
    // Answers are taken in the order of the boxes: Ok for the command's message, Yes for the exit
    // question. Closing the log window asks nothing, hence two boxes.
    f.kit.box_answers = {LTCX_UI::Answer::Ok, LTCX_UI::Answer::Yes};
    message_loop(f.s);
    EXPECT_TRUE(f.s.quit);
    const auto boxes = f.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Command not yet implemented"), std::string::npos);
    EXPECT_NE(boxes[1].find("Do you really want to quit Spectrel?"), std::string::npos);
    // Writing after the close opens a new window with another id, and it starts empty: "first" is
    // not brought back.
    write_log_file(f.s, "second");
    EXPECT_NE(f.s.menus.log_window, log);
    EXPECT_EQ(f.kit.Pane_Text(f.s.menus.log_window), "second");
}

}  // namespace
}  // namespace Spectrel
