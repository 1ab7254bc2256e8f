// Sievra walked as a user finds his way through it: every number field of
// every form and dialog its menus open refused naming the field or read as
// typed, every window it opens closed by its close box.
#include <gtest/gtest.h>

#include "sievra/tests/walked.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    const LTCX_UI::Walk_Report r = LTCX_UI::Walk_Number_Fields_And_Windows(Sievra_Testing::Walked());
    EXPECT_GE(r.number_fields, 2);
    EXPECT_GE(r.closes, 1);  // ---- the Info Window a run opens
    EXPECT_TRUE(r.faults.empty()) << LTCX_UI_Testing::Faults_Of(r);
    LTCX_UI_Testing::Print_Walk(r);
}

}  // namespace
