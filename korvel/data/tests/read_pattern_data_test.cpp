// The pattern data reader: fixtures against xylib's xyconv and scipy's
// natural spline, the common steps (shared files, point reduction, point
// limit) and the edge cases of the free-format and constant-step layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "data/tests/data_job.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Near_Rel;
using Testing::Write_File;

// A test names a data file for a pattern with Data_File, runs Read, and then compares the points
// and scalars it left in the job. Read returns the stop text, so an empty string means the file
// was accepted. The fixture is itself a Data_Job, so short tests call these members directly,
// while tests that loop over a table build a local Data_Job for each case so that no state carries
// over.
struct Reader_Test : ::testing::Test, Testing::Data_Job {};

// Expected points by fixture name. A row of `read` holds x and y with the third value left at 0; a
// row of `spline` holds x, y and the variance.
struct Reference {
    std::map<std::string, std::vector<std::array<double, 3>>> read, spline;
};
// Parses lines of the form kind, name, x, y and, for splines, the variance. Rows keep the order of
// the file, which the tests rely on when they compare by index. If the file cannot be opened both
// maps stay empty, and the at() lookups in the tests then throw.
Reference Load_Reference() {
    Reference r;
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/data_reader_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string kind, name;
        // Zeroed for each line, so a `read` row has a defined third value.
        std::array<double, 3> v{};
        s >> kind >> name >> v[0] >> v[1];
        if (kind == "spline") s >> v[2];
        (kind == "read" ? r.read : r.spline)[name].push_back(v);
    }
    return r;
}

TEST_F(Reader_Test, FixturesReadAsXyconvReadsThem) {
    const Reference ref = Load_Reference();
    struct Case { const char* fixture; const char* as; int instr; };
    // The order of the cases matters: the checks after the loop see the job as the last one,
    // riet7.dat, left it.
    for (const Case c : {Case{"xy_sigma.xy", "pat.xy", 10}, Case{"riet7.dat", "pat.dat", 0}}) {
        Copy_Fixture(c.fixture, c.as);
        Data_File(1, c.as, c.instr);
        ASSERT_EQ(Read(), "") << c.fixture;
        const auto& pts = ref.read.at(c.fixture);
        // An assertion, not an expectation, because the loop below indexes the pattern by the
        // length of the reference.
        ASSERT_EQ(S().NPTS, int(pts.size())) << c.fixture;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            // The points of a pattern count from 1, the reference rows from 0.
            EXPECT_TRUE(Near_Rel(X(int(i) + 1), pts[i][0], 1.0e-6)) << c.fixture << " x " << i;
            EXPECT_TRUE(Near_Rel(Y(int(i) + 1), pts[i][1], 1.0e-6)) << c.fixture << " y " << i;
        }
        EXPECT_FLOAT_EQ(P().Thmin, float(pts.front()[0]));
        EXPECT_FLOAT_EQ(P().Thmax, float(pts.back()[0]));
    }
    // The riet7 file has a constant step and counts as variances; the
    // x, y, sigma file free x values, sigma squared and its TEMP line.
    EXPECT_EQ(S().CONST_STEP, 1);
    EXPECT_FLOAT_EQ(V(7), Y(7));
}

TEST_F(Reader_Test, XySigmaHeadingGivesTemperatureVariancesAndFreeSteps) {
    Copy_Fixture("xy_sigma.xy", "pat.xy");
    Data_File(1, "pat.xy", 10);
    job.kvc.Rpa = 1;
    ASSERT_EQ(Read(), "");
    EXPECT_EQ(S().CONST_STEP, 0);
    EXPECT_FLOAT_EQ(D().TSAMP, 295.5f);
    EXPECT_EQ(D().NUMOR, 1);
    EXPECT_EQ(job.data.reader.SETNUM, 1);
    // Line 7 of the fixture: y 105.438, sigma 10.268.
    EXPECT_NEAR(V(1), 10.268 * 10.268, 1.0e-3);
    // Sixty points have 59 gaps; with free x values Step is the mean gap, not the distance of any
    // two neighbours.
    EXPECT_NEAR(P().Step, (P().Thmax - P().Thmin) / 59.0, 1.0e-6);
    // One x beyond the pattern, and the calculated profile cleared.
    EXPECT_NEAR(X(61), 2.0f * X(60) - X(59), 1.0e-4);
    EXPECT_EQ(job.work.point.YC(0, 0), 0.0f);
}

TEST_F(Reader_Test, InterpolationFollowsTheNaturalSpline) {
    const Reference ref = Load_Reference();
    Copy_Fixture("xy_inter.xy", "pat.xy");
    Data_File(1, "pat.xy", 10);
    ASSERT_EQ(Read(), "");
    const auto& pts = ref.spline.at("xy_inter.xy");
    ASSERT_EQ(S().NPTS, int(pts.size()));
    EXPECT_EQ(S().CONST_STEP, 1);
    EXPECT_FLOAT_EQ(P().Step, 0.05f);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // x is held to an absolute tolerance, y and the variance to a relative one, since
        // intensities can differ widely in size.
        EXPECT_NEAR(X(int(i) + 1), pts[i][0], 1.0e-4) << i;
        EXPECT_TRUE(Near_Rel(Y(int(i) + 1), pts[i][1], 1.0e-5)) << i << " " << Y(int(i) + 1) << " " << pts[i][1];
        // The variances are interpolated as well, and are compared with the third column of the
        // reference.
        EXPECT_TRUE(Near_Rel(V(int(i) + 1), pts[i][2], 1.0e-5)) << i;
    }
}

// The variance factor of the maximum-likelihood weights, the mean ratio of
// variance to counts, is in the unit of the intensities: a pattern of
// Poisson counts (ratio 1) times 1E-6 has the factor 1E-6, times 1E9 1E9,
// weak points included (counts of 2 to 400).
TEST_F(Reader_Test, VarianceFactorFollowsTheUnit) {
    for (const double unit : {1.0, 1.0e-6, 1.0e9}) {
        // Six heading lines, which the INSTR 10 reader passes over before the first point.
        std::string text = "c1\nc2\nc3\nc4\nc5\nc6\n";
        for (int i = 0; i < 20; ++i) {
            const double counts = 2.0 + 21.0 * i;
            char line[96];
            // The deviation scales with the unit and the variance with its square, so their ratio
            // to the counts is the unit itself. With 23 counts and unit 1E-6, y is 2.3E-5 and the
            // variance 2.3E-11, a ratio of 1E-6.
            std::snprintf(line, sizeof line, "%g %.9g %.9g\n", 10.0 + 0.1 * i, counts * unit, std::sqrt(counts) * unit);
            text += line;
        }
        Data_Job j;
        Write_File("p.xy", text);
        j.Data_File(1, "p.xy", 10);
        ASSERT_EQ(j.Read(), "") << unit;
        // The tolerance scales with the unit too; a fixed one would pass any small factor at 1E-6
        // and be too tight at 1E9.
        EXPECT_NEAR(j.D().VARFAC, unit, 1.0e-5 * unit) << unit;
    }
}

std::string Xy_Heading(const std::string& inter) {
    return "XYDATA\n" + inter + "\nh2\nh3\nh4\nh5\n";
}

TEST_F(Reader_Test, XySigmaEdgeCases) {
    struct Case {
        const char* what;
        std::string text;
        int npts;
        // Expected values from the first point on; an empty list leaves that quantity unchecked.
        std::vector<float> x, y, var;
        // A negative value means that the temperature is not checked.
        float tsamp = -1.0f;
    };
    const std::string plain = "c1\nc2\nc3\nc4\nc5\nc6\n";
    // Some of the expected numbers, traced: interpolation of 10.00 to 10.13 in steps of 0.05 stops
    // at 10.10, as 10.15 lies past the last point. The floor is 1E-5 of the deviation, so sigma 3
    // gives 3E-5 and sigma 3E-6 gives 3E-11. In the large unit the two lines with deviations have
    // the ratio 4E20 / 4E11 = 1E9, so the count 1E11 without one gets the variance 1E20.
    const std::vector<Case> cases = {
        {"interpolation to 0.05 (values floored at the points' floor)", Xy_Heading("INTER 1.0 1.0 1 0.05") +
             "10.00 5 1\n10.07 6 1\n10.13 7 1\n", 3, {10.0f, 10.05f, 10.10f}, {}, {}},
        {"multipliers 0 and -2 count as 1", Xy_Heading("INTER 0.0 -2 0 0.0") + "10 5 2\n11 6 2\n", 2,
         {10.0f, 11.0f}, {5.0f, 6.0f}, {4.0f, 4.0f}},
        {"TSAMP in line 3", "c1\nc2\nTSAMP 295.5\nc4\nc5\nc6\n10 5 1\n11 6 1\n", 2, {10, 11}, {}, {}, 295.5f},
        {"TSAMP in line 1 is a comment", "TSAMP 295.5\nc2\nc3\nc4\nc5\nc6\n10 5 1\n11 6 1\n", 2, {10, 11}, {}, {}, 7.0f},
        // A count at or below zero is stored as 1E-5 of its deviation.
        {"all zero skipped, 0 0 5 kept with its deviation", plain + "0 0 0\n0 0 5\n1 3 2\n", 2, {0, 1}, {5.0e-5f, 3.0f},
         {25.0f, 4.0f}},
        {"no sigmas: VAR = Y", plain + "10 5\n11 7\n", 2, {10, 11}, {5, 7}, {5, 7}},
        {"intensity 0 with sigma 3 keeps its weight", plain + "10 0 3\n11 4 2\n", 2, {10, 11}, {3.0e-5f, 4}, {9, 4}},
        {"intensity -2 with sigma 3 keeps its weight", plain + "10 -2 3\n11 4 2\n", 2, {10, 11}, {3.0e-5f, 4}, {9, 4}},
        {"no sigmas: a zero count has the variance of one count", plain + "10 0\n11 7\n", 2, {10, 11}, {1.0e-5f, 7},
         {1, 7}},
        {"mean step", plain + "10.0 5 1\n10.1 5 1\n10.3 5 1\n", 3, {10.0f, 10.1f, 10.3f}, {}, {}},
        {"the floor of a small unit is the same part of the deviation", plain + "10 -2e-6 3e-6\n11 4e-6 2e-6\n", 2,
         {10, 11}, {3.0e-11f, 4.0e-6f}, {9.0e-12f, 4.0e-12f}},
        // A deviation of 0 among deviations: the variance of the count in the
        // pattern's unit (VARFAC, the mean ratio of variance to counts).
        {"a line without its deviation has the variance of its count", plain + "10 400 20\n11 100 0\n12 100 10\n", 3,
         {10, 11, 12}, {400, 100, 100}, {400, 100, 100}},
        {"the same in a large unit", plain + "10 4e11 2e10\n11 1e11 0\n12 1e11 1e10\n", 3, {10, 11, 12},
         {4e11f, 1e11f, 1e11f}, {4e20f, 1e20f, 1e20f}},
    };
    for (const Case& c : cases) {
        Data_Job j;
        Write_File("p.xy", c.text);
        j.Data_File(1, "p.xy", 10);
        j.D().TSAMP = 7.0f;
        ASSERT_EQ(j.Read(), "") << c.what;
        // Must stop the test on a wrong count, since the loops below read points up to the
        // expected number.
        ASSERT_EQ(j.S().NPTS, c.npts) << c.what;
        for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(j.X(int(i) + 1), c.x[i], 1.0e-5) << c.what;
        for (std::size_t i = 0; i < c.y.size(); ++i) EXPECT_FLOAT_EQ(j.Y(int(i) + 1), c.y[i]) << c.what;
        for (std::size_t i = 0; i < c.var.size(); ++i) EXPECT_FLOAT_EQ(j.V(int(i) + 1), c.var[i]) << c.what;
        if (c.tsamp >= 0.0f) {
            EXPECT_FLOAT_EQ(j.D().TSAMP, c.tsamp) << c.what;
        }
    }
    // The mean step of 10.0, 10.1, 10.3 is 0.15; free x values.
    Data_Job j;
    Write_File("p.xy", plain + "10.0 5 1\n10.1 5 1\n10.3 5 1\n");
    j.Data_File(1, "p.xy", 10);
    ASSERT_EQ(j.Read(), "");
    EXPECT_NEAR(j.P().Step, 0.15f, 1.0e-6);
    EXPECT_FLOAT_EQ(j.P().Thmax, 10.3f);
    EXPECT_EQ(j.S().CONST_STEP, 0);
}

TEST_F(Reader_Test, TimeOfFlightRangeOfTheResolutionFileFiltersPoints) {
    const std::string text = "c\nc\nc\nc\nc\nc\n1500 5 1\n2000 5 1\n9000 5 1\n18000 5 1\n19000 5 1\n";
    // Both limits are inclusive: 2000 to 18000 keeps 2000, 9000 and 18000. A maximum below the
    // minimum, as in 1.0 and 0.5, sets no range, and the five points stay.
    for (auto [lo, hi, n] : {std::tuple{2000.0f, 18000.0f, 3}, std::tuple{1.0f, 0.5f, 5}}) {
        Data_Job j;
        Write_File("p.xy", text);
        j.Data_File(1, "p.xy", 10);
        j.P().Uni = 1;  // times of flight
        // The resolution data are indexed from 0, so pattern[0] belongs to pattern 1.
        j.job.irf.pattern[0].TOF_Min_i = lo;
        j.job.irf.pattern[0].TOF_Max_i = hi;
        ASSERT_EQ(j.Read(), "");
        EXPECT_EQ(j.S().NPTS, n);
    }
}

TEST_F(Reader_Test, ErrorsNameTheFile) {
    // `stop` is a part of the text Read returns, and `max_point` the point limit the job is built
    // with.
    struct Case { const char* what; std::string text; int instr; std::string ext; int max_point; const char* stop; };
    const std::string plain = "c1\nc2\nc3\nc4\nc5\nc6\n";
    // The counts follow from the range lines: "10 1 13" declares (13 - 10) / 1 + 1 = 4 points
    // against a limit of 3. For format 8, "10 0.5 19" gives 19 points and is refused at the
    // heading, while "10 0.5 20" gives 21 and passes it, so that the missing intensities are what
    // stops the reader.
    const std::vector<Case> cases = {
        {"one point has no step", plain + "10 5 1\n", 10, ".xy", 100, "holds 1 usable point"},
        {"interpolation of decreasing x", Xy_Heading("INTER 1 1 1 0.05") + "17.6 5 1\n10.1 5 1\n", 10, ".xy", 100,
         "do not increase (point 2)"},
        // Data no run can use, in the plain layout too.
        {"decreasing x", plain + "10.0 5 1\n10.2 5 1\n10.1 5 1\n", 10, ".xy", 100, "do not increase (point 3)"},
        {"all x equal", plain + "10.0 5 1\n10.0 5 1\n", 10, ".xy", 100, "do not increase (point 2)"},
        {"a NaN count", plain + "10.0 5 1\n10.2 NaN 1\n", 10, ".xy", 100, "not a finite number"},
        {"an infinite sigma", plain + "10.0 5 inf\n", 10, ".xy", 100, "not a finite number"},
        {"a NaN x", plain + "nan 5 1\n", 10, ".xy", 100, "not a finite number"},
        {"beyond MaxPOINT", plain + "1 1 1\n2 1 1\n3 1 1\n4 1 1\n", 10, ".xy", 3, " Too many points"},
        {"format 0 beyond MaxPOINT by one", "10 1 13\n1 1 1 1\n", 0, ".dat", 3, " Too many points"},
        {"format 0, eight lines before the heading", "a\nb\nc\nd\ne\nf\ng\nh\n10 1 12\n1 2 3\n", 0, ".dat", 100,
         " Error on Intensity file"},
        {"format 0 without a heading", "! only comments\n", 0, ".dat", 100, " End of file *.DAT"},
        {"unknown INSTR 13 extension", "x\n", 13, ".cSvx", 100, "Unknown extension"},
        {"INSTR -9", "x\n", -9, ".dat", 100, " Invalid INSTR parameter"},
        {"format 8 of 19 points", "t1\nt2\n10 0.5 19\n", 8, ".dat", 100, " Error on Intensity file"},
        {"format 8 ending before its intensities", "t1\nt2\n10 0.5 20\n      1.      2.      3.      4.      5."
         "      6.      7.      8.      9.     10.\n", 8, ".dat", 100,
         "ends before its intensities"},
        {"format 11 zero time", "h1\nh2\nh3\nh4\n10 1 11\n     0        10     2        10\n", 11, ".dat", 100,
         " Zero time in *.DAT"},
    };
    for (const Case& c : cases) {
        Data_Job j(c.max_point);
        Write_File("p" + c.ext, c.text);
        j.Data_File(1, "p" + c.ext, c.instr);
        const std::string stop = j.Read();
        EXPECT_NE(stop.find(c.stop), std::string::npos) << c.what << ": " << stop;
        // The file may be named in the printed messages or in the stop text; either will do.
        const std::string all = j.Messages() + stop;
        // An invalid INSTR is the one case not required to name the file.
        if (c.instr != -9) {
            EXPECT_NE(all.find("p" + c.ext), std::string::npos) << c.what << ": " << all;
        }
    }
    // The damaged line is named.
    for (const std::string& bad : {plain + "10.0 5 1\n10.2 NaN 1\n", plain + "10.0 5 1\n9 5 1\n",
                                   plain + "10.0 5 1\n\x7f\x45\x4c\x46\x02\x01\x01\n"}) {
        Data_Job j;
        Write_File("p.xy", bad);
        j.Data_File(1, "p.xy", 10);
        const std::string stop = j.Read();
        EXPECT_NE(j.Messages().find(" => Data file p.xy, line 8"), std::string::npos) << j.Messages() << stop;
    }
    // The point limit names both counts.
    Data_Job j(3);
    // Five points against a limit of three: the reader has to go on counting past the limit to
    // report the 5.
    Write_File("p.xy", plain + "1 1 1\n2 1 1\n3 1 1\n4 1 1\n5 1 1\n");
    j.Data_File(1, "p.xy", 10);
    j.Read();
    EXPECT_NE(j.Messages().find("Program can handle    3 points,     5 points were input"), std::string::npos) << j.Messages();
    // Counts wider than their columns keep a blank before them and all their digits.
    std::string many = plain;
    // The x values rise by 0.001, which the six decimals of to_string keep distinct, so the point
    // limit is the only reason to refuse the file.
    for (int i = 1; i <= 100000; ++i) many += std::to_string(0.001 * i) + " 1 1\n";
    Data_Job wide(70000);
    Write_File("p.xy", many);
    wide.Data_File(1, "p.xy", 10);
    wide.Read();
    for (const char* said : {"Program can handle 70000 points,", " 100000 points were input"})
        EXPECT_NE(wide.Messages().find(said), std::string::npos) << wide.Messages();
    // A fixed-width field too narrow for its number would be filled with stars.
    EXPECT_EQ(wide.Messages().find('*'), std::string::npos) << wide.Messages();
}

TEST_F(Reader_Test, PanalyticalExtensionsOfAnyCaseChooseTheirReader) {
    // A file of one text line ends each reader with its own end-of-file message.
    for (auto [ext, message] : {std::pair{".cSv", " Error reading a profile CSV-DATA file: end of file!"},
                                std::pair{".XrDmL", " Error reading a profile XRDML-DATA file: end of file while trying to read Wavelength"},
                                std::pair{".UDF", " Error reading a profile UDF-DATA file: end of file!"},
                                std::pair{".jCp", " Error reading a profile JCP-DATA file: end of file!"}}) {
        Data_Job j;
        Write_File(std::string("p") + ext, "x\n");
        j.Data_File(1, std::string("p") + ext, 13);
        // The stop text is the same for the four readers; the message checked next tells which of
        // them ran.
        EXPECT_EQ(j.Read(), " Program interrupted") << ext;
        EXPECT_NE(j.Messages().find(message), std::string::npos) << ext << j.Messages();
    }
}

TEST_F(Reader_Test, ConstantStepFormats) {
    // Format 0: the TSAMP keyword of the heading, and the BANK line.
    {
        Data_Job j;
        std::string text = "10.0 0.05 20.0 TSAMP 300\n";
        // (20.0 - 10.0) / 0.05 + 1 = 201 counts.
        for (int i = 0; i < 201; ++i) text += "7 ";
        Write_File("p.dat", text + "\n");
        j.Data_File(1, "p.dat", 0);
        ASSERT_EQ(j.Read(), "");
        EXPECT_EQ(j.S().NPTS, 201);
        EXPECT_FLOAT_EQ(j.D().TSAMP, 300.0f);
        // A word after the keyword gives 0.
        Write_File("p.dat", "10.0 0.05 20.0 TSAMP warm\n" + text.substr(text.find('\n') + 1));
        // The same job reads again with 300 left over from the first file, so a 0 shows that the
        // heading did set the temperature.
        ASSERT_EQ(j.Read(), "");
        EXPECT_FLOAT_EQ(j.D().TSAMP, 0.0f);
    }
    {
        Data_Job j;
        // The BANK line is read by columns. "BANK 3 1000" takes 11, the blanks fill up to 46, and
        // the start and step begin in column 47.
        std::string bank = "BANK" + std::string(" 3 1000") + std::string(41 - 11, ' ') + std::string(5, ' ') + "10.0 0.02";
        std::string text = bank + "\n";
        for (int i = 0; i < 1000; ++i) text += "1\n";
        Write_File("p.dat", text);
        j.Data_File(1, "p.dat", 0);
        ASSERT_EQ(j.Read(), "");
        EXPECT_EQ(j.job.data.reader.SETNUM, 3);
        // 1000 points from 10.0 in steps of 0.02 end at 10.0 + 999 * 0.02 = 29.98.
        EXPECT_NEAR(j.P().Thmax, 29.98f, 1.0e-4);
    }
    // Format 5: monitors 1e5 and 5e4 without sigmas double the variances.
    {
        Data_Job j;
        // The heading holds the number of points, two temperatures, the flag for deviations (0 for
        // none) and the two monitors. Their ratio 1.0e5 / 5.0e4 = 2 becomes the variance factor,
        // so the count 5 has the variance 10. The note line before it is skipped.
        Write_File("p.dat", "t1\nt2\nt3\n ! note\n3 290 291 0 1.0e5 5.0e4\n10 1 12\n4 5 6\n");
        j.Data_File(1, "p.dat", 5);
        ASSERT_EQ(j.Read(), "");
        EXPECT_FLOAT_EQ(j.V(2), 10.0f);
        EXPECT_FLOAT_EQ(j.D().VARFAC, 2.0f);
        EXPECT_FLOAT_EQ(j.D().TSAMP, 290.0f);
    }
    // Format 5 with sigmas: a count of 0 becomes 1e-4, a sigma of 0 a variance 1.
    {
        Data_Job j;
        // The flag 1 announces a second block: counts 0 5 6, then deviations 1 0 2.
        Write_File("p.dat", "t1\nt2\nt3\n3 290 291 1 0 0\n10 1 12\n0 5 6\n1 0 2\n");
        j.Data_File(1, "p.dat", 5);
        ASSERT_EQ(j.Read(), "");
        EXPECT_FLOAT_EQ(j.Y(1), 1.0e-4f);
        EXPECT_FLOAT_EQ(j.V(2), 1.0f);
        EXPECT_FLOAT_EQ(j.V(3), 4.0f);
    }
    // Format 8 without the block of deviations: VAR = Y.
    {
        Data_Job j;
        std::string text = "t1 TSAMP 10.5\nt2\n10 0.5 19.5\n";
        // Ten fields of eight columns to a line; two lines hold the 20 points of 10 to 19.5 in
        // steps of 0.5.
        for (int l = 0; l < 2; ++l) text += "      4.      4.      4.      4.      4.      4.      4.      4.      4.      4.\n";
        Write_File("p.dat", text);
        j.Data_File(1, "p.dat", 8);
        ASSERT_EQ(j.Read(), "");
        EXPECT_EQ(j.S().NPTS, 20);
        EXPECT_FLOAT_EQ(j.V(20), 4.0f);
        EXPECT_FLOAT_EQ(j.D().TSAMP, 10.5f);
        Data_Job k;
        // Appends the two lines of counts once more, now read as the deviations: a sigma of 4
        // gives the variance 16.
        Write_File("p.dat", text + text.substr(text.find('\n', text.find("19.5")) + 1));
        k.Data_File(1, "p.dat", 8);
        ASSERT_EQ(k.Read(), "");
        EXPECT_FLOAT_EQ(k.V(20), 16.0f);
    }
    // Format 11: times 2, 2, 4 and counts 10 normalise to 13.33, 13.33, 6.67.
    for (int instr : {11, -11}) {
        Data_Job j;
        Write_File("p.dat", "h1\nh2\nh3\nh4\n10 1 12\n     2        10     2        10     4        10\n");
        j.Data_File(1, "p.dat", instr);
        ASSERT_EQ(j.Read(), "");
        EXPECT_NEAR(j.Y(1), 40.0f / 3.0f, 1.0e-4);
        EXPECT_NEAR(j.Y(3), 20.0f / 3.0f, 1.0e-4);
        EXPECT_FLOAT_EQ(j.V(3), j.Y(3));
        EXPECT_NE(j.Out().find("Normalizing Time:     2.6667"), std::string::npos);
    }
}

TEST_F(Reader_Test, PointReductionKeepsEveryStepThPoint) {
    std::string text = "10.0 0.02 10.18\n";
    for (int i = 1; i <= 10; ++i) text += std::to_string(i) + "\n";
    Write_File("p.dat", text);
    Data_File(1, "p.dat", 0);
    // Of ten points, 10 / 3 = 3 whole groups remain, each represented by its first point: 1, 4 and
    // 7. Point 10 would start an incomplete group and is dropped, so the range ends at 10.0 + 2 *
    // 0.06 = 10.12.
    P().Ste = 3;
    ASSERT_EQ(Read(), "");
    EXPECT_EQ(S().NPTS, 3);
    EXPECT_NEAR(P().Step, 0.06f, 1.0e-6);
    EXPECT_NEAR(P().Thmax, 10.12f, 1.0e-5);
    for (auto [i, x, y] : {std::tuple{1, 10.0f, 1.0f}, std::tuple{2, 10.06f, 4.0f}, std::tuple{3, 10.12f, 7.0f}}) {
        EXPECT_NEAR(X(i), x, 1.0e-5);
        EXPECT_FLOAT_EQ(Y(i), y);
    }
}

TEST_F(Reader_Test, SharedFilesAreReadSetAfterSet) {
    // Files A, B, A: the third pattern opens A again and reads its first set.
    Write_File("a.dat", "10 1 11\n1 2\n20 1 21\n3 4\n");
    Write_File("b.dat", "30 1 31\n5 6\n");
    job.dims.NumPATT = 4;
    // The arrays depend on the number of patterns, so they are allocated after NumPATT is set and
    // before patterns 2 to 4 are used.
    ALLOCATE_WORK_ARRAYS(job);
    // The four files are named before the first Read, because whether a file stays open depends on
    // the file of the next pattern.
    Data_File(1, "a.dat", 0);
    Data_File(2, "a.dat", 0);
    Data_File(3, "b.dat", 0);
    Data_File(4, "a.dat", 0);
    struct Expect { float thmin, y1; bool open_after; };
    // After pattern 1 the file stays open, as pattern 2 shares it and continues at its second set
    // (20, 3). It is closed after pattern 2, since b.dat comes next, so pattern 4 starts a.dat
    // from the top and gets 10 and 1 again.
    const Expect e[4] = {{10, 1, true}, {20, 3, false}, {30, 5, false}, {10, 1, false}};
    // The patterns must be read in rising order, since the place in an open file carries over from
    // one Read to the next.
    for (int n = 1; n <= 4; ++n) {
        ASSERT_EQ(Read(n), "") << n;
        EXPECT_FLOAT_EQ(P(n).Thmin, e[n - 1].thmin) << n;
        EXPECT_FLOAT_EQ(Y(1, n), e[n - 1].y1) << n;
        EXPECT_EQ(job.data.reader.DATA_FILE_OPEN, e[n - 1].open_after) << n;
    }
}

}  // namespace
}  // namespace Korvel
