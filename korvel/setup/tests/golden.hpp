// A text against its golden file in the test data folder, compared byte
// for byte; KORVEL_UPDATE_GOLDEN=1 (or the library tests' KORVEL_WRITE_GOLDEN=1)
// writes the file afresh (review it).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace Korvel::Testing {

inline void Golden(const std::string& name, const std::string& text) {
    const std::string path = std::string(KORVEL_TEST_DATA) + "/" + name;
    if (std::getenv("KORVEL_UPDATE_GOLDEN") || std::getenv("KORVEL_WRITE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, expected) << name;
}

}  // namespace Korvel::Testing
