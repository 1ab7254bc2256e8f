// Texts and orbits made on first reading: to callers a record must behave as
// if they had been filled by the build, whatever is copied, written or read
// from several threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Crystallographic_Symmetry;

namespace {

// Everything made on reading, read from a const record.
struct Read_Parts {
    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> orbits;
    friend bool operator==(const Read_Parts&, const Read_Parts&) = default;
};
Read_Parts Read(const Space_Group_Type& g) {
    Read_Parts r{std::vector<std::string>(g.SymopSymb.begin(), g.SymopSymb.end()), {}};
    for (int k = 0; k < g.Wyckoff.Num_Orbits; ++k) {
        const auto& o = g.Wyckoff.Orbits[std::size_t(k)];
        r.orbits.emplace_back(o.Orbit_Texts.begin(), o.Orbit_Texts.begin() + o.Num_Points);
        r.orbits.back().push_back(std::to_string(o.Multiplicity));
    }
    return r;
}

}  // namespace

TEST(BuiltOnRead, TextsAndOrbitsOfFdm3m) {
    // F d -3 m, origin choice 2: 192 operators; 8a at 1/8,1/8,1/8 has 8
    // points, 2 per centring vector (International Tables, vol. A).
    Space_Group_Type g;
    Set_SpaceGroup("F d -3 m", g);
    ASSERT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    const Space_Group_Type& c = g;
    ASSERT_EQ(c.SymopSymb.size(), 192u);
    EXPECT_EQ(c.SymopSymb[0], "x,y,z");
    ASSERT_GT(c.Wyckoff.Num_Orbits, 0);
    EXPECT_EQ(c.Wyckoff.Orbits[0].Multiplicity, 8);
    EXPECT_EQ(c.Wyckoff.Orbits[0].Num_Points, 2);
    EXPECT_EQ(c.Wyckoff.Orbits[25].Num_Points, 0);  // past the orbits in use: blank
}

TEST(BuiltOnRead, ACopyWrittenLeavesTheOthersAsTheyWere) {
    Space_Group_Type a;
    Set_SpaceGroup("P 21/c", a);
    const Read_Parts built = Read(a);
    Space_Group_Type b = a;  // shares what a has not made yet
    b.SymopSymb[1] = "written";
    b.Wyckoff.Orbits[0].Orbit_Texts[0] = "written";
    EXPECT_EQ(Read(a), built);
    EXPECT_EQ(b.SymopSymb[1], "written");
    EXPECT_FALSE(a == b);

    // A reference handed out for writing never reaches a later copy.
    std::string& t = b.SymopSymb[0];
    Space_Group_Type c = b;
    t = "after the copy";
    EXPECT_EQ(c.SymopSymb[0], "x,y,z");
    EXPECT_EQ(b.SymopSymb[0], "after the copy");

    // Whole lists assigned, cleared, and records rebuilt in place.
    c.SymopSymb = {"x,y,z"};
    EXPECT_EQ(c.SymopSymb.size(), 1u);
    c.SymopSymb.clear();
    EXPECT_TRUE(c.SymopSymb.empty());
    Set_SpaceGroup("P 21/c", c);
    EXPECT_EQ(Read(c), built);
    EXPECT_TRUE(c == a);
}

TEST(BuiltOnRead, ReadingLeavesTheErrorStateAlone) {
    // Orbits are made from singular "operators" (the special positions),
    // which the operator reader reports; reading must not touch the state.
    Space_Group_Type g;
    Set_SpaceGroup("P m -3 m", g);
    ASSERT_FALSE(ERR_Symm);
    LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, "kept");
    const std::string mess = ERR_Symm_Mess;
    const Read_Parts parts = Read(g);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(ERR_Symm_Mess, mess);
    EXPECT_GT(parts.orbits.size(), 5u);
    Init_Err_Symm();
}

TEST(BuiltOnRead, EightThreadsReadingOneRecordSeeTheSerialValues) {
    for (const char* symbol : {"I a -3 d", "P 63/m m c", "R -3 c:H", "P 1"}) {
        Space_Group_Type serial, shared;
        Set_SpaceGroup(symbol, serial);
        const Read_Parts want = Read(serial);
        Set_SpaceGroup(symbol, shared);
        const Space_Group_Type copy = shared;  // shares the parts not yet made
        std::vector<int> wrong(8, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] { wrong[std::size_t(t)] = !(Read(t % 2 ? copy : shared) == want); });
        for (auto& th : threads) th.join();
        for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[std::size_t(t)], 0) << symbol << " thread " << t;
    }
}
