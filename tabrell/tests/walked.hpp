// Tabrell as the walks take it (ui/walk.hpp): each road from a fresh start
// in a folder of its own (Road_Folder).
#pragma once

#include <filesystem>

#include "tabrell/editor.hpp"
#include "ui/tests/walk_support.hpp"

namespace Tabrell_Testing {

inline LTCX_UI::Walked_Program Walked() {
    const std::filesystem::path examples = (std::filesystem::path(KORVEL_TEST_DATA) / "../../../examples").lexically_normal();
    LTCX_UI::Walked_Program p;
    p.name = "tabrell";
    p.run = [=](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("tabrell", {examples / "corundum_xray.kvc", examples / "corundum_xray.dat"});
        Tabrell::Editor e(kit);
        e.args = {"corundum_xray.kvc"};
        Tabrell::Editor_Main(e);
    };
    return p;
}

}  // namespace Tabrell_Testing
