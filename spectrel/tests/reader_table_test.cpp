// Every data layout of the plotter on one table: files written from a list
// of points, clean and with each damage, read through the loading frame.
// Each is read exactly as written, or refused in a box that names the file
// and the damaged line; the valid ones (CR LF, a byte-order mark, no final
// newline) are read whole.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "patterns/tests/instrument_layouts.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using namespace Layout_Files;
using Testing::Fixture;

struct Layout_Row {
    const char* name;
    int format;
    const char* file;
    int points;
    Written (*write)(const Points&);
    bool tof = false;  // the GSAS question answered: times of flight
};

Written Two_Banks(const Points& p) {
    Points tof = p, first = p;
    for (std::size_t i = 0; i < p.x.size(); ++i) tof.x[i] = 2000 + 4 * double(i), first.x[i] = tof.x[i];
    for (double& y : first.y) y += 1000;
    return Isis_Banks({first, tof});
}

// DIFFAX .spc: x, the sharp intensity, the broadened one that is plotted.
Written Diffax_Spc(const Points& p) {
    Written w;
    w.first_data = 0;
    auto row = [](double x, double sharp, double y) { return F("%10.4f", x) + F(" %12.4f", sharp) + F(" %12.4f", y); };
    for (std::size_t i = 0; i < p.x.size(); ++i) w.lines.push_back(row(p.x[i], 2 * p.y[i] + 1, p.y[i]));
    w.last_data = w.lines.size() - 1;
    w.point_lines = true;
    w.surplus_line = row(p.x.back() + (p.x[1] - p.x[0]), 1, p.y.back());
    return w;
}

const Layout_Row Rows_Of_Layouts[] = {
    {"DIFFAX spc", 16, "pattern.spc", 25, Diffax_Spc},
    {"X Y sigma", 1, "xy.xy", 25, Xy_Columns},
    {"INSTRM 0", 2, "free.dat", 25, Free_Format},
    {"INSTRM 1", 3, "vr1.dat", 25, Old_Vr1},
    {"INSTRM 3", 4, "vr2.dat", 25, Vr2},
    {"INSTRM 4", 5, "nls.dat", 25, Nls},
    {"INSTRM 5", 6, "tz5.dat", 25, Tz5},
    {"INSTRM 6", 7, "vr3.dat", 20, Vr3},
    {"INSTRM 8", 8, "dmc.dat", 25, Dmc},
    {"UXD", 9, "scan.uxd", 25, Uxd},
    {"INSTRM 11", 10, "time.dat", 25, Variable_Time},
    {"GSAS ESD", 11, "bank.gss", 23, Gsas_Esd},
    {"ISIS banks", 14, "banks.dat", 25, Two_Banks},
    {"PANalytical CSV", 13, "scan.csv", 25, Panalytical_Csv},
    {"PANalytical UDF", 13, "scan.udf", 25, Panalytical_Udf},
    {"XYDATA", 1, "xy.xys", 25, Xydata},
    {"CPI", 12, "scan.cpi", 25, Cpi},
    {"Rigaku ASC", 15, "scan.asc", 25, Rigaku_Asc},
    {"PANalytical JCP", 13, "scan.jcp", 25, Jcamp},
    {"INSTRM 8 without deviations", 8, "dmc.dat", 25, Dmc_Counts_Only},
    {"DQL", 9, "scan.dql", 25, Dql},
    {"GSAS TOF", 11, "tof.gss", 25, Gsas_Tof, true},
    {"ESRF multi analysers", 51, "esrf.dat", 25, Esrf_Multi},
    {"TZ1", 52, "scan.tz1", 25, Tz1},
    {"TZ9", 53, "scan.tz9", 6, Tz9},
    {"TZ0", 55, "scan.tz0", 25, Tz0},
    {"TZA", 57, "scan.001", 25, Tza},
};

struct Outcome {
    bool read = false;
    std::vector<float> x, y, sig;
    std::string box;
};

Outcome Load(const std::string& name, const std::string& text, int format, bool tof = false) {
    Fixture f("table_" + name);
    Spectrel_Params& st = f.s.st;
    st.command_line_mode = true;  // no reading box, no question of counts or rates
    // The GSAS question (angles or times of flight) answered.
    f.Fake("dialog_box_2theta_tof", [tof](Session& ss, std::string_view) { ss.st.gsas_data_type = tof ? -1 : 1; });
    const std::string path = f.Write(name, text);
    st.file_name = path;
    st.format_number = format;
    lecture_fichier(f.s);
    Outcome o;
    o.read = st.read_ok;
    if (o.read) o.x = st.X_Of(st.nb_patterns), o.y = st.Y_Of(st.nb_patterns);
    if (o.read && !st.sigY.empty()) o.sig = st.sigY[0];
    const auto boxes = f.Boxes();
    if (!boxes.empty()) o.box = boxes.back();
    return o;
}

// The line a box names: "(line N)".
int Line_Named(const std::string& box) {
    std::smatch m;
    static const std::regex at(R"(\(line (\d+)\))");
    return std::regex_search(box, m, at) ? std::stoi(m[1]) : 0;
}

TEST(Reader_Table, EveryLayoutReadsExactlyOrRefusesAtTheDamagedLine) {
    int checked = 0;
    for (const Layout_Row& row : Rows_Of_Layouts) {
        const Points p = Grid_Points(row.points);
        Points kept = p;
        if (row.format == 14)
            for (std::size_t i = 0; i < kept.x.size(); ++i) kept.x[i] = 2000 + 4 * double(i);
        const Written w = row.write(p);
        for (const Damage d : All_Damages) {
            const Case c = Damaged(w, kept, d);
            if (!c.applies) continue;
            SCOPED_TRACE(std::string(row.name) + ", " + Name(d));
            const Outcome o = Load(row.file, c.text, row.format, row.tof);
            ++checked;
            if (c.expect == Expect::Refuse || (c.expect == Expect::Either && !o.read)) {
                EXPECT_FALSE(o.read);
                EXPECT_NE(o.box.find(row.file), std::string::npos) << o.box;
                const int line = Line_Named(o.box);
                EXPECT_NE(std::find(c.lines.begin(), c.lines.end(), line), c.lines.end())
                    << "line " << line << " in " << o.box;
                continue;
            }
            ASSERT_TRUE(o.read) << o.box;
            ASSERT_EQ(o.x.size(), c.points.x.size());
            for (std::size_t i = 0; i < o.x.size(); ++i) {
                EXPECT_EQ(o.x[i], float(c.points.x[i])) << i;
                EXPECT_EQ(o.y[i], float(c.points.y[i])) << i;
            }
        }
    }
    EXPECT_GT(checked, 180);
}

// Counts of any size read as written in the layouts of free values: to
// 1E12, as summed detector images and data on a monitor's scale give.
TEST(Reader_Table, CountsTo1E12ReadWhole) {
    for (const Layout_Row& row : Rows_Of_Layouts) {
        const std::string file = row.file;
        if (file != "xy.xy" && file != "free.dat" && file != "scan.uxd" && file != "banks.dat" && file != "scan.csv")
            continue;
        SCOPED_TRACE(row.name);
        Points p = Grid_Points(row.points, 10.0, 0.25, 1.0e12);
        const Written w = row.write(p);
        if (row.format == 14)
            for (std::size_t i = 0; i < p.x.size(); ++i) p.x[i] = 2000 + 4 * double(i);
        const Outcome o = Load(row.file, Joined(w.lines), row.format);
        ASSERT_TRUE(o.read) << o.box;
        ASSERT_EQ(o.y.size(), p.y.size());
        for (std::size_t i = 0; i < o.y.size(); ++i) EXPECT_EQ(o.y[i], float(p.y[i])) << i;
    }
}

// A scan whose step is 0 places every count at one angle: refused at the
// line of the step, in the UXD layout as in the step-scan ones.
TEST(Reader_Table, AStepOfZeroIsRefusedAtItsLine) {
    const Points p = Grid_Points(25);
    Written w = Uxd(p);
    w.lines[4] = "_STEPSIZE = 0.000000";
    Outcome o = Load("zero.uxd", Joined(w.lines), 9);
    EXPECT_FALSE(o.read);
    EXPECT_NE(o.box.find("_STEPSIZE is not above 0 ! (line 5)"), std::string::npos) << o.box;
    w = Free_Format(p);
    w.lines[0] = "  10.0000    0.0000   16.0000";
    o = Load("zero.dat", Joined(w.lines), 2);
    EXPECT_FALSE(o.read);
    EXPECT_NE(o.box.find("The step of the scan is not above 0 ! (line 1)"), std::string::npos) << o.box;
}

// A UXD range gives its start as _2THETA when it has no _START (as the
// library's reader takes it); a range with neither is refused, never given
// the start of an earlier file.
TEST(Reader_Table, UxdStartFromTwoThetaOrRefused) {
    const Points p = Grid_Points(25);
    Written w = Uxd(p);
    w.lines[3] = "_2THETA = 10.000000";
    Outcome o = Load("theta.uxd", Joined(w.lines), 9);
    ASSERT_TRUE(o.read) << o.box;
    EXPECT_EQ(o.x.front(), 10.0f);
    EXPECT_EQ(o.x.back(), 16.0f);
    w.lines[3] = "_DRIVE = 'COUPLED'";
    o = Load("nostart.uxd", Joined(w.lines), 9);
    EXPECT_FALSE(o.read);
    EXPECT_NE(o.box.find("No _START before the counts ! (line 9)"), std::string::npos) << o.box;
}

// XRDML, one scan and the multiscan reading: read as written, or refused
// at the damaged line.
TEST(Reader_Table, XrdmlReadsExactlyOrRefusesAtTheDamagedLine) {
    const Points p = Grid_Points(25);
    for (int format : {13, 58})
        for (const Xrdml_Case& c : Xrdml_Cases(p)) {
            SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(format));
            const Outcome o = Load("scan.xrdml", c.text, format);
            if (c.line) {
                EXPECT_FALSE(o.read);
                EXPECT_NE(o.box.find("scan.xrdml"), std::string::npos) << o.box;
                EXPECT_EQ(Line_Named(o.box), c.line) << o.box;
                continue;
            }
            ASSERT_TRUE(o.read) << o.box;
            ASSERT_EQ(o.x.size(), p.x.size());
            for (std::size_t i = 0; i < o.x.size(); ++i) {
                EXPECT_EQ(o.x[i], float(p.x[i])) << i;
                EXPECT_EQ(o.y[i], float(p.y[i])) << i;
            }
        }
}

// The same pattern in another unit of intensity (divided by 1E6, as data
// normalised to a monitor; times 1E9, as summed images) reads as the same
// points scaled; counts (x 1) read as before. Layouts with deviations
// scale both; a zero count of the usual deviation 1 reads as it stands or,
// in the GSAS free layouts, as one deviation (1 for counts). Layouts of counts without deviations (INSTRM 1, counter
// numbers beside the counts) keep the counting deviation sqrt(y / c) and
// read a zero count as 1, which no unit of theirs can scale. The absolute
// floors (an intensity or a deviation below 1E-5 taken as 1) read every
// point of the x 1E-6 pattern as 1.
TEST(Reader_Table, PatternsInAnyUnitReadAsTheSamePointsScaled) {
    // Counts and deviations of the pattern at x 1: a zero count among them.
    const std::vector<int> counts{100, 250, 3, 0, 40, 1};
    const std::vector<int> sigmas{10, 16, 2, 1, 6, 1};
    struct Layout {
        const char* name;
        int format;
        const char* file;
        bool deviations, zero_is_deviation;   // the layout reads a zero count as one deviation
        std::string (*write)(const std::vector<std::string>& y, const std::vector<std::string>& s);
    };
    const Layout layouts[] = {
        {"X Y sigma", 1, "xy.xy", true, false,
         [](const std::vector<std::string>& y, const std::vector<std::string>& s) {
             std::string t = "! synthetic pattern\n";
             for (std::size_t i = 0; i < y.size(); ++i) t += F("%10.4f", 10.0 + 0.25 * double(i)) + " " + y[i] + " " + s[i] + "\n";
             return t;
         }},
        {"GSAS FXYE", 11, "bank.gsa", true, true,
         [](const std::vector<std::string>& y, const std::vector<std::string>& s) {
             std::string t = "GSAS synthetic\nBANK 1 6 6 CONST 1000.0 25.0 0 0 FXYE\n";
             for (std::size_t i = 0; i < y.size(); ++i) t += F("%.1f", 1000.0 + 25.0 * double(i)) + " " + y[i] + " " + s[i] + "\n";
             return t;
         }},
        {"GSAS ESD", 11, "bank.gsa", true, false,
         [](const std::vector<std::string>& y, const std::vector<std::string>& s) {
             std::string t = "GSAS synthetic\nBANK 1 6 2 CONST 1000.0 25.0 0 0 ESD\n";
             for (std::size_t i = 0; i < y.size(); ++i) {
                 t += std::string(8 - y[i].size(), ' ') + y[i] + std::string(8 - s[i].size(), ' ') + s[i];
                 if (i % 5 == 4 || i + 1 == y.size()) t += "\n";
             }
             return t;
         }},
        {"INSTRM 1", 3, "vr1.dat", false, true,
         [](const std::vector<std::string>& y, const std::vector<std::string>&) {
             std::string t = F("%10.4f", 10.0) + F("%10.4f", 0.25) + F("%10.4f", 11.25) + "\n";
             for (const std::string& v : y) t += " 2" + std::string(6 - v.size(), ' ') + v;
             return t + "\n";
         }},
    };
    // A count n at scale 10^k written as "ne<k>" (exact, and short enough for
    // the fields of six columns).
    const auto text = [](int n, int k) { return n == 0 || k == 0 ? std::to_string(n) : std::to_string(n) + "e" + std::to_string(k); };
    for (const Layout& l : layouts)
        for (const int k : {0, -6, 9}) {
            SCOPED_TRACE(std::string(l.name) + " x 1E" + std::to_string(k));
            const double scale = std::pow(10.0, k);
            std::vector<std::string> y, s;
            for (std::size_t i = 0; i < counts.size(); ++i) y.push_back(text(counts[i], k)), s.push_back(text(sigmas[i], k));
            const Outcome o = Load(l.file, l.write(y, s), l.format);
            ASSERT_TRUE(o.read) << o.box;
            ASSERT_EQ(o.y.size(), counts.size());
            ASSERT_EQ(o.sig.size(), counts.size());
            for (std::size_t i = 0; i < counts.size(); ++i) {
                SCOPED_TRACE(i);
                if (l.deviations) {
                    const double yi = counts[i] > 0 || !l.zero_is_deviation ? counts[i] : sigmas[i];
                    EXPECT_FLOAT_EQ(o.y[i], float(yi * scale));
                    EXPECT_FLOAT_EQ(o.sig[i], float(sigmas[i] * scale));
                } else {
                    const float yi = counts[i] > 0 ? float(counts[i] * scale) : 1.0f;
                    EXPECT_FLOAT_EQ(o.y[i], yi);
                    EXPECT_FLOAT_EQ(o.sig[i], std::sqrt(yi / 2.0f));
                }
            }
        }
}

// A DMC file that ends after its counts: the counting rule gives the
// deviations.
TEST(Reader_Table, DmcWithoutDeviationsTakesCountingSigmas) {
    const Points p = Grid_Points(25);
    const Outcome o = Load("dmc.dat", Joined(Dmc_Counts_Only(p).lines), 8);
    ASSERT_TRUE(o.read) << o.box;
    ASSERT_EQ(o.sig.size(), p.y.size());
    for (std::size_t i = 0; i < p.y.size(); ++i) EXPECT_FLOAT_EQ(o.sig[i], std::sqrt(float(p.y[i]))) << i;
}

// A TZ9 step whose counts do not read is left out, reported at its line;
// the other steps load.
TEST(Reader_Table, Tz9UnreadableCountsLeaveTheirStepOutNamingTheLine) {
    const Points p = Grid_Points(6);
    Written w = Tz9(p);
    const std::size_t bad = w.first_data + 8 + 3;  // the third count line of step 2
    w.lines[bad].replace(w.lines[bad].find("5.0"), 3, "5x0");
    const Outcome o = Load("scan.tz9", Joined(w.lines), 53);
    ASSERT_TRUE(o.read) << o.box;
    EXPECT_NE(o.box.find("! Problem ! (line " + std::to_string(bad + 1) + ")"), std::string::npos) << o.box;
    ASSERT_EQ(o.x.size(), 5u);
    EXPECT_EQ(o.x[0], float(p.x[0]));
    EXPECT_EQ(o.x[1], float(p.x[2]));
    EXPECT_EQ(o.y[1], float(p.y[2]));
}

// A file that ends inside its last step (read while it is measured): the
// complete steps load, and the step left out is named at its line.
TEST(Reader_Table, Tz9StepCutByTheEndOfTheFileIsLeftOutNamingTheLine) {
    const Points p = Grid_Points(6);
    Written w = Tz9(p);
    w.lines.back().resize(w.lines.back().size() / 2);
    const Outcome o = Load("scan.tz9", Joined(w.lines, "\n", false), 53);
    ASSERT_TRUE(o.read) << o.box;
    EXPECT_EQ(o.x.size(), 5u);
    EXPECT_NE(o.box.find("left out (line " + std::to_string(w.lines.size()) + ")"), std::string::npos) << o.box;
}

// The bank angle check names the line of the angle record.
TEST(Reader_Table, Tz9AngleAbove360IsRefusedAtItsLine) {
    Written w = Tz9(Grid_Points(6));
    w.lines[w.first_data + 16].replace(15, 8, " 400.000");
    const Outcome o = Load("scan.tz9", Joined(w.lines), 53);
    EXPECT_FALSE(o.read);
    EXPECT_NE(o.box.find("! Erroneous format: 2THETA > 360. ! (line " + std::to_string(w.first_data + 17) + ")"),
              std::string::npos)
        << o.box;
}

// The values a TZA point may not hold: refused at their line, never a scan
// left short.
TEST(Reader_Table, TzaPointsThatDoNotReadAreRefusedAtTheirLine) {
    const Points p = Grid_Points(25);
    for (const char* value : {"nan", "1E39", "200,5", "inf"}) {
        SCOPED_TRACE(value);
        Written w = Tza(p);
        const std::size_t at = w.first_data + 7;
        w.lines[at] = w.lines[at].substr(0, 24) + " " + value;
        const Outcome o = Load("scan.001", Joined(w.lines), 57);
        EXPECT_FALSE(o.read);
        EXPECT_EQ(Line_Named(o.box), int(at) + 1) << o.box;
    }
}

}  // namespace
}  // namespace Spectrel
