// Damaged pattern files: values that are no finite number or that no
// instrument gives (through every reader), too few points, a heading made
// of counts and data lines lost among the comment lines of a file without
// its heading. Every refusal names the file and the line; nothing reaches
// the points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/tests/data_job.hpp"
#include "math/fixed_format.hpp"
#include "state/kvc_places.hpp"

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
        // The first point cut short (its x left out): its counts would be
        // the pattern's first x, and every line after it holds more.
        {"INSTR 10, XYDATA, the first point's x left out",
         "XYDATA\nt1\nt2\nt3\nt4\nt5\n              51.0      7.141\n     10.04         53.0      7.280\n", 10, ".xy",
         "Line 7 of the data file p.xy holds 2 values where its data lines hold 3 (x, y, sigma): a line cut short", 7},
        // The first point with two numbers run together: passed over as a
        // heading line, it would leave the pattern a point short.
        {"INSTR 10, XYDATA, the first point's x and counts run together",
         "XYDATA\nt1\nt2\nt3\nt4\nt5\n     10.000289.0     17.000\n     10.04         53.0      7.280\n", 10, ".xy",
         "The data line does not read as numbers (x, y, sigma): 10.000289.0", 7},
        {"INSTR 10, XYDATA, a later point's counts and sigma run together",
         "XYDATA\nt1\nt2\nt3\nt4\nt5\n     10.00        289.0     17.000\n     10.04         53.07.280\n", 10, ".xy",
         "", 8},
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
    // is 2^31 itself) is refused, never converted to an int it overflows; a
    // last 2theta that far is no angle at all.
    for (const auto& [heading, stop] : {std::pair{"0.0 1.0 2147483647\n", "The x value 2147483648"},
                                        std::pair{"0.0 1.0E-30 1.0\n", "Error on Intensity file"}}) {
        SCOPED_TRACE(heading);
        Data_Job j;
        Write_File("p.dat", std::string(heading) + "150 160\n");
        j.Data_File(1, "p.dat", 0);
        EXPECT_NE(j.Read().find(stop), std::string::npos);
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

// Numbers that read but that no instrument gives: x beyond the pattern's
// unit, counts and deviations whose square has no single-precision value
// (1E18 or beyond). Each reader refuses the value at its own line, naming
// the file, the line and the value.
TEST(Damaged_Data, ValuesNoInstrumentGivesAreRefusedAtTheirLine) {
    struct Case {
        const char* what;
        std::string text;
        int instr, uni, job;
        const char* name;
        std::string reason;
        int line;
    };
    const std::string plain = "c1\nc2\nc3\nc4\nc5\nc6\n";
    const std::string head5s = "t1\nt2\nt3\n201 290 291 1 0 0\n10 0.05 20\n";
    const std::string two_theta = "it must be a 2theta from -10 (a zero shift) to 180 degrees";
    const std::string tof = "it must be a time of flight from 0 to 1E6 microseconds (one second)";
    const std::string beyond = "is 1E18 or beyond: its square has no single-precision value";
    std::string seven, seven_bad;   // format 7: fifteen triplets, five to a line
    for (int l = 0; l < 3; ++l) {
        for (int i = 0; i < 5; ++i) {
            const std::string x = (l == 1 && i == 0) ? "   9e18" : LTCX_Format::Fmt_F(10.0 + 0.1 * (5 * l + i), 7, 2);
            const std::string t = LTCX_Format::Fmt_F(10.0 + 0.1 * (5 * l + i), 7, 2) + " " + "   100.0" + " " + "  2.0";
            seven += t + " ";
            seven_bad += x + t.substr(7) + " ";
        }
        seven += "\n";
        seven_bad += "\n";
    }
    const std::string xrdml = "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n";
    const std::string ten_pairs = " 1   7.0 1   7.0 1  9e18 1   7.0 1   7.0 1   7.0 1   7.0 1   7.0 1   7.0 1   7.0\n";
    const std::string ten_counts = "     1.0     1.0    9e18     1.0     1.0     1.0     1.0     1.0     1.0     1.0\n";
    const std::vector<Case> cases = {
        {"INSTR 10, a first 2theta of 9e18", plain + "9e18 5 1\n10.2 5 1\n", 10, 0, 0, "p.xy",
         "The x value 9e+18 of the data file p.xy (line 7) is no value of the pattern's instrument: " + two_theta, 7},
        {"INSTR 10, a last 2theta of 2^31", plain + "10.0 5 1\n10.2 5 1\n2147483648 5 1\n", 10, 0, 0, "p.xy",
         "The x value 2147483648 of the data file p.xy (line 9)", 9},
        {"INSTR 10, a 2theta beyond 180", plain + "179.9 5 1\n180.5 5 1\n", 10, 0, 0, "p.xy", "The x value 180.5", 8},
        {"INSTR 10, a 2theta below -10", plain + "-10.5 5 1\n10.2 5 1\n", 10, 0, 0, "p.xy", "The x value -10.5", 7},
        // A value that stays in range but breaks the order: both lines named.
        {"INSTR 10, a first 2theta after the second", plain + "100.0 5 1\n10.2 5 1\n", 10, 0, 0, "p.xy",
         "The x values of the data file p.xy do not increase (point 2): 100 in line 7, then 10.2", 8},
        {"INSTR 14, a first time after the second", "t\nBANK 1\n9000 5 1\n1010 5 1\n", 14, 1, -1, "p.his",
         "do not increase (point 2): 9000 in line 3, then 1010", 4},
        {"CSV, a first angle after the second", "No. of points,2\n[Scan points]\nAngle,Intensity\n100.00,100\n10.02,100\n",
         13, 0, 0, "p.csv", "do not increase (point 2): 100 in line 4, then 10.02", 5},
        {"INSTR 10, a time of flight of 2 s", plain + "22500 5 1\n2e6 5 1\n", 10, 1, -1, "p.xy",
         "The x value 2e+06 of the data file p.xy (line 8) is no value of the pattern's instrument: " + tof, 8},
        {"INSTR 10, a time of flight below 0", plain + "-5 5 1\n10 5 1\n", 10, 1, -1, "p.xy", tof, 7},
        {"INSTR 10, an energy of 1500 keV", plain + "10 5 1\n1500 5 1\n", 10, 2, 0, "p.xy",
         "it must be an energy from 0 to 1000 keV", 8},
        {"INSTR 10, an intensity of 9e18", plain + "10.0 5 1\n10.2 9e18 1\n", 10, 0, 0, "p.xy",
         "The intensity 9e+18 of the data file p.xy (line 8) " + beyond, 8},
        {"INSTR 10, an intensity of -1e18", plain + "10.0 5 1\n10.2 -1e18 1\n", 10, 0, 0, "p.xy",
         "The intensity -1e+18", 8},
        {"INSTR 10, an intensity of -2^63", plain + "10.0 5 1\n10.2 -9223372036854775808 1\n", 10, 0, 0, "p.xy",
         "The intensity -9.223372e+18", 8},
        {"INSTR 10, a sigma of 2^63", plain + "10.0 5 1\n10.2 5 9223372036854775808\n", 10, 0, 0, "p.xy",
         "The standard deviation 9.223372e+18 of the data file p.xy (line 8) " + beyond, 8},
        // A value of the instrument that the factor of the INTER line takes
        // beyond: the factor is refused, at its line.
        {"INSTR 10, an intensity beyond once multiplied", "XYDATA\nINTER 1.0 1e6 0 0.0\nt\nt\nt\nt\n10.0 5 1\n10.2 2e13 1\n",
         10, 0, 0, "p.xy", "The intensity 2e+13 of line 8 of the data file p.xy times the factor 1e+06 of its INTER line (line 2)", 2},
        // ... or below the floats of full precision: the pattern would have
        // no values (agreement factors of no number), refused at the first
        // data line it takes there.
        {"INSTR 10, an intensity of no precision once multiplied", "XYDATA\nINTER 1.0 1E-45 0 0.0\nt\nt\nt\nt\n10.0 5 1\n10.2 5 1\n",
         10, 0, 0, "p.xy", "The intensity 5 of line 7 of the data file p.xy times the factor 1e-45 of its INTER line (line 2)", 7},
        {"INSTR 10, a 2theta of no precision once multiplied", "XYDATA\nINTER 1E-45 1.0 0 0.0\nt\nt\nt\nt\n0 5 1\n10.2 5 1\n",
         10, 0, 0, "p.xy", "The x value 10.2 of line 8 of the data file p.xy times the factor 1e-45 of its INTER line (line 2)", 8},
        {"INSTR 10, a deviation whose variance has no precision once multiplied",
         "XYDATA\nINTER 1.0 1E-20 0 0.0\nt\nt\nt\nt\n10.0 5 1\n10.2 5 1\n", 10, 0, 0, "p.xy",
         "The standard deviation 1 of line 7 of the data file p.xy times the factor 1e-20 of its INTER line (line 2) is "
         "1e-20: its square (the variance) has no single-precision value", 7},
        {"INSTR 10, an interpolation step of no precision", "XYDATA\nINTER 1.0 1.0 1 1E-45\nt\nt\nt\nt\n10.0 5 1\n10.2 5 1\n",
         10, 0, 0, "p.xy", "The INTER line of the data file p.xy (line 2) gives the interpolation step 1e-45", 2},
        {"INSTR 10, an interpolation mode of 2^31", "XYDATA\nINTER 1.0 1.0 2147483648 0.0\nt\nt\nt\nt\n10.0 5 1\n10.2 5 1\n",
         10, 0, 0, "p.xy", "The INTER line of the data file p.xy (line 2) does not read: INTER, the x and y factors", 2},
        {"INSTR 0, a count of 2^63", "10.0 0.05 20.0\n" + Counts("9223372036854775808"), 0, 0, 0, "p.dat",
         "The intensity 9.223372e+18 of the data file p.dat (line 3)", 3},
        {"INSTR 0, a heading beyond 180", "10.0 0.05 200.0\n" + Counts(), 0, 0, 0, "p.dat", "The x value 200", 1},
        {"INSTR 5, a sigma of 9e18", head5s + Counts() + Counts("9e18"), 5, 0, 0, "p.dat",
         "The standard deviation 9e+18 of the data file p.dat (line 28)", 28},
        {"INSTR 8, a count of 9e18", "t1\nt2\n10.0 0.05 11.0\n" + ten_counts, 8, 0, 0, "p.dat", "The intensity 9e+18", 4},
        // The multi-bank file holds times of flight whatever the unit.
        {"INSTR 14, a time of flight of 9e18", "t\nBANK 1\n1000 5 1\n9e18 5 1\n", 14, 0, 0, "p.his", tof, 4},
        {"INSTR 14, an intensity of 2^63 (fac_y 1000)", "t\nBANK 1\n1000 5 1\n1010 9223372036854775808 1\n", 14, 1, -1, "p.his",
         "The intensity 9.223372e+21", 4},
        {"GSAS, a bank line beyond 180 degrees", "BANK 1 30 3 CONST 100000 2 0 0\n", 12, 0, 0, "p.gsa",
         "The x value 1000 of the data file p.gsa (line 1)", 1},
        {"GSAS ESD, a sigma of 9e18",
         "BANK 1 10 2 CONST 1000 2 0 0 ESD\n" + std::string(5, ' ') + "   100.0    10.0   100.0    10.0   100.0    10.0   100.0    10.0   100.0    10.0\n"
         "   100.0    9e18   100.0    10.0   100.0    10.0   100.0    10.0   100.0    10.0\n", 12, 0, 0, "p.gsa",
         "The standard deviation 9e+18", 3},
        // Fixed fields without a point imply their decimals, exponent or not.
        {"format 7, an x of 9e18", "   15  295.0 title\n" + seven_bad, 7, 0, 0, "p.dat", "The x value 9e+16", 3},
        {"UDF, a count of 2.15e19", "DataAngleRange,   5.0000,   5.1400,/\nScanStepSize,    0.020,/\nRawScan\n"
         "       1, 2.15e19,       3,       4,       5,       6,       7,       8,\n", 13, 0, 0, "p.udf",
         "The intensity 2.15e+19", 4},
        {"CSV, an angle of 200", "No. of points,2\n[Scan points]\nAngle,Intensity\n10.00,100\n200.00,100\n", 13, 0, 0,
         "p.csv", "The x value 200", 5},
        {"JCP, a count of 9e24", "## NPOINTS=5\n## DELTAX=0.02\n## XYDATA= X++<Y..Y>\n   10.000        9e24"
         "     101.000     102.000     103.000     104.000\n## END=\n", 13, 0, 0, "p.jcp", "The intensity 9e+21", 4},
        {"UXD, a count of 9e18", "_START=10\n_STEPSIZE=0.02\n_COUNTS\n1 9e18 3\n", 9, 0, 0, "p.uxd",
         "The intensity 9e+18", 4},
        // The last x follows from the step: refused at the step's line.
        {"UXD, a step beyond 180 degrees", "_START=10\n_STEPSIZE=100\n_COUNTS\n1 2 3\n", 9, 0, 0, "p.uxd",
         "The x value 210", 2},
        {"XRDML, an end beyond 180", xrdml + "<endPosition>200</endPosition>\n<intensities unit=\"counts\">5 6</intensities>\n",
         13, 0, 0, "p.xrdml", "The x value 200", 3},
        {"XRDML, a count of 9e18", xrdml + "<endPosition>20</endPosition>\n<intensities unit=\"counts\">5 9e18</intensities>\n",
         13, 0, 0, "p.xrdml", "The intensity 9e+18", 4},
        {"format 1, a count of 9e18", "10 1 19\n" + ten_pairs, 1, 0, 0, "p.dat", "The intensity 9e+18", 2},
        {"format 11, a count of 9e18", "h1\nh2\nh3\nh4\n10 1 11\n     1      9e18     1        10\n", 11, 0, 0, "p.dat",
         "The intensity 9e+18", 6},
        // 9E15 counts in a time of 1 against a mean time of 500.5.
        {"format 11, a count beyond once normalised", "h1\nh2\nh3\nh4\n10 1 11\n     1    9.0e15  1000        10\n", 11,
         0, 0, "p.dat", "The intensity (normalised to the mean time) 4.5044999e+18", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Data_Job j;
        Write_File(c.name, c.text);
        j.Data_File(1, c.name, c.instr);
        j.P().Uni = c.uni;
        j.P().Job = c.job;
        const std::string stop = j.Read();
        EXPECT_NE(stop.find(c.reason), std::string::npos) << stop << "\n" << j.Messages();
        EXPECT_NE(j.Messages().find(std::string(" => Data file ") + c.name + ", line " + std::to_string(c.line) + "\n"),
                  std::string::npos)
            << j.Messages();
    }
    // The undamaged format-7 text reads: the damage alone is refused.
    Data_Job j;
    Write_File("p.dat", "   15  295.0 title\n" + seven);
    j.Data_File(1, "p.dat", 7);
    ASSERT_EQ(j.Read(), "");
    EXPECT_EQ(j.S().NPTS, 15);
}

// What an instrument can give stays: 2theta from a zero shift below 0 up to
// 180 degrees, times of flight of a long frame, counts and deviations of any
// size below 1E18 (a deviation far beyond its count is a point of no weight).
TEST(Damaged_Data, ValuesAtTheEdgesOfWhatInstrumentsGiveAreRead) {
    struct Case {
        const char* what;
        std::string data;
        int uni, job;
        float x1, x2, y2, v2;
    };
    const std::vector<Case> cases = {
        {"2theta from -0.5 to 180", "-0.5 5 1\n180 9.9e6 5e6\n", 0, 0, -0.5f, 180.0f, 9.9e6f, 2.5e13f},
        {"times of flight to 1E6", "1000 5 1\n1e6 5 2\n", 1, -1, 1000.0f, 1.0e6f, 5.0f, 4.0f},
        {"energies to 1000 keV", "5 5 1\n1000 5 2\n", 2, 0, 5.0f, 1000.0f, 5.0f, 4.0f},
        {"negative counts of a subtracted background", "10 -5 1\n10.2 -9.9e6 1\n", 0, 0, 10.0f, 10.2f, 1.0e-5f, 1.0f},
        {"a sum of images just below 1E18", "10 5 1\n10.2 9.9e17 9e8\n", 0, 0, 10.0f, 10.2f, 9.9e17f, 8.1e17f},
        // Counts on a scale of 1E-6 keep the squares of their deviations.
        {"counts normalised to 1E-6", "10 1.2e-4 1.1e-5\n10.2 1.3e-4 1.15e-5\n", 0, 0, 10.0f, 10.2f, 1.3e-4f, 1.3225e-10f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Data_Job j;
        Write_File("p.xy", "c1\nc2\nc3\nc4\nc5\nc6\n" + c.data);
        j.Data_File(1, "p.xy", 10);
        j.P().Uni = c.uni;
        j.P().Job = c.job;
        ASSERT_EQ(j.Read(), "") << j.Messages();
        EXPECT_EQ(j.S().NPTS, 2);
        EXPECT_FLOAT_EQ(j.X(1), c.x1);
        EXPECT_FLOAT_EQ(j.X(2), c.x2);
        EXPECT_FLOAT_EQ(j.Y(2), c.y2);
        EXPECT_FLOAT_EQ(j.V(2), c.v2);
    }
}

// The factors of an XYDATA INTER line are listed whole, however large or
// small, and scale the values they multiply.
TEST(Damaged_Data, InterFactorsAreListedWhole) {
    struct Case {
        const char* factor;
        const char* listed;
        float y2;
    };
    for (const Case& c : {Case{"2147483648", " multiplied internally by  2147483648.00000\n", 2147483648.0f * 7.0e5f},
                          Case{"1E-6", " multiplied internally by  1e-06\n", 0.7f},
                          Case{"2.5", " multiplied internally by    2.50000\n", 1.75e6f}}) {
        SCOPED_TRACE(c.factor);
        Data_Job j;
        Write_File("p.xy", std::string("XYDATA\nINTER 1.0 ") + c.factor + " 0 0.0\nt\nt\nt\nt\n10.0 5e5 1e3\n10.2 7e5 2e3\n");
        j.Data_File(1, "p.xy", 10);
        ASSERT_EQ(j.Read(), "") << j.Messages();
        EXPECT_NE(j.Out().find(std::string(" -> Input Y & Sigma-values") + c.listed), std::string::npos) << j.Out();
        EXPECT_FLOAT_EQ(j.Y(2), c.y2);
        // A refinement that fails on the values (counts times 2^31 from a
        // scale fitted to the file's own) names the line that multiplied them.
        EXPECT_NE(j.job.kvc_places.Data_Files_Place().find("p.xy (its INTER line 2 multiplies x by 1 and the counts by "),
                  std::string::npos)
            << j.job.kvc_places.Data_Files_Place();
    }
}

// Intensities below 1E-5 (a background subtracted past zero) are stored as
// 1E-5, as the layout has it, each keeping the variance its deviation gives
// (a variance of 1 would weigh a zero count of a pattern of thousands of
// counts above every other point), and the listing says how many.
TEST(Damaged_Data, CountsBelowTheFloorAreListed) {
    Data_Job j;
    Write_File("p.xy", "c1\nc2\nc3\nc4\nc5\nc6\n10.0 -5 1\n10.2 3 1\n10.4 0 2\n10.6 4 1\n");
    j.Data_File(1, "p.xy", 10);
    ASSERT_EQ(j.Read(), "");
    EXPECT_FLOAT_EQ(j.Y(1), 1.0e-5f);
    EXPECT_FLOAT_EQ(j.V(1), 1.0f);
    // 1E-5 of the deviation: of 1 for the first, of 2 for the third.
    EXPECT_FLOAT_EQ(j.Y(3), 2.0e-5f);
    EXPECT_FLOAT_EQ(j.V(3), 4.0f);
    EXPECT_FLOAT_EQ(j.V(4), 1.0f);
    EXPECT_NE(j.Out().find(" => 2 intensities of zero or below (or below 1E-5 of their deviation) are stored as 1E-5"
                           " of their deviation, each keeping the variance its deviation gives\n"),
              std::string::npos)
        << j.Out();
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
