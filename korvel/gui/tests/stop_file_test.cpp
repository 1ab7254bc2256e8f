// The stop file: the poll on its own, then on the bundled example run by
// the shell.
#include "gui/stop_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include "gui/tests/gui_folder.hpp"
#include "gui/wkv2k_main.hpp"
#include "math/tests/long_path.hpp"
#include "run/run_job.hpp"
#include "state/cycle_tables.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "ui/recording_kit.hpp"

namespace Korvel {
namespace {

using Testing::Gui_Folder;
using Testing::Read_File;

// One poll of the stop file. The poll is entered at cycle 3, so 3 in `cycle` means nothing was
// requested, and 11, which is NCY + 1, means the count was moved past the last cycle.
struct Poll_Case {
    const char* what;
    const char* text;  // nullptr: no file
    bool before_run;   // written before the run started
    int cycle;         // the cycle after the poll (NCY is 10)
};

TEST(Stop_File, FinishRequests) {
    const Poll_Case cases[] = {
        {"no file", nullptr, false, 3},
        {"finish", "KORVEL FINISH REQUIRED\n", false, 11},
        {"after leading blanks, trailing ones ignored", "   KORVEL FINISH REQUIRED   \r\n", false, 11},
        {"lower case is no request", "korvel finish required\n", false, 3},
        {"an empty file is none", "", false, 3},
        {"a blank first line is none", "   \nKORVEL FINISH REQUIRED\n", false, 3},
        {"other words", "KORVEL PAUSE\n", false, 3},
        {"a request older than the run", "KORVEL FINISH REQUIRED\n", true, 3},
    };
    for (const Poll_Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gui_Folder folder("poll");
        // Stop_File_Path takes its folder from KORVEL, so the variable has to be set before the
        // path is asked for.
        setenv("KORVEL", folder.root.c_str(), 1);
        auto job = std::make_unique<Job_State>();
        job->kvc.NCY = 10;
        // The write goes on one side or the other of the reading of `at_start`. That snapshot is
        // what lets the poll tell a leftover request from one made during the run, so swapping
        // these steps would change what the case tests.
        if (c.text && c.before_run) folder.Write("korvel.tmp", c.text);
        const Stop_File_State at_start = Read_Stop_File(Stop_File_Path('/'));
        if (c.text && !c.before_run) folder.Write("korvel.tmp", c.text);
        int cycle = 3;
        // The cycle is passed by reference; moving it is how a finish request reaches the caller.
        CHECK_STOP_REQUEST(*job, at_start, cycle);
        EXPECT_EQ(cycle, c.cycle);
        if (c.text) {
            EXPECT_TRUE(folder.Has("korvel.tmp"));  // left in place
        }
    }
}

// The cycle after a poll that finds a finish request written, by `write`,
// after the run started.
int Cycle_After_Finish_Request(const std::function<void(const std::string&)>& write, int ncy, int cycle) {
    // The writer is a parameter because the callers use different folder types. It must write to
    // the place Stop_File_Path names at that moment, so KORVEL is set or unset by the caller
    // first.
    auto job = std::make_unique<Job_State>();
    job->kvc.NCY = ncy;
    const Stop_File_State at_start = Read_Stop_File(Stop_File_Path('/'));
    write("KORVEL FINISH REQUIRED\n");
    CHECK_STOP_REQUEST(*job, at_start, cycle);
    return cycle;
}

// The two lengths lie on either side of 256. A path cut short would name a file that does not
// exist, and the poll would then leave the cycle at 3 instead of 11.
TEST(Stop_File, TheSuiteFolderIsTakenWholeHoweverDeep) {
    // 300 characters: beyond the 256 a folder name was once cut to.
    for (const std::size_t length : {200u, 300u}) {
        const LTCX_Testing::Deep_Folder deep("stop", length);
        // Without this check a folder that came out shorter than asked would let the long case
        // pass without testing anything.
        ASSERT_EQ(deep.Path().size(), length);
        setenv("KORVEL", deep.Path().c_str(), 1);
        EXPECT_EQ(Stop_File_Path('/'), deep.File("korvel.tmp"));
        EXPECT_EQ(
            Cycle_After_Finish_Request([&](const std::string& t) { deep.Write("korvel.tmp", t); }, 10, 3), 11)
            << length;
    }
    // The variable belongs to the whole process and would still name the last deep folder in the
    // tests that follow.
    unsetenv("KORVEL");
}

// A file already present at the start does not block later requests. The old STOP is part of the
// snapshot and throws nothing, while the FINISH written over it moves the cycle from 2 to 11.
TEST(Stop_File, ARequestWrittenAgainDuringTheRunCounts) {
    Gui_Folder folder("again");
    setenv("KORVEL", folder.root.c_str(), 1);
    auto job = std::make_unique<Job_State>();
    job->kvc.NCY = 10;
    folder.Write("korvel.tmp", "KORVEL STOP REQUIRED\n");
    const Stop_File_State at_start = Read_Stop_File(Stop_File_Path('/'));
    folder.Write("korvel.tmp", "KORVEL FINISH REQUIRED\n");
    int cycle = 2;
    CHECK_STOP_REQUEST(*job, at_start, cycle);
    EXPECT_EQ(cycle, 11);
}

TEST(Stop_File, StopFailsTheRunWithItsBox) {
    Gui_Folder folder("stop");
    setenv("KORVEL", folder.root.c_str(), 1);
    auto job = std::make_unique<Job_State>();
    auto hooks = std::make_unique<Recording_Hooks>();
    // The reference is taken before the pointer is moved into the job. The object itself stays
    // where it is, so `h` is valid as long as the job keeps these hooks.
    Recording_Hooks& h = *hooks;
    job->run.hooks = std::move(hooks);
    const Stop_File_State at_start = Read_Stop_File(Stop_File_Path('/'));
    folder.Write("korvel.tmp", " KORVEL STOP REQUIRED\n");
    int cycle = 1;
    // Stopping leaves by an exception and not through the cycle number, so nothing after the poll
    // in the same cycle is carried out. The leading blank in the request is accepted, as it is for
    // FINISH.
    EXPECT_THROW(CHECK_STOP_REQUEST(*job, at_start, cycle), Run_Stop);
    EXPECT_EQ(h.stop_boxes, std::vector<std::string>{"KORVEL INTERRUPTED"});
}

// An unset KORVEL and one of blanks both give the bare file name, which is then relative to the
// current folder.
TEST(Stop_File, WithoutKorvelTheCurrentFolder) {
    Gui_Folder folder("here");
    EXPECT_EQ(Stop_File_Path('/'), "korvel.tmp");
    setenv("KORVEL", "   ", 1);
    EXPECT_EQ(Stop_File_Path('/'), "korvel.tmp");
    setenv("KORVEL", "/opt/korvel", 1);
    EXPECT_EQ(Stop_File_Path('/'), "/opt/korvel/korvel.tmp");
    // The variable has to go before the last check, or the poll would look in /opt/korvel. The
    // expected 5 is NCY 4 plus 1, and it is reached only if the test folder is also the current
    // folder.
    unsetenv("KORVEL");
    EXPECT_EQ(Cycle_After_Finish_Request([&](const std::string& t) { folder.Write("korvel.tmp", t); }, 4, 1),
              5);
}

// ---- on the bundled example ------------------------------------------------------

// The example with the stop file polled (Ls2 -4), run from the command line
// by the shell; `request` is written into korvel.tmp just before the poll of
// cycle `at`.
struct Example_Run {
    // Declared first, so the folder is built before the job and the kit and destroyed after them.
    Gui_Folder folder{"example"};
    std::unique_ptr<Job_State> job = std::make_unique<Job_State>();
    LTCX_UI::Recording_Kit kit;
    int polls = 0;

    // The wrappers installed here keep `this`, so the object must stay where it was built until
    // Main has returned.
    Example_Run(const std::string& request, int at) {
        Testing::Copy_Example("corundum_xray", folder.root, -4);
        setenv("KORVEL", folder.root.c_str(), 1);
        // The defaults must be bound first, because the two wrappers below copy the routine they
        // find in the table and call it. Binding afterwards would replace the wrappers.
        Bind_Default_Routines(*job);   // the real routines, wrapped below
        auto plot = job->cycle_routines.PLOT_CYCLE;
        // The request is written from inside a cycle, after the run has started, so the poll
        // cannot take it for a leftover.
        job->cycle_routines.PLOT_CYCLE = [this, plot, request, at](Job_State& j, int c) {
            if (c == at) folder.Write("korvel.tmp", request);
            plot(j, c);
        };
        auto poll = job->cycle_routines.CHECK_STOP_REQUEST;
        job->cycle_routines.CHECK_STOP_REQUEST = [this, poll](Job_State& j, int& c) {
            // Counted before the real poll is called, since a STOP request throws out of it and
            // would leave that poll uncounted.
            ++polls;
            poll(j, c);
        };
        kit.record_model_calls = false;
    }
    int Main() { return WKV2K_MAIN(kit, *job, std::vector<std::string>{"corundum_xray"}); }
    // The prefix limits the search to lines appended to pane 1; the text may stand anywhere in
    // such a line.
    bool Pane_Has(const std::string& text) const {
        return std::any_of(kit.calls.begin(), kit.calls.end(), [&](const std::string& c) {
            return c.starts_with("Append_Line(1, ") && c.find(text) != std::string::npos;
        });
    }
};

TEST(Stop_File, FinishAtCycleThreeEndsTheCyclesWithTheFinalOutput) {
    Example_Run r("KORVEL FINISH REQUIRED\n", 3);
    // Read after the constructor has copied the example and before Main rewrites it; the same text
    // must turn up in the .old file.
    const std::string kvc_before = Read_File(r.folder.root / "corundum_xray.kvc");
    EXPECT_EQ(r.Main(), 0);
    // The example allows four cycles, so three polls show that the fourth was not begun.
    EXPECT_EQ(r.polls, 3);
    EXPECT_TRUE(r.Pane_Has("Termination forced by user at cycle       3"));
    EXPECT_TRUE(r.Pane_Has("The program proceeds with final calculations"));
    EXPECT_TRUE(r.folder.Has("corundum_xray.prf"));
    EXPECT_NE(Read_File(r.folder.root / "corundum_xray.kvc"), kvc_before);
    EXPECT_EQ(Read_File(r.folder.root / "corundum_xray.kvc.old"), kvc_before);
    EXPECT_TRUE(r.kit.Calls_Named("Show_Message_Box").empty());
    EXPECT_EQ(r.kit.Calls_Named("Create_Image").size(), 3u);  // the plot of each cycle
}

TEST(Stop_File, StopFailsTheRunAndKeepsTheFiles) {
    Example_Run r("KORVEL STOP REQUIRED\n", 2);
    // An earlier profile is put in place to show that a stopped run does not overwrite it.
    r.folder.Write("corundum_xray.prf", "an earlier profile\n");
    const std::string kvc_before = Read_File(r.folder.root / "corundum_xray.kvc");
    // A message left in the queue gives the window something to serve after the run has failed;
    // its record is checked at the end.
    r.kit.messages = {LTCX_UI::Message{LTCX_UI::Message_Type::Menu_Command, 0, Cmd_Normal}};
    // A stopped run is reported in a box and does not change the exit code of the program.
    EXPECT_EQ(r.Main(), 0);
    EXPECT_EQ(r.polls, 2);
    const auto boxes = r.kit.Calls_Named("Show_Message_Box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\"KORVEL INTERRUPTED\", \"Stop/Warning Box\", OK, stop"), std::string::npos);
    EXPECT_EQ(Read_File(r.folder.root / "corundum_xray.kvc"), kvc_before);
    EXPECT_EQ(Read_File(r.folder.root / "corundum_xray.prf"), "an earlier profile\n");
    // The .old copy comes with the writing back of refined values, which a stopped run does not
    // reach.
    EXPECT_FALSE(r.folder.Has("corundum_xray.kvc.old"));
    // The window stayed: the next message was served.
    EXPECT_FALSE(r.kit.Calls_Named("Wait_Message").empty());
    EXPECT_NE(r.kit.Calls_Named("Wait_Message")[0].find("menu"), std::string::npos);
}

}  // namespace
}  // namespace Korvel
