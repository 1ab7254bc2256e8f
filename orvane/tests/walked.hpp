// Orvane as the walks take it (ui/walk.hpp): each road from a fresh start
// in a folder of its own (Road_Folder).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fstream>
#include "orvane/visualiser.hpp"
#include "ui/tests/walk_support.hpp"

namespace Orvane_Testing {

inline LTCX_UI::Walked_Program Walked() {
    const std::filesystem::path made = LTCX_Testing::Scratch_Path("walk_orvane_input") / "nacl.lcf";
    std::filesystem::create_directories(made.parent_path());
    std::ofstream(made) << "TITLE NaCl\nCell 5.6402 5.6402 5.6402 90 90 90\nSpgr F m -3 m\n"
                           "Atom Na  Na  0.0 0.0 0.0  0.50  0.02083\nRADIATION neutrons\nWAVE 1.0\nD_MIN 0.8\n";
    LTCX_UI::Walked_Program p;
    p.name = "orvane";
    p.start = {{LTCX_UI::Walk_Step::Kind::Menu, 0, Orvane::Cmd::Open, false}};
    p.chosen_files = {(LTCX_Testing::Scratch_Path("walk_orvane") / "nacl.lcf").string()};
    p.run = [=](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("orvane", {made});
        std::ostringstream console;
        Orvane::Visualiser v(kit);
        v.console = &console;
        Orvane::Visualiser_Main(v);
    };
    return p;
}

}  // namespace Orvane_Testing
