// Spectrel2006 as the walks take it (ui/walk.hpp): each road from a fresh start
// in a folder of its own (Road_Folder).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "spectrel2006/spectrel2006.hpp"
#include "spectrel2006/tests/fixture.hpp"
#include "ui/tests/walk_support.hpp"

namespace Spectrel2006_Testing {

// On the file given on its command line.
inline LTCX_UI::Walked_Program Walked(const std::filesystem::path& profile = std::filesystem::path(KORVEL_TEST_DATA) /
                                                                             "fixed_column.prf") {
    LTCX_UI::Walked_Program p;
    p.name = "spectrel-2006";
    // Help and the programs the menus start (none can be found here).
    p.left_out = {"&Help"};
    p.run = [=](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("spectrel2006", {profile});
        for (const char* d : {"home/.kvs", "suite"}) std::filesystem::create_directories(folder.Path() / d);
        Spectrel2006::S_State s;
        s.env.home = (folder.Path() / "home").string();
        s.env.korvel = (folder.Path() / "suite").string();
        s.env.system = "linux";
        ASSERT_EQ(Spectrel2006::Testing::Write_Default_Preferences_For(s.env), "");
        const std::vector<std::string> args{profile.filename().string()};
        Spectrel2006::Run_Spectrel2006(kit, args, s);
    };
    return p;
}

}  // namespace Spectrel2006_Testing
