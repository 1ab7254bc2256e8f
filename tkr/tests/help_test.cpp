// The Help menu, the document starters and the remaining tool commands.
#include <gtest/gtest.h>

#include "tkr/tests/tkr_fixture.hpp"

using namespace tkr_test;
using Argv = std::vector<std::string>;

// Checks which program and path each Help item starts on each platform tag, then the tool commands
// whose start depends on files, answers or typed names. KORVEL goes into the fixture's environment
// before Init in the tests that use it. Starts are only recorded, and the list grows until it is
// cleared, so the later counts depend on what ran before.
TEST(Help, EachItemOpensItsDocumentOncePerPlatform) {
    struct Case {
        std::string os;
        int command;
        Argv expected;  // empty: the editor window
    };
    // Windows may need another file, not just other separators: 40046 opens Help\valdris.chm there
    // and Docs/valdris.html on Linux, whereas 40050 opens the same page on both. The two web items
    // go to the browser and take nothing from KORVEL.
    const std::vector<Case> cases = {
        {"LINU", 40074, {"xdg-open", "/kv/Html/irvenna.html"}},
        {"LINU", 40046, {"xdg-open", "/kv/Docs/valdris.html"}},
        {"LINU", 40047, {"xdg-open", "/kv/Docs/quillane.html"}},
        {"WIND", 40046, {"explorer.exe", "C:\\KV\\Help\\valdris.chm"}},
        {"LINU", 40098, {"xdg-open", "/kv/Docs/Korvel_Manual.pdf"}},
        {"LINU", 40050, {"xdg-open", "/kv/tabrell_htman/index.htm"}},
        {"WIND", 40050, {"explorer.exe", "C:\\KV\\tabrell_htman\\index.htm"}},
        {"LINU", 40072, {"xdg-open", "/kv/Html/Quarzel/quarzel.html"}},
        {"LINU", 40013, {"firefox", "https://www.korvel-suite.org/sites/korvel/php/downloads.html"}},
        {"LINU", 40106, {"firefox", "https://www.quarzel-calc.org/progs/quarzel/quarzel_main.htm"}},
    };
    for (const Case& c : cases) {
        Toolbar_Fixture f("help");
        // Given without a closing separator, which the expected paths show being added.
        f.env["KORVEL"] = c.os == "WIND" ? "C:\\KV" : "/kv";
        f.Init(c.os);
        TKR::Menu_Command(f.kit, f.st, c.command);
        ASSERT_EQ(f.starts.size(), 1u) << c.command;
        EXPECT_EQ(f.starts[0], c.expected) << c.command;
    }
    // Text files go to the editor; without KORVEL they are relative.
    Toolbar_Fixture f("helptext");
    f.Init();
    TKR::Menu_Command(f.kit, f.st, 40054);
    ASSERT_EQ(f.kit.Calls_Named("Edit_File").size(), 1u);
    // The quotes in the search text make it match the whole argument, so a folder put before Docs
    // would fail.
    EXPECT_NE(f.kit.Calls_Named("Edit_File")[0].find("\"Docs/ito15.inf\""), std::string::npos);
}

TEST(Help, MacDocumentsOpenByArgumentAndMissingOnesAreSaid) {
    Toolbar_Fixture f("mac");
    // Points at the work folder so that the test decides which documents exist.
    f.env["KORVEL"] = f.Work().string();
    f.Init("MACO");
    fs::create_directories(f.Work() / "Html");
    f.Touch("Html/vistaro.html");
    TKR::Menu_Command(f.kit, f.st, 40090);
    ASSERT_EQ(f.starts.size(), 1u);
    EXPECT_EQ(f.starts[0], (Argv{"open", (f.Work() / "Html" / "vistaro.html").string()}));
    TKR::Menu_Command(f.kit, f.st, 40092);  // no tabrell.html
    // The list was not cleared, so a count still at 1 means that the second command started
    // nothing.
    EXPECT_EQ(f.starts.size(), 1u);
    const auto boxes = f.Boxes();
    // One box for both commands: the document that was found opened without a message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("File not found:"), std::string::npos);
}

TEST(Tools, DysnomiaScriptTabrellTwoAndPhaseport) {
    Toolbar_Fixture f("tools");
    f.env["KORVEL"] = f.Work().string();
    f.Init();
    f.st.dysnomia_program = "/opt/dys/Dysnomia";
    f.st.code_file = "job";
    TKR::Menu_Command(f.kit, f.st, 40139);  // neither .mem file: nothing
    EXPECT_TRUE(f.starts.empty());
    f.Touch("job_dys.mem");
    f.Touch("job_dys.prf");
    // Answers are used in order: Yes adds job_dys.prf to the first start, No leaves it out of the
    // second.
    f.kit.box_answers = {LTCX_UI::Answer::Yes, LTCX_UI::Answer::No};
    TKR::Menu_Command(f.kit, f.st, 40139);
    TKR::Menu_Command(f.kit, f.st, 40139);
    ASSERT_EQ(f.starts.size(), 2u);
    const Argv xterm = {"xterm", "-geometry", "140", "-bg", "black", "-fg", "green", "-e", "env"};
    Argv with = xterm, without = xterm;
    with.insert(with.end(), {"/opt/dys/Dysnomia", "job_dys.prf"});
    without.push_back("/opt/dys/Dysnomia");
    EXPECT_EQ(f.starts[0], with);
    EXPECT_EQ(f.starts[1], without);

    // The script runner: the chosen name is one argument after the prefix.
    f.starts.clear();
    // Blanks and the semicolon are part of the name typed in field 1046; the expected vector holds
    // it as one element, so nothing may split it.
    f.kit.dialog_steps = {{{{1046, "/tmp/my script; rm -rf x.sh"}}, {}, 1}};
    TKR::Menu_Command(f.kit, f.st, 40070);
    Argv script = xterm;
    script.push_back("/tmp/my script; rm -rf x.sh");
    ASSERT_EQ(f.starts.size(), 1u);
    EXPECT_EQ(f.starts[0], script);

    // Tabrell 2.0 without its program says so and starts nothing.
    f.starts.clear();
    TKR::Menu_Command(f.kit, f.st, 40119);
    EXPECT_TRUE(f.starts.empty());
    // The same command now finds its program and starts it by its bare name; job.kvc follows
    // because code_file is still "job".
    f.Touch("ntabrell");
    f.Touch("job.kvc");
    TKR::Menu_Command(f.kit, f.st, 40119);
    ASSERT_EQ(f.starts.size(), 1u);
    EXPECT_EQ(f.starts[0], (Argv{"ntabrell", "job.kvc"}));

    // Phaseport on the job's buffer file, separate arguments; not from the
    // data folder KORVEL names, even when a file of that name lies there.
    f.starts.clear();
    // With a job and its buffer file the program starts at once, with the .buf name itself and no
    // "-file" argument.
    f.Touch("job.buf");
    f.Touch("phaseport");
    TKR::Menu_Command(f.kit, f.st, 40132);
    Argv phaseport = xterm;
    phaseport.insert(phaseport.end(), {"phaseport", "job.buf"});
    ASSERT_EQ(f.starts.size(), 1u);
    EXPECT_EQ(f.starts[0], phaseport);
}
