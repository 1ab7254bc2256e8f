// Sievra walked as a user finds his way through it: every number field of
// every form and dialog its menus open refused naming the field or read as
// typed, every window it opens closed by its close box.
#include <gtest/gtest.h>

#include <iostream>

#include "sievra/sievra.hpp"
#include "ui/tests/walk_support.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    const std::filesystem::path examples = (std::filesystem::path(KORVEL_TEST_DATA) / "../../../examples").lexically_normal();
    LTCX_UI::Walked_Program p;
    p.name = "sievra";

    p.run = [&](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("sievra", {examples / "sievra/spinel.lcf", examples / "sievra/spinel.hkl"});
        auto s = std::make_unique<Sievra::Sievra_State>();
        const std::vector<std::string> args{"spinel.lcf"};
        Sievra::Sievra_Main(kit, *s, args);
    };
    const LTCX_UI::Walk_Report r = LTCX_UI::Walk_Number_Fields_And_Windows(p);
    EXPECT_GE(r.number_fields, 2);
    EXPECT_GE(r.closes, 1);  // ---- the Info Window a run opens
    EXPECT_TRUE(r.faults.empty()) << LTCX_UI_Testing::Faults_Of(r);
    for (const auto& u : r.unjudged) std::cout << "unjudged: " << u << "\n";
    for (const auto& m : r.forms) std::cout << LTCX_UI::Road_Text(r, m.road) << " [" << m.form.caption << "]\n";
    std::cout << r.number_fields << " fields, " << r.trials << " trials, " << r.unjudged.size() << " unjudged, "
              << r.closes << " closes\n";
}

}  // namespace
