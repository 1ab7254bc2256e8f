/*
 * Checks the reflection routines (absences, multiplicities, lists of equivalents, choice of the
 * asymmetric unit) against a second calculation made straight from the symmetry operators, then
 * against cases worked by hand. Groups are built from symbols, the orbit of each index triple
 * comes from Point_Orbit, and the library results are compared with that orbit as sets. The later
 * tests cover what such a sweep misses: short output arrays, indices at the limits of an int,
 * other axis settings and printed text. The error state ERR_Refl outlives a call, so tests that
 * read it call Init_Err_Refl first.
 */
#include "crystal/reflections.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/reciprocal_asu.hpp"
#include "test_reflections.hpp"
#include "math/fixed_text.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Reflections_Utilities;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;

namespace {

Space_Group_Type Group(std::string_view symbol) {
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g);
    return g;
}

using Hkl = std::array<int, 3>;
// Turns a vector into a std::array, whose lexicographic order lets it be the key of a std::set.
Hkl Key(const Vec3<int>& v) { return {v[0], v[1], v[2]}; }

using Test_Reflections::Point_Orbit;

// An operator that maps h onto itself multiplies the structure factor by the phase of h.t, so a
// fraction in h.t forces it to zero. For a screw axis along b with t = (0,1/2,0), (0,1,0) gives
// 0.5 and is absent, while (0,2,0) gives 1 and is present.
bool Absent_By_Phases(const Vec3<int>& h, const Space_Group_Type& g) {
    for (const auto& op : g.SymOp) {
        bool fixed = true;
        for (int j = 0; j < 3; ++j) {
            int kj = 0;
            // The index is a row vector, so the sum runs over the rows of R. Summing over columns
            // would apply the transposed matrix, which is a different operation in hexagonal axes.
            for (int i = 0; i < 3; ++i) kj += h[i] * op.Rotation[i][j];
            fixed = fixed && kj == h[j];
        }
        if (!fixed) continue;
        const double t = h[0] * double(op.Translation[0]) + h[1] * double(op.Translation[1]) +
                         h[2] * double(op.Translation[2]);
        // Thirds and sixths are not exact as floats, so whole numbers are recognised within a
        // tolerance far below any real fraction of h.t.
        if (std::fabs(t - std::round(t)) > 1e-3) return true;
    }
    return false;
}

// Absences and multiplicities against the operators, and one member of
// every Laue orbit in the asymmetric unit, for h, k, l in -8..8.
void Check_Group(const Space_Group_Type& g, const std::string& number) {
        // A failed ASSERT leaves only this function, so the caller's loop goes on to the next
        // group.
        ASSERT_EQ(int(g.SymOp.size()), g.Multiplicity) << number;
        // Caps the output for a broken group. The limit is tested between reflections, so the last
        // one may take the count past five.
        int failures = 0;
        // No orbit has more than 48 members, the order of m-3m, so the list cannot run short here.
        std::array<Vec3<int>, 96> list;
        for (int h = -8; h <= 8 && failures < 5; ++h)
            for (int k = -8; k <= 8 && failures < 5; ++k)
                for (int l = -8; l <= 8 && failures < 5; ++l) {
                    const Vec3<int> hkl{h, k, l};
                    // The origin is skipped because Asu_Hkl answers (0,0,0) for "not in the unit",
                    // which would be ambiguous for it.
                    if (h == 0 && k == 0 && l == 0) continue;
                    const std::string where = number + " (" + std::to_string(h) + "," +
                                              std::to_string(k) + "," + std::to_string(l) + ")";
                    const bool absent = Absent_By_Phases(hkl, g);
                    if (Hkl_Absenti(hkl, g) != absent) ++failures, ADD_FAILURE() << "absence " << where;
                    const Vec3<float> hr{float(h), float(k), float(l)};
                    if (Hkl_Absentr(hr, g) != absent) ++failures, ADD_FAILURE() << "real absence " << where;
                    for (bool friedel : {false, true}) {
                        const auto orbit = Point_Orbit(hkl, g, friedel);
                        const int mult = Hkl_Multi(hkl, g, friedel);
                        if (mult != int(orbit.size()))
                            ++failures, ADD_FAILURE() << "multiplicity " << where << " friedel " << friedel << ": "
                                                      << mult << " for " << orbit.size();
                        if (Hkl_Multr(hr, g, friedel) != mult) ++failures, ADD_FAILURE() << "real mult " << where;
                        int mul = 0;
                        Hkl_Equiv_Listi(hkl, g, friedel, mul, list);
                        std::set<Hkl> listed;
                        for (int i = 0; i < mul; ++i) listed.insert(Key(list[i]));
                        // The set drops duplicates, so the raw count is compared too: a list of
                        // four with one entry repeated would give a set of three and fail.
                        if (mul != mult || listed != orbit) ++failures, ADD_FAILURE() << "equivalents " << where;
                    }
                    const auto laue = Point_Orbit(hkl, g, true);
                    int inside = 0;
                    for (const Hkl& m : laue) {
                        const Vec3<int> mv{m[0], m[1], m[2]};
                        const Vec3<int> r = Asu_Hkl(mv, g);
                        // Asu_Hkl returns the index itself when it lies in the unit, its negative
                        // when that one does, and zero otherwise. Only the first case counts as a
                        // member.
                        if (r == mv) ++inside;
                        else if (r != Vec3<int>{0, 0, 0} && r != Vec3<int>{-m[0], -m[1], -m[2]})
                            ++failures, ADD_FAILURE() << "rule gives neither h nor -h " << where;
                    }
                    // With no member a reflection would be lost from a unique set, with two it
                    // would appear twice.
                    if (inside != 1)
                        ++failures, ADD_FAILURE() << "Laue orbit of " << where << " has " << inside
                                                  << " members in the asymmetric unit";
                    const Vec3<int> e = Get_Hequiv_Asu(hkl, g);
                    // The representative must belong to the same orbit and be left unchanged by
                    // Asu_Hkl.
                    if (!laue.contains(Key(e)) || Asu_Hkl(e, g) != e)
                        ++failures, ADD_FAILURE() << "equivalent in the unit " << where;
                }
}

}  // namespace

TEST(HklTests, AgreeWithTheOperatorsOfEveryGroup) {
    for (int number = 1; number <= 230; ++number) {
        const Space_Group_Type g = Group(std::to_string(number));
        // Confirms that the text was read as a table number, so the sweep really visits the group
        // it reports.
        ASSERT_EQ(g.IT_Number, number);
        Check_Group(g, std::to_string(number));
    }
}

// Centric groups with the centre away from the origin.
TEST(HklTests, AgreeWithTheOperatorsOfOriginChoiceOne) {
    for (int number : {48, 50, 59, 68, 70, 85, 86, 88, 125, 126, 129, 130, 133, 134, 137, 138, 141, 142, 201, 203,
                       222, 224, 227, 228}) {
        const std::string symbol = std::to_string(number) + ":1";
        const Space_Group_Type g = Group(symbol);
        // Code 0 stands for a centre that is not at the origin. The inversion then carries a
        // translation, and -h must still be found in the orbit without Friedel's law.
        ASSERT_EQ(g.Centre_Code, 0) << symbol;
        Check_Group(g, symbol);
    }
}

namespace {

// Operators of the group of a symbol, with a number the selector cannot use.
Space_Group_Type Unnumbered(std::string_view symbol, int number) {
    // Only the number is altered. The operators and the Laue class stay, so Point_Orbit still
    // gives the true orbit to compare with.
    Space_Group_Type g = Group(symbol);
    g.IT_Number = number;
    return g;
}

// Number of members of the Laue orbit of every h in -6..6 that the selector
// keeps; a valid unit keeps exactly one.
int Bad_Orbits(const Space_Group_Type& g) {
    // An orbit is examined again for each of its members in the box, so the result counts
    // reflections, not distinct orbits, and only zero means success. Members may lie outside the
    // box, as (6,-12,0) for (6,6,0) in hexagonal axes, because they come from the operators.
    int bad = 0;
    for (int h = -6; h <= 6; ++h)
        for (int k = -6; k <= 6; ++k)
            for (int l = -6; l <= 6; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                int inside = 0;
                for (const Hkl& m : Point_Orbit({h, k, l}, g, true))
                    if (Asu_Hkl({m[0], m[1], m[2]}, g) == Vec3<int>{m[0], m[1], m[2]}) ++inside;
                if (inside != 1) ++bad;
            }
    return bad;
}

}  // namespace

TEST(HklTests, AbsencesOfCentredGroupsAndLattices) {
    const Space_Group_Type i222 = Group("I 2 2 2");
    // Body centring keeps h + k + l even: 1 is rejected, 2 + 0 + 0 and 1 + 1 + 0 are kept.
    EXPECT_TRUE(Hkl_Absenti({1, 0, 0}, i222));
    EXPECT_FALSE(Hkl_Absenti({2, 0, 0}, i222));
    EXPECT_FALSE(Hkl_Absenti({1, 1, 0}, i222));

    const std::vector<Vec3<float>> i_lat{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
    // Obverse rhombohedral vectors: (1,0,1) gives 2/3 + 1/3 = 1 and is present, (-1,0,1) gives
    // -1/3 and is absent.
    const std::vector<Vec3<float>> r_lat{{0, 0, 0}, {2 / 3.f, 1 / 3.f, 1 / 3.f}, {1 / 3.f, 2 / 3.f, 2 / 3.f}};
    const std::vector<Vec3<float>> f_lat{{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}};
    struct Case { const std::vector<Vec3<float>>* lat; int nlat; Vec3<int> h; bool absent; };
    // The count nlat includes the zero vector at the front, so with nlat = 1 no centring is
    // applied and (1,0,0) is present even with the body-centred list.
    for (const Case& c : {Case{&i_lat, 2, {1, 0, 0}, true}, Case{&i_lat, 2, {1, 1, 1}, true},
                          Case{&i_lat, 2, {1, 1, 0}, false}, Case{&i_lat, 1, {1, 0, 0}, false},
                          Case{&r_lat, 3, {1, 0, 0}, true}, Case{&r_lat, 3, {1, 1, 0}, false},
                          Case{&r_lat, 3, {1, 0, 1}, false}, Case{&r_lat, 3, {-1, 0, 1}, true}, Case{&f_lat, 4, {0, 1, 0}, true},
                          Case{&f_lat, 4, {1, 0, 0}, true},
                          // k + l even but h + l odd: only the third vector rejects it.
                          Case{&f_lat, 4, {0, 1, 1}, true}, Case{&f_lat, 4, {1, 1, 1}, false},
                          Case{&f_lat, 4, {2, 0, 0}, false},
                          // a count beyond the array is cut to it
                          Case{&i_lat, 9, {1, 0, 0}, true}})
        EXPECT_EQ(Hkl_Lat_Absent(c.h, *c.lat, c.nlat), c.absent) << c.h[0] << c.h[1] << c.h[2] << " " << c.nlat;
}

TEST(HklTests, MultiplicityFollowsTheOperatorsWithAndWithoutFriedel) {
    const Space_Group_Type p2m = Group("P 1 2/m 1"), p2 = Group("P 1 2 1"), pnnn1 = Group("P n n n:1");
    ASSERT_EQ(pnnn1.Centre_Code, 0);
    struct Case { const Space_Group_Type* g; Vec3<int> h; bool friedel; int mult; };
    // The multiplicity is the order of the point group divided by the number of operators that
    // keep h. 2/m has four operators, and its mirror keeps (1,0,3), hence 4 / 2 = 2.
    for (const Case& c : {Case{&p2m, {1, 2, 3}, false, 4}, Case{&p2m, {1, 0, 3}, false, 2},
                          // P 2: (1,0,3) and (-1,0,-3) are images by the twofold axis
                          Case{&p2, {1, 0, 3}, false, 2}, Case{&p2, {1, 0, 3}, true, 2},
                          Case{&p2, {1, 2, 3}, false, 2}, Case{&p2, {1, 2, 3}, true, 4},
                          // inversion off the origin: the orbit still holds -h
                          Case{&pnnn1, {1, 2, 3}, false, 8}, Case{&pnnn1, {1, 0, 3}, false, 4}}) {
        EXPECT_EQ(Hkl_Multi(c.h, *c.g, c.friedel), c.mult) << c.g->HM_Symbol << " " << c.friedel;
        int mul = 0;
        std::array<Vec3<int>, 16> list;
        Hkl_Equiv_Listi(c.h, *c.g, c.friedel, mul, list);
        EXPECT_EQ(mul, c.mult) << c.g->HM_Symbol;
    }
    int mul = 0;
    std::array<Vec3<int>, 4> list;
    Hkl_Equiv_Listi({1, 0, 3}, p2m, false, mul, list);
    // The list starts with the reflection itself, then its twofold image, and the entries after
    // the count are zero.
    EXPECT_EQ(list[0], (Vec3<int>{1, 0, 3}));
    EXPECT_EQ(list[1], (Vec3<int>{-1, 0, -3}));
    EXPECT_EQ(list[2], (Vec3<int>{0, 0, 0}));
}

TEST(HklTests, ListOfEquivalentsNeverWritesPastTheArray) {
    const Space_Group_Type g = Group("F m -3 m");
    std::array<Vec3<int>, 10> list;
    list.fill({7, 7, 7});
    int mul = 0;
    Init_Err_Refl();
    // The span shows eight of the ten elements, so the marker (7,7,7) just behind it reveals a
    // write past the end. The count is still the full 48, and the error flag tells that the list
    // was cut.
    Hkl_Equiv_Listi({1, 2, 3}, g, true, mul, std::span(list).first(8));
    EXPECT_EQ(mul, 48);
    EXPECT_TRUE(ERR_Refl);
    EXPECT_EQ(list[8], (Vec3<int>{7, 7, 7}));
    // Cleared again so that the flag tested below comes from the call with real indices.
    Init_Err_Refl();
    std::array<Vec3<float>, 4> rlist;
    EXPECT_EQ(Hkl_Equiv_Listr({1, 2, 3}, g, true, mul, rlist), 24);
    EXPECT_TRUE(ERR_Refl);
}

TEST(HklTests, PhasesEqualityAndMetrics) {
    Symmetry_Operator_Type op;
    op.Rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    op.Translation = {0.25f, 0, 0};
    Vec3<int> k;
    float phi2 = 0;
    Hkl_Rpi({1, 0, 0}, 10.0f, op, k, phi2);
    // The phase moves by -360 h.t: 10 - 90 = -80, brought back into the circle as 280.
    EXPECT_FLOAT_EQ(phi2, 280.0f);
    EXPECT_TRUE(Hkl_Equalr({1.0001f, 0, 0}, {1, 0, 0}));
    EXPECT_FALSE(Hkl_Equalr({1.0003f, 0, 0}, {1, 0, 0}));
    // (-3,-1,-2) is a cyclic permutation with all signs changed. m-3 has the inversion and needs
    // no Friedel pair, whereas 23 reaches -h only when Friedel's law is switched on.
    EXPECT_TRUE(Hkl_Equivi({1, 2, 3}, {-3, -1, -2}, Group("P m -3"), false));
    EXPECT_FALSE(Hkl_Equivi({1, 2, 3}, {-1, -2, -3}, Group("P 2 3"), false));
    EXPECT_TRUE(Hkl_Equivi({1, 2, 3}, {-1, -2, -3}, Group("P 2 3"), true));

    Cell_Type cubic, hex;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, cubic);
    LTCX_Crystal_Metrics::Set_Crystal_Cell({3, 3, 5}, {90, 90, 120}, hex);
    EXPECT_NEAR(Hs_I({1, 1, 1}, cubic), std::sqrt(3.0) / 10, 1e-6);  // 1/(2d), d = a/sqrt(3)
    EXPECT_NEAR(Hs_R({0.5f, 0, 0}, cubic), 0.05, 1e-6);
    EXPECT_NEAR(Hs_I({1, 0, 0}, hex), 1 / (2 * 3 * std::sqrt(3.0) / 2), 1e-6);  // d100 = a sin 60
    // a* is normal to b and c
    const Vec3<float> u = Unit_Cart_Hkli({1, 0, 0}, hex);
    for (int axis : {1, 2}) {
        double dot = 0;
        // Column 1 or 2 of Cr_Orth_cel holds the Cartesian components of b or c.
        for (int i = 0; i < 3; ++i) dot += u[i] * hex.Cr_Orth_cel[i][axis];
        EXPECT_NEAR(dot, 0, 1e-6);
    }
    EXPECT_NEAR(u[0] * u[0] + u[1] * u[1] + u[2] * u[2], 1, 1e-6);
}

TEST(HklTests, SizingAndLists) {
    // A sphere of radius 2 x 0.5 = 1 holds 4/3 pi x 100 = 418.9 lattice points, and the expected
    // value leaves about five percent in hand.
    EXPECT_EQ(Get_Maxnumref(0.5f, 100.0f), 439);
    // Dividing among orbits of four uses 2 x 439 / 4, cut to 219.
    EXPECT_EQ(Get_Maxnumref(0.5f, 100.0f, std::nullopt, 4), 219);
    Refl_List_Type list;
    Init_Reflist(list, 10);
    // Marks an entry that survives the shorter size, so the check below shows that old contents
    // are reset and not just truncated.
    list.Ref[3].Fobs = 2;
    Init_Reflist(list, 5);
    EXPECT_EQ(list.NRef, 5);
    ASSERT_EQ(list.Ref.size(), 5u);
    EXPECT_EQ(list.Ref[3], Reflection_Type{});
    Init_Reflist(list, 0);
    EXPECT_EQ(list.NRef, 0);
    EXPECT_TRUE(list.Ref.empty());
    // A negative size is treated as an empty list.
    Init_Reflist(list, -3);
    EXPECT_EQ(list.NRef, 0);
}

TEST(HklTests, MagneticAbsences) {
    Magnetic_Space_Group_Type m;
    m.MagType = 2;
    // Type 2 groups contain time reversal itself, so no ordered moment and no magnetic reflection
    // remains.
    EXPECT_TRUE(Mhkl_Absent({1, 2, 3}, m));
    // P1 with an anti-translation (1/2,0,0): magnetic reflections at h odd
    m.MagType = 4;
    m.Num_aLat = 1;
    m.aLatt_trans = {{0.5f, 0, 0}};
    // Moments half a cell apart are opposite: for h = 1 the half-turn in phase makes them add, for
    // h = 2 they cancel.
    EXPECT_FALSE(Mhkl_Absent({1, 0, 0}, m));
    EXPECT_TRUE(Mhkl_Absent({2, 0, 0}, m));
    m.Num_aLat = 5;  // more than given: only the given vectors are read
    EXPECT_FALSE(Mhkl_Absent({1, 0, 0}, m));
}

TEST(ReciprocalAsu, RulesOfTheClasses) {
    struct Case { const char* cls; Vec3<int> h, r; };
    // In class 2/m on the plane l = 0 the twofold axis joins (-2,1,0) and (2,1,0), so only the one
    // with positive h is kept. (-2,1,0) gives zero because its negative, (2,-1,0), is outside as
    // well.
    const Case cases[] = {
        {"mmm", {1, -2, 3}, {0, 0, 0}},    {"mmm", {-1, -2, -3}, {1, 2, 3}}, {"-1", {0, -2, 0}, {0, 2, 0}},
        {"-1", {-1, 0, 0}, {1, 0, 0}},     {"-1", {0, 0, -3}, {0, 0, 3}},    {"2/m", {1, -2, 3}, {0, 0, 0}},
        {"2/m", {-1, 2, -3}, {0, 0, 0}},   {"2/m", {-1, 2, 3}, {-1, 2, 3}},  {"2/m", {1, -2, -3}, {-1, 2, 3}},
        {"2/m", {2, 0, 0}, {2, 0, 0}},     {"2/m", {-2, 0, 0}, {2, 0, 0}},   {"2/m", {-2, 1, 0}, {0, 0, 0}},
        {"2/m", {2, 1, 0}, {2, 1, 0}},     {"4/mmm", {2, 3, 1}, {0, 0, 0}},  {"4/mmm", {3, 2, 1}, {3, 2, 1}},
        {"m-3m", {1, 2, 3}, {0, 0, 0}},    {"m-3m", {3, 2, 1}, {3, 2, 1}},   {"m-3m", {-3, -2, -1}, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        Space_Group_Type g;
        // Only the Laue class is filled in, so the rule has to be found from that symbol alone.
        g.Laue_Class = c.cls;
        EXPECT_EQ(Asu_Hkl(c.h, g), c.r) << c.cls << " " << c.h[0] << c.h[1] << c.h[2];
    }
    EXPECT_EQ(Get_Hequiv_Asu({1, 2, 3}, Group("F m -3 m")), (Vec3<int>{3, 2, 1}));
    EXPECT_EQ(Asu_Hkl_Monoclinic({1, 2, 3}, "x"), (Vec3<int>{0, 0, 0}));
    EXPECT_EQ(Asu_Hkl_Cubic({1, 2, 3}, ""), (Vec3<int>{0, 0, 0}));
}

// Settings the all-groups test does not reach, and groups chosen by their
// Laue symbol (no number, or 231): one member of every orbit each.
TEST(ReciprocalAsu, IndicesAtTheLimitsOfAnIntStayInRange) {
    // A damaged file's INT_MIN and INT_MAX: no unit holds them, and their
    // images are the sums held within +-INT_MAX, not overflowed.
    const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    for (const char* symbol : {"P 1", "P 2/m", "P m m m", "P 4/m m m", "R -3 m", "P 6/m m m", "F m -3 m"})
        for (const Vec3<int> h : {Vec3<int>{lo, 0, 0}, Vec3<int>{0, hi, lo}, Vec3<int>{hi, hi, hi}, Vec3<int>{1, lo, 1}})
            EXPECT_EQ(Asu_Hkl(h, Group(symbol)), (Vec3<int>{0, 0, 0})) << symbol;
    Space_Group_Type rhombohedral = Group("R -3 m");
    Set_SpaceGroup("R -3 m:R", rhombohedral);
    EXPECT_EQ(Asu_Hkl({hi, lo, 0}, rhombohedral), (Vec3<int>{0, 0, 0}));
    // The largest accepted index is itself inside the range.
    EXPECT_EQ(Asu_Hkl({Max_Asu_Index, 0, 0}, Group("P m m m")), (Vec3<int>{Max_Asu_Index, 0, 0}));
    const Mat3<int> sum{{{1, 0, 0}, {1, 1, 0}, {0, 0, -1}}};  // h + k, k, -l
    // h + k would be twice INT_MAX and -l one more than INT_MAX; both are held at INT_MAX.
    EXPECT_EQ(Hr_I({hi, hi, lo}, sum), (Vec3<int>{hi, hi, hi}));
    // INT_MIN is raised to -INT_MAX even where it is passed on without any sum.
    EXPECT_EQ(Hr_I({-hi, lo, 5}, sum), (Vec3<int>{-hi, -hi, -5}));
    // The inverted image of INT_MIN is held at INT_MAX, which makes the two indices equal.
    EXPECT_TRUE(Hkl_Equivi({lo, 0, 0}, {hi, 0, 0}, Group("P -1"), true));
    EXPECT_EQ(Get_Maxnumref(1.0e30f, 1.0e30f, std::nullopt, std::nullopt), hi);
    // At the top of the range the count of an orbit is still a count: twice
    // INT_MAX over a multiplicity of 1 or 2, never a wrapped negative.
    EXPECT_EQ(Get_Maxnumref(1.0e30f, 1.0e30f, std::nullopt, 1), hi);
    EXPECT_EQ(Get_Maxnumref(1.0e30f, 1.0e30f, std::nullopt, 2), hi);
    // The doubling is done in 64 bits, since twice INT_MAX does not fit an int.
    EXPECT_EQ(Get_Maxnumref(1.0e30f, 1.0e30f, std::nullopt, 96), int(2 * std::int64_t(hi) / 96));
}

TEST(ReciprocalAsu, UniqueAxesAndGroupsWithoutNumber) {
    // With c unique the twofold axis gives (-h,-k,l), with a unique (h,-k,-l). The conditions must
    // follow the axis, or some orbits would keep two members and others none.
    for (const char* symbol : {"P 1 1 2/m", "P 2/m 1 1", "P 1 1 21/b", "P 1 1 2", "P 2 1 1", "146:R", "148:R", "155:R", "160:R", "166:R", "167:R"})
        EXPECT_EQ(Bad_Orbits(Group(symbol)), 0) << symbol;
    // P -3 m 1 and P -3 1 m share a point group but have their twofold axes in different
    // directions, so each needs its own rule.
    for (const char* symbol : {"P -1", "P 2/m", "P m m m", "P 4/m", "P 4/m m m", "P -3", "P -3 m 1", "P -3 1 m",
                               "P 6/m", "P 6/m m m", "P m -3", "P m -3 m"})
        for (int number : {0, 231}) {
            const Space_Group_Type g = Unnumbered(symbol, number);
            EXPECT_EQ(Bad_Orbits(g), 0) << symbol << " as " << number << " [" << g.Laue_Class << "]";
        }
}

TEST(ReciprocalAsu, DescriptionLines) {
    std::ostringstream out;
    Write_Asu(Unnumbered("P -3 1 m", 0), out);
    EXPECT_EQ(out.str(), " => Reciprocal Asymmetric Unit \n    [-31m ]  " +
                             LTCX_Text::Fixed_Text("hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0", 110) + "\n");
    std::ostringstream a;
    Write_Asu(Group("P 2/m 1 1"), a);
    // With a unique the special plane is 0kl. Only part of the line is searched, so padding does
    // not matter.
    EXPECT_NE(a.str().find("[2/m  ]  hkl: h >=0, l >=0   0kl: l >=0"), std::string::npos);
    Space_Group_Type wrong;
    wrong.Laue_Class = "xyz";
    std::ostringstream none;
    // An unknown class must write nothing to the stream and report through the error state
    // instead, cleared here so that the flag is from this call.
    Init_Err_Refl();
    Write_Asu(wrong, none);
    EXPECT_TRUE(none.str().empty());
    EXPECT_TRUE(ERR_Refl);
    // The leading blank belongs to the message; trimming takes off only the blanks at the end.
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Refl_Mess), " SpaceGroup Laue Wrong");
}
