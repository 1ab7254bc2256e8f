#include "quillane/quillane.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/math_general.hpp"
#include "math/tests/page_block.hpp"
#include "math/tests/process_scratch.hpp"
#include "quillane/keywords.hpp"
#include "symmetry/space_group_builder.hpp"

namespace fs = std::filesystem;
using namespace Quillane;

namespace {

struct Run_Result {
    int rc = 0;
    std::string console, out, intf, rej;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path Scratch(const std::string& name) {
    const fs::path d = LTCX_Testing::Scratch_Path("quillane_test") / name;
    fs::create_directories(d);
    return d;
}

// A control file (with @ standing for the folder) and a data file, run.
Run_Result Run_Case(const std::string& name, std::string red, const std::string& data) {
    const fs::path d = Scratch(name);
    for (std::size_t p; (p = red.find('@')) != std::string::npos;) red.replace(p, 1, d.string() + "/");
    std::ofstream(d / "job.red") << red;
    std::ofstream(d / "data.txt") << data;
    std::stringstream con, input;
    Quillane_State st;
    st.Console = &con;
    st.Input = &input;
    std::vector<std::string> args{(d / "job").string(), "--no-wait"};
    Run_Result r;
    r.rc = Run_Quillane(st, args);
    r.console = con.str();
    r.out = Slurp(d / "out.out");
    r.intf = Slurp(d / "out.int");
    r.rej = Slurp(d / "out.rej");
    return r;
}

std::string Head(const std::string& extra, int type, const std::string& spg = "P 21 21 21") {
    return "Title of the test\nINPUT @data.txt\nOUTPUT @out\nSPGR " + spg +
           "\nCELL 5 6 7 90 90 90\nWAVE 1.5\nHKL_T " + std::to_string(type) + "\n" + extra;
}

// The reflection lines of an .int file (after its three head lines).
std::vector<std::string> Int_Lines(const std::string& text, int skip = 3) {
    std::vector<std::string> v;
    std::istringstream in(text);
    std::string l;
    for (int i = 0; std::getline(in, l); ++i)
        if (i >= skip) v.push_back(l);
    return v;
}

Quillane_State Read_Text(const std::string& red_tail, const std::string& data, int type) {
    Quillane_State st;
    static std::stringstream con;
    st.Console = &con;
    std::istringstream red("INPUT x\nOUTPUT y\nCELL 5 6 7 90 90 90\nWAVE 1.5\nHKL_T " + std::to_string(type) +
                           "\n" + red_tail);
    Read_Control_File(st, red, "t.red");
    LTCX_Math_General::Set_Epsg(st.Job.Epsilon);
    std::istringstream in(data);
    Read_Reflections(st, in, "data");
    return st;
}

}  // namespace

TEST(ControlFile, KeywordEdgeCases) {
    Quillane_State st;
    std::stringstream con;
    st.Console = &con;
    std::istringstream red(
        "INPUT  data.hkl\nOUTPUT   code\n   kvec 0.5 0 0\nTRANSF 2 0 0 0 1 0 0 0 1\nSPGR      P 21/c 1 2 3 4 "
        "5 6 7 8 9 10\n"
        "POWDER\nDOMAIN\n!CELL 1 1 1 90 90 90\nCELL 4 4 4 90 90 90\nHKL_T 4\nEPSIL 0.001\nNFRDL\nSTATI\nWARN "
        "0.3\n");
    Read_Control_File(st, red, "t.red");
    const Reduction_Job& j = st.Job;
    EXPECT_EQ(j.Input_Name, "data.hkl");
    EXPECT_EQ(j.Output_Code, "code");
    EXPECT_TRUE(j.Kvec_Given);
    EXPECT_FLOAT_EQ(j.Kvec[0], 0.5f);
    EXPECT_TRUE(j.Trans_Given);
    EXPECT_FLOAT_EQ(j.Trans[0][0], 2.0f);
    EXPECT_FLOAT_EQ(j.Trans[2][2], 1.0f);
    EXPECT_EQ(j.Spg_Symbol, "P 21/c 1 2 3 4 5 6 7 8 9 10");  // leading blanks dropped, read whole
    EXPECT_TRUE(j.Powder);
    EXPECT_TRUE(j.Domain_Average);
    EXPECT_FLOAT_EQ(j.Cell.lengths[0], 4.0f);
    EXPECT_EQ(j.Hkl_Type, 4);
    EXPECT_FLOAT_EQ(j.Epsilon, 0.001f);
    EXPECT_FALSE(j.Friedel);
    EXPECT_TRUE(j.Statistics);
    EXPECT_FLOAT_EQ(j.Warn, 0.3f);
    EXPECT_NE(con.str().find(" => Name of the input file: data.hkl"), std::string::npos);
}

TEST(ControlFile, BadValuesStopNamingFileAndLine) {
    struct Case {
        const char* line;
        const char* text;
    };
    for (auto c : {Case{"HKL_TYPE 2", "line 4"}, Case{"HKL_T 11", "HKL_TYPE must be 0 to 10"},
                   Case{"SCALE 0", "scale factor must be positive"}, Case{"CELL 1 2 x 90 90 90", "line 4"},
                   Case{"CELL 9e18 5 5 90 90 90", "Error reading the cell in the control file (t.red, line 4)"},
                   Case{"KVEC 0.5 0", " => Error reading the propagation vector"},
                   // Components no index can carry (a star arm of 9e18 less an index is no int).
                   Case{"KVEC 9e18 0 0", "propagation vector needs components below 100 in magnitude (t.red, line 4)"},
                   Case{"KVEC 0 0 -100", "propagation vector needs components below 100 in magnitude (t.red, line 4)"}}) {
        Quillane_State st;
        std::stringstream con;
        st.Console = &con;
        std::istringstream red(std::string("INPUT a\nOUTPUT b\n") + c.line + "\n");
        EXPECT_THROW(Read_Control_File(st, red, "t.red"), Run_Stop) << c.line;
        EXPECT_NE(con.str().find(c.text), std::string::npos) << c.line << ": " << con.str();
        EXPECT_NE(con.str().find("t.red"), std::string::npos) << c.line;
    }
}

TEST(ControlFile, OpenTwinBlockEndsAtKeywordAndGetsLaterWavelength) {
    Quillane_State st;
    std::stringstream con;
    st.Console = &con;
    std::istringstream red(
        "INPUT a\nOUTPUT b\nTWIN\nTWIN_nam test\nTWIN_typ 2\nTWIN_ubm 1 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 1 "
        "0 0 0 1\n"
        "WAVE 0.84\nCELL 3 3 3 90 90 90\n");
    Read_Control_File(st, red, "t.red");
    EXPECT_TRUE(st.Twin.Complete);
    EXPECT_TRUE(st.Job.Wave_Given);
    EXPECT_TRUE(st.Job.Cell_Given);
    EXPECT_FLOAT_EQ(st.Twin.Wavelength, 0.84f);
    EXPECT_EQ(st.Twin.Law.N_Twin, 1);
    EXPECT_NE(con.str().find("TWIN_end missing"), std::string::npos);
}

TEST(Readers, OneFixturePerLayout) {
    struct Case {
        int type;
        std::string data;
        int count;
        Vec3<float> h;
        float i, s, tth;
    };
    const std::string rdx4 = "   101   1   2   3    100.00      5.00   30.00   15.00   10.00    5.00\n";
    const std::vector<Case> cases = {
        {0,
         "   1   2   3  100.00    5.00\n   0   0   0    1.00    1.00\n   2   0   0    1.00    1.00\n",
         1,
         {1, 2, 3},
         100,
         5,
         -1},
        {1, "1 2 3 100 5\n", 1, {1, 2, 3}, 100, 5, -1},
        {2,
         "   101  1.000  2.000  3.000    100.00      5.00   30.00   15.00   10.00\nsecond line\n",
         1,
         {1, 2, 3},
         100,
         5,
         -1},
        {3,
         "title\n(3i4,2f10.2,i5,4f8.2)\n 1.2 0 0\n   1   2   3    100.00      5.00    1   30.00   15.00   "
         "10.00    5.00\n",
         1,
         {1, 2, 3},
         100,
         5,
         30},
        {4,
         rdx4 + "     0   1   1   1     10.00      1.00   10.00    5.00    0.00    0.00\n",
         1,
         {1, 2, 3},
         100,
         5,
         -1},
        {5,
         "   101  1.000  2.000  3.000    100.00      5.00   30.00   15.00   10.00    5.00\n",
         1,
         {1, 2, 3},
         100,
         5,
         -1},
        {6,
         " 101  1.00  2.00  3.00    100.00      5.00   30.00   15.00   10.00    5.00\n",
         1,
         {1, 2, 3},
         100,
         5,
         -1},
        {8,
         "     101   1.000   2.000   3.000  10.000  30.000   5.000      1.20      0.05\n",
         1,
         {1, 2, 3},
         1.2f,
         0.05f,
         -1},
        {9,
         "   101    1.0000    2.0000    3.0000    100.00      5.00   30.00   15.00   10.00    5.00\n",
         1,
         {1, 2, 3},
         100,
         5,
         -1},
        {10, "   1   2   3  100.00    5.00  -2\n", 1, {1, 2, 3}, 100, 5, -1},
    };
    for (const Case& c : cases) {
        Quillane_State st = Read_Text("", c.data, c.type);
        ASSERT_EQ(st.Table.Count(), c.count) << c.type;
        const Observation& o = st.Table.Obs[0];
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(o.Hr[std::size_t(k)], c.h[std::size_t(k)]) << c.type;
        EXPECT_FLOAT_EQ(o.Intensity, c.i) << c.type;
        EXPECT_FLOAT_EQ(o.Sigma, c.s) << c.type;
        // 2theta of (1 2 3) in the 5 6 7 cell at 1.5 A: sin(theta) = lambda/(2d)
        const double d = 1.0 / std::sqrt(1.0 / 25 + 4.0 / 36 + 9.0 / 49);
        // HKL_TYPE 3 takes its wavelength (1.2) from the file and, with the cell, recomputes 2theta
        const double lambda = c.type == 3 ? 1.2 : 1.5;
        const double tth = 2.0 * std::asin(lambda / (2 * d)) * 180.0 / M_PI;
        EXPECT_NEAR(o.Two_Theta, tth, 2e-3) << c.type;
    }
    Quillane_State st = Read_Text("", "   1   2   3  100.00    5.00  -2\n", 10);
    EXPECT_EQ(st.Table.Obs[0].Domain_Code, -2);
    Quillane_State s8 =
        Read_Text("", "     101   1.000   2.000   3.000  10.000  30.000   5.000      1.20      0.05\n", 8);
    EXPECT_FLOAT_EQ(s8.Table.Obs[0].Angle2, 10.0f);  // omega
    EXPECT_FLOAT_EQ(s8.Table.Obs[0].Angle4, 30.0f);  // gamma
    EXPECT_FLOAT_EQ(s8.Table.Obs[0].Angle3, 5.0f);   // nu
}

TEST(Readers, SxdHeadArmsAndOrdering) {
    const std::string data =
        "SXD head line\n(3i4,i3,2f10.2,i4,4f8.4)\nsecond\n 2 ! nk\n1 0.5 0 0\n2 0 0.5 0\n"
        "   2   0   0  1    100.00      5.00   1  1.2000 90.0000  0.5000  0.1000\n"
        "# comment\n"
        "   1   0   0  2     50.00      2.00   2  2.0000 80.0000  0.4000  0.2000\n"
        "   0   0   0  0      0.00      0.00   0  0.0000  0.0000  0.0000  0.0000\n";
    Quillane_State st;
    std::stringstream con, intf;
    st.Console = &con;
    st.Int = &intf;
    st.Job.Hkl_Type = 7;
    st.Job.Cell_Given = true;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, st.Job.Cell);
    st.Job.Kvec_Given = true;
    std::istringstream in(data);
    ASSERT_EQ(Read_Reflections(st, in, "sxd"), 2);
    Order_By_Two_Theta(st.Table);
    const Observation& a = st.Table.Obs[0];
    EXPECT_FLOAT_EQ(a.Hr[0], 1.0f);
    EXPECT_FLOAT_EQ(a.Hr[1], 0.5f);
    EXPECT_NEAR(a.Two_Theta, std::sqrt(1.0 + 0.25) / 5.0 / 2.0, 1e-6);  // sin(theta)/lambda
    EXPECT_FLOAT_EQ(a.Lambda, 2.0f);
    EXPECT_EQ(a.Cod, 2);
    EXPECT_FLOAT_EQ(st.Table.Obs[1].Hr[0], 2.5f);
    EXPECT_EQ(intf.str(),
              "SXD head line\n(3i4,i3,2f10.2,i4,4f8.4)\nsecond\n 2 ! nk\n1 0.5 0 0\n2 0 0.5 0\n# comment\n");
}

// The arms of an SXD head and a propagation vector the matrix makes too
// large are refused like the KVEC line's.
TEST(Readers, PropagationVectorsBeyondAnyIndexStopTheRun) {
    Quillane_State st;
    std::stringstream con;
    st.Console = &con;
    st.Job.Hkl_Type = 7;
    st.Job.Cell_Given = true;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, st.Job.Cell);
    st.Job.Kvec_Given = true;
    std::istringstream in("SXD head line\n(3i4,i3,2f10.2,i4,4f8.4)\nsecond\n 1 ! nk\n1 0.5 9e18 0\n");
    EXPECT_THROW(Read_Reflections(st, in, "sxd"), Run_Stop);
    EXPECT_NE(con.str().find("Error reading a propagation vector (sxd, line 5)"), std::string::npos) << con.str();
    Run_Result r = Run_Case("kt", Head("KVEC 0.9 -0.9 0\nTRANS 1 0 0 0 1 0 999 -999 1\n", 1),
                            "0 0 1 10 1\n1 1 0 10 1\n1 1 1 10 1\n");
    EXPECT_NE(r.rc, 0);
    EXPECT_NE(r.console.find("propagation vector transformed by the matrix needs components below 100"),
              std::string::npos)
        << r.console;
}

TEST(Readers, IndexRulesAndGuards) {
    struct Case {
        const char* extra;
        int type;
        const char* line;
        int count;
        Vec3<float> h;
        float i, s;
    };
    for (auto c :
         {Case{"", 1, "1.0 2.0 3.0001 10 1", 1, {1, 2, 3}, 10, 1}, Case{"", 1, "0.5 0 0 10 1", 0, {}, 0, 0},
          Case{"KVEC 0.5 0 0\n", 1, "0.5 0 0 10 1", 1, {0.5f, 0, 0}, 10, 1},
          Case{"TRANS 2 0 0 0 1 0 0 0 1\n", 1, "0.5 0 0 10 1", 1, {1, 0, 0}, 10, 1},
          Case{"", 0, "   1   2   3  100.00    0.00", 1, {1, 2, 3}, 100, 10},
          // An intensity at zero or below becomes 1E-4 of its sigma, in any
          // unit; without a sigma, 1E-4 (and the sigma its square root).
          Case{"", 0, "   1   2   3  -50.00    2.00", 1, {1, 2, 3}, 2e-4f, 2},
          Case{"", 0, "   1   2   3  -50.00    0.00", 1, {1, 2, 3}, 1e-4f, 1e-2f},
          Case{"", 1, "1 2 3 -5e-5 2e-6", 1, {1, 2, 3}, 2e-10f, 2e-6f},
          Case{"", 1, "1 2 3 -5e4 2e3", 1, {1, 2, 3}, 0.2f, 2e3f},
          Case{"",
               4,
               "   101   1   2   3    100.00      0.00   30.00   15.00   10.00    5.00",
               1,
               {1, 2, 3},
               100,
               0.004f},
          Case{"",
               4,
               "   101   1   2   3    -50.00      2.00   30.00   15.00   10.00    5.00",
               1,
               {1, 2, 3},
               2e-4f,
               2}}) {
        Quillane_State st = Read_Text(c.extra, std::string(c.line) + "\n", c.type);
        ASSERT_EQ(st.Table.Count(), c.count) << c.line;
        if (!c.count) continue;
        const Observation& o = st.Table.Obs[0];
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(o.Hr[std::size_t(k)], c.h[std::size_t(k)]) << c.line;
        EXPECT_FLOAT_EQ(o.Intensity, c.i) << c.line;
        EXPECT_FLOAT_EQ(o.Sigma, c.s) << c.line;
    }
    Quillane_State st = Read_Text("KVEC 0.5 0 0\n", "0.5 0 0 10 1\n", 1);
    EXPECT_TRUE(st.Job.Real_Indices);
}

TEST(Readers, RdxRealFormatFromFirstLine) {
    // dots in 10 and 16; then the first two dots in 11 and 19: width 8, 3 decimals
    Quillane_State a =
        Read_Text("", "   101  1.00  2.00  3.00    100.  5.   30.00   15.00   10.00    5.00\n", 5);
    EXPECT_EQ(a.Table.Format, "(i6,3f6.2,f8.0,f4.0,4f8.2)");
    ASSERT_EQ(a.Table.Count(), 1);
    EXPECT_FLOAT_EQ(a.Table.Obs[0].Sigma, 5.0f);
    Quillane_State b = Read_Text(
        "", "   101   1.000   2.000   3.000    100.00      5.00   30.00   15.00   10.00    5.00\n", 5);
    EXPECT_EQ(b.Table.Format, "(i6,3f8.3,2f10.2,4f8.2)");
    ASSERT_EQ(b.Table.Count(), 1);
    EXPECT_FLOAT_EQ(b.Table.Obs[0].Hr[2], 3.0f);
}

TEST(Readers, EpsilonDecidesWholeIndices) {
    Quillane_State a = Read_Text("EPSIL 0.01\n", "1 2 2.009 10 1\n1 2 2.011 10 1\n", 1);
    ASSERT_EQ(a.Table.Count(), 1);
    EXPECT_FLOAT_EQ(a.Table.Obs[0].Hr[2], 2.0f);
}

TEST(Merging, MeansSigmasDubiousAndWindow) {
    // 2theta read from the file (HKL_TYPE 4 without CELL and WAVE)
    auto rdx = [](int h, int k, int l, float i, float s, float tth) {
        char b[128];
        std::snprintf(b, sizeof b, "%6d%4d%4d%4d%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f\n", 1, h, k, l, i, s, tth,
                      0.f, 0.f, 0.f);
        return std::string(b);
    };
    auto run = [&](const std::string& name, const std::string& extra, const std::string& data) {
        return Run_Case(name, "T\nINPUT @data.txt\nOUTPUT @out\nSPGR P 21 21 21\nHKL_T 4\n" + extra, data);
    };
    Run_Result r =
        run("m1", "", rdx(1, 2, 3, 100, 3, 30) + rdx(-1, 2, 3, 140, 3, 30.05f) + rdx(1, 1, 1, 50, 1, 10));
    ASSERT_EQ(r.rc, 0) << r.console;
    EXPECT_NE(r.intf.find("   1   2   3      120.0000       20.0000"), std::string::npos) << r.intf;
    EXPECT_EQ(r.intf.find("Dubious"), std::string::npos);
    r = run("m2", "", rdx(1, 2, 3, 100, 3, 30) + rdx(-1, 2, 3, 200, 3, 30.05f) + rdx(1, 1, 1, 50, 1, 10));
    EXPECT_NE(
        r.intf.find("150.0000       50.0000    1   30.00    0.00    0.00    0.00 <- Dubious reflection"),
        std::string::npos)
        << r.intf;
    r = run("m3", "STATI\n",
            rdx(1, 2, 3, 100, 3, 30) + rdx(-1, 2, 3, 100, 4, 30.05f) + rdx(1, 1, 1, 50, 1, 10));
    EXPECT_NE(r.intf.find("      100.0000        2.5000"), std::string::npos) << r.intf;
    r = run("m4", "", rdx(1, 2, 3, 100, 3, 30) + rdx(-1, 2, 3, 100, 3, 30.25f) + rdx(1, 1, 1, 50, 1, 10));
    EXPECT_EQ(Int_Lines(r.intf).size(), 3u) << r.intf;  // 0.25 degrees apart: two groups
    // b at 30.0, f at 30.15 and b' at 30.3: f joins b only, so the counts add up
    r = run("m5", "",
            rdx(1, 2, 3, 100, 3, 30) + rdx(-1, 2, 3, 100, 3, 30.15f) + rdx(1, -2, 3, 100, 3, 30.3f));
    EXPECT_NE(r.console.find("valid independent   reflections:          2"), std::string::npos) << r.console;
    EXPECT_NE(r.out.find("   =>      1   2   3   2      1      2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   =>      1  -2   3   1      3      3"), std::string::npos) << r.out;
    // absences to the .rej file: h00 with h odd in P 21 21 21
    r = run(
        "m6", "",
        rdx(1, 0, 0, 5, 1, 9) + rdx(2, 0, 0, 100, 3, 18) + rdx(1, 1, 1, 50, 1, 10) + rdx(0, 1, 1, 50, 1, 11));
    EXPECT_NE(r.rej.find("   1   0   0       5.000       1.000    9.00"), std::string::npos) << r.rej;
    EXPECT_NE(r.console.find("rejected (absences) reflections:          1"), std::string::npos);
}

// In P 21 21 21 (point group 222) a Friedel mate is no equivalent by
// symmetry: it merges with its reflection only while the Friedel law holds,
// and a general reflection of the powder layout has 8 equivalents with it,
// 4 without it.
TEST(Merging, FriedelMatesMergeUnlessNfrdl) {
    auto rdx = [](int h, int k, int l, float i, float s, float tth) {
        char b[128];
        std::snprintf(b, sizeof b, "%6d%4d%4d%4d%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f\n", 1, h, k, l, i, s, tth,
                      0.f, 0.f, 0.f);
        return std::string(b);
    };
    const std::string data = rdx(1, 2, 3, 100, 3, 30) + rdx(-1, -2, -3, 140, 3, 30.05f) + rdx(1, 1, 1, 50, 1, 10);
    struct Case {
        std::string extra;
        std::size_t groups;
        const char* merged;
    };
    for (const Case& c : {Case{"", 2, "   1   2   3      120.0000       20.0000"},
                          Case{"NFRDL\n", 3, "  -1  -2  -3      140.0000        3.0000"}}) {
        Run_Result r = Run_Case("friedel" + std::to_string(c.groups),
                                "T\nINPUT @data.txt\nOUTPUT @out\nSPGR P 21 21 21\nHKL_T 4\n" + c.extra, data);
        ASSERT_EQ(r.rc, 0) << r.console;
        EXPECT_EQ(Int_Lines(r.intf).size(), c.groups) << c.extra << r.intf;
        EXPECT_NE(r.intf.find(c.merged), std::string::npos) << c.extra << r.intf;
    }
    struct Powder {
        std::string extra;
        std::vector<std::string> lines;
    };
    for (const Powder& c : {Powder{"", {"   1   2   3     8       10.0000        0.2000"}},
                            Powder{"NFRDL\n", {"   1   2   3     4       10.0000        0.2000",
                                               "  -1  -2  -3     4       10.0000        0.2000"}}}) {
        Run_Result r = Run_Case("friedelp" + std::to_string(c.lines.size()), Head("POWDE\n" + c.extra, 0),
                                "   1   2   3  100.00    4.00\n  -1  -2  -3  100.00    4.00\n"
                                "   1   1   1   50.00    2.00\n");
        ASSERT_EQ(r.rc, 0) << r.console;
        EXPECT_EQ(Int_Lines(r.intf, 2).size(), c.lines.size() + 1) << c.extra << r.intf;
        for (const std::string& l : c.lines) EXPECT_NE(r.intf.find(l), std::string::npos) << c.extra << r.intf;
    }
}

TEST(Merging, NuclearReflectionsAreTestedForAbsencesWithK) {
    Run_Result r = Run_Case("k1", Head("KVEC 0.5 0 0\n", 1),
                            "1 0 0 5 1\n2 0 0 100 3\n0.5 0 0 30 1\n1.5 0 0 20 1\n1 1 1 10 1\n");
    ASSERT_EQ(r.rc, 0) << r.console;
    EXPECT_NE(r.rej.find("   1   0   0       5.000       1.000"), std::string::npos) << r.rej;
    EXPECT_NE(r.console.find("rejected (absences) reflections:          1"), std::string::npos) << r.console;
    EXPECT_NE(r.intf.find("  ! Number of Propagation vectors (star_k)"), std::string::npos) << r.intf;
}

TEST(Output, HklType8FlippingRatiosWithQSquared) {
    Run_Result r = Run_Case("o8", Head("", 8, "P 1"),
                            "     101   1.000   0.000   0.000  10.000  30.000   5.000      1.20      0.05\n"
                            "     102   0.000   1.000   0.000  20.000  40.000  10.000      1.30      0.05\n"
                            "     103   0.000   0.000   1.000  30.000  50.000  15.000      1.40      0.05\n");
    ASSERT_EQ(r.rc, 0) << r.console;
    // q^2 of the normal-beam vector [sin g cos n, cos g cos n - 1, sin n]
    auto q2 = [](double g, double nu) {
        g *= M_PI / 180, nu *= M_PI / 180;
        const double x = std::sin(g) * std::cos(nu), y = std::cos(g) * std::cos(nu) - 1, z = std::sin(nu);
        return 1 - z * z / (x * x + y * y + z * z);
    };
    char expect[64];
    std::snprintf(expect, sizeof expect, "%10.6f%10.6f%5d%8.5f", 1.2, 0.05, 1, q2(30, 5));
    EXPECT_NE(r.intf.find(std::string("   1   0   0") + expect), std::string::npos) << r.intf;
    EXPECT_NE(r.intf.find("! Lambda   itypd"), std::string::npos);
    EXPECT_NEAR(Q_Squared(1.5f, 40, 20, 10), q2(40, 10), 1e-6);
}

TEST(Output, PowderLayout) {
    Run_Result r = Run_Case(
        "op", Head("POWDE\n", 0),
        "   1   1   1  100.00    4.00\n   2   0   0   64.00    2.00\n   0   2   0   25.00    1.00\n");
    ASSERT_EQ(r.rc, 0) << r.console;
    EXPECT_EQ(r.intf.substr(0, r.intf.find('\n')), "Title of the test");
    EXPECT_NE(r.intf.find("Intensities to be read from Korvel JBT=-3, IRF=2"), std::string::npos);
    // F = sqrt(100) = 10, sigma(F) = 4/20; multiplicity of 111 in mmm with Friedel: 8
    EXPECT_NE(r.intf.find("   1   1   1     8       10.0000        0.2000"), std::string::npos) << r.intf;
    EXPECT_NE(r.intf.find("   2   0   0     2        8.0000        0.1250"), std::string::npos) << r.intf;
}

TEST(Output, Hklf5PassThrough) {
    Run_Result r = Run_Case("o10", Head("", 10),
                            "   1   2   3  100.00    5.00  -2\n   1   0   0   10.00    1.00   1\n"
                            "   1   1   1   20.00    2.00   1\n");
    ASSERT_EQ(r.rc, 0) << r.console;
    const auto lines = Int_Lines(r.intf);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 45), "   1   2   3       -1.0000        1.0000    2");
    EXPECT_NE(lines[1].find("  <-  Forbidden refl"), std::string::npos);
    EXPECT_NE(r.rej.find("   1   0   0      10.000       1.000    1"), std::string::npos) << r.rej;
    EXPECT_NE(r.intf.find("   0   1"), std::string::npos);
    EXPECT_NE(r.console.find("No averaging/merging reflections for HKL_TYPE=10"), std::string::npos);
}

TEST(Run, FailedRunLeavesOldFilesAndExitsNonZero) {
    const fs::path d = Scratch("fail");
    std::ofstream(d / "out.int") << "old contents\n";
    Run_Result r =
        Run_Case("fail", Head("", 0, "X 99 Q"),
                 "   1   2   3  100.00    5.00\n   1   1   1  1.00  1.00\n   2   2   2  1.00  1.00\n");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.console.find("cannot be used"), std::string::npos) << r.console;
    EXPECT_EQ(r.intf, "old contents\n");
    r = Run_Case("fail", Head("", 0), "   1   2   3  100.00    5.00\n");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.console.find("TOO LOW"), std::string::npos);
    EXPECT_EQ(r.intf, "old contents\n");
}

TEST(Run, TooFewReflectionsNameTheFileAndItsLastLine) {
    // An empty reflection file says so; a short one names its last line.
    // Values beyond single precision in the control file or the data are
    // refused at their line.
    struct Case {
        std::string extra, data, says;
    };
    const Case cases[] = {
        {"", "", " => The reflection file @data.txt is empty\n"},
        {"", "   1   2   3  100.00    5.00\n", " => Last read line (@data.txt, line 1):    1   2   3  100.00    5.00\n"},
        {"", "   1   2   3  100.00    5.00\n   1   1   1  1.00  1.00\n\n",
         " => Last read line (@data.txt, line 3): \n"},
        {"SCALE 1e300\n", "", "(@job.red, line 8)"},
        {"", "   1   2   3  100.00    5.00\n   2   1   1  1.0E39    3.00\n   1   1   2   20.00    2.00\n",
         " => Error reading a reflection (@data.txt, line 2):"},
    };
    for (const Case& c : cases) {
        const std::string tag = "few" + std::to_string(&c - cases);
        const fs::path d = Scratch(tag);
        std::ofstream(d / "out.int") << "old contents\n";
        const Run_Result r = Run_Case(tag, Head(c.extra, 0), c.data);
        EXPECT_EQ(r.rc, 1) << c.data;
        std::string says = c.says;
        for (std::size_t p; (p = says.find('@')) != std::string::npos;) says.replace(p, 1, d.string() + "/");
        EXPECT_NE(r.console.find(says), std::string::npos) << r.console;
        EXPECT_EQ(r.intf, "old contents\n");
    }
}

TEST(Run, ControlFileNamedWithItsExtensionDotsOrBlanks) {
    // The name is taken whole: "job.red" is job.red, "v1.2" is v1.2.red and
    // a folder with a blank keeps its blank.
    const fs::path d = Scratch("my runs");
    const std::string red = "Named\nINPUT " + (d / "data.txt").string() + "\nOUTPUT " + (d / "out").string() +
                            "\nSPGR P 1\nCELL 5 6 7 90 90 90\nWAVE 1.5\nHKL_T 0\n";
    std::ofstream(d / "job.red") << red;
    std::ofstream(d / "v1.2.red") << red;
    std::ofstream(d / "data.txt") << "   1   2   3  100.00    5.00\n   2   1   1  50.00    3.00\n"
                                     "   1   1   2  20.00    2.00\n";
    for (const std::string name : {"job.red", "job", "v1.2", "v1.2.red"}) {
        fs::remove(d / "out.int");
        std::stringstream con, input;
        Quillane_State st;
        st.Console = &con;
        st.Input = &input;
        const std::vector<std::string> args{(d / name).string(), "--no-wait"};
        EXPECT_EQ(Run_Quillane(st, args), 0) << name << "\n" << con.str();
        EXPECT_TRUE(fs::exists(d / "out.int")) << name;
    }
    EXPECT_EQ(Control_File_Name((d / "job.red").string()), (d / "job.red").string());
    EXPECT_EQ(Control_File_Name(" " + (d / "v1.2").string() + " "), (d / "v1.2.red").string());
    // A missing file is named as the user meant it.
    EXPECT_EQ(Control_File_Name((d / "none.red").string()), (d / "none.red").string());
    EXPECT_EQ(Control_File_Name((d / "none").string()), (d / "none.red").string());
}

TEST(Readers, IndicesNoCellCanDiffractStopTheRunAtTheirLine) {
    // INT_MIN and INT_MAX of a damaged file, and an index past 2/lambda: at
    // 5 6 7 A and 1.5 A, h = 20 gives sin(theta)/lambda = 2 above 1/1.5.
    struct Case {
        int type;
        std::string data, message;
    };
    const std::string ok = "   1   2   3  100.00    5.00\n   2   1   1   50.00    3.00\n";
    const Case cases[] = {
        {1, "1 2 3 100 5\n-2147483648 0 0 100 5\n", "beyond what a crystal can diffract"},
        {3, "title\n(3i12,2f8.2,i5,4f8.2)\n 1.5 0 0\n           1           1           1  100.00    5.00"
            "    1   30.00   15.00   10.00    5.00\n  2147483647           0           0  100.00    5.00"
            "    1   30.00   15.00   10.00    5.00\n",
         "beyond what a crystal can diffract"},
        {0, ok + "  20   0   0  100.00    5.00\n", "beyond what the cell can diffract"},
    };
    for (const Case& c : cases) {
        const fs::path d = Scratch("limits" + std::to_string(c.type));
        std::ofstream(d / "out.int") << "old contents\n";
        const Run_Result r = Run_Case("limits" + std::to_string(c.type), Head("", c.type), c.data);
        EXPECT_EQ(r.rc, 1) << c.type;
        const int line = c.type == 3 ? 5 : c.type == 1 ? 2 : 3;
        EXPECT_NE(r.console.find(c.message), std::string::npos) << c.type << r.console;
        EXPECT_NE(r.console.find("data.txt, line " + std::to_string(line) + ")"), std::string::npos) << r.console;
        // Beyond the cell, the damage may be the control file's cell,
        // wavelength or layout: their lines are named as well.
        if (c.type == 0) {
            EXPECT_NE(r.console.find("job.red: cell line 5, wavelength line 6, layout line 7"), std::string::npos)
                << r.console;
        }
        EXPECT_EQ(r.intf, "old contents\n");
    }
}

// Intensities and sigmas whose square has no single-precision value, as
// read or as scaled, stop the run; the old results stay. Any other size is
// a unit of F², which the .int file holds whole.
TEST(Readers, IntensitiesBeyondTheOutputFieldsStopTheRun) {
    const std::string ok = "   1   2   3  100.00    5.00\n   2   1   1   50.00    3.00\n   1   1   2   20.00    2.00\n";
    struct Case {
        std::string extra, data, message;
    };
    const Case cases[] = {
        {"", "   1   2   3  9.0e18    5.00\n" + ok, "Intensity or sigma of 1e18 or beyond (" },
        {"", ok + "   1   1   1   20.00  2.1e19\n", "Intensity or sigma of 1e18 or beyond ("},
        {"SCALE 1e15\n", ok + "   1   1   1 50000.0    2.00\n",
         "The scale factor makes an intensity or sigma of 1e18 or beyond: at most"},
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string name = "big" + std::to_string(k++);
        const fs::path d = Scratch(name);
        std::ofstream(d / "out.int") << "old contents\n";
        const Run_Result r = Run_Case(name, Head(c.extra, 0), c.data);
        EXPECT_EQ(r.rc, 1) << c.data;
        EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
        EXPECT_EQ(r.intf, "old contents\n");
    }
    Quillane_State st;
    std::stringstream con;
    st.Console = &con;
    std::istringstream red("INPUT a\nOUTPUT b\nSCALE 1000\n");
    Read_Control_File(st, red, "t.red");
    EXPECT_FLOAT_EQ(st.Job.Scale, 1000.0f);
    // F² in a large unit and in a small one: the .int file's format line
    // gives the columns that hold them, each value read back whole.
    for (const auto& [scale, field] : {std::pair{"SCALE 1e8\n", "2F18.4"}, std::pair{"SCALE 1e-6\n", "2F15.11"}}) {
        const Run_Result r = Run_Case("scaled", Head(scale, 1), "1 2 3 123.45 5.25\n2 1 1 50.5 3.75\n1 1 2 0.625 2.5\n");
        ASSERT_EQ(r.rc, 0) << r.console;
        ASSERT_NE(r.intf.find("(3i4," + std::string(field) + ",i5,4f8.2)"), std::string::npos) << r.intf;
        const int w = std::stoi(std::string(field).substr(2));
        const double factor = std::string(scale) == "SCALE 1e8\n" ? 1.0e8 : 1.0e-6;
        std::vector<double> got;
        for (const std::string& l : Int_Lines(r.intf)) got.push_back(std::stod(l.substr(12, std::size_t(w))));
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got.size(), 3u) << r.intf;
        const std::array<double, 3> want{0.625 * factor, 50.5 * factor, 123.45 * factor};
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-5 * want[k]) << r.intf;
    }
    // The same intensities read on that small scale (below 1E-4, sigmas
    // below 1E-5) are kept as read, not raised to floors of another unit.
    const Run_Result small = Run_Case("small", Head("", 1), "1 2 3 1.2345e-4 5.25e-6\n2 1 1 5.05e-5 3.75e-6\n1 1 2 6.25e-7 2.5e-6\n");
    ASSERT_EQ(small.rc, 0) << small.console;
    std::vector<std::array<double, 2>> read;
    for (const std::string& l : Int_Lines(small.intf)) read.push_back({std::stod(l.substr(12, 15)), std::stod(l.substr(27, 15))});
    std::sort(read.begin(), read.end());
    ASSERT_EQ(read.size(), 3u) << small.intf;
    const std::array<std::array<double, 2>, 3> given{{{6.25e-7, 2.5e-6}, {5.05e-5, 3.75e-6}, {1.2345e-4, 5.25e-6}}};
    for (std::size_t k = 0; k < 3; ++k)
        for (int c = 0; c < 2; ++c) EXPECT_NEAR(read[k][std::size_t(c)], given[k][std::size_t(c)], 1e-4 * given[k][std::size_t(c)]) << small.intf;
}

TEST(Readers, ADamagedLineAmongTheReflectionsStopsTheRunAtItsLine) {
    // Reading used to end at the damaged line and go on with the reflections
    // before it; a text line after the last reflection still ends the list.
    struct Case {
        int type;
        std::string data;
        int line;  // 0: read to the end, 3 reflections
        const char* says = " => Error reading a reflection (";
    };
    const std::string a = "   1   2   3  100.00    5.00\n", b = "   2   1   1   50.00    3.00\n",
                      c = "   1   1   2   20.00    2.00\n";
    const std::string rdx = "   101   1   2   3    100.00      5.00   30.00   15.00   10.00    5.00\n";
    const std::string rdx9 = "   101    1.0000    2.0000    3.0000    100.00      5.00   30.00   15.00   10.00    5.00\n";
    const std::string fsq = "   101  1.000  2.000  3.000    100.00      5.00   30.00   15.00   10.00\nsecond line\n";
    const Case cases[] = {
        {0, a + "   2   1   1   5x.00    3.00\n" + c, 2},
        {0, a + b + "   1   1   2   2O.00    2.00\n\n" + a, 3},  // blank lines after it are passed over
        {1, "1 2 3 100 5\n2 1 1 5O 3\n1 1 2 20 2\n", 2},
        {0, a + b + c + "end of the data\n", 0},
        {1, "1 2 3 100 5\n2 1 1 50 3\n1 1 2 20 2\nend of the data\n", 0},
        // Records that would read in pieces: cut short, a number longer
        // than its columns, the file cut inside its last record; and a last
        // record with a damaged value (it was dropped).
        {0, a + "   0   1\n" + b + c, 2},
        {0, a + "   0   1   2147483648    1.00\n" + b + c, 2},
        {0, a + b + c + "   2   2   2   20.00    2.0", 4},
        {0, a + b + c + "   2   2   2   2x.00    2.00\n", 4},
        {0, a + b + c + "   nan  -1   2    1.32    1.50\n", 4},
        {1, "1 2 3 100 5\n2 1 1 50 3\n1 1 2 20 2\n2 2 2 inf 2\n", 4},
        // A free record with a value left out takes the next line's h as
        // its sigma (every later record shifted, the last one dropped): the
        // line is named; a record over two lines reads.
        {1, "1 2 3 100 5\n2 1 1 50\n1 1 2 20 2\n2 2 2 30 2\n", 2},
        {1, "1 2 3 100 5\n2 1 1 50 3\n1 1 2 20\n", 3},
        {1, "1 2 3\n100 5\n2 1 1 50 3\n1 1 2\n20 2\n", 0},
        // A value filling its field and running on (into sigma, past the
        // last field, a word after HKLF5's domain), a value left out.
        {0, a + "   0   1   112345.6789    5.00\n" + b + c, 2},
        {0, a + "   1   2   3  100.00    2147483648\n" + b + c, 2},
        {0, a + "   0   1        100.00    5.00\n" + b + c, 2},
        // 32.12 in exponent form run into the column of l (HKLF 4).
        {0, a + "  -2  -6   0321.2d-1   32.58\n" + b + c, 2},
        {10, "   1   2   3  100.00    5.00   1\n   2   1   1   50.00    3.00  12x5\n", 2},
        {10, "   1   2   3  100.00    5.00   1\n   2   1   1   50.00    3.00\n   1   1   2   20.00    2.00   1\n", 2},
        // RDXF records: a value left out, the file cut in the angles.
        {4, rdx + "   102   2   1        50.00      3.00   20.00   10.00    5.00    1.00\n" + rdx, 2},
        {4, rdx + "   102   2   1   1     50.00      3.00   20.00   10.00", 2},
        {9, rdx9 + "   102    2.0000    1.0000    1.00001111100.005     3.00   20.00   10.00    5.00    1.00\n", 2},
        {2, fsq + "   102  2.000  1.000  1.000     50.00      3.00   20.00   10.0", 3},
        // The first line of a pair is named for its own damage, not the second.
        {2, fsq + "   102  2.000  1.000  1.000    9.0e18      3.00   20.00   10.00    5.00\nsecond line\n" + fsq, 3,
         " => Intensity or sigma of 1e18 or beyond ("},
    };
    for (const Case& k : cases) {
        const std::string tag = "damaged" + std::to_string(&k - cases);
        const fs::path d = Scratch(tag);
        std::ofstream(d / "out.int") << "old contents\n";
        const Run_Result r = Run_Case(tag, Head("", k.type), k.data);
        if (k.line == 0) {
            EXPECT_EQ(r.rc, 0) << k.data << r.console;
            EXPECT_NE(r.console.find("Total number of reflections read:      3"), std::string::npos) << r.console;
            continue;
        }
        EXPECT_EQ(r.rc, 1) << k.data;
        EXPECT_NE(r.console.find(k.says), std::string::npos) << r.console;
        EXPECT_NE(r.console.find("data.txt, line " + std::to_string(k.line) + ")"), std::string::npos)
            << r.console;
        EXPECT_EQ(r.intf, "old contents\n");
    }
}

// The end record 0 0 0 of a SHELX list, and a blank line, which reads as
// it, end the reflections: the lines after it are not read, and their
// count is said with its line. A trailer of text is said with its line.
TEST(Readers, TheEndOfAShelxListIsSaidWithItsLine) {
    const std::string a = "   1   2   3  100.00    5.00\n", b = "   2   1   1   50.00    3.00\n",
                      c = "   1   1   2   20.00    2.00\n";
    const std::string r1 = "   101   1   2   3    100.00      5.00   30.00   15.00   10.00    5.00\n",
                      r2 = "   102   2   1   1     50.00      3.00   20.00   10.00    5.00    1.00\n",
                      r3 = "   103   1   1   2     20.00      2.00   25.00   12.00    6.00    2.00\n";
    struct Case {
        int type;
        std::string data, says;
    };
    const Case cases[] = {
        {0, a + b + c + "\n" + a + b, "end at line 4, a blank line (read as the end record 0 0 0): 2 lines after it not read"},
        {0, a + b + c + "  \t \n" + a + b, "end at line 4, a blank line (read as the end record 0 0 0): 2 lines after it not read"},
        {0, a + b + c + "   0   0   0    0.00    0.00\n" + a, "end at line 4, the end record 0 0 0: 1 line after it not read"},
        {0, a + b + c + "end of the data\n", "end at line 4, which does not read as one: end of the data"},
        // RDXF ends at numor 0, which a line of blanks and a tab reads as.
        {4, r1 + r2 + r3 + " \t  \n" + r1, "end at line 4, a blank line (read as a record of numor 0): 1 line after it not read"},
        {4, r1 + r2 + r3 + "     0   0   0   0      0.00      0.00    0.00    0.00    0.00    0.00\n" + r1 + r2,
         "end at line 4, a record of numor 0: 2 lines after it not read"},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& [type, data, says] = cases[k];
        const std::string tag = "end" + std::to_string(k);
        const Run_Result r = Run_Case(tag, Head("", type), data);
        EXPECT_EQ(r.rc, 0) << data << r.console;
        EXPECT_NE(r.console.find("Total number of reflections read:      3"), std::string::npos) << r.console;
        EXPECT_NE(r.console.find("data.txt " + says), std::string::npos) << r.console;
    }
    // Nothing after the end record: nothing to say.
    const Run_Result r = Run_Case("end_quiet", Head("", 0), a + b + c + "   0   0   0    0.00    0.00\n\n");
    EXPECT_EQ(r.rc, 0) << r.console;
    EXPECT_EQ(r.console.find("not read"), std::string::npos) << r.console;
}

// Values no instrument, cell or listing field can use stop the run at
// their file and line, naming what they must be; the old results stay.
TEST(Run, ValuesBeyondTheirRangeStopTheRunAtTheirLine) {
    struct Case {
        std::string extra;
        int type;
        std::string data, says;
    };
    const std::string ok = "   1   2   3  100.00    5.00\n   2   1   1   50.00    3.00\n   1   1   2   20.00    2.00\n";
    const std::string rdx = "     1   1   2   3    100.00      5.00   30.00   15.00   10.00    5.00\n";
    const std::string sxd = "SXD head\n(3i4,2f10.2,i4,4f8.4)\nsecond\n"
                            "   1   0   0    100.00      5.00   1  1.2000 40.0000  0.5000  0.1000\n";
    const Case cases[] = {
        {"WAVE 9e18\n", 0, ok, "wavelength must lie between 0.01 and 100 angstroms (@job.red, line 8): WAVE 9e18"},
        {"WAVE 1e-45\n", 0, ok, "wavelength must lie between 0.01 and 100 angstroms (@job.red, line 8)"},
        {"WAVE 150\n", 0, ok, "wavelength must lie between 0.01 and 100 angstroms (@job.red, line 8)"},
        {"SCALE 1e-45\n", 0, ok, "scale factor must be positive (and at least 1.2E-38) (@job.red, line 8): SCALE 1e-45"},
        {"EPSIL 9e18\n", 0, ok, "Epsilon must be at most 0.5 (half an index) (@job.red, line 8): EPSIL 9e18"},
        {"EPSIL 0.6\n", 0, ok, "Epsilon must be at most 0.5 (half an index) (@job.red, line 8)"},
        {"TRANS 9e18 0 0 0 1 0 0 0 1\n", 0, ok,
         "transformation matrix cannot be used, its elements must be below 1000 in magnitude (@job.red, line 8)"},
        {"TRANS 1 0 0 0 1 0 1 0 0\n", 0, ok, "it is singular (determinant 0): it sends reflections onto a plane "
                                             "(@job.red, line 8)"},
        {"", 4, rdx + "     2   2   1   1     50.00      3.00   30.00  9.0E18   10.00    5.00\n" + rdx,
         "angles of a reflection must lie within -360 and 360 degrees (@data.txt, line 2)"},
        {"", 4, rdx + "     2   2   1   1     50.00      3.00   30.00   15.00   10.00  -400.0\n" + rdx,
         "angles of a reflection must lie within -360 and 360 degrees (@data.txt, line 2)"},
        {"", 3, "title\n(3i4,2f8.2,i5,4f8.2)\n 1000. 0 0\n", "wavelength must lie between 0.01 and 100 angstroms "
                                                            "(@data.txt, line 3)"},
        {"", 7, sxd + "   2   0   0    100.00      5.00   1  9.0E18 40.0000  0.5000  0.1000\n",
         "wavelength of a reflection must lie between 0.01 and 100 angstroms (@data.txt, line 5)"},
        {"", 7, sxd + "   2   0   0    100.00      5.00   1  1.2000 40.0000  9.0E18  0.1000\n",
         "does not fit its field of the record format (3i4,2f10.2,i4,4f8.4) (@data.txt, line 5)"},
    };
    for (const Case& c : cases) {
        const std::string tag = "range" + std::to_string(&c - cases);
        SCOPED_TRACE(c.extra + c.data);
        const fs::path d = Scratch(tag);
        std::ofstream(d / "out.int") << "old contents\n";
        const Run_Result r = Run_Case(tag, Head(c.extra, c.type), c.data);
        EXPECT_EQ(r.rc, 1);
        std::string says = c.says;
        for (std::size_t p; (p = says.find('@')) != std::string::npos;) says.replace(p, 1, d.string() + "/");
        EXPECT_NE(r.console.find(says), std::string::npos) << r.console;
        EXPECT_EQ(r.intf, "old contents\n");
    }
    // The undamaged values of the same layouts still run.
    for (const Case& c : {Case{"", 4, rdx + rdx + rdx, ""},
                          Case{"", 7, sxd + "   2   0   0    100.00      5.00   1  1.2000 40.0000  0.5000  0.1000\n"
                                            "   0   1   0    100.00      5.00   1  1.2000 40.0000  0.5000  0.1000\n", ""}}) {
        const Run_Result r = Run_Case("range_ok" + std::to_string(c.type), Head(c.extra, c.type), c.data);
        EXPECT_EQ(r.rc, 0) << r.console;
    }
    // A layout that needs the cell or the wavelength names the control file without it.
    for (const auto& [line, says] : {std::pair<std::string, std::string>{"CELL 5 6 7 90 90 90\n", "UNIT CELL not GIVEN!"},
                                     {"WAVE 1.5\n", "WAVELENGTH not GIVEN!"}}) {
        const fs::path d = Scratch("lacks" + std::to_string(line.size()));
        std::string head = Head("", 0);
        head.erase(head.find(line), line.size());
        const Run_Result r = Run_Case("lacks" + std::to_string(line.size()), head, ok);
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.console.find(says + " Modify your input file. (no such line in " + (d / "job.red").string() + ")"),
                  std::string::npos)
            << r.console;
    }
}

// Lines 1 to 3 are taken by their place: a control file that lost one of
// them is refused at the line that stands in its place, never read with
// "INPFIL ..." as the title and the output code as the input file.
TEST(Run, ALostLineOfTheFirstThreeIsNamed) {
    const std::string ok = "   1   2   3  100.00    5.00\n   2   1   1   50.00    3.00\n   1   1   2   20.00    2.00\n";
    const std::string rest = "SPGR P 21 21 21\nCELL 5 6 7 90 90 90\nWAVE 1.5\nHKL_T 0\n";
    struct Case {
        std::string red, says;
    };
    int n = 0;
    for (const Case& c :
         {Case{"INPFIL @data.txt\nOUTFIL @out\n" + rest,
               "line 1 holds INPFIL where the title stands: the title line is missing (@job.red, line 1)"},
          Case{"Title\nOUTFIL @out\n" + rest,
               "line 2 holds OUTFIL where the INPFIL line stands: a line before it is missing (@job.red, line 2)"},
          Case{"Title\nINPFIL @data.txt\n" + rest,
               "line 3 holds the keyword SPGR where the OUTFIL line stands: a line before it is missing (@job.red, "
               "line 3)"},
          Case{"! a comment first\nTITLE x\nINPFIL @data.txt\nOUTFIL @out\n" + rest,
               "line 2 holds TITLE where the INPFIL line stands"},
          // A line of bytes no text holds was passed over as no keyword.
          Case{"TITLE x\nINPFIL @data.txt\nOUTFIL @out\n\x07\x1b\xff junk\n" + rest,
               "the line holds bytes that are no text (@job.red, line 4)"}}) {
        const std::string tag = "lost" + std::to_string(n++);
        const fs::path d = Scratch(tag);
        const Run_Result r = Run_Case(tag, c.red, ok);
        EXPECT_EQ(r.rc, 1) << c.red;
        std::string says = c.says;
        for (std::size_t p; (p = says.find('@')) != std::string::npos;) says.replace(p, 1, d.string() + "/");
        EXPECT_NE(r.console.find(says), std::string::npos) << r.console;
    }
    // The labels in their places run, as GQuillane writes them.
    EXPECT_EQ(Run_Case("labels", "TITLE x\nINPFIL @data.txt\nOUTFIL @out\n" + rest, ok).rc, 0);
}

// A file that is missing is named by its whole path, as the user who ran
// the job from its folder cannot tell which folder the program looked in.
TEST(Run, MissingFilesAreNamedByTheirWholePath) {
    const fs::path d = Scratch("missing");
    const fs::path before = fs::current_path();
    fs::current_path(d);
    std::ofstream("job.red") << "Named\nINPUT nothing.hkl\nOUTPUT out\nSPGR P 1\nCELL 5 6 7 90 90 90\nWAVE 1.5\n";
    {
        std::ofstream data("data.hkl");
        for (int h = 1; h <= 12; ++h) data << "   " << h % 3 << "   " << h / 3 << "   1  100.00    5.00\n";
    }
    std::ofstream("nogroup.red") << "Named\nINPUT data.hkl\nOUTPUT out\nCELL 5 6 7 90 90 90\nWAVE 1.5\n";
    std::ofstream("nofolder.red") << "Named\nINPUT data.hkl\nOUTPUT absent/out\nSPGR P 1\nCELL 5 6 7 90 90 90\n";
    const std::string cwd = fs::current_path().string();
    for (const auto& [code, says] : {std::pair<std::string, std::string>{"none", " => (1)File: " + cwd + "/none.red not found!"},
                                     {"job", " => (2)File: " + cwd + "/nothing.hkl not found! (err:    2) (named in "
                                             "job.red, line 2)"},
                                     {"nogroup", " => No space group symbol given (SPGR) (no such line in " + cwd +
                                                     "/nogroup.red)"},
                                     {"nofolder", "/absent/out.out (No such file or directory) (named in nofolder.red, "
                                                  "line 3)"}}) {
        std::stringstream con, input;
        Quillane_State st;
        st.Console = &con;
        st.Input = &input;
        const std::vector<std::string> args{code, "--no-wait"};
        EXPECT_EQ(Run_Quillane(st, args), 1);
        EXPECT_NE(con.str().find(says), std::string::npos) << con.str();
    }
    fs::current_path(before);
}

TEST(Run, DialogueAsksForCellAndWavelength) {
    const fs::path d = Scratch("dialogue");
    std::ofstream(d / "data.txt") << "1 1 1 10 1\n2 0 0 20 1\n0 2 0 30 1\n";
    std::stringstream con;
    std::istringstream input((d / "data.txt").string() + "\n" + (d / "out").string() +
                             "\nn\nno\n1\n5 6 7 90 90 90\n1.5\nP m m m\n");
    Quillane_State st;
    st.Console = &con;
    st.Input = &input;
    std::vector<std::string> args{"--no-wait"};
    EXPECT_EQ(Run_Quillane(st, args), 0) << con.str();
    EXPECT_NE(con.str().find(" => Give the unit cell"), std::string::npos);
    EXPECT_EQ(Int_Lines(Slurp(d / "out.int")).size(), 3u);
}

// --help and --version are answered before any run (no banner, no
// question, no wait for Enter); an unknown option is refused, never taken
// for the control file's code.
TEST(Run, OptionsAreAnsweredBeforeTheRun) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* text;
    };
    for (const Case& c : {Case{{"--help"}, 0, " usage: quillane [code] [--no-wait]\n"},
                          Case{{"job", "--version"}, 0, "Quillane (version:13-4-2018)\n"},
                          Case{{"--bogus", "job"}, 2, "quillane: unknown option --bogus\n usage: quillane"},
                          Case{{"-x"}, 2, "quillane: unknown option -x\n"}}) {
        SCOPED_TRACE(c.args[0]);
        std::stringstream con;
        std::istringstream input("never read\n");
        Quillane_State st;
        st.Console = &con;
        st.Input = &input;
        EXPECT_EQ(Run_Quillane(st, c.args), c.exit);
        EXPECT_EQ(con.str().find(c.text), 0u) << con.str();
        EXPECT_EQ(con.str().find("Quillane\n"), std::string::npos);
        EXPECT_EQ(input.tellg(), 0);
    }
}

// ---- twins ----

namespace {

Quillane_State Twin_State(const std::string& block, bool cubic = true) {
    Quillane_State st;
    static std::stringstream con;
    st.Console = &con;
    std::istringstream red("INPUT a\nOUTPUT b\n" +
                           std::string(cubic ? "CELL 4 4 4 90 90 90\n" : "CELL 4 5 6 90 100 90\n") +
                           "TWIN\n" + block + "TWIN_end\n");
    Read_Control_File(st, red, "t.red");
    LTCX_Math_General::Set_Epsg(0.01f);
    std::ostringstream out;
    Write_Twin_Law(st, out, &st.Job.Cell);
    return st;
}

}  // namespace

TEST(Twins, KindsOneToThree) {
    Quillane_State a = Twin_State("TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 1 0 0 0 -1\n");
    std::array<Vec3<float>, Max_Domains> hd{};
    std::array<int, Max_Domains> fl{};
    Get_Domain_Indices(a, {1, 2, 3}, hd, fl, nullptr, nullptr);
    EXPECT_EQ(fl[0], 1);
    EXPECT_EQ(fl[1], 1);
    EXPECT_FLOAT_EQ(hd[1][2], -3.0f);
    Get_Domain_Indices(a, {0.5f, 0, 1}, hd, fl, nullptr, nullptr);
    EXPECT_EQ(fl[0], 0);
    EXPECT_EQ(fl[1], 0);

    Quillane_State b = Twin_State("TWIN_typ 2\nTWIN_mat 2 0 0 0 1 0 0 0 1\nTWIN_mat 0 2 0 1 0 0 0 0 1\n");
    Get_Domain_Indices(b, {0.5f, 0.5f, 0}, hd, fl, nullptr, nullptr);
    EXPECT_EQ(fl[0], 1);  // always

    Quillane_State c = Twin_State("TWIN_typ 3\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 -1 0 0 0 0 1\n");
    Get_Domain_Indices(c, {1, 2, 3}, hd, fl, nullptr, nullptr);
    EXPECT_NEAR(hd[1][0], 2.0f, 1e-5);
    EXPECT_NEAR(hd[1][1], -1.0f, 1e-5);
    EXPECT_NEAR(hd[1][2], 3.0f, 1e-5);
    EXPECT_EQ(fl[1], 1);
    // a domain group that makes the indices absent
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("I m -3 m", g);
    Get_Domain_Indices(c, {1, 2, 2}, hd, fl, nullptr, &g);
    EXPECT_EQ(fl[0], -1);
}

// The law's name from its TWIN_nam line, as listed; a law without one is
// listed as No-name.
TEST(Twins, NameOfTheLawListed) {
    // The name is columns 9 on, its blank after the keyword kept; the
    // listing trims it on the right.
    for (const auto& [line, listed] : {std::pair<std::string, std::string>{"TWIN_nam Dauphine law  \n", " Dauphine law"},
                                       {"", " No-name"}}) {
        Quillane_State st;
        std::stringstream con;
        st.Console = &con;
        std::istringstream red("INPUT a\nOUTPUT b\nCELL 4 4 4 90 90 90\nTWIN\n" + line +
                               "TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 1 0 0 0 -1\nTWIN_end\n");
        Read_Control_File(st, red, "t.red");
        std::ostringstream out;
        Write_Twin_Law(st, out, &st.Job.Cell);
        EXPECT_NE(out.str().find("Name of the twin-law: " + listed + "\n"), std::string::npos) << out.str();
    }
}

// Domain matrices, transformations and rotations that no crystal has stop
// the twin law at their line (they were listed as stars, or sent the
// domains' reflections onto a plane).
TEST(Twins, MatricesAndRotationsOfNoDomainStopAtTheirLine) {
    struct Case {
        std::string block, says;
    };
    const std::string mat = "TWIN_typ 3\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 -1 0 0 0 0 1\n";
    const Case cases[] = {
        {"TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 9e18 0 0 0 1 0 0 0 -1\n",
         "matrix of TWIN_mat cannot be used, its elements must be below 1000 in magnitude (t.red, line 8)"},
        {"TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 0 0 0 1 0 0 0 -1\n",
         "matrix of TWIN_mat cannot be used, it is singular (determinant 0): it sends reflections onto a plane "
         "(t.red, line 8)"},
        {"TWIN_typ 4\nTWIN_rot 0 0 1 9e18\n", "its angle must lie within -360 and 360 degrees (t.red, line 7)"},
        {"TWIN_typ 4\nTWIN_rot 0 0 0 90\n", "its axis is no direction (0 0 0) (t.red, line 7)"},
        {mat + "TWIN_trf 9e18 0 0 0 1 0 0 0 1\n", "matrix of TWIN_trf cannot be used, its elements must be below 1000 in magnitude (t.red, line 9)"},
        {mat + "TWIN_ubm 0.2 0 0 0 0.2 0 0 0 0\n", "matrix of TWIN_ubm cannot be used, it is singular (determinant 0): it sends reflections onto a "
                                             "plane (t.red, line 9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        Quillane_State st;
        std::stringstream con;
        st.Console = &con;
        std::istringstream red("INPUT a\nOUTPUT b\nCELL 4 4 4 90 90 90\nTWIN\n" + c.block + "TWIN_end\n");
        Read_Control_File(st, red, "t.red");
        EXPECT_FALSE(st.Twin.Complete);
        EXPECT_NE(con.str().find(c.says), std::string::npos) << con.str();
    }
}

TEST(Twins, KindFourMatricesFromRotations) {
    // a 90 degree turn about z of a tetragonal cell: domain 2 sees (k, -h, l) or (-k, h, l)
    Quillane_State st = Twin_State("TWIN_typ 4\nTWIN_rot 0 0 1 90\n");
    ASSERT_TRUE(st.Twin.Rot_Final);
    const Mat3<float>& m = st.Twin.M(2);
    double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                 m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                 m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    EXPECT_NEAR(std::abs(det), 1.0, 1e-5);
    std::array<Vec3<float>, Max_Domains> hd{};
    std::array<int, Max_Domains> fl{};
    Get_Domain_Indices(st, {1, 2, 3}, hd, fl, nullptr, nullptr);
    EXPECT_EQ(fl[0], 1);
    EXPECT_EQ(fl[1], 1);
    EXPECT_NEAR(std::abs(hd[1][0]), 2.0f, 1e-4);
    EXPECT_NEAR(std::abs(hd[1][1]), 1.0f, 1e-4);
    EXPECT_NEAR(hd[1][2], 3.0f, 1e-4);
}

TEST(Twins, AngleToleranceAndListingTwice) {
    Quillane_State st = Twin_State(
        "TWIN_typ 2\nTWIN_ubm 0.25 0 0 0 0.25 0 0 0 0.25\n"
        "TWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 2 0 0 0 1 0 0 0 1\n");
    st.Twin.Wavelength = 1.0f;
    // domain 2 gives (2.2, 0, 1): its nearest whole reflection (2 0 1) is h = (1, 0, 1) back in the observed
    // frame
    float tth, th, chi, phi;
    std::stringstream con;
    Get_Setting_Angles(st.Twin.UB, {1, 0, 1}, 1.0f, tth, th, chi, phi, con);
    std::array<Vec3<float>, Max_Domains> hd{};
    std::array<int, Max_Domains> fl{};
    for (auto [off, want] : {std::pair{0.49f, 1}, std::pair{0.5f, 0}}) {
        const std::array<float, 4> ang{tth + off, th, chi, phi};
        Get_Domain_Indices(st, {1.1f, 0, 1}, hd, fl, &ang, nullptr);
        EXPECT_EQ(fl[1], want) << off;
    }
    std::ostringstream a, b;
    Write_Twin_Law(st, a, &st.Job.Cell);
    Write_Twin_Law(st, b, &st.Job.Cell);
    EXPECT_EQ(a.str(), b.str());
    EXPECT_NE(a.str().find(" => Inverse of UB-Matrix:"), std::string::npos);
    EXPECT_NE(a.str().find(" => Epsilon for real/integer comparisons set to:  0.001"), std::string::npos);
}

TEST(Twins, TwentyFifthDomainIsAnErrorNamingItsLine) {
    std::string block = "TWIN_typ 1\n";
    for (int i = 0; i < 25; ++i) block += "TWIN_mat 1 0 0 0 1 0 0 0 1\n";
    Quillane_State st;
    std::stringstream con;
    st.Console = &con;
    std::istringstream red("INPUT a\nOUTPUT b\nTWIN\n" + block + "TWIN_end\n");
    Read_Control_File(st, red, "t.red");
    EXPECT_FALSE(st.Twin.Complete);
    EXPECT_NE(con.str().find("at most 24"), std::string::npos) << con.str();
    EXPECT_NE(con.str().find("line 30"), std::string::npos) << con.str();
}

TEST(Twins, ContributionLinesInDescendingDomains) {
    Run_Result r = Run_Case(
        "tw",
        Head("TWIN\nTWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 1 0 0 0 -1\n"
             "TWIN_mat -1 0 0 0 1 0 0 0 1\nTWIN_end\n",
             0, "P 1"),
        "   1   2   3  100.00    5.00\n   1   1   1   10.00    1.00\n   2   0   0   10.00    1.00\n");
    ASSERT_EQ(r.rc, 0) << r.console;
    const std::string want =
        "  -1   2   3       -1.0000        0.0000    3\n"
        "   1   2  -3       -1.0000        0.0000    2\n"
        "   1   2   3      100.0000        5.0000    1";
    EXPECT_NE(r.intf.find(want), std::string::npos) << r.intf;
    EXPECT_NE(r.console.find(" => Number of domain rejected reflections    :          0"), std::string::npos);
}

TEST(Twins, KindsThreeAndFourWithoutCellStopTheRun) {
    for (const char* block : {"TWIN_typ 3\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 -1 0 0 0 0 1\n",
                              "TWIN_typ 4\nTWIN_rot 0 0 1 90\n"}) {
        const fs::path d = Scratch("nocell");
        std::ofstream(d / "out.int") << "old\n";
        Run_Result r = Run_Case(
            "nocell",
            std::string("T\nINPUT @data.txt\nOUTPUT @out\nSPGR P 1\nHKL_T 4\nTWIN\n") + block + "TWIN_end\n",
            "   101   1   2   3    100.00      5.00   30.00   15.00   10.00    5.00\n"
            "   102   1   1   1    100.00      5.00   20.00   15.00   10.00    5.00\n"
            "   103   2   1   1    100.00      5.00   25.00   15.00   10.00    5.00\n");
        EXPECT_EQ(r.rc, 1) << block;
        EXPECT_NE(r.console.find("cell must be given"), std::string::npos) << r.console;
        EXPECT_EQ(r.intf, "old\n");
    }
}

TEST(Readers, TableLimitIsAnErrorNamingTheLine) {
    std::string data;
    data.reserve(std::size_t(Max_Observations + 1) * 29);
    for (int i = 0; i <= Max_Observations; ++i) data += "   1   1   1   10.00    1.00\n";
    Quillane_State st;
    std::stringstream con;
    st.Console = &con;
    st.Job.Hkl_Type = 0;
    st.Job.Cell_Given = st.Job.Wave_Given = true;
    st.Job.Wavelength = 1.5f;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 6, 7}, {90, 90, 90}, st.Job.Cell);
    std::istringstream in(data);
    EXPECT_THROW(Read_Reflections(st, in, "big.hkl"), Run_Stop);
    EXPECT_NE(con.str().find("at most 400000 (big.hkl, line 400001)"), std::string::npos) << con.str();
}

TEST(Output, SxdLayoutKeepsTheHeadAndItsFormat) {
    const std::string head = "SXD data\n(3i4,2f10.2,i4,4f8.4)\n  0.0 1 0\n";
    Run_Result r = Run_Case("sxd", Head("", 7, "P 1"),
                            head +
                                "   1   0   0    100.00      5.00   3  1.2000 90.0000  0.5000  0.1000\n"
                                "  -1   0   0    120.00      5.00   3  1.2500 91.0000  0.5000  0.1000\n"
                                "   0   1   0     50.00      2.00   4  2.0000 80.0000  0.4000  0.2000\n"
                                "   0   0   1     40.00      2.00   4  2.5000 70.0000  0.3000  0.3000\n");
    ASSERT_EQ(r.rc, 0) << r.console;
    EXPECT_EQ(r.intf.substr(0, head.size()), head);
    // (1 0 0) and (-1 0 0) merge (Friedel, 0.05 A apart); the first observation's data follow
    EXPECT_NE(r.intf.find("   1   0   0    110.00     10.00   3  1.2000 90.0000  0.5000  0.1000\n"),
              std::string::npos)
        << r.intf;
    EXPECT_EQ(Int_Lines(r.intf).size(), 3u);
}

// Valid files as other systems write them: a control file with LF, CR LF or
// lone CR line ends, a Hall symbol with its change of basis, an e symbol of
// the 2002 tables, and reflections with Fortran d exponents give the
// reflections the plain job gives.
TEST(Run, ValidFilesWithAnyLineEndsAndLongSymbolsGiveThePlainResult) {
    const std::string data = "   1   2   3  100.00    5.00\n   2   1   1  50.00    3.00\n   1   1   2  20.00    2.00\n"
                             "  -1   2   3   96.00    5.00\n   0   2   0   10.00    1.00\n";
    const auto reflections = [](const Run_Result& r) { return Int_Lines(r.intf); };
    const auto ends = [](std::string t, const std::string& end) {
        std::string out;
        for (char c : t) out += c == '\n' ? end : std::string(1, c);
        return out;
    };
    struct Case {
        const char* what;
        std::string plain_symbol, symbol, end;
        bool d_exponents;
    };
    for (const Case& c : {Case{"a Hall symbol with a change of basis", "P 1 21/c 1", "-P 2ybc (x,y+1/2,z+1/2)", "\n", false},
                          Case{"the same, lone CR line ends", "P 1 21/c 1", "-P 2ybc (x,y+1/2,z+1/2)", "\r", false},
                          Case{"an e symbol, CR LF line ends", "C m c a", "C m c e", "\r\n", false},
                          Case{"d exponents, lone CR line ends", "P 21 21 21", "P 21 21 21", "\r", true}}) {
        std::string free = data;
        const Run_Result plain = Run_Case("plain", Head("", 1, c.plain_symbol), free);
        ASSERT_EQ(plain.rc, 0) << c.what << "\n" << plain.console;
        if (c.d_exponents)
            for (const char* n : {"100.00", "50.00", "20.00", "96.00"})
                free.replace(free.find(n), std::strlen(n), std::to_string(std::atof(n) / 100.0) + "d+02");
        const Run_Result r = Run_Case("other", ends(Head("", 1, c.symbol), c.end), free);
        ASSERT_EQ(r.rc, 0) << c.what << "\n" << r.console;
        EXPECT_EQ(reflections(r), reflections(plain)) << c.what;
        EXPECT_FALSE(reflections(r).empty()) << c.what;
    }
}

// ---- the keyword table --------------------------------------------------------------------

// A line of no keyword that looks like one is named with its file and line
// and passed over (its setting keeps its default); a keyword in any case,
// written in full or indented, and a comment pass in silence.
TEST(Keywords, ALineThatLooksLikeAKeywordIsNamedAtItsLine) {
    struct Case {
        std::string line, like;  // like: the keyword named ("" none)
    };
    for (const Case& c : {Case{"SCAEL 2.0", "SCALE"}, Case{"EPSLI 0.02", "EPSIL"}, Case{"NFRDLL", ""},
                          Case{"KVCE 0.5 0 0", "KVEC"}, Case{"WARM 0.3", "WARN"}, Case{"  statistics", ""},
                          Case{"! SCAEL 2.0", ""}}) {
        Quillane_State st;
        std::stringstream con;
        st.Console = &con;
        std::istringstream red("INPUT x\nOUTPUT y\nCELL 5 6 7 90 90 90\n" + c.line + "\n");
        Read_Control_File(st, red, "t.red");
        const std::string named = " => The line \"" + c.line +
                                  "\" is passed over: it is no keyword of Quillane (is it " + c.like +
                                  "?) (t.red, line 5)";
        if (c.like.empty()) {
            EXPECT_EQ(con.str().find("is passed over"), std::string::npos) << con.str();
        } else {
            EXPECT_NE(con.str().find(named), std::string::npos) << con.str();
        }
    }
}

// The page's three promises on one file: a misspelt keyword (or twin item,
// or an item in other letters) is named and passed over; of a keyword given
// twice the last line counts and the others are named, a second TWIN block
// replacing the first whole; comments inside the TWIN block ('!' and '#',
// indented too) are no items, even when they hold one, and a comment after
// a group's symbol is no part of it.
TEST(Keywords, AMisspeltKeywordOneGivenTwiceAndCommentsInsideTheTwinBlock) {
    Quillane_State st;
    std::stringstream con;
    st.Console = &con;
    // Line numbers from 2, as the program reads the file after its title.
    std::istringstream red(
        "INPUT x\nOUTPUT y\nCELL 5 6 7 90 90 90\nWAVE 1.5\nSCALE 3\n"                      // 2-6
        "TWIN\n! TWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_nam first\n  # a remark\nTWIN_typ 1\n"  // 7-11
        "TWIN_ubm 1 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_end\n"               // 12-14
        "SCAEL 2.0\nwave 0.84\nSCALE 2\nPOWDER\nPOWDER\n"                                  // 15-19
        "TWIN\nTWIN_typ 1\ntwin_mat 0 0 1 0 1 0 1 0 0\nTWIN_mta 0 0 1 0 1 0 1 0 0\n"       // 20-23
        "TWIN_mat 1 0 0 0 1 0 0 0 1\n   ! another remark\nTWIN_mat 0 1 0 1 0 0 0 0 -1\n"   // 24-26
        "TWIN_spg P 1 ! the domains' group\nTWIN_end\nSPGR P 21 21 21 ! the group\n");     // 27-29
    Read_Control_File(st, red, "t.red");
    EXPECT_FLOAT_EQ(st.Job.Wavelength, 0.84f);
    EXPECT_FLOAT_EQ(st.Job.Scale, 2.0f);
    EXPECT_EQ(st.Job.Scale_Line, 17);
    EXPECT_TRUE(st.Job.Powder);
    // The second block's two domains alone: its misspelt and lower-case
    // lines and the comments are none, and the first block's UB matrix and
    // name are gone with it.
    ASSERT_TRUE(st.Twin.Complete);
    EXPECT_EQ(st.Twin.Law.N_Twin, 2);
    EXPECT_FLOAT_EQ(st.Twin.Law.Twin_Mat[1][0][1], 1.0f);
    EXPECT_FALSE(st.Twin.Has_UB);
    EXPECT_EQ(st.Twin.Law.Twin_Name, " No-name ");
    // A comment after a symbol is none of it.
    EXPECT_EQ(st.Twin.Group_Symbol, "P 1");
    EXPECT_EQ(st.Job.Spg_Symbol, "P 21 21 21");
    const std::string screen = con.str();
    for (const char* named :
         {" => The line \"SCAEL 2.0\" is passed over: it is no keyword of Quillane (is it SCALE?) (t.red, "
          "line 15)",
          " => The line \"twin_mat 0 0 1 0 1 0 1 0 0\" is passed over: it is no keyword of Quillane (is it "
          "TWIN_mat?) (t.red, line 22)",
          " => The line \"TWIN_mta 0 0 1 0 1 0 1 0 0\" is passed over: it is no keyword of Quillane (is it "
          "TWIN_mat?) (t.red, line 23)",
          " => The line \"WAVE 1.5\" is passed over: WAVE is given again, and its last line counts (t.red, "
          "line 5)",
          " => The line \"SCALE 3\" is passed over: SCALE is given again, and its last line counts (t.red, "
          "line 6)",
          " => The line \"TWIN\" is passed over: TWIN is given again, and its last line counts (t.red, line "
          "7)"})
        EXPECT_NE(screen.find(named), std::string::npos) << named << "\n" << screen;
    // Six lines named, no more: not the comments, not a flag given twice.
    std::size_t count = 0;
    for (std::size_t at = 0; (at = screen.find("is passed over", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 6u) << screen;
}

// A line handed back by a twin block that lacks its end keeps its own number.
TEST(Keywords, ALineAfterAnOpenTwinBlockIsNamedAtItsOwnLine) {
    Quillane_State st;
    std::stringstream con;
    st.Console = &con;
    std::istringstream red("INPUT a\nOUTPUT b\nTWIN\nTWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nSCALE 0\n");
    EXPECT_THROW(Read_Control_File(st, red, "t.red"), Run_Stop);
    EXPECT_NE(con.str().find("the twin law ends before line 7 of t.red"), std::string::npos) << con.str();
    EXPECT_NE(con.str().find("(t.red, line 7): SCALE 0"), std::string::npos) << con.str();
}

TEST(Keywords, ThePageListsTheTable) {
    LTCX_Testing::Expect_Page_Block(
        (fs::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / "docs" / "programs" / "quillane.md")
            .lexically_normal(),
        "keywords", LTCX_Keyword_Table::Page_Table(Keywords));
}
