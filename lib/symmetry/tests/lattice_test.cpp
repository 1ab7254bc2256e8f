/*
 * Exercises the lattice routines: setting the lattice state from a symbol, completing and naming
 * sets of centring vectors, and testing translations against a lattice. Latsym leaves its result
 * in the shared Lat_Ch, Inlat, Nlat and Lat_Tr, where later calls can depend on it. The routines
 * that name a lattice are handed their vectors instead.
 */
#include "symmetry/lattice.hpp"

#include <gtest/gtest.h>

#include "math/fixed_text.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Text::Trimmed;

namespace {
constexpr float H = 0.5f, T1 = 1.0f / 3, T2 = 2.0f / 3;
std::string Mess() { return std::string(Trimmed(ERR_Symm_Mess)); }
}  // namespace

TEST(Latsym, SetsTheLatticeState) {
    struct Case {
        const char* symb;
        const char* letter;
        int inlat, nlat;
    };
    // Only the lattice letter counts, in either case and after an optional minus, so whole symbols
    // can be passed. Nlat includes the zero vector: A has 2, R has 3 and F has 4.
    for (const auto& c : {Case{"-P 2ac 2n", "P", 1, 1}, Case{"A 1", "A", 2, 2}, Case{"b", "B", 3, 2},
                          Case{"-C 2yc", "C", 4, 2}, Case{"I 41/a m d", "I", 5, 2}, Case{"R -3 m", "R", 6, 3},
                          Case{"f d -3 m", "F", 7, 4}}) {
        Latsym(c.symb);
        EXPECT_FALSE(ERR_Symm) << c.symb;
        EXPECT_EQ(Lat_Ch, c.letter) << c.symb;
        EXPECT_EQ(Inlat, c.inlat) << c.symb;
        EXPECT_EQ(Nlat, c.nlat) << c.symb;
        EXPECT_EQ(Lat_Tr[0], (Vec3<float>{0, 0, 0}));
    }
    Latsym("F");
    EXPECT_EQ(Lat_Tr[1], (Vec3<float>{0, H, H}));
    EXPECT_EQ(Lat_Tr[3], (Vec3<float>{H, H, 0}));
    Latsym("R");
    EXPECT_EQ(Lat_Tr[1], (Vec3<float>{T2, T1, T1}));
    EXPECT_EQ(Lattice_Texts[7].size(), 51u);
    EXPECT_EQ(Trimmed(Lattice_Texts[1]), "  P: { 000 }");
}

TEST(Latsym, UnconventionalVectorsAndErrors) {
    const std::vector<Vec3<float>> v = {{T1, T1, 0}, {T2, T2, 0}};
    Latsym("Z", 2, v);
    EXPECT_FALSE(ERR_Symm);
    EXPECT_EQ(Lat_Ch, "Z");
    EXPECT_EQ(Inlat, 8);
    EXPECT_EQ(Nlat, 3);
    EXPECT_EQ(Lat_Tr[2], v[1]);
    // X is treated as an unconventional letter like Z and needs vectors too; after the error Nlat
    // is 1 and no longer the 3 of the call before.
    Latsym("X");
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(Mess(), "Unconventional Lattice Symbol Z needs centring vectors");
    EXPECT_EQ(Nlat, 1);
    Latsym("Q 1");
    EXPECT_EQ(Mess(), "Wrong Lattice Symbol Q");
    Latsym("Z", 3, v);  // more vectors claimed than given
    EXPECT_TRUE(ERR_Symm);
}

TEST(GetCentringVectors, CompletesAndNames) {
    struct Case {
        std::vector<Vec3<float>> given;
        int count;
        const char* name;
    };
    // The returned count leaves out the zero vector and duplicates. From (2/3,1/3,1/3) the closure
    // adds its double, (4/3,2/3,2/3), reduced to (1/3,2/3,2/3), which gives 2 and R. (0,1/2,1/2)
    // and (1/2,0,1/2) add up to (1/2,1/2,0), the third F vector.
    const Case cases[] = {
        {{{T2, T1, T1}}, 2, "R"},
        {{{0, H, H}, {H, 0, H}}, 3, "F"},
        {{{H, H, H}, {H, H, H}, {0, 0, 0}}, 1, "I"},
        // Reduced modulo 1 before they are compared.
        {{{H, H, -H}, {-H, 1.5f, H}}, 1, "I"},
        {{{0, -H, 1.5f}}, 1, "A"},
        {{{H, 0, H}}, 1, "B"},
        {{{H, H, 0}, {1, 1, 0}}, 1, "C"},
        {{{0, 0, 0}, {1, 0, 2}}, 0, "Z"},
        // A and I together generate a finer lattice with (1/2,0,0).
        {{{0, H, H}, {H, H, H}}, 3, "Z"},
        {{{T1, T1, 0}}, 2, "Z"},
        // The closure takes every sum, also of vectors it added.
        {{{0.25f, 0, 0}}, 3, "Z"},
    };
    for (const auto& c : cases) {
        std::vector<Vec3<float>> v(c.given);
        // The vector has to be longer than the given set, because the closure writes the vectors
        // it adds behind them; l goes in as the given count and comes out as the completed one.
        v.resize(8);
        int l = static_cast<int>(c.given.size());
        std::string name;
        Get_Centring_Vectors(l, v, name);
        EXPECT_EQ(l, c.count) << c.name << c.given.size();
        EXPECT_EQ(name, c.name);
        for (int i = 0; i < l; ++i)
            for (float x : v[i]) {
                EXPECT_GE(x, 0.0f);
                EXPECT_LT(x, 1.0f);
            }
    }
    // With a count of 0 the contents are ignored and the name is P, unlike a set whose vectors all
    // reduce to zero, which is named Z above.
    std::vector<Vec3<float>> v = {{H, 0, 0}};
    int l = 0;
    std::string name;
    Get_Centring_Vectors(l, v, name);
    EXPECT_EQ(name, "P");
    EXPECT_EQ(v[0][0], H);
    // No room for the completed set: reported, nothing written beyond the span.
    std::vector<Vec3<float>> small = {{0.125f, 0, 0}, {0, 0, 0}};
    // One eighth along x generates seven vectors, 1/8 to 7/8, but there is room for two, so the
    // count stops at 2.
    l = 1;
    Get_Centring_Vectors(l, small, name);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(l, 2);
}

TEST(LatticeTrans, RecognisesLatticeTranslations) {
    struct Case {
        Vec3<float> v;
        const char* lat;
        bool expected;
    };
    for (const auto& c :
         {Case{{H, H, H}, "I", true}, Case{{1, 0, 2}, "P", true}, Case{{H, H, 0}, "A", false},
          Case{{H, 1.5f, 0}, "c", true}, Case{{T1, T2, T2}, "R", true}, Case{{T1, T2, -T1}, "R", true},
          Case{{H, 0, H}, "F", true}, Case{{H, H, H}, "F", false}, Case{{H, H, 0}, "P", false},
          Case{{H, 0, 0}, "z", false}}) {
        EXPECT_EQ(Lattice_Trans(c.v, c.lat), c.expected) << c.lat;
    }
    // The explicit centring of a group, whatever the module state holds.
    const std::vector<Vec3<float>> z = {{0, 0, 0}, {T1, T1, 0}, {T2, T2, 0}};
    // The P state makes the second call below fail, since it offers no thirds to match. With z
    // given, (2/3,-1/3,0) reduces to (2/3,2/3,0) and is found.
    Latsym("P");
    EXPECT_TRUE(Lattice_Trans({T2, -T1, 0}, "Z", z));
    EXPECT_FALSE(Lattice_Trans({T2, -T1, 0}, "Z"));
}

TEST(GetLatticeType, StrictAndLenientNames) {
    struct Case {
        std::vector<Vec3<float>> v;
        const char* strict;
        const char* lenient;
    };
    const Case cases[] = {
        {{}, "P", "P"},
        {{{0, H, H}}, "A", "A"},
        {{{H, 0, H}}, "B", "B"},
        {{{H, H, 0}}, "C", "C"},
        {{{H, H, H}}, "I", "I"},
        {{{T2, T1, T1}, {T1, T2, T2}}, "R", "R"},
        {{{0, H, H}, {H, 0, H}}, "F", "F"},
        {{{0, H, H}, {H, 0, H}, {H, H, 0}}, "F", "F"},
        // Mixed sets that generate no conventional lattice.
        {{{H, H, 0}, {H, H, H}}, "Z", "I"},
        {{{0, H, H}, {H, H, H}}, "Z", "I"},
        {{{T2, T1, T1}, {H, H, H}}, "Z", "R"},
        {{{0.25f, 0, 0}}, "Z", "P"},
        // Taken modulo 1.
        {{{-H, H, 0}}, "C", "C"},
        {{{0, H, H}, {H, 0, H}, {H, H, 0}, {H, H, H}}, "Z", "F"},
    };
    for (const auto& c : cases) {
        std::string s, l;
        Get_Lattice_Type(static_cast<int>(c.v.size()), c.v, s);
        Max_Conv_Lattice_Type(static_cast<int>(c.v.size()), c.v, l);
        EXPECT_EQ(s, c.strict) << c.v.size();
        EXPECT_EQ(l, c.lenient) << c.v.size();
    }
}

TEST(AllocateLatticeCentring, ZeroedRecord) {
    Lattice_Centring_Type t;
    t.Set = true;
    Allocate_Lattice_Centring(t, 3, true);
    EXPECT_EQ(t.N, 3);
    EXPECT_FALSE(t.Set);
    ASSERT_EQ(t.LTr.size(), 3u);
    EXPECT_EQ(t.LTr[2][3], 0.0f);
    // A negative count is stored in N as given while LTr stays empty, so N alone does not tell how
    // many vectors can be read.
    Allocate_Lattice_Centring(t, -1);
    EXPECT_EQ(t.N, -1);
    EXPECT_TRUE(t.LTr.empty());
}
