// GQuillane walked as a user finds his way through it: every number field of
// every form and dialog its menus open refused naming the field or read as
// typed, every window it opens closed by its close box.
#include <gtest/gtest.h>

#include <iostream>

#include "gquillane/gquillane.hpp"
#include "ui/tests/walk_support.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    const std::filesystem::path examples = (std::filesystem::path(KORVEL_TEST_DATA) / "../../../examples").lexically_normal();
    LTCX_UI::Walked_Program p;
    p.name = "gquillane";
    // The job opened as a user opens it, so that a form saved can be opened again.
    p.start = {{LTCX_UI::Walk_Step::Kind::Menu, 0, GQuillane::Id::Open, false}};
    p.chosen_files = {(LTCX_Testing::Scratch_Path("walk_gquillane") / "spinel.red").string()};
    p.run = [&](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("gquillane", {examples / "quillane/spinel.red", examples / "quillane/spinel.hkl"});
        auto st = std::make_unique<GQuillane::GQuillane_State>();
        const std::vector<std::string> args;
        GQuillane::GQuillane_Main(kit, *st, args);
    };
    const LTCX_UI::Walk_Report r = LTCX_UI::Walk_Number_Fields_And_Windows(p);
    EXPECT_GE(r.number_fields, 3);
    EXPECT_TRUE(r.faults.empty()) << LTCX_UI_Testing::Faults_Of(r);
    for (const auto& u : r.unjudged) std::cout << "unjudged: " << u << "\n";
    for (const auto& m : r.forms) std::cout << LTCX_UI::Road_Text(r, m.road) << " [" << m.form.caption << "]\n";
    std::cout << r.number_fields << " fields, " << r.trials << " trials, " << r.unjudged.size() << " unjudged, "
              << r.closes << " closes\n";
}

}  // namespace
