// Data files, buffer files, opening by extension and the two exports, run
// through the main window's commands on a recording kit.
#include <cmath>
#include <sstream>

#include "fixture.hpp"
#include "spectrel2006/io/io.hpp"

namespace Spectrel2006::Testing {
namespace {

using Step = LTCX_UI::Recording_Kit::Form_Step;

// An XYDATA file of n points from x0 with step 0.02: y = 100 + 10 i, sigma 2.
std::string Xy_File(int n, double x0, const std::string& title = "sample") {
    std::ostringstream o;
    o << "XYDATA\nTITLE: " << title << "\n! one\n! two\n! three\n! 2theta     Intensity\n";
    for (int i = 0; i < n; ++i) o << x0 + 0.02 * i << ' ' << 100 + 10 * i << " 2.0\n";
    return o.str();
}

class Data_Files : public Spectrel_Test {
  protected:
    void SetUp() override {
        Spectrel_Test::SetUp();
        Write_Default_Preferences();
        Start();
    }
    std::string Data(const std::string& name) const { return (root_ / "data" / name).string(); }
    void Choose(std::vector<std::string> names) {
        LTCX_UI::Files_Choice c{true, {}};
        for (const auto& n : names) c.paths.push_back(Data(n));
        kit.files_choices.push_back(c);
    }
};

TEST_F(Data_Files, ExtensionOrFormatDialogDecidesAndEveryPointIsKept) {
    Write(root_ / "data" / "a.xy", Xy_File(30, 10.0, "first pattern"));
    Choose({"a.xy"});
    Command(40014);
    ASSERT_EQ(s->store.nperfiles, 1) << testing::PrintToString(Boxes());
    EXPECT_TRUE(kit.Calls_Named("Form_Load").empty());  // the extension decided
    EXPECT_EQ(s->io.Data_Format, 9);
    const Diffraction_Pattern& d = s->store.Data(1);
    ASSERT_EQ(d.npts, 30);
    EXPECT_FLOAT_EQ(d.x[29], 10.58f);
    EXPECT_FLOAT_EQ(d.y[29], 390.0f);
    EXPECT_EQ(s->store.Info(1).file_name, "a.xy");
    EXPECT_EQ(s->store.Info(1).file_dir, (root_ / "data").string());
    EXPECT_EQ(s->store.Info(1).profile_kind.substr(0, 10), "DATA      ");
    EXPECT_EQ(s->store.Info(1).profile_kind.substr(10), "XYSIGMA");
    EXPECT_EQ(s->config.Recent_File[0], Data("a.xy"));
    EXPECT_FALSE(s->store.Profiles_Uniform);  // one file

    // A .dat asks dialog 104; Cancel loads nothing.
    fs::copy_file(fs::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / "lib" / "patterns" / "tests" / "data" / "free.dat",
                  root_ / "data" / "b.dat");
    Choose({"b.dat"});
    kit.form_steps.push_back(Step{{}, Press(104, 2)});
    Command(40014);
    EXPECT_EQ(s->store.nperfiles, 1);
    Choose({"b.dat"});
    kit.form_steps.push_back(Step{{{104, 1002, "1"}}, Press(104, 1)});
    Command(40014);
    ASSERT_EQ(s->store.nperfiles, 2) << testing::PrintToString(Boxes());
    EXPECT_EQ(s->io.Data_Format, 1);
    EXPECT_EQ(s->store.Data(2).npts, 25);
    EXPECT_FLOAT_EQ(s->store.Data(2).y[24], 127.0f);
    EXPECT_EQ(s->store.Info(2).profile_kind.substr(10), "FreeFormat");
}

// Line 1 of an XY-sigma file is its title whatever it holds: read as a
// point it is told in the Info Window (the points from line 2 on), a title
// of words or an XYDATA file is not.
TEST_F(Data_Files, AnXySigmaTitleLineThatReadsAsAPointIsTold) {
    struct Case {
        const char* name;
        std::string text;
        int points;
        bool told;
    };
    const std::vector<Case> cases = {{"bare.xy", "10.00 100\n10.05 120\n10.10 140\n", 2, true},
                                     {"titled.xy", "My pattern\n10.00 100\n10.05 120\n10.10 140\n", 3, false},
                                     {"xydata.xy", Xy_File(3, 10.0), 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(root_ / "data" / c.name, c.text);
        const std::size_t before = kit.Calls_Named("Append_Line").size();
        Choose({c.name});
        Command(40014);
        ASSERT_EQ(s->store.nperfiles, 1) << testing::PrintToString(Boxes());
        EXPECT_EQ(s->store.Data(1).npts, c.points);
        int told = 0;
        const auto lines = kit.Calls_Named("Append_Line");
        for (std::size_t k = before; k < lines.size(); ++k)
            told += lines[k].find(std::string("Line 1 of ") + c.name + " is the title of an XY-sigma file") != std::string::npos;
        EXPECT_EQ(told, c.told ? 1 : 0);
        Command(40019);  // ---- Reset: the next file in slot 1
    }
}

TEST_F(Data_Files, OneBrokenFileOfFiveIsReportedAndTheOthersLoad) {
    for (int k = 1; k <= 5; ++k)
        Write(root_ / "data" / ("p" + std::to_string(k) + ".xys"), k == 3 ? std::string("XYDATA\n10 abc 1\n")
                                                                           : Xy_File(20, 10.0, "p"));
    Choose({"p1.xys", "p2.xys", "p3.xys", "p4.xys", "p5.xys"});
    Command(40014);
    EXPECT_EQ(s->store.nperfiles, 4);
    int reported = 0;
    for (const auto& b : Boxes()) reported += b.find("ERROR in file: p3.xys") != std::string::npos;
    EXPECT_EQ(reported, 1) << testing::PrintToString(Boxes());
    // The last name is read first.
    EXPECT_EQ(s->store.Info(1).file_name, "p5.xys");
    EXPECT_EQ(s->store.Info(4).file_name, "p1.xys");
    EXPECT_TRUE(s->store.Profiles_Uniform);
    // The slot of the broken file was given back blank.
    EXPECT_EQ(s->store.Data(5).npts, 0);
}

// A multi-bank file takes a slot a bank, as many as the store has room
// for: twelve banks load whole; a file of more banks than the free slots is
// refused naming both numbers, and nothing of it is loaded.
TEST_F(Data_Files, MultiBankFileTakesASlotForEachOfItsBanks) {
    std::string banks = "twelve banks\nfac_y 1\n";
    for (int b = 1; b <= 12; ++b) {
        banks += "BANK " + std::to_string(b) + "\n";
        for (int i = 0; i < 40; ++i)
            banks += std::to_string(1000 * b + 5 * i) + " " + std::to_string(100 * b + i) + ".5 3.5\n";
    }
    Write(root_ / "data" / "twelve.dat", banks);
    Choose({"twelve.dat"});
    kit.form_steps.push_back(Step{{{104, 1602, "1"}}, Press(104, 1)});
    Command(40014);
    ASSERT_EQ(s->store.nperfiles, 12) << testing::PrintToString(Boxes());
    for (int b = 1; b <= 12; ++b) {
        const Diffraction_Pattern& d = s->store.Data(b);
        ASSERT_EQ(d.npts, 40) << b;
        EXPECT_EQ(d.x[39], float(1000 * b + 195)) << b;
        EXPECT_EQ(d.y[39], float(100 * b + 39) + 0.5f) << b;
    }
    s->store.nperfiles = Max_Profiles - 11;
    kit.calls.clear();
    Choose({"twelve.dat"});
    kit.form_steps.push_back(Step{{{104, 1602, "1"}}, Press(104, 1)});
    Command(40014);
    EXPECT_EQ(s->store.nperfiles, Max_Profiles - 11);
    EXPECT_TRUE(Box_Shown("the file holds 12 banks, room for 11 is left")) << testing::PrintToString(Boxes());
    s->store.nperfiles = Max_Profiles;
    Choose({"twelve.dat"});
    kit.form_steps.push_back(Step{{{104, 1602, "1"}}, Press(104, 1)});
    Command(40014);
    EXPECT_TRUE(Box_Shown("The maximum number of profiles has been attained!"));
}

TEST_F(Data_Files, BanksOfOneFileBecomeProfilesAndABadBankIsDropped) {
    // Bank 2 has no x range (a single point).
    Write(root_ / "data" / "banks.dat",
          "t\nfac_y 1\nBANK 1\n1000 10 1\n1010 20 2\n1020 30 3\nBANK 2\n2000 1 1\nBANK 3\n3000 5 1\n3005 6 1\n");
    Choose({"banks.dat"});
    kit.form_steps.push_back(Step{{{104, 1602, "1"}}, Press(104, 1)});
    Command(40014);
    ASSERT_EQ(s->store.nperfiles, 2) << testing::PrintToString(Boxes());
    EXPECT_TRUE(Box_Shown("ERROR Opening file: banks.dat\rxmin value >= xmax value"));
    EXPECT_EQ(s->store.Data(1).npts, 3);
    EXPECT_EQ(s->store.Data(2).npts, 2);
    EXPECT_EQ(s->store.Data(2).file_name, "banks.dat");
    EXPECT_EQ(s->store.Info(2).profile_kind.substr(10), "ISIS");
    EXPECT_EQ(s->store.Data(3).npts, 0);  // the dropped bank's slot is blank
    EXPECT_TRUE(s->store.Profiles_Uniform);
}

TEST_F(Data_Files, BufferRoundTripKeepsTheDataProfilesOnly) {
    for (const char* n : {"a.xys", "c.xys"}) Write(root_ / "data" / n, Xy_File(10, 20.0));
    const std::string dir = (root_ / "data").string();
    for (const char* kind : {"DATA", "PRF", "DATA"}) Add_Slot("2theta", kind);
    s->store.Info(1).file_name = "a.xys";
    s->store.Info(1).file_dir = dir;
    s->store.Info(3).file_name = "c.xys";
    s->store.Info(3).file_dir = dir;
    const fs::path buf = root_ / "data" / "set.buf";
    kit.save_choices.push_back({true, buf.string()});
    Command(40009);
    EXPECT_EQ(Read(buf), dir + "/a.xys\n" + dir + "/c.xys\n");

    // An existing buffer: No keeps it as it was.
    Write(buf, "keep\n");
    kit.save_choices.push_back({true, buf.string()});
    kit.box_answers.push_back(LTCX_UI::Answer::No);
    Command(40009);
    EXPECT_EQ(Read(buf), "keep\n");
    EXPECT_TRUE(Box_Shown("The file exist,\rDo you want overwrite it?"));

    // Read back into an empty store, with a header and a bare name.
    Write(buf, "! a comment\nTITLE: two patterns\n" + dir + "/a.xys\nc.xys\n\nnever.xys\n");
    Command(40019);
    kit.file_choices.push_back({true, buf.string()});
    kit.form_steps.push_back(Step{{{104, 1010, "1"}}, Press(104, 1)});
    Command(40015);
    ASSERT_EQ(s->store.nperfiles, 2) << testing::PrintToString(Boxes());
    EXPECT_TRUE(s->store.Profiles_Uniform);
    EXPECT_EQ(s->prefs.Graph2D_Title, " two patterns");
    EXPECT_EQ(s->store.Info(2).file_name, "c.xys");
    EXPECT_EQ(s->store.Info(2).file_dir, "");
    EXPECT_TRUE(s->store.Data(1).sigma.empty());  // a buffer profile keeps x and y only
}

TEST_F(Data_Files, RecentItemsOpenByExtensionWithoutCase) {
    Write(root_ / "data" / "m.XyS", Xy_File(10, 20.0));
    s->config.Recent_File[2] = Data("m.XyS");
    Command(40068);
    EXPECT_EQ(s->store.nperfiles, 1) << testing::PrintToString(Boxes());
    EXPECT_EQ(s->config.Recent_File[0], Data("m.XyS"));
    struct Case {
        std::string name, box;
    };
    for (const Case& c : {Case{"", "Bad name: len_trim=0"}, Case{"/x/noext", "Bad name: without extension"},
                          Case{"/x/a.qtf", "Unknown file extension"}, Case{"/x/a.Prf", "ERROR 00: File not found"}}) {
        kit.calls.clear();
        Open_File_By_Extension(kit, *s, c.name);
        EXPECT_TRUE(Box_Shown(c.box)) << c.name << testing::PrintToString(Boxes());
    }
}

// A profile of n points from x0 with a constant step, y from a function.
template <class F>
void Fill(Diffraction_Pattern& d, int n, float x0, float step, F y) {
    d.npts = n;
    d.x.resize(std::size_t(n));
    d.y.resize(std::size_t(n));
    d.sigma.assign(std::size_t(n), 4.0f);
    for (int i = 0; i < n; ++i) d.x[std::size_t(i)] = x0 + step * float(i), d.y[std::size_t(i)] = y(d.x[std::size_t(i)]);
    d.x_min = d.x.front();
    d.x_max = d.x.back();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

TEST(Dat_Export, LayoutStepAndDecimals) {
    Diffraction_Pattern d;
    d.title = "linear  ";
    // A straight line: the spline with the end secants as end slopes is the
    // line itself, so every resampled value is the line's.
    Fill(d, 1001, 10.0f, 0.1f, [](float x) { return 0.5f * x + 10; });
    std::string why;
    const auto l = Lines(Dat_File_Text(d, why));
    ASSERT_EQ(l.size(), 102u);
    EXPECT_EQ(l[0], "      10.000000       0.100000     110.000000  linear");
    EXPECT_EQ(l[1].size(), 80u);
    EXPECT_EQ(l[101].size(), 8u);
    EXPECT_EQ(l[101], " 65.0000");  // 0.5 * 110 + 10, four decimals below 100
    EXPECT_EQ(l[1].substr(0, 8), " 15.0000");
    struct Case {
        float top;
        int decimals;
    };
    for (const Case c : {Case{99.4f, 4}, Case{99.6f, 3}, Case{9999.4f, 2}, Case{10000.f, 1}, Case{-5.f, 1}}) {
        Fill(d, 3, 0.f, 1.f, [&](float) { return c.top; });
        const auto v = Lines(Dat_File_Text(d, why));
        const std::string t(LTCX_Text::Stripped(v[1]));
        const std::string first = t.substr(0, t.find(' '));
        EXPECT_EQ(int(first.size() - first.find('.') - 1), c.decimals) << c.top << " " << v[1];
    }
    // A million and more: wider fields, never asterisks.
    Fill(d, 4, 0.f, 1.f, [](float x) { return 2.5e6f + x; });
    const auto big = Lines(Dat_File_Text(d, why));
    EXPECT_EQ(big[1].find('*'), std::string::npos) << big[1];
    std::istringstream back(big[1]);
    double v = 0;
    back >> v;
    EXPECT_NEAR(v, 2.5e6, 0.1);
    Fill(d, 1, 0.f, 1.f, [](float) { return 1.f; });
    EXPECT_TRUE(Dat_File_Text(d, why).empty());
    EXPECT_EQ(why, "Number of Points to Save was Wrong!");
    // Points a spline cannot pass (one repeated, one turning back) and an
    // abscissa beyond any field: a reason, never NaN or asterisks.
    for (const float x3 : {1.0f, 0.0f}) {
        Fill(d, 5, 0.f, 1.f, [](float x) { return 100 + x; });
        d.x[3] = x3;
        EXPECT_TRUE(Dat_File_Text(d, why).empty());
        EXPECT_EQ(why, "The x values of the profile do not ascend (point 4): it cannot be resampled at a constant step");
    }
    Fill(d, 3, 0.f, 1.f, [](float x) { return 100 + x; });
    d.x[2] = d.x_max = 1.0e9f;
    d.title = "wide";
    const auto wide = Lines(Dat_File_Text(d, why));
    ASSERT_FALSE(wide.empty()) << why;
    for (const std::string& l : wide) EXPECT_EQ(l.find_first_of("*Nn"), std::string::npos) << l;
    EXPECT_EQ(wide[0], "       0.000000 500000000.000000 1000000000.000000  wide");
}

TEST_F(Data_Files, XysExportSubtractsTheBackgroundInTheChosenRange) {
    Add_Slot("2theta", "DATA", 10, 10, 100);  // x 10..19, y 100..109
    Add_Slot("2theta", "DATA", 10, 30, 1);
    s->store.Profile_Shown[0] = 0;  // the second profile is the first shown
    s->store.Data(2).title = "second";
    s->store.Data(2).sigma.assign(10, 9.0f);
    s->store.Data(2).sigma[2] = 0;
    const fs::path out = root_ / "data" / "out";
    kit.form_steps.push_back(Step{{{183, 1674, "32"}, {183, 1681, "34"}, {183, 1685, "0.5"}, {183, 1686, "10"}},
                                  Press(183, 1)});
    kit.save_choices.push_back({true, out.string()});
    Command(40209);
    const auto l = Lines(Read(out.string() + ".xys"));
    ASSERT_EQ(l.size(), 9u) << Read(out.string() + ".xys");
    EXPECT_EQ(l[0], "XYDATA");
    EXPECT_EQ(l[1], "TITLE: second");
    EXPECT_EQ(l[3], "! File name: " + out.string() + ".xys");
    EXPECT_EQ(l[4], "! Scattering variable: 2theta");
    EXPECT_EQ(l[5], "! 2theta     Intensity");
    // x = 32: y = 3 - (0.5 * 32 + 10) = -23, variance 0.
    EXPECT_EQ(l[6], "       32.0000          -23.0000          0.0000");
    EXPECT_EQ(l[7], "       33.0000          -22.5000          3.0000");
}

}  // namespace
}  // namespace Spectrel2006::Testing
