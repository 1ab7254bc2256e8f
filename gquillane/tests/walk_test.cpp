// GQuillane walked as a user finds his way through it: every number field of
// every form and dialog its menus open refused naming the field or read as
// typed, every window it opens closed by its close box.
#include <gtest/gtest.h>

#include "gquillane/tests/walked.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    const LTCX_UI::Walk_Report r = LTCX_UI::Walk_Number_Fields_And_Windows(GQuillane_Testing::Walked());
    EXPECT_GE(r.number_fields, 3);
    EXPECT_TRUE(r.faults.empty()) << LTCX_UI_Testing::Faults_Of(r);
    LTCX_UI_Testing::Print_Walk(r);
}

// A close with an edit not saved, by the close box and by File > Exit: the
// question comes, and Esc in it keeps the program and the edit.
TEST(Walk, EscInTheCloseQuestionKeepsTheProgramAndTheEdit) {
    for (const int exit : {0, GQuillane::Id::Exit}) {
        const LTCX_UI::Close_With_Edit_Report q = LTCX_UI::Walk_Close_With_Edit(
            GQuillane_Testing::Walked(), {GQuillane::Id::Dialog, GQuillane::Id::Title, "Edited title"}, exit);
        EXPECT_TRUE(q.asked) << exit;
        EXPECT_EQ(q.fault, "") << exit;
    }
}

}  // namespace
