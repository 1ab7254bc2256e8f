// The shell's readers of the control file's head, korvel.dim and
// .korvel_dir.
#include <gtest/gtest.h>

#include <sstream>

#include "gui/shell_files.hpp"

namespace Korvel {
namespace {

// The head scan stops at the first NPATT, so in the fourth row the job value 2 below it is never
// reported. A job value other than 0 sets the multi flag by itself here, as -2 and 3 do. A value
// that is not a number or does not fit an int gives no job. In the last row !Job and the eight
// lines after its value make nine, which leaves NPATT as the tenth.
TEST(Shell_Files, CommandLineHead) {
    struct Case {
        const char* text;
        bool multi;
        std::optional<int> job;
    } cases[] = {
        {"t\n!Job Npr\n   0   7\n", false, 0},
        {"t\n!Job Npr\n  -2   7\n", true, -2},
        {"t\n!Job Npr\n   3   7\n", true, 3},
        {"t\n! a\nNPATT 2\n!Job\n 2\n", true, std::nullopt},
        {"t\n!Job\nnot a number\n", false, std::nullopt},
        {"t\n!Job\n1e300\n", false, std::nullopt},
        // The tenth line is the last looked at; the line of values is not counted.
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\nNPATT\n", true, std::nullopt},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nNPATT\n", false, std::nullopt},
        {"!Job\n0\n2\n3\n4\n5\n6\n7\n8\n9\nNPATT\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        const Kvc_Head h = Scan_Command_Line_Head(in);
        EXPECT_EQ(h.multi_pattern, c.multi);
        EXPECT_EQ(h.job, c.job);
    }
}

// Here the job value leaves the multi flag alone: -2 gives false, where the command line scan
// gives true. NPATT, W_PAT and comment lines are passed over until a line that starts with a
// number; a text without one is not readable.
TEST(Shell_Files, LoadHead) {
    struct Case {
        const char* text;
        bool multi, readable;
        std::optional<int> job;
    } cases[] = {
        {"title\n! c\n!Job\n  -2 7\n", false, true, -2},
        {"title\nNPATT 2 1 1\nW_PAT 1 1\n! c\n 0 7\n", true, true, 0},
        {"title\n! only comments\n", false, false, std::nullopt},
        {"", false, false, std::nullopt},
        {"title\nabc\n", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        const Kvc_Head h = Scan_Load_Head(in);
        EXPECT_EQ(h.multi_pattern, c.multi);
        EXPECT_EQ(h.readable, c.readable);
        EXPECT_EQ(h.job, c.job);
    }
}

// A fraction outside 0 < f <= 1 falls back to 0.7. The first line that begins with shorten
// decides, so one without its equals sign hides the good line below it.
TEST(Shell_Files, WindowFractionAndWorkingFolder) {
    const std::pair<const char*, float> fractions[] = {
        {"shorten = 0.85\n", 0.85f}, {"x\nshorten=1\n", 1.0f},        {"shorten = 0.5, 3\n", 0.5f},
        {"shorten 0.5\nshorten = 0.6\n", 0.7f},                        {"shorten = -1\n", 0.7f},
        {"shorten = 1.01\n", 0.7f},  {"shorten = nan\n", 0.7f},       {"", 0.7f},
        // Below what a float holds, or what the toolbar's three decimals write.
        {"shorten = 412e-56\n", 0.7f}, {"shorten = 0.0004\n", 0.7f},  {"shorten = 0.001\n", 0.001f},
    };
    for (auto [text, f] : fractions) {
        std::istringstream in(text);
        EXPECT_FLOAT_EQ(Window_Fraction(in), f) << text;
    }
    // The first line is trimmed and closed with exactly one separator. A blank line must stay
    // empty, since adding the separator to it would name the root folder.
    std::istringstream a("  /data/work\nabc\n"), b("/data/work/\n"), c("   \n"), d("");
    EXPECT_EQ(Working_Folder(a, '/'), "/data/work/");
    EXPECT_EQ(Working_Folder(b, '/'), "/data/work/");
    EXPECT_EQ(Working_Folder(c, '/'), "");
    EXPECT_EQ(Working_Folder(d, '/'), "");
}

}  // namespace
}  // namespace Korvel
