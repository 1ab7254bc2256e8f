// Dunmoor walked as a user finds his way through it: every number field of
// its form and of the dialogs its menus open refused naming the field or
// read as typed, every window it opens closed by its close box.
#include <gtest/gtest.h>

#include <iostream>

#include "dunmoor/dunmoor.hpp"
#include "dunmoor/gui.hpp"
#include "ui/tests/walk_support.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    const std::filesystem::path example =
        (std::filesystem::path(KORVEL_TEST_DATA) / "../../../examples/dunmoor/TiO2.lcf").lexically_normal();
    LTCX_UI::Walked_Program p;
    p.name = "dunmoor";
    p.start = {{LTCX_UI::Walk_Step::Kind::Menu, 0, Dunmoor::Id::Open, false}};
    p.chosen_files = {(LTCX_Testing::Scratch_Path("walk_dunmoor") / "TiO2.lcf").string()};
    p.run = [&](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("dunmoor", {example});
        auto st = std::make_unique<Dunmoor::Dunmoor_State>();
        Dunmoor::Dunmoor_Main(kit, *st);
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
