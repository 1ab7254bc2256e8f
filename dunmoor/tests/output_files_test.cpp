// The profile file: layout, line count and a file that cannot be created.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dunmoor/dunmoor.hpp"

namespace {

using namespace Dunmoor;

TEST(ProfileFile, LayoutOfTheDefaultGrid) {
    Dunmoor_State st;
    st.cond.scale = 1.0f;
    Calc_Profile(st.cond, {}, st.pattern);
    auto dir = std::filesystem::temp_directory_path() / "dunmoor_profile_test";
    std::filesystem::create_directories(dir);
    st.profile_file = (dir / "out_dunmoor.dat").string();
    ASSERT_TRUE(Write_Profile_File(st)) << st.message;
    std::ifstream in(st.profile_file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2u + 348u);  // 2781 points, eight to a line
    EXPECT_EQ(lines[0], "!Default Powder Pattern (neutrons)  => lambda,Ls,Gs:  1.5600 4900.0 4900.0");
    EXPECT_EQ(lines[1], "    1.0000    0.0500  140.0000");
    EXPECT_EQ(lines[2].size(), 8u * 16u);
    EXPECT_EQ(lines[2].substr(0, 16), "         20.0000");
    EXPECT_EQ(lines.back().size(), 5u * 16u);  // the last holds 5
    std::filesystem::remove_all(dir);
}

TEST(ProfileFile, UncreatableFileIsAnError) {
    Dunmoor_State st;
    Calc_Profile(st.cond, {}, st.pattern);
    st.profile_file = "/nonexistent_dir_for_dunmoor/x.dat";
    EXPECT_FALSE(Write_Profile_File(st));
    EXPECT_EQ(st.command_state, 1);
    EXPECT_NE(st.message.find("x.dat"), std::string::npos);
}

}  // namespace
