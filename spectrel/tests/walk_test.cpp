// Spectrel walked as a user finds his way through it: every number field of
// every dialog its menus open refused naming the field or read as typed,
// every window it opens closed by its close box.
#include <gtest/gtest.h>

#include <iostream>

#include "spectrel/spectrel.hpp"
#include "ui/tests/walk_support.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    const std::filesystem::path profile =
        (std::filesystem::path(KORVEL_TEST_DATA) / "../../../spectrel2006/tests/data/fixed_column.prf").lexically_normal();
    LTCX_UI::Walked_Program p;
    p.name = "spectrel";
    p.run = [&](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("spectrel", {profile});
        Spectrel::Session s(kit);
        const std::string here = folder.Path().string();
        s.environment = [here](const std::string& name) {
            return name == "SPECTREL" || name == "KORVEL" ? here : std::string();
        };
        Spectrel::Start_Spectrel(s, {"fixed_column.prf"});
    };
    const LTCX_UI::Walk_Report r = LTCX_UI::Walk_Number_Fields_And_Windows(p);
    EXPECT_GE(r.number_fields, 20);
    EXPECT_TRUE(r.faults.empty()) << LTCX_UI_Testing::Faults_Of(r);
    for (const auto& u : r.unjudged) std::cout << "unjudged: " << u << "\n";
    for (const auto& m : r.forms) std::cout << LTCX_UI::Road_Text(r, m.road) << " [" << m.form.caption << "]\n";
    std::cout << r.number_fields << " fields, " << r.trials << " trials, " << r.unjudged.size() << " unjudged, "
              << r.closes << " closes\n";
}

}  // namespace
