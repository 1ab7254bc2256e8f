// The records a Space_Group_Cache keeps per input: a later call copies one,
// and must leave exactly what a fresh build leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "math/fixed_text.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_tables.hpp"

using namespace LTCX_Crystallographic_Symmetry;
using LTCX_Text::Trimmed;

namespace {

// What a build leaves besides the record.
struct After_Build {
    bool err;
    std::string mess, lat_ch;
    int inlat, nlat;
    std::vector<Vec3<float>> lat_tr;  // the vectors in use (the rest are not part of the state)
    bool hex;
    static After_Build Now() {
        return {ERR_Symm, ERR_Symm_Mess, Lat_Ch, Inlat, Nlat,
                std::vector<Vec3<float>>(Lat_Tr.begin(), Lat_Tr.begin() + std::clamp(Nlat, 0, Max_Lattice_Vectors)),
                Hex_Axes};
    }
    friend bool operator==(const After_Build&, const After_Build&) = default;
};

struct Input {
    std::string text, mode;
    bool force_hall;
};

// Every setting by Hall symbol, by H-M symbol (also forced through its Hall
// symbol and through the generators), and the number with its choice.
std::vector<Input> Inputs() {
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    std::vector<Input> out;
    for (const auto& row : LTCX_Symmetry_Tables::Spgr_Info) {
        const std::string hm(Trimmed(row.HM_Symbol)), hall(Trimmed(row.Hall_Symbol));
        const std::string n = std::to_string(row.IT_Number);
        out.push_back({hall, "HAL", false});
        out.push_back({hm, "", false});
        out.push_back({hm, "", true});
        out.push_back({n, "ITC", false});
        const auto colon = hm.find(':');
        out.push_back({colon == std::string::npos ? n : n + hm.substr(colon), "", false});
    }
    return out;
}

}  // namespace

TEST(SpaceGroupCache, CopiesEqualFreshBuildsFieldByFieldForEverySetting) {
    // Both records are reused from one input to the next, as callers in
    // loops do, so what a larger group left behind must be cleared too.
    Space_Group_Type fresh, cached;
    Space_Group_Cache cache;
    int compared = 0, built = 0;
    for (const auto& in : Inputs()) {
        Set_SpaceGroup(in.text, fresh, {}, std::nullopt, in.mode, in.force_hall);
        const After_Build want = After_Build::Now();
        for (int call = 0; call < 2; ++call) {  // the build that fills the cache, then a copy
            cache.Set_SpaceGroup(in.text, cached, std::nullopt, in.mode, in.force_hall);
            ASSERT_TRUE(cached == fresh) << in.text << " " << in.mode << " call " << call;
            ASSERT_TRUE(After_Build::Now() == want) << in.text << " " << in.mode << " call " << call;
        }
        // The cache keeps a bounded number of records; the first builds
        // are all well inside that bound.
        if (!want.err && ++built <= 512) {
            EXPECT_NE(cache.Find(in.text, std::nullopt, in.mode, in.force_hall), nullptr) << in.text;
        }
        ++compared;
    }
    EXPECT_EQ(compared, 612 * 5);
}

TEST(SpaceGroupCache, FailuresAndOperatorListsAreNeverKept) {
    Space_Group_Type g;
    Space_Group_Cache cache;
    cache.Set_SpaceGroup("P 7", g);
    EXPECT_TRUE(ERR_Symm);
    EXPECT_EQ(cache.Find("P 7"), nullptr);
    cache.Set_SpaceGroup("P 7", g);  // fails again, with its message
    EXPECT_TRUE(ERR_Symm);

    // Operator lists never reach the cache (it takes no operator texts).
    const std::vector<std::string> ops = {"x,y,z", "-x,-y,-z"};
    Set_SpaceGroup("P -1", g, ops, 2, "FIX");
    EXPECT_FALSE(ERR_Symm) << ERR_Symm_Mess;
    EXPECT_EQ(g.Multiplicity, 2);
    EXPECT_EQ(cache.Find("P -1", 2, "FIX"), nullptr);
}

TEST(SpaceGroupCache, EightThreadsReadingGetTheSerialRecords) {
    const auto inputs = Inputs();
    Space_Group_Cache cache;
    std::vector<Space_Group_Type> serial(inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k)
        cache.Set_SpaceGroup(inputs[k].text, serial[k], std::nullopt, inputs[k].mode, inputs[k].force_hall);
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                const std::size_t k = (i * 7 + static_cast<std::size_t>(t) * 389) % inputs.size();
                const auto& in = inputs[k];
                const auto kept = cache.Find(in.text, std::nullopt, in.mode, in.force_hall);
                if (kept && !(*kept == serial[k])) ++wrong[t];  // past the bound a record may be absent, never different
            }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << t;
}
