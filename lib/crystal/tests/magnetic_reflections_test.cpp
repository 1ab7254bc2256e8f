/*
 * Checks how Hkl_Gen_Shub lists the reflections of a magnetic space group, with their
 * multiplicities and kind of scattering. Helpers turn an ordinary space group into a type-I or
 * grey magnetic group, or build a type-IV group from a few rotations, and the tests pass these on
 * with a cell and an upper limit on sin(theta)/lambda. Results are held against reference counts,
 * screw-axis absences or a direct count over a box of indices. In Contrib, 0 means nuclear only, 1
 * magnetic only and 2 both. ERR_Refl outlives a call, so the bad-input test clears it between
 * cases.
 */
#include "crystal/magnetic_reflections.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "math/math_3d.hpp"
#include "symmetry/space_group_builder.hpp"
#include "test_fixtures.hpp"

using namespace LTCX_Reflections_Utilities;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;

namespace {

// The type-I magnetic group of a space group's operators (moments turn as
// axial vectors), or the grey group with every operator also time-reversed.
Magnetic_Space_Group_Type Magnetic_Group(const Space_Group_Type& g, bool grey) {
    Magnetic_Space_Group_Type m;
    m.MagType = grey ? 2 : 1;
    m.NumOps = g.Num_Ops;
    m.Num_Lat = g.Num_Lattice;
    m.Latt_trans = g.Latt_trans;
    // The second pass runs for grey groups only and appends the same operators with the opposite
    // phase. SymOp and MSymOp grow together, so entry i of one belongs to entry i of the other.
    for (int pass = 0; pass < (grey ? 2 : 1); ++pass)
        for (int j = 0; j < g.Multiplicity; ++j) {
            const auto& op = g.SymOp[std::size_t(j)];
            m.SymOp.push_back(op);
            LTCX_Crystallographic_Symmetry::Magnetic_Operator_Type mo;
            // The determinant is -1 for improper operators, which flips the matrix for an axial
            // vector. A mirror diag(1,-1,1) becomes diag(-1,1,-1): the moment along the mirror
            // normal is kept and the in-plane parts change sign.
            const int det = LTCX_Math_3D::Determ_A(op.Rotation);
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) mo.Rotation[a][b] = det * op.Rotation[a][b];
            mo.Phase = pass == 0 ? 1.0f : -1.0f;
            m.MSymOp.push_back(mo);
        }
    m.Multip = int(m.SymOp.size());
    return m;
}

// A type-IV group by hand: the listed operators, each also combined with
// the anti-translation (time reversal plus translation a).
Magnetic_Space_Group_Type Anti_Translation_Group(std::initializer_list<LTCX_Math::Mat3<int>> rotations,
                                                 const Vec3<float>& a) {
    Magnetic_Space_Group_Type m;
    m.MagType = 4;
    m.Num_Lat = 1;
    m.Latt_trans = {Vec3<float>{}};
    m.Num_aLat = 1;
    m.aLatt_trans = {a};
    // The first pass stores the plain rotations, the second the same ones shifted by a with phase
    // -1. Identity and Inversion thus give NumOps 2 and Multip 4.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& r : rotations) {
            m.SymOp.push_back({r, pass == 0 ? Vec3<float>{} : a});
            m.MSymOp.push_back({r, pass == 0 ? 1.0f : -1.0f});
        }
    m.NumOps = int(rotations.size());
    m.Multip = int(m.SymOp.size());
    return m;
}

const LTCX_Math::Mat3<int> Identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const LTCX_Math::Mat3<int> Inversion{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

// Totals the single reflections that the listed sets stand for, so a list of representatives can
// be compared with a point-by-point count.
int Sum_Mult(const std::vector<Reflect_Type>& r) {
    int s = 0;
    for (const auto& x : r) s += x.Mult;
    return s;
}

}  // namespace

// Type-I and grey groups of the 230 space groups against a brute-force
// count with numpy (tools/gen_magnetic_reflection_reference.py).
TEST(HklGenShub, SetsAndMultiplicitiesOfEverySpaceGroup) {
    const auto rows = Test_Fixtures::Reference_Rows("magnetic_reflection_reference.txt");
    ASSERT_FALSE(rows.empty()) << "magnetic_reflection_reference.txt";
    int groups = 0;
    // The row is copied because a column is erased from it below. Afterwards f[0] is the group,
    // f[1] the six cell parameters and f[2] the limit; f[3] and f[4] are the number of sets and
    // the multiplicity sum for type I, f[5] and f[6] the same for grey.
    for (auto f : rows) {
        const std::string line = f.empty() ? std::string() : f[0] + "|" + f[1];
        ASSERT_EQ(f.size(), 8u) << line;
        f.erase(f.begin() + 1);  // the reference setting: the group number's default (origins aside)
        Space_Group_Type g;
        Set_SpaceGroup(f[0], g);
        ASSERT_FALSE(LTCX_Crystallographic_Symmetry::ERR_Symm) << f[0];
        std::istringstream cs(f[1]);
        Vec3<float> len, ang;
        cs >> len[0] >> len[1] >> len[2] >> ang[0] >> ang[1] >> ang[2];
        Cell_Type cell;
        ASSERT_TRUE(Set_Crystal_Cell(len, ang, cell));
        const float smax = std::stof(f[2]);
        for (const bool grey : {false, true}) {
            std::vector<Reflect_Type> r;
            int n = 0;
            Hkl_Gen_Shub(cell, Magnetic_Group(g, grey), smax, n, r);
            ASSERT_EQ(n, int(r.size()));
            EXPECT_EQ(n, std::stoi(f[grey ? 5 : 3])) << f[0] << (grey ? " grey" : "");
            EXPECT_EQ(Sum_Mult(r), std::stoi(f[grey ? 6 : 4])) << f[0] << (grey ? " grey" : "");
            float last = 0.0f;
            // The list must rise in sin(theta)/lambda; ties are allowed because sets that are not
            // equivalent can share a shell.
            for (const auto& x : r) {
                EXPECT_GE(x.SinTh_Lda, last);
                last = x.SinTh_Lda;
                EXPECT_GE(x.H[1], 0);
                // In a grey group each operator occurs with both phases, so the magnetic sum
                // cancels and only nuclear scattering is left.
                if (grey) {
                    EXPECT_EQ(x.Contrib, 0) << f[0];
                }
                // Two even sums are enough, since h+k and k+l even make h+l even too. A negative
                // odd sum leaves remainder -1, so it fails the comparison as well.
                if (g.Lattice_Type == "F") {
                    EXPECT_TRUE((x.H[0] + x.H[1]) % 2 == 0 && (x.H[1] + x.H[2]) % 2 == 0) << f[0];
                }
                if (g.Lattice_Type == "I") {
                    EXPECT_EQ((x.H[0] + x.H[1] + x.H[2]) % 2, 0) << f[0];
                }
            }
        }
        ++groups;
    }
    EXPECT_EQ(groups, 230);
}

// Along a 6_1 axis the phases 1/6 and 1/3 give cosines of +-1/2: an axial
// moment scatters on 00l only for l = 0, +-1 modulo 6.
TEST(HklGenShub, MagneticAbsencesOfASixfoldScrew) {
    Space_Group_Type g;
    Set_SpaceGroup("P 61", g);
    const auto m = Magnetic_Group(g, false);
    // For example l = 7 leaves 1 and is present, while l = 8 leaves 2 and is absent; over two
    // turns the absent ones are 2, 3, 4, 8, 9 and 10.
    for (int l = 1; l <= 12; ++l)
        EXPECT_EQ(Mhkl_Absent({0, 0, l}, m), l % 6 != 0 && l % 6 != 1 && l % 6 != 5) << l;
}

TEST(HklGenShub, RepresentativesAndCoincidentShells) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({4, 5, 6}, {90, 90, 90}, cell));
    Space_Group_Type p1;
    Set_SpaceGroup("P 1", p1);
    std::vector<Reflect_Type> r;
    int n = 0;
    // Both mates of (1,2,-3) lie at about 0.344, well inside the limit, so a missing one was left
    // out by the choice of representative and not by the cutoff.
    Hkl_Gen_Shub(cell, Magnetic_Group(p1, false), 0.6f, n, r);
    // (-1,-2,3) comes first of its pair, and its negative k turns it round.
    auto has = [&](const Vec3<int>& h) {
        return std::any_of(r.begin(), r.end(), [&](const Reflect_Type& x) { return x.H == h; });
    };
    EXPECT_TRUE(has({1, 2, -3}));
    EXPECT_FALSE(has({-1, -2, 3}));
    for (const auto& x : r) EXPECT_EQ(x.Contrib, 2);

    // (3,0,0) and (2,2,1) share sin(theta)/lambda in a cubic group but are
    // not equivalent: two sets of 6 and 24.
    Space_Group_Type pm3m;
    Set_SpaceGroup("P m -3 m", pm3m);
    ASSERT_TRUE(Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, cell));
    // The vector still holds the P 1 list, which must be replaced and not extended: (0,3,0) of
    // that cell also lies at 0.3 and would add an entry to the set below. The limit 0.31 stops
    // short of the next cubic shell, sqrt(10)/10 = 0.316.
    Hkl_Gen_Shub(cell, Magnetic_Group(pm3m, false), 0.31f, n, r);
    std::multiset<int> at_3;
    for (const auto& x : r)
        if (std::fabs(x.SinTh_Lda - 0.3f) < 1e-5f) at_3.insert(x.Mult);
    EXPECT_EQ(at_3, (std::multiset<int>{6, 24}));
}

// Anti-translations: nuclear scattering where h . a is integral, magnetic
// where it is half-integral, every h of the sphere listed once.
TEST(HklGenShub, TypeFourGroupsByHand) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({4, 4.5f, 5}, {90, 95, 90}, cell));
    // The anti-translation is kept beside its group so that the expected Contrib can be worked out
    // without the generator.
    struct Case {
        Magnetic_Space_Group_Type m;
        Vec3<float> a;
    };
    const Case cases[] = {
        {Anti_Translation_Group({Identity}, {0, 0, 0.5f}), {0, 0, 0.5f}},
        {Anti_Translation_Group({Identity, Inversion}, {0.5f, 0.5f, 0.5f}), {0.5f, 0.5f, 0.5f}},
    };
    const float smax = 0.5f;
    for (const auto& c : cases) {
        int in_sphere = 0;
        // An index cannot exceed 2 smax times its cell edge, here 4, 4.5 and 5, so a box of 6
        // encloses the whole sphere.
        for (int h = -6; h <= 6; ++h)
            for (int k = -6; k <= 6; ++k)
                for (int l = -6; l <= 6; ++l)
                    if ((h || k || l) && Hs_I({h, k, l}, cell) <= smax) ++in_sphere;
        std::vector<Reflect_Type> r;
        int n = 0;
        Hkl_Gen_Shub(cell, c.m, smax, n, r);
        EXPECT_EQ(Sum_Mult(r), in_sphere);
        // Each set is the pair h and -h, with or without the inversion in the group, so there are
        // half as many sets as points.
        EXPECT_EQ(n, in_sphere / 2);
        for (const auto& x : r) {
            // The product is a whole or a half number, and 0.25 separates the two despite
            // rounding. With a = (1/2,1/2,1/2), (1,0,0) gives 0.5 and is magnetic, (1,0,1) gives 1
            // and is nuclear.
            const float p = x.H[0] * c.a[0] + x.H[1] * c.a[1] + x.H[2] * c.a[2];
            EXPECT_EQ(x.Contrib, std::fabs(p - std::round(p)) > 0.25f ? 1 : 0);
        }
    }
}

TEST(HklGenShub, BadInputGivesNoReflections) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({4, 5, 6}, {90, 90, 90}, cell));
    Space_Group_Type p1;
    Set_SpaceGroup("P 1", p1);
    auto m = Magnetic_Group(p1, false);
    // The list and the count start out non-empty, so the checks show that a refused call resets
    // both.
    std::vector<Reflect_Type> r(3);
    int n = 5;
    Hkl_Gen_Shub(cell, m, -0.5f, n, r);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(r.empty());
    m.Multip = 4;  // more operators counted than held
    Hkl_Gen_Shub(cell, m, 0.5f, n, r);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(ERR_Refl);
    // Without clearing the flag here, the next check of ERR_Refl would pass on the error left by
    // this case.
    Init_Err_Refl();
    Hkl_Gen_Shub(cell, Magnetic_Group(p1, false), 1.0e6f, n, r);  // an absurd box
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(ERR_Refl);
    Init_Err_Refl();
    Hkl_Gen_Shub(Cell_Type{}, Magnetic_Group(p1, false), 0.5f, n, r);  // no cell
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(ERR_Refl);
    Init_Err_Refl();
}
