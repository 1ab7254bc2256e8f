// The profile file: layout, line count and a file that cannot be created.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

#include "dunmoor/dunmoor.hpp"
#include "formats/lcf_reader.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace Dunmoor;

TEST(ProfileFile, LayoutOfTheDefaultGrid) {
    Dunmoor_State st;
    // No structure is loaded in this test, so the expected text depends only on the default
    // conditions, this scale and the empty second argument.
    st.cond.scale = 1.0f;
    Calc_Profile(st.cond, {}, st.pattern);
    auto dir = LTCX_Testing::Scratch_Path("dunmoor_profile_test");
    // The folder has to exist before the write: as the next test shows, a path in a missing
    // directory makes Write_Profile_File return false.
    std::filesystem::create_directories(dir);
    st.profile_file = (dir / "out_dunmoor.dat").string();
    ASSERT_TRUE(Write_Profile_File(st)) << st.message;
    std::ifstream in(st.profile_file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // The grid line gives the count: (140 - 1) / 0.05 + 1 = 2781 points, so 347 full lines and one
    // of 5, after two header lines. The assertion also ends the test before the indexing below can
    // run past a short file.
    ASSERT_EQ(lines.size(), 2u + 348u);  // 2781 points, eight to a line
    EXPECT_EQ(lines[0], "!Default Powder Pattern (neutrons)  => lambda,Ls,Gs:  1.5600 4900.0 4900.0");
    EXPECT_EQ(lines[1], "    1.0000    0.0500  140.0000");
    // Eight 16-character fields make 128, so a trailing blank or separator would fail here.
    EXPECT_EQ(lines[2].size(), 8u * 16u);
    EXPECT_EQ(lines[2].substr(0, 16), "         20.0000");
    EXPECT_EQ(lines.back().size(), 5u * 16u);  // the last holds 5
    std::filesystem::remove_all(dir);
}

TEST(ProfileFile, UncreatableFileIsAnError) {
    Dunmoor_State st;
    // The pattern is filled first, so that the failure below comes from the path and not from an
    // empty pattern.
    Calc_Profile(st.cond, {}, st.pattern);
    st.profile_file = "/nonexistent_dir_for_dunmoor/x.dat";
    EXPECT_FALSE(Write_Profile_File(st));
    EXPECT_EQ(st.command_state, 1);
    EXPECT_NE(st.message.find("x.dat"), std::string::npos);
}

}  // namespace

namespace {

TEST(Report, SupercellSectionAndReflectionList) {
    auto dir = LTCX_Testing::Scratch_Path("dunmoor_report_test");
    std::filesystem::create_directories(dir);
    Dunmoor::Dunmoor_State st;
    std::vector<std::string> lines = {"SPGR P m -3 m", "CELL 3.905 3.905 3.905 90 90 90", "ATOM Sr Sr 0 0 0 0.5",
                                      "ATOM Ti Ti 0.5 0.5 0.5 0.3", "ATOM O O 0.5 0.5 0 0.6"};
    LTCX_Structure_Files::Read_LCF_Structure(lines, int(lines.size()), st.cell, st.spg, st.atoms);
    st.supercell = true, st.multipliers = {2, 1, 1}, st.distortion = 0.1f, st.seed_set = true;
    st.reflection_list_flag = true;
    st.profile_file = (dir / "r_dunmoor.dat").string();
    // The job code carries no extension; the report is read back below from this path with
    // ".powder" added.
    st.job_code = (dir / "r").string();
    Dunmoor::Calc_Powder_Pattern(st);
    ASSERT_EQ(st.command_state, 0) << st.message;
    std::ifstream in(st.job_code + ".powder");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("    SuperCell :   2 x   1 x   1\n"), std::string::npos);
    EXPECT_NE(text.find(" -- Box side for atom generation in angstroms:   0.1000\n"), std::string::npos);
    // The value is half the box side over the subcell edge, 0.1 / (2 * 3.905) = 0.0128, equal on
    // all three axes although the supercell is doubled along the first.
    EXPECT_NE(text.find("    Fractional (Subcell) Box Values for atom generation:   0.01280  0.01280  0.01280\n"),
              std::string::npos);
    EXPECT_NE(text.find("Sr_000000"), std::string::npos);
    // With multipliers 2, 1, 1 the one Sr site gives two atoms; the label digits read in pairs, 01
    // 00 00 being the second cell along the first axis.
    EXPECT_NE(text.find("Sr_010000"), std::string::npos);
    EXPECT_NE(text.find("LIST OF REFLECTIONS AND STRUCTURE FACTORS"), std::string::npos);
    EXPECT_NE(text.find(" => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN\n"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// The largest background the input file keeps (f12.3) is reported whole,
// a blank before it, where the report's f10.5 has no room for it.
TEST(Report, AValueTheInputKeepsIsReportedWhole) {
    auto dir = LTCX_Testing::Scratch_Path("dunmoor_report_whole");
    std::filesystem::create_directories(dir);
    Dunmoor::Dunmoor_State st;
    std::vector<std::string> lines = {"SPGR P m -3 m", "CELL 3.905 3.905 3.905 90 90 90", "ATOM Sr Sr 0 0 0 0.5"};
    LTCX_Structure_Files::Read_LCF_Structure(lines, int(lines.size()), st.cell, st.spg, st.atoms);
    // A float holds this whole number exactly, being below 2^24 = 16777216, so the report can be
    // compared digit for digit.
    st.cond.bkg = 9999999.0f;
    // An empty string means the value is accepted.
    ASSERT_EQ(Dunmoor::Condition_Fault(st.cond, "BACKGD"), "");
    st.profile_file = (dir / "w_dunmoor.dat").string();
    st.job_code = (dir / "w").string();
    Dunmoor::Calc_Powder_Pattern(st);
    ASSERT_EQ(st.command_state, 0) << st.message;
    std::ifstream in(st.job_code + ".powder");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(" => Background level:  9999999.00000 counts\n"), std::string::npos) << text;
    const std::size_t values = text.find(" => CALCULATION OF");
    // Without this check a missing heading would leave npos as the start of the search below,
    // which then finds no asterisk and passes without having looked at anything.
    ASSERT_NE(values, std::string::npos);
    EXPECT_EQ(text.find('*', values), std::string::npos) << text.substr(values);
    std::filesystem::remove_all(dir);
}

}  // namespace
