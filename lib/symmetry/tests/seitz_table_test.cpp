// The closure by rotation numbers against the general closure: the same
// operators in the same order wherever it answers, and no answer where a
// rotation is unknown or holds two translations.
#include "symmetry/seitz_table.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace LTCX_Crystallographic_Symmetry;
using namespace LTCX_Crystallographic_Symmetry::Seitz;

namespace {

const std::vector<Tr24> P{{0, 0, 0}};
const std::vector<Tr24> I{{0, 0, 0}, {12, 12, 12}};
const std::vector<Tr24> R{{0, 0, 0}, {16, 8, 8}, {8, 16, 16}};
const std::vector<Tr24> F{{0, 0, 0}, {0, 12, 12}, {12, 0, 12}, {12, 12, 0}};

Mat3<int> Matrix(const Known_Rotations::Entries& e) {
    Mat3<int> m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = e[static_cast<std::size_t>(3 * i + j)];
    return m;
}

// The identity and the generators, translations canonical, repeats dropped.
std::vector<Op24> Start(const std::vector<Op24>& gens, const std::vector<Tr24>& centring) {
    std::vector<Op24> table{{Identity(), {0, 0, 0}}};
    for (const Op24& g : gens) {
        bool added = false;
        Add(table, g, centring, 192, added);
    }
    return table;
}

struct Outcome {
    bool known = false, general = false;
    std::vector<Op24> by_number, by_index;
};
Outcome Both(const std::vector<Op24>& gens, const std::vector<Tr24>& centring) {
    Outcome o;
    o.by_number = Start(gens, centring);
    o.by_index = o.by_number;
    const std::size_t ngen = o.by_number.size() - 1;
    o.known = Close_Known(o.by_number, ngen, centring, 192);
    o.general = Close_With<Table_Index<>>(o.by_index, ngen, centring, 192);
    return o;
}

TEST(Close_Known, Same_Operators_In_The_Same_Order_As_The_General_Closure) {
    // Generators drawn from the known rotations with translations in 24ths;
    // most draws close to no finite group modulo the centring and are left
    // to the general closure, the others must agree entry by entry.
    const Known_Rotations& known = Known_Rotation_Table();
    std::mt19937 rng(158);
    std::uniform_int_distribution<int> pick(0, known.count - 1), step(0, 3), count(1, 3);
    int answered = 0;
    for (const auto* centring : {&P, &I, &R, &F})
        for (int trial = 0; trial < 400; ++trial) {
            std::vector<Op24> gens;
            for (int k = count(rng); k > 0; --k)
                gens.push_back({Matrix(known.m[static_cast<std::size_t>(pick(rng))]),
                                {6 * step(rng), 6 * step(rng), 6 * step(rng)}});
            const Outcome o = Both(gens, *centring);
            if (!o.known) continue;
            ++answered;
            ASSERT_TRUE(o.general);
            ASSERT_EQ(o.by_number.size(), o.by_index.size());
            for (std::size_t k = 0; k < o.by_index.size(); ++k) ASSERT_TRUE(o.by_number[k] == o.by_index[k]) << k;
        }
    EXPECT_GT(answered, 200);
}

TEST(Close_Known, Leaves_To_The_General_Closure_What_It_Cannot_Tell) {
    const Mat3<int> four_z{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    const Mat3<int> three_x_hex{{{1, 0, 0}, {0, 0, -1}, {0, 1, -1}}};
    const Mat3<int> two_x{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
    struct Case {
        const char* what;
        std::vector<Op24> gens;
        std::vector<Tr24> centring;
        bool general;  // whether the general closure closes it
    };
    const std::vector<Case> cases = {
        // A centring given as a generator: the identity with two translations.
        {"pure translation", {{Identity(), {12, 12, 0}}, {two_x, {0, 0, 0}}}, P, true},
        // A four-fold on cubic axes with a three-fold on hexagonal ones: an
        // infinite group, whose products leave the known rotations.
        {"mixed bases", {{four_z, {0, 0, 0}}, {three_x_hex, {0, 0, 0}}}, P, false},
        // Centring vectors that are no group (twice 1/3 is not among them).
        {"centring no group", {{two_x, {0, 0, 0}}}, {{0, 0, 0}, {8, 0, 0}}, true},
        // A rotation outside -1..1.
        {"large entries", {{Mat3<int>{{{1, 2, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}}}, P, false},
        // The square of the four-fold meets the two-fold given with another
        // translation: found only while closing.
        {"second translation found", {{four_z, {0, 0, 0}}, {Mat3<int>{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {12, 0, 0}}},
         P, true},
    };
    for (const Case& c : cases) {
        const Outcome o = Both(c.gens, c.centring);
        EXPECT_FALSE(o.known) << c.what;
        EXPECT_EQ(o.general, c.general) << c.what;
        EXPECT_EQ(o.by_number.size(), Start(c.gens, c.centring).size()) << c.what << ": table untouched";
    }
    // A centring group listed with its null vector last is still one.
    const Outcome last = Both({{four_z, {0, 0, 0}}, {two_x, {0, 0, 12}}}, {{12, 12, 12}, {0, 0, 0}});
    ASSERT_TRUE(last.known);
    ASSERT_TRUE(last.general);
    ASSERT_EQ(last.by_number.size(), last.by_index.size());
    for (std::size_t k = 0; k < last.by_index.size(); ++k) EXPECT_TRUE(last.by_number[k] == last.by_index[k]) << k;
}

TEST(Known_Rotations, Holohedries_Closed_And_Negatives_Paired) {
    const Known_Rotations& known = Known_Rotation_Table();
    // m-3m (48) and three 6/mmm (24 each) sharing the identity, the inversion
    // and the two-folds and mirrors along their common axes.
    EXPECT_GE(known.count, 48);
    EXPECT_LE(known.count, Known_Rotations::Max);
    for (int a = 0; a < known.count; ++a) {
        const std::uint8_t minus = known.minus[static_cast<std::size_t>(a)];
        ASSERT_NE(minus, Known_Rotations::None) << a;
        EXPECT_EQ(known.minus[minus], a);
        // R times -1 is -R.
        const std::uint8_t inversion = known.Id(Negated(Identity()));
        EXPECT_EQ(known.mul[static_cast<std::size_t>(a)][inversion], minus);
        // Every one a crystallographic rotation, its axis code kept.
        const Mat3<int> r = Matrix(known.m[static_cast<std::size_t>(a)]);
        EXPECT_NE(Axes_Rotation(r), 0) << a;
        EXPECT_EQ(known.axes[static_cast<std::size_t>(a)], Axes_Rotation(r)) << a;
    }
}

}  // namespace
