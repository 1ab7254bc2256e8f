// Vistaro walked as a user finds his way through it: every number field of
// every form and dialog its menus open refused naming the field or read as
// typed, every window it opens closed by its close box.
#include <gtest/gtest.h>

#include <iostream>

#include "ui/tests/walk_support.hpp"
#include "vistaro/viewer.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    const std::filesystem::path scene = std::filesystem::path(KORVEL_TEST_DATA) / "rutile.kvw";
    LTCX_UI::Walked_Program p;
    p.name = "vistaro";
    p.run = [&](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("vistaro", {scene});
        // As Vistaro_Main runs it, without the splash's two seconds.
        Vistaro::Program_State s(kit);
        Vistaro::Start_Viewer(s, std::vector<std::string>{"rutile.kvw"}, false);
        Vistaro::Run_Loop(s);
    };
    const LTCX_UI::Walk_Report r = LTCX_UI::Walk_Number_Fields_And_Windows(p);
    EXPECT_GE(r.number_fields, 10);
    EXPECT_TRUE(r.faults.empty()) << LTCX_UI_Testing::Faults_Of(r);
    for (const auto& u : r.unjudged) std::cout << "unjudged: " << u << "\n";
    for (const auto& m : r.forms) std::cout << LTCX_UI::Road_Text(r, m.road) << " [" << m.form.caption << "]\n";
    std::cout << r.number_fields << " fields, " << r.trials << " trials, " << r.unjudged.size() << " unjudged, "
              << r.closes << " closes\n";
}

}  // namespace
