// A scratch folder for the writer tests and the whole bytes of a file.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "math/tests/process_scratch.hpp"

namespace Scratch_Files {

inline std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Created empty, removed with everything in it at the end.
struct Scratch {
    std::filesystem::path dir;
    explicit Scratch(const std::string& tag)
        : dir(LTCX_Testing::Scratch_Path("ltcx_" + tag)) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

}  // namespace Scratch_Files
