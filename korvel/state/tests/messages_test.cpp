/*
 * Checks what the run's messages look like and where they go: lines for the console, a numbered
 * channel or the pane, boxes, replies, CPU time, date texts and random seeds. The tests with a job
 * use a fixture whose recording hooks keep what the calls send; a test calls one function and then
 * looks in the recorded lists, in `job.run`, or in files attached to channels. Those files are
 * closed before they are read back, so that buffered text has reached them. The two tests of line
 * forms call functions that take no job.
 */
#include "state/messages.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <regex>
#include <sstream>

#include "math/random_deviates.hpp"
#include "state/console_hooks.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

// Each test gets a fresh job and recorder. `hooks` is a plain pointer for looking into the
// recorded lists; the fixture never deletes it.
struct Messages : ::testing::Test {
    Job_State job;
    Recording_Hooks* hooks = nullptr;
    void SetUp() override { hooks = Testing::Record_Messages(job); }
};

// Trailing blanks go in both forms. The channel puts " => " before the text as it stands, so three
// leading blanks leave four after the arrow; the pane drops the leading blanks first. Text whose
// first non-blank character is '=' gets no second arrow. A blank text is two blanks on a channel
// but an empty pane line.
TEST(MessageLines, PrefixRuleOnTextChannelsAndOnThePane) {
    struct Case { const char* text; const char* channel; const char* pane; };
    for (const Case c : {Case{"", "  ", ""}, Case{"    ", "  ", ""},
                         Case{"   word", " =>    word", " => word"},
                         Case{"==> as is  ", "==> as is", "==> as is"},
                         Case{" => as is", " => as is", " => as is"},
                         Case{"=x", "=x", "=x"},
                         Case{"plain text  ", " => plain text", " => plain text"}}) {
        EXPECT_EQ(Message_Channel_Line(c.text), c.channel) << '"' << c.text << '"';
        EXPECT_EQ(Message_Pane_Line(c.text), c.pane) << '"' << c.text << '"';
    }
}

TEST(MessageLines, ValuesFollowTheEditDescriptors) {
    // `kind` picks the values: 1 the integer, 2 the real, 3 both joined by " and "; with 9 neither
    // value nor tail is written. 123456789 has nine digits and so fills its eight columns with
    // asterisks. A text starting with '=' gets three blanks in place of the arrow.
    struct Case { const char* text; int i; float r; int kind; const char* tail; const char* line; };
    // I8 and G12.4 as Fortran writes them: 12345 gives 0.1235E+05 behind two
    // blanks, 2.5 gives 2.500 behind three blanks and four trailing blanks.
    for (const Case c : {Case{"word", 12, 0, 1, nullptr, " =>word      12"},
                         Case{"word", 12, 0, 1, "tail  ", " =>word      12 tail"},
                         Case{" a", 1234, 0, 1, nullptr, " => a    1234"},
                         Case{"x", 0, 12345.0f, 2, nullptr, " =>x  0.1235E+05"},
                         Case{"x", 0, 3.14159f, 2, nullptr, " =>x   3.142"},
                         Case{"x", 0, 12.345f, 2, "s", " =>x   12.35     s"},
                         Case{"t", 5, 2.5f, 3, nullptr, " =>t       5 and    2.500"},
                         Case{"x", 123456789, 0, 1, nullptr, " =>x********"},
                         Case{"=x", 7, 0, 1, nullptr, "   =x       7"},
                         Case{"only", 7, 1, 9, "ignored", " =>only"}}) {
        // A null `tail` has to become an absent optional: building a string_view from a null
        // pointer is undefined.
        std::optional<std::string_view> tail;
        if (c.tail) tail = c.tail;
        EXPECT_EQ(Message_Values_Line(c.text, c.i, c.r, c.kind, tail), c.line) << c.line;
    }
}

// With MSG_UNIT as the job starts, the line goes to the hooks, which keep both the raw text and
// the channel form. Once MSG_UNIT names an attached channel, the line goes to that file instead.
TEST_F(Messages, ConsoleOrTheMessageChannel) {
    WRITE_MESSAGE(job, "   word");
    ASSERT_EQ(hooks->lines.size(), 1u);
    EXPECT_EQ(hooks->messages[0], "   word");
    EXPECT_EQ(hooks->lines[0], " =>    word");

    Testing::Temp_Folder dir("messages");
    auto log = std::make_unique<Run_Channel>("job.log", Run_Channel::Kind::write_kept);
    ASSERT_TRUE(log->Open());
    job.run.files.Attach(34, std::move(log));
    job.shell.MSG_UNIT = 34;
    WRITE_MESSAGE(job, "");
    WRITE_MESSAGE(job, "   word");
    WRITE_MESSAGE_VALUES(job, "n", 3, 0, 1);
    job.run.files.Close(34);
    EXPECT_EQ(Testing::Read_File("job.log"), "  \n =>    word\n =>n       3\n");
    // Still the one line from before the switch: the three later messages were not sent to the
    // console as well.
    EXPECT_EQ(hooks->lines.size(), 1u);
}

TEST_F(Messages, OpenErrorTextNamesTheFileAndTheChannel) {
    job.run.RUN_FILE_NAME = "abc.out   ";
    OPEN_ERROR_TEXT(job, 7);
    EXPECT_TRUE(job.run.RUN_ERROR);
    // The file by its whole path: the folder it was looked for in.
    const std::string whole = (std::filesystem::current_path() / "abc.out").string();
    // The blanks padding the file name are trimmed, and the unit is written in two columns: 7
    // becomes " 7", while 100 does not fit and becomes "**".
    EXPECT_EQ(job.run.RUN_ERROR_TEXT, " => Error opening file: " + whole + " Unit: 7");
    OPEN_ERROR_TEXT(job, 100);
    EXPECT_EQ(job.run.RUN_ERROR_TEXT, " => Error opening file: " + whole + " Unit:**");
}

// The box text loses its trailing blanks. When a stop is asked for, the call leaves by throwing
// Run_Stop, and `stop_text` keeps the message with its leading blank.
TEST_F(Messages, StopWarningStopsOnlyWhenAsked) {
    STOP_WARNING(job, "careful  ", false);
    ASSERT_EQ(hooks->stop_boxes.size(), 1u);
    EXPECT_EQ(hooks->stop_boxes[0], "careful");
    EXPECT_THROW(STOP_WARNING(job, " Program interrupted", true), Run_Stop);
    EXPECT_EQ(job.run.stop_text, " Program interrupted");
    ERROR_BOX(job, "bad");
    ERROR_BOX(job, "worse", "Warning Message  ");
    EXPECT_EQ(hooks->error_titles, (std::vector<std::string>{"Error Message", "Warning Message"}));
}

TEST_F(Messages, ConsoleHooksWriteTheChannelFormAndReadStandardInput) {
    std::ostringstream out;
    std::istringstream in("first line\r\n");
    // Replaces the hooks the job held, so the checks below read `out` and not the fixture's
    // recorder. The input ends its line with "\r\n"; the reply must come back without the '\r'.
    job.run.hooks = std::make_unique<Console_Hooks>(out, in);
    WRITE_MESSAGE(job, "   word");
    STOP_WARNING(job, " Program interrupted", false);
    std::string reply;
    READ_REPLY(job, reply);
    EXPECT_EQ(reply, "first line");
    EXPECT_EQ(out.str(), " =>    word\n =>  Program interrupted\n");
    // The end of the input ends the run with a report.
    EXPECT_THROW(READ_REPLY(job, reply), Run_Stop);
}

TEST_F(Messages, RunClockReportsSecondsAndMinutes) {
    Testing::Temp_Folder dir("clock");
    // The time report goes to both channels 7 and 8, so both files are opened and later held
    // against one pattern.
    for (int channel : {7, 8}) {
        auto f = std::make_unique<Run_Channel>(channel == 7 ? "a.out" : "a.sum", Run_Channel::Kind::write_kept);
        ASSERT_TRUE(f->Open());
        job.run.files.Attach(channel, std::move(f));
    }
    WRITE_CPU_TIME(job, 1);
    // Moving the start back gives a long job without waiting: 150 s is 2.5 minutes.
    job.run.clock.start -= std::chrono::seconds(150);  // a job of 150 s
    // Begun on another day of the month (or before a change of the system
    // clock): only the elapsed time counts.
    job.run.DATE_VALUES[2] = job.run.DATE_VALUES[2] == 28 ? 27 : 28;
    WRITE_CPU_TIME(job, 2);
    job.run.files.Close_All(true);
    // The run's own milliseconds come on top of the 150 s (several on a
    // loaded machine): the seconds are 150.00x, the minutes 2.500.
    ASSERT_EQ(hooks->lines.size(), 4u);
    EXPECT_EQ(hooks->lines[0], "  ");
    EXPECT_EQ(hooks->lines[1], "  ");
    // The channel form keeps the message's leading blanks: " => " and 14 more before "CPU Time".
    // The checks that follow use the pane form, which drops them.
    EXPECT_EQ(hooks->lines[2].substr(0, 25), " =>               CPU Tim");
    EXPECT_TRUE(std::regex_match(Message_Pane_Line(hooks->messages[2]),
                                 std::regex(R"( => CPU Time:   150\.0[0-4][0-9] seconds)")))
        << Message_Pane_Line(hooks->messages[2]);
    EXPECT_EQ(Message_Pane_Line(hooks->messages[3]), " => 2.500 minutes");
    // 23 blanks, then 2.5 in F10.3.
    const std::regex file(R"(\n \n              CPU Time:   150\.0[0-4][0-9] seconds\n {23}     2\.500 minutes\n)");
    EXPECT_TRUE(std::regex_match(Testing::Read_File("a.out"), file)) << Testing::Read_File("a.out");
    EXPECT_TRUE(std::regex_match(Testing::Read_File("a.sum"), file)) << Testing::Read_File("a.sum");
}

// The date is YYYYMMDD and the time hhmmss.sss, hence 8 and 10 characters. The hour is v[4], not
// v[3], the order of Fortran's DATE_AND_TIME, where the fourth value is the offset from UTC. The
// run's text fills 40 columns and is padded with blanks to 70.
TEST_F(Messages, DateTextsAgreeWithTheDateValues) {
    std::string date, time;
    DATE_TIME_TEXT(job, date, time);
    const auto& v = job.run.DATE_VALUES;
    ASSERT_EQ(date.size(), 8u);
    ASSERT_EQ(time.size(), 10u);
    EXPECT_EQ(std::stoi(date.substr(0, 4)), v[0]);
    EXPECT_EQ(std::stoi(date.substr(4, 2)), v[1]);
    EXPECT_EQ(std::stoi(date.substr(6, 2)), v[2]);
    EXPECT_EQ(std::stoi(time.substr(0, 2)), v[4]);
    EXPECT_EQ(time[6], '.');
    ASSERT_EQ(job.run.RUN_DATE_TEXT.size(), 70u);
    EXPECT_EQ(job.run.RUN_DATE_TEXT.substr(0, 40),
              "    Date: " + date.substr(6, 2) + "/" + date.substr(4, 2) + "/" + date.substr(0, 4) + "  Time: " +
                  time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 6));
    EXPECT_EQ(job.run.RUN_DATE_TEXT.find_first_not_of(' ', 40), std::string::npos);
}

TEST_F(Messages, FixedSeedsRepeatAndZeroGivesAFreshSequence) {
    // The generator is called without a job, so its state lives outside it and carries over
    // between draws; setting the seed again must restart it completely for the sequences to match.
    auto draws = [] {
        std::vector<float> v;
        for (int i = 0; i < 8; ++i) v.push_back(LTCX_Random_Deviates::Random_Uniform());
        return v;
    };
    const int fixed[2] = {12345, 678};
    SET_RANDOM_SEED(job, fixed);
    const auto a = draws();
    SET_RANDOM_SEED(job, fixed);
    EXPECT_EQ(draws(), a);
    // A zero first seed asks for a fresh sequence even though the second seed is the same as
    // before.
    const int fresh[2] = {0, 678};
    SET_RANDOM_SEED(job, fresh);
    const auto b = draws();
    SET_RANDOM_SEED(job, fresh);
    EXPECT_NE(draws(), b);
    EXPECT_NE(b, a);
}

TEST_F(Messages, RepliesAndLivePlotGoThroughTheHooks) {
    hooks->replies.push_back("data7");
    std::string reply = "old";
    READ_REPLY(job, reply);
    EXPECT_EQ(reply, "data7");
    // With no reply queued the recorder gives an empty one, which must replace the old text. The
    // console hooks differ: the end of their input stops the run.
    READ_REPLY(job, reply);
    EXPECT_EQ(reply, "");
    PLOT_CYCLE(job, 3);
    int cycle = 3;
    CHECK_STOP_REQUEST(job, cycle);
    EXPECT_EQ(hooks->plot_cycles, std::vector<int>{3});
    EXPECT_EQ(hooks->stop_polls, std::vector<int>{3});
}

}  // namespace
}  // namespace Korvel
