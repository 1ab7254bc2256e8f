// The menu tree: its counts, the command numbers by menu, the states and
// prompts at creation, the texts the settings give, and every pick
// reaching the command routine by its number.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

// Checks the menu tree in three ways: as the plain definition, as the kit holds it after rw_main,
// and as a source of commands run through the message loop. Menu_Rows is the common reference, its
// rows giving the place, number, text, help and starting state that the tests compare with. Rows
// with command 0 have no number to look up and are passed over. A new menu entry therefore changes
// the totals in the first test and is picked by the last one without further work.
void Count(const LTCX_UI::Menu& items, int& entries, int& lists) {
    ++lists;
    for (const LTCX_UI::Menu_Item& i : items) {
        ++entries;
        // An item with number 0 and a text is a heading with its own list; number 0 without a text
        // is counted as an entry but has nothing below it.
        if (i.id == 0 && !i.text.empty()) Count(i.items, entries, lists);
    }
}

TEST(Menu_Tree, CountsAndEveryCommandOnceInItsMenusRange) {
    const Spectrel_Params st;
    const LTCX_UI::Menu bar = menu_definition(st);
    ASSERT_EQ(bar.size(), 11u);
    int entries = 0, lists = 0;
    Count(bar, entries, lists);
    EXPECT_EQ(entries, 311);
    // The bar itself is one of these lists.
    EXPECT_EQ(lists, 35);
    const std::pair<int, int> ranges[11] = {{101, 134}, {201, 220}, {302, 316}, {401, 419}, {501, 513}, {601, 627},
                                            {701, 711}, {800, 821}, {901, 949}, {1001, 1009}, {1101, 1139}};
    std::set<int> seen;
    for (const Menu_Row& r : Menu_Rows()) {
        if (r.command == 0) continue;
        EXPECT_TRUE(seen.insert(r.command).second) << r.command;
        // stoi stops at the first character that is not a digit, so only the leading menu number
        // of the place is used, made zero-based for the ranges.
        const int menu = std::stoi(r.place) - 1;
        ASSERT_GE(menu, 0);
        ASSERT_LT(menu, 11);
        if (r.command != Kit_Exit) {
            EXPECT_GE(r.command, ranges[menu].first) << r.place;
            EXPECT_LE(r.command, ranges[menu].second) << r.place;
        } else {
            EXPECT_EQ(menu, 0);
        }
    }
    // Heading places carry no item.
    for (int none : {104, 118, 124, 131, 206, 410, 1131, 214, 215, 918, 922}) EXPECT_EQ(seen.count(none), 0u) << none;
    EXPECT_EQ(bar[3].text, "Points &Selection");
    EXPECT_EQ(bar[10].text, "&Help");
}

TEST(Menu_Tree, StatesPromptsAndTheSettingsTextsAtCreation) {
    LTCX_UI::Recording_Kit kit;
    Session s(kit);
    // One fixed answer for every variable keeps the settings independent of the machine running
    // the test.
    s.environment = [](const std::string&) { return std::string(); };
    s.st.Max_Patterns = 2, s.st.Max_Points = 10, s.st.Max_Refl = 10;
    allocate_arrays(s);
    init_param(s);
    // These texts go in after init_param and before rw_main, which creates the menus from them.
    // Some carry trailing blanks on purpose: the checks below expect them trimmed.
    for (int k = 0; k < 4; ++k) s.st.user_file_extension[std::size_t(k)] = "*.u" + std::to_string(k) + "  ";
    for (int k = 0; k < 4; ++k) s.st.user_file_name[std::size_t(k)] = "kind " + std::to_string(k);
    for (int k = 0; k < 12; ++k) s.st.user_progr_name[std::size_t(k)] = "prog" + std::to_string(k + 1);
    for (int k = 0; k < 12; ++k) s.st.user_progr_help[std::size_t(k)] = "help " + std::to_string(k + 1) + "   ";
    for (int k = 0; k < 5; ++k) s.st.web_site_name[std::size_t(k)] = "site" + std::to_string(k);
    for (int k = 0; k < 5; ++k) s.st.web_site_comment[std::size_t(k)] = "comment " + std::to_string(k);
    s.st.korvel_program = "C:\\kv\\kv2k.exe  ";
    s.st.help_files_on = true;
    rw_main(s, false);
    for (const Menu_Row& r : Menu_Rows()) {
        if (r.command == 0) continue;
        EXPECT_EQ(kit.Menu_Enabled(r.command), r.at != Menu_At::Greyed) << r.place << " " << r.command;
        // A row without a fixed text takes it from the settings; samples of those are checked by
        // number below.
        if (r.text[0] != '\0') {
            EXPECT_EQ(kit.Menu_Text(r.command), r.text) << r.place;
        }
        if (r.help[0] != '\0') {
            EXPECT_EQ(kit.Menu_Prompt(r.command), r.help) << r.place;
        }
    }
    // A heading has no command number, so its state is asked for by its text.
    EXPECT_FALSE(kit.Popup_Enabled("Save &as ..."));
    EXPECT_TRUE(kit.Menu_Check(1125));
    // The arrays count from 0: item 911 shows entry 1, item 941 entry 11 (prog12) and item 1138
    // entry 4.
    EXPECT_EQ(kit.Menu_Text(911), "*.u1");
    EXPECT_EQ(kit.Menu_Prompt(911), "Edit kind 1");
    EXPECT_EQ(kit.Menu_Text(941), "prog12");
    EXPECT_EQ(kit.Menu_Prompt(941), "help 12");
    EXPECT_EQ(kit.Menu_Text(1138), "site4");
    EXPECT_EQ(kit.Menu_Prompt(1138), "Link to the comment 4");
    EXPECT_EQ(kit.Menu_Prompt(917), "Run C:\\kv\\kv2k.exe Rietveld program");
    EXPECT_EQ(kit.Menu_Text(504), "Change X to &d (\u00c5)");
}

TEST(Menu_Tree, EveryPickReachesTheCommandRoutineByItsNumber) {
    Fixture f("picks");
    // The resets on the way read the settings again: the exit stays unasked.
    f.Write("spectrel.set", "[OPTIONS]\nskip_exit_message=y\n");
    f.Fake_All();
    f.Fake_Reader();
    std::vector<int> want, got;
    for (const Menu_Row& r : Menu_Rows())
        if (r.command != 0 && r.command != Kit_Exit) want.push_back(r.command);
    // The exit goes last because it ends the loop: picks queued behind it would not be reached.
    want.push_back(Kit_Exit);
    for (int c : want) f.kit.messages.push_back({LTCX_UI::Message_Type::Menu_Command, LTCX_UI::Main_Window, c});
    f.s.on_command = [&got](int c) {
        got.push_back(c);
        // With the variable set, the last number printed tells which command was running if the
        // test stops midway.
        if (std::getenv("SPECTREL_TRACE")) std::fprintf(stderr, "%d\n", c);
    };
    message_loop(f.s);
    // Comparing whole vectors also catches a pick that is lost, doubled or out of order.
    EXPECT_EQ(got, want);
    EXPECT_TRUE(f.s.quit);
}

}  // namespace
}  // namespace Spectrel
