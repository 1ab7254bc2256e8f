/*
 * Checks the console printing, waiting and stopping routines without a terminal: each test puts
 * string streams into the shared Console() record, calls the routines and compares the exact text,
 * blanks and line ends included. Routines that end the program show up as exceptions, so a test
 * can go on after them. The record is shared, so a test's changes to it have to be undone before
 * the next one runs.
 */
#include "messages_console/messages_console.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace LTCX_Messages_Console;

namespace {
struct Captured {
    std::ostringstream out;
    std::istringstream in;
    // Initialised before the constructor body replaces the record, so it holds the earlier streams
    // and no_wait value for the destructor to put back.
    Console_Streams saved = Console();
    explicit Captured(std::string input = "") : in(std::move(input)) { Console() = {&out, &in, false}; }
    ~Captured() { Console() = saved; }
};
}  // namespace

TEST(ConsoleMessages, LinesAsTheyAreWritten) {
    Captured c;
    Print_Info("fifteen letters     ");  // 20 characters, 5 of them trailing blanks
    Print_Scroll_Line("");
    Print_Scroll_Line("==> as it is   ");
    // A leading blank brings the arrow in front; the lines starting with "=" or "x" go out without
    // it.
    Print_Scroll_Line(" text");
    Print_Scroll_Line("x=y");
    Print_Text("plain   ");
    Print_Text("   ");
    EXPECT_EQ(c.out.str(), " => fifteen letters     \n  \n==> as it is\n => text\nx=y\nplain\n\n");
    std::istringstream first(c.out.str());
    std::string line;
    std::getline(first, line);
    // 4 characters of " => " plus the 20 passed in: Print_Info keeps the trailing blanks that
    // Print_Text drops.
    EXPECT_EQ(line.size(), 24u);
}

TEST(ConsoleMessages, WaitAndErrors) {
    Captured c("\n");
    Wait_For_Enter();
    Wait_For_Enter(" => Press <Enter> ");  // the input has ended: the wait returns
    EXPECT_EQ(c.out.str(), " \n \n => Press <Enter> ");

    std::ostringstream unit7;
    Print_Error("bad value  ", &unit7, "Read_Data", false);
    EXPECT_EQ(unit7.str(), " => Error in Subroutine: Read_Data\n => Message Error: bad value\n");
    c.out.str("");
    Print_Error("only the message");
    EXPECT_EQ(c.out.str(), " => Message Error: only the message\n");

    c.out.str("");
    std::ostringstream unit;
    EXPECT_THROW(Print_Error("cannot go on", &unit, "Step", true), Fatal_Error);
    EXPECT_EQ(unit.str(),
              " => Error in Subroutine: Step\n => Message Error: cannot go on\n => Fatal error: the program stops here.\n");
    // With a unit given, the report goes there and the console shows just the prompt; the input is
    // already used up, so the wait cannot block.
    EXPECT_EQ(c.out.str(), "\n => Press <enter> to finish ");
    Console().no_wait = true;
    EXPECT_THROW(Print_Error("again", nullptr, std::nullopt, true), Fatal_Error);
}

TEST(ConsoleMessages, FinishProgramWaitsThenEndsWithItsCode) {
    for (int code : {0, 1}) {
        Captured c("\nnot read\n");
        try {
            Finish_Program(code);
            ADD_FAILURE() << "Finish_Program returned";
        } catch (const Program_Finished& end) {
            EXPECT_EQ(end.exit_code, code);
        }
        EXPECT_EQ(c.out.str(), " => Press <Enter> to finish ...\n");
        std::string rest;
        std::getline(c.in, rest);
        EXPECT_EQ(rest, "not read");  // one line read, no more
    }
    Captured ended("");  // the end of input ends the wait as well
    Console().no_wait = false;
    EXPECT_THROW(Finish_Program(1), Program_Finished);
}
