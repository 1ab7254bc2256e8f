// A text compared byte for byte with its golden file; KORVEL_UPDATE_GOLDEN=1
// rewrites the file first (review the change before committing it).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace Korvel::Testing {

inline void Expect_Golden(const std::string& path, const std::string& got) {
    if (std::getenv("KORVEL_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << got;
    std::ifstream in(path, std::ios::binary);
    const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, want) << path;
}

}  // namespace Korvel::Testing
