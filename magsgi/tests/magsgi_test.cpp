// Scripted runs of the Magsgi menu on the committed database.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "magnetic/magnetic_database.hpp"
#include "magnetic/magnetic_database_report.hpp"
#include "magnetic/magnetic_family.hpp"
#include "magsgi/magsgi.hpp"
#include "math/symmetry_text.hpp"
#include "symmetry/symmetry_records.hpp"
#include "math/tests/process_scratch.hpp"

namespace fs = std::filesystem;
using namespace LTCX_Magnetic_Database;

namespace {

fs::path Repo_Data() { return fs::path(KORVEL_TEST_DATA).parent_path().parent_path().parent_path() / "data"; }

struct Run_Output {
    int rc = -1;
    std::string out, results;
};

class MagsgiRun : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("KORVEL", Repo_Data().string().c_str(), 1);
        dir_ = LTCX_Testing::Scratch_Path("magsgi_test");
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
        MagDB_Mxmymz_Symbols = false;
        Read_Magnetic_Data();
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
        MagDB_Mxmymz_Symbols = false;
    }
    // The answers after the notation question; pauses do not read.
    Run_Output Script(const std::string& answers, const std::string& notation = "1") {
        std::istringstream in(notation + "\n" + answers);
        std::ostringstream captured;
        auto* saved = std::cout.rdbuf(captured.rdbuf());
        Magsgi::Magsgi_State s;
        s.in = &in;
        s.out = &std::cout;
        s.no_wait = true;
        Run_Output r;
        r.rc = Magsgi::Magsgi_Main(s);
        std::cout.rdbuf(saved);
        r.out = captured.str();
        std::ifstream f(Magsgi::Results_File_Name);
        std::stringstream ss;
        ss << f.rdbuf();
        r.results = ss.str();
        return r;
    }
    static std::string Report(int g, const std::string& setting = "", bool direct = true, const char* d = "BNS") {
        std::ostringstream o;
        if (setting.empty()) {
            write_magnetic_data(g, &o);
        } else {
            LTCX_Math::Mat3<float> m{};
            LTCX_Math::Vec3<float> v{};
            LTCX_String_Utilities::Get_Transf(setting, m, v);
            write_magnetic_data(g, &o, m, v, direct, d);
        }
        return o.str();
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
    fs::path dir_, old_;
};

}  // namespace

TEST_F(MagsgiRun, MenuAnswersAndEndOfInput) {
    // " 3" selects look-up 3, "03" and "9" are errors; the end of input ends the run.
    const Run_Output r = Script(" 3\n55.4.444\n\n03\n9\n");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(Count(r.out, " => Error in the previous command ..."), 2);
    ASSERT_NE(MagDB_Tables(), nullptr);
    int g = 0;
    for (int i = 1; i <= MagDB_Num_Groups && !g; ++i)
        if (MagDB_OG_Number_Parts(1, i) == 55 && MagDB_OG_Number_Parts(2, i) == 4 &&
            MagDB_OG_Number_Parts(3, i) == 444)
            g = i;
    ASSERT_GT(g, 0);
    EXPECT_EQ(r.results, Report(g));
    EXPECT_EQ(Count(r.out, " => Enter a new OG setting"), 1);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);  // not a terminal: no clearing
}

TEST_F(MagsgiRun, LabelTypedWithABlankIsNotFound) {
    const Run_Output r = Script("3\n55. 4.444\n\n");
    EXPECT_NE(r.out.find(" => The Kasmer (OG) number: 55. 4.444 is not correct! "), std::string::npos);
    EXPECT_NE(r.out.find(" => Error in the previous command ..."), std::string::npos);
    EXPECT_TRUE(r.results.empty());
}

TEST_F(MagsgiRun, SerialNumbersAtBothEnds) {
    // The last and the first OG serial numbers, and one past the last.
    const Run_Output r = Script("1\n1651\n\n1\n1\n\n1\n1652\n\n");
    int last = 0, first = 0;
    for (int i = 1; i <= MagDB_Num_Groups; ++i) {
        if (MagDB_OG_Number_Parts(3, i) == 1651) last = i;
        if (MagDB_OG_Number_Parts(3, i) == 1) first = i;
    }
    ASSERT_GT(last, 0);
    ASSERT_GT(first, 0);
    EXPECT_EQ(r.results, Report(last) + Report(first));
    EXPECT_NE(r.out.find(" => The number of the Shubnikov group should be between 1 and 1651!"), std::string::npos);
}

TEST_F(MagsgiRun, SettingsAppliedRefusedOrSkipped) {
    // BNS 14.75 is P2_1/c, group 82 of the database order.
    const int g = 82;
    ASSERT_EQ(MagDB_BNS_Number(g), "14.75");
    const Run_Output r = Script(
        "5\n14.75\na,b,c;0,0,1/2\n\n"      // empty direction: direct
        "5\n14.75\na,b,c;0,0,1/2\n d\n"    // leading blank: inverse
        "5\n14.75\na,b,c\n"                // too short: refused, no setting
        "5\n14.75\n2a,b,c;0,0,0\n"         // determinant 2
        // A piece that does not read: refused, never origin (0,0,0).
        "5\n14.75\nb,c,a;1e39,0,0\n"
        "5\n14.75\nb,c,a;nan,0,0\n"
        "5\n14.75\nb,c,a;0,0,1/x\n"
        "5\n14.75\nb,c,2^a;0,0,0\n");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.results, Report(g) + Report(g, "a,b,c;0,0,1/2", true) + Report(g) +
                             Report(g, "a,b,c;0,0,1/2", false) + Report(g) + Report(g) + Report(g) + Report(g) +
                             Report(g) + Report(g));
    EXPECT_EQ(Count(r.out, " => The transformation matrix should have a determinant equal to ONE!"), 1);
    EXPECT_EQ(Count(r.out, " => The setting a,b,c cannot be read: a setting is a matrix and an origin"), 1) << r.out;
    for (const char* text : {"b,c,a;1e39,0,0", "b,c,a;nan,0,0", "b,c,a;0,0,1/x", "b,c,2^a;0,0,0"})
        EXPECT_EQ(Count(r.out, std::string(" => The setting ") + text + " cannot be read:"), 1) << text << r.out;
    EXPECT_EQ(Count(r.out, " => Is this a direct transform (d) or the inverse (i)?: "), 2);
}

// A setting split over two lines is said at its first, never taken as no
// setting; a line of blanks and tabs is an empty answer at every prompt,
// as an empty line is, so the answers after it keep their places.
TEST_F(MagsgiRun, SplitAnswersAndBlankAndTabLines) {
    const int g = 82;  // BNS 14.75, P2_1/c
    const Run_Output split = Script("5\n14.75\nb,c,a;0,0,\n0\n");
    EXPECT_EQ(Count(split.out, " => The setting b,c,a;0,0, cannot be read: a setting is a matrix and an origin"), 1)
        << split.out;
    EXPECT_EQ(split.results, Report(g));
    struct Case {
        const char* with_tabs;
        const char* plain;
    };
    for (const Case c : {Case{"5\n14.75\n \t \n\n7\n14\n\t\n", "5\n14.75\n\n\n7\n14\n\n"},
                         Case{"6\n2\n \t\n5\n14.75\n\n", "6\n2\n\n5\n14.75\n\n"},
                         Case{"5\n14.75\nb,c,a;0,0,1/2\n\t \n", "5\n14.75\nb,c,a;0,0,1/2\n\n"}}) {
        const Run_Output a = Script(c.with_tabs), b = Script(c.plain);
        EXPECT_EQ(a.rc, b.rc) << c.plain;
        EXPECT_EQ(a.results, b.results) << c.plain;
        EXPECT_EQ(Count(a.out, "Group Number:"), Count(b.out, "Group Number:")) << c.plain;
        EXPECT_EQ(a.out.find("No space group has the symbol"), std::string::npos) << a.out;
    }
}

TEST_F(MagsgiRun, DamagedNumbersAreSaidNeverTakenInPart) {
    // Look-up 1 and the family lists take one whole number, all of the
    // answer: 2.5 was group 2 of a list, 12x5 and nan a silent question again.
    struct Case { const char* answers; const char* said; };
    for (const Case c : {Case{"1\n12x5\n", " => The answer 12x5 is no whole number"},
                         Case{"1\nnan\n", " => The answer (no finite number) is no whole number"},
                         Case{"1\n2.5\n", " => The answer 2.5 is no whole number"},
                         Case{"1\n1e-45\n", " => The answer 1e-45 is no whole number"},
                         Case{"6\n2.5\n\n", " => The answer 2.5 is no whole number"},
                         Case{"7\n2,5\n\n", " => The answer 2,5 is no whole number"},
                         Case{"7\ninf\n\n", " => The answer (no finite number) is no whole number"},
                         Case{"6\n2147483648\n\n", " => The answer 2147483648 is no whole number"},
                         Case{"6\nP2_1/q\n\n", " => No space group has the symbol P2_1/q"},
                         Case{"7\n231\n\n", " => No magnetic group has the family number 231"},
                         Case{"2.5\n", " => The option 2.5 is none of 0 to 8"}}) {
        const Run_Output r = Script(c.answers);
        EXPECT_NE(r.out.find(c.said), std::string::npos) << c.answers << r.out;
        EXPECT_EQ(Count(r.out, "Group Number:"), 0) << c.answers;
        EXPECT_TRUE(r.results.empty()) << c.answers;
    }
    // A whole number written as a real is that number.
    EXPECT_EQ(Count(Script("7\n14.0\n\n").out, " BNS: 14.75 "), 1);
    const Run_Output x = Script("", "x");
    EXPECT_NE(x.out.find(" => The answer x is neither 1 nor 2: the operators are written u,v,w"), std::string::npos);
}

TEST_F(MagsgiRun, NotationAnswer) {
    Script("", " 2");
    EXPECT_FALSE(MagDB_Mxmymz_Symbols);
    Script("", "2");
    EXPECT_TRUE(MagDB_Mxmymz_Symbols);
}

TEST_F(MagsgiRun, HexagonalFamilySetsTheAxesFlag) {
    Script("4\nP6_3/mmc\n\n");
    EXPECT_TRUE(LTCX_Crystallographic_Symmetry::Hex_Axes);
    Script("4\nP2_1/c\n\n");
    EXPECT_FALSE(LTCX_Crystallographic_Symmetry::Hex_Axes);
}

TEST_F(MagsgiRun, FamilyListsAndTypeFourTransformations) {
    const Run_Output r = Script("7\n14\nP2_1/c\n231\n\n6\n1\n\n8\n");
    // BNS family 14 is 14.75 to 14.84, twice (by number and by symbol).
    for (int k = 75; k <= 84; ++k) EXPECT_EQ(Count(r.out, " BNS: 14." + std::to_string(k) + " "), 2) << k;
    EXPECT_EQ(Count(r.out, "  #  10 -> Group Number:   91"), 2);
    // OG family 1: 1.1.1 P1, 1.2.2 P11', 1.3.3 P_2s1.
    EXPECT_NE(r.out.find("  OG: 1.3.3        P_2s1"), std::string::npos);
    // 517 groups of type 4 in all.
    EXPECT_EQ(Count(r.out, "  BNS:"), 517);
    EXPECT_TRUE(r.results.empty());
}

TEST(MagneticFamily, TypeCountsByCrystalSystem) {
    setenv("KORVEL", Repo_Data().string().c_str(), 1);
    Read_Magnetic_Data();
    ASSERT_FALSE(ERR_MagDB);
    // 230 ordinary, 230 grey, 674 black-white of the first kind, 517 of the second.
    std::array<int, 5> total{};
    for (int g = 1; g <= MagDB_Num_Groups; ++g) ++total[MagDB_Group_Type(g)];
    EXPECT_EQ(total, (std::array<int, 5>{0, 230, 230, 674, 517}));
    // Triclinic: P1, P11', P_S1, P-1, P-11', P-1', P_S-1.
    std::array<int, 5> tri{};
    for (int g = 1; g <= 7; ++g) ++tri[MagDB_Group_Type(g)];
    EXPECT_EQ(tri, (std::array<int, 5>{0, 2, 2, 1, 2}));
    EXPECT_EQ(Family_Number("P2_1/c"), 14);
    EXPECT_EQ(Family_Number(" 14 "), 14);
    EXPECT_FALSE(Family_Number("P2_1/q").has_value());
    EXPECT_EQ(Family_Groups(14, Family_Side::BNS).size(), 10u);
    EXPECT_EQ(OG_BNS_Transformation_Text(1), "");
}
