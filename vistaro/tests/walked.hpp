// Vistaro as the walks take it (ui/walk.hpp): each road from a fresh start
// in a folder of its own (Road_Folder).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ui/tests/walk_support.hpp"
#include "vistaro/viewer.hpp"

namespace Vistaro_Testing {

inline LTCX_UI::Walked_Program Walked() {
    const std::filesystem::path scene = std::filesystem::path(KORVEL_TEST_DATA) / "rutile.kvw";
    LTCX_UI::Walked_Program p;
    p.name = "vistaro";
    p.run = [=](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("vistaro", {scene});
        // As Vistaro_Main runs it, without the splash's two seconds.
        Vistaro::Program_State s(kit);
        Vistaro::Start_Viewer(s, std::vector<std::string>{"rutile.kvw"}, false);
        Vistaro::Run_Loop(s);
    };
    return p;
}

}  // namespace Vistaro_Testing
