#include "crystal/reflection_conditions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "crystal/reflection_conditions_data.hpp"
#include "crystal/reflections.hpp"

#include "symmetry/space_group_builder.hpp"
#include "test_fixtures.hpp"

using namespace LTCX_Reflections_Utilities;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;

namespace {

using Test_Fixtures::Group;

}  // namespace

// The conditions that textbook groups obey, integral, zonal and serial;
// those implied by the centring are reported as well.
// The textbook groups and the conditions they obey, by number.
struct Textbook_Case {
    const char* group;
    std::vector<int> integral, glide, screw;
};
const std::vector<Textbook_Case>& Textbook_Cases() {
    static const std::vector<Textbook_Case> cases = {
        {"P -1", {}, {}, {}},
        {"P 1 21/c 1", {}, {12}, {44, 48}},  // the c-glide also kills 00l, l odd
        {"I 2 2 2", {4}, {9, 13, 17, 25, 26, 27}, {40, 44, 48}},
        // F: hhl with h and l odd survives, so no diagonal glide appears.
        {"F 2 2 2", {1, 2, 3, 5}, {7, 8, 9, 11, 12, 13, 15, 16, 17}, {40, 44, 48}},
        {"P 61", {}, {}, {52, 53, 54, 55, 56, 57, 58}},
        {"P 31", {}, {}, {53, 54}},
        {"P 41 21 2", {}, {}, {40, 44, 49, 50, 51}},  // 48 is not tested for tetragonal groups
        // Hexagonal axes: h-h0l with l = 2n in its three orientations; 000l
        // with l = 6n passes the l = 2n and l = 3n tests, but -3m is no 6/m.
        {"R -3 c", {6}, {19, 20, 21}, {52, 53, 54}},
        // 0kl: k + l = 4n on all three axial planes; h00: h = 4n.
        {"F d -3 m",
         {1, 2, 3, 5},
         {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51}},
    };
    return cases;
}

TEST(ReflectionConditions, TextbookGroups) {
    for (const auto& c : Textbook_Cases()) {
        const Space_Group_Type g = Group(c.group);
        EXPECT_EQ(Integral_Conditions(g), c.integral) << c.group;
        EXPECT_EQ(Glide_Planes_Conditions(g), c.glide) << c.group;
        EXPECT_EQ(Screw_Axis_Conditions(g), c.screw) << c.group;
    }
}

// The texts of the conditions were transcribed from the printed rows: each
// says a class of reflections and the rule they obey. For every condition
// a textbook group has, each reflection of its class that breaks its rule
// is one the group's operators extinguish.
TEST(ReflectionConditions, EveryTextStatesWhatItsGroupsExtinguish) {
    // "2h" -> {h: 2}: an index of the class or a term of the rule.
    const auto linear = [](std::string text) {
        std::map<char, int> c;
        std::size_t i = 0;
        while (i < text.size()) {
            int sign = 1, factor = 1;
            if (text[i] == '+' || text[i] == '-') sign = text[i++] == '-' ? -1 : 1;
            if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) factor = text[i++] - '0';
            if (i < text.size()) c[text[i++]] += sign * factor;
        }
        return c;
    };
    using Data::Ref_Condition_Rows;
    int checked = 0;
    for (const auto& c : Textbook_Cases()) {
        const Space_Group_Type g = Group(c.group);
        std::vector<int> numbers = c.integral;
        numbers.insert(numbers.end(), c.glide.begin(), c.glide.end());
        numbers.insert(numbers.end(), c.screw.begin(), c.screw.end());
        for (int number : numbers) {
            const std::string row(Ref_Condition_Rows[std::size_t(number - 1)]);
            SCOPED_TRACE(std::string(c.group) + ": " + row);
            const std::size_t close = row.find(')'), colon = row.find(':');
            ASSERT_TRUE(row[0] == '(' && close != std::string::npos && colon != std::string::npos);
            std::istringstream words(row.substr(1, close - 1));
            std::vector<std::map<char, int>> index;
            for (std::string w; words >> w;) index.push_back(linear(w));
            if (index.size() == 4) index.erase(index.begin() + 2);  // (h k i l): i is -(h + k)
            ASSERT_EQ(index.size(), 3u);
            std::string rule = row.substr(close + 1, colon - close - 1);
            rule.erase(std::remove(rule.begin(), rule.end(), ' '), rule.end());
            const bool parity = rule == "h,k,lsameparity";
            const std::size_t eq = rule.find('=');
            ASSERT_TRUE(parity || (eq != std::string::npos && rule.back() == 'n')) << rule;
            const std::map<char, int> lhs = parity ? std::map<char, int>{} : linear(rule.substr(0, eq));
            const int modulus = parity ? 2 : std::atoi(rule.substr(eq + 1).c_str());
            for (int h = -6; h <= 6; ++h)
                for (int k = -6; k <= 6; ++k)
                    for (int l = -6; l <= 6; ++l) {
                        const std::map<char, int> var = {{'h', h}, {'k', k}, {'l', l}, {'0', 0}};
                        const auto value = [&](const std::map<char, int>& f) {
                            int v = 0;
                            for (const auto& [name, factor] : f) v += factor * var.at(name);
                            return v;
                        };
                        const Vec3<int> hkl{value(index[0]), value(index[1]), value(index[2])};
                        if (hkl[0] == 0 && hkl[1] == 0 && hkl[2] == 0) continue;
                        const bool obeys = parity ? (hkl[0] - hkl[1]) % 2 == 0 && (hkl[1] - hkl[2]) % 2 == 0
                                                  : value(lhs) % modulus == 0;
                        if (!obeys) {
                            EXPECT_TRUE(Hkl_Absenti(hkl, g)) << hkl[0] << " " << hkl[1] << " " << hkl[2];
                        }
                        ++checked;
                    }
        }
    }
    EXPECT_GT(checked, 10000);
}

TEST(ReflectionConditions, ReportLines) {
    std::ostringstream out;
    Search_Extinctions_Iunit(Group("P -1"), out);
    EXPECT_EQ(out.str(), "  \n  >>> Integral reflections conditions for centred lattices:\n " +
                             std::string(58, '-') +
                             "\n  \n      =====>>> no general reflection condition\n"
                             "  \n  >>> Zonal reflections conditions for glide planes:\n " +
                             std::string(51, '-') +
                             "\n  \n      =====>>> no zonal reflection condition\n"
                             "  \n  >>> Serial reflections conditions for screw axes:\n " +
                             std::string(51, '-') + "\n  \n      =====>>> no serial reflection condition\n");
    std::ostringstream one;
    Integral_Conditions(Group("I 2 2 2"), &one);
    const std::string line = "     # 4: (h k l)  h+k+l=2n : body centred (I)";
    EXPECT_NE(one.str().find(line + std::string(80 - 36, ' ') + "\n"), std::string::npos) << one.str();
}

TEST(ReflectionConditions, LinesInMemoryMatchTheReport) {
    const Space_Group_Type g = Group("P 41 21 2");
    std::ostringstream out;
    Search_Extinctions_Iunit(g, out);
    std::vector<std::string> expected;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) {
        while (!l.empty() && l.back() == ' ') l.pop_back();
        expected.push_back(l);
    }
    std::vector<std::string> lines(40, "old");
    int n = 0;
    Search_Extinctions_File(g, n, lines);
    ASSERT_EQ(n, int(expected.size()));
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + n), expected);
    EXPECT_EQ(lines[std::size_t(n)], "");
    EXPECT_FALSE(ERR_Refl);
    EXPECT_FALSE(std::filesystem::exists("search_extin_xyx.tmp"));

    // Too little room: what fits, cut to the line length, and the error.
    std::vector<std::string> few(6);
    Search_Extinctions_File(g, n, few, 20);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(few[1], "  >>> Integral refle");
    EXPECT_TRUE(ERR_Refl);
    Init_Err_Refl();
}
