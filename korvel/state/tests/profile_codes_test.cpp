// What the table of profile codes implies for every row: the menus that
// list the codes, the kinds of pattern that compute them and their rules.
#include "state/profile_codes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace Korvel {
namespace {

TEST(ProfileCodes, MenusListEveryCodeOnceAndTheWizardAllButTheLast) {
    std::vector<int> places;
    std::set<std::string_view> names;
    for (const Profile_Code& c : Profile_Code_Table) {
        places.push_back(c.menu);
        EXPECT_FALSE(c.name.empty()) << c.code;
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        // The wizard offers every code its menus list but the last.
        EXPECT_EQ(c.wizard_name.empty(), c.menu == int(Profile_Code_Table.size())) << c.code;
    }
    std::sort(places.begin(), places.end());
    for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], int(i) + 1);
}

TEST(ProfileCodes, EachRuleBelongsToTheBeamsThatComputeIt) {
    for (const Profile_Code& c : Profile_Code_Table) {
        SCOPED_TRACE(c.code);
        EXPECT_NE(c.beams, 0);
        EXPECT_NE(c.shape, Peak_Shape::None);
        // A rise and decay only for the shapes that only time of flight
        // computes, and every one of those has one and both widths.
        const bool tof_only = c.beams == Beam::Time_Of_Flight;
        EXPECT_EQ(c.rise_decay != Rise_Decay::None, tof_only);
        if (tof_only) {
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
        EXPECT_EQ(c.description.empty(), c.fixed);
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

}  // namespace
}  // namespace Korvel
