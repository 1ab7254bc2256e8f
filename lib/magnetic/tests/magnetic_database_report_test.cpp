/*
 * Checks the text that write_magnetic_data, list_magnetic_data and dump_magnetic_data produce for
 * magnetic space groups. The fixture loads the shipped database once for the suite and puts two
 * global display flags back to false around each test. One test reduces reports and a stored
 * pymatgen reference to flat lists of normalised items and compares them in order; the others look
 * for literal pieces of text, so column widths and blanks matter. Groups are looked up by BNS
 * number, which keeps the tests free of hard-coded ordering numbers. A test that releases the
 * tables has to load them again before it ends.
 */
#include "magnetic/magnetic_database_report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "magnetic/magnetic_database.hpp"
#include "math/fixed_text.hpp"
#include "math/symmetry_text.hpp"
#include "symmetry/symmetry_records.hpp"

using namespace LTCX_Magnetic_Database;
using LTCX_Math::Mat3;
using LTCX_Math::Vec3;
namespace fs = std::filesystem;

namespace {

// Climbs four levels from the test data folder and enters data. weakly_canonical folds the ".."
// parts away, so the value given to KORVEL is a plain path.
fs::path Repo_Data() {
    return fs::weakly_canonical(fs::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / ".." / "data");
}

// Sets KORVEL just for the duration of the read. The tables stay loaded afterwards, so the tests
// themselves do not depend on the variable.
void Read_Database() {
    const char* old = std::getenv("KORVEL");
    // The value is copied before setenv, because the storage getenv points to may change once the
    // variable is overwritten.
    const std::string saved = old ? old : "";
    setenv("KORVEL", Repo_Data().string().c_str(), 1);
    Read_Magnetic_Data();
    // A variable that was unset is removed again and not left as an empty string, which getenv
    // would report as defined.
    if (old)
        setenv("KORVEL", saved.c_str(), 1);
    else
        unsetenv("KORVEL");
}

// Shares one loaded database between the tests below. SetUpTestSuite runs once, so tests must
// leave the tables loaded; the flags are globals and are reset for each test.
class MagneticReport : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Read_Database(); }
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs against tables that
        // were not read.
        ASSERT_NE(MagDB_Tables(), nullptr) << ERR_MagDB_Mess;
        MagDB_Mxmymz_Symbols = false;
        LTCX_Crystallographic_Symmetry::Hex_Axes = false;
    }
    // Repeats the reset of SetUp, so tests outside this fixture in the same program do not inherit
    // a changed flag, even after a failed assertion.
    void TearDown() override {
        MagDB_Mxmymz_Symbols = false;
        LTCX_Crystallographic_Symmetry::Hex_Axes = false;
    }
};

// Linear search over the ordering numbers 1 to MagDB_Num_Groups. It returns 0 when nothing
// matches, which is outside the valid range and is what the reference test asserts against.
int Group_Of(const std::string& bns) {
    for (int g = 1; g <= MagDB_Num_Groups; ++g)
        if (MagDB_BNS_Number(g) == bns) return g;
    return 0;
}

// Collects the report in a string. Arguments left out are passed on as nullopt, so the defaults of
// write_magnetic_data are exercised and not imitated here.
std::string Report(int num, std::optional<Mat3<float>> m = std::nullopt,
                   std::optional<Vec3<float>> p = std::nullopt, std::optional<bool> direct = std::nullopt,
                   std::optional<std::string_view> setting = std::nullopt) {
    std::ostringstream out;
    write_magnetic_data(num, &out, m, p, direct, setting);
    return out.str();
}

// The report with Lun absent, as written to standard output.
std::string Report_To_Stdout(int num, std::optional<Mat3<float>> m = std::nullopt,
                             std::optional<Vec3<float>> p = std::nullopt) {
    ::testing::internal::CaptureStdout();
    // The null stream selects standard output, which also changes the layout: operators then go
    // four to a line and lattice translations lose their component columns.
    write_magnetic_data(num, nullptr, m, p);
    return ::testing::internal::GetCapturedStdout();
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Brings both ways of writing a moment to one form, character by character: "(0,y,0;0,v,0)"
// becomes "(0,y,0;0,my,0)". Every u, v or w is replaced, so it must be given position text and not
// whole report lines.
std::string Moment_Letters(std::string s) {
    std::string out;
    for (char c : s)
        out += c == 'u'   ? std::string("mx")
               : c == 'v' ? std::string("my")
               : c == 'w' ? std::string("mz")
                          : std::string(1, c);
    return out;
}

std::string Trim(const std::string& s) {
    // A blank string gives npos here and is returned as empty, since substr would throw for that
    // start. Len_Trim counts from the start of the string, hence the subtraction: "  ab " has a =
    // 2 and a trimmed length of 4, leaving 2 characters.
    const auto a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, LTCX_Text::Len_Trim(s) - a);
}

// A translation "1/2,1/2,0" (or the F8.4 components of the report) as text
// with four decimals, so both sources compare alike.
std::string Translation_Key(const std::vector<float>& t) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(4);
    // Negative zero compares equal to 0.0f and is replaced by plain zero; otherwise it would print
    // as "-0.0000" and differ from the same translation in the other source.
    for (float x : t) s << (x == 0.0f ? 0.0f : x) << " ";
    return s.str();
}

// A setting text ("(0,0,0; 2b,c,a)" or "c,2a,b;0,0,0") as its matrix and
// origin. pymatgen writes the columns of the stored BNS-OG matrix as the
// new basis vectors, the report (like every setting text of the symmetry
// routines) its rows: the reference's matrix is compared transposed.
std::string Transform_Key(const std::string& text, bool columns) {
    Mat3<float> m{};
    Vec3<float> o{};
    LTCX_String_Utilities::Get_Transf(text, m, o);
    EXPECT_FALSE(LTCX_String_Utilities::ERR_String) << text;
    std::vector<float> values;
    // The nine entries are listed row by row, or column by column when columns is set, and are
    // followed by the origin. Comparing numbers and not text makes different spellings of one
    // setting agree.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) values.push_back(columns ? m[j][i] : m[i][j]);
    return Translation_Key(values) + "; " + Translation_Key({o[0], o[1], o[2]});
}

// Turns "1/2,1/3,0" into 0.5, 0.3333 and 0. A part without a slash is read as a plain number;
// std::stof throws on a part that is not numeric, which fails the test.
std::vector<float> Fractions(const std::string& text) {
    std::vector<float> v;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        const auto slash = part.find('/');
        v.push_back(slash == std::string::npos
                        ? std::stof(part)
                        : std::stof(part.substr(0, slash)) / std::stof(part.substr(slash + 1)));
    }
    return v;
}

// The items of the report in the order of the reference: operators,
// lattice translations (BNS without the three unit ones), sites and
// positions per description.
std::vector<std::string> Report_Items(const std::string& text, bool positions_only,
                                      const std::string& only_desc = "") {
    std::vector<std::string> items;
    std::string sect, desc;
    std::vector<std::string> bns_lat;
    std::istringstream in(text);
    // Captures the run of non-blank characters after "#  n:". It is applied repeatedly to a line,
    // so it works for one operator per line as well as for several.
    static const std::regex op_re(R"(#\s*\d+:\s+(\S+))");
    for (std::string line; std::getline(in, line);) {
        if (Has(line, "OG-BNS transformation: (") && !positions_only) {
            items.push_back("transform " + Transform_Key(line.substr(line.find('(')), false));
        } else if (Has(line, "Number of") && Has(line, "operators")) {
            sect = "op", desc = Has(line, " OG ") ? "og" : "bns";
        } else if (Has(line, "lattice translations")) {
            sect = "lat", desc = Has(line, " OG ") ? "og" : "bns";
        } else if (Has(line, "Wyckoff positions")) {
            sect = "pos", desc = Has(line, " OG ") ? "og" : "bns";
        } else if (Has(line, "Wyckoff site #")) {
            // Needs no test of positions_only, because site lines belong to the positions. The
            // item is the last word: "Wyckoff site #  1:    2   2e" gives "bns_site 2e".
            if ((!only_desc.empty() && desc != only_desc)) continue;
            items.push_back(desc + "_site " + line.substr(line.find_last_of(' ') + 1));
        } else if (line.rfind("   #", 0) == 0) {
            if ((positions_only && sect != "pos") || (!only_desc.empty() && desc != only_desc)) continue;
            if (sect == "op") {
                for (std::sregex_iterator it(line.begin(), line.end(), op_re), end; it != end; ++it)
                    items.push_back(desc + "_op " + (*it)[1].str());
            } else if (sect == "lat") {
                // The components are the last three columns of eight characters, 24 in all. This
                // needs a report written to a stream, because the layout for standard output has
                // no such columns.
                std::istringstream nums(line.substr(line.size() - 24));
                std::vector<float> t(3);
                nums >> t[0] >> t[1] >> t[2];
                if (desc == "bns") {
                    // The first three BNS translations are the unit vectors and are counted but
                    // not emitted, so centring vectors appear from the fourth on. OG translations
                    // are all kept, as they can differ from unit vectors.
                    bns_lat.push_back(Translation_Key(t));
                    if (bns_lat.size() > 3) items.push_back("bns_lat " + bns_lat.back());
                } else {
                    items.push_back("og_lat " + Translation_Key(t));
                }
            } else if (sect == "pos") {
                // Cuts at the first colon, the one after the position number, then removes the
                // padding before the text.
                items.push_back(desc + "_pos " + Moment_Letters(Trim(line.substr(line.find(':') + 1))));
            }
        }
    }
    return items;
}

// Reads the reference into one item list per BNS number. Blank lines and "#" lines are skipped,
// and "group" lines choose the list that later lines go to. A file that cannot be opened gives an
// empty map, which the caller catches with its minimum of 20 groups.
std::map<std::string, std::vector<std::string>> Reference() {
    std::ifstream in(fs::path(KORVEL_TEST_DATA) / "magdb_report_pymatgen.txt");
    std::map<std::string, std::vector<std::string>> groups;
    std::string current;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("group ", 0) == 0) {
            std::istringstream w(line.substr(6));
            w >> current;
            // Creates the entry at once, so a group without items is still compared and not
            // silently left out.
            groups[current];
            continue;
        }
        // Transformations and translations go through the same key functions as the report, so
        // fractions such as 1/3 and the printed 0.3333 compare alike.
        if (line.rfind("transform ", 0) == 0) line = "transform " + Transform_Key(line.substr(10), false);
        if (line.find("_lat ") != std::string::npos) {
            const auto sp = line.find(' ');
            line = line.substr(0, sp) + " " + Translation_Key(Fractions(line.substr(sp + 1)));
        }
        groups[current].push_back(line);
    }
    return groups;
}

// Reports a difference in length and then only the first differing item. One missing entry shifts
// those after it, and listing each of them would bury the cause.
void Expect_Same_Items(const std::vector<std::string>& ours, const std::vector<std::string>& ref,
                       const std::string& what) {
    EXPECT_EQ(ours.size(), ref.size()) << what;
    for (std::size_t i = 0; i < std::min(ours.size(), ref.size()); ++i)
        if (ours[i] != ref[i]) {
            ADD_FAILURE() << what << " item " << i << ": " << ours[i] << " | reference " << ref[i];
            return;
        }
}

// With this matrix the axes stay as they are, so a test can pass both arguments of a change of
// setting and see the effect of the origin alone.
const Mat3<float> Unit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

}  // namespace

// Operators (label, translation, prime), lattice translations, sites and
// positions of both descriptions against pymatgen's formatter.
TEST_F(MagneticReport, DescriptionsMatchAnIndependentFormatter) {
    const auto reference = Reference();
    ASSERT_GE(reference.size(), 20u);
    for (const auto& [bns, ref] : reference) {
        const int g = Group_Of(bns);
        ASSERT_GT(g, 0) << bns;
        const int it = MagDB_BNS_Number_Parts(1, g);
        // Space groups 143 to 194 are the trigonal and hexagonal ones. The flag is a global, so it
        // is set anew for each group; a value left from the previous one would select the wrong
        // axes.
        LTCX_Crystallographic_Symmetry::Hex_Axes = it >= 143 && it <= 194;
        std::vector<std::string> ours = Report_Items(Report(g), false);
        // The default report of a type-4 group gives positions for the BNS description only. The
        // OG positions come from a second report, filtered to positions so that operators and
        // translations are not counted twice, and are appended last to match the order of the
        // reference.
        if (MagDB_Group_Type(g) == 4) {
            const auto og =
                Report_Items(Report(g, std::nullopt, std::nullopt, std::nullopt, "OG"), true, "og");
            ours.insert(ours.end(), og.begin(), og.end());
        }
        Expect_Same_Items(ours, ref, bns);

        // The compact listing shows the same positions.
        std::ostringstream list;
        list_magnetic_data(g, list);
        std::vector<std::string> listed, ref_pos;
        std::istringstream in(list.str());
        // Changes once, at the first heading marked "(OG)", and stays set, because the listing
        // puts the OG part after the BNS part.
        bool og = false;
        for (std::string line; std::getline(in, line);) {
            if (Has(line, "(OG)")) og = true;
            // Picks out position lines by punctuation: an operator such as "(1|0,0,0)" has no
            // semicolon, and a transformation such as "(0,0,0; 2a,b,c)" has a blank after it.
            if (line.rfind("(", 0) == 0 && Has(line, ";") && !Has(line, "; "))
                listed.push_back((og ? "og_pos " : "bns_pos ") + Moment_Letters(line));
        }
        for (const auto& r : ref)
            if (Has(r, "_pos ")) ref_pos.push_back(r);
        Expect_Same_Items(listed, ref_pos, bns + " listing");
    }
}

// Covers six kinds of report: types 1 to 3 in standard and other settings, and type 4 for BNS and
// OG in both. Strings that must be absent matter as much as those present, since they show that a
// part was left out.
TEST_F(MagneticReport, OutlineOfEveryCase) {
    const int p2 = Group_Of("3.1"), pa2 = Group_Of("3.4");
    // The rows select b, c and a in turn and the origin is a quarter along a, which the reports
    // spell "(1/4,0,0; b,c,a)".
    const Mat3<float> m{{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
    const Vec3<float> p{0.25f, 0, 0};
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> present, absent;
    };
    // The order counts: later checks refer to these entries by index, with the two cases of types
    // 1 to 3 first and the four of type 4 after them.
    const std::vector<Case> cases = {
        {"type 1-3 standard",
         Report(p2),
         {"   Common BNS-OG Description \n", "   Number of operators:   2\n",
          "  Number of lattice translations:   3\n", "  Number of Wyckoff positions:   5\n",
          "   Wyckoff site #  1:    2   2e\n"},
         {"Opechowski", "non-standard", "OG-BNS"}},
        {"type 1-3 non-standard",
         Report(p2, m, p),
         {"   Common BNS/OG Description in non-standard setting \n",
          "   The operators are transformed from the standard setting to: (1/4,0,0; b,c,a)\n",
          "  Number of Wyckoff positions:   5\n"},
         {"Number of operators", "lattice translations", "Opechowski"}},
        {"type 4 standard BNS",
         Report(pa2),
         {"       OG-BNS transformation: (0,0,0; 2a,b,c)\n", "   Belov-Neronova-Smirnova Description \n",
          "   Number of BNS operators:   4\n", "  Number of BNS Wyckoff positions:   5\n",
          "   Opechowski-Guccione Description \n", "   Number of OG operators:   4\n",
          "  Number of OG lattice translations:   3\n"},
         {"Number of OG Wyckoff", "non-standard"}},
        {"type 4 standard OG",
         Report(pa2, std::nullopt, std::nullopt, std::nullopt, "OG"),
         {"   Number of BNS operators:   4\n", "   Opechowski-Guccione Description \n",
          "  Number of OG Wyckoff positions:   5\n"},
         {"BNS Wyckoff"}},
        {"type 4 non-standard BNS",
         Report(pa2, m, p, true, "BNS"),
         {"   Belov-Neronova-Smirnova Description in non-standard setting \n",
          "  Number of BNS Wyckoff positions:   5\n"},
         {"Opechowski", "Number of BNS operators", "OG-BNS"}},
        {"type 4 non-standard OG",
         Report(pa2, m, p, true, "OG"),
         {"   Opechowski-Guccione Description in a non-standard setting \n",
          "   The operators are transformed from the standard setting to: (1/4,0,0; b,c,a)\n",
          "  Number of OG Wyckoff positions:   5\n"},
         {"Belov", "BNS Wyckoff"}},
    };
    for (const Case& c : cases) {
        // rfind with position 0 tests for a prefix without searching the rest of the text.
        EXPECT_TRUE(c.text.rfind(" \n\n Group Ordering Number (BNS): ", 0) == 0) << c.name;
        for (const auto& s : c.present) EXPECT_TRUE(Has(c.text, s)) << c.name << ": " << s;
        for (const auto& s : c.absent) EXPECT_FALSE(Has(c.text, s)) << c.name << ": " << s;
    }
    // Type-4 reports end with a closing write.
    for (std::size_t i = 2; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].text.substr(cases[i].text.size() - 3), "  \n") << cases[i].name;

    // The heading: 98 characters of group texts, numbers as stored.
    EXPECT_TRUE(Has(cases[2].text,
                    "      Magnetic Group Symbols: " +
                        LTCX_Text::Fixed_Text("BNS:" + LTCX_Text::Fixed_Text("3.4", 12) + " P_a2", 34) +
                        LTCX_Text::Fixed_Text(" OG:" + LTCX_Text::Fixed_Text("3.4.11", 12) + " P_2a2", 34) +
                        "\n"));
    // The choice is read without case; for types 1 to 3 it changes nothing;
    // a change of setting needs both the matrix and the origin.
    EXPECT_EQ(Report(pa2, std::nullopt, std::nullopt, std::nullopt, "og"), cases[3].text);
    EXPECT_EQ(Report(pa2, m, p, true, "og"), cases[5].text);
    EXPECT_EQ(Report(pa2, m, p, true, "bns"), cases[4].text);
    // The group is of type 1 and has one common description, so asking for OG has to give the same
    // bytes as asking for nothing.
    EXPECT_EQ(Report(p2, std::nullopt, std::nullopt, std::nullopt, "OG"), cases[0].text);
    EXPECT_EQ(Report(p2, m), cases[0].text);
    EXPECT_EQ(Report(p2, std::nullopt, p), cases[0].text);
}

TEST_F(MagneticReport, ListsWithoutAUnitGoFourOrThreeToALine) {
    // P2: two operators on one line closed by the list's closing write; the
    // three lattice translations without components, left open and ended
    // by the closing write before the positions.
    const std::string p2 = Report_To_Stdout(Group_Of("3.1"));
    // Each operator is right-aligned in 25 columns: 16 blanks before the 9 characters of
    // "(1|0,0,0)", 15 before the 10 of "(2y|0,0,0)".
    EXPECT_TRUE(Has(p2, "   Number of operators:   2\n   #  1: " + std::string(16, ' ') +
                            "(1|0,0,0)   #  2: " + std::string(15, ' ') +
                            "(2y|0,0,0)  \n  Number of lattice translations:   3\n"));
    EXPECT_TRUE(
        Has(p2,
            "   #  1:             ( 1,0,0)   #  2:             (0, 1,0)   #  3:             (0,0, 1)  \n"
            "  Number of Wyckoff positions:   5\n"));
    // With a unit: one translation per line with its components.
    EXPECT_TRUE(Has(Report(Group_Of("3.1")), "   #  1:             ( 1,0,0)      1.0000  0.0000  0.0000\n"));

    // Eight operators: two full lines, then the list's closing write alone.
    const std::string grey = Report_To_Stdout(Group_Of("10.43"));
    // The search starts at the count line, so the four reads below give that line, the two lines
    // of operators and the closing line. Eight operators fill exactly two lines of four, which
    // leaves the closing write on a line of its own.
    const auto at = grey.find("   Number of operators:   8\n");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(grey.substr(at));
    std::string count, l1, l2, l3;
    std::getline(in, count), std::getline(in, l1), std::getline(in, l2), std::getline(in, l3);
    EXPECT_TRUE(Has(l1, "#  4:") && !Has(l1, "#  5:")) << l1;
    EXPECT_TRUE(Has(l2, "#  8:")) << l2;
    EXPECT_EQ(l3, "  ");

    // Positions: three to a line.
    const std::string pos = p2.substr(p2.find("Wyckoff site #  1:"));
    std::istringstream pin(pos);
    std::string site, first;
    std::getline(pin, site), std::getline(pin, first);
    EXPECT_TRUE(Has(first, "#  2:") && !Has(first, "#  3:")) << first;
}

TEST_F(MagneticReport, ChangeOfSetting) {
    const int pa2 = Group_Of("3.4");
    // An origin shift of -1/4 along a: BNS positions are brought into the
    // cell, OG positions keep their translation.
    const Vec3<float> p{0.25f, 0, 0};
    const std::string bns = Report(pa2, Unit, p, true, "BNS");
    const std::string og = Report(pa2, Unit, p, true, "OG");
    // The position at 0 moves to 0 - 1/4 = -1/4, and adding one cell gives 3/4.
    EXPECT_TRUE(Has(bns, ": (3/4,y,0;0,v,0)\n")) << bns;
    // The OG text keeps -1/4 and is right-aligned in 35 columns; "(-1/4,y,0;0,v,0)" takes 16 of
    // them.
    EXPECT_TRUE(Has(og, ": " + std::string(35 - 16, ' ') + "(-1/4,y,0;0,v,0)\n")) << og;

    // The direct transformation (M, q) and the inverse one given as
    // (M^-1, -P^-1 q), P = M^T, are the same change: the same report, setting
    // line included. (This once paired (M, q) with (M^-1, -q), which holds
    // only for a pure basis change or a pure shift.) P^-1 q = (3/4, 1/4, 0).
    const Mat3<float> m{{{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1}}};
    // The matrix above has determinant 1/4 + 1/4 = 1/2, so its inverse has whole entries and
    // determinant 2.
    const Mat3<float> m_inv{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}};
    // With the transposed matrix, whose inverse has rows (1,1,0) and (-1,1,0), q gives 1/4 + 1/2 =
    // 3/4 and -1/4 + 1/2 = 1/4. The inverse call below passes both negated.
    const Vec3<float> q{0.25f, 0.5f, 0};
    for (const char* setting : {"BNS", "OG"}) {
        const int g = Group_Of("18.20");
        const std::string direct = Report(g, m, q, true, setting);
        EXPECT_EQ(direct, Report(g, m_inv, Vec3<float>{-0.75f, -0.25f, 0}, false, setting)) << setting;
        // A centring change written in exact fractions, not rounded.
        EXPECT_TRUE(Has(direct, "standard setting to: (1/4,1/2,0; a/2+b/2,-a/2+b/2,c)\n")) << direct;
        // This is how the axes would read if the halves were cut to whole numbers.
        EXPECT_FALSE(Has(direct, "(1/4,1/2,0; 0,0,c)"));
    }

    // A singular change writes nothing and is reported.
    const Mat3<float> singular{{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}};
    ::testing::internal::CaptureStdout();
    // Two equal rows make the determinant zero. Standard output is captured as well, to show that
    // the failure is reported through the error variables and not printed.
    const std::string text = Report(pa2, singular, p);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(text, "");
    EXPECT_TRUE(ERR_MagDB);
    EXPECT_EQ(Trim(ERR_MagDB_Mess), "=> Inversion Matrix Failed in: write_magnetic_data!");
    // A NaN compares unequal to everything, zero included, so a plain test for a zero determinant
    // would not stop it. The infinite origin below checks the shift in the same way.
    Mat3<float> bad = Unit;
    bad[1][2] = std::nanf("");
    EXPECT_EQ(Report(pa2, bad, p), "");
    EXPECT_TRUE(ERR_MagDB);
    EXPECT_EQ(Report(pa2, Unit, Vec3<float>{0, INFINITY, 0}), "");
    EXPECT_TRUE(ERR_MagDB);
}

TEST_F(MagneticReport, MomentFormPositionsAreWrittenWhole) {
    MagDB_Mxmymz_Symbols = true;
    // The matrix mixes a and b, and the origin is given in eighths, so the transformed coordinates
    // become long sums with fractions.
    const Mat3<float> m{{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}};
    const std::string text = Report(Group_Of("18.20"), m, Vec3<float>{0.125f, 0.25f, 0.375f}, true, "OG");
    EXPECT_TRUE(Has(text, " x,y,z mx,my,mz +1\n")) << text;
    std::istringstream in(text.substr(text.find("Number of OG Wyckoff")));
    std::size_t longest = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("   #", 0) != 0) continue;
        const std::string pos = Trim(line.substr(line.find(':') + 1));
        longest = std::max(longest, pos.size());
        EXPECT_TRUE(pos.ends_with(" +1") || pos.ends_with(" -1")) << pos;
        // The moment part reads back as a triplet.
        Mat3<float> mm;
        // Takes the text between the first and the last blank. In "x,y,z mx,my,mz +1" these are at
        // 5 and 14, which leaves the 8 characters "mx,my,mz".
        LTCX_String_Utilities::Get_Mat_From_Symb(
            pos.substr(pos.find(' ') + 1, pos.rfind(' ') - pos.find(' ') - 1), mm, "xyz");
    }
    // Positions of the other form are padded to 35 characters. A longer one here shows that this
    // form is not cut to that width.
    EXPECT_GT(longest, 35u);
}

TEST_F(MagneticReport, BadNumberOrUnreadDatabaseWritesNothing) {
    // Zero and a negative number lie below the range, and 1652 is one past the last group. The
    // three writers share one stream, so a single comparison shows that none of them wrote.
    for (int num : {0, -3, 1652}) {
        std::ostringstream out;
        write_magnetic_data(num, &out);
        dump_magnetic_data(num, out);
        list_magnetic_data(num, out);
        EXPECT_EQ(out.str(), "") << num;
        EXPECT_TRUE(ERR_MagDB) << num;
        EXPECT_TRUE(Has(ERR_MagDB_Mess, std::to_string(num))) << ERR_MagDB_Mess;
    }
    // With the tables gone a valid number must fail too, again without output.
    Release_Magnetic_Tables();
    std::ostringstream out;
    write_magnetic_data(1, &out);
    EXPECT_TRUE(ERR_MagDB);
    list_magnetic_data(1, out);
    EXPECT_EQ(out.str(), "");
    // Needed for the tests that follow: the suite loads the database once, and SetUp fails when
    // the tables are missing.
    Read_Database();
    ASSERT_FALSE(ERR_MagDB);
    write_magnetic_data(1, &out);
    // A successful report leaves the error flag clear after the earlier failures.
    EXPECT_FALSE(ERR_MagDB);
}

TEST_F(MagneticReport, DumpAndListRecords) {
    const int pa2 = Group_Of("3.4");
    std::ostringstream list;
    list_magnetic_data(pa2, list);
    const std::string l = list.str();
    // Fixes the start of the listing byte for byte up to the first operator; the checks after it
    // look for single headings further on.
    EXPECT_TRUE(l.rfind("Group Number:" + std::string(3, ' ') + std::to_string(pa2) +
                            " BNS:3.4 P_a2  OG:3.4.11 P_2a2\nGroup Type:    4\n(0,0,0; 2a,b,c)\n# Operators: "
                            "  4\n(1|0,0,0)\n",
                        0) == 0)
        << l;
    EXPECT_TRUE(Has(l, "# Wyckoff sites:   5\nWyckoff site #  1:    4   4e\n(x,y,z;u,v,w)\n"));
    EXPECT_TRUE(Has(l, "# Operators (OG) :   4\n"));
    EXPECT_TRUE(Has(l, "# Lattice vectors (OG):   3\n( 2,0,0)\n"));
    EXPECT_TRUE(Has(l, "# Wyckoff sites (OG):   5\n"));

    std::ostringstream dump;
    dump_magnetic_data(pa2, dump);
    const std::string d = dump.str();
    // The dump has no headings. Each record starts with a blank, and texts are padded to fixed
    // widths: 34 for the group symbols, 30 for an operator and 35 for a position.
    EXPECT_TRUE(
        d.rfind(" " + std::to_string(pa2) + "\n 4\n " +
                    LTCX_Text::Fixed_Text("BNS:" + LTCX_Text::Fixed_Text("3.4", 12) + " P_a2", 34) + "\n " +
                    LTCX_Text::Fixed_Text(" OG:" + LTCX_Text::Fixed_Text("3.4.11", 12) + " P_2a2", 34) +
                    "\n (0,0,0; 2a,b,c)\n 4\n " + LTCX_Text::Fixed_Text("(1|0,0,0)", 30) + "\n",
                0) == 0)
        << d;
    EXPECT_TRUE(Has(d, "\n 5\n 4 4 e\n " + LTCX_Text::Fixed_Text("(x,y,z;u,v,w)", 35) + "\n"));

    // A group of type 1 to 3: no transformation and no OG part.
    std::ostringstream list1, dump1;
    list_magnetic_data(Group_Of("3.1"), list1);
    dump_magnetic_data(Group_Of("3.1"), dump1);
    EXPECT_FALSE(Has(list1.str(), "(OG)"));
    // A semicolon followed by a blank occurs in a transformation but not in a position, so its
    // absence shows that no transformation was listed.
    EXPECT_FALSE(Has(list1.str(), "; "));
    const std::string d1 = dump1.str(), l1 = list1.str();
    // The dump gives the number, type and both group texts records of their own.
    EXPECT_EQ(std::count(d1.begin(), d1.end(), '\n'), std::count(l1.begin(), l1.end(), '\n') + 2);
}
