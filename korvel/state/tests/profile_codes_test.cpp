// What the table of profile codes implies for every row: the menus that
// list the codes, the kinds of pattern that compute them and their rules.
#include "state/profile_codes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "math/tests/page_block.hpp"

namespace Korvel {
namespace {

TEST(ProfileCodes, MenusListEveryCodeOnceByANameOfItsOwn) {
    std::vector<int> places;
    std::set<std::string_view> names, wizard_names;
    for (const Profile_Code& c : Profile_Code_Table) {
        places.push_back(c.menu);
        EXPECT_FALSE(c.name.empty()) << c.code;
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        // The resolution-file wizard offers the codes it names, each once.
        if (!c.wizard_name.empty()) {
            EXPECT_TRUE(wizard_names.insert(c.wizard_name).second) << c.wizard_name;
        }
    }
    EXPECT_FALSE(wizard_names.empty());
    std::sort(places.begin(), places.end());
    for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], int(i) + 1);
}

TEST(ProfileCodes, EachRuleBelongsToTheBeamsThatComputeIt) {
    for (const Profile_Code& c : Profile_Code_Table) {
        SCOPED_TRACE(c.code);
        EXPECT_NE(c.beams, 0);
        EXPECT_NE(c.shape, Peak_Shape::None);
        // A rise and decay only where the time-of-flight routines compute
        // the code, and no angle sets one: those codes are theirs alone.
        // Their peaks have both widths (sigma^2 and gamma).
        if (c.rise_decay != Rise_Decay::None) {
            EXPECT_EQ(c.beams, Beam::Time_Of_Flight);
        }
        if (Serves(c, Beam::Time_Of_Flight)) {
            EXPECT_EQ(c.width, Width_Rule::Tch);
        }
        // The routine modes are constant-wavelength routines without a split.
        if (c.routine_modes) {
            EXPECT_TRUE(Serves(c, Beam::Constant_Wavelength));
            EXPECT_NE(c.width, Width_Rule::Split);
        }
        // The axial-divergence asymmetry is S_L and D_L, wherever they stand.
        if (c.axial) {
            EXPECT_NE(c.sl_dl, Sl_Dl_Line::None);
        }
        // A shape of no parameter has none to label, Shape1 least of all.
        if (c.fixed) {
            EXPECT_FALSE(c.shape1);
            EXPECT_EQ(c.parameters[0].slot, 0);
        }
        for (const Shape_Parameter& p : c.parameters) {
            EXPECT_EQ(p.slot == 0, p.label.empty());
            if (p.slot == 17) {
                EXPECT_TRUE(c.shape1);
            }
            if (p.slot == 41 || p.slot == 42) {
                EXPECT_EQ(c.sl_dl, Sl_Dl_Line::Shape);
            }
        }
        // A time-of-flight description only for a code time of flight computes.
        if (!c.tof_description.empty()) {
            EXPECT_TRUE(Serves(c, Beam::Time_Of_Flight));
        }
    }
}

TEST(ProfileCodes, CodesOutsideTheTableNameNoShapeAndKeepTheBlockOfTheirSide) {
    for (const int code : {-5, -1, int(Profile_Code_Table.size()), 99}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(Profile_Code_Valid(code));
        const Profile_Code& c = Profile_Of(code);
        EXPECT_EQ(c.shape, Peak_Shape::None);
        EXPECT_EQ(c.beams, 0);
        // Below 0 the block of a shape of no parameter, above the table that
        // of the codes after 7.
        EXPECT_EQ(c.fixed, code < 0);
        EXPECT_EQ(c.sl_dl, code < 0 ? Sl_Dl_Line::None : Sl_Dl_Line::Shape);
        EXPECT_EQ(c.lorentzian_strain, code > 0);
    }
    for (const Profile_Code& c : Profile_Code_Table) EXPECT_EQ(&Profile_Of(c.code), &c);
}

// kv2k's page lists the codes as the table has them, and tries the refusal
// of the first code beyond it: a new row reaches the page through this
// test (KORVEL_UPDATE_PAGES=1), never by hand.
TEST(ProfileCodes, TheProgramPageListsTheTable) {
    std::string block = "| `Npr` | peak shape | computed on |\n| --- | --- | --- |\n";
    for (const Profile_Code& c : Profile_Code_Table) {
        std::string beams;
        for (const auto& [bit, name] : {std::pair{Beam::Constant_Wavelength, "constant wavelength"},
                                        std::pair{Beam::Time_Of_Flight, "time of flight"},
                                        std::pair{Beam::Energy_Dispersive, "energy dispersive"}})
            if (Serves(c, bit)) beams += std::string(beams.empty() ? "" : ", ") + name;
        block += "| " + std::to_string(c.code) + " | " + std::string(c.name) + " | " + beams + " |\n";
    }
    const int beyond = int(Profile_Code_Table.size());
    char npr[16];
    std::snprintf(npr, sizeof npr, "%4d", beyond);
    const std::string job = "npr" + std::to_string(beyond);
    block +=
        "\nA code below 0 or above " + std::to_string(beyond - 1) +
        " names no peak shape. Tried on the bundled example (the phase's `Npr` 7 made " +
        std::to_string(beyond) +
        "):\n\n```sh\nsed 's/^\\(   2   0   0 0.0 0.0 1.0   0   0   0   0   0        611.768   0\\)   7   "
        "1$/\\1" +
        npr + "   1/' build/example/corundum_xray.kvc > build/example/" + job +
        ".kvc\nbuild/korvel/kv2k build/example/" + job +
        " build/example/corundum_xray   # exit code 1; prints \"(Npr =" + npr +
        ") has no constant-wavelength profile\"; prints \"" + job +
        ".kvc, line \"; prints \" (Npr of the phase)\"; prints \" Illegal profile function request\"\n```\n";
    LTCX_Testing::Expect_Page_Block(
        std::filesystem::path(KORVEL_SOURCE_ROOT) / "docs" / "programs" / "kv2k.md", "profile codes", block);
}

}  // namespace
}  // namespace Korvel
