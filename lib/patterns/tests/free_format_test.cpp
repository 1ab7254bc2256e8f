/*
 * Exercises the free-format reader on text in memory and the pattern writers on scratch files. A
 * call reports failure through ERR_Patterns and Message() and not by its return value, so each
 * check follows the call it judges before another one is made. The intensities mostly count up
 * from 1, which lets a value tell its own place in the file. The tests of refused writes first put
 * down a file with known contents and then look for those same contents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <limits>

#include "patterns/diffraction_patterns.hpp"
#include "pattern_test_support.hpp"

using namespace LTCX_Diffraction_Patterns;
using Pattern_Test::Message;

namespace {

// Ten numbers a line, counting up from first. The closing newline ends a part-filled line, but
// adds an empty line when n is a multiple of ten, which matters where a test expects a line
// number.
std::string Counts(int n, int first = 1) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::to_string(first + i) + ((i + 1) % 10 == 0 ? "\n" : " ");
    return s + "\n";
}

// Only the pattern is returned; the error state stays behind for the caller to check. The name
// "t.dat" is the one the expected messages carry.
Diffraction_Pattern Read(const std::string& text, std::string_view extension = {}) {
    std::istringstream in(text);
    Diffraction_Pattern p;
    Read_Pattern_FreeFormat(in, p, extension, "t.dat");
    return p;
}

}  // namespace

TEST(ReadPatternFreeFormat, RangeLineWithTitleGivesTheGrid) {
    const auto p = Read("  10.0 0.05 90.0  My sample\n" + Counts(1601));
    ASSERT_FALSE(ERR_Patterns) << Message();
    // (90 - 10) / 0.05 + 1 = 1601 points, both ends included.
    EXPECT_EQ(p.npts, 1601);
    EXPECT_FLOAT_EQ(p.x[1600], 90.0f);
    // Two blanks stand between the last number and the title, and one of them stays in it.
    EXPECT_EQ(p.title, " My sample");
    EXPECT_EQ(p.y[1600], 1601);
    // The text gives no sigmas, so each one is the intensity itself, as the variance of a count
    // would be.
    EXPECT_EQ(p.sigma[1600], 1601);
    EXPECT_EQ(p.y_min, 1);
    EXPECT_EQ(p.y_max, 1601);
    EXPECT_EQ(p.scattering_variable, "2theta");
}

TEST(ReadPatternFreeFormat, PointCountAndHeaderLimits) {
    // 10 points are refused, 11 accepted.
    Read("1 1 10\n" + Counts(10));
    EXPECT_TRUE(ERR_Patterns);
    EXPECT_EQ(Message(), " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end ! (t.dat, line 1)");
    Read("1 1 11\n" + Counts(11));
    EXPECT_FALSE(ERR_Patterns) << Message();
    // Seven header lines pass, an eighth fails; comments never count.
    std::string seven = "! comment\n";
    // A comment after each header line shows that comments between headers do not use up the limit
    // of seven.
    for (int i = 0; i < 7; ++i) seven += "header line " + std::to_string(i) + "\n# another comment\n";
    auto p = Read(seven + "10 0.1 12\n" + Counts(21));
    EXPECT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.title, "header line 0");
    Read(seven + "one more\n10 0.1 12\n" + Counts(21));
    EXPECT_EQ(Message(), " Error on Intensity file, Number of Comment lines was exceeded ( > 7) ! (t.dat, line 16)");
}

TEST(ReadPatternFreeFormat, CommentKeywordsAndTofRelabel) {
    auto p = Read("! Scattering variable:TOF\n! Legend_X Time (us)\n# TITLE:Iron\n! TSAMP 295.5\n"
                  "1000 10 2000\n" + Counts(101));
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.scattering_variable, "TOF");
    EXPECT_EQ(p.x_legend, "Time (us)");
    // The range line carries no title of its own, so the one from the comment stands.
    EXPECT_EQ(p.title, "Iron");
    EXPECT_FLOAT_EQ(p.temp_sample, 295.5f);
    p = Read("10 1 200\n" + Counts(191));
    EXPECT_EQ(p.scattering_variable, "TOF");  // 2theta beyond 180
}

TEST(ReadPatternFreeFormat, BankAndMdiRangeLines) {
    // BANK: npts from columns 5-41, x_min and step from 47-90.
    std::string bank = "BANK 1 21";
    // Padding to 46 characters puts the start value in column 47, where its field begins.
    bank.resize(46, ' ');
    bank += "5.0 0.5";
    auto p = Read(bank + "\n" + Counts(21));
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 21);
    // 21 points from 5.0 in steps of 0.5 end at 5 + 20 * 0.5 = 15.
    EXPECT_FLOAT_EQ(p.x_max, 15.0f);
    // With this extension the first line is the title. The range line holds start, step, three
    // words that are passed over, and the end: (15 - 5) / 0.5 + 1 = 21 points.
    p = Read("Title of MDI\n5.0 0.5 a b c 15.0\n" + Counts(21), ".MDI");
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.title, "Title of MDI");
    EXPECT_EQ(p.npts, 21);
}

TEST(ReadPatternFreeFormat, BadInputNamesFileAndLine) {
    struct Case { std::string text; const char* message; };
    for (const auto& c :
         {Case{"", " End of file *.dat (t.dat, line 0)"},
          Case{"10 0 20\n", " Error in Intensity file, Step value was zero! (t.dat, line 1)"},
          Case{"10 1 30\n1 2 3\n", " Error in Intensity file, Number of intensities values is wrong!! (t.dat, line 2)"},
          Case{"10 1 30\n" + Counts(10) + "1 2 x3\n",
               " Error in Intensity file, Number of intensities values is wrong!! (t.dat, line 4)"},
          Case{"10 1 30\n" + Counts(15) + "nan\n",
               " Error in Intensity file, Number of intensities values is wrong!! (t.dat, line 4)"}}) {
        Read(c.text);
        EXPECT_TRUE(ERR_Patterns);
        EXPECT_EQ(Message(), c.message) << c.text;
    }
}

TEST(WritePatternFreeFormat, RangeRoundingAndReadBack) {
    Diffraction_Pattern p;
    Allocate_Diffraction_Pattern(p, 30);
    p.title = "written";
    p.step = 0.25f;
    for (int i = 0; i < 30; ++i) p.x[i] = 5.0f + 0.25f * float(i), p.y[i] = float(i) + 0.5f;
    p.y[3] = -2.5f;
    p.y[4] = 123456789.0f;  // wider than 8 columns
    const std::string file = Pattern_Test::Scratch("free.dat").string();
    // Neither limit falls on a point: 5.2 to 10.1 keeps 5.25 to 10.0, which are points 1 to 20 of
    // p.
    Write_Pattern_FreeFormat(file, p, {}, 5.2f, 10.1f);
    ASSERT_FALSE(ERR_Patterns) << Message();
    const std::string text = Pattern_Test::Read_File(file);
    // The head gives the first and last positions written, not the limits asked for.
    EXPECT_EQ(text.substr(0, 55), "       5.250000       0.250000      10.000000  written\n");
    // -2.5 rounds to -3. The large value shows as 123456792 because that is the nearest float to
    // 123456789. It takes more than its eight columns, but a blank still parts it from its
    // neighbour, so the file can be read back.
    EXPECT_NE(text.find("      -3 123456792"), std::string::npos) << text;
    // No field may be filled with asterisks, the Fortran mark of a number too wide for its
    // columns.
    EXPECT_EQ(text.find('*'), std::string::npos);
    std::ifstream in(file);
    Diffraction_Pattern q;
    Read_Pattern_FreeFormat(in, q, {}, file);
    ASSERT_FALSE(ERR_Patterns) << Message();
    ASSERT_EQ(q.npts, 20);
    for (int i = 0; i < 20; ++i) {
        // Point 0 of p lies below the range, so every index is shifted by one.
        EXPECT_FLOAT_EQ(q.x[i], p.x[i + 1]);
        EXPECT_EQ(q.y[i], std::round(p.y[i + 1])) << i;  // halves away from zero
    }
}

TEST(WritePatternFreeFormat, ExcludedPointsChangeTheFileOnly) {
    Diffraction_Pattern p;
    Allocate_Diffraction_Pattern(p, 12);
    p.step = 1;
    for (int i = 0; i < 12; ++i) p.x[i] = float(i), p.y[i] = float(10 * i);
    bool excluded[12] = {};
    excluded[0] = excluded[2] = excluded[3] = excluded[11] = true;
    const Diffraction_Pattern before = p;
    const std::string file = Pattern_Test::Scratch("excl.dat").string();
    Write_Pattern_FreeFormat(file, p, excluded);
    // The values put in place of excluded points go to the file alone; the caller's pattern must
    // stay equal to the copy taken before the call.
    EXPECT_EQ(p, before);
    const std::string text = Pattern_Test::Read_File(file);
    // Points 3 and 4 take the mean of points 2 and 5: (10 + 40) / 2; the
    // first and the last point, with a kept neighbour on one side only,
    // take its value.
    EXPECT_NE(text.find("\n      10      10      25      25      40"), std::string::npos) << text;
    // With ten values a line, the second line holds points 10 and 11, and the excluded point 11
    // repeats the 100 of point 10.
    EXPECT_NE(text.find("\n     100     100\n"), std::string::npos) << text;
}

TEST(WritePatternFreeFormat, AFailedWriteKeepsTheOldFile) {
    Diffraction_Pattern p;
    const std::string file = Pattern_Test::Write_File("keep.dat", "old contents\n");
    // p has no points yet, so the write must fail without emptying the file that is there.
    Write_Pattern_FreeFormat(file, p);  // nothing to write
    EXPECT_TRUE(ERR_Patterns);
    EXPECT_EQ(Pattern_Test::Read_File(file), "old contents\n");
    // Now there are points to write, so the failure below comes from the folder that does not
    // exist.
    Allocate_Diffraction_Pattern(p, 11);
    Write_Pattern_FreeFormat(Pattern_Test::Scratch("no/such/folder/x.dat").string(), p);
    EXPECT_TRUE(ERR_Patterns);
    EXPECT_NE(Message().find("Error opening the file:"), std::string::npos);
}

// A range that holds no point (its end below its start, between two
// points, or beyond every point) or whose every point is excluded refuses the file in each writer:
// no head counts none or fewer than none, and the old file stays.
TEST(WritePatterns, ARangeOfNoPointRefusesTheFileAndKeepsTheOldOne) {
    struct Case {
        const char* what;
        float xmin, xmax;
        bool all_excluded;
    };
    // The points stand at x = 0 to 9, so 4.2 to 4.8 falls between two of them and 9.5 lies past
    // the last.
    for (const Case& c : {Case{"end below start", 6.0f, 3.0f, false}, Case{"between two points", 4.2f, 4.8f, false},
                          Case{"start beyond the last point", 9.5f, 20.0f, false},
                          Case{"end before the first point", -5.0f, -0.5f, false},
                          Case{"every point excluded", 3.0f, 5.0f, true}})
        for (int writer = 0; writer < 3; ++writer) {
            SCOPED_TRACE(std::string(c.what) + ", writer " + std::to_string(writer));
            Diffraction_Pattern p;
            Allocate_Diffraction_Pattern(p, 10);
            p.step = 1;
            for (int i = 0; i < 10; ++i) p.x[i] = float(i), p.y[i] = 10.0f, p.sigma[i] = 10.0f;
            bool excluded[10] = {};
            if (c.all_excluded) excluded[3] = excluded[4] = excluded[5] = true;
            // Written anew for each case and writer, so that a file left by an earlier pass cannot
            // decide the result.
            const std::string file = Pattern_Test::Write_File("empty_range.dat", "old contents\n");
            if (writer == 0) Write_Pattern_FreeFormat(file, p, excluded, c.xmin, c.xmax);
            if (writer == 1) Write_Pattern_XYSigma(file, p, excluded, c.xmin, c.xmax);
            if (writer == 2) Write_Pattern_INSTRM5(file, p, excluded, c.xmin, c.xmax);
            // The constant-step formats write an excluded point with its
            // neighbours' value: only XYSigma leaves them out.
            if (c.all_excluded && writer != 1) {
                // The nearest kept points, 2 and 6, lie outside the range 3 to 5, yet the file is
                // written.
                EXPECT_FALSE(ERR_Patterns) << Message();
                continue;
            }
            EXPECT_TRUE(ERR_Patterns);
            EXPECT_NE(Message().find(" Error writing the file: " + file + " ("), std::string::npos) << Message();
            EXPECT_EQ(Pattern_Test::Read_File(file), "old contents\n");
        }
}

// A value no field of the format can hold (no finite number, or wider than
// a fixed header field) refuses the file in each writer: the old file stays
// and the message names the point, or the header.
TEST(WritePatterns, AValueNoFieldHoldsRefusesTheFileAndKeepsTheOldOne) {
    using Writer = void (*)(const Diffraction_Pattern&, const std::string&);
    // The writers take their arguments in different ways; these lambdas give them one signature.
    // They capture nothing, which is what lets them convert to the plain function pointer Writer.
    const Writer free_format = [](const Diffraction_Pattern& p, const std::string& f) { Write_Pattern_FreeFormat(f, p); };
    const Writer xy_sigma = [](const Diffraction_Pattern& p, const std::string& f) { Write_Pattern_XYSigma(f, p); };
    const Writer instrm5 = [](const Diffraction_Pattern& p, const std::string& f) {
        Write_Pattern_INSTRM5(f, p, {}, {}, {}, true);
    };
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Writer write;
        int point;       // the point (from 0) changed, -1: the monitor
        float y, sigma;  // its intensity and variance, or the monitor
        const char* names;
    };
    // The messages count points from 1, so index 4 is "point 5". The monitor of 1.0e20 is a finite
    // number and is refused for its width alone. The free-format cases change only the intensity.
    for (const Case& c : {Case{free_format, 4, inf, 1.0f, "point 5"},
                          Case{free_format, 2, std::nanf(""), 1.0f, "point 3"},
                          Case{xy_sigma, 4, 1.0f, inf, "point 5"},
                          Case{xy_sigma, 6, inf, 1.0f, "point 7"},
                          Case{instrm5, 4, 1.0f, inf, "point 5"},
                          Case{instrm5, -1, 1.0e20f, 0.0f, "the header"}}) {
        Diffraction_Pattern p;
        Allocate_Diffraction_Pattern(p, 10);
        p.step = 1;
        p.sigma_is_variance = true;
        for (int i = 0; i < 10; ++i) p.x[i] = float(i), p.y[i] = 10.0f, p.sigma[i] = 10.0f;
        // A point of -1 must not reach the arrays as an index; it sends y to the monitor instead.
        if (c.point >= 0)
            p.y[std::size_t(c.point)] = c.y, p.sigma[std::size_t(c.point)] = c.sigma;
        else
            p.norm_monitor = c.y;
        const std::string file = Pattern_Test::Write_File("refused.dat", "old contents\n");
        c.write(p, file);
        EXPECT_TRUE(ERR_Patterns) << c.names;
        EXPECT_NE(Message().find(std::string("(a value of ") + c.names + " does not fit its field:"), std::string::npos)
            << Message();
        EXPECT_EQ(Pattern_Test::Read_File(file), "old contents\n") << c.names;
    }
}
