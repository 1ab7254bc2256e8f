// Spectrel-2006 walked as a user finds his way through it: every number
// field of every form and dialog its menus open refused naming the field or
// read as typed, every window it opens closed by its close box.
#include <gtest/gtest.h>

#include <iostream>

#include "spectrel2006/spectrel2006.hpp"
#include "spectrel2006/tests/fixture.hpp"
#include "ui/tests/walk_support.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    const std::filesystem::path profile = std::filesystem::path(KORVEL_TEST_DATA) / "fixed_column.prf";
    LTCX_UI::Walked_Program p;
    p.name = "spectrel-2006";
    // Help and the programs the menus start (none can be found here).
    p.left_out = {"&Help"};
    p.run = [&](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("spectrel2006", {profile});
        for (const char* d : {"home/.kvs", "suite"}) std::filesystem::create_directories(folder.Path() / d);
        Spectrel2006::S_State s;
        s.env.home = (folder.Path() / "home").string();
        s.env.korvel = (folder.Path() / "suite").string();
        s.env.system = "linux";
        ASSERT_EQ(Spectrel2006::Testing::Write_Default_Preferences_For(s.env), "");
        const std::vector<std::string> args{"fixed_column.prf"};
        Spectrel2006::Run_Spectrel2006(kit, args, s);
    };
    const LTCX_UI::Walk_Report r = LTCX_UI::Walk_Number_Fields_And_Windows(p);
    EXPECT_GE(r.number_fields, 30);
    EXPECT_TRUE(r.faults.empty()) << LTCX_UI_Testing::Faults_Of(r);
    for (const auto& u : r.unjudged) std::cout << "unjudged: " << u << "\n";
    for (const auto& m : r.forms) std::cout << LTCX_UI::Road_Text(r, m.road) << " [" << m.form.caption << "]\n";
    std::cout << r.number_fields << " fields, " << r.trials << " trials, " << r.unjudged.size() << " unjudged, "
              << r.closes << " closes\n";
}

}  // namespace
