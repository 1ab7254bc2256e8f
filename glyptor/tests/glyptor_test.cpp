// Glyptor on the recording kit: builds from symbols and generators, the
// setting applied once, the grid by the radio group, and the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "glyptor/glyptor.hpp"
#include "math/fixed_format.hpp"
#include "ui/recording_kit.hpp"

namespace Glyptor {
namespace {

using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Recording_Kit;

std::string Trim_Copy(const std::string& t) {
    const auto a = t.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(' ') - a + 1);
}

class Glyptor_Test : public ::testing::Test {
  protected:
    Recording_Kit kit;
    Glyptor_State s;
    void SetUp() override {
        kit.Open_Main_Window({});
        ASSERT_TRUE(kit.Form_Load(Glyptor_Dialog()));
        kit.Form_Put_Radio(Id::Full_List);
    }
    void Type(int id, std::string text) { kit.Form_Put_Text(id, text); }
    void Press(int id) { Handle_Glyptor_Button(kit, s, id); }
    std::string Field(int id) { return kit.Form_Text(Id::Dialog, id); }
    std::string Pane() { return Field(Id::Text_Pane); }
    std::string Cell(int row) { return kit.Form_Text(Id::Dialog, Id::Grid, 1, row); }
    std::vector<std::string> Pane_Lines() {
        std::vector<std::string> out;
        std::stringstream in(Pane());
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
};

TEST_F(Glyptor_Test, GoBuildsTheGroupAndShowsItsInformation) {
    Type(Id::Symbol, "P 21/c");
    Press(Id::Go);
    EXPECT_EQ(Field(Id::IT_Number), "14");
    EXPECT_EQ(Field(Id::HM), "P 21/c");
    EXPECT_EQ(Field(Id::Hall), "-P 2ybc");
    EXPECT_EQ(Field(Id::Multiplicity), "4");
    EXPECT_EQ(Field(Id::Reduced_Ops), "2");
    EXPECT_EQ(Field(Id::Crystal_System), "Monoclinic");
    EXPECT_EQ(Field(Id::Laue), "2/m");
    EXPECT_EQ(Field(Id::Lattice), "P");
    // Four operators and two blank rows.
    EXPECT_EQ(kit.Grid_Row_Count(Id::Grid), 6);
    EXPECT_EQ(Trim_Copy(Cell(1)), "x,y,z");
    EXPECT_EQ(Trim_Copy(Cell(5)), "");
    EXPECT_EQ(kit.Form_State(Id::Dialog, Id::Grid), LTCX_UI::Field_State::Enabled);
    EXPECT_EQ(Pane().rfind("Setting: ", 0), 0u);

    // The reduced set: two rows of operators, four blank.
    kit.Form_Put_Radio(Id::Reduced_Set);
    Handle_Glyptor_Message(kit, s, Form_Message{Form_Message_Kind::Field_Changed, Id::Dialog, Id::Reduced_Set,
                                                Id::Reduced_Set, 0});
    EXPECT_EQ(Trim_Copy(Cell(2)).empty(), false);
    EXPECT_EQ(Trim_Copy(Cell(3)), "");
    // No centring for a centric group: twice the reduced set.
    kit.Form_Put_Radio(Id::No_Centring);
    Show_Space_Group_Info(kit, s);
    EXPECT_NE(Trim_Copy(Cell(4)), "");
    EXPECT_EQ(Trim_Copy(Cell(5)), "");
}

TEST_F(Glyptor_Test, EmptySymbolDoesNothingAndABadOneKeepsTheGroup) {
    Press(Id::Go);
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    EXPECT_EQ(Field(Id::IT_Number), "");
    Type(Id::Symbol, "225");
    Press(Id::Go);
    EXPECT_EQ(Field(Id::HM), "F m -3 m");
    Type(Id::Symbol, "Q 9 9 9");
    Press(Id::Go);
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), 1u);
    EXPECT_EQ(s.current.IT_Number, 225);
}

TEST_F(Glyptor_Test, LatticeCentringVectorsInThePane) {
    Type(Id::Symbol, "F m -3 m");
    Press(Id::Go);
    const auto lines = Pane_Lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2].rfind("   Lattice centring vector #   1   ", 0), 0u) << lines[2];
    EXPECT_EQ(lines.size(), 5u);  // three vectors after the null one
}

TEST_F(Glyptor_Test, GeneratorsSplitAtSemicolons) {
    // A final ";" adds no generator; more than ten: the first ten.
    EXPECT_EQ(Split_Generators("  -x,y,-z+1/2; -x,-y,-z;").size(), 2u);
    EXPECT_EQ(Split_Generators("x,y,z;").size(), 1u);
    EXPECT_EQ(Split_Generators("a;b;c;d;e;f;g;h;i;j;k").size(), 10u);
    EXPECT_EQ(Split_Generators("-x,-y,z").front(), "-x,-y,z");
    EXPECT_TRUE(Split_Generators("   ").empty());

    Type(Id::Generators, "-x,y+1/2,-z+1/2; -x,-y,-z;");
    Press(Id::From_Generators);
    EXPECT_EQ(Field(Id::IT_Number), "14");
    EXPECT_EQ(Field(Id::Multiplicity), "4");
    // A bad generator: the message and the group stays; valid ones later work.
    Type(Id::Generators, "x,y;");
    Press(Id::From_Generators);
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), 1u);
    EXPECT_EQ(s.current.IT_Number, 14);
    Type(Id::Generators, "-x,-y,z");
    Press(Id::From_Generators);
    EXPECT_EQ(Field(Id::Multiplicity), "2");
}

TEST_F(Glyptor_Test, EmptyGeneratorsShowTheGroupAsBuiltWithTheSettingOnce) {
    Type(Id::Symbol, "P 21/c");
    Type(Id::Setting, "c,a,b;0,0,0");
    Press(Id::Go);
    ASSERT_TRUE(s.transformed);
    const auto first = s.current.SymopSymb;
    Type(Id::Generators, "");
    Press(Id::From_Generators);
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), 1u);  // the information message
    // The setting goes on the group as built, not on the transformed one.
    EXPECT_EQ(s.current.SymopSymb, first);
    EXPECT_EQ(s.built.IT_Number, 14);
    EXPECT_EQ(s.built.Hall_Symbol.substr(0, 7), "-P 2ybc");
}

TEST_F(Glyptor_Test, SettingTextWithBlanksCountsAsStandard) {
    Type(Id::Symbol, "P 21/c");
    Press(Id::Go);
    EXPECT_FALSE(s.transformed);
    EXPECT_EQ(Field(Id::Setting), "a,b,c ;  0,0,0");
    Type(Id::Setting, "");
    Press(Id::Go);
    EXPECT_EQ(Field(Id::Setting), "a,b,c;0,0,0");
    // A bad setting: its message, the standard group shown.
    Type(Id::Setting, "a,b;0,0");
    Press(Id::Go);
    EXPECT_FALSE(s.transformed);
    EXPECT_EQ(kit.Calls_Named("Show_Message_Box").size(), 1u);
    EXPECT_EQ(Field(Id::Hall), "-P 2ybc");
}

TEST_F(Glyptor_Test, MetricsOfAMonoclinicCell) {
    Type(Id::Cell_Axes, "5 6 7");
    Type(Id::Cell_Angles, "90 100 90");
    Press(Id::Metrics);
    const auto lines = Pane_Lines();
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], " => Direct cell parameters:");
    // V = abc sin(beta)
    const double v = 5 * 6 * 7 * std::sin(100 * std::acos(-1.0) / 180);
    EXPECT_NE(Pane().find("Direct Cell Volume = " + LTCX_Format::Fmt_F(v, 12, 4)), std::string::npos);
    EXPECT_NE(Pane().find("z // c"), std::string::npos);
    // Bad numbers and blank angles.
    // A Fortran d exponent is a number: 5.0d0 is 5.
    Type(Id::Cell_Axes, "5.0d0 0.6D+1 7");
    Press(Id::Metrics);
    EXPECT_NE(Pane().find("Direct Cell Volume = " + LTCX_Format::Fmt_F(v, 12, 4)), std::string::npos) << Pane();
    Type(Id::Cell_Axes, "5 6 x");
    Press(Id::Metrics);
    EXPECT_NE(kit.Calls_Named("Show_Message_Box").back().find("Bad unit cell parameters!"), std::string::npos);
    Type(Id::Cell_Axes, "5 6 7");
    Type(Id::Cell_Angles, "90 1OO 90");
    Press(Id::Metrics);
    EXPECT_NE(kit.Calls_Named("Show_Message_Box").back().find("Bad unit cell angles!"), std::string::npos);
    // Edges of no crystal (a listing of asterisks).
    Type(Id::Cell_Angles, "90 100 90");
    for (const char* axes : {"9e18 6 7", "5 2147483648 7", "5 6 0.01"}) {
        const std::size_t boxes = kit.Calls_Named("Show_Message_Box").size();
        Type(Id::Cell_Axes, axes);
        Press(Id::Metrics);
        ASSERT_EQ(kit.Calls_Named("Show_Message_Box").size(), boxes + 1) << axes;
        EXPECT_NE(kit.Calls_Named("Show_Message_Box").back().find("Bad unit cell parameters!"), std::string::npos);
    }
}

TEST_F(Glyptor_Test, OperatorListFollowsTheRadioGroup) {
    Type(Id::Symbol, "P 21/c");
    Press(Id::Go);
    Press(Id::Symbol_Operators);
    auto lines = Pane_Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("SymmOp   1:  x,y,z", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(44, 8), "Symbol: ");
    EXPECT_NE(lines[0].find("Symbol: 1"), std::string::npos) << lines[0];
    EXPECT_NE(Pane().back(), '\n');  // no line break at the end
    kit.Form_Put_Radio(Id::Reduced_Set);
    Press(Id::Symbol_Operators);
    EXPECT_EQ(Pane_Lines().size(), 2u);
}

TEST_F(Glyptor_Test, WyckoffOrbitAndExtinctions) {
    Type(Id::Symbol, "P 21/c");
    Press(Id::Go);
    Press(Id::Wyckoff);
    auto lines = Pane_Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Special Wyckoff Positions for P 21/c");
    // Sites d, c, b, a of multiplicity 2, the last of the table first.
    EXPECT_EQ(lines[2].substr(0, 15), "      2       d");
    EXPECT_EQ(lines.size(), 6u);

    Type(Id::Point, "0.1 0.2 0.3");
    Press(Id::Orbit);
    lines = Pane_Lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], "  1:   0.100000  0.200000  0.300000");
    Type(Id::Point, "0 0 0");
    Press(Id::Orbit);
    EXPECT_EQ(Pane_Lines().size(), 5u);  // on a centre of symmetry: two positions
    // Fortran d exponents are numbers: 1.0d-1 is 0.1.
    Type(Id::Point, "1.0d-1 2.0D-01 0.3");
    Press(Id::Orbit);
    ASSERT_EQ(Pane_Lines().size(), 7u);
    EXPECT_EQ(Pane_Lines()[3], "  1:   0.100000  0.200000  0.300000");
    // A decimal comma makes six numbers: refused, not read as 0 1 0.
    for (const char* point :
         {"Enter coordinates in this field", "9e18 0.2624 0.2624", "0.1 0.2 2147483648", "0,1 0,2 0,3"}) {
        const std::size_t boxes = kit.Calls_Named("Show_Message_Box").size();
        Type(Id::Point, point);
        Press(Id::Orbit);
        ASSERT_EQ(kit.Calls_Named("Show_Message_Box").size(), boxes + 1) << point;
        EXPECT_NE(kit.Calls_Named("Show_Message_Box").back().find("The coordinates in (x,y,z)-field are not correct!"),
                  std::string::npos);
    }

    Press(Id::Extinctions);
    EXPECT_NE(Pane().find("(0 k 0)      k=2n : screw axis"), std::string::npos) << Pane();

    Type(Id::Symbol, "P 1");
    Press(Id::Go);
    Press(Id::Wyckoff);
    EXPECT_EQ(Pane(), "");
}

// A point typed to four decimals near a special position has the orbit of
// the exact site (International Tables, as cctbx's site_symmetry counts
// them), not the general position's images.
TEST_F(Glyptor_Test, OrbitOfARoundedSpecialPointIsTheExactOne) {
    struct Case {
        const char* group;
        const char* point;
        std::size_t mult;
    };
    const Case cases[] = {
        {"P 63/m m c", "0.3333 0.6667 0.25", 2},  // 2c
        {"P 63/m m c", "0.1234 0.2469 0.25", 6},  // 6h x,2x,1/4
        {"P -3 m 1", "0.3333 0.6667 0.2194", 2},  // 2d
        {"P 63/m m c", "0.3333 0.6667 0.251", 4}, // 0.001 off the mirror: 4f
    };
    for (const auto& c : cases) {
        Type(Id::Symbol, c.group);
        Press(Id::Go);
        Type(Id::Point, c.point);
        Press(Id::Orbit);
        // Two title lines and a blank before the points.
        EXPECT_EQ(Pane_Lines().size(), 3u + c.mult) << c.group << " " << c.point;
    }
}

// Every group's Wyckoff list and operator list: each triplet a word of its
// own, however long (I a -3 d, 32e: "-x+3/4,-x+3/4,-x+3/4" fills its 20
// columns), every representative position of the table listed.
TEST_F(Glyptor_Test, EveryTripletOfEveryGroupStandsApart) {
    int longest = 0;
    for (int n = 1; n <= 230; ++n) {
        SCOPED_TRACE(n);
        Type(Id::Symbol, std::to_string(n));
        Press(Id::Go);
        int points = 0;
        for (int j = 0; j < s.current.Wyckoff.Num_Orbits; ++j)
            points += s.current.Wyckoff.Orbits[std::size_t(j)].Num_Points;
        Press(Id::Wyckoff);
        int triplets = 0;
        for (const std::string& line : Pane_Lines()) {
            std::stringstream words(line);
            for (std::string w; words >> w;) {
                if (w.find(',') == std::string::npos) continue;
                ++triplets;
                longest = std::max(longest, int(w.size()));
                EXPECT_EQ(std::count(w.begin(), w.end(), ','), 2) << line;
            }
        }
        EXPECT_EQ(triplets, points);
        Press(Id::Symbol_Operators);
        for (const std::string& line : Pane_Lines()) {
            std::stringstream words(line);
            std::string head, number, op, symbol;
            words >> head >> number >> op >> symbol;
            EXPECT_EQ(std::count(op.begin(), op.end(), ','), 2) << line;
            EXPECT_EQ(symbol, "Symbol:") << line;
        }
    }
    EXPECT_GE(longest, 20);  // the widths that filled their fields were met
}

TEST_F(Glyptor_Test, MainRunsTheScriptAndEndsOnClose) {
    Recording_Kit k;
    Glyptor_State st;
    Recording_Kit::Form_Step go;
    go.edits = {{0, Id::Symbol, "P n m a"}};
    go.message = {Form_Message_Kind::Push_Button, Id::Dialog, Id::Go, 0};
    k.form_steps.push_back(go);
    k.form_steps.push_back({{}, {Form_Message_Kind::Close_Request, 0, 0, 0}});
    EXPECT_EQ(Glyptor_Main(k, st), 0);
    EXPECT_EQ(st.current.IT_Number, 62);
    EXPECT_FALSE(k.script_ran_out);
    EXPECT_EQ(k.Form_State(Id::Dialog, Id::Text_Pane), LTCX_UI::Field_State::Read_Only);
}

}  // namespace
}  // namespace Glyptor
