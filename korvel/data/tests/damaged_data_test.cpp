// Damaged pattern files of the x-y-sigma and constant-step layouts: values
// that are no finite number, too few points, a heading made of counts and
// data lines lost among the comment lines of a file without its heading.
// Every refusal names the file and the line; nothing reaches the points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/tests/data_job.hpp"

namespace Korvel {
namespace {

using Testing::Data_Job;
using Testing::Write_File;

struct Damaged {
    const char* what;
    std::string text;
    int instr;
    const char* ext;
    const char* reason;   // part of the stop or of the messages
    int line;             // the line the messages name
};

// 201 counts of 7 on lines of ten, with one of them replaced.
std::string Counts(const std::string& bad_at_13 = "7") {
    std::string t;
    for (int i = 1; i <= 201; ++i) t += (i == 13 ? bad_at_13 : "7") + (i % 10 == 0 ? "\n" : " ");
    return t + "\n";
}

TEST(Damaged_Data, ValuesThatAreNoFiniteNumberAreRefusedAtTheirLine) {
    const std::string plain = "c1\nc2\nc3\nc4\nc5\nc6\n";
    const std::string head5 = "t1\nt2\nt3\n201 290 291 0 0 0\n10 0.05 20\n";
    const std::vector<Damaged> cases = {
        // Count 13 sits on line 3 of the counts (ten a line), after the heading line.
        {"INSTR 0, a NaN count", "10.0 0.05 20.0\n" + Counts("NaN"), 0, ".dat", "not a finite number", 3},
        {"INSTR 0, a count of 1e40", "10.0 0.05 20.0\n" + Counts("1.0e40"), 0, ".dat", "not a finite number", 3},
        {"INSTR 0, an infinite count", "10.0 0.05 20.0\n" + Counts("inf"), 0, ".dat", "not a finite number", 3},
        {"INSTR 5, a NaN count", head5 + Counts("nan"), 5, ".dat", "not a finite number", 7},
        {"INSTR 5, a count of 1e40", head5 + Counts("1e40"), 5, ".dat", "not a finite number", 7},
        {"INSTR 10, a count of 1e40", plain + "10.0 5 1\n10.6 1.0e40 1.0\n", 10, ".xy", "not a finite number", 8},
        {"INSTR 10, a NaN count", plain + "10.0 5 1\n10.6000 NaN 1.0\n", 10, ".xy", "not a finite number", 8},
        {"INSTR 10, a sigma of -1e40", plain + "10.0 5 1\n10.6 5 -1e40\n", 10, ".xy", "not a finite number", 8},
        // A cut line: its x without the counts would enter the fit as a
        // point of no counts and full weight. Zero counts without a sigma
        // (line 8 of the second case) are a point.
        {"INSTR 10, an x without its counts", plain + "10.0 5 1\n10.6\n10.8 5 1\n", 10, ".xy", "no intensity", 8},
        {"INSTR 10, XYDATA, an x without its counts",
         "XYDATA\nt1\nt2\nt3\nt4\nt5\n10.0 5\n10.2 0\n10.4\n10.6 5\n", 10, ".xy", "no intensity", 9},
        // A temperature that does not read is 0; one that no float holds is refused.
        {"INSTR 10, TSAMP of 1e39", "c1\nc2 TSAMP 1e39\nc3\nc4\nc5\nc6\n10.0 5 1\n10.6 5 1\n", 10, ".xy",
         "temperature after TSAMP in p.xy is no finite number", 2},
        {"INSTR 9, TSAMP nan", "_START=10\n; TSAMP nan\n_STEPSIZE=0.02\n_COUNTS\n1 2 3\n", 9, ".uxd",
         "temperature after TSAMP in p.uxd is no finite number", 2},
        {"INSTR 14, TSAMP -inf", "title\nTSAMP -inf\nBANK 1\n1000 5 1\n1010 5 1\n", 14, ".his",
         "temperature after TSAMP in p.his is no finite number", 2},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.what);
        Data_Job j;
        const std::string name = std::string("p") + c.ext;
        Write_File(name, c.text);
        j.Data_File(1, name, c.instr);
        const std::string stop = j.Read();
        const std::string all = j.Messages() + stop;
        EXPECT_NE(all.find(c.reason), std::string::npos) << all;
        EXPECT_NE(all.find(" => Data file " + name + ", line " + std::to_string(c.line) + "\n"), std::string::npos)
            << all;
    }
}

TEST(Damaged_Data, ConstantStepHeadingMustGiveTwoPoints) {
    struct Case {
        const char* what;
        std::string text;
    };
    // 150 143 160: (160 - 150) / 143 rounds to one point; so does a heading
    // of one point.
    const std::vector<Case> cases = {
        {"a line of counts taken as the heading", "150 143 160 171 150 149\n152 148 150 151 153 147\n"},
        {"a one-point pattern", "10.0 0.05 10.0\n150\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Data_Job j;
        Write_File("p.dat", c.text);
        j.Data_File(1, "p.dat", 0);
        const std::string stop = j.Read();
        EXPECT_NE(stop.find("gives 1 point(s): at least two are needed"), std::string::npos) << stop;
        EXPECT_NE(j.Messages().find(" => Data file p.dat, line 1\n"), std::string::npos) << j.Messages();
    }
    // A heading whose points reach 2^31 (in single precision 2147483647 + 1.5
    // is 2^31 itself) is refused, never converted to an int it overflows.
    for (const char* heading : {"0.0 1.0 2147483647\n", "0.0 1.0E-30 1.0\n"}) {
        SCOPED_TRACE(heading);
        Data_Job j;
        Write_File("p.dat", std::string(heading) + "150 160\n");
        j.Data_File(1, "p.dat", 0);
        EXPECT_NE(j.Read().find("Error on Intensity file"), std::string::npos);
        EXPECT_NE(j.Messages().find(" => Data file p.dat, line 1\n"), std::string::npos) << j.Messages();
    }
    // Two points are a pattern.
    Data_Job j;
    Write_File("p.dat", "10.0 0.05 10.05\n150 160\n");
    j.Data_File(1, "p.dat", 0);
    ASSERT_EQ(j.Read(), "");
    EXPECT_EQ(j.S().NPTS, 2);
    EXPECT_FLOAT_EQ(j.Y(2), 160.0f);
}

TEST(Damaged_Data, DataLinesTakenAsCommentsAreCounted) {
    // Without XYDATA the first six lines are comments: here five of them are
    // data lines of three columns (x y sigma), and line 1 is a title.
    std::string text = "Simulated pattern\n";
    for (int i = 0; i < 5; ++i) text += std::to_string(10 + i) + ".0 100 10\n";
    for (int i = 5; i < 60; ++i) text += std::to_string(10 + i) + ".0 100 10\n";
    struct Case {
        const char* what;
        std::string text;
        int npts;
        const char* note;   // nullptr: no note
    };
    const std::vector<Case> cases = {
        {"five data lines among the comments", text, 55, "and 5 of them read as data lines of 3 columns"},
        {"comments only", "a\nb\nc\nd\ne\nf\n10 1 1\n11 1 1\n", 2, nullptr},
        // Two-column data: a line of three numbers is no data line of this file.
        {"a line of other columns", "a\n1 2 3\nc\nd\ne\nf\n10 1\n11 1\n", 2, nullptr},
        {"two-column data lines", "a\n9 1\nc\nd\ne\nf\n10 1\n11 1\n", 2, "and 1 of them read as data lines of 2 columns"},
        {"the heading keeps every line", "XYDATA\nh\nh\nh\nh\nh\n10 1 1\n11 1 1\n", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Data_Job j;
        Write_File("p.xy", c.text);
        j.Data_File(1, "p.xy", 10);
        ASSERT_EQ(j.Read(), "");
        EXPECT_EQ(j.S().NPTS, c.npts);
        const std::string head = " => W A R N I N G: no XYDATA heading in p.xy: its first 6 lines were taken as comments, ";
        if (!c.note) {
            EXPECT_EQ(j.Messages().find(head), std::string::npos) << j.Messages();
            EXPECT_EQ(j.Out().find(head), std::string::npos);
            continue;
        }
        EXPECT_NE(j.Messages().find(head + c.note), std::string::npos) << j.Messages();
        EXPECT_NE(j.Out().find(head + c.note), std::string::npos) << j.Out();
    }
}

}  // namespace
}  // namespace Korvel
