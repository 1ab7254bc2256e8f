// Every data layout of the plotter on one table: files written from a list
// of points, clean and with each damage, opened through the main window's
// File > Open. Each is read exactly as written, or refused in a box that
// names the file and the damaged line; the valid ones (CR LF, a byte-order
// mark, no final newline) are read whole.
#include <regex>

#include "fixture.hpp"
#include "patterns/tests/instrument_layouts.hpp"

namespace Spectrel2006::Testing {
namespace {

using namespace Layout_Files;
using Step = LTCX_UI::Recording_Kit::Form_Step;

struct Layout_Row {
    const char* name;
    int button;  // of the format dialog; 0: the extension decides
    const char* file;
    int points;
    Written (*write)(const Points&);
};

Written Two_Banks(const Points& p) {
    Points tof = p, first = p;
    for (std::size_t i = 0; i < p.x.size(); ++i) tof.x[i] = 2000 + 4 * double(i), first.x[i] = tof.x[i];
    for (double& y : first.y) y += 1000;
    return Isis_Banks({first, tof});
}

const Layout_Row Rows_Of_Layouts[] = {
    {"XYSIGMA", 0, "xy.xy", 25, Xy_Columns},
    {"FreeFormat", 1002, "free.dat", 25, Free_Format},
    {"VR1OLD", 1007, "vr1.dat", 25, Old_Vr1},
    {"VR2", 1003, "vr2.dat", 25, Vr2},
    {"NLS", 1004, "nls.dat", 25, Nls},
    {"TZ5", 1005, "tz5.dat", 25, Tz5},
    {"VR3", 1006, "vr3.dat", 20, Vr3},
    {"DMC", 1008, "dmc.dat", 25, Dmc},
    {"SOCABIM", 0, "scan.uxd", 25, Uxd},
    {"TIMEVARIABLE", 1600, "time.dat", 25, Variable_Time},
    {"GSAS", 1011, "bank.gss", 23, Gsas_Esd},
    {"ISIS", 1602, "banks.dat", 25, Two_Banks},
    {"PANALYTICAL CSV", 0, "scan.csv", 25, Panalytical_Csv},
    {"PANALYTICAL UDF", 0, "scan.udf", 25, Panalytical_Udf},
    {"XYSIGMA XYDATA", 0, "xy.xys", 25, Xydata},
    {"CIF", 0, "profile.cif", 25, Powder_Cif},
    {"PANALYTICAL JCP", 0, "scan.jcp", 25, Jcamp},
    {"DMC without deviations", 1008, "dmc.dat", 25, Dmc_Counts_Only},
    {"GSAS TOF", 1599, "tof.gss", 25, Gsas_Tof},
};

int Line_Named(const std::string& box) {
    std::smatch m;
    static const std::regex at(R"(line (\d+)\))");
    return std::regex_search(box, m, at) ? std::stoi(m[1]) : 0;
}

class Reader_Table : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
    }
    // The file opened by File > Open; the last profile it gave, or none.
    const Diffraction_Pattern* Open(const Layout_Row& row, const std::string& text, std::string& box) {
        const fs::path path = root_ / "data" / row.file;
        std::ofstream(path, std::ios::binary) << text;
        s->store.nperfiles = 0;
        kit.calls.clear();
        kit.files_choices.push_back({true, {path.string()}});
        if (row.button) kit.form_steps.push_back(Step{{{104, row.button, "1"}}, Press(104, 1)});
        Command(40014);
        const auto boxes = Boxes();
        box = boxes.empty() ? std::string() : boxes.back();
        return s->store.nperfiles >= 1 ? &s->store.Data(s->store.nperfiles) : nullptr;
    }
};

TEST_F(Reader_Table, EveryLayoutReadsExactlyOrRefusesAtTheDamagedLine) {
    int checked = 0;
    for (const Layout_Row& row : Rows_Of_Layouts) {
        // Each layout on a program just started (the scattering variable of
        // the last one shown does not carry over).
        const Environment env = s->env;
        s = std::make_unique<S_State>();
        s->env = env;
        Start();
        const Points p = Grid_Points(row.points);
        Points kept = p;
        if (row.button == 1602)
            for (std::size_t i = 0; i < kept.x.size(); ++i) kept.x[i] = 2000 + 4 * double(i);
        const Written w = row.write(p);
        for (const Damage d : All_Damages) {
            const Case c = Damaged(w, kept, d);
            if (!c.applies) continue;
            SCOPED_TRACE(std::string(row.name) + ", " + Name(d));
            std::string box;
            const Diffraction_Pattern* pd = Open(row, c.text, box);
            ++checked;
            if (c.expect == Expect::Refuse || (c.expect == Expect::Either && !pd)) {
                EXPECT_EQ(pd, nullptr);
                EXPECT_NE(box.find(row.file), std::string::npos) << box;
                const int line = Line_Named(box);
                EXPECT_NE(std::find(c.lines.begin(), c.lines.end(), line), c.lines.end())
                    << "line " << line << " in " << box;
                continue;
            }
            ASSERT_NE(pd, nullptr) << box;
            ASSERT_EQ(std::size_t(pd->npts), c.points.x.size());
            for (std::size_t i = 0; i < c.points.x.size(); ++i) {
                EXPECT_EQ(pd->x[i], float(c.points.x[i])) << i;
                EXPECT_EQ(pd->y[i], float(c.points.y[i])) << i;
            }
        }
    }
    EXPECT_GT(checked, 130);
}

// Counts of any size read as written in the layouts of free values: to
// 1E12, as summed detector images and data on a monitor's scale give.
TEST_F(Reader_Table, CountsTo1E12ReadWhole) {
    for (const Layout_Row& row : Rows_Of_Layouts) {
        const std::string file = row.file;
        if (file != "xy.xy" && file != "free.dat" && file != "scan.uxd" && file != "banks.dat" && file != "scan.csv")
            continue;
        SCOPED_TRACE(row.name);
        const Environment env = s->env;
        s = std::make_unique<S_State>();
        s->env = env;
        Start();
        Points p = Grid_Points(row.points, 10.0, 0.25, 1.0e12);
        const Written w = row.write(p);
        if (row.button == 1602)
            for (std::size_t i = 0; i < p.x.size(); ++i) p.x[i] = 2000 + 4 * double(i);
        std::string box;
        const Diffraction_Pattern* pd = Open(row, Joined(w.lines), box);
        ASSERT_NE(pd, nullptr) << box;
        ASSERT_EQ(std::size_t(pd->npts), p.y.size());
        for (std::size_t i = 0; i < p.y.size(); ++i) EXPECT_EQ(pd->y[i], float(p.y[i])) << i;
    }
}

// A UXD scan whose step is 0 is refused naming the line of the step (it
// was refused as "xmin value >= xmax value", without the line).
TEST_F(Reader_Table, AStepOfZeroIsRefusedAtItsLine) {
    Written w = Uxd(Grid_Points(25));
    w.lines[4] = "_STEPSIZE = 0.000000";
    std::string box;
    EXPECT_EQ(Open(Rows_Of_Layouts[8], Joined(w.lines), box), nullptr);
    EXPECT_NE(box.find("_STEPSIZE is not above 0 ("), std::string::npos) << box;
    EXPECT_NE(box.find("scan.uxd, line 5)"), std::string::npos) << box;
}

// Files the chosen reader reads nothing of are refused with the reason, at
// their line where there is one: a GSAS bank of the storage FXYE, which the
// reader does not know (it was opened as a bank of zeros), and a
// PANalytical scan of no PANalytical extension (refused as "npts<1").
TEST_F(Reader_Table, AFileTheReaderReadsNothingOfIsRefusedWithTheReason) {
    const struct {
        Layout_Row row;
        const char* text;
        const char* reason;
        const char* place;
    } cases[] = {
        {Rows_Of_Layouts[10],
         "A scan in FXYE\nBANK 1 3 3 CONS 1000.0 5.0 0 0 FXYE\n1000.0 7.0 2.6\n1005.0 8.0 2.8\n1010.0 9.0 3.0\n",
         "unknown data type \"FXYE\"", "bank.gss, line 2)"},
        {{"PANALYTICAL TXT", 1601, "scan.txt", 3, nullptr}, "Angle Counts\n10.00 7\n10.02 8\n10.04 9\n",
         "no PANalytical format has the extension of ", "scan.txt (.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.name);
        std::string box;
        EXPECT_EQ(Open(c.row, c.text, box), nullptr);
        EXPECT_NE(box.find(c.reason), std::string::npos) << box;
        EXPECT_NE(box.find(c.place), std::string::npos) << box;
    }
}

// XRDML through File > Open: read as written, or refused at the damaged
// line (a comma among the intensities was a point more, a file cut inside
// them fewer points, in silence).
TEST_F(Reader_Table, XrdmlReadsExactlyOrRefusesAtTheDamagedLine) {
    const Points p = Grid_Points(25);
    const Layout_Row row{"PANALYTICAL XRDML", 0, "scan.xrdml", 25, nullptr};
    for (const Xrdml_Case& c : Xrdml_Cases(p)) {
        SCOPED_TRACE(c.name);
        std::string box;
        const Diffraction_Pattern* pd = Open(row, c.text, box);
        if (c.line) {
            EXPECT_EQ(pd, nullptr);
            EXPECT_NE(box.find("scan.xrdml"), std::string::npos) << box;
            EXPECT_EQ(Line_Named(box), c.line) << box;
            continue;
        }
        ASSERT_NE(pd, nullptr) << box;
        ASSERT_EQ(std::size_t(pd->npts), p.x.size());
        for (std::size_t i = 0; i < p.x.size(); ++i) {
            EXPECT_EQ(pd->x[i], float(p.x[i])) << i;
            EXPECT_EQ(pd->y[i], float(p.y[i])) << i;
        }
    }
}

// A DMC file without its block of deviations: the variances are the counts.
TEST_F(Reader_Table, DmcWithoutDeviationsTakesTheCountsAsVariances) {
    const Points p = Grid_Points(25);
    std::string box;
    const Diffraction_Pattern* pd = Open(Rows_Of_Layouts[17], Joined(Dmc_Counts_Only(p).lines), box);
    ASSERT_NE(pd, nullptr) << box;
    ASSERT_EQ(std::size_t(pd->npts), p.y.size());
    for (std::size_t i = 0; i < p.y.size(); ++i) EXPECT_EQ(pd->sigma[i], float(p.y[i])) << i;
}

}  // namespace
}  // namespace Spectrel2006::Testing
