// The bundled examples of the repository, for the tests that run kv2k on them.
#pragma once

#include <filesystem>
#include <string>

namespace Korvel::Testing {

// KORVEL_TEST_DATA is korvel/console/tests/data: the examples are at the root.
inline std::filesystem::path Examples() {
    return std::filesystem::path(KORVEL_TEST_DATA).parent_path().parent_path().parent_path().parent_path() /
           "examples";
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace Korvel::Testing
