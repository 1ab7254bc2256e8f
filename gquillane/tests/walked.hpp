// GQuillane as the walks take it (ui/walk.hpp): each road from a fresh start
// in a folder of its own (Road_Folder).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gquillane/gquillane.hpp"
#include "ui/tests/walk_support.hpp"

namespace GQuillane_Testing {

inline LTCX_UI::Walked_Program Walked() {
    const std::filesystem::path examples = (std::filesystem::path(KORVEL_TEST_DATA) / "../../../examples").lexically_normal();
    LTCX_UI::Walked_Program p;
    p.name = "gquillane";
    // The job opened as a user opens it, so that a form saved can be opened again.
    p.start = {{LTCX_UI::Walk_Step::Kind::Menu, 0, GQuillane::Id::Open, false}};
    p.chosen_files = {(LTCX_Testing::Scratch_Path("walk_gquillane") / "spinel.red").string()};
    p.run = [=](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("gquillane", {examples / "quillane/spinel.red", examples / "quillane/spinel.hkl"});
        auto st = std::make_unique<GQuillane::GQuillane_State>();
        const std::vector<std::string> args;
        GQuillane::GQuillane_Main(kit, *st, args);
    };
    return p;
}

}  // namespace GQuillane_Testing
