// Option values of the job line, the output-flag line and the phase line
// through kv2k's own road: the MnF2 phase of the route fixtures run once
// with the default and once with each value, what the value changes
// compared with what the test knows independently of the program (the data
// file it wrote, a count of points, the background of the control file, a
// counting statistic, a formula worked here).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console/tests/routes_job.hpp"
#include "state/entry_points.hpp"
#include "state/profile_agreement.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

using namespace Testing;

// Field positions of the job line and of the output-flag line.
enum Job_Field { Job = 0, Nex = 4, Dum = 7, Ias = 10, Ste = 12, Cry = 14, Uni = 15, Opt = 17, Aut = 18 };
// Positions are counted from 0 along the line, as Job_Field counts them for its own line. The
// numbering has gaps (9, 13 and 14) where no test here sets a field, so a new name has to take the
// position its field has in the line and not the next free number.
enum Flag_Field { Ipr = 0, Ppl = 1, Ioc = 2, Mat = 3, Kvc = 4, Ls1 = 5, Ls2 = 6, Ls3 = 7, NLI = 8, Ins = 10, Rpa = 11, Sym = 12,
                  Sho = 15, Ana = 16 };
// The start of the heading over each line, handed to With_Field together with a field position.
// The two headings pick the line and the enums pick the field, so a Flag_Field value belongs with
// Flag_Line and a Job_Field value with Job_Line.
const std::string Job_Line = "!Job Npr", Flag_Line = "!Ipr Ppl";

// `lines` inserted before the count of refined parameters (where the
// excluded regions of the single-pattern layout stand).
std::string Before_Parameter_Count(std::string text, const std::string& lines) {
    // The marker stands behind the count on the same line, so its position is in the middle of
    // that line. The search back to the newline before it finds where the line begins; inserting
    // at the marker itself would split the count from its comment.
    const std::size_t at = text.find("    !Number of refined parameters");
    // EXPECT and not ASSERT, because ASSERT returns without a value and can only stand in a
    // function that returns void. The same holds for the other helpers here that return text or
    // lists.
    EXPECT_NE(at, std::string::npos);
    const std::size_t line = text.rfind('\n', at) + 1;
    return text.insert(line, lines);
}

// ---- the observed points as the set-up holds them --------------------------------

struct Point {
    // The meaning of s depends on where the point comes from. In the points a test makes it is the
    // standard deviation, in Observed::points it is the variance the program holds, so the two are
    // compared only through a function such as Sigma2, which squares the first.
    double x, y, s;
};
// What Run_Observed brings back from one run. The defaults stay where the run stops before the
// hooks are reached: the points are then an empty list, which is why the tests assert the exit
// code and the size before they index into it.
struct Observed {
    int exit = -1;
    std::string console;
    std::vector<Point> points;   // x, y and the variance (in s) of every point read
    int agreement_points = 0;    // N of the agreement over all non-excluded points
    double chi2 = 0.0;           // and its Chi2
};

// Writes the control file, runs it on the given data and copies the program's own tables out while
// the job is still alive. It does so by wrapping two entry points of the job, WRITE_OUT for the
// points and EXPUT for the agreement, each wrapper still calling the routine it replaced, so the
// run itself goes on as usual.
Observed Run_Observed(const std::string& code, const std::string& text, const std::string& data) {
    // The stream is a temporary and is closed at the end of this statement, so the whole text is
    // on disk before Run_Route starts. A named stream would still be open, with its text possibly
    // in the buffer, when the program reads the file.
    std::ofstream(code + ".kvc") << text;
    Observed o;
    const Route_Run r = Run_Route(code, data, [&o](Job_State& j) {
        // The current routine is copied before the entry is overwritten, and the wrapper captures
        // that copy by value. Going through j.entry_points inside the wrapper would call the
        // wrapper again without end, and a reference to this local would dangle once the set-up
        // lambda has returned.
        auto write_out = j.entry_points.WRITE_OUT;
        j.entry_points.WRITE_OUT = [&o, write_out](Job_State& s) {
            // The original runs first and the points are copied after it. They are appended, so a
            // second call in the same run would double the list; the size checks in the tests
            // count on one call for each run.
            write_out(s);
            const int npts = s.setup.pattern[0].NPTS;
            for (int i = 0; i < npts; ++i)
                o.points.push_back({s.work.point.TXV(std::size_t(i), 0), s.work.point.Y(std::size_t(i), 0),
                                    s.work.point.VAR(std::size_t(i), 0)});
        };
        // Here the order is the other way round: the agreement is read before the original EXPUT
        // runs. The two values are assigned and not appended, so with several calls the last one
        // stands.
        auto exput = j.entry_points.EXPUT;
        j.entry_points.EXPUT = [&o, exput](Job_State& s, int nphases) {
            o.agreement_points = s.setup.agreement[0].A.N;
            o.chi2 = s.setup.agreement[0].A.Chi2;
            exput(s, nphases);
        };
    });
    o.exit = r.exit;
    o.console = r.console;
    return o;
}

// 40 points from 30 degrees in steps of 0.05, integer counts, deviations of
// one decimal (every value exact in the columns of every layout below).
std::vector<Point> Pattern_Points() {
    // The counts run through eleven different values, since 7 and 11 have no common factor, so
    // neighbouring points differ and a shift by one point shows. For i = 1 the count is 200 + 37 x
    // 7 = 459. The last abscissa is 30 + 0.05 x 39 = 31.95.
    std::vector<Point> p;
    for (int i = 0; i < 40; ++i) {
        const double y = 200.0 + 37.0 * ((i * 7) % 11);
        // The deviation is about 1.5 times the square root of the count, rounded to one decimal:
        // for 200 counts 15 x 14.142 = 212.1, which gives 21.2. Its square, 449.44, is far from
        // 200, so a reader that takes the count as the variance where the file gives deviations is
        // caught.
        p.push_back({30.0 + 0.05 * i, y, std::round(15.0 * std::sqrt(y)) / 10.0});
    }
    return p;
}

std::string Range_Line(const std::vector<Point>& p) {
    return Fmt("%10.4f%10.5f%10.4f\n", p.front().x, 0.05, p.back().x);
}

// Values `per` to a line, each written by `one`.
std::string Lines_Of(const std::vector<Point>& p, int per, const std::function<std::string(const Point&)>& one) {
    // A newline follows each full line and also the last value. One condition covers both, so 40
    // points at ten to a line give four lines and no blank one at the end, and 40 at seven would
    // end with a short line of five. An empty list gives an empty text; `per` must not be 0, as it
    // is a divisor.
    std::string t;
    for (std::size_t i = 0; i < p.size(); ++i) {
        t += one(p[i]);
        if ((i + 1) % std::size_t(per) == 0 || i + 1 == p.size()) t += "\n";
    }
    return t;
}

// One data format: the code for the Ins field, the extension of its file, the text of a file that
// holds given points, and the variance the program must then hold for each point. The variance is
// part of the case because formats differ in what they say about errors.
struct Format_Case {
    const char* name;
    int ins;
    const char* ext;
    std::function<std::string(const std::vector<Point>&)> write;
    std::function<double(const Point&)> variance;
};

// For formats that give counts without deviations the variance of a count is the count itself, by
// counting statistics: 200 counts have variance 200.
const auto Counts = [](const Point& q) { return q.y; };
// For formats that give a deviation beside each count the variance is its square, whatever the
// count is: 21.2 becomes 449.44.
const auto Sigma2 = [](const Point& q) { return q.s * q.s; };

// The table is built anew at each call and returned by value. Code 13 stands in it four times,
// once for each extension, so the code alone does not name a case. A new entry is picked up by the
// test of all formats without further change.
std::vector<Format_Case> Format_Cases() {
    // The two column writers are locals, so the cases that use them capture by copy with [=].
    // Their lambdas run after this function has returned, when a captured reference would point at
    // nothing.
    const auto y8 = [](const Point& q) { return Fmt("%8.0f", q.y); };
    const auto s8 = [](const Point& q) { return Fmt("%8.1f", q.s); };
    return {
        {"range line and free counts", 0, ".dat",
         [](const auto& p) { return Range_Line(p) + Lines_Of(p, 10, [](const Point& q) { return Fmt(" %6.0f", q.y); }); },
         Counts},
        // Two detector cells to every count: the variance of their mean.
        {"cell counts", 1, ".dat",
         [](const auto& p) { return Range_Line(p) + Lines_Of(p, 10, [](const Point& q) { return Fmt(" 2%6.0f", q.y); }); },
         [](const Point& q) { return q.y / 2.0; }},
        {"lines of counts and of deviations", 4, ".dat",
         [=](const auto& p) {
             // In this layout a line of ten counts is followed by the line of their ten
             // deviations, then the next ten counts, and so on. Formats 5 and 8 write the whole
             // list of counts first and the whole list of deviations after it.
             std::string t = "! counts and deviations\n" + Range_Line(p);
             for (std::size_t i = 0; i < p.size(); i += 10) {
                 // The end of each group is cut to the size of the list, so a length that is not a
                 // multiple of ten gives a short last pair of lines and no read past the end. With
                 // 40 points there are four full pairs.
                 const std::vector<Point> ten(p.begin() + long(i), p.begin() + long(std::min(p.size(), i + 10)));
                 t += Lines_Of(ten, 10, y8) + Lines_Of(ten, 10, s8);
             }
             return t;
         },
         Sigma2},
        {"parameter line, counts then deviations", 5, ".dat",
         [](const auto& p) {
             // The number of points stands on the fourth line, ahead of the range line, and is
             // taken from the list so that it stays in step with the values below.
             return "title 1\ntitle 2\ntitle 3\n" + Fmt("%6d  300.0  300.0  1  0  0\n", int(p.size())) + Range_Line(p) +
                    Lines_Of(p, 10, [](const Point& q) { return Fmt(" %6.0f", q.y); }) +
                    Lines_Of(p, 10, [](const Point& q) { return Fmt(" %6.1f", q.s); });
         },
         Sigma2},
        // Triplets of fixed columns: half the square of the deviation.
        {"x, y, sigma in fixed columns", 7, ".dat",
         [](const auto& p) {
             // Each triplet takes 23 characters, 7 + 1 + 8 + 1 + 5 + 1, and five of them stand on
             // a line. Two decimals hold the abscissae exactly because the step is 0.05.
             return Fmt("%5d %5.0f title\n", int(p.size()), 300.0) +
                    Lines_Of(p, 5, [](const Point& q) { return Fmt("%7.2f %8.1f %5.1f ", q.x, q.y, q.s); });
         },
         [](const Point& q) { return 0.5 * q.s * q.s; }},
        {"counts then deviations, ten columns", 8, ".dat",
         [=](const auto& p) { return "title 1\ntitle 2\n" + Range_Line(p) + Lines_Of(p, 10, y8) + Lines_Of(p, 10, s8); },
         Sigma2},
        {"Bruker UXD", 9, ".uxd",
         [](const auto& p) {
             // No abscissa is written beside the counts. The reader has to rebuild them from
             // start, step and number of points, and the test compares the rebuilt values with the
             // points.
             return Fmt("_START=%.2f\n_STEPSIZE=0.05\n_STEPCOUNT=%d\n_COUNTS\n", p.front().x, int(p.size())) +
                    Lines_Of(p, 8, [](const Point& q) { return Fmt(" %6.0f", q.y); });
         },
         Counts},
        {"free x, y, sigma", 10, ".xy",
         [](const auto& p) {
             // Six lines of heading come before the first triplet, the keyword line and h1 to h5,
             // and then one point stands on each line. Each point carries its own abscissa here,
             // which is why the tests that thin out points or compare x use this format.
             return "XYDATA\nh1\nh2\nh3\nh4\nh5\n" +
                    Lines_Of(p, 1, [](const Point& q) { return Fmt("%10.3f %12.1f %10.3f", q.x, q.y, q.s); });
         },
         Sigma2},
        {"counting times and counts", 11, ".dat",
         [](const auto& p) {
             // The time in front of each count is 1 for all the points, and the counts and their
             // variances are expected back unchanged. Each pair takes 16 characters, five pairs to
             // a line.
             return "h1\nh2\nh3\nh4\n" + Range_Line(p) +
                    Lines_Of(p, 5, [](const Point& q) { return Fmt("%6.0f%10.0f", 1.0, q.y); });
         },
         Counts},
        {"GSAS, constant step in centidegrees", 12, ".gsa",
         [](const auto& p) {
             // Start and step are in hundredths of a degree: 30 degrees is written as 3000.0 and
             // the step of 0.05 as 5.0. The constant 4 agrees with 40 counts written ten to a
             // line; a pattern of another length needs another number there.
             return "GSAS counts\n" + Fmt("BANK 1 %d %d CONST %.1f 5.0 0 0 STD\n", int(p.size()), 4, 100.0 * p.front().x) +
                    Lines_Of(p, 10, [](const Point& q) { return Fmt(" 1%6.0f", q.y); });
         },
         Counts},
        // The institute's numbered data sets: a heading of twelve values
        // (first x the first, step the seventh), cell counts.
        {"numbered data set", 3, ".dat",
         [](const auto& p) {
             // Two of the twelve heading values come from the end of this statement and the other
             // ten from the loop below, all on one line, so the statement ends without a newline.
             std::string t = "    1\n sample            instrument title\n    1  12345\n" + Fmt("%13.0f%9.0f ", 1000.0, 1.0);
             // The first abscissa is the first of these ten and the step the seventh. The places
             // matter and not the sizes, so a value added or dropped in the list would move the
             // step to another place.
             for (double v : {p.front().x, 0.0, 0.0, 0.0, 0.0, 0.0, 0.05, 0.0, 0.0, 300.0}) t += Fmt("%8.3f ", v);
             return t + "\n" + Fmt("%4d points\n", int(p.size())) +
                    Lines_Of(p, 10, [](const Point& q) { return Fmt(" 2%8.0f", q.y); }) + Fmt("%10d\n", 1);
         },
         [](const Point& q) { return q.y / 2.0; }},
        // Equal monitors; the list ends at a count of -1000.
        {"monitors and cell counts to an end mark", 6, ".dat",
         [](const auto& p) {
             // The step comes before the first abscissa here, the reverse of the range line, and
             // the number of points is nowhere in the file: the reader learns it from the end
             // mark. The mark is written as cell 1 and then -1000. in six characters, the same
             // eight columns as an ordinary count.
             return "title TSAMP 300\n" + std::string(16, ' ') + Fmt("%8.3f\n%8.3f\n%8.0f%8.0f\n", 0.05, p.front().x, 1000.0, 1000.0) +
                    Lines_Of(p, 10, [](const Point& q) { return Fmt(" 1%6.0f", q.y); }) + " 1-1000.\n";
         },
         Counts},
        {"counting times and counts, negative code", -11, ".dat",
         [](const auto& p) {
             // The text is the same as for code 11. The case shows that the negative code is a
             // format of its own right and reads the same points, while other negative codes are
             // refused in the test of refused values.
             return "h1\nh2\nh3\nh4\n" + Range_Line(p) +
                    Lines_Of(p, 5, [](const Point& q) { return Fmt("%6.0f%10.0f", 1.0, q.y); });
         },
         Counts},
        {"PANalytical UDF", 13, ".udf",
         [](const auto& p) {
             std::string t = "SampleIdent,test ,/\n" + Fmt("DataAngleRange,%9.4f,%9.4f,/\n", p.front().x, p.back().x) +
                             "ScanStepSize,    0.050,/\nRawScan\n" +
                             Lines_Of(p, 8, [](const Point& q) { return Fmt("%8.0f,", q.y); });
             // Lines_Of ends the text with a newline, which is cut off here so that the closing
             // slash follows the comma of the last count on the same line, as it does on the
             // heading lines that end in a comma and a slash.
             return t.substr(0, t.size() - 1) + "/\n";
         },
         Counts},
        {"PANalytical JCAMP", 13, ".jcp",
         [](const auto& p) {
             std::string t = "## TITLE= test\n" + Fmt("## FIRSTX= %.2f\n## DELTAX= 0.05\n## NPOINTS= %d\n", p.front().x, int(p.size())) +
                             "## XYDATA= X++<Y..Y>\n";
             // Each line starts with the abscissa of its first count and holds up to five counts:
             // 30.000 and five values, then 30.250 and the next five. The inner loop stops at the
             // end of the list, so a last line may be shorter.
             for (std::size_t i = 0; i < p.size(); i += 5) {
                 t += Fmt("%9.3f ", p[i].x);
                 for (std::size_t j = i; j < std::min(p.size(), i + 5); ++j) t += Fmt("%11.3f", p[j].y);
                 t += "\n";
             }
             return t + "## END=\n";
         },
         Counts},
        {"PANalytical XRDML", 13, ".xrdml",
         [](const auto& p) {
             std::string t = "<xrdMeasurement>\n<positions axis=\"2Theta\" unit=\"deg\">\n" +
                             Fmt("<startPosition>%.2f</startPosition>\n<endPosition>%.2f</endPosition>\n", p.front().x, p.back().x) +
                             "<intensities unit=\"counts\">";
             // The separating blank goes before each count but the first, so the first count
             // follows the tag directly and no blank stands before the closing tag.
             for (std::size_t i = 0; i < p.size(); ++i) t += Fmt(i ? " %.0f" : "%.0f", p[i].y);
             return t + "</intensities>\n</xrdMeasurement>\n";
         },
         Counts},
        {"Philips CSV", 13, ".csv",
         [](const auto& p) {
             // Each point has a line with its own abscissa and count under the column heading,
             // after a line that gives the number of points.
             return "Title 1,test\n" + Fmt("No. of points,%d\n", int(p.size())) + "[Scan points]\nAngle,Intensity\n" +
                    Lines_Of(p, 1, [](const Point& q) { return Fmt("%.3f,%.0f", q.x, q.y); });
         },
         Counts},
    };
}

// Returns a copy of the first case with this code, so for 13 it gives the first of the four. The
// copy is needed because the table is a temporary of the loop. An unknown code is reported as a
// failure and the first case returned, only so that the caller has something to go on with.
Format_Case Format_Case_Of(int ins) {
    for (const Format_Case& c : Format_Cases())
        if (c.ins == ins) return c;
    ADD_FAILURE() << "no format " << ins;
    return Format_Cases()[0];
}

// The refinement control file of the route fixture (nothing refined) with
// the data format `ins`.
std::string Data_Control_File(int ins) {
    // The third argument of Route_Control_File is false in the tests that give the run a data file
    // and true in those that run without one. The value for Ins is written as given, so the same
    // helper also makes the control files that must be refused.
    return With_Field(Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, false), Flag_Line, Ins, ins);
}

// Writes the same 40 points in each format, runs the program on the file and compares what it
// holds with the points. The tolerances on count and variance are relative, so small and large
// values are held to the same number of digits.
TEST(OptionValueFlags, EachDataFormatReadsThePointsOfItsFile) {
    Temp_Folder dir{"flags_ins"};
    const std::vector<Point> p = Pattern_Points();
    for (const Format_Case& c : Format_Cases()) {
        SCOPED_TRACE(Fmt("Ins %d: ", c.ins) + c.name);
        // The four cases of code 13 would share one name, so the extension without its dot is
        // added: ins13udf, ins13jcp and so on. Without it a later case would write its control
        // file over that of an earlier one and meet its output files.
        const std::string code = Fmt("ins%d", c.ins) + (c.ins == 13 ? std::string(c.ext + 1) : ""), data = code + c.ext;
        std::ofstream(data) << c.write(p);
        const Observed o = Run_Observed(code, Data_Control_File(c.ins), data);
        ASSERT_EQ(o.exit, 0) << o.console;
        // A wrong number of points ends the test here, before the loop below indexes both lists
        // with the same counter.
        ASSERT_EQ(o.points.size(), p.size()) << o.console;
        for (std::size_t i = 0; i < p.size(); ++i) {
            SCOPED_TRACE(Fmt("point %d", int(i + 1)));
            EXPECT_NEAR(o.points[i].x, p[i].x, 1.0e-4);
            EXPECT_NEAR(o.points[i].y, p[i].y, 1.0e-6 * p[i].y);
            EXPECT_NEAR(o.points[i].s, c.variance(p[i]), 1.0e-5 * c.variance(p[i]));
        }
    }
}


// Runs the same file with several values of Ste and compares the points kept with those picked
// from the list by hand. Abscissa, count and variance are all checked, so a reduction that shifts
// the points or merges neighbours fails.
TEST(OptionValueFlags, PointReductionKeepsEveryStepthPoint) {
    Temp_Folder dir{"flags_ste"};
    const std::vector<Point> p = Pattern_Points();
    const Format_Case xy = Format_Case_Of(10);
    std::ofstream("points.xy") << xy.write(p);
    for (const int ste : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(Fmt("Ste %d", ste));
        const std::string code = Fmt("ste%d", ste);
        const Observed o = Run_Observed(code, With_Field(Data_Control_File(10), Job_Line, Ste, ste), "points.xy");
        ASSERT_EQ(o.exit, 0) << o.console;
        // Ste 0 is expected to act like 1. The division drops what is left over: with Ste 3 it
        // gives 40 / 3 = 13 points, the old 0, 3, ... 36, and point 39 is not kept although it
        // lies on the step; with Ste 7 it gives 5, ending at 28.
        const std::size_t s = std::size_t(std::max(ste, 1)), kept = p.size() / s;
        ASSERT_EQ(o.points.size(), kept);
        // Point i is the old point 1 + (i - 1) s: nothing summed or averaged.
        for (std::size_t i = 0; i < kept; ++i) {
            EXPECT_NEAR(o.points[i].x, p[i * s].x, 1.0e-4);
            EXPECT_EQ(o.points[i].y, p[i * s].y);
            EXPECT_NEAR(o.points[i].s, p[i * s].s * p[i * s].s, 1.0e-6 * o.points[i].s);
        }
    }
}

// The number of points in the agreement is compared with a count made here from the regions.
// Worked out for the four cases, 0, 11, 6 and 2 points are excluded, so 40, 29, 34 and 38 remain.
TEST(OptionValueFlags, ExcludedRegionsLeaveTheirPointsOutOfTheAgreement) {
    Temp_Folder dir{"flags_nex"};
    // Equally spaced points: a limit on a point is the point itself.
    const std::vector<Point> p = Pattern_Points();
    std::ofstream("points.dat") << Format_Case_Of(0).write(p);
    const std::vector<std::vector<std::array<double, 2>>> cases{
        {},
        {{31.0, 31.5}},
        // Limits on points are inside; a region beyond the data takes none,
        // one over the first point takes it.
        {{29.0, 30.2}, {31.6, 31.6}, {50.0, 60.0}},
        {{31.9, 35.0}},
    };
    int number = 0;
    for (const auto& regions : cases) {
        SCOPED_TRACE(Fmt("case %d, Nex %d", number + 1, int(regions.size())));
        std::string lines;
        for (const auto& r : regions) lines += Fmt("%12.2f%12.2f\n", r[0], r[1]);
        // The value of Nex and the number of region lines must agree, or the lines after them
        // would be read as something else. Both are taken from the same list; for the case without
        // regions no line is inserted.
        const std::string text =
            Before_Parameter_Count(With_Field(Data_Control_File(0), Job_Line, Nex, int(regions.size())), lines);
        const Observed o = Run_Observed(Fmt("nex%d", ++number), text, "points.dat");
        ASSERT_EQ(o.exit, 0) << o.console;
        // Excluded points stay in the table of points, which keeps all 40. Only the number in the
        // agreement goes down, and that is checked below.
        ASSERT_EQ(o.points.size(), p.size());
        int outside = 0;
        for (const Point& q : p) {
            bool in = false;
            // The small margin makes a limit that lies on a point take that point, although 30 +
            // 0.05 i may differ from the decimal limit in its last bits. The flag is joined with
            // `or`, so a point in two overlapping regions counts once.
            for (const auto& r : regions) in = in || (q.x >= r[0] - 1e-6 && q.x <= r[1] + 1e-6);
            outside += !in;
        }
        EXPECT_EQ(o.agreement_points, outside);
        // Keeps the case honest: had the regions missed all the points, the comparison above would
        // also pass with a program that ignores them.
        if (!regions.empty()) {
            EXPECT_LT(outside, int(p.size()));
        }
    }
}

// A value no reader takes stops the run with its reason, the user's files
// left as they were.
TEST(OptionValueFlags, ValuesOutsideTheirTablesAreRefused) {
    // Each case changes a working control file in one respect, so the refusal can only come from
    // that value. Both the reason and the place in the control file are checked, since a message
    // with the right reason at the wrong line would send the user astray.
    Temp_Folder dir{"flags_refused"};
    const std::vector<Point> p = Pattern_Points();
    std::ofstream("points.xy") << Format_Case_Of(10).write(p);
    std::string regions;
    // There are 31 regions of half a degree, 50.0 to 50.5, 51.0 to 51.5 and so on, one line for
    // each unit of Nex. The file is therefore consistent in itself, and what is refused is the
    // number of regions and not a missing line.
    for (int r = 0; r < 31; ++r) regions += Fmt("%12.2f%12.2f\n", 50.0 + r, 50.5 + r);
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
        const char* at;   // the line named after the file
    };
    // The values sit close to accepted ones: 15 is one above the highest format code used in these
    // tests, and -1 and -9 are negative like -11 and -14, which are read. A check on the sign or
    // the size alone would not sort them correctly.
    const Case cases[] = {
        {"Ins 15", Data_Control_File(15), "Invalid INSTR parameter", "line 6 (Ins"},
        {"Ins -1", Data_Control_File(-1), "Invalid INSTR parameter", "line 6 (Ins"},
        {"Ins -9", Data_Control_File(-9), "Invalid INSTR parameter", "line 6 (Ins"},
        {"Nex 31", Before_Parameter_Count(With_Field(Data_Control_File(10), Job_Line, Nex, 31), regions),
         "Too many excluded regions", "line 3"},
        {"Job 5", With_Field(Data_Control_File(10), Job_Line, Job, 5), "Invalid JOBTYP", "line 3 (Job)"},
        {"Job -5", With_Field(Data_Control_File(10), Job_Line, Job, -5), "Invalid JOBTYP", "line 3 (Job)"},
        {"Uni 5", With_Field(Data_Control_File(10), Job_Line, Uni, 5), "names no kind of abscissa", "line 3"},
        {"Uni -1", With_Field(Data_Control_File(10), Job_Line, Uni, -1), "names no kind of abscissa", "line 3"},
        {"Uni 11", With_Field(Data_Control_File(10), Job_Line, Uni, 11), "names no kind of abscissa", "line 3"},
        {"Cry 5", With_Field(Data_Control_File(10), Job_Line, Cry, 5), "Cry names no run mode", "line 3"},
        {"Cry -5", With_Field(Data_Control_File(10), Job_Line, Cry, -5), "Cry names no run mode", "line 3"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string code = Fmt("refused%d", ++number);
        std::ofstream(code + ".kvc") << c.text;
        const Run_Result r = Expect_Failed_Run(code, "points.xy", c.reason);
        EXPECT_TRUE(Contains(r.console, "Control file: " + code + ".kvc, " + c.at)) << r.console;
    }
}

// ---- output flags ------------------------------------------------------------------

std::vector<std::vector<double>> Number_Rows(const std::string& text, std::size_t from_line) {
    // One row for each line from `from_line` on, counted from 0. A row holds the numbers up to the
    // first word, so a heading such as "30.0 0.05 31.95 Background of:" gives three numbers, and a
    // blank line or a line that starts with a word gives an empty row.
    std::istringstream in(text);
    std::vector<std::vector<double>> rows;
    std::size_t n = 0;
    for (std::string line; std::getline(in, line); ++n) {
        if (n < from_line) continue;
        std::istringstream l(line);
        std::vector<double> row;
        for (double v; l >> v;) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// Runs the same pattern with each kind of background file and works out the expected rows from the
// points, the flat background and the calculated profile of the run. r.ycalc is without the
// background, which is why it is subtracted or added separately throughout these tests.
TEST(OptionValueFlags, BackgroundFileHoldsWhatPplNames) {
    Temp_Folder dir{"flags_ppl"};
    const std::vector<Point> p = Pattern_Points();
    std::ofstream("points.xy") << Format_Case_Of(10).write(p);
    std::ofstream("points.dat") << Format_Case_Of(0).write(p);
    const double background = 100.0;   // the flat background of the control file
    // `row` gives the numbers expected on the line of one point. The difference of Ppl 3 takes off
    // background and profile, that of Ppl 4 the profile alone, and Ppl 4 has the deviation itself
    // as third number, not the variance.
    struct Case {
        int ppl;
        int ins;
        const char* data;
        const char* first;   // the heading; rows of values follow
        std::function<std::vector<double>(std::size_t i, const Point& q, double yc)> row;
    };
    const Case cases[] = {
        // Free abscissae: x and the value on each line.
        {2, 10, "points.xy", "!  Background of: ",
         [&](std::size_t, const Point& q, double) { return std::vector<double>{q.x, background}; }},
        {3, 10, "points.xy", "!  Difference pattern for : ",
         [&](std::size_t, const Point& q, double yc) { return std::vector<double>{q.x, q.y - background - yc}; }},
        // The difference with the background, and the deviation of each point.
        {4, 10, "points.xy", "XYDATA",
         [&](std::size_t, const Point& q, double yc) { return std::vector<double>{q.x, q.y - yc, q.s}; }},
        // Equally spaced points: the range on the heading, ten integers to a line.
        {2, 0, "points.dat", "", [&](std::size_t, const Point&, double) { return std::vector<double>{background}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Fmt("Ppl %d, Ins %d", c.ppl, c.ins));
        const std::string code = Fmt("ppl%d_%d", c.ppl, c.ins);
        std::ofstream(code + ".kvc") << With_Field(Data_Control_File(c.ins), Flag_Line, Ppl, c.ppl);
        const Route_Run r = Run_Route(code, c.data);
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_EQ(r.ycalc.size(), p.size());
        std::ifstream in(code + ".bac");
        ASSERT_TRUE(in) << "no background file";
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // With equally spaced points the file has no abscissae to compare, so this case is checked
        // by itself: three numbers of the range on the first line, then the values strung together
        // from the lines below it.
        if (c.ins == 0) {
            const auto rows = Number_Rows(text, 0);
            ASSERT_GE(rows.size(), 1u);
            ASSERT_GE(rows[0].size(), 3u);
            EXPECT_NEAR(rows[0][0], p.front().x, 1.0e-5);
            EXPECT_NEAR(rows[0][1], 0.05, 1.0e-6);
            EXPECT_NEAR(rows[0][2], p.back().x, 1.0e-4);
            EXPECT_NE(text.find("  Background of: "), std::string::npos);
            std::vector<double> values;
            // Starts behind the heading line. Joining the rows makes the check independent of how
            // the values are split over lines, apart from the limit of ten, and empty rows add
            // nothing.
            for (std::size_t i = 1; i < rows.size(); ++i) {
                EXPECT_LE(rows[i].size(), 10u);
                values.insert(values.end(), rows[i].begin(), rows[i].end());
            }
            ASSERT_EQ(values.size(), p.size());
            for (double v : values) EXPECT_EQ(v, background);
            continue;
        }
        // rfind with start position 0 finds the text only at the very beginning of the file, so a
        // heading that comes later does not pass.
        EXPECT_EQ(text.rfind(c.first, 0), 0u) << text.substr(0, 200);
        // The XY layout has six lines of heading, the others one.
        const auto rows = Number_Rows(text, c.ppl == 4 ? 6 : 1);
        ASSERT_EQ(rows.size(), p.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            SCOPED_TRACE(Fmt("point %d", int(i + 1)));
            const std::vector<double> want = c.row(i, p[i], r.ycalc[i]);
            ASSERT_EQ(rows[i].size(), want.size());
            // The margin of 0.006 leaves room for values rounded to two decimals, which are off by
            // up to 0.005.
            for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(rows[i][k], want[k], 0.006) << k;
        }
    }
    // Ppl 0 writes none.
    std::ofstream("ppl0.kvc") << Data_Control_File(10);
    ASSERT_EQ(Run_Route("ppl0", "points.xy").exit, 0);
    EXPECT_FALSE(std::filesystem::exists("ppl0.bac"));
}

// Runs with the listing off and on. The abscissa, count, calculated value and variance of each
// point are read back from the table, so the check covers the contents and not just that a heading
// is there.
TEST(OptionValueFlags, ProfileListingOfIprOneHoldsEveryPoint) {
    Temp_Folder dir{"flags_ipr"};
    const std::vector<Point> p = Pattern_Points();
    std::ofstream("points.xy") << Format_Case_Of(10).write(p);
    for (const int ipr : {0, 1}) {
        SCOPED_TRACE(Fmt("Ipr %d", ipr));
        const std::string code = Fmt("ipr%d", ipr);
        std::ofstream(code + ".kvc") << With_Field(Data_Control_File(10), Flag_Line, Ipr, ipr);
        const Route_Run r = Run_Route(code, "points.xy");
        ASSERT_EQ(r.exit, 0) << r.console;
        std::ifstream in(code + ".out");
        const std::string out{std::istreambuf_iterator<char>(in), {}};
        const std::string heading = "1 2THETA   YOBS    YCALC VARIANCE 2THETA";
        // The search runs from the end, so if the heading was printed more than once the last
        // table is the one read.
        const std::size_t at = out.rfind(heading);
        if (ipr == 0) {
            EXPECT_EQ(at, std::string::npos);
            continue;
        }
        ASSERT_NE(at, std::string::npos);
        // Fewer than 60 points: one column, the points down it; the
        // calculated profile with the flat background of 100.
        std::istringstream rows(out.substr(out.find('\n', at) + 1));
        for (std::size_t i = 0; i < p.size(); ++i) {
            SCOPED_TRACE(Fmt("point %d", int(i + 1)));
            std::string line;
            ASSERT_TRUE(std::getline(rows, line));
            std::istringstream l(line);
            double x = 0, y = 0, yc = 0, var = 0;
            ASSERT_TRUE(l >> x >> y >> yc >> var) << line;
            EXPECT_NEAR(x, p[i].x, 6.0e-4);
            EXPECT_NEAR(y, p[i].y, 0.5);
            // The listing shows the profile with its background while r.ycalc is without it, so
            // 100 is added. The margin just above one half allows for a value rounded to a whole
            // number.
            EXPECT_NEAR(yc, r.ycalc[i] + 100.0, 0.51);
            EXPECT_NEAR(var, p[i].s * p[i].s, 0.51);
        }
    }
}

// With Dum 0 a simulation writes no noisy file; with 1, 2 and 3 it must write one whose counts
// scatter about the calculated pattern as counting statistics demand. The noise is random, so the
// test looks at sums over all points and not at single values.
TEST(OptionValueFlags, SimulatedPatternTakesCountingNoiseUnderDum) {
    Temp_Folder dir{"flags_dum"};
    const std::string base = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, true);
    for (const int dum : {0, 1, 2, 3}) {
        SCOPED_TRACE(Fmt("Dum %d", dum));
        const std::string code = Fmt("dum%d", dum);
        std::ofstream(code + ".kvc") << With_Field(base, Job_Line, Dum, dum);
        const Route_Run r = Run_Route(code);
        ASSERT_EQ(r.exit, 0) << r.console;
        std::ifstream in(code + ".sim");
        if (dum == 0) {
            EXPECT_FALSE(in) << "a simulation without noise writes no .sim file";
            continue;
        }
        ASSERT_TRUE(in);
        std::string head;
        std::getline(in, head);
        std::istringstream h(head);
        double lo = 0, step = 0, hi = 0;
        // The range and the title share the first line. The numbers are read from a copy of that
        // line, and since getline has taken the whole line the loop below starts at the first
        // count.
        h >> lo >> step >> hi;
        EXPECT_NEAR(lo, Constant_Wavelength.lo, 1e-5);
        EXPECT_NEAR(step, Constant_Wavelength.step, 1e-6);
        EXPECT_NEAR(hi, Constant_Wavelength.hi, 1e-4);
        // The title after its COMM.
        EXPECT_NE(head.find("  one phase on constant wavelength"), std::string::npos) << head;
        std::vector<double> counts;
        for (double v; in >> v;) counts.push_back(v);
        ASSERT_EQ(counts.size(), r.ycalc.size());
        // Poisson deviates of the calculated counts (with the background of
        // 100): integers, of mean and variance mu.
        double z = 0.0, z2 = 0.0;
        int moved = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const double mu = r.ycalc[i] + 100.0;
            EXPECT_EQ(counts[i], std::round(counts[i]));
            // Each deviation is divided by its expected spread, the square root of mu. A count of
            // 120 where mu is 100 adds 20 / 10 = 2 to z and 4 to z2, so points on a peak and
            // points on the background weigh the same.
            z += (counts[i] - mu) / std::sqrt(mu);
            z2 += (counts[i] - mu) * (counts[i] - mu) / mu;
            moved += std::fabs(counts[i] - mu) > 0.5;
        }
        const double n = double(counts.size());
        // The mean of n standardised deviations has a spread of 1 / sqrt(n), and four times that
        // is allowed. A systematic shift, such as noise drawn without the background, would be far
        // outside.
        EXPECT_NEAR(z / n, 0.0, 4.0 / std::sqrt(n));
        // The squares have mean 1 and a variance of 2 + 1 / mu, close to 2 for means of 100 or
        // more, so their average has a spread of about sqrt(2 / n). Noise that is too weak, too
        // strong or of another law shows here even when its mean is right.
        EXPECT_NEAR(z2 / n, 1.0, 4.0 * std::sqrt(2.0 / n));
        // Rounding mu to a whole number moves it by at most one half. More than half of the points
        // must move further than that, so a file of rounded values without noise does not pass.
        EXPECT_GT(moved, int(n) / 2);
    }
}

// ---- the abscissa ------------------------------------------------------------------

struct Peak {
    // A reflection as Run_Peaks copies it from the program. The position is in the unit of the
    // abscissa in use, degrees, microseconds or keV, and d is in angstroms.
    int h, k, l;
    double position, d;
};

// The rows of `columns` numbers under every line of the listing `text`
// that starts with `head`: blank lines are passed over (and lines without
// a number when `skip_words`), any other line ends the table.
std::vector<std::vector<double>> Listing_Table(const std::string& text, const std::string& head, std::size_t columns,
                                               bool skip_words) {
    // The table is recognised by a heading at the very start of a line, so the blanks in `head`
    // count. When the listing holds several such tables their rows come out in one list, in the
    // order they stand.
    std::istringstream in(text);
    std::vector<std::vector<double>> rows;
    bool in_list = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(head, 0) == 0) {
            in_list = true;
            continue;
        }
        if (!in_list) continue;
        std::istringstream l(line);
        std::vector<double> row;
        for (double v; l >> v;) row.push_back(v);
        if (row.empty() && (skip_words || line.find_first_not_of(' ') == std::string::npos)) continue;
        // A line with another number of values closes the table, and what follows is ignored until
        // the heading comes again. This keeps later tables of the listing out without having to
        // know what comes after.
        if (row.size() != columns) {
            in_list = false;
            continue;
        }
        rows.push_back(row);
    }
    return rows;
}

// The calculated pattern of route fixture `fixture` at constant wavelength
// written as sim.dat, the data of a refinement that must reach its values.
::testing::AssertionResult Write_Simulated_Data(const std::string& fixture) {
    // Returns a result instead of asserting here, so that the caller can write ASSERT_TRUE around
    // the call, stop its own test, and still show the console text of the failed simulation.
    const Route_Run sim = Simulate_Route(fixture, Constant_Wavelength);
    if (sim.exit != 0) return ::testing::AssertionFailure() << sim.console;
    std::ofstream("sim.dat") << Route_Data_File(Constant_Wavelength, sim.ycalc);
    return ::testing::AssertionSuccess();
}

// `text` with its first `from` replaced by `to`; a `from` not there fails.
void Replace_Once(std::string& text, const std::string& from, const std::string& to) {
    // ASSERT leaves only this function. The caller goes on with its text unchanged, but the test
    // is already marked as failed with the missing text in the message.
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Runs a control file without data and copies the reflections from the program's table just before
// EXPUT does its work. If the run fails early the list comes back empty, and the size checks of
// the callers stop there.
std::vector<Peak> Run_Peaks(const std::string& code, const std::string& text) {
    std::ofstream(code + ".kvc") << text;
    std::vector<Peak> peaks;
    const Route_Run r = Run_Route(code, "", [&peaks](Job_State& j) {
        auto exput = j.entry_points.EXPUT;
        j.entry_points.EXPUT = [&peaks, exput](Job_State& s, int nphases) {
            // The number of reflections is cut to the size of the table, so the loop cannot run
            // past its end.
            for (int i = 0; i < std::min(s.data.NREF(1, 1), s.dims.MaxREFLX); ++i) {
                const std::size_t row = std::size_t(i);
                // The indices are stored packed into one number for each reflection and have to be
                // decoded before they can be compared with h, k and l.
                const Decoded_Reflection d = Decode_Reflection(s.work.refl.IREFS(row, 0));
                peaks.push_back({d.h, d.k, d.l, s.work.refl.REFS(row, 1, 0), s.work.refl.REFS(row, 3, 0)});
            }
            exput(s, nphases);
        };
    });
    EXPECT_EQ(r.exit, 0) << r.console;
    return peaks;
}

// The same structure is placed on three kinds of abscissa, and each position is compared with the
// law worked out here from d. For 2 1 0, with d = 4.873 / sqrt(5) = 2.1793, that is 40.26 degrees,
// 21793 microseconds or 10.99 keV.
TEST(OptionValueFlags, EachAbscissaPlacesTheReflectionsByItsOwnLaw) {
    Temp_Folder dir{"flags_uni"};
    constexpr double Pi = 3.14159265358979323846, Hc = 12.3984198;   // keV A
    const double a = 4.873, c = 3.310;                                // the MnF2 cell of the fixture
    struct Case {
        const Data_Kind* kind;
        std::function<double(double)> position;   // of d
    };
    const Case cases[] = {
        // Bragg's law at 1.5 A.
        {&Constant_Wavelength, [](double d) { return 2.0 * std::asin(1.5 / (2.0 * d)) * 180.0 / Pi; }},
        // Time of flight: DIFC d with DIFC 10000 us/A.
        {&Time_Of_Flight, [](double d) { return 10000.0 * d; }},
        // Energy at a detector of 2theta 30 degrees: E = hc / (2 d sin 15).
        {&Energy_Dispersive, [=](double d) { return Hc / (2.0 * d * std::sin(15.0 * Pi / 180.0)); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(Fmt("Uni %d", k.kind->uni));
        const std::vector<Peak> peaks =
            Run_Peaks(Fmt("uni%d", k.kind->uni), Route_Control_File(Route_Fixture("crystal"), *k.kind, true));
        ASSERT_GT(peaks.size(), 5u);
        for (const Peak& p : peaks) {
            SCOPED_TRACE(Fmt("%d %d %d", p.h, p.k, p.l));
            // The tetragonal cell: 1 / d^2 = (h^2 + k^2) / a^2 + l^2 / c^2. Working d out from the
            // indices also checks the d of the program, so an error in it cannot hide behind a
            // position computed from the same wrong value.
            const double d = 1.0 / std::sqrt((p.h * p.h + p.k * p.k) / (a * a) + p.l * p.l / (c * c));
            EXPECT_NEAR(p.d, d, 1.0e-5 * d);
            const double want = k.position(d);
            EXPECT_NEAR(p.position, want, 2.0e-4 * want);
        }
    }
}

// Compares the printed list with the reflections Run_Peaks takes from the program's memory. With
// Ls1 0 no list may appear; with 1 or 2 it must have one row for each reflection, numbered from 1.
TEST(OptionValueFlags, ReflectionListOfLs1HoldsEveryReflection) {
    Temp_Folder dir{"flags_ls1"};
    constexpr double Pi = 3.14159265358979323846;
    const double a = 4.873, c = 3.310;
    // The list of profile 7 shows its widths; of the others, the d-spacing.
    const Data_Kind npr5{"pseudo-Voigt", 3, 5, 0, 0, 10.0, 0.05, 120.0};
    struct Case {
        const Data_Kind* kind;
        int ls1;
        const char* head;
    };
    // The headings must agree with the listing blank by blank. They differ in their last columns,
    // and the tenth number of a row is a width under this one and the d-spacing under the other.
    const char* head7 = "1No.  Code    H   K   L   Mult      Hw    2theta/TOF       L-factor       HWL       HWG     ETA ";
    const char* head5 = "1No.  Code    H   K   L   Mult       Hw     2theta/TOF       L-factor    d-spacing      TOF_alpha      TOF_Beta";
    const Case cases[] = {{&Constant_Wavelength, 0, head7}, {&Constant_Wavelength, 1, head7},
                          {&Constant_Wavelength, 2, head7}, {&npr5, 1, head5}};
    int number = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(Fmt("Npr %d, Ls1 %d", k.kind->npr, k.ls1));
        const std::string code = Fmt("ls1_%d", ++number);
        const std::vector<Peak> peaks =
            Run_Peaks(code, With_Field(Route_Control_File(Route_Fixture("crystal"), *k.kind, true), Flag_Line, Ls1, k.ls1));
        ASSERT_GT(peaks.size(), 20u);
        const std::vector<std::vector<double>> rows = Listing_Table(Read_File(code + ".out"), k.head, 12, false);
        if (k.ls1 == 0) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        ASSERT_EQ(rows.size(), peaks.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Columns from 0: the running number, the code, h, k, l, the multiplicity, a width,
            // the position, a factor, and then the columns that depend on the profile.
            const auto& r = rows[i];
            const int h = int(r[2]), kk = int(r[3]), l = int(r[4]);
            SCOPED_TRACE(Fmt("%d %d %d", h, kk, l));
            EXPECT_EQ(r[0], double(i + 1));
            EXPECT_EQ(int(r[5]), Tetragonal_Multiplicity(h, kk, l));
            const double d = 1.0 / std::sqrt((h * h + kk * kk) / (a * a) + l * l / (c * c));
            EXPECT_NEAR(r[7], 2.0 * std::asin(1.5 / (2.0 * d)) * 180.0 / Pi, 6.0e-4);
            // Compares the pointers and not the texts. That is enough because the cases are filled
            // from these same two variables; a heading written again as a literal in a case would
            // not surely match.
            if (k.head == head5) {
                EXPECT_NEAR(r[9], d, 6.0e-5);
            }
        }
    }
}

// A pattern simulated at scale 1 (in sim.dat), and the control file that
// refines it from a scale of 1.3 with the flat background of 100 refined too.
std::string Two_Parameter_Refinement() {
    // Makes data whose true answers are known, scale 1 and background 100, and a control file that
    // starts at scale 1.3 and refines both. Many tests below change one flag of this text. It
    // leaves sim.dat in the current folder, so it is called after the test's Temp_Folder is made.
    const Route_Run sim = Simulate_Route("crystal", Constant_Wavelength);
    EXPECT_EQ(sim.exit, 0) << sim.console;
    std::ofstream("sim.dat") << Route_Data_File(Constant_Wavelength, sim.ycalc);
    std::string text = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, false, 1.3, true);
    const std::string codes = "        0.00        0.00        0.00        0.00        0.00        0.00\n";
    // The line of zeros may stand elsewhere in the file too, so the search starts at the
    // background heading and takes the first one after it.
    const std::size_t at = text.find(codes, text.find("!   Background"));
    EXPECT_NE(at, std::string::npos);
    // A code is ten times the parameter number plus the multiplier: 21.00 is parameter 2 with
    // multiplier 1, while the scale holds 11.00, parameter 1. The new line is as long as the old,
    // so the columns stay in place.
    text.replace(at, codes.size(), "       21.00        0.00        0.00        0.00        0.00        0.00\n");
    // The number of refined parameters is raised from 1 to 2 to go with the code added above; the
    // two have to change together.
    const std::string count = "       1    !Number of refined parameters";
    EXPECT_NE(text.find(count), std::string::npos);
    return text.replace(text.find(count), count.size(), "       2    !Number of refined parameters");
}

// Each step of Mat adds output: 0 gives neither text, 1 the list of correlated pairs, 3 the pairs
// and the inverse matrix. When the matrix is printed its numbers are checked as those of a
// covariance matrix must be.
TEST(OptionValueFlags, CorrelationOutputFollowsMat) {
    Temp_Folder dir{"flags_mat"};
    const std::string text = Two_Parameter_Refinement();
    const std::string pairs = " => Parameters with Correlation greater that 50% ==>";
    const std::string inverse = " ==> Inverse of the LSQ matrix and final list of shifts:";
    for (const int mat : {0, 1, 3}) {
        SCOPED_TRACE(Fmt("Mat %d", mat));
        const std::string code = Fmt("mat%d", mat);
        std::ofstream(code + ".kvc") << With_Field(text, Flag_Line, Mat, mat);
        const Route_Run r = Run_Route(code, "sim.dat");
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_EQ(r.params.size(), 2u);
        std::ifstream in(code + ".out");
        const std::string out{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(out.find(pairs) != std::string::npos, mat != 0);
        const std::size_t inv = out.find(inverse);
        EXPECT_EQ(inv != std::string::npos, mat == 3);
        if (inv == std::string::npos) continue;
        // Two rows i, the inverse matrix's row and the last shift: a
        // symmetric matrix, positive on its diagonal.
        std::istringstream lines(out.substr(inv));
        std::string line;
        std::vector<std::vector<double>> m;
        while (m.size() < 2 && std::getline(lines, line)) {
            std::istringstream l(line);
            std::vector<double> v;
            for (double x; l >> x;) v.push_back(x);
            // A matrix row is recognised by having four numbers, the first of them the row number
            // expected next. Other lines after the heading are passed over, and the loop ends
            // after two rows or at the end of the text.
            if (v.size() == 4 && v[0] == double(m.size() + 1)) m.push_back(v);
        }
        ASSERT_EQ(m.size(), 2u);
        // Number 0 of a row is its index, so the diagonal elements are m[0][1] and m[1][2], and
        // the two that must agree by symmetry are m[0][2] and m[1][1].
        EXPECT_GT(m[0][1], 0.0);
        EXPECT_GT(m[1][2], 0.0);
        EXPECT_NEAR(m[0][2], m[1][1], 2.0e-3 * std::fabs(m[0][2]) + 1e-30);
        // The correlation of the pair, |c| < 100 %.
        EXPECT_LT(m[0][2] * m[0][2], m[0][1] * m[1][2]);
    }
}

// ---- the phase line ----------------------------------------------------------------

// The phase line of the route fixture with field `index` (from 0) set.
std::string With_Phase_Field(const std::string& text, int index, int value) {
    // The heading names the line of the phase as Job_Line and Flag_Line name theirs. A Phase_Field
    // value belongs with this helper, which finds the line by a heading of its own.
    return With_Field(text, "!Nat Dis Ang", index, value);
}
enum Phase_Field { Dis = 1, Jbt = 6, Irf = 7 };

// One run generates its reflections, the other takes four from a file. The second must hold just
// those four, with the same d and structure factors as the generated ones, so the source changes
// the choice of reflections and not their values.
TEST(OptionValueFlags, ReflectionSourceOfIrf) {
    Temp_Folder dir{"flags_irf"};
    constexpr double Pi = 3.14159265358979323846;
    const double a = 4.873, c = 3.310;
    const std::string base = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, true);
    // The lambda runs at once and serves only to write the control file and keep the result const.
    // Its reflections are the reference for the run with the file.
    const Route_Run generated = [&] {
        std::ofstream("irf0.kvc") << base;
        return Run_Route("irf0");
    }();
    ASSERT_EQ(generated.exit, 0) << generated.console;
    // Irf 1: the reflections of the job's own .hkl file, h k l and the
    // multiplicity after two lines of heading, and only those.
    const std::vector<std::array<int, 4>> listed{{1, 1, 0, 4}, {1, 0, 1, 8}, {2, 1, 1, 16}, {0, 0, 2, 2}};
    std::string hkl = "MnF2 reflections\n  listed by hand\n";
    for (const auto& r : listed) hkl += Fmt("%4d%4d%4d%4d\n", r[0], r[1], r[2], r[3]);
    std::ofstream("irf11.hkl") << hkl;   // the job code and the phase number
    std::ofstream("irf1.kvc") << With_Phase_Field(base, Irf, 1);
    const Route_Run from_file = Run_Route("irf1");
    ASSERT_EQ(from_file.exit, 0) << from_file.console;
    // The size is checked first; together with the search in the loop it shows that nothing was
    // generated beside the reflections of the file.
    ASSERT_EQ(from_file.final.size(), listed.size());
    const auto all = generated.By_Key();
    for (const Route_Reflection& r : from_file.final) {
        SCOPED_TRACE(Fmt("%d %d %d", r.h, r.k, r.l));
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                                [&](const auto& q) { return q[0] == r.h && q[1] == r.k && q[2] == r.l; }));
        const double d = 1.0 / std::sqrt((r.h * r.h + r.k * r.k) / (a * a) + r.l * r.l / (c * c));
        EXPECT_NEAR(r.d, d, 1.0e-5 * d);
        EXPECT_GT(2.0 * std::asin(1.5 / (2.0 * d)) * 180.0 / Pi, Constant_Wavelength.lo);
        // The structure factor of the same structure whatever the source.
        const auto same = all.find({r.h, r.k, r.l, r.v});
        ASSERT_NE(same, all.end());
        EXPECT_NEAR(r.F2, same->second.F2, 1.0e-5 * same->second.F2);
    }
    // A source no table names.
    std::ofstream("irf5.kvc") << With_Phase_Field(base, Irf, 5);
    const Run_Result r = Expect_Failed_Run("irf5", "", "Illegal IRF value");
    EXPECT_TRUE(Contains(r.console, "irf5.kvc")) << r.console;
}

// The same wrong structure is run twice on exact data. As an ordinary structure it must misfit;
// with Jbt 2 the intensities no longer come from the atoms, so the misfit must vanish.
TEST(OptionValueFlags, ProfileMatchingOfJbtTwoFitsWhateverTheAtoms) {
    Temp_Folder dir{"flags_jbt"};
    const Route_Run sim = Simulate_Route("crystal", Constant_Wavelength);
    ASSERT_EQ(sim.exit, 0) << sim.console;
    std::ofstream("sim.xy") << Route_Data_File(Constant_Wavelength, sim.ycalc);
    // The atoms moved far from the structure the pattern was made with.
    std::string text = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, false);
    // Only the coordinate of F changes, from 0.305 to 0.2, and the text keeps its length. Cell,
    // profile, scale and background stay right, so the misfit can come from the intensities alone.
    const std::string f = "F      F      0.30500  0.30500";
    Replace_Once(text, f, "F      F      0.20000  0.20000");
    double chi2[2]{};
    for (const int jbt : {0, 2}) {
        SCOPED_TRACE(Fmt("Jbt %d", jbt));
        const Observed o = Run_Observed(Fmt("jbt%d", jbt), With_Phase_Field(text, Jbt, jbt), "sim.xy");
        ASSERT_EQ(o.exit, 0) << o.console;
        // Puts Jbt 0 in element 0 and Jbt 2 in element 1. Another value in the list would need
        // another rule.
        chi2[jbt / 2] = o.chi2;
    }
    // The wrong structure misfits (the counts are exact, so the right one
    // gives a Chi2 of 0); intensities taken from the pattern fit it.
    EXPECT_GT(chi2[0], 2.0);
    EXPECT_LT(chi2[1], 0.01);
}

// ---- run modes ---------------------------------------------------------------------

TEST(OptionValueFlags, RandomSearchOfCryTwoFindsTheScale) {
    Temp_Folder dir{"flags_cry"};
    // Intensities of the structure at scale 1; the search starts from 0.8
    // and draws the scale between 0.5 and 1.5.
    const Route_Run sim = Simulate_Route("crystal", Constant_Wavelength);
    ASSERT_EQ(sim.exit, 0) << sim.console;
    std::string text = Intensity_Control_File(Route_Fixture("crystal"), 0.8, true);
    const std::string sa = "!  T_ini    Anneal";
    ASSERT_NE(text.find(sa), std::string::npos);
    // Cutting at this heading drops it and all that follows, and the lines of the random search
    // take its place. The plot range goes with the part cut off, which is why it is added again
    // when the file is written.
    text = text.substr(0, text.find(sa)) + "! Nconfg   Nsolu  Num_Ref  Nscalef\n    4000       1       0       0\n";
    const std::string plot = "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n       2.000      90.000       1\n";
    std::ofstream("search.kvc") << With_Field(text, Job_Line, Cry, 2) + plot;
    std::ofstream("search.int") << Intensity_File(sim.final, {});
    const Route_Run r = Run_Route("search");
    ASSERT_EQ(r.exit, 0) << r.console;
    EXPECT_NE(r.console.find(" **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****"), std::string::npos) << r.console;
    // The control file written back starts from the best configuration.
    const std::string written = Read_File("search.kvc");
    const std::size_t head = written.find("!   Sc1");
    ASSERT_NE(head, std::string::npos) << written;
    // Takes the first twelve characters of the line after the heading. The file read here is the
    // one the program wrote over the control file, so the value is the result of the search and no
    // longer the 0.8 it started from.
    const double scale = std::stod(written.substr(written.find('\n', head) + 1, 12));
    // With 4000 draws over a range of width 1 the trials lie about 0.00025 apart on average, so
    // the best one falls well within 0.01 of the true scale.
    EXPECT_NEAR(scale, 1.0, 0.01);
}

// Moves on by one character after each find, so overlapping occurrences count too. The marks
// looked for here do not overlap themselves, and the number is simply how often the line was
// printed.
int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The number of cycles comes from the console, which names each one, and is compared with the
// number of cycle headings in the listing file.
TEST(OptionValueFlags, ShoListsOnlyTheLastCycle) {
    Temp_Folder dir{"flags_sho"};
    const std::string text = Two_Parameter_Refinement();
    for (const int sho : {0, 1}) {
        SCOPED_TRACE(Fmt("Sho %d", sho));
        const std::string code = Fmt("sho%d", sho);
        std::ofstream(code + ".kvc") << With_Field(text, Flag_Line, Sho, sho);
        const Route_Run r = Run_Route(code, "sim.dat");
        ASSERT_EQ(r.exit, 0) << r.console;
        const int cycles = Occurrences(r.console, "===================>>> CYCLE:");
        // With a single cycle both values of Sho would list one, and the test could not tell them
        // apart.
        ASSERT_GE(cycles, 2);
        std::ifstream in(code + ".out");
        const std::string out{std::istreambuf_iterator<char>(in), {}};
        const int listed = Occurrences(out, " => CYCLE No.: ");
        if (sho == 0) {
            EXPECT_GE(listed, cycles);
        } else {
            EXPECT_EQ(listed, 1);
        }
    }
}

TEST(OptionValueFlags, AnalysisOfAnaGivesTheRangeOfTheReflections) {
    Temp_Folder dir{"flags_ana"};
    constexpr double Pi = 3.14159265358979323846;
    const std::string text = Two_Parameter_Refinement();
    const std::string title = "ANALYSIS OF THE REFINEMENT FOR PATTERN #  1";
    for (const int ana : {0, 1}) {
        SCOPED_TRACE(Fmt("Ana %d", ana));
        const std::string code = Fmt("ana%d", ana);
        std::ofstream(code + ".kvc") << With_Field(text, Flag_Line, Ana, ana);
        const Route_Run r = Run_Route(code, "sim.dat");
        ASSERT_EQ(r.exit, 0) << r.console;
        const std::string sum = Read_File(code + ".sum");
        const std::size_t at = sum.find(title);
        EXPECT_EQ(at != std::string::npos, ana == 1);
        if (at == std::string::npos) continue;
        // Reads the two numbers after a label, the ends of the range. The search starts at the
        // title of the analysis, so the same label earlier in the file is not taken, and the text
        // is cut at the line's end so that the next line cannot supply a missing number.
        const auto Values = [&](const std::string& label) {
            const std::size_t l = sum.find(label, at);
            EXPECT_NE(l, std::string::npos) << label;
            std::istringstream in(sum.substr(l + label.size(), sum.find('\n', l) - l - label.size()));
            double a = 0, b = 0;
            in >> a >> b;
            return std::array<double, 2>{a, b};
        };
        const auto x = Values("2theta(degrees)/T.O.F(microsecs)/Energy(KeV) => ");
        const auto sv = Values("s (angstroms-1) => "), d = Values("D (angstroms  ) => ");
        const auto q = Values("Q (angstroms-1) => ");
        // Both ends are checked, and each quantity against the others. For 2theta = 40.26 degrees,
        // s = 2 sin(20.13) / 1.5 = 0.4589, d = 2.179 and Q = 2.883. The factor Pi / 360 halves the
        // angle and turns it into radians in one step.
        for (int e = 0; e < 2; ++e) {
            // Bragg's law at 1.5 A, s = 1/d, Q = 2 pi / d.
            EXPECT_NEAR(sv[e], 2.0 * std::sin(x[e] * Pi / 360.0) / 1.5, 2.0e-4);
            EXPECT_NEAR(sv[e] * d[e], 1.0, 5.0e-4);
            EXPECT_NEAR(q[e], 2.0 * Pi / d[e], 5.0e-4 * q[e]);
        }
        EXPECT_LT(x[0], x[1]);
    }
}

// Expect_Near_Truth works on a Run_Result, so the parameters are copied into one. Exit code and
// console text are left at their defaults; callers check those on the Route_Run beforehand.
Run_Result Refined(const Route_Run& r) {
    Run_Result out;
    out.params = r.params;
    return out;
}

// Counts the ordering message on the console and compares it with the number of cycles, then
// checks that both ways reach the same parameters.
TEST(OptionValueFlags, IasOrdersTheReflectionsInEveryCycle) {
    Temp_Folder dir{"flags_ias"};
    const std::string text = Two_Parameter_Refinement();
    const std::string ordering = "Ordering reflections contributing to each point for pattern:";
    for (const int ias : {0, 1}) {
        SCOPED_TRACE(Fmt("Ias %d", ias));
        const std::string code = Fmt("ias%d", ias);
        std::ofstream(code + ".kvc") << With_Field(text, Job_Line, Ias, ias);
        const Route_Run r = Run_Route(code, "sim.dat");
        ASSERT_EQ(r.exit, 0) << r.console;
        const int cycles = Occurrences(r.console, "===================>>> CYCLE:");
        ASSERT_GE(cycles, 2);
        // Cycles that run out calculate the values written once more, from
        // the start of a cycle (its reflections ordered).
        const int written = Occurrences(r.console, "Chi2 of the refined values written:");
        // With Ias 1 there is one message for each cycle, with Ias 0 one for the whole run, and in
        // both cases one more for each time the written values are calculated again. For five
        // cycles and one such calculation that is 6 against 2.
        EXPECT_EQ(Occurrences(r.console, ordering), (ias == 1 ? cycles : 1) + written);
        Expect_Near_Truth(Refined(r), {{"Scale_ph1_pat1", 1.0}, {"Bck_0_pat1", 100.0}});
    }
}

TEST(OptionValueFlags, AutomaticNumberingRefinesTheCodesWithoutNumbers) {
    Temp_Folder dir{"flags_aut"};
    // The same two parameters given by their numbers, or by multipliers
    // alone with Aut 1: both reach the values the pattern was made with.
    const std::string numbered = Two_Parameter_Refinement();
    std::string bare = numbered;
    const auto Replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = bare.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        bare.replace(at, from.size(), to);
    };
    // Both codes lose their parameter number and keep the multiplier: 21.00 and 11.00 become 1.00.
    // A blank takes the place of the digit, so the columns stay as they were. The count of refined
    // parameters remains 2.
    Replace("       21.00        0.00        0.00", "        1.00        0.00        0.00");
    Replace("    11.00      0.000", "     1.00      0.000");
    bare = With_Field(bare, Job_Line, Aut, 1);
    // The two texts are run under different codes, so that the control file written back for the
    // second can be read afterwards.
    for (const auto& [code, text] : {std::pair{"numbered", numbered}, std::pair{"bare", bare}}) {
        SCOPED_TRACE(code);
        std::ofstream(std::string(code) + ".kvc") << text;
        const Route_Run r = Run_Route(code, "sim.dat");
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_EQ(r.params.size(), 2u);
        Expect_Near_Truth(Refined(r), {{"Scale_ph1_pat1", 1.0}, {"Bck_0_pat1", 100.0}});
    }
    // The control file written back holds the numbers given: parameters 1
    // and 2, multiplier 1, one each.
    const std::string written = Read_File("bare.kvc");
    const auto Code_After = [&](const std::string& head) {
        const std::size_t h = written.find(head);
        EXPECT_NE(h, std::string::npos) << head;
        // Goes from the heading over the line of values to the start of the line after it, which
        // holds the codes, and reads its first number.
        const std::size_t line = written.find('\n', written.find('\n', h) + 1) + 1;
        return std::stod(written.substr(line, written.find('\n', line) - line));
    };
    const double scale = Code_After("!  Scale        Shape1"), background = Code_After("!   Background");
    // The test does not fix which of the two is numbered first, so it compares the smaller with 11
    // and the larger with 21. Two equal codes, one parameter shared by both, would fail.
    EXPECT_EQ(std::min(scale, background), 11.0);
    EXPECT_EQ(std::max(scale, background), 21.0);
}

// Runs the same simulation with and without the optimised routines. The listing must say which
// were used, so the comparison cannot pass because both runs took the ordinary road.
TEST(OptionValueFlags, OptimisedRoutinesOfOptComputeTheSamePattern) {
    Temp_Folder dir{"flags_opt"};
    // A crystal structure on neutrons with the pseudo-Voigt of Npr 5: the
    // case the optimised routines serve.
    const Data_Kind kind{"pseudo-Voigt", 1, 5, 0, 0, 10.0, 0.05, 120.0};
    std::vector<std::vector<float>> profiles;
    for (const int opt : {0, 1}) {
        SCOPED_TRACE(Fmt("Opt %d", opt));
        const std::string code = Fmt("opt%d", opt);
        std::ofstream(code + ".kvc") << With_Field(Route_Control_File(Route_Fixture("crystal"), kind, true), Job_Line, Opt, opt);
        const Route_Run r = Run_Route(code);
        ASSERT_EQ(r.exit, 0) << r.console;
        const std::string out = Read_File(code + ".out");
        EXPECT_NE(out.find(opt ? " => Optimizations for routine tasks applied:" : " => No optimization for routine tasks"),
                  std::string::npos);
        if (opt) {
            EXPECT_NE(out.find("CM_NEUTRONS_N"), std::string::npos);
        }
        profiles.push_back(r.ycalc);
    }
    ASSERT_EQ(profiles[0].size(), profiles[1].size());
    // The margin is set by the highest point of the pattern. A relative margin at each point would
    // be far too strict in the tails, where the values are close to nothing.
    float top = 0.0f;
    for (float y : profiles[0]) top = std::max(top, y);
    // A pattern of zeros would agree with itself and prove nothing.
    ASSERT_GT(top, 0.0f);
    for (std::size_t i = 0; i < profiles[0].size(); ++i) EXPECT_NEAR(profiles[1][i], profiles[0][i], 1.0e-4f * top) << i;
}

// The first number of the line after `head` in `text`.
double Value_After(const std::string& text, const std::string& head) {
    // A missing heading gives NaN, and a comparison with NaN fails in EXPECT_NEAR, so the caller
    // needs no check of its own. Otherwise the number is the first on the next line, the scale
    // under its heading.
    const std::size_t h = text.find(head);
    if (h == std::string::npos) return std::nan("");
    const std::size_t line = text.find('\n', h) + 1;
    return std::stod(text.substr(line, text.find('\n', line) - line));
}

// Runs the same refinement with one file flag changed at a time and looks at which files are there
// afterwards. Each case has its own code, so a file left by an earlier case cannot be taken for
// one of its own.
TEST(OptionValueFlags, FilesOfKvcRpaAndSym) {
    Temp_Folder dir{"flags_files"};
    const std::string text = Two_Parameter_Refinement();
    const std::string scale_head = "!  Scale        Shape1";
    // `written` and `absent` list only the extensions the case is about; other output files are
    // not looked at. `kvc_rewritten` tells whether the control file must hold refined values or
    // still be what the test wrote.
    struct Case {
        int field, value;
        std::vector<const char*> written, absent;   // extensions
        bool kvc_rewritten;
    };
    const Case cases[] = {
        {Kvc, 0, {}, {".new"}, false},
        {Kvc, 1, {}, {".new"}, true},
        // The refined values go to the .new file; the user's file stays.
        {Kvc, 2, {".new"}, {}, false},
        {Rpa, 0, {}, {".rpa", ".sav"}, true},
        {Rpa, 1, {".rpa"}, {".sav"}, true},
        {Rpa, 2, {".rpa", ".sav"}, {}, true},
        {Sym, 0, {}, {".sym"}, true},
        {Sym, 1, {".sym"}, {}, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(Fmt("field %d = %d", c.field, c.value));
        const std::string code = Fmt("files%d", ++number);
        // The text is kept so that the control file can be compared with it after the run. Where
        // the file must stay, the whole text has to be equal; where it is rewritten, the scale
        // must have gone from 1.3 to 1.
        const std::string given = With_Field(text, Flag_Line, c.field, c.value);
        std::ofstream(code + ".kvc") << given;
        const Route_Run r = Run_Route(code, "sim.dat");
        ASSERT_EQ(r.exit, 0) << r.console;
        for (const char* ext : c.written) EXPECT_TRUE(std::filesystem::exists(code + ext)) << ext;
        for (const char* ext : c.absent) EXPECT_FALSE(std::filesystem::exists(code + ext)) << ext;
        const std::string kvc = Read_File(code + ".kvc");
        if (c.kvc_rewritten) {
            EXPECT_NEAR(Value_After(kvc, scale_head), 1.0, 0.01);
        } else {
            EXPECT_EQ(kvc, given);
        }
        if (c.field == Kvc && c.value == 2) {
            EXPECT_NEAR(Value_After(Read_File(code + ".new"), scale_head), 1.0, 0.01);
        }
        if (c.field == Sym && c.value == 1) {
            EXPECT_NE(Read_File(code + ".sym").find("Mn"), std::string::npos);
        }
        if (c.field == Rpa && c.value >= 1) {
            EXPECT_FALSE(Read_File(code + ".rpa").empty());
        }
    }
}

// The data put the Mn-F distance at sqrt(2) x 0.305 x 4.873 = 2.102 A. Without the constraint the
// refinement must find this, with it the distance must go to 2.0 A, which means x = 0.2902,
// against the data.
TEST(OptionValueFlags, DistanceConstraintOfDisPullsTheRefinedDistance) {
    Temp_Folder dir{"flags_dis"};
    const double a = 4.873;
    ASSERT_TRUE(Write_Simulated_Data("crystal"));
    // x of F (at x x 0) refined, one parameter for both coordinates; Mn at
    // the origin, so the Mn-F distance is sqrt(2) x a.
    std::string text = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, false);
    const std::string f_codes = "F      F      0.30500  0.30500  0.00000  0.75000   0.25000   0   0   0    0\n"
                                "                    0.00     0.00";
    // F starts at 0.30, away from the true 0.305, so the run without the constraint has to move
    // it. The code 11.00 stands under both coordinates, which keeps the atom at x x 0 with a
    // single parameter.
    Replace_Once(text, f_codes,
                 "F      F      0.30000  0.30000  0.00000  0.75000   0.25000   0   0   0    0\n"
                 "                   11.00    11.00");
    Replace_Once(text, "       0    !Number of refined parameters", "       1    !Number of refined parameters");
    const double target = 2.0;
    const std::string constraint = Fmt("Mn     F        1  0.00000  0.00000  0.00000%9.5f  0.00001\n", target);
    const std::string plot = "!  2Th1/TOF1";
    double distance[2]{};
    for (const int dis : {0, 1}) {
        SCOPED_TRACE(Fmt("Dis %d", dis));
        std::string t = With_Phase_Field(text, Dis, dis);
        // The constraint line goes in just before the plot range, and only when Dis announces it.
        // A line without the flag, or the flag without the line, would put the rest of the file
        // out of step.
        if (dis) t.insert(t.find(plot), constraint);
        const std::string code = Fmt("dis%d", dis);
        std::ofstream(code + ".kvc") << t;
        const Route_Run r = Run_Route(code, "sim.dat");
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_EQ(r.params.size(), 1u);
        // One parameter is refined, so the first entry of the map is the coordinate. Both runs are
        // kept and compared after the loop.
        distance[dis] = std::sqrt(2.0) * r.params.begin()->second.value * a;
    }
    // The data alone give the structure they were made with; the stiff
    // constraint moves F to the target distance.
    EXPECT_NEAR(distance[0], std::sqrt(2.0) * 0.305 * a, 1.0e-4);
    EXPECT_NEAR(distance[1], target, 0.01);
}

// Runs exact data with the list off and on. In each row listed the position and the d-spacing must
// follow from the indices, and the observed intensity must equal the calculated one.
TEST(OptionValueFlags, IntegratedIntensitiesListedUnderIoc) {
    Temp_Folder dir{"flags_ioc"};
    constexpr double Pi = 3.14159265358979323846;
    const double a = 4.873, c = 3.310;
    // Exact data of the structure: the observed intensity of each reflection
    // is its calculated one.
    ASSERT_TRUE(Write_Simulated_Data("crystal"));
    const std::string text = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, false);
    const std::string head = "   No.  Code     H   K   L  Mult     Hw         2theta      Icalc       Iobs      Sigma";
    for (const int ioc : {0, 1}) {
        SCOPED_TRACE(Fmt("Ioc %d", ioc));
        const std::string code = Fmt("ioc%d", ioc);
        std::ofstream(code + ".kvc") << With_Field(text, Flag_Line, Ioc, ioc);
        const Route_Run r = Run_Route(code, "sim.dat");
        ASSERT_EQ(r.exit, 0) << r.console;
        // Words between the rows are passed over here, so lines of text under the heading do not
        // end the table. Rows need 16 numbers; numbers 8 and 9 are the calculated and observed
        // intensity and number 14 the d-spacing.
        const std::vector<std::vector<double>> rows = Listing_Table(Read_File(code + ".out"), head, 16, true);
        if (ioc == 0) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        ASSERT_GT(rows.size(), 20u);
        // The list may be shorter than the table of reflections, so only an upper limit is set.
        EXPECT_LE(rows.size(), r.final.size());
        for (const auto& row : rows) {
            const int h = int(row[2]), k = int(row[3]), l = int(row[4]);
            SCOPED_TRACE(Fmt("%d %d %d", h, k, l));
            const double d = 1.0 / std::sqrt((h * h + k * k) / (a * a) + l * l / (c * c));
            EXPECT_NEAR(row[7], 2.0 * std::asin(1.5 / (2.0 * d)) * 180.0 / Pi, 6.0e-4);
            EXPECT_NEAR(row[14], d, 1.0e-4);
            // The constant part of the margin serves the weak reflections, for which two parts in
            // a thousand would be less than the rounding of the printed numbers.
            EXPECT_NEAR(row[9], row[8], 2.0e-3 * row[8] + 0.02);
        }
    }
}

// The restraint asks for something the data contradict, so the result tells at once whether it was
// used: the scale ends at 1.2 with it and at 1.0 without.
TEST(OptionValueFlags, LinearRestraintOfNliHoldsItsCombination) {
    Temp_Folder dir{"flags_nli"};
    // Parameter 1 is the scale, 2 the background; the stiff restraint
    // 1.0 x scale = 1.2 against data made at scale 1.
    const std::string text = Two_Parameter_Refinement();
    const std::string plot = "!  2Th1/TOF1";
    for (const int nli : {0, 1}) {
        SCOPED_TRACE(Fmt("NLI %d", nli));
        std::string t = With_Field(text, Flag_Line, NLI, nli);
        // The first line gives a name, the number of terms, the value and its deviation; the
        // second the coefficient and the number of the parameter, here 1.0 times parameter 1. They
        // are inserted before the plot range, and only when NLI announces one restraint.
        if (nli) t.insert(t.find(plot), "Scale_fix   1   1.20000   0.00001\n  1.0000  1\n");
        const std::string code = Fmt("nli%d", nli);
        std::ofstream(code + ".kvc") << t;
        const Route_Run r = Run_Route(code, "sim.dat");
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_TRUE(r.params.count("Scale_ph1_pat1"));
        EXPECT_NEAR(r.params.at("Scale_ph1_pat1").value, nli ? 1.2 : 1.0, 1.0e-3);
    }
}

// Compares the columns of the list with the points and the flat background. The four columns
// depend on one another, so the net count must be the total less 100, and the variance the square
// of the deviation in the file.
TEST(OptionValueFlags, CorrectedDataOfLsTwoListEveryPoint) {
    Temp_Folder dir{"flags_ls2"};
    const std::vector<Point> p = Pattern_Points();
    std::ofstream("points.xy") << Format_Case_Of(10).write(p);
    const std::string head = "     Ytotal         Backg         Ynet      Variance    K11    K21";
    for (const int ls2 : {0, 1}) {
        SCOPED_TRACE(Fmt("Ls2 %d", ls2));
        const std::string code = Fmt("ls2_%d", ls2);
        std::ofstream(code + ".kvc") << With_Field(Data_Control_File(10), Flag_Line, Ls2, ls2);
        const Route_Run r = Run_Route(code, "points.xy");
        ASSERT_EQ(r.exit, 0) << r.console;
        const std::string out = Read_File(code + ".out");
        const std::size_t at = out.find(head);
        EXPECT_EQ(at != std::string::npos, ls2 == 1);
        if (at == std::string::npos) continue;
        // x, the count, the flat background of 100, their difference, the
        // variance, then the first and last reflection at the point.
        std::istringstream rows(out.substr(out.find('\n', at) + 1));
        for (std::size_t i = 0; i < p.size(); ++i) {
            SCOPED_TRACE(Fmt("point %d", int(i + 1)));
            std::string line;
            ASSERT_TRUE(std::getline(rows, line));
            std::istringstream l(line);
            double x = 0, y = 0, b = 0, net = 0, var = 0;
            // Only the first five numbers are read; the reflection numbers at the end of the line
            // are not checked.
            ASSERT_TRUE(l >> x >> y >> b >> net >> var) << line;
            EXPECT_NEAR(x, p[i].x, 6.0e-4);
            EXPECT_NEAR(y, p[i].y, 6.0e-3);
            EXPECT_NEAR(b, 100.0, 6.0e-3);
            EXPECT_NEAR(net, p[i].y - 100.0, 6.0e-3);
            EXPECT_NEAR(var, p[i].s * p[i].s, 6.0e-4);
        }
    }
}

// These files hold small values that the program multiplies by a factor, given in the heading or
// 1000 by default. Counts and variances are both compared after scaling, for the positive and the
// negative code.
TEST(OptionValueFlags, MultiBankTimeOfFlightFilesScaleByTheirFactor) {
    Temp_Folder dir{"flags_ins14"};
    // 40 channels about the (2 1 0) peak at 10000 d = 21793 us.
    std::vector<Point> p;
    for (int i = 0; i < 40; ++i) {
        const double y = 0.2 + 0.037 * ((i * 7) % 11);
        // The abscissae run from 21700 to 21856 in steps of 4, and the deviations take the values
        // 0.05 to 0.08 in turn, unrelated to the counts, so a variance taken from the count is
        // noticed.
        p.push_back({21700.0 + 4.0 * i, y, 0.01 * (5 + i % 4)});
    }
    const std::string tof = Route_Control_File(Route_Fixture("crystal"), Time_Of_Flight, false);
    struct Case {
        int ins;
        const char* heading;   // between the title and the bank
        double factor;
    };
    const Case cases[] = {
        {14, "Instrument: ABC\n", 1000.0},   // counts per microsecond by default
        {14, "fac_y 2.5\n", 2.5},
        {-14, "Instrument: ABC\n", 1000.0},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(Fmt("Ins %d, factor %g", c.ins, c.factor));
        const std::string code = Fmt("bank%d", ++number);
        std::string file = "nickel T=295.0 K\n" + std::string(c.heading) + "BANK 1\n";
        for (const Point& q : p) file += Fmt("%10.2f %12.4f %10.4f\n", q.x, q.y, q.s);
        std::ofstream(code + ".his") << file;
        const Observed o = Run_Observed(code, With_Field(tof, Flag_Line, Ins, c.ins), code + ".his");
        ASSERT_EQ(o.exit, 0) << o.console;
        ASSERT_EQ(o.points.size(), p.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            SCOPED_TRACE(Fmt("point %d", int(i + 1)));
            EXPECT_NEAR(o.points[i].x, p[i].x, 1.0e-3);
            EXPECT_NEAR(o.points[i].y, c.factor * p[i].y, 1.0e-5 * c.factor * p[i].y);
            // Scaling a value scales its deviation alike, so the variance goes with the square of
            // the factor: 1000 x 0.05 = 50 gives 2500. A program that multiplies the variance by
            // the factor alone would give 2.5.
            const double v = std::pow(c.factor * p[i].s, 2);
            EXPECT_NEAR(o.points[i].s, v, 1.0e-5 * v);
        }
    }
}

// Two components of the moment are fixed and the third refined. The data alone bring Rz back to 4,
// a moment of sqrt(18.5) = 4.30; the constraint must instead bring the size to its target.
TEST(OptionValueFlags, MomentConstraintOfMomHoldsTheMomentSize) {
    Temp_Folder dir{"flags_mom"};
    ASSERT_TRUE(Write_Simulated_Data("magnetic"));
    // Rz of Mn1 refined (its components along the orthogonal axes in
    // Bohr magnetons: 1.5, 0.5, Rz), from 3.5.
    std::string text = Route_Control_File(Route_Fixture("magnetic"), Constant_Wavelength, false);
    const std::string mn1 = "Mn1    MMN2  1  0  0.00000 0.00000 0.00000 0.60000  1.00000   1.500   0.500   4.000\n"
                            "                     0.00    0.00    0.00    0.00     0.00    0.00    0.00    0.00\n";
    // Only two things change, the start value of Rz and the code in the column under it, so the
    // one refined parameter is that component.
    Replace_Once(text, mn1,
                 "Mn1    MMN2  1  0  0.00000 0.00000 0.00000 0.60000  1.00000   1.500   0.500   3.500\n"
                 "                     0.00    0.00    0.00    0.00     0.00    0.00    0.00   11.00\n");
    Replace_Once(text, "       0    !Number of refined parameters", "       1    !Number of refined parameters");
    // For a size of 3 the free component has to satisfy Rz^2 = 9 - 1.5^2 - 0.5^2 = 6.5, so Rz is
    // about 2.55, far from the 4 that the data ask for.
    const double target = 3.0;
    double rz[2]{};
    for (const int mom : {0, 1}) {
        SCOPED_TRACE(Fmt("Mom %d", mom));
        // The heading of this line names its fields, and Mom is number 4 counted from 0. The
        // constraint line is added only together with the flag.
        std::string t = With_Field(text, "!Jvi Jdi Hel Sol Mom", 4, mom);
        if (mom) t.insert(t.find("!  2Th1/TOF1"), Fmt("Mn1   %8.3f  0.00001\n", target));
        const std::string code = Fmt("mom%d", mom);
        std::ofstream(code + ".kvc") << t;
        const Route_Run r = Run_Route(code, "sim.dat");
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_EQ(r.params.size(), 1u);
        rz[mom] = r.params.begin()->second.value;
    }
    EXPECT_NEAR(rz[0], 4.0, 1.0e-3);
    // |m| = sqrt(1.5^2 + 0.5^2 + Rz^2) = 3.
    EXPECT_NEAR(std::sqrt(1.5 * 1.5 + 0.5 * 0.5 + rz[1] * rz[1]), target, 0.01) << rz[1];
}

// Sets up a refinement that cannot settle and runs it with and without the stop. The scale starts
// 0.3 too high; a shift 2.5 times too long turns that into -0.45, then 0.675, so the error grows
// by half each time.
TEST(OptionValueFlags, DumTwoStopsARefinementThatDiverges) {
    Temp_Folder dir{"flags_dum2"};
    ASSERT_TRUE(Write_Simulated_Data("crystal"));
    // The scale alone refined from 1.3 with every shift over-relaxed 2.5
    // times: the scale is linear, so a fully relaxed cycle multiplies its
    // error by -1.5 and Chi2 soon grows from one cycle to the next.
    std::string text = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, false, 1.3, true);
    const std::string relax = "  1.00  1.00  1.00  1.00", over = "  2.50  2.50  2.50  2.50";
    // The search starts at the heading of the cycle line, so the same numbers elsewhere in the
    // file are not changed. The new text is as long as the old one.
    const std::size_t at = text.find(relax, text.find("!NCY  Eps"));
    ASSERT_NE(at, std::string::npos);
    text.replace(at, relax.size(), over);
    // Replaces the three characters of the number of cycles, 10 by 4, and leaves the rest of the
    // line. With four cycles allowed, a stop for divergence must show as fewer than four values of
    // Chi2.
    text.replace(text.find(" 10  0.01", text.find("!NCY  Eps")), 3, "  4");
    for (const int dum : {0, 2}) {
        SCOPED_TRACE(Fmt("Dum %d", dum));
        const std::string code = Fmt("diverge%d", dum);
        std::ofstream(code + ".kvc") << With_Field(text, Job_Line, Dum, dum);
        const Route_Run r = Run_Route(code, "sim.dat");
        EXPECT_EQ(r.console.find("Convergence reached"), std::string::npos);
        if (dum == 0) {
            // The cycles run out, as the control file allows.
            EXPECT_EQ(Occurrences(r.console, "===================>>> CYCLE:"), 4);
            continue;
        }
        EXPECT_EQ(r.exit, 1);
        EXPECT_NE(r.console.find("because of divergence"), std::string::npos) << r.console;
        // The Chi2 of each cycle: the run stops at the first that is not
        // below the one before, before the cycles run out.
        std::vector<double> chi2;
        const std::string mark = " => R-Factors:";
        for (std::size_t a = r.console.find(mark); a != std::string::npos; a = r.console.find(mark, a + 1)) {
            const std::size_t c = r.console.find("Chi2:", a);
            // The number is taken from the eleven characters behind the label, in the line of the
            // R-factors just found. The list therefore has one value for each such line, in the
            // order of the cycles.
            chi2.push_back(std::stod(r.console.substr(c + 5, 11)));
        }
        ASSERT_GE(chi2.size(), 2u);
        EXPECT_LT(chi2.size(), 4u);
        // Leaves out the last value, for which the next line asks the opposite. Together they say
        // that the run went on while Chi2 fell and stopped at the first cycle where it did not;
        // the message must name that same cycle.
        for (std::size_t i = 1; i + 1 < chi2.size(); ++i) EXPECT_LT(chi2[i], chi2[i - 1]);
        EXPECT_GE(chi2.back(), chi2[chi2.size() - 2]);
        EXPECT_NE(r.console.find(Fmt(" STOP at cycle%8d", int(chi2.size()))), std::string::npos) << r.console;
    }
}

// Two phases that differ only in their cell give nearby but separate reflections, and the merged
// list must hold those of both in order of position. Each row names its phase, and position and d
// are checked with the cell of that phase.
TEST(OptionValueFlags, MergedListOfLsThreeHoldsBothPhasesInOrder) {
    Temp_Folder dir{"flags_ls3"};
    constexpr double Pi = 3.14159265358979323846;
    // A second phase: the same block with a larger cell.
    const std::string one = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, true);
    const std::string rule = "!-------------------------------------------------------------------------------\n";
    // The block of a phase reaches from the rule above its title to the heading of the plot range,
    // which is also where the second block is inserted.
    const std::size_t from = one.find(rule + "!  Data for PHASE number:   1"), to = one.find("!  2Th1/TOF1");
    ASSERT_NE(from, std::string::npos);
    std::string second = one.substr(from, to - from);
    const auto Replace = [&](const std::string& a, const std::string& b) {
        ASSERT_NE(second.find(a), std::string::npos) << a;
        second.replace(second.find(a), a.size(), b);
    };
    Replace("PHASE number:   1", "PHASE number:   2");
    Replace("4.873000   4.873000   3.310000", "5.100000   5.100000   3.450000");
    // Field 2 of the job line, which has no name in Job_Field, goes to 2 together with the second
    // block. The copy of `one` is needed because that text is still used for the case of a single
    // phase.
    const std::string two = With_Field(std::string(one).insert(to, second), Job_Line, 2, 2);
    const double cells[2][2] = {{4.873, 3.310}, {5.100, 3.450}};
    const std::string head = "   No.  Code       H   K   L  Phase      Hw           2THETA/TOF    jLpAbs  ";
    struct Case {
        const char* what;
        // Points to one of the two texts above, which outlive the loop, so the cases share them
        // without copying.
        const std::string* text;
        int ls3;
        bool listed;
    };
    const Case cases[] = {
        {"two phases, Ls3 0", &two, 0, false},
        {"two phases, Ls3 1", &two, 1, true},
        {"one phase, Ls3 1", &one, 1, false},   // nothing to merge
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string code = Fmt("ls3_%d", ++number);
        std::ofstream(code + ".kvc") << With_Field(*c.text, Flag_Line, Ls3, c.ls3);
        const Route_Run r = Run_Route(code);
        ASSERT_EQ(r.exit, 0) << r.console;
        const std::vector<std::vector<double>> rows = Listing_Table(Read_File(code + ".out"), head, 12, true);
        if (!c.listed) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        // Both phases together must fill the list, so it has as many rows as the run has
        // reflections in all.
        ASSERT_EQ(rows.size(), r.final.size());
        int of_phase[3]{};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& row = rows[i];
            const int h = int(row[2]), k = int(row[3]), l = int(row[4]), ph = int(row[5]);
            SCOPED_TRACE(Fmt("%d %d %d of phase %d", h, k, l, ph));
            // Stops at another phase number before it is used as an index into the counts and the
            // cells.
            ASSERT_TRUE(ph == 1 || ph == 2);
            ++of_phase[ph];
            const double a = cells[ph - 1][0], cc = cells[ph - 1][1];
            const double d = 1.0 / std::sqrt((h * h + k * k) / (a * a) + l * l / (cc * cc));
            EXPECT_NEAR(row[7], 2.0 * std::asin(1.5 / (2.0 * d)) * 180.0 / Pi, 2.0e-3);
            EXPECT_NEAR(row[9], d, 6.0e-4);
            if (i > 0) {
                // Neighbours may be equal or out of order by no more than the rounding of the
                // printed angle. Simply listing phase 2 after phase 1 would jump back to low
                // angles and fail here.
                EXPECT_GE(row[7], rows[i - 1][7] - 1.0e-3);   // in order of position
            }
        }
        // Both phases must appear in number, since a list with reflections of one phase only would
        // also be in order.
        EXPECT_GT(of_phase[1], 10);
        EXPECT_GT(of_phase[2], 10);
    }
}

}  // namespace
}  // namespace Korvel
