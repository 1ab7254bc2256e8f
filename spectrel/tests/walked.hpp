// Spectrel as the walks take it (ui/walk.hpp): each road from a fresh start
// in a folder of its own (Road_Folder).
#pragma once

#include <filesystem>
#include <string>

#include "spectrel/spectrel.hpp"
#include "ui/tests/walk_support.hpp"

namespace Spectrel_Testing {

inline LTCX_UI::Walked_Program Walked() {
    const std::filesystem::path profile =
        (std::filesystem::path(KORVEL_TEST_DATA) / "../../../spectrel2006/tests/data/fixed_column.prf").lexically_normal();
    LTCX_UI::Walked_Program p;
    p.name = "spectrel";
    p.run = [=](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("spectrel", {profile});
        Spectrel::Session s(kit);
        const std::string here = folder.Path().string();
        s.environment = [here](const std::string& name) {
            return name == "SPECTREL" || name == "KORVEL" ? here : std::string();
        };
        Spectrel::Start_Spectrel(s, {"fixed_column.prf"});
    };
    return p;
}

}  // namespace Spectrel_Testing
