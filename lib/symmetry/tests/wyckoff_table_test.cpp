/*
 * Checks the table of special-position texts in two ways: against a reference file, and by
 * geometry with the operations of each setting. A table key leads through Settings_Row to the Hall
 * symbol of the setting, whose generators are closed into a group, and the texts are read into a
 * matrix and a translation in 24ths that the group then acts on. The tables are globals: the
 * fixture builds both before each of its tests, and the lifecycle test ends with the Wyckoff table
 * built. Lookups return 1-based rows with 0 for a miss, so the code subtracts 1 before indexing.
 */
#include "symmetry/wyckoff_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "math/fixed_text.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "test_operations.hpp"

namespace {

using namespace LTCX_Symmetry_Tables;
using LTCX_Text::Trimmed;
namespace TS = Test_Symmetry;

// The keys and counts of every row in table order, and the rows given in full.
struct Reference {
    // Kept as a vector because the order of the rows is itself compared; the map below is reached
    // by key only.
    std::vector<std::pair<std::string, int>> counts;
    std::map<std::string, std::vector<std::string>> rows;
};

// A file that does not open gives an empty result rather than an error; the size checks in the
// tests then fail instead of passing over nothing.
Reference Read_Reference() {
    Reference ref;
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/wyckoff_reference.txt");
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("count ", 0) == 0) {
            // The number comes before the key because keys contain blanks. In "count 26 P M M M"
            // the number starts at 6, the next blank is at 8, and the key is everything from 9 on.
            const auto blank = line.find(' ', 6);
            ref.counts.emplace_back(line.substr(blank + 1), std::stoi(line.substr(6, blank - 6)));
        } else if (line.rfind("row ", 0) == 0) {
            current = line.substr(4);
            // Indexing creates the entry, so a row without any position lines is still present
            // with an empty list.
            ref.rows[current];
        } else {
            // Any other line is a position of the latest "row" line, so its place in the file
            // gives its index in the table row.
            ref.rows[current].push_back(std::string(LTCX_Text::Stripped(line)));
        }
    }
    return ref;
}

class WyckoffInfo : public ::testing::Test {
  protected:
    void SetUp() override {
        Set_Spgr_Info();
        Set_Wyckoff_Info();
    }
};

int Settings_Row(const std::string& hm) {
    // Both sides are compared at width 12, since table symbols are padded. The result is 1-based,
    // and 0 means that no setting has this symbol.
    for (int n = 1; n <= Num_Spgr_Info; ++n)
        if (Spgr_Info[n - 1].HM_Symbol == LTCX_Text::Fixed_Text(hm, 12)) return n;
    return 0;
}

// Distinct images, modulo the lattice, of a generic point of the position.
int Multiplicity(const TS::Op& position, const std::vector<TS::Op>& group) {
    // Values away from the simple fractions of symmetry elements, so images coincide because the
    // position is special and not because of the parameters chosen.
    const double u[3] = {0.1370, 0.2911, 0.4173};
    double p[3];
    for (int i = 0; i < 3; ++i) {
        // Translations are whole 24ths, which holds the eighths and the sixths exactly: 3/8 is 9
        // and 5/6 is 20.
        p[i] = position.t[i] / 24.0;
        for (int j = 0; j < 3; ++j) p[i] += position.r[i][j] * u[j];
    }
    std::set<std::array<long, 3>> images;
    for (const auto& op : group) {
        std::array<long, 3> key{};
        for (int i = 0; i < 3; ++i) {
            double y = op.t[i] / 24.0;
            for (int j = 0; j < 3; ++j) y += op.r[i][j] * p[j];
            y -= std::floor(y);
            // The remainder joins both ends of the cell: a coordinate that rounding leaves at
            // 0.9999999999 becomes 1000000 and then 0, the same key as an exact 0. Without it one
            // image could be counted twice.
            key[i] = std::lround(y * 1e6) % 1000000;
        }
        images.insert(key);
    }
    return static_cast<int>(images.size());
}

}  // namespace

TEST(WyckoffLifecycle, BuildReleaseAndBuildAgain) {
    Remove_Wyckoff_Info();
    // The second call meets an empty table, so releasing twice has to be harmless.
    Remove_Wyckoff_Info();
    EXPECT_TRUE(Wyckoff_Info.empty());
    EXPECT_EQ(Find_Wyckoff_Info("P M M M"), 0);
    Set_Wyckoff_Info();
    ASSERT_EQ(Wyckoff_Info.size(), 273u);
    // An unchanged address after the next build shows that a table already present is kept.
    // Pointers and references into it stay valid across repeated calls.
    const auto* storage = Wyckoff_Info.data();
    Set_Wyckoff_Info();
    EXPECT_EQ(Wyckoff_Info.data(), storage);
    Remove_Wyckoff_Info();
    Set_Wyckoff_Info();
    EXPECT_EQ(Wyckoff_Info.size(), 273u);
}

TEST_F(WyckoffInfo, KeysAndCountsFollowTheReference) {
    const Reference ref = Read_Reference();
    // Has to stop the test here, because counts is indexed by table row below.
    ASSERT_EQ(ref.counts.size(), 273u);
    int total = 0, empty_rows = 0, previous_row = 0;
    for (int k = 1; k <= Num_Wyckoff_Info; ++k) {
        const auto& w = Wyckoff_Info[k - 1];
        SCOPED_TRACE(w.HM_Symbol);
        EXPECT_EQ(w.HM_Symbol, LTCX_Text::Fixed_Text(ref.counts[k - 1].first, 12));
        EXPECT_EQ(w.Num_Positions, ref.counts[k - 1].second);
        total += w.Num_Positions;
        empty_rows += w.Num_Positions == 0;
        // Every key is a settings key, and rows keep the settings table's order.
        const int row = Settings_Row(std::string(Trimmed(w.HM_Symbol)));
        // Strictly increasing rows rule out three things at once: an unknown key, whose row would
        // be 0, a repeated key, and a key out of order.
        EXPECT_GT(row, previous_row);
        previous_row = row;
        EXPECT_EQ(Find_Wyckoff_Info(w.HM_Symbol), k);
        for (int i = 0; i < Max_Wyckoff_Positions; ++i) {
            EXPECT_EQ(w.Positions[i].size(), 15u);
            // Both directions are tested: texts below the count are filled, and slots from the
            // count on are blank.
            EXPECT_EQ(LTCX_Text::Len_Trim(w.Positions[i]) == 0, i >= w.Num_Positions);
        }
    }
    // Sums over the whole table, so a position lost or added shows here even if the reference was
    // changed in the same way.
    EXPECT_EQ(total, 1783);
    EXPECT_EQ(empty_rows, 13);
}

TEST_F(WyckoffInfo, RowsGivenInFullAreReproduced) {
    const Reference ref = Read_Reference();
    // Without a minimum, a reference with no full rows would let the loop pass without comparing
    // anything.
    EXPECT_GE(ref.rows.size(), 19u);
    for (const auto& [key, texts] : ref.rows) {
        const int k = Find_Wyckoff_Info(key);
        ASSERT_GT(k, 0) << key;
        const auto& w = Wyckoff_Info[k - 1];
        ASSERT_EQ(w.Num_Positions, static_cast<int>(texts.size())) << key;
        for (int i = 0; i < w.Num_Positions; ++i)
            EXPECT_EQ(Trimmed(w.Positions[i]), texts[i]) << key << " " << i + 1;
    }
}

TEST_F(WyckoffInfo, TextsAreCanonicalTriplets) {
    // Components: a constant in [0, 1) as a reduced fraction, a variable term
    // with its sign and a one-digit factor, or a variable term and "+" constant.
    const std::string nonzero = "(1/2|1/3|2/3|1/4|3/4|1/6|5/6|1/8|3/8|5/8|7/8)";
    const std::string v = "-?[2-9]?[xyz]";
    // "-2x+1/3" matches; "x-1/4" does not and has to be written "x+3/4", and "1x" and "x+y" fail
    // too. One variable per component is what On_Position needs to solve for it.
    const std::regex component("^(0|" + nonzero + "|" + v + "|" + v + "\\+" + nonzero + ")$");
    for (const auto& w : Wyckoff_Info) {
        for (int i = 0; i < w.Num_Positions; ++i) {
            const std::string t(Trimmed(w.Positions[i]));
            EXPECT_GE(t.size(), 5u);
            // The slot is 15 wide, but no text may pass 12; the shortest possible one, "0,0,0",
            // has 5.
            EXPECT_LE(t.size(), 12u);
            EXPECT_EQ(t.find(' '), std::string::npos);
            std::vector<std::string> parts;
            std::size_t start = 0;
            // The condition assigns and tests the next comma; the piece after the last comma is
            // added once the loop ends.
            for (std::size_t comma; (comma = t.find(',', start)) != std::string::npos; start = comma + 1)
                parts.push_back(t.substr(start, comma - start));
            parts.push_back(t.substr(start));
            ASSERT_EQ(parts.size(), 3u) << t;
            for (const auto& p : parts)
                EXPECT_TRUE(std::regex_match(p, component)) << w.HM_Symbol << ": " << t;
            // A free parameter is named after the first coordinate it stands in.
            const auto first = [&](char name) {
                for (int k = 0; k < 3; ++k)
                    if (parts[k].find(name) != std::string::npos) return k;
                return -1;
            };
            for (int k = 0; k < 3; ++k) {
                const int at = first("xyz"[k]);
                // Makes the spelling unique: "0,y,y" passes because y first stands in coordinate
                // 1, while "0,x,x" describes the same line and fails. An absent variable gives -1
                // and is allowed.
                EXPECT_TRUE(at == -1 || at == k) << w.HM_Symbol << ": " << t;
            }
        }
    }
}

TEST_F(WyckoffInfo, EveryTextIsASpecialPositionOfItsSetting) {
    // Expanded by the operations of the setting's own Hall symbol, each text
    // has fewer images than the general position, the multiplicity never
    // falls along a row, and no two point positions share an orbit.
    for (const auto& w : Wyckoff_Info) {
        const std::string hm(Trimmed(w.HM_Symbol));
        const int row = Settings_Row(hm);
        ASSERT_GT(row, 0) << hm;
        auto group = TS::Close(*TS::Hall_Generators(Trimmed(Spgr_Info[row - 1].Hall_Symbol)));
        ASSERT_TRUE(group);
        // A general point is fixed by the identity alone and so has one image per operation, which
        // makes the group size its multiplicity.
        const int general = static_cast<int>(group->size());
        int previous = 0;
        std::set<std::set<std::array<int, 3>>> point_orbits;
        for (int i = 0; i < w.Num_Positions; ++i) {
            auto position = TS::Read_Triplet(Trimmed(w.Positions[i]));
            ASSERT_TRUE(position) << hm << " " << w.Positions[i];
            const int m = Multiplicity(*position, *group);
            EXPECT_LT(m, general) << hm << " " << w.Positions[i];
            // Equal values are allowed, as several positions of a row often share a multiplicity.
            EXPECT_GE(m, previous) << hm << " " << w.Positions[i];
            previous = m;
            // A zero matrix means no free parameter, so the position is a single point and its
            // orbit is a finite set that can be compared exactly. Lines and planes are left out.
            if (position->r == TS::Rot{}) {
                std::set<std::array<int, 3>> orbit;
                for (const auto& op : *group) orbit.insert(TS::Mul(op, *position).t);
                // The whole orbit is the key, so two texts that name different points of one orbit
                // collide here although the texts differ.
                EXPECT_TRUE(point_orbits.insert(orbit).second) << hm << " " << w.Positions[i];
            }
        }
    }
}

TEST_F(WyckoffInfo, LookupComparesTheFirstTwelveCharactersExactly) {
    struct Case {
        const char* symbol;
        const char* key;
    };
    // "P 42/N B C:1" fills all twelve characters, so the x's after it are ignored. Case and
    // leading blanks count: "p m m m" and " P M M M" both miss.
    for (auto c : {Case{"P M M M", "P M M M"}, Case{"P M M M             ", "P M M M"},
                   Case{"P 42/N B C:1xxxxxxx", "P 42/N B C:1"}, Case{"R 3:R", "R 3:R"}, Case{"P 1", "P 1"},
                   Case{"p m m m", nullptr}, Case{"P 1 1 2", nullptr}, Case{" P M M M", nullptr},
                   Case{"                    ", nullptr}, Case{"", nullptr}, Case{"unknown", nullptr},
                   Case{"P M 3", nullptr}}) {
        const int k = Find_Wyckoff_Info(c.symbol);
        if (c.key == nullptr) {
            EXPECT_EQ(k, 0) << c.symbol;
        } else {
            // Ends the test on a miss, so the lookups after the loop, which subtract 1 unchecked,
            // are reached only with keys already found.
            ASSERT_GT(k, 0) << c.symbol;
            EXPECT_EQ(Trimmed(Wyckoff_Info[k - 1].HM_Symbol), c.key);
        }
    }
    const auto& p1 = Wyckoff_Info[Find_Wyckoff_Info("P 1") - 1];
    // A row with no positions is still a row: "P 1" is found and has count 0, unlike an unknown
    // symbol, for which the lookup returns 0.
    EXPECT_EQ(p1.Num_Positions, 0);
    EXPECT_EQ(Wyckoff_Info[Find_Wyckoff_Info("R 3:R") - 1].Positions[0], LTCX_Text::Fixed_Text("x,x,x", 15));
    EXPECT_EQ(Wyckoff_Info[Find_Wyckoff_Info("P M M M") - 1].Num_Positions, 26);
}

namespace {

// True when q lies, modulo the lattice, on the line or plane (or at the
// point) that a canonical triplet describes.
bool On_Position(const std::array<double, 3>& q, const TS::Op& position) {
    double u[3] = {0, 0, 0};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if (position.r[i][j] != 0) {
                // Valid because a canonical component holds a single variable, so no other
                // parameter takes part in this row.
                u[j] = (q[i] - position.t[i] / 24.0) / position.r[i][j];
                // The first row that holds the parameter fixes it; later rows have to agree with
                // that value and are tested below.
                break;
            }
    for (int i = 0; i < 3; ++i) {
        double v = q[i] - position.t[i] / 24.0;
        for (int j = 0; j < 3; ++j) v -= position.r[i][j] * u[j];
        // The distance to the nearest integer is used, since coordinates may differ by whole
        // cells; the tolerance takes up rounding in the doubles.
        if (std::abs(v - std::round(v)) > 1e-9) return false;
    }
    return true;
}

}  // namespace

TEST_F(WyckoffInfo, RowsOfOneGroupListTheSamePositions) {
    // A point of position i of one setting, carried into the twin setting by
    // its change of coordinates, lies in position i of the twin.
    using Map = std::array<std::array<double, 4>, 3>;  // x' = M x + m
    // A pure change of origin: the matrix is the identity and only the last column is filled.
    auto shift = [](double a, double b, double c) { return Map{{{1, 0, 0, a}, {0, 1, 0, b}, {0, 0, 1, c}}}; };
    // Takes the hexagonal axis 0,0,z to z,z,z, the x,x,x line of the rhombohedral setting.
    const Map h_to_r = {{{1, 0, 1, 0}, {-1, 1, 1, 0}, {0, -1, 1, 0}}};
    const Map cell = {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, -1, 0}}};
    // From x' = -z, z' = x - z, a second step gives x'' = -z' = -x + z and z'' = x' - z' = -x,
    // which are the rows here.
    const Map cell2 = {{{-1, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}}};  // the change applied twice
    const double q = 0.25, e = 0.125;
    struct Pair {
        const char* from;
        const char* to;
        Map map;
    };
    std::vector<Pair> pairs = {{"P N N N:1", "P N N N", shift(q, q, q)},
                               {"P 4/N N C:1", "P 4/N N C", shift(q, q, q)},
                               {"P B A N:1", "P B A N", shift(q, q, 0)},
                               {"P M M N:1", "P M M N", shift(q, q, 0)},
                               {"P 4/N B M:1", "P 4/N B M", shift(q, q, 0)},
                               {"C C C A:1", "C C C A", shift(0, q, q)},
                               {"P 4/N:1", "P 4/N", shift(-q, q, 0)},
                               {"P 4/N M M:1", "P 4/N M M", shift(-q, q, 0)},
                               {"P 4/N C C:1", "P 4/N C C", shift(-q, q, 0)},
                               {"P 42/N:1", "P 42/N", shift(-q, -q, -q)},
                               {"P N -3:1", "P N -3", shift(-q, -q, -q)},
                               {"P N -3 N:1", "P N -3 N", shift(-q, -q, -q)},
                               {"P N -3 M:1", "P N -3 M", shift(-q, -q, -q)},
                               {"P 42/N B C:1", "P 42/N B C", shift(-q, q, -q)},
                               {"P 42/N N M:1", "P 42/N N M", shift(-q, q, -q)},
                               {"P 42/N M C:1", "P 42/N M C", shift(-q, q, -q)},
                               {"P 42/N C M:1", "P 42/N C M", shift(-q, q, -q)},
                               {"I 41/A:1", "I 41/A", shift(0, -q, -e)},
                               {"I 41/A M D:1", "I 41/A M D", shift(0, q, -e)},
                               {"I 41/A C D:1", "I 41/A C D", shift(0, q, -e)},
                               {"F D D D:1", "F D D D", shift(-e, -e, -e)},
                               {"F D -3:1", "F D -3", shift(-e, -e, -e)},
                               {"F D -3 M:1", "F D -3 M", shift(-e, -e, -e)},
                               {"F D -3 C:1", "F D -3 C", shift(e, e, e)}};
    // A null target stands for the same symbol with ":R" added, which is built in the loop below.
    for (const char* r : {"R 3", "R -3", "R 3 2", "R 3 M", "R 3 C", "R -3 M", "R -3 C"})
        pairs.push_back({r, nullptr, h_to_r});
    const std::vector<std::array<const char*, 3>> triples = {
        {"C 2", "A 2", "I 2"},       {"C M", "A M", "I M"},          {"C 2/M", "A 2/M", "I 2/M"},
        {"P 2/C", "P 2/N", "P 2/A"}, {"P 21/C", "P 21/N", "P 21/A"}, {"C 2/C", "A 2/N", "I 2/A"}};
    for (const auto& t : triples) {
        // The first setting of each triple is the common start: one step leads to the second
        // setting and two steps to the third.
        pairs.push_back({t[0], t[1], cell});
        pairs.push_back({t[0], t[2], cell2});
    }
    int checked = 0;
    for (const auto& pair : pairs) {
        const std::string to = pair.to ? pair.to : std::string(pair.from) + ":R";
        const int a = Find_Wyckoff_Info(pair.from), b = Find_Wyckoff_Info(to);
        ASSERT_GT(a, 0) << pair.from;
        ASSERT_GT(b, 0) << to;
        const auto& wa = Wyckoff_Info[a - 1];
        const auto& wb = Wyckoff_Info[b - 1];
        // Positions are paired by index, so unequal counts would read past the filled slots of one
        // row.
        ASSERT_EQ(wa.Num_Positions, wb.Num_Positions) << to;
        // The group is that of the target setting, because the moved point is already in its
        // coordinates.
        auto group = TS::Close(*TS::Hall_Generators(Trimmed(Spgr_Info[Settings_Row(to) - 1].Hall_Symbol)));
        for (int i = 0; i < wa.Num_Positions; ++i) {
            const auto pa = TS::Read_Triplet(Trimmed(wa.Positions[i]));
            const auto pb = TS::Read_Triplet(Trimmed(wb.Positions[i]));
            ASSERT_TRUE(pa && pb);
            // A generic point of position i of the first setting, then its image.
            const double u[3] = {0.1370, 0.2911, 0.4173};
            double p[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = pa->t[k] / 24.0;
                for (int j = 0; j < 3; ++j) p[k] += pa->r[k][j] * u[j];
            }
            std::array<double, 3> moved{};
            for (int k = 0; k < 3; ++k) {
                moved[k] = pair.map[k][3];
                for (int j = 0; j < 3; ++j) moved[k] += pair.map[k][j] * p[j];
            }
            bool found = false;
            // The change of coordinates may land on another member of the orbit than the one the
            // twin's text names, so each operation is tried until one brings the point onto it.
            for (const auto& op : *group) {
                std::array<double, 3> y{};
                for (int k = 0; k < 3; ++k) {
                    y[k] = op.t[k] / 24.0;
                    for (int j = 0; j < 3; ++j) y[k] += op.r[k][j] * moved[j];
                }
                if (On_Position(y, *pb)) {
                    found = true;
                    break;
                }
            }
            EXPECT_TRUE(found) << pair.from << " -> " << to << ": " << wa.Positions[i] << " / "
                               << wb.Positions[i];
            ++checked;
        }
    }
    // Guards against a table of short or empty rows, with which the loops would pass after few
    // comparisons.
    EXPECT_GT(checked, 250);
}

// A point belongs to a position's orbit when some operation of the group takes
// it onto the position's subspace: the canonical triplet r p + t is a
// projection, so q lies on it exactly when r q + t = q modulo the lattice.
// In P n -3 m the two 24-fold positions of site symmetry ..2 are i =
// (1/2,y,y+1/2) and j = (1/2,y,-y) in the second origin choice (the first
// origin lies at -1/4,-1/4,-1/4 of it); the source once had them swapped.
TEST_F(WyckoffInfo, PnThreeMLettersIAndJ) {
    struct Case {
        const char* key;
        // With y = 5, i is (12,5,5+12) = (12,5,17) and j is (12,5,-5). The first origin choice
        // adds 6 to each coordinate, giving (18,11,23) and (18,11,1).
        TS::Tr i_point, j_point;
    };  // 24ths, y = 5/24
    for (auto c :
         {Case{"P N -3 M", {12, 5, 17}, {12, 5, -5}}, Case{"P N -3 M:1", {18, 11, 23}, {18, 11, 1}}}) {
        const int w = Find_Wyckoff_Info(c.key);
        ASSERT_GT(w, 0) << c.key;
        const auto& row = Wyckoff_Info[std::size_t(w - 1)];
        const int setting = Settings_Row(c.key);
        ASSERT_GT(setting, 0) << c.key;
        auto group = TS::Close(*TS::Hall_Generators(Trimmed(Spgr_Info[setting - 1].Hall_Symbol)));
        ASSERT_TRUE(group);
        auto in_orbit = [&](const TS::Tr& p, char letter) {
            // Positions are stored from letter a on, so 'i' is index 8 and 'j' is index 9.
            auto pos = TS::Read_Triplet(Trimmed(row.Positions[std::size_t(letter - 'a')]));
            for (const auto& g : *group) {
                // The point is carried as an operation with a zero matrix, so composing with g
                // leaves the image of the point in the translation.
                const TS::Op q = TS::Mul(g, TS::Op{TS::Rot{}, p});
                const TS::Op on = TS::Mul(*pos, q);
                if (on.t == q.t) return true;
            }
            return false;
        };
        EXPECT_TRUE(in_orbit(c.i_point, 'i')) << c.key << " " << row.Positions[8];
        // The negative checks matter as much as the positive ones: they show that the points tell
        // the two positions apart.
        EXPECT_FALSE(in_orbit(c.i_point, 'j')) << c.key << " " << row.Positions[9];
        EXPECT_TRUE(in_orbit(c.j_point, 'j')) << c.key << " " << row.Positions[9];
        EXPECT_FALSE(in_orbit(c.j_point, 'i')) << c.key << " " << row.Positions[8];
    }
}
