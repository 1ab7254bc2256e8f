#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "patterns/diffraction_patterns.hpp"
#include "pattern_test_support.hpp"

using namespace LTCX_Diffraction_Patterns;
using Pattern_Test::Message;

namespace {

Diffraction_Pattern Read(const std::string& text, bool gr = false, std::string* header = nullptr) {
    std::istringstream in(text);
    Diffraction_Pattern p;
    Read_Pattern_XYSigma(in, p, gr, header, "t.xy");
    return p;
}

std::string Columns(int n, float x0, float dx, bool with_sigma) {
    std::ostringstream s;
    for (int i = 0; i < n; ++i) {
        s << x0 + dx * float(i) << ' ' << 100 + i;
        if (with_sigma) s << ' ' << 3;
        s << '\n';
    }
    return s.str();
}

}  // namespace

TEST(ReadPatternXYSigma, PlainColumnsWithHeader) {
    std::string header;
    auto p = Read("1 2 3 first line is the title\n! comment\nLegend_Y Counts\n" + Columns(500, 10, 0.1f, false),
                  false, &header);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.title, "1 2 3 first line is the title");
    EXPECT_EQ(p.y_legend, "Counts");
    EXPECT_EQ(p.npts, 500);
    EXPECT_EQ(p.x.size(), 500u);
    EXPECT_EQ(p.sigma[7], 107.0f);  // no deviations: variances are |y|
    EXPECT_NEAR(p.step, 0.1f, 1e-5f);
    EXPECT_FALSE(p.constant_step);
    EXPECT_EQ(header, std::string("! comment\0Legend_Y Counts\0", 26));
    p = Read("title\n" + Columns(20, 1, 1, true) + "30 5 0\n");
    EXPECT_EQ(p.sigma[0], 9.0f);
    EXPECT_EQ(p.sigma[20], 1.0f);  // a variance below 1e-6 becomes 1
}

// Intensities and deviations of another unit (x 1E-6, x 1E9) read as the
// same points scaled: the variances (held here) times the factor squared.
// Deviations below 1E-3 (variances below 1E-6) once read as 1, and a file
// of them as one without deviations.
TEST(ReadPatternXYSigma, AnyUnitReadsAsTheSamePointsScaled) {
    for (const double scale : {1.0, 1.0e-6, 1.0e9}) {
        SCOPED_TRACE(scale);
        std::ostringstream s;
        s.precision(9);
        s << "synthetic pattern\n";   // the first line is the title
        for (int i = 0; i < 12; ++i) s << 10 + 0.5 * i << ' ' << (100 + 7 * i) * scale << ' ' << (3 + i) * scale << '\n';
        const auto p = Read(s.str());
        ASSERT_FALSE(ERR_Patterns) << Message();
        ASSERT_EQ(p.npts, 12);
        for (int i = 0; i < 12; ++i) {
            EXPECT_FLOAT_EQ(p.y[std::size_t(i)], float((100 + 7 * i) * scale)) << i;
            EXPECT_FLOAT_EQ(p.sigma[std::size_t(i)], float((3 + i) * scale) * float((3 + i) * scale)) << i;
        }
    }
}

TEST(ReadPatternXYSigma, ZeroLineEndsTheDataOnlyAfterTenPoints) {
    auto p = Read("t\n0 0 0\n" + Columns(12, 1, 1, true) + "0 0 0\n\n");
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 13);
    EXPECT_EQ(p.x[0], 0.0f);
    // Nothing may follow that line.
    Read("t\n0 0 0\n" + Columns(12, 1, 1, true) + "0 0 0\n5 5 5\n");
    EXPECT_EQ(Message(), " Error in Intensity file, data after the line of zeros that ends the points (t.xy)");
}

TEST(ReadPatternXYSigma, XydataInterRegridsOntoTheStep) {
    const std::string head = "XYDATA\nTITLE  my title\nCOND: a-b-c\nFILE: x\nTEMP   25.500\n";
    // Points at 0, 0.1, ..., 1.0 of y = 2x + 1; a spline of a line is the line.
    std::ostringstream data;
    for (int i = 0; i <= 10; ++i) data << 0.1 * i << ' ' << 2 * 0.1 * i + 1 << " 0.5\n";
    auto p = Read(head + "INTER   1.0000  1.0000  1 0.05000 <- x\n! m\n" + data.str() + std::string(20, '\n'));
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.title, "my title");
    EXPECT_FLOAT_EQ(p.temp_setpoint, 25.5f);
    EXPECT_TRUE(p.constant_step);
    ASSERT_EQ(p.npts, 21);
    EXPECT_FLOAT_EQ(p.step, 0.05f);
    for (int i = 0; i < 21; ++i) EXPECT_NEAR(p.y[i], 2 * 0.05 * i + 1, 1e-5) << i;
    // A grid needing more points than the file has lines keeps the points.
    p = Read(head + "INTER 1 1 1 0.001\n" + data.str());
    EXPECT_EQ(p.npts, 11);
    EXPECT_NEAR(p.step, 0.1f, 1e-6f);
    p = Read(head + "INTER 1 1 2 0.1\n" + data.str());
    EXPECT_TRUE(p.constant_step);
    // Re-gridding needs increasing x.
    p = Read(head + "INTER 1 1 1 0.05\n" + data.str() + "0.95 1 1\n");
    EXPECT_EQ(Message(), " Error in Intensity/Profile file, x does not increase at point 12 (t.xy, line 18)");
    p = Read(head + "INTER x 1 2 0.1\n" + data.str());
    EXPECT_EQ(Message(), " Error reading (t.xy, line 6)");
}

TEST(ReadPatternXYSigma, GrFileAndOnePoint) {
    auto p = Read("# title= Ni G(r)\n#L r(A) G(r) dr dG\n1.0 5.0 9.0 0.2\n1.1 6.0 9.0 0.3\n", true);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.title, "Ni G(r)");
    EXPECT_EQ(p.x_legend, "Distance R(Angstroms)");
    EXPECT_EQ(p.npts, 2);
    EXPECT_NEAR(p.sigma[1], 0.09f, 1e-6f);
    p = Read("one point\n5 7 1\n");
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 1);
    EXPECT_EQ(p.step, 0.0f);
}

TEST(ReadPatternXYSigma, BadInputNamesFileAndLine) {
    struct Case { std::string text; const char* message; };
    for (const auto& c :
         {Case{"", " Error in Intensity/Profile file, Number of points negative or zero! (t.xy, line 0)"},
          Case{"title\n! only\n", " Error reading a profile DATA file of XYSigma format (t.xy, line 2)"},
          Case{"title\n1 2 3\n4 5 x\n", " Error reading X,Y, Sigma Ycalc in profile DATA file (t.xy, line 3)"},
          // Two numbers run together: in the first point it is no heading
          // line passed over, in a later one no number.
          Case{"title\n10.000289.0 17.0\n10.04 53.0 7.28\n",
               " Error reading X,Y, Sigma in profile DATA file: a line of numbers that do not read (t.xy, line 2)"},
          Case{"title\n10.0 289.0 17.0\n10.04 53.07.28\n",
               " Error reading X,Y, Sigma Ycalc in profile DATA file (t.xy, line 3)"},
          // an x cut from its counts; "5 0" is a point of no counts
          Case{"title\n1 2 3\n5 0\n6\n7 2 1\n",
               " Error in Intensity file, a point without its intensity (t.xy, line 4)"}}) {
        Read(c.text);
        EXPECT_TRUE(ERR_Patterns) << c.text;
        EXPECT_EQ(Message(), c.message) << c.text;
    }
}

// A point holds no more values than the first: the values of a line are
// its words up to the first that is no number (a real of single precision).
// The plain lines are counted from masks of their characters, the others
// word by word; both give the same count, whatever the line's length.
TEST(ReadPatternXYSigma, APointOfMoreValuesThanTheFirstIsRefused) {
    const std::string more = " Error in Intensity file, a point holds more columns than the first one (t.xy, line 3)";
    struct Case {
        std::string second;  // the second point line, after "1 5 1 0"
        bool refused;
    };
    const std::string zeros29(29, '0'), zeros39(39, '0');
    for (const auto& c : {Case{"2 5 1 0 7", true}, Case{"2 5 1 0 -.5", true}, Case{"2 5 1 0 5.", true},
                          Case{"2 5 1 0 1.2.3 7", false}, Case{"2 5 1 0 4-5", false}, Case{"2 5 1 0 - 7", false},
                          Case{"2 5 1 0 . 7", false}, Case{"2 5 1 0 -5-", false}, Case{"2 5 1 0 x 7", false},
                          Case{"2 5 1 0 7E3", true}, Case{"2 5 1 0\t7", true}, Case{"2 5 1 0 1" + zeros29, true},
                          // beyond single precision: no value
                          Case{"2 5 1 0 1" + zeros39, false}, Case{"2 5 1 0 0." + zeros29 + "1", true},
                          Case{"2 5 1" + std::string(70, ' ') + "0 7", true},
                          Case{"2 5 1" + std::string(70, ' ') + "0 x", false}, Case{"2 5 1 0", false}}) {
        SCOPED_TRACE(c.second);
        const auto p = Read("title\n1 5 1 0\n" + c.second + "\n3 6 1\n");
        if (c.refused) {
            EXPECT_EQ(Message(), more);
        } else {
            ASSERT_FALSE(ERR_Patterns) << Message();
            EXPECT_EQ(p.npts, 3);
        }
    }
}

// The lines are counted a block of 64 KiB of the text at a time: a
// "#L r(A)" line across two blocks, a lone CR first met in a later block
// and a last line without its line end are counted as in a short file.
TEST(ReadPatternXYSigma, LinesCountedAcrossTheBlocksOfALargeText) {
    const std::size_t block = std::size_t(1) << 16;
    // The marker's line starts three characters before the second block.
    std::string head = "# title= Ni\n";
    while (head.size() + 40 < block - 3) head += "# a line of the header, as written\n";
    head += "#" + std::string(block - 3 - head.size() - 2, '-') + "\n";
    ASSERT_EQ(head.size(), block - 3);
    std::string header;
    auto p = Read(head + "#L r(A) G(r) dr dG\n" + Columns(50, 1, 0.1f, true) + "6 150 3", true, &header);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 51);
    EXPECT_EQ(p.title, "Ni");
    const std::string marker("\0#L r(A) G(r) dr dG\0", 20);  // the last line of the header
    EXPECT_EQ(header.substr(header.size() - marker.size()), marker);
    EXPECT_FLOAT_EQ(p.y[50], 150.0f);
    // 6,000 points with LF, then 50 with a lone CR, the last without its end.
    std::string cr = Columns(6000, 1, 0.01f, true), tail = Columns(50, 70, 0.01f, true);
    ASSERT_GT(cr.size(), block);
    for (char& ch : tail) ch = ch == '\n' ? '\r' : ch;
    tail.pop_back();
    p = Read("title\n" + cr + tail);
    ASSERT_FALSE(ERR_Patterns) << Message();
    ASSERT_EQ(p.npts, 6050);
    EXPECT_FLOAT_EQ(p.x[6049], 70.49f);
}

TEST(WritePatternXYSigma, CountsExcludedPointsOfTheRangeAndReadsBack) {
    Diffraction_Pattern p;
    Allocate_Diffraction_Pattern(p, 20);
    p.title = "round trip";
    p.kind = "xrays_cw";
    p.scattering_variable = "2theta";
    p.constant_step = true;
    p.step = 0.5f;
    for (int i = 0; i < 20; ++i) p.x[i] = 10 + 0.5f * float(i), p.y[i] = 100.25f + float(i), p.sigma[i] = 9;
    bool excluded[20] = {};
    excluded[0] = excluded[5] = true;  // point 1 lies outside the range written
    const std::string file = Pattern_Test::Scratch("out.xys").string();
    Write_Pattern_XYSigma(file, p, excluded, 10.4f, 15.0f);
    ASSERT_FALSE(ERR_Patterns) << Message();
    const std::string text = Pattern_Test::Read_File(file);
    EXPECT_NE(text.find("! MONITOR & N POINTS         0.00       9\n"), std::string::npos) << text;
    EXPECT_NE(text.find("! Excluded points (absent in the file):     1     6\n"), std::string::npos);
    EXPECT_NE(text.find("      10.50000     101.25000       3.00000\n"), std::string::npos);
    std::ifstream in(file);
    Diffraction_Pattern q;
    Read_Pattern_XYSigma(in, q, false, nullptr, file);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(q.npts, 9);
    EXPECT_TRUE(q.constant_step);
    EXPECT_EQ(q.title, "round trip");
    EXPECT_FLOAT_EQ(q.x[0], 10.5f);
    EXPECT_FLOAT_EQ(q.y[3], 104.25f);  // point 6 left out
    EXPECT_FLOAT_EQ(q.sigma[3], 9.0f);
}
