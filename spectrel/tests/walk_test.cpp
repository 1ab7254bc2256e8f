// Spectrel walked as a user finds his way through it: every number field of
// every dialog its menus open refused naming the field or read as typed,
// every window it opens closed by its close box.
#include <gtest/gtest.h>

#include "spectrel/tests/walked.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    const LTCX_UI::Walk_Report r = LTCX_UI::Walk_Number_Fields_And_Windows(Spectrel_Testing::Walked());
    EXPECT_GE(r.number_fields, 20);
    EXPECT_TRUE(r.faults.empty()) << LTCX_UI_Testing::Faults_Of(r);
    LTCX_UI_Testing::Print_Walk(r);
}

}  // namespace
