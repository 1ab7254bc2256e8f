// The bundled examples of the repository, for the tests that run kv2k on them.
#pragma once

#include <filesystem>
#include <string>

#include "state/tests/temp_folder.hpp"

namespace Korvel::Testing {

inline std::filesystem::path Examples() { return Examples_Folder(); }

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace Korvel::Testing
