#include "crystal/reflection_generation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/reciprocal_asu.hpp"
#include "test_reflections.hpp"
#include "math/fixed_text.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Reflections_Utilities;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;

namespace {

Space_Group_Type Group(std::string_view symbol) {
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g);
    return g;
}

Cell_Type Cell(Vec3<float> l, Vec3<float> a) {
    Cell_Type c;
    Set_Crystal_Cell(l, a, c);
    return c;
}

// A cell of the metric the group asks for, general otherwise.
Cell_Type Cell_For(const Space_Group_Type& g) {
    const std::string sys = g.Crystal_System, laue = g.Laue_Class;
    if (laue.find('R') != std::string::npos) return Cell({5.5f, 5.5f, 5.5f}, {70, 70, 70});
    if (sys == "Triclinic") return Cell({5.1f, 5.7f, 6.3f}, {81, 87, 95});
    if (sys == "Monoclinic") {
        const char axis = Unique_Axis_Letter(g.Setting_Code);
        if (axis == 'a') return Cell({5.1f, 5.7f, 6.3f}, {101, 90, 90});
        if (axis == 'c') return Cell({5.1f, 5.7f, 6.3f}, {90, 90, 101});
        return Cell({5.1f, 5.7f, 6.3f}, {90, 101, 90});
    }
    if (sys == "Orthorhombic") return Cell({5.1f, 5.7f, 6.3f}, {90, 90, 90});
    if (sys == "Tetragonal") return Cell({5.1f, 5.1f, 6.3f}, {90, 90, 90});
    if (sys == "Trigonal" || sys == "Hexagonal") return Cell({5.1f, 5.1f, 6.3f}, {90, 90, 120});
    return Cell({5.3f, 5.3f, 5.3f}, {90, 90, 90});
}

using Hkl = std::array<int, 3>;

// Independently of the generators: the orbit of h under the rotations of
// every operator (with -h when Friedel).
std::set<Hkl> Orbit(const Hkl& h, const Space_Group_Type& g, bool friedel) {
    return Test_Reflections::Point_Orbit(h, g, friedel);
}

bool Absent(const Hkl& h, const Space_Group_Type& g) {
    for (const auto& op : g.SymOp) {
        bool fixed = true;
        for (int j = 0; j < 3; ++j)
            fixed = fixed && h[0] * op.Rotation[0][j] + h[1] * op.Rotation[1][j] + h[2] * op.Rotation[2][j] == h[j];
        const double t = h[0] * double(op.Translation[0]) + h[1] * double(op.Translation[1]) +
                         h[2] * double(op.Translation[2]);
        if (fixed && std::fabs(t - std::round(t)) > 1e-3) return true;
    }
    return false;
}

// s from the d-spacing of the metric, written out for the test.
double S_Of(const Hkl& h, const Cell_Type& c) {
    double q = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q += h[i] * double(c.GR[i][j]) * h[j];
    return 0.5 * std::sqrt(q);
}

}  // namespace

TEST(ReflectionGeneration, FaceCentredCubicFirstReflections) {
    const Cell_Type c = Cell({5, 5, 5}, {90, 90, 90});
    const Space_Group_Type g = Group("225");
    std::vector<Reflect_Type> r(200);
    int n = 0;
    bool ok = false;
    Hkl_Uni_Reflect(c, g, true, {0.0f, 0.5f, 's'}, n, r, std::nullopt, &ok);
    EXPECT_TRUE(ok);
    ASSERT_GE(n, 5);
    const Vec3<int> h[] = {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}, {3, 1, 1}, {2, 2, 2}};
    const int mult[] = {8, 6, 12, 24, 8};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r[i].H, h[i]) << i;
        EXPECT_EQ(r[i].Mult, mult[i]) << i;
        EXPECT_NEAR(r[i].SinTh_Lda, std::sqrt(h[i][0] * h[i][0] + h[i][1] * h[i][1] + h[i][2] * h[i][2]) / 10.0, 1e-6);
    }
    for (int i = 1; i < n; ++i) EXPECT_LE(r[i - 1].SinTh_Lda, r[i].SinTh_Lda);
    // the limits in the other order, or as d-spacings, give the same list
    std::vector<Reflect_Type> r2(200), r3(200);
    int n2 = 0, n3 = 0;
    Hkl_Uni_Reflect(c, g, true, {0.5f, 0.0f, 's'}, n2, r2);
    EXPECT_EQ(n2, n);
    EXPECT_EQ(r2, r);
    Hkl_Uni_Reflect(c, g, true, {10.0f, 1.0f, 'R'}, n3, r3);
    std::vector<Reflect_Type> r4(200);
    int n4 = 0;
    Hkl_Uni_Reflect(c, g, true, {0.05f, 0.5f, 's'}, n4, r4);
    EXPECT_EQ(n3, n4);
    EXPECT_EQ(r3, r4);
}

namespace {

// The unique list holds one reflection of every orbit in the shell, with
// the orbit's size as multiplicity; Hkl_Gen lists as many.
void Expect_One_Per_Orbit(const Space_Group_Type& g, const Cell_Type& c, const std::string& name, bool friedel) {
    const float smin = 0.05f, smax = 0.42f;
    std::set<Hkl> seen_orbits;
    int present = 0;
    for (int h = -12; h <= 12; ++h)
        for (int k = -12; k <= 12; ++k)
            for (int l = -12; l <= 12; ++l) {
                const Hkl x{h, k, l};
                const double s = S_Of(x, c);
                if ((h == 0 && k == 0 && l == 0) || s < smin || s > smax || Absent(x, g)) continue;
                ++present;
                seen_orbits.insert(*Orbit(x, g, friedel).begin());
            }
    std::vector<Reflect_Type> r(4000);
    int n = 0;
    bool ok = false;
    Hkl_Uni_Reflect(c, g, friedel, {smin, smax, 's'}, n, r, true, &ok);
    ASSERT_TRUE(ok) << name;
    EXPECT_EQ(n, int(seen_orbits.size())) << name << " friedel " << friedel;
    std::set<Hkl> listed;
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        const Hkl x{r[i].H[0], r[i].H[1], r[i].H[2]};
        const auto orbit = Orbit(x, g, friedel);
        listed.insert(*orbit.begin());
        sum += r[i].Mult;
        EXPECT_EQ(r[i].Mult, int(orbit.size())) << name;
    }
    EXPECT_EQ(listed, seen_orbits) << name << " friedel " << friedel;
    EXPECT_EQ(sum, present) << name << " friedel " << friedel;
    std::vector<Reflect_Type> rg(4000);
    int ng = 0;
    Hkl_Gen(c, g, friedel, smin, smax, ng, rg);
    EXPECT_EQ(ng, n) << name;
}

}  // namespace

// The room estimate against the count it sizes: the reflections of the
// sphere by volume, 2.1 N / |G| of its N lattice points, some four times
// the count for an acentric group (2 |G| points a unique reflection with
// Friedel's law), twice it for a centric one, and less where the forms on
// the unit's faces have fewer members than |G|. Never beyond 4.5 times the
// count: a caller that refuses 32 times its room refuses only ranges of
// seven times it and more.
TEST(ReflectionGeneration, RoomEstimateIsAtMostFourAndAHalfTimesTheUniqueCount) {
    for (const char* symbol : {"1", "2", "14", "62", "141", "166", "194", "198", "225", "227", "230"}) {
        const Space_Group_Type g = Group(symbol);
        const Cell_Type c = Cell_For(g);
        std::vector<Reflect_Type> r(200000);
        int n = 0;
        Hkl_Gen(c, g, true, 0.2f, 1.5f, n, r);
        ASSERT_LT(n, int(r.size())) << symbol;
        const double e = Get_Maxnumref(1.5f, c.volume, 0.2f, g.Multiplicity);
        EXPECT_GE(e, n) << symbol << " " << n;
        EXPECT_LE(e, 4.5 * n) << symbol << " " << n;
    }
}

TEST(ReflectionGeneration, OneReflectionPerOrbitForATableOfGroups) {
    const char* groups[] = {"1",   "2",   "4",     "5",     "10",    "14",    "15",   "P 1 1 2", "P 2 1 1",
                            "P 1 1 21/b", "19", "43", "48:1", "62",  "70",    "75",   "80",      "88",
                            "92",  "122", "141",   "143",   "146",   "146:R", "148",  "149",     "150",
                            "152", "155:R", "160", "161",   "163",   "164",   "166",  "167:R",   "168",
                            "173", "176", "178",   "186",   "191",   "194",   "195",  "198",     "199",
                            "205", "206", "212",   "214",   "220",   "225",   "227",  "227:1",   "230"};
    for (const char* symbol : groups)
        for (bool friedel : {true, false}) {
            const Space_Group_Type g = Group(symbol);
            ASSERT_GT(g.Multiplicity, 0) << symbol;
            EXPECT_TRUE(Asu_Rule_Fits(g)) << symbol;
            Expect_One_Per_Orbit(g, Cell_For(g), symbol, friedel);
        }
}

namespace {

// The group of `symbol` in the axes a' = the rows of `axes` in terms of a, b,
// c (a permutation or a centred cell's primitive axes): every operator
// (x' = P^-T x, R' = P^-T R P^T), given as a full list.
using Axes = std::array<std::array<double, 3>, 3>;

Space_Group_Type In_Other_Axes(std::string_view symbol, const Axes& axes,
                               Vec3<float> origin = {}) {
    const Space_Group_Type g = Group(symbol);
    // x' from x: the inverse of the transpose of the axes, by cofactors.
    const auto& p = axes;
    const double det = p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                       p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                       p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
    double q[3][3];  // q = (P^T)^-1: the cofactors of P over its determinant
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            q[i][j] = (p[i1][j1] * p[i2][j2] - p[i1][j2] * p[i2][j1]) / det;
        }
    // P^T x' = x, so x' = q (x - origin) with the origin in old fractions.
    std::vector<std::string> texts;
    std::set<std::string> seen;
    for (int sh0 = 0; sh0 < 2; ++sh0)  // the lattice of the new cell: whole-cell translations of the old one
        for (int sh1 = 0; sh1 < 2; ++sh1)
            for (int sh2 = 0; sh2 < 2; ++sh2)
                for (const auto& op : g.SymOp) {
                    Mat3<int> r{};
                    double t[3] = {0, 0, 0};
                    // R' = q R q^-1 with q^-1 = P^T; t' = q (R o + t - o) + shift
                    const double sh[3] = {double(sh0), double(sh1), double(sh2)};
                    for (int i = 0; i < 3; ++i) {
                        for (int j = 0; j < 3; ++j) {
                            double v = 0;
                            for (int k = 0; k < 3; ++k)
                                for (int m = 0; m < 3; ++m) v += q[i][k] * op.Rotation[k][m] * p[j][m];
                            r[i][j] = int(std::lround(v));
                        }
                        for (int k = 0; k < 3; ++k) {
                            double w = op.Translation[k] + sh[k] - origin[k];
                            for (int m = 0; m < 3; ++m) w += op.Rotation[k][m] * origin[m];
                            t[i] += q[i][k] * w;
                        }
                    }
                    Vec3<float> tr{};
                    for (int i = 0; i < 3; ++i) tr[i] = float(t[i] - std::floor(t[i] + 1e-6));
                    const std::string text = LTCX_Crystallographic_Symmetry::Get_SymSymbI(r, tr);
                    if (seen.insert(text).second) texts.push_back(text);
                }
    Space_Group_Type out;
    Set_SpaceGroup("", out, texts, int(texts.size()), "FIX");
    return out;
}

}  // namespace

// Groups in axes no table numbers: a Hall symbol of a setting without an
// H-M symbol, and full operator lists in permuted and primitive axes, whose
// Laue class alone names a rule made for other axes.
TEST(ReflectionGeneration, OneReflectionPerOrbitInAxesNoTableNumbers) {
    const Axes yzx{{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}, zxy{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
    struct Case {
        std::string name;
        Space_Group_Type g;
        Cell_Type c;
        bool fits;  // the Laue class's rule is made for these axes
    };
    const auto hall = [](std::string_view h) {
        Space_Group_Type g;
        Set_SpaceGroup(h, g, {}, std::nullopt, "HAL");
        return g;
    };
    std::vector<Case> cases;
    cases.push_back({"-C 4bc 2", hall("-C 4bc 2"), Cell({6.5f, 6.5f, 2.9f}, {90, 90, 90}), true});
    cases.push_back({"R 3 2\" -1c", hall("R 3 2\" -1c"), Cell({4.76f, 4.76f, 12.99f}, {90, 90, 120}), true});
    cases.push_back({"F 4c 2 3 -1c", hall("F 4c 2 3 -1c"), Cell({5.6f, 5.6f, 5.6f}, {90, 90, 90}), true});
    // The threefold along a, the fourfold along b, the twofold of C 2/m along c.
    cases.push_back({"R -3 c:H, y z x", In_Other_Axes("R -3 c", yzx), Cell({4.76f, 12.99f, 4.76f}, {90, 120, 90}), false});
    cases.push_back({"P 42/m n m, z x y", In_Other_Axes("P 42/m n m", zxy), Cell({2.96f, 4.59f, 4.59f}, {90, 90, 90}), false});
    cases.push_back({"C 1 2/m 1, z x y", In_Other_Axes("C 1 2/m 1", zxy), Cell({5.3f, 5.1f, 5.7f}, {90, 90, 101}), false});
    cases.push_back({"P 4/m, y z x, origin", In_Other_Axes("P 4/m", yzx, {0.25f, 0.0f, 0.5f}), Cell({5.1f, 6.3f, 5.1f}, {90, 90, 90}), false});
    cases.push_back({"P 6/m, y z x", In_Other_Axes("P 6/m", yzx), Cell({5.1f, 6.3f, 5.1f}, {90, 120, 90}), false});
    cases.push_back({"P 3 1 m, z x y", In_Other_Axes("P 3 1 m", zxy), Cell({6.3f, 5.1f, 5.1f}, {120, 90, 90}), false});
    // Face-centred cubic on its primitive axes, and m-3 permuted (which it
    // keeps: the rule fits).
    const Axes fcc{{{0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}}};
    cases.push_back({"F m -3 m, primitive", In_Other_Axes("F m -3 m", fcc), Cell({4.0f, 4.0f, 4.0f}, {60, 60, 60}), false});
    cases.push_back({"P a -3, y z x", In_Other_Axes("P a -3", yzx), Cell({5.3f, 5.3f, 5.3f}, {90, 90, 90}), true});
    for (const Case& c : cases) {
        ASSERT_GT(c.g.Multiplicity, 0) << c.name;
        EXPECT_EQ(c.g.IT_Number, 0) << c.name;
        EXPECT_EQ(Asu_Rule_Fits(c.g), c.fits) << c.name;
        for (bool friedel : {true, false}) Expect_One_Per_Orbit(c.g, c.c, c.name, friedel);
        // Every equivalent of a reflection has the same equivalent in the unit.
        for (const Hkl& h : {Hkl{1, 2, 3}, Hkl{2, 0, 1}, Hkl{0, 3, 1}, Hkl{3, 1, 0}}) {
            const Vec3<int> first = Get_Hequiv_Asu({h[0], h[1], h[2]}, c.g);
            for (const Hkl& k : Orbit(h, c.g, true))
                EXPECT_EQ(Get_Hequiv_Asu({k[0], k[1], k[2]}, c.g), first) << c.name << " " << k[0] << k[1] << k[2];
        }
    }
}

TEST(ReflectionGeneration, TriclinicWithoutFriedelListsBothMates) {
    const Cell_Type c = Cell({5.1f, 5.7f, 6.3f}, {81, 87, 95});
    const Space_Group_Type g = Group("1");
    Refl_List_Type list;
    bool ok = false;
    Hkl_Uni_Refllist(c, g, false, {0.0f, 0.3f, 's'}, 5000, list, std::nullopt, &ok);
    EXPECT_TRUE(ok);
    std::set<Hkl> listed;
    for (const auto& r : list.Ref) {
        EXPECT_TRUE(listed.insert({r.H[0], r.H[1], r.H[2]}).second) << "repeated";
        EXPECT_EQ(r.Mult, 1);
    }
    for (const auto& r : list.Ref) EXPECT_TRUE(listed.contains({-r.H[0], -r.H[1], -r.H[2]}));
    EXPECT_EQ(list.NRef, int(list.Ref.size()));
}

TEST(ReflectionGeneration, FullArrayKeepsTheFirstFound) {
    const Cell_Type c = Cell({5, 5, 5}, {90, 90, 90});
    const Space_Group_Type g = Group("225");
    std::vector<Reflect_Type> all(200), three(3);
    int n = 0, n3 = 0;
    Hkl_Uni_Reflect(c, g, true, {0.0f, 0.5f, 's'}, n, all, true);
    bool ok = true;
    Hkl_Uni_Reflect(c, g, true, {0.0f, 0.5f, 's'}, n3, three, true, &ok);
    EXPECT_EQ(n3, 3);
    EXPECT_FALSE(ok);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(three[i], all[i]);
    int ng = 0;
    Hkl_Gen(c, g, true, 0.0f, 0.5f, ng, three);
    EXPECT_EQ(ng, 3);
    Refl_List_Type list;
    Hkl_Uni_Refllist(c, g, true, {0.0f, 0.5f, 's'}, 2, list, std::nullopt, &ok);
    EXPECT_EQ(list.NRef, 2);
    EXPECT_EQ(list.Ref.size(), 2u);
    EXPECT_FALSE(ok);
    Hkl_Uni_Refllist(c, g, true, {0.0f, 0.5f, 's'}, 0, list, std::nullopt, &ok);
    EXPECT_EQ(list.NRef, 0);
    EXPECT_FALSE(ok);
}

TEST(ReflectionGeneration, SingleCrystalBoxAndLoopOrder) {
    const Cell_Type c = Cell({5, 5, 5}, {90, 90, 90});
    const Space_Group_Type p1 = Group("1");
    std::vector<Reflect_Type> r(20);
    int n = 0;
    const Hkl_Box box{{{0, 1}, {0, 1}, {0, 1}}};
    Hkl_Gen_Sxtal_Reflection(c, p1, 0.0f, 1.0f, n, r, Hkl_Order{1, 2, 3}, box);
    ASSERT_EQ(n, 7);
    const Vec3<int> l_outer[] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(r[i].H, l_outer[i]) << i;
    Hkl_Gen_Sxtal_Reflection(c, p1, 0.0f, 1.0f, n, r, std::nullopt, box);
    const Vec3<int> h_outer[] = {{0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(r[i].H, h_outer[i]) << i;

    // all non-absent reflections of the sphere, with their multiplicities
    const Space_Group_Type fcc = Group("F m -3 m");
    Refl_List_Type list;
    Hkl_Gen_Sxtal_List(c, fcc, 0.0f, 0.5f, n, list);
    int present = 0;
    for (int h = -6; h <= 6; ++h)
        for (int k = -6; k <= 6; ++k)
            for (int l = -6; l <= 6; ++l)
                if ((h || k || l) && S_Of({h, k, l}, c) <= 0.5 && !Absent({h, k, l}, fcc)) ++present;
    EXPECT_EQ(n, present);
    EXPECT_EQ(list.NRef, present);
    for (const auto& x : list.Ref)
        if (x.H == Vec3<int>{1, 1, 1}) {
            EXPECT_EQ(x.Mult, 8);
        }

    Init_Err_Refl();
    Hkl_Gen_Sxtal_Reflection(c, p1, 0.0f, 1.0f, n, r, Hkl_Order{1, 1, 3});
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(ERR_Refl);
}

TEST(ReflectionGeneration, ReportOfAList) {
    Refl_List_Type list;
    Init_Reflist(list, 2);
    list.Ref[0].H = {1, 0, -2};
    list.Ref[0].Mult = 2;
    list.Ref[0].SinTh_Lda = 0.25f;
    list.Ref[0].Fobs = 10.5f;
    list.Ref[0].SFobs = 0.25f;
    list.Ref[0].Fc = 10.0f;
    list.Ref[1].H = {-3, 4, 5};
    list.Ref[1].Mult = 4;
    std::ostringstream out;
    Write_Reflist_Info(list, out, "nuclear");
    const std::string expected =
        "\n\n    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)\n"
        "    ===================================================\n"
        "\n   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta\n\n"
        "   1   0  -2    2     0.25000    10.50000     0.25000    10.00000     0.50000\n"
        "  -3   4   5    4     0.00000     0.00000     0.00000     0.00000     0.00000\n"
        " \n \n => Number of Reflections:      2\n"
        " => H_max:    1    K_max:    4    L_max:    5\n"
        " => H_min:   -3    K_min:    0    L_min:   -2\n \n";
    EXPECT_EQ(out.str(), expected);
    std::ostringstream xray, plain, empty;
    Write_Reflist_Info(list, xray, "Nuc");
    EXPECT_TRUE(xray.str().starts_with("\n\n    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n"));
    Write_Reflist_Info(list, plain);
    EXPECT_TRUE(plain.str().starts_with("    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n"));
    Refl_List_Type none;
    Write_Reflist_Info(none, empty);
    EXPECT_NE(empty.str().find(" => Number of Reflections:      0\n => H_max: ****"), std::string::npos);
}

TEST(ReflectionGeneration, LimitsThatAreNotNumbersListNothing) {
    const Cell_Type c = Cell({5, 5, 5}, {90, 90, 90});
    const Space_Group_Type g = Group("225");
    std::vector<Reflect_Type> r(10);
    int n = 5;
    bool ok = false;
    Init_Err_Refl();
    // a d-spacing of 0 is an infinite sin(theta)/lambda
    Hkl_Uni_Reflect(c, g, true, {0.0f, 2.0f, 'R'}, n, r, std::nullopt, &ok);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(ERR_Refl);
    Init_Err_Refl();
    Hkl_Gen_Sxtal_Reflection(c, g, 0.0f, std::nanf(""), n, r);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(ERR_Refl);
}
