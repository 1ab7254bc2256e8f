// The program table of the settings: defaults, user programs and links,
// the refused lines and the bounds of the table.
#include <gtest/gtest.h>

#include <sstream>

#include "spectrel/shell/shell.hpp"
#include "spectrel/tests/fixture.hpp"

namespace {

using Spectrel::Testing::Fixture;

// Runs the reader on a section held in a string; the results stay in f.s, where the test looks for
// them.
void Read(Fixture& f, const std::string& section) {
    std::istringstream in(section);
    Spectrel::read_run_programs(f.s, &in);
}

// A null stream stands for a section that is absent, so each value checked here is a default.
TEST(Program_Table, DefaultsForWhatTheSectionLeaves) {
    Fixture f("table_defaults");
    Spectrel::read_run_programs(f.s, nullptr);
    const auto& st = f.s.st;
    EXPECT_EQ(st.korvel_program, "wkv2k");
    EXPECT_EQ(f.s.run.korvel_console_program, "kv2k");
    EXPECT_EQ(f.s.run.editor_program, "notepad");
    EXPECT_EQ(st.program_tabrell, "tabrell");
    EXPECT_EQ(st.program_jorren, "jorren");
    // Entries 0 to 9 of version belong to the lines of the fixed programs and those from 10 on to
    // the user programs, hence a kind at 9 and an empty text at 10.
    EXPECT_EQ(st.version[0], "Windows version");
    EXPECT_EQ(st.version[1], "DOS version");
    EXPECT_EQ(st.version[9], "Windows version");
    EXPECT_EQ(st.version[10], "");
    EXPECT_EQ(f.s.run.korvel_line, 1);
    EXPECT_EQ(f.s.run.editor_line, 3);
}

TEST(Program_Table, FixedAndUserLinesLinksAndKinds) {
    Fixture f("table_lines");
    // Quotes are dropped while the blank inside the path stays. The kind is the text after the
    // last "!", and the number in its brackets becomes the argument count: "DOS version (2)" gives
    // 2.
    Read(f, "  Editor = \"/usr/bin/my editor\" ! the editor ! DOS version (2)\n"
            "@Expo   = /opt/expo/expo ! korvel build !  DOS version (1)\n"
            "Plain = plain\n"
            "korvel = /opt/kv/kv2k ! Korvel program\n"
            "\n"
            "TREOR = never read\n");
    const auto& st = f.s.st;
    EXPECT_EQ(f.s.run.editor_program, "/usr/bin/my editor");
    EXPECT_EQ(f.s.run.editor_line, 1);
    EXPECT_EQ(st.version[0], "DOS version (2)");
    EXPECT_EQ(st.nb_dos_arg[0], 2);
    EXPECT_EQ(st.korvel_program, "/opt/kv/kv2k");
    EXPECT_EQ(f.s.run.korvel_line, 2);
    EXPECT_EQ(st.version[1], "");  // no kind: started directly
    EXPECT_EQ(st.program_treor, "wtreor90");  // after the blank line: a default
    // The "@" marks a link and is not part of the stored name. Expo, as the first user program,
    // has index 0 in the user tables and index 10 in version and nb_dos_arg.
    EXPECT_EQ(st.user_progr_name[0], "Expo");
    EXPECT_EQ(st.user_progr[0], "/opt/expo/expo");
    EXPECT_EQ(st.user_progr_help[0], "korvel build");
    EXPECT_TRUE(st.korvel_progr[0]);
    EXPECT_EQ(st.version[10], "DOS version (1)");
    EXPECT_EQ(st.nb_dos_arg[10], 1);
    EXPECT_EQ(st.user_progr_link[0], 1);
    EXPECT_TRUE(st.link_exe_log[0]);
    EXPECT_EQ(st.link_exe[0], "/opt/expo/expo");
    EXPECT_EQ(st.user_progr_name[1], "Plain");
    EXPECT_FALSE(st.korvel_progr[1]);
    EXPECT_FALSE(st.link_exe_log[1]);
}

TEST(Program_Table, RefusedLinesEndTheSectionByName) {
    struct Case {
        std::string section;
        const char* message;
    };
    // Both sections run one line past their limit: eleven lines for ten fixed entries and thirteen
    // for twelve user entries.
    std::string fixed_lines, user_lines;
    for (int k = 0; k < 11; ++k) fixed_lines += "ITO = ito" + std::to_string(k) + "\n";
    for (int k = 0; k < 13; ++k) user_lines += "P" + std::to_string(k) + " = p" + std::to_string(k) + "\n";
    const Case cases[] = {
        {"Korvel = C:\\kv\\Korvel.LNK ! shortcut\nTABRELL = t2\n", "A shortcut (.lnk) is not a program: line 1"},
        {"no equals here\n", "No \"=\" in the program line: line 1"},
        {fixed_lines, "More than ten lines of the fixed programs: line 11"},
        {user_lines, "More than twelve user programs: line 13"},
    };
    // Each case gets a fresh fixture, so exactly one box must come from its own section. The sizes
    // 22 (ten fixed and twelve user entries) and 12 show that a refused line does not make the
    // tables grow.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        Fixture f("table_refused");
        Read(f, k.section);
        const auto boxes = f.kit.Calls_Named("Show_Message_Box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(k.message), std::string::npos) << boxes[0];
        EXPECT_EQ(f.s.st.version.size(), 22u);
        EXPECT_EQ(f.s.st.user_progr_name.size(), 12u);
    }
    // Ten lines taken by one key: the others keep their commands.
    Fixture full("table_full");
    // The commands run from ito0 to ito10. Each accepted line replaces the one before, so the
    // tenth, ito9, remains and the eleventh is refused. No line names korvel: its command is still
    // the default, but its line number is 0, not the 1 it has without a section.
    Read(full, fixed_lines);
    EXPECT_EQ(full.s.st.program_ito, "ito9");
    EXPECT_EQ(full.s.st.korvel_program, "wkv2k");
    EXPECT_EQ(full.s.run.korvel_line, 0);
    // The shortcut stores nothing and the line after it is not read.
    Fixture f("table_lnk");
    // Reading ends at the refused first line, so "TABRELL = t2" has no effect and both programs
    // keep their defaults.
    Read(f, cases[0].section);
    EXPECT_EQ(f.s.st.korvel_program, "wkv2k");
    EXPECT_EQ(f.s.st.program_tabrell, "tabrell");
}

TEST(Program_Table, TheStepsAfterARunInTheOrderWritten) {
    struct Case {
        const char* line;
        bool plot, edit_kvc, edit_new, tabrell, kvw;
    };
    // Words are matched in either case, and an empty line leaves only the plot on. Order matters:
    // in the fourth case edit_new comes after EDIT_KVC and leaves both edit steps off, while the
    // TABRELL that follows still counts. In the last case EDIT_KVC is the ninth word and is not
    // reached.
    const Case cases[] = {
        {"", true, false, false, false, false},
        {"no_plot_prf draw_kvw", false, false, false, false, true},
        {"TABRELL EDIT_KVC", true, true, false, true, false},
        {"EDIT_KVC edit_new TABRELL", true, false, false, true, false},
        {"x x x x x x x x EDIT_KVC", true, false, false, false, false},  // eight words at most
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        Fixture f("table_after");
        std::istringstream in(std::string(k.line) + "\n");
        Spectrel::read_after_korvel_run(f.s, &in);
        const auto& r = f.s.run;
        EXPECT_EQ(r.plot_prf_after_run, k.plot);
        EXPECT_EQ(r.edit_kvc_after_run, k.edit_kvc);
        EXPECT_EQ(r.edit_new_after_run, k.edit_new);
        EXPECT_EQ(r.tabrell_after_run, k.tabrell);
        EXPECT_EQ(r.draw_kvw_after_run, k.kvw);
    }
}

TEST(Program_Table, SystemApplicationsKeepTheirCaseWithoutTheComment) {
    Fixture f("table_system");
    // Slots go by key and not by position: browser fills slot 0 and PdfReader, the second line,
    // slot 2. Blanks around the value are cut but the one inside "Fire Fox" stays. The last line
    // is not reached, so slot 3 remains empty.
    std::istringstream in("  browser = /usr/bin/Fire Fox  ! the browser\nPdfReader=/opt/Reader/acro\n"
                          "CIFVIEWER =\nUNKNOWN = x\nBMPVIEWER = never read\n");
    Spectrel::read_system_applications(f.s, &in);
    EXPECT_EQ(f.s.st.viewer_paths[0], "/usr/bin/Fire Fox");
    EXPECT_EQ(f.s.st.viewer_paths[2], "/opt/Reader/acro");
    EXPECT_EQ(f.s.st.viewer_paths[5], "");
    EXPECT_EQ(f.s.st.viewer_paths[3], "");
}

}  // namespace
