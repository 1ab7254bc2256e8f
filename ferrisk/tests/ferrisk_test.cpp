// Ferrisk on the recording kit: look-ups, the log, the cell metrics and
// the reports of the current group.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <array>
#include <cstdio>
#include <sstream>
#include <vector>

#include "ferrisk/ferrisk.hpp"
#include "magnetic/magnetic_database.hpp"
#include "magnetic/magnetic_database_report.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace Ferrisk {
namespace {

namespace fs = std::filesystem;
using LTCX_UI::Recording_Kit;

// Presses the dialog's buttons on a recording kit and checks what comes out: the text pane, the
// fields, the state s, the message boxes and the log file. The fixture gives each test a new kit
// and state, the magnetic database read, and a scratch folder as current directory. A test types
// into fields, presses a button and reads the result back. Presses within one test build on each
// other, because s keeps the current group and the kit keeps the field texts and its record of
// calls, so their order matters.
class Ferrisk_Test : public ::testing::Test {
  protected:
    Recording_Kit kit;
    Ferrisk_State s;
    // dir_ is the scratch folder that TearDown deletes; old_ is the folder to go back to.
    fs::path dir_, old_;
    void SetUp() override {
        // Three steps up from the macro's path, then down into data: /r/a/b/c would give /r/data.
        const fs::path data = fs::path(KORVEL_TEST_DATA).parent_path().parent_path().parent_path() / "data";
        // The final 1 replaces a KORVEL already in the environment, so the user's own setting does
        // not decide which data the test sees.
        setenv("KORVEL", data.string().c_str(), 1);
        LTCX_Magnetic_Database::Read_Magnetic_Data();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // database that was not read.
        ASSERT_FALSE(LTCX_Magnetic_Database::ERR_MagDB);
        dir_ = LTCX_Testing::Scratch_Path("ferrisk_test");
        fs::create_directories(dir_);
        // Taken before the change of folder; afterwards it would name the scratch folder that is
        // about to be removed.
        old_ = fs::current_path();
        fs::current_path(dir_);
        kit.Open_Main_Window({});
        ASSERT_TRUE(kit.Form_Load(Ferrisk_Dialog()));
    }
    void TearDown() override {
        // The folder is left before it is deleted: some systems refuse to remove the current
        // directory, and the next test must start from one that exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    void Type(int id, std::string text) { kit.Form_Put_Text(id, text); }
    // Polls the log first, so a change of the Log box takes effect before the button is handled.
    // Ticking the box by itself does nothing until the next press.
    void Press(int id) {
        Poll_Log(kit, s);
        Handle_Ferrisk_Button(kit, s, id);
    }
    std::string Field(int id) { return kit.Form_Text(Id::Dialog, id); }
    std::string Pane() { return Field(Id::Text_Pane); }
    // Counts the message boxes since the kit was made. The number is not reset between presses, so
    // the expected values climb through a test, and an unchanged value means that the last press
    // raised no box.
    std::size_t Errors() { return kit.Calls_Named("Show_Message_Box").size(); }
    // The log is closed before it is read, so that buffered lines reach the file. A file that does
    // not exist gives an empty string.
    std::string Log_Text() {
        Close_Log(s);
        std::ifstream f(Log_File_Name);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        // The search resumes one character after each hit, so overlapping matches count too: "aa"
        // is found twice in "aaa".
        for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
};

TEST_F(Ferrisk_Test, GoShowsTheGroupAndKeepsItOnAnUnknownSymbol) {
    Press(Id::Go);  // empty field: the message only
    EXPECT_EQ(Errors(), 1u);
    EXPECT_EQ(Pane(), "");
    Type(Id::Symbol, "P2_1/c");
    Press(Id::Go);
    EXPECT_EQ(Errors(), 1u);
    EXPECT_EQ(Field(Id::Number), "82");
    EXPECT_EQ(Field(Id::BNS_Symbol), "P2_1/c");
    EXPECT_EQ(Field(Id::Multiplicity), "4");
    EXPECT_EQ(Field(Id::Trf_To_Standard), "a,b,c;0,0,0");
    EXPECT_NE(Pane().find("Setting: "), std::string::npos);
    Type(Id::Symbol, "P2_1/q");
    Press(Id::Go);
    EXPECT_EQ(Errors(), 2u);
    // Still the number of P2_1/c, although the Symbol field now reads P2_1/q: a failed look-up
    // leaves the results of the last good one in place.
    EXPECT_EQ(Field(Id::Number), "82");
    EXPECT_EQ(Field(Id::BNS_Symbol), "P2_1/c");
}

TEST_F(Ferrisk_Test, AntiCentringVectorsOfATypeFourGroup) {
    Type(Id::Symbol, "P_a2_1/c");  // BNS 14.80, anti-translation a/2
    Press(Id::Go);
    // 87 is the running number in the database, a different count from the BNS number 14.80.
    EXPECT_EQ(Field(Id::Number), "87");
    EXPECT_NE(Pane().find("   Anti-centring vector #   1   "), std::string::npos);
}

TEST_F(Ferrisk_Test, LogOpensOnceAndTakesThePreviousReport) {
    kit.Form_Put_Check(Id::Log, true);
    Type(Id::Symbol, "1");
    Press(Id::Go);
    // A copy is needed, as the next report replaces s.text.
    const std::string first = s.text;
    Type(Id::Symbol, "C2/c");  // a centring line: a text unlike the first
    Press(Id::Go);
    const std::string second = s.text;
    kit.Form_Put_Check(Id::Log, false);
    Press(Id::Symbol_Operators);  // not logged: the log is closed
    kit.Form_Put_Check(Id::Log, true);
    Press(Id::Go);  // closed for good
    const std::string log = Log_Text();
    // rfind with start 0 can match at the very beginning and nowhere else, so this asks whether
    // the log starts with the banner.
    EXPECT_EQ(log.rfind("  ---------------------------------------------\n        Output of the program Ferrisk\n", 0),
              0u);
    EXPECT_EQ(Count(log, "Output of the program Ferrisk"), 1);
    // Go! appends the previous pane and then the new information.
    EXPECT_EQ(Count(log, std::string(LTCX_Text::Trimmed(first)) + "\n"), 2);
    // The operator list was made while the box was unticked, so it must be missing from the log,
    // even though the box was ticked again later.
    EXPECT_EQ(Count(log, "Full List of Symmetry Operators"), 0);
    EXPECT_NE(log.find(std::string(LTCX_Text::Trimmed(second))), std::string::npos);
}

TEST_F(Ferrisk_Test, MetricsData) {
    Press(Id::Metrics);
    EXPECT_EQ(Errors(), 1u);  // no cell
    Type(Id::Cell_Axes, "5 6 7");
    // Missing axes raise a box, while axes without angles are passed over silently and leave the
    // pane empty.
    Press(Id::Metrics);  // angles empty: nothing
    EXPECT_EQ(Errors(), 1u);
    EXPECT_EQ(Pane(), "");
    Type(Id::Cell_Angles, "90 90 90");
    // The identity setting, with blanks round the semicolon: it must be read without an error and
    // leave the cell untransformed.
    Type(Id::Setting, "a,b,c ; 0,0,0");
    Press(Id::Metrics);
    EXPECT_EQ(Errors(), 1u);
    EXPECT_FALSE(s.cell_transformed);
    EXPECT_NEAR(s.cell.lengths[0], 5.0, 1e-5);
    Type(Id::Setting, "a,b,q;0,0,0");
    Press(Id::Metrics);  // the error, then the report of the cell as it stands
    EXPECT_EQ(Errors(), 2u);
    EXPECT_NEAR(s.cell.lengths[0], 5.0, 1e-5);
    EXPECT_NE(Pane(), "");
    Type(Id::Setting, "2a,b,c;0,0,0");
    Press(Id::Metrics);
    EXPECT_TRUE(s.cell_transformed);
    // The new a is twice the old one: 2 x 5 = 10.
    EXPECT_NEAR(s.cell.lengths[0], 10.0, 1e-4);
    // Edges of no crystal.
    Type(Id::Cell_Axes, "5 9e18 7");
    Press(Id::Metrics);
    EXPECT_EQ(Errors(), 3u);
}

TEST_F(Ferrisk_Test, OperatorsWithPrimes) {
    Type(Id::Symbol, "P-1'");  // BNS 2.6: 1 and -1'
    Press(Id::Go);
    Press(Id::Symbol_Operators);
    const std::string p = Pane();
    EXPECT_NE(p.find(" Full List of Symmetry Operators and Symbols of Group: P-1'"), std::string::npos);
    // The -1 after the last comma is the time reversal that goes with the primed inversion.
    EXPECT_NE(p.find(",-1"), std::string::npos);
    EXPECT_NE(p.find("Symbol: -1'"), std::string::npos);
    EXPECT_NE(p.find("SymmOp   1:"), std::string::npos);
}

TEST_F(Ferrisk_Test, FullInformationInBothDescriptions) {
    // The Symbol field takes a running number as well as a symbol; 87 is the group 14.80.
    Type(Id::Symbol, "87");
    Press(Id::Go);
    Press(Id::Full_Info);
    std::ostringstream bns, og;
    // The database's own listing serves as the reference, so the expected text is not written out
    // here and follows the data.
    LTCX_Magnetic_Database::write_magnetic_data(87, &bns);
    LTCX_Magnetic_Database::write_magnetic_data(87, &og, std::nullopt, std::nullopt, std::nullopt, "OG");
    const std::string first_line = bns.str().substr(0, bns.str().find('\n'));
    EXPECT_NE(Pane().find(" Full information on Magnetic Space Group: 14.80"), std::string::npos);
    EXPECT_NE(Pane().find(std::string(LTCX_Text::Trimmed(first_line))), std::string::npos);
    const std::string p_bns = Pane();
    kit.Form_Put_Check(Id::Full_Info_OG, true);
    Press(Id::Full_Info);
    EXPECT_NE(Pane(), p_bns);
    // The number is overwritten in the field while s still holds group 87; the error shows that
    // the report goes by the field.
    kit.Form_Put_Integer(Id::Number, 0);
    Press(Id::Full_Info);
    EXPECT_EQ(Errors(), 1u);
}

TEST_F(Ferrisk_Test, OrbitWithMoments) {
    // P-1': the inversion carries time reversal, m' = theta det(R) R m = -(-1)(-m) = -m.
    Type(Id::Symbol, "P-1'");
    Press(Id::Go);
    Type(Id::Atom, "0.1 0.2 0.3 1 0 0");
    Press(Id::Orbit);
    const std::string p = Pane();
    EXPECT_NE(p.find("  1:   0.100000  0.200000  0.300000  M=   1.000000  0.000000  0.000000"), std::string::npos) << p;
    // The inversion gives -0.1, -0.2, -0.3, which are brought back into the cell by adding 1: 0.9,
    // 0.8, 0.7.
    EXPECT_NE(p.find("  2:   0.900000  0.800000  0.700000  M=  -1.000000  0.000000  0.000000"), std::string::npos) << p;
    // Fortran d exponents are numbers: 1.0d-1 is 0.1, 1d0 is 1.
    Type(Id::Atom, "1.0d-1 2.0D-01 0.3 1d0 0 0");
    Press(Id::Orbit);
    EXPECT_NE(Pane().find("  2:   0.900000  0.800000  0.700000  M=  -1.000000  0.000000  0.000000"), std::string::npos)
        << Pane();
    // At the centre the moment must be its own opposite: zero.
    Type(Id::Atom, "0 0 0 1 2 3");
    Press(Id::Orbit);
    EXPECT_NE(Pane().find("M=   0.000000  0.000000  0.000000"), std::string::npos) << Pane();
    // A word among the numbers is refused with a box instead of being read as 0.
    Type(Id::Atom, "0 0 zero 1 2 3");
    Press(Id::Orbit);
    EXPECT_EQ(Errors(), 1u);
    // A position or moment beyond what the listing shows (asterisks).
    Type(Id::Atom, "9e18 0 0 1 2 3");
    Press(Id::Orbit);
    EXPECT_EQ(Errors(), 2u);
    // 2147483648 is 2^31, one more than a signed 32-bit integer can hold.
    Type(Id::Atom, "0.1 0.2 0.3 1 2 2147483648");
    Press(Id::Orbit);
    EXPECT_EQ(Errors(), 3u);
}

TEST_F(Ferrisk_Test, OrbitOfATypeFourGroup) {
    // P_S1: the identity and one anti-translation, which reverses the moment.
    Type(Id::Symbol, "P_S1");
    Press(Id::Go);
    Type(Id::Atom, "0.1 0.2 0.3 0 1 0");
    Press(Id::Orbit);
    std::stringstream in(s.text);
    std::vector<std::array<float, 6>> rows;
    for (std::string l; std::getline(in, l);) {
        std::array<float, 6> v{};
        int i = 0;
        // Seven conversions are the point's index and six reals. Titles and other lines convert
        // fewer and are skipped, so rows holds the orbit alone.
        if (std::sscanf(l.c_str(), "%d: %f %f %f M= %f %f %f", &i, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 7)
            rows.push_back(v);
    }
    ASSERT_EQ(rows.size(), 2u) << s.text;
    int halves = 0;
    for (int k = 0; k < 3; ++k) {
        float d = rows[1][std::size_t(k)] - rows[0][std::size_t(k)];
        // Brings the difference into 0 to 1, so the half shift shows whichever way the point was
        // wrapped: 0.1 to 0.6 gives 0.5, and 0.8 to 0.3 gives -0.5 + 1 = 0.5.
        d -= std::floor(d);
        EXPECT_TRUE(std::fabs(d) < 1e-5f || std::fabs(d - 0.5f) < 1e-5f) << d;
        halves += std::fabs(d - 0.5f) < 1e-5f;
        EXPECT_NEAR(rows[1][std::size_t(k) + 3], -rows[0][std::size_t(k) + 3], 1e-6);
    }
    // One axis is shifted by a half and the other two by nothing; which axis it is stays open
    // here.
    EXPECT_EQ(halves, 1);
    // Index 4 is the second moment component, typed as 1, so the sign check above cannot pass on
    // zero moments alone.
    EXPECT_NEAR(rows[0][4], 1.0f, 1e-6);
}

TEST_F(Ferrisk_Test, MainLoopOpensTheLogBeforeTheButton) {
    // A separate kit and state, so the form loaded by the fixture plays no part; the database and
    // the scratch folder still come from SetUp.
    Recording_Kit run;
    Ferrisk_State st;
    Recording_Kit::Form_Step go;
    // The tick and the symbol belong to the same step as the press of Go, so the loop has to open
    // the log between the edits and the look-up for the text to reach the file.
    go.edits.push_back({Id::Dialog, Id::Log, "1"});
    go.edits.push_back({Id::Dialog, Id::Symbol, "1"});
    go.message = LTCX_UI::Form_Message{LTCX_UI::Form_Message_Kind::Push_Button, Id::Dialog, Id::Go, 0, 0};
    Recording_Kit::Form_Step exit;
    exit.message = LTCX_UI::Form_Message{LTCX_UI::Form_Message_Kind::Push_Button, Id::Dialog, Id::Exit, 0, 0};
    run.form_steps = {go, exit};
    EXPECT_EQ(Ferrisk_Main(run, st), 0);
    EXPECT_EQ(st.current.Shubnikov_Number, 1);
    // Read without closing the log from here, so the text must be in the file by the time
    // Ferrisk_Main returns.
    std::ifstream f(Log_File_Name);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_NE(ss.str().find("Setting: "), std::string::npos) << ss.str();
}

TEST_F(Ferrisk_Test, CrystalSystemRangesFollowTheSpaceGroupNumbers) {
    // Each system's list holds exactly the groups of its space-group numbers
    // (1-2, 3-15, 16-74, 75-142, 143-167, 168-194, 195-230).
    const std::array<std::pair<int, int>, 7> numbers = {
        {{1, 2}, {3, 15}, {16, 74}, {75, 142}, {143, 167}, {168, 194}, {195, 230}}};
    int total = 0;
    for (int sys = 1; sys <= 7; ++sys) {
        // The last argument 1 asks for all types together; 5 asks for type 4, as the selection
        // test does.
        List_Groups_By_Class(kit, s, sys, 1);
        int expected = 0;
        for (int g = 1; g <= 1651; ++g) {
            // Part 1 is the space-group number in front of the point, 14 for 14.80.
            const int n = LTCX_Magnetic_Database::MagDB_BNS_Number_Parts(1, g);
            expected += n >= numbers[std::size_t(sys - 1)].first && n <= numbers[std::size_t(sys - 1)].second;
        }
        EXPECT_EQ(Count(s.text, " -> Number: "), expected) << sys;
        total += expected;
    }
    // The ranges do not overlap, so a sum of 1651 proves that each group is listed under exactly
    // one system.
    EXPECT_EQ(total, 1651);
}

TEST_F(Ferrisk_Test, FamilyLists) {
    Press(Id::Family_BNS);
    EXPECT_EQ(Errors(), 1u);
    Type(Id::Symbol, "14");
    Press(Id::Family_BNS);
    // BNS 14.75 to 14.84, five of them of type 4.
    EXPECT_EQ(Count(Pane(), " -> Group Number: "), 10);
    EXPECT_EQ(Count(Pane(), "OG-BNS transformation: "), 5);
    // The family runs on without gaps from 82, which is 14.75, so its tenth member is 82 + 9 = 91.
    EXPECT_NE(Pane().find("  #  10 -> Group Number:   91 BNS: 14.84"), std::string::npos);
    // OG numbering of 14: P2_1/c, its grey group and primed forms plus the
    // type-4 groups whose OG symbol belongs to family 14.
    Press(Id::Family_OG);
    EXPECT_NE(Pane().find(" List of the OG Family of Magnetic Space Group: 14"), std::string::npos);
    EXPECT_NE(Pane().find("  OG: 14.6.91      P_2a2_1/c"), std::string::npos);
    Type(Id::Symbol, "P 21/c");  // not spelt as the database does: the title alone
    Press(Id::Family_BNS);
    EXPECT_EQ(Count(Pane(), " -> Group Number: "), 0);
}

TEST_F(Ferrisk_Test, SelectionDialogListsEvenWhenCancelled) {
    Recording_Kit::Form_Step step;
    step.edits.push_back({Id::Selection, 1039, "1"});  // Cubic
    step.message = LTCX_UI::Form_Message{LTCX_UI::Form_Message_Kind::Push_Button, Id::Selection, 2, 0, 0};
    // Queued before the press, because the selection dialog runs inside the handling of the button
    // and takes its step from this list.
    kit.form_steps.push_back(step);
    Press(Id::List_Groups);
    EXPECT_NE(Pane().find(" List of Magnetic Space Group of all types for Crystal System: Cubic"),
              std::string::npos);
    // Groups 1503 to 1651, counted from 1.
    EXPECT_EQ(Count(Pane(), " -> Number: "), 149);
    EXPECT_NE(Pane().find("  #   1 -> Number: 1503"), std::string::npos);
    EXPECT_NE(Pane().find("  # 149 -> Number: 1651"), std::string::npos);
    // The main dialog must be selected again, since Type and the other Form_Put calls name no
    // dialog.
    EXPECT_EQ(kit.Form_Selected(), Id::Dialog);
    // The triclinic type-4 groups: P_S1 and P_S-1.
    List_Groups_By_Class(kit, s, 1, 5);
    EXPECT_EQ(Count(Pane(), " -> Number: "), 2);
}

}  // namespace
}  // namespace Ferrisk
