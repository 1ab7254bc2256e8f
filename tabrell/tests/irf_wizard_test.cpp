// The resolution-file wizard: values typed on each page, Save, Load give
// the same values; every file it writes is read by the refinement
// program's own resolution-file reader into the values typed; the refusals.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/kvc_model.hpp"
#include "tabrell/tests/fixture.hpp"

namespace Tabrell::Testing {
namespace {

namespace fs = std::filesystem;
using LTCX_UI::Answer;
using Edit = Recording_Kit::Form_Edit;

// The refinement program's reader on a file, for pattern 1 with `res` and `job`.
Korvel::Irf_Entry Read_By_Korvel(const std::string& path, int res, int job, int uni) {
    Recording_Kit kit;
    Editor e(kit);
    Korvel::Job_State& j = *e.job;
    j.dims.NumPATT = 1;
    j.patt.pattern[0].Res = res;
    j.patt.pattern[0].Job = job;
    j.patt.pattern[0].Uni = uni;
    j.shell.IRF_FILE_NAME[1] = path;
    try {
        Korvel::READ_IRF(j, 1);
    } catch (const Korvel::Run_Stop& s) {
        ADD_FAILURE() << s.what();
    }
    EXPECT_FALSE(Korvel::Run_Failed(j)) << Korvel::Run_Error_Text(j);
    return j.irf.pattern[0];
}

class Wizard_Test : public Editor_Test {
  protected:
    // The wizard opened, the edits typed, Save, then the fields blanked by
    // a second opening and Load: the dialog's calls of the second opening.
    // The wizard opened, IRESO set and the boxes ticked as a user does (a
    // change message each), the values typed, Save; then a second opening
    // and Load: the dialog's calls of the second opening fill the page.
    static Recording_Kit::Form_Step Changed(int form, int id, const std::string& text) {
        return {{{form, id, text}}, {Form_Message_Kind::Field_Changed, form, id, id, 0}};
    }
    void Save_Then_Load(int ireso, int page, const std::vector<int>& boxes, const std::vector<Edit>& edits) {
        kit.form_steps = {Menu(40045), Changed(305, 1488, std::to_string(ireso))};
        for (int b : boxes) kit.form_steps.push_back(Changed(page, b, "1"));
        std::vector<Edit> all = {{305, 1460, Here("inst")}};
        all.insert(all.end(), edits.begin(), edits.end());
        kit.form_steps.push_back(Button(305, 1458, all));
        kit.form_steps.push_back(Button(305, 1486));
        kit.form_steps.push_back(Menu(40045));
        kit.form_steps.push_back(Button(305, 1459, {{305, 1460, Here("inst")}}));
        kit.form_steps.push_back(Button(305, 1486));
        kit.form_steps.push_back(Close_Window());
        kit.box_answers = {Answer::Ok, Answer::Ok, Answer::Ok};
        Editor_Main(e);
    }
    // The text of a field or cell as the last put left it.
    std::string Last_Put(const std::string& prefix) const {
        std::string last;
        for (const std::string& c : kit.calls)
            if (c.rfind(prefix, 0) == 0) last = c;
        return last;
    }
};

TEST_F(Wizard_Test, ConstantWavelengthPageRoundTripAndKorvelReadsIt) {
    Save_Then_Load(3, 310, {1501, 1467, 1466, 1496, 1502, 1494, 1484},
                   {{305, 1463, "D1B test"},
                    {310, 1465, "3"},
                    {310, 1470, "7"},
                    {310, 1461, "0.1", 1, 1}, {310, 1461, "0.2", 2, 1}, {310, 1461, "0.3", 3, 1},
                    {310, 1469, "1.594", 1, 1}, {310, 1469, "1.594", 2, 1}, {310, 1469, "0", 3, 1},
                    {310, 1499, "6"}, {310, 1500, "12.5"},
                    {310, 1503, "5", 1, 1}, {310, 1503, "0.05", 2, 1}, {310, 1503, "150", 3, 1},
                    {310, 1497, "0.8"},
                    {310, 1485, "0.1", 1, 1}, {310, 1485, "-0.2", 2, 1}, {310, 1485, "0.3", 3, 1},
                    {310, 1485, "0.04", 4, 1}, {310, 1485, "0.05", 5, 1}, {310, 1485, "0", 6, 1}});
    const std::string text = Read_All(Here("inst.irf"));
    EXPECT_EQ(text.substr(0, text.find('\n')), "D1B test ireso    3");
    EXPECT_NE(text.find("\nJOBT NEUT\n"), std::string::npos);
    EXPECT_NE(text.find("\nGEOM TRMF      12.5000\n"), std::string::npos);
    EXPECT_NE(text.find("\nPROF      5         0.1000      0.2000      0.3000\n"), std::string::npos) << text;
    EXPECT_TRUE(Box_Said("inst.irf was written"));
    // Load: the page of IRESO 3 filled with the values written.
    EXPECT_NE(Last_Put("Form_Put_Real(1500").find("12.5000"), std::string::npos);
    EXPECT_NE(Last_Put("Grid_Put_Real(1503, 3, 1").find("150.0"), std::string::npos);
    EXPECT_NE(Last_Put("Grid_Put_Real(1485, 2, 1").find("-0.2"), std::string::npos);
    EXPECT_NE(Last_Put("Form_Put_Option(1470").find(", 7)"), std::string::npos) << Last_Put("Form_Put_Option(1470");
    // The refinement program's reader takes the same numbers.
    const Korvel::Irf_Entry r = Read_By_Korvel(Here("inst.irf"), 3, 1, 0);
    EXPECT_FLOAT_EQ(r.U_inst[0], 0.1f);
    EXPECT_FLOAT_EQ(r.V_inst[0], -0.2f);
    EXPECT_FLOAT_EQ(r.W_inst[0], 0.3f);
    EXPECT_FLOAT_EQ(r.X_inst[0], 0.04f);
    EXPECT_FLOAT_EQ(r.Y_inst[0], 0.05f);
}

TEST_F(Wizard_Test, TimeOfFlightPageRoundTripAndKorvelReadsIt) {
    Save_Then_Load(5, 309, {1475, 1504, 1472, 1476, 1477, 1478},
                   {{305, 1463, "Bank 2"},
                    {309, 1481, "145.0"},
                    {309, 1505, "12000", 1, 1}, {309, 1505, "5", 2, 1}, {309, 1505, "98000", 3, 1},
                    {309, 1480, "6000.5", 1, 1}, {309, 1480, "-1.5", 2, 1},
                    {309, 1482, "24.1", 1, 1}, {309, 1482, "3.2", 2, 1}, {309, 1482, "0.4", 3, 1},
                    {309, 1483, "0", 1, 1}, {309, 1483, "2.8", 2, 1}, {309, 1483, "0", 3, 1},
                    {309, 1464, "0", 1, 1}, {309, 1464, "0.031", 2, 1}, {309, 1464, "0.29", 3, 1},
                    {309, 1464, "0", 4, 1}});
    const std::string text = Read_All(Here("inst.irf"));
    EXPECT_NE(text.find("\nD2TOF     6000.50000      -1.50000\n"), std::string::npos) << text;
    EXPECT_NE(Last_Put("Grid_Put_Real(1480, 1, 1").find("6000.5"), std::string::npos);
    EXPECT_NE(Last_Put("Grid_Put_Real(1464, 3, 1").find("0.29"), std::string::npos);
    const Korvel::Irf_Entry r = Read_By_Korvel(Here("inst.irf"), 5, -1, 1);
    EXPECT_FLOAT_EQ(r.Dtt1_i, 6000.5f);
    EXPECT_FLOAT_EQ(r.Dtt2_i, -1.5f);
    EXPECT_FLOAT_EQ(r.TwoThetaBank, 145.0f);
    EXPECT_FLOAT_EQ(r.Sig2_i, 24.1f);
    EXPECT_FLOAT_EQ(r.Gamma1_i, 2.8f);
    EXPECT_FLOAT_EQ(r.Beta0_i, 0.031f);
    EXPECT_FLOAT_EQ(r.Alpha1_i, 0.29f);
}

TEST_F(Wizard_Test, TablePageRoundTrip) {
    kit.form_steps.clear();
    Save_Then_Load(4, 308, {},
                   {{305, 1463, "table"},
                    {308, 1493, "3"},
                    {308, 1489, "10", 2, 1}, {308, 1489, "0.1", 3, 1}, {308, 1489, "0.01", 4, 1},
                    {308, 1489, "50", 6, 1}, {308, 1489, "0.2", 7, 1}, {308, 1489, "0.02", 8, 1},
                    {308, 1489, "90", 2, 2}, {308, 1489, "0.3", 3, 2}, {308, 1489, "0.03", 4, 2}});
    const std::string text = Read_All(Here("inst.irf"));
    EXPECT_NE(text.find("!   Points\n   3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n        50.0000       0.200000       0.020000\n"), std::string::npos) << text;
    EXPECT_NE(Last_Put("Form_Put_Integer(1493").find("3"), std::string::npos);
    EXPECT_NE(Last_Put("Grid_Put_Real(1489, 2, 2").find("90.0"), std::string::npos);
    EXPECT_NE(Last_Put("Grid_Put_Integer(1489, 5, 1").find("2"), std::string::npos);
}

// A T.O.F. job on the constant-wavelength page: refused, an existing file
// left alone; a Save over an existing file asks first (No keeps it).
TEST_F(Wizard_Test, RefusalsKeepTheFile) {
    Write_All(Here("inst.irf"), "keep me\n");
    kit.box_answers = {Answer::Ok, Answer::No};
    kit.form_steps = {Menu(40045), Changed(305, 1488, "1"), Changed(310, 1501, "1"),
                      Button(305, 1458, {{305, 1460, Here("inst")}, {310, 1465, "5"}}),
                      Button(305, 1458, {{310, 1465, "1"}}),
                      Button(305, 1486),
                      Close_Window()};
    Editor_Main(e);
    EXPECT_TRUE(Box_Said("JOBT and IRESO are incompatibles!"));
    EXPECT_TRUE(Box_Said("inst.irf exists already"));
    EXPECT_EQ(Read_All(Here("inst.irf")), "keep me\n");
}

// Empty fields are reported before anything is written; Save without a
// name is refused.
TEST_F(Wizard_Test, EmptyFieldsAreReportedBeforeWriting) {
    kit.box_answers = {Answer::Ok, Answer::No};
    kit.form_steps = {Menu(40045), Button(305, 1458), Changed(305, 1488, "1"), Changed(310, 1494, "1"),
                      Button(305, 1458, {{305, 1460, Here("inst")}}),
                      Button(305, 1486), Close_Window()};
    Editor_Main(e);
    EXPECT_TRUE(Box_Said("You need introduce the name of the IRF file"));
    EXPECT_TRUE(Box_Said("CTHM"));
    EXPECT_FALSE(fs::exists(Here("inst.irf")));
}

TEST(IRF_Lines, OverfullTablesAndUnknownProfilesAreRefusedWithFileAndLine) {
    std::string points = "t ireso 4\n  61\n";
    for (int k = 0; k < 61; ++k) points += "10 0.1 0.01\n";
    std::string rows = "t ireso 1\n1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n";
    const struct {
        std::string text;
        int ireso;
        const char* said;
    } cases[] = {{points, 4, "x.irf, line 2"}, {"t ireso 4\n  60\n" + points.substr(16), 4, "x.irf, line 63"},
                 {rows, 1, "x.irf, line 4"},  {"", 1, "Error reading IRF File!"},
                 // A profile number no profile has, nor any int.
                 {"t ireso 1\nPROF 5E29 0 0 0\n", 1, "The profile of x.irf, line 2 is 5E29"},
                 {"t ireso 1\nPROF 2.5 0 0 0\n", 1, "x.irf, line 2"},
                 {"t ireso 1\nPROF 13 0 0 0\n", 1, "x.irf, line 2"}};
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        IRF_Template_Values v;
        std::string error;
        EXPECT_FALSE(Load_IRF_Lines(in, "x.irf", c.ireso, v, error)) << c.said;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

TEST(IRF_Lines, TitleAndSpecialLines) {
    IRF_Template_Values v;
    v.title = "  Instrument  ";
    v.ireso = 3;
    EXPECT_EQ(Write_IRF_Lines(v), std::vector<std::string>{"Instrument ireso    3"});
    v.title = "D2B ireso 5";  // written alone whatever the spin shows
    EXPECT_EQ(Write_IRF_Lines(v)[0], "D2B ireso 5");
    v.title = "x";
    v.seen = {"PROF", "GEOM"};
    v.profile = 7;
    v.geometry = 5;
    const std::vector<std::string> lines = Write_IRF_Lines(v);
    EXPECT_EQ(lines[2], "PROF      7         0.0000      0.0000      0.0000");
    EXPECT_EQ(lines[4], "GEOM TRMB");
    v.seen = {"UVW"};
    v.rows = 2;
    v.uvw[1] = {1, 2, 0, 0, 0, 0};
    const std::vector<std::string> uvw = Write_IRF_Lines(v);
    ASSERT_EQ(uvw.size(), 4u);
    EXPECT_EQ(uvw[3], "     1.00000     2.00000     0.00000     0.00000     0.00000     0.00000");
    // Values that fill or overflow their field keep a blank before them, so
    // the row reads back as its six numbers (glued, "1.00000123456.12305"
    // read as one number made 61 a table count beyond the room).
    v.uvw[1] = {61, 1, 123456.125f, 0, 0, -1.0e9f};
    std::string text;
    for (const std::string& l : Write_IRF_Lines(v)) text += l + "\n";
    std::istringstream in(text);
    IRF_Template_Values w;
    std::string error;
    ASSERT_TRUE(Load_IRF_Lines(in, "t.irf", v.ireso, w, error)) << error << "\n" << text;
    EXPECT_EQ(w.rows, 2) << text;
    EXPECT_EQ(w.uvw[1], v.uvw[1]) << text;
}

}  // namespace
}  // namespace Tabrell::Testing

namespace Tabrell::Testing {
namespace {

// Every job type its page takes: written, read back into the same type.
TEST(IRF_Lines, JobTypesRoundTripOnTheirPages) {
    for (const int ireso : {-1, 1, 2, 3, 5, 6})
        for (int job = 1; job <= 6; ++job) {
            const bool tof = ireso >= 5;
            if ((job >= 5) != tof) continue;
            IRF_Template_Values v;
            v.title = "t";
            v.ireso = ireso;
            v.job = job;
            v.seen = {"JOBT"};
            std::string text;
            for (const std::string& l : Write_IRF_Lines(v)) text += l + "\n";
            std::istringstream in(text);
            IRF_Template_Values w;
            std::string error;
            ASSERT_TRUE(Load_IRF_Lines(in, "t.irf", ireso, w, error)) << error;
            EXPECT_EQ(w.job, job) << ireso << " " << text;
            EXPECT_EQ(w.seen.count("JOBT"), 1u);
        }
}

}  // namespace
}  // namespace Tabrell::Testing

namespace Tabrell::Testing {
namespace {

// The suite's shared resolution fixtures give the values every reader of
// them gives.
TEST(IRF_Lines, SharedResolutionFixtures) {
    const std::filesystem::path dir =
        (std::filesystem::path(KORVEL_TEST_DATA) / "../../../lib/patterns/tests/data/resolution").lexically_normal();
    std::ifstream a(dir / "angular.irf");
    IRF_Template_Values v;
    std::string error;
    ASSERT_TRUE(Load_IRF_Lines(a, "angular.irf", 1, v, error)) << error;
    EXPECT_EQ(v.title, "D2B-like instrument, ireso 1");
    EXPECT_EQ(v.rows, 1);
    EXPECT_EQ(v.uvw[0], (std::array<float, 6>{0.0042f, -0.0031f, 0.0058f, 0.0012f, 0.0025f, 0.0003f}));
    EXPECT_EQ(v.wave, (std::array<float, 3>{1.54056f, 1.54439f, 0.5f}));
    EXPECT_EQ(v.asym, (std::array<float, 2>{0.025f, 0.015f}));
    EXPECT_EQ(v.range, (std::array<float, 3>{10.0f, 0.02f, 150.0f}));
    EXPECT_EQ(v.geometry, 1);
    EXPECT_EQ(v.job, 1);
    std::ifstream t(dir / "tof.irf");
    ASSERT_TRUE(Load_IRF_Lines(t, "tof.irf", 5, v, error)) << error;
    EXPECT_EQ(v.dtt, (std::array<float, 2>{6000.0f, -1.5f}));
    EXPECT_FLOAT_EQ(v.twoth, 145.0f);
    EXPECT_EQ(v.range, (std::array<float, 3>{20000.0f, 5.0f, 100000.0f}));
    EXPECT_EQ(v.sigma, (std::array<float, 3>{24.1f, 12.0f, 0.5f}));
    EXPECT_EQ(v.gamma, (std::array<float, 3>{0.0f, 2.8f, 0.0f}));
    EXPECT_EQ(v.alfbe, (std::array<float, 4>{0.0f, 0.03f, 0.29f, 0.004f}));
    EXPECT_EQ(v.alfbt, (std::array<float, 4>{1.5f, 0.02f, 0.5f, 0.006f}));
    EXPECT_EQ(v.job, 5);
}

}  // namespace
}  // namespace Tabrell::Testing
