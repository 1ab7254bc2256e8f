// The command line every program reads: what is answered, what is refused
// and what is left to the program.
#include "math/command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using LTCX_Command_Line::Program_Line;
using LTCX_Command_Line::Read_Command_Line;
using Words = std::vector<std::string>;

constexpr std::string_view Own[] = {"-file"};
constexpr Program_Line Line{
    .program = "x", .usage = "usage: x [file]", .version = "X 1.0", .no_wait = true, .own_options = Own};

TEST(CommandLine, AnswersRefusalsAndWords) {
    struct Case {
        Words args;
        int exit;  // -1: the program runs
        Words words;
        bool no_wait;
        std::string out, err;
    };
    const Case cases[] = {
        // --help (or -h) and --version wherever they stand, the first of them, before an unknown option too.
        {{"--help"}, 0, {}, false, "usage: x [file]\n", ""},
        {{"job.kvc", "-h"}, 0, {}, false, "usage: x [file]\n", ""},
        {{"--version", "--help"}, 0, {}, false, "X 1.0\n", ""},
        {{"--bogus", "--version"}, 0, {}, false, "X 1.0\n", ""},
        // After "--" every word is the program's, "--" itself too.
        {{"--", "--help", "-odd.kvc", "--"}, -1, {"--help", "-odd.kvc", "--"}, false, "", ""},
        {{"a.kvc", "--no-wait", "b.kvc"}, -1, {"a.kvc", "b.kvc"}, true, "", ""},
        // "-" alone, negative numbers and the program's own options are words.
        {{"-", "-2", "-0.5", "-.5", "-file", "list"},
         -1,
         {"-", "-2", "-0.5", "-.5", "-file", "list"},
         false,
         "",
         ""},
        {{}, -1, {}, false, "", ""},
        // Any other option is refused with the usage, never kept as a file; the first one named.
        {{"job.kvc", "--verbose", "-x"}, 2, {}, false, "", "x: unknown option --verbose\nusage: x [file]\n"},
        {{"-x", "--no-wait"}, 2, {}, true, "", "x: unknown option -x\nusage: x [file]\n"},
        {{"-.", "job"}, 2, {}, false, "", "x: unknown option -.\nusage: x [file]\n"},
        {{"-fil"}, 2, {}, false, "", "x: unknown option -fil\nusage: x [file]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::ostringstream out, err;
        const auto r = Read_Command_Line(c.args, Line, out, err);
        EXPECT_EQ(r.exit_code.value_or(-1), c.exit);
        EXPECT_EQ(r.words, c.words);
        EXPECT_EQ(r.no_wait, c.no_wait);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
    }
}

// A program that takes no --no-wait refuses it; one whose words of one
// dash are its own keeps them but still refuses unknown long options; a
// usage ending in its own new line gets no second one.
TEST(CommandLine, WhatEachProgramTakes) {
    std::ostringstream out, err;
    const Program_Line plain{.program = "p", .usage = "usage: p\n  more\n", .version = "P"};
    auto r = Read_Command_Line(Words{"--no-wait"}, plain, out, err);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.option, "--no-wait");
    EXPECT_EQ(err.str(), "p: unknown option --no-wait\nusage: p\n  more\n");
    r = Read_Command_Line(Words{"--help"}, plain, out, err);
    EXPECT_EQ(out.str(), "usage: p\n  more\n");
    Program_Line dashes = plain;
    dashes.single_dash_words = true;
    r = Read_Command_Line(Words{"-fil", "in.txt", "-q"}, dashes, out, err);
    EXPECT_FALSE(r.exit_code);
    EXPECT_EQ(r.words, (Words{"-fil", "in.txt", "-q"}));
    EXPECT_EQ(Read_Command_Line(Words{"-fil", "--q"}, dashes, out, err).exit_code, 2);
    // Split_Command_Line writes nothing.
    const auto s = LTCX_Command_Line::Split_Command_Line(Words{"--version"}, plain);
    EXPECT_EQ(s.exit_code, 0);
    EXPECT_EQ(s.option, "--version");
    char a0[] = "x", a1[] = "one", a2[] = "-two";
    char* argv[] = {a0, a1, a2, nullptr};
    EXPECT_EQ(LTCX_Command_Line::Arguments(3, argv), (Words{"one", "-two"}));
}

}  // namespace
