// The data-file layouts read by their own files: UXD, XRDML and UDF
// fixtures against xylib's xyconv; the multi-bank time-of-flight, GSAS,
// CSV, JCP, cell-count and fixed-column layouts from small texts whose
// values follow from the layouts by hand; early ends, the point limit and
// every fixture cut at every line.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "data/tests/data_job.hpp"
#include "math/fixed_format.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using Testing::Data_Job;
using Testing::Near_Rel;
using Testing::Write_File;

// Points and patterns are counted from 1 here and from 0 in the work arrays, so i and n must be at
// least 1: a 0 would wrap to a huge std::size_t index. The value is the counter number the reader
// stores beside each point.
int W(Data_Job& j, int i, int n = 1) { return j.job.work.point.IWW(std::size_t(i - 1), std::size_t(n - 1)); }
bool Has(const std::string& all, const std::string& part) { return all.find(part) != std::string::npos; }

// Collects the reference rows of the kind "read" by fixture name, as pairs of x and y in file
// order. That order matters, since the test compares row i with point i + 1. If the reference file
// cannot be opened the map stays empty, and the ref.at of the test then throws, which gtest
// reports as a failure.
std::map<std::string, std::vector<std::array<double, 2>>> Xyconv_Rows() {
    std::map<std::string, std::vector<std::array<double, 2>>> rows;
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/data_reader_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind, name;
        std::array<double, 2> v{};
        // The extractions come first in the condition, so a line with fewer than four fields, or
        // with text where a number belongs, fails there and is passed over without an error. Lines
        // of another kind are dropped by the last test.
        if (s >> kind >> name >> v[0] >> v[1] && kind == "read") rows[name].push_back(v);
    }
    return rows;
}

// The variance rule is checked together with the positions and counts: a count above 1.0e-5 is its
// own variance, and a smaller one gets variance 1. A count of 250 gives V = 250, a count of 0
// gives V = 1.
TEST(Pattern_Formats, UxdXrdmlAndUdfFixturesReadAsXyconvReadsThem) {
    const auto ref = Xyconv_Rows();
    struct Case { const char* fixture; const char* as; int instr; };
    // The fixtures are copied to short names that keep their extension. Instrument code 13 serves
    // both XRDML and UDF here, and CSV and JCP further down, so the extension has to stay when a
    // case is added.
    const Case cases[] = {{"uxd_blank.uxd", "p.uxd", 9},       {"uxd_tab.uxd", "p.uxd", 9},
                          {"uxd_angle.uxd", "p.uxd", 9},       {"uxd_angle_blank.uxd", "p.uxd", 9},
                          {"uxd_cps.uxd", "p.uxd", 9},         {"one_scan.xrdml", "p.xrdml", 13},
                          {"three_scans.xrdml", "p.xrdml", 13}, {"scan.udf", "p.udf", 13}};
    for (const Case& c : cases) {
        // A new job for each case, so that no count, step or temperature left by the fixture
        // before can satisfy the checks of this one.
        Data_Job j;
        j.Copy_Fixture(c.fixture, c.as);
        j.Data_File(1, c.as, c.instr);
        ASSERT_EQ(j.Read(), "") << c.fixture;
        const auto& pts = ref.at(c.fixture);
        // This has to be an ASSERT: the loop below takes its length from the reference rows, and
        // with fewer points read it would compare against array places the reading did not fill.
        ASSERT_EQ(j.S().NPTS, int(pts.size())) << c.fixture;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            EXPECT_TRUE(Near_Rel(j.X(int(i) + 1), pts[i][0], 1.0e-6)) << c.fixture << " x " << i;
            EXPECT_TRUE(Near_Rel(j.Y(int(i) + 1), pts[i][1], 1.0e-6)) << c.fixture << " y " << i;
            EXPECT_FLOAT_EQ(j.V(int(i) + 1), pts[i][1] > 1.0e-5 ? float(pts[i][1]) : 1.0f) << c.fixture << i;
        }
        EXPECT_EQ(j.S().CONST_STEP, 1) << c.fixture;
    }
    // A second reading of one scan for the values that the reference rows do not carry: the
    // temperature and the step.
    Data_Job j;
    j.Copy_Fixture("one_scan.xrdml", "p.xrdml");
    j.Data_File(1, "p.xrdml", 13);
    ASSERT_EQ(j.Read(), "");
    EXPECT_FLOAT_EQ(j.D().TSAMP, 295.5f);
    EXPECT_FLOAT_EQ(j.P().Step, 1.0f);
}

// The numpy cases of tools/gen_data_layout_cases.py: each pattern of a
// fixture read in turn through the open file.
TEST(Pattern_Formats, LayoutsAgreeWithNumpy) {
    // The heading values expected for one pattern, in the order in which they stand on a "pattern"
    // line after the file name and the pattern number.
    struct Pattern_Row { int npts; float thmin, step, thmax, varfac; };
    // Both maps are keyed by file name and then by the pattern number counted from 1, the same n
    // that is later passed to Read.
    std::map<std::string, std::map<int, Pattern_Row>> patterns;
    std::map<std::string, std::map<int, std::vector<std::array<double, 3>>>> points;
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/data_layout_reference.txt");
    // The first three fields are common to both kinds of line: kind, file and pattern number. A
    // line of another kind, such as a remark, matches neither branch and leaves the maps as they
    // are.
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string kind, file;
        int n = 0;
        s >> kind >> file >> n;
        if (kind == "pattern") {
            Pattern_Row r{};
            s >> r.npts >> r.thmin >> r.step >> r.thmax >> r.varfac;
            patterns[file][n] = r;
        } else if (kind == "point") {
            // The point index is read only to step over it. Points are appended as they come, so
            // the reference file has to list them in rising order for the comparison with point i
            // + 1 to hold.
            int i = 0;
            std::array<double, 3> v{};
            s >> i >> v[0] >> v[1] >> v[2];
            points[file][n].push_back(v);
        }
    }
    struct Case { const char* file; int instr; std::vector<int> jobs; };
    // The length of jobs is the number of patterns taken from the file, and its entries are the
    // Job values by pattern. In banks.gsa two patterns with Job -1 are followed by one with Job 0,
    // so one file is read under both settings.
    const Case cases[] = {{"multibank.his", 14, {-1, -1}}, {"banks.gsa", 12, {-1, -1, 0}}, {"segmented.dat", -4, {0}}};
    for (const Case& c : cases) {
        const int np = int(c.jobs.size());
        // A file name absent from the reference file makes operator[] insert an empty map, whose
        // size 0 differs from np. The case then fails here and does not pass with nothing
        // compared.
        ASSERT_EQ(int(patterns[c.file].size()), np) << c.file;
        Data_Job j;
        j.Set_Patterns(np);
        j.Copy_Fixture(c.file, c.file);
        // File name, instrument code and Job are set for all patterns before the first is read.
        // The loop after this one reads them in rising order, which the banks of a shared file
        // depend on: pattern n is compared with bank n.
        for (int n = 1; n <= np; ++n) {
            j.Data_File(n, c.file, c.instr);
            j.P(n).Job = c.jobs[std::size_t(n - 1)];
        }
        for (int n = 1; n <= np; ++n) {
            ASSERT_EQ(j.Read(n), "") << c.file << " " << n << j.Messages();
            const Pattern_Row& r = patterns[c.file][n];
            const auto& pts = points[c.file][n];
            ASSERT_EQ(j.S(n).NPTS, r.npts) << c.file << " " << n;
            EXPECT_TRUE(Near_Rel(j.P(n).Thmin, r.thmin, 1.0e-6)) << c.file << " " << n;
            EXPECT_TRUE(Near_Rel(j.P(n).Step, r.step, 1.0e-5)) << c.file << " " << n << " " << j.P(n).Step;
            EXPECT_TRUE(Near_Rel(j.P(n).Thmax, r.thmax, 1.0e-6)) << c.file << " " << n;
            EXPECT_TRUE(Near_Rel(j.D(n).VARFAC, r.varfac, 2.0e-5)) << c.file << " " << n << " " << j.D(n).VARFAC;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const int k = int(i) + 1;
                EXPECT_TRUE(Near_Rel(j.X(k, n), pts[i][0], 1.0e-6)) << c.file << " " << n << " x " << k;
                EXPECT_TRUE(Near_Rel(j.Y(k, n), pts[i][1], 2.0e-5)) << c.file << " " << n << " y " << k << " " << j.Y(k, n);
                EXPECT_TRUE(Near_Rel(j.V(k, n), pts[i][2], 2.0e-5)) << c.file << " " << n << " var " << k << " " << j.V(k, n);
            }
        }
    }
}

// ---- multi-bank time of flight --------------------------------------------------

std::string Bank(const std::string& head, const std::vector<std::array<float, 3>>& pts) {
    // Builds a bank as its heading line followed by one line for each point, with x, y and
    // deviation in fields of 10 columns. The point {1000, 2, 0.1} becomes 1000.00, 2.000 and
    // 0.100, each padded to the left. An empty list leaves only the heading.
    std::string s = head + "\n";
    for (const auto& p : pts) s += Fmt_F(p[0], 10, 2) + Fmt_F(p[1], 10, 3) + Fmt_F(p[2], 10, 3) + "\n";
    return s;
}

// Three patterns share one file and take one bank each, in order. The middle pattern uses the code
// -14 between two with 14, so both signs have to go on in the same file, and the remark line after
// bank 2 must be neither a point nor the start of a bank.
TEST(Pattern_Formats, MultibankHeadingAndOneBankPerPattern) {
    Data_Job j;
    j.Set_Patterns(3);
    const std::string heading = "Nickel at T=295.0K\nInstrument: ABC\nRun number : ABC56789\n";
    Write_File("p.his", heading + Bank("BANK 1", {{1000, 2, 0.1f}, {1010, 3, 0.1f}}) +
                            Bank("BANK 2", {{2000, 5, 0.2f}, {2010, 6, 0.2f}, {2030, 7, 0.2f}}) + "! last\n" +
                            Bank("BANK 3", {{3000, 1, 0}, {3010, 1, 0}}));
    // The three names are in place before any reading starts, as in the numpy cases above.
    for (int n = 1; n <= 3; ++n) j.Data_File(n, "p.his", n == 2 ? -14 : 14);
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(j.Read(n), "") << n;
    EXPECT_FLOAT_EQ(j.D().TSAMP, 295.0f);
    // The run number is what follows the instrument name: ABC56789 with the instrument ABC leaves
    // 56789.
    EXPECT_EQ(j.D().NUMOR, 56789);
    // The default factor 1000: y 2 and 3 with sigma 0.1.
    EXPECT_FLOAT_EQ(j.Y(1), 2000.0f);
    // The deviation takes the factor before it is squared: 0.1 * 1000 = 100, and 100^2 = 10000 is
    // the variance of point 1.
    EXPECT_FLOAT_EQ(j.Y(2), 3000.0f);
    EXPECT_FLOAT_EQ(j.V(1), 10000.0f);
    // The counter number follows Y / VAR but does not fall below 1: here 2000 / 10000 = 0.2, and
    // the stored number is 1.
    EXPECT_EQ(W(j, 1), 1);
    EXPECT_EQ(j.S(1).CONST_STEP, 0);
    EXPECT_EQ(j.S(2).NPTS, 3);
    // With unequal distances the step is the mean one: (2030 - 2000) / 2 = 15, from the distances
    // 10 and 20.
    EXPECT_FLOAT_EQ(j.P(2).Step, 15.0f);
    EXPECT_FLOAT_EQ(j.X(3, 2), 2030.0f);
    // Bank 3 has no deviations: VAR = Y.
    EXPECT_FLOAT_EQ(j.V(1, 3), j.Y(1, 3));
    const std::string out = j.Out();
    EXPECT_TRUE(Has(out, " -> Temperature read in Kelvin:  295.00"));
    // The first and the last place of the text are the same when it occurs no more than once, so
    // the title is not printed again for the second and third bank.
    EXPECT_EQ(out.find(" -> Title: "), out.rfind(" -> Title: "));
    EXPECT_TRUE(Has(out, "Warning! Problem reading variances!"));
    EXPECT_TRUE(Has(out, "    Maximum R-expected: "));
    // Counts far above their variance (9E6 over 2.5E-5): the counter number
    // is held within an int.
    Data_Job k;
    Write_File("q.his", "title\nBANK 1\n1000 9e3 5e-6\n1010 2 0.01\n");
    k.Data_File(1, "q.his", 14);
    ASSERT_EQ(k.Read(), "");
    // The ratio 9E6 / 2.5E-5 is 3.6E11, far above the 2147483647 that a 32-bit int can hold.
    // Converting it unbounded would be undefined, and the stored number stops at 2000000000.
    EXPECT_EQ(W(k, 1), 2000000000);
    EXPECT_EQ(W(k, 2), 20);  // 2000 over 10^2
}

// With RALF each count is divided by the distance to the next x, so the last line only closes the
// channel before it and three lines give two points. With the factor 1000, y becomes 2 * 1000 / 10
// = 200 and 3 * 1000 / 20 = 150.
TEST(Pattern_Formats, MultibankRalfBinningGivesCountsPerMicrosecond) {
    Data_Job j;
    Write_File("p.his", "title\nBANK 1 RALF\n1000 2 0.1\n1010 3 0.1\n1030 4 0.1\n");
    j.Data_File(1, "p.his", 14);
    ASSERT_EQ(j.Read(), "");
    ASSERT_EQ(j.S().NPTS, 2);
    EXPECT_FLOAT_EQ(j.Y(1), 200.0f);
    EXPECT_FLOAT_EQ(j.Y(2), 150.0f);
    // The deviation is scaled as the count is: (0.1 * 1000 / 10)^2 = 100 for the first channel and
    // (0.1 * 1000 / 20)^2 = 25 for the second. The counter numbers below are then 200 / 100 = 2
    // and 150 / 25 = 6.
    EXPECT_FLOAT_EQ(j.V(1), 100.0f);
    EXPECT_FLOAT_EQ(j.V(2), 25.0f);
    EXPECT_EQ(W(j, 1), 2);
    EXPECT_EQ(W(j, 2), 6);
    // The mean step of the points kept.
    EXPECT_FLOAT_EQ(j.P().Step, 10.0f);
    // The flag is still set when the reading is over, so code that runs after it can tell that the
    // counts were divided by the channel width.
    EXPECT_TRUE(j.job.data.reader.RALF_MODE);
}

// ---- GSAS -----------------------------------------------------------------------

std::string Pairs(const std::vector<std::pair<int, float>>& p) {
    // Writes (counter, count) pairs in fields of 2 and 6 columns, ten pairs to a line of 80
    // columns. A negative counter is written as two blanks, which is how the tests make a counter
    // that is not given.
    std::string s;
    for (std::size_t i = 0; i < p.size(); ++i) {
        s += (p[i].first < 0 ? std::string("  ") : Fmt_I(p[i].first, 2)) + Fmt_F(p[i].second, 6, 0);
        // The line ends after the tenth pair or after the last one, whichever comes first. Twenty
        // pairs therefore give exactly two lines with no empty third, which matters because a
        // blank line among the data is refused in several layouts.
        if (i % 10 == 9 || i + 1 == p.size()) s += "\n";
    }
    return s;
}
// Writes plain values in fields of 8 columns, ten to a line, with the same rule for the line end.
// For ESD data the caller alternates count and deviation, so one line then holds five points.
std::string Tens(const std::vector<float>& v) {
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) {
        s += Fmt_F(v[i], 8, 2);
        if (i % 10 == 9 || i + 1 == v.size()) s += "\n";
    }
    return s;
}

// The blocks take the bank types one by one, because each derives the variance in its own way:
// count over counter for STD, squared deviation for ESD, and squared deviation with or without the
// channel width for ALT.
TEST(Pattern_Formats, GsasStandardEsdAndAltBanks) {
    {  // STD, constant wavelength: hundredths of a degree; a blank counter counts 1.
        Data_Job j;
        // On the bank line, 3 is the number of points, 1 the number of data lines, 1000 the first
        // position and 2 the step. In hundredths of a degree that is 10.00 and 0.02. The pairs
        // give the variances 100 / 2 = 50, 1 / 2 = 0.5 for the zero count, and 50 / 1 = 50 for the
        // blank counter.
        Write_File("p.gsa", "title\nline 2\nline 3\nline 4\nBANK 1 3 1 CONST 1000 2 0 0\n" +
                                Pairs({{2, 100}, {2, 0}, {-1, 50}}));
        j.Data_File(1, "p.gsa", 12);
        ASSERT_EQ(j.Read(), "");
        EXPECT_EQ(j.S().NPTS, 3);
        EXPECT_FLOAT_EQ(j.P().Thmin, 10.0f);
        EXPECT_FLOAT_EQ(j.P().Step, 0.02f);
        EXPECT_FLOAT_EQ(j.V(1), 50.0f);
        // A zero count stays 0, with the variance of one count.
        EXPECT_FLOAT_EQ(j.Y(2), 0.0f);
        EXPECT_FLOAT_EQ(j.V(2), 0.5f);
        EXPECT_EQ(W(j, 3), 1);
        EXPECT_FLOAT_EQ(j.V(3), 50.0f);
        EXPECT_TRUE(Has(j.Out(), "    line 4\n    BANK 1"));
        // The word BANK itself is not counted: 1, 3, 1, CONST, 1000, 2, 0 and 0 make eight items.
        EXPECT_TRUE(Has(j.Out(), " => Number of items read in BANK line:  8"));
    }
    {  // ESD: variances are the squared deviations.
        Data_Job j;
        // The four values are two points, 100 with deviation 10 and 400 with deviation 20, so the
        // variances are 10^2 = 100 and 20^2 = 400.
        Write_File("p.gsa", "BANK 1 2 1 CONST 1000 2 0 0 ESD\n" + Tens({100, 10, 400, 20}));
        j.Data_File(1, "p.gsa", 12);
        ASSERT_EQ(j.Read(), "");
        EXPECT_FLOAT_EQ(j.V(1), 100.0f);
        EXPECT_FLOAT_EQ(j.V(2), 400.0f);
        EXPECT_FLOAT_EQ(j.D().VARFAC, 1.0f);
    }
    // ALT: times of flight 32 times microseconds, four triplets of 20 columns.
    const std::string alt = "   32000 2.0000.1000   32320 3.0000.1000   32960 4.0000.1000   33600 5.0000.1000\n";
    {  // RALF: 1000 y / width; the last channel dropped.
        Data_Job j;
        // The fields of alt touch each other, as in 2.0000.1000, so they can only be told apart by
        // their columns: 8 for the time, 7 for y and 5 for the deviation. The times become 32000 /
        // 32 = 1000, then 1010, 1030 and 1050. The widths 10 and 20 give y = 200 and 150, and the
        // variance of point 2 is (0.1 * 1000 / 20)^2 = 25.
        Write_File("p.gsa", "BANK 1 4 1 RALF 32000 320 0 0 ALT\n" + alt);
        j.Data_File(1, "p.gsa", 12);
        j.P().Job = -1;
        ASSERT_EQ(j.Read(), "");
        ASSERT_EQ(j.S().NPTS, 3);
        EXPECT_EQ(j.S().CONST_STEP, 0);
        EXPECT_FLOAT_EQ(j.X(1), 1000.0f);
        EXPECT_FLOAT_EQ(j.Y(1), 200.0f);
        EXPECT_FLOAT_EQ(j.Y(2), 150.0f);
        EXPECT_FLOAT_EQ(j.V(2), 25.0f);
        EXPECT_FLOAT_EQ(j.P().Thmin, 1000.0f);
        // The step is 10, that is 320 / 32, and not the mean distance of the kept points, which is
        // (1030 - 1000) / 2 = 15.
        EXPECT_FLOAT_EQ(j.P().Step, 10.0f);
        EXPECT_FLOAT_EQ(j.P().Thmax, 1030.0f);
    }
    {  // CONST: first position and step divided by 32 as the times are.
        Data_Job j;
        // The same four triplets with CONST are not divided by the channel width, so the fourth
        // channel stays: y is 5 as written and the variance is 0.1^2 = 0.01. Position and step are
        // 32000 / 32 = 1000 and 320 / 32 = 10.
        Write_File("p.gsa", "BANK 1 4 1 CONST 32000 320 0 0 ALT\n" + alt);
        j.Data_File(1, "p.gsa", 12);
        j.P().Job = -1;
        ASSERT_EQ(j.Read(), "");
        EXPECT_EQ(j.S().NPTS, 4);
        EXPECT_FLOAT_EQ(j.P().Thmin, j.X(1));
        EXPECT_FLOAT_EQ(j.P().Step, 10.0f);
        EXPECT_FLOAT_EQ(j.Y(4), 5.0f);
        EXPECT_FLOAT_EQ(j.V(4), 0.01f);
    }
}

// Checks that each pattern gets its own bank of a shared file, and that a window on one pattern
// cuts its points without touching the others. The count in bank b is b itself, so a bank taken
// for the wrong pattern shows at once.
TEST(Pattern_Formats, GsasBanksOfOneFileAndTheTofWindow) {
    Data_Job j;
    j.Set_Patterns(3);
    std::string file = "a GSAS file\n";
    for (int b = 1; b <= 3; ++b) {
        file += "BANK " + std::to_string(b) + " 12 3 CONST " + std::to_string(1000 * b) + " 100 0 0 ESD\n";
        // Five pairs to a line and the rest on the last one: 12 points make lines of 5, 5 and 2,
        // which agrees with the 3 data lines announced in the bank heading.
        for (int i = 0; i < 12; ++i) file += Fmt_F(float(b), 8, 2) + Fmt_F(1.0, 8, 2) + (i % 5 == 4 || i == 11 ? "\n" : "");
    }
    Write_File("p.gsa", file);
    for (int n = 1; n <= 3; ++n) {
        j.Data_File(n, "p.gsa", 12);
        j.P(n).Job = -1;
    }
    // Index 2 is pattern 3, as this array counts from 0. The lower limit 3150 lies between two
    // channels, so the first point kept is 3200. The upper limit 3800 falls on a channel, which is
    // kept: 3200, 3300 and so on to 3800 are 7 points.
    j.job.irf.pattern[2].TOF_Min_i = 3150.0f;
    j.job.irf.pattern[2].TOF_Max_i = 3800.0f;
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(j.Read(n), "") << n;
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(j.S(n).NPTS, 12) << n;
        EXPECT_FLOAT_EQ(j.P(n).Thmin, 1000.0f * n) << n;
        EXPECT_FLOAT_EQ(j.Y(12, n), float(n)) << n;
    }
    // Bank 3 from 3000 by 100: 3200 to 3800 kept.
    EXPECT_EQ(j.S(3).NPTS, 7);
    EXPECT_FLOAT_EQ(j.P(3).Thmin, 3200.0f);
    EXPECT_FLOAT_EQ(j.P(3).Thmax, 3800.0f);
    EXPECT_FLOAT_EQ(j.Y(1, 3), 3.0f);
    // The heading belongs to the file and not to the bank, so three readings may print it no more
    // than once.
    EXPECT_EQ(j.Out().find("Heading of GSAS file"), j.Out().rfind("Heading of GSAS file"));
}

// ---- errors, early ends and the limit --------------------------------------------

TEST(Pattern_Formats, ErrorsNameTheFileAndTheLimitStopsEveryReader) {
    // The field stop is a part of the expected text, looked for in the messages and the stop
    // together, because a cause may be written to the messages while the stop itself says
    // something more general. The field max_point is the point limit the job is made with.
    struct Case { const char* what; const char* name; std::string text; int instr; int max_point; const char* stop; };
    const std::string uxd = "_DRIVE=COUPLED\n_START=10\n_STEPSIZE=0.02\n";
    // The range 5.00 to 5.16 by 0.02 holds 0.16 / 0.02 + 1 = 9 points. That is above the limit of
    // 7 in one case, and in the other one more than the eight counts on the first data line, so
    // the reader must go on to the unreadable line.
    const std::string udf = "DataAngleRange,   5.0000,   5.1600,/\nScanStepSize,    0.020,/\nRawScan\n";
    // The limit is met in two ways, and both are needed. A heading may announce too many points
    // before any is stored, as _STEPCOUNT=4 with a limit of 3, or 10 to 20 by 1, which is 11
    // points, with a limit of 10. Without such a count, the data themselves run over, as the
    // fourth UXD value does.
    const std::vector<Case> cases = {
        {"GSAS without a bank line", "p.gsa", "1\n2\n3\n4\n5\n6\n7\nBANK 1 2 1 CONST 1 1 0 0\n", 12, 100,
         " => Error in the input GSAS-file: BANK not found!"},
        {"GSAS bank line of 5 items", "p.gsa", "BANK 1 2 1 CONST 1\n", 12, 100, "has 5 items"},
        {"GSAS data type", "p.gsa", "BANK 1 2 1 CONST 1 1 0 0 XYZ\n", 12, 100, "Unknown data type \"XYZ\""},
        {"GSAS STD with RALF", "p.gsa", "BANK 1 2 1 RALF 1 1 0 0\n", 12, 100, "Only BINTYP=CONST is allowed for standard data"},
        {"GSAS ALT with LOG", "p.gsa", "BANK 1 2 1 LOG 1 1 0 0 ALT\n", 12, 100, "Only BINTYP=RALF or CONST"},
        {"GSAS beyond MaxPOINT", "p.gsa", "BANK 1 11 2 CONST 1 1 0 0\n", 12, 10, " Too many points"},
        {"multi-bank one point", "p.his", "t\nBANK 1\n1000 5 1\n", 14, 100, "holds 1 usable point"},
        {"multi-bank text field", "p.his", "t\nBANK 1\n1000 5 1\n1010 five 1\n", 14, 100, " Program interrupted"},
        {"multi-bank beyond MaxPOINT", "p.his", "t\nBANK 1\n1 1 1\n2 1 1\n3 1 1\n", 14, 2, " Too many points"},
        {"UXD without data", "p.uxd", uxd, 9, 100, " Error on Socabim UXD Intensity file"},
        {"UXD cps without step time", "p.uxd", uxd + "_2THETACPS\n10 5\n", 9, 100, "have no _STEPTIME line"},
        {"UXD step count one beyond", "p.uxd", uxd + "_STEPCOUNT=4\n_COUNTS\n1 2 3\n", 9, 3, " Too many points"},
        {"UXD data beyond MaxPOINT", "p.uxd", uxd + "_COUNTS\n1 2 3\n4\n", 9, 3, " Too many points"},
        {"XRDML one point", "p.xrdml",
         "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n<endPosition>20</endPosition>\n"
         "<intensities unit=\"counts\">5</intensities>\n", 13, 100, "it has no step"},
        {"XRDML split intensities", "p.xrdml",
         "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n<endPosition>20</endPosition>\n"
         "<intensities unit=\"counts\">5 6\n7</intensities>\n", 13, 100, " Program interrupted"},
        {"XRDML beyond MaxPOINT", "p.xrdml",
         "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n<endPosition>20</endPosition>\n"
         "<intensities unit=\"counts\">5 6 7 8</intensities>\n", 13, 3, " Too many points"},
        {"UDF beyond MaxPOINT", "p.udf", udf, 13, 7, " Too many points"},
        {"UDF last line unreadable", "p.udf", udf + "       1,       2,       3,       4,       5,       6,       7,       8,\n   x\n", 13, 100, "Unreadable last line"},
        {"CSV beyond MaxPOINT", "p.csv", "No. of points,4\n[Scan points]\n", 13, 3, " Too many points"},
        {"JCP without end", "p.jcp", "## NPOINTS=1\n## XYDATA= X++<Y..Y>\n   10.000     100.000\n", 13, 100, "JCP-DATA file: end of file!"},
        {"JCP beyond MaxPOINT", "p.jcp", "## NPOINTS=6\n## XYDATA= X++<Y..Y>\n", 13, 5, " Too many points"},
        {"format -4 of another date", "p.dat", "JAN90 title\n", -4, 100, "When was this data taken. OCT85,FEB86 or AUG86 ?"},
        {"format 1 beyond MaxPOINT", "p.dat", "10 1 20\n", 1, 10, " Too many points"},
        {"format 6 unreadable pairs", "p.dat", "t\n                   0.1\n  10.000\n   1000.      0.\n xx\n", 6, 1000, " Error on Intensity file"},
    };
    for (const Case& c : cases) {
        Data_Job j(c.max_point);
        Write_File(c.name, c.text);
        j.Data_File(1, c.name, c.instr);
        const std::string stop = j.Read();
        // Messages and stop are joined before the search, so a case does not depend on which of
        // the two carries the text. The file name on the next line is required in the same way.
        EXPECT_TRUE(Has(j.Messages() + stop, c.stop)) << c.what << ": " << stop;
        EXPECT_TRUE(Has(j.Messages() + stop, c.name)) << c.what << ": " << j.Messages();
        // The number of points must stay within the limit even after a stop, since other code may
        // use it as the bound of the work arrays.
        EXPECT_LE(j.S().NPTS, c.max_point) << c.what;
    }
}

// A file that ends before its announced count is accepted with the points it has, as long as
// nothing readable follows the place where the data stop. The test after this one holds the
// opposite rule: the same kind of unreadable line with data behind it is refused.
TEST(Pattern_Formats, EarlyEndsKeepThePointsReadWithAWarning) {
    struct Case { const char* what; const char* name; std::string text; int instr; int npts; const char* warning; };
    // The announced counts are either given outright or follow from the range: the UDF heading
    // 5.00 to 5.30 by 0.02 means 0.30 / 0.02 + 1 = 16 points, of which one line of eight is there.
    // The UXD text has no count at all, so its warning gives only the 3 points read.
    const std::vector<Case> cases = {
        {"GSAS bank of 25 channels in two lines", "p.gsa", "BANK 1 25 3 CONST 1000 2 0 0\n" + Pairs(std::vector<std::pair<int, float>>(20, {1, 7.0f})),
         12, 20, "20 of 25 points read"},
        {"CSV of 4 points with 2", "p.csv", "No. of points,4\n[Scan points]\nAngle,Intensity\n10.00,100\n10.02,0\n", 13, 2,
         "2 of 4 points read"},
        {"JCP of 7 points with one line", "p.jcp",
         "## NPOINTS=7\n## DELTAX=0.02\n## XYDATA= X++<Y..Y>\n   10.000     100.000     101.000     102.000     103.000     104.000\n## END=\n",
         13, 5, "5 of 7 points read"},
        {"UDF of 16 counts with 8", "p.udf", "DataAngleRange,   5.0000,   5.3000,/\nScanStepSize,    0.020,/\nRawScan\n"
         "       1,       2,       3,       4,       5,       6,       7,       8,\n", 13, 8, "8 of 16 points read"},
        {"format 7 of 6 triplets with 5", "p.dat", "    6  295.0 title\n" + [] {
             // Five triplets of x, intensity and deviation on one line, in fields of 7, 8 and 5
             // columns with a blank after each, so a triplet takes 23 columns.
             std::string l;
             for (int i = 0; i < 5; ++i) l += Fmt_F(10.0 + 0.1 * i, 7, 2) + " " + Fmt_F(100.0, 8, 1) + " " + Fmt_F(2.0, 5, 1) + " ";
             return l + "\n";
         }(), 7, 5, "5 of 6 points read"},
        {"UXD with a text trailer", "p.uxd", "_START=10\n_STEPSIZE=0.02\n_COUNTS\n1 2 3\nend of data\n\n", 9, 3, "3 points read"},
        // The end each format gives its data: the next bank, a closing
        // keyword, a trailer with nothing readable after it.
        {"GSAS bank cut by the next bank", "p.gsa", "BANK 1 25 3 CONST 1000 2 0 0\n" + Pairs(std::vector<std::pair<int, float>>(20, {1, 7.0f})) +
         "BANK 2 10 1 CONST 1000 2 0 0\n" + Pairs(std::vector<std::pair<int, float>>(10, {1, 7.0f})), 12, 20, "20 of 25 points read"},
        {"format 7 with a trailer", "p.dat", "   10  295.0 title\n" + [] {
             // The same five triplets, now followed by a text line and an empty line. Neither
             // holds data, so they count as the end of the scan and not as damage.
             std::string l;
             for (int i = 0; i < 5; ++i) l += Fmt_F(10.0 + 0.1 * i, 7, 2) + " " + Fmt_F(100.0, 8, 1) + " " + Fmt_F(2.0, 5, 1) + " ";
             return l + "\nend of the scan\n\n";
         }(), 7, 5, "5 of 10 points read"},
        {"CSV with a trailer", "p.csv", "No. of points,4\n[Scan points]\nAngle,Intensity\n10.00,100\n10.02,0\n[End]\n", 13, 2,
         "2 of 4 points read"},
        {"JCP cut by its closing keyword", "p.jcp",
         "## NPOINTS=12\n## DELTAX=0.02\n## XYDATA= X++<Y..Y>\n   10.000     100.000     101.000     102.000     103.000     104.000\n"
         "## END=\n", 13, 5, "5 of 12 points read"},
    };
    for (const Case& c : cases) {
        Data_Job j;
        Write_File(c.name, c.text);
        j.Data_File(1, c.name, c.instr);
        // An empty text means that the reading ended normally; a shortfall must only warn. The
        // messages are added to the failure text because they hold the reason.
        ASSERT_EQ(j.Read(), "") << c.what << j.Messages();
        EXPECT_EQ(j.S().NPTS, c.npts) << c.what;
        EXPECT_TRUE(Has(j.Messages(), c.warning) && Has(j.Messages(), c.name)) << c.what << ": " << j.Messages();
    }
}

// A record that does not read with data after it is damaged, not the end:
// refused at its line, naming the file, in every layout that reads records
// to a count or to the end of the file.
TEST(Pattern_Formats, ADamagedRecordBeforeMoreDataIsRefusedAtItsLine) {
    // The field line is the place of the damaged record in the file, counted from 1 with the
    // heading lines included. In the GSAS cases the bank line is 1, the first full record 2 and
    // the damaged one 3.
    struct Case { const char* what; const char* name; std::string text; int instr; int job; int line; };
    // One full GSAS record, used before and after the damage. The one after it is what makes the
    // bad record damage and not the end of the data.
    const std::string ten = Pairs(std::vector<std::pair<int, float>>(10, {1, 7.0f}));
    std::string triplets;
    for (int i = 0; i < 5; ++i) triplets += Fmt_F(10.0 + 0.1 * i, 7, 2) + " " + Fmt_F(100.0, 8, 1) + " " + Fmt_F(2.0, 5, 1) + " ";
    // The range 5.00 to 5.46 by 0.02 is 24 points, or three lines of eight. The short line with
    // the word in it comes second, so the count is not yet reached when it is read.
    const std::string udf = "DataAngleRange,   5.0000,   5.4600,/\nScanStepSize,    0.020,/\nRawScan\n";
    const std::string eight = "       1,       2,       3,       4,       5,       6,       7,       8,\n";
    // The damage is of several kinds: a word, a letter O in place of a zero (1O0 and 1O5), the
    // text nan, and 1e39, which is a valid number but beyond the largest float of about 3.4e38.
    // Each has to be refused, not stored as a partly read or infinite value.
    const std::vector<Case> cases = {
        {"GSAS STD, a word", "p.gsa", "BANK 1 30 3 CONST 1000 2 0 0\n" + ten + " 1  7. xx\n" + ten, 12, 0, 3},
        {"GSAS STD, beyond single precision", "p.gsa", "BANK 1 30 3 CONST 1000 2 0 0\n" + ten + " 1 1e39\n" + ten, 12, 0, 3},
        {"GSAS STD time of flight", "p.gsa", "BANK 1 30 3 CONST 1000 2 0 0\n" + Tens({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + "     4.0    five\n" + Tens({4, 5, 6}), 12, -1, 3},
        {"GSAS ESD", "p.gsa", "BANK 1 15 3 CONST 1000 2 0 0 ESD\n" + Tens({100, 10, 100, 10, 100, 10, 100, 10, 100, 10}) +
         "   100.0   ten\n" + Tens({100, 10, 100, 10, 100, 10, 100, 10, 100, 10}), 12, 0, 3},
        {"GSAS ALT", "p.gsa", "BANK 1 8 2 RALF 32000 320 0 0 ALT\n       x 2.0000.1000\n   32000 2.0000.1000\n", 12, -1, 2},
        {"format 7", "p.dat", "   15  295.0 title\n" + triplets + "\n" + "  10.50     nan   2.0\n" + triplets + "\n", 7, 0, 3},
        {"UDF", "p.udf", udf + eight + "       1,       2,  three,\n" + eight + eight, 13, 0, 5},
        {"CSV", "p.csv", "No. of points,4\n[Scan points]\nAngle,Intensity\n10.00,100\n10.02,1O0\n10.04,50\n", 13, 0, 5},
        {"JCP", "p.jcp",
         "## NPOINTS=11\n## DELTAX=0.02\n## XYDATA= X++<Y..Y>\n   10.000     100.000     101.000     102.000     103.000     104.000\n"
         "   10.100     1O5.000\n   10.200     100.000     101.000     102.000     103.000     104.000\n## END=\n", 13, 0, 5},
        {"UXD", "p.uxd", "_START=10\n_STEPSIZE=0.02\n_COUNTS\n1 2 3\nend of data\n4 5\n", 9, 0, 5},
        {"UXD separated", "p.uxd", "_START=10\n_STEPSIZE=0.02\n_COUNTS\n1;2;3\n4;x;6\n\n7;8;9\n", 9, 0, 5},
    };
    for (const Case& c : cases) {
        Data_Job j;
        Write_File(c.name, c.text);
        j.Data_File(1, c.name, c.instr);
        // Job chooses how a GSAS bank is read, so it must be set before Read. The cases with -1
        // are the time-of-flight ones.
        j.P().Job = c.job;
        const std::string stop = j.Read();
        EXPECT_TRUE(Has(stop, "Unreadable record in line " + std::to_string(c.line) + " of the data file " + c.name))
            << c.what << ": " << stop << j.Messages();
    }
}

// ---- UXD, UDF, CSV, JCP edge cases ------------------------------------------------

TEST(Pattern_Formats, UxdHeadingAndLayouts) {
    // A negative tsamp means that the temperature is not checked in that case, because its text
    // does not mention one. A value of 0 is a real expectation.
    struct Case { const char* what; std::string text; std::vector<float> y; float thmin; float tsamp; };
    // The first 2THETA case takes 12 from the line with the blank although _2THETA=10 follows it.
    // With counts per second the step time 2.0 turns 5 and 7 into 10 and 14. After _COUNTS=2 the
    // next line is passed over and the data begin at "0 3".
    const std::vector<Case> cases = {
        {"heading of three values", "_START=10.000\n_STEPSIZE=0.020\n_STEPCOUNT=5\n_COUNTS\n10 20 30 40 50\n",
         {10, 20, 30, 40, 50}, 10.0f, -1.0f},
        {"2THETA with a blank in column 7", "2THETA =12.000\n_2THETA=10.000\n_STEPSIZE=0.02\n_COUNTS\n1 2\n", {1, 2}, 12.0f, -1.0f},
        {"counts per second by the step time", "_STEPTIME=2.0\n_START=10\n_STEPSIZE=0.02\n_2THETACPS\n10.00,5\n10.02,7\n",
         {10, 14}, 10.0f, -1.0f},
        {"separated pairs", "_START=1\n_STEPSIZE=1\n_COUNTS\n1;2\n3;4\n", {1, 2, 3, 4}, 1.0f, -1.0f},
        {"data keyword with = skips a line", "_START=1\n_STEPSIZE=1\n_COUNTS=2\nskipped\n0 3\n", {0, 3}, 1.0f, -1.0f},
        {"TSAMP anywhere", "; at TSAMP 295.0 K\n_START=1\n_STEPSIZE=1\n_COUNTS\n1 2\n", {1, 2}, 1.0f, 295.0f},
        {"TSAMP without a number", "; TSAMP = 295\n_START=1\n_STEPSIZE=1\n_COUNTS\n1 2\n", {1, 2}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Data_Job j;
        // The temperature starts at 7, which no case expects. The case with TSAMP but no number
        // directly after it expects 0, and so proves that the reader wrote the value and did not
        // just leave what was there.
        j.D().TSAMP = 7.0f;
        Write_File("p.uxd", c.text);
        j.Data_File(1, "p.uxd", 9);
        ASSERT_EQ(j.Read(), "") << c.what;
        ASSERT_EQ(j.S().NPTS, int(c.y.size())) << c.what;
        for (std::size_t i = 0; i < c.y.size(); ++i) {
            EXPECT_FLOAT_EQ(j.Y(int(i) + 1), c.y[i]) << c.what;
            EXPECT_FLOAT_EQ(j.V(int(i) + 1), c.y[i] > 0 ? c.y[i] : 1.0f) << c.what;
        }
        EXPECT_FLOAT_EQ(j.P().Thmin, c.thmin) << c.what;
        if (c.tsamp >= 0) {
            EXPECT_FLOAT_EQ(j.D().TSAMP, c.tsamp) << c.what;
        }
    }
    // The limit equals the number of points, 5, so this guards the edge: a full array is allowed
    // and only a sixth point would stop the reading. The last position is 10 + 4 * 0.02 = 10.08,
    // compared with a tolerance because 0.02 has no exact float.
    Data_Job j(5);
    Write_File("p.uxd", "_START=10.000\n_STEPSIZE=0.020\n_STEPCOUNT=5\n_COUNTS\n10 20 30 40 50\n");
    j.Data_File(1, "p.uxd", 9);
    ASSERT_EQ(j.Read(), "");
    EXPECT_NEAR(j.P().Thmax, 10.08f, 1.0e-5);
    EXPECT_NEAR(j.X(5), 10.08f, 1.0e-5);
}

// A long scan whose count comes only from the range: (120 - 5) / 0.02 + 1 = 5751 points. They fill
// 718 lines of eight and a last line of seven, so the reader has to stop inside a record.
TEST(Pattern_Formats, UdfCountsEightToALine) {
    // The job's default limit is 5000 points, too few for this scan.
    Data_Job j(10000);
    std::string text = "SampleIdent,Quartz ,/\nLabdaAlpha1,          1.54060,/\nLabdaAlpha2,1.54439,/\n"
                       "DataAngleRange,   5.0000, 120.0000,/\nScanStepSize,    0.020,/\nRawScan\n";
    for (int l = 0; l < 5751; l += 8) {
        // The counts run from 0 to 96 and start again, which keeps them within 8 columns and makes
        // a shift by one point visible. The last is 5750 % 97 = 27, and the first is 0, which gets
        // variance 1.
        for (int k = l; k < std::min(l + 8, 5751); ++k) text += Fmt_I(k % 97, 8) + ",";
        text += "\n";
    }
    Write_File("p.udf", text);
    j.Data_File(1, "p.udf", 13);
    ASSERT_EQ(j.Read(), "");
    EXPECT_EQ(j.S().NPTS, 5751);
    EXPECT_FLOAT_EQ(j.Y(5751), float(5750 % 97));
    EXPECT_FLOAT_EQ(j.V(1), 1.0f);
    const std::string out = j.Out();
    EXPECT_TRUE(Has(out, " -> Sample Identification: Quartz"));
    EXPECT_TRUE(Has(out, " -> K-Alpha1 wavelength:    1.54060"));
    // The second wavelength stands before column 23.
    EXPECT_FALSE(Has(out, " -> K-Alpha2 wavelength:"));
    EXPECT_TRUE(Has(out, " -> No. of points:  5751"));
    // 20 counts: two lines of eight and one of four.
    Data_Job k;
    Write_File("p.udf", "DataAngleRange,   5.0000,   5.3800,/\nScanStepSize,    0.020,/\nRawScan\n" +
                            std::string(2, ' ') + "\n");
    // The range 5.00 to 5.38 by 0.02 is 0.38 / 0.02 + 1 = 20 points.
    std::string counts = "DataAngleRange,   5.0000,   5.3800,/\nScanStepSize,    0.020,/\nRawScan\n";
    for (int l = 0; l < 3; ++l) {
        // The counts are 1 to 20 in order, so Y(20) = 20 shows that the short third line was read
        // to its end and that no point was lost between lines.
        for (int c = 0; c < (l < 2 ? 8 : 4); ++c) counts += Fmt_I(8 * l + c + 1, 8) + ",";
        counts += "\n";
    }
    Write_File("p.udf", counts);
    k.Data_File(1, "p.udf", 13);
    ASSERT_EQ(k.Read(), "");
    EXPECT_EQ(k.S().NPTS, 20);
    EXPECT_FLOAT_EQ(k.Y(20), 20.0f);
}

TEST(Pattern_Formats, CsvAndJcpPositionsPerPoint) {
    {
        Data_Job j;
        // The angle range and the step alone would give 3 points. The line with the number of
        // points says 4, and the fourth row, at 10.06, is read. That row also has a blank in place
        // of the comma, which the reader accepts.
        Write_File("p.csv", "Title 1,Alumina\nK-Alpha1 wavelength,1.54060\nData angle range,10.0000,10.0400\n"
                            "Scan step size,0.020\nNo. of points,4\n[Scan points]\nAngle,Intensity\n10.00,100\n10.02,0\n"
                            "10.04,50\n10.06 70\n");
        j.Data_File(1, "p.csv", 13);
        ASSERT_EQ(j.Read(), "");
        EXPECT_EQ(j.S().NPTS, 4);
        // The positions come from the rows themselves, so the step is not marked as constant even
        // though these rows are evenly spaced.
        EXPECT_EQ(j.S().CONST_STEP, 0);
        const float x[] = {10.0f, 10.02f, 10.04f, 10.06f}, y[] = {100, 0, 50, 70}, v[] = {100, 1, 50, 70};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(j.X(i + 1), x[i]);
            EXPECT_FLOAT_EQ(j.Y(i + 1), y[i]);
            EXPECT_FLOAT_EQ(j.V(i + 1), v[i]);
        }
        // The title is printed with the comma that stood before it in the file.
        EXPECT_TRUE(Has(j.Out(), " -> Title of data file: ,Alumina"));
        EXPECT_TRUE(Has(j.Out(), " -> K-Alpha1 wavelength:    1.54060"));
    }
    {
        Data_Job j;
        // LASTX is given twice and the later value counts, 10.12, which agrees with 7 points: 10.0
        // + 6 * 0.02. The value 99.0 must not appear in the output at all, as the last check of
        // this block requires.
        Write_File("p.jcp", "## TITLE= corundum\n## FIRSTX= 10.0\n## LASTX=99.0\n## LASTX= 10.12\n## DELTAX= 0.02\n"
                            "## NPOINTS= 7\n## XYDATA= X++<Y..Y>\n"
                            "   10.000     100.000     101.000     102.000     103.000       0.000\n"
                            "   10.100     105.000     106.000\n## END=\n");
        j.Data_File(1, "p.jcp", 13);
        ASSERT_EQ(j.Read(), "");
        ASSERT_EQ(j.S().NPTS, 7);
        // Only the first x of a data line is written in the file. The other four points of the
        // line follow by DELTAX: 10.00, 10.02, 10.04, 10.06 and 10.08. Point 6 starts the next
        // line and takes its own x, 10.1.
        for (int i = 1; i <= 5; ++i) EXPECT_NEAR(j.X(i), 10.0f + 0.02f * float(i - 1), 1.0e-5) << i;
        EXPECT_FLOAT_EQ(j.X(6), 10.1f);
        EXPECT_FLOAT_EQ(j.Y(7), 106.0f);
        EXPECT_FLOAT_EQ(j.V(5), 1.0f);
        EXPECT_FLOAT_EQ(j.P().Thmax, 10.12f);
        EXPECT_TRUE(Has(j.Out(), " -> Final   angle:   10.12000"));
        EXPECT_FALSE(Has(j.Out(), "99.0"));
    }
}

// ---- cell counts and the fixed-column instruments ---------------------------------

TEST(Pattern_Formats, CellCountFormats) {
    {  // Format 1: (0, 120), (2, 100), (1, 0).
        Data_Job j;
        // The range is split over two lines, 10.0 0.1 and then 10.2, and still gives 0.2 / 0.1 + 1
        // = 3 points. The counter 0 is taken as 1, so V(1) = 120 / 1; the counter 2 gives V(2) =
        // 100 / 2 = 50.
        Write_File("p.dat", "10.0 0.1\n10.2\n" + Pairs({{0, 120}, {2, 100}, {1, 0}}));
        j.Data_File(1, "p.dat", 1);
        ASSERT_EQ(j.Read(), "");
        EXPECT_EQ(j.S().NPTS, 3);
        EXPECT_EQ(W(j, 1), 1);
        EXPECT_FLOAT_EQ(j.V(1), 120.0f);
        EXPECT_FLOAT_EQ(j.V(2), 50.0f);
        EXPECT_FLOAT_EQ(j.Y(3), 0.0f);   // a zero count stays, with the variance of one count
        EXPECT_FLOAT_EQ(j.V(3), 1.0f);
    }
    {  // Format 3 of 1234 points: 124 data lines, then the set number.
        Data_Job j;
        j.job.kvc.Rpa = 1;
        std::string text = "    2\n Instrument D1    5-Mar-88  a title\n1 4711\n" + Fmt_F(1000, 13, 0) + Fmt_F(2000, 9, 0) + " ";
        // Three of the ten values are checked below: the first is the start angle 5.0, the seventh
        // the step 0.1 and the tenth the temperature 295.5. The others only have to be passed over
        // in their columns.
        const float values[10] = {5.0f, 1, 2, 3, 4, 5, 0.1f, 7, 8, 295.5f};
        for (float v : values) text += Fmt_F(v, 8, 3) + " ";
        text += "\n1234 points\n";
        // Ten pairs to a line make 123 full lines and one of four. The counts are 10 to 1243, so
        // Y(1234) = 1243 shows that none was lost. The first counter is -1, and its stored number
        // is expected to be 1.
        for (int i = 0; i < 1234; ++i) {
            text += (i == 0 ? std::string("-1") : std::string(" 1")) + Fmt_F(float(i + 10), 8, 0);
            if (i % 10 == 9 || i == 1233) text += "\n";
        }
        // The set number stands on the line directly after the data. It is read as 7 only if the
        // number of data lines was worked out correctly; one line more or less would miss it.
        Write_File("p.dat", text + "         7\n");
        j.Data_File(1, "p.dat", 3);
        ASSERT_EQ(j.Read(), "");
        EXPECT_EQ(j.S().NPTS, 1234);
        EXPECT_EQ(j.job.data.reader.SETNUM, 7);
        EXPECT_EQ(j.D().NUMOR, 4711);
        EXPECT_FLOAT_EQ(j.D().TSAMP, 295.5f);
        EXPECT_FLOAT_EQ(j.P().Thmin, 5.0f);
        EXPECT_FLOAT_EQ(j.P().Step, 0.1f);
        EXPECT_EQ(W(j, 1), 1);
        EXPECT_FLOAT_EQ(j.Y(1234), 1243.0f);
        EXPECT_TRUE(Has(j.Out(), " => Number of data lines:   124"));
        EXPECT_TRUE(Has(j.Sum(), " => Numor & Tsample:   4711  295.50"));
    }
    {  // Format 6, step 0.1: the end line as line 41 gives 40 lines of points.
        Data_Job j;
        std::string text = "Nickel TSAMP 4.2\n" + std::string(16, ' ') + Fmt_F(0.1, 8, 3) + "\n" + Fmt_F(10.0, 8, 3) + "\n" +
                           Fmt_F(1000, 8, 0) + "     0.5\n";
        // Forty lines of ten pairs give the 400 points, each with counter 2 and count 100, so the
        // variance is 100 / 2 = 50. The file states no number of points; the line with counter 0
        // and the negative value ends them.
        for (int l = 0; l < 40; ++l) text += Pairs(std::vector<std::pair<int, float>>(10, {2, 100.0f}));
        text += " 0 -1000.\n";
        Write_File("p.dat", text);
        j.Data_File(1, "p.dat", 6);
        ASSERT_EQ(j.Read(), "");
        EXPECT_EQ(j.S().NPTS, 400);
        EXPECT_FLOAT_EQ(j.D().VARFAC, 1.0f);
        EXPECT_FLOAT_EQ(j.D().TSAMP, 4.2f);
        EXPECT_FLOAT_EQ(j.V(400), 50.0f);
        EXPECT_TRUE(Has(j.Out(), "   -> Monitors:    1000.   1000."));
    }
}

TEST(Pattern_Formats, FixedColumnFormats) {
    {  // Format 2: x1 2.5 gives 400 points from 5.0 to 84.8.
        Data_Job j;
        // The start angle is twice the 2.5 of the first data line, and 400 points by 0.2 end at
        // 5.0 + 399 * 0.2 = 84.8. The temperature 1234 is the second number on the third line,
        // taken as it stands.
        std::string text = "01-JAN-90\nA title\n3 1234\ntext 1\ntext 2\n";
        for (int l = 0; l < 40; ++l) {
            text += l == 0 ? Fmt_F(2.5, 7, 3) : Fmt_F(10.0 * l, 7, 3);
            for (int c = 0; c < (l == 0 ? 10 : 9); ++c) text += Fmt_F(float(10 * l + c + 1), 6, 0);
            text += "\n";
        }
        Write_File("p.dat", text);
        j.Data_File(1, "p.dat", 2);
        ASSERT_EQ(j.Read(), "");
        EXPECT_EQ(j.S().NPTS, 400);
        EXPECT_FLOAT_EQ(j.P().Thmin, 5.0f);
        EXPECT_NEAR(j.P().Thmax, 84.8f, 1.0e-4);
        EXPECT_FLOAT_EQ(j.D().TSAMP, 1234.0f);
        // The counts lie one point later than their place in the file: points 1 and 2 are equal,
        // the tenth value of the first line is at point 11, and the first value of the second
        // line, 11, is at point 12.
        EXPECT_FLOAT_EQ(j.Y(1), j.Y(2));
        EXPECT_FLOAT_EQ(j.Y(11), 10.0f);
        EXPECT_FLOAT_EQ(j.Y(12), 11.0f);
    }
    for (int n : {30, 31}) {  // Format 4: three blocks for 30 points, four for 31.
        Data_Job j;
        std::string text = "! comment\n   ! more\n10.0 0.1 " + Fmt_F(10.0 + 0.1 * (n - 1), 8, 2) + "\n";
        // Each block is a line of up to ten intensities and then a line of their deviations. (n +
        // 9) / 10 rounds up, so 30 points make 3 blocks and 31 make 4, the last with a single
        // point. A reader that rounds the other way fails on one of the two.
        for (int b = 0; b < (n + 9) / 10; ++b) {
            for (int c = 0; c < std::min(10, n - 10 * b); ++c) text += Fmt_F(b == 0 && c == 1 ? 0.0 : 100.0, 8, 0);
            text += "\n";
            for (int c = 0; c < std::min(10, n - 10 * b); ++c) text += Fmt_F(10.0, 8, 1);
            text += "\n";
        }
        // The text line after the last block must not disturb the reading: the count is complete
        // by then and nothing readable follows.
        Write_File("p.dat", text + " end of the scan\n");
        j.Data_File(1, "p.dat", 4);
        ASSERT_EQ(j.Read(), "") << n;
        EXPECT_EQ(j.S().NPTS, n);
        EXPECT_FLOAT_EQ(j.Y(2), 0.0f) << "a zero intensity stays";
        EXPECT_FLOAT_EQ(j.V(2), 100.0f) << "with the weight of its deviation";
        EXPECT_FLOAT_EQ(j.V(n), 100.0f);
        EXPECT_FLOAT_EQ(j.D().VARFAC, 1.0f);
    }
    {  // Format -4: C 1000, t 10, M 1100, Mb 100, M0 1000.
        for (const char* date : {"OCT85", "AUG86"}) {
            Data_Job j;
            // The two dates stand for two column layouts of the same data. For AUG86 M comes
            // first, after 51 blanks, and C follows in 10 columns. For OCT85 C comes first, after
            // 24 blanks, and M follows in 7 columns. The results have to agree, since only the
            // places differ.
            const std::string point = std::string(date) == "AUG86"
                                          ? std::string(51, ' ') + Fmt_F(1100, 10, 0) + " " + Fmt_F(1000, 10, 0)
                                          : std::string(24, ' ') + Fmt_F(1000, 7, 0) + " " + Fmt_F(1100, 7, 0);
            std::string text = std::string(date) + "segmented scan\n" + Fmt_I(1, 8) + Fmt_F(1000, 8, 0) + Fmt_F(0, 10, 0) + "\n";
            // The segment line starts with 10.0, 0.1 and 10.1, that is the start, the step and the
            // end, which gives two points. The 10.0 and 100.0 after them are the t and Mb named
            // above.
            for (float v : {10.0f, 0.1f, 10.1f, 10.0f, 100.0f, 0.0f}) text += Fmt_F(v, 8, 1);
            text += "\n" + point + "\n" + point + "\n";
            Write_File("p.dat", text);
            j.Data_File(1, "p.dat", -4);
            ASSERT_EQ(j.Read(), "") << date;
            EXPECT_EQ(j.S().NPTS, 2);
            EXPECT_NEAR(j.Y(1), 100.0246f, 1.0e-3) << date;
            // The variance agrees with Y squared over the count C: 100.0246^2 / 1000 = 10.0049.
            EXPECT_NEAR(j.V(1), 10.0049f, 1.0e-3) << date;
        }
    }
    {  // A first count of 0 takes no share of the mean ratio: (100/100 + 100/50) / 2.
        Data_Job j;
        Write_File("p.dat", "10.0 0.1 10.2\n      0.    100.     50.\n     0.0    10.0    10.0\n");
        j.Data_File(1, "p.dat", 4);
        ASSERT_EQ(j.Read(), "");
        EXPECT_FLOAT_EQ(j.D().VARFAC, 1.5f);
        EXPECT_FLOAT_EQ(j.Y(1), 0.0f);
        // Here the deviation is 0 as well as the count, and the variance is set to 1 so that the
        // point does not get an infinite weight. In the blocks above a zero count with deviation
        // 10 kept its own variance of 100.
        EXPECT_FLOAT_EQ(j.V(1), 1.0f);
        // A segmented scan without a segment holds no point.
        Write_File("p.dat", "OCT85 no segment\n       0   1000.        0.\n");
        // The same job reads again with another instrument code and a rewritten file. The heading
        // announces 0 segments, which has to be refused and not return a pattern without points.
        j.Data_File(1, "p.dat", -4);
        EXPECT_TRUE(Has(j.Read(), "holds no segment"));
    }
    {  // Format 7: VAR = 0.5 sigma^2.
        Data_Job j;
        std::string text = "    2  295.0 title\n";
        // With the deviation 2.0 the variance is 0.5 * 2^2 = 2. The step 0.1 comes from the two
        // positions, as the heading holds only the number of points and the temperature.
        for (int i = 0; i < 2; ++i) text += Fmt_F(10.0 + 0.1 * i, 7, 2) + " " + Fmt_F(100.0, 8, 1) + " " + Fmt_F(2.0, 5, 1) + " ";
        Write_File("p.dat", text + "\n");
        j.Data_File(1, "p.dat", 7);
        ASSERT_EQ(j.Read(), "");
        EXPECT_FLOAT_EQ(j.V(1), 2.0f);
        EXPECT_FLOAT_EQ(j.D().TSAMP, 295.0f);
        EXPECT_NEAR(j.P().Step, 0.1f, 1.0e-5);
        EXPECT_EQ(j.S().CONST_STEP, 0);
    }
}

// ---- damage among the data ---------------------------------------------------------

// One pattern of 23 points (x = 10 + 0.02 i, y = 100 + i) in every layout,
// as lines, with the index of its first data line and of its last one.
struct Layout { const char* name; const char* file; int instr; bool skips_blank; bool has_x; std::vector<std::string> lines; std::size_t first, last; };

std::vector<Layout> Layouts() {
    // With 23 points the last data line is short in the layouts with several points to a line: 10,
    // 10 and 3, or 8, 8 and 7, or four lines of 5 and one of 3. The last position is 10 + 22 *
    // 0.02 = 10.44, the end given in the headings.
    constexpr int N = 23;
    const auto x = [](int i) { return 10.0 + 0.02 * i; };
    const auto y = [](int i) { return 100.0 + i; };
    // Data lines of `per` points each, made by `put`.
    const auto rows = [&](int per, auto put) {
        // The inner loop stops at N as well as at the line length, so the last line holds what is
        // left and is not filled up. The function put writes one point, or for layouts with one x
        // to a line also the x where k starts that line.
        std::vector<std::string> r;
        for (int i = 0; i < N; i += per) {
            std::string l;
            for (int k = i; k < std::min(N, i + per); ++k) l += put(k);
            r.push_back(l);
        }
        return r;
    };
    const auto make = [](const char* name, const char* file, int instr, bool skips, bool has_x, std::vector<std::string> head,
                         const std::vector<std::string>& data, std::vector<std::string> tail = {}) {
        Layout l{name, file, instr, skips, has_x, std::move(head), 0, 0};
        // The index has to be taken before the data are added, while the size is still that of the
        // heading alone. In the same way last is taken before the tail, so that a closing line
        // such as ## END= is not counted as data.
        l.first = l.lines.size();
        l.lines.insert(l.lines.end(), data.begin(), data.end());
        l.last = l.lines.size() - 1;
        l.lines.insert(l.lines.end(), tail.begin(), tail.end());
        return l;
    };
    const auto counts = [&](int w) { return rows(10, [&](int k) { return Fmt_F(y(k), w, 0); }); };
    const auto sigmas = rows(10, [&](int) { return Fmt_F(10.0, 8, 1); });
    const std::string range = "10.00 0.02 10.44";
    // Here count and deviation lines alternate, while the two lists below put all counts first and
    // then all deviations. In these layouts the last data line is therefore a line of deviations.
    std::vector<std::string> blocks4;
    for (std::size_t b = 0; b < counts(8).size(); ++b) {
        blocks4.push_back(counts(8)[b]);
        blocks4.push_back(sigmas[b]);
    }
    std::vector<std::string> both8 = counts(8);
    both8.insert(both8.end(), sigmas.begin(), sigmas.end());
    std::vector<std::string> both5 = counts(8);
    both5.insert(both5.end(), sigmas.begin(), sigmas.end());
    // The flag skips_blank is set for the four layouts read in free format, where a blank line
    // means nothing; in the others it would stand for a record. The flag has_x marks those with
    // positions in the data, the only ones where x can go back.
    return {
        make("INSTR 0", "p.dat", 0, true, false, {range}, counts(8)),
        make("INSTR 1", "p.dat", 1, false, false, {range}, rows(10, [&](int k) { return " 1" + Fmt_F(y(k), 6, 0); })),
        make("INSTR 4", "p.dat", 4, false, false, {"! comment", range}, blocks4),
        make("INSTR 5", "p.dat", 5, true, false, {"t1", "t2", "t3", "23 295 295 1 0 0", range}, both5),
        make("INSTR 7", "p.dat", 7, false, true, {"   23  295.0 title"},
             rows(5, [&](int k) { return Fmt_F(x(k), 7, 2) + " " + Fmt_F(y(k), 8, 1) + " " + Fmt_F(10.0, 5, 1) + " "; })),
        make("INSTR 8", "p.dat", 8, false, false, {"t1", "t2", range}, both8),
        make("INSTR 10", "p.dat", 10, true, true, {"XYDATA", "h", "h", "h", "h", "h"},
             rows(1, [&](int k) { return Fmt_F(x(k), 8, 3) + Fmt_F(y(k), 8, 1) + Fmt_F(10.0, 6, 1); })),
        make("INSTR 11", "p.dat", 11, false, false, {"t1", "t2", "t3", "t4", range},
             rows(5, [&](int k) { return Fmt_F(1.0, 6, 0) + Fmt_F(y(k), 10, 0); })),
        make("GSAS STD", "p.gsa", 12, false, false, {"BANK 1 23 3 CONST 1000 2 0 0"},
             rows(10, [&](int k) { return " 1" + Fmt_F(y(k), 6, 0); })),
        make("GSAS ESD", "p.gsa", 12, false, false, {"BANK 1 23 5 CONST 1000 2 0 0 ESD"},
             rows(5, [&](int k) { return Fmt_F(y(k), 8, 1) + Fmt_F(10.0, 8, 1); })),
        make("CSV", "p.csv", 13, false, true, {"No. of points,23", "[Scan points]", "Angle,Intensity"},
             rows(1, [&](int k) { return Fmt_F(x(k), 0, 2) + "," + Fmt_F(y(k), 0, 0); })),
        make("JCP", "p.jcp", 13, false, true, {"## NPOINTS=23", "## DELTAX=0.02", "## XYDATA= X++<Y..Y>"},
             rows(5, [&](int k) { return (k % 5 == 0 ? Fmt_F(x(k), 9, 3) + " " : std::string()) + Fmt_F(y(k), 11, 3); }),
             {"## END="}),
        make("UDF", "p.udf", 13, false, false, {"DataAngleRange,   10.0000,   10.4400,/", "ScanStepSize,    0.020,/", "RawScan"},
             rows(8, [&](int k) { return Fmt_I(int(y(k)), 8) + ","; })),
        make("UXD", "p.uxd", 9, true, false, {"_START=10", "_STEPSIZE=0.02", "_STEPCOUNT=23", "_COUNTS"},
             rows(8, [&](int k) { return Fmt_F(y(k), 7, 0); })),
    };
}

// Element i becomes line i + 1 of the file, the rule by which the tests below turn an index into
// the line number they expect in a message.
std::string Text(const std::vector<std::string>& lines) {
    std::string t;
    for (const std::string& l : lines) t += l + "\n";
    return t;
}

// A blank line among the data, a record beyond the count of the heading, x
// going back: each refused at its line, naming the file, in every layout
// (a blank line is passed over where the layout reads free format); the
// same file whole reads its 23 points from 10 to 10.44, and a blank line
// after the data stays harmless.
TEST(Pattern_Formats, EveryLayoutRefusesDamageAmongItsDataAtItsLine) {
    for (const Layout& l : Layouts()) {
        // Returns the stop text and, for a normal end, one number made of the points and the span:
        // NPTS * 1000 + 100 * (last x - first x), rounded. For 23 points over 0.44 that is 23044.
        // After a stop the number is -1, so a refusal cannot be taken for a full reading.
        const auto read = [&](const std::vector<std::string>& lines) {
            Data_Job j;
            Write_File(l.file, Text(lines));
            j.Data_File(1, l.file, l.instr);
            const std::string stop = j.Read();
            return std::make_pair(stop, stop.empty() ? j.S().NPTS * 1000 + int(std::lround(100 * (j.X(j.S().NPTS) - j.X(1)))) : -1);
        };
        const int whole = 23 * 1000 + 44;
        {
            auto lines = l.lines;
            lines.push_back("");
            EXPECT_EQ(read(lines), std::make_pair(std::string(), whole)) << l.name;
        }
        {   // A blank line after the second data line.
            auto lines = l.lines;
            // The insertion puts the blank line at index first + 2, which is line first + 3 of the
            // file, the number the message must give. Two data lines stand before it and at least
            // one after it, so it cannot pass as the end of the data.
            lines.insert(lines.begin() + std::ptrdiff_t(l.first + 2), "");
            const auto r = read(lines);
            if (l.skips_blank) EXPECT_EQ(r, std::make_pair(std::string(), whole)) << l.name;
            else
                EXPECT_TRUE(Has(r.first, " => Blank line " + std::to_string(l.first + 3) + " among the data of the data file " +
                                             l.file + ", with data after it")) << l.name << ": " << r.first;
        }
        // Code 10 is left out because its heading gives no number of points, so an extra record
        // there is simply one more point.
        if (l.instr != 10) {  // The last data line once more: beyond the count.
            auto lines = l.lines;
            lines.insert(lines.begin() + std::ptrdiff_t(l.last + 1), lines[l.last]);
            const auto r = read(lines);
            // The extra line is at index last + 1, so its line number is last + 2. Comparing rfind
            // with 0 requires the stop to begin with this text, not just to contain it.
            EXPECT_TRUE(r.first.rfind(" => Line " + std::to_string(l.last + 2) + " of the data file " + l.file +
                                          " holds data beyond the 23 points of its ", 0) == 0) << l.name << ": " << r.first;
        }
        if (l.has_x) {  // The first data line again after the second: x goes back.
            auto lines = l.lines;
            // Repeating the first line keeps the record itself readable, so only its x is wrong:
            // in the CSV layout the positions run 10.00, 10.02 and then 10.00 again.
            lines.insert(lines.begin() + std::ptrdiff_t(l.first + 2), lines[l.first]);
            const auto r = read(lines);
            EXPECT_TRUE(Has(r.first, "of the data file " + std::string(l.file) + " do not increase")) << l.name << ": " << r.first;
        }
    }
}

// Refusals that came late or without a place: each at its own line.
TEST(Pattern_Formats, DamagedHeadingsAndCutRecordsAreRefusedAtTheirLine) {
    struct Case { const char* what; const char* name; std::string text; int instr; const char* stop; int line; };
    const std::vector<Case> cases = {
        {"UXD step of 0", "p.uxd", "_START=10\n_STEPSIZE=0\n_COUNTS\n1 2 3\n", 9, "_STEPSIZE of the UXD file p.uxd (line 2)", 2},
        {"UXD negative step count", "p.uxd", "_START=10\n_STEPSIZE=0.02\n_STEPCOUNT=-3\n_COUNTS\n1 2 3\n", 9,
         "_STEPCOUNT of the UXD file p.uxd (line 3) gives no point", 3},
        {"UXD without a step", "p.uxd", "_START=10\n_COUNTS\n1 2 3\n", 9, "gives no _STEPSIZE", 2},
        {"INSTR 11 time of 0 in line 7", "p.dat",
         "t\nt\nt\nt\n10 0.02 10.18\n    1.       10.    1.       10.    1.       10.    1.       10.    1.       10.\n"
         "    1.       10.    0.       10.    1.       10.    1.       10.    1.       10.\n", 11, " Zero time in *.DAT", 7},
        {"INSTR 7 cut inside a triplet", "p.dat", "    3  295.0 t\n  10.00    100.0  10.0   10.02    100.0  10.0   10.04  \n", 7,
         "Line 2 of the data file p.dat is cut short: it ends before the value of point 3", 2},
        {"INSTR 7 without the intensity of a triplet", "p.dat",
         "    3  295.0 t\n  10.00    100.0  10.0   10.02    100.0  10.0   10.04            10.0\n", 7,
         "holds the x value of point 3 but no intensity", 2},
    };
    for (const Case& c : cases) {
        Data_Job j;
        Write_File(c.name, c.text);
        j.Data_File(1, c.name, c.instr);
        const std::string stop = j.Read();
        EXPECT_TRUE(Has(stop, c.stop)) << c.what << ": " << stop;
        // The line number is looked for in the messages with the file name, apart from the stop
        // text, since not every stop text above carries it.
        EXPECT_TRUE(Has(j.Messages(), std::string(" => Data file ") + c.name + ", line " + std::to_string(c.line)))
            << c.what << ": " << j.Messages();
    }
}

// ---- robustness -------------------------------------------------------------------

// The fixtures of tests/data and the seeds of the fuzz target (one per
// layout, past its first byte, which chooses the layout there).
TEST(Pattern_Formats, EveryFixtureCutAtEveryLineEndsCleanly) {
    // The field job has a default of 0, so only the time-of-flight GSAS files have to give it.
    struct Fixture { std::string name; const char* as; int instr; int job = 0; };
    const std::string seeds = std::string(KORVEL_SOURCE_ROOT) + "/fuzz/corpus/korvel_data_files/";
    const std::string data = std::string(KORVEL_TEST_DATA) + "/";
    const Fixture fixtures[] = {
        {data + "uxd_blank.uxd", "p.uxd", 9},         {data + "uxd_angle.uxd", "p.uxd", 9},
        {data + "one_scan.xrdml", "p.xrdml", 13},     {data + "three_scans.xrdml", "p.xrdml", 13},
        {data + "scan.udf", "p.udf", 13},             {seeds + "seed_csv", "p.csv", 13},
        {seeds + "seed_jcp", "p.jcp", 13},            {seeds + "seed_gsas_std", "p.gsa", 12},
        {seeds + "seed_gsas_alt_ralf", "p.gsa", 12, -1}, {seeds + "seed_multibank", "p.his", 14},
        {seeds + "seed_format1", "p.dat", 1},         {seeds + "seed_format3", "p.dat", 3},
        {seeds + "seed_format6", "p.dat", 6},         {seeds + "seed_format2", "p.dat", 2},
        {seeds + "seed_format4", "p.dat", 4},         {seeds + "seed_format_minus4", "p.dat", -4},
        {seeds + "seed_format7", "p.dat", 7},         {data + "multibank.his", "p.his", 14},
        {data + "banks.gsa", "p.gsa", 12, -1},        {data + "segmented.dat", "p.dat", -4}};
    for (const Fixture& c : fixtures) {
        std::ifstream in(c.name, std::ios::binary);
        // The first byte of a seed is not part of the data file. Leaving it in would shift the
        // columns of the first line, which the fixed-column layouts cannot bear.
        if (c.name.rfind(seeds, 0) == 0) in.get();
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_GT(lines.size(), 1u) << c.name;
        // One job for the cuts of a fixture; each read starts the file afresh.
        Data_Job j(1000);
        j.Data_File(1, c.as, c.instr);
        j.P().Job = c.job;
        std::string text;
        // The bound is <= on purpose: cut 0 writes an empty file and cut = lines.size() the whole
        // one, so both ends are covered. At each pass text holds the first cut lines, and the next
        // line is added only after the reading.
        for (std::size_t cut = 0; cut <= lines.size(); ++cut) {
            Write_File(c.as, text);
            // The job is kept from one cut to the next, so the messages are emptied here.
            // Otherwise the file name from an earlier cut could satisfy the check below.
            j.hooks->lines.clear();
            const std::string stop = j.Read();
            // There are two permitted results: a normal end with at least one point and no more
            // than the limit of 1000, or a stop that names the file. A normal end without points
            // would be a failure.
            if (stop.empty()) {
                EXPECT_GE(j.S().NPTS, 1) << c.name << " cut " << cut;
                EXPECT_LE(j.S().NPTS, 1000) << c.name << " cut " << cut;
            } else {
                EXPECT_TRUE(Has(j.Messages() + stop, c.as)) << c.name << " cut " << cut << ": " << stop;
            }
            // The guard is needed for the last pass, where cut equals the number of lines and
            // lines[cut] would be outside the vector.
            if (cut < lines.size()) text += lines[cut] + "\n";
        }
        // The last pass left the whole file on disk, so this reads it once more with the same job.
        // It must end normally, which shows that the many stops before it left nothing behind that
        // prevents a reading.
        EXPECT_EQ(j.Read(), "") << c.name << j.Messages();
        // Grown past MaxPOINT: the limit stops it.
        Data_Job small(1);
        Write_File(c.as, text);
        small.Data_File(1, c.as, c.instr);
        small.P().Job = c.job;
        // With room for a single point, a whole file with two or more has to stop at the limit in
        // each of these layouts, whether it states its number of points or not.
        const std::string stop = small.Read();
        EXPECT_TRUE(Has(stop, " Too many points")) << c.name << ": " << stop << small.Messages();
    }
}

}  // namespace
}  // namespace Korvel
