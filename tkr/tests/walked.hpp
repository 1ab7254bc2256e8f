// The toolbar as the walks take it (ui/walk.hpp): in a folder and home of
// its own, starting no program (each start told it cannot).
#pragma once

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tkr/toolbar_state.hpp"
#include "ui/tests/walk_support.hpp"

namespace TKR_Testing {

inline LTCX_UI::Walked_Program Walked() {
    LTCX_UI::Walked_Program p;
    p.name = "tkr";
    // Help opens pages in a browser.
    p.left_out = {"&Help"};
    p.run = [](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("tkr", {});
        std::ostringstream out;
        TKR::TOOLBAR_STATE st;
        st.environment = [](const char* n) -> std::optional<std::string> {
            const char* v = std::getenv(n);
            return v ? std::optional<std::string>(v) : std::nullopt;
        };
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
    return p;
}

}  // namespace TKR_Testing
