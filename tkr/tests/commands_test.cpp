// Menu commands as recorded argument vectors, and the file selectors.
#include <gtest/gtest.h>

#include "tkr/tests/tkr_fixture.hpp"
#include "ui/toolbar_pictures.hpp"

using namespace tkr_test;
using Argv = std::vector<std::string>;

namespace {

// Sends menu commands to a recording kit and compares the argument vectors it collects, so no
// program has to be installed. Console commands are expected behind the terminal words held here,
// window programs without them. Further tests cover Windows and Mac tags, user tools, the two file
// selectors with the state and status fields they change, the file type items and the button
// pictures.
const Argv xterm = {"xterm", "-geometry", "140", "-bg", "black", "-fg", "green", "-e", "env"};
// KORVEL (the data folder) is set in these tests: the programs still come
// as the programs find each other, not from there.
Argv Console(const std::string& program, const Argv& args) {
    // A copy, so the shared terminal words stay unchanged for the next expectation.
    Argv a = xterm;
    a.push_back(program);
    a.insert(a.end(), args.begin(), args.end());
    return a;
}

}  // namespace

TEST(Commands, ProgramStartsOnTheJobsFiles) {
    // with_job applies while code_file is "job", without_job once it is empty. Equal vectors, as
    // for 40007 or 40125, mean that the command takes no file of the job.
    struct Case {
        int command;
        Argv with_job, without_job;
    };
    const std::vector<Case> cases = {
        {40006, {"gquillane", "job.red"}, {"gquillane"}},
        {40007, {"sievra"}, {"sievra"}},
        {40102, Console("dicvol06", {"job.dic"}), Console("dicvol06", {})},
        {40109, Console("treor90", {"job.inp"}), Console("treor90", {})},
        {40118, Console("vectrix", {"job.sat"}), Console("vectrix", {})},
        {40067, Console("quarzel", {"job.lcf"}), Console("quarzel", {})},
        {40069, Console("mintarycon", {"job.lcf"}), Console("mintarycon", {})},
        {40120, Console("thermova", {"job.lcf"}), Console("thermova", {})},
        {40125, Console("magsgi", {}), Console("magsgi", {})},
        {40115, {"3dview"}, {"3dview"}},
        {40103, {"tabrell", "job.kvc"}, {"tabrell"}},
        {40053, Console("strativ", {"job.stvx"}), Console("strativ", {})},
        {40133, Console("pairwell", {"job.lcf"}), Console("pairwell", {})},
        {40107, {"vistaro", "job.lcf"}, {"vistaro"}},
        {40105, {"jorren", "job.inp"}, {"jorren"}},
        {40141, Console("ionwise", {"job.cif"}), Console("ionwise", {})},
        {40101, {"gvaldris", "job.lcf"}, {"gvaldris"}},
        {40143, Console("valdris", {"job.lcf", "DUMMY"}), Console("valdris", {})},
        {40110, {"girvenna", "job.smb"}, {"girvenna"}},
        {40113, {"mintary"}, {"mintary"}},
        {40123, Console("magport", {"job.mcif"}), Console("magport", {})},
        {40124, Console("rigidor", {"job.lcf"}), Console("rigidor", {})},
        {40111, {"spectrel-2006", "job.prf"}, {"spectrel-2006"}},
        {40116, {"/opt/VESTA", "job.cif"}, {"/opt/VESTA"}},
        {40011, {"xterm"}, {"xterm"}},
        {40122, {"gnome-open", "<work>"}, {"gnome-open", "<work>"}},
    };
    // A fresh fixture for each pass keeps the state of the first from reaching the second.
    for (const bool job : {true, false}) {
        Toolbar_Fixture f("commands");
        f.env["KORVEL"] = "/kv";
        f.Init();
        f.st.vesta_program = "/opt/VESTA";
        // The files exist in both passes, so arguments absent from the second are due to the empty
        // code_file and not to absent files.
        for (const char* n : {"job.red", "job.dic", "job.inp", "job.sat", "job.lcf", "job.kvc", "job.stvx",
                              "job.cif", "job.smb", "job.mcif", "job.prf", "job.buf"})
            f.Touch(n);
        TKR::Read_Command_Line(f.st, {job ? "job.kvc" : "x"});
        // The command line "x" is parsed like the other one; clearing the code afterwards is what
        // makes this the pass without a job.
        if (!job) f.st.code_file.clear();
        for (const Case& c : cases) {
            // Cleared for each command so that the size check below counts this one alone.
            f.starts.clear();
            TKR::Menu_Command(f.kit, f.st, c.command);
            // Copied because "<work>" is replaced in it; the folder is known only once the fixture
            // exists, so the table cannot hold it.
            Argv expected = job ? c.with_job : c.without_job;
            for (std::string& a : expected)
                if (a == "<work>") a = f.st.work_dir;
            ASSERT_EQ(f.starts.size(), 1u) << c.command;
            EXPECT_EQ(f.starts[0], expected) << c.command << (job ? " with job" : " without");
        }
    }
}

TEST(Commands, WindowsBuildsAndOtherPlatformTags) {
    Toolbar_Fixture f("wind");
    f.env["KORVEL"] = "C:\\KV\\";
    f.Init("WIND");
    // Only job.dic is created: dicvol06 is expected with its file, while vectrix, whose job.sat is
    // not there, is expected without an argument.
    f.st.code_file = "job";
    f.Touch("job.dic");
    TKR::Menu_Command(f.kit, f.st, 40102);
    TKR::Menu_Command(f.kit, f.st, 40118);
    TKR::Menu_Command(f.kit, f.st, 40011);
    ASSERT_EQ(f.starts.size(), 3u);
    EXPECT_EQ(f.starts[0], (Argv{"wdicvol06", "job.dic"}));
    EXPECT_EQ(f.starts[1], (Argv{"cmd", "/t:0e", "/c", "vectrix"}));
    EXPECT_EQ(f.starts[2], (Argv{"cmd.exe"}));

    // On the Mac the terminal and file manager are blank: nothing starts.
    Toolbar_Fixture m("maco");
    m.Init("MACO");
    TKR::Menu_Command(m.kit, m.st, 40011);
    TKR::Menu_Command(m.kit, m.st, 40122);
    TKR::Menu_Command(m.kit, m.st, 40108);  // Spectrel: a message, no start
    EXPECT_TRUE(m.starts.empty());
    // Three commands but one box: the blank terminal and file manager are passed over without a
    // message.
    EXPECT_EQ(m.Boxes().size(), 1u);
}

TEST(Commands, UserToolsRunTheirOwnWords) {
    Toolbar_Fixture f("tools");
    f.Init();
    // The count decides which tools are defined: 40117 and 40112 reach slots 0 and 1, and 40114
    // would need a third.
    f.st.tool_count = 2;
    // The quotes keep the blank inside the program path, so the line splits into two arguments and
    // the quotes themselves are gone. No terminal words are put in front.
    f.st.user_tools[0] = {"A", "\"/opt/my tool/run\" --fast"};
    f.st.user_tools[1] = {"B", "/bin/echo"};
    TKR::Menu_Command(f.kit, f.st, 40117);
    TKR::Menu_Command(f.kit, f.st, 40112);
    TKR::Menu_Command(f.kit, f.st, 40114);  // undefined
    ASSERT_EQ(f.starts.size(), 2u);
    EXPECT_EQ(f.starts[0], (Argv{"/opt/my tool/run", "--fast"}));
    EXPECT_EQ(f.starts[1], (Argv{"/bin/echo"}));
}

TEST(FileSelection, BothSelectorsCutTheCodeAtTheLastDot) {
    for (const int command : {40005, 40018}) {
        Toolbar_Fixture f("select");
        f.Init();
        LTCX_UI::Main_Window_Spec spec;
        spec.menu = TKR::Toolbar_Menu();
        // The window and its status layout have to exist first, since the test reads status fields
        // 4 and 6 later.
        f.kit.Open_Main_Window(spec);
        const int widths[] = {100, 100, 100, 100, 100, 100, 100, 0};
        f.kit.Set_Status_Layout(widths, {});
        // Only the folder is created, not job.new.kvc: the selection makes it the current folder,
        // so it must be real.
        fs::create_directories(f.dir / "w");
        // One choice is queued, so the second opening finds none and counts as a cancelled
        // selection.
        f.kit.file_choices = {LTCX_UI::File_Choice{true, (f.dir / "w" / "job.new.kvc").string()}};
        TKR::Menu_Command(f.kit, f.st, command);
        // "job.new.kvc" splits at the last dot into "job.new" and "kvc", the type being kept in
        // capitals; a cut at the first dot would give "job".
        EXPECT_EQ(f.st.code_file, "job.new") << command;
        EXPECT_EQ(f.st.file_type, "KVC") << command;
        EXPECT_EQ(f.st.work_dir, (f.dir / "w").string() + "/");
        EXPECT_EQ(fs::current_path(), f.dir / "w");
        EXPECT_EQ(f.kit.Status_Text(4), "job.new");
        EXPECT_EQ(f.kit.Status_Text(6), "KVC");
        // Cancel changes nothing; Remove forgets the code and type only.
        TKR::Menu_Command(f.kit, f.st, command);
        EXPECT_EQ(f.st.code_file, "job.new");
        TKR::Menu_Command(f.kit, f.st, 40055);
        EXPECT_EQ(f.st.code_file, "");
        EXPECT_EQ(f.st.file_type, "");
        EXPECT_EQ(f.st.current_file, "job.new.kvc");
    }
}

TEST(FileSelection, FileTypeItemsFollowTheFolder) {
    Toolbar_Fixture f("refresh");
    f.Init();
    // Pins the table size, so adding or removing a file type means changing this number too.
    ASSERT_EQ(TKR::FILE_TYPE_TABLE().size(), 37u);
    // No job is set here: a file of any name with the right extension is enough to enable its
    // item.
    f.Touch("abc.sup");
    f.Touch("k.kvc");
    TKR::Refresh_File_Menus(f.kit, f.st);
    EXPECT_TRUE(f.kit.Menu_Enabled(40066));
    EXPECT_TRUE(f.kit.Menu_Enabled(40018));
    EXPECT_FALSE(f.kit.Menu_Enabled(40035));
    EXPECT_FALSE(f.kit.Menu_Enabled(40051));
}

// Every button of the toolbar shows a picture of its own.
TEST(Commands, EveryButtonHasAPictureOfItsOwn) {
    // Compared with an empty list so that a failure prints the faults found.
    EXPECT_EQ(LTCX_UI::Picture_Faults(TKR::Toolbar_Buttons()), std::vector<std::string>{});
}
