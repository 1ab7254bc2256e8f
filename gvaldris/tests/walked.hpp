// GValdris as the walks take it (ui/walk.hpp): each road from a fresh start
// in a folder of its own (Road_Folder).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gvaldris/gvaldris.hpp"
#include "ui/tests/walk_support.hpp"

namespace GValdris_Testing {

inline LTCX_UI::Walked_Program Walked() {
    const std::filesystem::path examples = (std::filesystem::path(KORVEL_TEST_DATA) / "../../../examples").lexically_normal();
    LTCX_UI::Walked_Program p;
    p.name = "gvaldris";
    // The job opened as a user opens it, so that a form saved can be opened again.
    p.start = {{LTCX_UI::Walk_Step::Kind::Menu, 0, GValdris::Id::Open, false}};
    p.chosen_files = {(LTCX_Testing::Scratch_Path("walk_gvaldris") / "spinel.lcf").string()};
    p.run = [=](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("gvaldris", {examples / "valdris/spinel.lcf"});
        auto d = std::make_unique<GValdris::GValdris_Data>();
        const std::vector<std::string> args;
        GValdris::GValdris_Main(kit, *d, args);
    };
    return p;
}

}  // namespace GValdris_Testing
