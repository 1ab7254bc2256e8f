// Sievra as the walks take it (ui/walk.hpp): each road from a fresh start
// in a folder of its own (Road_Folder).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sievra/sievra.hpp"
#include "ui/tests/walk_support.hpp"

namespace Sievra_Testing {

inline LTCX_UI::Walked_Program Walked() {
    const std::filesystem::path examples = (std::filesystem::path(KORVEL_TEST_DATA) / "../../../examples").lexically_normal();
    LTCX_UI::Walked_Program p;
    p.name = "sievra";
    p.run = [=](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("sievra", {examples / "sievra/spinel.lcf", examples / "sievra/spinel.hkl"});
        auto s = std::make_unique<Sievra::Sievra_State>();
        const std::vector<std::string> args{"spinel.lcf"};
        Sievra::Sievra_Main(kit, *s, args);
    };
    return p;
}

}  // namespace Sievra_Testing
