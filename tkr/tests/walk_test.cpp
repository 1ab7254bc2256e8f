// The toolbar walked as a user finds his way through it: every number field
// of every form and dialog its menus open refused naming the field or read
// as typed, every window it opens closed by its close box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "tkr/toolbar_state.hpp"
#include "ui/tests/walk_support.hpp"

namespace {

TEST(Walk, NumberFieldsAreRefusedNamingThemOrReadAsTypedAndWindowsClose) {
    LTCX_UI::Walked_Program p;
    p.name = "tkr";
    // Help opens pages in a browser.
    p.left_out = {"&Help"};
    p.run = [&](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("tkr", {});
        std::ostringstream out;
        TKR::TOOLBAR_STATE st;
        st.environment = [](const char* n) -> std::optional<std::string> {
            const char* v = std::getenv(n);
            return v ? std::optional<std::string>(v) : std::nullopt;
        };
        // No program of the suite is started: each start is told it cannot.
        st.starter = [](const std::vector<std::string>& argv, LTCX_Process::Wait_Mode) {
            LTCX_Process::Process_Result r;
            r.message = "Cannot start the program " + argv[0] + ": No such file or directory";
            return r;
        };
        st.out = &out;
        st.today = "19/12/2026";
        TKR::Init_Toolbar(st, "LINU");
        TKR::Toolbar_Main(kit, st, {});
    };
    const LTCX_UI::Walk_Report r = LTCX_UI::Walk_Number_Fields_And_Windows(p);
    EXPECT_GE(r.number_fields, 1);  // the others are spin fields
    EXPECT_TRUE(r.faults.empty()) << LTCX_UI_Testing::Faults_Of(r);
    for (const auto& u : r.unjudged) std::cout << "unjudged: " << u << "\n";
    for (const auto& m : r.forms) std::cout << LTCX_UI::Road_Text(r, m.road) << " [" << m.form.caption << "]\n";
    std::cout << r.number_fields << " fields, " << r.trials << " trials, " << r.unjudged.size() << " unjudged, "
              << r.closes << " closes\n";
}

}  // namespace
