// The command routine on the recording kit with fake routines: the ranges,
// the unknown path, the shape of every command of the tables, the exit,
// and the open rules of the File menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "fixture.hpp"
#include "math/ascii.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using LTCX_UI::Answer;
using LTCX_UI::File_Choice;

// The return value tells two outcomes apart: 1 means rw_control dealt with the number, even if
// just by a warning box, and 0 leaves the message to the kit.
TEST(Dispatcher, UnknownCommandsAndKitMessages) {
    Fixture f("unknown");
    f.s.st.log_file_on = true;
    // Sub-menu headings and gaps of the ranges, and a number outside them.
    for (int cmd : {104, 118, 124, 131, 206, 410, 301, 950}) {
        // Emptied on each pass, so that the single box counted below belongs to this number and
        // not to an earlier one.
        f.kit.calls.clear();
        EXPECT_EQ(rw_control(f.s, cmd), 1) << cmd;
        ASSERT_EQ(f.Boxes().size(), 1u) << cmd;
        EXPECT_NE(f.Boxes()[0].find("(\"Command not yet implemented\", \"Spectrel message: \", OK"),
                  std::string::npos);
    }
    // The warning goes to the log window as well as to the box. The log is searched as a whole
    // after the loop, so one such line from the eight numbers satisfies this check.
    EXPECT_NE(f.Log_Window().find("=> WARNING: Command not yet implemented !\n"), std::string::npos);
    // Key messages passed on by the kit: left to it, no box.
    f.kit.calls.clear();
    // The sums are 16640 and 16642, far above the command numbers used in the loop; both must come
    // back as 0, without the box that 950 gets.
    EXPECT_EQ(rw_control(f.s, 16384 + 256), 0);
    EXPECT_EQ(rw_control(f.s, 16384 + 258), 0);
    EXPECT_TRUE(f.Boxes().empty());
}

TEST(Dispatcher, EveryCommandOfTheTablesLogsItsLabelAndCallsItsRoutinesInOrder) {
    Fixture f("rows");
    f.Fake_All();
    f.s.st.log_file_on = true;
    // Counts the rows that get past the skip below, so that the test cannot pass by checking
    // nothing.
    int checked = 0;
    for (const Command_Row& row : Command_Rows()) {
        // The File menu and the commands with steps of their own have tests
        // of their own.
        static const std::set<int> own = {205, 209, 210, 211, 212, 213, 214, 215, 216, 217, 308, 309, 310, 311, 501,
                                          507, 508, 509, 510, 511, 512, 513, 601, 602, 603, 604, 605, 606, 607, 610, 611, 612, 613, 614, 615, 624, 627,
                                          702, 703, 704, 706, 707, 709, 710, 711, 801};
        // Whole ranges are skipped here besides the single numbers of the set. A new row inside
        // one of these ranges is not checked by this loop and needs a case elsewhere.
        if (row.command <= 134 || (row.command >= 302 && row.command <= 315) || (row.command >= 401 && row.command <= 419) ||
            (row.command >= 502 && row.command <= 506) || row.command >= 803 || own.count(row.command))
            continue;
        f.calls.clear();
        // One pattern is set for each row anew, because commands that need data would otherwise
        // stop at their warning and never reach a routine.
        f.s.st.nb_patterns = 1;
        // The log grows from row to row. Its length before the command is where the search for the
        // label starts, so the same label logged by an earlier row cannot count for this one.
        const std::string before = f.Log_Window();
        EXPECT_EQ(rw_control(f.s, row.command), 1) << row.command;
        // Trailing blanks of the table's label are cut before the search, so padding in the table
        // does not have to appear in the log. A label of blanks alone ends up empty and is not
        // looked for.
        std::string label = row.log;
        while (!label.empty() && label.back() == ' ') label.pop_back();
        if (!label.empty()) {
            EXPECT_NE(f.Log_Window().find(label, before.size()), std::string::npos) << row.command;
        }
        // An empty call list is accepted just for a row that names no routine and asks for no
        // redraw; *row.routines is zero when the string is empty.
        EXPECT_FALSE(f.calls.empty() && (*row.routines || row.redraws)) << row.command;
        if (row.redraws) {
            // The redraw has to come last, after the row's routines have changed what is to be
            // drawn.
            EXPECT_EQ(f.calls.back(), "dessin") << row.command;
        }
        ++checked;
    }
    EXPECT_GE(checked, 25);
    // A few rows by hand: routine, argument, order, redraw.
    struct Case {
        int cmd;
        std::vector<std::string> calls;
    };
    // Whole call lists are compared, so an extra call or a changed order fails too. Five of the
    // seven commands, 303, 132, 216, 507 and 126, are rows that the loop above skips; 617 and 207
    // were also run there, but with a looser check.
    const Case cases[] = {{617, {"fit_single_peak_procedure(CU)"}},
                          {303, {"log_y_scale(plot)"}},
                          {207, {"plot_3d_options(-)", "dessin"}},
                          {132, {"orientation_box", "create_postscript_file"}},
                          {216, {"dialog_box_enter_integer(excluded regions)", "dessin"}},
                          {507, {"change_x_space_from_x1_to_x2"}},
                          {126, {"save_as_sgf(save)"}}};
    for (const Case& c : cases) {
        f.calls.clear();
        rw_control(f.s, c.cmd);
        EXPECT_EQ(f.calls, c.calls) << c.cmd;
    }
}

TEST(Dispatcher, CommandsThatNeedDataWarnWithoutThem) {
    Fixture f("nodata");
    f.Fake_All();
    f.s.st.log_file_on = true;
    // The three commands are refused before any routine runs: one warning box, an empty call list,
    // and still 1 as the result, because the command was handled.
    for (int cmd : {201, 202, 130}) {
        f.kit.calls.clear();
        f.calls.clear();
        EXPECT_EQ(rw_control(f.s, cmd), 1);
        ASSERT_EQ(f.Boxes().size(), 1u) << cmd;
        EXPECT_EQ(f.Boxes()[0],
                  "Show_Message_Box(\"! No data on screen!\", \"SPECTREL WARNING !\", OK, exclamation, default 1) -> OK");
        EXPECT_TRUE(f.calls.empty()) << cmd;
    }
    // 130 is the last number of the loop. The expected text runs across the line break, so the
    // command's label must stand in the log directly before its warning.
    EXPECT_NE(f.Log_Window().find("> Print current plot\n => WARNING: ! No data on screen!\n"), std::string::npos);
}

// Every routine a row of the tables calls is one the program has: a menu
// command never meets " => Not yet built".
TEST(Dispatcher, EveryRoutineTheTablesNameIsBuilt) {
    // No fakes are put in here: the names are looked up in the routine table as the fixture sets
    // it up, which is what the test is about.
    Fixture f("names");
    std::string missing;
    int names = 0;
    for (const Command_Row& row : Command_Rows()) {
        std::string_view list = row.routines;
        // Splits the row's list at the semicolons and cuts the argument off each item: "a;b(x)"
        // gives the items "a" and "b(x)", hence the names a and b. An empty list gives no pass at
        // all.
        while (!list.empty()) {
            const std::size_t end = list.find(';');
            const std::string_view item = list.substr(0, end);
            // Without a further semicolon the rest becomes empty, which ends the loop. substr(end
            // + 1) must not be reached in that case, since npos + 1 wraps to 0 and would yield the
            // same list for ever.
            list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
            const std::string name(item.substr(0, item.find('(')));
            ++names;
            // Missing names are collected with their command numbers instead of failing one by
            // one, so a single run reports the full list.
            if (!f.s.routines.count(name)) missing += " " + std::to_string(row.command) + ":" + name;
        }
    }
    // A lower bound on the names found, so that an empty table or a broken split does not look
    // like success.
    EXPECT_GT(names, 140);
    EXPECT_TRUE(missing.empty()) << missing;
}

// Print: the kit's dialog, the plot drawn on the page, the page sent; a
// cancelled dialog prints nothing and says nothing.
TEST(Dispatcher, PrintDrawsThePlottedPatternsOnThePage) {
    Fixture f("print");
    f.kit.Open_Main_Window({"Spectrel", 0.7, true, {}, 1600, 1000});
    Spectrel_Params& st = f.s.st;
    st.nb_patterns = st.nb_plotted = 1;
    // Patterns are counted from 1 in current_pattern, X_Of and Y_Of, but the trace flags from 0:
    // pattern 1 is switched on by trace_pattern[0].
    st.current_pattern = 1;
    st.trace_pattern.assign(4, false);
    st.trace_pattern[0] = true;
    st.X_Of(1) = {10, 20, 30}, st.Y_Of(1) = {5, 50, 5};
    st.file_read_ok = true;
    // The plot is drawn on the window first, so the state that printing starts from is that of a
    // plot already on screen.
    Call(f.s, "dessin");
    // The two answers serve the two print commands in turn: the first dialog is cancelled and must
    // leave no page and no box, the second is accepted and must give exactly one page.
    f.kit.print_answers = {false, true};
    rw_control(f.s, 130);
    EXPECT_TRUE(f.kit.printed_pages.empty());
    EXPECT_TRUE(f.Boxes().empty());
    rw_control(f.s, 130);
    ASSERT_EQ(f.kit.printed_pages.size(), 1u);
    EXPECT_TRUE(f.Boxes().empty());
    // The printing flag must be down again once the page is sent, or later drawing would still run
    // as if for the page.
    EXPECT_FALSE(st.printing);
    // The page holds the frame and the curve through the three points,
    // drawn in the page's own portions.
    const std::vector<std::string>& page = f.kit.printed_pages[0];
    int curves = 0;
    // rfind with position 0 tests whether the call begins with that text, and each match adds 1.
    // Both ways of drawing are counted, as the frame and the curve may use either.
    for (const std::string& c : page) curves += c.rfind("Plot_Data(", 0) == 0 || c.rfind("Line(", 0) == 0;
    EXPECT_GT(curves, 2);
    EXPECT_NE(std::find(page.begin(), page.end(), "Set_Plot_Units(0, 1, 1, 0)"), page.end());
    // The window is the target again afterwards.
    const auto end = std::find(f.kit.calls.begin(), f.kit.calls.end(), "End_Print() -> true");
    ASSERT_NE(end, f.kit.calls.end());
    // The search starts at End_Print, so a selection of window 0 made before or during the
    // printing does not count; the window has to be selected after the page is closed.
    EXPECT_NE(std::find(f.kit.calls.begin(), end, "Select_Window(0)"), end);
}

// Every command the menus and the toolbars give reaches what it runs: none
// meets the unknown-command path or a routine the program lacks. Every
// routine of the table stands in as a fake; a call of a name the table does
// not hold shows " => Not yet built".
TEST(Dispatcher, EveryCommandOfTheMenusAndToolbarsIsBuilt) {
    // A set, because a command may stand in a menu and on a toolbar and needs to run just once.
    // Rows and buttons with number 0 are left out, as they carry no command.
    std::set<int> ids;
    for (const Menu_Row& r : Menu_Rows())
        if (r.command != 0) ids.insert(r.command);
    Spectrel_Params defaults;
    for (const Spectrel_Toolbar& t : {powder_toolbar_definition(defaults), single_crystal_toolbar_definition(defaults)})
        for (const LTCX_UI::Toolbar_Button& b : t.bar.buttons)
            if (b.id != 0) ids.insert(b.id);
    // Stops the test if the tables yield too few numbers; the loops below would otherwise pass
    // with little or nothing to run.
    ASSERT_GT(ids.size(), 200u);
    std::string missing;
    // Two rounds, without and with a pattern. Without data some commands end at their warning, so
    // a missing routine behind that check would show only in the second round.
    for (const bool data : {false, true}) {
        Fixture f(data ? "every_data" : "every");
        std::vector<std::string> names;
        // The names are collected before the first fake is put in, so the table is not changed
        // while it is being walked. The fakes report success for dialog and read, which lets
        // commands go on to their later steps.
        for (const auto& [name, routine] : f.s.routines) names.push_back(name);
        for (const std::string& n : names)
            f.Fake(n, [](Session& ss, std::string_view) { ss.st.dialog_ok = ss.st.read_ok = true; });
        for (const int id : ids) {
            f.kit.calls.clear();
            // Set again before each command, since commands change this state: the reset brings
            // the number of patterns to 0, and the exit raises quit.
            f.s.st.nb_patterns = f.s.st.nb_plotted = data ? 1 : 0;
            f.s.quit = false;
            rw_control(f.s, id);
            for (const std::string& b : f.Boxes())
                if (b.find("Not yet built") != std::string::npos || b.find("Command not yet implemented") != std::string::npos)
                    missing += " " + std::to_string(id) + ": " + b + "\n";
        }
    }
    EXPECT_TRUE(missing.empty()) << missing;
}

// Every routine the program's sources call by name is in its table, on any
// road: the names in Call(...) of every source file.
TEST(Dispatcher, EveryRoutineCalledByNameIsBuilt) {
    Fixture f("called_names");
    std::string missing;
    int names = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(SPECTREL_SOURCE_DIR)) {
        const std::string path = e.path().string();
        if (e.path().extension() != ".cpp" || path.find("/tests/") != std::string::npos) continue;
        const std::string text = Testing::Slurp(e.path());
        // A plain text scan, not a parser. The step of 5 is the length of "Call(", so each search
        // goes on behind the match before it.
        for (std::size_t at = text.find("Call("); at != std::string::npos; at = text.find("Call(", at + 5)) {
            // A letter, digit or underscore in front means the match is the tail of a longer
            // identifier, such as My_Call(, and not a call of Call itself.
            if (at > 0 && (LTCX_Ascii::Is_Letter_Or_Digit(text[at - 1]) || text[at - 1] == '_')) continue;
            // The name argument: up to the first comma or parenthesis at its level.
            std::size_t from = text.find(',', at);
            if (from == std::string::npos) continue;
            // Finds the end of the second argument. In Call(s, Pick(a, b)) the comma between a and
            // b lies at depth 1 and is passed over, the first closing parenthesis brings the depth
            // back to 0, and the next one, met at depth 0, ends the argument.
            int depth = 0;
            std::size_t end = from + 1;
            for (; end < text.size(); ++end) {
                const char c = text[end];
                if (c == '(') ++depth;
                if ((c == ')' && depth-- == 0) || (c == ',' && depth == 0)) break;
            }
            const std::string arg = text.substr(from + 1, end - from - 1);
            // Each quoted string of the argument is taken, so a choice such as on ? "x" : "y"
            // contributes both names. A name held in a variable has no quotes here and is not
            // seen.
            for (std::size_t q = arg.find('"'); q != std::string::npos; q = arg.find('"', q + 1)) {
                const std::size_t close = arg.find('"', q + 1);
                if (close == std::string::npos) break;
                const std::string name = arg.substr(q + 1, close - q - 1);
                // Moves on to the closing quote, so that the loop's next search starts behind it;
                // otherwise that quote would be taken for the opening of another string.
                q = close;
                // Routine names consist of small letters, digits and underscores. Strings with
                // anything else, and empty ones, are not counted as names.
                if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
                    continue;
                ++names;
                if (!f.s.routines.count(name)) missing += " " + e.path().filename().string() + ":" + name;
            }
        }
    }
    EXPECT_GT(names, 150);
    EXPECT_TRUE(missing.empty()) << missing;
}

TEST(Dispatcher, RoutinesNotYetBuiltSayTheirName) {
    Fixture f("stub");
    // With a pattern present, 201 gets past the data check and reaches the routine that is taken
    // out below.
    f.s.st.nb_patterns = 1;
    f.s.routines.erase("dialog_box_focus");  // as before it was built
    rw_control(f.s, 201);
    ASSERT_EQ(f.Boxes().size(), 1u);
    EXPECT_NE(f.Boxes()[0].find("\" => Not yet built: dialog_box_focus\""), std::string::npos);
}

// Refusal and consent are run one after the other on the same session, then the setting that skips
// the question on a second one.
TEST(Dispatcher, ExitAsksUnlessTheSettingSkipsIt) {
    Fixture f("exit");
    f.Fake_All();
    f.s.st.skip_exit_message = false;
    f.kit.box_answers = {Answer::No};
    // The result is 1 although the user said No: the command was handled. What tells a refusal is
    // that quit stays false and dialog_ok is false.
    EXPECT_EQ(rw_control(f.s, Kit_Exit), 1);
    EXPECT_FALSE(f.s.quit);
    EXPECT_FALSE(f.s.st.dialog_ok);
    ASSERT_EQ(f.Boxes().size(), 1u);
    EXPECT_EQ(f.Boxes()[0], "Show_Message_Box(\"Do you really want to quit Spectrel?\", \"Spectrel message:\", Yes/No, "
                            "question, default 1) -> No");
    f.kit.box_answers = {Answer::Yes};
    EXPECT_EQ(rw_control(f.s, Kit_Exit), 1);
    EXPECT_TRUE(f.s.quit);

    Fixture g("exit_skip");
    g.Fake_All();
    g.s.st.skip_exit_message = true;
    g.s.st.nb_patterns = 2;
    EXPECT_EQ(rw_control(g.s, Kit_Exit), 1);
    EXPECT_TRUE(g.s.quit);
    EXPECT_TRUE(g.Boxes().empty());
    // Skipping the question does not skip the saving: with two patterns loaded, the last plot is
    // still saved before the program quits.
    EXPECT_EQ(g.calls, std::vector<std::string>{"save_as_sgf(last)"});
}

// A format dialog that answers the formats in turn (0: cancel), and a
// reader that fills the next slot.
void Scripted_Open(Fixture& f, std::vector<int> formats) {
    // Both format dialogs draw on one queue, and the fakes run long after this function has
    // returned; the shared pointer keeps the queue alive and common to them.
    auto queue = std::make_shared<std::vector<int>>(std::move(formats));
    for (const char* name : {"dialog_box_format", "dialog_box_format_raw_data"})
        f.Fake(name, [queue](Session& s, std::string_view) {
            // An exhausted queue answers 0, a cancel, so a command that asks once more than
            // expected ends instead of looping.
            s.st.format_number = queue->empty() ? 0 : queue->front();
            if (!queue->empty()) queue->erase(queue->begin());
        });
    f.Fake("lecture_fichier", [](Session& s, std::string_view) {
        ++s.st.nb_patterns;
        s.st.nb_plotted = s.st.nb_patterns;
        s.st.read_ok = true;
    });
}

TEST(Dispatcher, OpenKeepsTheSlotLimit) {
    Fixture f("slots");
    f.Fake_All();
    Scripted_Open(f, {1});
    // All 15 slots are taken. The limit must be checked before the format is asked for: the format
    // 1 waiting in the queue stays unused.
    f.s.st.nb_patterns = 15;
    f.s.st.log_file_on = true;
    rw_control(f.s, 101);
    ASSERT_EQ(f.Boxes().size(), 1u);
    EXPECT_NE(f.Boxes()[0].find("\"!! Max_Patterns = 15 in Spectrel.set !!\", \"Spectrel Warning!\""),
              std::string::npos);
    EXPECT_EQ(f.calls, std::vector<std::string>{});  // no format dialog
    EXPECT_NE(f.Log_Window().find(" => WARNING: !! Max_Patterns = 15 in Spectrel.set !!"), std::string::npos);
}

TEST(Dispatcher, OpenRefusesMixingAndAsksTheFormatAgain) {
    struct Case {
        int cmd;
        bool tof, irf;
        std::vector<int> formats;
        int boxes;
        bool read;
    };
    // Reading one case: {5, 11} with time of flight data refuses 5 with a box, asks again and
    // reads with 11, so one box and a read. {3, 3, 0} gives two boxes, then the cancel. Format 11
    // passes with command 101 but is refused with 102, so the rule depends on the command as well
    // as on the number.
    const Case cases[] = {
        {101, true, false, {11}, 0, true},     {101, true, false, {1}, 0, true},
        {101, true, false, {14}, 0, true},     {101, true, false, {3, 0}, 1, false},
        {101, true, false, {5, 11}, 1, true},  {101, false, true, {1, 0}, 1, false},
        {102, true, false, {11, 0}, 1, false}, {102, false, true, {3, 3, 0}, 2, false},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, since a successful read changes the number of patterns
        // and the boxes add up.
        Fixture f("mixing");
        f.Fake_All();
        Scripted_Open(f, c.formats);
        f.s.st.nb_patterns = 1;
        f.s.st.tof_data = c.tof;
        f.s.st.irf_curve = c.irf;
        f.kit.file_choices = {File_Choice{true, (f.dir / "b.dat").string()}};
        rw_control(f.s, c.cmd);
        const auto boxes = f.Boxes();
        EXPECT_EQ(int(boxes.size()), c.boxes) << c.cmd << " " << c.formats[0];
        if (!boxes.empty() && c.tof) {
            EXPECT_NE(boxes[0].find("! Constant wavelength data cannot be mixed with time of flight data"),
                      std::string::npos);
        }
        if (!boxes.empty() && c.irf) {
            EXPECT_NE(boxes[0].find("! Diffraction data can not be mixed with a IRF file: please Reset !"),
                      std::string::npos);
        }
        // One pattern was there before; the fake reader adds one, so 2 means read and 1 means that
        // the reader was never reached.
        EXPECT_EQ(f.s.st.nb_patterns, c.read ? 2 : 1);
    }
}

TEST(Dispatcher, OpenWithoutDataAcceptsAnyFormatAndCancelKeepsThePlot) {
    Fixture f("cancel");
    f.Fake_All();
    // One format for each of the two opens: 3 goes with the cancelled file choice, 1 with the file
    // that is chosen.
    Scripted_Open(f, {3, 1});
    f.s.st.irf_curve = false;
    // A plot-group file is loaded: the open would reset, but Cancel keeps it.
    f.s.st.nb_patterns = 4;
    f.s.st.plot_file_loaded = true;
    f.kit.file_choices = {File_Choice{}};
    rw_control(f.s, 101);
    EXPECT_EQ(f.s.st.nb_patterns, 4);
    EXPECT_TRUE(f.s.st.plot_file_loaded);
    // Chosen: the reset comes first, then the read into slot 1.
    f.kit.file_choices = {File_Choice{true, (f.dir / "sub" / "c.xy").string()}};
    f.calls.clear();
    rw_control(f.s, 101);
    // Four patterns before, reset to 0, one read: 1. Without the reset the count would be 5.
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    EXPECT_FALSE(f.s.st.plot_file_loaded);
    EXPECT_EQ(f.s.st.working_directory, (f.dir / "sub").string() + "/");
    EXPECT_EQ(f.s.st.short_name, "c.xy");
    EXPECT_EQ(f.s.st.file_name, (f.dir / "sub" / "c.xy").string());
    // The list was emptied before the second open, so it shows that open alone: format, read,
    // redraw, file information.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"dialog_box_format", "lecture_fichier", "dessin", "display_file_infos"}));
}

// With no name of their own the open commands offer the last file of
// their kind that spectrel.dir kept; once a file was chosen, that one.
TEST(Dispatcher, SelectorsOfferTheLastFileOfTheirKind) {
    Fixture f("last_kind");
    f.Fake_All();
    Spectrel_Params::Settings_Values& v = f.s.st.settings;
    v.last_pattern_file = "/d/pattern.dat", v.last_raw_file = "/d/raw.uxd", v.last_prf_file = "/d/run.prf";
    v.last_sgf_file = "/d/plot.sgf";
    // Gives the text of the latest file selector call, or an empty string if there was none, so
    // that a missing selector fails the comparison instead of reading past an empty list.
    const auto offered = [&f] {
        const std::vector<std::string> asked = f.kit.Calls_Named("Select_Open_File");
        return asked.empty() ? std::string() : asked.back();
    };
    struct Case {
        int cmd;
        const char* name;
    };
    for (const Case& c : {Case{101, "/d/pattern.dat"}, Case{102, "/d/raw.uxd"}, Case{103, "/d/run.prf"},
                          Case{112, "/d/plot.sgf"}}) {
        // The queue is filled anew for each case, so that formats used up or left over do not
        // carry into the next one. The file choice is a cancel, which keeps the remembered names
        // as they are.
        Scripted_Open(f, {1});
        f.kit.file_choices = {File_Choice{}};
        f.kit.calls.clear();
        rw_control(f.s, c.cmd);
        // The quotes and commas around the name make it match as a whole argument, not as part of
        // a longer path.
        EXPECT_NE(offered().find(", \"" + std::string(c.name) + "\", "), std::string::npos) << offered();
    }
    const std::string chosen = (f.dir / "mine.uxd").string();
    // Two opens with 102: the first chooses a file, the second is cancelled and shows what is
    // offered. The calls are emptied in between, so the selector examined is the second one.
    Scripted_Open(f, {56, 56});
    f.kit.file_choices = {File_Choice{true, chosen}, File_Choice{}};
    rw_control(f.s, 102);
    f.kit.calls.clear();
    rw_control(f.s, 102);
    EXPECT_NE(offered().find(", \"" + chosen + "\", "), std::string::npos) << offered();
}

// The new file is read in 2theta and on a linear scale, so the patterns already loaded are brought
// there before the read and everything is converted back after it, before the redraw.
TEST(Dispatcher, OpenInQSpaceAndLogScaleConvertsAroundTheRead) {
    Fixture f("qspace");
    f.Fake_All();
    Scripted_Open(f, {1});
    f.s.st.nb_patterns = 1;
    f.s.st.X_space = 2;
    f.s.st.y_scale = Y_Scale::Log;
    f.kit.file_choices = {File_Choice{true, (f.dir / "d.dat").string()}};
    rw_control(f.s, 101);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"dialog_box_format", "transf_x_space(q,2theta)",
                                                 "linear_y_scale(no_plot)", "lecture_fichier",
                                                 "transf_x_space(2theta,q)", "log_y_scale(no_plot)", "dessin",
                                                 "display_file_infos"}));
    // After a relabelling of the axis nothing is converted.
    f.s.st.x_space_relabelled = true;
    // The linear scale accounts for the missing pair of scale steps; X_space is not set back here,
    // so the missing axis steps are due to the relabelling.
    f.s.st.y_scale = Y_Scale::Linear;
    Scripted_Open(f, {1});
    f.calls.clear();
    f.kit.file_choices = {File_Choice{true, (f.dir / "e.dat").string()}};
    rw_control(f.s, 101);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"dialog_box_format", "lecture_fichier", "dessin",
                                                 "display_file_infos"}));
}

TEST(Dispatcher, BufferFileKeepsTheFilesReadBeforeOneFails) {
    Fixture f("buffer");
    f.Fake_All();
    Scripted_Open(f, {1});
    f.Fake("lecture_fichier_tampon", [](Session& s, std::string_view) {
        s.st.list_file_names = {"a.dat", "missing.dat", "c.dat"};
        s.st.nb_plotted = 3;
        s.st.read_ok = true;
    });
    // Replaces the reader from Scripted_Open. It does not touch nb_patterns, so the count checked
    // below is kept by the command itself.
    f.Fake("lecture_fichier", [](Session& s, std::string_view) { s.st.read_ok = s.st.file_name != "missing.dat"; });
    f.kit.file_choices = {File_Choice{true, (f.dir / "list.buf").string()}};
    rw_control(f.s, 110);
    // a.dat is read, missing.dat fails and c.dat is not tried: two reader calls, one pattern kept,
    // and the plot is still drawn. The format is asked once for the whole list.
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    EXPECT_FALSE(f.s.st.list_read);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"lecture_fichier_tampon", "dialog_box_format", "lecture_fichier",
                                                 "lecture_fichier", "dessin"}));
    // Cancelled: nothing is reset.
    f.kit.file_choices = {File_Choice{}};
    rw_control(f.s, 110);
    EXPECT_EQ(f.s.st.nb_patterns, 1);
}

// The redo command outlives the reset together with its button, which must still be shown with the
// command in its tooltip.
TEST(Dispatcher, ResetKeepsTheRedoCommand) {
    Fixture f("reset");
    f.Fake_All();
    f.s.st.nb_patterns = 3;
    f.s.st.last_command = "kv2k job";
    rw_control(f.s, 127);
    EXPECT_EQ(f.s.st.nb_patterns, 0);
    EXPECT_EQ(f.s.st.last_command, "kv2k job");
    EXPECT_EQ(f.kit.Toolbar_Button_State(2023), LTCX_UI::Button_State::Shown);
    EXPECT_EQ(f.kit.Toolbar_Tooltip(2023), "REDO command: kv2k job");
    EXPECT_EQ(f.calls, (std::vector<std::string>{"save_background_points", "save_selected_points"}));
    // The temporaries take the dimensions of the reset at once.
    EXPECT_EQ(f.s.st.tmp_X.size(), std::size_t(f.s.st.Max_Points));
    // With no pattern left, a command that needs data is greyed, while opening a buffer file stays
    // possible.
    EXPECT_FALSE(f.kit.Menu_Enabled(201));
    EXPECT_TRUE(f.kit.Menu_Enabled(110));
}

// Two plotted patterns without a calculated curve leave it open which one to save, so nothing is
// called.
TEST(Dispatcher, SaveSupFileOnlyForACurveOrOnePattern) {
    Fixture f("sup");
    f.Fake_All();
    f.s.st.nb_patterns = 2;
    f.s.st.nb_plotted = 2;
    rw_control(f.s, 117);
    EXPECT_TRUE(f.calls.empty());
    f.s.st.calc_curve = true;
    rw_control(f.s, 117);
    f.s.st.calc_curve = false;
    f.s.st.nb_plotted = 1;
    f.s.st.current_pattern = 2;
    rw_control(f.s, 117);
    // The list is not emptied between the commands, so it holds both saves in order: the curve
    // goes out as 3, with two patterns loaded, and the single plotted pattern under its own
    // number, 2.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"save_as_sup_file(3)", "save_as_sup_file(2)"}));
}

}  // namespace
}  // namespace Spectrel
