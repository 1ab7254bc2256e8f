// Chemical formulas by table.
#include <gtest/gtest.h>

#include "pairwell/pairwell_job.hpp"

namespace Pairwell {
namespace {

TEST(Formula, TableOfCases) {
    struct Case {
        const char* formula;
        std::vector<std::pair<std::string, float>> entries;
        int distinct;
    } cases[] = {
        {"Ca(OH)2", {{"Ca", 1}, {"O", 2}, {"H", 2}}, 3},
        {"(NH4)2(SO4)", {{"N", 2}, {"H", 8}, {"S", 1}, {"O", 4}}, 4},
        {"(NH4)2SO4", {{"N", 2}, {"H", 8}, {"S", 1}, {"O", 4}}, 4},
        {"CH3COOH", {{"C", 1}, {"H", 3}, {"C", 1}, {"O", 1}, {"O", 1}, {"H", 1}}, 3},
        {"Mg0.5Fe0.5SiO3", {{"Mg", 0.5f}, {"Fe", 0.5f}, {"Si", 1}, {"O", 3}}, 4},
        {"Fe2O3", {{"Fe", 2}, {"O", 3}}, 2},
        {"NACL", {{"N", 1}, {"A", 1}, {"C", 1}, {"L", 1}}, 4},
        {"O0.3333333", {{"O", 0.3333f}}, 1},
        {"", {}, 0},
    };
    for (const auto& c : cases) {
        std::vector<Formula_Entry> e;
        int n = -1;
        std::string message;
        ASSERT_TRUE(Parse_Chemical_Formula(c.formula, e, n, message)) << c.formula << message;
        ASSERT_EQ(e.size(), c.entries.size()) << c.formula;
        for (std::size_t k = 0; k < e.size(); ++k) {
            EXPECT_EQ(e[k].Symbol, c.entries[k].first) << c.formula;
            EXPECT_FLOAT_EQ(e[k].Amount, c.entries[k].second) << c.formula;
        }
        EXPECT_EQ(n, c.distinct) << c.formula;
    }
}

TEST(Formula, BadFormulasAreRefused) {
    for (const char* f : {"2H2O", "Fe1.2.3", "Fe.O", "Na+Cl", "H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H"}) {
        std::vector<Formula_Entry> e;
        int n = 0;
        std::string message;
        EXPECT_FALSE(Parse_Chemical_Formula(f, e, n, message)) << f;
        EXPECT_FALSE(message.empty()) << f;
    }
}

TEST(Formula, SplitIntoFields) {
    std::vector<std::string> f;
    Split_Into_Fields("(NH4)2(SO4)", "()", f);
    EXPECT_EQ(f, (std::vector<std::string>{"", "NH4", "2", "SO4"}));
    Split_Into_Fields("a\\(b(c", "()", f);
    EXPECT_EQ(f, (std::vector<std::string>{"a(b", "c"}));
    Split_Into_Fields("   ", "()", f);
    EXPECT_TRUE(f.empty());
}

}  // namespace
}  // namespace Pairwell
