// The values the formats imply, each against a number worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "patterns/diffraction_patterns.hpp"
#include "pattern_test_support.hpp"

using namespace LTCX_Diffraction_Patterns;
using Pattern_Test::Message;
using Pattern_Test::Write_File;

namespace {

std::string Fixed_Groups(int n, int per_line, const char* fmt, float value) {
    std::string s;
    char buf[64];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, fmt, value);
        s += buf;
        if ((i + 1) % per_line == 0 || i + 1 == n) s += '\n';
    }
    return s;
}

template <class Reader>
Diffraction_Pattern Read_With(Reader reader, const std::string& text) {
    std::istringstream in(text);
    Diffraction_Pattern p;
    reader(in, p, "t.dat");
    return p;
}

}  // namespace

TEST(ReadPatternMultidetector, EndLinesAndVarianceFactor) {
    const std::string head = "title\n" + std::string(16, ' ') + "   0.050\n  10.000\n   20000   10000\n";
    std::string data;
    for (int k = 0; k < 100; ++k) data += Fixed_Groups(10, 10, " 0%6.0f", 50);
    auto p = Read_With(Read_Pattern_Multidetector, head + data + "   -1000\n");
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 990);
    EXPECT_FLOAT_EQ(p.sigma[0], 100.0f);  // cell count 0 is one cell, M/N = 2
    EXPECT_FLOAT_EQ(p.x_max, 10 + 989 * 0.05f);
    // An end line among the first two data lines leaves no points.
    p = Read_With(Read_Pattern_Multidetector, head + Fixed_Groups(10, 10, " 1%6.0f", 5) + "   -1000\n");
    EXPECT_EQ(Message(), " Error in Intensity file, Number of points negative or zero! (t.dat, line 6)");
}

TEST(ReadPatternOldMultidetector, RangeGivesPointCount) {
    auto p = Read_With(Read_Pattern_OldMultidetector, "10 0.05 150\n" + Fixed_Groups(2801, 10, " 4%6.0f", 8));
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 2801);
    EXPECT_FLOAT_EQ(p.sigma[2800], 2.0f);
}

TEST(ReadPatternSigmaLines, EveryPairLineIsRead) {
    std::string data;
    for (int k = 0; k < 100; ++k) data += Fixed_Groups(10, 10, "%8.0f", 40) + Fixed_Groups(10, 10, "%8.1f", 3);
    auto p = Read_With(Read_Pattern_SigmaLines, "! title\n1 0.1 100.9\n" + data);
    ASSERT_FALSE(ERR_Patterns) << Message();
    ASSERT_EQ(p.npts, 1000);
    EXPECT_EQ(p.y[999], 40.0f);  // points 991 to 1000 are read too
    EXPECT_EQ(p.sigma[999], 9.0f);
    EXPECT_EQ(p.title, "! title");
    // A partial last pair: 15 points.
    p = Read_With(Read_Pattern_SigmaLines, "1 1 15\n" + Fixed_Groups(10, 10, "%8.0f", 4) +
                                               "       0       0       0       0       0       0       0       0       0       0\n" +
                                               Fixed_Groups(5, 5, "%8.0f", 4) + Fixed_Groups(5, 5, "%8.0f", 2));
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.sigma[0], 0.0f);   // a deviation of 0 at the first point
    EXPECT_EQ(p.sigma[1], 1.0f);   // elsewhere variance 1
    EXPECT_EQ(p.sigma[14], 4.0f);
}

TEST(ReadPatternINSTRM5, VarianceFromMonitorsOrDeviations) {
    const std::string head = "title\nline 2\n! line 3\n! a warning line\n";
    auto p = Read_With(Read_Pattern_INSTRM5, head + " 3 1.5 1.5 0 20000 10000\n 10 0.1 10.2\n 5 6 7\n");
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.sigma[2], 14.0f);  // twice the intensity
    EXPECT_EQ(p.monitor, 20000.0f);
    p = Read_With(Read_Pattern_INSTRM5, head + " 3 1.5 1.5 0 1 10000\n 10 0.1 10.2\n 5 6 7\n");
    EXPECT_EQ(p.sigma[2], 7.0f);
    p = Read_With(Read_Pattern_INSTRM5, head + " 3 1.5 1.5 1 1 1\n 10 0.1 10.2\n 5 6 7\n 2 0 3\n");
    EXPECT_EQ(p.sigma[0], 4.0f);
    EXPECT_EQ(p.sigma[1], 1.0f);
}

TEST(WritePatternINSTRM5, ReadsBackWithVariancesAndKeepsTheRecord) {
    Diffraction_Pattern p;
    Allocate_Diffraction_Pattern(p, 20);
    p.title = "monitor file";
    p.kind = "neutrons_cw";
    p.scattering_variable = "2theta";
    p.step = 0.1f;
    p.monitor = 5000;
    for (int i = 0; i < 20; ++i) p.x[i] = 10 + 0.1f * float(i), p.y[i] = 100.5f + float(i), p.sigma[i] = 16;
    p.sigma[4] = 0;
    bool excluded[20] = {};
    excluded[6] = true;
    const Diffraction_Pattern before = p;
    const std::string file = Pattern_Test::Scratch("out.tz5").string();
    Write_Pattern_INSTRM5(file, p, excluded, 10.15f, 11.55f, true);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p, before);
    std::ifstream in(file);
    Diffraction_Pattern q;
    Read_Pattern_INSTRM5(in, q, file);
    ASSERT_FALSE(ERR_Patterns) << Message();
    ASSERT_EQ(q.npts, 14);  // points 3 to 16
    EXPECT_FLOAT_EQ(q.x[0], 10.2f);
    EXPECT_FLOAT_EQ(q.y[0], 102.5f);
    EXPECT_FLOAT_EQ(q.y[4], 106.5f);  // point 7 replaced by the mean of 6 and 8
    EXPECT_FLOAT_EQ(q.sigma[0], 16.0f);
    EXPECT_FLOAT_EQ(q.sigma[2], 1.0f);  // zero deviation of point 5
}

TEST(ReadPatternThreeLineHeader, TwentyPointsAcceptedNineteenRefused) {
    auto p = Read_With(Read_Pattern_ThreeLineHeader, "t\n2\n10 0.01 10.19\n" + Fixed_Groups(20, 10, "%8.0f", 9));
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 20);
    EXPECT_EQ(p.sigma[19], 9.0f);  // no deviations: variance is the intensity
    p = Read_With(Read_Pattern_ThreeLineHeader, "t\n2\n10 0.01 10.18\n" + Fixed_Groups(19, 10, "%8.0f", 9));
    EXPECT_EQ(Message(), " Number of points too low! check your instr parameter! (t.dat, line 3)");
    p = Read_With(Read_Pattern_ThreeLineHeader,
                  "t\n2\n10 0.01 10.19\n" + Fixed_Groups(20, 10, "%8.0f", 9) + Fixed_Groups(20, 10, "%8.0f", 2));
    EXPECT_EQ(p.sigma[19], 4.0f);
}

TEST(ReadPatternCellCounts, ColumnsOfTheHeaderAndCells) {
    const auto p = [] {
        Diffraction_Pattern r;
        Read_Pattern(Pattern_Test::Fixture("cells.vr2"), r, "vr2 ");
        return r;
    }();
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.instrument, "  3  - vr2");
    EXPECT_EQ(p.title, "Cell-count sample second part");
    EXPECT_EQ(p.monitor, 50000.0f);
    EXPECT_FLOAT_EQ(p.temp_setpoint, 300.0f);
    EXPECT_FLOAT_EQ(p.temp_sample, 301.5f);
    EXPECT_FLOAT_EQ(p.sigma[1], std::fabs(p.y[1]) / 2);
}

TEST(ReadPatternGSAS, BanksAndStorageTypes) {
    auto line80 = [](std::string s) { return s.resize(80, ' '), s + "\n"; };
    const std::string std_bank = line80("BANK 1 20 2 CONST 1000 5 0 0 STD") + Fixed_Groups(20, 10, " 0%6.0f", 30);
    auto p = Read_With([](std::istream& in, Diffraction_Pattern& r, std::string_view f) { Read_Pattern_GSAS(in, r, {}, f); },
                       "title\n" + std_bank);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_FLOAT_EQ(p.x_min, 10.0f);
    EXPECT_FLOAT_EQ(p.step, 0.05f);
    EXPECT_EQ(p.sigma[0], 30.0f);  // count 0: variance |y|
    // Time of flight, bank 3: BCOEF kept, banks 1 and 2 passed over.
    std::string tof_file = "title\n";
    for (int b = 1; b <= 3; ++b)
        tof_file += line80("BANK " + std::to_string(b) + " 12 2 CONST 1000 5 0 0") + Fixed_Groups(12, 10, "%8.0f", float(b));
    const std::string name = Write_File("tof.gsa", tof_file);
    Read_Pattern(name, p, "GSASTOF3");
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.y[0], 3.0f);
    EXPECT_FLOAT_EQ(p.x_min, 1000.0f);
    EXPECT_EQ(p.scattering_variable, "TOF");
    EXPECT_EQ(p.instrument, " 12  - GSASTOF3");
    Read_Pattern(name, p, "GSASTOF");
    EXPECT_EQ(p.y[0], 1.0f);
    // ALT/RALF: 1000 records give 999 points, counts per 1000 units of x.
    std::string alt = "title\n" + line80("BANK 1 1000 250 RALF 3200 320 0 0 ALT");
    char buf[32];
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(buf, sizeof buf, "%8d%7d%5d", 3200 + 320 * i, 50, 5);
        alt += buf;
        if (i % 4 == 3) alt += '\n';
    }
    p = Read_With([](std::istream& in, Diffraction_Pattern& r, std::string_view f) { Read_Pattern_GSAS(in, r, "TOF", f); }, alt);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 999);
    EXPECT_FLOAT_EQ(p.x[0], 100.0f);
    EXPECT_FLOAT_EQ(p.y[0], 5000.0f);       // 50 counts over a width of 10
    EXPECT_FLOAT_EQ(p.sigma[0], 250000.0f);  // (5 * 1000 / 10)^2
    EXPECT_FALSE(p.constant_step);
}

TEST(ReadPatternGSAS, TextRecordsAndShortBanksAreErrors) {
    auto read = [](const std::string& text) {
        return Read_With([](std::istream& in, Diffraction_Pattern& r, std::string_view f) { Read_Pattern_GSAS(in, r, "TOF", f); }, text);
    };
    const std::string head = "title\nBANK 1 20 2 CONST 1000 5 0 0 STD\n";
    read(head + Fixed_Groups(10, 10, "%8.0f", 3) + "  some text in the bank\n");
    EXPECT_EQ(Message(), " Error in Intensity file, unreadable data record (t.dat, bank 1, line 4)");
    read(head + Fixed_Groups(10, 10, "%8.0f", 3) + "BANK 2 20 2 CONST 1000 5 0 0 STD\n");
    EXPECT_EQ(Message(), " Error in Intensity file, the bank ends before its 20 points (t.dat, bank 1, line 4)");
    read("title\n");
    EXPECT_EQ(Message(), " => Error in the input GSAS-file: BANK not found! (t.dat, line 1)");
    read(head + Fixed_Groups(20, 10, "%8.0f", 3));
    EXPECT_FALSE(ERR_Patterns);
    read("t\nBANK 2 20 2 CONST 1000 5 0 0 STD\n" + Fixed_Groups(20, 10, "%8.0f", 3));
    EXPECT_EQ(Message(), " Error in Intensity file, BANK number:  1 not found! (t.dat, line 4)");
    // A storage this reader does not know is refused at its BANK line,
    // never read as a bank of zeros.
    read("t\nBANK 1 3 1 CONS 1000 5 0 0 FXYE\n1000 7 2\n1005 8 2\n1010 9 3\n");
    EXPECT_EQ(Message(),
              " Error in Intensity file, unknown data type \"FXYE\" in the BANK line (STD, ESD or ALT) (t.dat, line 2)");
}

TEST(ReadPatternCIF, StandardDeviationsChiSquareAndTitle) {
    Diffraction_Pattern p;
    Read_Pattern(Pattern_Test::Fixture("profile.cif"), p, "CIF", nullptr, true);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_FALSE(p.sigma_is_variance);
    EXPECT_EQ(p.y[0], 1000.0f);
    EXPECT_EQ(p.sigma[0], 31.0f);  // as the file gives it: no root taken again
    EXPECT_FLOAT_EQ(p.ycalc[0], 996.5f);
    EXPECT_FLOAT_EQ(p.bgr[0], 300.2f);
    // Chi2 = mean of (3.5 / sigma_i)^2 over the 20 points.
    double chi2 = 0;
    for (int i = 0; i < 20; ++i) chi2 += std::pow(3.5 / std::floor(std::sqrt(1000.0 + 20 * i)), 2);
    chi2 /= 20;
    EXPECT_EQ(p.title.substr(0, 24), " sample1   Chi2(free) = ");
    EXPECT_NEAR(std::stod(p.title.substr(24)), chi2, 1e-4);
}

// The profile in another unit of intensity (x 1E-6, x 1E9): the same
// points scaled, and the same Chi2, which a deviation above 0.001 alone
// once weighed (none of the x 1E-6 points, a Chi2 of 0).
TEST(ReadPatternCIF, ProfileInAnyUnitGivesTheSameChi2) {
    std::ifstream in(Pattern_Test::Fixture("profile.cif"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    double chi2 = 0;
    for (int i = 0; i < 20; ++i) chi2 += std::pow(3.5 / std::floor(std::sqrt(1000.0 + 20 * i)), 2);
    chi2 /= 20;
    for (const int k : {0, -6, 9}) {
        SCOPED_TRACE("x 1E" + std::to_string(k));
        const double scale = std::pow(10.0, k);
        // "n x y(s) c b" with y, c, b in units of 1E-k: y as a mantissa of
        // four decimals, so that its deviation in the last digits scales too.
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::istringstream w(lines[i]);
            int n = 0;
            double x = 0, c = 0, b = 0;
            std::string ys;
            if (i < 12 || !(w >> n >> x >> ys >> c >> b)) {
                text += lines[i] + "\n";
                continue;
            }
            const std::size_t open = ys.find('(');
            const double y = std::stod(ys.substr(0, open));
            const std::string sd = ys.substr(open);
            char row[160];
            std::snprintf(row, sizeof row, "%d %.3f %.3fE%d%s %.4fE%d %.4fE%d", n, x, y / 1000.0, k + 3, sd.c_str(),
                          c / 1000.0, k + 3, b / 1000.0, k + 3);
            text += std::string(row) + "\n";
        }
        const Diffraction_Pattern p = Read_With(Read_Pattern_CIF, text);
        ASSERT_FALSE(ERR_Patterns) << Message();
        EXPECT_FLOAT_EQ(p.y[0], float(1000.0 * scale));
        EXPECT_FLOAT_EQ(p.sigma[0], float(31.0 * scale));
        EXPECT_EQ(p.title.substr(0, 24), " sample1   Chi2(free) = ");
        EXPECT_NEAR(std::stod(p.title.substr(24)), chi2, 1e-4);
    }
}

TEST(ReadPatternCIF, ADamagedOrShortProfileIsRefusedAtItsLine) {
    // The fixture's points start at line 13; a damaged point ended the list
    // and left the other points at zero, x_max 0 among them.
    std::ifstream in(Pattern_Test::Fixture("profile.cif"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    auto join = [](const std::vector<std::string>& v) {
        std::string t;
        for (const auto& l : v) t += l + "\n";
        return t;
    };
    struct Case { int line; std::string text, message; };
    for (Case c : {Case{17, "5 10.200 1O80(32) 1076.5 300.2",
                        " Error reading a point of the profile, check your CIF file! (t.dat, line 17)"},
                   Case{17, "_pd_proc_ls_prof_R_factor 0.05",
                        " Error: the profile holds 4 of the 20 points of _pd_proc_number_of_points, check your CIF file! "
                        "(t.dat, line 17)"},
                   Case{18, "6 10.250 1100(33)",
                        " Error: a point of the profile has fewer values than its loop names (t.dat, line 18)"}}) {
        auto v = lines;
        v[std::size_t(c.line - 1)] = c.text;
        Read_With(Read_Pattern_CIF, join(v));
        EXPECT_TRUE(ERR_Patterns) << c.text;
        EXPECT_EQ(Message(), c.message);
    }
    auto cut = lines;
    cut.resize(30);  // 18 of the 20 points
    Read_With(Read_Pattern_CIF, join(cut));
    EXPECT_EQ(Message(), " Error: the profile holds 18 of the 20 points of _pd_proc_number_of_points, check your CIF "
                         "file! (t.dat, line 30)");
}

TEST(ReadPatternUXD, CountRatesAndExtraIntensities) {
    const std::string head = "_2THETA=10.0\n_STEPSIZE=0.02\n_STEPCOUNT=3\n";
    auto read = [](const std::string& t) { return Read_With(Read_Pattern_UXD, t); };
    auto p = read(head + "_CPS\n 8 4 6\n");  // no step time: t = 1
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 3);
    EXPECT_EQ(p.sigma[2], 6.0f);
    EXPECT_FLOAT_EQ(p.x_max, 10.04f);
    // A scan that holds more or fewer counts than _STEPCOUNT says.
    for (const char* counts : {" 8 4 6\n 10\n", " 8 4\n"}) {
        read(head + "_CPS\n" + counts);
        EXPECT_NE(Message().find("_STEPCOUNT is 3 but the scan holds"), std::string::npos) << Message();
        EXPECT_NE(Message().find("(t.dat, line 3)"), std::string::npos) << Message();
    }
    // A step of 0 places no counts; a keyword whose number does not read.
    read("_2THETA=10.0\n_STEPSIZE=0\n_COUNTS\n 8 4\n");
    EXPECT_EQ(Message(), " Error on Socabim UXD Intensity file, _STEPSIZE is not above 0 (t.dat, line 2)");
    read("_2THETA=10.0\n_STEPSIZE=0,02\n_COUNTS\n 8 4\n");
    EXPECT_EQ(Message(), " Error on Socabim UXD Intensity file, the value of a keyword does not read (t.dat, line 2)");
    const std::string free_head = "_2THETA=10.0\n_STEPSIZE=0.02\n";
    p = read("_STEPTIME=2\n" + free_head + "_2THETACPS\n10.00;8\n10.02;4\n");
    EXPECT_EQ(p.npts, 2);
    EXPECT_EQ(p.y[1], 4.0f);
    EXPECT_EQ(p.sigma[0], 4.0f);
    p = read("_2THETA=20\n_STEPSIZE=0.05\n_COUNTS\n 5 6\n");
    EXPECT_EQ(p.npts, 2);  // room for 2801, as many as read
    read("_2THETA=20\n_COUNTS\n 5 6\n");
    EXPECT_EQ(Message(), " Error on Socabim UXD Intensity file, no _STEPSIZE before the data (t.dat, line 2)");
    // A line that is no values ends the scan only when no values of the scan
    // follow it: the next range's keyword ends it as the end of the file does.
    p = read(free_head + "_COUNTS\n 8 4\n end\n\n_RANGE 2\n_COUNTS\n 1 2\n");
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 2);
    p = read(free_head + "_COUNTS\n 8 4\n end of the scan\n");
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 2);
    for (const char* bad : {" 6 x\n", " 1e39\n", " 6;7\n"}) {
        read(head + "_COUNTS\n 8 4\n" + bad + "\n 5 5\n");
        EXPECT_EQ(Message(), " Error on Socabim UXD Intensity file, unreadable data line (t.dat, line 6)") << bad;
    }
}

TEST(ReadPatternPanalytical, PointCountsOfTheHeaders) {
    // UDF 10 to 90 by 0.02: the +1.2 gives 4001 points.
    std::string udf = "t,/\nDataAngleRange,10.0000,90.0000,/\nScanStepSize,0.02,/\nRawScan\n";
    for (int i = 0; i < 4001; ++i) udf += std::string("      12") + ((i % 8 == 7 || i == 4000) ? "\n" : ",");
    auto p = Read_With(Read_Pattern_UDF, udf);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 4001);
    EXPECT_TRUE(p.constant_step);
    // CSV: the end of the file ends the data with the points read.
    p = Read_With(Read_Pattern_CSV, "No. of points,10\n[Scan points]\nAngle,Counts\n10,5\n10.02 6\n");
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 2);
    EXPECT_EQ(p.y[1], 6.0f);
    // A line that is no point ends the data only when no point follows it.
    p = Read_With(Read_Pattern_CSV, "No. of points,3\n[Scan points]\nAngle,Counts\n10,5\n10.02 6\nend of scan\n");
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.npts, 2);
    Read_With(Read_Pattern_CSV, "No. of points,3\n[Scan points]\nAngle,Counts\n10,5\n10.02,6x\n10.04,7\n");
    EXPECT_EQ(Message(), " Error in (Csv)Intensity file, unreadable point (t.dat, line 5)");
    // JCAMP without its end line fails.
    Read_With(Read_Pattern_JCAMP, "t\n## DELTAX= 0.1\n## NPOINTS= 2\n## XYDATA= X++<Y..Y>\n   10.000       5.000      6.000\n");
    EXPECT_EQ(Message(), " Error reading a profile JCP-DATA file: end of file (t.dat, line 5)");
    // XRDML: the scans are summed.
    Diffraction_Pattern x;
    Read_Pattern(Pattern_Test::Fixture("scan.xrdml"), x, "PANALYTICAL");
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(x.y[0], 100.0f + 110.0f);  // first counts of the two scans
    EXPECT_FLOAT_EQ(x.conversion[3], 1.39225f);
}

TEST(ReadPatternVariableTime, NormalisedToTheMeanTime) {
    Diffraction_Pattern p;
    Read_Pattern(Pattern_Test::Fixture("timevar.dat"), p, "TIMEVARIABLE");
    ASSERT_FALSE(ERR_Patterns) << Message();
    ASSERT_EQ(p.npts, 4);
    const float want[] = {150, 150, 225, 225};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(p.y[i], want[i]);
        EXPECT_FLOAT_EQ(p.sigma[i], want[i]);
    }
    Read_Pattern(Write_File("zero.dat", "t\n2\n3\n4\n5 0.05 5.15\n   1.0     100.0   0.0     100.0   1.0     100.0   1.0     100.0\n"), p,
                 "TIMEVARIABLE");
    EXPECT_NE(Message().find(" Zero time in *.DAT "), std::string::npos);
    // Range 5 to 100 by 0.05 gives 1901 points.
    std::string big = "t\n2\n3\n4\n5 0.05 100\n";
    for (int i = 0; i < 1901; ++i) big += std::string("   1.0     100.0") + (i % 5 == 4 || i == 1900 ? "\n" : "");
    Read_Pattern(Write_File("big.dat", big), p, "TIMEVARIABLE");
    EXPECT_EQ(p.npts, 1901);
}
