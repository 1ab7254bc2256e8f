/*
 * Checks the settings table, the generator texts and the reference-book table against one another
 * and against facts worked out here from the symbols. Hall symbols and generator lists are turned
 * into operations by the test helpers and closed to whole groups, which gives group orders, equal
 * groups and the cover of the asymmetric-unit boxes. The tables and the error state are globals
 * shared by all tests, so a test that reads a table builds it first. Rows are counted from 1 here,
 * while the containers count from 0.
 */
#include "symmetry/symmetry_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/symmetry_symbols.hpp"
#include "symmetry/symmetry_tables_data.hpp"
#include "test_operations.hpp"
#include "math/ascii.hpp"

namespace {

using namespace LTCX_Symmetry_Tables;
using LTCX_Text::Trimmed;
namespace TS = Test_Symmetry;

// Row 1 is element 0. There is no range check, so n must lie in 1 to 612 and the table must have
// been built.
const Spgr_Info_Type& Row(int n) { return Spgr_Info[n - 1]; }

// The lifecycle tests release the table, so each test of this fixture asks for it again. When it
// is already there the call keeps the existing storage.
class SpgrInfo : public ::testing::Test {
  protected:
    void SetUp() override { Set_Spgr_Info(); }
};

// First row whose trimmed H-M symbol equals the text, as users search; 0 for none.
int Find_HM(std::string_view hm) {
    // Case, inner blanks and a ":" suffix all count: "P 4/N" passes over row 420, "P 4/N:1", and
    // finds row 421.
    for (int n = 1; n <= Num_Spgr_Info; ++n)
        if (Trimmed(Row(n).HM_Symbol) == hm) return n;
    return 0;
}

// Both sides are raised to upper case, so "-P 2YBC" finds a row written with small letters.
// Trailing blanks are dropped from the table's text but not from the argument, which must come
// without them.
int Find_Hall_Any_Case(std::string_view hall) {
    const std::string wanted = LTCX_String_Utilities::U_Case(hall);
    for (int n = 1; n <= Num_Spgr_Info; ++n)
        if (Trimmed(LTCX_String_Utilities::U_Case(Row(n).Hall_Symbol)) == wanted) return n;
    return 0;
}

// The row a bare number selects: the first of its number, or the next when
// that one carries a ":" (origin choice 1).
int Row_Of_Number(int it) {
    // Number 48 first meets row 283, "P N N N:1", and so gives 284. Number 146 first meets row
    // 498, "R 3", which has no colon, and stays there.
    for (int n = 1; n <= Num_Spgr_Info; ++n)
        if (Row(n).IT_Number == it) return Row(n).HM_Symbol.find(':') == std::string::npos ? n : n + 1;
    return 0;
}

// The number of operations of a point group without its lattice. Element 0 is a filler that makes
// the index count from 1, as PG_Index does; an index outside 1 to 39 gives 0, which no closed
// group can match.
int Point_Group_Order(int pg) {
    static const int order[40] = {0, 1, 2, 2,  2, 4, 4,  4, 4, 4,  8,  4,  4,  8,  8,  8,  8,  8,  16, 3,
                                  6, 6, 6, 12, 6, 6, 12, 6, 6, 12, 12, 12, 12, 12, 24, 12, 24, 24, 24, 48};
    return pg >= 1 && pg <= 39 ? order[pg] : 0;
}

// Lattice points per cell, the factor by which centring multiplies the point-group order. An
// unknown letter gives 0, so the product cannot equal a real group size and the comparison fails.
int Lattice_Points(char lattice) {
    switch (lattice) {
        case 'P':
            return 1;
        case 'A':
        case 'B':
        case 'C':
        case 'I':
            return 2;
        case 'R':
            return 3;
        case 'F':
            return 4;
        default:
            return 0;
    }
}

// A leading minus in a Hall symbol adds the inversion and is not the lattice letter: "-P 2yc"
// gives 'P'.
char Hall_Lattice(const std::string& hall) { return hall[0] == '-' ? hall[1] : hall[0]; }

}  // namespace

// --- lifecycle -----------------------------------------------------------------

TEST(SymTablesLifecycle, BuildTwiceKeepsOneTableAndReleaseMakesItAbsent) {
    Remove_Spgr_Info();
    Remove_Spgr_Info();  // releasing an absent table does nothing
    EXPECT_TRUE(Spgr_Info.empty());
    Set_Spgr_Info();
    ASSERT_EQ(Spgr_Info.size(), 612u);
    // The address is compared as well as the size, because a table thrown away and rebuilt would
    // have 612 rows too.
    const auto* storage = Spgr_Info.data();
    Set_Spgr_Info();
    EXPECT_EQ(Spgr_Info.data(), storage);  // no new storage
    Remove_Spgr_Info();
    EXPECT_TRUE(Spgr_Info.empty());
    Set_Spgr_Info();
    ASSERT_EQ(Spgr_Info.size(), 612u);
    EXPECT_EQ(Trimmed(Row(612).HM_Symbol), "I A 3 D");

    Remove_System_Equiv();
    EXPECT_TRUE(System_Equiv.empty());
    Set_System_Equiv();
    Set_System_Equiv();
    EXPECT_EQ(System_Equiv.size(), 230u);
    Remove_System_Equiv();
    Remove_System_Equiv();
    EXPECT_TRUE(System_Equiv.empty());
    Set_System_Equiv();
}

TEST(SymTablesLifecycle, BuildingLeavesTheErrorStateAlone) {
    std::string gen;
    // No group has number 999, so this raises the error that the builds and the release below must
    // leave untouched, flag and message alike.
    Get_Generators("999", gen);
    ASSERT_TRUE(ERR_SymTables);
    const std::string mess = ERR_SymTables_Mess;
    Set_Spgr_Info();
    Set_System_Equiv();
    Remove_Spgr_Info();
    Set_Spgr_Info();
    EXPECT_TRUE(ERR_SymTables);
    EXPECT_EQ(ERR_SymTables_Mess, mess);
    Init_Err_SymTables();
    EXPECT_FALSE(ERR_SymTables);
    EXPECT_EQ(ERR_SymTables_Mess, std::string(150, ' '));
}

// --- settings table --------------------------------------------------------------

TEST_F(SpgrInfo, FieldsHaveTheirLengthsAndRowsAscendByNumber) {
    // Stops the test if the size is wrong, since the loop below reads rows by index without a
    // check.
    ASSERT_EQ(Spgr_Info.size(), 612u);
    std::set<int> numbers;
    for (int n = 1; n <= Num_Spgr_Info; ++n) {
        const auto& r = Row(n);
        SCOPED_TRACE(n);
        EXPECT_EQ(r.HM_Symbol.size(), 12u);
        EXPECT_EQ(r.Hall_Symbol.size(), 16u);
        EXPECT_EQ(r.Setting_Code.size(), 5u);
        EXPECT_NE(r.HM_Symbol[0], ' ');
        EXPECT_NE(r.Hall_Symbol[0], ' ');
        // A double blank inside a symbol would make it unreachable for a search that compares
        // whole texts with single blanks.
        EXPECT_EQ(Trimmed(r.HM_Symbol).find("  "), std::string_view::npos);
        if (n > 1) {
            EXPECT_GE(r.IT_Number, Row(n - 1).IT_Number);
        }
        numbers.insert(r.IT_Number);
        // The box holds three lower limits and then three upper ones, in 24ths of the cell edge.
        // Each side must have a positive length of at most one edge: row 526 runs from 6 to 30,
        // which is exactly 24.
        for (int k = 0; k < 3; ++k) {
            EXPECT_LT(r.Asu_Box[k], r.Asu_Box[k + 3]);
            EXPECT_LE(r.Asu_Box[k + 3] - r.Asu_Box[k], 24);
        }
    }
    // 230 different whole numbers that start at 1 and end at 230 leave no gap, so each group has
    // at least one row.
    EXPECT_EQ(numbers.size(), 230u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 230);
}

TEST_F(SpgrInfo, FamiliesStandAtTheirRows) {
    struct Case {
        int first, last, it_first, it_last;
    };
    // Each case gives the first and last row of a family with their group numbers. The rows just
    // outside must belong to a lower and a higher number, so a family shifted by one row is caught
    // even where its ends look right.
    for (auto c : {Case{1, 14, 1, 2}, Case{15, 162, 3, 15}, Case{163, 409, 16, 74}, Case{410, 494, 75, 142},
                   Case{495, 526, 143, 167}, Case{527, 553, 168, 194}, Case{554, 612, 195, 230},
                   Case{163, 281, 16, 46}, Case{282, 409, 47, 74}, Case{410, 426, 75, 88}}) {
        EXPECT_EQ(Row(c.first).IT_Number, c.it_first) << c.first;
        EXPECT_EQ(Row(c.last).IT_Number, c.it_last) << c.last;
        if (c.first > 1) {
            EXPECT_LT(Row(c.first - 1).IT_Number, c.it_first) << c.first;
        }
        if (c.last < 612) {
            EXPECT_GT(Row(c.last + 1).IT_Number, c.it_last) << c.last;
        }
    }
}

TEST_F(SpgrInfo, SettingCodeCounts) {
    std::map<std::string, int> count;
    // The counts add up to 612. Comparing whole maps also catches a code that is not in the
    // expected list, because counting it creates an entry of its own.
    for (const auto& r : Spgr_Info) ++count[std::string(Trimmed(r.Setting_Code))];
    const std::map<std::string, int> expected = {
        {"", 219},    {"b", 12},    {"c", 5},     {"a", 5},     {"b1", 21},  {"b2", 16},   {"b3", 16},
        {"c1", 9},    {"c2", 8},    {"c3", 8},    {"a1", 8},    {"a2", 8},   {"a3", 8},    {"-b1", 4},
        {"-b2", 4},   {"-b3", 4},   {"-c1", 2},   {"-c2", 2},   {"-c3", 2},  {"-a1", 2},   {"-a2", 2},
        {"-a3", 2},   {"ba-c", 25}, {"cab", 44},  {"-cba", 23}, {"bca", 44}, {"a-cb", 23}, {"1", 24},
        {"2", 30},    {"1cab", 3},  {"2cab", 3},  {"1bca", 3},  {"2bca", 3}, {"1ba-c", 1}, {"2ba-c", 1},
        {"1-cba", 1}, {"2-cba", 1}, {"1a-cb", 1}, {"2a-cb", 1}, {"H", 7},    {"R", 7}};
    EXPECT_EQ(count, expected);
}

// For "P 42/N B C:1" the suffix goes first, then the lattice letter. The entries "42/N", "B" and
// "C" become "4/m", "m" and "m", which join to "4/mmm".
TEST_F(SpgrInfo, PointGroupIndexFollowsTheSymbol) {
    // Drop the suffix and the lattice letter, the screw digits, read planes
    // as m, keep the non-1 entry of a full monoclinic symbol, and look the
    // result up among the point-group symbols.
    const auto& pg = LTCX_Crystallographic_Symmetry::Point_Group_Symbols;
    for (int n = 1; n <= Num_Spgr_Info; ++n) {
        const auto& r = Row(n);
        std::string hm(Trimmed(r.HM_Symbol));
        if (const auto colon = hm.find(':'); colon != std::string::npos) hm.erase(colon);
        std::vector<std::string> entries;
        // Skips the lattice letter and the blank after it; the stream then splits the rest at
        // blanks.
        std::istringstream in(hm.substr(2));
        for (std::string e; in >> e;) {
            std::string out;
            for (std::size_t i = 0; i < e.size(); ++i) {
                const char c = e[i];
                // A digit right after another digit is the screw part: "21" becomes "2" and "42/N"
                // becomes "4/m". The first digit and one that follows a minus or a slash are kept.
                if (LTCX_Ascii::Is_Digit(c) && i > 0 &&
                    LTCX_Ascii::Is_Digit(e[i - 1]))
                    continue;  // screw digit
                out += std::string("ABCNDM").find(c) != std::string::npos ? 'm' : c;
            }
            entries.push_back(out);
        }
        // "P 1 2/C 1" gives "1", "2/m" and "1", of which "2/m" is kept. A short symbol such as "P
        // 21/C" has a single entry and needs no choice.
        if (r.IT_Number >= 3 && r.IT_Number <= 15 && entries.size() == 3)
            entries = {entries[0] != "1" ? entries[0] : entries[1] != "1" ? entries[1] : entries[2]};
        std::string joined;
        for (const auto& e : entries) joined += e;
        // Spellings that are looked up here before the list is searched. "-3m1", for one, stands
        // in the list at element 41, beyond the 39 entries searched below, and belongs to index
        // 23.
        const std::map<std::string, int> alias = {
            {"321", 21}, {"3m1", 22}, {"-3m1", 23}, {"m3", 36}, {"m3m", 39}};
        // Stays 0 when nothing matches, which differs from any valid index and so shows up as a
        // failure.
        int index = 0;
        if (auto a = alias.find(joined); a != alias.end()) {
            index = a->second;
        } else {
            for (int k = 0; k < 39; ++k)
                if (Trimmed(pg[k]) == joined) index = k + 1;
        }
        // Row 463, group 122 in its F cell, keeps the index of the standard row.
        const int expected = n == 463 ? 16 : index;
        EXPECT_EQ(r.PG_Index, expected) << "row " << n << " " << hm << " -> " << joined;
    }
    EXPECT_EQ(Row(463).PG_Index, 16);
}

// The Laue class is worked out twice, from the point group and from the group number, and the
// stored index must equal both. Rhombohedral axes have classes of their own: "R 3" in row 498
// gives 8, while "R 3:R" in row 499 gives 6.
TEST_F(SpgrInfo, LaueIndexFollowsNumberAndPointGroup) {
    for (int n = 1; n <= Num_Spgr_Info; ++n) {
        const auto& r = Row(n);
        const bool rhombo = r.HM_Symbol.find(":R") != std::string::npos;
        const int p = r.PG_Index, it = r.IT_Number;
        int by_pg = p <= 2    ? 1
                    : p <= 5  ? 2
                    : p <= 10 ? 3
                    : p <= 13 ? 4
                    : p <= 18 ? 5
                    : p <= 20 ? (rhombo ? 6 : 8)
                    : p <= 23 ? (rhombo ? 7 : 9)
                    : p <= 26 ? 10
                    : p <= 29 ? 11
                    : p <= 34 ? 12
                    : p <= 36 ? 13
                              : 14;
        // The number alone does not settle 149 to 167 on hexagonal axes, where two classes are
        // mixed; the point-group index decides there between 9 and 10.
        int by_it = it <= 2     ? 1
                    : it <= 15  ? 2
                    : it <= 74  ? 3
                    : it <= 88  ? 4
                    : it <= 142 ? 5
                    : it <= 148 ? (rhombo ? 6 : 8)
                    : it <= 167 ? (rhombo ? 7 : (p <= 23 ? 9 : 10))
                    : it <= 176 ? 11
                    : it <= 194 ? 12
                    : it <= 206 ? 13
                                : 14;
        EXPECT_EQ(r.Laue_Index, by_pg) << n;
        EXPECT_EQ(r.Laue_Index, by_it) << n;
        EXPECT_GE(r.PG_Index, 1);
        EXPECT_LE(r.PG_Index, 39);
    }
}

TEST_F(SpgrInfo, EveryHallSymbolClosesToAGroupOfTheTabulatedOrder) {
    for (int n = 1; n <= Num_Spgr_Info; ++n) {
        const auto& r = Row(n);
        const std::string hall(Trimmed(r.Hall_Symbol));
        // The generators must be readable before the closure is taken, so each step is asserted in
        // turn and a bad row ends the test with its number and symbol.
        auto gens = TS::Hall_Generators(hall);
        ASSERT_TRUE(gens) << n << " " << hall;
        auto group = TS::Close(*gens);
        ASSERT_TRUE(group) << n << " " << hall;
        // The closed group counts the centred copies. Row 111, "-P 2yc", has a point group of
        // order 4 and one lattice point and gives 4; row 382, "C 2 2 -1bc", gives 8 times 2, or
        // 16.
        EXPECT_EQ(static_cast<int>(group->size()),
                  Point_Group_Order(r.PG_Index) * Lattice_Points(Hall_Lattice(hall)))
            << "row " << n << " " << hall;
    }
}

TEST_F(SpgrInfo, StandardRowsDescribeTheGroupOfTheirGenerators) {
    // The row that a bare number selects is the setting of the generator
    // table: both must give the same operations, origin included.
    Set_IT_Gen();
    for (int it = 1; it <= 230; ++it) {
        std::string gen;
        Get_Generators(std::to_string(it), gen);
        ASSERT_FALSE(ERR_SymTables);
        auto listed = TS::Triplet_List(Trimmed(gen));
        ASSERT_TRUE(listed) << it;
        const auto& r = Row(Row_Of_Number(it));
        auto hall = TS::Hall_Generators(Trimmed(r.Hall_Symbol));
        ASSERT_TRUE(hall);
        // The two sources may choose different generators for the same group, so the closed groups
        // are compared and not the lists.
        EXPECT_EQ(TS::Close(*listed), TS::Close(*hall)) << "IT " << it << " " << r.Hall_Symbol;
    }
}

namespace {

// Points spread over the cell without lying on the planes of 24ths.
std::vector<std::array<double, 3>> Sample_Points(int n) {
    // Each coordinate moves by a fixed step and is wrapped into the cell, which spreads the points
    // evenly and gives the same ones on each run. The steps are a number, its square and its cube.
    // The first point is about (0.319, 0.171, 0.050).
    std::vector<std::array<double, 3>> p;
    const double g1 = 0.8191725133961645, g2 = 0.6710436067037893, g3 = 0.5497004779019703;
    for (int k = 0; k < n; ++k)
        p.push_back({std::fmod(0.5 + g1 * (k + 1), 1.0), std::fmod(0.5 + g2 * (k + 1), 1.0),
                     std::fmod(0.5 + g3 * (k + 1), 1.0)});
    return p;
}

// The value comes in wrapped to the cell, but a box may reach outside it, so the neighbouring
// cells are tried too. With limits 6 and 30, or 0.25 to 1.25, the value 0.1 fails as it stands and
// fits as 1.1. The small margin keeps points on a face from being lost to rounding.
bool In_Box(double v, int lo, int hi) {
    const double eps = 1e-9;
    for (int s = -1; s <= 1; ++s)
        if (v + s >= lo / 24.0 - eps && v + s <= hi / 24.0 + eps) return true;
    return false;
}

// Number of sampled points of the cell with no image inside the box.
int Uncovered(const Spgr_Info_Type& r, const std::vector<std::array<double, 3>>& points) {
    // Both results are read without a test, so the row's Hall symbol must be readable and must
    // close to a group.
    auto group = TS::Close(*TS::Hall_Generators(Trimmed(r.Hall_Symbol)));
    int missing = 0;
    for (const auto& p : points) {
        bool found = false;
        for (const auto& op : *group) {
            double y[3];
            for (int i = 0; i < 3; ++i) {
                // The translation is held in 24ths, the point in fractions of the edge, so the
                // translation is divided before the rotated point is added.
                y[i] = op.t[i] / 24.0;
                for (int j = 0; j < 3; ++j) y[i] += op.r[i][j] * p[j];
                // Wraps into the cell for negative values too: -0.3 becomes 0.7. In_Box needs
                // this, as it tries shifts of one cell at most.
                y[i] -= std::floor(y[i]);
            }
            // Each axis may use its own shift, because whole cell translations along the three
            // axes are independent of each other.
            if (In_Box(y[0], r.Asu_Box[0], r.Asu_Box[3]) && In_Box(y[1], r.Asu_Box[1], r.Asu_Box[4]) &&
                In_Box(y[2], r.Asu_Box[2], r.Asu_Box[5])) {
                found = true;
                break;
            }
        }
        if (!found) ++missing;
    }
    return missing;
}

}  // namespace

TEST_F(SpgrInfo, EveryBoxHoldsAnImageOfEveryPointOfTheCell) {
    // The same 2000 points serve for all rows. This is a sample, so a gap in a box is found when
    // one of the points has all its images outside.
    const auto points = Sample_Points(2000);
    for (int n = 1; n <= Num_Spgr_Info; ++n) EXPECT_EQ(Uncovered(Row(n), points), 0) << "row " << n;
}

TEST_F(SpgrInfo, DerivedBoxesAreAsSmallAsTheirRowsAllow) {
    // The six boxes chosen here: each covers the cell and has at most twice
    // the volume of an asymmetric unit.
    for (int n : {362, 400, 429, 458, 477, 541}) {
        const auto& r = Row(n);
        auto group = TS::Close(*TS::Hall_Generators(Trimmed(r.Hall_Symbol)));
        // The sides are whole numbers of 24ths, so their product is divided by 24 cubed, 13824, to
        // give a fraction of the cell.
        const double volume = (r.Asu_Box[3] - r.Asu_Box[0]) * (r.Asu_Box[4] - r.Asu_Box[1]) *
                              (r.Asu_Box[5] - r.Asu_Box[2]) / (24.0 * 24.0 * 24.0);
        // An asymmetric unit fills one part in group size of the cell, so this is the box volume
        // measured in such units. For 16 operations a box of 1728, an eighth of the cell, gives 2.
        // A box that covers the cell cannot fall below 1.
        const double ratio = volume * static_cast<double>(group->size());
        EXPECT_GE(ratio, 1.0 - 1e-12) << n;
        EXPECT_LE(ratio, 2.0 + 1e-12) << n;
    }
}

TEST_F(SpgrInfo, LookupsTakeTheFirstMatchingRow) {
    struct Case {
        const char* hm;
        int row;
    };
    // The expected row 0 means not found: "P21/C" lacks its blank. "P 1 2/C 1" stands in rows 111
    // and 113, so the search must stop at the first.
    for (auto c :
         {Case{"P 1 2/C 1", 111},   Case{"P 21/C", 126}, Case{"I 1 2 1", 27},  Case{"I 2", 28},
          Case{"F 2/M", 110},       Case{"B 21/C", 128}, Case{"A -1", 9},      Case{"P N N N", 284},
          Case{"P N N N:1", 283},   Case{"R 3", 498},    Case{"R 3:R", 499},   Case{"P 2 21 21", 168},
          Case{"B A M B", 375},     Case{"B B M B", 0},  Case{"P M N B", 348}, Case{"P M N B:1", 349},
          Case{"I C M A", 401},     Case{"P 4/N", 421},  Case{"P 4/N:1", 420}, Case{"C 4 2 21", 429},
          Case{"F 4/M M M", 489},   Case{"P M 3", 560},  Case{"P N -3", 562},  Case{"P21/C", 0},
          Case{"P 42/N B C:1", 478}}) {
        EXPECT_EQ(Find_HM(c.hm), c.row) << c.hm;
    }
    struct HallCase {
        const char* hall;
        int row;
    };
    // The symbols are given in mixed case on purpose. Dropping the minus from "-I 4BW 2AW -1BW"
    // turns a miss into row 493, so the sign has to take part in the comparison.
    for (auto c :
         {HallCase{"-P 2yc", 111}, HallCase{"-P 2YBC", 125}, HallCase{"C 2 2 -1bc", 382},
          HallCase{"A 2 2 -1ac", 386}, HallCase{"B 2 2 -1bc", 390}, HallCase{"-P 2 2 3", 559},
          HallCase{"-I 4BW 2AW -1BW", 0}, HallCase{"I 4BW 2AW -1BW", 493}, HallCase{"P 2BC 2", 168}}) {
        EXPECT_EQ(Find_Hall_Any_Case(c.hall), c.row) << c.hall;
    }
    struct NumberCase {
        int it, row;
    };
    // Group 48 must skip its origin choice 1 and give 284, while 13 gives its first row, 111.
    for (auto c : {NumberCase{13, 111}, NumberCase{26, 183}, NumberCase{48, 284}, NumberCase{50, 289},
                   NumberCase{59, 334}, NumberCase{68, 383}, NumberCase{70, 396}, NumberCase{85, 421},
                   NumberCase{90, 428}, NumberCase{146, 498}, NumberCase{201, 562}}) {
        EXPECT_EQ(Row_Of_Number(c.it), c.row) << c.it;
    }
}

TEST_F(SpgrInfo, QuirksThatCallersRelyOnAreKept) {
    // Row 113 repeats row 111 in every column.
    EXPECT_EQ(Row(113).HM_Symbol, Row(111).HM_Symbol);
    EXPECT_EQ(Row(113).Hall_Symbol, Row(111).Hall_Symbol);
    EXPECT_EQ(Row(113).Asu_Box, Row(111).Asu_Box);
    EXPECT_EQ(Row(113).Setting_Code, Row(111).Setting_Code);
    // Row 375 holds "B A M B"; rows 386 and 388 hold each other's rule boxes.
    EXPECT_EQ(Trimmed(Row(375).HM_Symbol), "B A M B");
    EXPECT_EQ(Row(386).Asu_Box, (std::array<int, 6>{0, 0, 0, 12, 12, 6}));
    EXPECT_EQ(Row(388).Asu_Box, (std::array<int, 6>{0, 0, 0, 12, 6, 12}));
    EXPECT_EQ(Trimmed(Row(457).HM_Symbol), "C -4 B 2");
    EXPECT_EQ(Row(457).PG_Index, 17);
    // Texts that fill their fields, and the double quote of face-diagonal axes.
    EXPECT_EQ(Row(478).HM_Symbol, "P 42/N B C:1");
    EXPECT_EQ(Row(507).Hall_Symbol, "P 32 2c (0 0 -1)");
    EXPECT_EQ(Row(540).Hall_Symbol, "P 64 2c (0 0 -1)");
    EXPECT_EQ(Row(384).Setting_Code, "1ba-c");
    int quoted = 0;
    // The comparison binds before the addition, so each row adds 0 or 1 however many quotes it
    // holds.
    for (const auto& r : Spgr_Info) quoted += r.Hall_Symbol.find('"') != std::string::npos;
    EXPECT_EQ(quoted, 12);
    // Limits outside the cell stay as stored: 30 is 5/4 of the edge.
    EXPECT_EQ(Row(526).Asu_Box, (std::array<int, 6>{6, 6, 6, 30, 30, 18}));
    // Negative limits are kept too: the first side runs from -3 to 9, half an edge that starts
    // below the origin.
    EXPECT_EQ(Row(604).Asu_Box, (std::array<int, 6>{-3, -3, -6, 9, 0, 0}));
}

TEST_F(SpgrInfo, RepeatedSymbolsAreTheOnesDescribed) {
    std::map<std::string, int> hm, hall;
    int hm_repeats = 0, hall_repeats = 0;
    for (int n = 1; n <= Num_Spgr_Info; ++n) {
        // Inserting a symbol that is already a key fails and keeps the earlier row, so n is the
        // row of the repeat. The fields are compared at full width with their suffixes, which
        // keeps "P N N N:1" and "P N N N" apart.
        if (!hm.emplace(Row(n).HM_Symbol, n).second) {
            ++hm_repeats;
            EXPECT_EQ(n, 113);
        }
        // Raised to upper case as in the Hall lookup, so these are the symbols for which a search
        // can reach just the first row. 59 repeats leave 553 different symbols.
        if (!hall.emplace(LTCX_String_Utilities::U_Case(Row(n).Hall_Symbol), n).second) ++hall_repeats;
    }
    EXPECT_EQ(hm_repeats, 1);
    EXPECT_EQ(hall_repeats, 59);
}

// --- generator table -------------------------------------------------------------

TEST(ITGenerators, TextsFollowTheirLayout) {
    std::map<char, int> lattices;
    std::set<std::string> symbols;
    std::size_t longest = 0;
    int centric = 0;
    for (int it = 1; it <= 230; ++it) {
        SCOPED_TRACE(it);
        const std::string text = LTCX_Symmetry_Tables::Data::IT_Generator_Texts[it - 1];
        ASSERT_GE(text.size(), 13u);
        EXPECT_EQ(text.substr(10, 2), ": ");
        longest = std::max(longest, text.size());
        ++lattices[text[0]];
        // The insertion reports whether the symbol is new. Symbols must differ even without regard
        // to case, since the lookup accepts small and capital letters alike.
        EXPECT_TRUE(symbols.insert(LTCX_String_Utilities::U_Case(Trimmed(text.substr(0, 10)))).second);
        const std::string list = text.substr(12);
        auto ops = TS::Triplet_List(list);
        ASSERT_TRUE(ops);
        EXPECT_LE(ops->size(), 7u);
        EXPECT_TRUE(TS::Close(*ops));
        // The inversion at the origin may stand just at the end of the list. The next check also
        // fails for a text such as "-x,-y,-z+1/2", where the same characters occur but do not
        // close the list.
        const bool inversion_last = list.size() >= 8 && list.substr(list.size() - 8) == "-x,-y,-z";
        EXPECT_EQ(list.find("-x,-y,-z") != std::string::npos, inversion_last);
        centric += inversion_last;
        EXPECT_EQ(list == "x,y,z", it == 1);
        EXPECT_EQ(list.find(";-") != std::string::npos, it == 227 || it == 228);
        // Got back through the lookup, by number, as columns 12 to 120.
        std::string gen;
        Get_Generators(std::to_string(it), gen);
        EXPECT_FALSE(ERR_SymTables);
        // The text is filled to 120 columns and taken from its twelfth, which leaves 109. That
        // column is the blank after the colon, so the result starts with a blank. The longest text
        // has 114 characters, so none is cut.
        EXPECT_EQ(gen, LTCX_Text::Fixed_Text(text, 120).substr(11));
    }
    EXPECT_EQ(centric, 92);
    EXPECT_EQ(longest, 114u);
    EXPECT_EQ(lattices,
              (std::map<char, int>{{'P', 149}, {'I', 38}, {'C', 16}, {'F', 16}, {'R', 7}, {'A', 4}}));
}

TEST(ITGenerators, ByNumberAndBySymbol) {
    struct Case {
        const char* spg;
        const char* gen;
    };
    // A number may have leading blanks or a plus sign and ends at a blank or a comma. A symbol may
    // be in small letters and may have trailing blanks.
    for (auto c : {Case{"14", " -x,y+1/2,-z+1/2; -x,-y,-z"}, Case{"   14", " -x,y+1/2,-z+1/2; -x,-y,-z"},
                   Case{"14 and more", " -x,y+1/2,-z+1/2; -x,-y,-z"},
                   Case{"14,3", " -x,y+1/2,-z+1/2; -x,-y,-z"}, Case{"+14", " -x,y+1/2,-z+1/2; -x,-y,-z"},
                   Case{"P 21/c              ", " -x,y+1/2,-z+1/2; -x,-y,-z"},
                   Case{"p 21/c              ", " -x,y+1/2,-z+1/2; -x,-y,-z"}, Case{"P 1", " x,y,z"},
                   Case{"C 2 2 2", " x+1/2,y+1/2,z; -x,-y,z; -x,y,-z"},
                   Case{"C 2 2 2     ", " x+1/2,y+1/2,z; -x,-y,z; -x,y,-z"},
                   Case{"C 2 2 21", " x+1/2,y+1/2,z; -x,-y,z+1/2; -x,y,-z+1/2"},
                   Case{"F d -3 m    ",
                        " x+1/2,y+1/2,z; x+1/2,y,z+1/2;-x+3/4,-y+1/4,z+1/2;-x+1/4,y+1/2,-z+3/4;"
                        "z,x,y;y+3/4,x+1/4,-z+1/2;-x,-y,-z"},
                   Case{"230",
                        " x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; z,x,y; "
                        "y+3/4,x+1/4,-z+1/4; -x,-y,-z"}}) {
        std::string gen;
        Get_Generators(c.spg, gen);
        EXPECT_FALSE(ERR_SymTables) << c.spg;
        // The string starts empty here and therefore comes back with the full 109 columns.
        EXPECT_EQ(gen, LTCX_Text::Fixed_Text(c.gen, 109)) << c.spg;
    }
}

// A string that already has a length keeps it: 120 columns are filled up with blanks, and 10
// columns cut the text in the middle of an operator.
TEST(ITGenerators, GenFitsTheLengthItAlreadyHas) {
    std::string gen(120, '#');
    Get_Generators("14", gen);
    EXPECT_EQ(gen, LTCX_Text::Fixed_Text(" -x,y+1/2,-z+1/2; -x,-y,-z", 120));
    std::string short_gen(10, '#');
    Get_Generators("14", short_gen);
    EXPECT_EQ(short_gen, " -x,y+1/2,");
}

TEST(ITGenerators, FailuresLeaveGenAloneAndSetTheError) {
    const std::string message =
        LTCX_Text::Fixed_Text(" Error in the symbol or number of the space group", 150);
    // Covers numbers out of range or too long for an integer, symbols with a missing or leading
    // blank, text after a whole symbol, parts of symbols, and numbers run together with other
    // characters.
    for (const char* spg : {"0", "231", "-5", "99999999999", "P21/c", " P 21/c", "P 21/c x", "P 2 2",
                            "                    ", "", "X", "14x", "2*14", "C 2 2"}) {
        // A known content shows that a failed call does not write to the output, not even blanks.
        std::string gen = "previous";
        Get_Generators(spg, gen);
        EXPECT_TRUE(ERR_SymTables) << '"' << spg << '"';
        EXPECT_EQ(ERR_SymTables_Mess, message) << spg;
        EXPECT_EQ(gen, "previous") << spg;
    }
}

TEST(ITGenerators, ASuccessClearsTheMessageOfAnEarlierFailure) {
    std::string gen;
    Get_Generators("231", gen);
    ASSERT_TRUE(ERR_SymTables);
    Get_Generators("P 21/c", gen);
    EXPECT_FALSE(ERR_SymTables);
    // The message goes back to 150 blanks, not to an empty string.
    EXPECT_EQ(ERR_SymTables_Mess, std::string(150, ' '));
}

TEST(ITGenerators, WholeSymbolsOnlyAndUniqueIgnoringCase) {
    // A symbol is never matched by a prefix: "P 2" is group 3, "P 4" group 75,
    // "F" nothing.
    struct Case {
        const char* spg;
        int it;
    };
    std::string by_number, by_symbol;
    for (auto c : {Case{"P 2", 3}, Case{"P 4", 75}, Case{"C 2 2 2", 21}, Case{"F", 0}, Case{"P", 0}}) {
        // Emptied before each call because a filled string keeps its own length; both results then
        // have 109 columns and can be compared as they are.
        by_symbol.clear();
        Get_Generators(c.spg, by_symbol);
        if (c.it == 0) {
            EXPECT_TRUE(ERR_SymTables) << c.spg;
            continue;
        }
        EXPECT_FALSE(ERR_SymTables) << c.spg;
        by_number.clear();
        Get_Generators(std::to_string(c.it), by_number);
        EXPECT_EQ(by_symbol, by_number) << c.spg;
    }
}

// --- reference-book table ----------------------------------------------------------

TEST(SystemEquiv, RecordsFollowTheirRules) {
    Set_System_Equiv();
    ASSERT_EQ(System_Equiv.size(), 230u);
    std::string gen;
    for (int it = 1; it <= 230; ++it) {
        const auto& e = System_Equiv[it - 1];
        SCOPED_TRACE(it);
        // Widths are checked before anything reads single columns below, and the comparison at the
        // end of this test relies on them as well.
        EXPECT_EQ(e.SC.size(), 6u);
        EXPECT_EQ(e.ML.size(), 17u);
        EXPECT_EQ(e.KO.size(), 18u);
        EXPECT_EQ(e.BC.size(), 32u);
        EXPECT_EQ(e.ZA.size(), 18u);
        // ML starts in the first column; KO, BC, ZA carry one blank before a
        // text that starts without a sign (KO of 38 to 41 and 57 keep it before "-").
        EXPECT_NE(e.ML[0], ' ');
        for (const std::string* t : {&e.KO, &e.BC, &e.ZA}) {
            // Normally a minus takes the first column itself; in these KO texts the blank stays in
            // front of it.
            const bool keeps = t == &e.KO && (it == 57 || (it >= 38 && it <= 41));
            if (keeps) {
                EXPECT_EQ(t->substr(0, 2), " -");
            } else if ((*t)[0] == ' ') {
                EXPECT_NE((*t)[1], '-') << *t;
                EXPECT_NE((*t)[1], ' ') << *t;
            } else {
                EXPECT_EQ((*t)[0], '-') << *t;
            }
        }
        // Determinants: 1, except KO of the axis-exchanging records, the
        // rhombohedral groups, and BC, which counts the lattice points.
        Get_Generators(std::to_string(it), gen);
        // Read from the centring translations among the generators. The order of the tests
        // matters: an F list begins with the same translation as a C list, so it is first set to 2
        // and then raised to 4 by its second translation.
        int lattice_points = 1;
        {
            const std::string list(Trimmed(gen));
            if (list.find("x+1/2,y+1/2,z+1/2;") != std::string::npos) lattice_points = 2;
            // Position 1 is the first operator, after the leading blank. Asking for that place
            // keeps "-x+1/2,y+1/2,z" further on, which contains the same characters, from passing
            // for a centring translation.
            if (list.find("x+1/2,y+1/2,z;") == 1 || list.find("x,y+1/2,z+1/2;") == 1) lattice_points = 2;
            if (list.find("x+1/2,y,z+1/2;") != std::string::npos) lattice_points = 4;
            if (list.find("x+1/3,y+2/3,z+2/3") != std::string::npos) lattice_points = 3;
        }
        const bool rhombo = lattice_points == 3;
        const bool exchanges = it == 26 || it == 30 || it == 62 || it == 63 || it == 64;
        struct Field {
            const std::string* text;
            int det;
        };
        // The determinant is the ratio of the two cell volumes, with a minus when the axes change
        // hand. In record 70 the rows of BC are (1,1,1), (-1,-1,1) and (1,-1,-1), whose
        // determinant is 4, the lattice points of an F cell.
        for (auto f : {Field{&e.ML, 1},
                       Field{&e.KO, rhombo      ? 3
                                    : exchanges ? -1
                                                : 1},
                       Field{&e.BC, lattice_points}, Field{&e.ZA, rhombo ? 3 : 1}}) {
            auto op = TS::Read_Triplet(Trimmed(*f.text));
            ASSERT_TRUE(op) << *f.text;
            EXPECT_EQ(TS::Determinant(op->r), f.det) << *f.text;
        }
    }
    EXPECT_EQ(Trimmed(System_Equiv[0].SC), "C1_1");
    // Compared without trimming, as this text fills its 32 columns and the ML text below its 17.
    // Element 69 is group 70.
    EXPECT_EQ(System_Equiv[69].BC, " x+y+z-15/8,-x-y+z+5/8,x-y-z+5/8");
    EXPECT_EQ(System_Equiv[69].ML, "x-7/8,y-7/8,z-7/8");
    EXPECT_EQ(Trimmed(System_Equiv[141].KO), " x,y-1/4,z-9/8");
    EXPECT_EQ(Trimmed(System_Equiv[229].SC), "O10_h");
    // These groups share the texts of group 146. The fields have fixed widths, so equal joined
    // strings mean that each field is equal.
    for (int it : {148, 155, 160, 161, 166, 167})
        EXPECT_EQ(System_Equiv[it - 1].KO + System_Equiv[it - 1].BC + System_Equiv[it - 1].ZA +
                      System_Equiv[it - 1].ML,
                  System_Equiv[145].KO + System_Equiv[145].BC + System_Equiv[145].ZA + System_Equiv[145].ML);
}

// --- symbol lists ------------------------------------------------------------------

TEST(SymmetrySymbols, ListsHoldFiveCharacterEntries) {
    using namespace LTCX_Crystallographic_Symmetry;
    for (auto s : Laue_Class_Symbols) EXPECT_EQ(s.size(), 5u);
    for (auto s : Point_Group_Symbols) EXPECT_EQ(s.size(), 5u);
    // Elements count from 0 and the stored indices from 1, so "-3 R" is Laue index 6 and "32" is
    // point-group index 21. Element 41 lies past the 39 that the settings table uses.
    EXPECT_EQ(Trimmed(Laue_Class_Symbols[5]), "-3 R");
    EXPECT_EQ(Trimmed(Point_Group_Symbols[20]), "32");
    EXPECT_EQ(Trimmed(Point_Group_Symbols[41]), "-3m1");
}
