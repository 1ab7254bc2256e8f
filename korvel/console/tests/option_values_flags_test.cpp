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
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

using namespace Testing;

// The control file with field `index` (from 0) of the line after the
// heading that starts with `heading` set to `value`.
std::string With_Field(std::string text, const std::string& heading, int index, int value) {
    const std::size_t h = text.find(heading);
    EXPECT_NE(h, std::string::npos) << heading;
    const std::size_t from = text.find('\n', h) + 1, to = text.find('\n', from);
    std::istringstream in(text.substr(from, to - from));
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    EXPECT_LT(std::size_t(index), fields.size());
    fields[std::size_t(index)] = std::to_string(value);
    std::string line;
    for (const std::string& f : fields) line += Fmt(" %3s", f.c_str());
    return text.replace(from, to - from, line);
}

// Field positions of the job line and of the output-flag line.
enum Job_Field { Job = 0, Nex = 4, Dum = 7, Ias = 10, Ste = 12, Cry = 14, Uni = 15 };
enum Flag_Field { Ipr = 0, Ppl = 1, Ioc = 2, Mat = 3, Ls1 = 5, Ins = 10, Ana = 16 };
const std::string Job_Line = "!Job Npr", Flag_Line = "!Ipr Ppl";

// `lines` inserted before the count of refined parameters (where the
// excluded regions of the single-pattern layout stand).
std::string Before_Parameter_Count(std::string text, const std::string& lines) {
    const std::size_t at = text.find("    !Number of refined parameters");
    EXPECT_NE(at, std::string::npos);
    const std::size_t line = text.rfind('\n', at) + 1;
    return text.insert(line, lines);
}

// ---- the observed points as the set-up holds them --------------------------------

struct Point {
    double x, y, s;
};
struct Observed {
    int exit = -1;
    std::string console;
    std::vector<Point> points;   // x, y and the variance (in s) of every point read
    int agreement_points = 0;    // N of the agreement over all non-excluded points
};

Observed Run_Observed(const std::string& code, const std::string& text, const std::string& data) {
    std::ofstream(code + ".kvc") << text;
    Observed o;
    const Route_Run r = Run_Route(code, data, [&o](Job_State& j) {
        auto write_out = j.entry_points.WRITE_OUT;
        j.entry_points.WRITE_OUT = [&o, write_out](Job_State& s) {
            write_out(s);
            const int npts = s.setup.pattern[0].NPTS;
            for (int i = 0; i < npts; ++i)
                o.points.push_back({s.work.point.TXV(std::size_t(i), 0), s.work.point.Y(std::size_t(i), 0),
                                    s.work.point.VAR(std::size_t(i), 0)});
        };
        auto exput = j.entry_points.EXPUT;
        j.entry_points.EXPUT = [&o, exput](Job_State& s, int nphases) {
            o.agreement_points = s.setup.agreement[0].A.N;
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
    std::vector<Point> p;
    for (int i = 0; i < 40; ++i) {
        const double y = 200.0 + 37.0 * ((i * 7) % 11);
        p.push_back({30.0 + 0.05 * i, y, std::round(15.0 * std::sqrt(y)) / 10.0});
    }
    return p;
}

std::string Range_Line(const std::vector<Point>& p) {
    return Fmt("%10.4f%10.5f%10.4f\n", p.front().x, 0.05, p.back().x);
}

// Values `per` to a line, each written by `one`.
std::string Lines_Of(const std::vector<Point>& p, int per, const std::function<std::string(const Point&)>& one) {
    std::string t;
    for (std::size_t i = 0; i < p.size(); ++i) {
        t += one(p[i]);
        if ((i + 1) % std::size_t(per) == 0 || i + 1 == p.size()) t += "\n";
    }
    return t;
}

struct Format_Case {
    const char* name;
    int ins;
    const char* ext;
    std::function<std::string(const std::vector<Point>&)> write;
    std::function<double(const Point&)> variance;
};

const auto Counts = [](const Point& q) { return q.y; };
const auto Sigma2 = [](const Point& q) { return q.s * q.s; };

std::vector<Format_Case> Format_Cases() {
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
             std::string t = "! counts and deviations\n" + Range_Line(p);
             for (std::size_t i = 0; i < p.size(); i += 10) {
                 const std::vector<Point> ten(p.begin() + long(i), p.begin() + long(std::min(p.size(), i + 10)));
                 t += Lines_Of(ten, 10, y8) + Lines_Of(ten, 10, s8);
             }
             return t;
         },
         Sigma2},
        {"parameter line, counts then deviations", 5, ".dat",
         [](const auto& p) {
             return "title 1\ntitle 2\ntitle 3\n" + Fmt("%6d  300.0  300.0  1  0  0\n", int(p.size())) + Range_Line(p) +
                    Lines_Of(p, 10, [](const Point& q) { return Fmt(" %6.0f", q.y); }) +
                    Lines_Of(p, 10, [](const Point& q) { return Fmt(" %6.1f", q.s); });
         },
         Sigma2},
        // Triplets of fixed columns: half the square of the deviation.
        {"x, y, sigma in fixed columns", 7, ".dat",
         [](const auto& p) {
             return Fmt("%5d %5.0f title\n", int(p.size()), 300.0) +
                    Lines_Of(p, 5, [](const Point& q) { return Fmt("%7.2f %8.1f %5.1f ", q.x, q.y, q.s); });
         },
         [](const Point& q) { return 0.5 * q.s * q.s; }},
        {"counts then deviations, ten columns", 8, ".dat",
         [=](const auto& p) { return "title 1\ntitle 2\n" + Range_Line(p) + Lines_Of(p, 10, y8) + Lines_Of(p, 10, s8); },
         Sigma2},
        {"Bruker UXD", 9, ".uxd",
         [](const auto& p) {
             return Fmt("_START=%.2f\n_STEPSIZE=0.05\n_STEPCOUNT=%d\n_COUNTS\n", p.front().x, int(p.size())) +
                    Lines_Of(p, 8, [](const Point& q) { return Fmt(" %6.0f", q.y); });
         },
         Counts},
        {"free x, y, sigma", 10, ".xy",
         [](const auto& p) {
             return "XYDATA\nh1\nh2\nh3\nh4\nh5\n" +
                    Lines_Of(p, 1, [](const Point& q) { return Fmt("%10.3f %12.1f %10.3f", q.x, q.y, q.s); });
         },
         Sigma2},
        {"counting times and counts", 11, ".dat",
         [](const auto& p) {
             return "h1\nh2\nh3\nh4\n" + Range_Line(p) +
                    Lines_Of(p, 5, [](const Point& q) { return Fmt("%6.0f%10.0f", 1.0, q.y); });
         },
         Counts},
        {"GSAS, constant step in centidegrees", 12, ".gsa",
         [](const auto& p) {
             return "GSAS counts\n" + Fmt("BANK 1 %d %d CONST %.1f 5.0 0 0 STD\n", int(p.size()), 4, 100.0 * p.front().x) +
                    Lines_Of(p, 10, [](const Point& q) { return Fmt(" 1%6.0f", q.y); });
         },
         Counts},
        {"Philips CSV", 13, ".csv",
         [](const auto& p) {
             return "Title 1,test\n" + Fmt("No. of points,%d\n", int(p.size())) + "[Scan points]\nAngle,Intensity\n" +
                    Lines_Of(p, 1, [](const Point& q) { return Fmt("%.3f,%.0f", q.x, q.y); });
         },
         Counts},
    };
}

// The refinement control file of the route fixture (nothing refined) with
// the data format `ins`.
std::string Data_Control_File(int ins) {
    return With_Field(Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, false), Flag_Line, Ins, ins);
}

TEST(OptionValueFlags, EachDataFormatReadsThePointsOfItsFile) {
    Temp_Folder dir{"flags_ins"};
    const std::vector<Point> p = Pattern_Points();
    for (const Format_Case& c : Format_Cases()) {
        SCOPED_TRACE(Fmt("Ins %d: ", c.ins) + c.name);
        const std::string code = Fmt("ins%d", c.ins), data = code + c.ext;
        std::ofstream(data) << c.write(p);
        const Observed o = Run_Observed(code, Data_Control_File(c.ins), data);
        ASSERT_EQ(o.exit, 0) << o.console;
        ASSERT_EQ(o.points.size(), p.size()) << o.console;
        for (std::size_t i = 0; i < p.size(); ++i) {
            SCOPED_TRACE(Fmt("point %d", int(i + 1)));
            EXPECT_NEAR(o.points[i].x, p[i].x, 1.0e-4);
            EXPECT_NEAR(o.points[i].y, p[i].y, 1.0e-6 * p[i].y);
            EXPECT_NEAR(o.points[i].s, c.variance(p[i]), 1.0e-5 * c.variance(p[i]));
        }
    }
}

}  // namespace
}  // namespace Korvel
