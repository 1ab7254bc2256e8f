// A desktop program's command line in its two steps around the kit's
// start, on the argv the system gives.
#include "ui/program_line.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace LTCX_UI;

namespace {

constexpr Program_Line Line{.program = "x", .usage = "usage: x [file]", .version = "X 1.0"};

struct Argv {
    std::vector<std::string> words;
    std::vector<char*> argv;
    explicit Argv(std::vector<std::string> w) : words(std::move(w)) {
        for (std::string& s : words) argv.push_back(s.data());
        argv.push_back(nullptr);
    }
    int argc() const { return int(argv.size()) - 1; }
};

}  // namespace

// Before the kit: --help and --version wherever they stand, up to "--",
// with the kit's options (one dash) still on the line; a long option the
// program does not take is refused at once, with no display needed.
TEST(Program_Line, AnsweredBeforeTheKit) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string out, err;
    };
    const Case cases[] = {
        {{"x", "-platform", "offscreen", "job.kvc", "--help"}, 0, "usage: x [file]\n", ""},
        {{"x", "job.kvc", "-h"}, 0, "usage: x [file]\n", ""},
        {{"x", "--version", "--help"}, 0, "X 1.0\n", ""},
        {{"x", "--", "--help"}, -1, "", ""},
        {{"x", "-platform", "offscreen", "job.kvc"}, -1, "", ""},
        {{"x", "job.kvc", "--no-wait"}, 2, "", "x: unknown option --no-wait\nusage: x [file]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Argv a(c.args);
        std::ostringstream out, err;
        EXPECT_EQ(Answer_Program_Line(a.argc(), a.argv.data(), Line, out, err).value_or(-1), c.exit);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
    }
}

// A program that takes no words: the values of the kit's options wait for
// the kit, a word left after it is refused.
TEST(Program_Line, NoWordsForAProgramThatAsksForEverything) {
    constexpr Program_Line none{.program = "n", .usage = "usage: n", .version = "N", .takes_words = false};
    std::ostringstream out, err;
    Argv kit({"n", "-platform", "offscreen"});
    EXPECT_FALSE(Answer_Program_Line(kit.argc(), kit.argv.data(), none, out, err));
    Argv left({"n", "job"});
    EXPECT_EQ(Program_Words(left.argc(), left.argv.data(), none, out, err).exit_code, 2);
    EXPECT_EQ(err.str(), "n: unexpected word job\nusage: n\n");
    Argv empty({"n"});
    EXPECT_FALSE(Program_Words(empty.argc(), empty.argv.data(), none, out, err).exit_code);
}

// After the kit took its options: files in order; after "--" a name may
// begin with a dash; "-" alone is a name; any option left is refused, not
// opened as a file.
TEST(Program_Line, OptionsAreNeverFileNames) {
    std::ostringstream out, err;
    Argv files({"x", "a.kvc", "b.kvc"});
    EXPECT_EQ(Program_Words(files.argc(), files.argv.data(), Line, out, err).words,
              (std::vector<std::string>{"a.kvc", "b.kvc"}));
    Argv odd({"x", "--", "-odd.kvc", "--"});
    EXPECT_EQ(Program_Words(odd.argc(), odd.argv.data(), Line, out, err).words,
              (std::vector<std::string>{"-odd.kvc", "--"}));
    Argv dash({"x", "-"});
    EXPECT_EQ(Program_Words(dash.argc(), dash.argv.data(), Line, out, err).words,
              std::vector<std::string>{"-"});
    EXPECT_TRUE(err.str().empty());
    Argv left({"x", "job.kvc", "-stray"});
    const Command_Line r = Program_Words(left.argc(), left.argv.data(), Line, out, err);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.words.empty());
    EXPECT_EQ(err.str(), "x: unknown option -stray\nusage: x [file]\n");
    EXPECT_TRUE(out.str().empty());
}
