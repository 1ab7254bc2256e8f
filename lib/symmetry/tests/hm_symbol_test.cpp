/*
 * Checks how Hermann-Mauguin symbols are read, from the grammar of single directions up to whole
 * operator lists. Directions builds blank-padded fields for the grammar check, while HM reads a
 * full symbol and gathers its outputs into one HM_Result. Errors come back through the shared
 * ERR_Symm and ERR_Symm_Mess and centring vectors through the shared Lat_Tr and Nlat, so they have
 * to be read before another call replaces them. The last test compares the groups built from these
 * symbols with those built from Hall symbols.
 */
#include "symmetry/hm_symbol.hpp"

#include <gtest/gtest.h>

#include "symmetry/space_group_builder.hpp"

#include <set>

#include "math/fixed_text.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "test_operations.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Text::Trimmed;

namespace {

// Fields are blanked first and then take at most four characters each; directions not given stay
// blank. The index i has no bound of its own, so a caller may pass no more parts than
// HM_Directions has fields.
HM_Directions Directions(std::initializer_list<const char*> parts) {
    HM_Directions d;
    for (auto& r : d) r.fill(' ');
    std::size_t i = 0;
    for (const char* p : parts) {
        for (std::size_t j = 0; p[j] && j < 4; ++j) d[i][j] = p[j];
        ++i;
    }
    return d;
}

struct HM_Result {
    int crystal = 0, centre = 0, ibravl = 0, n = 0;
    std::string bravais;
    std::vector<Symmetry_Operator_Type> ops;
    std::vector<Vec3<float>> centring;
};

// The arrays have room for 24 operators and only the first n hold results, so just those are
// copied. 24 is enough because inversion and centring are not listed as operators: F M -3 M gives
// exactly 24.
HM_Result HM(std::string_view symbol) {
    std::array<Mat3<int>, 24> rot;
    std::array<Vec3<float>, 24> tr;
    HM_Result r;
    Get_SO_from_HMS(r.crystal, r.centre, r.ibravl, r.n, rot, tr, r.bravais, symbol);
    for (int k = 0; k < r.n; ++k) r.ops.push_back({rot[k], tr[k]});
    // Lat_Tr[0] is the zero vector and is left out; for an F lattice Nlat is 4 and three vectors
    // remain. The max keeps the range empty instead of reversed when Nlat is 0.
    r.centring.assign(Lat_Tr.begin() + 1, Lat_Tr.begin() + std::max(Nlat, 1));
    return r;
}

std::vector<std::string> Texts(const HM_Result& r) {
    std::vector<std::string> s;
    for (const auto& op : r.ops) s.push_back(Get_SymSymb(op));
    return s;
}


}  // namespace

TEST(CheckSymbolHM, GrammarOfTheDirections) {
    struct Case {
        std::initializer_list<const char*> parts;
        const char* mess;  // empty: passes
    };
    // When several directions are bad the first one is reported: Q, 2, 5 complains about Q and not
    // about the fivefold axis. Letters must already be in upper case at this level, so m is
    // refused although M is a plane.
    const Case cases[] = {
        {{}, ""},
        {{"2/M"}, ""},
        {{"21/C"}, ""},
        {{"42/N"}, ""},
        {{"-3"}, ""},
        {{"63/M"}, ""},
        {{"65"}, ""},
        {{"2M"},
         " A rotation axis cannot be immediately followed by a plane\r within the same symmetry direction"},
        {{"M2"},
         " A mirror plane cannot be immediately followed by a rotation axis\r within the same symmetry "
         "direction"},
        {{"MN"}, " There is more than one plane within the same symmetry direction"},
        {{"22"}, " The symbol: 2 has been repeated within the same symmetry direction"},
        {{"23"}, " Screw axis: 2 3 not allowed"},
        {{"45"}, " Screw axis: 4 5 not allowed"},
        {{"5"}, " The fivefold axis is not allowed"},
        {{"m"}, " The symbol: m is not allowed"},
        {{"Q", "2", "5"}, " The symbol: Q is not allowed"},
    };
    for (const auto& c : cases) {
        Check_Symbol_HM(Directions(c.parts));
        EXPECT_EQ(ERR_Symm, *c.mess != 0) << c.mess;
        EXPECT_EQ(Trimmed(ERR_Symm_Mess), c.mess);
    }
    EXPECT_FALSE(Is_Plane('m'));
    EXPECT_TRUE(Is_Xyz('x') && Is_Xyz('X'));
    EXPECT_FALSE(Is_Axis('0') || Is_Axis('7'));
    EXPECT_TRUE(Is_Digit('0') && Is_Digit('9'));
}

TEST(GetSOFromHMS, OperatorsOfStandardSymbols) {
    struct Case {
        const char* symbol;
        int crystal, centre, ibravl, n;
        const char* bravais;
        std::vector<std::string> ops;  // operators 1.. as far as listed
    };
    // n leaves out inversion and centring: F M -3 M has 24 listed operators, centre code 2 and
    // four lattice points per cell, 24 * 2 * 4 = 192 in all. The first three rows show that
    // neither lower case nor a missing blank after the lattice letter changes the result.
    const Case cases[] = {
        {"P 21/C", 2, 2, 1, 2, "mP", {"x,y,z", "-x,y+1/2,-z+1/2"}},
        {"p 21/c", 2, 2, 1, 2, "mP", {"x,y,z", "-x,y+1/2,-z+1/2"}},
        {"P21/C", 2, 2, 1, 2, "mP", {"x,y,z", "-x,y+1/2,-z+1/2"}},
        {"P -1", 1, 2, 1, 1, "aP", {"x,y,z"}},
        {"P 1", 1, 1, 1, 1, "aP", {"x,y,z"}},
        {"C 1 2/C 1", 2, 2, 4, 2, "mC", {"x,y,z", "-x,y,-z+1/2"}},
        {"P N M A", 3, 2, 1, 4, "oP", {"x,y,z", "x+1/2,-y+1/2,-z+1/2", "-x,y+1/2,-z", "-x+1/2,-y,z+1/2"}},
        {"P 21 21 21", 3, 1, 1, 4, "oP", {"x,y,z", "x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2", "-x+1/2,-y,z+1/2"}},
        {"P 2 2 21", 3, 1, 1, 4, "oP", {"x,y,z", "x,-y,-z", "-x,y,-z+1/2", "-x,-y,z+1/2"}},
        {"P C A 21", 3, 1, 1, 4, "oP", {"x,y,z", "-x+1/2,y,z+1/2", "x+1/2,-y,z", "-x,-y,z+1/2"}},
        {"P M N 21", 3, 1, 1, 4, "oP", {"x,y,z", "-x,y,z", "x+1/2,-y,z+1/2", "-x+1/2,-y,z+1/2"}},
        {"F D D 2", 3, 1, 7, 4, "oF", {"x,y,z", "-x+1/4,y+1/4,z+1/4", "x+1/4,-y+1/4,z+1/4", "-x,-y,z"}},
        {"C M C A", 3, 2, 4, 4, "oC", {"x,y,z", "x+1/2,-y+1/2,-z", "-x+1/2,y,-z+1/2", "-x,-y+1/2,z+1/2"}},
        {"P 4/N", 4, 2, 1, 4, "tP", {"x,y,z", "-y+1/2,x,z"}},
        {"P 42/N", 4, 2, 1, 4, "tP", {"x,y,z", "-y,x+1/2,z+1/2"}},
        {"I 41", 4, 1, 5, 4, "tI", {"x,y,z", "-y,x+1/2,z+1/4", "-x+1/2,-y+1/2,z+1/2"}},
        {"I 41/A",
         4,
         2,
         5,
         4,
         "tI",
         {"x,y,z", "-y+3/4,x+1/4,z+1/4", "-x+1/2,-y,z+1/2", "y+3/4,-x+3/4,z+3/4"}},
        {"I 41/A M D", 4, 2, 5, 8, "tI", {"x,y,z", "-y+1/4,x+3/4,z+1/4"}},
        {"P 42/M N M", 4, 2, 1, 8, "tP", {"x,y,z", "-y+1/2,x+1/2,z+1/2"}},
        {"P 41 21 2", 4, 1, 1, 8, "tP", {"x,y,z", "-y+1/2,x+1/2,z+1/4"}},
        {"P -4 21 M", 4, 1, 1, 8, "tP", {"x,y,z", "y,-x,-z"}},
        {"P 31 2 1", 5, 1, 1, 6, "hP", {"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3"}},
        {"R -3 M", 5, 2, 6, 6, "hR", {"x,y,z"}},
        {"P 6/M M M", 6, 2, 1, 12, "hP", {"x,y,z"}},
        {"P 65 2 2", 6, 1, 1, 12, "hP", {"x,y,z", "x-y,x,z+5/6"}},
        {"P -6 C 2", 6, 1, 1, 12, "hP", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,y,-z+1/2"}},
        {"P 21 3", 7, 1, 1, 12, "cP", {"x,y,z", "x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2", "-x+1/2,-y,z+1/2"}},
        {"P N -3", 7, 2, 1, 12, "cP", {"x,y,z", "x,-y+1/2,-z+1/2", "-x+1/2,y,-z+1/2", "-x+1/2,-y+1/2,z"}},
        {"F M -3 M", 7, 2, 7, 24, "cF", {"x,y,z"}},
    };
    for (const auto& c : cases) {
        const auto r = HM(c.symbol);
        EXPECT_FALSE(ERR_Symm) << c.symbol << Trimmed(ERR_Symm_Mess);
        EXPECT_EQ(r.crystal, c.crystal) << c.symbol;
        EXPECT_EQ(r.centre, c.centre) << c.symbol;
        EXPECT_EQ(r.ibravl, c.ibravl) << c.symbol;
        EXPECT_EQ(r.n, c.n) << c.symbol;
        EXPECT_EQ(r.bravais, c.bravais) << c.symbol;
        const auto texts = Texts(r);
        // Both sizes bound the loop, so a list that comes out short is reported by the check on n
        // and not by reading past its end.
        for (std::size_t k = 0; k < c.ops.size() && k < texts.size(); ++k)
            EXPECT_EQ(texts[k], c.ops[k]) << c.symbol << " operator " << k + 1;
        for (const auto& op : r.ops)
            for (float t : op.Translation) {
                EXPECT_GE(t, 0.0f) << c.symbol;
                EXPECT_LT(t, 1.0f) << c.symbol;
            }
    }
}

// A refused symbol still leaves values in the outputs, and how far they are filled depends on
// where it was refused. An unknown lattice letter gives ibravl 0 and n 1, while P 5 already has
// crystal 2 and mP. ERR_Symm therefore has to be looked at before the results are used.
TEST(GetSOFromHMS, RefusedSymbols) {
    auto r = HM("X 2/m");
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(Trimmed(ERR_Symm_Mess), " Wrong space-group symbol: X 2/m");
    EXPECT_EQ(r.n, 1);
    EXPECT_EQ(r.ibravl, 0);
    r = HM("P 5");
    EXPECT_EQ(Trimmed(ERR_Symm_Mess), " The fivefold axis is not allowed");
    EXPECT_EQ(r.crystal, 2);
    EXPECT_EQ(r.bravais, "mP");
    // Each direction is valid by itself, but none of the three can serve as the unique axis.
    r = HM("P 1 1 1");
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(Trimmed(ERR_Symm_Mess), " Monoclinic symbol without a unique direction");
    r = HM("   ");
    EXPECT_TRUE(ERR_Symm);
    // What the reader cannot hold is refused, as Set_SpaceGroup refuses it:
    // a fourth direction, a direction of five characters.
    for (const char* bad : {"P 21/c 2 2 2", "P 4/mmmm", "C 2/c 2/c 2/m 2/m"}) {
        HM(bad);
        EXPECT_TRUE(ERR_Symm) << bad;
        EXPECT_EQ(Trimmed(ERR_Symm_Mess), std::string(" Wrong space-group symbol: ") + bad);
        Space_Group_Type g;
        Set_SpaceGroup(bad, g);
        EXPECT_TRUE(ERR_Symm) << bad;
        Set_SpaceGroup(bad, g, {}, std::nullopt, "HMS");
        EXPECT_TRUE(ERR_Symm) << bad;
    }
}

TEST(GetSOFromHMS, EverySymbolOfTheSettingsTableGivesTheGroupOfItsHallSymbol) {
    using namespace LTCX_Symmetry_Tables;
    Set_Spgr_Info();
    const std::set<int> through_hall = {211, 213, 215, 375, 429, 457, 463};
    int compared = 0;
    for (int n = 1; n <= Num_Spgr_Info; ++n) {
        const auto& row = Spgr_Info[n - 1];
        const std::string hm(Trimmed(row.HM_Symbol));
        // Origin and axis choices, and the seven rows above, are built
        // through their Hall symbols.
        if (hm.find(':') != std::string::npos || through_hall.contains(n)) continue;
        const auto r = HM(hm);
        ASSERT_FALSE(ERR_Symm) << n << " " << hm << Trimmed(ERR_Symm_Mess);
        const auto h = Get_SO_from_Hall(Trimmed(row.Hall_Symbol));
        // Taken straight after the Hall symbol is read, while Lat_Tr holds its vectors. Those of
        // the Hermann-Mauguin symbol were copied inside HM before this call replaced them.
        const std::vector<Vec3<float>> hall_centring(Lat_Tr.begin() + 1, Lat_Tr.begin() + Nlat);
        EXPECT_EQ(r.n, static_cast<int>(h.Ops.size())) << n << " " << hm;
        EXPECT_EQ(r.centre, h.Centre_Code) << n << " " << hm;
        EXPECT_EQ(r.ibravl, h.Ibravl) << n << " " << hm;
        EXPECT_EQ(r.crystal, h.Crystal_Code) << n << " " << hm;
        // The lists are expanded with centre and centring before they are compared, so the two
        // readers may pick different representatives of the same group. HM returns no centre
        // position and its inversion is taken at the origin, whereas the Hall result brings its
        // own.
        const auto a = Test_Symmetry::Full_Group(r.ops, r.centre, {0, 0, 0}, r.centring);
        const auto b = Test_Symmetry::Full_Group(h.Ops, h.Centre_Code, h.Centre_Coord, hall_centring);
        ASSERT_TRUE(a) << n << " " << hm;
        EXPECT_EQ(*a, *b) << n << " " << hm << " / " << Trimmed(row.Hall_Symbol);
        ++compared;
    }
    // Guards the skip condition: without a minimum the test would pass even if every row were
    // filtered out.
    EXPECT_GT(compared, 500);
}
