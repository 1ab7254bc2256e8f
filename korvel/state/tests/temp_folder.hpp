// A scratch folder that a test works in: created empty, made the current
// folder, removed (and the old current folder restored) at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <vector>
#include <string>

#include "math/tests/process_scratch.hpp"

namespace Korvel::Testing {

#ifdef KORVEL_SOURCE_ROOT
// The bundled examples of the source tree (examples/).
inline std::filesystem::path Examples_Folder() { return std::filesystem::path(KORVEL_SOURCE_ROOT) / "examples"; }
#endif


class Temp_Folder {
public:
    explicit Temp_Folder(const std::string& tag) {
        static int counter = 0;
        path_ = LTCX_Testing::Scratch_Path("korvel_" + tag + "_" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~Temp_Folder() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_, old_;
};

inline void Write_File(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
}

inline std::string Read_File(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool Exists(const std::string& name) { return std::filesystem::exists(name); }

// The content of a golden file to compare `got` with; KORVEL_UPDATE_GOLDEN=1
// rewrites the file with `got` first (review it).
inline std::string Golden_File(const std::string& path, const std::string& got) {
    if (std::getenv("KORVEL_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << got;
    return Read_File(path);
}

// Names in the current folder, sorted.
inline std::string Listing() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string all;
    for (const auto& n : names) all += n + " ";
    return all;
}

}  // namespace Korvel::Testing
