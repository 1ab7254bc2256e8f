// Dunmoor as the walks take it (ui/walk.hpp): each road from a fresh start
// in a folder of its own (Road_Folder).
#pragma once

#include <filesystem>
#include <memory>

#include "dunmoor/dunmoor.hpp"
#include "dunmoor/gui.hpp"
#include "ui/tests/walk_support.hpp"

namespace Dunmoor_Testing {

inline LTCX_UI::Walked_Program Walked() {
    const std::filesystem::path example =
        (std::filesystem::path(KORVEL_TEST_DATA) / "../../../examples/dunmoor/TiO2.lcf").lexically_normal();
    LTCX_UI::Walked_Program p;
    p.name = "dunmoor";
    p.start = {{LTCX_UI::Walk_Step::Kind::Menu, 0, Dunmoor::Id::Open, false}};
    p.chosen_files = {(LTCX_Testing::Scratch_Path("walk_dunmoor") / "TiO2.lcf").string()};
    p.run = [=](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("dunmoor", {example});
        auto st = std::make_unique<Dunmoor::Dunmoor_State>();
        Dunmoor::Dunmoor_Main(kit, *st);
    };
    return p;
}

}  // namespace Dunmoor_Testing
