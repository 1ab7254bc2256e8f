// Jorren as the walks take it (ui/walk.hpp): each road from a fresh start
// in a folder of its own (Road_Folder).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "jorren/jorren.hpp"
#include "math/process.hpp"
#include "ui/tests/walk_support.hpp"

namespace Jorren_Testing {

inline LTCX_UI::Walked_Program Walked() {
    const std::filesystem::path example = (std::filesystem::path(KORVEL_TEST_DATA) / "../../../examples/fourier").lexically_normal();
    LTCX_UI::Walked_Program p;
    p.name = "jorren";
    // The map fourier makes of the example, once: each road starts on it.
    const std::filesystem::path made = LTCX_Testing::Scratch_Path("walk_jorren_map");
    std::filesystem::remove_all(made);
    std::filesystem::create_directories(made);
    for (const char* f : {"rutile.inp", "rutile.fou"}) std::filesystem::copy_file(example / f, made / f);
    const auto fourier = LTCX_Process::Start_Program({JORREN_FOURIER, "rutile.inp"}, LTCX_Process::Wait_Mode::Wait,
                                                     (made / "fourier.out").string(), made.string());
    if (!(fourier.exited && fourier.exit_code == 0)) ADD_FAILURE() << fourier.message;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(made)) files.push_back(e.path());
    p.run = [=](LTCX_UI::Recording_Kit& kit) {
        const LTCX_UI_Testing::Road_Folder folder("jorren", files);
        Jorren::Jorren_State s(kit);
        s.args = {"rutile.bin"};
        s.settings.home = (folder.Path() / "home").string();
        Jorren::Fourier_GUI_Main(s);
    };
    return p;
}

}  // namespace Jorren_Testing
