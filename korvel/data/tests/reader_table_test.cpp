// Every layout of the data files, written from a list of points: clean,
// and with each kind of damage a file meets (a blank line, data beyond the
// declared count in the last record and after it, a record cut short,
// decreasing x, a header count off by one, a decimal comma, CR LF and lone
// CR line ends, a byte-order mark, no final newline, tabs). Each file must be read
// exactly as written, or refused at the line of its damage with the file
// named; nothing between. Then valid files on any scale (counts to 1E12)
// and with twelve banks, read whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/tests/data_job.hpp"
#include "math/fixed_format.hpp"
#include "math/ascii.hpp"

namespace Korvel {
namespace {

using LTCX_Format::Fmt_E;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using Testing::Data_Job;
using Testing::Write_File;

struct Point {
    double x, y, s;
};

// The text of a file as lines (joined with "\n" and a final newline), the
// line (from 0) of the value that declares the number of points (or the
// range that gives it), and the line of each point.
struct Written {
    std::vector<std::string> lines;
    int header = -1;
    std::vector<int> point_line;
    // The line of each point's count, where a later line holds its
    // deviation (the point's line above).
    std::vector<int> count_line;
    int First_Data() const { return point_line.front(); }
    int Last_Data() const { return point_line.back(); }
    int Middle_Data() const { return point_line[point_line.size() / 2]; }
    // The lines (from 1) of the points first..last-1 (from 0).
    std::set<int> Lines_Of(int first, int last) const {
        std::set<int> at;
        for (int i = first; i < last; ++i) {
            at.insert(point_line[std::size_t(i)] + 1);
            if (!count_line.empty()) at.insert(count_line[std::size_t(i)] + 1);
        }
        return at;
    }
    std::string Text() const {
        std::string t;
        for (const std::string& l : lines) t += l + "\n";
        return t;
    }
};

// How a layout is written. `declared` is the number of points its heading
// declares (the points' count unless a case puts it off by one), `step`
// the sign of the step of a constant-step heading.
struct Options {
    int declared;
    double step_sign = 1.0;
};

struct Layout {
    const char* name;
    int instr;
    const char* file;
    int uni = 0, job = 0;
    std::function<Written(const std::vector<Point>&, const Options&)> write;
    // The point as the pattern holds it (y, variance) from the point written.
    std::function<std::array<double, 2>(const Point&)> held = [](const Point& p) {
        return std::array<double, 2>{p.y, p.y};
    };
    bool free_x = false;          // the x of every point is written (else a constant step)
    bool one_point_a_line = false; // no room for a further point in a record
    bool counted = true;           // the heading declares the number of points
    bool cuttable = true;          // a data record can be cut short
    int points = 23;
    double x0 = 10.0, dx = 0.05;
};

std::string F(double v, int w, int d) { return Fmt_F(v, w, d); }

// A count or deviation written in `w` columns: fixed when it fits with `d`
// decimals, else with an exponent and at least two digits (or as stars,
// when not even these fit).
std::string Fit(double v, int w, int d) {
    const std::string f = Fmt_F(v, w, d);
    if (f.find('*') == std::string::npos) return f;
    for (int digits = w - 6; digits >= 2; --digits) {
        const std::string e = Fmt_E(v, w, digits);
        if (e.find('*') == std::string::npos) return e;
    }
    return f;
}


// Counts `per` to a line in free format, from line `at` of w.
void Free_Counts(Written& w, const std::vector<Point>& p, int per, bool sigmas = false) {
    for (std::size_t i = 0; i < p.size(); i += std::size_t(per)) {
        std::string l;
        for (std::size_t j = i; j < std::min(p.size(), i + std::size_t(per)); ++j) {
            l += " " + Fit(sigmas ? p[j].s : p[j].y, 9, sigmas ? 2 : 0);
            (sigmas ? w.count_line : w.point_line).push_back(int(w.lines.size()));
        }
        w.lines.push_back(l);
    }
}

// Fixed records of `per` groups each, a group written by `group`.
void Fixed_Records(Written& w, const std::vector<Point>& p, int per, const std::function<std::string(const Point&)>& group,
                   bool count = true) {
    for (std::size_t i = 0; i < p.size(); i += std::size_t(per)) {
        std::string l;
        for (std::size_t j = i; j < std::min(p.size(), i + std::size_t(per)); ++j) {
            l += group(p[j]);
            if (count) w.point_line.push_back(int(w.lines.size()));
        }
        w.lines.push_back(l);
    }
}

// The free-format range line THMIN STEP THMAX of the declared points from
// 10 degrees in steps of 0.05 (from the last point down for a negative step).
std::string Range_Line(const Options& o) {
    const double last = 10.0 + (o.declared - 1) * 0.05;
    if (o.step_sign < 0) return F(last, 10, 4) + F(-0.05, 10, 5) + F(10.0, 10, 4);
    return F(10.0, 10, 4) + F(0.05, 10, 5) + F(last, 10, 4);
}

std::vector<Layout> Layouts() {
    std::vector<Layout> v;
    const auto sigma2 = [](const Point& p) { return std::array<double, 2>{p.y, p.s * p.s}; };
    v.push_back({"INSTR 0", 0, "p.dat", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.header = 0;
                     w.lines.push_back(Range_Line(o));
                     Free_Counts(w, p, 10);
                     return w;
                 }});
    v.push_back({"INSTR 0, BANK heading", 0, "p.dat", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.header = 1;
                     w.lines.push_back("! a bank of counts");
                     std::string b = "BANK" + Fmt_I(1, 8) + Fmt_I(o.declared, 8);
                     b.resize(46, ' ');
                     b += o.step_sign < 0 ? F(10.0 + (o.declared - 1) * 0.05, 10, 4) + F(-0.05, 10, 5)
                                          : F(10.0, 10, 4) + F(0.05, 10, 5);
                     w.lines.push_back(b);
                     Free_Counts(w, p, 10);
                     return w;
                 }});
    v.push_back({"INSTR 1", 1, "p.dat", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.header = 0;
                     w.lines.push_back(Range_Line(o));
                     Fixed_Records(w, p, 10, [](const Point& q) { return " 1" + Fit(q.y, 6, 0); });
                     return w;
                 }});
    v.push_back({"INSTR 2", 2, "p.dat", 0, 0, [](const std::vector<Point>& p, const Options&) {
                     Written w;
                     w.lines = {"12-JAN-26", "a 400-cell scan", "    7  12345", "text one", "text two"};
                     for (int l = 0; l < 40; ++l) {
                         std::string t = l == 0 ? F(5.0, 7, 3) : Fit(p[std::size_t(10 * l)].y, 7, 1);
                         for (int j = l == 0 ? 0 : 1; j < 10; ++j) t += Fit(p[std::size_t(10 * l + j)].y, 6, 0);
                         for (int j = 0; j < 10; ++j) w.point_line.push_back(int(w.lines.size()));
                         w.lines.push_back(t);
                     }
                     return w;
                 }, [](const Point& q) { return std::array<double, 2>{q.y, q.y}; }, false, true, false, true, 400, 10.0, 0.2});
    v.push_back({"INSTR 3", 3, "p.dat", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"    1", " sample            instrument title", "    1  12345"};
                     std::string h = F(1000, 13, 0) + F(1, 9, 0) + " ";
                     const double vals[10] = {o.step_sign < 0 ? 10.0 + (o.declared - 1) * 0.05 : 10.0, 0, 0, 0, 0, 0,
                                              0.05 * o.step_sign, 0, 0, 300};
                     for (double x : vals) h += F(x, 8, 3) + " ";
                     w.lines.push_back(h);
                     w.header = int(w.lines.size());
                     w.lines.push_back(Fmt_I(o.declared, 4) + " points");
                     Fixed_Records(w, p, 10, [](const Point& q) { return " 1" + Fit(q.y, 8, 0); });
                     w.lines.push_back(Fmt_I(1, 10));
                     return w;
                 }});
    v.push_back({"INSTR 4", 4, "p.dat", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines.push_back("! counts and their deviations");
                     w.header = 1;
                     w.lines.push_back(Range_Line(o));
                     for (std::size_t i = 0; i < p.size(); i += 10) {
                         std::string c, s;
                         for (std::size_t j = i; j < std::min(p.size(), i + 10); ++j) {
                             c += Fit(p[j].y, 8, 0);
                             s += Fit(p[j].s, 8, 1);
                             w.count_line.push_back(int(w.lines.size()));
                             w.point_line.push_back(int(w.lines.size()) + 1);
                         }
                         w.lines.push_back(c);
                         w.lines.push_back(s);
                     }
                     return w;
                 }, sigma2});
    v.push_back({"INSTR 5", 5, "p.dat", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"title 1", "title 2", "title 3"};
                     w.header = 3;
                     w.lines.push_back(Fmt_I(o.declared, 6) + "  300.0  300.0  1  0  0");
                     Options r = o;
                     r.declared = int(p.size());
                     w.lines.push_back(Range_Line(r));
                     Free_Counts(w, p, 10);
                     Free_Counts(w, p, 10, true);
                     // A point's last value is its deviation.
                     std::swap(w.point_line, w.count_line);
                     return w;
                 }, sigma2});
    v.push_back({"INSTR 6", 6, "p.dat", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"title TSAMP 300", std::string(16, ' ') + F(0.05 * o.step_sign, 8, 3), F(10.0, 8, 3),
                                F(1000, 8, 0) + F(1000, 8, 0)};
                     Fixed_Records(w, p, 10, [](const Point& q) { return " 1" + Fit(q.y, 6, 0); });
                     w.lines.push_back(" 1-1000.");
                     return w;
                 }, [](const Point& q) { return std::array<double, 2>{q.y, q.y}; }, false, false, false, true, 30});
    v.push_back({"INSTR 7", 7, "p.dat", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.header = 0;
                     w.lines.push_back(Fmt_I(o.declared, 5) + " " + F(300, 5, 0) + " title");
                     Fixed_Records(w, p, 5, [](const Point& q) { return F(q.x, 7, 2) + " " + Fit(q.y, 8, 1) + " " + Fit(q.s, 5, 1) + " "; });
                     return w;
                 }, [](const Point& q) { return std::array<double, 2>{q.y, 0.5 * q.s * q.s}; }, true});
    v.push_back({"INSTR 8", 8, "p.dat", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"title 1", "title 2"};
                     w.header = 2;
                     w.lines.push_back(Range_Line(o));
                     Fixed_Records(w, p, 10, [](const Point& q) { return Fit(q.y, 8, 0); });
                     std::swap(w.point_line, w.count_line);
                     Fixed_Records(w, p, 10, [](const Point& q) { return Fit(q.s, 8, 1); });
                     return w;
                 }, sigma2});
    v.push_back({"INSTR 9, UXD", 9, "p.uxd", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"_START=10.0", "_STEPSIZE=" + std::string(o.step_sign < 0 ? "-" : "") + "0.05"};
                     w.header = 2;
                     w.lines.push_back("_STEPCOUNT=" + std::to_string(o.declared));
                     w.lines.push_back("_COUNTS");
                     Free_Counts(w, p, 8);
                     return w;
                 }});
    for (const bool heading : {false, true})
        v.push_back({heading ? "INSTR 10, XYDATA" : "INSTR 10", 10, "p.xy", 0, 0,
                     [heading](const std::vector<Point>& p, const Options&) {
                         Written w;
                         w.lines = heading ? std::vector<std::string>{"XYDATA", "h1", "INTER 1.0 1.0 0 0.0", "h3", "h4", "h5"}
                                           : std::vector<std::string>{"c1", "c2", "c3", "c4", "c5", "c6"};
                         Fixed_Records(w, p, 1, [](const Point& q) { return F(q.x, 10, 3) + " " + Fit(q.y, 12, 1) + " " + Fit(q.s, 10, 3); });
                         return w;
                     }, sigma2, true, true, false});
    v.push_back({"INSTR 11", 11, "p.dat", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"h1", "h2", "h3", "h4"};
                     w.header = 4;
                     w.lines.push_back(Range_Line(o));
                     Fixed_Records(w, p, 5, [](const Point& q) { return F(1.0, 6, 0) + Fit(q.y, 10, 0); });
                     return w;
                 }});
    const auto bank = [](const Options& o, const char* type, double c1, double c2, const char* data) {
        return "BANK 1 " + std::to_string(o.declared) + " 3 " + type + " " + F(o.step_sign < 0 ? c1 + (o.declared - 1) * c2 : c1, 0, 1) +
               " " + F(c2 * o.step_sign, 0, 1) + " 0 0 " + data;
    };
    v.push_back({"INSTR 12, GSAS STD", 12, "p.gsa", 0, 0, [bank](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"GSAS counts"};
                     w.header = 1;
                     w.lines.push_back(bank(o, "CONST", 1000, 5, "STD"));
                     Fixed_Records(w, p, 10, [](const Point& q) { return " 1" + Fit(q.y, 6, 0); });
                     return w;
                 }});
    v.push_back({"INSTR 12, GSAS STD time of flight", 12, "p.gsa", 1, -1,
                 [bank](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"GSAS counts"};
                     w.header = 1;
                     w.lines.push_back(bank(o, "CONST", 5000, 10, "STD"));
                     Fixed_Records(w, p, 10, [](const Point& q) { return Fit(q.y, 8, 0); });
                     return w;
                 }, [](const Point& q) { return std::array<double, 2>{q.y, q.y}; }, false, false, true, true, 23, 5000, 10});
    v.push_back({"INSTR 12, GSAS ESD", 12, "p.gsa", 0, 0, [bank](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"GSAS counts and deviations"};
                     w.header = 1;
                     w.lines.push_back(bank(o, "CONST", 1000, 5, "ESD"));
                     Fixed_Records(w, p, 5, [](const Point& q) { return Fit(q.y, 8, 0) + Fit(q.s, 8, 1); });
                     return w;
                 }, sigma2});
    v.push_back({"INSTR 12, GSAS ALT", 12, "p.gsa", 1, -1, [bank](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"GSAS times, counts and deviations"};
                     w.header = 1;
                     w.lines.push_back(bank(o, "CONST", 32 * 5000.0, 320, "ALT"));
                     Fixed_Records(w, p, 4, [](const Point& q) { return F(32 * q.x, 8, 0) + Fit(q.y, 7, 1) + Fit(q.s, 5, 1); });
                     return w;
                 }, sigma2, true, false, true, true, 23, 5000, 10});
    v.push_back({"INSTR 13, CSV", 13, "p.csv", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"Title 1,test"};
                     w.header = 1;
                     w.lines.push_back("No. of points," + std::to_string(o.declared));
                     w.lines.push_back("[Scan points]");
                     w.lines.push_back("Angle,Intensity");
                     Fixed_Records(w, p, 1, [](const Point& q) { return F(q.x, 0, 3) + "," + F(q.y, 0, 0); });
                     return w;
                 }, [](const Point& q) { return std::array<double, 2>{q.y, q.y}; }, true, true});
    v.push_back({"INSTR 13, UDF", 13, "p.udf", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"SampleIdent,test ,/"};
                     w.header = 1;
                     const double last = 10.0 + (o.declared - 1) * 0.05;
                     w.lines.push_back(o.step_sign < 0 ? "DataAngleRange," + F(last, 9, 4) + "," + F(10.0, 9, 4) + ",/"
                                                       : "DataAngleRange," + F(10.0, 9, 4) + "," + F(last, 9, 4) + ",/");
                     w.lines.push_back("ScanStepSize," + F(0.05 * o.step_sign, 9, 3) + ",/");
                     w.lines.push_back("RawScan");
                     Fixed_Records(w, p, 8, [](const Point& q) { return Fit(q.y, 8, 0).substr(0, 8) + ","; });
                     w.lines.back() += "/";
                     return w;
                 }});
    v.push_back({"INSTR 13, JCP", 13, "p.jcp", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"## TITLE= test", "## FIRSTX= 10.0", "## DELTAX= " + F(0.05 * o.step_sign, 0, 2)};
                     w.header = 3;
                     w.lines.push_back("## NPOINTS= " + std::to_string(o.declared));
                     w.lines.push_back("## XYDATA= X++<Y..Y>");
                     for (std::size_t i = 0; i < p.size(); i += 5) {
                         std::string l = F(10.0 + double(i) * 0.05 * o.step_sign, 9, 3) + " ";
                         for (std::size_t j = i; j < std::min(p.size(), i + 5); ++j) {
                             l += Fit(p[j].y, 11, 3);
                             w.point_line.push_back(int(w.lines.size()));
                         }
                         w.lines.push_back(l);
                     }
                     w.lines.push_back("## END=");
                     return w;
                 }});
    v.push_back({"INSTR 13, XRDML", 13, "p.xrdml", 0, 0, [](const std::vector<Point>& p, const Options&) {
                     Written w;
                     w.lines = {"<xrdMeasurement>", "<positions axis=\"2Theta\" unit=\"deg\">",
                                "<startPosition>10.0</startPosition>",
                                "<endPosition>" + F(10.0 + double(p.size() - 1) * 0.05, 0, 2) + "</endPosition>"};
                     std::string l = "<intensities unit=\"counts\">";
                     for (std::size_t i = 0; i < p.size(); ++i) {
                         l += (i ? " " : "") + F(p[i].y, 0, 0);
                         w.point_line.push_back(int(w.lines.size()));
                     }
                     w.lines.push_back(l + "</intensities>");
                     w.lines.push_back("</xrdMeasurement>");
                     return w;
                 }, [](const Point& q) { return std::array<double, 2>{q.y, q.y}; }, false, true, false, false});
    v.push_back({"INSTR 14", 14, "p.his", 1, -1, [](const std::vector<Point>& p, const Options&) {
                     Written w;
                     w.lines = {"nickel T=295.0 K", "Instrument: ABC", "BANK 1"};
                     Fixed_Records(w, p, 1, [](const Point& q) { return F(q.x, 10, 2) + " " + Fit(q.y, 12, 4) + " " + Fit(q.s, 10, 4); });
                     return w;
                 }, [](const Point& q) { return std::array<double, 2>{1000 * q.y, 1.0e6 * q.s * q.s}; }, true, true, false,
                 true, 23, 5000, 10});
    v.push_back({"INSTR -4, OCT85", -4, "p.dat", 0, 0, [](const std::vector<Point>& p, const Options& o) {
                     Written w;
                     w.lines = {"OCT85a segmented scan", Fmt_I(1, 8) + F(1000, 8, 0) + F(0, 10, 0)};
                     w.header = 2;
                     const double last = 10.0 + (o.declared - 1) * 0.05;
                     w.lines.push_back((o.step_sign < 0 ? F(last, 8, 3) + F(-0.05, 8, 3) + F(10.0, 8, 3)
                                                         : F(10.0, 8, 3) + F(0.05, 8, 3) + F(last, 8, 3)) +
                                       F(1.0, 8, 3) + F(0, 8, 3) + F(0, 8, 3));
                     Fixed_Records(w, p, 1, [](const Point& q) { return std::string(24, ' ') + Fit(q.y, 7, 0) + " " + F(1000, 7, 0); });
                     return w;
                 }, [](const Point& q) {
                     // A counter of dead time 2.4621 microseconds, counting one second
                     // against a monitor equal to the normalising one.
                     const double f = 1.0 - 2.4621e-6 * q.y;
                     return std::array<double, 2>{q.y / f, q.y / (f * f)};
                 }, false, true});
    return v;
}

std::vector<Point> Points_Of(const Layout& l, int n) {
    std::vector<Point> p;
    for (int i = 0; i < n; ++i) p.push_back({l.x0 + i * l.dx, 100.0 + 7 * i + (i % 3) * 11, 3.0 + (i % 5)});
    return p;
}

// One case: the file, the points it holds as written (none when no reading
// can hold them: a record cut short), and the lines (from 1) at which a
// refusal names the damage.
struct Case {
    std::string what, text;
    std::optional<std::vector<Point>> written;
    std::set<int> lines;
};

std::vector<std::string> Words(const std::string& l) {
    std::vector<std::string> w;
    std::size_t p = 0;
    while ((p = l.find_first_not_of(' ', p)) != std::string::npos) {
        const std::size_t e = std::min(l.find(' ', p), l.size());
        w.push_back(l.substr(p, e - p));
        p = e;
    }
    return w;
}

std::vector<Case> Cases(const Layout& l) {
    const std::vector<Point> pts = Points_Of(l, l.points);
    const int n = int(pts.size());
    const Written clean = l.write(pts, {n});
    std::vector<Case> c;
    const auto whole = [&](std::string what, std::string text) { c.push_back({std::move(what), std::move(text), pts, {}}); };
    whole("clean", clean.Text());
    // The text as other systems and editors write it.
    std::string crlf;
    for (const std::string& s : clean.lines) crlf += s + "\r\n";
    whole("CR LF line ends", crlf);
    std::string cr;
    for (const std::string& s : clean.lines) cr += s + "\r";
    whole("lone CR line ends (an old Mac file)", cr);
    whole("a byte-order mark", "\xEF\xBB\xBF" + clean.Text());
    std::string last = clean.Text();
    last.pop_back();
    whole("no final newline", last);
    {
        // A tab for the blanks between two numbers of the data lines.
        Written t = clean;
        for (int i = t.First_Data(); i <= t.Last_Data(); ++i) {
            const std::string& l = t.lines[std::size_t(i)];
            std::string out;
            for (std::size_t k = 0; k < l.size();) {
                const std::size_t e = l.find_first_not_of(' ', k);
                if (l[k] != ' ' || e == std::string::npos || k == 0) {
                    out += l.substr(k, l[k] == ' ' && e != std::string::npos ? e - k : 1);
                    k = l[k] == ' ' && e != std::string::npos ? e : k + 1;
                    continue;
                }
                const bool between = (LTCX_Ascii::Is_Digit(l[k - 1]) || l[k - 1] == '.') &&
                                     (LTCX_Ascii::Is_Digit(l[e]) || l[e] == '-' || l[e] == '+');
                out += between ? std::string("\t") : l.substr(k, e - k);
                k = e;
            }
            t.lines[std::size_t(i)] = out;
        }
        c.push_back({"tabs between the values", t.Text(), pts, {t.First_Data() + 1}});
    }
    if (clean.First_Data() != clean.Last_Data()) {
        Written b = clean;
        const int at = b.Middle_Data();
        b.lines.insert(b.lines.begin() + at, "");
        c.push_back({"a blank line among the data", b.Text(), pts, {at + 1}});
    }
    {
        // One more point after the last.
        std::vector<Point> more = pts;
        more.push_back({pts.back().x + l.dx, 555.0, 4.0});
        Written m = l.write(more, {n});
        // The added point's record: its own when the last record was full.
        const int extra = m.point_line.back();
        if (m.point_line[std::size_t(n - 1)] == extra) {
            if (!l.one_point_a_line) c.push_back({"data beyond the count in the last record", m.Text(), more, m.Lines_Of(n, n + 1)});
        } else if (l.counted || l.free_x) {
            c.push_back({"data beyond the count after the last record", m.Text(), more, m.Lines_Of(n, n + 1)});
        }
        if (!l.one_point_a_line && m.point_line[std::size_t(n - 1)] == extra) {
            // And a record after the last, for a layout whose last record has room.
            std::vector<Point> far = pts;
            const int room = [&] {
                int k = 0;
                for (int line : clean.point_line) k += line == clean.Last_Data();
                return k;
            }();
            const int per = [&] {
                int k = 0;
                for (int line : clean.point_line) k += line == clean.First_Data();
                return k;
            }();
            for (int k = room; k < per + 1; ++k) far.push_back({far.back().x + l.dx, 555.0, 4.0});
            Written f = l.write(far, {n});
            c.push_back({"data beyond the count after the last record", f.Text(), far, f.Lines_Of(n, int(far.size()))});
        }
    }
    if (l.cuttable) {
        // The last value of a record in the middle cut away.
        Written k = clean;
        const int at = k.Middle_Data();
        std::string& s = k.lines[std::size_t(at)];
        s.erase(s.find_last_not_of(" ,/") + 1);
        const std::size_t cut = s.find_last_of(" ,");
        s.erase(cut == std::string::npos ? 0 : cut);
        c.push_back({"a record cut short", k.Text(), std::nullopt, {at + 1, int(k.lines.size())}});
    }
    if (l.free_x) {
        std::vector<Point> swapped = pts;
        std::swap(swapped[11].x, swapped[12].x);
        const Written d = l.write(swapped, {n});
        c.push_back({"decreasing x", d.Text(), swapped, {d.point_line[11] + 1, d.point_line[12] + 1}});
    } else if (clean.header >= 0 || l.instr == 6) {
        std::vector<Point> reversed(pts.rbegin(), pts.rend());
        for (int i = 0; i < n; ++i) reversed[std::size_t(i)].x = pts[std::size_t(n - 1 - i)].x;
        const Written d = l.write(pts, {n, -1.0});
        // The step stands on the heading line, or the line after it.
        std::set<int> at;
        for (int i = 0; i <= d.First_Data(); ++i) at.insert(i + 1);
        c.push_back({"a negative step", d.Text(), reversed, at});
    }
    if (l.counted) {
        for (const int off : {-1, 1}) {
            const Written o = l.write(pts, {n + off});
            // The heading, or a line of the last points.
            // The heading, or a line of the data where the count stops
            // agreeing with them.
            std::set<int> at = o.Lines_Of(0, n);
            at.insert(o.header + 1);
            at.insert(int(o.lines.size()));
            c.push_back({off < 0 ? "a heading count one short" : "a heading count one over", o.Text(), pts, at});
        }
    }
    {
        // A decimal comma in a value of a record in the middle.
        Written d = clean;
        const int at = d.Middle_Data();
        std::string& s = d.lines[std::size_t(at)];
        const std::vector<std::string> w = Words(s);
        if (w.size() >= 2 && l.instr != 13) {
            const std::size_t p = s.find(w[1], s.find(w[0]) + w[0].size());
            const std::size_t dot = w[1].find('.');
            if (dot != std::string::npos && dot + 1 < w[1].size()) {
                s[p + dot] = ',';   // 124.0 -> 124,0
            } else {
                // 117. or 117 -> 11,7 in the same columns.
                std::string t = w[1];
                if (t.back() == '.') t.pop_back();
                t.insert(t.size() - 1, ",");
                s.replace(p + w[1].size() - t.size(), t.size(), t);
            }
            c.push_back({"a decimal comma", d.Text(), std::nullopt, {at + 1}});
        }
    }
    return c;
}

struct Outcome {
    std::string stop, messages;
    int npts = 0;
    std::vector<std::array<double, 3>> points;   // x, y, variance
};

Outcome Read(const Layout& l, const std::string& text, int patterns = 1) {
    Data_Job j(5000);
    if (patterns > 1) j.Set_Patterns(patterns);
    Write_File(l.file, text);
    Outcome o;
    // The patterns that share the file name it before the first is read.
    for (int n = 1; n <= patterns; ++n) {
        j.Data_File(n, l.file, l.instr);
        j.P(n).Uni = l.uni;
        j.P(n).Job = l.job;
    }
    for (int n = 1; n <= patterns && o.stop.empty(); ++n) {
        o.stop = j.Read(n);
        if (!o.stop.empty()) break;
        for (int i = 1; i <= j.S(n).NPTS; ++i) o.points.push_back({j.X(i, n), j.Y(i, n), j.V(i, n)});
        o.npts += j.S(n).NPTS;
    }
    o.messages = j.Messages();
    return o;
}

bool Near(double a, double b) { return std::fabs(a - b) <= 2.0e-6 * std::max(std::fabs(b), 1.0); }

// The points read against the points written; empty when they agree.
std::string Compare(const Layout& l, const Outcome& o, const std::vector<Point>& want) {
    if (int(o.points.size()) != int(want.size()))
        return std::to_string(o.points.size()) + " points read of " + std::to_string(want.size()) + " written";
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::array<double, 2> held = l.held(want[i]);
        // The 400-cell file replaces its two end cells by their neighbours.
        const double y = l.instr == 2 && i == 0 ? l.held(want[1])[0] : l.instr == 2 && i + 1 == want.size() ? l.held(want[i - 1])[0] : held[0];
        const double var = l.instr == 2 ? y : held[1];
        if (!Near(o.points[i][0], want[i].x) || !Near(o.points[i][1], y) || !Near(o.points[i][2], var))
            return "point " + std::to_string(i + 1) + ": (" + std::to_string(o.points[i][0]) + ", " +
                   std::to_string(o.points[i][1]) + ", " + std::to_string(o.points[i][2]) + ") read, (" +
                   std::to_string(want[i].x) + ", " + std::to_string(y) + ", " + std::to_string(var) + ") written";
    }
    return {};
}

TEST(Reader_Table, EveryLayoutReadsItsFileAsWrittenOrRefusesTheDamageAtItsLine) {
    int cases = 0;
    for (const Layout& l : Layouts()) {
        for (const Case& c : Cases(l)) {
            SCOPED_TRACE(std::string(l.name) + ": " + c.what);
            ++cases;
            const Outcome o = Read(l, c.text);
            if (o.stop.empty()) {
                ASSERT_TRUE(c.written.has_value()) << "read in silence:\n" << c.text;
                const std::string diff = Compare(l, o, *c.written);
                EXPECT_EQ(diff, "") << c.text << o.messages;
                continue;
            }
            if (c.lines.empty()) {
                ADD_FAILURE() << "a sound file refused: " << o.stop << "\n" << o.messages << c.text;
                continue;
            }
            bool named = false;
            for (const int line : c.lines)
                named = named || o.messages.find(" => Data file " + std::string(l.file) + ", line " + std::to_string(line) + "\n") !=
                                     std::string::npos;
            EXPECT_TRUE(named) << "refused elsewhere than at lines " << *c.lines.begin() << ".. : " << o.stop << "\n"
                               << o.messages << c.text;
        }
    }
    EXPECT_GT(cases, 250);
}

// Counts from 1 to 1E12 (a count rate normalised to a monitor, a sum of
// area-detector images, counts in another unit) are read whole by every
// layout whose fields hold them, as the values written.
TEST(Reader_Table, CountsUpTo1E12AreReadAsWritten) {
    for (Layout l : Layouts()) {
        SCOPED_TRACE(l.name);
        std::vector<Point> pts = Points_Of(l, l.points);
        // Two significant digits, so that every field that holds a value
        // holds it exactly: 10 to 9.9E11.
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const double e = std::floor(10.999 * double(i) / double(pts.size() - 1));
            pts[i].y = double(10 + (37 * i) % 90) * std::pow(10.0, e);
            pts[i].s = pts[i].y / 10.0;
        }
        // The values as the file holds them, read back by the C library.
        Written w = l.write(pts, {int(pts.size())});
        const std::string text = w.Text();
        // A field narrower than a large count writes it with an exponent, or
        // not at all: a file of stars is no file of the layout.
        if (text.find('*') != std::string::npos) continue;
        const Outcome o = Read(l, text);
        ASSERT_EQ(o.stop, "") << o.messages << text;
        ASSERT_EQ(o.npts, int(pts.size()));
        EXPECT_EQ(Compare(l, o, pts), "") << text;
    }
}

// Twelve banks of one file, read by twelve patterns in turn: each its own
// points, whatever the bank count.
TEST(Reader_Table, TwelveBanksOfOneFileAreReadEachWhole) {
    struct Many {
        const char* what;
        int instr;
        const char* file;
        std::function<std::string(int bank, const std::vector<Point>&)> bank;
        std::string head;
    };
    const std::vector<Many> files = {
        {"INSTR 14", 14, "p.his", [](int, const std::vector<Point>& p) {
             std::string t = "BANK " + std::to_string(p.size()) + "\n";
             for (const Point& q : p) t += F(q.x, 10, 2) + F(q.y, 12, 4) + F(q.s, 10, 4) + "\n";
             return t;
         }, "twelve banks\n"},
        {"INSTR 12, GSAS ESD", 12, "p.gsa", [](int b, const std::vector<Point>& p) {
             std::string t = "BANK " + std::to_string(b) + " " + std::to_string(p.size()) + " 5 CONST 5000.0 10.0 0 0 ESD\n";
             for (std::size_t i = 0; i < p.size(); ++i) t += F(p[i].y, 8, 0) + F(p[i].s, 8, 1) + (i % 5 == 4 || i + 1 == p.size() ? "\n" : "");
             return t;
         }, "twelve banks\n"},
    };
    for (const Many& m : files) {
        SCOPED_TRACE(m.what);
        std::string text = m.head;
        std::vector<std::vector<Point>> banks;
        for (int b = 1; b <= 12; ++b) {
            std::vector<Point> p;
            for (int i = 0; i < 20 + b; ++i) p.push_back({5000.0 + 10 * i, 100.0 * b + i, 2.0 + b % 4});
            banks.push_back(p);
            text += m.bank(b, p);
        }
        Layout l{};
        l.instr = m.instr;
        l.file = m.file;
        l.uni = 1;
        l.job = -1;
        const Outcome o = Read(l, text, 12);
        ASSERT_EQ(o.stop, "") << o.messages;
        std::size_t k = 0;
        for (int b = 1; b <= 12; ++b)
            for (const Point& q : banks[std::size_t(b - 1)]) {
                ASSERT_LT(k, o.points.size());
                const double y = m.instr == 14 ? 1000 * q.y : q.y;
                ASSERT_NEAR(o.points[k][0], q.x, 1e-3) << "bank " << b;
                ASSERT_NEAR(o.points[k][1], y, 1e-6 * y) << "bank " << b;
                ++k;
            }
        EXPECT_EQ(k, o.points.size());
    }
}

}  // namespace
}  // namespace Korvel
