// Helpers of the pattern tests: files in a scratch folder, text streams.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "patterns/diffraction_patterns.hpp"
#include "math/tests/process_scratch.hpp"

namespace Pattern_Test {

// Creates the folder when needed, so callers need no setup step; the named file itself is not
// created.
inline std::filesystem::path Scratch(const std::string& name) {
    const auto dir = LTCX_Testing::Scratch_Path("latticore_patterns");
    std::filesystem::create_directories(dir);
    return dir / name;
}
// The temporary stream closes at the end of its statement, so the text is on disk before the path
// is returned. Binary mode keeps line ends as given.
inline std::string Write_File(const std::string& name, const std::string& text) {
    const auto p = Scratch(name);
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}
inline std::string Read_File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
inline std::string Fixture(const std::string& name) { return std::string(KORVEL_TEST_DATA) + "/" + name; }
// Leading blanks are kept, so expected texts start with one where the library's message does.
inline std::string Message() {
    return std::string(LTCX_Text::Trimmed(LTCX_Diffraction_Patterns::ERR_Patterns_Mess));
}

}  // namespace Pattern_Test
