#include <gtest/gtest.h>

#include "ui/settings_home.hpp"

namespace LTCX_UI {
namespace {

// A home is a folder from the root; anything else (unset, empty, relative,
// the current folder) is none, so no program takes the folder it runs in
// for the user's settings.
TEST(SettingsHome, OnlyAFolderFromTheRootIsAHome) {
    struct Case {
        const char* home;
        std::optional<std::string> want;
    };
    for (const Case& c : {Case{nullptr, std::nullopt}, Case{"", std::nullopt}, Case{".", std::nullopt},
                          Case{"./", std::nullopt}, Case{"jobs/shared", std::nullopt}, Case{" /home/ann", std::nullopt},
                          Case{"/home/ann", "/home/ann"}, Case{"/", "/"}, Case{"C:\\Users\\ann", "C:\\Users\\ann"}})
        EXPECT_EQ(Settings_Home(c.home), c.want) << (c.home ? c.home : "(unset)");
}

}  // namespace
}  // namespace LTCX_UI
