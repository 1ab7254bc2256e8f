// Orvane walked as a user finds his way through it: every number field of
// every form and dialog its menus open refused naming the field or read as
// typed, every window it opens closed by its close box.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

#include "orvane/visualiser.hpp"
#include "ui/tests/walk_support.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    const std::filesystem::path made = LTCX_Testing::Scratch_Path("walk_orvane_input") / "nacl.lcf";
    std::filesystem::create_directories(made.parent_path());
    std::ofstream(made) << "TITLE NaCl\nCell 5.6402 5.6402 5.6402 90 90 90\nSpgr F m -3 m\n"
                           "Atom Na  Na  0.0 0.0 0.0  0.50  0.02083\nRADIATION neutrons\nWAVE 1.0\nD_MIN 0.8\n";
    LTCX_UI::Walked_Program p;
    p.name = "orvane";
    p.start = {{LTCX_UI::Walk_Step::Kind::Menu, 0, Orvane::Cmd::Open, false}};
    p.chosen_files = {(LTCX_Testing::Scratch_Path("walk_orvane") / "nacl.lcf").string()};
    p.run = [&](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("orvane", {made});
        std::ostringstream console;
        Orvane::Visualiser v(kit);
        v.console = &console;
        Orvane::Visualiser_Main(v);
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
