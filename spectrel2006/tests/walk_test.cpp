// Spectrel-2006 walked as a user finds his way through it: every number
// field of every form and dialog its menus open refused naming the field or
// read as typed, every window it opens closed by its close box.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "spectrel2006/tests/walked.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    const LTCX_UI::Walk_Report r = LTCX_UI::Walk_Number_Fields_And_Windows(Spectrel2006_Testing::Walked());
    EXPECT_GE(r.number_fields, 30);
    EXPECT_TRUE(r.faults.empty()) << LTCX_UI_Testing::Faults_Of(r);
    LTCX_UI_Testing::Print_Walk(r);
}

// An x y file whose first line reads as a point: the Info Window that tells
// it was taken as the title closes by its close box (and Esc).
TEST(Walk, TheInfoWindowClosesByItsCloseBox) {
    const std::filesystem::path bare = LTCX_Testing::Scratch_Path("walk_spectrel2006_bare") / "bare.xy";
    std::filesystem::create_directories(bare.parent_path());
    std::ofstream(bare) << "10.00 100\n10.05 120\n10.10 140\n";
    LTCX_UI::Walked_Program p = Spectrel2006_Testing::Walked(bare);
    p.depth = 0;  // ---- the windows of the start alone
    const LTCX_UI::Walk_Report r = LTCX_UI::Walk_Number_Fields_And_Windows(p);
    ASSERT_TRUE(std::any_of(r.windows.begin(), r.windows.end(), [](const auto& w) { return w.title == "Info Window"; }))
        << r.windows.size();
    EXPECT_GE(r.closes, 1);
    EXPECT_TRUE(r.faults.empty()) << LTCX_UI_Testing::Faults_Of(r);
}

}  // namespace
