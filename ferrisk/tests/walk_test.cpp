// Ferrisk walked as a user finds his way through it: every number field of
// every form and dialog its menus open refused naming the field or read as
// typed, every window it opens closed by its close box.
#include <gtest/gtest.h>

#include <iostream>

#include "ferrisk/ferrisk.hpp"
#include "ui/tests/walk_support.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    LTCX_UI::Walked_Program p;
    p.name = "ferrisk";
    // What the example session types (examples/ferrisk/session.txt).
    p.typed_first = {{Ferrisk::Id::Dialog, Ferrisk::Id::Atom, "0.305 0.305 0 0 0 1"},
                     {Ferrisk::Id::Dialog, Ferrisk::Id::Cell_Axes, "4.87 4.87 3.3"},
                     {Ferrisk::Id::Dialog, Ferrisk::Id::Cell_Angles, "90 90 90"}};
    p.run = [&](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("ferrisk", {});
        auto s = std::make_unique<Ferrisk::Ferrisk_State>();
        Ferrisk::Ferrisk_Main(kit, *s);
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
