#include <gtest/gtest.h>

#include <sstream>

#include "ui/program_line.hpp"

using namespace LTCX_UI;

// --help and --version wherever they stand, up to "--"; nothing else is
// answered.
TEST(Program_Line, HelpAndVersionAreAnsweredAnywhere) {
    struct Case {
        std::vector<std::string> args;
        bool answered;
        std::string out;
    };
    const Case cases[] = {
        {{"--help"}, true, "usage: x [file]\n"},
        {{"job.kvc", "-h"}, true, "usage: x [file]\n"},
        {{"--version", "--help"}, true, "X 1.0\n"},
        {{"--", "--help"}, false, ""},
        {{"job.kvc"}, false, ""},
        {{}, false, ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        EXPECT_EQ(Answer_Help(c.args, "usage: x [file]", "X 1.0", out), c.answered) << ::testing::PrintToString(c.args);
        EXPECT_EQ(out.str(), c.out);
    }
}

// Files are kept in order; an unknown option is refused, not opened as a
// file; after "--" a name may begin with a dash; "-" alone is a name.
TEST(Program_Line, OptionsAreNeverFileNames) {
    std::vector<std::string> files;
    std::ostringstream err;
    EXPECT_TRUE(Program_Files({"a.kvc", "b.kvc"}, "x", "usage: x", files, err));
    EXPECT_EQ(files, (std::vector<std::string>{"a.kvc", "b.kvc"}));
    EXPECT_TRUE(Program_Files({"--", "-odd.kvc", "--"}, "x", "usage: x", files, err));
    EXPECT_EQ(files, (std::vector<std::string>{"-odd.kvc", "--"}));
    EXPECT_TRUE(Program_Files({"-"}, "x", "usage: x", files, err));
    EXPECT_EQ(files, std::vector<std::string>{"-"});
    EXPECT_TRUE(err.str().empty());
    EXPECT_FALSE(Program_Files({"job.kvc", "--no-wait"}, "x", "usage: x", files, err));
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(err.str(), "x: unknown option --no-wait\nusage: x\n");
    char a0[] = "x", a1[] = "one", a2[] = "-two";
    char* argv[] = {a0, a1, a2, nullptr};
    EXPECT_EQ(Program_Arguments(3, argv), (std::vector<std::string>{"one", "-two"}));
}
